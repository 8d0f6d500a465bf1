#include "world/MobileLightStack.h"

#include "engine/Errors.h"

MobileLightStack mobile_lights;

bool MobileLightStack::add(int32_t x, int32_t y, int32_t z, int32_t sector, int32_t radius, int32_t red,
                           int32_t green, int32_t blue, int32_t type) {
  if (count_ >= kCapacity) {
    CDebugWarning::report("Too many mobile lights!", __FILE__, __LINE__);
    return false;
  }
  MobileLight& l = lights_[count_];
  l.x = static_cast<int16_t>(x);
  l.y = static_cast<int16_t>(y);
  l.z = static_cast<int16_t>(z);
  l.radius = static_cast<int16_t>(radius);
  l.red = static_cast<uint8_t>(red);
  l.green = static_cast<uint8_t>(green);
  l.blue = static_cast<uint8_t>(blue);
  l.type = static_cast<uint8_t>(type);
  l.radius_sign = static_cast<int16_t>(l.radius >= 0 ? 31 : -31);
  l.sector = static_cast<int16_t>(sector);
  l.radius_squared32 = static_cast<int16_t>((int32_t{l.radius} * l.radius) >> 5);
  ++count_;
  return true;
}
