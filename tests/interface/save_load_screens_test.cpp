// The load and save screens: the listing, the slots read as outside input, the date line, the
// screens drawn, and the dispatcher's save and load actions from the game menu.
// ORV_SAVELOAD_SHOTS=DIR writes the drawn screens as PPM pictures, to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/interface_art.h"
#include "datagen/lod.h"
#include "datagen/saved_game.h"
#include "engine/data/Font.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "interface/SaveLoadScreens.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiDraw.h"
#include "interface/ui_art_fixture.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "support/test_fonts.h"
#include "world/OutdoorCamera.h"

namespace {

// A 5-6-5 frame as a PPM picture (scripts turn it into PNG).
void shot(const std::string& name, const std::vector<uint16_t>& pixels, int w, int h) {
  const char* dir = std::getenv("ORV_SAVELOAD_SHOTS");
  if (!dir) return;
  std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  for (uint16_t c : pixels) {
    // Each channel is scaled so that its top value becomes 255: five bits by 255/31 for red and
    // blue, six bits by 255/63 for green. The tests' untouched pixel 0x0841 has channels 1, 2, 1
    // and comes out as 8, 8, 8.
    const char rgb[3] = {char(((c >> 11) & 31) * 255 / 31), char(((c >> 5) & 63) * 255 / 63), char((c & 31) * 255 / 31)};
    out.write(rgb, 3);
  }
}

// Fixture for the save and load screens. They work on globals (party, save slots, archives,
// windows, name tables), so SetUp gives these known values and TearDown releases or resets them,
// or one test's state would leak into the next.
class SaveLoadScreenTest : public ui_test::UiArtTest {
 protected:
  void SetUp() override {
    UiArtTest::SetUp();
    // A failed ASSERT here leaves SetUp and skips the test body, but TearDown still runs, so
    // TearDown has to cope with a half-built fixture.
    ASSERT_TRUE(test_font::install(dir_, test_fonts_));
    party.init_static();
    last_confirm_click = -1;
    save_slots = SaveSlotList{};
    std::filesystem::create_directories(dir_ / "saves");
    std::filesystem::create_directories(dir_ / "data");
    std::filesystem::create_directories(dir_ / "levels");
    datagen::write_file(dir_ / "levels" / "d01.blv", ui_test::Bytes{1});  // a map the saves may name
    datagen::write_file(dir_ / "data" / "new.lod", datagen::make_working_archive({}, "chapter", false));
    // The archive file is written first and the buffers are allocated before the open; TearDown
    // goes the other way, closing before it frees the buffers.
    save_archive.allocate_buffers(300, 100000);
    ASSERT_TRUE(save_archive.open("data\\new.lod", false));
    // The save made from the menu records this name, and the header read back is checked against
    // it.
    std::snprintf(current_map_name, kMapNameSize, "d01.blv");
    map_kind = MAP_KIND_INDOOR;
    // The globals only borrow these string literals, so TearDown sets them to null and frees
    // nothing.
    for (int i = 0; i < 7; ++i) weekday_names[i] = kWeekdays[i];
    for (int i = 0; i < 12; ++i) month_names[i] = kMonths[i];
    am_pm_suffixes[0] = "am";
    am_pm_suffixes[1] = "pm";
    open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);  // the main screen's place at the bottom
  }
  void TearDown() override {
    // The loop runs over the addresses of the globals, so each font is both deleted and nulled.
    // Deleting a null pointer is harmless, which covers fonts that were not loaded.
    for (Font** font : {&font_arrus, &font_lucida, &font_create, &font_smallnum, &font_comic}) {
      delete *font;
      *font = nullptr;
    }
    test_fonts_.release_all();
    test_fonts_.file().close_and_free();
    gamma_preview.release();
    reset_ui_windows();
    free_save_slot_thumbnails();
    save_archive.close_and_free();
    save_archive.free_buffers();
    for (auto& n : weekday_names) n = nullptr;
    for (auto& n : month_names) n = nullptr;
    am_pm_suffixes[0] = am_pm_suffixes[1] = nullptr;
    party = Party{};
    party.init_static();
    UiArtTest::TearDown();
  }

  // Writes the file directly, without the game's own saving code, so a test can also make saves
  // that the load screen must turn down.
  void write_save(const std::string& file, datagen::SavedGame save) {
    datagen::write_file(dir_ / "saves" / file, datagen::make_saved_game(save));
  }

  static constexpr const char* kWeekdays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  LODTextureArchive test_fonts_;
};

// Tick 0 is midnight on Monday, 1 January 1168. Months have 28 days and years 12 months, so 8 days
// give Tuesday the 9th (8 mod 7 = 1), and 28 days give 1 February, again a Monday. Hours 0 and 12
// are both written as 12.
TEST_F(SaveLoadScreenTest, DateLines) {
  // 256 ticks a minute; an hour is 15360 ticks, a day 368640.
  struct Case {
    int64_t ticks;
    const char* text;
  } cases[] = {
      {0, "Mon 12:00am\n1 Jan 1168"},
      {12 * 15360, "Mon 12:00pm\n1 Jan 1168"},
      {13 * 15360 + 5 * 256, "Mon 1:05pm\n1 Jan 1168"},
      {23 * 15360 + 59 * 256, "Mon 11:59pm\n1 Jan 1168"},
      {int64_t(368640) * 8, "Tue 12:00am\n9 Jan 1168"},
      {int64_t(368640) * 28, "Mon 12:00am\n1 Feb 1168"},
      {int64_t(368640) * 28 * 12 + 11 * 15360, "Mon 11:00am\n1 Jan 1169"},
  };
  for (const Case& c : cases) {
    char text[128];
    format_save_date(c.ticks, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.ticks;
  }
}

TEST_F(SaveLoadScreenTest, ListingPutsTheAutosaveFirstAndKeepsSlotsInPlaceWhenSaving) {
  build_save_slot_list(0);
  EXPECT_EQ(save_slots.count, 0);
  for (const char* file : {"save007.orv", "save003.orv", "autosave.orv", "save040.orv", "other.orv"})
    datagen::write_file(dir_ / "saves" / file, ui_test::Bytes{1});
  // Five files give three rows: save040 lies past the last slot, 39, and other.orv does not fit
  // the naming. One-byte files are enough, so the listing goes by file name and not by content.
  build_save_slot_list(0);
  ASSERT_EQ(save_slots.count, 3);
  EXPECT_STREQ(save_slots.slots[0].file_name, "autosave.orv");
  EXPECT_STREQ(save_slots.slots[1].file_name, "save003.orv");
  EXPECT_STREQ(save_slots.slots[2].file_name, "save007.orv");
  // For saving, the index is the file's number and the count is 40 whatever exists. The autosave
  // gets no row, so slot 0 stays empty.
  build_save_slot_list(1);
  EXPECT_EQ(save_slots.count, 40);
  EXPECT_STREQ(save_slots.slots[3].file_name, "save003.orv");
  EXPECT_STREQ(save_slots.slots[7].file_name, "save007.orv");
  EXPECT_STREQ(save_slots.slots[0].file_name, "");
  EXPECT_STREQ(save_slots.slots[39].file_name, "");
}

TEST_F(SaveLoadScreenTest, TheLoadScreenListsAndDrawsTheSaves) {
  write_save("autosave.orv", {"anything", "d01.blv", 15360 * 13, {}, true, "", {}});
  // Slot 1's entries in the order a played game leaves them (not sorted by name).
  write_save("save001.orv", {"by the door", "d01.blv", 0, {}, true, "out01.ddm", ui_test::Bytes(40, 7), true});
  // SetUp writes no d99.blv, so this save is listed but marked invalid, with "text 72" in place of
  // its own name.
  write_save("save002.orv", {"elsewhere", "d99.blv", 0, {}, true, "", {}});
  // The map exists but the picture is missing, which is enough to make the row invalid, with an
  // empty name. The gap at number 3 takes no row.
  write_save("save004.orv", {"no picture", "d01.blv", 0, {}, false, "", {}});
  const int depth = icons_archive.scope_depth();
  ui_state = UI_LOAD;
  open_load_screen(1);
  EXPECT_EQ(icons_archive.scope_depth(), depth + 1);
  ASSERT_NE(current_window, nullptr);
  EXPECT_EQ(current_window->kind, WINDOW_LOAD);
  EXPECT_EQ(current_window->width, 640);
  ASSERT_EQ(save_slots.count, 4);
  struct Row {
    const char* name;
    int valid;
  } rows[] = {{"text 16", 1}, {"by the door", 1}, {"text 72", 0}, {"", 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(save_slots.slots[i].header.name, rows[i].name) << i;
    EXPECT_EQ(save_slots.slots[i].valid, rows[i].valid) << i;
  }
  EXPECT_EQ(save_thumbnails[0].width, 150);
  EXPECT_EQ(save_thumbnails[1].width, 150);
  // Rows 0-6, the load and cancel buttons, the arrows (the lower one with the listed count).
  EXPECT_EQ(current_window->button_count, 11);
  const UiButton* down = current_window->button_at(10);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->click_action, ACTION_SAVE_LIST_DOWN);
  // The lower arrow carries the number of listed saves, and the presses below pass the same 4.
  EXPECT_EQ(down->action_param, 4);
  EXPECT_EQ(down->x, 215);
  EXPECT_EQ(down->y, 323);

  draw_windows();
  shot("load_screen", frame, 640, 480);
  // The autosave's picture at (276, 171): its fill and the lighter box painted at (20, 30).
  EXPECT_EQ(frame[size_t(171 + 5) * 640 + 276 + 5], save_thumbnails[0].pixels[5 * 150 + 5]);
  EXPECT_EQ(frame[size_t(171 + 40) * 640 + 276 + 40], save_thumbnails[0].pixels[40 * 150 + 40]);
  // Guards the two checks above: if fill and box had the same colour, a misplaced picture could
  // still pass them.
  EXPECT_NE(save_thumbnails[0].pixels[5 * 150 + 5], save_thumbnails[0].pixels[40 * 150 + 40]);
  // The background covers the view's place and nothing beyond it.
  EXPECT_EQ(frame[size_t(7) * 640 + 7], 0x0841);
  EXPECT_NE(frame[size_t(8) * 640 + 8], 0x0841);
  EXPECT_EQ(frame[size_t(352) * 640 + 468], 0x0841);

  // Scrolling stays within the list.
  press(ACTION_SAVE_LIST_DOWN, 4);
  press(ACTION_SAVE_LIST_DOWN, 4);
  press(ACTION_SAVE_LIST_DOWN, 4);
  press(ACTION_SAVE_LIST_DOWN, 4);
  EXPECT_EQ(save_slots.first_visible, 3);
  for (int i = 0; i < 5; ++i) press(ACTION_SAVE_LIST_UP);
  EXPECT_EQ(save_slots.first_visible, 0);

  // Escape leaves it, its pictures and its scope.
  press(ACTION_ESCAPE);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(save_thumbnails[0].pixels, nullptr);
  EXPECT_EQ(icons_archive.scope_depth(), depth);
}

TEST_F(SaveLoadScreenTest, SaveFromTheMenuTypeANameThenLoadIt) {
  // The game menu, Save: forty slots in place.
  press(ACTION_ESCAPE);
  ASSERT_EQ(ui_state, UI_GAME_MENU);
  press(ACTION_MENU_SAVE);
  ASSERT_EQ(ui_state, UI_SAVE);
  EXPECT_EQ(save_slots.count, 40);
  EXPECT_STREQ(save_slots.slots[5].header.name, "text 72");
  draw_windows();
  shot("save_screen", frame, 640, 480);
  // Row 5 chosen, then clicked again: typing its name.
  press(ACTION_SAVE_SLOT_ROW, 5);
  EXPECT_EQ(save_slots.selected, 5);
  // The pointer is kept because typing happens in this same window: the first click on the row
  // leaves entry_state at 0, the second sets it to 1.
  UiWindow* window = current_window;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->entry_state, 0);
  press(ACTION_SAVE_SLOT_ROW, 5);
  EXPECT_EQ(window->entry_state, 1);
  EXPECT_STREQ(key_bindings.text, "");  // the empty-slot text is not offered
  // The saved name loses the brackets and the caret and ends after 19 characters, as "Hall of the
  // Lords a".
  for (const char c : std::string("[Hall]^ of the Lords and Ladies")) key_bindings.on_char(c);
  draw_windows();
  shot("save_screen_typing", frame, 640, 480);
  press(ACTION_SAVE_SLOT);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_STREQ(status_text, "text 656");
  ASSERT_TRUE(std::filesystem::exists(dir_ / "saves" / "save005.orv"));
  SaveHeader header;
  // The header is read from the file itself, so the check does not depend on the slot list in
  // memory.
  ASSERT_TRUE(check_saved_game("saves\\save005.orv", &header));
  EXPECT_STREQ(header.name, "Hall of the Lords a");
  EXPECT_STREQ(header.map_name, "d01.blv");

  // Load it back from the game menu: the list, the row, the load.
  party.gold = 3;
  press(ACTION_ESCAPE);
  press(ACTION_MENU_LOAD);
  ASSERT_EQ(ui_state, UI_LOAD);
  // The load list is packed, so save005.orv is now row 0, and that is the row to press.
  ASSERT_EQ(save_slots.count, 1);
  EXPECT_STREQ(save_slots.slots[0].header.name, "Hall of the Lords a");
  press(ACTION_SAVE_SLOT_ROW, 0);
  press(ACTION_LOAD_SLOT);
  // Loading restores the party at once but leaves entering the level to the main loop, through
  // this request and the flag checked below.
  EXPECT_EQ(loop_request, LOOP_RELOAD_SAVED);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(party.gold, 0);
  EXPECT_TRUE(app_flags & APP_LOADING_SAVED_LEVEL);
}

TEST_F(SaveLoadScreenTest, ASecondClickOnTheChosenRowLoadsAndAnEmptyRowDoesNothing) {
  write_save("save000.orv", {"first", "d01.blv", 0, {}, true, "", {}});
  ui_state = UI_LOAD;
  open_load_screen(1);
  press(ACTION_SAVE_SLOT_ROW, 3);  // beyond the list
  // Row 0 is already chosen when the screen opens, and a click beyond the single save must not
  // move the choice or queue anything.
  EXPECT_EQ(save_slots.selected, 0);
  EXPECT_TRUE(ui_action_queue.empty());
  // Both clicks are queued before a single processing pass, so the load has to complete within
  // that pass.
  ui_action_queue.push(ACTION_SAVE_SLOT_ROW, 0, 0);
  ui_action_queue.push(ACTION_SAVE_SLOT_ROW, 0, 0);
  process_ui_actions();
  EXPECT_EQ(loop_request, LOOP_RELOAD_SAVED);
  EXPECT_EQ(ui_state, UI_GAME);
}

}  // namespace
