/*
 * Tests of the window message queue: messages are posted or injected as input, taken out with
 * PeekMessage or GetMessage, and handed to the window procedure by DispatchMessage. The
 * procedure's calls show up in log(), which lets a test tell a message still waiting from one
 * delivered. Tests that count or order messages call drain() after making the window, so that
 * nothing left from its creation is in the way.
 */
#include <gtest/gtest.h>

#include <thread>

#include "window_test_util.h"

using namespace plat;
using wtest::has;
using wtest::ids;
using wtest::log;

namespace {

class Messages : public wtest::WindowFixture {};

}  // namespace

TEST_F(Messages, PeekWithoutRemoveLeavesTheMessage) {
  HWND h = make_window();
  drain();
  ASSERT_TRUE(PostMessage(h, WM_USER + 1, 7, 8));
  MSG m{};
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, 8);
  EXPECT_EQ(queued_message_count(), 1);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(queued_message_count(), 0);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, FiltersByWindowAndRangeKeepingOrder) {
  HWND h = make_window();
  HWND other = CreateWindow("TestWnd", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  drain();
  PostMessage(other, WM_USER, 1, 0);
  PostMessage(h, WM_KEYDOWN, 2, 0);
  PostMessage(h, WM_USER, 3, 0);
  PostMessage(nullptr, WM_USER + 5, 4, 0);  // a thread message
  MSG m{};
  // The window filter passes over the older message of the other window (1) and takes the first
  // one for h (2).
  ASSERT_TRUE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2u);
  // Equal bounds select a single message number. Two WM_USER messages wait, 1 and 3, and the older
  // one wins whichever window it belongs to.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, 4u);
}

TEST_F(Messages, SendCallsAtOncePostWaitsForDispatch) {
  HWND h = make_window();
  drain();
  log().clear();
  EXPECT_EQ(SendMessage(h, WM_USER, 1, 2), 0);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0].msg, WM_USER);
  log().clear();
  PostMessage(h, WM_USER, 3, 4);
  EXPECT_TRUE(log().empty());
  MSG m{};
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  // Taking a message out does not call the procedure; only the dispatch below does.
  EXPECT_TRUE(log().empty());
  DispatchMessage(&m);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0].wparam, 3u);
  EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
}

TEST_F(Messages, QuitComesAfterWaitingMessagesAndEndsGetMessage) {
  HWND h = make_window();
  drain();
  PostMessage(h, WM_USER, 0, 0);
  PostQuitMessage(5);
  MSG m{};
  // The quit is held back while posted messages wait, so the peek shows WM_USER although both are
  // pending.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, WM_USER);
  // The 0 is what ends a message loop. The quit carries the exit code 5 in wParam and is handed
  // out once: the peek below finds nothing.
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, PostFromAnotherThreadArrives) {
  HWND h = make_window();
  drain();
  std::thread t([] { PostMessage(nullptr, WM_APP, 9, 0); });
  // Joined before the peek, so the post has surely happened and the test needs no waiting.
  t.join();
  MSG m{};
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_APP);
  (void)h;
}

TEST_F(Messages, WaitMessageOnHeadlessLetsTenMillisecondsPass) {
  make_window();
  drain();
  DWORD before = GetTickCount();
  EXPECT_TRUE(WaitMessage());
  EXPECT_GE(GetTickCount() - before, 10u);
}

TEST_F(Messages, MouseMovesWaitingAtTheEndAreMerged) {
  make_window();
  drain();
  // A move replaces a move only if that is the last message waiting. Here (1,1) gives way to
  // (2,2), the button press ends that run, and (3,3) gives way to (4,5): five inputs, three
  // messages.
  input_mouse_move(1, 1);
  input_mouse_move(2, 2);
  input_mouse_button(0, true, 2, 2);
  input_mouse_move(3, 3);
  input_mouse_move(4, 5);
  std::vector<MSG> got = drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 2);
  EXPECT_EQ(got[1].message, WM_LBUTTONDOWN);
  EXPECT_EQ(got[2].message, WM_MOUSEMOVE);
  EXPECT_EQ(GET_Y_LPARAM(got[2].lParam), 5);
  EXPECT_EQ(got[2].wParam, MK_LBUTTON);
}

TEST_F(Messages, TranslateMessageQueuesControlCharactersFirst) {
  make_window();
  drain();
  struct {
    uint32_t vk;
    int ch;  // -1: no character
  } table[] = {{VK_BACK, 8}, {VK_TAB, 9}, {VK_RETURN, 13}, {VK_ESCAPE, 27}, {'A', -1}, {VK_F4, -1}};
  for (const auto& row : table) {
    input_key(row.vk, true);
    input_key(row.vk, false);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(TranslateMessage(&m) != 0, row.ch >= 0) << row.vk;
    // The character overtakes the key release that is already queued. Return gives key down, 13,
    // key up; the letter A gives key down, key up.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    if (row.ch >= 0) {
      EXPECT_EQ(m.message, WM_CHAR);
      EXPECT_EQ(m.wParam, static_cast<WPARAM>(row.ch));
      ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    }
    EXPECT_EQ(m.message, WM_KEYUP);
    drain();
  }
}

TEST_F(Messages, CloseChainsToDestroyThroughTheDefaultProcedure) {
  HWND h = make_window();
  drain();
  input_close();
  MSG m{};
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_CLOSE);
  DispatchMessage(&m);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(has(WM_DESTROY));

  HWND g = make_window();
  drain();
  // With Alt held, F4 arrives as a system key. Dispatching that message alone is enough: the
  // default procedure turns it into WM_SYSCOMMAND, then WM_CLOSE, then destroys the window.
  input_key(VK_MENU, true);
  input_key(VK_F4, true);
  std::vector<MSG> got = drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].message, WM_SYSKEYDOWN);
  DispatchMessage(&got[1]);
  EXPECT_FALSE(IsWindow(g));
  std::vector<UINT> seen = ids();
  EXPECT_NE(std::find(seen.begin(), seen.end(), WM_SYSCOMMAND), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), WM_CLOSE), seen.end());
}

TEST_F(Messages, SysCommandMinimiseAndRestore) {
  HWND h = make_window();
  DefWindowProc(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(h));
  DefWindowProc(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_EQ(DefWindowProc(h, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
  EXPECT_TRUE(IsWindow(h));
}
