// The service panels as the player uses them: an option chosen in the menu is carried out by the
// panel's next drawing, which then steps back. The tavern's food and room (with the queue the
// room leaves behind), the bank's typed amounts, the temple's healing and donations, training in
// one visit, and a guild's membership, restock and book sale.
#include <gtest/gtest.h>

#include "frame565_fixture.h"
#include "icons_fixture.h"

#include "creatures/SpellQueue.h"
#include "datagen/font_entries.h"
#include "datagen/interface_art.h"
#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/display/PixelFormat.h"
#include "support/png_writer.h"

#include <cstdlib>
#include <filesystem>
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "interface/HouseOptions.h"
#include "interface/HouseScreen.h"
#include "interface/ServiceScreens.h"
#include "interface/ShopScreens.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/PartyTime.h"
#include "party/ServiceRules.h"
#include "party/ShopGoods.h"
#include "party/character_fixture.h"
#include "plat/cp1251.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

constexpr int64_t kDay = 24 * 60 * 256;

class ServiceScreensTest : public character_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    // The icons archive with the item pictures and the interface art (the guild's shelf).
    ASSERT_TRUE(icons_test::open_icons(dir_, icons_test::item_pictures(true, true)));
    reset_ui_windows();
    screen.AllocZBuffer();
    screen.ClearZBuffer();
    mouse = &test_mouse_;
    ui_action_queue.clear();
    map_kind = MAP_KIND_INDOOR;
    party.game_time = 10 * kDay + 12 * 60 * 256;
    party_clock_fields = GameDate::from_ticks(party.game_time);
    party.gold = 100000;
    for (int i = 0; i < Party::kRestockSlots; ++i) party.restock_time[i] = 0;
    active_player = 1;
    for (Player& p : party.players) make_plain(p);
  }
  void TearDown() override {
    for (auto& [house, record] : saved_) houses[house - 1] = record;
    if (key_bindings.mode != TEXT_ENTRY_NONE) key_bindings.end_text_entry(0);
    reset_ui_windows();
    dialogue_window = house_window = nullptr;
    house_screen = HouseScreen{};
    house_state = HouseState{};
    ui_action_queue.clear();
    spell_queue = SpellQueue{};
    mouse = nullptr;
    map_kind = MAP_KIND_NONE;
    ui_state = UI_TITLE;
    CharacterTest::TearDown();
  }
  // Inside house `house` of `kind` at the owner's menu.
  void enter(int house, int kind, uint16_t type, float val, float a = 1.0f) {
    if (!saved_.count(house)) saved_[house] = houses[house - 1];
    houses[house - 1].type = type;
    houses[house - 1].val = val;
    houses[house - 1].a = a;
    houses[house - 1].c = 2;
    houses[house - 1].picture = 0;
    reset_ui_windows();
    house_screen = HouseScreen{};
    house_state = HouseState{};
    house_state.selected_portrait = 1;
    house_state.owner_portrait = 1;
    house_state.portrait_count = 1;
    dialogue_window = open_window(0, 0, 640, 480, WINDOW_HOUSE, house);
    house_screen.current_house_kind = kind;
    ui_state = UI_HOUSE;
    menu();
  }
  void menu() {
    house_screen.house_dialog_state = 1;
    if (house_window) close_window(house_window);
    house_window = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
    build_house_menu(house_screen.current_house_kind);
  }
  // Chooses an option in the menu and draws the panel once; gives whether the panel stepped back.
  bool choose(int option, void (*panel)()) {
    ui_action_queue.clear();
    handle_house_option(option);
    panel();
    bool back = false;
    int32_t id, p1, p2;
    while (ui_action_queue.pop(id, p1, p2)) back |= id == ACTION_ESCAPE && p1 == 1;
    if (house_screen.house_dialog_state != 1) menu();
    return back;
  }
  std::map<int, House> saved_;
  CLockSet locks_;
  CMouse test_mouse_{locks_};
};

TEST_F(ServiceScreensTest, TavernFoodIsBoughtOnceUpToTheDaysOnSale) {
  enter(108, HOUSE_TAVERN, 21, 20);
  party.food = 3;
  EXPECT_TRUE(choose(HOUSE_OPTION_BUY_FOOD, draw_tavern));
  EXPECT_EQ(party.food, 20);
  EXPECT_EQ(party.gold, 100000 - 79);
  trace.clear();
  EXPECT_TRUE(choose(HOUSE_OPTION_BUY_FOOD, draw_tavern));
  EXPECT_EQ(party.gold, 100000 - 79);
  EXPECT_TRUE(traced(std::string("status ") + plat::cp1251<"Вы уже купили еду!">() + " 2"));
  EXPECT_TRUE(traced("reaction 1 67"));
  // Too little gold buys nothing.
  party.food = 0;
  party.gold = 78;
  EXPECT_TRUE(choose(HOUSE_OPTION_BUY_FOOD, draw_tavern));
  EXPECT_EQ(party.food, 0);
  EXPECT_EQ(party.gold, 78);
}

TEST_F(ServiceScreensTest, RentingARoomLeavesTheHouseAndQueuesTheRestInFrontOfTheKeptHead) {
  struct {
    bool kept;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    enter(108, HOUSE_TAVERN, 21, 20);
    party.gold = 1000;
    handle_house_option(HOUSE_OPTION_RENT_ROOM);
    ui_action_queue.clear();
    if (c.kept) ui_action_queue.push(ACTION_SHOP_CLICK, 7, 1);  // a head the cut keeps
    ui_action_queue.push(ACTION_ESCAPE, 0, 0);                   // cut away
    draw_tavern();
    EXPECT_EQ(party.gold, 1000 - 40);
    EXPECT_EQ(ui_state, UI_GAME);
    EXPECT_EQ(current_house(), 0);
    ASSERT_EQ(ui_action_queue.count, c.kept ? 2 : 1);
    EXPECT_EQ(ui_action_queue.entries[0].id, ACTION_INN_REST);
    EXPECT_EQ(ui_action_queue.entries[0].param1, 108);
    if (c.kept) {
      EXPECT_EQ(ui_action_queue.entries[1].id, ACTION_SHOP_CLICK);
      EXPECT_EQ(ui_action_queue.entries[1].param1, 7);
    }
  }
}

TEST_F(ServiceScreensTest, TheBankTakesTypedAmountsCutToWhatThereIs) {
  enter(83, HOUSE_BANK, 22, 1);
  party.gold = 500;
  party.bank_gold = 0;
  handle_house_option(HOUSE_OPTION_DEPOSIT);
  EXPECT_EQ(dialogue_window->entry_state, ENTRY_STATE_EDITING);
  for (char ch : std::string("99999999999")) key_bindings.on_char(ch);  // the eleventh digit is refused
  EXPECT_STREQ(key_bindings.text, "9999999999");
  draw_bank();  // still typing: nothing happens
  EXPECT_EQ(party.bank_gold, 0);
  key_bindings.on_char(13);
  ui_action_queue.clear();
  draw_bank();
  EXPECT_EQ(party.bank_gold, 500);
  EXPECT_EQ(party.gold, 0);
  EXPECT_TRUE(traced("reaction 1 81"));
  EXPECT_EQ(ui_action_queue.count, 1);
  EXPECT_EQ(house_screen.traded_this_visit, 1);

  menu();
  handle_house_option(HOUSE_OPTION_WITHDRAW);
  for (char ch : std::string("120")) key_bindings.on_char(ch);
  key_bindings.on_char(13);
  draw_bank();
  EXPECT_EQ(party.gold, 120);
  EXPECT_EQ(party.bank_gold, 380);

  // A cancelled entry changes nothing.
  menu();
  handle_house_option(HOUSE_OPTION_WITHDRAW);
  for (char ch : std::string("50")) key_bindings.on_char(ch);
  key_bindings.on_char(27);
  draw_bank();
  EXPECT_EQ(party.gold, 120);
  EXPECT_EQ(party.bank_gold, 380);
}

TEST_F(ServiceScreensTest, TheTempleHealsOnlyWhoNeedsItAndRaisesTheDeadAsZombiesInHouse78) {
  enter(78, HOUSE_TEMPLE, 23, 10);
  Player& p = party.players[0];
  p.hit_points = p.get_max_health();
  p.spell_points = p.get_max_magic();
  // Nothing to heal: the option does nothing.
  handle_house_option(HOUSE_OPTION_HEAL);
  EXPECT_EQ(house_screen.house_dialog_state, 1);
  p.portrait_frame = 7;  // a frame drawn: a new portrait forgets it
  p.conditions[CONDITION_POISONED_LIGHT] = 2 * kDay;  // day figure 3: 3 x 1 x 10 = 30
  EXPECT_TRUE(choose(HOUSE_OPTION_HEAL, draw_temple));
  EXPECT_EQ(party.gold, 100000 - 30);
  EXPECT_EQ(int64_t{p.conditions[CONDITION_POISONED_LIGHT]}, 0);
  EXPECT_TRUE(traced("sound 202"));
  EXPECT_TRUE(traced("reaction 1 82"));
  EXPECT_EQ(p.portrait_frame, 7);
  // A dead member (who cannot act) is healed too, and rises a zombie with the female face.
  p.conditions[CONDITION_DEAD] = 2 * kDay;  // 3 x 5 x 10 = 150
  p.voice = 5;
  p.face = 6;
  party.gold = 149;
  EXPECT_TRUE(choose(HOUSE_OPTION_HEAL, draw_temple));
  EXPECT_NE(int64_t{p.conditions[CONDITION_DEAD]}, 0);
  EXPECT_EQ(party.gold, 149);
  party.gold = 150;
  EXPECT_TRUE(choose(HOUSE_OPTION_HEAL, draw_temple));
  EXPECT_EQ(party.gold, 0);
  EXPECT_EQ(int64_t{p.conditions[CONDITION_DEAD]}, 0);
  EXPECT_EQ(int64_t{p.conditions[CONDITION_ZOMBIE]}, int64_t{party.game_time});
  EXPECT_EQ(p.face, 24);
  EXPECT_EQ(p.voice, 24);
  EXPECT_EQ(p.portrait_frame, 0);  // the zombie's face was loaded into the member's frames
  // Now a zombie counts as healthy here.
  p.hit_points = p.get_max_health();
  p.spell_points = p.get_max_magic();
  handle_house_option(HOUSE_OPTION_HEAL);
  EXPECT_EQ(house_screen.house_dialog_state, 1);
}

TEST_F(ServiceScreensTest, DonationsLowerTheReputationToMinusFiveAndBlessOnTheDaysCount) {
  enter(79, HOUSE_TEMPLE, 23, 10);
  indoor_level.state_header.standing = -3;
  party.game_time = 14 * kDay;  // day 14: 14 mod 7 = 0, so the first donation of a member blesses
  party_clock_fields = GameDate::from_ticks(party.game_time);
  EXPECT_TRUE(choose(HOUSE_OPTION_DONATE, draw_temple));
  EXPECT_EQ(party.gold, 100000 - 10);
  EXPECT_EQ(indoor_level.state_header.standing, -4);
  EXPECT_TRUE(traced(std::string("status ") + plat::cp1251<"Спасибо!">() + " 2"));
  EXPECT_TRUE(traced("reaction 1 83"));
  EXPECT_EQ(spell_queue.entries[0].spell_id, 0);  // -4 earns no blessing
  indoor_level.state_header.standing = -25;
  house_screen.donations_this_visit[0] = 0;
  choose(HOUSE_OPTION_DONATE, draw_temple);
  EXPECT_EQ(indoor_level.state_header.standing, -25);
  std::vector<int> queued;
  for (const QueuedSpell& e : spell_queue.entries)
    if (e.spell_id) queued.push_back(e.spell_id);
  EXPECT_EQ(queued, (std::vector<int>{12, 50, 75, 86, 85}));
  EXPECT_EQ(spell_queue.entries[0].skill, SKILL_MASTER | 1);
  // The second donation of the visit is not the day's count: no blessing.
  spell_queue = SpellQueue{};
  choose(HOUSE_OPTION_DONATE, draw_temple);
  EXPECT_EQ(spell_queue.entries[0].spell_id, 0);
  EXPECT_EQ(house_screen.donations_this_visit[0], 2);
  // Down to -5 and no further.
  indoor_level.state_header.standing = -4;
  choose(HOUSE_OPTION_DONATE, draw_temple);
  choose(HOUSE_OPTION_DONATE, draw_temple);
  EXPECT_EQ(indoor_level.state_header.standing, -5);
}

TEST_F(ServiceScreensTest, TrainingTwoMembersPassesTheWeekOnceTrainingOneTwicePassesItTwice) {
  enter(90, HOUSE_TRAINING_GROUND, 30, 10);
  for (Player& p : party.players) {
    p.level = 1;
    p.experience = 1000000;
  }
  const int64_t start = party.game_time;
  active_player = 1;
  EXPECT_TRUE(choose(HOUSE_OPTION_TRAIN, draw_training_ground));
  const int64_t after_one = party.game_time;
  EXPECT_GT(after_one, start + 7 * kDay);
  active_player = 2;
  EXPECT_TRUE(choose(HOUSE_OPTION_TRAIN, draw_training_ground));
  EXPECT_EQ(int64_t{party.game_time}, after_one);
  EXPECT_EQ(party.players[0].level, 2);
  EXPECT_EQ(party.players[1].level, 2);
  EXPECT_EQ(party.players[1].skill_points, 5);
  EXPECT_TRUE(traced("reaction 2 87"));
  active_player = 1;
  EXPECT_TRUE(choose(HOUSE_OPTION_TRAIN, draw_training_ground));
  EXPECT_GT(int64_t{party.game_time}, after_one + 7 * kDay);
  EXPECT_EQ(party.players[0].level, 3);
  // Too little experience: the option does nothing at all.
  party.players[0].experience = experience_for_level(3) - 1;
  const int64_t now = party.game_time;
  trace.clear();
  handle_house_option(HOUSE_OPTION_TRAIN);
  EXPECT_EQ(house_screen.house_dialog_state, 1);
  EXPECT_TRUE(trace.empty());
  party.players[0].experience = experience_for_level(3);
  party.gold = 10;  // 3 x 10 x 1 = 30
  EXPECT_TRUE(choose(HOUSE_OPTION_TRAIN, draw_training_ground));
  EXPECT_EQ(party.players[0].level, 3);
  EXPECT_EQ(int64_t{party.game_time}, now);
}

TEST_F(ServiceScreensTest, AGuildServesOnlyItsMembersAndSellsItsSchoolsBooks) {
  enter(139, HOUSE_FIRE_GUILD, 5, 2.0f);
  Player& p = party.players[0];
  draw_guild();
  EXPECT_EQ(house_window->nav_count, 0);  // not a member: no options
  set_bit(p.award_bits, 54, true);
  menu();
  draw_guild();
  EXPECT_EQ(house_window->nav_count, 3);
  // The books: restocked on the first visit, the next restock c days later.
  handle_house_option(HOUSE_OPTION_BUY_SPELLS);
  EXPECT_EQ(house_screen.house_dialog_state, HOUSE_OPTION_BUY_SPELLS);
  const Item* books = guild_books_of(139);
  for (int slot = 0; slot < 12; ++slot) {
    EXPECT_GE(books[slot].id, 400);
    EXPECT_LE(books[slot].id, 403);
    EXPECT_TRUE(books[slot].flags & ITEM_IDENTIFIED);
  }
  EXPECT_EQ(guild_restock_time(139), int64_t{party.game_time} + restock_span(2));
  // A book under the pointer is bought.
  test_mouse_.x = 40;
  test_mouse_.y = 100;
  screen.zbuffer[100 * screen.width + 40] = 3;
  const int id = books[2].id;
  const int price = p.buy_price(Item{.id = id}.get_value(), 2.0f);
  handle_shop_click();
  EXPECT_TRUE(party_carries_item(id));
  EXPECT_TRUE(books[2].is_empty());
  EXPECT_EQ(party.gold, 100000 - price);
  EXPECT_TRUE(traced("reaction 1 75"));
  // Learning the guild's skill once; the second time it is refused with sound 27.
  menu();
  EXPECT_TRUE(choose(int(HOUSE_OPTION_LEARN_FIRST) + int(SKILL_FIRE), draw_guild));
  EXPECT_EQ(p.skills[SKILL_FIRE], 1);
  EXPECT_EQ(party.gold, 100000 - price - 1000);
  trace.clear();
  EXPECT_TRUE(choose(int(HOUSE_OPTION_LEARN_FIRST) + int(SKILL_FIRE), draw_guild));
  EXPECT_EQ(party.gold, 100000 - price - 1000);
  EXPECT_TRUE(traced("sound 27"));
}

// ORV_SERVICE_SHOTS=DIR writes the guild's books, the tavern's, bank's, temple's and training
// ground's menus as PNG pictures.
TEST_F(ServiceScreensTest, ThePanelsDrawTheirMenusAndTheGuildStampsItsBooks) {
  std::vector<uint16_t> frame;
  ui_test::attach_frame_565(frame, 0x0841);
  ui_test::load_interface_fonts();
  const char* dir = std::getenv("ORV_SERVICE_SHOTS");
  auto shot = [&](const char* name) {
    std::fill(frame.begin(), frame.end(), 0x0841);
    screen.ClearZBuffer();
    house_state.panel_background = &icons_archive.texture(icons_archive.load_texture("evt02", 2));
    draw_house_window(*dialogue_window);
    if (dir) test_png::write_png_565((std::filesystem::path(dir) / (std::string(name) + ".png")).string(), frame.data(), 640, 480, 640);
  };
  auto lit = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += frame[size_t(y) * 640 + x] != 0x0841;
    return n;
  };
  auto option_tops = [&] {
    std::vector<std::pair<int, int>> out;  // top, height
    for (UiButton* b = house_window->first_button; b; b = b->next)
      if (b->click_action == ACTION_HOUSE_OPTION) out.push_back({b->y, b->height});
    return out;
  };

  // The guild's books: two rows of six, each stamped with its slot + 1 inside the view.
  enter(139, HOUSE_FIRE_GUILD, 5, 2.0f);
  set_bit(party.players[0].award_bits, 54, true);
  shot("guild-menu");
  EXPECT_EQ(option_tops().size(), 3u);
  EXPECT_GT(lit(483, 140, 631, 320), 300);  // the price line and the two labels
  handle_house_option(HOUSE_OPTION_BUY_SPELLS);
  shot("guild-books");
  int stamped[13] = {};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t id = screen.zbuffer[size_t(y) * 640 + x];
      if (id < 1 || id > 12) continue;
      ++stamped[id];
      const int slot = int(id) - 1;
      EXPECT_TRUE(x >= 32 + 70 * (slot % 6) && x < 32 + 70 * (slot % 6) + 70 && y >= (slot < 6 ? 90 : 250) &&
                  y < (slot < 6 ? 250 : 352))
          << slot << " at " << x << " " << y;
    }
  for (int i = 1; i <= 12; ++i) EXPECT_GT(stamped[i], 100) << i;

  // The tavern 108: four labels top to bottom in the column, the card game's last.
  enter(108, HOUSE_TAVERN, 21, 20);
  shot("tavern-menu");
  auto tops = option_tops();
  ASSERT_EQ(tops.size(), 4u);
  for (size_t i = 1; i < tops.size(); ++i) EXPECT_GT(tops[i].first, tops[i - 1].first + tops[i - 1].second - 2);
  EXPECT_GE(tops.front().first, 120);
  EXPECT_LE(tops.back().first + tops.back().second, 320);

  // The bank: the two labels at 146 and 176, the balance below.
  party.bank_gold = 1234;
  enter(128, HOUSE_BANK, 22, 1);
  shot("bank-menu");
  tops = option_tops();
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_EQ(tops[0].first, 146);
  EXPECT_EQ(tops[1].first, 176);
  EXPECT_GT(lit(483, 220, 631, 240), 50);
  handle_house_option(HOUSE_OPTION_DEPOSIT);
  key_bindings.on_char('7');
  key_bindings.on_char('5');
  shot("bank-deposit");
  EXPECT_GT(lit(483, 186, 631, 206), 20);  // the digits typed
  key_bindings.end_text_entry(ENTRY_STATE_CANCELLED);

  // The temple with nothing to heal: the heal label is empty and the other two are drawn.
  enter(80, HOUSE_TEMPLE, 23, 5);
  party.players[0].hit_points = party.players[0].get_max_health();
  party.players[0].spell_points = party.players[0].get_max_magic();
  shot("temple-menu");
  party.players[0].conditions[CONDITION_POISONED_LIGHT] = 1;
  shot("temple-menu-heal");

  // The training ground's line for a member without the experience.
  enter(90, HOUSE_TRAINING_GROUND, 30, 10);
  party.players[0].level = 3;
  party.players[0].experience = 1000;
  shot("training-menu");
  EXPECT_GT(lit(483, 140, 631, 320), 300);

  ui_test::release_interface_fonts();
  ui_test::detach_frame();
}

}  // namespace
