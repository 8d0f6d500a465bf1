// Keyboard and mouse devices in the shape of DirectInput: the DirectInput object, enumeration of
// the attached devices, device creation, data formats, cooperative levels, acquiring and
// unacquiring, and the immediate device state (256 key bytes, or the 16-byte mouse state).
// Owned by the platform's input layer; the game's DI_Keyboard and DI_Mouse call it.
//
// The system's key state (GetAsyncKeyState with its down bit and its pressed-since-last-query
// bit, GetKeyState) lives in plat/keys.h; both follow the same raw input.
//
// Where the state comes from: the raw input that the backends and the scripted run deliver to
// the synthesiser (plat/backend.h input_key, input_mouse_move, input_mouse_button) also feeds
// the devices, in the order it arrives, whatever window messages the program retrieves:
// - the keyboard: one byte per DIK_ code, bit 7 set while the key is down (left and right Shift,
//   Control and Alt are separate keys; the plain codes count as the left ones);
// - the mouse: the motion between successive pointer positions of the raw input (client pixels
//   of the backend's window, before ClipCursor confines the pointer), summed per device since
//   its last read; buttons 0 to 2 (left, right, middle) with bit 7 while down, or pressed since
//   the device's last read (a click shorter than the reader's period is not lost, as a buffered
//   device would keep it); no wheel. Motion and presses are only kept for acquired devices.
//
// Devices: one system keyboard and one system mouse, both installed and, by default, attached
// (set_attached_input_devices makes either absent, as on a machine without it).
//
// Cooperative level: foreground access means the device can be acquired only while its window
// is the foreground window (else DIERR_OTHERAPPHASPRIO), and an acquired device is lost when its
// window stops being the foreground one (the program deactivates, or another of its windows
// becomes active): the next GetDeviceState answers DIERR_INPUTLOST once, the reads after it
// DIERR_NOTACQUIRED, until Acquire succeeds again. Exclusive access is accepted and behaves as
// non-exclusive. Background access has no such limits.
//
// Objects are counted references: creation gives one, AddRef adds one, Release drops one and
// deletes the object at 0 (a device does not depend on the DirectInput object that made it).
//
// Threads: devices may be read, acquired and unacquired from any thread (the input threads poll
// them); one lock inside the layer guards their state and the raw input that feeds it. Create
// devices and set their cooperative level on the main thread.
#pragma once
#include <cstdint>
#include "plat/types.h"
#include "plat/window.h"

namespace plat {


// The instance GUIDs of the system keyboard and mouse (the published values).
inline constexpr GUID GUID_SysMouse{0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_SysKeyboard{0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Results (the published values).
constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_NOTATTACHED = 1;   // S_FALSE
constexpr HRESULT DI_NOEFFECT = 1;      // S_FALSE: already acquired / not acquired
constexpr HRESULT DI_PROPNOEFFECT = 1;
constexpr HRESULT DI_BUFFEROVERFLOW = 1;
constexpr HRESULT DI_POLLEDDEVICE = 2;
constexpr HRESULT DIERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DIERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DIERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DIERR_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_NOTFOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT DIERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_READONLY = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_HANDLEEXISTS = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DIERR_BADDRIVERVER = static_cast<HRESULT>(0x80070077u);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);
constexpr HRESULT DIERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x800704DFu);

// Device types (low byte of dwDevType) and the subtypes reported here (second byte).
constexpr DWORD DIDEVTYPE_DEVICE = 1;
constexpr DWORD DIDEVTYPE_MOUSE = 2;
constexpr DWORD DIDEVTYPE_KEYBOARD = 3;
constexpr DWORD DIDEVTYPE_JOYSTICK = 4;
constexpr DWORD DIDEVTYPEMOUSE_TRADITIONAL = 2;
constexpr DWORD DIDEVTYPEKEYBOARD_PCENH = 4;
constexpr DWORD GET_DIDEVICE_TYPE(DWORD dev_type) { return dev_type & 0xFF; }

// EnumDevices flags and callback answers.
constexpr DWORD DIEDFL_ALLDEVICES = 0;
constexpr DWORD DIEDFL_ATTACHEDONLY = 1;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// Cooperative levels.
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;

// The versions DirectInputCreateA accepts (0x0300 to 0x0700).
constexpr DWORD DIRECTINPUT_VERSION_0300 = 0x0300;
constexpr DWORD DIRECTINPUT_VERSION_0500 = 0x0500;
constexpr DWORD DIRECTINPUT_VERSION_0700 = 0x0700;

struct DIDEVICEINSTANCE {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;
  char tszInstanceName[260];
  char tszProductName[260];
};

using LPDIENUMDEVICESCALLBACK = BOOL (*)(const DIDEVICEINSTANCE* instance, void* ref);

// A data format: its size, the size of an object description, flags and the size of the state
// GetDeviceState fills. Only the two standard formats below exist.
struct DIDATAFORMAT {
  DWORD dwSize;
  DWORD dwObjSize;
  DWORD dwFlags;
  DWORD dwDataSize;
  DWORD dwNumObjs;
};
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 key bytes
extern const DIDATAFORMAT c_dfDIMouse;     // DIMOUSESTATE

// The mouse's immediate state: motion since the last read on x, y and the wheel, and four
// button bytes (bit 7 = down).
struct DIMOUSESTATE {
  LONG lX;
  LONG lY;
  LONG lZ;
  BYTE rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);

// Key codes of the keyboard state (the published DIK_ numbering: the set-1 scan code, with 0x80
// added for the extended keys).
constexpr BYTE DIK_ESCAPE = 0x01;
constexpr BYTE DIK_1 = 0x02;  // .. DIK_9 = 0x0A
constexpr BYTE DIK_0 = 0x0B;
constexpr BYTE DIK_MINUS = 0x0C;
constexpr BYTE DIK_EQUALS = 0x0D;
constexpr BYTE DIK_BACK = 0x0E;
constexpr BYTE DIK_TAB = 0x0F;
constexpr BYTE DIK_Q = 0x10;
constexpr BYTE DIK_W = 0x11;
constexpr BYTE DIK_E = 0x12;
constexpr BYTE DIK_R = 0x13;
constexpr BYTE DIK_T = 0x14;
constexpr BYTE DIK_Y = 0x15;
constexpr BYTE DIK_U = 0x16;
constexpr BYTE DIK_I = 0x17;
constexpr BYTE DIK_O = 0x18;
constexpr BYTE DIK_P = 0x19;
constexpr BYTE DIK_LBRACKET = 0x1A;
constexpr BYTE DIK_RBRACKET = 0x1B;
constexpr BYTE DIK_RETURN = 0x1C;
constexpr BYTE DIK_LCONTROL = 0x1D;
constexpr BYTE DIK_A = 0x1E;
constexpr BYTE DIK_S = 0x1F;
constexpr BYTE DIK_D = 0x20;
constexpr BYTE DIK_F = 0x21;
constexpr BYTE DIK_G = 0x22;
constexpr BYTE DIK_H = 0x23;
constexpr BYTE DIK_J = 0x24;
constexpr BYTE DIK_K = 0x25;
constexpr BYTE DIK_L = 0x26;
constexpr BYTE DIK_SEMICOLON = 0x27;
constexpr BYTE DIK_APOSTROPHE = 0x28;
constexpr BYTE DIK_GRAVE = 0x29;
constexpr BYTE DIK_LSHIFT = 0x2A;
constexpr BYTE DIK_BACKSLASH = 0x2B;
constexpr BYTE DIK_Z = 0x2C;
constexpr BYTE DIK_X = 0x2D;
constexpr BYTE DIK_C = 0x2E;
constexpr BYTE DIK_V = 0x2F;
constexpr BYTE DIK_B = 0x30;
constexpr BYTE DIK_N = 0x31;
constexpr BYTE DIK_M = 0x32;
constexpr BYTE DIK_COMMA = 0x33;
constexpr BYTE DIK_PERIOD = 0x34;
constexpr BYTE DIK_SLASH = 0x35;
constexpr BYTE DIK_RSHIFT = 0x36;
constexpr BYTE DIK_MULTIPLY = 0x37;
constexpr BYTE DIK_LMENU = 0x38;
constexpr BYTE DIK_SPACE = 0x39;
constexpr BYTE DIK_CAPITAL = 0x3A;
constexpr BYTE DIK_F1 = 0x3B;  // .. DIK_F10 = 0x44
constexpr BYTE DIK_NUMLOCK = 0x45;
constexpr BYTE DIK_SCROLL = 0x46;
constexpr BYTE DIK_NUMPAD7 = 0x47;
constexpr BYTE DIK_NUMPAD8 = 0x48;
constexpr BYTE DIK_NUMPAD9 = 0x49;
constexpr BYTE DIK_SUBTRACT = 0x4A;
constexpr BYTE DIK_NUMPAD4 = 0x4B;
constexpr BYTE DIK_NUMPAD5 = 0x4C;
constexpr BYTE DIK_NUMPAD6 = 0x4D;
constexpr BYTE DIK_ADD = 0x4E;
constexpr BYTE DIK_NUMPAD1 = 0x4F;
constexpr BYTE DIK_NUMPAD2 = 0x50;
constexpr BYTE DIK_NUMPAD3 = 0x51;
constexpr BYTE DIK_NUMPAD0 = 0x52;
constexpr BYTE DIK_DECIMAL = 0x53;
constexpr BYTE DIK_F11 = 0x57;
constexpr BYTE DIK_F12 = 0x58;
constexpr BYTE DIK_F13 = 0x64;
constexpr BYTE DIK_F14 = 0x65;
constexpr BYTE DIK_F15 = 0x66;
constexpr BYTE DIK_KANA = 0x70;
constexpr BYTE DIK_CONVERT = 0x79;
constexpr BYTE DIK_NOCONVERT = 0x7B;
constexpr BYTE DIK_KANJI = 0x94;
constexpr BYTE DIK_NUMPADENTER = 0x9C;
constexpr BYTE DIK_RCONTROL = 0x9D;
constexpr BYTE DIK_DIVIDE = 0xB5;
constexpr BYTE DIK_SYSRQ = 0xB7;
constexpr BYTE DIK_RMENU = 0xB8;
constexpr BYTE DIK_PAUSE = 0xC5;
constexpr BYTE DIK_HOME = 0xC7;
constexpr BYTE DIK_UP = 0xC8;
constexpr BYTE DIK_PRIOR = 0xC9;
constexpr BYTE DIK_LEFT = 0xCB;
constexpr BYTE DIK_RIGHT = 0xCD;
constexpr BYTE DIK_END = 0xCF;
constexpr BYTE DIK_DOWN = 0xD0;
constexpr BYTE DIK_NEXT = 0xD1;
constexpr BYTE DIK_INSERT = 0xD2;
constexpr BYTE DIK_DELETE = 0xD3;
constexpr BYTE DIK_LWIN = 0xDB;
constexpr BYTE DIK_RWIN = 0xDC;
constexpr BYTE DIK_APPS = 0xDD;

// The DIK_ code of the key a VK_ code names (the plain Shift, Control and Alt codes give the
// left keys); 0 when the keyboard has no such key.
BYTE dik_code_of_vk(uint32_t vk);

class DirectInputObject {
 public:
  DirectInputObject() = default;
  DirectInputObject(const DirectInputObject&) = delete;
  DirectInputObject& operator=(const DirectInputObject&) = delete;
  DWORD AddRef();
  DWORD Release();

 protected:
  virtual ~DirectInputObject() = default;

 private:
  DWORD refs_ = 1;
};

class DirectInputDevice : public DirectInputObject {
 public:
  // Only the standard format of the device's kind (DIERR_INVALIDPARAM otherwise); DIERR_ACQUIRED
  // while acquired.
  HRESULT SetDataFormat(const DIDATAFORMAT* format);
  // Exactly one of DISCL_EXCLUSIVE / DISCL_NONEXCLUSIVE and one of DISCL_FOREGROUND /
  // DISCL_BACKGROUND; exclusive or foreground access needs a live window. DIERR_INVALIDPARAM
  // otherwise; DIERR_ACQUIRED while acquired.
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags);
  // DI_OK, or DI_NOEFFECT when already acquired; DIERR_INVALIDPARAM without a data format;
  // DIERR_OTHERAPPHASPRIO for foreground access while the window is not in the foreground.
  HRESULT Acquire();
  // DI_OK, or DI_NOEFFECT when not acquired.
  HRESULT Unacquire();
  // `size` must be the data format's size (256, or sizeof(DIMOUSESTATE)). DIERR_INPUTLOST once
  // after the device was lost, then DIERR_NOTACQUIRED until acquired again.
  HRESULT GetDeviceState(DWORD size, void* data);
  HRESULT GetDeviceInfo(DIDEVICEINSTANCE* instance);

  // Test support: the device is lost, as when another application takes the input.
  void InjectLoss();

  struct Impl;  // the insides, private to the input layer

 private:
  friend struct DirectInputAccess;
  explicit DirectInputDevice(bool keyboard);
  ~DirectInputDevice() override;
  Impl* impl_;
};

class DirectInput : public DirectInputObject {
 public:
  // Calls `callback` for each device of `dev_type` (0: every kind) until it answers DIENUM_STOP;
  // DIEDFL_ATTACHEDONLY leaves out devices that are not attached. DIERR_INVALIDPARAM without a
  // callback.
  HRESULT EnumDevices(DWORD dev_type, LPDIENUMDEVICESCALLBACK callback, void* ref, DWORD flags);
  // GUID_SysKeyboard or GUID_SysMouse; DIERR_DEVICENOTREG for any other GUID, DIERR_NOTFOUND
  // for a device that is not attached; DIERR_NOAGGREGATION with an outer object.
  HRESULT CreateDevice(const GUID& guid, DirectInputDevice** out, void* outer);

 private:
  friend struct DirectInputAccess;
  DirectInput() = default;
  ~DirectInput() override = default;
};

// Versions 0x0300 to 0x0700; DIERR_OLDDIRECTINPUTVERSION for a newer one, and
// DIERR_BETADIRECTINPUTVERSION below 0x0300. DIERR_INVALIDPARAM without `out`.
HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, DirectInput** out, void* outer);

// Test support: which devices are attached (both, by default).
void set_attached_input_devices(bool keyboard, bool mouse);
// Test support: every key and button of the devices up, no motion waiting, both devices
// attached, the pointer position forgotten. (reset_window_system also does this.)
void reset_input_devices();
// Number of DirectInputDevice objects alive (tests check that owners release theirs).
int live_input_device_count();
// Test support for the SDL2 backend: queues a key press or release of the key a VK_ code names
// into SDL's event queue, as the keyboard would (false without that backend or for a key it
// does not know).
bool sdl_push_key(uint32_t vk, bool down);
// Test support for the SDL2 backend: queues a mouse button press or release at window pixels.
bool sdl_push_mouse_button(int button, bool down, int window_x, int window_y);

}  // namespace plat
