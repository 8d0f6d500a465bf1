// The message queue, retrieval, dispatch and the default window procedure.
#include <deque>
#include <mutex>

#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/keys.h"
#include "plat/messages.h"
#include "plat/script.h"
#include "plat/window.h"
#include "window_internal.h"

namespace plat {

namespace {

// Queues window messages and hands them out in the manner of the Win32 message loop. Input and
// posted messages enter the deque; PeekMessage first pumps the backend and any script, then looks
// for a queued message, then a pending quit, then a window that needs painting. GetMessage repeats
// this with WaitMessage until something matches, and DispatchMessage calls the window's procedure.
// SendMessage calls the procedure directly and bypasses the queue. Quit is a flag beside the
// deque, and paint messages are made on demand.
struct Queue {
  std::mutex mutex;
  std::deque<MSG> messages;
  bool quit = false;
  int quit_code = 0;
  DWORD last_time = 0;
  POINT last_pos{0, 0};
};

Queue& queue() {
  static Queue q;
  return q;
}

MSG make_msg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wparam;
  m.lParam = lparam;
  m.time = GetTickCount();
  GetCursorPos(&m.pt);
  return m;
}

// Two zeros mean no filter; otherwise both ends are included.
bool in_range(UINT message, UINT min, UINT max) {
  if (min == 0 && max == 0) return true;
  return message >= min && message <= max;
}

// Set while pump_all runs. A window procedure called from the pump may peek for messages itself,
// and the nested pump then returns at once.
bool pumping = false;

bool anything_waiting() {
  {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    if (!q.messages.empty() || q.quit) return true;
  }
  return detail::window_needing_paint(nullptr) != nullptr;
}

}  // namespace

namespace detail {

void post_input(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!live(hwnd)) return;
  Queue& q = queue();
  // Built before the lock is taken, so the clock and cursor queries run without it.
  MSG m = make_msg(hwnd, message, wparam, lparam);
  std::lock_guard lock(q.mutex);
  // Only the newest entry is merged: move, move becomes one move, but move, click, move stays
  // three, so a click keeps its place between positions.
  if (message == WM_MOUSEMOVE && !q.messages.empty() && q.messages.back().message == WM_MOUSEMOVE &&
      q.messages.back().hwnd == hwnd) {
    q.messages.back() = m;
    return;
  }
  q.messages.push_back(m);
}

void drop_messages_for(HWND hwnd) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  std::erase_if(q.messages, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void pump_all() {
  if (pumping) return;
  pumping = true;
  init_scripted_run();
  backend().pump_events();
  // Follows the backend's events and precedes the script's step, which therefore acts after both.
  flush_pending_present();
  if (ScriptRunner* run = scripted_run()) run->step();
  instance_poll();
  pumping = false;
}

}  // namespace detail

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  if (!msg) return 0;
  detail::pump_all();
  Queue& q = queue();
  {
    std::lock_guard lock(q.mutex);
    for (auto it = q.messages.begin(); it != q.messages.end();) {
      // Messages of dead windows are erased on the way, even without PM_REMOVE and whatever the
      // filter.
      if (it->hwnd && !detail::live(it->hwnd)) {
        it = q.messages.erase(it);
        continue;
      }
      if ((hwnd && it->hwnd != hwnd) || !in_range(it->message, min, max)) {
        ++it;
        continue;
      }
      *msg = *it;
      if (remove & PM_REMOVE) q.messages.erase(it);
      q.last_time = msg->time;
      q.last_pos = msg->pt;
      return 1;
    }
    // Reached only when no queued message matches, so messages posted before the quit are still
    // delivered. Without PM_REMOVE the flag stays set.
    if (q.quit && in_range(WM_QUIT, min, max)) {
      *msg = make_msg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0);
      if (remove & PM_REMOVE) q.quit = false;
      return 1;
    }
  }
  if (in_range(WM_PAINT, min, max)) {
    // Never stored in the queue, so PM_REMOVE has no effect on it: the same window is offered
    // again for as long as it needs painting.
    if (HWND paint = detail::window_needing_paint(hwnd)) {
      *msg = make_msg(paint, WM_PAINT, 0, 0);
      return 1;
    }
  }
  return 0;
}

BOOL WaitMessage() {
  for (;;) {
    detail::pump_all();
    if (anything_waiting()) return 1;
    ScriptRunner* run = scripted_run();
    if (run) run->idle();
    // The headless case may return with nothing waiting; GetMessage copes because it peeks again
    // in its loop.
    if (std::string(backend_name()) == "headless") {
      // Nothing else can bring input: let time pass and return.
      Sleep(10);
      return 1;
    }
    // The wait is bounded so that the loop comes back to pump and to step the script.
    backend().wait_events(10);
  }
}

// Gives -1 for a null msg, 0 for WM_QUIT and 1 for anything else, so a loop that tests only for
// non-zero would also run on -1.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) return -1;
  while (!PeekMessage(msg, hwnd, min, max, PM_REMOVE)) WaitMessage();
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return 0;
  WPARAM c = msg->wParam;
  // Only these four keys produce a WM_CHAR; their VK codes equal their character codes.
  if (c != VK_BACK && c != VK_TAB && c != VK_RETURN && c != VK_ESCAPE) return 0;
  Queue& q = queue();
  MSG m = *msg;
  m.message = WM_CHAR;
  std::lock_guard lock(q.mutex);
  // Placed at the front so that the character follows its key press before anything already
  // queued.
  q.messages.push_front(m);
  return 1;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  Window* w = detail::live(msg->hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = detail::live(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, message, wparam, lparam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // A null window is allowed: the message is queued and can be peeked, but DispatchMessage ignores
  // it.
  if (hwnd && !IsWindow(hwnd)) return 0;
  if (hwnd && !detail::live(hwnd)) return 0;  // a stand-in for another process's window
  Queue& q = queue();
  MSG m = make_msg(hwnd, message, wparam, lparam);
  std::lock_guard lock(q.mutex);
  q.messages.push_back(m);
  return 1;
}

void PostQuitMessage(int code) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.quit = true;
  q.quit_code = code;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      return 1;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are reserved by the system, so 0xF063 still counts as SC_CLOSE, 0xF060.
      switch (wparam & 0xFFF0) {
        case SC_CLOSE:
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 says that Alt was held. The close then runs through WM_SYSCOMMAND and WM_CLOSE, so
      // the window's procedure can intervene at each stage.
      if (wparam == VK_F4 && (lparam & (1 << 29))) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair marks the window as painted; without it PeekMessage would offer WM_PAINT
      // again and again.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      if (!pos) return 0;
      RECT c{};
      GetClientRect(hwnd, &c);
      POINT o{0, 0};
      ClientToScreen(hwnd, &o);
      // WM_MOVE and WM_SIZE come from here, so a procedure that handles WM_WINDOWPOSCHANGED
      // without passing it on receives neither.
      if (!(pos->flags & SWP_NOMOVE)) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
      if (!(pos->flags & SWP_NOSIZE))
        SendMessage(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED,
                    MAKELPARAM(c.right, c.bottom));
      return 0;
    }
    default:
      return 0;
  }
}

// Tells the time of the last queued message peeked; quit and paint messages do not update it.
DWORD GetMessageTime() { return queue().last_time; }

DWORD GetMessagePos() {
  POINT p = queue().last_pos;
  return static_cast<DWORD>(MAKELPARAM(p.x, p.y));
}

void clear_message_queue() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.messages.clear();
  q.quit = false;
  q.quit_code = 0;
}

// A pending quit and windows that need painting are not counted.
int queued_message_count() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return static_cast<int>(q.messages.size());
}

}  // namespace plat
