// The grammar directives over the word tables that datagen's grammar files give.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "orvtext/Directives.h"
#include "textlib_fixture.h"

namespace textlib_test {
namespace {

using DirectivesTest = TextlibTest;

struct NumberCase {
  int value;
  const char* expected;
};

TEST_F(DirectivesTest, PluralFormsFollowTheNumber) {
  const NumberCase gold[] = {{1, "золотой"},    {21, "золотой"},   {101, "золотой"}, {0, "золотых"},
                             {2, "золотых"},    {5, "золотых"},    {11, "золотых"},  {12, "золотых"},
                             {22, "золотых"},   {25, "золотых"},   {111, "золотых"}, {-1, "золотых"},
                             {-21, "золотых"},  {-2, "золотых"},   {INT_MIN, "золотых"}, {INT_MAX, "золотых"}};
  for (const auto& c : gold)
    EXPECT_EQ(ex("Стоимость: ^I[%d] золот^L[ой;ых;ых]", c.value),
              "Стоимость: " + std::to_string(c.value) + " " + c.expected)
        << c.value;

  const NumberCase days[] = {{1, "день"},  {21, "день"},  {2, "дня"},   {3, "дня"},   {4, "дня"},
                             {22, "дня"},  {0, "дней"},   {5, "дней"},  {10, "дней"}, {11, "дней"},
                             {12, "дней"}, {14, "дней"},  {20, "дней"}, {25, "дней"}, {111, "дней"},
                             {-1, "дней"}, {-3, "дней"},  {-11, "дней"}, {-22, "дней"}, {1001, "день"}};
  for (const auto& c : days)
    EXPECT_EQ(ex("Время - ^I[%d] д^L[ень;ня;ней], цель: %s", c.value, cp("Замок").c_str()),
              "Время - " + std::to_string(c.value) + " " + c.expected + ", цель: Замок")
        << c.value;
}

struct TextCase {
  const char* text;
  const char* expected;
};

TEST_F(DirectivesTest, NumberAndPluralDirectives) {
  const TextCase cases[] = {
      // numberless ^L directives take the numbers in turn, numbered ones the number they name
      {"^I[1] яблок^L[о;а;] и ^I[3] груш^L[а;и;]", "1 яблоко и 3 груши"},
      {"^I[5] ^I[2] ^L2[a;b;c] ^L1[a;b;c] ^L[a;b;c] ^L[a;b;c]", "5 2 b c c b"},
      {"^I[1] ^L2[a;b;c]|", "1 |"},                // no second number: nothing
      {"^L[a;b;c]|", "|"},                         // no number at all
      {"^I[2] ^L[ one ; few ; many ]|", "2 few|"},  // fields are trimmed
      {"^I[7] ^L[one;few]|", "7 |"},               // a missing field inserts nothing
      {"^I[ 21 ] ^L[a;b;c]", " 21  a"},            // the value is trimmed, the text is not
      {"^I[+3] ^L[a;b;c]", "+3 b"},
      {"^I[3x] ^L[a;b;c]", "3x c"},                // no number: 0
      {"^I[] ^L[a;b;c]", " c"},
      // numbers past 32 bits are clamped
      {"^I[99999999999] ^L[a;b;c]", "99999999999 c"},    // 2147483647
      {"^I[-99999999999] ^L[a;b;c]", "-99999999999 c"},  // -2147483648
      {"^I[1] ^L99999999999[a;b;c]|", "1 |"},
      {"^I[1] ^L[[a];[b];[c]]", "1 [a]"},          // nested brackets belong to the argument
      {"^i[2] ^l[a;b;c] ^I[1] ^l1[x;y;z]", "2 b 1 y"},  // small directive letters
      {"^I[4] ^L0[a;b;c]", "4 b"},                 // number 0 is no number
  };
  for (const auto& c : cases) EXPECT_EQ(apply(c.text), c.expected) << c.text;
}

TEST_F(DirectivesTest, DeclensionOfWordsAndPhrases) {
  const TextCase cases[] = {
      {"^PI[Ратибор]", "Ратибор"},
      {"^PR[Ратибор]", "Ратибора"},
      {"^PD[Ратибор]", "Ратибору"},
      {"^PV[Ратибор]", "Ратибора"},
      {"^PT[Ратибор]", "Ратибором"},
      {"^PP[Ратибор]", "Ратиборе"},
      {"^PX[Ратибор]", "Ратибор"},  // no seventh form: the nominative
      {"^P1[Милава] ^P2[Милава] ^P3[Милава] ^P4[Милава] ^P5[Милава] ^P6[Милава]",
       "Милава Милавы Милаве Милаву Милавой Милаве"},
      {"^pr[Милава] ^Pd[Милава] ^pT[Милава]", "Милавы Милаве Милавой"},
      {"в ^PX[лес] и в ^P7[сад]", "в лесу и в саду"},
      // capitals follow the source words
      {"^PD[мирослав]", "мирославу"},
      {"^PD[МИРОСЛАВ]", "Мирославу"},
      {"^PT[Пещерный тролль]", "Пещерным троллем"},
      {"^PT[пещерный Тролль]", "пещерным Троллем"},
      {"^PR[Гигантский лесной паук]", "Гигантского лесного паука"},
      {"^PR[гигантский   лесной паук]", "гигантского лесного паука"},  // the phrase's words, any blanks
      {"^PR[Книга огненного шара]", "Книги огненного шара"},  // the longest phrase wins
      {"^PR[Книга]", "Книги"},
      // words in a longer text; unknown words stay
      {"^PR[Ратибор и Милава]", "Ратибора и Милавы"},
      {"^PD[храбрый Гоблин, Ведьма]", "храбрый Гоблину, Ведьме"},
      {"^PR[Незнакомец]", "Незнакомец"},
      {"^PV[]", ""},
      // rules and lines: animate and inanimate accusative, plural items, neuter words
      {"Вы видите ^PV[Гоблин] и ^PV[Длинный меч]", "Вы видите Гоблина и Длинный меч"},
      {"Нет ^PR[Латные перчатки] и ^PR[Сапоги]", "Нет Латных перчаток и Сапог"},
      {"^PT[Кольцо], ^PT[Яйцо], ^PT[Копье], ^PT[Страшилище]", "Кольцом, Яйцом, Копьем, Страшилищем"},
      {"^PR[Тимофей], ^PR[Арсений], ^PR[Олег]", "Тимофея, Арсения, Олега"},
      {"^PR[Марья], ^PR[Агния], ^PR[Русалка], ^PR[Ольга]", "Марьи, Агнии, Русалки, Ольги"},
      {"^PR[Лес] ^PR[Сад]", "Леса Сада"},  // words only the case file names
      {"^PR[Игорь]", "Игоря"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply(c.text), c.expected) << c.text;
}

TEST_F(DirectivesTest, PrepositionsTakeTheirEuphonicForm) {
  const TextCase cases[] = {
      // о before a vowel
      {"о ^PP[Олег]", "об Олеге"},
      {"О ^PP[Ирина]", "Об Ирине"},
      {"о ^PP[Ратибор]", "о Ратиборе"},
      {"о ^PP[Арбуз]", "об Арбуз"},  // unknown, but beginning with a vowel
      {"по ^PP[Олег]", "по Олеге"},
      // с, к, в, от, под, над, перед when the first word's form carries the mark
      {"с ^PT[Страж]", "со Стражем"},
      {"С ^PT[змей]", "Со змеем"},
      {"с ^PT[Гоблин]", "с Гоблином"},
      {"с ^PT[Страж ворот]", "со Стражем ворот"},
      {"с ^PT[старый Страж]", "с старый Стражем"},      // not the first word
      {"с ^PT[Стража]", "со Стражей"},
      {"с ^PT[Пещерный тролль]", "с Пещерным троллем"},  // a phrase carries no mark
      {"к ^PD[Лев]", "ко Льву"},
      {"к ^PD[ров]", "ко рву"},
      {"в ^PV[двор]", "во двор"},
      {"В ^PV[двор]", "Во двор"},
      {"от ^PR[ров]", "ото рва"},
      {"под ^PT[ров]", "подо рвом"},
      {"над ^PT[ров]", "надо рвом"},
      {"перед ^PT[Лев]", "передо Львом"},
      {"с   ^PT[Щит]", "со   Щитом"},
      {"с ^P5[Щит]", "со Щитом"},
      // the mark of another case, or a preposition of another case
      {"с ^PD[Лев]", "с Льву"},
      {"к ^PT[Страж]", "к Стражем"},
      {"в ^PP[двор]", "в дворе"},
      {"^PT[Страж] идёт", "Стражем идёт"},  // no word before it
      {"1 ^PT[Страж]", "1 Стражем"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply(c.text), c.expected) << c.text;
}

TEST_F(DirectivesTest, GenderAgreement) {
  const TextCase cases[] = {
      {"^PI[Ратибор] ушёл^R[;а;о]", "Ратибор ушёл"},
      {"^PI[Милава] ушл^R[а;а;о]", "Милава ушла"},
      {"^PI[Существо] ушл^R[ёл;а;о]", "Существо ушло"},
      {"^PI[Незнакомец] ушл^R[ёл;а;о]", "Незнакомец ушлёл"},  // gender 0: field 1
      {"^PI[Ратибор] и ^PI[Милава]: ^R[он;она;оно], ^R[он;она;оно]", "Ратибор и Милава: он, она"},
      {"^PI[Ратибор] и ^PI[Милава]: ^R2[он;она;оно], ^R1[он;она;оно]", "Ратибор и Милава: она, он"},
      {"^PI[Ратибор]: ^R[он;она;оно] ^R[он;она;оно]|", "Ратибор: он |"},  // no second phrase
      {"^R[он;она;оно]|", "|"},
      {"^PI[Милава]: ^r[он; она ;оно]", "Милава: она"},
      {"^PI[Милава]: ^R[он]|", "Милава: |"},
      {"^PR[храбрый Гоблин и Ведьма] ^R[a;b;c]", "храбрый Гоблина и Ведьмы a"},  // first hit's gender
  };
  for (const auto& c : cases) EXPECT_EQ(apply(c.text), c.expected) << c.text;
}

TEST_F(DirectivesTest, DirectivesFromArgumentsAndWholeTexts) {
  // Directives that arrive through %s are applied too.
  EXPECT_EQ(ex("Вы ударили %s", cp("^PV[Гоблин]").c_str()), "Вы ударили Гоблина");
  EXPECT_EQ(ex("^Pi[%s] украл^R[;а;о] ^I[%d] золот^L[ой;ых;ых]!", cp("Милава").c_str(), 5),
            "Милава украла 5 золотых!");
  EXPECT_EQ(ex("^Pi[%s] украл^R[;а;о] ^I[%d] золот^L[ой;ых;ых]!", cp("Ратибор").c_str(), 1),
            "Ратибор украл 1 золотой!");
  EXPECT_EQ(ex("Купить еды на ^I[%d] д^L1[ень;ня;ней] за ^I[%d] золот^L2[ой;ых;ых]", 3, 21),
            "Купить еды на 3 дня за 21 золотой");
  EXPECT_EQ(ex("Вы сражаетесь с ^PT[%s] и ^PT[%s]", cp("Страж").c_str(), cp("Лев").c_str()),
            "Вы сражаетесь со Стражем и Львом");
  EXPECT_EQ(ex("^PI[%s] не знает о ^PP[%s]", cp("Всеслав").c_str(), cp("Елисей").c_str()),
            "Всеслав не знает об Елисее");
  // Characters that are no directive stay.
  EXPECT_EQ(apply("2^3 ^X[a] ^ ^^"), "2^3 ^X[a] ^ ^^");
}

TEST_F(DirectivesTest, TextsWithoutCaretAreLeftAsFormatted) {
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(orvtext::sprintf_ex(buffer, "Level %d [%s]", 7, "x"), 11);
  EXPECT_EQ(std::string(buffer, 12), std::string("Level 7 [x]\0", 12));
  EXPECT_EQ(buffer[12], '#');
  // A "^" after a zero byte is not part of the text.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(orvtext::snprintf_ex(buffer, sizeof buffer, "a%cb^L[x]", 0), 8);
  EXPECT_EQ(std::string(buffer, 10), std::string("a\0b^L[x]\0#", 10));
}

TEST_F(DirectivesTest, BoundedFormNeverWritesPastItsSize) {
  const std::string format = cp("Вы убили ^PR[%s]!");
  const std::string full = cp("Вы убили Гигантского лесного паука!");
  const std::string name = cp("Гигантский лесной паук");
  for (size_t size : {size_t{0}, size_t{1}, size_t{8}, full.size(), full.size() + 1, size_t{200}}) {
    std::vector<char> buffer(size);  // exactly `size` bytes: AddressSanitizer sees any overrun
    const int length = orvtext::snprintf_ex(size ? buffer.data() : nullptr, size, format.c_str(), name.c_str());
    EXPECT_EQ(length, static_cast<int>(full.size())) << size;
    if (size == 0) continue;
    const size_t kept = std::min(size - 1, full.size());
    EXPECT_EQ(std::string(buffer.data()), full.substr(0, kept)) << size;
  }
  // The text formats longer than the buffer and its directive lies past the cut.
  char small[6];
  EXPECT_EQ(orvtext::snprintf_ex(small, sizeof small, "%s^I[1] ^L[a;b;c]", "abcdefgh"), 11);
  EXPECT_STREQ(small, "abcde");
  // Declension makes the text longer than the formatted one.
  char exact[10];
  EXPECT_EQ(orvtext::snprintf_ex(exact, sizeof exact, "%s", cp("^PT[Лев]").c_str()), 5);
  EXPECT_EQ(utf(exact), "Львом");
  // The unbounded form writes the whole rewritten text.
  char large[128];
  EXPECT_EQ(orvtext::sprintf_ex(large, format.c_str(), name.c_str()), static_cast<int>(full.size()));
  EXPECT_EQ(std::string(large), full);
}

struct FatalCase {
  const char* text;
  const char* message;
};

TEST_F(DirectivesTest, MalformedDirectivesEndTheProcess) {
  const FatalCase cases[] = {
      {"Ура^R!", "Missing \"[\" symbol: \r\nУра^R!"},
      {"^I[5] и ^R", "Missing \"[\" symbol: \r\n5 и ^R"},  // after the ^I pass
      {"^L 2[a;b]", "Missing \"[\" symbol: \r\n^L 2[a;b]"},
      {"^Lx", "Missing \"[\" symbol: \r\n^Lx"},
      {"^P", "Missing \"[\" symbol: \r\n^P"},
      {"^PQ[Лев]", "Missing \"[\" symbol: \r\n^PQ[Лев]"},
      {"^L[a;b", "Unbalanced brackets []: \r\n^L[a;b"},
      {"^I[[5]", "Unbalanced brackets []: \r\n^I[[5]"},
      {"^P[Гоблин] ушёл", "No case specified: ^P[Гоблин] ушёл"},
      {"^P0[Гоблин]", "No case specified: ^P0[Гоблин]"},
      {"^P8[Гоблин]", "No case specified: ^P8[Гоблин]"},
      {"^P99999999999[Гоблин]", "No case specified: ^P99999999999[Гоблин]"},
  };
  for (const auto& c : cases) {
    auto fatal = fatal_of([&] { apply(c.text); });
    ASSERT_TRUE(fatal) << c.text;
    EXPECT_EQ(fatal->code, 1) << c.text;
    EXPECT_EQ(fatal->caption, "Fatal Error") << c.text;
    EXPECT_EQ(fatal->text, c.message) << c.text;
    EXPECT_EQ(box_flags_.back() & plat::MB_ICONERROR, plat::MB_ICONERROR);
  }
  // Through the formatting entry points as well.
  auto fatal = fatal_of([&] {
    char buffer[64];
    orvtext::sprintf_ex(buffer, "%s", "^R");
  });
  ASSERT_TRUE(fatal);
  EXPECT_EQ(fatal->text, "Missing \"[\" symbol: \r\n^R");
}

}  // namespace
}  // namespace textlib_test
