// The whole program and the character sheet: New Game in "d01" (whose load gives every member the
// first awards), the first member's character screen by her portrait: the statistics panel and,
// with the right button held on strength, its popup; the skills panel; the awards panel with the
// level's awards; the inventory panel and, held on her ring, the item popup. Then the quick
// reference (Z) and, after the walk east to the goblin fighter of the fight run, the monster popup
// held on it. Every popup is waited for on the game's state (the popup drawn), never on a count
// of frames. The same script gives the same frames twice.
//
// ORV_SHEET_SHOTS=DIR keeps the shots (PPM), to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/orv_run.h"
#include "game/town_run.h"
#include "datagen/font.h"

namespace {

using orv_run::read_bytes;

const char* const kShots[] = {"stats.ppm", "stat-popup.ppm", "skills.ppm",   "awards.ppm",
                              "item-popup.ppm", "quickref.ppm", "monster-popup.ppm"};

class SheetRunTest : public orv_run::OrvRunTest {
 protected:
  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    // Holds the right button at (x, y) until the popup of `kind` is drawn, keeps it for the shot
    // and lets go.
    const auto hold = [&](int x, int y, const char* kind, const char* name) {
      const std::string at = std::to_string(x) + " " + std::to_string(y);
      return "move " + at + "\nwait 2\nmousedown " + at + " right\nuntil 30 info-popup " + kind + "\nwait 2\n" + shot(name) +
             "mouseup " + at + " right\nwait 3\n";
    };
    std::string s = orv_run::new_game_steps() + "until 600 party-sector 1\nwait 30\n";
    s += "until 60 award 1 2\n";
    // The first member's character screen, on the statistics panel.
    s += "click 52 420\nuntil 60 ui-state 7\nwait 3\nclick 35 330\nwait 5\nmove 600 470\nwait 2\n" + shot("stats.ppm");
    s += hold(60, 64, "stat", "stat-popup.ppm");
    s += "click 125 330\nwait 5\nmove 600 470\nwait 2\n" + shot("skills.ppm");
    s += "click 305 330\nwait 5\nmove 600 470\nwait 2\n" + shot("awards.ppm");
    s += "click 215 330\nwait 5\n" + hold(30, 33, "item", "item-popup.ppm");
    s += "key ESCAPE\nuntil 60 ui-state 0\nwait 5\n";
    // The quick reference, and back.
    s += "key Z\nuntil 60 ui-state 104\nwait 5\nmove 600 470\nwait 2\n" + shot("quickref.ppm");
    s += "key ESCAPE\nuntil 60 ui-state 0\nwait 5\n";
    // East to the goblin fighter (as the fight run walks), turned to face it; the right button is
    // tried down the view's middle until the monster's popup shows.
    const std::string face = "repeat 64 until actor-ahead 0 48\nkeydown LEFT\nwait 1\nkeyup LEFT\nend\n";
    s += "key X\nwait 4\nwait 30\nkeydown SHIFT\nkeydown UP\nuntil 600 actor-near 0 420\nkeyup UP\nkeyup SHIFT\nwait 2\n" +
         face;
    for (int y = 300; y >= 180; y -= 12)
      for (int x = 200; x <= 280; x += 8) {
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        s += "repeat 1 until info-popup monster\nmove " + at + "\nwait 1\nmousedown " + at +
             " right\nwait 2\nrepeat 1 until info-popup monster\nmouseup " + at + " right\nwait 1\nend\nend\n";
      }
    s += "until 5 info-popup monster\nwait 2\n" + shot("monster-popup.ppm") + "mouseup 240 240 right\nwait 3\nquit\n";
    return s;
  }
};

TEST_F(SheetRunTest, ThePanelsThePopupsAndTheQuickReference) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log();
  ASSERT_TRUE(same_shots_twice(kShots, "ORV_SHEET_SHOTS"));
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_EQ(text.find("did not hold"), std::string::npos) << text;
  const auto shot = [&](const char* name) { return read_bytes(root_ / (std::string("a_") + name)); };
  // Each panel fills the left of the screen differently; each popup changes its box.
  const int panel[4] = {8, 8, 468, 345};
  EXPECT_GT(orv_run::differing_pixels(shot("stats.ppm"), shot("skills.ppm"), panel[0], panel[1], panel[2], panel[3]),
            size_t(20000));
  EXPECT_GT(orv_run::differing_pixels(shot("skills.ppm"), shot("awards.ppm"), panel[0], panel[1], panel[2], panel[3]),
            size_t(10000));
  // The statistic popup: 384 wide at x 128, below the pointer (row 94 on).
  EXPECT_GT(orv_run::differing_pixels(shot("stats.ppm"), shot("stat-popup.ppm"), 128, 94, 512, 160), size_t(10000));
  EXPECT_LT(orv_run::differing_pixels(shot("stats.ppm"), shot("stat-popup.ppm"), 0, 0, 120, 90), size_t(50));
  // The item popup: 384 x 180 from (60, 40).
  EXPECT_GT(orv_run::differing_pixels(shot("awards.ppm"), shot("item-popup.ppm"), 60, 40, 444, 220), size_t(30000));
}

// A skill raised with the points of a level trained: in the town of "out01" (its script gives the
// party gold and, here, experience when the map loads), the party walks through the armour shop's
// door into the training ground, the first member trains, and on her skills panel a click on her
// first skill line spends the points.
class SheetTrainingRunTest : public orv_run::OrvRunTest {
 protected:
  static constexpr int kTraining = 90, kArmourShop = 15;

  void SetUp() override {
    OrvRunTest::SetUp();
    ASSERT_TRUE(town_run::write_town_folder(game_, 100000, {kTraining}, 4096, {{kArmourShop, kTraining}}));
    // The town script's load event gives the gold; every member also gets the experience of a few
    // levels, so that training pays out skill points.
    std::vector<datagen::LodItem> items = datagen::events_entries();
    const datagen::EventScript out01 = datagen::assemble_events(
        datagen::demo_event_source("out01") + with_door(datagen::town_house_events()) +
            "event 69\n0 on_map_load\n1 set_variable 21 100000\n2 set_default_target 5\n3 set_variable 13 20000\n4 stop\n",
        datagen::EventFileKind::map);
    for (datagen::LodItem& item : items) {
      if (item.name == "out01.evt") item.data = datagen::make_plain_entry("out01.evt", out01.evt);
      if (item.name == "2dEvents.txt") {
        const std::string table = town_run::open_round_the_clock(datagen::houses_table(), {kTraining});
        item.data = datagen::make_plain_entry("2dEvents.txt", datagen::Bytes(table.begin(), table.end()));
      }
    }
    datagen::write_file(game_ / "data" / "events.lod", datagen::make_events_archive(items));
  }

  static std::string with_door(std::string houses) {
    const std::string line = "enter_house " + std::to_string(kArmourShop) + "\n";
    const size_t at = houses.find(line);
    if (at != std::string::npos) houses.replace(at, line.size(), "enter_house " + std::to_string(kTraining) + "\n");
    return houses;
  }

  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    town_run::TownWalk w;
    w.enter(kTraining, kArmourShop);
    w.s += "repeat 1 until house-dialog 1\nclick 552 74\nuntil 30 house-dialog 1\nend\nwait 5\n";
    w.shot(root_ / (tag + "training.ppm"));
    // The first option: training to the next level.
    w.s += "click 557 140\nuntil 60 skill-points 1 1\nwait 5\n";
    w.shot(root_ / (tag + "trained.ppm"));
    w.leave();
    // The first member's skills panel; her first skill line (a weapon's) takes the points.
    w.s += "click 52 420\nuntil 60 ui-state 7\nwait 3\nclick 125 330\nwait 5\nmove 600 470\nwait 2\n" +
           shot("points.ppm");
    w.s += "move 100 " + std::to_string(first_line_y_) + "\nwait 3\nclick 100 " + std::to_string(first_line_y_) +
           "\nuntil 30 not skill-points 1 5\nwait 5\nmove 600 470\nwait 2\n" + shot("raised.ppm") + "quit\n";
    return w.s;
  }

  int first_line_y_ = 0;
};

const char* const kTrainingShots[] = {"training.ppm", "trained.ppm", "points.ppm", "raised.ppm"};

TEST_F(SheetTrainingRunTest, TrainingGivesSkillPointsThatRaiseASkill) {
  // The first weapon line's button lies one line below the heading, at 2L + 13 + (L - 3) and
  // L - 3 high, L the line height of the demo "lucida" font.
  int L = 0;
  for (const datagen::GeneratedFont& f : datagen::generated_fonts())
    if (std::string(f.name) == "lucida.fnt") L = f.data[5];
  ASSERT_GT(L, 3);
  first_line_y_ = 2 * L + 13 + (L - 3) + (L - 3) / 2;
  const auto go = [&](const char* tag, const char* log_name) {
    return wait_for(start(write_script(std::string(tag) + ".script", script(tag)), root_ / "registry.txt", log_name),
                    500);
  };
  ASSERT_EQ(go("a_", "orv.log"), 0) << log();
  ASSERT_EQ(go("b_", "orv2.log"), 0) << log("orv2.log");
  ASSERT_TRUE(same_shots_twice(kTrainingShots, "ORV_SHEET_SHOTS"));
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  const auto shot = [&](const char* name) { return read_bytes(root_ / (std::string("a_") + name)); };
  // The raised skill's line changes (its level and colour), and the header's points.
  EXPECT_GT(orv_run::differing_pixels(shot("points.ppm"), shot("raised.ppm"), 8, 8, 468, 345), size_t(20));
}

}  // namespace
