// Code page 1251 (the game's text encoding) and UTF-8. Owned by the platform core.
//
// Game text is cp1251 bytes everywhere; only the platform edge (window title, message boxes,
// scripted text) converts at run time with cp1251_to_utf8 / utf8_to_cp1251.
//
// Literal Russian text in sources is written in UTF-8 and converted at compile time by the one
// helper for it:
//
//     const char* title = plat::cp1251<"Привет">();            // static cp1251 bytes, terminated
//     constexpr std::string_view t = plat::cp1251_sv<"Да">();   // with its length
//
// Both are usable in constant expressions; a literal holding a character that cp1251 cannot
// represent, or invalid UTF-8, does not compile. Code 0x98 (unassigned in cp1251) is carried as
// U+0098 both ways, so every byte round-trips.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

namespace cp1251_detail {

// Unicode of the codes 0x80..0xFF.
inline constexpr char16_t high_codes[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr char32_t to_unicode(unsigned char c) { return c < 0x80 ? c : high_codes[c - 0x80]; }

// The cp1251 code of a Unicode character, or -1.
constexpr int from_unicode(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (int i = 0; i < 128; ++i)
    if (high_codes[i] == u) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 character at s[i] (n bytes in all); returns its length, 0 when invalid.
constexpr size_t decode_utf8(const char* s, size_t n, size_t i, char32_t& out) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > n) return 0;
  char32_t u = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    u = (u << 6) | (byte(i + k) & 0x3F);
  }
  constexpr char32_t min_of_len[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < min_of_len[len] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
  out = u;
  return len;
}

// A UTF-8 literal as a template argument; all N - 1 bytes count (the last one is its terminator).
template <size_t N>
struct Utf8Literal {
  char bytes[N]{};
  constexpr Utf8Literal() = default;
  constexpr Utf8Literal(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
  static constexpr size_t length = N - 1;
};

// Not constexpr on purpose: reaching it during constant evaluation stops the compilation.
void literal_not_representable_in_cp1251();

template <size_t N>
constexpr size_t converted_length(const Utf8Literal<N>& s) {
  size_t count = 0;
  for (size_t i = 0; i < s.length;) {
    char32_t u = 0;
    size_t len = decode_utf8(s.bytes, s.length, i, u);
    if (len == 0 || from_unicode(u) < 0) literal_not_representable_in_cp1251();
    i += len;
    ++count;
  }
  return count;
}

template <Utf8Literal S>
struct Converted {
  static constexpr size_t length = converted_length(S);
  static constexpr std::array<char, length + 1> text = [] {
    std::array<char, length + 1> out{};
    size_t o = 0;
    for (size_t i = 0; i < S.length;) {
      char32_t u = 0;
      i += decode_utf8(S.bytes, S.length, i, u);
      out[o++] = static_cast<char>(from_unicode(u));
    }
    return out;
  }();
};

}  // namespace cp1251_detail

template <cp1251_detail::Utf8Literal S>
constexpr const char* cp1251() {
  return cp1251_detail::Converted<S>::text.data();
}

template <cp1251_detail::Utf8Literal S>
constexpr std::string_view cp1251_sv() {
  return {cp1251_detail::Converted<S>::text.data(), cp1251_detail::Converted<S>::length};
}

// Run-time conversions. Invalid UTF-8 bytes and characters outside cp1251 become '?'.
std::string cp1251_to_utf8(std::string_view cp1251_text);
std::string utf8_to_cp1251(std::string_view utf8_text);

}  // namespace plat
