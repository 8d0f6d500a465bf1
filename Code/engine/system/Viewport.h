// The viewport: the rectangle of the screen in which the 3D view is drawn, its clip rectangle,
// centre and horizon. Owns `viewport`; the game loop and the options set it, the renderers,
// picking, particles, the mouse and the 2D layer read it.
#pragma once
#include <cstdint>

class CViewport {
 public:
  constexpr CViewport() = default;

  // Corners are inclusive and may come in either order.
  void set_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // 16.16 fraction of the height at which the horizon lies above the bottom edge (software path).
  void set_horizon(int32_t fraction);
  // The clip rectangle becomes the intersection of the given one with the corners.
  void set_clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  int32_t x1 = 0, y1 = 0, x2 = 639, y2 = 479;
  int32_t clip_x1 = 0, clip_y1 = 0, clip_x2 = 639, clip_y2 = 479;
  int32_t width = 640, height = 480;
  int32_t centre_x = 319, centre_y = 239;
  int32_t horizon = 0x8000;
  // Whether the 3D view is drawn by the hardware path: then the centre is the middle of the
  // rectangle and the horizon fraction is not used. The display sets it when it picks its path,
  // before the view is set.
  bool hardware_path = false;
};

extern CViewport viewport;

// The 3D view's corners as the ini file gives them (the viewport is made from them).
struct ViewSettings {
  int32_t x1 = 8, y1 = 8, x2 = 468, y2 = 351;
};
extern ViewSettings view_settings;
// The view's horizon fraction (0.55 after start-up).
extern float view_horizon;

