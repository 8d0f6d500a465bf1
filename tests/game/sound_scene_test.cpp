// The sound system in the running game's scene: actors, world objects and decorations heard where
// they stand (the 2D volume and pan follow them), the ambient sounds of a level's decorations
// listed from their kinds, and each map's music and room from its row of the map statistics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "datagen/description_lists.h"
#include "datagen/game_tables.h"
#include "engine/sound/sound_fixture.h"
#include "engine/system/Shell.h"
#include "game/GameSoundScene.h"
#include "interface/UiWindow.h"
#include "party/DescriptionLists.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/TextTable.h"
#include "world/OutdoorCamera.h"

namespace {

using sound_test::actor;
using sound_test::decoration;
using sound_test::world_object;

class GameSceneSound : public sound_test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    user_options.sound_level = 9;
    party = Party{};
    party.x = party.y = party.z = 0;
    party.yaw = 0;  // facing east (+x): north (+y) is on the left
    actor_count = 0;
    world_object_count = 0;
    decoration_count = 0;
    map_kind = MAP_KIND_OUTDOOR;
    saved_ui_state_ = ui_state;
    ui_state = 0;  // in the game, no screen open
    const datagen::Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    ASSERT_TRUE(decoration_descriptions.load_bin(kinds.data(), kinds.size()));
    torch_ = decoration_descriptions.find_by_name("torch");
    crate_ = decoration_descriptions.find_by_name("crate");
    ASSERT_GT(torch_, 0);
    ASSERT_GT(crate_, 0);
    const std::string table = datagen::map_stats_table();
    map_stats.load(table_text_copy(table.data(), table.size()));
  }
  void TearDown() override {
    actor_count = 0;
    world_object_count = 0;
    decoration_count = 0;
    map_kind = MAP_KIND_NONE;
    ui_state = saved_ui_state_;
    party = Party{};
    set_current_map_name("");
    SoundTest::TearDown();
  }

  // Started with the game's own scene in place of the hand-placed one.
  void start_in_game(const plat::SoundRecordScript& script = {}) {
    start(script);
    register_sound_scene();
  }

  static int32_t volume(int slot) { return plat::AIL_sample_volume(sound_system.samples_2d[slot].sample); }
  static int32_t pan(int slot) { return plat::AIL_sample_pan(sound_system.samples_2d[slot].sample); }

  int torch_ = 0, crate_ = 0;
  int32_t saved_ui_state_ = 0;
};

TEST_F(GameSceneSound, ActorsAndWorldObjectsAreHeardWhereTheyStand) {
  start_in_game();
  actor_count = 2;
  actors[1].x = 0;
  actors[1].y = 2000;  // on the party's left
  actors[1].z = 0;
  sound_system.play_sound(1000, actor(1), 1, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.samples_2d[0].source, actor(1));
  EXPECT_EQ(volume(0), 114 - 2000 * 100 / 8192);
  EXPECT_EQ(pan(0), 0);
  // It walks round to the right and away: the update follows it.
  actors[1].y = -4000;
  update();
  EXPECT_EQ(volume(0), 114 - 4000 * 100 / 8192);
  EXPECT_EQ(pan(0), 127);
  // Out of hearing the update ends it.
  actors[1].y = -8200;
  update();
  EXPECT_EQ(plat::AIL_sample_status(sound_system.samples_2d[0].sample), plat::SMP_DONE);

  // A world object in use, straight ahead: its own slot range, centred.
  world_object_count = 4;
  world_objects[3] = WorldObject{};
  world_objects[3].description_index = 1;
  world_objects[3].x = 4096;
  sound_system.play_sound(1002, world_object(3), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.samples_2d[5].source, world_object(3));
  EXPECT_EQ(volume(5), 114 - 50);
  EXPECT_EQ(pan(5), 64);
  // At 8192 units it is heard faintly (another sound of it replaces the first); at 8193 not at all.
  world_objects[3].x = 8192;
  plat::sound_record_clear_log();
  sound_system.play_sound(1003, world_object(3), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(starts().size(), 1u);
  EXPECT_EQ(volume(5), 14);
  world_objects[3].x = 8193;
  plat::sound_record_clear_log();
  sound_system.play_sound(1001, world_object(3), 0, -1, 0, 0, 0, 0);
  EXPECT_TRUE(starts().empty());
}

TEST_F(GameSceneSound, ThingsWithoutAPlaceSoundAtTheParty) {
  start_in_game();
  // An actor past the level's count and a free world object slot have no position: the sound
  // plays from the party's eye, at the distance volume of the eye's height.
  actor_count = 1;
  actors[5].x = 6000;
  sound_system.play_sound(1000, actor(5), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(volume(0), 114 - 160 * 100 / 8192);
  world_object_count = 2;
  world_objects[1] = WorldObject{};
  world_objects[1].x = 6000;
  sound_system.play_sound(1002, world_object(1), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(volume(5), 114 - 160 * 100 / 8192);
}

TEST_F(GameSceneSound, DecorationsWithASoundAreListedUpToNineAndPlayFromWhereTheyStand) {
  start_in_game();
  // Ten torches and a crate: the crate has no sound, the tenth torch finds the list full.
  decoration_count = 11;
  for (int i = 0; i < 11; ++i) {
    decorations[i] = Decoration{};
    decorations[i].kind = static_cast<int16_t>(i == 0 ? crate_ : torch_);
    decorations[i].x = 1000 + 100 * i;
    decorations[i].y = 3000;
  }
  for (int i = 0; i < 11; ++i) decoration_descriptions.list_ambient_sound(i, decorations[i].kind);
  ASSERT_EQ(sound_decorations.count, 9);
  EXPECT_EQ(sound_decorations.index[0], 1);
  EXPECT_EQ(sound_decorations.index[8], 9);
  EXPECT_NE(sound_list.live[size_t(sound_list.find(1200))].data[0], nullptr);  // loaded with the first

  // The first listed torch takes the decoration slot (the others are no louder), LoopSlow: once.
  update();
  ASSERT_EQ(starts().size(), 1u);
  EXPECT_NE(starts()[0].find("loops 1 "), std::string::npos);
  EXPECT_EQ(sound_system.samples_2d[4].source, decoration(1));
  EXPECT_LT(pan(4), 40);  // ahead and to the left
  EXPECT_EQ(volume(4), CSoundSystem::distance_volume(SoundListener{}, SoundPoint{1100, 3000, 0}));

  // Indoors the level's decorations are the same records.
  map_kind = MAP_KIND_INDOOR;
  sound_system.stop_all();
  plat::sound_record_clear_log();
  update();
  ASSERT_EQ(starts().size(), 1u);
  EXPECT_EQ(sound_system.samples_2d[4].source, decoration(1));
}

TEST_F(GameSceneSound, DawnCountdownsLiveInTheDecorationRecords) {
  start_in_game();
  decoration_count = 1;
  decorations[0] = Decoration{};
  decorations[0].kind = static_cast<int16_t>(torch_);
  decorations[0].sound_countdown = 300;
  sound_scene->set_decoration_countdown(0, 96);
  EXPECT_EQ(decorations[0].sound_countdown, 96);
  EXPECT_EQ(sound_scene->decoration_countdown(0), 96);
  EXPECT_EQ(sound_scene->decoration_countdown(1), 0);  // past the count
  sound_scene->set_decoration_countdown(1, 5);         // ignored
  int32_t id = 0;
  uint32_t flags = 0;
  ASSERT_TRUE(sound_scene->decoration_sound(0, &id, &flags));
  EXPECT_EQ(id, 1200);
  EXPECT_EQ(flags & DECORATION_LOOP_SLOW, DECORATION_LOOP_SLOW);
  decorations[0].kind = static_cast<int16_t>(crate_);
  EXPECT_FALSE(sound_scene->decoration_sound(0, &id, &flags));
}

TEST_F(GameSceneSound, EachMapPlaysItsTrackAndSetsItsRoom) {
  for (const datagen::MusicTrack& t : datagen::make_demo_music()) {
    char name[32];
    std::snprintf(name, sizeof name, "music/track%02d.wav", t.number);
    datagen::write_file(name, datagen::make_pcm_wav(t.clip));
  }
  user_options.music_level = 9;
  registry_write_string("3DSoundProvider", "Test 3D");
  plat::SoundRecordScript script;
  script.providers = {{"Test 3D", 8, true, true}};
  start_in_game(script);
  ASSERT_TRUE(sound_system.cd_present());
  ASSERT_EQ(sound_system.eax_available, 1);
  struct Case {
    const char* map;
    int track;     // 0: no track starts
    const char* room;
  } cases[] = {
      {"out01.odm", 1, "room 15 1.00 1.00"},   // FOREST
      {"d01.blv", 20, "room 5 1.00 1.00"},     // STONEROOM
      {"OUT01.ODM", 1, "room 15 1.00 1.00"},   // names compare without regard to case
      {"d02.blv", 0, "room 15 0.00 1.00"},     // not in the table: no track, the room's effect off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    ASSERT_TRUE(set_current_map_name(c.map));
    sound_system.stop_cd();
    plat::sound_record_clear_log();
    sound_system.play_map_cd_track();
    sound_system.apply_map_eax_environment();
    if (c.track) {
      uint32_t start = 0, end = 0;
      plat::AIL_redbook_track_info(sound_system.cd, c.track, &start, &end);
      EXPECT_EQ(plat::AIL_redbook_status(sound_system.cd), plat::SMP_PLAYING);
      EXPECT_EQ(plat::AIL_redbook_track(sound_system.cd), c.track);
      EXPECT_EQ(sound_system.cd_track_start, start);
      EXPECT_EQ(sound_system.cd_track_end, end);
      EXPECT_GT(end, start);
    } else {
      EXPECT_EQ(plat::AIL_redbook_status(sound_system.cd), plat::SMP_DONE);
    }
    std::string last_room;
    for (const std::string& line : plat::sound_record_log())
      if (line.rfind("room ", 0) == 0) last_room = line;
    EXPECT_EQ(last_room, c.room);
  }
}

}  // namespace
