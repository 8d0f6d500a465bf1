// CMouseAsync: the asynchronous mouse. When the game renders through Direct3D on the add-on
// card's device (slot 1) the system cursor cannot be seen over the picture, so a thread of its
// own reads a DI_Mouse every 18 ms, draws a 32 x 32 cursor straight onto the front surface and
// queues button presses and double clicks, which the main thread hands to the picking and the
// interface once per frame (process_events).
//
// At most one exists, reached through `mouse_async` (null in every other rendering mode; every
// user tests it). The start-up creates it on that device and resumes it; the display brackets
// each flip with begin_present / end_present; message boxes and error reports, surface
// restoring, the loading screen, loss of focus, movies and shutdown suspend and resume it; the
// window procedure calls stop when the window goes away. All of that on the main thread.
//
// What a click does is the shell's business: it sets `dispatch` (one callback for the clicks, the
// double clicks, closing the popups on a release, and clearing the hover pick on suspension).
//
// Locking (the game's lock set, LockSet.h), in this order: the event section (the two lists),
// the cursor section (the front surface's cursor, the background surface; the display holds it
// from before a flip to after it), the device section (the DI_Mouse). The thread holds at most
// one at a time and waits for one by trying, parking meanwhile when asked to, so `suspend` (which
// takes all three, in order, while it parks the thread) never parks it inside a locked section.
// The main thread may take the cursor section while it holds the event section, never the other
// way round. `x`, `y` (and the few flags both threads touch) are atomics read without a lock.
//
// Polling::manual builds it without a thread: tests and headless scripted runs call update()
// themselves (scripted runs once per presented frame, so they stay repeatable).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "plat/surface.h"
#include "plat/thread.h"

class CLockSet;
class DI_Mouse;

// One queued press: where, and which button (1 left, 2 right, 4 middle).
struct MouseEvent {
  MouseEvent() = default;
  MouseEvent(int32_t at_x, int32_t at_y, uint32_t which) : x(at_x), y(at_y), button(which) {}
  MouseEvent(const MouseEvent&) = default;
  MouseEvent& operator=(const MouseEvent&) = default;
  virtual ~MouseEvent() = default;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t button = 0;
};

constexpr uint32_t MOUSE_LEFT = 1;
constexpr uint32_t MOUSE_RIGHT = 2;
constexpr uint32_t MOUSE_MIDDLE = 4;

// What the shell is asked to do.
enum class MouseAsyncCall {
  click,         // a queued press (the event)
  double_click,  // a queued double click (the event)
  close_popups,  // a left or right button was released: close the current dialog
  clear_pick,    // suspension: forget the hover pick
};

class CMouseAsync {
 public:
  enum class Polling { thread, manual };
  static constexpr uint32_t kPeriodMs = 18;
  static constexpr uint32_t kIdleMs = 51;         // no move for this long: idle
  static constexpr uint32_t kDoubleClickMs = 250;
  static constexpr size_t kMaxQueued = 128;       // a longer list is emptied before the next event
  static constexpr int kCursorSide = 32;
  static constexpr int kShownSide = 31;           // at most 31 x 31 of the picture shows

  // Makes the two 32 x 32 system-memory surfaces from `ddraw`, the thread (parked) and the
  // DI_Mouse, in that order. Throws "Could not initialize CMouseAsync object" when one fails (the
  // device's own "Error: No mouse found" passes through).
  CMouseAsync(plat::DirectDraw* ddraw, CLockSet& locks, Polling polling = Polling::thread);
  // Stops and joins the thread, deletes the device, takes the topmost state off the main window
  // (back at "window X", "window Y", 640 x 480) and frees the lists.
  virtual ~CMouseAsync();
  CMouseAsync(const CMouseAsync&) = delete;
  CMouseAsync& operator=(const CMouseAsync&) = delete;

  // Under the device section: a new DI_Mouse (at the position the pointer had); then the cursor is
  // confined and the thread runs; the background is forgotten.
  void resume();
  // Clears the hover pick; then, holding the event, cursor and device sections, parks the thread
  // and deletes the DI_Mouse. Without a device: a debug warning and nothing.
  void suspend();
  // Sets the stop flag and sleeps 118 ms so the thread sees it and ends.
  void stop();
  // The main window topmost at 320, 240 (640 x 480) and the system cursor held at one pixel of
  // it; a failure is reported as "Could not clip cursor to screen!" and play goes on.
  void confine_cursor();

  // Under the cursor section: the icons archive's picture `name` becomes the cursor (its top-left
  // 32 x 32, colour 0 transparent). False when it cannot be loaded (the cursor is then empty).
  bool set_cursor_image(const char* name);
  void set_hot_spot(float hx, float hy);

  // One turn of the thread's loop without its sleep; false once the stop flag is set.
  bool update();
  // Reads the device and the buttons; 0, 0 (with a debug warning) without a device.
  void update_mouse_data(int32_t* out_x, int32_t* out_y);
  // Button bits: bit 0 left, bit 1 right, bit 2 middle.
  void update_buttons(uint32_t bits);
  // The cursor with its top-left corner at (dx, dy); false when the front surface is missing or
  // lost.
  bool draw(int32_t dx, int32_t dy);

  // The display's flip: begin takes the cursor section (held until end) and forgets the
  // background; end saves the new front under the cursor (and draws it when idle without
  // always_draw), then leaves the section.
  void begin_present();
  void end_present();

  // Main thread, once per frame: every queued click, then every double click, to `dispatch`;
  // `clear` empties both lists; a release since then closes the popups.
  void process_events(bool clear);
  void clear_events();
  // The card game's read (under the event section): the position, the queued presses in order
  // (bit 0 left, bit 1 right), which are then forgotten, and whether the pointer moved lately.
  void take_card_input(int32_t* out_x, int32_t* out_y, std::vector<uint32_t>* presses, bool* moving);

  // The card game draws its own frames with the cursor always shown; it keeps the flag it found.
  bool always_draw() const { return (flags.load() & 1u) != 0; }
  void set_always_draw(bool on);

  bool has_device() const { return device_ != nullptr; }
  bool has_thread() const { return thread_ != nullptr; }
  plat::DirectDrawSurface* cursor_surface() const { return cursor_; }
  plat::DirectDrawSurface* background_surface() const { return background_; }
  size_t queued_clicks();
  size_t queued_double_clicks();

  // The shell's handling of the events (see MouseAsyncCall); unset: the events are dropped.
  std::function<void(MouseAsyncCall, const MouseEvent&)> dispatch;
  // The surface the cursor goes on; unset: the display's front surface.
  std::function<plat::DirectDrawSurface*()> front_surface;

  std::atomic<int32_t> x{0};
  std::atomic<int32_t> y{0};
  int32_t drawn_x = 0, drawn_y = 0;
  std::atomic<int32_t> hot_x{0}, hot_y{0};
  plat::RECT saved_rect{};           // {0, 0, width, height} of the saved background
  int32_t saved_x = 0, saved_y = 0;  // where on the front it was saved
  uint32_t last_move_time = 0xFFFFFFFFu;
  int32_t last_x = 0, last_y = 0;
  uint32_t press_time[3] = {};
  bool pressed_before[3] = {};
  bool background_saved = false;
  std::atomic<bool> idle{false};
  bool down[3] = {}, changed[3] = {}, released[3] = {};
  std::atomic<bool> close_popups{false};
  bool always_draw_saved = true;
  std::atomic<uint32_t> flags{1};  // bit 0 always_draw
  std::atomic<uint8_t> stop_flag{0};
  // Suspensions, and resumptions of a suspended mouse (a scripted run reports them at its end).
  uint32_t suspensions = 0, resumptions = 0;

 private:
  plat::DirectDrawSurface* front() const;
  bool enter(plat::CriticalSection& section);
  void leave(plat::CriticalSection& section) { section.Leave(); }
  void save_under(plat::DirectDrawSurface* front, int32_t dx, int32_t dy);
  void queue_events(int32_t px, int32_t py, uint32_t now);

  CLockSet& locks_;
  plat::DirectDraw* ddraw_ = nullptr;
  plat::DirectDrawSurface* cursor_ = nullptr;
  plat::DirectDrawSurface* background_ = nullptr;
  std::unique_ptr<plat::Thread> thread_;
  DI_Mouse* device_ = nullptr;
  std::vector<MouseEvent> clicks_;
  std::vector<MouseEvent> double_clicks_;
  bool reporting_clip_failure_ = false;
};

extern CMouseAsync* mouse_async;
