// The keyboard facade over the system key state and over the asynchronous poller: pressed
// events on a manual clock, the key-code table, creation failures, and one real poll thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/engine_fixture.h"
#include "engine/input/Keyboard.h"
#include "engine/input/KeyboardAsync.h"
#include "engine/input/input_fixture.h"
#include "engine/system/LockSet.h"
#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/input.h"
#include "plat/keys.h"
#include "plat/process.h"
#include "plat/window.h"

namespace {

class KeyboardTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    engine_test::open_input_test_window("KeyboardTest");
    if (HasFatalFailure()) return;
    plat::set_debug_output_hook([this](const std::string& text) { debug += text; });
    keyboard_async = nullptr;
  }
  void TearDown() override {
    keyboard_async = nullptr;
    plat::set_clock(nullptr);
    plat::set_debug_output_hook({});
    plat::reset_window_system();
    plat::reset_input_devices();
    ShellTest::TearDown();
  }

  CLockSet locks;
  std::string debug;
  plat::VirtualClock clock{100000};
};

}  // namespace

TEST_F(KeyboardTest, WithoutThePollerTheSystemKeyStateAnswers) {
  CKeyboard keyboard(locks);
  EXPECT_FALSE(keyboard.use_async);
  EXPECT_FALSE(keyboard.uses_poller());
  keyboard.begin_frame();
  keyboard.end_frame();

  // Held over three frames: down every frame; pressed once.
  plat::input_key('G', true);
  EXPECT_TRUE(keyboard.was_key_pressed('G'));
  EXPECT_FALSE(keyboard.was_key_pressed('G'));
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(keyboard.is_key_down('G'));
  plat::input_key('G', false);
  EXPECT_FALSE(keyboard.is_key_down('G'));

  // A press and release between two frames still counts, once.
  plat::input_key('G', true);
  plat::input_key('G', false);
  EXPECT_TRUE(keyboard.is_key_down('G'));
  EXPECT_FALSE(keyboard.is_key_down('G'));
  plat::input_key('G', true);
  plat::input_key('G', false);
  EXPECT_TRUE(keyboard.was_key_pressed('G'));
  EXPECT_FALSE(keyboard.was_key_pressed('G'));

  EXPECT_FALSE(keyboard.is_shift_down());
  plat::input_key(plat::VK_RSHIFT, true);
  EXPECT_TRUE(keyboard.is_shift_down());
  EXPECT_FALSE(keyboard.is_key_down(300));
}

TEST_F(KeyboardTest, KeyCodeTable) {
  struct {
    uint32_t vk;
    uint8_t code;
    bool warns;
  } rows[] = {
      {16, 54, false},  {17, 157, false}, {18, 184, false}, {160, 42, false}, {161, 54, false},
      {162, 29, false}, {163, 157, false}, {164, 56, false}, {165, 184, false}, {'A', 0x1E, false},
      {'Z', 0x2C, false}, {'0', 0x0B, false}, {'1', 0x02, false}, {13, 0x1C, false}, {27, 0x01, false},
      {32, 0x39, false}, {37, 0xCB, false}, {38, 0xC8, false}, {39, 0xCD, false}, {40, 0xD0, false},
      {33, 0xC9, false}, {34, 0xD1, false}, {35, 0xCF, false}, {36, 0xC7, false}, {45, 0xD2, false},
      {46, 0xD3, false}, {96, 0x52, false}, {104, 0x48, false}, {107, 0x4E, false}, {109, 0x4A, false},
      {111, 0xB5, false}, {112, 0x3B, false}, {121, 0x44, false}, {122, 0x57, false}, {123, 0x58, false},
      {144, 0x45, false},
      // Keys without a DirectInput key.
      {1, 255, false},  {4, 255, false},  {12, 255, false}, {19, 255, false}, {23, 255, false},
      {24, 255, false}, {30, 255, false}, {31, 255, false}, {41, 255, false}, {43, 255, false},
      {44, 255, false}, {47, 255, false}, {108, 255, false}, {127, 255, false}, {135, 255, false},
      // Codes the table does not know.
      {0, 255, true},   {186, 255, true}, {192, 255, true}, {219, 255, true}, {222, 255, true},
      {42, 255, true},  {300, 255, true},
  };
  for (const auto& row : rows) {
    debug.clear();
    EXPECT_EQ(CKeyboardAsync::vk_to_scan_code(row.vk), row.code) << row.vk;
    EXPECT_EQ(debug.find("Uknown key detected!") != std::string::npos, row.warns) << row.vk;
  }
}

TEST_F(KeyboardTest, PollerGivesPressedEventsEvery200MsWhileHeld) {
  plat::set_clock(&clock);
  CKeyboardAsync poller(locks, CKeyboardAsync::Polling::manual);
  EXPECT_FALSE(poller.has_thread());
  ASSERT_TRUE(poller.has_device());
  EXPECT_TRUE(poller.poll());  // not published yet: nothing happens
  keyboard_async = &poller;
  poller.resume();
  CKeyboard keyboard(locks);
  keyboard.use_async = true;
  ASSERT_TRUE(keyboard.uses_poller());

  // Polls every 33 ms for one second with a key held from the start.
  plat::input_key('H', true);
  std::vector<uint32_t> events;
  for (uint32_t t = 0; t <= 1000; t += 33) {
    clock.set_ms(100000 + t);
    ASSERT_TRUE(poller.poll());
    keyboard.begin_frame();
    EXPECT_TRUE(keyboard.is_key_down('H'));
    if (keyboard.was_key_pressed('H')) events.push_back(t);
    keyboard.end_frame();  // consumes the event
  }
  EXPECT_EQ(events, (std::vector<uint32_t>{0, 231, 462, 693, 924}));

  // Released and pressed again within 200 ms of the last event: no new event until 200 ms pass.
  plat::input_key('H', false);
  clock.set_ms(101000);
  poller.poll();
  EXPECT_FALSE(keyboard.is_key_down('H'));
  plat::input_key('H', true);
  clock.set_ms(101100);
  poller.poll();
  EXPECT_FALSE(keyboard.was_key_pressed('H'));
  clock.set_ms(101133);
  poller.poll();
  EXPECT_TRUE(keyboard.was_key_pressed('H'));

  // Shift through the poller: either key; "[" has no DirectInput key in the table.
  EXPECT_FALSE(keyboard.is_shift_down());
  plat::input_key(plat::VK_LSHIFT, true);
  poller.poll();
  EXPECT_TRUE(keyboard.is_shift_down());
  plat::input_key(plat::VK_OEM_4, true);
  poller.poll();
  debug.clear();
  EXPECT_FALSE(keyboard.is_key_down(219));
  EXPECT_NE(debug.find("Uknown key detected!"), std::string::npos);

  // Suspended, the device is unacquired and resume clears the state.
  poller.suspend();
  poller.resume();
  EXPECT_FALSE(keyboard.is_key_down('H'));
  poller.poll();
  EXPECT_TRUE(keyboard.is_key_down('H'));

  // The stop flag ends the loop; stop sleeps 133 ms.
  uint64_t before = clock.now_us();
  poller.stop();
  EXPECT_EQ(clock.now_us() - before, 133000u);
  EXPECT_FALSE(poller.poll());
  keyboard_async = nullptr;
}

TEST_F(KeyboardTest, CreationFailuresThrowTheirTexts) {
  plat::set_attached_input_devices(false, true);
  std::string thrown;
  try {
    CKeyboardAsync poller(locks, CKeyboardAsync::Polling::thread);
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_EQ(thrown, "Error: No keyboard found");

  plat::set_attached_input_devices(true, true);
  main_window = nullptr;      // the device cannot be set up...
  quit_prompt_shown = true;   // ...and the check, having reported it, returns
  thrown.clear();
  try {
    CKeyboardAsync poller(locks, CKeyboardAsync::Polling::manual);
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_EQ(thrown, "Could not initialize asynchronos keyboard object");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Direct Input Error");
  EXPECT_EQ(plat::live_input_device_count(), 0);
}

TEST_F(KeyboardTest, ARealPollThreadReadsKeysAndSuspendsWhileTheFrameHoldsTheLock) {
  auto poller = std::make_unique<CKeyboardAsync>(locks);
  ASSERT_TRUE(poller->has_thread());
  keyboard_async = poller.get();
  CKeyboard keyboard(locks);
  keyboard.use_async = true;
  poller->resume();

  plat::input_key('J', true);
  bool seen = false;
  for (int i = 0; i < 400 && !seen; ++i) {
    seen = keyboard.is_key_down('J');
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(seen);

  // The frame holds the keyboard lock while an error box suspends the poller.
  keyboard.begin_frame();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the thread now waits for the lock
  poller->suspend();
  keyboard.end_frame();
  plat::input_key('J', false);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_TRUE(keyboard.is_key_down('J'));  // suspended: not polled since
  poller->resume();
  plat::input_key('K', true);
  bool polled = false;
  for (int i = 0; i < 400 && !polled; ++i) {
    polled = keyboard.is_key_down('K');
    if (!polled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(polled);
  EXPECT_FALSE(keyboard.is_key_down('J'));
  poller->suspend();  // as shutdown does: suspend, delete, then clear the pointer
  poller.reset();
  keyboard_async = nullptr;
  EXPECT_EQ(plat::live_input_device_count(), 0);
}
