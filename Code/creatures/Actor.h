// Actors and decorations: the `Actor` record of a monster or townsperson living in the current
// level with the array `actors`, the actor flag bits, the AI states (`ActorAiState`) and the roles
// of an actor's timed-effect slots; the object ids that name actors, world objects, decorations,
// the party and facets; the `Decoration` record of a placed decoration with the array
// `decorations` and the list of event-trigger decorations.
//
// Owned by the creatures. The level loaders fill both arrays from the level file and its saved
// state, the save code writes them back whole; the actor behaviour, movement, combat, spells,
// events, picking, billboards and the interface read and write them. Main thread only.
//
// Both records are a file format (the saved level state stores them byte for byte): every offset
// and width is fixed, unknown bytes keep their place as reserved fields, and the two text fields
// of the monster copy are 4-byte slots written as 0 (the names come from `monster_stats` by id).
// Never bind a reference or pointer to a scalar member of these records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "party/Itemdata.h"
#include "party/Party.h"

#pragma pack(push, 4)

// ---- object ids ----

// One integer names a thing in the world: index x 8 + kind. Id 0 is nothing; id 4 is the party.
enum ObjectIdKind : int32_t {
  OBJECT_ID_NONE = 0,
  OBJECT_ID_DOOR = 1,
  OBJECT_ID_WORLD_OBJECT = 2,
  OBJECT_ID_ACTOR = 3,
  OBJECT_ID_PARTY = 4,       // index 0 the party, 1-4 a member's shooting point
  OBJECT_ID_DECORATION = 5,
  OBJECT_ID_FACET = 6,       // indoors the facet's index, outdoors model x 64 + facet
};
constexpr int32_t PARTY_OBJECT_ID = 4;

constexpr int32_t make_object_id(int32_t kind, int32_t index) { return index * 8 + kind; }
constexpr int32_t object_id_kind(int32_t id) { return id & 7; }
constexpr int32_t object_id_index(int32_t id) { return id >> 3; }
constexpr int32_t actor_object_id(int32_t slot) { return make_object_id(OBJECT_ID_ACTOR, slot); }
constexpr int32_t decoration_object_id(int32_t slot) { return make_object_id(OBJECT_ID_DECORATION, slot); }
constexpr int32_t world_object_id(int32_t slot) { return make_object_id(OBJECT_ID_WORLD_OBJECT, slot); }
// A party member (1-4) as the source of a missile, a summoner or a turn entry: (member - 1) x 8
// + 4, as every stored record keeps it, so member 1's id equals the party's id 4. Never read such
// an id back as the party as a whole.
constexpr int32_t member_source_id(int32_t member) { return (member - 1) * 8 + OBJECT_ID_PARTY; }
constexpr int32_t source_id_member(int32_t id) { return object_id_index(id) + 1; }
// A member's (1-4) shooting point as an aim point: member x 8 + 4.
constexpr int32_t member_aim_id(int32_t member) { return member * 8 + OBJECT_ID_PARTY; }

// ---- actors ----

// Actor flag bits.
constexpr uint32_t ACTOR_UNPROVOKED = 0x4;             // cleared when the actor is provoked
constexpr uint32_t ACTOR_ON_SCREEN = 0x8;              // written by the billboard collector
constexpr uint32_t ACTOR_IN_TURN_ORDER = 0x80;
constexpr uint32_t ACTOR_ACTIVE = 0x400;               // member of this frame's active list
constexpr uint32_t ACTOR_NEARBY = 0x4000;
constexpr uint32_t ACTOR_AWARE = 0x8000;
constexpr uint32_t ACTOR_HIDDEN = 0x10000;             // not of this level's actor set
constexpr uint32_t ACTOR_FLEEING_HIT = 0x20000;        // hit while fleeing: flee rules no longer apply
constexpr uint32_t ACTOR_WEIGHING_ATTACK = 0x40000;    // cleared each time the AI weighs an attack
constexpr uint32_t ACTOR_HOSTILE = 0x80000;            // hostile to the party whatever the table says
constexpr uint32_t ACTOR_IN_ACTOR_SET = 0x100000;      // compared with current_map_actor_set
constexpr uint32_t ACTOR_ANIMATING = 0x200000;         // last animation neither walking nor dead
constexpr uint32_t ACTOR_FOLLOWS_SCHEDULE = 0x400000;
constexpr uint32_t ACTOR_LOOT_ROLLED = 0x800000;
constexpr uint32_t ACTOR_HOSTILE_NEAR = 0x1000000;     // counted for the party's danger flags

enum ActorAiState : int16_t {
  ACTOR_STANDING = 0,
  ACTOR_WANDERING = 1,
  ACTOR_MELEE_ATTACK = 2,
  ACTOR_MISSILE_ATTACK1 = 3,
  ACTOR_DYING = 4,
  ACTOR_DEAD = 5,
  ACTOR_PURSUING = 6,
  ACTOR_FLEEING = 7,
  ACTOR_FLINCHING = 8,
  ACTOR_FIDGETING = 9,
  ACTOR_FACING_PARTY = 10,
  ACTOR_REMOVED = 11,
  ACTOR_MISSILE_ATTACK2 = 12,
  ACTOR_CASTING_SPELL1 = 13,
  ACTOR_RESURRECTING = 16,
  ACTOR_SUMMONED = 17,
  ACTOR_CASTING_SPELL2 = 18,
  ACTOR_DISABLED = 19,
};

// Animation slots (sprite_groups) and sound slots (sound_ids).
enum ActorAnimation : int16_t {
  ANIM_STAND = 0,
  ANIM_WALK = 1,
  ANIM_MELEE = 2,
  ANIM_RANGED = 3,
  ANIM_HIT = 4,
  ANIM_DYING = 5,
  ANIM_DEAD = 6,
  ANIM_FIDGET = 7,
};
enum ActorSound : int {
  ACTOR_SOUND_ATTACK = 0,
  ACTOR_SOUND_DEATH = 1,
  ACTOR_SOUND_HIT = 2,
  ACTOR_SOUND_FIDGET = 3,
};

// Timed-effect slots that the actor rules read (the others belong to the spell rules).
enum ActorBuff : int {
  ACTOR_BUFF_CHARM = 1,
  ACTOR_BUFF_SUMMONED = 2,
  ACTOR_BUFF_SIZE = 3,
  ACTOR_BUFF_AFRAID = 4,
  ACTOR_BUFF_STONED = 5,
  ACTOR_BUFF_PARALYZED = 6,
  ACTOR_BUFF_SLOWED = 7,
  ACTOR_BUFF_BERSERK = 9,
  ACTOR_BUFF_ENSLAVED = 12,
};

// A daily schedule entry (12 bytes).
struct ActorScheduleEntry {
  int16_t x = 0, y = 0, z = 0;
  uint8_t flags = 0;  // bit 0: entry used
  uint8_t reserved_7 = 0;
  uint8_t movement = 0;
  uint8_t start_hour = 0;
  uint8_t reserved_10[2] = {};
};
static_assert(sizeof(ActorScheduleEntry) == 12);

struct Actor {
  static constexpr int kEffects = 22;
  static constexpr int kItems = 4;

  char name[32] = {};
  int16_t npc_id = 0;
  uint8_t reserved_34[2] = {};
  uint32_t flags = 0;
  int16_t hit_points = 0;
  uint8_t reserved_42[2] = {};
  MonsterInfo monster;            // hostility and recovery of the copy are live state
  uint8_t reserved_132[2] = {};
  int16_t race_id = 0;            // row of monster_races + 1
  int16_t radius = 32;
  int16_t height = 128;
  int16_t move_speed = 200;
  int16_t x = 0, y = 0, z = 0;
  int16_t velocity_x = 0, velocity_y = 0, velocity_z = 0;
  uint16_t yaw = 0;
  int16_t pitch = 0;
  int16_t sector = 0;
  int16_t action_length = 0;
  int16_t start_x = 0, start_y = 0, start_z = 0;
  int16_t second_x = 0, second_y = 0, second_z = 0;  // cleared by reset, never read
  int16_t tether = 256;
  int16_t ai_state = 0;           // ActorAiState
  int16_t animation = 0;          // ActorAnimation
  int16_t carried_item = 0;
  uint8_t reserved_182[2] = {};
  int32_t action_time = 0;
  int16_t sprite_groups[8] = {};
  int16_t sound_ids[4] = {};
  TimedEffect effects[kEffects];
  Item items[kItems];             // 2 the rolled treasure item, 3 the gold heap
  uint32_t group = 0;
  uint32_t ally_class = 0;        // 0 none, 9999 the party's side, else the class
  ActorScheduleEntry schedule[8];
  uint32_t summoner_id = 0;
  int32_t last_attacker = 0;
  uint32_t name_number = 0;
  uint8_t reserved_824[12] = {};

  // Clears the timed effects and the carried items, then reset().
  Actor();
  // Returns the fields of a level's life to their start values (see Actor.cpp); the monster copy,
  // hit points, sounds and items stay.
  void reset();
  // Sprite groups, size and speed from the race and monster tables; the race's sounds unless bit 0
  // of `flags` is set.
  void load_sprites(int flags);
  // The animation slot of the AI state; a dead actor whose dead group has no frames is removed.
  void update_animation();
  void mark_removed() { ai_state = ACTOR_REMOVED; }

  // Not in states 4, 5, 11, 17, 19 and neither stoned nor held.
  bool can_act() const;
  // In states 4, 5, 11, 17, 19 or stoned.
  bool is_defeated() const;
  bool buff_active(int slot) const { return effects[slot].expiry != 0; }
};
static_assert(sizeof(Actor) == 836);

constexpr int kMaxActors = 500;
extern Actor actors[kMaxActors];
extern int32_t actor_count;
// The object id each actor currently aims at (4 the party, 0 none), rewritten every frame.
extern int32_t actor_targets[kMaxActors];
// The level's actor set, compared with flag ACTOR_IN_ACTOR_SET by the kill counters.
extern int32_t current_map_actor_set;

// ---- decorations ----

// Decoration flag bits.
constexpr uint16_t DECORATION_TRIGGER_BY_PARTY = 0x01;
constexpr uint16_t DECORATION_TRIGGER_BY_ACTOR = 0x02;
constexpr uint16_t DECORATION_TRIGGER_BY_OBJECT = 0x04;
constexpr uint16_t DECORATION_FLAG_TRIGGERED = 0x08;     // its event ran; on a start marker: state unusable
constexpr uint16_t DECORATION_FLAG_HIDDEN = 0x20;       // not drawn, ignored by collision and floor queries
constexpr uint16_t DECORATION_QUEST_SHOWN = 0x40;    // shown only under the quest condition

struct Decoration {
  int16_t kind = 0;              // row of decoration_descriptions
  uint16_t flags = 0;
  int32_t x = 0, y = 0, z = 0;
  int32_t yaw = 0;               // 2048ths of a turn; 0: direction_degrees applies
  int16_t event_id2 = 0;         // the group event actions select by; a second event id
  int16_t event_id = 0;
  int16_t trigger_radius = 0;
  int16_t direction_degrees = 0;
  int16_t event_variable = 0;    // interactive decoration: its byte (75-198) in map_variables
  uint16_t sound_countdown = 0;  // dawn and dusk sounds

  // Kind, flags, position and the four event words zeroed.
  void clear();
  bool is_interactive() const { return event_id != 0 || event_id2 != 0; }
  // The event byte an interactive decoration of this kind draws when its level is entered fresh
  // (clicking it runs global event 380 + the byte); 0 for other kinds. (creatures/Generate.cpp)
  int roll_event() const;
};
static_assert(sizeof(Decoration) == 32);

constexpr int kDecorationSlots = 3000;
extern Decoration decorations[kDecorationSlots];
extern int32_t decoration_count;
// The decorations of the kind named "Event Trigger", filled when a level is loaded.
extern int16_t event_trigger_decorations[kDecorationSlots];
extern int32_t event_trigger_decoration_count;

#pragma pack(pop)

static_assert(offsetof(Actor, flags) == 36 && offsetof(Actor, hit_points) == 40 && offsetof(Actor, monster) == 44 &&
              offsetof(Actor, race_id) == 134 && offsetof(Actor, x) == 142 && offsetof(Actor, yaw) == 154 &&
              offsetof(Actor, sector) == 158 && offsetof(Actor, start_x) == 162 && offsetof(Actor, tether) == 174 &&
              offsetof(Actor, ai_state) == 176 && offsetof(Actor, action_time) == 184 &&
              offsetof(Actor, sprite_groups) == 188 && offsetof(Actor, sound_ids) == 204 &&
              offsetof(Actor, effects) == 212 && offsetof(Actor, items) == 564 && offsetof(Actor, group) == 708 &&
              offsetof(Actor, schedule) == 716 && offsetof(Actor, summoner_id) == 812 &&
              offsetof(Actor, name_number) == 820);
static_assert(offsetof(Decoration, yaw) == 16 && offsetof(Decoration, event_id2) == 20 &&
              offsetof(Decoration, event_variable) == 28 && offsetof(Decoration, sound_countdown) == 30);
