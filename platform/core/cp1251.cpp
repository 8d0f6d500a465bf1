/*
 * Converts text between Windows-1251 and UTF-8 one character at a time. Towards Windows-1251, an
 * undecodable byte or a character without a code becomes '?', so the conversion itself never
 * reports failure.
 */
#include "plat/cp1251.h"

namespace plat {

namespace {

// Handles code points up to U+FFFF, in one to three bytes. U+0416 takes the middle branch: 0xC0 |
// 0x10 and 0x80 | 0x16 give D0 96.
void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

std::string cp1251_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) append_utf8(out, cp1251_detail::to_unicode(static_cast<unsigned char>(c)));
  return out;
}

std::string utf8_to_cp1251(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t u = 0;
    size_t len = cp1251_detail::decode_utf8(text.data(), text.size(), i, u);
    if (len == 0) {  // an invalid byte: one '?' and go on with the next byte
      out += '?';
      ++i;
      continue;
    }
    int code = cp1251_detail::from_unicode(u);
    out += code < 0 ? '?' : static_cast<char>(code);
    i += len;
  }
  return out;
}

}  // namespace plat
