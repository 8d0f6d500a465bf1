// The whole program at the arena: New Game in the town of "out01"; the party walks up to the town
// street, west across the square to the arena's gate and through it into "d05", where it stands
// before the arena master's stand. The event-trigger key calls him; his topic offers the four
// levels, the first (85) calls the monsters and puts the party on its spot; the party fights
// (striking at whatever it sees, turning when it sees nothing) until every monster is down, walks
// back to the stand and takes its prize (50 gold for a party whose best member is level 1). The
// script waits on the game's state (where the party stands, the conversation, the topic and arena
// states, the fallen), never on how many frames a step takes. The same script twice gives the
// same frames.
//
// The test's own monster table makes the arena's one candidate at level 2 (the goblin fighter)
// fall to a single blow and the goblin archer a wimp (no candidate), so the fight is short and the
// new party wins it; its ini raises the walking speed.
//
// ORV_ARENA_SHOTS=DIR keeps the shots there (PPM), to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/arena_level.h"
#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/game_folder.h"
#include "datagen/game_tables.h"
#include "datagen/ini.h"
#include "datagen/monsters.h"
#include "datagen/outdoor_demo.h"
#include "game/orv_run.h"
#include "game/table_rows.h"

namespace {

namespace fs = std::filesystem;

const char* const kShots[] = {"gate.ppm", "arena.ppm", "master.ppm", "levels.ppm", "called.ppm", "won.ppm", "prize.ppm"};

class ArenaRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    std::vector<datagen::LodItem> items = datagen::events_entries();
    int replaced = 0;
    for (datagen::LodItem& item : items)
      if (item.name == "monsters.txt") {
        // Row 1 (the goblin fighter): 1 hit point, a blow of 1, fast on its feet; row 3 (the
        // archer): a wimp.
        std::string table = orv_run::change_rows(datagen::monsters_table_text(), {1}, [](std::vector<std::string>& c) {
          if (c.size() > 18) c[4] = "1", c[13] = "600", c[18] = "1d1";
        });
        table = orv_run::change_rows(table, {3}, [](std::vector<std::string>& c) {
          if (c.size() > 11) c[11] = "wimp";
        });
        item.data = datagen::make_plain_entry("monsters.txt", datagen::Bytes(table.begin(), table.end()));
        ++replaced;
      }
    ASSERT_EQ(replaced, 1);
    datagen::write_file(game_ / "data" / "events.lod", datagen::make_events_archive(items));
    std::string ini = datagen::make_default_ini("out01.odm");
    const size_t at = ini.find("walkspeed=384");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 13, "walkspeed=1024");
    std::ofstream(game_ / "teq.ini", std::ios::binary) << ini;
  }

  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    const auto turn = [](const char* key, int steps) {
      std::string s;
      for (int i = 0; i < steps; ++i) s += std::string("key ") + key + "\nwait 4\n";
      return s;
    };
    datagen::TownDoor gate{};
    for (const datagen::TownHouse& h : datagen::town_houses())
      if (h.house == 0) gate = datagen::town_door(h.lot);
    const std::string street = std::to_string(gate.y - 640);
    const std::string x = std::to_string(datagen::kArenaEntryX);
    std::string s = orv_run::new_game_steps() + "wait 60\n";
    // North to the street's middle, west along it to the gate, north through it.
    s += "keydown UP\nuntil 900 party-near 12552 " + street + " 60\nkeyup UP\nwait 2\n" + turn("LEFT", 4);
    s += "keydown UP\nuntil 2400 party-near " + std::to_string(gate.x) + " " + street + " 60\nkeyup UP\nwait 2\n" +
         turn("RIGHT", 4) + shot("gate.ppm");
    s += "keydown UP\nuntil 900 party-sector 1\nkeyup UP\nwait 10\n" + shot("arena.ppm");
    // The master: his topic, then the first level.
    s += "key SPACE\nuntil 60 ui-state 4\nwait 5\n" + shot("master.ppm");
    s += "click 550 146\nuntil 60 topic-state 89\nwait 5\n" + shot("levels.ppm");
    s += "click 550 146\nuntil 60 arena-state 85\nuntil 60 ui-state 0\nwait 10\n" + shot("called.ppm");
    // The fight: a blow at whatever is in sight, a turn, until all are down.
    s += "repeat 400 until arena-won\nkey A\nwait 6\nkey LEFT\nwait 6\nend\nuntil 10 arena-won\nwait 5\n" +
         shot("won.ppm");
    // Back to the stand (straight south of the spot), the master again, the prize.
    s += "repeat 16 until party-facing " + x + " 2816 16\nkey LEFT\nwait 4\nend\n";
    s += "keydown UP\nuntil 900 party-near " + x + " 2950 120\nkeyup UP\nwait 5\n";
    s += "key SPACE\nuntil 60 ui-state 4\nwait 5\nclick 550 146\nuntil 60 topic-state 91\nwait 5\n" + shot("prize.ppm");
    s += "key ESCAPE\nuntil 60 ui-state 0\nwait 3\nquit\n";
    return s;
  }
};

TEST_F(ArenaRunTest, WinsALevelOneFightAndTakesThePrizeOnceTwiceAlike) {
  ASSERT_NO_FATAL_FAILURE(
      run_side_by_side(write_script("a.script", script("a_")), write_script("b.script", script("b_")), 400));
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_EQ(text.find("did not hold"), std::string::npos) << text;
  same_shots_twice(kShots, "ORV_ARENA_SHOTS");
  // The prize of level 85 for a best member of level 1, paid once, on top of a new party's 200
  // gold, less the one-gold share of the follower who travels with a new party (NPC 3).
  const size_t at = text.find("party at exit: gold ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(std::atoi(text.c_str() + at + 20), 200 + 50 - 1);
}

}  // namespace
