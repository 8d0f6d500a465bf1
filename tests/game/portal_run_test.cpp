// The whole program and the two spells that end in a book, cast the quick way (a member chosen by
// its number key, then S): in the hall of "d01" the sorcerer sets a location beacon (the book's
// shot), the party steps back west, the sorcerer recalls the beacon and the party stands at the
// start again; then the cleric opens the town portal, the pointer lights a destination (the map's
// shot) and its click takes the party to the outdoor map "out01" (shot). The same script twice
// gives the same frames.
//
// The party is the test's own saved game, loaded from the title: the premade four with grand
// master water magic for the cleric and the sorcerer (town portal and beacon as their quick
// spells, points to spare), the six destinations visited, in the hall at 9 in the morning.
//
// ORV_PORTAL_SHOTS=DIR keeps the shots there (PPM), to look at.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/saved_game.h"
#include "game/orv_run.h"
#include "party/Events.h"
#include "party/Party.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

constexpr size_t kPpmSize = 15 + 640 * 480 * 3;
const char* const kShots[] = {"loaded.ppm", "beacon_set.ppm", "walked.ppm", "beacon_recall.ppm",
                              "recalled.ppm", "portal_book.ppm", "portal.ppm"};
constexpr int kStartX = 192, kStartY = 512;        // "d01"'s "Party Start", facing east
constexpr int kWalkedX = 100;                      // back west in the hall
constexpr int kPortalX = -158, kPortalY = 7624;  // destination 4 in "out01"
constexpr int kDestinationCentreX = 390 + 67 / 2, kDestinationCentreY = 17 + 67 / 2;

// The premade party with the two casters; the record as "party.bin" holds it.
datagen::Bytes portal_party() {
  static Party p;  // large: kept off the stack
  p.init_static();  // the walking figures (speed, radius, height) a started game has
  p.eye_level = p.eye_level_copy = 160;
  p.height_copy = p.height;
  p.create_default_party(false);
  const char* names[4] = {"Knight", "Thief", "Cleric", "Sorcerer"};
  for (int m = 0; m < Party::kMembers; ++m) {
    Player& member = p.players[m];
    std::memset(member.name, 0, sizeof member.name);
    std::memcpy(member.name, names[m], std::strlen(names[m]));
    member.hit_points = member.get_max_health();
  }
  // Water magic is school 2: town portal is its spell 9 (31), the beacon its spell 11 (33).
  for (int m : {2, 3}) {
    Player& caster = p.players[m];
    caster.skills[SKILL_WATER] = SKILL_GRAND_MASTER | 10;
    caster.spells_known[30] = caster.spells_known[32] = 1;
    caster.spell_points = 400;
  }
  p.players[2].quick_spell = 31;
  p.players[3].quick_spell = 33;
  for (int bit = 206; bit <= 211; ++bit) set_bit(p.quest_bits, bit, true);
  p.x = kStartX, p.y = kStartY, p.z = 0, p.yaw = 0;
  p.fall_start_z = 0;
  p.food = 10;
  p.game_time = int64_t{9} * 60 * 256;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&p);
  return datagen::Bytes(bytes, bytes + sizeof p);
}

class PortalRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    datagen::SavedGame save;
    save.name = "portal";
    save.map = "d01.blv";
    save.game_time = int64_t{9} * 60 * 256;
    save.party = portal_party();
    datagen::write_file(game_ / "Saves" / "save000.orv", datagen::make_saved_game(save));
  }

  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    const auto near = [](int x, int y, int d) {
      return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(d);
    };
    // A member chosen by its number key (when it was the active one already the key opened its
    // character screen, which Escape closes), then its quick spell: the book opens.
    const auto cast = [](const char* member) {
      return std::string("until 2000 member-ready ") + member + "\nkey " + member +
             "\nwait 3\nrepeat 1 until ui-state 0\nkey ESCAPE\nwait 3\nend\n" + "key S\nuntil 120 ui-state 3\nwait 5\n";
    };
    // The title's Load, the list's first row twice: the saved game in the hall of "d01".
    std::string s = "wait 10\nmove 560 240\nwait 3\nclick 560 240\nwait 10\nclick 190 266\nwait 5\nclick 190 266\n";
    s += "until 600 party-near " + near(kStartX, kStartY, 16) + "\nwait 30\n" + shot("loaded.ppm");
    // The beacon in the set mode: its five slots stand open; the first one takes the beacon and
    // the book closes.
    s += cast("4") + "move 300 400\nwait 3\n" + shot("beacon_set.ppm");
    s += "click 107 118\nuntil 60 ui-state 0\nwait 5\n";
    // Steps back, west, towards the hall's west wall.
    s += "keydown DOWN\nuntil 600 party-near " + near(kWalkedX, kStartY, 30) + "\nkeyup DOWN\nwait 5\n" + shot("walked.ppm");
    // The recall tab, the slot with the beacon: back at the start.
    s += cast("4") + "click 434 66\nwait 5\nmove 300 400\nwait 3\n" + shot("beacon_recall.ppm");
    s += "click 107 118\nuntil 60 ui-state 0\nuntil 60 party-near " + near(kStartX, kStartY, 16) + "\nwait 10\n" +
         shot("recalled.ppm");
    // The cleric's town portal: the pointer over a destination lights it; its click leads out.
    s += cast("3") + "move " + std::to_string(kDestinationCentreX) + " " + std::to_string(kDestinationCentreY) +
         "\nwait 5\n" + shot("portal_book.ppm");
    s += "click " + std::to_string(kDestinationCentreX) + " " + std::to_string(kDestinationCentreY) + "\n";
    s += "until 900 party-near " + near(kPortalX, kPortalY, 64) + "\nwait 60\n" + shot("portal.ppm") + "quit\n";
    return s;
  }

  std::vector<uint8_t> shot(const char* name) { return read_bytes(root_ / (std::string("a_") + name)); }

  static size_t differing_in_view(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (int y = 8; y < 352; ++y)
      for (int x = 8; x < 468; ++x) {
        const size_t i = 15 + (size_t(y) * 640 + size_t(x)) * 3;
        if (i + 2 < a.size() && i + 2 < b.size() && (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])) ++n;
      }
    return n;
  }
  static std::array<uint8_t, 3> pixel(const std::vector<uint8_t>& img, int x, int y) {
    const size_t i = 15 + (size_t(y) * 640 + size_t(x)) * 3;
    return {img[i], img[i + 1], img[i + 2]};
  }
};

TEST_F(PortalRunTest, BeaconSetAndRecalledThenTownPortalToTheOutdoorMapTwiceAlike) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log("orv2.log");
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_EQ(text.find("did not hold"), std::string::npos) << text;
  ASSERT_TRUE(same_shots_twice(kShots, "ORV_PORTAL_SHOTS"));
  // The beacon book covers the view with its open pages (parchment); the slot frames are gold.
  const std::vector<uint8_t> book = shot("beacon_set.ppm");
  const auto page = pixel(book, 40, 300);
  EXPECT_GT(page[0], 180);
  EXPECT_GT(page[1], 160);
  const auto frame = pixel(book, 60, 83);  // "lb_bordr" round slot 0, drawn at (59, 82)
  EXPECT_GT(frame[0], 200);
  EXPECT_GT(frame[1], 160);
  EXPECT_LT(frame[2], 120);
  // Every wait on the game's state was met: the party walked off, the recall put it back at the
  // start, the portal took it to its destination on the outdoor map (standing on the ground there,
  // which lies above the destination's height). The walk changed the view.
  EXPECT_GT(differing_in_view(shot("loaded.ppm"), shot("walked.ppm")), size_t(460 * 344 / 10));
  EXPECT_NE(text.find("game time at exit: "), std::string::npos) << text;
  EXPECT_NE(text.find("party at -158 7624 192 "), std::string::npos) << text;
  // The recall page shows slot 0's picture inside its frame: the view as it was when set.
  const std::vector<uint8_t> recall = shot("beacon_recall.ppm");
  EXPECT_NE(pixel(recall, 61 + 46, 84 + 34), pixel(book, 61 + 46, 84 + 34));
  // The portal map lights the destination under the pointer (the golden oval's inside).
  const auto lit = pixel(shot("portal_book.ppm"), kDestinationCentreX, kDestinationCentreY - 20);
  EXPECT_GT(lit[0], 230);
  EXPECT_GT(lit[1], 210);
  // Outdoors at nine in the morning: a bright sky above, a view unlike the hall's.
  EXPECT_GT(differing_in_view(shot("recalled.ppm"), shot("portal.ppm")), size_t(460 * 344 / 2));
}

}  // namespace
