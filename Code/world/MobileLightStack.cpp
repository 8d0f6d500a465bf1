/*
 * Appends each light to a fixed array and derives two radius values; a full array is left
 * unchanged.
 */
#include "world/MobileLightStack.h"

#include "engine/system/Errors.h"
#include "world/LightFields.h"

MobileLightStack mobile_lights;

bool MobileLightStack::add(int32_t x, int32_t y, int32_t z, int32_t sector, int32_t radius, int32_t red,
                           int32_t green, int32_t blue, int32_t type) {
  if (count_ >= kCapacity) {
    CDebugWarning::report("Too many mobile lights!", __FILE__, __LINE__);
    return false;
  }
  MobileLight& l = lights_[count_];
  set_light_fields(l, x, y, z, radius, red, green, blue, type);
  l.radius_sign = static_cast<int16_t>(l.radius >= 0 ? 31 : -31);
  l.sector = static_cast<int16_t>(sector);
  // Uses the radius already stored by set_light_fields: 256 gives 65536 >> 5 = 2048.
  l.radius_squared32 = static_cast<int16_t>((int32_t{l.radius} * l.radius) >> 5);
  ++count_;
  return true;
}
