// Windows, classes, placement, painting, activation, the pointer and the desktop's metrics.
#include <atomic>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "plat/backend.h"
#include "plat/cp1251.h"
#include "plat/window.h"
#include "input_internal.h"
#include "window_internal.h"

namespace plat {

struct Cursor {
  CursorShape shape;
};
struct Icon {
  int id;
};
struct DeviceContext {
  HWND hwnd;
};

namespace {

// Frame sizes of the modelled desktop theme.
constexpr int kCaption = 18;
constexpr int kBorder = 1;
constexpr int kFixedFrame = 3;
constexpr int kSizingFrame = 4;

struct ClassData {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
};

// A handle is the address of its Window, and the owning pointers keep that address fixed while the
// vector grows. Destroyed windows are only marked, never freed.
struct State {
  std::vector<std::unique_ptr<Window>> windows;  // never shrinks: handles stay distinct
  std::vector<ClassData> classes;
  std::vector<HWND> z;  // top-level windows, front first
  // Keyed by lower-cased class name; each entry represents a window of another running instance.
  std::map<std::string, HWND> stand_ins;
  // The one top-level window that the backend presents; changes to others are not reported to it.
  HWND attached = nullptr;
  HWND foreground = nullptr;
  HWND focus = nullptr;
  bool active = false;
  POINT cursor{320, 240};
  bool clipped = false;
  RECT clip{};
  // The pointer is shown while this is zero or more.
  int show_count = 0;
  HCURSOR current_cursor = nullptr;
  bool fullscreen = false;
  DeviceContext screen_dc{nullptr};
  std::vector<std::unique_ptr<DeviceContext>> window_dcs;
};

State& state() {
  static State s;
  return s;
}

Cursor arrow_cursor{CursorShape::arrow};
Cursor wait_cursor{CursorShape::wait};
Cursor cross_cursor{CursorShape::crosshair};
Icon app_icon{1};

std::map<std::string, std::unique_ptr<Cursor>>& cursor_resources() {
  static std::map<std::string, std::unique_ptr<Cursor>> m;
  return m;
}

// Win32 passes small integer ids in the pointer itself, so this test has to come before the name
// is read as a string.
bool is_int_resource(const char* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Matches without regard to ASCII case. The result points into the class vector, so registering or
// unregistering a class invalidates it; don't hold it across a SendMessage.
ClassData* find_class(const char* name) {
  if (!name) return nullptr;
  std::string key = lower(name);
  for (ClassData& c : state().classes)
    if (lower(c.name) == key) return &c;
  return nullptr;
}

// WS_CAPTION consists of two bits, one of them shared with WS_BORDER and the other with
// WS_DLGFRAME, hence the comparison with the full mask. The widest frame wins: a plain captioned
// window gets frame 3 and caption 18.
void frame_of(DWORD style, int* frame, int* caption) {
  *caption = (style & WS_CAPTION) == WS_CAPTION ? kCaption : 0;
  if (style & WS_THICKFRAME)
    *frame = kSizingFrame;
  else if (style & WS_DLGFRAME)
    *frame = kFixedFrame;
  else if (style & WS_BORDER)
    *frame = kBorder;
  else
    *frame = 0;
}

// With a caption and a fixed frame, a window from (100,100) to (420,340) has its client area from
// (103,121) to (417,337). A window smaller than its frame yields an empty area, not an inverted
// one.
RECT client_rect_on_desktop(const Window& w) {
  int frame = 0, caption = 0;
  frame_of(w.style, &frame, &caption);
  RECT r{w.rect.left + frame, w.rect.top + frame + caption, w.rect.right - frame,
         w.rect.bottom - frame};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

bool is_top_level(const Window& w) { return !(w.style & WS_CHILD); }

void notify_backend(HWND hwnd) {
  if (hwnd && hwnd == state().attached) backend().window_changed(hwnd);
}

void z_remove(HWND hwnd) {
  auto& z = state().z;
  z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
}

// Places hwnd in the z-order: topmost windows stay in front of the others.
void z_place(HWND hwnd, HWND after) {
  auto& z = state().z;
  // Taken out first so the window is never listed twice, and before any iterator into the vector
  // is obtained.
  z_remove(hwnd);
  Window* w = detail::live(hwnd);
  bool topmost = w && (w->ex_style & WS_EX_TOPMOST);
  // The list is two runs, topmost windows and then ordinary ones. These two lambdas delimit the
  // run that hwnd belongs to, judged by its WS_EX_TOPMOST bit, so callers have to update that bit
  // before placing.
  auto band_begin = [&]() {
    if (topmost) return z.begin();
    return std::find_if(z.begin(), z.end(), [](HWND h) {
      Window* o = detail::live(h);
      return !(o && (o->ex_style & WS_EX_TOPMOST));
    });
  };
  auto band_end = [&]() {
    if (!topmost) return z.end();
    return std::find_if(z.begin(), z.end(), [](HWND h) {
      Window* o = detail::live(h);
      return !(o && (o->ex_style & WS_EX_TOPMOST));
    });
  };
  if (after == HWND_BOTTOM) {
    z.insert(band_end(), hwnd);
  } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    z.insert(band_begin(), hwnd);
  } else {
    auto it = std::find(z.begin(), z.end(), after);
    if (it == z.end()) {
      z.insert(band_begin(), hwnd);
    } else {
      // The clamp keeps the window in its own run. Placing an ordinary C after T1 in {T1, T2, A,
      // B} asks for position 1 but gets 2, giving {T1, T2, C, A, B}.
      auto pos = std::clamp(it + 1, band_begin(), band_end());
      z.insert(pos, hwnd);
    }
  }
}

void invalidate_all(Window& w) {
  RECT c = client_rect_on_desktop(w);
  w.has_update = true;
  w.erase = true;
  w.update = RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// The first visible top-level window is attached and stays so until it is destroyed; hiding it
// does not hand the role to another.
void attach_if_first(HWND hwnd) {
  State& s = state();
  Window* w = detail::live(hwnd);
  if (!w || s.attached || !is_top_level(*w) || !w->visible) return;
  s.attached = hwnd;
  backend().attach_window(hwnd);
}

void set_visible(HWND hwnd, bool visible) {
  Window* w = detail::live(hwnd);
  if (!w || w->visible == visible) return;
  // Sent before the flag changes, so the handler still sees the old state. It may also destroy the
  // window, hence the second lookup.
  SendMessage(hwnd, WM_SHOWWINDOW, visible ? 1 : 0, 0);
  w = detail::live(hwnd);
  if (!w) return;
  w->visible = visible;
  if (visible) {
    // The style bit and the visible flag always change together here; GetWindowLong reports the
    // one, painting and IsWindowVisible use the other.
    w->style |= WS_VISIBLE;
    invalidate_all(*w);
  } else {
    w->style &= ~WS_VISIBLE;
    w->has_update = false;
  }
  // Attaching goes first so that a newly attached window also gets the change notice below.
  attach_if_first(hwnd);
  notify_backend(hwnd);
}

}  // namespace

namespace detail {

Window* live(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (auto& w : state().windows)
    if (w.get() == hwnd) return (w->alive && !w->remote) ? w.get() : nullptr;
  return nullptr;
}

HWND backend_window() { return state().attached; }

const std::vector<HWND>& z_order() { return state().z; }

bool app_active() { return state().active; }

// Takes one of two paths. If the application is already active, only the old and new windows
// exchange focus and activation messages. Otherwise every top-level window is first told that the
// application became active.
void activate(HWND hwnd) {
  State& s = state();
  Window* w = live(hwnd);
  if (!w) return;
  // Lets a handler activate the same window again without starting the messages over.
  if (s.active && s.foreground == hwnd) return;
  if (s.active && s.foreground && s.foreground != hwnd) {
    HWND old = s.foreground;
    if (s.focus) SendMessage(s.focus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    // Updated between the two halves, so handlers of the old window still find it in the
    // foreground and those of the new one find themselves.
    s.foreground = hwnd;
    s.focus = hwnd;
    input_device_foreground(hwnd);
    SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return;
  }
  s.active = true;
  s.foreground = hwnd;
  input_device_foreground(hwnd);
  // A copy, because handlers may create, destroy or reorder windows during the loop; each handle
  // is checked again before use.
  std::vector<HWND> tops = s.z;
  for (HWND t : tops)
    if (live(t)) SendMessage(t, WM_ACTIVATEAPP, 1, 0);
  if (!live(hwnd)) return;
  SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
  if (!live(hwnd)) return;
  // Focus is assigned only after WM_ACTIVATE, and only if the window survived it.
  s.focus = hwnd;
  SendMessage(hwnd, WM_SETFOCUS, 0, 0);
}

// Mirrors activation in reverse: focus is lost first, then the window, then the application. The
// active flag stays true through the first two messages and is false by the time WM_ACTIVATEAPP
// goes out.
void deactivate() {
  State& s = state();
  if (!s.active) return;
  HWND fg = s.foreground;
  if (s.focus && live(s.focus)) SendMessage(s.focus, WM_KILLFOCUS, 0, 0);
  s.focus = nullptr;
  if (fg && live(fg)) SendMessage(fg, WM_ACTIVATE, WA_INACTIVE, 0);
  s.active = false;
  s.foreground = nullptr;
  input_device_foreground(nullptr);
  std::vector<HWND> tops = s.z;
  for (HWND t : tops)
    if (live(t)) SendMessage(t, WM_ACTIVATEAPP, 0, 0);
}

POINT client_origin(HWND hwnd) {
  Window* w = live(hwnd);
  if (!w) return POINT{0, 0};
  RECT c = client_rect_on_desktop(*w);
  return POINT{c.left, c.top};
}

void set_cursor_screen_pos(int x, int y) {
  State& s = state();
  if (s.clipped) {
    // Right and bottom are exclusive, so a clip from 0 to 640 allows x up to 639. The inner max
    // keeps the bounds ordered for an empty rectangle, which pins the pointer to its left and top
    // edge.
    x = std::clamp<int>(x, s.clip.left, std::max<int>(s.clip.left, s.clip.right - 1));
    y = std::clamp<int>(y, s.clip.top, std::max<int>(s.clip.top, s.clip.bottom - 1));
  }
  s.cursor = POINT{x, y};
}

// The return value tells whether a clip is set; without one, *out is not written.
bool clip_rect(RECT* out) {
  if (state().clipped && out) *out = state().clip;
  return state().clipped;
}

// Searches in creation order, not z-order. A null filter accepts any window.
HWND window_needing_paint(HWND filter) {
  for (auto& w : state().windows) {
    if (!w->alive || w->remote || !w->visible || !w->has_update) continue;
    if (filter && filter != w.get()) continue;
    return w.get();
  }
  return nullptr;
}

void set_iconic(HWND hwnd, bool iconic) {
  Window* w = live(hwnd);
  if (!w || w->iconic == iconic) return;
  w->iconic = iconic;
  if (iconic)
    w->style |= WS_MINIMIZE;
  else
    w->style &= ~WS_MINIMIZE;
  RECT c = client_rect_on_desktop(*w);
  // A minimized window reports size 0 by 0; a restored one its client size. As unchanged states
  // return early, showing a normal window again sends no WM_SIZE.
  SendMessage(hwnd, WM_SIZE, iconic ? SIZE_MINIMIZED : SIZE_RESTORED,
              iconic ? 0 : MAKELPARAM(c.right - c.left, c.bottom - c.top));
  w = live(hwnd);
  if (!w) return;
  if (!iconic) invalidate_all(*w);
  notify_backend(hwnd);
}

void set_fullscreen_mode(bool fullscreen) {
  if (state().fullscreen == fullscreen) return;
  state().fullscreen = fullscreen;
  backend().set_fullscreen(fullscreen);
}

bool fullscreen_mode() { return state().fullscreen; }

}  // namespace detail

// --- classes ---

WORD RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
  // A duplicate name is refused, also when it differs only in case.
  if (find_class(wc->lpszClassName)) return 0;
  ClassData c;
  c.name = wc->lpszClassName;
  c.style = wc->style;
  c.proc = wc->lpfnWndProc;
  c.icon = wc->hIcon;
  c.cursor = wc->hCursor;
  state().classes.push_back(c);
  return static_cast<WORD>(0xC000 + state().classes.size());
}

BOOL UnregisterClass(const char* class_name, HINSTANCE) {
  State& s = state();
  ClassData* c = find_class(class_name);
  if (!c) return 0;
  std::string key = lower(c->name);
  // A class stays registered while a live window uses it, because SetClassLong and GetClassLong
  // find it again by the window's class name.
  for (auto& w : s.windows)
    if (w->alive && !w->remote && lower(w->class_name) == key) return 0;
  s.classes.erase(s.classes.begin() + (c - s.classes.data()));
  return 1;
}

uintptr_t SetClassLong(HWND hwnd, int index, uintptr_t value) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  ClassData* c = find_class(w->class_name.c_str());
  if (!c) return 0;
  uintptr_t old = 0;
  if (index == GCL_HCURSOR) {
    old = reinterpret_cast<uintptr_t>(c->cursor);
    c->cursor = reinterpret_cast<HCURSOR>(value);
    // Only the attached window's class affects the pointer at once; for others just the stored
    // handle changes.
    if (hwnd == state().attached && c->cursor) {
      state().current_cursor = c->cursor;
      backend().set_cursor_shape(c->cursor->shape);
    }
  } else if (index == GCL_HICON) {
    old = reinterpret_cast<uintptr_t>(c->icon);
    c->icon = reinterpret_cast<HICON>(value);
  }
  return old;
}

uintptr_t GetClassLong(HWND hwnd, int index) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  ClassData* c = find_class(w->class_name.c_str());
  if (!c) return 0;
  if (index == GCL_HCURSOR) return reinterpret_cast<uintptr_t>(c->cursor);
  if (index == GCL_HICON) return reinterpret_cast<uintptr_t>(c->icon);
  return 0;
}

// --- creation and destruction ---

HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* param) {
  ClassData* c = find_class(class_name);
  if (!c) return nullptr;
  // A default x overrides y as well, and a default width overrides the height.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  // Copied from the class, since a handler below may register a class and move the vector that c
  // points into. Later changes to the class don't alter these copies.
  w->class_name = c->name;
  w->proc = c->proc;
  w->class_style = c->style;
  // Withheld until creation has succeeded; ShowWindow then sets the bit along with the visible
  // flag.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->title = title ? title : "";
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  w->parent = parent;
  w->menu = menu;
  State& s = state();
  // Has to be in the list before the first message, or live() would not find the window and calls
  // made from its handler would fail.
  s.windows.push_back(std::move(owned));
  HWND hwnd = w;
  if (is_top_level(*w)) {
    z_place(hwnd, (ex_style & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
    detail::instance_window_created(*w, hwnd);
  }
  CREATESTRUCT cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                  title, class_name, ex_style};
  // Zero aborts at this stage, while WM_CREATE aborts with -1. Either way DestroyWindow undoes the
  // registration and still sends its own messages.
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The handler may have destroyed the window and still reported success.
  if (!detail::live(hwnd)) return nullptr;
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!detail::live(hwnd)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return detail::live(hwnd) ? hwnd : nullptr;
}

HWND CreateWindow(const char* class_name, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance,
                        param);
}

// Works in a fixed order: deactivate, hide, WM_DESTROY, WM_NCDESTROY, then the bookkeeping. The
// window remains live during all the messages. If a handler destroys it in a nested call, that
// call has finished the job and this one just returns 1.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  State& s = state();
  if (s.active && s.foreground == hwnd) detail::deactivate();
  w = detail::live(hwnd);
  if (!w) return 1;
  if (w->visible) set_visible(hwnd, false);
  if (!detail::live(hwnd)) return 1;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  if (!detail::live(hwnd)) return 1;
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  w = detail::live(hwnd);
  if (!w) return 1;
  // From here on live() rejects the handle, but the object stays allocated, so w may still be used
  // below.
  w->alive = false;
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.foreground == hwnd) s.foreground = nullptr;
  z_remove(hwnd);
  detail::drop_messages_for(hwnd);
  if (is_top_level(*w)) detail::instance_window_destroyed(*w, hwnd);
  // The backend is left without a window until set_visible next shows a top-level one.
  if (s.attached == hwnd) {
    s.attached = nullptr;
    backend().attach_window(nullptr);
  }
  return 1;
}

BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return 0;
  for (auto& w : state().windows) {
    if (w.get() != hwnd) continue;
    if (w->remote) return detail::instance_probe(w->class_name) ? 1 : 0;
    return w->alive ? 1 : 0;
  }
  return 0;
}

HWND FindWindow(const char* class_name, const char* title) {
  State& s = state();
  std::string key = class_name ? lower(class_name) : std::string();
  for (auto& w : s.windows) {
    if (!w->alive || w->remote || !is_top_level(*w)) continue;
    if (class_name && lower(w->class_name) != key) continue;
    if (title && w->title != title) continue;
    return w.get();
  }
  if (!class_name || !*class_name || title) return nullptr;
  if (!detail::instance_probe(class_name)) return nullptr;
  // Reusing the entry makes repeated searches return the same handle.
  auto it = s.stand_ins.find(key);
  if (it != s.stand_ins.end()) return it->second;
  auto owned = std::make_unique<Window>();
  owned->remote = true;
  owned->class_name = class_name;
  HWND h = owned.get();
  s.windows.push_back(std::move(owned));
  s.stand_ins[key] = h;
  return h;
}

// --- showing and placement ---

namespace {
Window* stand_in(HWND hwnd) {
  for (auto& w : state().windows)
    if (w.get() == hwnd) return w->remote ? w.get() : nullptr;
  return nullptr;
}
}  // namespace

BOOL ShowWindow(HWND hwnd, int cmd) {
  // A window of another instance can only be asked to come forward, so hiding and minimizing
  // commands are accepted without effect.
  if (Window* r = stand_in(hwnd)) {
    if (cmd != SW_HIDE && cmd != SW_MINIMIZE && cmd != SW_SHOWMINNOACTIVE &&
        cmd != SW_SHOWMINIMIZED)
      detail::instance_request_raise(r->class_name);
    return 1;
  }
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  BOOL was_visible = w->visible ? 1 : 0;
  switch (cmd) {
    case SW_HIDE:
      if (state().foreground == hwnd) detail::deactivate();
      set_visible(hwnd, false);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED:
      // Shown first, then minimized: an iconic window still counts as visible.
      set_visible(hwnd, true);
      detail::set_iconic(hwnd, true);
      // SW_SHOWMINIMIZED leaves the activation as it is; the other two give it up if the window
      // was in the foreground.
      if (cmd != SW_SHOWMINIMIZED && state().foreground == hwnd) detail::deactivate();
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      set_visible(hwnd, true);
      break;
    default:  // SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWMAXIMIZED, SW_SHOWDEFAULT
      set_visible(hwnd, true);
      detail::set_iconic(hwnd, false);
      if (detail::live(hwnd)) detail::activate(hwnd);
      break;
  }
  return was_visible;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  if (w->visible && w->has_update) SendMessage(hwnd, WM_PAINT, 0, 0);
  return 1;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = detail::live(hwnd);
  return w && w->visible ? 1 : 0;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = detail::live(hwnd);
  return w && w->iconic ? 1 : 0;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  WINDOWPOS pos{hwnd, insert_after, x, y, cx, cy, flags};
  // Unchanged parts are filled with current values, so the handler of WM_WINDOWPOSCHANGING sees
  // complete numbers. It may edit x, y, cx and cy in place, and the code below uses the result.
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = w->rect.right - w->rect.left;
    pos.cy = w->rect.bottom - w->rect.top;
  }
  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  w = detail::live(hwnd);
  if (!w) return 0;
  // Has to be computed before the rectangle is overwritten.
  bool resized = pos.cx != w->rect.right - w->rect.left || pos.cy != w->rect.bottom - w->rect.top;
  w->rect = RECT{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  if (!(flags & SWP_NOZORDER) && is_top_level(*w)) {
    // The bit changes before z_place, which reads it to choose the run.
    if (insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
    if (insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
    z_place(hwnd, insert_after);
  }
  if (flags & SWP_SHOWWINDOW) set_visible(hwnd, true);
  if (flags & SWP_HIDEWINDOW) set_visible(hwnd, false);
  w = detail::live(hwnd);
  if (!w) return 0;
  // A pure move needs no repaint; a new size or an explicit frame change does.
  if ((resized || (flags & SWP_FRAMECHANGED)) && !(flags & SWP_NOREDRAW) && w->visible)
    invalidate_all(*w);
  notify_backend(hwnd);
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  w = detail::live(hwnd);
  if (!w) return 0;
  // Activation comes last, when the handlers have already seen the final position.
  if (!(flags & SWP_NOACTIVATE) && w->visible && is_top_level(*w)) detail::activate(hwnd);
  return 1;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Also activates a visible top-level window, because SWP_NOACTIVATE is not passed.
BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND GetTopWindow(HWND parent) {
  // Child windows are not kept in the z-order, so a parent never has a top one.
  if (parent) return nullptr;
  return state().z.empty() ? nullptr : state().z.front();
}

HWND GetNextWindow(HWND hwnd) {
  auto& z = state().z;
  auto it = std::find(z.begin(), z.end(), hwnd);
  if (it == z.end() || it + 1 == z.end()) return nullptr;
  return *(it + 1);
}

intptr_t SetWindowLong(HWND hwnd, int index, intptr_t value) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  intptr_t old = 0;
  switch (index) {
    case GWL_STYLE: {
      old = static_cast<intptr_t>(w->style);
      bool visible = (static_cast<DWORD>(value) & WS_VISIBLE) != 0;
      w->style = static_cast<DWORD>(value);
      if (visible != w->visible) {
        // Puts the bit back to the old state so that WM_SHOWWINDOW handlers see style and visible
        // flag agree.
        w->style ^= WS_VISIBLE;  // set_visible sets it again
        set_visible(hwnd, visible);
      }
      notify_backend(hwnd);
      break;
    }
    case GWL_EXSTYLE:
      old = static_cast<intptr_t>(w->ex_style);
      w->ex_style = static_cast<DWORD>(value);
      notify_backend(hwnd);
      break;
    case GWL_USERDATA:
      old = w->user_data;
      w->user_data = value;
      break;
    case GWL_WNDPROC:
      old = reinterpret_cast<intptr_t>(w->proc);
      // A null procedure is ignored, though the current one is still returned.
      if (value) w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default:
      break;
  }
  return old;
}

intptr_t GetWindowLong(HWND hwnd, int index) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<intptr_t>(w->style);
    case GWL_EXSTYLE:
      return static_cast<intptr_t>(w->ex_style);
    case GWL_USERDATA:
      return w->user_data;
    case GWL_WNDPROC:
      return reinterpret_cast<intptr_t>(w->proc);
    default:
      return 0;
  }
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  w->title = text ? text : "";
  notify_backend(hwnd);
  return 1;
}

int GetWindowText(HWND hwnd, char* out, int size) {
  Window* w = detail::live(hwnd);
  if (!out || size <= 0) return 0;
  // Done before the window check, so the buffer holds an empty string even for a dead handle.
  out[0] = '\0';
  if (!w) return 0;
  // Leaves room for the terminator: "Hello" into 4 bytes gives "Hel" and returns 3.
  int n = std::min<int>(static_cast<int>(w->title.size()), size - 1);
  std::memcpy(out, w->title.data(), static_cast<size_t>(n));
  out[n] = '\0';
  return n;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  w->menu = menu;
  return 1;
}

HMENU GetMenu(HWND hwnd) {
  Window* w = detail::live(hwnd);
  return w ? w->menu : nullptr;
}

// --- rectangles ---

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = detail::live(hwnd);
  if (!w || !rect) return 0;
  *rect = w->rect;
  return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = detail::live(hwnd);
  if (!w || !rect) return 0;
  RECT c = client_rect_on_desktop(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return 1;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = detail::live(hwnd);
  if (!w || !point) return 0;
  RECT c = client_rect_on_desktop(*w);
  point->x += c.left;
  point->y += c.top;
  return 1;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = detail::live(hwnd);
  if (!w || !point) return 0;
  RECT c = client_rect_on_desktop(*w);
  point->x -= c.left;
  point->y -= c.top;
  return 1;
}

// The inverse of client_rect_on_desktop: with a caption and a fixed frame, {0, 0, 640, 480}
// becomes {-3, -21, 643, 483}. Menu and extended style add nothing.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD) {
  if (!rect) return 0;
  int frame = 0, caption = 0;
  frame_of(style, &frame, &caption);
  rect->left -= frame;
  rect->right += frame;
  rect->top -= frame + caption;
  rect->bottom += frame;
  return 1;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

// --- painting ---

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  RECT c = client_rect_on_desktop(*w);
  RECT r = rect ? *rect : RECT{0, 0, c.right - c.left, c.bottom - c.top};
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  // Keeps a single bounding rectangle: {0, 0, 10, 10} joined with {50, 50, 60, 60} becomes {0, 0,
  // 60, 60}, so the area between is repainted too.
  if (w->has_update) {
    w->update.left = std::min(w->update.left, r.left);
    w->update.top = std::min(w->update.top, r.top);
    w->update.right = std::max(w->update.right, r.right);
    w->update.bottom = std::max(w->update.bottom, r.bottom);
  } else {
    w->update = r;
  }
  w->has_update = true;
  // Once requested, erasing stays pending until the next paint or validation.
  w->erase = w->erase || erase;
  return 1;
}

// The rectangle is ignored; the whole pending update is dropped.
BOOL ValidateRect(HWND hwnd, const RECT*) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  w->has_update = false;
  w->erase = false;
  return 1;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  if (!w->has_update) {
    if (rect) *rect = RECT{0, 0, 0, 0};
    return 0;
  }
  if (rect) *rect = w->update;
  return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* w = detail::live(hwnd);
  if (!w || !paint) return nullptr;
  bool erase = w->erase;
  paint->rcPaint = w->has_update ? w->update : RECT{0, 0, 0, 0};
  // Cleared before WM_ERASEBKGND is sent, so an invalidation made by that handler survives and
  // leads to another paint.
  w->has_update = false;
  w->erase = false;
  if (erase) SendMessage(hwnd, WM_ERASEBKGND, 0, 0);
  paint->fErase = 0;
  paint->hdc = GetDC(hwnd);
  return paint->hdc;
}

// Nothing is left to do: BeginPaint has already validated the window, and its device context stays
// cached.
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return 1; }

// --- activation ---

HWND GetForegroundWindow() { return state().active ? state().foreground : nullptr; }

BOOL SetForegroundWindow(HWND hwnd) {
  if (Window* r = stand_in(hwnd)) {
    detail::instance_request_raise(r->class_name);
    return 1;
  }
  Window* w = detail::live(hwnd);
  if (!w) return 0;
  detail::activate(hwnd);
  if (hwnd == state().attached) backend().raise_window(hwnd);
  return 1;
}

HWND GetActiveWindow() { return state().active ? state().foreground : nullptr; }

HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  if (detail::live(hwnd)) detail::activate(hwnd);
  return old;
}

HWND GetFocus() { return state().focus; }

HWND SetFocus(HWND hwnd) {
  State& s = state();
  HWND old = s.focus;
  // A null or dead handle leaves the focus where it is.
  if (!detail::live(hwnd) || old == hwnd) return old;
  if (old && detail::live(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  s.focus = hwnd;
  SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetLastActivePopup(HWND hwnd) {
  if (stand_in(hwnd)) return hwnd;
  return detail::live(hwnd) ? hwnd : nullptr;
}

// --- the pointer ---

BOOL GetCursorPos(POINT* point) {
  if (!point) return 0;
  *point = state().cursor;
  return 1;
}

BOOL SetCursorPos(int x, int y) {
  detail::set_cursor_screen_pos(x, y);
  HWND main = state().attached;
  if (main) {
    POINT p = state().cursor;
    // The position is kept in desktop coordinates, already limited by the clip, while the backend
    // expects it relative to the client area.
    ScreenToClient(main, &p);
    backend().set_cursor_pos(p.x, p.y);
  }
  return 1;
}

namespace {
std::atomic<bool> clip_failure{false};
}  // namespace

void fail_next_clip_cursor() { clip_failure.store(true); }

BOOL ClipCursor(const RECT* rect) {
  State& s = state();
  // The failure is used up by the first call that sets a clip; one that releases it neither fails
  // nor consumes the flag.
  if (rect && clip_failure.exchange(false)) return 0;
  if (rect) {
    s.clipped = true;
    s.clip = *rect;
    // Pulls the stored pointer inside the new rectangle right away.
    detail::set_cursor_screen_pos(s.cursor.x, s.cursor.y);
  } else {
    s.clipped = false;
  }
  backend().clip_cursor(s.clipped);
  return 1;
}

BOOL GetClipCursor(RECT* rect) {
  if (!rect) return 0;
  if (state().clipped) {
    *rect = state().clip;
  } else {
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    *rect = RECT{0, 0, w, h};
  }
  return 1;
}

int ShowCursor(BOOL show) {
  State& s = state();
  bool before = s.show_count >= 0;
  s.show_count += show ? 1 : -1;
  bool after = s.show_count >= 0;
  // The backend hears only of crossings: from 0, one hide gives -1 and hides the pointer, a second
  // gives -2 silently, and it then takes two shows to bring it back.
  if (before != after) backend().show_cursor(after);
  return s.show_count;
}

HCURSOR LoadCursor(HINSTANCE, const char* name) {
  if (!name) return nullptr;
  if (is_int_resource(name)) {
    if (name == IDC_ARROW) return &arrow_cursor;
    if (name == IDC_WAIT) return &wait_cursor;
    if (name == IDC_CROSS) return &cross_cursor;
    return nullptr;
  }
  auto& res = cursor_resources();
  auto it = res.find(name);
  return it == res.end() ? nullptr : it->second.get();
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = state().current_cursor;
  state().current_cursor = cursor;
  backend().set_cursor_shape(cursor ? cursor->shape : CursorShape::none);
  return old;
}

HICON LoadIcon(HINSTANCE, const char* name) { return name ? &app_icon : nullptr; }

void register_cursor_resource(const char* name, CursorShape shape) {
  if (!name || is_int_resource(name)) return;
  cursor_resources()[name] = std::make_unique<Cursor>(Cursor{shape});
}

CursorShape cursor_shape(HCURSOR cursor) { return cursor ? cursor->shape : CursorShape::none; }

// --- the desktop ---

int GetSystemMetrics(int index) {
  int w = 640, h = 480;
  // Full screen has a fixed size of 640 by 480; otherwise the backend supplies the desktop's.
  if (!state().fullscreen) backend().desktop_size(&w, &h);
  switch (index) {
    case SM_CXSCREEN:
      return w;
    case SM_CYSCREEN:
      return h;
    case SM_CYCAPTION:
      return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kFixedFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kSizingFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CMOUSEBUTTONS:
      return 3;
    default:
      return 0;
  }
}

HDC GetDC(HWND hwnd) {
  State& s = state();
  if (!hwnd) return &s.screen_dc;
  if (!detail::live(hwnd)) return nullptr;
  // One context per window, created on first use and kept, so repeated calls return the same
  // handle and ReleaseDC has nothing to free.
  for (auto& dc : s.window_dcs)
    if (dc->hwnd == hwnd) return dc.get();
  s.window_dcs.push_back(std::make_unique<DeviceContext>(DeviceContext{hwnd}));
  return s.window_dcs.back().get();
}

int ReleaseDC(HWND, HDC hdc) { return hdc ? 1 : 0; }

int GetDeviceCaps(HDC hdc, int index) {
  if (!hdc) return 0;
  switch (index) {
    case BITSPIXEL:
      return 16;
    case PLANES:
      return 1;
    case HORZRES:
      return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
      return GetSystemMetrics(SM_CYSCREEN);
    default:
      return 0;
  }
}

UINT GetDoubleClickTime() { return 500; }

BOOL is_other_instance_running(const char* class_name) {
  if (!class_name || !*class_name) return 0;
  return detail::instance_probe(class_name) ? 1 : 0;
}

WindowDebugInfo window_debug_info(HWND hwnd) {
  WindowDebugInfo info;
  for (auto& w : state().windows) {
    if (w.get() != hwnd) continue;
    info.remote = w->remote;
    info.raise_requests = w->raise_requests;
    info.instance_lock_held = !w->remote && w->alive && detail::instance_lock_held(w->class_name);
  }
  return info;
}

void reset_window_system() {
  State& s = state();
  // Handles are collected first because the handlers run by DestroyWindow may add windows to the
  // list being walked.
  std::vector<HWND> alive;
  for (auto& w : s.windows)
    if (w->alive && !w->remote) alive.push_back(w.get());
  for (HWND h : alive) DestroyWindow(h);
  s.classes.clear();
  s.stand_ins.clear();
  // Catches windows that handlers created meanwhile. The list itself is kept, so handles from
  // before the reset never match later windows.
  for (auto& w : s.windows) w->alive = false;
  s.z.clear();
  s.attached = nullptr;
  s.foreground = nullptr;
  s.focus = nullptr;
  s.active = false;
  s.cursor = POINT{320, 240};
  s.clipped = false;
  // Needed only if the pointer is hidden now, as the count is then set to zero directly, without
  // ShowCursor.
  if (s.show_count < 0) backend().show_cursor(true);
  s.show_count = 0;
  s.current_cursor = nullptr;
  if (s.fullscreen) detail::set_fullscreen_mode(false);
  clear_message_queue();
  detail::synth_reset();
  detail::instance_reset();
}

}  // namespace plat
