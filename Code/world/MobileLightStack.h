// The mobile light stack `mobile_lights`: point lights that move (the party's light, lights carried
// by actors and world objects). Emptied at the start of every indoor frame and after every outdoor
// frame, refilled by the scene preparation and the outdoor frame; read by every lighting routine
// (facet drawing, lightmaps, billboard light levels).
#pragma once
#include <cstdint>

struct MobileLight {
  int16_t x, y, z;
  int16_t radius;
  uint8_t red, green, blue;
  uint8_t type;
  int16_t radius_sign;       // 31 when the radius is 0 or more, -31 otherwise
  int16_t sector;
  int16_t radius_squared32;  // radius * radius / 32 (arithmetic shift)
};
static_assert(sizeof(MobileLight) == 18);

class MobileLightStack {
 public:
  static constexpr int kCapacity = 400;

  MobileLightStack() = default;
  virtual void clear() { count_ = 0; }
  virtual int32_t count() const { return count_; }
  virtual ~MobileLightStack() = default;

  // Stores a light (coordinates and radius truncated to 16 bits, colour and type to 8). False,
  // with "Too many mobile lights!" to the debugger output, when the stack is full.
  bool add(int32_t x, int32_t y, int32_t z, int32_t sector, int32_t radius, int32_t red, int32_t green,
           int32_t blue, int32_t type);

  const MobileLight& operator[](int i) const { return lights_[i]; }

 private:
  MobileLight lights_[kCapacity] = {};
  int32_t count_ = 0;
};

extern MobileLightStack mobile_lights;
