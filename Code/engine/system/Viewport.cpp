// The 3D view rectangle.
#include "engine/system/Viewport.h"

#include <algorithm>
#include <utility>

constinit CViewport viewport;
ViewSettings view_settings;
float view_horizon = 0.55f;

void CViewport::set_rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  x1 = left;
  y1 = top;
  x2 = right;
  y2 = bottom;
  // 64-bit sums: the corners come from the ini file and may be anything.
  auto wide = [](int32_t v) { return static_cast<int64_t>(v); };
  // Both corners belong to the rectangle, hence the + 1: 8 to 468 is 461 wide.
  width = static_cast<int32_t>(wide(x2) - x1 + 1);
  height = static_cast<int32_t>(wide(y2) - y1 + 1);
  centre_x = static_cast<int32_t>((wide(x1) + x2) >> 1);
  // For rows 8 to 351 (height 344) and horizon 0x8000, the software path gives 351 - 172 = 179.
  if (hardware_path)
    centre_y = static_cast<int32_t>((wide(y1) + y2) >> 1);
  else
    centre_y = static_cast<int32_t>(y2 - ((wide(height) * horizon) >> 16));
  set_clip(x1, y1, x2, y2);
}

void CViewport::set_horizon(int32_t fraction) {
  horizon = fraction;
  // Going through set_rect also resets the clip rectangle to the full corners.
  set_rect(x1, y1, x2, y2);
}

void CViewport::set_clip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Rectangles that do not overlap leave a first corner beyond the second, which is an empty clip.
  clip_x1 = std::max(left, x1);
  clip_y1 = std::max(top, y1);
  clip_x2 = std::min(right, x2);
  clip_y2 = std::min(bottom, y2);
}
