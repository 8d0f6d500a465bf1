// A rest in "d01" whose map row makes an encounter certain: with the generator seeded the
// monsters come, the party eats nothing, one member wakes, an hour and up to five minutes pass,
// the screen is asked to close (113) and text 481 shows; on a level where no monster could act
// the same roll lets the party rest.
#include <gtest/gtest.h>

#include <cstring>

#include "creatures/Actor.h"
#include "creatures/movement_fixture.h"
#include "datagen/description_lists.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "datagen/game_folder.h"
#include "engine/data/FrameTables.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/Shell.h"
#include "interface/RestScreen.h"
#include "interface/TravelActions.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/StatusLine.h"
#include "plat/random.h"

namespace {

// Index into map_stats.maps of the row the fixture rewrites. The row's file name is left alone, so
// the row must already be the one the rest looks up for "d01.blv".
constexpr int kD01Row = 1;
// Game-time ticks in one minute, so the start time of 1000 minutes is 256000 ticks, or 16:40 on
// the first day.
constexpr int64_t kMinute = 256;

class RestEncounterTest : public movement_test::LevelTest {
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
    // map_stats is global and outlives the test, so the row is copied before the edits below and
    // TearDown puts it back.
    saved_row_ = map_stats.maps[kD01Row];
    MapInfo& m = map_stats.maps[kD01Row];
    m.encounter_chance = 100;
    // The first of the three monster slots takes the whole chance, so the pick cannot fall on the
    // other two.
    m.monster_chances[0] = 100, m.monster_chances[1] = m.monster_chances[2] = 0;
    for (int i = 0; i < 3; ++i) m.monster_pictures[i] = "Skeleton";
    // Equal minimum and maximum keep the group's size from depending on the generator.
    m.group_minimum[0] = m.group_maximum[0] = 2;
    set_current_map_name("d01.blv");
    for (Actor& a : actors) a = Actor();
    actor_count = 0;
    party.create_default_party(false);
    party.x = 300, party.y = 300, party.z = 0;
    party.food = 10;
    party.game_time = 1000 * kMinute;
    rest_state = RestState{};
    // No rest screen is opened here, so the cost is set by hand; it must stay below party.food or
    // the rest would be refused for lack of food.
    rest_state.food_cost = 2;
    ui_action_queue.clear();
    status_text[0] = 0;
  }
  void TearDown() override {
    map_stats.maps[kD01Row] = saved_row_;
    for (Actor& a : actors) a = Actor();
    actor_count = 0;
    rest_state = RestState{};
    ui_action_queue.clear();
    status_text[0] = 0;
    status_text_expiry = 0;
    std::memset(current_map_name, 0, sizeof current_map_name);
    sprite_frame_table.release();
    object_descriptions.release();
    monster_races.release();
    item_table.release();
    events_archive.release_all();
    events_archive.file().close_and_free();
    LevelTest::TearDown();
  }
  MapInfo saved_row_;
};

TEST_F(RestEncounterTest, SeededEncounterWakesThePartyInsteadOfTheRest) {
  // This one living actor is the only difference in set-up from the second test, which leaves the
  // level empty.
  actors[0].monster = monster_stats.infos[1];
  actors[0].hit_points = 10;
  actor_count = 1;
  // Both tests use the same seed, so their different outcomes come from the actors and not from
  // the roll.
  plat::crt_srand(5);
  rest_heal_action();
  EXPECT_GE(actor_count, 2);  // the group came
  // Starts at 1 because actor 0 is the one placed above, not part of the group.
  for (int i = 1; i < actor_count; ++i) EXPECT_NE(actors[i].flags & ACTOR_HOSTILE, 0u) << i;
  EXPECT_EQ(party.food, 10);
  EXPECT_EQ(rest_state.mode, REST_NONE);
  int asleep = 0;
  for (const Player& p : party.players) asleep += p.conditions[CONDITION_ASLEEP] != 0;
  EXPECT_EQ(asleep, 3);
  // 1000 minutes at the start plus the hour gives 1060; the extra minutes, five at most, give
  // 1065.
  EXPECT_GE(int64_t{party.game_time}, 1060 * kMinute);
  EXPECT_LE(int64_t{party.game_time}, 1065 * kMinute);
  // The test never drains the queue, so the close request is still waiting in it.
  ASSERT_EQ(ui_action_queue.count, 1);
  EXPECT_EQ(ui_action_queue.entries[0].id, ACTION_ESCAPE);
  EXPECT_STREQ(status_text, shell_game_text(481));
}

TEST_F(RestEncounterTest, NoMonsterToComeLetsThePartyRest) {
  plat::crt_srand(5);
  rest_heal_action();
  EXPECT_EQ(actor_count, 0);
  // The cost of 2 is taken from 10 as soon as the rest starts.
  EXPECT_EQ(party.food, 8);
  EXPECT_EQ(rest_state.mode, REST_RESTING);
  // Eight hours, all still to pass, since no frame is run here.
  EXPECT_EQ(rest_state.minutes, 480);
  EXPECT_EQ(ui_action_queue.count, 0);
}

}  // namespace
