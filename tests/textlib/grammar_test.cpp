// Loading the grammar files: the tables datagen's files give, and every fault of either file.
#include <gtest/gtest.h>

#include <string>

#include "orvtext/Directives.h"
#include "orvtext/HashTable.h"
#include "textlib_fixture.h"

namespace textlib_test {
namespace {

// Feeds small pairs of grammar files to the loader and checks either how words are declined
// afterwards or the exact text of the fatal error. load() writes both files and runs
// InitGrammarTables on their folder; its result is empty when loading succeeded and holds the
// fatal error otherwise. A successful load changes the current tables, which apply() and
// CurrentGrammarTables() then use. Tests that look at the tables without a load expect datagen's
// words in them.
class GrammarTest : public TextlibTest {
 protected:
  // Writes the two files (UTF-8 here, LF line ends) as cp1251 with CR LF and loads them.
  std::optional<Fatal> load(std::string_view names, std::string_view cases) {
    write_bytes(folder_.path() / "teqtext.non", crlf(cp(names)));
    write_bytes(folder_.path() / "teqtext.cas", crlf(cp(cases)));
    return fatal_of([&] { orvtext::InitGrammarTables(folder_.str()); });
  }
  // Expects bare LF ends, as an existing CR would be doubled. A last line without LF stays without
  // a line end.
  static std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  }
  const orvtext::THashNode* find(int gender, const char* utf8_key) {
    return orvtext::CurrentGrammarTables().names[gender].Find(cp(utf8_key));
  }

  // Each test runs on a fresh fixture and so with its own folder object; repeated loads within a
  // test overwrite the same two files.
  TempFolder folder_;
};

// "*" stands for the stem: Ратибор matches "*ор" with the stem Ратиб, and the second form "*ора"
// makes Ратибора.
constexpr const char* ROR = "M\t*ор\t*ора\t*ору\t*ора\t*ором\t*оре\n";

TEST_F(GrammarTest, DatagenFilesAreCp1251WithCrLf) {
  for (const std::string& text : {datagen::grammar_names_text(), datagen::grammar_cases_text()}) {
    ASSERT_FALSE(text.empty());
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
      }
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find(cp("ь")) != std::string::npos, true);  // Cyrillic as single cp1251 bytes
  }
  const std::string names = utf(datagen::grammar_names_text());
  EXPECT_EQ(names.substr(0, names.find('\r')), "//Мужской\tЖенский\tСредний");
  EXPECT_NE(names.find("\r\nРатибор\tМилава\tСтрашилище\r\n"), std::string::npos);
  const std::string cases = utf(datagen::grammar_cases_text());
  // "@" marks a form that changes the preposition before it: "с ^PT[Стража]" becomes "со Стражей".
  EXPECT_NE(cases.find("\r\nF\tСтража\tСтражи\tСтраже\tСтражу\t@Стражей\tСтраже\r\n"), std::string::npos);
  EXPECT_NE(cases.find("\r\nM\t*ор\t*ора\t*ору\t*ора\t*ором\t*оре\r\n"), std::string::npos);
}

TEST_F(GrammarTest, DatagenTablesHoldEveryWordWithItsForms) {
  const auto& tables = orvtext::CurrentGrammarTables();
  int words = 0, with_euphony = 0, with_seventh = 0;
  for (int gender = 1; gender <= 3; ++gender)
    tables.names[gender].ForEach([&](const orvtext::THashNode& node) {
      ++words;
      for (int c = 1; c <= 6; ++c) EXPECT_FALSE(node.forms[c].text.empty()) << utf(node.key) << " " << c;
      with_euphony += node.euphony != 0;
      with_seventh += !node.forms[7].text.empty();
      EXPECT_EQ(node.hash, orvtext::THashTable::Hash(node.key));
    });
  EXPECT_GT(words, 80);
  EXPECT_GE(with_euphony, 6);
  // These are лес and сад, whose seventh forms give "в лесу" and "в саду".
  EXPECT_EQ(with_seventh, 2);
  EXPECT_TRUE(tables.names[0].Find(cp("РАТИБОР")) == nullptr);
  ASSERT_TRUE(find(2, "КНИГА ОГНЕННОГО ШАРА"));
  const auto* lev = find(1, "ЛЕВ");
  ASSERT_TRUE(lev);
  EXPECT_EQ(utf(lev->forms[5].text), "Львом");
  EXPECT_TRUE(lev->has_euphony(5));
  EXPECT_FALSE(lev->has_euphony(6));
  const auto* ratibor = find(1, "РАТИБОР");
  ASSERT_TRUE(ratibor);
  // Form 1 is the key itself; filling the stem into "*ор" would give "РАТИБор".
  EXPECT_EQ(utf(ratibor->forms[1].text), "РАТИБОР");
  EXPECT_EQ(utf(ratibor->forms[2].text), "РАТИБора");  // a rule's form: the stem as the key has it
  EXPECT_EQ(tables.prepositions[5].size(), 4u);
  EXPECT_EQ(utf(tables.prepositions[5][3]), "ПЕРЕД");
  // Although this list is empty, "о" still becomes "об" in case 6: that change depends on the
  // vowel that follows, not on a mark.
  EXPECT_TRUE(tables.prepositions[6].empty());
}

TEST_F(GrammarTest, HashOfAKey) {
  EXPECT_EQ(orvtext::THashTable::Hash(""), 0x98374982u);
  // The start value is also the hash of the empty key. Bytes count as unsigned, 0xC0 as 192 and
  // not -64, and the 32-bit arithmetic wraps.
  uint32_t h = 0x98374982u;
  h = ((0xC0u * 1987923u) ^ (h << 2)) + (h >> 16);
  h = ((0x20u * 1987923u) ^ (h << 2)) + (h >> 16);
  EXPECT_EQ(orvtext::THashTable::Hash("\xC0 "), h);
}

TEST_F(GrammarTest, RulesLinesAndTheirOrder) {
  // Two opposite orders apply. Among rules the first match wins: Велимир meets "*р" before "*ир"
  // and gives Велимира. Among full lines for one word the last wins, so Озеро ends with the forms
  // in "2". A full line also holds against a later rule: Топор keeps its accusative Топор, where
  // "*ор" would give Топора.
  ASSERT_FALSE(load("Ратибор\tМилава\nТопор\nВелимир\t\tОзеро\n",
                    "// a comment line\n"
                    "m\tТопор\tТопора\tТопору\tТопор\tТопором\tТопоре\n"  // letter case of the gender ignored
                    + std::string(ROR) +
                    "M\t*р\t*ра\t*ру\t*ра\t*ром\t*ре\n"     // Велимир: the more general rule, later
                    "M\t*ир\t*XX\t*XX\t*XX\t*XX\t*XX\n"     // too late: Велимир is declined
                    "F\t*а\t*ы\t*е\t*у\t*ой\t*е\t*е   // and a comment\n"
                    "u\tОзеро\tОзера\tОзеру\tОзеро\t@Озером\tОзере\n"
                    "U\tОзеро\tОзера2\tОзеру2\tОзеро2\tОзером2\tОзере2\n"  // a later line replaces
                    "F\tЛуна\tЛуны\tЛуне\tЛуну\tЛуной\tЛуне\n"));           // added here
  EXPECT_EQ(apply("^PR[Ратибор] ^PV[Топор] ^PR[Велимир] ^PR[Милава] ^PX[Милава] ^PR[Луна]"),
            "Ратибора Топор Велимира Милавы Милаве Луны");
  EXPECT_EQ(apply("с ^PT[Озеро] ^PR[Озеро]"), "с Озером2 Озера2");  // the euphony mark went too
}

TEST_F(GrammarTest, CommentsAndWhiteSpace) {
  EXPECT_FALSE(load("Ратибор\t// a comment after a TAB\nТвердибор//directly\n", ROR));
  EXPECT_EQ(apply("^PR[Твердибор]"), "Твердибора");
  struct Bad {
    const char* names;
    const char* message;
  };
  // White space faults quote the line as written, comment included. Conflicts quote the key in
  // capitals, so Ратибор and ратибор collide, within one column as well as across columns.
  const Bad cases[] = {
      {"Ратибор //comment\n", "Possibly white space conflict: Ратибор //comment"},
      {"Ратибор \tМилава\n", "Possibly white space conflict: Ратибор \tМилава"},
      {"Ратибор\tМилава \t// c\n", "Possibly white space conflict: Ратибор\tМилава \t// c"},
      {"Ратибор\tРатибор\n", "Gender string conflict: РАТИБОР"},
      {"Ратибор\nратибор\n", "Gender string conflict: РАТИБОР"},
      {"Ратибор\t\tМилава\nМилава\n", "Gender string conflict: МИЛАВА"},
  };
  for (const auto& c : cases) {
    // ROR has no rule that fits Милава, so these cases also show that faults of the names file are
    // reported ahead of undefined cases.
    auto fatal = load(c.names, ROR);
    ASSERT_TRUE(fatal) << c.names;
    EXPECT_EQ(fatal->code, 1);
    EXPECT_EQ(fatal->caption, "Fatal Error");
    EXPECT_EQ(fatal->text, c.message);
  }
}

TEST_F(GrammarTest, FaultsOfTheCaseFile) {
  struct Bad {
    const char* names;
    const char* cases;
    const char* message;
  };
  // Line numbers count comments and empty lines, so the X line is number 3. A lone "@" counts as a
  // missing form. For the key О, the rule "О*О" would leave a stem of 1 - 1 - 1 = -1 letters and
  // so does not match.
  const Bad cases[] = {
      {"", "// header\n\nX\tЛуна\tЛуны\tЛуне\tЛуну\tЛуной\tЛуне\n", "No valid genger specified on line: 3"},
      {"", "MF\tЛуна\tЛуны\tЛуне\tЛуну\tЛуной\tЛуне\n", "No valid genger specified on line: 1"},
      {"", "\tЛуна\n", "No valid genger specified on line: 1"},  // the TAB goes with the trim
      {"", "F\n", "Missing main case description on line: 1"},
      {"", "F\t\tЛуны\n", "Missing main case description on line: 1"},
      {"", "F\tЛуна\tЛуны\tЛуне\tЛуну\tЛуной\n", "Missing details for: F\tЛуна\tЛуны\tЛуне\tЛуну\tЛуной"},
      {"", "F\tЛуна\tЛуны\t\tЛуну\tЛуной\tЛуне // c\n",
       "Missing details for: F\tЛуна\tЛуны\t\tЛуну\tЛуной\tЛуне // c"},
      {"", "F\tЛуна\tЛуны\tЛуне\t@\tЛуной\tЛуне\n", "Missing details for: F\tЛуна\tЛуны\tЛуне\t@\tЛуной\tЛуне"},
      {"", "F\t*а\t*ы\t*е\t*у\t*ой\n", "Missing the detailed wildcard: F\t*а\t*ы\t*е\t*у\t*ой"},
      {"Ратибор", "M\t*ор\t*ора\t*ору\tора\t*ором\t*оре\n", "Wildcard does not contains asterisk symbol: ора"},
      {"Ратибор", "M\t*ор\t*ора\t*ору\t*ора\t*ором\t*оре\t@ора\n", "Wildcard does not contains asterisk symbol: @ора"},
      {"Ратибор\tМилава", ROR, "Undefined cases for: МИЛАВА"},
      {"Ратибор\t\tОзеро", ROR, "Undefined cases for: ОЗЕРО"},
      // the key must hold the rule's start and end apart: no negative stem
      {"Орор\t\tО", "M\t*ор\t*ора\t*ору\t*ора\t*ором\t*оре\nU\tО*О\t*а\t*у\t*о\t*ом\t*е\n",
       "Undefined cases for: О"},
      {"", "F\tЛуна\tЛуны\tЛуне\tЛу^Lну\tЛуной\tЛуне\n",
       "Directive mark in case form: F\tЛуна\tЛуны\tЛуне\tЛу^Lну\tЛуной\tЛуне"},
      {"", "F\t*а\t*ы\t*е\t*у^P\t*ой\t*е\nF\tЛуна\tЛуны\tЛуне\tЛуну\tЛуной\tЛуне\n",
       "Directive mark in case form: F\t*а\t*ы\t*е\t*у^P\t*ой\t*е"},
  };
  for (const auto& c : cases) {
    auto fatal = load(c.names, c.cases);
    ASSERT_TRUE(fatal) << c.cases;
    EXPECT_EQ(fatal->code, 1);
    EXPECT_EQ(fatal->caption, "Fatal Error");
    EXPECT_EQ(fatal->text, c.message) << c.cases;
  }
}

TEST_F(GrammarTest, MissingFilesAndAFailedLoadKeepsTheTables) {
  // Removing a file that does not exist is no error, so this also works on an empty folder. load()
  // is not used because it would write both files.
  std::filesystem::remove(folder_.path() / "teqtext.cas");
  write_bytes(folder_.path() / "teqtext.non", cp("Ратибор\r\n"));
  auto fatal = fatal_of([&] { orvtext::InitGrammarTables(folder_.str()); });
  ASSERT_TRUE(fatal);
  EXPECT_EQ(fatal->code, 1);
  EXPECT_EQ(fatal->caption, "Fatal Error");
  const std::string prefix = "Error Initializing Datastreams: (-1)Unable to open file \"" +
                             (folder_.path() / "teqtext.cas").string() + "\": ";
  EXPECT_EQ(fatal->text.substr(0, prefix.size()), prefix);
  EXPECT_NE(fatal->text.find("No such file"), std::string::npos);

  std::filesystem::remove(folder_.path() / "teqtext.non");
  fatal = fatal_of([&] { orvtext::InitGrammarTables(folder_.str()); });
  ASSERT_TRUE(fatal);
  // The 37 characters end at the "U" of "Unable", so with both files gone the test leaves open
  // which one is named.
  EXPECT_EQ(fatal->text.substr(0, 37), "Error Initializing Datastreams: (-1)U");

  // Nothing of a failed load is kept: the tables from before still decline.
  EXPECT_EQ(apply("^PR[Гоблин]"), "Гоблина");
}

}  // namespace
}  // namespace textlib_test
