// Small pictures of the game view: the saved game's preview and the game menu's picture for the
// options screens; and the party's camera of the last drawn view, where a save puts the party.
//
// Owned by the 3D world. Called by the interface (the game menu) and the saved games; the frame
// drawing records the view. Main thread.
#pragma once
#include <cstdint>

// The 3D view the thumbnails scale from: 452 x 336 pixels with its corner at screen pixel (8, 8).
constexpr int kThumbnailSourceX = 8;
constexpr int kThumbnailSourceY = 8;
constexpr int kThumbnailSourceWidth = 452;
constexpr int kThumbnailSourceHeight = 336;

// Draws the current level's view once more (indoor or outdoor by map_kind; nothing without a
// level) and returns a new array of width x height 16-bit pixels scaled from it: output pixel
// (x, y) is the screen pixel at column trunc(x x 452 / width) + 8 and row trunc(y x 336 / height)
// + 8. Black when the frame buffer cannot be read. The caller frees it with delete[]; null for a
// size below 1.
uint16_t* capture_view_thumbnail(int width, int height);
// The scaling step alone, from a screen image whose rows are `pitch` pixels apart (null: black).
void scale_view_thumbnail(const uint16_t* screen_pixels, int pitch, int width, int height, uint16_t* out);

// The party's camera when the view was last drawn: the frame drawing records it (and tests it to
// see whether the view changed); a save stores the party there; a new game sets it to the party's
// start.
struct LastDrawnView {
  int32_t x = 0, y = 0, z = 0, yaw = 0, pitch = 0, eye_level = 0;
};
extern LastDrawnView last_drawn_view;
