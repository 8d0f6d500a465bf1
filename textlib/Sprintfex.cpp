/*
 * Formats with the C library and, when the result holds a "^", replaces it with what
 * ApplyDirectives makes of it. The sized version returns the full length even when the buffer
 * holds less.
 */
#include "orvtext/Sprintfex.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "orvtext/Directives.h"

namespace orvtext {

namespace {

int length_result(size_t length) { return length > INT_MAX ? INT_MAX : static_cast<int>(length); }

}  // namespace

int vsprintf_ex(char* buffer, const char* format, va_list args) {
  const int count = std::vsprintf(buffer, format, args);
  // PostProcess: a text without "^" (up to its terminating zero) is returned as formatted.
  if (count < 0 || !std::strchr(buffer, '^')) return count;
  const std::string result = ApplyDirectives(std::string(buffer));
  // The buffer needs room for the applied text, which can be longer than the formatted one.
  std::memcpy(buffer, result.c_str(), result.size() + 1);
  return length_result(result.size());
}

int vsnprintf_ex(char* buffer, size_t size, const char* format, va_list args) {
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_list again;
  va_copy(again, args);
  const int count = std::vsnprintf(buffer, size, format, args);
  std::string whole;
  const char* text = buffer;
  if (count >= 0 && static_cast<size_t>(count) >= size) {
    // Cut (or nothing written): whether the text holds directives needs the whole of it.
    whole.resize(static_cast<size_t>(count));
    std::vsnprintf(whole.data(), whole.size() + 1, format, again);
    text = whole.c_str();
  }
  va_end(again);
  if (count < 0 || !std::strchr(text, '^')) return count;

  const std::string result = ApplyDirectives(std::string(text));
  if (size > 0) {
    // With size 8 and a result of 10 bytes, 7 are kept, the zero follows and 10 is returned.
    const size_t kept = result.size() < size ? result.size() : size - 1;
    std::memcpy(buffer, result.data(), kept);
    buffer[kept] = '\0';
  }
  return length_result(result.size());
}

int sprintf_ex(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vsprintf_ex(buffer, format, args);
  va_end(args);
  return result;
}

int snprintf_ex(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vsnprintf_ex(buffer, size, format, args);
  va_end(args);
  return result;
}

}  // namespace orvtext
