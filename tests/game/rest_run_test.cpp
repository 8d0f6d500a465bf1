// The whole program in the town of "out01": New Game, and the map's load hurts the party (the
// run's own events archive); the rest button opens the rest screen, rest and heal runs its eight
// hours and closes it with everyone healed; the screen again for an hour's wait; the party walks
// down the street into the tavern (house 21; the card-game tavern 108 stands past the map's east
// edge on this street) and rents a room, whose night passes on the rest screen;
// then it walks back up the street, down the road south off the map's edge, answers the travel
// question and arrives in the meadows of "out07.odm" two days later. The script waits on the
// game's state (where the party stands, the interface mode, the map), never on how many frames a
// walk takes. The same script twice gives the same frames.
//
// The run's events archive opens the tavern round the clock, gives the party gold for the room and
// gives it food, rolls no rest encounters on the town's row (the encounter has its own tests), and its ini raises
// the walking speed so that the run stays short under the sanitizers.
//
// ORV_REST_SHOTS=DIR keeps the shots there (PPM), to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/entry.h"
#include "datagen/events.h"
#include "datagen/files.h"
#include "datagen/game_folder.h"
#include "datagen/game_tables.h"
#include "datagen/ini.h"
#include "datagen/outdoor_demo.h"
#include "game/orv_run.h"
#include "game/town_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartGold = 1000;
constexpr int kTavern = 21;
constexpr int kTavernLot = 4;
const char* const kShots[] = {"hurt.ppm", "rest.ppm", "healed.ppm", "wait.ppm", "tavern.ppm", "room.ppm",
                              "morning.ppm", "edge.ppm", "meadows.ppm"};

class RestRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    std::vector<datagen::LodItem> items = datagen::events_entries();
    // On the map's load: gold for the room, food for the rest and the journey, and every member
    // hurt by 20 points.
    const datagen::EventScript out01 = datagen::assemble_events(
        datagen::demo_event_source("out01") + datagen::town_house_events() + "event 69\n0 on_map_load\n1 set_variable 21 " +
            std::to_string(kStartGold) + "\n2 set_variable 23 10\n3 damage_characters 5 0 20\n4 stop\n",
        datagen::EventFileKind::map);
    int replaced = 0;
    for (datagen::LodItem& item : items) {
      if (item.name == "out01.evt") item.data = datagen::make_plain_entry("out01.evt", out01.evt), ++replaced;
      if (item.name == "2dEvents.txt") {
        const std::string table =
            town_run::open_round_the_clock(datagen::houses_table(), {kTavern});
        item.data = datagen::make_plain_entry("2dEvents.txt", datagen::Bytes(table.begin(), table.end()));
        ++replaced;
      }
      if (item.name == "MapStats.txt") {
        const std::string table =
            orv_run::change_rows(datagen::map_stats_table(), {2}, [](std::vector<std::string>& c) { c[12] = "0"; });
        item.data = datagen::make_plain_entry("MapStats.txt", datagen::Bytes(table.begin(), table.end()));
        ++replaced;
      }
    }
    ASSERT_EQ(replaced, 3);
    datagen::write_file(game_ / "data" / "events.lod", datagen::make_events_archive(items));
    std::string ini = datagen::make_default_ini("out01.odm");
    const size_t at = ini.find("walkspeed=384");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 13, "walkspeed=2048");
    std::ofstream(game_ / "teq.ini", std::ios::binary) << ini;
  }

  static std::string near(int32_t x, int32_t y, int d) {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(d);
  }
  // Turn (by sixteenths of a turn) until the point lies ahead, then walk until near it.
  static std::string walk_to(int32_t x, int32_t y, int d) {
    return "repeat 16 until party-facing " + std::to_string(x) + " " + std::to_string(y) +
           " 70\nkey LEFT\nwait 4\nend\nkeydown UP\nuntil 3000 party-near " + near(x, y, d) + "\nkeyup UP\nwait 2\n";
  }

  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    const datagen::TownDoor tavern = datagen::town_door(kTavernLot);
    const int32_t street = 2304;
    std::string s = orv_run::new_game_steps() + "wait 60\nuntil 60 party-hurt\n" + shot("hurt.ppm");
    // Rest and heal: the eight hours pass on the screen, which then closes.
    s += "key R\nuntil 30 ui-state 5\nwait 3\n" + shot("rest.ppm");
    s += "key R\nuntil 300 ui-state 0\nwait 5\n" + shot("healed.ppm");
    // An hour's wait: ten frames of six minutes with the screen open.
    s += "key R\nuntil 30 ui-state 5\nwait 3\nkey H\nwait 4\n" + shot("wait.ppm");
    s += "wait 12\nkey ESCAPE\nuntil 30 ui-state 0\nwait 3\n";
    // To the street and down it to the tavern's door, and in.
    s += walk_to(12900, street, 120) + walk_to(tavern.x, street, 120);
    s += "repeat 16 until party-facing " + std::to_string(tavern.x) + " " + std::to_string(tavern.y + 400) +
         " 70\nkey LEFT\nwait 4\nend\nkeydown UP\nuntil 900 in-house " + std::to_string(kTavern) + "\nkeyup UP\nwait 5\n";
    s += "click 552 74\nuntil 30 house-dialog 1\nwait 5\n" + shot("tavern.ppm");
    // The room: the night passes on the rest screen, which closes in the morning.
    s += "click 558 150\nuntil 30 ui-state 5\nwait 3\n" + shot("room.ppm");
    s += "until 600 ui-state 0\nwait 5\n" + shot("morning.ppm");
    // Back to the street, west to the road, south off the map's edge.
    s += walk_to(tavern.x, street, 120) + walk_to(12700, street, 120);
    s += "repeat 16 until party-facing 12700 -30000 40\nkey LEFT\nwait 4\nend\n";
    s += "keydown UP\nuntil 4000 ui-state 17\nkeyup UP\nwait 5\n" + shot("edge.ppm");
    s += "key Y\nuntil 200 map out07.odm\nuntil 100 ui-state 0\nwait 10\n" + shot("meadows.ppm");
    s += "quit\n";
    return s;
  }
};

TEST_F(RestRunTest, RestsWaitsRentsARoomAndWalksOffTheMapTwiceAlike) {
  const int first = run(write_script("a.script", script("a_")));
  if (const char* dir = std::getenv("ORV_REST_SHOTS"))
    for (const char* name : kShots)
      if (fs::exists(root_ / (std::string("a_") + name)))
        fs::copy_file(root_ / (std::string("a_") + name), fs::path(dir) / name, fs::copy_options::overwrite_existing);
  ASSERT_EQ(first, 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log("orv2.log");
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_TRUE(same_shots_twice(kShots, "ORV_REST_SHOTS")) << text;
  // The run ended in the meadows (every wait met, the last on the map) with the party whole, its
  // gold less the room, and the two nights and the two days' walk past.
  const size_t entered = text.find("game time at exit: ");
  ASSERT_NE(entered, std::string::npos) << text;
  long long ticks = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + entered, "game time at exit: %lld", &ticks), 1);
  EXPECT_GE(ticks, 3LL * 1440 * 256);  // the night, the room's night and two days' walk
  int gold = 0, hp[4] = {};
  const size_t party_at = text.find("party at exit: ", entered);
  ASSERT_NE(party_at, std::string::npos);
  ASSERT_EQ(std::sscanf(text.c_str() + party_at, "party at exit: gold %d, hit points %d %d %d %d", &gold, &hp[0],
                        &hp[1], &hp[2], &hp[3]),
            5);
  EXPECT_LT(gold, kStartGold);
  EXPECT_GT(gold, kStartGold / 2);
  for (int h : hp) EXPECT_GT(h, 20);
}

}  // namespace
