// The panels of the transport houses, the town hall, the jail and a resident's conversation, drawn
// into a frame: their texts land in the right column and the option buttons over their labels.
// ORV_TOPIC_SHOTS=DIR writes the frames as PNG pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/font_entries.h"
#include "datagen/interface_art.h"
#include "datagen/npc_tables.h"
#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "interface/HouseOptions.h"
#include "interface/HouseScreen.h"
#include "interface/HouseTravel.h"
#include "interface/NpcTopics.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "interface/frame565_fixture.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/NPCTable.h"
#include "party/PartyTime.h"
#include "party/character_fixture.h"
#include "plat/cp1251.h"
#include "support/png_writer.h"

namespace {

// Builds an icon archive from generated art, puts a made-up record into the house table, draws the
// house window into a 640 by 480 frame of 16-bit pixels and checks button rectangles, state fields
// and pixel counts. The usual path is enter, a change of party or house state, shot, then the
// checks. Drawing is part of what is tested: a finished fine entry is settled by the next draw.
// Most of the state is global and outlives a test, so it is set up and put back by hand. Pixels
// still equal to this colour count as undrawn.
constexpr uint16_t kBackdrop = 0x0841;

class HousePanelsTest : public character_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    std::vector<datagen::LodItem> icons;
    for (datagen::NamedEntry& e : datagen::make_interface_art()) icons.push_back({e.name, std::move(e.entry), 0, 0});
    for (datagen::NamedEntry& e : datagen::make_font_entries()) icons.push_back({e.name, std::move(e.entry), 0, 0});
    // One portrait is enough: the resident in the conversation test has portrait 21, and the other
    // houses are entered with the owner's portrait number alone.
    for (const datagen::NamedTexture& t : datagen::make_npc_portraits())
      if (t.name == "npc021") icons.push_back({t.name, datagen::make_texture_entry(t.name, t.texture), 0, 0});
    // Textures and the file of an archive opened earlier go first, so that the open below reads
    // the icons.lod just written to this test's directory.
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    datagen::write_file(dir_ / "icons.lod", datagen::make_data_archive({{"icons", icons}}));
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    ui_test::attach_frame_565(frame_, kBackdrop);
    screen.AllocZBuffer();
    ui_test::load_interface_fonts();
    reset_ui_windows();
    ui_action_queue.clear();
    house_screen = HouseScreen{};
    house_state = HouseState{};
    // Has to follow the reset of house_state above, which would wipe the pointer, and the opening
    // of the archive that holds the picture.
    house_state.panel_background = &icons_archive.texture(icons_archive.load_texture("evt02", 2));
    active_player = 1;
    party.gold = 1000;
    for (int k = 0; k < Party::kTownHalls; ++k) {
      // Zero change times and no monster give every town hall the same start, so a bounty test
      // only has to move the clock.
      party.bounty_change_time[k] = 0;
      party.bounty_monster[k] = party.bounty_killed[k] = 0;
    }
    for (Player& p : party.players) make_plain(p);
    ui_state = UI_HOUSE;
  }
  void TearDown() override {
    for (int id : {54, 102, 187}) houses[id - 1] = saved_[id];
    ui_test::release_interface_fonts();
    reset_ui_windows();
    dialogue_window = house_window = nullptr;
    house_screen = HouseScreen{};
    house_state = HouseState{};
    ui_action_queue.clear();
    // The screen points into frame_, which dies with the fixture; the pointer must not outlive it.
    screen.pixels = nullptr;
    ui_state = UI_TITLE;
    CharacterTest::TearDown();
  }
  // Replaces the record of house id (counted from 1, hence houses[id - 1]) and opens its menu with
  // one selected portrait. Call it once per id in a test: a second call would save the made-up
  // record over the real one.
  void enter(int id, int kind, const char* name) {
    saved_[id] = houses[id - 1];
    houses[id - 1] = House{};
    houses[id - 1].name = name;
    houses[id - 1].owner_name = plat::cp1251<"Горан">();
    houses[id - 1].owner_title = plat::cp1251<"Староста">();
    houses[id - 1].type = uint16_t(kind);
    houses[id - 1].val = 1.0f;
    reset_ui_windows();
    dialogue_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, id);
    house_state.owner_portrait = 1;
    house_state.portrait_count = 1;
    house_state.selected_portrait = 1;
    house_screen.current_house_kind = kind;
    house_screen.house_dialog_state = 1;
    // The menu's buttons hang on this window, so it must be open before build_house_menu runs.
    house_window = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
    build_house_menu(kind);
  }
  // Draws one frame from a clean backdrop and depth buffer, so nothing of an earlier shot is
  // counted. The picture is written only when the variable is set; the draw happens either way,
  // and the tests rely on its effects.
  void shot(const char* name) {
    std::fill(frame_.begin(), frame_.end(), kBackdrop);
    screen.ClearZBuffer();
    draw_house_window(*dialogue_window);
    if (const char* dir = std::getenv("ORV_TOPIC_SHOTS"))
      test_png::write_png_565((std::filesystem::path(dir) / (std::string(name) + ".png")).string(), frame_.data(), 640,
                              480, 640);
  }
  // Pixels that differ from the panel picture's in a rectangle of the right column, measured
  // against a frame drawn without the texts.
  int lit(const std::vector<uint16_t>& bare, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += frame_[size_t(y) * 640 + x] != bare[size_t(y) * 640 + x];
    return n;
  }
  // Collects the house window's buttons with this action in list order, which the tests take as
  // the order of the options. Fetch them again after the windows are rebuilt.
  std::vector<UiButton*> buttons(int action) const {
    std::vector<UiButton*> out;
    for (UiButton* b = house_window->first_button; b; b = b->next)
      if (b->click_action == action) out.push_back(b);
    return out;
  }
  std::vector<uint16_t> frame_;
  // Indexed by the house number itself, so slot 0 stays free and ids up to 199 fit.
  House saved_[200];
};

TEST_F(HousePanelsTest, TheStablesListTodaysRoutesUnderTheFareAndSaySorryOnAnEmptyDay) {
  enter(54, HOUSE_STABLES, plat::cp1251<"Конюшня">());
  party.game_time = 6 * kTicksPerDay;  // route 34 alone
  shot("stables-day6");
  const std::vector<UiButton*> options = buttons(ACTION_HOUSE_OPTION);
  ASSERT_EQ(options.size(), 4u);
  // An option without a route today keeps its button but with no width, so there is nothing to
  // click; only the fourth of the list gets a rectangle.
  EXPECT_EQ(options[0]->width, 0);
  EXPECT_EQ(options[1]->width, 0);
  EXPECT_EQ(options[2]->width, 0);
  EXPECT_EQ(options[3]->x, 483);
  EXPECT_GT(options[3]->y, 146);
  EXPECT_GT(options[3]->height, 0);
  const std::vector<uint16_t> with_route = frame_;
  // House 61 runs nothing at all: the apology instead.
  enter(61, HOUSE_STABLES, plat::cp1251<"Конюшня">());
  shot("stables-closed");
  for (UiButton* b : buttons(ACTION_HOUSE_OPTION)) EXPECT_EQ(b->width, 0);
  EXPECT_NE(frame_, with_route);
  // TearDown's list does not include house 61, so its record is put back here.
  houses[60] = saved_[61];
}

TEST_F(HousePanelsTest, TheTownHallShowsTheFineTheMenuAndTheBounty) {
  enter(102, HOUSE_TOWN_HALL, plat::cp1251<"Ратуша">());
  party.fine = 250;
  // enter built the menu before the fine was set, and the option to pay exists only with a fine.
  // The windows are opened anew and the menu built again to get both options.
  reset_ui_windows();
  dialogue_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 102);
  house_window = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
  build_house_menu(HOUSE_TOWN_HALL);
  shot("town-hall-menu");
  const std::vector<UiButton*> options = buttons(ACTION_HOUSE_OPTION);
  ASSERT_EQ(options.size(), 2u);
  // The first label may touch the second but not overlap it: with the first ending at y 180, the
  // second may start at 180 but not at 179.
  EXPECT_LT(options[0]->y + options[0]->height, options[1]->y + 1);
  EXPECT_GE(options[0]->y, 130);  // the 100-pixel area from y 148 less half a gap
  EXPECT_LE(options[1]->y + options[1]->height, 260);

  npc_topics[352].text = "%s: %d";
  monster_stats.names[2] = "goblin";
  monster_stats.infos[2].level = 3;
  const int saved_count = monster_stats.count;
  // With three entries and no name at 1, the goblin at 2 is the one the bounty has to find. Its
  // level 3 must give a reward of 300, printed through the format above.
  monster_stats.count = 3;
  monster_stats.names[1] = nullptr;
  party.game_time = kTicksPerDay;
  handle_house_option(HOUSE_OPTION_BOUNTY);
  EXPECT_EQ(house_screen.house_dialog_state, HOUSE_OPTION_BOUNTY);
  ASSERT_NE(house_screen.bounty_text, nullptr);
  EXPECT_NE(std::string(house_screen.bounty_text).find("goblin"), std::string::npos);
  EXPECT_NE(std::string(house_screen.bounty_text).find(": 300"), std::string::npos);
  shot("town-hall-bounty");
  monster_stats.count = saved_count;
  npc_topics[352].text = nullptr;
}

// The amount is cut to what the party can pay: with 500 gold against a fine of 700, all 500 go and
// 200 of the fine remain.
TEST_F(HousePanelsTest, TheFinesTypedAmountIsCutAndStepsBack) {
  enter(102, HOUSE_TOWN_HALL, plat::cp1251<"Ратуша">());
  party.fine = 700;
  party.gold = 500;
  handle_house_option(HOUSE_OPTION_PAY_FINE);
  EXPECT_EQ(dialogue_window->entry_state, 1);
  for (char c : std::string("9999999999")) key_bindings.on_char(c);
  shot("town-hall-fine-entry");
  key_bindings.end_text_entry(2);
  // Emptied before the draw, so the single escape action found below can only come from that draw,
  // which also takes the payment and returns entry_state to 0.
  ui_action_queue.clear();
  shot("town-hall-fine-paid");
  EXPECT_EQ(party.gold, 0);
  EXPECT_EQ(party.fine, 200);
  EXPECT_EQ(dialogue_window->entry_state, 0);
  ASSERT_EQ(ui_action_queue.count, 1);
  EXPECT_EQ(ui_action_queue.entries[0].id, ACTION_ESCAPE);
  EXPECT_EQ(ui_action_queue.entries[0].param1, 1);
}

TEST_F(HousePanelsTest, TheJailShowsTheSentenceWithoutPortraits) {
  enter(187, HOUSE_JAIL, plat::cp1251<"Тюрьма">());
  // enter selects the owner's portrait; zero puts the window into the state without a selected
  // person.
  house_state.selected_portrait = 0;
  const std::vector<uint16_t> before = frame_;
  shot("jail");
  int column = 0;
  // The right column, x 483 to 630, has 148 by 480 = 71040 pixels, of which over 1000 must have
  // been drawn.
  for (int y = 0; y < 480; ++y)
    for (int x = 483; x < 631; ++x) column += frame_[size_t(y) * 640 + x] != kBackdrop;
  EXPECT_GT(column, 1000);
}

TEST_F(HousePanelsTest, AResidentsConversationShowsTheTitleTheGreetingAndTheTopics) {
  enter(102, HOUSE_TOWN_HALL, plat::cp1251<"Ратуша">());
  game_npcs[20] = NPCRecord();
  game_npcs[20].house = 102;
  game_npcs[20].portrait = 21;
  game_npcs[20].greeting = 20;
  game_npcs[20].topics[0] = 311;
  game_npcs[20].topics[1] = 139;
  npc_table.game_names[20] = plat::cp1251<"Пересвет">();
  npc_table.greetings[20].first = plat::cp1251<"Я веду список наград.">();
  npc_topics[311].topic = plat::cp1251<"Награда за голову">();
  npc_topics[139].topic = plat::cp1251<"Потерянные вещи">();
  house_state.owner_portrait = 0;
  // residents is filled from index 1 but resident_portraits from 0. With no owner portrait, person
  // 0 selected below is this resident.
  house_state.residents[1] = &game_npcs[20];
  house_state.resident_count = 1;
  house_state.portrait_count = 1;
  house_state.resident_portraits[0] = &icons_archive.texture(icons_archive.load_texture("npc021", 2));
  select_house_person(0);
  const std::vector<UiButton*> topics = buttons(ACTION_HOUSE_NPC_TOPIC);
  ASSERT_EQ(topics.size(), 2u);
  shot("resident");
  EXPECT_STREQ(house_screen.topic_text, plat::cp1251<"Я веду список наград.">());
  EXPECT_EQ(topics[0]->x, 483);
  EXPECT_LT(topics[0]->y, topics[1]->y);
  // The gap between topics is capped at 32. Two labels 20 high with that cap have tops such as 122
  // and 173, which leaves 173 - 122 - 20 = 31.
  EXPECT_LE(topics[1]->y - topics[0]->y - topics[0]->height, 32);
  // Counts drawn pixels in a strip low in the view, left of the column, where the spoken text
  // appears.
  auto box_pixels = [this] {
    int n = 0;
    for (int y = 300; y < 352; ++y)
      for (int x = 8; x < 466; ++x) n += frame_[size_t(y) * 640 + x] != kBackdrop;
    return n;
  };
  EXPECT_GT(box_pixels(), 100);  // the greeting
  // The clerk's topic opens the bounty window; with no monster in the table there is no bounty.
  npc_topics[354].text = plat::cp1251<"Награда в этом месяце уже выплачена.">();
  const int saved_count = monster_stats.count;
  monster_stats.count = 0;
  party.game_time = kTicksPerDay;
  handle_npc_topic(TOPIC_EVENT_FIRST);
  // Through a resident the bounty is tracked in topic_state while house_dialog_state stays at -1,
  // unlike the menu's own option, which sets house_dialog_state to HOUSE_OPTION_BOUNTY.
  EXPECT_EQ(house_screen.house_dialog_state, -1);
  EXPECT_EQ(house_state.topic_state, TOPIC_BOUNTY_TEXT);
  EXPECT_EQ(party.bounty_monster[0], 0);
  shot("resident-bounty");
  EXPECT_STREQ(house_screen.topic_text, npc_topics[354].text);
  EXPECT_GT(box_pixels(), 100);
  // The tables are shared with later tests, so the count and the text pointers set here are
  // undone, after the last check that reads them.
  monster_stats.count = saved_count;
  npc_topics[354].text = nullptr;
  npc_table.game_names[20] = nullptr;
  npc_table.greetings[20].first = nullptr;
  npc_topics[311].topic = npc_topics[139].topic = nullptr;
  game_npcs[20] = NPCRecord();
}

}  // namespace
