/*
 * Checks the two table-line splitters and the helper that adds a number to an array without
 * duplicates. Both splitters return a count and pointers to the fields, which the tests copy into
 * strings for comparison. They differ in what separates fields and in whether an empty one is
 * kept. Limits on field count and line length are tested with oversized lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/system/TextSplit.h"

namespace {

std::vector<std::string> texts(const TableFields& f) {
  std::vector<std::string> out;
  for (int i = 0; i < f.count; ++i) out.emplace_back(f.fields[i]);
  return out;
}

using Fields = std::vector<std::string>;

// Spaces, tabs and commas all separate, and a run of them counts as one. Only quotes can produce
// an empty field or keep a separator inside one, and a missing closing quote ends with the line.
TEST(SplitTableLine, Cases) {
  struct { const char* line; Fields expected; } cases[] = {
      {"abc, def,\"gh i\"", {"abc", "def", "gh i"}},
      {"a\tb c", {"a", "b", "c"}},
      {"  a,,\t\tb  ", {"a", "b"}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"x,\ty\"z", {"x,\ty", "z"}},
      {"\"unclosed tail", {"unclosed tail"}},
      {"a\r\n", {"a\r\n"}},
      {"", {}},
      {" \t,", {}},
  };
  for (auto& c : cases) EXPECT_EQ(texts(split_table_line(c.line)), c.expected) << c.line;
  EXPECT_EQ(split_table_line(nullptr).count, 0);
}

// Here spaces belong to the field, and two tabs in a row enclose an empty one. Commas still
// separate but leave no empty field, and neither does a tab at the end.
TEST(SplitTableLineTabs, Cases) {
  struct { const char* line; Fields expected; } cases[] = {
      {"one\t\tthree", {"one", "", "three"}},
      {"a b\tc d", {"a b", "c d"}},
      {"\tb", {"", "b"}},
      {"a\t\t\tb", {"a", "", "", "b"}},
      {"a,,b", {"a", "b"}},
      {"a\t", {"a"}},
      {"\"x\ty\"\tz", {"x\ty", "z"}},
      {"a\t\"\"\tb", {"a", "", "b"}},
      {"", {}},
  };
  for (auto& c : cases) EXPECT_EQ(texts(split_table_line_tabs(c.line)), c.expected) << c.line;
}

TEST(SplitTableLine, KeepsTheFirstThirtyFields) {
  std::string line;
  for (int i = 0; i < 40; ++i) line += "f" + std::to_string(i) + "\t";
  for (auto split : {split_table_line, split_table_line_tabs}) {
    TableFields f = split(line.c_str());
    ASSERT_EQ(f.count, 30);
    EXPECT_STREQ(f.fields[29], "f29");
  }
  std::string empties(40, '\t');  // every tab records an empty field
  EXPECT_EQ(split_table_line_tabs(empties.c_str()).count, 30);
}

TEST(SplitTableLine, CutsLongLinesAtOneThousandCharacters) {
  std::string line(1500, 'x');
  line[10] = ' ';
  TableFields f = split_table_line(line.c_str());
  ASSERT_EQ(f.count, 2);
  // The first field takes 10 characters and the space one more, leaving 989 of the 1000.
  EXPECT_EQ(std::string(f.fields[1]).size(), 1000u - 11u);
  std::string quoted = "\"" + std::string(1200, 'y');
  f = split_table_line_tabs(quoted.c_str());
  ASSERT_EQ(f.count, 1);
  // The opening quote uses up one of the 1000 characters.
  EXPECT_EQ(std::string(f.fields[0]).size(), 999u);
}

TEST(SplitTableLine, EachSplitterKeepsItsOwnBuffer) {
  TableFields a = split_table_line("left right");
  TableFields b = split_table_line_tabs("other");
  EXPECT_STREQ(a.fields[1], "right");
  EXPECT_STREQ(b.fields[0], "other");
}

// The result is the new count; a value already present leaves it unchanged.
TEST(AddUnique, Cases) {
  int32_t a[3] = {4, 0, 0};
  EXPECT_EQ(add_unique(4, a, 1, 3), 1);
  EXPECT_EQ(add_unique(7, a, 1, 3), 2);
  EXPECT_EQ(a[1], 7);
  EXPECT_EQ(add_unique(9, a, 2, 3), 3);
  EXPECT_EQ(add_unique(11, a, 3, 3), 3);  // full: nothing changes
  EXPECT_EQ(a[2], 9);
  EXPECT_EQ(add_unique(5, a, -2, 3), 1);   // a negative count is an empty array
  EXPECT_EQ(a[0], 5);
}

}  // namespace
