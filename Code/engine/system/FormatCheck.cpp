/*
 * Parses printf formats into one letter per argument, so that a text from data can be compared
 * with what a caller passes. format_or_literal joins the steps: it drops lone "l" lengths, lists
 * the kinds, and falls back to a literal format on a mismatch. The check and the length removal
 * both use read_spec, so they agree on where a conversion ends.
 */
#include "engine/system/FormatCheck.h"

#include <cstring>

namespace {

bool is_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_length(char c) { return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't'; }

// The kind of a conversion letter, 0 for one no caller may pass.
char kind_of(char c) {
  // strchr also finds the terminator, so without the test on `c` the end of the text would pass as
  // an integer conversion.
  if (c && std::strchr("diouxXc", c)) return 'i';
  if (c && std::strchr("eEfFgGaA", c)) return 'f';
  if (c == 's') return 's';
  if (c == 'p') return 'p';
  return 0;
}

// One conversion spec after its '%': its kind (0 when refused), the '*' ints before it, and where
// its length letters start and end.
struct Spec {
  char kind = 0;
  int stars = 0;
  const char* length_start = nullptr;
  const char* length_end = nullptr;
  const char* end = nullptr;  // one past the conversion letter (or the terminator)
};

Spec read_spec(const char* p) {
  Spec s;
  while (is_flag(*p)) ++p;
  if (*p == '*') {
    ++s.stars;
    ++p;
  } else {
    while (is_digit(*p)) ++p;
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      ++s.stars;
      ++p;
    } else {
      while (is_digit(*p)) ++p;
    }
  }
  s.length_start = p;
  while (is_length(*p)) ++p;
  s.length_end = p;
  s.kind = kind_of(*p);
  // At the terminator `end` stays put, so callers do not step past the text.
  s.end = *p ? p + 1 : p;
  return s;
}

}  // namespace

bool format_conversions(const char* format, std::string& kinds) {
  kinds.clear();
  if (!format) return true;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    const Spec s = read_spec(p + 1);
    if (!s.kind) return false;
    // Star arguments are read before the value, so "%*.*f" gives "iif".
    kinds.append(size_t(s.stars), 'i');
    kinds.push_back(s.kind);
    // The loop's own increment then moves to the first character after the conversion.
    p = s.end - 1;
  }
  return true;
}

std::string without_long_lengths(const char* format) {
  std::string out;
  if (!format) return out;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    if (p[1] == '%') {
      out.append("%%");
      p += 2;
      continue;
    }
    const Spec s = read_spec(p + 1);
    // Exactly one 'l' is dropped; "%lld" keeps both.
    const bool drop = s.kind == 'i' && s.length_end - s.length_start == 1 && *s.length_start == 'l';
    for (const char* q = p; q < s.end; ++q)
      if (!(drop && q == s.length_start)) out.push_back(*q);
    p = s.end;
  }
  return out;
}

std::string literal_format(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    out.push_back(*p);
    if (*p == '%') out.push_back('%');
  }
  return out;
}

std::string format_or_literal(const char* text, const char* kinds) {
  if (!text) return "";
  std::string format = without_long_lengths(text);
  std::string found;
  // With kinds "i", "%ld gold" becomes "%d gold", while "%s gold" becomes "%%s gold".
  if (!format_conversions(format.c_str(), found) || found != kinds) format = literal_format(text);
  return format;
}
