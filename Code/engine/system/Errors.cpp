/*
 * Turns failures into message boxes, log lines or debugger output, and ends the program where the
 * failure calls for it. The report functions join a message to its source location and go through
 * show_report, which holds the input threads for as long as the box is up and then lets the caller
 * go on. CFatalException::check links the two halves: a reported failure passes on to
 * quit_with_save_prompt. That function and fatal_error leave full screen before their box and
 * finish in shutdown_and_exit(1). Two flags, in_fatal_error and quit_prompt_shown, keep a failure
 * raised during these steps from starting them over.
 */
#include "engine/system/Errors.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/display/DisplayMode.h"
#include "engine/display/Screen16.h"
#include "engine/input/Keyboard.h"
#include "engine/input/KeyboardAsync.h"
#include "engine/input/Mouse.h"
#include "engine/input/MouseAsync.h"
#include "engine/system/Shell.h"
#include "plat/window.h"
#include "plat/files.h"
#include "plat/msgbox.h"
#include "plat/process.h"

namespace {

// DirectDraw results: severity 1, facility 0x876, the code in the low word.
constexpr plat::HRESULT dd(uint32_t code) {
  // The code must fit the low 16 bits, or the OR would change the facility. For example dd(150) is
  // 0x88760096, as 150 is 0x96.
  return static_cast<plat::HRESULT>(0x88760000u | code);
}
constexpr plat::HRESULT hr(uint32_t value) { return static_cast<plat::HRESULT>(value); }

// These four have constants because directdraw_result_is_success compares against them. They are
// left out of kDirectDrawNames, so a name lookup for one of them gives null.
constexpr plat::HRESULT DDERR_INVALIDRECT = dd(150);
constexpr plat::HRESULT DDERR_SURFACEBUSY = dd(430);
constexpr plat::HRESULT DDERR_SURFACELOST = dd(450);
constexpr plat::HRESULT DDERR_NOTLOCKED = dd(584);

// The name is turned into a string, so an entry needs no constant of that name. The array length
// below is written by hand and must grow with the list; a length too large would leave entries at
// the end with code 0 and a null name.
#define DDNAME(name, code) DirectXResultName{code, #name}

// In the order the checker has always listed them.
constexpr std::array<DirectXResultName, 106> kDirectDrawNames = {{
    DDNAME(DDERR_UNSUPPORTED, hr(0x80004001)),
    DDNAME(DDERR_GENERIC, hr(0x80004005)),
    DDNAME(DDERR_NOTINITIALIZED, hr(0x800401F0)),
    DDNAME(DDERR_OUTOFMEMORY, hr(0x8007000E)),
    DDNAME(DDERR_INVALIDPARAMS, hr(0x80070057)),
    DDNAME(DDERR_ALREADYINITIALIZED, dd(5)),
    DDNAME(DDERR_CANNOTATTACHSURFACE, dd(10)),
    DDNAME(DDERR_CANNOTDETACHSURFACE, dd(20)),
    DDNAME(DDERR_CURRENTLYNOTAVAIL, dd(40)),
    DDNAME(DDERR_EXCEPTION, dd(55)),
    DDNAME(DDERR_HEIGHTALIGN, dd(90)),
    DDNAME(DDERR_INCOMPATIBLEPRIMARY, dd(95)),
    DDNAME(DDERR_INVALIDCAPS, dd(100)),
    DDNAME(DDERR_INVALIDCLIPLIST, dd(110)),
    DDNAME(DDERR_INVALIDMODE, dd(120)),
    DDNAME(DDERR_INVALIDOBJECT, dd(130)),
    DDNAME(DDERR_INVALIDPIXELFORMAT, dd(145)),
    DDNAME(DDERR_LOCKEDSURFACES, dd(160)),
    DDNAME(DDERR_NO3D, dd(170)),
    DDNAME(DDERR_NOALPHAHW, dd(180)),
    DDNAME(DDERR_NOCLIPLIST, dd(205)),
    DDNAME(DDERR_NOCOLORCONVHW, dd(210)),
    DDNAME(DDERR_NOCOOPERATIVELEVELSET, dd(212)),
    DDNAME(DDERR_NOCOLORKEY, dd(215)),
    DDNAME(DDERR_NOCOLORKEYHW, dd(220)),
    DDNAME(DDERR_NODIRECTDRAWSUPPORT, dd(222)),
    DDNAME(DDERR_NOEXCLUSIVEMODE, dd(225)),
    DDNAME(DDERR_NOFLIPHW, dd(230)),
    DDNAME(DDERR_NOGDI, dd(240)),
    DDNAME(DDERR_NOMIRRORHW, dd(250)),
    DDNAME(DDERR_NOTFOUND, dd(255)),
    DDNAME(DDERR_NOOVERLAYHW, dd(260)),
    DDNAME(DDERR_OVERLAPPINGRECTS, dd(270)),
    DDNAME(DDERR_NORASTEROPHW, dd(280)),
    DDNAME(DDERR_NOROTATIONHW, dd(290)),
    DDNAME(DDERR_NOSTRETCHHW, dd(310)),
    DDNAME(DDERR_NOT4BITCOLOR, dd(316)),
    DDNAME(DDERR_NOT4BITCOLORINDEX, dd(317)),
    DDNAME(DDERR_NOT8BITCOLOR, dd(320)),
    DDNAME(DDERR_NOTEXTUREHW, dd(330)),
    DDNAME(DDERR_NOVSYNCHW, dd(335)),
    DDNAME(DDERR_NOZBUFFERHW, dd(340)),
    DDNAME(DDERR_NOZOVERLAYHW, dd(350)),
    DDNAME(DDERR_OUTOFCAPS, dd(360)),
    DDNAME(DDERR_OUTOFVIDEOMEMORY, dd(380)),
    DDNAME(DDERR_OVERLAYCANTCLIP, dd(382)),
    DDNAME(DDERR_OVERLAYCOLORKEYONLYONEACTIVE, dd(384)),
    DDNAME(DDERR_PALETTEBUSY, dd(387)),
    DDNAME(DDERR_COLORKEYNOTSET, dd(400)),
    DDNAME(DDERR_SURFACEALREADYATTACHED, dd(410)),
    DDNAME(DDERR_SURFACEALREADYDEPENDENT, dd(420)),
    DDNAME(DDERR_CANTLOCKSURFACE, dd(435)),
    DDNAME(DDERR_SURFACEISOBSCURED, dd(440)),
    DDNAME(DDERR_SURFACENOTATTACHED, dd(460)),
    DDNAME(DDERR_TOOBIGHEIGHT, dd(470)),
    DDNAME(DDERR_TOOBIGSIZE, dd(480)),
    DDNAME(DDERR_TOOBIGWIDTH, dd(490)),
    DDNAME(DDERR_UNSUPPORTEDFORMAT, dd(510)),
    DDNAME(DDERR_UNSUPPORTEDMASK, dd(520)),
    DDNAME(DDERR_INVALIDSTREAM, dd(521)),
    DDNAME(DDERR_VERTICALBLANKINPROGRESS, dd(537)),
    DDNAME(DDERR_WASSTILLDRAWING, dd(540)),
    DDNAME(DDERR_XALIGN, dd(560)),
    DDNAME(DDERR_INVALIDDIRECTDRAWGUID, dd(561)),
    DDNAME(DDERR_DIRECTDRAWALREADYCREATED, dd(562)),
    DDNAME(DDERR_NODIRECTDRAWHW, dd(563)),
    DDNAME(DDERR_PRIMARYSURFACEALREADYEXISTS, dd(564)),
    DDNAME(DDERR_NOEMULATION, dd(565)),
    DDNAME(DDERR_REGIONTOOSMALL, dd(566)),
    DDNAME(DDERR_CLIPPERISUSINGHWND, dd(567)),
    DDNAME(DDERR_NOCLIPPERATTACHED, dd(568)),
    DDNAME(DDERR_NOHWND, dd(569)),
    DDNAME(DDERR_HWNDSUBCLASSED, dd(570)),
    DDNAME(DDERR_HWNDALREADYSET, dd(571)),
    DDNAME(DDERR_NOPALETTEATTACHED, dd(572)),
    DDNAME(DDERR_NOPALETTEHW, dd(573)),
    DDNAME(DDERR_BLTFASTCANTCLIP, dd(574)),
    DDNAME(DDERR_NOBLTHW, dd(575)),
    DDNAME(DDERR_NODDROPSHW, dd(576)),
    DDNAME(DDERR_OVERLAYNOTVISIBLE, dd(577)),
    DDNAME(DDERR_NOOVERLAYDEST, dd(578)),
    DDNAME(DDERR_INVALIDPOSITION, dd(579)),
    DDNAME(DDERR_NOTAOVERLAYSURFACE, dd(580)),
    DDNAME(DDERR_EXCLUSIVEMODEALREADYSET, dd(581)),
    DDNAME(DDERR_NOTFLIPPABLE, dd(582)),
    DDNAME(DDERR_CANTDUPLICATE, dd(583)),
    DDNAME(DDERR_CANTCREATEDC, dd(585)),
    DDNAME(DDERR_NODC, dd(586)),
    DDNAME(DDERR_WRONGMODE, dd(587)),
    DDNAME(DDERR_IMPLICITLYCREATED, dd(588)),
    DDNAME(DDERR_NOTPALETTIZED, dd(589)),
    DDNAME(DDERR_UNSUPPORTEDMODE, dd(590)),
    DDNAME(DDERR_NOMIPMAPHW, dd(591)),
    DDNAME(DDERR_INVALIDSURFACETYPE, dd(592)),
    DDNAME(DDERR_NOOPTIMIZEHW, dd(600)),
    DDNAME(DDERR_NOTLOADED, dd(601)),
    DDNAME(DDERR_NOFOCUSWINDOW, dd(602)),
    DDNAME(DDERR_DCALREADYCREATED, dd(620)),
    DDNAME(DDERR_NONONLOCALVIDMEM, dd(630)),
    DDNAME(DDERR_CANTPAGELOCK, dd(640)),
    DDNAME(DDERR_CANTPAGEUNLOCK, dd(660)),
    DDNAME(DDERR_NOTPAGELOCKED, dd(680)),
    DDNAME(DDERR_MOREDATA, dd(690)),
    DDNAME(DDERR_EXPIRED, dd(691)),
    DDNAME(DDERR_VIDEONOTACTIVE, dd(695)),
    DDNAME(DDERR_DEVICEDOESNTOWNSURFACE, dd(699)),
}};

#undef DDNAME

// The input threads stop while a box is up: the asynchronous mouse, and the asynchronous keyboard
// when the keyboard facade uses one.
void suspend_input_threads() {
  // The null tests let a failure be reported before the input objects exist.
  if (mouse_async) mouse_async->suspend();
  if (keyboard_facade && keyboard_facade->uses_poller() && keyboard_async) keyboard_async->suspend();
}

// The conditions are evaluated afresh and must match those in suspend_input_threads. If the facade
// or its poller setting changed while the box was up, a suspended keyboard would not be resumed.
void resume_input_threads() {
  if (mouse_async) mouse_async->resume();
  if (keyboard_facade && keyboard_facade->uses_poller() && keyboard_async) keyboard_async->resume();
}

// A null rectangle lifts the confinement, so the pointer can reach a box anywhere on the screen.
void release_cursor_clip() { plat::ClipCursor(nullptr); }

// Before a box that ends the program: the display that set a mode last goes back to the window
// with the display's own switch (DisplayMode.h). The interface's pictures are not made again:
// nothing shows them after the box. Where the switch is refused (a desktop that allows full
// screen only, Direct3D on device slot 1) the box comes up over the full screen.
void leave_fullscreen() {
  // A display that is already windowed, or no active display at all, leaves nothing to switch.
  HiScreen16* display = HiScreen16::active();
  if (display && display->windowed == 0) switch_display_mode(*display, false);
}

void stop_cursor_drawing() {
  if (mouse) mouse->hide();
}

// Shows a report box owned by the main window, with the program out of its exclusive states.
void show_report(const std::string& text, const char* caption) {
  // The threads stop before anything else changes and resume only after MessageBox returns, which
  // is when the user has closed the box. The topmost state is dropped before the box opens so that
  // the display's window does not cover it. Full screen is kept, because the caller may go on
  // running.
  suspend_input_threads();
  if (HiScreen16* display = HiScreen16::active()) display->DropTopmost();
  release_cursor_clip();
  plat::MessageBox(main_window, text.c_str(), caption, plat::MB_OK | plat::MB_ICONWARNING);
  resume_input_threads();
}

// A null message counts as empty. "Bad" with "a.cpp" and 12 gives "Bad in file: a.cpp at line
// number: 12".
std::string with_location(const char* message, const char* file, int line) {
  return std::string(message ? message : "") + format_source_location(line, file);
}

// Set while fatal_error shows its box and shuts down; a nested call reads it to take the short way
// out.
bool in_fatal_error = false;

// Clears the re-entry latch when a test's exit hook unwinds through fatal_error.
struct FatalLatch {
  FatalLatch() { in_fatal_error = true; }
  ~FatalLatch() { in_fatal_error = false; }
};

std::string format_message(const char* format, va_list args) {
  if (!format) return {};
  // Measuring uses up an argument list, so it works on a copy and leaves `args` intact for the
  // second pass.
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // A negative length is a formatting error; like an empty result, it gives an empty string.
  if (length <= 0) return {};
  // The measured length leaves out the terminator, hence the extra byte: "%d items" with 12
  // measures 8 and needs 9.
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

std::string format_source_location(int line, const char* file) {
  return std::string(" in file: ") + (file ? file : "") + " at line number: " + std::to_string(line);
}

std::span<const DirectXResultName> directdraw_result_names() { return kDirectDrawNames; }

// Searches the table in order and returns a string literal, which the caller need not free or
// copy.
const char* directdraw_result_name(plat::HRESULT result) {
  for (const auto& entry : kDirectDrawNames)
    if (entry.code == result) return entry.name;
  return nullptr;
}

// The test is for exact values, not for the severity bit, so a result such as 1 counts as a
// failure even though its severity bit is clear.
bool directdraw_result_is_success(plat::HRESULT result) {
  return result == 0 || result == DDERR_INVALIDRECT || result == DDERR_SURFACEBUSY ||
         result == DDERR_SURFACELOST || result == DDERR_NOTLOCKED;
}

void CFatalException::report(const char* message, const char* file, int line) {
  show_report(with_location(message, file, line), "Fatal Exception");
}

bool CFatalException::report_directdraw_error(plat::HRESULT result, const char* file, int line) {
  if (directdraw_result_is_success(result)) return false;
  std::string message;
  if (const char* name = directdraw_result_name(result)) {
    message = name;
  } else {
    // The fixed text takes 41 characters and the hexadecimal number at most 8, so the buffer has
    // room to spare. dd(1), which has no table entry, ends in "number 88760001".
    char text[64];
    std::snprintf(text, sizeof text, "Unknown DirectDraw/Direct3D error number %X",
                  static_cast<unsigned>(result));
    message = text;
  }
  // From here on the hardware path neither composes the 2D layer, presents nor clears.
  if (HiScreen16* display = HiScreen16::active()) display->hw_ready = 0;
  // hw_ready is already 0 when the box opens, and it is not set back after the box closes.
  show_report(with_location(message.c_str(), file, line), "Direct Draw Error");
  return true;
}

bool CFatalException::report_directinput_error(plat::HRESULT result, const char* file, int line) {
  // Only 0 passes; every other value is reported, with the same text and without its number.
  if (result == 0) return false;
  show_report(with_location("Unknown Direct Input error", file, line), "Direct Input Error");
  return true;
}

// A failure of kind 0 or 1 shows its own box first and the save prompt second. Once the prompt has
// run, quit_with_save_prompt returns at once and so does this function, so callers can get control
// back after a failure.
void CFatalException::check(plat::HRESULT result, const char* file, int line, int kind) {
  bool failed;
  if (kind == 0)
    failed = report_directdraw_error(result, file, line);
  else if (kind == 1)
    failed = report_directinput_error(result, file, line);
  else
    failed = true;
  if (failed) quit_with_save_prompt();
}

void CDebugWarning::report(const char* message, const char* file, int line) {
  std::string text = with_location(message, file, line) + "\n";
  // The line feed keeps successive warnings on separate lines of the debugger output.
  plat::OutputDebugString(text.c_str());
}

void fatal_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatting comes before the latch test because both paths below show the message.
  std::string message = format_message(format, args);
  va_end(args);

  if (in_fatal_error) {
    // A second failure while the first is being reported (from a hook or from shutdown):
    // show it and leave without running the shutdown steps again.
    plat::MessageBox(nullptr, message.c_str(), "Error", plat::MB_OK | plat::MB_ICONWARNING);
    // The process ends here, so a nested call does not reach the latch or the display steps below.
    plat::exit_process(1);
  }
  // Must come after the test above, which would otherwise see its own latch.
  FatalLatch latch;
  leave_fullscreen();
  stop_cursor_drawing();
  release_cursor_clip();
  // The box has no owner window, so it does not depend on the state of the main window.
  plat::MessageBox(nullptr, message.c_str(), "Error", plat::MB_OK | plat::MB_ICONWARNING);
  shutdown_and_exit(1);
}

void quit_with_save_prompt() {
  // A failure raised while the prompt or the shutdown is running ends up here and returns to its
  // caller.
  if (quit_prompt_shown) return;
  release_cursor_clip();
  // Set before the display switch and the box, since either may raise another failure that calls
  // this function.
  quit_prompt_shown = true;
  leave_fullscreen();
  int answer = plat::MessageBox(nullptr, shell_game_text(176), shell_game_text(59),
                                plat::MB_YESNO | plat::MB_ICONWARNING);
  // The save is the shell's: its shutdown steps make it first (save_before_exit).
  if (answer == plat::IDYES) save_before_exit = true;
  // The exit code is 1 for both answers; the save flag must be set before this call.
  shutdown_and_exit(1);
}

void write_error_log(const char* text) {
  // The file is opened and closed for each entry, so a line is handed over even if the program
  // ends right after.
  std::FILE* file = plat::fopen("errorlog.txt", "a");
  if (!file) return;
  // The text is passed as an argument, so a '%' in it is written as it stands. A null text writes
  // an empty line.
  std::fprintf(file, "%s\n", text ? text : "");
  std::fclose(file);
}
