// The DirectInput-like keyboard and mouse devices, fed by the raw input of the synthesiser.
#include "plat/input.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "input_internal.h"
#include "plat/keys.h"
#include "plat/window.h"
#include "window_internal.h"

namespace plat {

// Holds one process-wide picture of keys, buttons and pointer behind a mutex and lets device
// objects read it through DirectInput-style calls. The raw-input functions in the detail namespace
// write changes into that shared state and, for mice, into each registered device; GetDeviceState
// reads them back. A device registers itself when constructed and unregisters when destroyed.
// Callers set a data format, then acquire, then read. When another window comes to the foreground,
// devices in foreground mode lose their acquisition and must acquire again.
const DIDATAFORMAT c_dfDIKeyboard{sizeof(DIDATAFORMAT), 16, 0x2, 256, 256};
const DIDATAFORMAT c_dfDIMouse{sizeof(DIDATAFORMAT), 16, 0x2, sizeof(DIMOUSESTATE), 7};

// Apart from keyboard, which is set in the constructor and also read without the lock, these
// fields are used under the mutex of InputState.
struct DirectInputDevice::Impl {
  bool keyboard = false;
  bool format_set = false;
  HWND hwnd = nullptr;
  DWORD coop = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  bool acquired = false;
  // Set when acquisition was taken away rather than given up. GetDeviceState reports it once and
  // clears it.
  bool lost = false;
  // Motion added up since the last read, the last Acquire or the last reset.
  LONG dx = 0, dy = 0;
  // Buttons pressed since the last read: a press released before the read still shows once.
  std::array<BYTE, 4> pressed{};
};

namespace {

struct InputState {
  std::mutex mutex;
  // Indexed by DIK code, not by VK code; 0x80 means down and 0 means up.
  std::array<BYTE, 256> keys{};
  std::array<BYTE, 4> buttons{};
  bool have_pointer = false;
  int pointer_x = 0, pointer_y = 0;
  // A cached copy. Acquire compares against it instead of asking the window layer, so every change
  // must reach input_device_foreground.
  HWND foreground = nullptr;
  bool keyboard_attached = true;
  bool mouse_attached = true;
  // Not owned: each device adds its Impl on construction and removes it before deleting it.
  std::vector<DirectInputDevice::Impl*> devices;
};

InputState& input() {
  static InputState s;
  return s;
}

bool foreground_mode(const DirectInputDevice::Impl& d) { return (d.coop & DISCL_FOREGROUND) != 0; }

// Foreground devices whose window is not the foreground window are lost. Lock held.
void lose_background_devices(InputState& s) {
  for (DirectInputDevice::Impl* d : s.devices) {
    // A device that is not acquired is left alone, so it does not report a loss it never suffered.
    if (d->acquired && foreground_mode(*d) && d->hwnd != s.foreground) {
      d->acquired = false;
      d->lost = true;
    }
  }
}

void fill_instance(bool keyboard, DIDEVICEINSTANCE* out) {
  // Clearing first also supplies the final zero of both names, since the copies below stop one
  // byte short of the end.
  std::memset(out, 0, sizeof *out);
  out->dwSize = sizeof *out;
  out->guidInstance = keyboard ? GUID_SysKeyboard : GUID_SysMouse;
  out->guidProduct = out->guidInstance;
  out->dwDevType = keyboard ? (DIDEVTYPE_KEYBOARD | (DIDEVTYPEKEYBOARD_PCENH << 8))
                            : (DIDEVTYPE_MOUSE | (DIDEVTYPEMOUSE_TRADITIONAL << 8));
  const char* name = keyboard ? "Keyboard" : "Mouse";
  std::strncpy(out->tszInstanceName, name, sizeof out->tszInstanceName - 1);
  std::strncpy(out->tszProductName, name, sizeof out->tszProductName - 1);
}

}  // namespace

struct DirectInputAccess {
  static DirectInput* make_input() { return new DirectInput(); }
  static DirectInputDevice* make_device(bool keyboard) { return new DirectInputDevice(keyboard); }
};

// A DIK code here is the scan code with bit 7 set for extended keys: scan code 0x1D gives 0x1D for
// a plain key and 0x9D for an extended one. The keys in the switch bypass that rule. The result 0
// means the key has no code.
BYTE dik_code_of_vk(uint32_t vk) {
  switch (vk) {
    case VK_NUMLOCK: return DIK_NUMLOCK;
    case VK_SNAPSHOT: return DIK_SYSRQ;
    case VK_PAUSE: return DIK_PAUSE;
    case VK_LWIN: return DIK_LWIN;
    case VK_RWIN: return DIK_RWIN;
    case VK_APPS: return DIK_APPS;
    default: break;
  }
  if (vk == 0 || vk > 255) return 0;
  UINT scan = MapVirtualKey(vk, MAPVK_VK_TO_VSC);
  // A scan code above 0x7F would collide with the extended bit.
  if (scan == 0 || scan > 0x7F) return 0;
  return static_cast<BYTE>(scan | (is_extended_key(vk) ? 0x80 : 0));
}

// --- objects ---

DWORD DirectInputObject::AddRef() { return ++refs_; }

// The count is kept in a local because no member may be read after delete this. The object must
// therefore have been allocated with new.
DWORD DirectInputObject::Release() {
  DWORD left = --refs_;
  if (left == 0) delete this;
  return left;
}

DirectInputDevice::DirectInputDevice(bool keyboard) : impl_(new Impl) {
  impl_->keyboard = keyboard;
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  s.devices.push_back(impl_);
}

DirectInputDevice::~DirectInputDevice() {
  {
    InputState& s = input();
    std::lock_guard lock(s.mutex);
    // Unregistering under the lock comes before the delete, so the raw-input functions cannot
    // reach a freed Impl.
    s.devices.erase(std::remove(s.devices.begin(), s.devices.end(), impl_), s.devices.end());
  }
  delete impl_;
}

HRESULT DirectInputDevice::SetDataFormat(const DIDATAFORMAT* format) {
  if (!format) return DIERR_INVALIDPARAM;
  const DIDATAFORMAT& want = impl_->keyboard ? c_dfDIKeyboard : c_dfDIMouse;
  // Only the sizes and the object count are compared with the device's own format.
  if (format->dwSize != want.dwSize || format->dwDataSize != want.dwDataSize ||
      format->dwNumObjs != want.dwNumObjs)
    return DIERR_INVALIDPARAM;
  std::lock_guard lock(input().mutex);
  if (impl_->acquired) return DIERR_ACQUIRED;
  impl_->format_set = true;
  return DI_OK;
}

HRESULT DirectInputDevice::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  DWORD access = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
  DWORD place = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
  // Exactly one flag of each pair is required: giving both, or neither, matches no single flag and
  // is refused.
  if ((flags & ~0xFu) || (access != DISCL_EXCLUSIVE && access != DISCL_NONEXCLUSIVE) ||
      (place != DISCL_FOREGROUND && place != DISCL_BACKGROUND))
    return DIERR_INVALIDPARAM;
  // Only a non-exclusive background device can do without a window.
  bool needs_window = access == DISCL_EXCLUSIVE || place == DISCL_FOREGROUND;
  if (needs_window && (!hwnd || !IsWindow(hwnd) || !detail::live(hwnd))) return DIERR_INVALIDPARAM;
  // Asked before the lock is taken: the window layer calls input_device_foreground, which locks
  // the same non-recursive mutex.
  HWND foreground = GetForegroundWindow();
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  s.foreground = foreground;
  if (impl_->acquired) return DIERR_ACQUIRED;
  impl_->hwnd = hwnd;
  impl_->coop = flags;
  return DI_OK;
}

HRESULT DirectInputDevice::Acquire() {
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  if (!impl_->format_set) return DIERR_INVALIDPARAM;
  if (impl_->acquired) return DI_NOEFFECT;
  // A foreground device can be acquired only while its own window is in front; after a loss this
  // fails until the window returns.
  if (foreground_mode(*impl_) && (!impl_->hwnd || impl_->hwnd != s.foreground))
    return DIERR_OTHERAPPHASPRIO;
  impl_->acquired = true;
  impl_->lost = false;
  // Motion from before the acquisition is dropped, so the first read counts from this moment.
  impl_->dx = impl_->dy = 0;
  return DI_OK;
}

HRESULT DirectInputDevice::Unacquire() {
  std::lock_guard lock(input().mutex);
  // Giving the device up also withdraws a loss not yet reported.
  impl_->lost = false;
  if (!impl_->acquired) return DI_NOEFFECT;
  impl_->acquired = false;
  return DI_OK;
}

HRESULT DirectInputDevice::GetDeviceState(DWORD size, void* data) {
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  DWORD want = impl_->keyboard ? c_dfDIKeyboard.dwDataSize : c_dfDIMouse.dwDataSize;
  if (!data || !impl_->format_set || size != want) return DIERR_INVALIDPARAM;
  // Checked before acquired, because a loss clears that too: the first read after it gives
  // DIERR_INPUTLOST and later ones DIERR_NOTACQUIRED.
  if (impl_->lost) {
    impl_->lost = false;
    return DIERR_INPUTLOST;
  }
  if (!impl_->acquired) return DIERR_NOTACQUIRED;
  if (impl_->keyboard) {
    std::memcpy(data, s.keys.data(), s.keys.size());
  } else {
    DIMOUSESTATE state{};
    state.lX = impl_->dx;
    state.lY = impl_->dy;
    state.lZ = 0;
    // A button pressed and released between two reads has level 0 but latch 0x80, so this read
    // shows 0x80 and the next one 0.
    for (size_t b = 0; b < 4; ++b) state.rgbButtons[b] = static_cast<BYTE>(s.buttons[b] | impl_->pressed[b]);
    impl_->pressed.fill(0);
    // Reading consumes the motion: moves of 3 and -1 are read as 2, then as 0.
    impl_->dx = impl_->dy = 0;
    std::memcpy(data, &state, sizeof state);
  }
  return DI_OK;
}

HRESULT DirectInputDevice::GetDeviceInfo(DIDEVICEINSTANCE* instance) {
  if (!instance) return DIERR_INVALIDPARAM;
  fill_instance(impl_->keyboard, instance);
  return DI_OK;
}

// Puts an acquired device in the same state as a change of foreground window would.
void DirectInputDevice::InjectLoss() {
  std::lock_guard lock(input().mutex);
  if (!impl_->acquired) return;
  impl_->acquired = false;
  impl_->lost = true;
}

HRESULT DirectInput::EnumDevices(DWORD dev_type, LPDIENUMDEVICESCALLBACK callback, void* ref,
                                 DWORD flags) {
  if (!callback || (flags & ~DIEDFL_ATTACHEDONLY)) return DIERR_INVALIDPARAM;
  bool keyboard_attached, mouse_attached;
  {
    // The flags are copied out so that the callback runs without the lock and may itself call
    // CreateDevice, which takes it.
    InputState& s = input();
    std::lock_guard lock(s.mutex);
    keyboard_attached = s.keyboard_attached;
    mouse_attached = s.mouse_attached;
  }
  DWORD kind = GET_DIDEVICE_TYPE(dev_type);
  const struct {
    bool keyboard;
    bool attached;
  } devices[] = {{false, mouse_attached}, {true, keyboard_attached}};
  for (const auto& d : devices) {
    DWORD type = d.keyboard ? DIDEVTYPE_KEYBOARD : DIDEVTYPE_MOUSE;
    // A type of 0 asks for both kinds; the mouse is offered before the keyboard.
    if (kind != 0 && kind != type) continue;
    if ((flags & DIEDFL_ATTACHEDONLY) && !d.attached) continue;
    DIDEVICEINSTANCE instance;
    fill_instance(d.keyboard, &instance);
    if (callback(&instance, ref) == DIENUM_STOP) break;
  }
  return DI_OK;
}

HRESULT DirectInput::CreateDevice(const GUID& guid, DirectInputDevice** out, void* outer) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DIERR_NOAGGREGATION;
  bool keyboard = guid == GUID_SysKeyboard;
  if (!keyboard && !(guid == GUID_SysMouse)) return DIERR_DEVICENOTREG;
  // Read outside the lock, as in SetCooperativeLevel.
  HWND foreground = GetForegroundWindow();
  {
    InputState& s = input();
    std::lock_guard lock(s.mutex);
    if (!(keyboard ? s.keyboard_attached : s.mouse_attached)) return DIERR_NOTFOUND;
    s.foreground = foreground;
  }
  *out = DirectInputAccess::make_device(keyboard);
  return DI_OK;
}

HRESULT DirectInputCreateA(HINSTANCE, DWORD version, DirectInput** out, void* outer) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DIERR_NOAGGREGATION;
  // Versions from 0x0300 to 0x0700 are accepted, both ends included.
  if (version < DIRECTINPUT_VERSION_0300) return DIERR_BETADIRECTINPUTVERSION;
  if (version > DIRECTINPUT_VERSION_0700) return DIERR_OLDDIRECTINPUTVERSION;
  *out = DirectInputAccess::make_input();
  return DI_OK;
}

// --- raw input ---

namespace detail {

void input_device_key(uint32_t vk, bool down) {
  BYTE code = dik_code_of_vk(vk);
  if (!code) return;
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  s.keys[code] = down ? 0x80 : 0;
}

// The lock is taken twice because the cursor and window queries in between must run without it.
void input_device_pointer(int x, int y) {
  bool had = false;
  int from_x = 0, from_y = 0;
  {
    InputState& s = input();
    std::lock_guard lock(s.mutex);
    had = s.have_pointer;
    from_x = s.pointer_x;
    from_y = s.pointer_y;
  }
  if (!had) {
    // The first position: the motion counts from where the pointer was shown.
    POINT p{};
    GetCursorPos(&p);
    // Turns the screen position into client pixels: cursor (110, 60) with client origin (100, 50)
    // starts the motion at (10, 10).
    POINT o = client_origin(backend_window());
    from_x = p.x - o.x;
    from_y = p.y - o.y;
  }
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  s.have_pointer = true;
  s.pointer_x = x;
  s.pointer_y = y;
  LONG dx = static_cast<LONG>(x) - from_x, dy = static_cast<LONG>(y) - from_y;
  // The position is already stored here, so even an event without motion fixes the start of the
  // next one.
  if (dx == 0 && dy == 0) return;
  for (DirectInputDevice::Impl* d : s.devices) {
    // Motion while a mouse is not acquired is not kept for later.
    if (d->keyboard || !d->acquired) continue;
    d->dx += dx;
    d->dy += dy;
  }
}

void input_device_button(int button, bool down) {
  if (button < 0 || button > 3) return;
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  s.buttons[static_cast<size_t>(button)] = down ? 0x80 : 0;
  // Only a press is latched; a release changes the shared level alone.
  if (!down) return;
  for (DirectInputDevice::Impl* d : s.devices)
    if (!d->keyboard && d->acquired) d->pressed[static_cast<size_t>(button)] = 0x80;
}

void input_device_foreground(HWND foreground) {
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  s.foreground = foreground;
  lose_background_devices(s);
}

// Acquisition, data format, cooperative level and the cached foreground window survive this.
void input_device_reset() {
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  s.keys.fill(0);
  s.buttons.fill(0);
  s.have_pointer = false;
  s.pointer_x = s.pointer_y = 0;
  for (DirectInputDevice::Impl* d : s.devices) {
    d->dx = d->dy = 0;
    d->pressed.fill(0);
  }
}

}  // namespace detail

// Affects enumeration and later CreateDevice calls; devices that already exist keep working.
void set_attached_input_devices(bool keyboard, bool mouse) {
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  s.keyboard_attached = keyboard;
  s.mouse_attached = mouse;
}

void reset_input_devices() {
  detail::input_device_reset();
  set_attached_input_devices(true, true);
}

int live_input_device_count() {
  InputState& s = input();
  std::lock_guard lock(s.mutex);
  return static_cast<int>(s.devices.size());
}

#ifndef PLAT_HAVE_SDL
// Without SDL there is no event queue to push to, so both report failure.
bool sdl_push_key(uint32_t, bool) { return false; }
bool sdl_push_mouse_button(int, bool, int, int) { return false; }
#endif

}  // namespace plat
