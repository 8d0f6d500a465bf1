// World objects: everything in a level besides actors, decorations and the party (missiles in
// flight, items on the ground or thrown, explosions, splashes, hit flashes, chest-trap blasts).
// Owns the 112-byte record `WorldObject`, the pool `world_objects` with its high-water mark
// `world_object_count`, the pool rules (create, spawn a spread of copies, remove, compact), the
// small creators several rules share (splash, blast), the level-load steps on the pool and the
// 16.16 direction helpers.
//
// Owned by the world simulation. The pool is saved whole with the level state, so the record's
// field order, widths and reserved bytes are a file format. Callers: spells and monster spells,
// party attacks, events (dropping objects), the level loaders (take_world_objects,
// remove_temporary_objects, fix_up_outdoor_objects), the indoor scene (collect_object_billboards),
// object flight and impact. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "party/Party.h"

// Flag bits of WorldObject::flags.
constexpr uint16_t OBJECT_BILLBOARD_MADE = 0x01;   // set by the billboard collector, never cleared
constexpr uint16_t OBJECT_OWN_LIFETIME = 0x02;     // `lifetime` replaces the kind's lifetime
constexpr uint16_t OBJECT_IN_FLIGHT_TURN = 0x04;   // counted in flight by turn-based combat
constexpr uint16_t OBJECT_TEMPORARY = 0x08;        // removed when a level is loaded
constexpr uint16_t OBJECT_OWN_ITEM = 0x10;         // the creator supplied the carried item
constexpr uint16_t OBJECT_DROPPED_BY_EVENT = 0x20; // dropped by an event; also: no depth id in software
constexpr uint16_t OBJECT_SKIP_FLIGHT = 0x40;      // skip the next flight update once
constexpr uint16_t OBJECT_ATTACHED = 0x80;         // follows the actor named by target_id
constexpr uint16_t OBJECT_WEAPON_SHOT = 0x100;     // bow or blaster shot carrying its weapon

// Object kinds the pool's creators use.
constexpr int OBJECT_KIND_BLAST = 600;
constexpr int OBJECT_KIND_SPLASH = 800;

struct WorldObject {
  int16_t kind = 0;               // object kind id (the kind id of its ObjectDescription row)
  int16_t description_index = 0;  // row of object_descriptions; 0 = free slot
  int32_t x = 0, y = 0, z = 0;
  int16_t velocity_x = 0, velocity_y = 0, velocity_z = 0;  // speed times the unit direction
  int16_t yaw = 0;                // 0..2047
  int16_t sound_slot = 0;         // a sound-slot hint passed on by the impact sound (+ 4)
  uint16_t flags = 0;             // OBJECT_*
  int16_t sector = 0;             // indoor sector of the position when created
  int16_t age = 0;                // ticks since creation (also its animation time)
  int16_t lifetime = 0;           // own lifetime in ticks (with OBJECT_OWN_LIFETIME)
  int16_t reserved34 = 1;         // 1 after a reset; the billboard collector's light multiplier
  Item item;                      // the carried item; empty for other objects
  int32_t spell_id = 0;           // spell whose effect or damage it carries, 0 none
  int32_t spell_level = 0;
  int32_t spell_mastery = 0;      // 1-4
  int32_t reserved84 = 0;         // 0 after a reset; the spell effects' trail slot (low half)
  int32_t launcher_id = 0;        // object id of what launched it, 0 none
  int32_t target_id = 0;          // object id aimed at (with OBJECT_ATTACHED, the actor followed)
  uint8_t range_band = 0;         // 0 nearer than 307.2, 1 up to 1023, 2 up to 2559, 3 beyond
  uint8_t attack_kind = 0;        // 0, 1 the actor's attacks; 2, 3 its spells
  uint8_t reserved98[2] = {};
  int32_t start_x = 0, start_y = 0, start_z = 0;  // where it was created (before the launch offset)

  // Clears what a template must not carry over (the record's construction does the same): the
  // item, kind and row, velocity, yaw, sound slot, flags, lifetime, age, range band, attack kind
  // and the four spell words; reserved34 becomes 1. Position, sector and ids stay.
  void reset();
  bool is_free() const { return description_index == 0; }
};
static_assert(sizeof(WorldObject) == 112);
static_assert(offsetof(WorldObject, description_index) == 2 && offsetof(WorldObject, x) == 4 &&
              offsetof(WorldObject, velocity_x) == 16 && offsetof(WorldObject, yaw) == 22 &&
              offsetof(WorldObject, sound_slot) == 24 && offsetof(WorldObject, flags) == 26 &&
              offsetof(WorldObject, sector) == 28 && offsetof(WorldObject, age) == 30 &&
              offsetof(WorldObject, lifetime) == 32 && offsetof(WorldObject, reserved34) == 34 &&
              offsetof(WorldObject, item) == 36 && offsetof(WorldObject, spell_id) == 72 &&
              offsetof(WorldObject, spell_level) == 76 && offsetof(WorldObject, spell_mastery) == 80 &&
              offsetof(WorldObject, reserved84) == 84 && offsetof(WorldObject, launcher_id) == 88 &&
              offsetof(WorldObject, target_id) == 92 && offsetof(WorldObject, range_band) == 96 &&
              offsetof(WorldObject, attack_kind) == 97 && offsetof(WorldObject, start_x) == 100 &&
              offsetof(WorldObject, start_z) == 108);

constexpr int kMaxWorldObjects = 1000;
// The pool (index = slot; object id index x 8 + 2) and one past the highest slot filled since the
// last compaction. Every loop runs 0 .. world_object_count - 1 and skips free slots.
extern WorldObject world_objects[kMaxWorldObjects];
extern int32_t world_object_count;

// The row of a kind in object_descriptions, 0 when the kind is not listed (row 0 is never an
// object's row: 0 marks a free slot).
int object_description_row(int kind);

// The range band a missile carries for the distance it was aimed over: 0 nearer than 307.2, 1 up
// to 1023, 2 up to 2559, 3 beyond.
int range_band_for_distance(int32_t distance);

// Puts the template into the first free slot (from slot 0), remembering its position as the
// start, moving it sideways for the party member 1-4 who launched it (`launch_offset`, 0 none)
// and setting its velocity from speed, yaw and pitch. The slot, or -1 when the template has no
// description row or the pool is full (the pool unchanged).
int create_world_object(const WorldObject& templ, int yaw, int pitch, int speed, int launch_offset);
// The template every creator starts from: reset, of the kind (with its description row), at the
// point, in the indoor level's sector holding it, launched by `launcher_id`.
WorldObject world_object_template(int kind, int32_t x, int32_t y, int32_t z, int32_t launcher_id);
// `count` copies of a kind at a point, thrown up in random directions (45-90 degrees of pitch)
// with `random_spread`, else straight up. The item is copied when given; unless flags has
// OBJECT_OWN_ITEM it becomes the first item kind whose world-object kind is `kind`. Returns 1.
int spawn_world_objects(int kind, int32_t x, int32_t y, int32_t z, int speed, int count, bool random_spread,
                        uint16_t flags, const Item* item);
// Frees the slot (the count stays); in turn-based combat an object counted in flight is counted
// down.
void remove_world_object(int index);
// A splash (kind 800) at the point with its sound 220; the sound call's result, -1 when no slot
// was free.
int create_water_splash(int32_t x, int32_t y, int32_t z);
// An explosive weapon's blast (kind 600, spell 6 level 8 mastery 3) launched by party member 1-4;
// queues an area hit of the given reach from it. No hit when no slot was free.
void create_blast(int32_t x, int32_t y, int32_t z, int reach, int party_member);
// Moves the used records to the front keeping their order; the count becomes the number used.
void compact_world_objects();

// Level loading: frees every slot before a level is loaded; takes the objects of a level state
// (`from_file`: the loose level file, where every object's kind follows its item; otherwise only
// objects carrying an item and not a weapon shot); removes the temporary objects; puts the
// objects of an outdoor map on the ground and completes their items.
void free_world_object_slots();
void take_world_objects(int32_t count, const uint8_t* records, bool from_file);
void remove_temporary_objects();
void fix_up_outdoor_objects();

// The indoor frame's billboards of the world objects.
void collect_object_billboards();
// The outdoor frame's billboards of the world objects; the number made.
int collect_outdoor_objects();

// 16.16 direction helpers (64-bit products): the point `distance` along (yaw, pitch) from
// (x, y, z); and a vector scaled towards length 65536, returning the factor used.
void point_along_direction(int32_t distance, int yaw, int pitch, int32_t x, int32_t y, int32_t z, int32_t* out_x,
                           int32_t* out_y, int32_t* out_z);
int32_t normalize_vector(int32_t* x, int32_t* y, int32_t* z);
