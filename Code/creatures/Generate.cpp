/*
 * Every path here rolls what to make, finds where to put it and fills a record; an actor becomes
 * real only when actor_count is raised, so a refused one leaves just an overwritten free slot.
 * Monsters go through take_monster and place, with scatter and spot_on_floor choosing the spot.
 * Treasure goes through roll_treasure_level and then becomes an artifact, gold or a generated
 * item. All rolls come from one shared random sequence, so adding, dropping or moving a draw
 * changes the results that follow it.
 */
#include "creatures/Generate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Collision.h"
#include "creatures/WorldObject.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/system/Errors.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Shell.h"
#include "engine/system/TrigTables.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

// Rows 1 to 4 each sum to 100. The spawner reads only the first two numbers and gives C the
// remainder, so a changed row must still add up.
const uint8_t group_difficulty_mix[5][3] = {{0, 0, 0}, {90, 8, 2}, {70, 20, 10}, {50, 30, 20}, {30, 40, 30}};

// In each pair the first number must not exceed the second, or the modulus in roll_treasure_level
// drops to zero or below. A request for level 7 gives {2, 2} on maps of treasure level 0 or 1 and
// an artifact only from 2 upwards.
const uint8_t treasure_level_ranges[8][7][2] = {
    {},
    {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
    {{1, 1}, {1, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}},
    {{1, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}},
    {{2, 2}, {2, 2}, {3, 3}, {3, 4}, {4, 4}, {4, 4}, {4, 4}},
    {{2, 2}, {2, 2}, {3, 4}, {4, 4}, {4, 5}, {5, 5}, {5, 5}},
    {{2, 2}, {2, 2}, {4, 4}, {4, 5}, {5, 5}, {5, 6}, {6, 6}},
    {{2, 2}, {2, 2}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}},
};

int32_t dev_actor_append = 1;

namespace {

constexpr int kSpawnFailureLine = 216;
// The floor query's answer for no floor. It is tested by itself because a z of -29500 is only 500
// away from it and would pass the distance test.
constexpr int32_t kNoFloor = -30000;
// Both ends are included, which makes 29 artifacts; id minus 500 is the index into
// party.artifacts_found.
constexpr int kFirstArtifact = 500;
constexpr int kLastArtifact = 528;

int rnd() { return plat::crt_rand(); }

bool indoors() { return map_kind == MAP_KIND_INDOOR; }
int scatter_radius() { return indoors() ? 64 : 128; }

// The map table's row, or the empty row 0 for an index out of range.
const MapInfo& map_row_info(int row) {
  // Callers can hand in a row they have not checked, as generate_chest_items does with its file
  // name lookup.
  return map_stats.maps[row >= 0 && row < MapStats::kRows ? row : 0];
}

// The map's treasure level as a column of the ranges (0-6).
int map_treasure_column(int row) { return std::min<int>(map_row_info(row).treasure_level, 6); }

// lo + rand % (hi - lo + 1) over a range of the table.
int roll_treasure_level(int requested, int column) {
  // Example: request 3 in column 2 reads {2, 3} and gives 2 + rnd() % 2. A pair of equal numbers
  // still uses up one draw. The request must be 1 to 7 and the column 0 to 6, since neither is
  // checked here.
  const uint8_t* range = treasure_level_ranges[requested][column];
  return range[0] + rnd() % (range[1] - range[0] + 1);
}

// A point `radius` away from (x, y) in a random direction.
void scatter(int32_t x, int32_t y, int radius, int32_t* out_x, int32_t* out_y) {
  // A full turn is 2048 units. The table values are fixed point with 16 fraction bits, so the
  // 64-bit product is shifted back by 16: radius 64 times 65536 gives 64. The result lies on the
  // circle, not inside it.
  const int angle = rnd() % 2048;
  *out_x = x + static_cast<int32_t>((int64_t{radius} * trig_tables.cos(angle)) >> 16);
  *out_y = y + static_cast<int32_t>((int64_t{radius} * trig_tables.sin(angle)) >> 16);
}

// Indoors a spot passes when it lies in `sector` on a floor within 1024 of its z (z then becomes
// that floor); outdoors every spot passes.
bool spot_on_floor(int32_t x, int32_t y, int32_t* z, int sector) {
  if (!indoors()) return true;
  // The sector is looked up with the z passed in, before any floor is known. This keeps a
  // scattered spot from landing in a neighbouring room or outside the level. On failure z is left
  // as it was.
  if (indoor_level.find_sector(x, y, *z) != sector) return false;
  const int32_t floor = get_indoor_floor_z(x, y, *z, sector, nullptr);
  if (floor == kNoFloor || std::abs(floor - *z) > 1024) return false;
  *z = floor;
  return true;
}

// Limits a value instead of letting it wrap: 40000 becomes 32767, where a plain cast would give
// -25536.
int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// Name, hit points, the monster copy, race and size of monster id `monster_id` and race row
// `race` (both checked by the caller).
void take_monster(Actor& a, int monster_id, int race) {
  // Call this after the actor's reset, which would wipe what is filled in here. The name is cut to
  // the size of its field and stays terminated.
  std::snprintf(a.name, sizeof a.name, "%s", monster_stats.name(monster_id));
  const MonsterInfo& info = monster_stats.infos[monster_id];
  a.hit_points = clamp16(info.hit_points);
  // The actor gets its own copy of the table row, so callers can then zero its hostility, gold or
  // experience without touching other monsters of the kind.
  a.monster = info;
  // Race rows count from 0 but the stored race id counts from 1.
  a.race_id = static_cast<int16_t>(race + 1);
  const MonsterRace& r = monster_races.records[race];
  a.radius = static_cast<int16_t>(r.radius);
  a.height = static_cast<int16_t>(r.height);
  a.move_speed = static_cast<int16_t>(r.value_9);
}

// Current position and start point are set together, so a new actor begins exactly at its start
// point.
void place(Actor& a, int32_t x, int32_t y, int32_t z) {
  a.x = a.start_x = clamp16(x);
  a.y = a.start_y = clamp16(y);
  a.z = a.start_z = clamp16(z);
  a.tether = 256;
}

// A monster id's row exists in the monster table and its race row in the race list.
bool known_monster(int monster_id, int race) {
  // Monster ids start at 1, so row 0 is refused; race rows start at 0. A failed race lookup of -1
  // is refused here as well.
  return monster_id >= 1 && monster_id < MonsterStats::kRows && race >= 0 && race < monster_races.count;
}

// A gold heap of treasure level 1-6 (clamped).
void make_gold(Item& item, int level) {
  // The amount is base + rnd % spread, so level 3 gives 200 to 500 and level 6 gives 2000 to 5000.
  // Row 0 only lets the level index directly; its spread of 0 must never be reached, which the
  // lower clamp of 1 ensures.
  static constexpr struct {
    int id, base, spread;
  } kGold[7] = {{0, 0, 0}, {197, 50, 51}, {197, 100, 101}, {198, 200, 301}, {198, 500, 501}, {199, 1000, 1001},
                {199, 2000, 3001}};
  const auto& g = kGold[std::clamp(level, 1, 6)];
  item.id = g.id;
  // For gold the amount is kept in special_enchantment.
  item.special_enchantment = g.base + rnd() % g.spread;
}

// Puts a world object carrying the item at the point.
int place_item(const Item& item, int32_t x, int32_t y, int32_t z, int yaw) {
  WorldObject t;
  t.reset();
  t.item = item;
  t.kind = static_cast<int16_t>(item_table.kind(item.id).sprite_index);
  // Looked up from the kind, so the kind must be set first.
  t.description_index = static_cast<int16_t>(object_description_row(t.kind));
  t.x = x, t.y = y, t.z = z;
  t.yaw = static_cast<int16_t>(yaw);
  t.sound_slot = 0;
  t.flags = 0;
  t.age = 0;
  t.spell_id = t.spell_level = t.spell_mastery = 0;
  t.launcher_id = t.target_id = 0;
  t.sector = static_cast<int16_t>(indoors() ? indoor_level.find_sector(x, y, z) : 0);
  // Launch direction and speed are zero, so the item is put down, not thrown; yaw only turns it.
  return create_world_object(t, 0, 0, 0, 0);
}

// The party's sector indoors, 0 outdoors.
int party_sector() { return indoors() ? indoor_level.find_sector(party.x, party.y, party.z) : 0; }

}  // namespace

// ---- monster groups ----

void spawn_actors_at_point(int map_row, const SpawnPoint& point, int count_override, int hostile) {
  // 1. Only points of the level's actor set.
  if (((point.attributes & 1) != 0) != (current_map_actor_set != 0)) return;
  // 2-4. The monster and the count.
  const MapInfo& info = map_row_info(map_row);
  // Indices 1 to 3 are groups with rolled count and variants, 4 to 12 a single monster of fixed
  // variant. Index 8, for example, takes picture (8 - 1) % 3 = 1 and letter (8 - 4) / 3 = 1, which
  // is B.
  const int index = point.index;
  if (index < 1 || index > 12) return;
  const int m = (index - 1) % 3;
  const char* base = info.monster_pictures[m];
  // An empty name or one starting with '0' marks a monster column the map does not use.
  if (!base || base[0] == '0' || base[0] == '\0') return;
  int count = 1, difficulty = 0;
  char fixed[64] = {};
  if (index <= 3) {
    const int lo = info.group_minimum[m];
    const int hi = std::max<int>(info.group_maximum[m], lo);  // a maximum below the minimum counts as it
    count = lo + rnd() % (hi - lo + 1);
    // Difficulty 0 means the base name is used without a variant letter; above 0 each actor rolls
    // its own letter.
    difficulty = std::min<int>(info.monster_difficulties[m], 4);
  } else {
    std::snprintf(fixed, sizeof fixed, "%s %c", base, "ABC"[(index - 4) / 3]);
  }
  // The override comes after the roll, so the group's count draw is used up either way.
  if (count_override != 0) count = count_override;
  if (count <= 0) return;
  // 5. A group that does not fit is skipped whole.
  if (actor_count + count >= kMaxActors) return;
  // 6.
  const int sector = indoors() ? indoor_level.find_sector(point.x, point.y, point.z) : 0;
  const int radius = scatter_radius();
  int32_t x = point.x, y = point.y, z = point.z;
  bool spot_ok = true;
  // 7.
  for (int i = 0; i < count; ++i) {
    // A dropped actor does not raise actor_count, so the next round resets and reuses the same
    // slot.
    Actor& a = actors[actor_count];
    a.reset();
    char name[64] = {};
    if (difficulty == 0) {
      std::snprintf(name, sizeof name, "%s", index <= 3 ? base : fixed);
    } else {
      const int r = rnd() % 100;
      const uint8_t* mix = group_difficulty_mix[difficulty];
      // With the row {70, 20, 10}, rolls 0-69 give A, 70-89 B and 90-99 C; a roll of 75 is B.
      const char variant = r < mix[0] ? 'A' : r < mix[0] + mix[1] ? 'B' : 'C';
      std::snprintf(name, sizeof name, "%s %c", base, variant);
    }
    const int race = monster_races.find_by_name(name);
    // A name without a race ends the whole group here; the actors already counted stay in the
    // level.
    if (race < 0) {
      char message[160];
      std::snprintf(message, sizeof message,
                    "Can't create random monster: '%s'! See MapStats.txt and Monsters.txt!", name);
      CFatalException::report(message, "Generate", kSpawnFailureLine);
      return;
    }
    int monster_id = monster_stats.find_by_name(name);
    // A name missing from the monster table falls back to monster 1, while the race found by name
    // is kept.
    if (monster_id < 1) monster_id = 1;
    if (!known_monster(monster_id, race)) return;
    take_monster(a, monster_id, race);
    place(a, x, y, z);
    a.sector = static_cast<int16_t>(sector);
    a.group = point.group;
    // A point of actor set 1 makes actors of that set (the level's loader and the kill counters
    // compare the flag with the level's set).
    if (point.attributes & 1) a.flags |= ACTOR_IN_ACTOR_SET;
    a.load_sprites(0);
    a.monster.hostility = 0;
    // Read before spot_ok is overwritten below: it tells about the spot this actor stands on, not
    // the next one. The first actor stands on the point itself and is always kept.
    const bool kept = i == 0 || spot_ok;
    // The spot of the next actor.
    scatter(point.x, point.y, radius, &x, &y);
    // Each spot is taken around the point, not around the previous actor, and z starts again from
    // the point because the floor test may have moved it.
    z = point.z;
    spot_ok = spot_on_floor(x, y, &z, sector);
    // A bad spot is not rolled again, so the group comes out smaller: four actors with one refused
    // spot give three.
    if (!kept) continue;
    if (hostile) a.flags |= ACTOR_HOSTILE;
    ++actor_count;
  }
}

// ---- treasure ----

int generate_random_artifact(Item* item) {
  // Collecting the free ids first means one draw is enough however few are left, and each
  // remaining artifact is equally likely.
  int free_ids[kLastArtifact - kFirstArtifact + 1];
  int n = 0;
  for (int id = kFirstArtifact; id <= kLastArtifact; ++id)
    if (!party.artifacts_found[id - kFirstArtifact]) free_ids[n++] = id;
  item->reset();
  if (n == 0) return 0;
  const int id = free_ids[rnd() % n];
  // Marked when generated, not when picked up, so one left lying is not generated a second time.
  party.artifacts_found[id - kFirstArtifact] = 1;
  item->id = id;
  item_table.apply_fixed_enchantment(*item);
  return 1;
}

int spawn_random_item_at_point(int level, int item_class, int32_t x, int32_t y, int32_t z, int yaw) {
  Item item;
  item.reset();
  item_table.generate_item(level, item_class, &item);
  return place_item(item, x, y, z, yaw);
}

void spawn_treasure_at_point(int map_row, const SpawnPoint& point) {
  // Rolled before the level is known, so artifacts use up this draw too. Below 20 gives nothing,
  // 20-59 gold and 60-99 an item.
  const int r = rnd() % 100;
  const int level = point.index;
  if (level < 1 || level > 7) return;
  const int d = roll_treasure_level(level, map_treasure_column(map_row));
  Item item;
  item.reset();
  if (d >= 7) {
    // With all artifacts already found, the point stays empty.
    if (!generate_random_artifact(&item)) return;
  } else if (r < 20) {
    return;
  } else if (r >= 60) {
    // The item class is drawn from 20 to 46.
    spawn_random_item_at_point(d, 20 + rnd() % 27, point.x, point.y, point.z, 0);
    return;
  } else {
    // The heap follows the point's own level (an artifact point on a poor map: the richest heap).
    make_gold(item, level);
    item.flags |= ITEM_IDENTIFIED;
  }
  place_item(item, point.x, point.y, point.z, 0);
}

void generate_chest_items() {
  // This roll lives outside the loops, and the extras further down replace it. A placeholder
  // therefore uses the latest roll made, not one of its own.
  int r = rnd() % 100;
  const int column = map_treasure_column(map_stats.find_by_file_name(current_map_name));
  for (Chest& chest : chests) {
    for (int slot = 0; slot < Chest::kSlots; ++slot) {
      Item& item = chest.items[slot];
      // A negative id is a placeholder for its treasure level: -4 asks for level 4. Zero is an
      // empty slot and a positive id a real item; both are left alone.
      if (item.id >= 0) continue;
      const int extras = rnd() % 5;  // 1 + rand % 5 items, the first in the slot itself
      const int level = item.id < -7 ? 8 : -item.id;
      if (level >= 8) {
        item.reset();
        continue;
      }
      // Rolled once per placeholder; its extras share this level.
      const int g = roll_treasure_level(level, column);
      if (g >= 7) {
        // An artifact comes without extras. When none is left, the call itself empties the slot,
        // so no placeholder stays behind.
        generate_random_artifact(&item);
        continue;
      }
      if (r < 20) {
        item.reset();
      } else if (r >= 60) {
        item.reset();
        item_table.generate_item(g, 0, &item);
      } else {
        item.reset();
        make_gold(item, g);
        item.flags |= ITEM_IDENTIFIED;
      }
      // The search for room starts at the chest's first slot, so extras may land before the
      // placeholder, or in its own slot if the roll left it empty. Other placeholders have a
      // non-zero id and are not overwritten.
      int from = 0;
      for (int e = 0; e < extras; ++e) {
        int k = from;
        while (k < Chest::kSlots && chest.items[k].id != 0) ++k;
        // A full chest drops the remaining extras without using further draws.
        if (k == Chest::kSlots) continue;
        r = rnd() % 100;
        if (r < 20) continue;
        Item& extra = chest.items[k];
        extra.reset();
        if (r >= 60)
          item_table.generate_item(g, 0, &extra);
        else
          make_gold(extra, g);
        // Moves on only after a slot was filled; an extra that came to nothing leaves it free for
        // the next.
        from = k + 1;
      }
    }
  }
}

// ---- arrivals during play ----

int spawn_rest_encounter(int map_row, int group) {
  // 1. Only a level with a monster that can act.
  bool any = false;
  for (int i = 0; i < actor_count && !any; ++i) {
    // Three successive ids, the variants of one monster, share a class: ids 121-123 give 40,
    // 124-126 give 41 and 133-135 give 44. Those three classes do not count as able to act.
    const int cls = (int(actors[i].monster.id) - 1) / 3;
    any = actor_can_act(i) && cls != 40 && cls != 41 && cls != 44;
  }
  if (!any) return 0;
  // 2-3. A spot near the party.
  int32_t x = 0, y = 0, z = 0;
  bool found = false;
  const int sector = party_sector();
  for (int attempt = 0; attempt < 100 && !found; ++attempt) {
    if (indoors()) {
      // Indoors 256 to 767 away in the party's own sector; outdoors 512 to 1535. After 100 failed
      // tries there is no encounter.
      const int distance = 256 + rnd() % 512;
      scatter(party.x, party.y, distance, &x, &y);
      z = party.z;
      found = spot_on_floor(x, y, &z, sector);
    } else {
      const int distance = 512 + rnd() % 1024;
      scatter(party.x, party.y, distance, &x, &y);
      z = get_outdoor_floor_z(x, y, party.z, party.height, 0, nullptr, nullptr);
      for (int m = 0; m < outdoor_map.model_count && outdoor_map.models && !found; ++m) {
        const ODMModel& model = outdoor_map.models[m];
        // Outdoors the spot must also be near a model: with a radius of 500, closer than 756 to
        // its centre. A map without models never gives a spot.
        found = approx_distance(std::abs(x - model.centre_x), std::abs(y - model.centre_y), 0) < model.radius + 256;
      }
    }
  }
  if (!found) return 0;
  // 4.
  SpawnPoint point;
  point.clear();
  point.x = x, point.y = y, point.z = z;
  point.index = static_cast<uint16_t>(group);
  // Count 0 lets the map row decide the number, and all arrivals are hostile.
  spawn_actors_at_point(map_row, point, 0, 1);
  // The group is returned once a spot was found, even if the spawner skipped it because the actor
  // list was too full.
  return group;
}

void summon_light_elemental(int caster, int mastery, int32_t life) {
  // 1.
  const char* name = mastery == 4 ? "Elemental Light C" : mastery == 3 ? "Elemental Light B" : "Elemental Light A";
  const int race = monster_races.find_by_name(name);
  // The monster id is taken as race row + 1, so both tables must list monsters in the same order.
  // A failed lookup gives id 0 and row -1 and is refused.
  if (!known_monster(race + 1, race)) return;
  // 2. A removed actor's slot, else a new one.
  int slot = 0;
  while (slot < actor_count && actors[slot].ai_state != ACTOR_REMOVED) ++slot;
  // Room is needed only for a new slot; a removed actor's slot can be reused even when the list is
  // full.
  if (slot == actor_count && actor_count + 1 >= kMaxActors) return;
  // 3.
  int32_t x = 0, y = 0;
  scatter(party.x, party.y, scatter_radius(), &x, &y);
  const int sector = party_sector();
  int32_t floor = party.z;
  if (!spot_on_floor(x, y, &floor, sector)) return;
  // 4. The elemental keeps the party's height, not the floor's.
  Actor& a = actors[slot];
  a.reset();
  take_monster(a, race + 1, race);
  // A summoned creature carries no gold, item or experience; only this actor's copy of the row is
  // changed.
  a.monster.gold_dice_count = 0;
  a.monster.treasure_item_class = 0;
  a.monster.experience = 0;
  place(a, x, y, party.z);
  a.sector = static_cast<int16_t>(sector);
  a.load_sprites(0);
  a.monster.hostility = 0;
  a.ally_class = 9999;
  a.group = 0;
  a.action_time = 0;
  a.ai_state = ACTOR_SUMMONED;
  a.action_length = 256;
  a.update_animation();
  // 5.
  if (slot == actor_count) ++actor_count;
  // The member index times 8 plus the kind of object: member 2 gives 16 + OBJECT_ID_PARTY.
  a.summoner_id = static_cast<uint32_t>(caster * 8 + OBJECT_ID_PARTY);
  TimedEffect& summoned = a.effects[ACTOR_BUFF_SUMMONED];
  summoned.reset();
  // The expiry is a point in game time, not a duration, hence the conversion of life to ticks.
  summoned.expiry = party.game_time + game_seconds_to_ticks(life);
  summoned.mastery = static_cast<uint16_t>(mastery);
  summoned.power = static_cast<uint16_t>(caster);
  summoned.caster = 0;
}

void actor_summon_minion(Actor& summoner, int summoner_index) {
  // 1.
  if (actor_count >= kMaxActors) return;
  // 2. The named race, or a random variant after it.
  int monster_id = summoner.monster.special_kind;
  // A first special value of 0 rolls the variant: 60% the named monster, 30% the next row and 10%
  // the one after. Kind 10 gives 10, 11 or 12.
  if (summoner.monster.special_values[0] == 0) {
    const int r = rnd() % 100;
    if (r >= 90)
      monster_id += 2;
    else if (r >= 60)
      monster_id += 1;
  }
  if (!known_monster(monster_id, monster_id - 1)) return;
  // 3.
  Actor& a = actors[actor_count];
  a.reset();
  take_monster(a, monster_id, monster_id - 1);
  a.monster.gold_dice_count = 0;
  a.monster.treasure_item_class = 0;
  a.monster.experience = 0;
  // 4.
  int32_t x = 0, y = 0;
  scatter(summoner.x, summoner.y, scatter_radius(), &x, &y);
  int32_t z = summoner.z;
  // The sector is the summoner's, so a spot behind a wall in another sector fails the test below.
  const int sector = indoors() ? indoor_level.find_sector(summoner.x, summoner.y, summoner.z) : 0;
  a.sector = static_cast<int16_t>(sector);
  // 6. (tested before anything is kept) Indoors the spot must lie on the summoner's floor.
  if (!spot_on_floor(x, y, &z, sector)) return;
  place(a, x, y, z);
  a.load_sprites(0);
  a.monster.hostility = 0;
  // 5.
  a.ally_class = summoner.ally_class != 0 ? summoner.ally_class
                                          : static_cast<uint32_t>((int(summoner.monster.id) - 1) / 3 + 1);
  a.group = summoner.group;
  a.action_time = 0;
  a.ai_state = ACTOR_SUMMONED;
  a.action_length = 256;
  a.update_animation();
  // 7.
  ++actor_count;
  // Counts the minions made; a failed summoning returns earlier and is not counted.
  ++summoner.monster.special_values[2];
  a.flags |= summoner.flags & ACTOR_HOSTILE;
  a.summoner_id = static_cast<uint32_t>(actor_object_id(summoner_index));
}

// ---- decorations ----

int Decoration::roll_event() const {
  // Only the kinds with a range use a draw; kind 34, for example, gives 4 to 9. Kinds 210-221 map
  // straight to 150-161, and a kind not listed gives 0.
  switch (kind) {
    case 4: return 16;
    case 5: return 32;
    case 6: return 12 + rnd() % 4;
    case 11: return 34;
    case 13: return 17;
    case 14: return 18;
    case 24: return 36;
    case 34: return 4 + rnd() % 6;
    case 184: return 33;
    case 187:
    case 190: return 37;
    case 206: return 162 + rnd() % 7;
    case 207: return 169 + rnd() % 7;
    case 208: return 176 + rnd() % 7;
    case 209: return 183 + rnd() % 7;
    default: return kind >= 210 && kind <= 221 ? kind - 60 : 0;
  }
}

void init_interactive_decorations() {
  constexpr int kFirst = 75, kBytes = 124;
  // Cleared first, so bytes that get no decoration do not keep values from before.
  std::memset(map_variables + kFirst, 0, kMapVariableCount - kFirst);
  int n = 0;
  const int count = std::clamp<int32_t>(decoration_count, 0, kDecorationSlots);
  for (int i = 0; i < count && n < kBytes; ++i) {
    Decoration& d = decorations[i];
    // Decorations with an event of their own get no byte. The n counter rises only for those given
    // one, which keeps the bytes in use contiguous.
    if (d.event_id != 0 || !is_interactive_decoration(d.kind)) continue;
    d.event_variable = static_cast<int16_t>(kFirst + n);
    // The highest event is 183 + 6 = 189, so the cast to a byte loses nothing.
    map_variables[kFirst + n] = static_cast<uint8_t>(d.roll_event());
    ++n;
  }
}

// ---- the developer console ----

int debug_create_actor(int n) {
  // 1.
  if (actor_count >= kMaxActors - 1) return 0;
  // A row out of range becomes row 0 rather than a refusal.
  if (n < 0 || n >= monster_races.count || n + 1 >= MonsterStats::kRows) n = 0;
  if (!known_monster(n + 1, n)) return 0;
  // 2.
  Actor fresh;
  std::memset(static_cast<void*>(&fresh), 0, sizeof fresh);
  take_monster(fresh, n + 1, n);
  int32_t x = 0, y = 0, z = 0;
  // The actor stands 200 units ahead of the party along its yaw.
  point_along_direction(200, party.yaw, 0, party.x, party.y, party.z, &x, &y, &z);
  place(fresh, x, y, z);
  // 3. The new actor's pictures load afresh.
  sprite_archive.release_temporary_sprites();
  // The release must come before load_sprites below, or the new actor's pictures would be dropped
  // with the rest.
  palette_manager.release_to_level_mark();
  // 4. Appended once after each level load; later ones replace it (the first on an empty level
  // is appended too).
  int slot;
  if (dev_actor_append == 1 || actor_count == 0) {
    dev_actor_append = 0;
    slot = actor_count++;
  } else {
    // Replaces whichever actor is last in the list.
    slot = actor_count - 1;
  }
  Actor& a = actors[slot];
  a = fresh;
  // 5.
  a.load_sprites(1);
  return 1;
}
