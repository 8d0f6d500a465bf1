// The whole program in the town of "out01": New Game on the square; the party turns east, walks
// down the street to the weapon shop's door and into it (the door's touch runs the town script's
// event, which enters the house); it opens the goods, buys the first piece (the gold falls, the
// pack holds one item more), sells it back from the pack, leaves, crosses the street into the
// magic shop and opens its identify screen over the pack's ring (the premade party's items come
// identified, so the merchant names it). The script waits on the game's state (where the party
// stands, which house and screen are open, the gold), never on how many frames a step takes. The
// same script twice gives the same frames.
//
// The test's own events archive opens the two shops round the clock and gives the party 1000 gold
// when the map loads (a new game starts at midnight with empty pockets), and its ini raises the
// walking speed so that the run stays short under the sanitizers (town_run.h).
//
// ORV_SHOP_RUN_SHOTS=DIR keeps the shots there (PPM), to look at.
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
using orv_run::read_bytes;

constexpr size_t kPpmSize = 15 + 640 * 480 * 3;
constexpr int kStartGold = 1000;
const char* const kShots[] = {"street.ppm", "portraits.ppm", "menu.ppm", "goods.ppm", "bought.ppm", "equipment.ppm", "sell.ppm", "sold.ppm", "magic.ppm", "magic-menu.ppm", "identify.ppm", "identified.ppm"};

class ShopRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    ASSERT_TRUE(town_run::write_town_folder(game_, kStartGold, {1, 29}));
  }

  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    const datagen::TownDoor weapons = datagen::town_door(0), magic = datagen::town_door(1);
    const int32_t street = (weapons.y + magic.y) / 2;
    const auto near = [](int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y) + " 60"; };
    std::string s = orv_run::new_game_steps() + "wait 60\n";
    // East (four steps of 128 from the start's north), to the street's middle, down it to the door.
    s += "key RIGHT\nwait 4\nkey RIGHT\nwait 4\nkey RIGHT\nwait 4\nkey RIGHT\nwait 4\n";
    s += "keydown UP\nuntil 900 party-near " + near(12900, 1816) + "\nkeyup UP\nwait 2\n";
    s += "key LEFT\nwait 4\nkey LEFT\nwait 4\nkey LEFT\nwait 4\nkey LEFT\nwait 4\n";
    s += "keydown UP\nuntil 900 party-near " + near(12900, street) + "\nkeyup UP\nwait 2\n";
    s += "key RIGHT\nwait 4\nkey RIGHT\nwait 4\nkey RIGHT\nwait 4\nkey RIGHT\nwait 4\n";
    s += "keydown UP\nuntil 900 party-near " + near(weapons.x, street) + "\nkeyup UP\nwait 2\n" + shot("street.ppm");
    s += "key LEFT\nwait 4\nkey LEFT\nwait 4\nkey LEFT\nwait 4\nkey LEFT\nwait 4\n";
    // Inside: the owner (the first of the two portraits), whose menu opens.
    s += "keydown UP\nuntil 900 in-house 1\nkeyup UP\nwait 5\n" + shot("portraits.ppm");
    s += "click 552 74\nuntil 30 house-dialog 1\nwait 5\n" + shot("menu.ppm");
    // The standard goods.
    s += "click 558 140\nuntil 30 house-dialog 2\nmove 60 260\nwait 5\n" + shot("goods.ppm");
    // Buy the first piece: the gold falls, the pack holds it.
    s += "click 60 260\nuntil 30 gold-below " + std::to_string(kStartGold) + "\nuntil 5 pack-items 1 2\nwait 5\n" +
         shot("bought.ppm");
    // Back to the menu, the equipment list, and its sell screen.
    s += "key ESCAPE\nuntil 30 house-dialog 1\nwait 3\nclick 558 232\nuntil 30 house-dialog 94\nwait 5\n" + shot("equipment.ppm");
    s += "click 558 128\nuntil 30 house-dialog 3\nmove 34 120\nwait 5\n" + shot("sell.ppm");
    // Sell the sword back (the pack's first column, below the ring).
    s += "click 34 120\nuntil 30 pack-items 1 1\nwait 5\n" + shot("sold.ppm");
    // Out of the shop, about, across the street into the magic shop, its identify screen.
    s += "repeat 6 until in-house 0\nkey ESCAPE\nwait 3\nend\nuntil 10 in-house 0\nwait 5\n";
    for (int i = 0; i < 8; ++i) s += "key RIGHT\nwait 4\n";
    s += "keydown UP\nuntil 900 in-house 29\nkeyup UP\nwait 5\n" + shot("magic.ppm");
    s += "repeat 1 until house-dialog 1\nclick 552 74\nuntil 30 house-dialog 1\nend\nwait 5\n" + shot("magic-menu.ppm");
    s += "click 558 232\nuntil 30 house-dialog 94\nwait 3\nclick 558 183\nuntil 30 house-dialog 4\nmove 28 28\nwait 5\n" +
         shot("identify.ppm");
    s += "click 28 28\nwait 5\n" + shot("identified.ppm");
    s += "repeat 6 until in-house 0\nkey ESCAPE\nwait 3\nend\nuntil 10 in-house 0\nwait 2\nquit\n";
    return s;
  }
};

TEST_F(ShopRunTest, BuysSellsBackAndIdentifiesInTheTownsShopsTwiceAlike) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log("orv2.log");
  // Every wait on the game's state was met: the party reached each door and went in, the goods
  // and the sell, equipment and identify screens opened, the purchase took gold and put the piece
  // in the pack (one item beside the ring), the sale took it out again.
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  for (const char* name : kShots) {
    const std::vector<uint8_t> a = read_bytes(root_ / (std::string("a_") + name));
    ASSERT_EQ(a.size(), kPpmSize) << name << "\n" << text;
    EXPECT_EQ(a, read_bytes(root_ / (std::string("b_") + name))) << name;  // the same script, the same frames
  }
  if (const char* dir = std::getenv("ORV_SHOP_RUN_SHOTS"))
    for (const char* name : kShots)
      fs::copy_file(root_ / (std::string("a_") + name), fs::path(dir) / name, fs::copy_options::overwrite_existing);
  // The sale paid less than the purchase cost; both happened in the weapon shop, the party left
  // the magic shop by the street.
  const size_t at = text.find("party at exit: gold ");
  ASSERT_NE(at, std::string::npos) << text;
  const int gold = std::atoi(text.c_str() + at + 20);
  EXPECT_LT(gold, kStartGold);
  EXPECT_GT(gold, kStartGold / 2);
  int x = 0, y = 0, z = 0, yaw = 0;
  const size_t exit_at = text.find("game time at exit: ");
  ASSERT_NE(exit_at, std::string::npos);
  const size_t party_at = text.find("party at ", exit_at);
  ASSERT_EQ(std::sscanf(text.c_str() + party_at, "party at %d %d %d facing %d", &x, &y, &z, &yaw), 4);
  const datagen::TownDoor magic = datagen::town_door(1);
  EXPECT_NEAR(y, magic.y, 120);
  EXPECT_NEAR(x, magic.x, 128);
}

}  // namespace
