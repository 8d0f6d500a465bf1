/*
 * Feeds raw input events into the window layer and checks the Windows messages and key states
 * synthesised from them. A test usually makes a window, drains the messages its creation queued,
 * injects keys, text or mouse buttons, and then inspects what arrives in the queue. Key and click
 * state carries over from one event to the next, so the order of the injected events is part of
 * what is tested. Time comes from the fixture's clock, which moves when a test advances it.
 */
#include <gtest/gtest.h>

#include "plat/cp1251.h"
#include "window_test_util.h"

using namespace plat;

namespace {

class Synth : public wtest::WindowFixture {};

// The upper bits of a key message's lParam: 30 means the key was already down, 31 that it is being
// released, 24 marks an extended key and 29 that Alt is held.
constexpr uint32_t kPrev = 1u << 30;
constexpr uint32_t kUp = 1u << 31;
constexpr uint32_t kExt = 1u << 24;
constexpr uint32_t kAlt = 1u << 29;

}  // namespace

// The rows form one continuous session and cannot be reordered: whether a key counts as already
// down depends on the rows before it. The closing F4 rows, for instance, are plain key messages
// because Alt was released just before.
TEST_F(Synth, KeyMessagesCarryRepeatTransitionScanAndExtendedBits) {
  make_window();
  drain();
  struct Row {
    uint32_t vk;
    bool down;
    UINT msg;
    WPARAM wparam;
    uint32_t flags;  // bits 24..31 expected
    uint32_t scan;
  } table[] = {
      {'A', true, WM_KEYDOWN, 'A', 0, 0x1E},
      {'A', true, WM_KEYDOWN, 'A', kPrev, 0x1E},  // held: auto-repeat
      {'A', true, WM_KEYDOWN, 'A', kPrev, 0x1E},
      {'A', false, WM_KEYUP, 'A', kPrev | kUp, 0x1E},
      {'A', true, WM_KEYDOWN, 'A', 0, 0x1E},  // a fresh press
      {'A', false, WM_KEYUP, 'A', kPrev | kUp, 0x1E},
      {VK_LEFT, true, WM_KEYDOWN, VK_LEFT, kExt, 0x4B},
      {VK_LEFT, false, WM_KEYUP, VK_LEFT, kExt | kPrev | kUp, 0x4B},
      {VK_RETURN, true, WM_KEYDOWN, VK_RETURN, 0, 0x1C},
      {VK_RETURN, false, WM_KEYUP, VK_RETURN, kPrev | kUp, 0x1C},
      {VK_LCONTROL, true, WM_KEYDOWN, VK_CONTROL, 0, 0x1D},  // sided keys report the plain code
      {VK_LCONTROL, false, WM_KEYUP, VK_CONTROL, kPrev | kUp, 0x1D},
      {VK_RCONTROL, true, WM_KEYDOWN, VK_CONTROL, kExt, 0x1D},
      {VK_RCONTROL, false, WM_KEYUP, VK_CONTROL, kExt | kPrev | kUp, 0x1D},
      {VK_F10, true, WM_SYSKEYDOWN, VK_F10, 0, 0x44},
      {VK_F10, false, WM_SYSKEYUP, VK_F10, kPrev | kUp, 0x44},
      {VK_MENU, true, WM_SYSKEYDOWN, VK_MENU, kAlt, 0x38},
      {'X', true, WM_SYSKEYDOWN, 'X', kAlt, 0x2D},
      {'X', false, WM_SYSKEYUP, 'X', kAlt | kPrev | kUp, 0x2D},
      {VK_MENU, false, WM_SYSKEYUP, VK_MENU, kAlt | kPrev | kUp, 0x38},
      {VK_F4, true, WM_KEYDOWN, VK_F4, 0, 0x3E},
      {VK_F4, false, WM_KEYUP, VK_F4, kPrev | kUp, 0x3E},
  };
  int i = 0;
  for (const Row& r : table) {
    input_key(r.vk, r.down);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "row " << i;
    EXPECT_EQ(m.message, r.msg) << "row " << i;
    EXPECT_EQ(m.wParam, r.wparam) << "row " << i;
    // An unsigned value keeps bit 31 from acting as a sign in the shift and masks. A held A gives
    // 0x401E0001: previously down, scan code 0x1E, repeat count 1.
    auto l = static_cast<uint32_t>(m.lParam);
    EXPECT_EQ(l & 0xFFFF, 1u) << "row " << i;
    EXPECT_EQ((l >> 16) & 0xFF, r.scan) << "row " << i;
    EXPECT_EQ(l & 0xFF000000u, r.flags) << "row " << i;
    ++i;
  }
}

TEST_F(Synth, KeyStateFollowsTheInput) {
  make_window();
  EXPECT_EQ(GetAsyncKeyState('Q'), 0);
  input_key('Q', true);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('Q')), 0x8001u);  // down, pressed since last asked
  // Asking clears the low "pressed since" bit, while the high bit stays for as long as the key is
  // held.
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('Q')), 0x8000u);
  input_key('Q', false);
  EXPECT_EQ(GetAsyncKeyState('Q'), 0);
  // A press and release between two queries still shows as pressed.
  input_key('Q', true);
  input_key('Q', false);
  // Just the low bit: the key is up now, but it went down since the last query.
  EXPECT_EQ(GetAsyncKeyState('Q'), 1);
  EXPECT_EQ(GetAsyncKeyState('Q'), 0);
  // Sided Shift keys move the plain one too.
  input_key(VK_RSHIFT, true);
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  input_key(VK_LSHIFT, true);
  // The left key is still held, so letting go of the right one must not release the plain Shift
  // state.
  input_key(VK_RSHIFT, false);
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  input_key(VK_LSHIFT, false);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  // Codes outside the key table read as not pressed, both above and below the range.
  EXPECT_EQ(GetAsyncKeyState(300), 0);
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  // Mouse buttons have key states too.
  input_mouse_button(1, true, 5, 5);
  EXPECT_TRUE(GetAsyncKeyState(VK_RBUTTON) & 0x8000);
}

TEST_F(Synth, TypedTextArrivesAsCp1251Characters) {
  make_window();
  drain();
  struct Row {
    std::string_view text;
    // The expected codes are unsigned, so a byte such as 0xDF must not arrive sign-extended. The
    // input is already in cp1251, one byte for each character.
    std::vector<WPARAM> chars;
  } table[] = {
      {"a", {'a'}},
      {plat::cp1251_sv<"Яж">(), {0xDF, 0xE6}},
      {plat::cp1251_sv<"ё№">(), {0xB8, 0xB9}},
      {"\x08\x09\x0D\x1B", {}},  // control characters come from TranslateMessage, not from text
      {"^ [", {'^', ' ', '['}},
  };
  for (const Row& r : table) {
    input_text(r.text);
    std::vector<MSG> got = drain();
    // The size is checked first because the loop indexes both lists. For the control character row
    // it demands that nothing was posted.
    ASSERT_EQ(got.size(), r.chars.size()) << r.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].message, WM_CHAR);
      EXPECT_EQ(got[i].wParam, r.chars[i]);
    }
  }
}

TEST_F(Synth, MapVirtualKeyGivesScanCodesAndUnshiftedCharacters) {
  struct {
    // Keys without a character, such as F1 and the arrows, have 0 here. Letters give the capital
    // even though no Shift is involved.
    UINT vk, scan, ch;
  } table[] = {{'A', 0x1E, 'A'},  {'0', 0x0B, '0'},        {VK_SPACE, 0x39, ' '},
               {VK_RETURN, 0x1C, 13}, {VK_ESCAPE, 0x01, 27}, {VK_BACK, 0x0E, 8},
               {VK_TAB, 0x0F, 9},  {VK_OEM_4, 0x1A, '['},   {VK_OEM_7, 0x28, '\''},
               {VK_OEM_1, 0x27, ';'}, {VK_F1, 0x3B, 0},     {VK_UP, 0x48, 0}};
  for (const auto& r : table) {
    EXPECT_EQ(MapVirtualKey(r.vk, MAPVK_VK_TO_VSC), r.scan) << r.vk;
    EXPECT_EQ(MapVirtualKey(r.vk, MAPVK_VK_TO_CHAR), r.ch) << r.vk;
  }
  EXPECT_EQ(MapVirtualKey(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
}

// Both limits are inclusive: 500 ms and two pixels on either axis still pair, while 501 ms or
// three pixels do not. The button must match and the window class must ask for double clicks.
TEST_F(Synth, DoubleClicksAreDecidedByTimeDistanceButtonAndClass) {
  struct Row {
    const char* what;
    UINT class_style;
    int button2;
    uint64_t delay_ms;
    int dx, dy;
    UINT second;
  } table[] = {
      {"quick, same place", CS_DBLCLKS, 0, 100, 0, 0, WM_LBUTTONDBLCLK},
      {"at the time limit", CS_DBLCLKS, 0, 500, 0, 0, WM_LBUTTONDBLCLK},
      {"too late", CS_DBLCLKS, 0, 501, 0, 0, WM_LBUTTONDOWN},
      {"two pixels away", CS_DBLCLKS, 0, 10, 2, -2, WM_LBUTTONDBLCLK},
      {"three pixels away", CS_DBLCLKS, 0, 10, 3, 0, WM_LBUTTONDOWN},
      {"three pixels down", CS_DBLCLKS, 0, 10, 0, 3, WM_LBUTTONDOWN},
      {"other button", CS_DBLCLKS, 1, 10, 0, 0, WM_RBUTTONDOWN},
      {"class without double clicks", 0, 0, 10, 0, 0, WM_LBUTTONDOWN},
  };
  for (const Row& r : table) {
    // Each row starts from a clean system, because the class style differs and a click left from
    // the previous row could pair with this one.
    reset_window_system();
    wtest::log().clear();
    make_window(r.class_style);
    drain();
    input_mouse_button(0, true, 100, 100);
    input_mouse_button(0, false, 100, 100);
    // The clock stood still during the first click, so this delay is also the time from press to
    // press.
    clock_.advance_ms(r.delay_ms);
    input_mouse_button(r.button2, true, 100 + r.dx, 100 + r.dy);
    std::vector<MSG> got = drain();
    // First press, its release and the second press; the second release is never sent.
    ASSERT_EQ(got.size(), 3u) << r.what;
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN) << r.what;
    EXPECT_EQ(got[1].message, WM_LBUTTONUP) << r.what;
    EXPECT_EQ(got[2].message, r.second) << r.what;
    EXPECT_EQ(GET_X_LPARAM(got[2].lParam), 100 + r.dx) << r.what;
  }
}

// A double click uses up the pair, so three quick clicks read as single, double, single. The
// default class of make_window has to accept double clicks for this to work.
TEST_F(Synth, ThirdQuickClickStartsAfreshAndForgettingPreventsPairs) {
  make_window();
  drain();
  for (int i = 0; i < 3; ++i) {
    input_mouse_button(1, true, 50, 50);
    input_mouse_button(1, false, 50, 50);
    clock_.advance_ms(100);
  }
  std::vector<MSG> got = drain();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].message, WM_RBUTTONDOWN);
  EXPECT_EQ(got[2].message, WM_RBUTTONDBLCLK);
  EXPECT_EQ(got[3].message, WM_RBUTTONUP);
  EXPECT_EQ(got[4].message, WM_RBUTTONDOWN);
  // The button bits describe the state after the event, so a press includes its own button and a
  // release does not.
  EXPECT_EQ(got[1].wParam, 0u);  // up: the button is no longer down
  EXPECT_EQ(got[0].wParam, MK_RBUTTON);

  // Well past the 500 ms limit, so the clicks above cannot affect the next ones.
  clock_.advance_ms(1000);
  input_mouse_button(0, true, 50, 50);
  input_mouse_button(0, false, 50, 50);
  // Without this call the next press, at the same time and place, would be a double click.
  input_forget_clicks();
  input_mouse_button(0, true, 50, 50);
  got = drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].message, WM_LBUTTONDOWN);
}

TEST_F(Synth, MouseMessagesCarryModifierBits) {
  make_window();
  drain();
  input_key(VK_SHIFT, true);
  input_key(VK_CONTROL, true);
  // Discards the two key messages, so that the mouse message is the only one left to count.
  drain();
  input_mouse_button(2, true, 7, 9);
  std::vector<MSG> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_MBUTTONDOWN);
  EXPECT_EQ(got[0].wParam, MK_MBUTTON | MK_SHIFT | MK_CONTROL);
  EXPECT_EQ(got[0].lParam, MAKELPARAM(7, 9));
}

TEST_F(Synth, MinimiseFromTheWindowManagerDeactivates) {
  HWND h = make_window();
  input_minimized(true);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  input_minimized(false);
  // The window is expected in the foreground again after both the restore and a focus event.
  input_focus(true);
  EXPECT_EQ(GetForegroundWindow(), h);
}
