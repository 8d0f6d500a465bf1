// The runtime random generator and the cp1251 conversions.
#include <gtest/gtest.h>

#include "plat/cp1251.h"
#include "plat/msgbox.h"
#include "plat/random.h"

using namespace plat;

namespace {

// The values match the Microsoft C runtime: state = state * 214013 + 2531011, with bits 16 to 30
// as the result. Seed 1 gives 2745024, and shifted right by 16 that is 41.
TEST(CrtRand, KnownSequences) {
  crt_srand(1);
  for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(crt_rand(), expected);
  crt_srand(12345);
  for (int expected : {7584, 19164, 25795}) EXPECT_EQ(crt_rand(), expected);
}

// Every code as one compile-time literal: its UTF-8 form built from the table.
constexpr size_t all_codes_utf8_length() {
  size_t n = 0;
  for (int c = 0; c < 256; ++c) {
    char32_t u = cp1251_detail::to_unicode(static_cast<unsigned char>(c));
    // ASCII takes one byte, Cyrillic letters two, and signs such as the euro (U+20AC) three. The
    // builder below must use the same limits, or the array would not fit.
    n += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
  }
  return n;
}
constexpr auto all_codes_literal = [] {
  // The extra byte holds the terminating zero.
  cp1251_detail::Utf8Literal<all_codes_utf8_length() + 1> lit;
  size_t o = 0;
  for (int c = 0; c < 256; ++c) {
    char32_t u = cp1251_detail::to_unicode(static_cast<unsigned char>(c));
    if (u < 0x80) {
      lit.bytes[o++] = static_cast<char>(u);
    } else if (u < 0x800) {
      // For example, U+042F becomes 0xD0 0xAF.
      lit.bytes[o++] = static_cast<char>(0xC0 | (u >> 6));
      lit.bytes[o++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // The euro sign, U+20AC, becomes 0xE2 0x82 0xAC.
      lit.bytes[o++] = static_cast<char>(0xE0 | (u >> 12));
      lit.bytes[o++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      lit.bytes[o++] = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return lit;
}();

TEST(Cp1251, CompileTimeMatchesRunTimeForAllCodes) {
  constexpr std::string_view converted = cp1251_sv<all_codes_literal>();
  static_assert(converted.size() == 256);
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(converted, all);
  // The length is passed explicitly because code 0 puts a zero byte at the very start, where a
  // plain C string would end.
  std::string utf8(all_codes_literal.bytes, all_codes_literal.length);
  EXPECT_EQ(cp1251_to_utf8(all), utf8);
  EXPECT_EQ(utf8_to_cp1251(utf8), all);
}

TEST(Cp1251, KnownTexts) {
  static_assert(cp1251_sv<"Привет">() == "\xCF\xF0\xE8\xE2\xE5\xF2");
  constexpr const char* yo = cp1251<"Ёё №€">();
  static_assert(yo[0] == '\xA8' && yo[1] == '\xB8' && yo[2] == ' ' && yo[3] == '\xB9' && yo[4] == '\x88' &&
                yo[5] == '\0');
  EXPECT_EQ(cp1251_to_utf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
  struct Case {
    const char *utf8, *cp1251;
  } unmappable[] = {
      {"日本", "??"},
      {"a\xFF" "b", "a?b"},          // an invalid byte
      {"\xC0\xAF", "??"},            // an overlong form
      {"\xED\xA0\x80", "???"},       // a surrogate
      {"\xD0", "?"},                 // cut short
      {"😀x", "?x"},
  };
  // A well-formed character with no cp1251 code gives one question mark, even the four-byte emoji.
  // In malformed input each rejected byte gives its own, so the surrogate's three bytes become
  // three.
  for (const Case& c : unmappable) EXPECT_EQ(utf8_to_cp1251(c.utf8), c.cp1251) << c.utf8;
}

TEST(MessageBoxDefault, PrintsUtf8AndRecords) {
  // Empties the record list, so boxes shown by earlier tests are not counted below.
  take_message_box_records();
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(nullptr, cp1251<"Нет файла">(), "Error", MB_OK | MB_ICONWARNING), IDOK);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "[Error] Нет файла\n");
  auto records = take_message_box_records();
  ASSERT_EQ(records.size(), 1u);
  // The record keeps the cp1251 bytes as passed; the conversion to UTF-8 applies to the printed
  // line.
  EXPECT_EQ(records[0].text, cp1251<"Нет файла">());
  EXPECT_EQ(records[0].caption, "Error");
  EXPECT_EQ(records[0].answer, IDOK);
}

}  // namespace
