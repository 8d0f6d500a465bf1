/*
 * Checks the window layer's calls against the headless backend, so no display is needed. Each test
 * starts from the reset window system the fixture sets up; most then call make_window, which
 * registers a class on record_proc, shows one window and clears the log. From there a test drives
 * the window through API calls or through input_* functions that stand for events of the real
 * window. Results are read in three places: the window state, the message log through ids(), has()
 * and log(), and headless_record() for what reached the backend. The log is shared, so a test
 * clears it before a step whose exact message order matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "plat/cp1251.h"
#include "window_test_util.h"

using namespace plat;
using wtest::has;
using wtest::ids;
using wtest::log;

namespace {

class Windows : public wtest::WindowFixture {};

// Answers WM_CREATE with -1, which makes CreateWindow return null. It does not write to the log,
// unlike record_proc.
LRESULT refuse_create(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) return -1;
  return DefWindowProc(h, m, w, l);
}

}  // namespace

TEST_F(Windows, MessageIdsAreThePublishedNumbers) {
  struct {
    UINT id, value;
  } table[] = {{WM_CREATE, 0x01},      {WM_DESTROY, 0x02},       {WM_ACTIVATE, 0x06},
               {WM_SETFOCUS, 0x07},    {WM_KILLFOCUS, 0x08},     {WM_PAINT, 0x0F},
               {WM_CLOSE, 0x10},       {WM_QUIT, 0x12},          {WM_ACTIVATEAPP, 0x1C},
               {WM_WINDOWPOSCHANGED, 0x47}, {WM_KEYDOWN, 0x100}, {WM_KEYUP, 0x101},
               {WM_CHAR, 0x102},       {WM_SYSKEYDOWN, 0x104},   {WM_COMMAND, 0x111},
               {WM_SYSCOMMAND, 0x112}, {WM_MOUSEMOVE, 0x200},    {WM_LBUTTONDOWN, 0x201},
               {WM_LBUTTONUP, 0x202},  {WM_LBUTTONDBLCLK, 0x203}, {WM_RBUTTONDOWN, 0x204},
               {WM_RBUTTONUP, 0x205},  {WM_RBUTTONDBLCLK, 0x206}, {WM_MBUTTONDOWN, 0x207},
               {WM_SIZING, 0x214},     {static_cast<UINT>(SC_SCREENSAVE), 0xF140},
               {static_cast<UINT>(SC_MONITORPOWER), 0xF170}, {VK_RETURN, 0x0D},
               {VK_ESCAPE, 0x1B},      {VK_CONTROL, 0x11},       {VK_F3, 0x72},
               {VK_F4, 0x73},          {VK_LEFT, 0x25},          {VK_NEXT, 0x22},
               {VK_ADD, 0x6B},         {VK_OEM_4, 0xDB},         {VK_OEM_6, 0xDD}};
  for (const auto& row : table) EXPECT_EQ(row.id, row.value);
}

TEST_F(Windows, RegisterClassRefusesDuplicatesAndIncompleteClasses) {
  WNDCLASS wc{};
  wc.lpfnWndProc = wtest::record_proc;
  wc.lpszClassName = "ORV";
  EXPECT_NE(RegisterClass(&wc), 0);
  EXPECT_EQ(RegisterClass(&wc), 0);
  wc.lpszClassName = "orv";  // class names ignore case
  EXPECT_EQ(RegisterClass(&wc), 0);
  wc.lpszClassName = "Other";
  // "Other" is a new name, so this refusal can come only from the missing window procedure and not
  // from a duplicate.
  wc.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(CreateWindow("Missing", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Windows, CreationSendsCreateAndARefusalDestroys) {
  WNDCLASS wc{};
  wc.lpfnWndProc = wtest::record_proc;
  wc.lpszClassName = "TestWnd";
  RegisterClass(&wc);
  // The style has no WS_VISIBLE, so the window exists unshown and creation sends just the two
  // messages, with no activation or focus.
  HWND h = CreateWindow("TestWnd", "T", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ids(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  EXPECT_FALSE(IsWindowVisible(h));

  wc.lpfnWndProc = refuse_create;
  wc.lpszClassName = "Refuses";
  RegisterClass(&wc);
  EXPECT_EQ(CreateWindow("Refuses", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Windows, ClientAreaFollowsTheStyle) {
  HWND h = make_window();
  RECT w{}, c{};
  ASSERT_TRUE(GetWindowRect(h, &w));
  ASSERT_TRUE(GetClientRect(h, &c));
  EXPECT_EQ(w.left, 100);
  EXPECT_EQ(w.right - w.left, 640);
  // The frame counts twice in each direction, but the caption only once, in the height. Both are
  // read from the metrics so that the expectations follow them.
  int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(c.right, 640 - 2 * frame);
  EXPECT_EQ(c.bottom, 480 - 2 * frame - caption);

  // The start-up's resize: outer = 640 + (window - client) gives a 640 x 480 client area.
  MoveWindow(h, 100, 50, 640 + (640 - c.right), 480 + (480 - c.bottom), 1);
  GetClientRect(h, &c);
  // With a frame of 3 the first client width is 634, so the move asks for 640 + 6 = 646, and 646 -
  // 2 * 3 leaves 640.
  EXPECT_EQ(c.right, 640);
  EXPECT_EQ(c.bottom, 480);
  POINT p{0, 0};
  ClientToScreen(h, &p);
  EXPECT_EQ(p.x, 100 + frame);
  EXPECT_EQ(p.y, 50 + frame + caption);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 0);

  RECT adj{0, 0, 640, 480};
  // The width is compared rather than the right edge alone, because the rectangle grows outwards
  // on both sides.
  AdjustWindowRect(&adj, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0);
  EXPECT_EQ(adj.right - adj.left, 640 + 2 * frame);

  // "Visible only": no frame at all; and back.
  SetWindowLong(h, GWL_STYLE, static_cast<intptr_t>(WS_VISIBLE));
  SetWindowLong(h, GWL_EXSTYLE, 0);
  GetClientRect(h, &c);
  GetWindowRect(h, &w);
  EXPECT_EQ(c.right, w.right - w.left);
  EXPECT_EQ(GetWindowLong(h, GWL_STYLE), static_cast<intptr_t>(WS_VISIBLE));
  EXPECT_TRUE(IsWindowVisible(h));
  // Visibility follows the style bit: writing a style without WS_VISIBLE hides the window with no
  // ShowWindow call.
  SetWindowLong(h, GWL_STYLE, static_cast<intptr_t>(WS_CAPTION));
  EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(Windows, SetWindowPosTopmostAndZOrder) {
  HWND a = make_window();
  // Reuses the class that make_window registered. The newest window goes on top, so b starts above
  // a, and the topmost call below has an order to change.
  HWND b = CreateWindow("TestWnd", "B", WS_CAPTION, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), b);
  ASSERT_TRUE(SetWindowPos(a, HWND_TOPMOST, 320, 240, 640, 480, SWP_NOACTIVATE));
  EXPECT_TRUE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  RECT r{};
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 320);
  // SetWindowPos takes a width and height, while GetWindowRect gives edges, hence 240 + 480 = 720
  // for the bottom.
  EXPECT_EQ(r.bottom, 240 + 480);
  EXPECT_TRUE(has(WM_WINDOWPOSCHANGED));
  EXPECT_TRUE(has(WM_MOVE));
  // A plain window brought to the top stays behind the topmost one.
  BringWindowToTop(b);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  EXPECT_EQ(GetNextWindow(a), b);
  // Not topmost any more, without moving, sizing, activating or redrawing.
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  EXPECT_FALSE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  GetWindowRect(a, &r);
  // The zeros passed for position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE, so
  // the left edge is still 320.
  EXPECT_EQ(r.left, 320);
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), a);
}

TEST_F(Windows, ShowingActivatesAndMinimisingDeactivates) {
  // Built by hand instead of with make_window, which would already have shown the window and
  // cleared the messages under test.
  WNDCLASS wc{};
  wc.lpfnWndProc = wtest::record_proc;
  wc.lpszClassName = "TestWnd";
  RegisterClass(&wc);
  HWND h = CreateWindow("TestWnd", "T", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  log().clear();
  // ShowWindow returns whether the window was visible before the call: false here, true for the
  // minimise below.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_EQ(ids(), (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
  // Entry 1 is WM_ACTIVATEAPP, whose wparam is 1 on gaining activation. In the minimise sequence
  // it is entry 3, with 0.
  EXPECT_EQ(log()[1].wparam, 1u);
  EXPECT_EQ(GetForegroundWindow(), h);
  EXPECT_EQ(GetFocus(), h);
  EXPECT_TRUE(headless_record().visible);

  log().clear();
  EXPECT_TRUE(ShowWindow(h, SW_MINIMIZE));
  EXPECT_TRUE(IsIconic(h));
  EXPECT_EQ(ids(), (std::vector<UINT>{WM_SIZE, WM_KILLFOCUS, WM_ACTIVATE, WM_ACTIVATEAPP}));
  EXPECT_EQ(log()[3].wparam, 0u);
  EXPECT_EQ(GetForegroundWindow(), nullptr);

  log().clear();
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_TRUE(has(WM_ACTIVATEAPP));
  EXPECT_EQ(GetForegroundWindow(), h);
  // Activating again changes nothing.
  log().clear();
  SetForegroundWindow(h);
  EXPECT_FALSE(has(WM_ACTIVATEAPP));
}

TEST_F(Windows, FocusEventsOfTheRealWindowActivateAndDeactivate) {
  HWND h = make_window();
  input_focus(false);
  // Losing focus runs the activation order backwards: focus goes first and the application last.
  // No WM_SIZE appears, since the window is not minimised.
  EXPECT_EQ(ids(), (std::vector<UINT>{WM_KILLFOCUS, WM_ACTIVATE, WM_ACTIVATEAPP}));
  log().clear();
  input_focus(false);  // twice: nothing
  EXPECT_TRUE(log().empty());
  input_focus(true);
  ASSERT_FALSE(log().empty());
  EXPECT_EQ(log()[0].msg, WM_ACTIVATEAPP);
  EXPECT_EQ(log()[0].wparam, 1u);
  EXPECT_EQ(GetForegroundWindow(), h);
}

TEST_F(Windows, DestroySendsDestroyDropsMessagesAndKeepsTheHandleDead) {
  HWND h = make_window();
  // Left in the queue on purpose, so that the empty count after DestroyWindow shows that pending
  // messages went with their window.
  PostMessage(h, WM_USER, 1, 2);
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_TRUE(has(WM_DESTROY));
  EXPECT_TRUE(has(WM_NCDESTROY));
  EXPECT_TRUE(has(WM_ACTIVATEAPP));  // it was the active window
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(queued_message_count(), 0);
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  HWND again = CreateWindow("TestWnd", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // A new window must not reuse the dead handle, or code still holding the old one would reach the
  // wrong window.
  EXPECT_NE(again, h);
  EXPECT_FALSE(headless_record().attached);
}

TEST_F(Windows, FindWindowByClassInThisProcess) {
  HWND h = make_window();
  EXPECT_EQ(FindWindow("TestWnd", nullptr), h);
  EXPECT_EQ(FindWindow("testwnd", nullptr), h);
  // When a title is given it must match as well as the class; make_window titles its window
  // "Test".
  EXPECT_EQ(FindWindow("TestWnd", "Test"), h);
  EXPECT_EQ(FindWindow("TestWnd", "Other"), nullptr);
  EXPECT_EQ(FindWindow("ORV", nullptr), nullptr);
  DestroyWindow(h);
  EXPECT_EQ(FindWindow("TestWnd", nullptr), nullptr);
}

TEST_F(Windows, PaintComesWhenNothingElseWaitsAndStopsOnceValidated) {
  HWND h = make_window();
  MSG m;
  // Shown: the whole window needs painting.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  RECT u{};
  EXPECT_TRUE(GetUpdateRect(h, &u, 0));
  // Not removed by PM_REMOVE: it comes again until the window is validated.
  PostMessage(h, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  DispatchMessage(&m);  // DefWindowProc validates
  EXPECT_FALSE(GetUpdateRect(h, nullptr, 0));
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));

  InvalidateRect(h, nullptr, 0);
  PAINTSTRUCT ps{};
  EXPECT_NE(BeginPaint(h, &ps), nullptr);
  // The null rectangle invalidated the whole client area, so the paint rectangle spans its width:
  // 640 - 2 * 3 = 634.
  EXPECT_EQ(ps.rcPaint.right, 634);
  EndPaint(h, &ps);
  EXPECT_FALSE(GetUpdateRect(h, nullptr, 0));
  input_expose();
  EXPECT_TRUE(GetUpdateRect(h, nullptr, 0));
}

TEST_F(Windows, TitleReachesTheBackendInUtf8) {
  HWND h = make_window();
  SetWindowText(h, plat::cp1251<"Корванф® VII">());
  EXPECT_EQ(headless_record().title_utf8, "Корванф® VII");
  char buf[8];
  // The title is 12 bytes in CP1251, one for each character. The 8-byte buffer takes 7 of them and
  // the terminator, and the return value counts the 7 copied.
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 7);
  EXPECT_EQ(std::strlen(buf), 7u);
}

TEST_F(Windows, CursorPositionClipAndVisibility) {
  HWND h = make_window();
  POINT o{0, 0};
  ClientToScreen(h, &o);
  // Mouse input arrives in client coordinates, while GetCursorPos reports screen coordinates, so
  // the client origin is added to the expected values.
  input_mouse_move(10, 20);
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, o.x + 10);
  EXPECT_EQ(p.y, o.y + 20);

  // Right and bottom are exclusive, so this one-pixel rectangle leaves (325, 245) as the only
  // position. Setting the clip moves the cursor there at once, and later moves from either side
  // are clamped back to it.
  RECT clip{325, 245, 326, 246};
  ClipCursor(&clip);
  EXPECT_TRUE(headless_record().cursor_clipped);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 325);
  EXPECT_EQ(p.y, 245);
  input_mouse_move(300, 300);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 325);
  SetCursorPos(0, 0);
  GetCursorPos(&p);
  EXPECT_EQ(p.y, 245);
  RECT got{};
  GetClipCursor(&got);
  EXPECT_EQ(got.right, 326);
  ClipCursor(nullptr);
  EXPECT_FALSE(headless_record().cursor_clipped);
  SetCursorPos(5, 6);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 5);

  // ShowCursor keeps a count that starts at 0, and the cursor is visible while the count is not
  // negative. Two hides therefore need two shows: at -1 it is still hidden.
  EXPECT_EQ(ShowCursor(0), -1);
  EXPECT_FALSE(headless_record().cursor_visible);
  EXPECT_EQ(ShowCursor(0), -2);
  EXPECT_EQ(ShowCursor(1), -1);
  EXPECT_FALSE(headless_record().cursor_visible);
  EXPECT_EQ(ShowCursor(1), 0);
  EXPECT_TRUE(headless_record().cursor_visible);
}

TEST_F(Windows, CursorsAndClassCursor) {
  HWND h = make_window();
  EXPECT_EQ(cursor_shape(LoadCursor(nullptr, IDC_WAIT)), CursorShape::wait);
  // A named cursor loads only after its resource is registered, so the same call gives null here
  // and a handle below.
  EXPECT_EQ(LoadCursor(nullptr, "Target"), nullptr);
  register_cursor_resource("Target", CursorShape::crosshair);
  HCURSOR target = LoadCursor(nullptr, "Target");
  ASSERT_NE(target, nullptr);
  // The class cursor is stored as an integer the size of a pointer, and changing it reaches the
  // backend's cursor shape without any mouse movement.
  SetClassLong(h, GCL_HCURSOR, reinterpret_cast<uintptr_t>(target));
  EXPECT_EQ(GetClassLong(h, GCL_HCURSOR), reinterpret_cast<uintptr_t>(target));
  EXPECT_EQ(headless_record().cursor_shape, CursorShape::crosshair);
}

TEST_F(Windows, TheDesktopIsSixteenBitOnOnePlane) {
  // A null window asks for the desktop's own context, which is released with the same null window.
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  ReleaseDC(nullptr, dc);
}
