// The DirectInput-like devices: enumeration and creation, formats and cooperative levels, the
// state fed by raw input and by scripted runs, loss with the foreground, and the SDL2 backend.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <vector>

#include "plat/input.h"
#include "window_test_util.h"

using namespace plat;

namespace {

// Gives each test a fresh DirectInput object and owns the devices put in devices_. A test that
// creates a device by hand must either add it there or release it itself, or the count in TearDown
// fails.
class Input : public wtest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    reset_input_devices();
    ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION_0500, &di_, nullptr), DI_OK);
  }
  // Devices go before the object that made them, and the live count is read before the reset, so
  // that a leaked reference is reported by the test that caused it.
  void TearDown() override {
    for (DirectInputDevice* d : devices_) d->Release();
    if (di_) di_->Release();
    EXPECT_EQ(live_input_device_count(), 0);
    reset_input_devices();
    WindowFixture::TearDown();
  }

  // A device of that kind with its standard format and the game's cooperative level, acquired.
  DirectInputDevice* device(bool keyboard, HWND hwnd) {
    DirectInputDevice* d = nullptr;
    EXPECT_EQ(di_->CreateDevice(keyboard ? GUID_SysKeyboard : GUID_SysMouse, &d, nullptr), DI_OK);
    if (!d) return nullptr;
    // Recorded before the setup calls, so that TearDown releases the device even when one of them
    // fails.
    devices_.push_back(d);
    // The order matters: Acquire is refused without a data format, and an acquired device refuses
    // a new format or level.
    EXPECT_EQ(d->SetDataFormat(keyboard ? &c_dfDIKeyboard : &c_dfDIMouse), DI_OK);
    EXPECT_EQ(d->SetCooperativeLevel(hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    EXPECT_EQ(d->Acquire(), DI_OK);
    return d;
  }

  // The state has one byte per DIK code, 0x80 for a key that is down and 0 for one that is up.
  static std::array<BYTE, 256> keys(DirectInputDevice* d) {
    std::array<BYTE, 256> k{};
    EXPECT_EQ(d->GetDeviceState(256, k.data()), DI_OK);
    return k;
  }

  // Reading uses up the motion: a second call returns only what came after the first. Keep the
  // result when several fields of one read are to be checked.
  static DIMOUSESTATE mouse(DirectInputDevice* d) {
    DIMOUSESTATE m{};
    EXPECT_EQ(d->GetDeviceState(sizeof m, &m), DI_OK);
    return m;
  }

  DirectInput* di_ = nullptr;
  std::vector<DirectInputDevice*> devices_;
};

struct Enumerated {
  std::vector<DWORD> types;
  std::vector<GUID> guids;
  bool stop_after_first = false;
};

// Enumeration callback; ref is the Enumerated of the calling test, which also decides whether the
// listing goes on after this device.
BOOL collect(const DIDEVICEINSTANCE* instance, void* ref) {
  auto* e = static_cast<Enumerated*>(ref);
  e->types.push_back(instance->dwDevType);
  e->guids.push_back(instance->guidInstance);
  return e->stop_after_first ? DIENUM_STOP : DIENUM_CONTINUE;
}

}  // namespace

TEST_F(Input, CreationChecksVersionsAndGuids) {
  DirectInput* other = nullptr;
  EXPECT_EQ(DirectInputCreateA(nullptr, 0x0300, &other, nullptr), DI_OK);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_EQ(DirectInputCreateA(nullptr, 0x0800, &other, nullptr), DIERR_OLDDIRECTINPUTVERSION);
  // The pointer still held the object released above, so null here shows that a refused creation
  // clears its output.
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(DirectInputCreateA(nullptr, 0x0200, &other, nullptr), DIERR_BETADIRECTINPUTVERSION);
  EXPECT_EQ(DirectInputCreateA(nullptr, 0x0500, nullptr, nullptr), DIERR_INVALIDPARAM);

  DirectInputDevice* d = nullptr;
  // Differs from a known GUID in its first field alone, so the whole value has to be compared to
  // refuse it.
  GUID unknown = GUID_SysMouse;
  unknown.Data1 = 1;
  EXPECT_EQ(di_->CreateDevice(unknown, &d, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(d, nullptr);
  int outer = 0;
  EXPECT_EQ(di_->CreateDevice(GUID_SysMouse, &d, &outer), DIERR_NOAGGREGATION);
  // With the mouse detached its GUID is still known, hence a different error from the one for an
  // unregistered device; the keyboard can still be created.
  set_attached_input_devices(true, false);
  EXPECT_EQ(di_->CreateDevice(GUID_SysMouse, &d, nullptr), DIERR_NOTFOUND);
  EXPECT_EQ(di_->CreateDevice(GUID_SysKeyboard, &d, nullptr), DI_OK);
  ASSERT_NE(d, nullptr);
  DIDEVICEINSTANCE info{};
  EXPECT_EQ(d->GetDeviceInfo(&info), DI_OK);
  EXPECT_EQ(info.guidInstance, GUID_SysKeyboard);
  EXPECT_EQ(GET_DIDEVICE_TYPE(info.dwDevType), DIDEVTYPE_KEYBOARD);
  // The fixture's DirectInput object is alive too, so the count covers devices alone. This one is
  // not in devices_ and is released by hand: two references, then 1, then 0.
  EXPECT_EQ(live_input_device_count(), 1);
  d->AddRef();
  EXPECT_EQ(d->Release(), 1u);
  EXPECT_EQ(d->Release(), 0u);
  EXPECT_EQ(live_input_device_count(), 0);
}

TEST_F(Input, EnumerationListsTheAttachedDevicesOfTheKindAsked) {
  // Kind 0 asks for both devices, the mouse first. A detached device is left out under
  // DIEDFL_ATTACHEDONLY but listed under DIEDFL_ALLDEVICES, and a kind that has no device gives an
  // empty list with DI_OK.
  struct Row {
    bool keyboard, mouse;
    DWORD kind, flags;
    std::vector<DWORD> types;
  } rows[] = {
      {true, true, 0, DIEDFL_ATTACHEDONLY, {DIDEVTYPE_MOUSE, DIDEVTYPE_KEYBOARD}},
      {true, true, DIDEVTYPE_KEYBOARD, DIEDFL_ATTACHEDONLY, {DIDEVTYPE_KEYBOARD}},
      {true, true, DIDEVTYPE_MOUSE, DIEDFL_ATTACHEDONLY, {DIDEVTYPE_MOUSE}},
      {true, false, DIDEVTYPE_MOUSE, DIEDFL_ATTACHEDONLY, {}},
      {true, false, DIDEVTYPE_MOUSE, DIEDFL_ALLDEVICES, {DIDEVTYPE_MOUSE}},
      {false, true, DIDEVTYPE_KEYBOARD, DIEDFL_ATTACHEDONLY, {}},
      {true, true, DIDEVTYPE_JOYSTICK, DIEDFL_ALLDEVICES, {}},
  };
  for (const Row& row : rows) {
    set_attached_input_devices(row.keyboard, row.mouse);
    Enumerated e;
    EXPECT_EQ(di_->EnumDevices(row.kind, collect, &e, row.flags), DI_OK);
    std::vector<DWORD> types;
    // The low byte holds the kind and the next one a subtype, which is dropped here so that the
    // rows need not name it.
    for (DWORD t : e.types) types.push_back(GET_DIDEVICE_TYPE(t));
    EXPECT_EQ(types, row.types) << row.kind << " " << row.keyboard << row.mouse;
  }
  set_attached_input_devices(true, true);
  Enumerated first;
  first.stop_after_first = true;
  EXPECT_EQ(di_->EnumDevices(0, collect, &first, DIEDFL_ATTACHEDONLY), DI_OK);
  // Stopping from the callback is no error: the call still returns DI_OK, with the mouse alone
  // collected.
  EXPECT_EQ(first.types.size(), 1u);
  EXPECT_EQ(first.guids[0], GUID_SysMouse);
  EXPECT_EQ(di_->EnumDevices(0, nullptr, nullptr, 0), DIERR_INVALIDPARAM);
}

// Walks one keyboard through its states in order: no format, format set, acquired, released. The
// same call gives a different result in each, so the lines cannot be rearranged freely.
TEST_F(Input, FormatsLevelsAndStateCallsAreChecked) {
  HWND h = make_window();
  DirectInputDevice* kb = nullptr;
  ASSERT_EQ(di_->CreateDevice(GUID_SysKeyboard, &kb, nullptr), DI_OK);
  devices_.push_back(kb);
  std::array<BYTE, 256> buffer{};
  EXPECT_EQ(kb->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
  EXPECT_EQ(kb->GetDeviceState(256, buffer.data()), DIERR_INVALIDPARAM);
  EXPECT_EQ(kb->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
  EXPECT_EQ(kb->SetDataFormat(nullptr), DIERR_INVALIDPARAM);
  EXPECT_EQ(kb->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  // Foreground and background exclude each other and one of them is required; exclusive and
  // nonexclusive cannot be combined either. A foreground level needs a window, a background one
  // does not, and a bit beyond these four flags is refused.
  struct {
    HWND hwnd;
    DWORD flags;
    HRESULT result;
  } levels[] = {
      {h, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DI_OK},
      {h, DISCL_EXCLUSIVE | DISCL_BACKGROUND, DI_OK},
      {nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DI_OK},
      {nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
      {h, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
      {h, DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
      {h, DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
      {h, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | 0x10, DIERR_INVALIDPARAM},
  };
  for (const auto& l : levels) EXPECT_EQ(kb->SetCooperativeLevel(l.hwnd, l.flags), l.result) << l.flags;
  // The last level accepted in the loop had no window, so the foreground level is set again before
  // acquiring.
  EXPECT_EQ(kb->SetCooperativeLevel(h, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  EXPECT_EQ(kb->GetDeviceState(256, buffer.data()), DIERR_NOTACQUIRED);
  EXPECT_EQ(kb->Acquire(), DI_OK);
  EXPECT_EQ(kb->Acquire(), DI_NOEFFECT);
  EXPECT_EQ(kb->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
  EXPECT_EQ(kb->SetCooperativeLevel(h, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DIERR_ACQUIRED);
  // The size must be that of the data format, 256 bytes for the keyboard; one less is refused
  // rather than filled in part.
  EXPECT_EQ(kb->GetDeviceState(255, buffer.data()), DIERR_INVALIDPARAM);
  EXPECT_EQ(kb->GetDeviceState(256, nullptr), DIERR_INVALIDPARAM);
  EXPECT_EQ(kb->GetDeviceState(256, buffer.data()), DI_OK);
  EXPECT_EQ(kb->Unacquire(), DI_OK);
  EXPECT_EQ(kb->Unacquire(), DI_NOEFFECT);
  EXPECT_EQ(kb->GetDeviceState(256, buffer.data()), DIERR_NOTACQUIRED);
}

TEST_F(Input, KeyCodesFollowThePublishedNumbering) {
  // A shift, control or menu code without a side counts as the left key. The arrows have codes
  // apart from the numeric pad, and a mouse button or an unassigned code gives 0.
  struct {
    uint32_t vk;
    BYTE dik;
  } table[] = {{'A', DIK_A},           {'Q', DIK_Q},           {'0', DIK_0},
               {'1', DIK_1},           {VK_RETURN, DIK_RETURN}, {VK_ESCAPE, DIK_ESCAPE},
               {VK_SHIFT, DIK_LSHIFT}, {VK_LSHIFT, DIK_LSHIFT}, {VK_RSHIFT, DIK_RSHIFT},
               {VK_CONTROL, DIK_LCONTROL}, {VK_RCONTROL, DIK_RCONTROL}, {VK_MENU, DIK_LMENU},
               {VK_RMENU, DIK_RMENU},  {VK_UP, DIK_UP},        {VK_LEFT, DIK_LEFT},
               {VK_PRIOR, DIK_PRIOR},  {VK_DELETE, DIK_DELETE}, {VK_DECIMAL, DIK_DECIMAL},
               {VK_NUMPAD0 + 8, DIK_NUMPAD8}, {VK_DIVIDE, DIK_DIVIDE}, {VK_ADD, DIK_ADD},
               {VK_F1, DIK_F1},        {VK_F11, DIK_F11},      {VK_NUMLOCK, DIK_NUMLOCK},
               {VK_OEM_4, DIK_LBRACKET}, {VK_SNAPSHOT, DIK_SYSRQ}, {VK_LWIN, DIK_LWIN},
               {VK_LBUTTON, 0},        {0, 0},                 {0x3A, 0}};
  for (const auto& row : table) EXPECT_EQ(dik_code_of_vk(row.vk), row.dik) << row.vk;
}

TEST_F(Input, RawKeysReachTheKeyboardWhateverTheProgramRetrieves) {
  HWND h = make_window();
  DirectInputDevice* kb = device(true, h);
  input_key('A', true);
  input_key(VK_RSHIFT, true);
  input_key(VK_UP, true);
  auto k = keys(kb);
  EXPECT_EQ(k[DIK_A], 0x80);
  EXPECT_EQ(k[DIK_RSHIFT], 0x80);
  EXPECT_EQ(k[DIK_LSHIFT], 0);
  EXPECT_EQ(k[DIK_UP], 0x80);
  EXPECT_EQ(k[DIK_NUMPAD8], 0);
  // The up arrow stays down, to show that releasing other keys leaves it alone.
  input_key('A', false);
  input_key(VK_RSHIFT, false);
  k = keys(kb);
  EXPECT_EQ(k[DIK_A], 0);
  EXPECT_EQ(k[DIK_RSHIFT], 0);
  EXPECT_EQ(k[DIK_UP], 0x80);
  // The messages were never retrieved; reading them changes nothing.
  drain();
  EXPECT_EQ(keys(kb)[DIK_UP], 0x80);
}

TEST_F(Input, MouseMotionIsSummedPerDeviceWhileAcquired) {
  HWND h = make_window();
  // Sets the starting position before either device is acquired, so the motion below is counted
  // from (100, 100).
  input_mouse_move(100, 100);
  DirectInputDevice* a = device(false, h);
  DirectInputDevice* b = device(false, h);
  input_mouse_move(110, 95);
  input_mouse_move(130, 90);
  DIMOUSESTATE m = mouse(a);
  // The steps add up: 10 + 20 across, -5 - 5 down.
  EXPECT_EQ(m.lX, 30);
  EXPECT_EQ(m.lY, -10);
  EXPECT_EQ(m.lZ, 0);
  m = mouse(a);
  EXPECT_EQ(m.lX, 0);
  EXPECT_EQ(m.lY, 0);
  input_mouse_move(100, 100);
  m = mouse(b);  // b was not read: it has every motion since it was acquired
  // Back at the starting point, b's sum is 30 - 30 across and -10 + 10 down. Had the read of a
  // emptied a shared sum, b would show -30 and 10.
  EXPECT_EQ(m.lX, 0);
  EXPECT_EQ(m.lY, 0);
  input_mouse_move(90, 100);
  EXPECT_EQ(mouse(b).lX, -10);

  // Motion while not acquired is not kept.
  ASSERT_EQ(a->Unacquire(), DI_OK);
  input_mouse_move(200, 200);
  ASSERT_EQ(a->Acquire(), DI_OK);
  // Two things must be gone: the move to 200 made while released, and the -40 that a had not yet
  // read from the moves to 100 and 90.
  EXPECT_EQ(mouse(a).lX, 0);

  // Buttons (and the move a press carries).
  input_mouse_button(0, true, 210, 200);
  input_mouse_button(1, true, 210, 200);
  m = mouse(a);
  EXPECT_EQ(m.lX, 10);
  EXPECT_EQ(m.rgbButtons[0], 0x80);
  EXPECT_EQ(m.rgbButtons[1], 0x80);
  EXPECT_EQ(m.rgbButtons[2], 0);
  EXPECT_EQ(m.rgbButtons[3], 0);
  input_mouse_button(0, false, 210, 200);
  EXPECT_EQ(mouse(a).rgbButtons[0], 0);

  // A pointer confined to one pixel still moves the device.
  RECT one{325, 245, 326, 246};
  ClipCursor(&one);
  input_mouse_move(250, 200);
  input_mouse_move(260, 180);
  m = mouse(a);
  // Counted from the unconfined positions, 210 to 250 to 260 across and 200 to 180 down, and not
  // from where the pointer is held.
  EXPECT_EQ(m.lX, 50);
  EXPECT_EQ(m.lY, -20);
  ClipCursor(nullptr);
}

TEST_F(Input, ForegroundDevicesAreLostWithTheForegroundAndAcquiredAgain) {
  HWND h = make_window();
  DirectInputDevice* kb = device(true, h);
  DirectInputDevice* ms = device(false, h);
  // Made by hand because device() sets the foreground level; this one shows that a background
  // device keeps working through the same loss of focus.
  DirectInputDevice* bg = nullptr;
  ASSERT_EQ(di_->CreateDevice(GUID_SysKeyboard, &bg, nullptr), DI_OK);
  devices_.push_back(bg);
  bg->SetDataFormat(&c_dfDIKeyboard);
  ASSERT_EQ(bg->SetCooperativeLevel(h, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
  ASSERT_EQ(bg->Acquire(), DI_OK);

  input_focus(false);  // another application takes the focus
  std::array<BYTE, 256> k{};
  DIMOUSESTATE m{};
  // The loss is reported once per device; after that the device is simply not acquired. The mouse
  // still gets its own report after the keyboard's.
  EXPECT_EQ(kb->GetDeviceState(256, k.data()), DIERR_INPUTLOST);
  EXPECT_EQ(kb->GetDeviceState(256, k.data()), DIERR_NOTACQUIRED);
  EXPECT_EQ(ms->GetDeviceState(sizeof m, &m), DIERR_INPUTLOST);
  EXPECT_EQ(bg->GetDeviceState(256, k.data()), DI_OK);
  // Acquiring cannot succeed until the focus is back, so a program has to keep trying.
  EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO);

  input_focus(true);
  EXPECT_EQ(kb->Acquire(), DI_OK);
  input_key('Z', true);
  EXPECT_EQ(keys(kb)[DIK_Z], 0x80);

  // Another window of the program becoming active takes the input from this one's devices.
  HWND other = make_window(0, "Other");
  EXPECT_EQ(GetForegroundWindow(), other);
  EXPECT_EQ(kb->GetDeviceState(256, k.data()), DIERR_INPUTLOST);
  SetForegroundWindow(h);
  EXPECT_EQ(kb->Acquire(), DI_OK);

  // A device taken by another application.
  kb->InjectLoss();
  EXPECT_EQ(kb->GetDeviceState(256, k.data()), DIERR_INPUTLOST);
  EXPECT_EQ(kb->Acquire(), DI_OK);
  EXPECT_EQ(kb->GetDeviceState(256, k.data()), DI_OK);
}

TEST_F(Input, AScriptDrivesTheDevices) {
  HWND h = make_window();
  DirectInputDevice* kb = device(true, h);
  DirectInputDevice* ms = device(false, h);
  // Puts the pointer at the origin and reads that motion away, so the script's first move gives
  // exactly 40 and 30.
  input_mouse_move(0, 0);
  mouse(ms);
  ScriptParseResult parsed = parse_script(
      "keydown SHIFT\n"
      "keydown F\n"
      "move 40 30\n"
      "wait 1\n"
      "keyup F\n"
      "click 50 30\n"
      "wait 1\n");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  start_scripted_run(std::make_unique<ScriptRunner>(parsed.commands), false);
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // retrieval runs the script up to the wait
  auto k = keys(kb);
  EXPECT_EQ(k[DIK_LSHIFT], 0x80);
  EXPECT_EQ(k[DIK_F], 0x80);
  DIMOUSESTATE m = mouse(ms);
  EXPECT_EQ(m.lX, 40);
  EXPECT_EQ(m.lY, 30);
  EXPECT_EQ(m.rgbButtons[0], 0);
  // Lets the first wait run out; the retrieval that follows then runs the keyup and the click up
  // to the second wait.
  scripted_run()->idle();  // one frame passes
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  k = keys(kb);
  EXPECT_EQ(k[DIK_F], 0);
  EXPECT_EQ(k[DIK_LSHIFT], 0x80);
  m = mouse(ms);
  // The click carries its own move, from (40, 30) to (50, 30).
  EXPECT_EQ(m.lX, 10);
  EXPECT_EQ(m.lY, 0);
  // Pressed and released again before the read: the press still shows once, then the button is up.
  EXPECT_EQ(m.rgbButtons[0], 0x80);
  m = mouse(ms);
  EXPECT_EQ(m.rgbButtons[0], 0);
}

namespace {

// Runs on the SDL2 backend with its dummy driver. TearDown also runs after a skip, so leaving the
// backend has to work when it was never entered.
class InputSdl : public Input {
 protected:
  void SetUp() override {
    Input::SetUp();
    if (!wtest::use_sdl_dummy_backend("1")) GTEST_SKIP() << "the SDL2 backend is not built";
  }
  void TearDown() override {
    wtest::leave_sdl_dummy_backend();
    Input::TearDown();
  }
};

}  // namespace

TEST_F(InputSdl, SdlKeysAndMouseReachTheDevices) {
  // A frameless 640 x 480 window: window pixels are game pixels at scale 1.
  WNDCLASS wc{};
  wc.lpfnWndProc = wtest::record_proc;
  wc.lpszClassName = "InputSdl";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND h = CreateWindow("InputSdl", "input", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                        nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  DirectInputDevice* kb = device(true, h);
  DirectInputDevice* ms = device(false, h);
  ASSERT_TRUE(sdl_push_mouse_motion(10, 10));
  MSG msg;
  // Pushed events reach the devices when messages are retrieved, so a peek must stand between each
  // push and the read that checks it. PM_NOREMOVE is enough.
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  mouse(ms);  // from here on the motion is known exactly
  ASSERT_TRUE(sdl_push_key('K', true));
  ASSERT_TRUE(sdl_push_key(VK_RCONTROL, true));
  ASSERT_TRUE(sdl_push_mouse_motion(25, 4));
  ASSERT_TRUE(sdl_push_mouse_button(1, true, 25, 4));
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  auto k = keys(kb);
  EXPECT_EQ(k[DIK_K], 0x80);
  EXPECT_EQ(k[DIK_RCONTROL], 0x80);
  DIMOUSESTATE m = mouse(ms);
  // From (10, 10) to (25, 4): 15 across and -6 down. The button press at the same point adds
  // nothing.
  EXPECT_EQ(m.lX, 15);
  EXPECT_EQ(m.lY, -6);
  EXPECT_EQ(m.rgbButtons[1], 0x80);
  ASSERT_TRUE(sdl_push_key('K', false));
  ASSERT_TRUE(sdl_push_mouse_button(1, false, 25, 4));
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(keys(kb)[DIK_K], 0);
  EXPECT_EQ(mouse(ms).rgbButtons[1], 0);
  // A code that cannot be pushed as an SDL key is reported by false.
  EXPECT_FALSE(sdl_push_key(0x07, true));
}
