// The whole program and the journal books: New Game in the hall of "d01"; the party walks to the
// hall's south side and east over the two marks on the floor there, which note seven quests, an
// autonote of each category and the history's first two entries, and hand over an empty bottle
// and a blue herb. The herb goes into the first member's pack by her number key, and on her
// inventory panel it is taken up and mixed into the bottle by a right click (a magic potion). Then
// the five books by their keys: the quests over their pages (forward and back to the same first
// entry), the autonotes with another category, the map, the calendar, and the history with its
// long first entry over two pages. The same script gives the same frames twice.
//
// ORV_BOOKS_SHOTS=DIR keeps the shots there (PPM), to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

using orv_run::read_bytes;

const char* const kShots[] = {"walked.ppm", "mixed.ppm", "quests.ppm", "quests2.ppm", "quests_back.ppm",
                              "autonotes.ppm", "fountains.ppm", "map.ppm", "calendar.ppm", "history.ppm",
                              "history2.ppm"};
constexpr int kMagicPotion = 223;

// Screen points of the pack cells: cell 0's top-left at (14, 17), 32 pixels a cell, 14 a row.
std::string cell_point(int cell) {
  return std::to_string(14 + (cell % 14) * 32 + 16) + " " + std::to_string(17 + (cell / 14) * 32 + 16);
}

class BooksRunTest : public orv_run::OrvRunTest {
 protected:
  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "move 620 470\nwait 3\nshot " + (root_ / (tag + name)).string() + "\n"; };
    // The tabs of the list pages from the view corner (8, 8): next page at + (398, 38), previous
    // at + (398, 1), the fountains' category at + (399, 150).
    const std::string next = "click 431 63\nwait 3\n", previous = "click 431 26\nwait 3\n";
    const auto book = [](const char* key) { return std::string("key ") + key + "\nuntil 60 ui-state 3\nwait 5\n"; };
    const std::string close = "key ESCAPE\nuntil 60 ui-state 0\nwait 5\n";
    std::string s = orv_run::new_game_steps() + "until 600 party-sector 1\nwait 30\n";
    // South to the hall's south side, then east over the two marks.
    const auto face = [](int x, int y) {
      return "repeat 64 until party-facing " + std::to_string(x) + " " + std::to_string(y) +
             " 20\nkeydown RIGHT\nwait 1\nkeyup RIGHT\nwait 1\nend\nwait 4\n";
    };
    s += face(192, 100) + "keydown UP\nuntil 600 party-near 192 192 40\nkeyup UP\nwait 4\n" + face(1000, 192);
    s += "keydown UP\nuntil 600 quest-bit 26\nuntil 600 history-entry 2\nkeyup UP\nuntil 60 held-item 205\nwait 10\n";
    s += "until 10 autonote-bit 6\n" + shot("walked.ppm");
    // The first member's number key: with the herb held it goes into her pack (beside the bottle),
    // and the key again opens her character screen. On the inventory panel the herb is taken up
    // and held over the bottle, a right click.
    s += "key 1\nwait 3\nrepeat 1 until ui-state 7\nkey 1\nwait 3\nend\nuntil 60 ui-state 7\nwait 3\nclick 215 330\nwait 5\n";
    s += "click " + herb_ + "\nuntil 10 held-item 205\nwait 2\n";
    s += "move " + bottle_ + "\nwait 2\nclick " + bottle_ + " right\nuntil 30 carries 1 " + std::to_string(kMagicPotion) +
         "\nuntil 10 held-item 0\nwait 3\n" + shot("mixed.ppm") + close;
    // The quests: forward a page and back.
    s += book("Q") + shot("quests.ppm") + next + "until 10 not book-first 0\n" + shot("quests2.ppm") + previous +
         "until 10 book-first 0\n" + shot("quests_back.ppm") + close;
    // The autonotes, then the fountains' category.
    s += book("N") + shot("autonotes.ppm") + "click 432 175\nwait 5\n" + shot("fountains.ppm") + close;
    s += book("M") + shot("map.ppm") + close;
    s += book("T") + shot("calendar.ppm") + close;
    s += book("H") + shot("history.ppm") + next + "until 10 book-first 1\n" + shot("history2.ppm") + close;
    return s + "quit\n";
  }

  std::vector<uint8_t> shot(const char* name) { return read_bytes(root_ / (std::string("a_") + name)); }

  // The pack fills column by column: her own ring at cell 0, the bottle at 14, the herb at 28.
  std::string bottle_ = cell_point(14), herb_ = cell_point(28);
};

TEST_F(BooksRunTest, WalksOverTheMarksMixesAPotionAndReadsTheFiveBooksTwiceAlike) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log("orv2.log");
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_EQ(text.find("did not hold"), std::string::npos) << text;
  ASSERT_TRUE(same_shots_twice(kShots, "ORV_BOOKS_SHOTS"));
  // The view: the pages differ from each other, and the first quest page comes back whole.
  const int view[4] = {8, 8, 468, 352};
  const auto differ = [&](const char* a, const char* b) {
    return orv_run::differing_pixels(shot(a), shot(b), view[0], view[1], view[2], view[3]);
  };
  EXPECT_EQ(differ("quests.ppm", "quests_back.ppm"), 0u);
  EXPECT_GT(differ("quests.ppm", "quests2.ppm"), 2000u);
  EXPECT_GT(differ("autonotes.ppm", "fountains.ppm"), 1000u);
  EXPECT_GT(differ("history.ppm", "history2.ppm"), 2000u);
  EXPECT_GT(differ("map.ppm", "calendar.ppm"), 10000u);
}

}  // namespace
