// The event commands' actions on chests, actors and their items, summoned monsters and the spells
// an event casts from a point.
#include <cmath>
#include <cstdint>

#include "creatures/Actor.h"
#include "creatures/Generate.h"
#include "creatures/SpellQueue.h"
#include "creatures/WorldObject.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "engine/system/TrigTables.h"
#include "party/CharacterEnums.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/EventWorld.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/seffects.h"

// Bits are given at 32-bit width but the flag word has 16, so the cast drops anything above bit
// 15.
void set_chest_flags(int chest, uint32_t bits, int on) {
  if (chest < 0 || chest >= kMaxChests) return;
  if (on)
    chests[chest].flags = static_cast<uint16_t>(chests[chest].flags | bits);
  else
    chests[chest].flags = static_cast<uint16_t>(chests[chest].flags & ~bits);
}

void set_actor_flags(int32_t actor, uint32_t bits, int on) {
  // Events name actors by table index; an index at or past actor_count would reach a record that
  // is not in use.
  if (actor < 0 || actor >= actor_count) return;
  Actor& a = actors[actor];
  if (on) {
    a.flags |= bits;
    return;
  }
  a.flags &= ~bits;
  // The test for the disabled state keeps a dying, dead or removed actor as it is when its hidden
  // bit is cleared. Setting the hidden bit through this function leaves the AI state alone, unlike
  // the group version.
  if ((bits & ACTOR_HIDDEN) && a.ai_state == ACTOR_DISABLED) a.ai_state = ACTOR_STANDING;
}

void set_actor_group_flags(int32_t group, uint32_t bits, int on) {
  // Actors whose group field is 0 cannot be addressed as a group here.
  if (group == 0) return;
  for (int i = 0; i < actor_count; ++i) {
    Actor& a = actors[i];
    if (a.group != static_cast<uint32_t>(group)) continue;
    if (on) {
      a.flags |= bits;
      if (bits & ACTOR_HIDDEN) {
        a.ai_state = ACTOR_DISABLED;
        // The state is assigned first because the animation is chosen from it.
        a.update_animation();
      }
    } else {
      a.flags &= ~bits;
      // This wakes more than the single-actor version does: an actor in some other living state,
      // not just a disabled one, is also put back to standing.
      if ((bits & ACTOR_HIDDEN) && a.ai_state != ACTOR_DYING && a.ai_state != ACTOR_DEAD &&
          a.ai_state != ACTOR_REMOVED)
        a.ai_state = ACTOR_STANDING;
    }
  }
}

namespace {

// Duplicates are not looked for. Giving item 7 four times to an actor with nothing fills the
// carried field, slot 0 and slot 1, and the fourth is dropped without a message. Taking removes
// one copy per call, in the same order.
void give_or_take(Actor& a, int32_t item, int give) {
  if (give) {
    if (a.carried_item == 0) {
      a.carried_item = static_cast<int16_t>(item);
      return;
    }
    for (int slot = 0; slot < 2; ++slot)
      if (a.items[slot].id == 0) {
        a.items[slot].id = item;
        return;
      }
    return;
  }
  if (a.carried_item == item) {
    a.carried_item = 0;
    return;
  }
  for (int slot = 0; slot < 2; ++slot)
    if (a.items[slot].id == item) {
      a.items[slot].reset();
      return;
    }
}

}  // namespace

void set_actor_item_by_npc(int32_t npc, int32_t item, int give) {
  for (int i = 0; i < actor_count; ++i)
    if (actors[i].npc_id == npc) {
      // The search ends at the first match even when that actor had no room for the item or did
      // not hold it.
      give_or_take(actors[i], item, give);
      return;
    }
}

void set_actor_item(int32_t actor, int32_t item, int give) {
  if (actor < 0 || actor >= actor_count) return;
  give_or_take(actors[actor], item, give);
}

void summon_monsters(int variant, int kind, int count, int32_t x, int32_t y, int32_t z, int32_t group,
                     int32_t name_number) {
  SpawnPoint point;
  point.clear();
  point.x = x;
  point.y = y;
  point.z = z;
  point.radius = 32;
  point.kind = 3;
  // Three variants share a monster kind, so the index is kind times three plus the variant:
  // variant 2 of kind 5 gives 17.
  point.index = static_cast<uint16_t>(variant + 3 * kind);
  point.group = static_cast<uint32_t>(group);
  const int row = map_stats.find_by_file_name(current_map_name);
  // Row 0 is the lookup's answer for a map that is not listed.
  if (row == 0) return;
  // New actors are taken to be appended, so the range from the old count to the new one is what
  // this call made. If nothing was added, the return below keeps actors[first] from being read.
  const int first = actor_count;
  spawn_actors_at_point(row, point, count, 0);
  if (actor_count <= first) return;
  // One heading, measured from the first new actor to the party, is shared by the whole batch.
  const int32_t yaw = trig_tables.atan2(party.x - actors[first].x, party.y - actors[first].y);
  for (int i = first; i < actor_count; ++i) {
    Actor& a = actors[i];
    a.load_sprites(0);
    a.yaw = static_cast<uint16_t>(yaw);
    a.name_number = static_cast<uint32_t>(name_number);
  }
}

namespace {

constexpr int64_t kMinute = 60, kHour = 3600;
constexpr int32_t kFanSpread = 2048 * 60 / 360;  // 341 angle units

struct CastAim {
  int32_t x, y, z;
  int yaw = 0, pitch = 0;
};

// One missile of the spell's object kind from the from-point; -1 when the pool refused it.
int launch_missile(int spell, int skill, int mastery, const CastAim& from, int yaw, int pitch) {
  const int kind = spell_object_kinds[spell];
  WorldObject t;
  t.reset();
  t.kind = static_cast<int16_t>(kind);
  t.description_index = static_cast<int16_t>(object_description_row(kind));
  t.spell_id = spell;
  t.spell_level = skill;
  t.spell_mastery = mastery;
  t.x = from.x;
  t.y = from.y;
  t.z = from.z;
  t.sector = static_cast<int16_t>(map_kind == MAP_KIND_INDOOR ? indoor_level.find_sector(from.x, from.y, from.z) : 0);
  t.launcher_id = 8002;
  // Angles have 2048 units to a turn. A fan offset can push the yaw out of range, and the mask
  // wraps it: -100 becomes 1948.
  t.yaw = static_cast<int16_t>(yaw & 2047);
  const ObjectDescription* d = object_descriptions.at(t.description_index);
  return create_world_object(t, yaw & 2047, pitch & 2047, d ? d->speed : 0, 0);
}

// `count` missiles spread evenly over 60 degrees centred on the yaw.
void launch_fan(int spell, int skill, int mastery, const CastAim& aim, int count) {
  // A single missile needs its own path, since the formula below would divide by 2 * (count - 1),
  // which is zero.
  if (count == 1) {
    launch_missile(spell, skill, mastery, aim, aim.yaw, aim.pitch);
    return;
  }
  // Offsets symmetric about the yaw: the middle one of an odd count flies straight.
  for (int i = 0; i < count; ++i) {
    // With three missiles the offsets are -682 / 4 = -170, then 0, then 170, as the division cuts
    // toward zero.
    const int offset = (2 * i - (count - 1)) * kFanSpread / (2 * (count - 1));
    launch_missile(spell, skill, mastery, aim, aim.yaw + offset, aim.pitch);
  }
}

void party_buff(int spell, int buff, int64_t seconds, int mastery, int power) {
  // The buff stores an absolute end time in ticks, hence the conversion from seconds. It is
  // applied whether or not the effects object for the portraits exists.
  party.effects[buff].apply(party.game_time + game_seconds_to_ticks(seconds), mastery, power, 0, 0);
  if (spell_effects)
    for (int i = 0; i < Party::kMembers; ++i) spell_effects->start_portrait_overlay(spell, i);
}

// (p + 12) x 5 minutes for mastery 1-2, (p + 4) x 15 minutes for 3, (p + 1) hours for 4.
int64_t protection_seconds(int mastery, int p) {
  // For p = 10 this gives 22 x 300 = 6600 seconds, at mastery 3 it gives 14 x 900 = 12600, and at
  // mastery 4 eleven hours.
  if (mastery <= 2) return (p + 12) * 300;
  if (mastery == 3) return (p + 4) * 900;
  return (p + 1) * kHour;
}

}  // namespace

void event_cast_spell(int spell, int mastery, int skill, int32_t from_x, int32_t from_y, int32_t from_z,
                      int32_t to_x, int32_t to_y, int32_t to_z) {
  // The event's mastery byte counts from 0, while the formulas below count from 1.
  int m = mastery + 1;
  if (m < 1 || m > 4) m = 1;
  const int p = skill;
  CastAim aim{from_x, from_y, from_z};
  int32_t tx = to_x, ty = to_y, tz = to_z;
  if (tx == 0 && ty == 0 && tz == 0) {
    tx = party.x;
    ty = party.y;
    tz = party.z + party.eye_level;
  }
  // Doubles keep the differences and their squares from overflowing 32-bit integers on large
  // coordinates.
  const double dx = double(tx) - from_x, dy = double(ty) - from_y, dz = double(tz) - from_z;
  const double flat = std::sqrt(dx * dx + dy * dy);
  // With source and target practically at one point there is no direction, so both angles stay 0.
  if (std::sqrt(dx * dx + dy * dy + dz * dz) > 1.0) {
    aim.yaw = trig_tables.atan2(tx - from_x, ty - from_y);
    aim.pitch = trig_tables.atan2(static_cast<int32_t>(flat), tz - from_z);
  }
  switch (spell) {
    case 2: case 6: case 18: case 26: case 29: case 32: case 39: case 41:
      launch_missile(spell, p, m, aim, aim.yaw, aim.pitch);
      break;
    case 15:
      launch_fan(spell, p, m, aim, 2 * m + 1);
      break;
    case 24:
      launch_fan(spell, p, m, aim, 2 * m - 1);
      break;
    case 43:
      // Returning instead of breaking also skips the sound at the end.
      if (map_kind != MAP_KIND_OUTDOOR) return;
      // The pitch is fixed at 256 of 2048 units, 45 degrees, whatever the height of the target.
      launch_missile(spell, p, m, aim, aim.yaw, 256);
      break;
    case 3: case 14: case 25: case 36: case 58: case 69: {
      int buff = 0;
      switch (spell) {
        case 3: buff = PARTY_BUFF_RESIST_FIRE; break;
        case 14: buff = PARTY_BUFF_RESIST_AIR; break;
        case 25: buff = PARTY_BUFF_RESIST_WATER; break;
        case 36: buff = PARTY_BUFF_RESIST_EARTH; break;
        case 58: buff = PARTY_BUFF_RESIST_MIND; break;
        default: buff = PARTY_BUFF_RESIST_BODY; break;
      }
      party_buff(spell, buff, p * kHour, m, p * m);
      break;
    }
    case 5: {
      // One weak member is enough to cancel the spell for the whole party, sound included.
      for (int i = 0; i < Party::kMembers; ++i)
        if (party.players[i].has_condition(CONDITION_WEAK)) return;
      // At skill 10 the duration is 70 minutes, 90 at mastery 3 (30 x 180 seconds) and 100 at
      // mastery 4 (25 x 240 seconds).
      int64_t seconds = (p + 60) * kMinute;
      if (m == 3) seconds = (p + 20) * 180;
      if (m == 4) seconds = (p + 15) * 240;
      party_buff(spell, PARTY_BUFF_HASTE, seconds, m, 0);
      break;
    }
    case 8:
      party_buff(spell, PARTY_BUFF_IMMOLATION, m == 4 ? p * 10 * kMinute : p * kMinute, m, p);
      break;
    case 17:
      party_buff(spell, PARTY_BUFF_SHIELD, protection_seconds(m, p), m, 0);
      break;
    case 38:
      party_buff(spell, PARTY_BUFF_STONESKIN, protection_seconds(m, p), m, p + 5);
      break;
    case 51:
      party_buff(spell, PARTY_BUFF_HEROISM, protection_seconds(m, p), m, p + 5);
      break;
    case 83: {
      // The factor scales both duration and power: skill 4 at mastery 3 gives 16 hours and power
      // 26.
      const int k = m <= 2 ? 3 : m == 3 ? 4 : 5;
      party_buff(spell, PARTY_BUFF_DAY_OF_GODS, k * p * kHour, m, k * p + 10);
      break;
    }
    default:
      return;
  }
  sound_system.play_sound(spell_sound_ids[spell], 0, 0, from_x, from_y, 0, 0, 0);
}
