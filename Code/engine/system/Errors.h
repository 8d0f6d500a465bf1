// Error reporting: the fatal-exception box (the program goes on), the DirectDraw/Direct3D and
// DirectInput result checkers, debugger warnings, the fatal error (the program ends with code 1),
// the quit-with-save prompt and the error log "errorlog.txt".
//
// Owned by the shell. Called by every component that finds a problem; the memory manager ends the
// game through quit_with_save_prompt. Every box first takes the program out of its exclusive states
// directly: full screen (the display's switch, DisplayMode.h) before a box that ends the program,
// the cursor clip, the input threads, the mouse cursor and the display's topmost band.
#pragma once
#include <cstddef>
#include <span>
#include <string>

#include "plat/types.h"

// " in file: FILE at line number: LINE".
std::string format_source_location(int line, const char* file);

class CFatalException {
 public:
  virtual ~CFatalException() = default;

  // Box "Fatal Exception" with the message and its location; the program continues.
  static void report(const char* message, const char* file, int line);
  // kind 0: a DirectDraw or Direct3D result; kind 1: a DirectInput result. A reported failure
  // ends the game through quit_with_save_prompt; any other kind calls it at once.
  static void check(plat::HRESULT result, const char* file, int line, int kind);
  // false for a result that counts as success; otherwise shows the box and returns true.
  static bool report_directdraw_error(plat::HRESULT result, const char* file, int line);
  static bool report_directinput_error(plat::HRESULT result, const char* file, int line);
};

class CDebugWarning {
 public:
  virtual ~CDebugWarning() = default;

  // Message, location and a line feed to the debugger output only.
  static void report(const char* message, const char* file, int line);
};

// A formatted box titled "Error", then shutdown_and_exit(1). Does not return.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Asks whether to save, saves on Yes, then shutdown_and_exit(1). Returns at once, without asking,
// when the prompt has already run.
void quit_with_save_prompt();

// Appends the text and a line feed to "errorlog.txt" in the current folder; a file that cannot be
// opened is skipped.
void write_error_log(const char* text);

// The DirectDraw result names of DirectX 6 that the checker reports by name.
struct DirectXResultName {
  plat::HRESULT code;
  const char* name;
};
std::span<const DirectXResultName> directdraw_result_names();
// The name of a DirectDraw result, or null when it has none in the table.
const char* directdraw_result_name(plat::HRESULT result);
// True for the DirectDraw results the checker treats as success (0 and the four the display
// recovers from: DDERR_INVALIDRECT, DDERR_SURFACEBUSY, DDERR_SURFACELOST, DDERR_NOTLOCKED).
bool directdraw_result_is_success(plat::HRESULT result);
