// Entering the generated outdoor map: in-process, the game loop on "out01.odm" (the map entered
// with its textures and the sky of the day, the party at its start, frames running, and the
// memory manager back at its block count once the level is unloaded); and the whole program from
// a folder whose "teq.ini" starts at "out01.odm", through New Game.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "datagen/game_folder.h"
#include "datagen/ini.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "game/FrontEnd.h"
#include "game/Game.h"
#include "game/GameLoop.h"
#include "game/InitGame.h"
#include "game/WinMain.h"
#include "game/game_folder_fixture.h"
#include "game/orv_run.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Party.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/msgbox.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/window.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

namespace fs = std::filesystem;

class OutdoorEntryTest : public game_test::GameFolderTest {
 protected:
  OutdoorEntryTest() : GameFolderTest("outdoor") {}
};

TEST_F(OutdoorEntryTest, TheGameLoopEntersTheMapAndGivesItsMemoryBack) {
  start_up();
  if (HasFatalFailure()) return;
  plat::VirtualClock clock;
  plat::set_clock(&clock);
  clock.set_read_step_us(10);

  ASSERT_TRUE(set_current_map_name("out01.odm"));
  party = Party{};
  set_main_state(MAIN_STATE_NEW_GAME);
  int frames = 0;
  int32_t kind_in_game = -1;
  std::string sky, ground;
  int32_t x = 0, y = 0, z = -1, yaw = -1;
  game_loop_trace = [&](const char* step) {
    if (std::string(step) == "ui actions" && ++frames == 3) {
      kind_in_game = map_kind;
      sky = bitmaps_archive.texture(outdoor_map.sky_texture).name;
      ground = bitmaps_archive.texture(outdoor_map.ground_texture).name;
      x = party.x, y = party.y, z = party.z, yaw = party.yaw;
      loop_request = LOOP_TITLE;
    }
  };
  const int blocks = memory_manager.block_count();
  game_loop();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(kind_in_game, MAP_KIND_OUTDOOR);
  EXPECT_EQ(sky, "plansky3");
  EXPECT_EQ(ground, "grastyl");
  // The party at the map's "Party Start": the defeat's revival point, facing north.
  EXPECT_EQ(x, 12552);
  EXPECT_EQ(y, 1816);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(yaw, 512);
  // Unloaded: the map and its textures are gone and every block is back.
  EXPECT_EQ(map_kind, MAP_KIND_NONE);
  EXPECT_EQ(outdoor_map.models, nullptr);
  EXPECT_EQ(bitmaps_archive.find("plansky3"), -1);
  EXPECT_EQ(memory_manager.block_count(), blocks);
}

class OutdoorRunTest : public orv_run::OrvRunTest {};

TEST_F(OutdoorRunTest, NewGameStartsOnTheOutdoorMap) {
  std::ofstream(game_ / "teq.ini", std::ios::binary) << datagen::make_default_ini("out01.odm");
  const fs::path shot = root_ / "outdoor.ppm";
  ASSERT_EQ(run(write_script("run.script", orv_run::new_game_steps() + "wait 40\nshot " + shot.string() + "\nquit\n")), 0)
      << log();
  const std::vector<uint8_t> frame = orv_run::read_bytes(shot);
  EXPECT_EQ(frame.size(), 15u + 640u * 480u * 3u) << log();
  // No box about the map: it loaded.
  for (const char* text : {"Couldn't Load Map!", "Can't load file!", "Unable to", "Error"})
    EXPECT_EQ(log().find(text), std::string::npos) << text << "\n" << log();
}

}  // namespace
