// The exports of liborvtext.so and its load-time set-up. Everything else is orvtext_core, whose
// symbols stay inside the library. Also built as orvtext_static, without the load-time set-up.
#include "orvtext/orvtext.h"

#include "orvtext/GrammarTables.h"
#include "orvtext/Sprintfex.h"

extern "C" {

int _sprintfex(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = orvtext::vsprintf_ex(buffer, format, args);
  va_end(args);
  return result;
}

int _snprintfex(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = orvtext::vsnprintf_ex(buffer, size, format, args);
  va_end(args);
  return result;
}

int _vsprintfex(char* buffer, const char* format, va_list args) {
  return orvtext::vsprintf_ex(buffer, format, args);
}

int _vsnprintfex(char* buffer, size_t size, const char* format, va_list args) {
  return orvtext::vsnprintf_ex(buffer, size, format, args);
}

}  // extern "C"

#ifndef ORVTEXT_NO_LOAD_TIME_SETUP
// The word tables are built when the library is loaded into a process, before the program's own
// start-up code runs; a fault in the grammar files ends the process there.
__attribute__((constructor)) static void load_library() { orvtext::LibraryMain(); }
#endif
