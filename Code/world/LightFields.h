// The fields every stored light record shares (position, radius, colour, type), set one way for
// the mobile and the stationary light stacks.
#pragma once
#include <cstdint>

template <typename Light>
void set_light_fields(Light& l, int32_t x, int32_t y, int32_t z, int32_t radius, int32_t red, int32_t green,
                      int32_t blue, int32_t type) {
  l.x = static_cast<int16_t>(x);
  l.y = static_cast<int16_t>(y);
  l.z = static_cast<int16_t>(z);
  l.radius = static_cast<int16_t>(radius);
  l.red = static_cast<uint8_t>(red);
  l.green = static_cast<uint8_t>(green);
  l.blue = static_cast<uint8_t>(blue);
  l.type = static_cast<uint8_t>(type);
}
