/*
 * Stores lights in a fixed array filled from the front, with count_ marking the next free slot.
 * The game object's sources are copied in through the same add as other lights, so they share its
 * capacity limit.
 */
#include "world/StationaryLightStack.h"

#include <algorithm>

#include "engine/system/Errors.h"
#include "world/LightFields.h"
#include "world/PolyProjector.h"

StationaryLightStack stationary_lights;
SourceList* light_sources = nullptr;

void push_stationary_lights() {
  if (!light_sources) return;
  // Keeps a bad count from reading outside the entries.
  const int count = std::clamp(light_sources->count, 0, SourceList::kCapacity);
  // Clamped before the conversion: 300 becomes 255, not a wrapped byte.
  auto byte = [](float c) { return static_cast<int32_t>(std::clamp(c, 0.0f, 255.0f)); };
  for (int i = 0; i < count; ++i) {
    const SourceEntry& e = light_sources->entries[i];
    stationary_lights.add(static_cast<int32_t>(e.x), static_cast<int32_t>(e.y), static_cast<int32_t>(e.z),
                          static_cast<int32_t>(e.radius), byte(e.red), byte(e.green), byte(e.blue), 5);
  }
}

bool StationaryLightStack::add(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t red, int32_t green,
                               int32_t blue, int32_t type) {
  // A full stack keeps its lights and drops the new one.
  if (count_ >= kCapacity) {
    CDebugWarning::report("Too many stationary lights!", __FILE__, __LINE__);
    return false;
  }
  StationaryLight& l = lights_[count_];
  set_light_fields(l, x, y, z, radius, red, green, blue, type);
  ++count_;
  return true;
}
