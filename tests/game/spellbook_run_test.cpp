// The whole program and the spellbook in "d01": New Game in the hall; the sorcerer (the fourth
// member) is made active and the crate by the west wall opens chest 0, whose two spell books
// (items 430 and 432, found by going over the grid) go into the sorcerer's pack through his
// portrait; the party walks to the water shrine in the east wall, whose event makes him a master
// of water magic; on his character screen each book is taken from the pack and used on the doll
// (the town portal's is read; the beacon's, an eleventh spell, needs grand master and stays);
// C opens his spellbook (on the fire page), the water tab turns to the water page with the town
// portal, and back on the fire page a first click selects the first spell and a second casts it.
// The same script gives the same frames twice.
//
// ORV_SPELLBOOK_SHOTS=DIR keeps the first run's shots, to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/orv_run.h"
#include "interface/SpellbookLayout.h"

namespace {

using orv_run::read_bytes;

const char* const kShots[] = {"shrine.ppm", "pack.ppm", "book.ppm", "water.ppm", "cast.ppm"};
constexpr int kPortalBook = 430, kBeaconBook = 432;

class SpellbookRunTest : public orv_run::OrvRunTest {
 protected:
  static std::string face(int x, int y) {
    return "repeat 200 until party-facing " + std::to_string(x) + " " + std::to_string(y) +
           " 40\nkeydown RIGHT\nwait 1\nkeyup RIGHT\nwait 1\nend\nwait 4\n";
  }
  static std::string walk_to(int x, int y) {
    return "keydown UP\nuntil 600 party-near " + std::to_string(x) + " " + std::to_string(y) +
           " 48\nkeyup UP\nwait 4\n";
  }
  // Goes over a grid of 32-pixel cells (columns x rows from (left, top)) until `item` is held; an
  // item taken on the way is put back at once.
  static std::string find_in_grid(int item, int left, int top, int columns, int rows, const std::string& put_back) {
    std::string s;
    const std::string held = std::to_string(item);
    for (int cell = 0; cell < columns * rows; ++cell) {
      const std::string x = std::to_string(left + (cell % columns) * 32 + 16);
      const std::string y = std::to_string(top + (cell / columns) * 32 + 16);
      s += "repeat 1 until held-item " + held + "\nmove " + x + " " + y + "\nwait 1\nclick " + x + " " + y +
           "\nwait 2\nend\n";
      s += "repeat 1 until held-item 0 " + held + "\n" + (put_back.empty() ? "click " + x + " " + y : put_back) +
           "\nwait 2\nend\n";
    }
    return s + "until 10 held-item " + held + "\n";
  }
  // The centre of a slot's picture on a school's page (the pictures are at least 54 pixels wide).
  static std::string spell_point(int school, int slot) {
    const SpellPicturePosition p = spell_picture_positions[school][spell_picture_numbers[school][slot - 1] - 1];
    return std::to_string(8 + p.x + 26) + " " + std::to_string(8 + p.y + 26);
  }

  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    std::string s = orv_run::new_game_steps() + "until 600 party-sector 1\nwait 30\n";
    // The sorcerer becomes the active member.
    s += "click 407 424\nwait 3\n";
    // Chest 0: each book onto the pointer, then through the sorcerer's portrait into his pack.
    s += face(64, 96) + "key SPACE\nuntil 60 ui-state 10\nwait 3\n";
    for (int book : {kPortalBook, kBeaconBook}) {
      s += find_in_grid(book, 42, 34, 9, 9, "click 300 200");
      s += "click 407 424\nuntil 20 held-item 0\nwait 3\n";
    }
    s += "key ESCAPE\nuntil 60 ui-state 0\nwait 5\n";
    // The shrine: north along the west side, then east past the pit to the shrine wall, Space.
    s += face(192, 900) + walk_to(192, 760) + face(1024, 760) + walk_to(620, 760);
    s += "key SPACE\nwait 8\nmove 600 470\nwait 2\n" + shot("shrine.ppm");
    // His character screen: the pack (I), each book taken from it and used on the doll; the one
    // he cannot read yet goes back into the pack through his portrait.
    s += "click 407 424\nuntil 60 ui-state 7\nwait 3\nkey I\nwait 4\n" + shot("pack.ppm");
    for (int book : {kPortalBook, kBeaconBook}) {
      s += find_in_grid(book, 14, 17, 14, 9, "");
      s += "move 560 150\nwait 1\nclick 560 150\nwait 4\n";
      s += "repeat 1 until held-item 0\nclick 407 424\nwait 2\nend\n";
    }
    s += "key ESCAPE\nuntil 60 ui-state 0\nwait 5\n";
    // The spellbook: C opens it on his first school, fire; the water tab shows the new spells.
    s += "key C\nuntil 60 ui-state 8\nwait 4\nmove 600 470\nwait 2\n" + shot("book.ppm");
    s += "move 424 101\nwait 1\nclick 424 101\nwait 4\nmove 600 470\nwait 2\n" + shot("water.ppm");
    // Back to fire: the first spell selected by a first click, cast by a second.
    const std::string fire1 = spell_point(0, 1);
    s += "move 424 28\nwait 1\nclick 424 28\nwait 4\n";
    s += "move " + fire1 + "\nwait 1\nclick " + fire1 + "\nwait 3\nclick " + fire1 + "\nuntil 60 ui-state 0\nwait 20\n";
    s += "move 600 470\nwait 2\n" + shot("cast.ppm") + "quit\n";
    return s;
  }

  static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int y0, int x1,
                          int y1) {
    return orv_run::differing_pixels(a, b, x0, y0, x1, y1);
  }
};

TEST_F(SpellbookRunTest, TheShrineTheBooksAndTheSpellbookCastASpell) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log();
  ASSERT_TRUE(same_shots_twice(kShots, "ORV_SPELLBOOK_SHOTS"));
  const std::string text = log();
  EXPECT_EQ(text.find("gave up waiting"), std::string::npos) << text;
  EXPECT_EQ(text.find("did not hold"), std::string::npos) << text;
  const auto shot = [&](const char* name) { return read_bytes(root_ / (std::string("a_") + name)); };
  // The book covers the view; the water page is another page; casting closed the book and the
  // view came back.
  EXPECT_GT(differing(shot("shrine.ppm"), shot("book.ppm"), 8, 8, 468, 352), size_t(460 * 344 * 3 / 4));
  EXPECT_GT(differing(shot("book.ppm"), shot("water.ppm"), 8, 8, 400, 352), size_t(1000));
  EXPECT_GT(differing(shot("book.ppm"), shot("cast.ppm"), 8, 8, 468, 352), size_t(460 * 344 * 3 / 4));
}

}  // namespace
