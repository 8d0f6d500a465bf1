// The whole program, chest 0 of "d01" and the character screen: New Game in the hall, the party
// turns to the crate by the west wall; Space opens the chest and the pointer takes the shield
// (2 x 2 cells), the leather armour, a ring and the scroll of spell 4 in turn, each given to the
// first member by a click on her portrait after Escape closed the chest. A click on the portrait
// with empty hands opens her character screen; on the inventory panel the shield is taken and
// dropped in another place, the armour and the ring are put on through the doll (the jewellery
// view shows the ring), and the scroll, held over the sorcerer's portrait, is used by a right
// click: its spell waits for an item, and a click on the sword of the doll shown picks it. The
// same script gives the same frames twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

using orv_run::read_bytes;

const char* const kShots[] = {"pack.ppm", "dropped.ppm", "armour.ppm", "jewels.ppm", "target.ppm", "picked.ppm"};
constexpr int kShield = 30, kArmour = 20, kRing = 70, kScroll = 303;
constexpr int kWornArmour = 66;  // the jacket the first member starts in

// Screen points of the pack cells: cell 0's top-left at (14, 17), 32 pixels a cell, 14 a row.
std::string cell_point(int cell) {
  return std::to_string(14 + (cell % 14) * 32 + 16) + " " + std::to_string(17 + (cell / 14) * 32 + 16);
}

class CharacterRunTest : public orv_run::OrvRunTest {
 protected:
  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    const auto face = [](int x, int y) {
      return "repeat 64 until party-facing " + std::to_string(x) + " " + std::to_string(y) +
             " 40\nkeydown RIGHT\nwait 1\nkeyup RIGHT\nwait 1\nend\nwait 4\n";
    };
    std::string s = orv_run::new_game_steps() + "until 600 party-sector 1\nwait 30\n";
    s += face(64, 96);
    // Each wanted item: the chest opened, its grid scanned cell by cell until the item is held
    // (anything else taken on the way goes back into the chest), the chest closed, and the item
    // given to the first member by her portrait.
    for (const int id : {kShield, kArmour, kRing, kScroll}) {
      const std::string item = std::to_string(id);
      s += "key SPACE\nuntil 60 ui-state 10\nwait 3\n";
      for (int cell = 0; cell < 81; ++cell) {
        const std::string x = std::to_string(42 + (cell % 9) * 32 + 16), y = std::to_string(34 + (cell / 9) * 32 + 16);
        s += "repeat 1 until held-item " + item + "\nmove " + x + " " + y + "\nwait 1\nclick " + x + " " + y +
             "\nwait 2\nend\n";
        s += "repeat 1 until held-item 0 " + item + "\nclick 300 200\nwait 2\nend\n";
      }
      s += "until 10 held-item " + item + "\nkey ESCAPE\nuntil 60 ui-state 0\nwait 3\n";
      s += "click 52 420\nuntil 30 held-item 0\nwait 3\n";
    }
    // The character screen by the first member's portrait, its inventory panel.
    s += "click 52 420\nuntil 60 ui-state 7\nwait 3\nclick 215 330\nwait 5\nmove 600 470\nwait 2\n" + shot("pack.ppm");
    // The shield taken and dropped lower in the pack.
    s += "click " + shield_cell_ + "\nuntil 10 held-item " + std::to_string(kShield) + "\nwait 2\nclick " + drop_cell_ +
         "\nuntil 10 held-item 0\nwait 2\nmove 600 470\nwait 2\n" + shot("dropped.ppm");
    // The armour and the ring put on through the doll; the jewellery view.
    // The armour she wore comes onto the pointer and is put in the pack's top row.
    s += "click " + armour_cell_ + "\nuntil 10 held-item " + std::to_string(kArmour) +
         "\nwait 2\nclick 560 150\nuntil 10 held-item " + std::to_string(kWornArmour) + "\nwait 2\nclick " +
         cell_point(8) + "\nuntil 10 held-item 0\nwait 2\nmove 600 470\nwait 2\n" + shot("armour.ppm");
    s += "click " + ring_cell_ + "\nuntil 10 held-item " + std::to_string(kRing) +
         "\nwait 2\nclick 560 150\nuntil 10 held-item 0\nwait 2\nclick 615 315\nwait 3\nmove 600 470\nwait 2\n" +
         shot("jewels.ppm") + "click 485 460\nwait 3\n";
    // The scroll over the sorcerer's portrait, used by a right click; its spell waits for an item,
    // picked on the doll.
    s += "click " + scroll_cell_ + "\nuntil 10 held-item " + std::to_string(kScroll) +
         "\nwait 2\nmove 400 420\nwait 2\nclick 400 420 right\nuntil 60 ui-state 23\nwait 3\nmove 600 470\nwait 2\n" +
         shot("target.ppm");
    s += "click " + target_point_ + "\nuntil 600 ui-state 0\nwait 3\n" + shot("picked.ppm") + "quit\n";
    return s;
  }

  // The pack fills column by column: the first member's own ring at cell 0, then the shield at
  // cell 14 (2 x 2), the armour at 42 (3 x 4), the ring at 98 and the scroll at 112. The shield is
  // dropped at row 6, column 10.
  static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const int (&r)[4]) {
    return orv_run::differing_pixels(a, b, r[0], r[1], r[2], r[3]);
  }

  std::string shield_cell_ = cell_point(15), drop_cell_ = cell_point(6 * 14 + 10), armour_cell_ = cell_point(43),
              ring_cell_ = cell_point(98), scroll_cell_ = cell_point(112), target_point_ = "516 200";
};

TEST_F(CharacterRunTest, TheCharacterScreenTakesTheChestsItemsAndTheScrollPicksAnItem) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log();
  ASSERT_TRUE(same_shots_twice(kShots, "ORV_CHARACTER_SHOTS"));
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_EQ(text.find("did not hold"), std::string::npos) << text;
  const auto shot = [&](const char* name) { return read_bytes(root_ / (std::string("a_") + name)); };
  // The pack's grid changed by at least the shield's block when it was dropped, and again when the
  // armour left it; the chosen item ends the targeting and the game view is back over the grid.
  const int grid[4] = {14, 17, 14 + 448, 17 + 288};
  EXPECT_GT(differing(shot("pack.ppm"), shot("dropped.ppm"), grid), size_t(2 * 32 * 32));
  EXPECT_GT(differing(shot("dropped.ppm"), shot("armour.ppm"), grid), size_t(3 * 32 * 32));
  EXPECT_GT(differing(shot("target.ppm"), shot("picked.ppm"), grid), size_t(448 * 288 / 2));
}

}  // namespace
