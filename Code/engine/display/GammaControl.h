// The gamma control: the brightness of the whole display through the primary surface's gamma
// ramp, in both paths.
//
// Owned by the game object (CGame creates it as the last of its parts and attaches it to the
// display's primary surface when the game starts); start-up, the full-screen/window toggle and
// the options screen call set_gamma with 0.1 x "GammaPos" + 0.6. Nothing happens on Windows NT.
// Main thread only.
#pragma once
#include <cstdint>

#include "plat/surface.h"

class CGammaControl {
 public:
  static constexpr float kMinGamma = 0.1f;
  static constexpr float kMaxGamma = 2.8f;

  CGammaControl() = default;
  virtual ~CGammaControl();
  CGammaControl(const CGammaControl&) = delete;
  CGammaControl& operator=(const CGammaControl&) = delete;

  // (is_supported and set_gamma are virtual so that a test can stand in for the display.)
  // False on Windows NT; else whether the display's DirectDraw object reports gamma control of
  // the primary surface.
  virtual bool is_supported();
  // Remembers the surface; when supported takes its gamma control, reads the ramp and estimates
  // the gamma from it.
  void attach(plat::DirectDrawSurface* surface);
  // Without a gamma control only a warning to the debugger output.
  void read_ramp(plat::DDGAMMARAMP* ramp);
  void write_ramp(const plat::DDGAMMARAMP* ramp);
  static float estimate_gamma(const plat::DDGAMMARAMP& ramp);
  void build_ramp(plat::DDGAMMARAMP* ramp) const;
  // Attaches to the display's primary surface again, clamps the value to 0.1..2.8, builds and
  // writes the ramp.
  virtual void set_gamma(float value);

  plat::DirectDrawSurface* surface = nullptr;
  plat::DirectDrawGammaControl* gamma_interface = nullptr;
  plat::DDGAMMARAMP initial_ramp{};
  plat::DDGAMMARAMP ramp{};
  float gamma = 1.0f;
};

// The game object's gamma control while it exists (null otherwise): the video options set it.
extern CGammaControl* display_gamma;
