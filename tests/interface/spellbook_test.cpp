// The spellbook on datagen's pictures: the cast button's action opens the book on the member's
// school with the quick spell preselected (the eleventh spell too); a first click selects a
// spell, a click on another moves the selection, a click on the selected one closes the book and
// casts it (142 with 11 x school + slot and the caster); the quick-spell button; the school ring
// of Tab with and without Shift (wrapping both ways), and a member without magic who gets no tabs
// while Tab still turns (only the page sound plays); the drawing (highlight, the object-id
// buffer's slot numbers, the tabs) and the generated pictures' sizes at their places.
//
// ORV_SPELLBOOK_SHOTS=DIR writes the drawn book as a PNG picture, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "datagen/spellbook_art.h"
#include "engine/display/Screen16.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "icons_fixture.h"
#include "interface/Spellbook.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "party/CharacterEnums.h"
#include "plat/backend.h"
#include "plat/keys.h"
#include "support/png_writer.h"
#include "ui_art_fixture.h"

namespace {

constexpr int kWater = 2;

class SpellbookTest : public ui_test::UiArtTest {
 protected:
  void SetUp() override {
    UiArtTest::SetUp();
    // The book loads nothing but its own pictures (labels are drawn by nobody here).
    std::vector<datagen::LodItem> icons = {icons_test::texture_item({"pending", datagen::make_pending_texture()})};
    for (datagen::NamedEntry& e : datagen::make_spellbook_art()) icons.push_back({e.name, std::move(e.entry), 0, 0});
    ASSERT_TRUE(icons_test::open_icons(dir_, icons));
    icons_archive.set_pixel_format(5, 6, 5);
    register_spellbook();
    plat::reset_key_state();
    kept_view_ = viewport;
    viewport.set_rect(8, 8, 468, 351);
    ids_.assign(640 * 480, 0);
    kept_ids_ = screen.zbuffer;
    screen.zbuffer = ids_.data();
    active_player = 2;
    Player& p = caster();
    p.skills[SKILL_FIRE] = 1;
    p.skills[SKILL_WATER] = SKILL_MASTER | 10;
    p.skills[SKILL_DARK] = 1;
    p.spells_known[0] = 1;                 // fire 1
    p.spells_known[11 * kWater + 0] = 1;   // water 1 (spell 23)
    p.spells_known[11 * kWater + 8] = 1;   // water 9 (spell 31)
    p.spells_known[11 * kWater + 10] = 1;  // water 11 (spell 33)
    p.spells_known[11 * 8] = 1;            // dark 1
    p.spell_book_page = kWater;
  }
  void TearDown() override {
    set_window_kind_handlers(WINDOW_SPELLBOOK, {});
    plat::reset_key_state();
    screen.zbuffer = kept_ids_;
    viewport = kept_view_;
    UiArtTest::TearDown();
  }

  Player& caster() { return party.players[active_player - 1]; }

  void open_book() {
    press(ACTION_OPEN_SPELLBOOK);
    ASSERT_EQ(ui_state, UI_SPELLBOOK);
    ASSERT_NE(current_window, nullptr);
    ASSERT_EQ(current_window->kind, WINDOW_SPELLBOOK);
  }

  std::vector<const UiButton*> buttons_with_click(int action) const {
    std::vector<const UiButton*> out;
    if (!current_window) return out;
    for (const UiButton* b = current_window->first_button; b; b = b->next)
      if (b->click_action == action) out.push_back(b);
    return out;
  }

  std::vector<uint32_t> ids_;
  uint32_t* kept_ids_ = nullptr;
  CViewport kept_view_;
};

TEST_F(SpellbookTest, ASecondClickOnTheSelectedSpellCastsItAnotherOnlyMovesTheSelection) {
  open_book();
  EXPECT_NE(game_timer.paused, 0);
  EXPECT_EQ(spellbook_selected_slot, 0);
  // Three spell buttons on the water page, in slot order, at the view corner + their picture's place.
  const std::vector<const UiButton*> spells = buttons_with_click(ACTION_SPELLBOOK_SPELL);
  ASSERT_EQ(spells.size(), 3u);
  const int slots[3] = {1, 9, 11};
  for (int i = 0; i < 3; ++i) {
    const SpellPicturePosition at = spell_picture_positions[kWater][spell_picture_numbers[kWater][slots[i] - 1] - 1];
    EXPECT_EQ(spells[size_t(i)]->action_param, slots[i] - 1);
    EXPECT_EQ(spells[size_t(i)]->x, 8 + at.x);
    EXPECT_EQ(spells[size_t(i)]->y, 8 + at.y);
    EXPECT_EQ(spells[size_t(i)]->width, datagen::spellbook_picture_size(kWater));
    EXPECT_EQ(spells[size_t(i)]->hover_action, ACTION_HINT_SPELL_BUTTON);
  }
  EXPECT_EQ(current_window->nav_count, 3);

  press(ACTION_SPELLBOOK_SPELL, 0);  // slot 1
  EXPECT_EQ(spellbook_selected_slot, 1);
  EXPECT_EQ(spellbook_selecting, 1);
  press(ACTION_SPELLBOOK_SPELL, 8);  // slot 9: the selection moves, nothing is cast
  EXPECT_EQ(spellbook_selected_slot, 9);
  EXPECT_EQ(ui_state, UI_SPELLBOOK);
  EXPECT_TRUE(ui_action_queue.empty());
  press(ACTION_SPELLBOOK_SPELL, 3);  // slot 4 is not known: nothing
  EXPECT_EQ(spellbook_selected_slot, 9);

  press(ACTION_SPELLBOOK_SPELL, 8);  // the second click on slot 9 closes the book and casts
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(current_window, nullptr);
  EXPECT_EQ(ui_window_top, -1);
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_EQ(icons_archive.scope_depth(), 0);
  EXPECT_EQ(icons_archive.find("SBWB00"), -1);  // the book's pictures went with its scope
  ASSERT_EQ(ui_action_queue.count, 1);
  EXPECT_EQ(ui_action_queue.entries[0].id, ACTION_CAST_SPELL);
  EXPECT_EQ(ui_action_queue.entries[0].param1, 11 * kWater + 9);
  EXPECT_EQ(ui_action_queue.entries[0].param2, active_player - 1);
}

TEST_F(SpellbookTest, TheQuickSpellOfTheOpenSchoolIsPreselected) {
  struct Case {
    int quick, page, selected;
  };
  const Case cases[] = {
      {11 * kWater + 11, kWater, 11}, {11 * kWater + 9, kWater, 9}, {11 * kWater + 1, kWater, 1},
      {1, kWater, 0},                 {1, 0, 1},                    {0, kWater, 0},
      {11 * 8 + 1, 8, 1},
  };
  for (const Case& c : cases) {
    caster().quick_spell = uint8_t(c.quick);
    caster().spell_book_page = uint8_t(c.page);
    open_book();
    EXPECT_EQ(spellbook_selected_slot, c.selected) << c.quick << " " << c.page;
    EXPECT_EQ(spellbook_selecting, 0);
    press(ACTION_ESCAPE);
    EXPECT_EQ(ui_state, UI_GAME);
    EXPECT_EQ(icons_archive.scope_depth(), 0);
  }
  // Preselected, the quick spell casts at the first click.
  caster().quick_spell = 11 * kWater + 11;
  caster().spell_book_page = kWater;
  open_book();
  press(ACTION_SPELLBOOK_SPELL, 10);
  EXPECT_EQ(ui_state, UI_GAME);
  ASSERT_EQ(ui_action_queue.count, 1);
  EXPECT_EQ(ui_action_queue.entries[0].param1, 33);
}

TEST_F(SpellbookTest, TheQuickSpellButtonTakesTheChosenSpellOrClearsIt) {
  open_book();
  press(ACTION_SPELLBOOK_SPELL, 8);
  sounds.clear();
  press(ACTION_SET_QUICK_SPELL);
  EXPECT_EQ(caster().quick_spell, 11 * kWater + 9);
  EXPECT_EQ(spellbook_selecting, 0);
  EXPECT_EQ(spellbook_selected_slot, 9);
  // Nothing newly chosen: the quick spell and the selection are cleared with sound 203.
  press(ACTION_SET_QUICK_SPELL);
  EXPECT_EQ(caster().quick_spell, 0);
  EXPECT_EQ(spellbook_selected_slot, 0);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), 203), sounds.end());
}

TEST_F(SpellbookTest, TabTurnsThroughTheMembersSchoolsAndWrapsBothWays) {
  struct Case {
    int from;
    bool shift;
    int to;
  };
  // The member has fire (0), water (2) and dark (8).
  const Case cases[] = {{0, false, 2}, {2, false, 8}, {8, false, 0}, {0, true, 8}, {8, true, 2},
                        {2, true, 0},  {4, false, 8}, {4, true, 2}};
  for (const Case& c : cases) {
    caster().spell_book_page = uint8_t(c.from);
    open_book();
    if (c.shift) plat::input_key(plat::VK_SHIFT, true);
    sounds.clear();
    press(ACTION_SPELLBOOK_NEXT_SCHOOL);
    plat::input_key(plat::VK_SHIFT, false);
    EXPECT_EQ(caster().spell_book_page, c.to) << c.from << (c.shift ? " shift" : "");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0] == 204 || sounds[0] == 205);
    // The page was rebuilt: the tab buttons of the three schools, the new page's spells.
    EXPECT_EQ(buttons_with_click(ACTION_SPELLBOOK_SCHOOL).size(), 3u);
    EXPECT_EQ(buttons_with_click(ACTION_SPELLBOOK_SPELL).size(), c.to == kWater ? 3u : 1u);
    press(ACTION_ESCAPE);
  }
  // A school tab opens its page; the open school's tab does nothing.
  caster().spell_book_page = 0;
  open_book();
  press(ACTION_SPELLBOOK_SCHOOL, 8);
  EXPECT_EQ(caster().spell_book_page, 8);
  sounds.clear();
  press(ACTION_SPELLBOOK_SCHOOL, 8);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(SpellbookTest, AMemberWithoutMagicGetsNoTabsButTabStillTurns) {
  Player& p = caster();
  for (int s = 0; s < 9; ++s) p.skills[SKILL_FIRE + s] = 0;
  p.spell_book_page = 0;
  open_book();
  EXPECT_TRUE(buttons_with_click(ACTION_SPELLBOOK_SCHOOL).empty());
  const std::vector<const UiButton*> tab = buttons_with_click(ACTION_SPELLBOOK_NEXT_SCHOOL);
  ASSERT_EQ(tab.size(), 1u);
  EXPECT_EQ(tab[0]->hot_key, 9);
  EXPECT_EQ(tab[0]->width, 0);
  // The Tab key posts 51, which only plays the page sound.
  ASSERT_EQ(press_button_by_hotkey('\t'), tab[0]);
  sounds.clear();
  process_ui_actions();
  EXPECT_EQ(p.spell_book_page, 0);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(sounds[0] == 204 || sounds[0] == 205);
  EXPECT_EQ(ui_state, UI_SPELLBOOK);
  // The quick-spell and close buttons at the bottom.
  ASSERT_EQ(buttons_with_click(ACTION_SET_QUICK_SPELL).size(), 1u);
  EXPECT_EQ(buttons_with_click(ACTION_SET_QUICK_SPELL)[0]->x, 476);
  ASSERT_EQ(buttons_with_click(ACTION_ESCAPE).size(), 1u);
  EXPECT_EQ(buttons_with_click(ACTION_ESCAPE)[0]->x, 561);
}

TEST_F(SpellbookTest, TheBookDrawsThePageTheSelectionTheSpellUnderThePointerAndTheTabs) {
  caster().quick_spell = 11 * kWater + 9;
  open_book();
  const auto at = [&](int slot) {
    const SpellPicturePosition p = spell_picture_positions[kWater][spell_picture_numbers[kWater][slot - 1] - 1];
    return std::pair<int, int>(8 + p.x, 8 + p.y);
  };
  const int side = datagen::spellbook_picture_size(kWater);
  mouse_x = at(1).first + side / 2;
  mouse_y = at(1).second + side / 2;
  // Twice: the first frame stamps the ids that the second reads under the pointer.
  draw_spellbook();
  draw_spellbook();
  if (const char* dir = std::getenv("ORV_SPELLBOOK_SHOTS"))
    test_png::write_png_565((std::filesystem::path(dir) / "spellbook.png").string(), frame.data(), 640, 480, 640);
  // The page covers the view; the id buffer names each known spell's slot inside its picture and
  // nothing between them.
  for (int y = 8; y < 352; y += 16)
    for (int x = 8; x < 468; x += 16) ASSERT_NE(frame[size_t(y) * 640 + size_t(x)], kUntouched) << x << "," << y;
  for (int slot : {1, 9, 11}) {
    const auto [x, y] = at(slot);
    EXPECT_EQ(ids_[size_t(y + side / 2) * 640 + size_t(x + side / 2)] & 0xFFFF, uint32_t(slot)) << slot;
  }
  EXPECT_EQ(ids_[size_t(at(2).second + side / 2) * 640 + size_t(at(2).first + side / 2)] & 0xFFFF, 0u);
  // The selected spell (9, the quick spell) and the one under the pointer (1) show highlighted, the
  // third (11) plain: their frames' top edge (the middle of the picture's first row) differs.
  const auto top_edge = [&](int slot) {
    const auto [x, y] = at(slot);
    return frame[size_t(y + 1) * 640 + size_t(x + side / 2)];
  };
  EXPECT_EQ(top_edge(9), top_edge(1));
  EXPECT_NE(top_edge(9), top_edge(11));
  // The cut corners are transparent: the page shows there.
  EXPECT_EQ(frame[size_t(at(11).second) * 640 + size_t(at(11).first)],
            frame[size_t(at(11).second - 2) * 640 + size_t(at(11).first - 2)]);
  // The tabs of fire, water (open, larger) and dark; none of air.
  EXPECT_NE(frame[size_t(10 + 16) * 640 + 415 + 20], frame[size_t(46 + 16) * 640 + 415 + 20]);
  EXPECT_NE(frame[size_t(84 + 18) * 640 + 406 + 4], frame[size_t(46 + 16) * 640 + 406 + 4]);
}

// Every school's pictures exist (normal and highlighted) and fit the page side by side at their
// places, left of the tabs.
TEST(SpellbookArt, PicturesFitTheirPlacesWithoutOverlap) {
  const std::vector<datagen::NamedEntry> art = datagen::make_spellbook_art();
  EXPECT_EQ(art.size(), 9u * (3 + 22) + 4);
  for (int s = 0; s < 9; ++s) {
    const int side = datagen::spellbook_picture_size(s);
    for (int a = 0; a < 11; ++a) {
      const SpellPicturePosition p = spell_picture_positions[s][a];
      EXPECT_LE(p.x + side, 391) << s << " " << a;
      EXPECT_LE(p.y + side, 336) << s << " " << a;
      for (int b = a + 1; b < 11; ++b) {
        const SpellPicturePosition q = spell_picture_positions[s][b];
        const bool overlap = p.x < q.x + side && q.x < p.x + side && p.y < q.y + side && q.y < p.y + side;
        EXPECT_FALSE(overlap) << s << ": " << a + 1 << " and " << b + 1;
      }
    }
  }
}

}  // namespace
