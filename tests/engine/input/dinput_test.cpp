// DI_Keyboard and DI_Mouse over the platform's devices: creation and its failures, reading,
// the mouse's clamped position, and acquiring again after the input was lost.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_fixture.h"
#include "engine/input/DirectInputKeyboard.h"
#include "engine/input/DirectInputMouse.h"
#include "engine/input/input_fixture.h"
#include "plat/backend.h"
#include "plat/input.h"
#include "plat/keys.h"
#include "plat/process.h"
#include "plat/window.h"

namespace {

// Runs the DirectInput keyboard and mouse wrappers against the platform's simulated devices. Tests
// inject raw key, pointer, button and focus events, call update_data() to pull them into the
// wrapper, then compare its public fields. The base fixture records message boxes and turns a
// process exit into an exception, so failure paths can be observed too. Set-up order matters: the
// base clears main_window, so the test window is opened after it. Tear-down drops the debug hook,
// which captures this fixture, and expects each test to have released its devices.
class DirectInputTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    engine_test::open_input_test_window("DInputTest");
    if (HasFatalFailure()) return;
    plat::input_mouse_move(0, 0);
    plat::set_debug_output_hook([this](const std::string& text) { debug += text; });
  }
  void TearDown() override {
    plat::set_debug_output_hook({});
    EXPECT_EQ(plat::live_input_device_count(), 0);
    plat::reset_window_system();
    plat::reset_input_devices();
    ShellTest::TearDown();
  }
  std::string debug;
};

}  // namespace

TEST_F(DirectInputTest, KeyboardReadsTheKeysThatAreDown) {
  DI_Keyboard keyboard;
  ASSERT_NE(keyboard.device, nullptr);
  EXPECT_EQ(keyboard.found, 1);
  EXPECT_EQ(keyboard.instance_guid, plat::GUID_SysKeyboard);
  plat::input_key('W', true);
  plat::input_key(plat::VK_RCONTROL, true);
  EXPECT_TRUE(keyboard.update_data());
  // DirectInput marks a held key with the high bit of its byte, hence 0x80 rather than 1. The left
  // control entry must stay 0, which shows the two control keys are told apart.
  EXPECT_EQ(keyboard.key_state[plat::DIK_W], 0x80);
  EXPECT_EQ(keyboard.key_state[plat::DIK_RCONTROL], 0x80);
  EXPECT_EQ(keyboard.key_state[plat::DIK_LCONTROL], 0);
  plat::input_key('W', false);
  EXPECT_TRUE(keyboard.update_data());
  EXPECT_EQ(keyboard.key_state[plat::DIK_W], 0);
  EXPECT_TRUE(keyboard.set_acquire(false));
  EXPECT_TRUE(keyboard.set_acquire(true));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DirectInputTest, MissingDevicesThrowTheirTexts) {
  struct {
    bool keyboard, mouse;
    bool make_keyboard;
    const char* text;
  } rows[] = {{false, true, true, "Error: No keyboard found"}, {true, false, false, "Error: No mouse found"}};
  for (const auto& row : rows) {
    plat::set_attached_input_devices(row.keyboard, row.mouse);
    std::string thrown;
    try {
      // Each object lives only for its own branch. Its constructor is expected to throw a const
      // char*, so the live count below checks that a half-built object leaves no device behind.
      if (row.make_keyboard)
        DI_Keyboard keyboard;
      else
        DI_Mouse mouse;
    } catch (const char* text) {
      thrown = text;
    }
    EXPECT_EQ(thrown, row.text);
    EXPECT_EQ(plat::live_input_device_count(), 0);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DirectInputTest, AFailedCallEndsTheGameThroughTheDirectInputCheck) {
  // quit_prompt_shown is still false from the set-up, so the failed check ends the process with
  // code 1, which the fixture delivers as an exception out of the constructor.
  main_window = nullptr;  // the cooperative level cannot be set without the window
  auto code = engine_test::exit_code_of([] { DI_Keyboard keyboard; });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Direct Input Error");
  EXPECT_NE(boxes[0].text.find(" in file: DirectInputKeyboard at line number: "), std::string::npos);
  EXPECT_EQ(plat::live_input_device_count(), 0);
}

TEST_F(DirectInputTest, WithoutADeviceTheReadsWarnAndFail) {
  main_window = nullptr;
  quit_prompt_shown = true;  // the check reports and returns: the object keeps no device
  DI_Keyboard keyboard;
  DI_Mouse mouse;
  EXPECT_EQ(keyboard.device, nullptr);
  EXPECT_EQ(mouse.device, nullptr);
  // One box per constructor: the first belongs to the keyboard, the second to the mouse.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].caption, "Direct Input Error");
  EXPECT_FALSE(keyboard.update_data());
  EXPECT_FALSE(keyboard.set_acquire(true));
  EXPECT_FALSE(mouse.update_data());  // silently
  EXPECT_NE(debug.find("Invalid Device pointer, bailing out of update_data()"), std::string::npos);
  EXPECT_NE(debug.find("Invalid Device pointer, bailing out of set_acquire()"), std::string::npos);
  EXPECT_EQ(debug.find("DirectInputMouse"), std::string::npos);
}

TEST_F(DirectInputTest, MousePositionIsClampedToTheScreen) {
  DI_Mouse mouse;
  ASSERT_NE(mouse.device, nullptr);
  EXPECT_EQ(mouse.x, 0);
  EXPECT_EQ(mouse.y, 0);
  // Motion is relative and the clamped position is the base for the next step. From 100, a raw
  // move from 100 to -300 is -400 and stops at 0; the following +50 gives 50 at once, so the
  // overshoot is not remembered. The same holds at the far edges, 639 and 479.
  struct {
    int to_x, to_y;  // raw pointer positions, one after another
    int32_t x, y;
  } moves[] = {
      {100, 50, 100, 50},      {-300, 40, 0, 40},     {-250, 40, 50, 40},   {5000, 40, 639, 40},
      {4990, 40, 629, 40},     {4990, -900, 629, 0},  {4990, 9000, 629, 479}, {4980, 8990, 619, 469},
  };
  for (const auto& m : moves) {
    plat::input_mouse_move(m.to_x, m.to_y);
    EXPECT_TRUE(mouse.update_data());
    EXPECT_EQ(mouse.x, m.x) << m.to_x << "," << m.to_y;
    EXPECT_EQ(mouse.y, m.y) << m.to_x << "," << m.to_y;
  }
  // Buttons are bits by index: 0 and 2 give 1 + 4 = 5, and releasing button 0 leaves 4.
  plat::input_mouse_button(0, true, 4980, 8990);
  plat::input_mouse_button(2, true, 4980, 8990);
  mouse.update_data();
  EXPECT_EQ(mouse.buttons, 0x5u);
  plat::input_mouse_button(0, false, 4980, 8990);
  mouse.update_data();
  EXPECT_EQ(mouse.buttons, 0x4u);
}

TEST_F(DirectInputTest, ALostDeviceIsAcquiredAgainOnTheNextRead) {
  DI_Keyboard keyboard;
  DI_Mouse mouse;
  plat::input_key('E', true);
  plat::input_mouse_move(30, 30);
  keyboard.update_data();
  mouse.update_data();
  ASSERT_EQ(keyboard.key_state[plat::DIK_E], 0x80);
  ASSERT_EQ(mouse.x, 30);

  // Alt-tab away and back: the next read finds the device lost, acquires it and reads.
  plat::input_focus(false);
  // Released while away, so a stale state would still show 0x80 after the return.
  plat::input_key('E', false);
  plat::input_mouse_move(60, 60);
  plat::input_focus(true);
  EXPECT_TRUE(keyboard.update_data());
  EXPECT_TRUE(mouse.update_data());
  EXPECT_EQ(keyboard.key_state[plat::DIK_E], 0);
  EXPECT_EQ(mouse.x, 30);  // motion while the device was lost is not kept
  plat::input_mouse_move(80, 65);
  mouse.update_data();
  // Only the step from 60,60 to 80,65 counts: 30 + 20 = 50 and 30 + 5 = 35.
  EXPECT_EQ(mouse.x, 50);
  EXPECT_EQ(mouse.y, 35);

  // Reads while away cannot acquire: the state stays as it was.
  plat::input_focus(false);
  plat::input_key('E', true);
  // The second read shows that one failed acquire does not change how the next read behaves; both
  // still return true.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(keyboard.update_data());
    EXPECT_EQ(keyboard.key_state[plat::DIK_E], 0);
  }

  // Back, acquired again by its owner, then taken by another application for a moment.
  plat::input_focus(true);
  keyboard.set_acquire(true);
  // The window keeps the focus here, so a single read can recover the device and see E, held down
  // since the time away.
  keyboard.device->InjectLoss();
  EXPECT_TRUE(keyboard.update_data());
  EXPECT_EQ(keyboard.key_state[plat::DIK_E], 0x80);
  EXPECT_TRUE(boxes.empty());
}
