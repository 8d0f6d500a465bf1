// What actors do: the per-frame update `update_actors` with its list of at most 30 active actors
// near the party, the relations between actors and the party (`actor_relation`), the target
// search, the direction record between two object ids, the queue of pending melee and area hits
// (`attack_queue`), the actions that put an actor into a new state, and the questions the AI and
// the rules ask about actors and space: sight between two things, the defeated counters, the loot
// roll and the level-start reset.
//
// Owned by the creatures. The game loop calls update_actors once a frame after the party's time;
// the level loaders call reset_actors_to_start; the damage rules, collision, the interface and
// the event scripts call the actions and queries. The actions only set an actor's state, facing,
// pitch and action length; moving it along its facing is the world update's job. Main thread only.
//
// Times are ticks (128 a second); frame steps come from the action timer.
#pragma once
#include <cstdint>
#include <functional>

struct Actor;

// ---- directions ----

// The direction between two object ids: a unit vector (16.16), the 3D and horizontal distances
// (truncated) and the yaw and pitch (0-2047). Distances of 1 or less give {65536, 0, 0, 1, 1, 0, 0}.
struct DirectionInfo {
  int32_t x = 65536, y = 0, z = 0;
  int32_t distance = 1;
  int32_t horizontal_distance = 1;
  int32_t yaw = 0;
  int32_t pitch = 0;
};
static_assert(sizeof(DirectionInfo) == 28);

// The point of an object id for direction and sight (see ActorAI.cpp); (0, 0, 0) for nothing.
void object_point(int32_t id, int32_t z_offset, int32_t* x, int32_t* y, int32_t* z);
DirectionInfo get_direction_between(int32_t from_id, int32_t to_id, int32_t z_offset);

// ---- relations and targets ----

// Relation level 0 (friendly) .. 4 (hostile) of a towards b; null stands for the party.
int actor_relation(const Actor* a, const Actor* b);
// The class an actor counts as for relations: 0 the party's side, else 1-88 or more.
int actor_relation_class(const Actor* actor);
// The nearest enemy of the actor: an actor's id, 4 the party, or 0.
void find_actor_target(int actor, int32_t* out_id, bool allow_party);

// Engagement range by relation level.
constexpr int32_t kEngagementRange[5] = {0, 1024, 2560, 5120, 10240};
constexpr double kMeleeDistance = 307.2;
constexpr int32_t kDirectPursuitDistance = 1024;
constexpr int32_t kEngagementLimit = 5120;
constexpr int32_t kFleeDistance = 10240;
constexpr double kMonsterRecoveryScale = 32.0 / 15.0;

// ---- the active list ----

constexpr int kMaxActiveActors = 30;
extern int32_t active_actor_count;
extern int32_t active_actors[kMaxActiveActors];
extern int32_t active_actor_distances[kMaxActiveActors];
void update_active_actors_outdoor();
void update_active_actors_indoor();

// ---- pending hits ----

struct AttackQueue {
  static constexpr int kCapacity = 100;
  int32_t count = 0;
  int16_t attacker_id[kCapacity] = {};
  int16_t x[kCapacity] = {}, y[kCapacity] = {}, z[kCapacity] = {};
  int16_t reach[kCapacity] = {};
  uint8_t aimed[kCapacity] = {};
  uint8_t attack_kind[kCapacity] = {};

  // Appends one pending hit; nothing when 100 are pending.
  void add(int32_t attacker, int32_t reach_units, int32_t at_x, int32_t at_y, int32_t at_z, int kind, bool is_aimed);
};
extern AttackQueue attack_queue;

// ---- the frame ----

void update_actors();
// Expires an actor's timed effects (all but slot 10) against the game time with the charm and
// size rules; true when its summoning ended (the actor is then removed).
bool expire_actor_effects(Actor& actor);

// ---- actions ----

// Each sets action_time 0 and the animation. `dir` null: computed from the actor to the target.
void actor_pursue(int actor, int32_t target, int32_t time, const DirectionInfo* dir);
void actor_pursue_direct(int actor, int32_t target, int32_t time, const DirectionInfo* dir, int32_t min_distance);
void actor_strafe(int actor, int32_t target, int side, int32_t time, const DirectionInfo* dir);
void actor_flee(int actor, int32_t target, int32_t time, const DirectionInfo* dir);
void actor_wander(int actor, int32_t target, int32_t radius, int32_t time);
void actor_pause(int actor);
void actor_stand(int actor, int32_t target, int32_t time, const DirectionInfo* dir);
void actor_idle(int actor, int32_t target, int32_t time, const DirectionInfo* dir);
void actor_fidget(int actor, int32_t target, const DirectionInfo* dir);
void actor_face_party(int actor, int32_t target, const DirectionInfo* dir);
void actor_start_melee(int actor, int32_t target, const DirectionInfo* dir);
void actor_start_missile(int actor, int32_t target, const DirectionInfo* dir);
void actor_start_missile2(int actor, int32_t target, const DirectionInfo* dir);
void actor_start_spell(int actor, int32_t target, const DirectionInfo* dir);
void actor_start_spell2(int actor, int32_t target, const DirectionInfo* dir);
void actor_fire_missile(int actor, const DirectionInfo& dir, int missile_kind, int attack_slot);
void actor_explode(int actor);
void actor_react_to_hit(int actor, int32_t attacker, int force);
void actor_die(int actor);
void actor_revive(int actor);
// 0 attack, 1 death, 2 hit, 3 fidget.
void actor_play_sound(int actor, int which);
void apply_actor_schedule(int actor, int hour, bool move_now);

// The object kind a monster missile word (1-13) fires; 0 for none.
int missile_object_kind(int missile_kind);
// Every monster spell but the self-spells is aimed at a target.
bool is_aimed_monster_spell(int spell);
// 8 x the run length of a sprite group (0 for a group the frame table does not hold).
int32_t sprite_group_ticks(int group);

// ---- sight and queries ----

bool can_see(int32_t from_id, int32_t to_id);
bool has_line_of_sight(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2);
bool point_in_indoor_facet(int32_t x, int32_t y, int32_t z, int facet);
bool point_in_model_facet(int32_t x, int32_t y, int32_t z, int facet, int model);
int32_t distance_point_to_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);
bool actor_can_act(int actor);
bool actor_is_defeated(int actor);
int count_defeated_actors(int* total);
int count_defeated_actors_of_monster(int* total, int monster_index);
int count_defeated_actors_in_group(int* total, uint32_t group);
bool is_actor_defeated(int* present, int slot);
void actor_roll_loot(int actor);
void reset_actors_to_start();

// ---- level set-up ----

// Takes the actors of a level state: a bad monster id, race or AI state removes the actor, a bad
// NPC id is cleared. Counts beyond the array are cut.
void take_actors(int32_t count, const uint8_t* records);
// The level load's actor pass: actors of the other actor set hidden, the others' sprites loaded,
// the fallen made dead. `map_listed` is whether the map statistics list the map.
void prepare_loaded_actors(const char* map_name, bool map_listed);
// The outdoor map's actor fix-up (map statistics row).
void fix_up_outdoor_actors(int map_row);
// The sprites of one monster id, loaded through a temporary actor.
void preload_monster_sprites(int monster_id);
// The fields the level load clears on the two maps that ask for it.
void clear_actor_fields();
// Ends the world-shaking spell's countdown (a level change).
void stop_spell_screen_shake();

// The indoor frame's billboards of the actors.
void collect_actor_billboards();
// The outdoor frame's billboards of the actors; the number made.
int collect_outdoor_actors();
