// CMouse: the game's view of the pointer: the cursor shape (a Windows cursor, or a picture of the
// icons archive shown by the asynchronous mouse), the pointer position and the screen-to-view
// angles of a screen point.
//
// Owned by CGame (Game.h), which creates it with its lock set; the global `mouse` copies the
// pointer. The start-up calls init once the display is ready; the window procedure stores the
// positions of mouse messages (set_position); the frame composition calls draw_cursor and
// mark_drawn; the interface, spell targeting, item handling and level loading change the shape.
// Main thread only; the position is kept in atomics so that other threads may read it.
//
// Positions are 640 x 480 screen (or client) pixels, stored clamped to 0..639 and 0..479.
//
// When the asynchronous mouse exists it registers itself in `mouse_async_hooks`: the mouse object
// then takes the position from it and hands it every shape; otherwise the Windows cursor is the
// cursor and the position comes from the system.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "plat/messages.h"
#include "plat/types.h"

class CLockSet;

// The asynchronous mouse as the mouse object uses it; set while one exists, empty otherwise.
struct MouseAsyncHooks {
  // Its current position.
  std::function<void(int32_t* x, int32_t* y)> position;
  // Its cursor picture (the texture of that name in the icons archive); false when not loaded.
  std::function<bool(const char* name)> set_cursor_image;
  // Its hot spot.
  std::function<void(float x, float y)> set_hot_spot;
};
extern MouseAsyncHooks mouse_async_hooks;

class CMouse {
 public:
  static constexpr int kCursorNameSize = 20;  // up to 19 characters

  explicit CMouse(CLockSet& locks);
  ~CMouse();
  CMouse(const CMouse&) = delete;
  CMouse& operator=(const CMouse&) = delete;

  // Remembers the window, position 0, 0, then the shapes "MICON3", "MICON2", "MICON1" (the arrow
  // stays).
  void init(plat::HWND window);
  // "MICON1" the arrow (resource "Arrow"), "MICON2" the target (resource "Target", sets the game
  // object's targeting flag), "MICON3" the wait cursor; any name not starting with "MICON"
  // (letter case aside) is a picture cursor. Ignored before init and without a name.
  void set_cursor(const char* name);
  // set_cursor with the current name again (after a display change).
  void restore_cursor();
  // Empties the party's item on the pointer and, unless targeting ("MICON2"), shows the arrow.
  void clear_held_item();

  // Reads the position (the asynchronous mouse's, else the system pointer's, in the client area
  // when the game runs in a window).
  void update_position();
  plat::POINT get_position() const;
  void get_xy(int32_t* out_x, int32_t* out_y) const;
  void set_position(int32_t new_x, int32_t new_y);

  void set_stale(bool flag) { stale = flag; }
  void hide();
  // Once per frame: a stale picture cursor's position is read again; then it is current.
  void draw_cursor();
  // After the frame: the position must be read again before the next use.
  void mark_drawn() { stale = true; }

  // The yaw and pitch (2048ths of a turn) from the view's centre to a screen column or row:
  // atan2(offset from the viewport's centre, focal length) minus a quarter turn. The focal length
  // is the outdoor camera's on outdoor maps; indoors the 3D core's projection scale in the
  // hardware path, the indoor camera's focal length in the software path.
  int32_t screen_x_to_yaw_offset(int32_t screen_x) const;
  int32_t screen_y_to_pitch_offset(int32_t screen_y) const;

  bool stale = false;
  bool updating = false;
  bool system_cursor = false;
  bool initialised = false;
  int32_t cursor_texture = -1;
  plat::HWND window = nullptr;
  char cursor_name[kCursorNameSize] = {};
  std::atomic<int32_t> x{0};
  std::atomic<int32_t> y{0};

 private:
  void store(int32_t new_x, int32_t new_y);
  CLockSet& locks_;
};

extern CMouse* mouse;
