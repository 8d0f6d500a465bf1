/*
 * Keeps the fixed pool of world objects and turns its live slots into billboards and lights each
 * frame. Creators fill a template, whose nonzero description row marks a used slot, and
 * create_world_object copies it into the first free slot and gives it a velocity. Removal just
 * zeroes that row, so loops go up to the high-water mark and skip free slots until compaction
 * packs them. A level load replaces the records, then derives kinds again from the items they
 * carry. The collectors run the spell effects first, since these decide whether an object's own
 * sprite is drawn at all.
 */
#include "creatures/WorldObject.h"

#include <cmath>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/TurnBased.h"
#include "engine/data/FrameTables.h"
#include "engine/data/SpriteArchive.h"
#include "engine/sound/Sound.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "party/DescriptionLists.h"
#include "party/ItemTable.h"
#include "plat/random.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorLevel.h"
#include "world/MobileLightStack.h"
#include "world/OutdoorRenderer.h"
#include "world/Terrain.h"
#include "world/seffects.h"

WorldObject world_objects[kMaxWorldObjects];
int32_t world_object_count = 0;

namespace {

// The first item kind whose world-object kind is `kind`, -1 when none.
int item_kind_lying_as(int kind) {
  // The lowest matching id wins when several item kinds share one world-object kind. The scan
  // stops at both the loaded count and the array size.
  for (int i = 0; i < item_table.count && i < ItemTable::kItems; ++i)
    if (item_table.items[i].sprite_index == kind) return i;
  return -1;
}

}  // namespace

void WorldObject::reset() {
  item = Item{};
  // One, not zero, because collect_object multiplies the frame's light radius by this field; zero
  // would put the object's light out.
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

// An unlisted kind yields row 0, which create_world_object refuses, so such an object never takes
// a slot.
int object_description_row(int kind) {
  const int row = object_descriptions.index_of(kind);
  return row > 0 ? row : 0;
}

// Angles run 2048 to the turn. The pitch splits the distance into a level part and a rise, and the
// yaw then turns the level part: distance 100 at pitch 256 (45 degrees) and yaw 0 adds about 70 to
// x and to z. The start point is passed by value, so the outputs may be the same variables, as
// create_world_object does.
void point_along_direction(int32_t distance, int yaw, int pitch, int32_t x, int32_t y, int32_t z, int32_t* out_x,
                           int32_t* out_y, int32_t* out_z) {
  const int32_t h = fixed_mul(distance, trig_tables.cos(pitch));
  *out_x = x + fixed_mul(h, trig_tables.cos(yaw));
  *out_y = y + fixed_mul(h, trig_tables.sin(yaw));
  *out_z = z + fixed_mul(distance, trig_tables.sin(pitch));
}

int32_t normalize_vector(int32_t* x, int32_t* y, int32_t* z) {
  // Squares are summed in 64 bits because a single component of 50000 already gives 2.5 billion,
  // beyond a signed 32-bit value.
  const int64_t square = int64_t{*x} * *x + int64_t{*y} * *y + int64_t{*z} * *z;
  // The engine's root takes 32 bits; a longer vector (far-apart points) gets the exact root.
  const int64_t root = square <= INT32_MAX ? int_sqrt(static_cast<int32_t>(square))
                                           : static_cast<int64_t>(std::sqrt(static_cast<double>(square)));
  // Setting the low bit keeps the divisor from being zero, so a zero vector stays zero with factor
  // 65536. It also makes even lengths one too long: (3, 4, 0) has root 5 and factor 13107, giving
  // (39321, 52428, 0), while root 100 divides by 101.
  const int32_t f = static_cast<int32_t>(65536 / (root | 1));
  *x *= f;
  *y *= f;
  *z *= f;
  return f;
}

int range_band_for_distance(int32_t distance) {
  // Scaled by ten to test 307.2 in whole numbers: 307 gives 3070 and is band 0, 308 gives 3080 and
  // is band 1.
  if (int64_t{distance} * 10 < 3072) return 0;  // nearer than 307.2
  if (distance <= 1023) return 1;
  if (distance <= 2559) return 2;
  return 3;
}

// The yaw and pitch arguments steer only the velocity; the stored yaw and the sideways step come
// from the template, so a caller that wants them to agree sets both.
int create_world_object(const WorldObject& templ, int yaw, int pitch, int speed, int launch_offset) {
  if (templ.description_index == 0) return -1;
  int index = 0;
  while (index < kMaxWorldObjects && world_objects[index].description_index != 0) ++index;
  if (index == kMaxWorldObjects) return -1;
  WorldObject& o = world_objects[index];
  o = templ;
  // Taken from the template before the sideways step, so the start stays on the launcher's line
  // while x, y and z may move off it.
  o.start_x = templ.x;
  o.start_y = templ.y;
  o.start_z = templ.z;
  // The party member who launched it, left to right: 24 and 8 units to the left, 8 and 24 to the
  // right of the party's line.
  static constexpr int kSideStep[5] = {0, 24, 8, 8, 24};
  if (launch_offset >= 1 && launch_offset <= 4) {
    // A quarter turn is 512, so members 1 and 2 step to one side and 3 and 4 to the other.
    const int side = launch_offset <= 2 ? templ.yaw + 512 : templ.yaw - 512;
    point_along_direction(kSideStep[launch_offset], side, 0, o.x, o.y, o.z, &o.x, &o.y, &o.z);
  }
  if (speed == 0) {
    o.velocity_x = o.velocity_y = o.velocity_z = 0;
  } else {
    const int32_t cp = trig_tables.cos(pitch);
    // The cosine of the pitch shortens the level speed, so the whole vector keeps the length of
    // speed. Components are stored in 16 bits, which limits the speeds that fit.
    o.velocity_x = static_cast<int16_t>(fixed_mul(speed, fixed_mul(cp, trig_tables.cos(yaw))));
    o.velocity_y = static_cast<int16_t>(fixed_mul(speed, fixed_mul(cp, trig_tables.sin(yaw))));
    o.velocity_z = static_cast<int16_t>(fixed_mul(speed, trig_tables.sin(pitch)));
  }
  // Filling a gap below the mark leaves the count alone; it grows only when the object lands past
  // the last counted slot.
  if (index >= world_object_count) world_object_count = index + 1;
  return index;
}

WorldObject world_object_template(int kind, int32_t x, int32_t y, int32_t z, int32_t launcher_id) {
  WorldObject t;
  t.reset();
  t.kind = static_cast<int16_t>(kind);
  t.description_index = static_cast<int16_t>(object_description_row(kind));
  t.x = x, t.y = y, t.z = z;
  // The sector is looked up once here and copied with the template, so a creator that moves the
  // point afterwards must look it up again.
  t.sector = static_cast<int16_t>(indoor_level.find_sector(x, y, z));
  t.launcher_id = launcher_id;
  return t;
}

int spawn_world_objects(int kind, int32_t x, int32_t y, int32_t z, int speed, int count, bool random_spread,
                        uint16_t flags, const Item* item) {
  WorldObject t;
  t.reset();
  if (item) t.item = *item;
  t.kind = static_cast<int16_t>(kind);
  t.description_index = static_cast<int16_t>(object_description_row(kind));
  t.x = x, t.y = y, t.z = z;
  t.yaw = 0;
  t.sound_slot = 0;
  t.flags = flags;
  t.sector = static_cast<int16_t>(indoor_level.find_sector(x, y, z));
  t.age = 0;
  t.launcher_id = t.target_id = 0;
  // Only the id is replaced; other fields of a supplied item stay. With no matching item kind the
  // id is left as it was.
  if (!(flags & OBJECT_OWN_ITEM)) {
    const int id = item_kind_lying_as(kind);
    if (id >= 0) t.item.id = id;
  }
  // Each copy searches for its own slot. Once the pool is full the remaining copies are dropped
  // silently, and the result is still 1.
  for (int i = 0; i < count; ++i) {
    if (random_spread) {
      t.yaw = static_cast<int16_t>(plat::crt_rand() % 2048);
      // The draw halves to 0..255, so the pitch is 256..511, from 45 degrees to just short of
      // straight up (512).
      const int pitch = 256 + (plat::crt_rand() % 512) / 2;
      create_world_object(t, t.yaw, pitch, speed, 0);
    } else {
      t.yaw = 0;
      create_world_object(t, 0, 512, speed, 0);
    }
  }
  return 1;
}

void remove_world_object(int index) {
  if (index < 0 || index >= kMaxWorldObjects) return;
  WorldObject& o = world_objects[index];
  o.description_index = 0;
  if (party.turn_based && (o.flags & OBJECT_IN_FLIGHT_TURN)) {
    // Cleared before the count goes down, so removing the same slot twice cannot count one object
    // as landed twice.
    o.flags &= static_cast<uint16_t>(~OBJECT_IN_FLIGHT_TURN);
    turn_based_combat.effect_landed();
  }
}

int create_water_splash(int32_t x, int32_t y, int32_t z) {
  const WorldObject t = world_object_template(OBJECT_KIND_SPLASH, x, y, z, 0);
  const int index = create_world_object(t, 0, 0, 0, 0);
  if (index < 0) return -1;
  sound_system.play_sound(220, world_object_id(index), 0, -1, 0, 0, 0, 0);
  return 0;
}

void create_blast(int32_t x, int32_t y, int32_t z, int reach, int party_member) {
  WorldObject t = world_object_template(OBJECT_KIND_BLAST, x, y, z, member_source_id(party_member));
  t.spell_id = 6;
  t.spell_level = 8;
  t.spell_mastery = 3;
  // The object must exist before the hit is queued, because the queue entry names it by an id
  // built from its slot.
  const int index = create_world_object(t, 0, 0, 0, 0);
  if (index >= 0) attack_queue.add(world_object_id(index), reach, x, y, z, 0, false);
}

// Used slots 0, 2 and 5 become 0, 1 and 2 with a count of 3. Slot numbers and object ids held from
// before may then name another object or a free slot.
void compact_world_objects() {
  int used = 0;
  for (int i = 0; i < kMaxWorldObjects; ++i) {
    if (world_objects[i].description_index == 0) continue;
    if (i != used) {
      world_objects[used] = world_objects[i];
      world_objects[i].description_index = 0;
    }
    ++used;
  }
  world_object_count = used;
}

void free_world_object_slots() {
  for (WorldObject& o : world_objects) o.description_index = 0;
}

void take_world_objects(int32_t count, const uint8_t* records, bool from_file) {
  // A count out of range, or records missing, loads nothing. Slots past the count are not touched
  // here, so free_world_object_slots has to run earlier to empty them.
  if (count < 0 || count > kMaxWorldObjects || (count > 0 && !records)) count = 0;
  if (count > 0) std::memcpy(static_cast<void*>(world_objects), records, size_t(count) * sizeof(WorldObject));
  world_object_count = count;
  for (int i = 0; i < count; ++i) {
    WorldObject& o = world_objects[i];
    // Objects without an item, and shots that merely carry their weapon, keep their saved kind;
    // deriving it from the item would turn a flying arrow into a bow lying on the ground.
    if (!from_file && (o.item.id == 0 || (o.flags & OBJECT_WEAPON_SHOT))) continue;
    o.kind = static_cast<int16_t>(item_table.kind(o.item.id).sprite_index);
    o.description_index = static_cast<int16_t>(object_description_row(o.kind));
  }
}

void remove_temporary_objects() {
  for (int i = 0; i < world_object_count; ++i)
    if (world_objects[i].description_index != 0 && (world_objects[i].flags & OBJECT_TEMPORARY)) remove_world_object(i);
}

void fix_up_outdoor_objects() {
  for (int i = 0; i < world_object_count; ++i) {
    WorldObject& o = world_objects[i];
    if (o.description_index == 0) continue;
    const ObjectDescription* look = object_descriptions.at(o.description_index);
    // Temporary objects and kinds that cannot be picked up keep their height; the rest drop to the
    // terrain.
    const bool held_up = (o.flags & OBJECT_TEMPORARY) || (look && (look->flags & OBJECT_KIND_NO_PICKUP));
    if (!held_up) o.z = terrain_height_at(o.x, o.y, nullptr, 0);
    Item& item = o.item;
    if (item.id == 0 || item.id == 220) continue;
    const ItemDescription& k = item_table.kind(item.id);
    // Only a potion still at zero draws a strength, 5 to 19, so one already set keeps its value on
    // a later pass.
    if (k.equip_kind == EQUIP_KIND_POTION && item.standard_enchantment == 0) item.standard_enchantment = 5 + plat::crt_rand() % 15;
    if (k.equip_kind == EQUIP_KIND_WAND && !(o.flags & OBJECT_TEMPORARY)) {
      // A modifier of 10 gives 11 to 16 charges. The roll replaces whatever charges the wand had,
      // and the floor of 1 covers negative modifiers.
      int charges = 1 + k.modifier + plat::crt_rand() % 6;
      if (charges < 1) charges = 1;
      item.charges = charges;
      item.max_charges = static_cast<uint8_t>(charges);
    }
    item_table.apply_fixed_enchantment(item);
  }
}

namespace {

// Kinds whose look the spell effects make: spell missiles and their impacts, the monsters'
// missiles and the chest traps' blasts.
bool kind_has_spell_effect(int kind) {
  return (kind >= 1000 && kind <= 9999) || (kind >= 500 && kind <= 599) || (kind >= 811 && kind <= 814);
}

// The spell effects' view of an object; false when its own sprite is not to be drawn.
bool run_spell_effect(WorldObject& o, const ObjectDescription& look) {
  if (!spell_effects) return true;
  // The effects get a pointer to a local copy of the low half, which is written back after the
  // call.
  int16_t trail = static_cast<int16_t>(o.reserved84 & 0xFFFF);
  SpellEffectObject view;
  view.kind = o.kind;
  view.x = static_cast<float>(o.x), view.y = static_cast<float>(o.y), view.z = static_cast<float>(o.z);
  view.sector = o.sector;
  view.age = o.age;
  view.lifetime = (o.flags & OBJECT_OWN_LIFETIME) ? o.lifetime : look.lifetime;
  view.owner_kind = o.launcher_id & 7;
  view.trail_slot = &trail;
  view.sprite_group = look.sprite_group;
  const int draw = spell_effects->update_object_effect(view);
  // The cast to unsigned 16 bits stops a negative slot from spreading its sign into the high half,
  // which must survive: -1 is stored as 0xFFFF there.
  o.reserved84 = static_cast<int32_t>((static_cast<uint32_t>(o.reserved84) & 0xFFFF0000u) | static_cast<uint16_t>(trail));
  return draw != 0;
}

}  // namespace

namespace {

// One object's billboard, indoors or outdoors. True when one was made.
bool collect_object(int i, bool outdoors) {
  WorldObject& o = world_objects[i];
  if (o.description_index == 0) return false;
  const ObjectDescription* look = object_descriptions.at(o.description_index);
  if (!look || (look->flags & OBJECT_KIND_NO_DRAW)) return false;
  // Runs before the frame lookup, so the effect is updated even for an object whose sprite has no
  // valid frame.
  if (kind_has_spell_effect(o.kind) && !run_spell_effect(o, *look)) return false;
  const int f = sprite_frame_table.frame_at(look->sprite_group, o.age);
  if (f < 0 || f >= sprite_frame_table.frame_count || !sprite_frame_table.frames) return false;
  const SpriteFrame& frame = sprite_frame_table.frames[f];
  int32_t z = o.z;
  // Lowers the sprite by half its scaled height; scale is 16.16, so height 64 at 65536 moves it
  // down 32.
  if (frame.flags & 0x20) {
    const int slot = frame.sprite_index[0];
    if (slot >= 0 && slot < sprite_archive.count())
      z -= static_cast<int32_t>((int64_t{sprite_archive.sprite(slot).height / 2} * frame.scale) >> 16);
  }
  // The light is added before the billboard is made, so an object still lights its surroundings
  // when no billboard can be had.
  const int32_t radius = frame.light_radius * o.reserved34;
  if (radius != 0)
    mobile_lights.add(o.x, o.y, z, outdoors ? 0 : o.sector, radius, look->trail_rgb[0], look->trail_rgb[1],
                      look->trail_rgb[2], 10);
  Billboard* b = outdoors ? make_outdoor_billboard(frame, o.x, o.y, z, o.yaw, i, BILLBOARD_OBJECT, false)
                          : make_billboard(frame, o.x, o.y, z, o.yaw, i, BILLBOARD_OBJECT, o.sector, false);
  if (!b) return false;
  b->tint = 0;
  o.flags |= OBJECT_BILLBOARD_MADE;
  if (!viewport.hardware_path && (o.flags & OBJECT_DROPPED_BY_EVENT)) b->depth_key = 0;
  return true;
}

}  // namespace

void collect_object_billboards() {
  for (int i = 0; i < world_object_count && i < kMaxWorldObjects; ++i) collect_object(i, false);
}

int collect_outdoor_objects() {
  int made = 0;
  for (int i = 0; i < world_object_count && i < kMaxWorldObjects; ++i) {
    // Stopping here also skips the effects and lights of the remaining objects, since
    // collect_object handles all three.
    if (billboards.count >= BillboardList::kCapacity) break;
    made += collect_object(i, true) ? 1 : 0;
  }
  return made;
}
