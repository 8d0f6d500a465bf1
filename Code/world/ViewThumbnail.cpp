/*
 * Redraws the 3D view and resizes it by picking one source pixel for each output pixel. The
 * capture draws first, then reads the picture from the locked back buffer on the hardware path, or
 * from the screen pixels between Begin2D and End2D otherwise. Both paths end in the same scaling
 * routine, which fills black when given no source.
 */
#include "world/ViewThumbnail.h"

#include <cstring>

#include "engine/display/Screen16.h"
#include "engine/system/Shell.h"
#include "engine/system/Viewport.h"
#include "world/IndoorCamera.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorShade.h"

LastDrawnView last_drawn_view;

void scale_view_thumbnail(const uint16_t* screen_pixels, int pitch, int width, int height, uint16_t* out) {
  if (!out || width < 1 || height < 1) return;
  if (!screen_pixels) {
    std::memset(out, 0, sizeof(uint16_t) * size_t(width) * size_t(height));
    return;
  }
  // Whole-number steps: trunc(x x 452 / w) is exact where a rounded factor 452 / w drifts.
  for (int y = 0; y < height; ++y) {
    // The product is 64-bit so large sizes cannot overflow it. With height 100, y = 99 gives 332 +
    // 8 = row 340; no height reads past row 343.
    const int row = int(int64_t{y} * kThumbnailSourceHeight / height) + kThumbnailSourceY;
    const uint16_t* source = screen_pixels + int64_t{row} * pitch;
    for (int x = 0; x < width; ++x) {
      const int column = int(int64_t{x} * kThumbnailSourceWidth / width) + kThumbnailSourceX;
      out[size_t(y) * size_t(width) + size_t(x)] = source[column];
    }
  }
}

namespace {

void draw_view_again() {
  screen.Begin3D(fog_for_3d_phase());
  if (map_kind == MAP_KIND_INDOOR)
    render_game_indoor_scene();
  else if (map_kind == MAP_KIND_OUTDOOR)
    render_outdoor_frame(true);
  screen.End3D();
}

// The source must hold the rows and columns the scaling reads.
bool big_enough(int pitch) {
  // That means a pitch of at least 460 pixels and at least 344 rows.
  return pitch >= kThumbnailSourceX + kThumbnailSourceWidth && screen.height >= kThumbnailSourceY + kThumbnailSourceHeight;
}

}  // namespace

uint16_t* capture_view_thumbnail(int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  uint16_t* out = new uint16_t[size_t(width) * size_t(height)];
  if (!screen.HasSurfaces()) {
    scale_view_thumbnail(nullptr, 0, width, height, out);
    return out;
  }
  draw_view_again();
  if (screen.D3Drend) {
    uint16_t* pixels = nullptr;
    int pitch = 0;
    // A failed lock still yields a black picture, and only a successful one is unlocked.
    const bool locked = screen.LockBackBuffer(&pixels, &pitch);
    scale_view_thumbnail(locked && big_enough(pitch) ? pixels : nullptr, pitch, width, height, out);
    if (locked) screen.UnlockBackBuffer();
  } else {
    screen.Begin2D();
    const bool readable = screen.pixels && big_enough(screen.pixels_pitch);
    scale_view_thumbnail(readable ? screen.pixels : nullptr, screen.pixels_pitch, width, height, out);
    screen.End2D();
  }
  return out;
}
