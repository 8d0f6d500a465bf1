// The stationary light stack `stationary_lights`: point lights that stay put for a while (glowing
// decorations added at level load, the game object's light sources, pushed by
// push_stationary_lights). Emptied when an indoor level
// is loaded and after every outdoor frame; read by every lighting routine.
#pragma once
#include <cstdint>

struct StationaryLight {
  int16_t x, y, z;
  int16_t radius;
  uint8_t red, green, blue;
  uint8_t type;
};
static_assert(sizeof(StationaryLight) == 12);

class StationaryLightStack {
 public:
  static constexpr int kCapacity = 400;

  StationaryLightStack() = default;
  virtual void clear() { count_ = 0; }
  virtual int32_t count() const { return count_; }
  virtual ~StationaryLightStack() = default;

  // Stores a light (truncated as the mobile stack does). False, with "Too many stationary
  // lights!" to the debugger output, when the stack is full.
  bool add(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t red, int32_t green, int32_t blue,
           int32_t type);

  const StationaryLight& operator[](int i) const { return lights_[i]; }

 private:
  StationaryLight lights_[kCapacity] = {};
  int32_t count_ = 0;
};

extern StationaryLightStack stationary_lights;

struct SourceList;
// The game object's light sources while it exists (null otherwise).
extern SourceList* light_sources;
// Every light source into the stationary stack as a light of type 5, its colour as three bytes
// (the outdoor frame does it after each frame has been lit).
void push_stationary_lights();
