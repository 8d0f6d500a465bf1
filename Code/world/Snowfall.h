// The snowfall overlay: `snowfall`, 1000 white flakes drifting down over the outdoor 3D view.
//
// Owned by the 3D world. Entering an outdoor map switches the snow off and scatters the flakes
// (reset); an event command switches it on or off (kind); the outdoor view calls update after its
// scene every drawn frame; the party's turns outdoors shift the flakes sideways (shift) so that
// the snow seems fixed in the world.
//
// Flakes 0..699 are single pixels, 700..949 squares of 2 x 2, 950..999 squares of 4 x 4, placed
// in screen pixels inside the 3D view rectangle (view_settings, inclusive, kept on the screen; the
// scatter takes the viewport's rectangle, which the view set-up makes the same) and moved by small steps of the runtime-compatible random generator. They are written
// as 0xFFFF (white in both 16-bit formats) straight into the display's frame buffer, each pixel
// cut to the view rectangle.
//
// Main thread only.
#pragma once
#include <cstdint>

struct Snowflake {
  int16_t x, y;
};

class CSnowfall {
 public:
  static constexpr int kFlakes = 1000;
  static constexpr int kSingles = 700;      // flakes 0..699
  static constexpr int kSmallSquares = 250;  // flakes 700..949, 2 x 2
  static constexpr int kLargeSquares = 50;   // flakes 950..999, 4 x 4
  static constexpr uint16_t kWhite = 0xFFFF;
  static constexpr int32_t kSnowing = 1;

  // Scatters the flakes over the view.
  void reset();
  // While it snows: moves the flakes and draws them (draw).
  void update();
  // Moves every flake one step and draws it into the display's frame buffer (when one is open).
  void draw();
  // While it snows: moves every flake sideways by delta, wrapping at the view's edges; 1 when it
  // shifted, else 0.
  int shift(int16_t delta);

  Snowflake flakes[kFlakes] = {};
  int32_t kind = 0;  // 1: snowing; anything else: no snow
};

extern CSnowfall snowfall;
