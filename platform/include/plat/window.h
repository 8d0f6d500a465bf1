// Windows: classes, creation, showing, placement, styles, rectangles, painting, focus and
// activation, the pointer (cursor position, clipping, visibility, shapes), the desktop's
// metrics, and the single-instance check across processes. Owned by the platform's window
// layer; the game's entry, window procedure, display and mouse objects call it.
//
// Coordinates are in game pixels on a virtual desktop (the SDL2 backend divides the real desktop
// by its whole scale factor; the headless desktop is 1024 x 768). A window's frame is derived
// from its style (caption, fixed or sizing frame, border). The first top-level window that is
// shown becomes the backend's window: it receives the input, its title is shown, and the
// display presents into it.
//
// Single instance: creating a top-level window takes a lock for its class name
// ($XDG_RUNTIME_DIR/orv-CLASS.lock, else /tmp/orv-UID-CLASS.lock) while the process has a window
// of that class. FindWindow in another process then answers with a stand-in for that window;
// ShowWindow (SW_RESTORE, SW_SHOW...) and SetForegroundWindow on the stand-in ask the running
// instance (through a request file beside the lock, which its message retrieval polls) to
// restore its window and bring it to the front.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include "plat/messages.h"
#include "plat/types.h"

namespace plat {

struct RECT {
  LONG left, top, right, bottom;
};

struct Instance;
using HINSTANCE = Instance*;
struct Menu;
using HMENU = Menu*;
struct Icon;
using HICON = Icon*;
struct Cursor;
using HCURSOR = Cursor*;
struct Brush;
using HBRUSH = Brush*;
struct DeviceContext;
using HDC = DeviceContext*;

// The window placements of SetWindowPos.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t{1});
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t{-1});
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t{-2});

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// Get/SetWindowLong and SetClassLong indices.
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
constexpr int GCL_HCURSOR = -12;
constexpr int GCL_HICON = -14;

// GetSystemMetrics indices.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;  // = SM_CXFIXEDFRAME
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFRAME = 32;  // = SM_CXSIZEFRAME
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CMOUSEBUTTONS = 43;

// GetDeviceCaps indices.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;

// System cursors and icons (resource ids).
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(uintptr_t{32512});
inline const char* const IDC_WAIT = reinterpret_cast<const char*>(uintptr_t{32514});
inline const char* const IDC_CROSS = reinterpret_cast<const char*>(uintptr_t{32515});
inline const char* const IDI_APPLICATION = reinterpret_cast<const char*>(uintptr_t{32512});

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct CREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x, y, cx, cy;
  UINT flags;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

// Classes. Texts (class names, titles) are cp1251. RegisterClass returns 0 when the class exists
// or the description lacks a name or procedure, else a non-zero atom.
WORD RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* class_name, HINSTANCE instance);
// SetClassLong(GCL_HCURSOR / GCL_HICON) with the value cast from the handle; returns the old one.
uintptr_t SetClassLong(HWND hwnd, int index, uintptr_t value);
uintptr_t GetClassLong(HWND hwnd, int index);

// Sends WM_NCCREATE and WM_CREATE (a -1 from WM_CREATE destroys the window and returns null),
// then shows the window when WS_VISIBLE is set. CW_USEDEFAULT places it at 0, 0 with 640 x 480.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* param);
HWND CreateWindow(const char* class_name, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY and WM_NCDESTROY; queued messages for it are dropped; the handle stays
// distinct from every later window's.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The window of that class (and title, when given) in this process, else the stand-in for a
// window of that class in another process (see above), else null.
HWND FindWindow(const char* class_name, const char* title);

// Returns whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL UpdateWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
// Top-level windows front to back (topmost ones first); for tests and diagnostics.
HWND GetTopWindow(HWND parent);
HWND GetNextWindow(HWND hwnd);

// GWL_STYLE, GWL_EXSTYLE, GWL_USERDATA, GWL_WNDPROC (the procedure cast to an integer).
intptr_t SetWindowLong(HWND hwnd, int index, intptr_t value);
intptr_t GetWindowLong(HWND hwnd, int index);
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* out, int size);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);

BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// The outer rectangle for a client rectangle with that style (no menu is ever drawn).
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);

// Painting. rect null: the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// TRUE when the window has an update region (rect gets its bounds; may be null).
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// Activation and focus. The program is active while one of its windows is the foreground window.
// Activating sends WM_ACTIVATEAPP (TRUE), WM_ACTIVATE (WA_ACTIVE) and WM_SETFOCUS; deactivating
// sends WM_KILLFOCUS, WM_ACTIVATE (WA_INACTIVE) and WM_ACTIVATEAPP (FALSE).
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetFocus();
HWND SetFocus(HWND hwnd);
HWND GetLastActivePopup(HWND hwnd);

// The pointer, in virtual-desktop coordinates.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Confines the pointer to the rectangle (right and bottom exclusive); null frees it.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);
// Test support: the next ClipCursor call that confines the pointer fails (returns 0, changes
// nothing), as when the window system refuses.
void fail_next_clip_cursor();
// Raises or lowers the display counter; the pointer shows while it is 0 or more. Returns it.
int ShowCursor(BOOL show);
// System cursors by IDC_ id; named resources by name (see register_cursor_resource; an unknown
// name gives null).
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
HICON LoadIcon(HINSTANCE instance, const char* name);
// The shapes the backends can show.
enum class CursorShape { arrow, wait, crosshair, hand, none };
// Makes LoadCursor(instance, name) return a cursor of that shape (the game's own cursors).
void register_cursor_resource(const char* name, CursorShape shape);
CursorShape cursor_shape(HCURSOR cursor);

// The desktop: a 16-bit, one-plane device whose size is the virtual desktop's (640 x 480 while
// a display mode is set). GetDC(null) gives its device context.
int GetSystemMetrics(int index);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
UINT GetDoubleClickTime();

// The single-instance lock of a class: TRUE when another process holds it.
BOOL is_other_instance_running(const char* class_name);

// Test support.
struct WindowDebugInfo {
  bool remote = false;           // a stand-in for another process's window
  int raise_requests = 0;        // requests from a second start that this window has served
  bool instance_lock_held = false;
};
WindowDebugInfo window_debug_info(HWND hwnd);
// Destroys every window and unregisters every class; the pointer and activation reset.
void reset_window_system();

}  // namespace plat
