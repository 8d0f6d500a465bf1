// _sprintfex against glibc's vsnprintf, the floor it is measured by: texts without "^" (the goal
// is at most 1.2 times vsnprintf) and typical texts with grammar directives. Each benchmark runs
// both over the same texts in turn and reports the ratio as the counter "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include "datagen/grammar.h"
#include "orvtext/GrammarTables.h"
#include "orvtext/Sprintfex.h"
#include "plat/cp1251.h"

namespace {

// Each benchmark gives compare a generic lambda that formats one group of texts through whichever
// printer it is handed. compare calls it with floor_print and then with the printer under test, so
// both get identical formats and arguments. Every printer writes to this one buffer, so each text
// overwrites the last and only the times are kept.
char buffer[1024];

__attribute__((format(printf, 1, 2))) int floor_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return result;
}

// No size is passed on, so any text sent through here must fit the 1024 bytes with its terminator.
// The attribute has the compiler check the arguments as for printf; "^" directives are plain
// characters to that check.
__attribute__((format(printf, 1, 2))) int text_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = orvtext::vsprintf_ex(buffer, format, args);
  va_end(args);
  return result;
}

__attribute__((format(printf, 1, 2))) int bounded_text_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = orvtext::vsnprintf_ex(buffer, sizeof buffer, format, args);
  va_end(args);
  return result;
}

// The word tables from datagen's grammar files, loaded once.
void load_tables() {
  // The static initialiser runs once, however often the benchmark functions are called.
  static const bool loaded = [] {
    const auto folder = std::filesystem::temp_directory_path() / "orvtext-bench-grammar";
    if (!datagen::write_grammar_files(folder.string())) return false;
    orvtext::InitGrammarTables(folder.string());
    // The folder goes as soon as InitGrammarTables returns, so nothing later may rely on these
    // files.
    std::filesystem::remove_all(folder);
    return true;
  }();
  if (!loaded) std::abort();
}

const char* const RUSSIAN_NAME = plat::cp1251<"Милава">();
const char* const RUSSIAN_MONSTER = plat::cp1251<"Гоблин">();

// Texts as the game formats them, without directives.
template <class Print>
void plain_texts(Print print) {
  print("%s hits %s for %d damage", "Zoltan", "a goblin", 17);
  print("Level %d", 12);
  print("%s: %d/%d", plat::cp1251<"Здоровье">(), 45, 120);
  print("Gold: %lu", 123456ul);
  print("%.2f%%", 12.5);
  print(plat::cp1251<"День %d, %02d:%02d">(), 3, 7, 5);
  print(plat::cp1251<"%s получает %d очков опыта и переходит на уровень %d. Навык %s растёт!">(),
        RUSSIAN_NAME, 1500, 8, plat::cp1251<"Меч">());
  print("%-20s%10d%10s", "Bow", 250, "x3");
}

// Texts with grammar directives.
template <class Print>
void directive_texts(Print print) {
  // For floor_print the directives are ordinary text: vsnprintf fills in the %s and %d inside the
  // brackets and copies the rest, so the ratio here includes the whole cost of the grammar work.
  print(plat::cp1251<"^Pi[%s] украл^R[;а;] ^I[%d] золот^L[ой;ых;ых]!">(), RUSSIAN_NAME, 25);
  print(plat::cp1251<"Вы сражаетесь с ^PT[%s]">(), RUSSIAN_MONSTER);
  print(plat::cp1251<"Купить еды на ^I[%d] д^L1[ень;ня;ней] за ^I[%d] золот^L2[ой;ых;ых]">(), 3, 21);
  print(plat::cp1251<"Вы слышали о ^PP[%s]?">(), plat::cp1251<"Олег">());
}

template <class Texts, class Print>
void compare(benchmark::State& state, Texts texts, Print print) {
  using Clock = std::chrono::steady_clock;
  Clock::duration floor_time{}, text_time{};
  // Repeating the group spreads the cost of reading the clock: 16 rounds of the eight plain texts
  // make 128 calls between two readings.
  constexpr int ROUNDS = 16;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int r = 0; r < ROUNDS; ++r) texts(floor_print);
    const auto t1 = Clock::now();
    for (int r = 0; r < ROUNDS; ++r) texts(print);
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    text_time += t2 - t1;
    benchmark::DoNotOptimize(buffer);
  }
  // Counts rounds, not single prints: 1000 iterations give 16000, and the two _ns counters are
  // nanoseconds per whole group of texts.
  const double calls = static_cast<double>(state.iterations()) * ROUNDS;
  state.counters["vsnprintf_ns"] = std::chrono::duration<double, std::nano>(floor_time).count() / calls;
  state.counters["sprintfex_ns"] = std::chrono::duration<double, std::nano>(text_time).count() / calls;
  state.counters["ratio"] = std::chrono::duration<double>(text_time).count() /
                            std::chrono::duration<double>(floor_time).count();
}

void BM_PlainTexts(benchmark::State& state) {
  load_tables();
  compare(state, [](auto print) { plain_texts(print); }, text_print);
}
BENCHMARK(BM_PlainTexts);

void BM_PlainTextsBounded(benchmark::State& state) {
  load_tables();
  // Same texts as BM_PlainTexts, so the difference between the two shows what the size limit
  // costs.
  compare(state, [](auto print) { plain_texts(print); }, bounded_text_print);
}
BENCHMARK(BM_PlainTextsBounded);

void BM_DirectiveTexts(benchmark::State& state) {
  load_tables();
  compare(state, [](auto print) { directive_texts(print); }, bounded_text_print);
}
BENCHMARK(BM_DirectiveTexts);

}  // namespace
