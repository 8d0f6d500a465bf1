/*
 * Keeps the level's actors and decorations in fixed arrays and sets an actor's defaults, race data
 * and animation. reset() gives placeholder sizes and empty sprite groups, which load_sprites then
 * fills from the tables, so it must run after reset(). From then on ai_state drives the rest:
 * update_animation picks the sprite slot from it, and can_act and is_defeated judge it together
 * with the timed effects.
 */
#include "creatures/Actor.h"

#include <cstring>

#include "engine/data/FrameTables.h"
#include "party/DescriptionLists.h"

Actor actors[kMaxActors];
int32_t actor_count = 0;
int32_t actor_targets[kMaxActors] = {};
int32_t current_map_actor_set = 0;

Decoration decorations[kDecorationSlots];
int32_t decoration_count = 0;
int16_t event_trigger_decorations[kDecorationSlots] = {};
int32_t event_trigger_decoration_count = 0;

Actor::Actor() {
  for (TimedEffect& e : effects) {
    e.reset();
    e.overlay_id = 0;
  }
  for (Item& item : items) item.reset();
  reset();
}

void Actor::reset() {
  std::memset(name, 0, sizeof name);
  npc_id = 0;
  flags = 0;
  x = y = z = 0;
  velocity_x = velocity_y = velocity_z = 0;
  yaw = 0;
  pitch = 0;
  sector = 0;
  start_x = start_y = start_z = 0;
  second_x = second_y = second_z = 0;
  action_time = 0;
  ai_state = ACTOR_STANDING;
  animation = ANIM_STAND;
  carried_item = 0;
  group = 0;
  ally_class = 0;
  last_attacker = 0;
  summoner_id = 0;
  name_number = 0;
  for (int16_t& g : sprite_groups) g = 0;
  for (TimedEffect& e : effects) e = TimedEffect{};
  radius = 32;
  height = 128;
  move_speed = 200;
  tether = 256;
}

void Actor::load_sprites(int load_flags) {
  // Monster ids start at 1 and table rows at 0, so id 1 reads row 0. Without a race the actor
  // keeps its previous sprites, sizes and sounds.
  const MonsterRace* race = monster_races.at(int(monster.id) - 1);
  if (!race) return;
  for (int slot = 0; slot < 8; ++slot) {
    // One byte longer than the 10 copied, so a name that fills its field still ends in a zero.
    char group_name[11] = {};
    std::memcpy(group_name, race->sprite_names[slot], 10);
    const int group = sprite_frame_table.find(group_name);
    sprite_frame_table.load_group_sprites(group);
    sprite_groups[slot] = static_cast<int16_t>(group);
  }
  height = static_cast<int16_t>(race->height);
  radius = static_cast<int16_t>(race->radius);
  if (monster.id < MonsterStats::kRows) move_speed = static_cast<int16_t>(monster_stats.infos[monster.id].speed);
  if (!(load_flags & 1))
    for (int i = 0; i < 4; ++i) sound_ids[i] = static_cast<int16_t>(race->sounds[i]);
}

namespace {

// Whether a sprite group has frames to show: a group the table does not hold has none.
bool group_has_frames(int group) {
  // The bounds are checked before the table is indexed. Group 0, the value reset() leaves, counts
  // as having no frames.
  if (group <= 0 || group >= sprite_frame_table.frame_count || !sprite_frame_table.frames) return false;
  return sprite_frame_table.frames[group].total > 0;
}

}  // namespace

void Actor::update_animation() {
  // Cleared first and set again only at the end, so the cases that return early leave it off.
  // Wandering and pursuing both use the walk slot, but only pursuing sets the flag.
  flags &= ~ACTOR_ANIMATING;
  int16_t slot;
  switch (ai_state) {
    case ACTOR_STANDING:
    case ACTOR_FACING_PARTY:
    case ACTOR_SUMMONED: slot = ANIM_STAND; break;
    case ACTOR_WANDERING: animation = ANIM_WALK; return;
    case ACTOR_PURSUING:
    case ACTOR_FLEEING: slot = ANIM_WALK; break;
    case ACTOR_MELEE_ATTACK: slot = ANIM_MELEE; break;
    case ACTOR_MISSILE_ATTACK1:
    case ACTOR_MISSILE_ATTACK2:
    case ACTOR_CASTING_SPELL1:
    case ACTOR_CASTING_SPELL2: slot = ANIM_RANGED; break;
    case ACTOR_DYING:
    case ACTOR_RESURRECTING: slot = ANIM_DYING; break;
    case ACTOR_DEAD:
      if (!group_has_frames(sprite_groups[ANIM_DEAD]))
        ai_state = ACTOR_REMOVED;
      else
        animation = ANIM_DEAD;
      return;
    case ACTOR_FLINCHING: slot = ANIM_HIT; break;
    case ACTOR_FIDGETING: slot = ANIM_FIDGET; break;
    default: return;  // removed, disabled and unknown states keep their animation
  }
  animation = slot;
  flags |= ACTOR_ANIMATING;
}

// Paralysis blocks acting here but does not count in is_defeated; being stoned counts in both.
bool Actor::can_act() const {
  switch (ai_state) {
    case ACTOR_DYING:
    case ACTOR_DEAD:
    case ACTOR_REMOVED:
    case ACTOR_SUMMONED:
    case ACTOR_DISABLED: return false;
    default: return !buff_active(ACTOR_BUFF_STONED) && !buff_active(ACTOR_BUFF_PARALYZED);
  }
}

bool Actor::is_defeated() const {
  switch (ai_state) {
    case ACTOR_DYING:
    case ACTOR_DEAD:
    case ACTOR_REMOVED:
    case ACTOR_SUMMONED:
    case ACTOR_DISABLED: return true;
    default: return buff_active(ACTOR_BUFF_STONED);
  }
}

// direction_degrees and sound_countdown keep their old values, so code that reuses a slot has to
// set them itself.
void Decoration::clear() {
  kind = 0;
  flags = 0;
  x = y = z = 0;
  yaw = 0;
  event_id2 = 0;
  event_id = 0;
  trigger_radius = 0;
  event_variable = 0;
}
