// The in-game dispatcher on the demo interface pictures: Escape opens and closes the game menu, new
// game and quit need their second click, a message box takes Escape alone, handlers' posts run in
// the same drain, the travel dialog's Escape keeps the party on the map, the view thumbnail's
// sampling, and the game menu drawn into a frame.
//
// ORV_DISPATCH_SHOTS=DIR writes the game menu's frame and a thumbnail as PNG pictures, to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/PartyMovement.h"
#include "datagen/events.h"
#include "datagen/files.h"
#include "datagen/font_entries.h"
#include "datagen/interface_art.h"
#include "datagen/lod.h"
#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/display/pixel_hash.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/EventDialogs.h"
#include "interface/NpcDialogue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/Portraits.h"
#include "support/png_writer.h"
#include "ui_art_fixture.h"
#include "world/IndoorLevel.h"
#include "world/ViewThumbnail.h"

namespace {

using engine_test::hash_pixels16;

void shot(const std::string& name, const std::vector<uint16_t>& pixels, int w, int h) {
  const char* dir = std::getenv("ORV_DISPATCH_SHOTS");
  if (dir) test_png::write_png_565((std::filesystem::path(dir) / (name + ".png")).string(), pixels.data(), w, h, w);
}

class DispatcherTest : public ui_test::UiArtTest {
 protected:
  void SetUp() override {
    UiArtTest::SetUp();
    last_confirm_click = 0;
    render_view_once = false;
  }
  void TearDown() override {
    gamma_preview.release();
    UiArtTest::TearDown();
  }
};

TEST_F(DispatcherTest, EscapeOpensTheGameMenuAndEscapeClosesIt) {
  press(ACTION_ESCAPE);
  ASSERT_EQ(ui_state, UI_GAME_MENU);
  ASSERT_NE(current_window, nullptr);
  EXPECT_EQ(current_window->kind, WINDOW_GAME_MENU);
  EXPECT_NE(game_timer.paused, 0);
  EXPECT_EQ(last_confirm_click, -1);
  EXPECT_TRUE(render_view_once);
  EXPECT_EQ(icons_archive.scope_depth(), 1);
  // The view's picture for the options screens (black: this test has no display surfaces).
  EXPECT_EQ(gamma_preview.width, kGammaPreviewWidth);
  EXPECT_EQ(gamma_preview.height, kGammaPreviewHeight);
  ASSERT_NE(gamma_preview.pixels, nullptr);
  EXPECT_EQ(gamma_preview.pixels[0], 0);
  struct Expected {
    int x, y, action;
    char key;
    const char* label;
  };
  const Expected buttons[6] = {{19, 155, 124, 'N', "text 614"}, {19, 209, 126, 'S', "text 615"},
                               {19, 263, 125, 'L', "text 616"}, {241, 155, 127, 'C', "text 617"},
                               {241, 209, 132, 'Q', "text 618"}, {241, 263, 123, 'R', "text 619"}};
  for (int i = 0; i < 6; ++i) {
    const UiButton* b = current_window->button_at(i);
    ASSERT_NE(b, nullptr) << i;
    EXPECT_EQ(b->x, buttons[i].x) << i;
    EXPECT_EQ(b->y, buttons[i].y) << i;
    EXPECT_EQ(b->right, buttons[i].x + 213) << i;
    EXPECT_EQ(b->bottom, buttons[i].y + 39) << i;
    EXPECT_EQ(b->click_action, buttons[i].action) << i;
    EXPECT_EQ(b->hot_key, buttons[i].key) << i;
    EXPECT_STREQ(b->label, buttons[i].label) << i;
    EXPECT_EQ(b->texture_count, 1) << i;
  }
  EXPECT_EQ(current_window->button_at(6), nullptr);
  EXPECT_EQ(current_window->nav_count, 6);
  EXPECT_EQ(current_window->nav_mouse_select, 1);

  render_view_once = false;
  press(ACTION_ESCAPE);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(current_window, nullptr);
  EXPECT_EQ(ui_window_top, -1);
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_TRUE(render_view_once);
  EXPECT_EQ(gamma_preview.pixels, nullptr);
  EXPECT_EQ(icons_archive.scope_depth(), 0);
  EXPECT_EQ(icons_archive.find("options"), -1);  // the menu's pictures went with its scope
  EXPECT_EQ(loop_request, LOOP_NONE);
}

TEST_F(DispatcherTest, BackToTheGameClosesTheMenuAndItsPictures) {
  press(ACTION_ESCAPE);
  press(ACTION_MENU_RESUME);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(ui_window_top, -1);
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_EQ(gamma_preview.pixels, nullptr);
  EXPECT_EQ(icons_archive.scope_depth(), 0);
}

TEST_F(DispatcherTest, NewGameAndQuitNeedASecondClick) {
  struct Click {
    int id, param1;
  };
  struct Case {
    const char* name;
    std::vector<Click> clicks;  // after opening the menu; {113, 0} closes and {113, 1} reopens
    int32_t loop;               // the loop request afterwards
    const char* status;         // the status line afterwards
    bool menu_open;
  };
  const Case cases[] = {
      {"new game once", {{124, 0}}, LOOP_NONE, "text 201", true},
      {"new game twice", {{124, 0}, {124, 0}}, LOOP_NEW_GAME, "text 201", false},
      {"new game with a parameter", {{124, 1}}, LOOP_NEW_GAME, "", false},
      {"quit once", {{132, 0}}, LOOP_NONE, "text 82", true},
      {"quit twice", {{132, 0}, {132, 0}}, LOOP_TITLE, "text 82", false},
      {"quit with a parameter", {{132, 1}}, LOOP_TITLE, "", false},
      {"new game does not confirm quit", {{124, 0}, {132, 0}}, LOOP_NONE, "text 82", true},
      {"quit does not confirm new game", {{132, 0}, {124, 0}}, LOOP_NONE, "text 201", true},
      {"reopening forgets the first click", {{124, 0}, {113, 0}, {113, 1}, {124, 0}}, LOOP_NONE, "text 201", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loop_request = LOOP_NONE;
    status_text[0] = 0;
    sounds.clear();
    press(ACTION_ESCAPE);
    ASSERT_EQ(ui_state, UI_GAME_MENU);
    for (const Click& click : c.clicks) press(click.id, click.id == ACTION_ESCAPE ? 0 : click.param1);
    EXPECT_EQ(loop_request, c.loop);
    EXPECT_STREQ(status_text, c.status);
    EXPECT_EQ(ui_state == UI_GAME_MENU, c.menu_open);
    EXPECT_EQ(gamma_preview.pixels, nullptr);  // every menu action lets the preview go
    const bool asked = std::string(c.status) != "";
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 20001) > 0, asked);
    // Quitting by two clicks plays the closing sound; with the parameter it is silent.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 7) > 0, c.loop == LOOP_TITLE && asked);
    if (ui_state == UI_GAME_MENU) press(ACTION_ESCAPE);
    ASSERT_EQ(ui_state, UI_GAME);
    EXPECT_EQ(icons_archive.scope_depth(), 0);
    EXPECT_EQ(ui_window_top, -1);
  }
}

TEST_F(DispatcherTest, EscapeWithAMessageBoxClosesOnlyTheBox) {
  open_message_box("hello", ACTION_EXIT_LOOP);
  ASSERT_EQ(ui_state, UI_MESSAGE_BOX);
  press(ACTION_ESCAPE);
  EXPECT_EQ(message_box_window, nullptr);
  EXPECT_EQ(ui_state, UI_GAME);  // no game menu
  EXPECT_EQ(ui_window_top, -1);
  EXPECT_EQ(loop_request, LOOP_QUIT);  // the box's action ran in the same drain
}

TEST_F(DispatcherTest, PostsRunInTheSameDrainAndTheSlotsAtItsEnd) {
  // Ids outside 5..425 are dropped; the menu button posts Escape, which opens the menu at once.
  ui_action_queue.push(4, 0, 0);
  ui_action_queue.push(426, 0, 0);
  press(ACTION_GAME_MENU_BUTTON);
  EXPECT_EQ(ui_state, UI_GAME_MENU);
  EXPECT_TRUE(ui_action_queue.empty());
  press(ACTION_ESCAPE);
  ASSERT_EQ(ui_state, UI_GAME);
  // The pending action is posted at the end of one drain and carried out in the next.
  set_pending_ui_action(ACTION_ESCAPE, 0);
  process_ui_actions();
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(ui_action_queue.count, 1);
  process_ui_actions();
  EXPECT_EQ(ui_state, UI_GAME_MENU);
  // The next-pass queue waits for the end of the drain too.
  ui_action_queue_next.push(ACTION_MENU_RESUME, 0, 0);
  process_ui_actions();
  EXPECT_EQ(ui_state, UI_GAME_MENU);
  process_ui_actions();
  EXPECT_EQ(ui_state, UI_GAME);
}

TEST_F(DispatcherTest, EscapeFromTheTravelDialogKeepsThePartyOnTheMap) {
  struct Case {
    int32_t x, y, want_x, want_y;
  };
  const Case cases[] = {{22528, -22528, 22528, -22528}, {22529, -22529, 22528, -22528}, {0, 40000, 0, 22528}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    sounds.clear();
    party.x = c.x;
    party.y = c.y;
    // The map edge leaves its request; the dispatcher opens the dialog when it next looks.
    travel_dialog_requested = true;
    process_ui_actions();
    EXPECT_FALSE(travel_dialog_requested);
    ASSERT_EQ(ui_state, UI_MAP_EXIT);
    press(ACTION_ESCAPE);
    EXPECT_EQ(party.x, c.want_x);
    EXPECT_EQ(party.y, c.want_y);
    EXPECT_EQ(ui_state, UI_GAME);
    EXPECT_EQ(ui_window_top, -1);
    EXPECT_EQ(game_timer.paused, 0);
    EXPECT_EQ(sounds, std::vector<int>{75});  // the cancel button's click
  }
}

// An event's question waits for the dispatcher's look; a chain of them keeps the game paused: the
// next opens as soon as the answered one resumes its script.
TEST_F(DispatcherTest, AScriptsQuestionsOpenThroughTheDispatcherOneAfterAnother) {
  const datagen::EventScript script = datagen::assemble_events(
      "event 3\n0 wait_for_player\n1 wait_for_player\n2 set_variable 123 1\n", datagen::EventFileKind::map);
  set_map_event_bytes(script.evt.data(), script.evt.size(), script.str.data(), script.str.size(), "d01");
  index_map_events();
  std::memset(map_variables, 0, sizeof map_variables);
  event_dialog_request = {};
  const int windows = ui_window_top;
  run_event(3, 0, 1);
  EXPECT_EQ(ui_window_top, windows);  // asked for, not open yet
  process_ui_actions();
  ASSERT_EQ(ui_state, UI_EVENT_QUESTION);
  EXPECT_EQ(game_timer.paused, 1);
  close_event_question_window();  // a key ends the pause
  EXPECT_EQ(ui_state, UI_EVENT_QUESTION);  // the second question, at once
  EXPECT_EQ(ui_window_top, windows + 1);
  EXPECT_EQ(game_timer.paused, 1);
  EXPECT_EQ(map_variables[0], 0);
  close_event_question_window();
  EXPECT_EQ(map_variables[0], 1);
  EXPECT_EQ(ui_window_top, windows);
  EXPECT_EQ(game_timer.paused, 0);
  set_map_event_bytes(nullptr, 0, nullptr, 0, "");
  index_map_events();
}

TEST_F(DispatcherTest, ThumbnailsSampleTheViewByWholeNumberSteps) {
  // One screen whose pixels name their column, one whose pixels name their row.
  std::vector<uint16_t> columns(640 * 480), rows(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      columns[size_t(y) * 640 + size_t(x)] = uint16_t(x);
      rows[size_t(y) * 640 + size_t(x)] = uint16_t(y);
    }
  struct Case {
    int w, h, x, y, column, row;
  };
  const Case cases[] = {
      {150, 112, 0, 0, 8, 8},      {150, 112, 1, 1, 11, 11},    {150, 112, 75, 56, 234, 176},
      {150, 112, 149, 111, 456, 341},  // 149 x 452 / 150 = 448.99: truncated
      {155, 117, 154, 116, 457, 341}, {155, 117, 117, 39, 349, 120},  // 39 x 336 / 117 = 112 exactly
      {452, 336, 451, 335, 459, 343},  // one to one: the view's last pixel
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> out(size_t(c.w) * size_t(c.h), 0xFFFF);
    const size_t at = size_t(c.y) * size_t(c.w) + size_t(c.x);
    scale_view_thumbnail(columns.data(), 640, c.w, c.h, out.data());
    EXPECT_EQ(out[at], c.column) << c.w << " " << c.x;
    scale_view_thumbnail(rows.data(), 640, c.w, c.h, out.data());
    EXPECT_EQ(out[at], c.row) << c.h << " " << c.y;
  }
  // Without a readable frame the picture is black; a size below 1 gives nothing.
  std::vector<uint16_t> black(20 * 10, 0xFFFF);
  scale_view_thumbnail(nullptr, 0, 20, 10, black.data());
  EXPECT_EQ(std::count(black.begin(), black.end(), 0), 200);
  EXPECT_EQ(capture_view_thumbnail(0, 10), nullptr);
  uint16_t* none = capture_view_thumbnail(4, 3);  // no display surfaces here
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(std::count(none, none + 12, 0), 12);
  delete[] none;
}

TEST_F(DispatcherTest, TheGameMenuAndAThumbnailDrawn) {
  // A view to take the thumbnail of: bands of colour with a diagonal.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      frame[size_t(y) * 640 + size_t(x)] =
          std::abs(x - y) < 3 ? 0xFFFF : rgb_to_pixel16(uint8_t(x * 255 / 640), uint8_t(y * 255 / 480), 96);
  std::vector<uint16_t> thumbnail(155 * 117);
  scale_view_thumbnail(frame.data(), 640, 155, 117, thumbnail.data());
  shot("thumbnail", thumbnail, 155, 117);
  EXPECT_EQ(hash_pixels16(thumbnail), 9205620935118614138u) << std::hex << hash_pixels16(thumbnail);
  // The diagonal x = y of the screen goes through the thumbnail's pixels whose source is on it.
  EXPECT_EQ(thumbnail[0], 0xFFFF);  // (8, 8)

  const std::vector<uint16_t> view = frame;
  open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);  // the main screen's place at the bottom
  press(ACTION_ESCAPE);
  ASSERT_EQ(ui_state, UI_GAME_MENU);
  draw_windows();
  shot("game_menu", frame, 640, 480);
  EXPECT_EQ(hash_pixels16(frame), 18059125055525850823u) << std::hex << hash_pixels16(frame);
  // The background covers the 3D view exactly, (8, 8) to (467, 351), and nothing else.
  size_t changed_inside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const size_t i = size_t(y) * 640 + size_t(x);
      const bool inside = x >= 8 && x <= 467 && y >= 8 && y <= 351;
      if (!inside) {
        ASSERT_EQ(frame[i], view[i]) << x << "," << y;
      }
      changed_inside += inside && frame[i] != view[i];
    }
  EXPECT_GT(changed_inside, size_t(460 * 344 * 9 / 10));
}

}  // namespace

namespace {

class DispatcherHintTest : public DispatcherTest {};

TEST_F(DispatcherHintTest, HintsFormatTheirFiguresOnlyIntoMatchingTexts) {
  party.food = 7;
  party.gold = 120;
  party.bank_gold = 30;
  player_slots[2]->hit_points = 13;
  player_slots[2]->spell_points = 4;
  struct Case {
    int id, param1;
    int text;                  // the game text set for the case (0: none)
    const char* value;
    const char* want;
  };
  const Case cases[] = {
      {ACTION_HINT_FOOD, 0, 501, "Food: %lu", "Food: 7"},
      {ACTION_HINT_FOOD, 0, 501, "Food: %s", "Food: %s"},  // a text taking another figure prints as it stands
      {ACTION_HINT_GOLD, 0, 489, "Gold %d, bank %d", "Gold 150, bank 30"},
      {ACTION_HINT_GOLD, 0, 489, "Gold %d", "Gold %d"},
      {ACTION_HINT_BARS, 2, 0, "", nullptr},  // checked below: the member's figures
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string keep;
    if (c.text) {
      keep = c.value;
      global_text[c.text] = keep.c_str();
    }
    hint_text[0] = 0;
    press(c.id, c.param1);
    if (c.want) EXPECT_STREQ(hint_text, c.want);
    else EXPECT_EQ(std::string(hint_text).rfind("13 / ", 0), 0u) << hint_text;
    if (c.text) global_text[c.text] = nullptr;
  }
}

TEST_F(DispatcherHintTest, TheHirelingScrollStaysWithinTheList) {
  NPCRecord record{};
  party.set_hired_npc(0, record, "Ann");
  party.set_hired_npc(1, record, "Bob");
  relink_hired_npc_names();
  NPCRecord travelling{};
  travelling.flags = NPC_IN_PARTY;
  struct Case {
    bool third;  // a third hireling travels with the party
    std::vector<int> presses;
    std::vector<int> scrolls;
  };
  const Case cases[] = {
      {false, {1, 1, 0}, {0, 0, 0}},       // two hirelings show at once: no scrolling
      {true, {1, 1, 0, 0}, {1, 1, 0, 0}},  // three: one step right at most, never below 0
  };
  for (const Case& c : cases) {
    game_npcs[5] = c.third ? travelling : NPCRecord();
    npc_table.game_names[5] = "Cid";
    party.party_variables[0] = 0;
    for (size_t i = 0; i < c.presses.size(); ++i) {
      press(ACTION_SCROLL_HIRELINGS, c.presses[i]);
      EXPECT_EQ(party.party_variables[0], c.scrolls[i]) << i;
    }
  }
  game_npcs[5] = NPCRecord();
  npc_table.game_names[5] = nullptr;
}

// The end of the game: the closing words' box posts the jump to the map table's row 2, which is
// made only when the shipped maps hold that row's file.
class EndOfGameTest : public DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    datagen::write_file("games.lod", datagen::make_working_archive({{"d01.blv", {1, 2, 3}, 0, 0},
                                                                     {"OUT01.ODM", {4, 5, 6}, 0, 0}},
                                                                    "chapter", true));
    games_archive.allocate_buffers(300, 0);
    ASSERT_TRUE(games_archive.open("games.lod", true));
    for (MapInfo& m : map_stats.maps) m = MapInfo();
    map_stats.count = MapStats::kRows;
    map_stats.maps[1] = row("Dungeon", "d01.blv");
    map_stats.maps[2] = row("Valley", "out01.odm");
    // The map's leave event counts its runs in map variable 1.
    const datagen::EventScript script =
        datagen::assemble_events("event 2\n0 on_map_leave\n1 add_to_variable 124 1\n", datagen::EventFileKind::map);
    set_map_event_bytes(script.evt.data(), script.evt.size(), script.str.data(), script.str.size(), "d01");
    index_map_events();
    std::memset(map_variables, 0, sizeof map_variables);
    set_current_map_name("d01.blv");
    app_flags &= ~APP_SKIP_WORLD_STEP;
  }
  void TearDown() override {
    games_archive.close_and_free();
    games_archive.free_buffers();
    for (MapInfo& m : map_stats.maps) m = MapInfo();
    set_map_event_bytes(nullptr, 0, nullptr, 0, "");
    index_map_events();
    app_flags &= ~APP_SKIP_WORLD_STEP;
    DispatcherTest::TearDown();
  }
  static MapInfo row(const char* name, const char* file) {
    MapInfo m;
    m.name = name;
    m.file_name = file;
    return m;
  }
};

TEST_F(EndOfGameTest, TheClosingWordsLeadToTheSecondMapOfTheTable) {
  press(ACTION_END_GAME_MESSAGE);
  ASSERT_NE(message_box_window, nullptr);
  EXPECT_EQ(loop_request, LOOP_REDRAW_2D);
  press(ACTION_ESCAPE);  // closing the box posts the jump, carried out in the same drain
  EXPECT_EQ(message_box_window, nullptr);
  EXPECT_STREQ(current_map_name, "OUT01.ODM");  // the archive's entry as it is spelled there
  EXPECT_EQ(loop_request, LOOP_CHANGE_MAP);
  EXPECT_TRUE(app_flags & APP_SKIP_WORLD_STEP);
  EXPECT_EQ(map_variables[1], 1);  // the leave event ran once
}

TEST_F(EndOfGameTest, NoMapNoJump) {
  struct Case {
    const char* what;
    MapInfo second;   // the table's row 2
    bool archive;     // the shipped maps are open
    const char* want;
  };
  const Case cases[] = {
      {"file not shipped", row("Hills", "out02.odm"), true, "No map found for Hills"},
      {"no archive", row("Valley", "out01.odm"), false, "No map found for Valley"},
      {"empty row", MapInfo(), true, "No map found for 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map_stats.maps[2] = c.second;
    if (c.archive != games_archive.is_open()) {
      if (c.archive)
        ASSERT_TRUE(games_archive.open("games.lod", true));
      else
        games_archive.close();
    }
    status_text[0] = 0;
    loop_request = LOOP_REDRAW_2D;
    press(ACTION_END_GAME_MOVE);
    EXPECT_STREQ(status_text, c.want);
    EXPECT_EQ(loop_request, LOOP_NONE);
    EXPECT_STREQ(current_map_name, "d01.blv");
    EXPECT_FALSE(app_flags & APP_SKIP_WORLD_STEP);
    EXPECT_EQ(map_variables[1], 0);
  }
  // Other rows by their number: the first row and one past the table.
  jump_to_map_row("1");
  EXPECT_STREQ(current_map_name, "d01.blv");
  EXPECT_EQ(loop_request, LOOP_CHANGE_MAP);
  loop_request = LOOP_NONE;
  status_text[0] = 0;
  jump_to_map_row("77");
  EXPECT_STREQ(status_text, "No map found for 77");
  EXPECT_EQ(loop_request, LOOP_NONE);
}


// ---- conversations ----

class ConversationTest : public DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    font_arrus = Font::load(icons_archive, "arrus.fnt", {"FONTPAL"});
    font_create = Font::load(icons_archive, "create.fnt", {"FONTPAL"});
    register_npc_dialogue();
    for (NPCRecord& r : game_npcs) r = NPCRecord{};
    npc_table.clear_street_npcs();
    for (Actor& a : actors) a = Actor{};
    actor_count = 0;
    house_state = {};
    house_screen = {};
    action_timer.paused = 0;
    reaction_trace = [this](Player&, int reaction) { reactions.push_back(reaction); };
    // An experienced party: 3000 in all, 3 in thousands.
    for (int slot = 1; slot <= Party::kMembers; ++slot) player_slots[slot]->experience = 750;
  }
  void TearDown() override {
    close_npc_dialogue();
    for (NPCRecord& r : game_npcs) r = NPCRecord{};
    npc_table.clear_street_npcs();
    for (NPCGreeting& g : npc_table.greetings) g = {};
    for (NPCTopic& t : npc_topics) t = {};
    house_state = {};
    house_screen = {};
    actor_count = 0;
    reaction_trace = nullptr;
    delete font_arrus;
    delete font_create;
    font_arrus = font_create = nullptr;
    action_timer.paused = 0;
    DispatcherTest::TearDown();
  }

  // Street person 0 (NPC id 5000) standing as actor 0.
  NPCRecord& street_person(int reputation) {
    npc_table.street_npc_count = 1;
    npc_table.street_npcs[0] = NPCRecord{};
    npc_table.street_npcs[0].reputation = reputation;
    npc_table.street_npcs[0].joins = 1;
    npc_table.street_names[0] = "Прохожий";
    actors[0].npc_id = 5000;
    actor_count = 1;
    return npc_table.street_npcs[0];
  }

  void draw() {
    screen.Begin2D();
    draw_npc_dialogue(*npc_dialogue_window());
    screen.End2D();
  }

  std::vector<int> reactions;
};

TEST_F(ConversationTest, ReceptionsByExperienceFlagsAndReputation) {
  struct Case {
    const char* what;
    int32_t id, flags, reputation, house, experience_needed;
    int want;
  } cases[] = {
      {"street person met once, reputation 0", 5000, 1, 0, 0, 0, 0},
      {"street person met once, reputation 200", 5000, 1, 200, 0, 0, 2},
      {"never met, reputation 200", 5000, 0, 200, 0, 0, 2},
      {"met twice", 3, 2, 0, 0, 0, 3},
      {"flags 3", 3, 3, 0, 0, 0, 2},
      {"flags 4", 3, 4, 0, 0, 0, 0},
      {"flags 5", 3, 5, 0, 0, 0, 1},
      {"a hireling", -1, 1, 200, 0, 0, 4},
      {"travels with the party", 3, NPC_IN_PARTY | 1, 200, 0, 0, 0},
      {"lives nowhere", 3, 1, 200, -1, 0, 0},
      {"too little experience: 3 thousands, 3 needed", 3, 1, 200, 0, 3, 1},
      {"enough experience: 3 thousands, 2 needed", 3, 1, 200, 0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NPCRecord npc;
    npc.flags = c.flags, npc.reputation = c.reputation, npc.house = c.house;
    npc.experience_needed = c.experience_needed;
    EXPECT_EQ(npc_reception(c.id, npc), c.want);
  }
}

TEST_F(ConversationTest, TalkingToATownspersonOpensTheWindowAndEscapeClosesIt) {
  NPCRecord& npc = street_person(0);
  party.game_time = 12 * 60 * 256;
  press(ACTION_TALK_TO_ACTOR, 0);
  UiWindow* window = npc_dialogue_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->kind, WINDOW_CONVERSATION);
  EXPECT_EQ(window->param, 0);  // met once, reputation 0
  EXPECT_EQ(ui_state, UI_CONVERSATION);
  EXPECT_EQ(house_state.street_npc, 5000);
  EXPECT_EQ(talking_npc_id, 5000);
  EXPECT_EQ(house_state.conversation_actor, 0);
  EXPECT_EQ(npc_meetings(npc), 1);
  EXPECT_TRUE(game_timer.paused);
  EXPECT_TRUE(action_timer.paused);
  EXPECT_EQ(reactions, std::vector<int>{22});
  // The close button, then "details" and "hire" for a street person who may join.
  ASSERT_EQ(window->button_count, 1 + 2 + 4);
  EXPECT_EQ(window->button_at(0)->click_action, ACTION_ESCAPE);
  EXPECT_EQ(window->button_at(1)->action_param, 77);
  EXPECT_EQ(window->button_at(2)->action_param, 76);
  EXPECT_EQ(window->nav_count, 2);
  EXPECT_EQ(window->nav_first, 1);

  press(ACTION_ESCAPE);
  EXPECT_EQ(npc_dialogue_window(), nullptr);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(house_state.street_npc, 0);
  EXPECT_FALSE(game_timer.paused);
  EXPECT_FALSE(action_timer.paused);
}

TEST_F(ConversationTest, TheGreetingReactionIsTheNightOneFrom22To459) {
  NPCRecord& npc = street_person(200);
  struct Case {
    int hour, minute, want;
  } cases[] = {{21, 59, 22}, {22, 0, 23}, {4, 59, 23}, {5, 0, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour * 100 + c.minute);
    party.game_time = (int64_t(c.hour) * 60 + c.minute) * 256;
    npc.flags = 0;
    reactions.clear();
    press(ACTION_TALK_TO_ACTOR, 0);
    EXPECT_EQ(reactions, std::vector<int>{c.want});
    EXPECT_EQ(npc_dialogue_window()->param, 2);
    press(ACTION_ESCAPE);
  }
  // No active member: no conversation at all.
  active_player = 0;
  press(ACTION_TALK_TO_ACTOR, 0);
  EXPECT_EQ(npc_dialogue_window(), nullptr);
}

TEST_F(ConversationTest, ANamedNpcGreetsFirstWithOneThenWithTheOtherAndWithoutOneShowsNoBox) {
  npc_table.greetings[5] = {"Привет, путник.", "Снова ты!"};
  game_npcs[3].greeting = 5;
  game_npcs[3].house = 1;
  pending_conversation_npc = 3;
  process_ui_actions();
  ASSERT_NE(npc_dialogue_window(), nullptr);
  EXPECT_STREQ(npc_dialogue_text(), "Привет, путник.");
  draw();
  const std::vector<uint16_t> greeted = frame;
  press(ACTION_ESCAPE);
  pending_conversation_npc = 3;
  process_ui_actions();
  EXPECT_STREQ(npc_dialogue_text(), "Снова ты!");
  press(ACTION_ESCAPE);

  // Without a greeting number: no text, and the view above the bottom panel stays as it was.
  game_npcs[4].house = 1;
  frame.assign(640 * 480, 0x0841);
  pending_conversation_npc = 4;
  process_ui_actions();
  EXPECT_EQ(npc_dialogue_text(), nullptr);
  draw();
  int changed_without = 0, changed_with = 0;
  for (int y = 200; y < 352; ++y)
    for (int x = 8; x < 468; ++x) {
      changed_without += frame[size_t(y) * 640 + size_t(x)] != 0x0841;
      changed_with += greeted[size_t(y) * 640 + size_t(x)] != 0x0841;
    }
  EXPECT_EQ(changed_without, 0);
  EXPECT_GT(changed_with, 200);  // the greeting's letters
}

TEST_F(ConversationTest, ATopicWithoutATitleIsShownAsNothingAndCannotBeChosen) {
  game_npcs[6].house = 1;
  game_npcs[6].topics[0] = 600;
  game_npcs[6].topics[2] = 601;
  npc_topics[600].topic = "О погоде";
  pending_conversation_npc = 6;
  process_ui_actions();
  UiWindow* window = npc_dialogue_window();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->button_count, 1 + 2 + 4);
  UiButton* titled = window->button_at(1);
  UiButton* untitled = window->button_at(2);
  EXPECT_EQ(titled->action_param, 19);
  EXPECT_EQ(untitled->action_param, 21);
  draw();
  EXPECT_EQ(titled->click_action, ACTION_STREET_NPC_TOPIC);
  EXPECT_EQ(untitled->click_action, 0);
  // The titled topic's label lies in the column from y 138, its rectangle the label's.
  EXPECT_EQ(titled->y, 138);
  EXPECT_EQ(titled->width, font_arrus->text_width("О погоде"));
}

TEST_F(ConversationTest, TheHirelingPortraitsTalkToTheShownHirelings) {
  NPCRecord hired;
  hired.flags = NPC_IN_PARTY;
  hired.profession = 3;
  party.set_hired_npc(0, hired, "Наёмник");
  press(ACTION_TALK_HIRELING_2);  // only one hireling: nothing
  EXPECT_EQ(npc_dialogue_window(), nullptr);
  press(ACTION_TALK_HIRELING_1);
  ASSERT_NE(npc_dialogue_window(), nullptr);
  EXPECT_EQ(house_state.street_npc, -1);
  EXPECT_EQ(npc_dialogue_window()->param, 4);
  EXPECT_TRUE(reactions.empty());  // no greeting for a hireling
  press(ACTION_ESCAPE);
  party.clear_hired_npc(0);
}

}  // namespace
