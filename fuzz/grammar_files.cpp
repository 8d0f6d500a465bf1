// Fuzz target: the text library's grammar files. The input is "teqtext.non", a zero byte, then
// "teqtext.cas" (both in memory); the word tables are built from them (a fault in either file
// ends in the exit hook, which throws) and, when they load, the words of the first lines of
// "teqtext.non" are declined into every case.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "orvtext/Directives.h"
#include "orvtext/GrammarTables.h"
#include "plat/cp1251.h"
#include "plat/process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::throw_on_exit();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string_view names = input.substr(0, zero);
  const std::string_view cases = zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
  const fuzz_support::MemoryFile names_file("teqtext.non", names.data(), names.size());
  const fuzz_support::MemoryFile cases_file("teqtext.cas", cases.data(), cases.size());
  try {
    orvtext::InitGrammarTables("");
  } catch (const plat::ExitRequested&) {
    return 0;
  }
  // Words of the first few lines, each declined alone and after a preposition.
  std::string_view rest = names;
  for (int line = 0; line < 8 && !rest.empty(); ++line) {
    const size_t end = rest.find_first_of("\r\n");
    std::string_view words = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    words = words.substr(0, words.find_first_of("\t/[]^"));
    for (const char* directive : {"^PI[", plat::cp1251<"с ^PT[">(), plat::cp1251<"о ^PP[">(), plat::cp1251<"к ^PD[">(),
                                  plat::cp1251<"в ^PV[">(), plat::cp1251<"от ^PR[">(), "^PX["}) {
      try {
        orvtext::ApplyDirectives(std::string(directive) + std::string(words) + "] ^R[a;b;c]");
      } catch (const plat::ExitRequested&) {
      }
    }
  }
  return 0;
}
