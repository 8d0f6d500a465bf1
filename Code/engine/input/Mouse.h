// CMouse: the game's view of the pointer: the cursor shape (a Windows cursor, or a picture of the
// icons archive shown by the asynchronous mouse) and the pointer position.
//
// Owned by CGame (Game.h), which creates it with its lock set; the global `mouse` copies the
// pointer. The start-up calls init once the display is ready; the window procedure stores the
// positions of mouse messages (set_position); the frame composition calls draw_cursor and
// mark_drawn; the interface, spell targeting, item handling and level loading change the shape.
// Main thread only; the position is kept in atomics so that other threads may read it.
//
// Positions are 640 x 480 screen (or client) pixels, stored as read (a pointer outside the client
// area of a window gives negative or too large values); what draws a picture at them clamps.
//
// When the asynchronous mouse exists (`mouse_async`, MouseAsync.h) the mouse object takes the
// position from it and hands it every shape and hot spot; otherwise the Windows cursor is the
// cursor and the position comes from the system.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "plat/messages.h"
#include "plat/types.h"
#include "plat/window.h"

class CLockSet;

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
  // "MICON1" the arrow (resource "Arrow"), "MICON2" the target (resource "Target", sets
  // `targeting`), "MICON3" the wait cursor; any name not starting with "MICON"
  // (letter case aside) is a picture cursor. Ignored before init and without a name.
  void set_cursor(const char* name);
  // set_cursor with the current name again (after a display change).
  void restore_cursor();
  // Unless targeting ("MICON2"), shows the arrow (the held item's release; the party empties its
  // item on the pointer, clear_held_item in Party.h).
  void show_arrow_unless_targeting();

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

  // The held item's picture: the icons archive's texture `picture` (null or "" when nothing is
  // held, which frees the kept background) at the pointer, drawn into the open drawing buffer once
  // per frame after the 2D layer: a broken item (flag 0x2) in its red channel only, an identified
  // one (0x1) with index 0 transparent, any other in its green channel only. The pixels it covers
  // are kept first. Nothing is drawn right of 639 or below 479; negative positions draw at 0.
  void draw_held_item(const char* picture, uint32_t item_flags);
  // Copies the kept pixels back where they were taken (the start of the next frame's drawing).
  void restore_item_background();

  bool stale = false;
  bool targeting = false;  // the cursor is "MICON2" (the game object's targeting flag)
  bool updating = false;
  bool system_cursor = false;
  bool initialised = false;
  int32_t cursor_texture = -1;
  plat::HWND window = nullptr;
  char cursor_name[kCursorNameSize] = {};
  std::vector<uint16_t> held_background;   // the pixels under the held item's picture
  plat::RECT held_rect{};                  // where they were taken (right and bottom exclusive)
  std::atomic<int32_t> x{0};
  std::atomic<int32_t> y{0};

 private:
  void store(int32_t new_x, int32_t new_y);
  CLockSet& locks_;
};

extern CMouse* mouse;
