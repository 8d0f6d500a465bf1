/*
 * Tests a spell number against groups in turn: single bolts, the rain, the fans, the table of
 * buffs, the heal and the dispel. The first match acts and returns; an unmatched number does
 * nothing. Missiles start from missile_template and go to create_world_object, whose index also
 * becomes the source of their sound. Buffs take seconds from monster_buff_seconds, turn them into
 * ticks, add party.game_time and are stored by apply_buff.
 */
#include "creatures/MonsterSpells.h"

#include <algorithm>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/WorldObject.h"
#include "engine/sound/Sound.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/TrigTables.h"
#include "party/CharacterEnums.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/seffects.h"

namespace {

// Spells whose effect is one bolt at the target.
constexpr int kBoltSpells[] = {2, 6, 11, 18, 26, 29, 39, 41, 57, 65, 70, 78, 90, 97};

void play_from(int sound, int32_t source) { sound_system.play_sound(sound, source, 0, -1, 0, 0, 0, 0); }

// The shared missile template: the spell's kind at the actor's middle, launched by it.
WorldObject missile_template(const Actor& a, int slot, const DirectionInfo& dir, int spell, int skill) {
  // Half the height is added to z so that the missile leaves the actor's middle, not its feet: a
  // height of 160 starts it 80 up.
  WorldObject t = world_object_template(spell_object_kind(spell), a.x, a.y, a.z + a.height / 2, actor_object_id(slot));
  t.yaw = static_cast<int16_t>(dir.yaw);
  t.spell_id = spell;
  // The whole skill word is stored here, level and mastery bits together, and spell_mastery stays
  // 0.
  t.spell_level = skill;
  t.spell_mastery = 0;
  t.target_id = 0;
  t.range_band = static_cast<uint8_t>(range_band_for_distance(dir.distance));
  return t;
}

int kind_speed(const WorldObject& t) {
  // A kind without a description gets speed 0.
  const ObjectDescription* look = object_descriptions.at(t.description_index);
  return look ? look->speed : 0;
}

// The rain of missiles from the sky over the party (outdoors only).
void cast_rain(const Actor& a, int slot, const DirectionInfo& dir, int spell, int skill, int mastery) {
  if (map_kind != MAP_KIND_OUTDOOR) return;
  // Masteries 1 to 4 give 8, 10, 12 and 14 missiles; other values are clamped into that range.
  const int count = 8 + 2 * (std::clamp(mastery, 1, 4) - 1);
  WorldObject t = missile_template(a, slot, dir, spell, skill);
  t.attack_kind = 2;
  const int speed = kind_speed(t);
  for (int i = 0; i < count; ++i) {
    // One roll sets both height and slant. With r = 500 the missile starts 3000 above the party
    // and its downward part w is -2000.
    const int r = plat::crt_rand() % 1000;
    int u = 0, v = 0;
    // The first missile falls straight down on the party; the others start above the same x and y
    // and spread by their direction alone.
    if (i > 0) {
      u = plat::crt_rand() % 1024 - 512;
      v = plat::crt_rand() % 1024 - 512;
    }
    const int w = r - 2500;
    const int32_t horizontal = int_sqrt(u * u + v * v);
    int yaw = 0, pitch = 0;
    if (int64_t{u} * u + int64_t{v} * v + int64_t{w} * w > 1) {
      yaw = trig_tables.atan2(u, v);
      pitch = trig_tables.atan2(horizontal, w);
    }
    t.x = party.x;
    t.y = party.y;
    t.z = party.z + 2500 + r;
    t.sector = static_cast<int16_t>(indoor_level.find_sector(t.x, t.y, t.z));
    t.yaw = static_cast<int16_t>(yaw);
    const int index = create_world_object(t, yaw, pitch, speed, 0);
    if (index >= 0) play_from(spell_sound_id(spell), world_object_id(index));
  }
}

// A fan of missiles over 60 degrees around the direction to the target.
void cast_fan(const Actor& a, int slot, const DirectionInfo& dir, int spell, int skill, int mastery) {
  const int count = 3 + 2 * (std::clamp(mastery, 1, 4) - 1);
  // The arc of 341 is 60 degrees of a 2048-unit turn. Masteries 1 to 4 give 3, 5, 7 and 9 missiles
  // with steps of 170, 85, 56 and 42. Rounding down keeps the last missile inside the loop's limit
  // of 170.
  const int step = 341 / (count - 1);
  WorldObject t = missile_template(a, slot, dir, spell, skill);
  // Replaces the band the template took from the distance.
  t.range_band = 3;
  t.attack_kind = 2;
  const int speed = kind_speed(t);
  int last = -1;
  for (int offset = -170; offset <= 170; offset += step) {
    // The mask wraps directions below zero or past a full turn: 100 - 170 = -70 becomes 1978.
    const int yaw = (dir.yaw + offset) & TrigTables::angle_mask;
    t.yaw = static_cast<int16_t>(yaw);
    const int index = create_world_object(t, yaw, dir.pitch, speed, 0);
    if (index >= 0) last = index;
  }
  // One sound for the whole fan, from the last missile that could be created.
  if (last >= 0) play_from(spell_sound_id(spell), world_object_id(last));
}

// A buff on one of the actor's effect slots: refused while a later expiry is set.
void apply_buff(TimedEffect& e, int64_t expiry, int mastery, int power) {
  // A weaker cast can't shorten a longer buff, while an equal or earlier expiry is replaced. A
  // buff that has run out but still holds its old expiry does not block a new one.
  if (e.expiry != 0 && e.expiry > expiry) return;
  e.expiry = expiry;
  e.power = static_cast<uint16_t>(power);
  e.mastery = static_cast<uint16_t>(mastery);
  e.overlay_id = 0;
  e.caster = 0;
}

// 30 game seconds are 128 ticks, so 3600 seconds give 15360. Multiplying first keeps short times
// from being rounded to nothing.
int64_t seconds_to_ticks(int64_t seconds) { return seconds * 128 / 30; }

void sparkle(const Actor& a, uint32_t colour) {
  if (spell_effects) spell_effects->add_sparkle_burst(float(a.x), float(a.y), float(a.z), colour);
}

// The dispel: the party's buffs end; each member who fails the resistance roll loses its own.
void cast_dispel() {
  for (TimedEffect& e : party.effects) e.reset();
  for (Player& p : party.players) {
    // The divisor is 30 plus luck's bonus and half the sum of the other two. With no bonuses the
    // member always fails; a total of 10 makes it 40 and the chance 30 in 40.
    const int divisor = (Player::stat_bonus(p.get_actual_willpower()) + Player::stat_bonus(p.get_actual_intellect())) / 2 +
                        Player::stat_bonus(p.get_actual_luck()) + 30;
    // A divisor below 1 counts as failing and is tested first, so the modulus never sees zero.
    const bool fails = divisor < 1 || plat::crt_rand() % divisor < 30;
    if (fails)
      for (TimedEffect& e : p.effects) e.reset();
  }
}

}  // namespace

int32_t monster_buff_seconds(int spell, int level, int mastery) {
  if (mastery < 1 || mastery > 4) return 0;
  const int L = level;
  const int m = mastery <= 2 ? 0 : mastery - 2;  // 0 normal and expert, 1 master, 2 grand master
  switch (spell) {
    // Example: level 10 at master gives 10 * 180 + 3600 = 5400 seconds.
    case 5: return L * (m == 0 ? 60 : m == 1 ? 180 : 240) + 3600;
    case 17:
    case 38: return m == 2 ? L * 3600 + 230400 : L * (m == 0 ? 300 : 900) + 3840;
    case 46:
    case 51:
    case 85:
    case 86: return L * (m == 0 ? 300 : m == 1 ? 900 : 1200) + 3840;
    case 73: return L * 3600 + 230400;
    case 95: return mastery == 4 ? L * 900 + 3840 : L * 300 + 3840;
    default: return 0;
  }
}

void actor_cast_spell(int slot, const DirectionInfo& dir, int spell, int attack_slot, int skill) {
  (void)attack_slot;
  if (slot < 0 || slot >= actor_count || slot >= kMaxActors) return;
  Actor& a = actors[slot];
  // The low six bits are the level: 0x4A gives level 10.
  const int level = skill & 0x3F;
  const int mastery = skill_mastery(static_cast<uint16_t>(skill));
  const int32_t self = actor_object_id(slot);

  if (std::find(std::begin(kBoltSpells), std::end(kBoltSpells), spell) != std::end(kBoltSpells)) {
    WorldObject t = missile_template(a, slot, dir, spell, skill);
    t.attack_kind = 2;
    const int index = create_world_object(t, dir.yaw, dir.pitch, kind_speed(t), 0);
    if (index >= 0) play_from(spell_sound_id(spell), world_object_id(index));
    return;
  }
  if (spell == 9) return cast_rain(a, slot, dir, spell, skill, mastery);
  if (spell == 15 || spell == 93) return cast_fan(a, slot, dir, spell, skill, mastery);

  // The self-spells: the effect slot, its power and look.
  struct Buff {
    int spell, effect;
    uint32_t colour;  // 0: no sparkle
    int sound;        // 0: no sound
  };
  // The second number of a row is the index into the actor's effects, the third and fourth its
  // sparkle colour and sound.
  static constexpr Buff kBuffs[] = {{5, 19, 0xFF3C1E, 10040},  {17, 15, 0, 0},           {38, 16, 0x5C310E, 13040},
                                    {46, 17, 0xC8C805, 14010}, {47, 11, 0xC8C805, 14020}, {51, 18, 0xC8C805, 14060},
                                    {73, 21, 0xA81376, 16060}, {85, 13, 0xFFFFFF, 17070}, {86, 14, 0xFFFFFF, 17080},
                                    {95, 20, 0x7E7E7E, 18060}};
  const int64_t now = party.game_time;
  for (const Buff& b : kBuffs) {
    if (b.spell != spell) continue;
    int power = 0;
    int64_t ticks = seconds_to_ticks(monster_buff_seconds(spell, level, mastery));
    switch (spell) {
      case 38:
      case 46:
      case 51:
      case 86: power = level + 5; break;
      case 47:
        // Replaces the ticks worked out above, as this spell has no entry in monster_buff_seconds.
        ticks = mastery >= 1 ? 1280 : 0;
        // At level 10 this gives 60 up to expert, 90 at master and 180 at grand master.
        power = mastery <= 2 ? level * 2 + 40 : mastery == 3 ? level * 3 + 60 : level * 6 + 120;
        break;
      case 73: power = level; break;
      case 85: power = mastery <= 2 ? level : mastery == 3 ? 3 * level : 4 * level; break;
      default: break;
    }
    // If the buff is refused because a longer one runs, the sparkle and sound below still play.
    apply_buff(a.effects[b.effect], now + ticks, mastery, power);
    if (b.colour) sparkle(a, b.colour);
    if (b.sound) play_from(b.sound, self);
    return;
  }
  if (spell == 77) {
    // Healing stops at the full hit points of the actor's monster row: 95 of 120 at level 4 would
    // reach 125 and becomes 120.
    const int64_t healed = std::min<int64_t>(int64_t{a.hit_points} + level * 5 + 10, a.monster.hit_points);
    // An actor already above its full hit points is not lowered.
    if (healed > a.hit_points) a.hit_points = static_cast<int16_t>(healed);
    sparkle(a, 0xA81376);
    play_from(14020, self);
    return;
  }
  if (spell == 80) {
    cast_dispel();
    play_from(spell_sound_id(spell), self);
  }
}
