// The exported entry points of liborvtext.so: formatted print into a buffer with Russian grammar.
// The game program imports them by name; the installer carries the library.
//
// Each formats exactly as the C library's snprintf family (in the "C" locale), then, when the
// text holds a "^", rewrites it by the grammar directives ^I, ^L, ^P and ^R with the word tables
// that the library built from "teqtext.non" and "teqtext.cas" when it was loaded.
//
//   _sprintfex   the unbounded form the game imports by name; the caller's buffer must hold the
//                rewritten text, whatever its length. Returns its length.
//   _snprintfex  the bounded form the game calls: never writes past `size` bytes; the text is cut
//                to size - 1 bytes and terminated (nothing is written when size is 0). Returns the
//                length of the whole rewritten text, as snprintf does, so a result >= size means
//                the text was cut.
// All return a negative value when the formatting itself fails (as snprintf does).
#pragma once
#include <cstdarg>
#include <cstddef>

#define ORVTEXT_API __attribute__((visibility("default")))

extern "C" {

ORVTEXT_API int _sprintfex(char* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
ORVTEXT_API int _snprintfex(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
ORVTEXT_API int _vsprintfex(char* buffer, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
ORVTEXT_API int _vsnprintfex(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

}  // extern "C"
