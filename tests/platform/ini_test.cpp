/*
 * Writes one small settings file to a temporary folder and reads it back through the integer and
 * string profile calls. Lookup rules are table rows of section, key, default and expected value,
 * all checked against that same text. The last test covers the buffer instead: cut values,
 * untouched bytes and lists of names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plat/ini.h"
#include "temp_folder.h"

using namespace plat;

namespace {

class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    // The line ends are mixed on purpose, startmap also appears commented out, and the second
    // [screen] has a vx1=99 that must stay hidden behind the 12 of the first.
    folder.write("teq.ini",
                 "; options\r\n"
                 "[Screen]\r\n"
                 "vx1 = 12\r\n"
                 "VY1=-3\r\n"
                 "vx2 =  +40xyz \r\n"
                 "vy2=abc\r\n"
                 "empty=\r\n"
                 "hex=0x1F\r\n"
                 "\r\n"
                 "  [ file ]  \n"
                 "startmap = out02.odm extra text\n"
                 "quoted = \"  spaced  \"\n"
                 "single='x'\n"
                 "half=\"open\n"
                 ";startmap=commented\n"
                 "flag\n"
                 "[screen]\n"
                 "vx1=99\n");
  }
  TempFolder folder{true};
};

TEST_F(Ini, Integers) {
  struct Case {
    const char *section, *key;
    int def, expected;
  } cases[] = {
      {"screen", "vx1", 8, 12},     // sections and keys without regard to case; first wins
      {"SCREEN", "vy1", 8, -3},     // negative numbers
      {"screen", "vx2", 468, 40},   // leading number only, sign and blanks
      {"screen", "vy2", 351, 0},    // present but not a number
      {"screen", "empty", 7, 7},    // empty value: default
      {"screen", "hex", 0, 31},
      {"screen", "missing", 5, 5},  // missing key
      {"nosection", "vx1", 6, 6},   // missing section
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, c.def, "teq.ini"), c.expected) << c.key;
  EXPECT_EQ(GetPrivateProfileInt("screen", "vx1", 8, "missing.ini"), 8);  // missing file
  EXPECT_EQ(GetPrivateProfileInt("screen", "vx1", 8, "TEQ.INI"), 12);     // file name case
  // The game forms "<current folder>\teq.ini".
  std::string formed = GetCurrentDirectory() + "\\teq.ini";
  EXPECT_EQ(GetPrivateProfileInt("screen", "vx1", 8, formed.c_str()), 12);
}

TEST_F(Ini, Strings) {
  // A matching pair of quotes, single or double, is stripped and the blanks inside it stay; a lone
  // opening quote remains part of the value.
  struct Case {
    const char *section, *key, *def, *expected;
  } cases[] = {
      {"file", "startmap", "out01.odm", "out02.odm extra text"},  // trimmed
      {"FILE", "QUOTED", "", "  spaced  "},                        // quotes stripped
      {"file", "single", "", "x"},
      {"file", "half", "", "\"open"},
      {"file", "flag", "d", ""},                  // a key without '='
      {"file", "nothere", "plansky1  ", "plansky1"},  // default, trailing blanks removed
      {"file", "nothere", nullptr, ""},
  };
  for (const Case& c : cases) {
    char buffer[64];
    DWORD n = GetPrivateProfileString(c.section, c.key, c.def, buffer, sizeof buffer, "teq.ini");
    EXPECT_STREQ(buffer, c.expected) << c.key;
    EXPECT_EQ(n, std::strlen(c.expected));
  }
}

TEST_F(Ini, TruncationAndLists) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetPrivateProfileString("file", "startmap", "", buffer, 5, "teq.ini"), 4u);
  EXPECT_STREQ(buffer, "out0");
  EXPECT_EQ(buffer[5], 'x');  // nothing past the given size
  // A size of zero writes nothing, not even a terminator, so the 'o' of the previous call
  // survives.
  EXPECT_EQ(GetPrivateProfileString("file", "startmap", "", buffer, 0, "teq.ini"), 0u);
  EXPECT_EQ(buffer[0], 'o');

  char list[64];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, "teq.ini");
  // Names come in file order, repeated sections included, each with its NUL: 7 + 5 + 7 bytes make
  // n 19, and n + 1 takes in the NUL that closes the list.
  EXPECT_EQ(std::string(list, n + 1), std::string("Screen\0file\0screen\0\0", 20));
  n = GetPrivateProfileString("screen", nullptr, "", list, 10, "teq.ini");  // truncated list
  EXPECT_EQ(n, 8u);
  // Two NULs close even a cut list, so 10 bytes leave 8 for names: vx1 and VY1 with their
  // terminators.
  EXPECT_EQ(std::string(list, 10), std::string("vx1\0VY1\0\0\0", 10));
}

}  // namespace
