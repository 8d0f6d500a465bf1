#include "creatures/WorldObject.h"

WorldObject world_objects[kMaxWorldObjects];
int32_t world_object_count = 0;

void WorldObject::reset() {
  item = Item{};
  reserved34 = 1;
  velocity_x = velocity_y = velocity_z = 0;
  yaw = 0;
  sound_slot = 0;
  flags = 0;
  kind = 0;
  description_index = 0;
  range_band = 0;
  attack_kind = 0;
  lifetime = 0;
  age = 0;
  spell_id = spell_level = spell_mastery = reserved84 = 0;
}
