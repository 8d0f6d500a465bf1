// The formatting entry points of the text library behind the exports of orvtext.h: format as the
// C library's vsnprintf does, then apply the grammar directives (Directives.h) when the text
// holds a "^". Texts without "^" cost one search for the character after formatting.
// Owned by orvtext; liborvtext.so's exports forward here, tests and benchmarks call them directly.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace orvtext {

// Unbounded: the buffer must hold the rewritten text. Returns its length (negative on a
// formatting failure).
int vsprintf_ex(char* buffer, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
int sprintf_ex(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Bounded: never writes past `size` bytes; cuts the text to size - 1 bytes and terminates it
// (nothing is written when size is 0). Returns the length of the whole rewritten text.
int vsnprintf_ex(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int snprintf_ex(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace orvtext
