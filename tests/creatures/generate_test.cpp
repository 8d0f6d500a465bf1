// Monster and treasure generation over the demo tables: spawn points' groups (names, counts,
// variants, actor sets, the actor cap, the scatter indoors and out), treasure spawn points and
// chest placeholders by treasure level, artifacts, interactive decoration bytes, the summoned
// elemental, a summoner's minion, rest encounters and the developer console's actor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "creatures/ActorAI.h"
#include "creatures/Generate.h"
#include "creatures/WorldObject.h"
#include "creatures/movement_fixture.h"
#include "datagen/description_lists.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "datagen/game_folder.h"
#include "engine/data/FrameTables.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/Shell.h"
#include "party/Chest.h"
#include "party/EventWorld.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/PartyTime.h"
#include "party/TextTable.h"
#include "plat/random.h"
#include "world/OutdoorMap.h"

namespace {

constexpr int kD01Row = 1;  // d01's row of the demo map table

void clear_objects() {
  for (WorldObject& o : world_objects) o = WorldObject{};
  world_object_count = 0;
}

class GenerateTest : public movement_test::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    datagen::write_file(dir_ / "events.lod", datagen::make_events_archive(datagen::events_entries()));
    ASSERT_TRUE(events_archive.open_icons("events.lod"));
    load_global_text();
    item_table.load();
    const std::string races = datagen::monster_race_list_text(datagen::demo_monster_races());
    ASSERT_TRUE(monster_races.load_text(races.data(), races.size()));
    const datagen::Bytes kinds = datagen::object_list_image(datagen::demo_object_kinds());
    ASSERT_TRUE(object_descriptions.load_bin(kinds.data(), kinds.size()));
    const datagen::Bytes frames = datagen::sprite_frame_image(datagen::demo_sprite_frames());
    ASSERT_TRUE(sprite_frame_table.load_binary(frames.data(), frames.size()));
    saved_row_ = map_stats.maps[kD01Row];
    for (Actor& a : actors) a = Actor();
    actor_count = 0;
    current_map_actor_set = 0;
    clear_objects();
    std::memset(party.artifacts_found, 0, sizeof party.artifacts_found);
    party.game_time = 1000;
    map_kind = MAP_KIND_OUTDOOR;
    dev_actor_append = 1;
    plat::crt_srand(1);
  }
  void TearDown() override {
    map_stats.maps[kD01Row] = saved_row_;
    for (Chest& c : chests) c = Chest{};
    clear_objects();
    for (Actor& a : actors) a = Actor();
    current_map_actor_set = 0;
    std::memset(party.artifacts_found, 0, sizeof party.artifacts_found);
    std::memset(current_map_name, 0, sizeof current_map_name);
    sprite_frame_table.release();
    object_descriptions.release();
    monster_races.release();
    item_table.release();
    events_archive.release_all();
    events_archive.file().close_and_free();
    LevelTest::TearDown();
  }

  // d01's row with one monster kind in slot `slot` (0-2).
  MapInfo& row(const char* picture, int minimum = 1, int maximum = 1, int difficulty = 0, int slot = 0) {
    MapInfo& m = map_stats.maps[kD01Row];
    for (int i = 0; i < 3; ++i) m.monster_pictures[i] = "0";
    m.monster_pictures[slot] = picture;
    m.group_minimum[slot] = uint8_t(minimum);
    m.group_maximum[slot] = uint8_t(maximum);
    m.monster_difficulties[slot] = uint8_t(difficulty);
    return m;
  }
  static SpawnPoint point(int32_t x, int32_t y, int32_t z, int index, int kind = 3, int attributes = 0,
                          uint32_t group = 0) {
    SpawnPoint p;
    p.clear();
    p.x = x, p.y = y, p.z = z;
    p.kind = uint16_t(kind);
    p.index = uint16_t(index);
    p.attributes = uint16_t(attributes);
    p.group = group;
    return p;
  }
  // Variant letters of the actors made, counted.
  static std::map<char, int> variants() {
    std::map<char, int> n;
    for (int i = 0; i < actor_count; ++i) {
      const std::string picture = monster_stats.picture_name(actors[i].monster.id);
      ++n[picture.back()];
    }
    return n;
  }
  static double distance(const Actor& a, const SpawnPoint& p) { return std::hypot(a.x - p.x, a.y - p.y); }
  // The single object in the pool, or null.
  static const WorldObject* only_object() {
    const WorldObject* found = nullptr;
    for (const WorldObject& o : world_objects)
      if (!o.is_free()) {
        if (found) return nullptr;
        found = &o;
      }
    return found;
  }
  static bool is_artifact(int id) { return id >= 500 && id <= 528; }
  // A heap of gold carries its amount (a random item of a gold kind carries none).
  static bool is_heap(const Item& item) { return item.id >= 197 && item.id <= 199 && item.special_enchantment > 0; }
  static int artifacts_marked() {
    int n = 0;
    for (uint8_t f : party.artifacts_found) n += f != 0;
    return n;
  }

  MapInfo saved_row_;
};

// ---- monster groups ----

TEST_F(GenerateTest, SpawnPointCases) {
  struct Case {
    const char* picture;
    int slot, index, minimum, maximum, attributes, actor_set;
    int made, monster_id;  // monster id of the first (0: any)
  };
  const Case cases[] = {
      {"0", 0, 1, 1, 1, 0, 0, 0, 0},          // "0": no monster
      {"Skeleton", 0, 13, 1, 1, 0, 0, 0, 0},   // no such index
      {"Skeleton", 0, 0, 1, 1, 0, 0, 0, 0},
      {"Skeleton", 0, 4, 3, 3, 0, 0, 1, 70},   // A, one, whatever the group size
      {"Skeleton", 0, 7, 3, 3, 0, 0, 1, 71},   // B
      {"Skeleton", 0, 10, 3, 3, 0, 0, 1, 72},  // C
      {"Skeleton", 1, 5, 1, 1, 0, 0, 1, 70},   // the second kind's A
      {"Skeleton", 1, 4, 1, 1, 0, 0, 0, 0},    // the first kind is "0"
      {"Skeleton", 2, 3, 2, 2, 0, 0, 2, 0},
      {"Skeleton", 0, 1, 3, 2, 0, 0, 3, 0},    // a maximum below the minimum counts as the minimum
      {"Skeleton", 0, 1, 4, 4, 1, 0, 0, 0},    // a point of actor set 1 on a level of set 0
      {"Skeleton", 0, 1, 4, 4, 0, 1, 0, 0},    // and the other way round
      {"Skeleton", 0, 1, 4, 4, 1, 1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " index " + std::to_string(c.index));
    for (Actor& a : actors) a = Actor();
    actor_count = 0;
    current_map_actor_set = c.actor_set;
    row(c.picture, c.minimum, c.maximum, 1, c.slot);
    const SpawnPoint p = point(1000, -2000, 50, c.index, 3, c.attributes, 77);
    spawn_actors_at_point(kD01Row, p, 0, 0);
    ASSERT_EQ(actor_count, c.made);
    for (int i = 0; i < actor_count; ++i) {
      const Actor& a = actors[i];
      const int id = a.monster.id;
      if (i == 0 && c.monster_id) {
        EXPECT_EQ(id, c.monster_id);
      }
      EXPECT_TRUE(id >= 70 && id <= 72) << id;
      EXPECT_EQ(a.race_id, id);  // the race list and the monster table share their order
      EXPECT_STREQ(a.name, monster_stats.name(id));
      EXPECT_EQ(a.hit_points, monster_stats.infos[id].hit_points);
      EXPECT_EQ(a.monster.hostility, 0);
      EXPECT_EQ(a.group, 77u);
      EXPECT_EQ(a.tether, 256);
      EXPECT_EQ(a.flags & ACTOR_HOSTILE, 0u);
      EXPECT_EQ((a.flags & ACTOR_IN_ACTOR_SET) != 0, c.attributes == 1);
      EXPECT_EQ(a.start_x, a.x);
    }
  }
}

TEST_F(GenerateTest, OutdoorsEveryMemberIsMadeAroundThePoint) {
  row("Skeleton", 5, 5, 2);
  const SpawnPoint p = point(1000, -2000, 50, 1, 3, 0, 3);
  spawn_actors_at_point(kD01Row, p, 0, 1);
  ASSERT_EQ(actor_count, 5);
  EXPECT_EQ(actors[0].x, 1000);
  EXPECT_EQ(actors[0].y, -2000);
  for (int i = 1; i < 5; ++i) {
    EXPECT_NEAR(distance(actors[i], p), 128, 1.5) << i;
    EXPECT_EQ(actors[i].z, 50);
  }
  for (int i = 0; i < 5; ++i) EXPECT_NE(actors[i].flags & ACTOR_HOSTILE, 0u);
  // A count of the caller's own replaces the group's.
  spawn_actors_at_point(kD01Row, p, 2, 0);
  EXPECT_EQ(actor_count, 7);
}

TEST_F(GenerateTest, AGroupThatDoesNotFitIsSkippedWhole) {
  row("Skeleton", 2, 2, 1);
  const SpawnPoint p = point(0, 0, 0, 1);
  actor_count = 497;
  spawn_actors_at_point(kD01Row, p, 0, 0);
  EXPECT_EQ(actor_count, 499);
  actor_count = 498;
  spawn_actors_at_point(kD01Row, p, 0, 0);
  EXPECT_EQ(actor_count, 498);
}

TEST_F(GenerateTest, VariantsFollowTheDifficultyMix) {
  struct Case {
    int difficulty;
    double a, b, c;
  };
  // A difficulty above 4 mixes like 4.
  for (const Case& c : {Case{1, 0.90, 0.08, 0.02}, Case{3, 0.50, 0.30, 0.20}, Case{5, 0.30, 0.40, 0.30}}) {
    SCOPED_TRACE(c.difficulty);
    row("Skeleton", 1, 1, c.difficulty);
    actor_count = 0;
    plat::crt_srand(11);
    spawn_actors_at_point(kD01Row, point(0, 0, 0, 1), 490, 0);
    ASSERT_EQ(actor_count, 490);
    std::map<char, int> n = variants();
    EXPECT_NEAR(n['A'] / 490.0, c.a, 0.05);
    EXPECT_NEAR(n['B'] / 490.0, c.b, 0.05);
    EXPECT_NEAR(n['C'] / 490.0, c.c, 0.04);
  }
  // Difficulty 0 (a fixed variant) makes only the named one.
  row("Skeleton", 1, 1, 0);
  actor_count = 0;
  spawn_actors_at_point(kD01Row, point(0, 0, 0, 7), 20, 0);
  EXPECT_EQ(variants(), (std::map<char, int>{{'B', 20}}));
}

TEST_F(GenerateTest, AMissingRaceReportsAndKeepsTheActorsMadeBefore) {
  // The demo races have "Goblin A" and "Goblin B" but no "Goblin C".
  row("Goblin", 1, 1, 4);
  spawn_actors_at_point(kD01Row, point(0, 0, 0, 1), 50, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Can't create random monster: 'Goblin C'! See MapStats.txt and Monsters.txt!"),
            std::string::npos);
  EXPECT_NE(boxes[0].text.find("Generate"), std::string::npos);
  EXPECT_GT(actor_count, 0);
  EXPECT_LT(actor_count, 50);
  for (int i = 0; i < actor_count; ++i) EXPECT_TRUE(actors[i].monster.id == 1 || actors[i].monster.id == 2);
}

TEST_F(GenerateTest, IndoorsMembersStayOnTheirSectorsFloor) {
  map_kind = MAP_KIND_INDOOR;
  row("Skeleton", 1, 1, 1);
  // In the open hall every spot passes; beside the pit some fall in and are dropped.
  const SpawnPoint open = point(256, 256, 0, 1);
  spawn_actors_at_point(kD01Row, open, 12, 0);
  EXPECT_EQ(actor_count, 12);
  const SpawnPoint edge = point(512, 680, 0, 1);
  actor_count = 0;
  spawn_actors_at_point(kD01Row, edge, 40, 0);
  EXPECT_GT(actor_count, 1);
  EXPECT_LT(actor_count, 40);
  for (int i = 0; i < actor_count; ++i) {
    EXPECT_EQ(actors[i].sector, movement_test::kHall);
    EXPECT_EQ(indoor_level.find_sector(actors[i].x, actors[i].y, actors[i].z), movement_test::kHall);
    EXPECT_EQ(actors[i].z, 0);
    if (i > 0) {
      EXPECT_NEAR(distance(actors[i], edge), 64, 1.5);
    }
  }
}

// ---- treasure ----

TEST_F(GenerateTest, TreasureSpawnPointsByLevel) {
  struct Case {
    int requested, map_level;
    int gold_id, gold_low, gold_high;  // 0: no gold
    bool artifacts;
  };
  const Case cases[] = {
      {3, 3, 198, 200, 500, false},  // always level 3
      {1, 6, 197, 50, 100, false},
      {6, 6, 199, 2000, 5000, false},
      {7, 2, 0, 0, 0, true},        // an artifact (the demo item table lacks some: those lie nowhere)
      {7, 0, 199, 2000, 5000, false},  // level 2 treasure; the heap is the point's own (the richest)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.requested) + " on " + std::to_string(c.map_level));
    row("0").treasure_level = uint8_t(c.map_level);
    std::memset(party.artifacts_found, 0, sizeof party.artifacts_found);
    plat::crt_srand(5);
    int gold = 0, items = 0, nothing = 0, artifacts = 0;
    constexpr int kRuns = 1000;
    for (int run = 0; run < kRuns; ++run) {
      clear_objects();
      if (c.artifacts) std::memset(party.artifacts_found, 0, sizeof party.artifacts_found);
      spawn_treasure_at_point(kD01Row, point(300, 400, 20, c.requested, 2));
      if (c.artifacts) {
        EXPECT_EQ(artifacts_marked(), 1);
      }
      const WorldObject* o = only_object();
      if (!o) {
        EXPECT_EQ(world_object_count, 0);
        ++nothing;
        continue;
      }
      EXPECT_EQ(o->x, 300);
      EXPECT_EQ(o->y, 400);
      EXPECT_EQ(o->z, 20);
      EXPECT_EQ(o->kind, item_table.kind(o->item.id).sprite_index);
      if (is_artifact(o->item.id)) {
        ++artifacts;
      } else if (is_heap(o->item)) {
        ++gold;
        EXPECT_EQ(o->item.id, c.gold_id);
        EXPECT_GE(o->item.special_enchantment, c.gold_low);
        EXPECT_LE(o->item.special_enchantment, c.gold_high);
        EXPECT_NE(o->item.flags & ITEM_IDENTIFIED, 0u);
      } else {
        ++items;
        EXPECT_GT(o->item.id, 0);
      }
    }
    if (c.artifacts) {
      EXPECT_EQ(artifacts + nothing, kRuns);
      EXPECT_GT(artifacts, 0);
    } else {
      EXPECT_EQ(artifacts, 0);
      EXPECT_NEAR(nothing / double(kRuns), 0.2, 0.05);
      EXPECT_NEAR(gold / double(kRuns), 0.4, 0.05);
      EXPECT_NEAR(items / double(kRuns), 0.4, 0.05);
    }
  }
  // Levels outside 1-7 give nothing.
  for (int level : {0, 8, 300}) {
    clear_objects();
    for (int run = 0; run < 20; ++run) spawn_treasure_at_point(kD01Row, point(0, 0, 0, level, 2));
    EXPECT_EQ(world_object_count, 0) << level;
  }
}

TEST_F(GenerateTest, ArtifactsAreNeverGivenTwice) {
  std::set<int> seen;
  Item item;
  for (int i = 0; i < 29; ++i) {
    ASSERT_EQ(generate_random_artifact(&item), 1);
    EXPECT_TRUE(is_artifact(item.id));
    EXPECT_TRUE(seen.insert(item.id).second) << item.id;
    EXPECT_EQ(party.artifacts_found[item.id - 500], 1);
  }
  item.id = 5;
  EXPECT_EQ(generate_random_artifact(&item), 0);
  EXPECT_EQ(item.id, 0);
  // An artifact-level treasure point then gives nothing.
  row("0").treasure_level = 4;
  spawn_treasure_at_point(kD01Row, point(0, 0, 0, 7, 2));
  EXPECT_EQ(world_object_count, 0);
}

TEST_F(GenerateTest, ChestPlaceholders) {
  std::snprintf(current_map_name, sizeof current_map_name, "d01.blv");
  struct Case {
    int placeholder, map_level;
    bool artifact_or_empty;  // the first slot: an artifact (or empty only when none is left)
    int gold_id;             // the gold of its level when it is gold
  };
  const Case cases[] = {{-7, 0, false, 197}, {-7, 1, false, 197}, {-7, 2, true, 0}, {-7, 6, true, 0},
                        {-3, 3, false, 198}, {-1, 6, false, 197}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.placeholder) + " on " + std::to_string(c.map_level));
    row("0").treasure_level = uint8_t(c.map_level);
    plat::crt_srand(3);
    for (int run = 0; run < 40; ++run) {
      for (Chest& chest : chests) chest = Chest{};
      std::memset(party.artifacts_found, 0, sizeof party.artifacts_found);
      // Every chest counts, whatever the level's chest count.
      chest_count = 1;
      chests[19].items[0].id = c.placeholder;
      chests[19].items[1].id = 1;  // a plain item stays
      generate_chest_items();
      const Item& first = chests[19].items[0];
      EXPECT_EQ(chests[19].items[1].id, 1);
      if (c.artifact_or_empty) {
        EXPECT_TRUE(is_artifact(first.id)) << first.id;
        int others = 0;
        for (int s = 2; s < Chest::kSlots; ++s) others += chests[19].items[s].id != 0;
        EXPECT_EQ(others, 0);  // an artifact brings no extra items
        continue;
      }
      EXPECT_FALSE(is_artifact(first.id));
      int found = first.id != 0;
      for (int s = 2; s < Chest::kSlots; ++s) {
        const Item& extra = chests[19].items[s];
        EXPECT_GE(extra.id, 0);
        if (extra.id == 0) continue;
        ++found;
        EXPECT_FALSE(is_artifact(extra.id));
        if (is_heap(extra)) {
          EXPECT_EQ(extra.id, c.gold_id);
        }
      }
      if (is_heap(first)) {
        EXPECT_EQ(first.id, c.gold_id);
      }
      EXPECT_LE(found, 5);
      // Only the placeholder's own heap is identified, not its extras'.
      int identified_heaps = 0;
      for (const Item& i : chests[19].items) identified_heaps += is_heap(i) && (i.flags & ITEM_IDENTIFIED);
      EXPECT_LE(identified_heaps, 1);
    }
  }
  // -8 and below: emptied.
  for (int placeholder : {-8, -9, -2147483647 - 1}) {
    for (Chest& chest : chests) chest = Chest{};
    chests[0].items[3].id = placeholder;
    generate_chest_items();
    for (int s = 0; s < Chest::kSlots; ++s) EXPECT_EQ(chests[0].items[s].id, 0) << placeholder;
  }
}

TEST_F(GenerateTest, ChestExtrasFillTheFirstEmptySlotsAndGiveUpWhenFull) {
  std::snprintf(current_map_name, sizeof current_map_name, "d01.blv");
  row("0").treasure_level = 3;
  plat::crt_srand(9);
  int extras_seen = 0;
  for (int run = 0; run < 50; ++run) {
    for (Chest& chest : chests) chest = Chest{};
    // Slots 0-9 full, the placeholder in 10, 11 full: extras go to 12 and on, in order.
    for (int s = 0; s < 12; ++s) chests[0].items[s].id = 1;
    chests[0].items[10].id = -2;
    // A full chest loses its extras.
    for (int s = 0; s < Chest::kSlots; ++s) chests[1].items[s].id = 2;
    chests[1].items[70].id = -2;
    generate_chest_items();
    bool gap = false;
    for (int s = 12; s < Chest::kSlots; ++s) {
      if (chests[0].items[s].id == 0) {
        gap = true;
      } else {
        EXPECT_FALSE(gap) << "extras fill the first empty slots";
        ++extras_seen;
      }
    }
    for (int s = 0; s < Chest::kSlots; ++s) EXPECT_GE(chests[1].items[s].id, 0);
  }
  EXPECT_GT(extras_seen, 0);
}

// ---- decorations ----

TEST_F(GenerateTest, DecorationEventBytes) {
  struct Case {
    int kind, low, high;
  };
  const Case cases[] = {{4, 16, 16},    {5, 32, 32},    {6, 12, 15},    {11, 34, 34},   {13, 17, 17},
                        {14, 18, 18},   {24, 36, 36},   {34, 4, 9},     {184, 33, 33},  {187, 37, 37},
                        {190, 37, 37},  {206, 162, 168}, {207, 169, 175}, {208, 176, 182}, {209, 183, 189},
                        {210, 150, 150}, {221, 161, 161}, {222, 0, 0},   {205, 0, 0},    {3, 0, 0}};
  for (const Case& c : cases) {
    Decoration d;
    d.kind = int16_t(c.kind);
    std::set<int> seen;
    for (int i = 0; i < 300; ++i) {
      const int b = d.roll_event();
      EXPECT_GE(b, c.low) << c.kind;
      EXPECT_LE(b, c.high) << c.kind;
      seen.insert(b);
    }
    EXPECT_EQ(int(seen.size()), c.high - c.low + 1) << c.kind;
  }
}

TEST_F(GenerateTest, AtMost124InteractiveDecorationsGetABytes) {
  decoration_count = 130;
  for (int i = 0; i < decoration_count; ++i) {
    decorations[i] = Decoration{};
    decorations[i].kind = 4;
  }
  decorations[0].event_id = 5;  // has its own event
  decorations[1].kind = 3;      // not interactive
  std::memset(map_variables, 0xAA, sizeof map_variables);
  init_interactive_decorations();
  EXPECT_EQ(decorations[0].event_variable, 0);
  EXPECT_EQ(decorations[1].event_variable, 0);
  for (int i = 2; i < 126; ++i) EXPECT_EQ(decorations[i].event_variable, 75 + i - 2) << i;
  for (int i = 126; i < 130; ++i) EXPECT_EQ(decorations[i].event_variable, 0) << i;
  for (int b = 75; b < 199; ++b) EXPECT_EQ(map_variables[b], 16) << b;
  EXPECT_EQ(map_variables[199], 0);
  EXPECT_EQ(map_variables[74], 0xAA);  // the bytes below 75 are the scripts'
  decoration_count = 0;
}

// ---- arrivals during play ----

TEST_F(GenerateTest, TheLightElemental) {
  party.x = 100, party.y = 200, party.z = 30;
  party.game_time = 5000;
  summon_light_elemental(2, 4, 300);
  ASSERT_EQ(actor_count, 1);
  const Actor& a = actors[0];
  EXPECT_EQ(a.monster.id, 123);
  EXPECT_EQ(a.race_id, 123);
  EXPECT_STREQ(monster_stats.picture_name(a.monster.id), "Elemental Light C");
  EXPECT_EQ(a.ai_state, ACTOR_SUMMONED);
  EXPECT_EQ(a.ally_class, 9999u);
  EXPECT_EQ(a.summoner_id, 2u * 8 + 4);
  EXPECT_EQ(a.monster.experience, 0);
  EXPECT_EQ(a.monster.gold_dice_count, 0);
  EXPECT_EQ(a.monster.treasure_item_class, 0);
  EXPECT_EQ(a.action_length, 256);
  const int64_t expiry = a.effects[ACTOR_BUFF_SUMMONED].expiry;  // (a packed field: no reference to it)
  EXPECT_EQ(expiry, 5000 + 300 * 128 / 30);
  EXPECT_EQ(a.effects[ACTOR_BUFF_SUMMONED].mastery, 4);
  EXPECT_EQ(a.effects[ACTOR_BUFF_SUMMONED].power, 2);
  EXPECT_NEAR(std::hypot(a.x - 100, a.y - 200), 128, 1.5);
  EXPECT_EQ(a.z, 30);
  // Masteries 1-3: A, A, B.
  for (int mastery : {1, 2, 3}) {
    summon_light_elemental(0, mastery, 60);
    EXPECT_EQ(actors[actor_count - 1].monster.id, mastery == 3 ? 122 : 121) << mastery;
  }
  // A removed actor's slot is taken first.
  actors[1].ai_state = ACTOR_REMOVED;
  const int before = actor_count;
  summon_light_elemental(1, 1, 60);
  EXPECT_EQ(actor_count, before);
  EXPECT_EQ(actors[1].ai_state, ACTOR_SUMMONED);
  EXPECT_EQ(actors[1].summoner_id, 12u);
  // The cap: 498 actors leave room for one, 499 do not.
  for (int i = 0; i < kMaxActors; ++i) actors[i].ai_state = ACTOR_STANDING;
  actor_count = 498;
  summon_light_elemental(0, 1, 60);
  EXPECT_EQ(actor_count, 499);
  summon_light_elemental(0, 1, 60);
  EXPECT_EQ(actor_count, 499);
}

TEST_F(GenerateTest, TheLightElementalIndoorsNeedsTheFloorBesideTheParty) {
  map_kind = MAP_KIND_INDOOR;
  party.x = 256, party.y = 256, party.z = 0;
  for (int i = 0; i < 20; ++i) summon_light_elemental(0, 1, 60);
  EXPECT_EQ(actor_count, 20);
  for (int i = 0; i < actor_count; ++i) EXPECT_EQ(actors[i].sector, movement_test::kHall);
  // Against the hall's west wall about half the spots lie outside.
  actor_count = 0;
  party.x = 8, party.y = 256;
  for (int i = 0; i < 40; ++i) summon_light_elemental(0, 1, 60);
  EXPECT_GT(actor_count, 5);
  EXPECT_LT(actor_count, 35);
}

TEST_F(GenerateTest, AMinionJoinsItsSummonersSide) {
  actor_count = 1;
  Actor& s = actors[0];
  s.monster = monster_stats.infos[2];  // goblin shaman, class 1
  s.monster.special_ability = 2;
  s.monster.special_kind = 70;       // skeletons
  s.monster.special_values[0] = 1;   // the named variant only
  s.flags = ACTOR_HOSTILE;
  s.group = 9;
  s.x = 500, s.y = 600, s.z = 10;
  actor_summon_minion(s, 0);
  ASSERT_EQ(actor_count, 2);
  const Actor& m = actors[1];
  EXPECT_EQ(m.monster.id, 70);
  EXPECT_EQ(m.ally_class, 1u);  // the summoner's class: it does not fight its summoner's kind
  EXPECT_EQ(m.group, 9u);
  EXPECT_NE(m.flags & ACTOR_HOSTILE, 0u);
  EXPECT_EQ(m.summoner_id, 3u);
  EXPECT_EQ(m.ai_state, ACTOR_SUMMONED);
  EXPECT_EQ(m.monster.experience, 0);
  EXPECT_NEAR(std::hypot(m.x - 500, m.y - 600), 128, 1.5);
  EXPECT_EQ(s.monster.special_values[2], 1);
  // A summoner on a side keeps it; without a fixed variant B and C come too.
  s.ally_class = 9999;
  s.monster.special_values[0] = 0;
  std::map<int, int> ids;
  plat::crt_srand(4);
  for (int i = 0; i < 300; ++i) {
    actor_count = 1;
    actor_summon_minion(s, 0);
    ASSERT_EQ(actor_count, 2);
    EXPECT_EQ(actors[1].ally_class, 9999u);
    ++ids[actors[1].monster.id];
  }
  EXPECT_NEAR(ids[70] / 300.0, 0.6, 0.08);
  EXPECT_NEAR(ids[71] / 300.0, 0.3, 0.08);
  EXPECT_NEAR(ids[72] / 300.0, 0.1, 0.05);
  // The last slot is taken; then nothing.
  actor_count = 499;
  actor_summon_minion(s, 0);
  EXPECT_EQ(actor_count, 500);
  actor_summon_minion(s, 0);
  EXPECT_EQ(actor_count, 500);
}

TEST_F(GenerateTest, RestEncounters) {
  row("Skeleton", 2, 2, 1);
  auto able = [](int monster_id) {
    actors[0] = Actor();
    actors[0].monster = monster_stats.infos[monster_id];
    actors[0].hit_points = 10;
    actor_count = 1;
  };
  // No monster of the level can act: none. Light elementals (an excluded class) do not count.
  actor_count = 0;
  EXPECT_EQ(spawn_rest_encounter(kD01Row, 1), 0);
  able(121);
  EXPECT_EQ(spawn_rest_encounter(kD01Row, 1), 0);
  // Outdoors without building models no spot is found.
  able(1);
  outdoor_map.model_count = 0;
  EXPECT_EQ(spawn_rest_encounter(kD01Row, 1), 0);
  EXPECT_EQ(actor_count, 1);
  // Indoors: a hostile group on the party's floor.
  map_kind = MAP_KIND_INDOOR;
  party.x = 300, party.y = 300, party.z = 0;
  EXPECT_EQ(spawn_rest_encounter(kD01Row, 1), 1);
  ASSERT_GE(actor_count, 2);
  for (int i = 1; i < actor_count; ++i) {
    EXPECT_NE(actors[i].flags & ACTOR_HOSTILE, 0u);
    EXPECT_EQ(actors[i].sector, movement_test::kHall);
    EXPECT_EQ(actors[i].z, 0);
  }
  // On a level of actor set 1 the encounter reports its group, yet no monster comes.
  able(1);
  current_map_actor_set = 1;
  EXPECT_EQ(spawn_rest_encounter(kD01Row, 1), 1);
  EXPECT_EQ(actor_count, 1);
}

TEST_F(GenerateTest, TheConsoleActorReplacesTheLastUntilTheNextLevelLoad) {
  party.x = 1000, party.y = 50, party.z = 0, party.yaw = 0;
  actor_count = 2;
  EXPECT_EQ(debug_create_actor(69), 1);  // race row 69: Skeleton A, monster 70
  ASSERT_EQ(actor_count, 3);
  EXPECT_EQ(actors[2].monster.id, 70);
  EXPECT_EQ(actors[2].race_id, 70);
  EXPECT_EQ(actors[2].x, 1200);
  EXPECT_EQ(actors[2].y, 50);
  EXPECT_EQ(actors[2].tether, 256);
  EXPECT_EQ(debug_create_actor(0), 1);  // the second replaces the first
  EXPECT_EQ(actor_count, 3);
  EXPECT_EQ(actors[2].monster.id, 1);
  dev_actor_append = 1;  // a level load
  EXPECT_EQ(debug_create_actor(100000), 1);  // beyond the races: race 0
  EXPECT_EQ(actor_count, 4);
  EXPECT_EQ(actors[3].monster.id, 1);
  // Refused at 499; an empty level takes the actor in slot 0.
  actor_count = 499;
  EXPECT_EQ(debug_create_actor(0), 0);
  EXPECT_EQ(actor_count, 499);
  actor_count = 0;
  EXPECT_EQ(debug_create_actor(0), 1);
  EXPECT_EQ(actor_count, 1);
}

}  // namespace

// ---- what events summon and cast ----

TEST_F(GenerateTest, SummonedMonstersFaceThePartyAndCarryTheirName) {
  std::snprintf(current_map_name, sizeof current_map_name, "d01.blv");
  ASSERT_EQ(map_stats.find_by_file_name(current_map_name), kD01Row);
  row("Skeleton", 1, 1, 1, 1);  // the map's second monster kind
  party.x = -3000;
  party.y = 0;
  actors[0].monster.id = 1;
  actor_count = 1;  // the new ones come after the actors already there
  // Spawn index 2 + 3 x 2 = 8: the second kind's B, Skeleton B.
  summon_monsters(2, 2, 3, 1000, 0, 0, 55, 7);
  ASSERT_EQ(actor_count, 4);
  for (int i = 1; i < 4; ++i) {
    const Actor& a = actors[i];
    EXPECT_EQ(a.monster.id, 71);
    EXPECT_EQ(a.group, 55u);
    EXPECT_EQ(a.name_number, 7u);
    EXPECT_LE(std::abs(int(a.yaw) - 1024), 24) << a.yaw;  // towards -x, where the party stands
    EXPECT_NE(a.sprite_groups[0], 0);
  }
  // A map the statistics do not list summons nothing.
  std::snprintf(current_map_name, sizeof current_map_name, "zz.blv");
  summon_monsters(2, 2, 3, 1000, 0, 0, 55, 7);
  EXPECT_EQ(actor_count, 4);
}

TEST_F(GenerateTest, EventSpellsLaunchTheirMissilesFromThePoint) {
  party.x = 2100;
  party.y = 200;
  party.z = 0;
  party.eye_level = 300;
  // One fire bolt (spell 6) from the point at the party's eyes: mastery byte 1 is mastery 2.
  event_cast_spell(6, 1, 4, 100, 200, 300, 0, 0, 0);
  const WorldObject* bolt = only_object();
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->kind, 1050);
  EXPECT_EQ(bolt->spell_id, 6);
  EXPECT_EQ(bolt->spell_level, 4);
  EXPECT_EQ(bolt->spell_mastery, 2);
  EXPECT_EQ(bolt->launcher_id, 8002);
  EXPECT_EQ(bolt->yaw, 0);
  EXPECT_GT(bolt->velocity_x, 0);
  EXPECT_EQ(bolt->velocity_z, 0);
  clear_objects();
  // Fans by mastery: spell 15 gives 3, 5, 7, 9 objects, spell 24 1, 3, 5, 7; a mastery byte
  // outside 0-3 counts as 0.
  const struct {
    int spell, mastery_byte, objects;
  } fans[] = {{15, 0, 3}, {15, 3, 9}, {15, 9, 3}, {24, 0, 1}, {24, 3, 7}};
  for (const auto& f : fans) {
    event_cast_spell(f.spell, f.mastery_byte, 1, 100, 200, 300, 0, 0, 0);
    int made = 0;
    std::set<int> yaws;
    for (const WorldObject& o : world_objects)
      if (!o.is_free()) {
        ++made;
        yaws.insert(o.yaw);
      }
    EXPECT_EQ(made, f.objects) << f.spell << " " << f.mastery_byte;
    EXPECT_EQ(int(yaws.size()), f.objects);
    // Centred on the yaw, 60 degrees (341 units) wide.
    EXPECT_EQ(yaws.count(0), 1u);
    if (f.objects > 1) {
      EXPECT_EQ(yaws.count(170), 1u);
      EXPECT_EQ(yaws.count(2048 - 170), 1u);
    }
    clear_objects();
  }
  // Spell 43 rises outdoors only; an unknown spell does nothing.
  map_kind = MAP_KIND_INDOOR;
  event_cast_spell(43, 0, 1, 100, 200, 300, 0, 0, 0);
  event_cast_spell(1, 0, 1, 100, 200, 300, 0, 0, 0);
  EXPECT_EQ(only_object(), nullptr);
  map_kind = MAP_KIND_OUTDOOR;
}
