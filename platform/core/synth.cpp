// The synthesiser: raw input from the backends and the scripted run becomes window messages;
// the keyboard state that GetAsyncKeyState and GetKeyState report.
#include <array>
#include <atomic>
#include <cstdlib>
#include <string_view>

#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/keys.h"
#include "plat/messages.h"
#include "plat/window.h"
#include "input_internal.h"
#include "window_internal.h"

namespace plat {

namespace {

// Three tables indexed by virtual key code: whether the key is held, whether it went down since
// GetAsyncKeyState last asked, and a bit that flips on each fresh press. Mouse buttons are kept
// here too, under their VK codes. Each entry is atomic by itself, but a change that touches
// several tables is not one atomic step.
struct KeyState {
  std::array<std::atomic<uint8_t>, 256> down{};
  std::array<std::atomic<uint8_t>, 256> pressed{};
  std::array<std::atomic<uint8_t>, 256> toggled{};
};

KeyState& keys() {
  static KeyState k;
  return k;
}

// The last button press, kept to judge whether the next one makes a double click, together with
// the buttons held now. The two parts have different lives: a new press replaces the record but
// must carry the held buttons over.
struct Clicks {
  bool valid = false;
  bool was_double = false;
  int button = 0;
  DWORD time = 0;
  int x = 0, y = 0;
  HWND hwnd = nullptr;
  bool buttons[3] = {false, false, false};
};

Clicks& clicks() {
  static Clicks c;
  return c;
}

// Set-1 scan codes by virtual key (0: none).
uint8_t scan_code(uint32_t vk) {
  if (vk >= 'A' && vk <= 'Z') {
    static constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return letters[vk - 'A'];
  }
  // '0' comes before '1' in character order but after '9' in scan codes ('9' gives 0x0A, '0' gives
  // 0x0B), so it has its own line.
  if (vk >= '1' && vk <= '9') return static_cast<uint8_t>(0x02 + (vk - '1'));
  if (vk == '0') return 0x0B;
  // Only F1 to F10 run in sequence (0x3B to 0x44); F11 and F12 jump to 0x57 and are in the switch.
  if (vk >= VK_F1 && vk <= VK_F1 + 9) return static_cast<uint8_t>(0x3B + (vk - VK_F1));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
    // These are also the codes of the navigation keys: numpad 7 and Home are both 0x47. Only the
    // extended flag tells them apart.
    static constexpr uint8_t pad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    return pad[vk - VK_NUMPAD0];
  }
  switch (vk) {
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return 0x1D;
    case VK_SHIFT: case VK_LSHIFT: return 0x2A;
    case VK_RSHIFT: return 0x36;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    case VK_NUMLOCK: return 0x45;
    case VK_SCROLL: return 0x46;
    case VK_HOME: return 0x47;
    case VK_UP: return 0x48;
    case VK_PRIOR: return 0x49;
    case VK_SUBTRACT: return 0x4A;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_ADD: return 0x4E;
    case VK_END: return 0x4F;
    case VK_DOWN: return 0x50;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    case VK_DECIMAL: return 0x53;
    case VK_MULTIPLY: return 0x37;
    case VK_DIVIDE: return 0x35;
    case VK_OEM_1: return 0x27;
    case VK_OEM_PLUS: return 0x0D;
    case VK_OEM_COMMA: return 0x33;
    case VK_OEM_MINUS: return 0x0C;
    case VK_OEM_PERIOD: return 0x34;
    case VK_OEM_2: return 0x35;
    case VK_OEM_3: return 0x29;
    case VK_OEM_4: return 0x1A;
    case VK_OEM_5: return 0x2B;
    case VK_OEM_6: return 0x1B;
    case VK_OEM_7: return 0x28;
    default: return 0;
  }
}

// The caller must keep vk below 256, as nothing here checks it.
void set_down(uint32_t vk, bool down) {
  KeyState& k = keys();
  if (down) {
    // Has to run before down is written: the toggle flips only on the change from up to down, so
    // auto-repeat of a held key leaves it alone.
    if (!k.down[vk]) k.toggled[vk] = k.toggled[vk] ? 0 : 1;
    k.pressed[vk] = 1;
  }
  k.down[vk] = down ? 1 : 0;
}

// The plain code of a sided key, or the key itself.
uint32_t plain_code(uint32_t vk) {
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// Gives 0 for a key without sides, which callers use as a test. The right-hand code is always the
// left one plus 1.
uint32_t left_code(uint32_t plain) {
  switch (plain) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return 0;
  }
}

bool is_down(uint32_t vk) { return vk < 256 && keys().down[vk]; }

// Keys go to the focus window while it is live, otherwise to the backend's window. The result can
// be null.
HWND input_target() {
  HWND h = GetFocus();
  if (h && detail::live(h)) return h;
  return detail::backend_window();
}

}  // namespace

bool is_extended_key(uint32_t vk) {
  switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_RCONTROL: case VK_RMENU:
    case VK_DIVIDE: case VK_NUMLOCK: case VK_SNAPSHOT: case VK_LWIN: case VK_RWIN: case VK_APPS:
      return true;
    default:
      return false;
  }
}

int16_t GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  KeyState& k = keys();
  int16_t result = static_cast<int16_t>(k.down[vk] ? 0x8000 : 0);
  // Reading and clearing in one exchange reports a press just once. A key tapped and released
  // between two polls still gives 1; one newly pressed and still held gives 0x8001.
  if (k.pressed[vk].exchange(0)) result = static_cast<int16_t>(result | 1);
  return result;
}

int16_t GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  KeyState& k = keys();
  return static_cast<int16_t>((k.down[vk] ? 0x8000 : 0) | (k.toggled[vk] ? 1 : 0));
}

UINT MapVirtualKey(UINT code, UINT map_type) {
  if (map_type == MAPVK_VK_TO_VSC) return code < 256 ? scan_code(code) : 0;
  if (map_type == MAPVK_VSC_TO_VK) {
    // 0 is what scan_code returns for keys it doesn't know, so searching for it would match the
    // first such key.
    if (code == 0) return 0;
    // The lowest matching code wins. Extended keys are passed over, so 0x47 gives numpad 7 and not
    // Home. Plain modifiers are skipped because their sided forms match and are folded back: 0x36
    // finds VK_RSHIFT and returns VK_SHIFT.
    for (uint32_t vk = 1; vk < 256; ++vk)
      if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU && scan_code(vk) == code &&
          !is_extended_key(vk))
        return plain_code(vk);
    return 0;
  }
  if (map_type == MAPVK_VK_TO_CHAR) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
    if (code >= VK_NUMPAD0 && code <= VK_NUMPAD0 + 9) return '0' + (code - VK_NUMPAD0);
    switch (code) {
      case VK_BACK: return 8;
      case VK_TAB: return 9;
      case VK_RETURN: return 13;
      case VK_ESCAPE: return 27;
      case VK_SPACE: return ' ';
      case VK_MULTIPLY: return '*';
      case VK_ADD: return '+';
      case VK_SUBTRACT: return '-';
      case VK_DECIMAL: return '.';
      case VK_DIVIDE: return '/';
      case VK_OEM_1: return ';';
      case VK_OEM_PLUS: return '=';
      case VK_OEM_COMMA: return ',';
      case VK_OEM_MINUS: return '-';
      case VK_OEM_PERIOD: return '.';
      case VK_OEM_2: return '/';
      case VK_OEM_3: return '`';
      case VK_OEM_4: return '[';
      case VK_OEM_5: return '\\';
      case VK_OEM_6: return ']';
      case VK_OEM_7: return '\'';
      default: return 0;
    }
  }
  return 0;
}

void reset_key_state() {
  KeyState& k = keys();
  for (int i = 0; i < 256; ++i) {
    k.down[i] = 0;
    k.pressed[i] = 0;
    k.toggled[i] = 0;
  }
}

namespace detail {

void synth_reset() {
  // Held mouse buttons are recorded both in the key table and in Clicks, so the two are cleared
  // together.
  reset_key_state();
  input_device_reset();
  clicks() = Clicks{};
}

// Reads the state as it is now, so callers update it first: a button's down message then includes
// its own bit and its up message does not.
WPARAM mouse_key_bits() {
  const Clicks& c = clicks();
  WPARAM bits = 0;
  if (c.buttons[0]) bits |= MK_LBUTTON;
  if (c.buttons[1]) bits |= MK_RBUTTON;
  if (c.buttons[2]) bits |= MK_MBUTTON;
  if (is_down(VK_SHIFT)) bits |= MK_SHIFT;
  if (is_down(VK_CONTROL)) bits |= MK_CONTROL;
  return bits;
}

}  // namespace detail

void input_key(uint32_t vk, bool down) {
  if (vk == 0 || vk > 255) return;
  detail::input_device_key(vk, down);
  uint32_t plain = plain_code(vk);
  // Must be read before the tables change, since it becomes the repeat bit of the message.
  bool was_down = is_down(plain);
  if (plain != vk) {
    set_down(vk, down);
    // The plain key stays down while either side is held: releasing right Shift with left Shift
    // still down leaves VK_SHIFT down.
    uint32_t other = vk == left_code(plain) ? (left_code(plain) + 1) : left_code(plain);
    set_down(plain, down || is_down(other));
  } else {
    set_down(plain, down);
    if (uint32_t left = left_code(plain)) set_down(left, down);
  }
  HWND hwnd = input_target();
  if (!hwnd) return;
  // When Alt itself is released the table already says it is up, so the second test keeps that
  // message a WM_SYSKEYUP.
  bool alt = is_down(VK_MENU) || plain == VK_MENU;
  bool sys = alt || plain == VK_F10;
  // Repeat count 1 in the low word, scan code from bit 16. A first press of Up gives 0x01480001
  // and its release 0xC1480001. The scan code comes from the sided key, although the message
  // carries the plain one.
  uint32_t lparam = 1u | (static_cast<uint32_t>(scan_code(vk)) << 16);
  if (is_extended_key(vk)) lparam |= 1u << 24;
  if (alt) lparam |= 1u << 29;
  if (down) {
    if (was_down) lparam |= 1u << 30;
  } else {
    lparam |= (1u << 30) | (1u << 31);
  }
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  detail::post_input(hwnd, message, plain, static_cast<LPARAM>(lparam));
}

void input_text(std::string_view cp1251) {
  HWND hwnd = input_target();
  if (!hwnd) return;
  for (char ch : cp1251) {
    // Without the cast, letters above 127 would be negative where char is signed, and the control
    // character test would drop them.
    auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) continue;
    detail::post_input(hwnd, WM_CHAR, c, 1);
  }
}

namespace {

// Moves the cursor to the client point (x, y) and returns where it landed, in client pixels
// (the cursor clip may hold it back).
POINT place_cursor(HWND hwnd, int x, int y) {
  POINT o = detail::client_origin(hwnd);
  detail::set_cursor_screen_pos(o.x + x, o.y + y);
  POINT p{};
  // Read back after the move, because the position may have been clipped. With the origin at x
  // 100, a request for 900 held at screen x 799 returns 699.
  GetCursorPos(&p);
  return POINT{p.x - o.x, p.y - o.y};
}

}  // namespace

void input_mouse_move(int x, int y) {
  detail::input_device_pointer(x, y);
  HWND hwnd = detail::backend_window();
  if (!hwnd) return;
  POINT p = place_cursor(hwnd, x, y);
  // The message carries the clipped point, while the input device was given the raw one.
  detail::post_input(hwnd, WM_MOUSEMOVE, detail::mouse_key_bits(), MAKELPARAM(p.x, p.y));
}

void input_forget_clicks() {
  // Held buttons are left as they are; only the pairing with the next press is broken.
  clicks().valid = false;
  clicks().was_double = false;
}

void input_mouse_button(int button, bool down, int x, int y) {
  if (button < 0 || button > 2) return;
  detail::input_device_pointer(x, y);
  detail::input_device_button(button, down);
  HWND hwnd = detail::backend_window();
  if (!hwnd) return;
  POINT p = place_cursor(hwnd, x, y);
  x = p.x;
  y = p.y;
  static constexpr uint32_t button_vk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  static constexpr UINT down_msg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static constexpr UINT up_msg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static constexpr UINT dbl_msg[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  Clicks& c = clicks();
  c.buttons[button] = down;
  set_down(button_vk[button], down);
  if (!down) {
    detail::post_input(hwnd, up_msg[button], detail::mouse_key_bits(), MAKELPARAM(x, y));
    return;
  }
  // A release returns before this point, so it never alters the click record.
  DWORD now = GetTickCount();
  Window* w = detail::live(hwnd);
  bool dblclks = w && (w->class_style & CS_DBLCLKS);
  int half_x = GetSystemMetrics(SM_CXDOUBLECLK) / 2, half_y = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  // was_double stops a third quick press from pairing with the second: four quick presses give
  // down, double, down, double. The unsigned subtraction stays right when the tick count wraps:
  // 0x10 - 0xFFFFFFF0 is 32 ms.
  bool is_double = dblclks && c.valid && !c.was_double && c.button == button && c.hwnd == hwnd &&
                   now - c.time <= GetDoubleClickTime() && std::abs(x - c.x) <= half_x &&
                   std::abs(y - c.y) <= half_y;
  if (is_double) {
    c.was_double = true;
    c.time = now;
  } else {
    c = Clicks{true, false, button, now, x, y, hwnd, {c.buttons[0], c.buttons[1], c.buttons[2]}};
  }
  detail::post_input(hwnd, is_double ? dbl_msg[button] : down_msg[button], detail::mouse_key_bits(),
                     MAKELPARAM(x, y));
}

void input_focus(bool gained) {
  HWND hwnd = detail::backend_window();
  if (gained) {
    // A minimised window is not activated, so on restore input_minimized(false) has to come before
    // the focus gain.
    if (hwnd && !IsIconic(hwnd)) detail::activate(hwnd);
  } else {
    detail::deactivate();
  }
}

void input_close() {
  HWND hwnd = detail::backend_window();
  // Posted, not destroyed here, so the window's own procedure decides what closing means.
  if (hwnd) PostMessage(hwnd, WM_CLOSE, 0, 0);
}

void input_expose() {
  HWND hwnd = detail::backend_window();
  if (hwnd) InvalidateRect(hwnd, nullptr, 0);
}

void input_minimized(bool minimized) {
  HWND hwnd = detail::backend_window();
  if (!hwnd) return;
  detail::set_iconic(hwnd, minimized);
  if (minimized) detail::deactivate();
}

}  // namespace plat
