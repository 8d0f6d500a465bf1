#include "world/StationaryLightStack.h"

#include "engine/system/Errors.h"
#include "world/LightFields.h"

StationaryLightStack stationary_lights;

bool StationaryLightStack::add(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t red, int32_t green,
                               int32_t blue, int32_t type) {
  if (count_ >= kCapacity) {
    CDebugWarning::report("Too many stationary lights!", __FILE__, __LINE__);
    return false;
  }
  StationaryLight& l = lights_[count_];
  set_light_fields(l, x, y, z, radius, red, green, blue, type);
  ++count_;
  return true;
}
