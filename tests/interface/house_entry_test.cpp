// Entering a house: the opening hours, a shop's ban, the throne room's jail, the residents and
// their portraits, the end-of-game ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/Screen16.h"
#include "interface/HouseRequests.h"
#include "party/HouseEntry.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "interface/HouseScreen.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiWindow.h"
#include "party/NPCTable.h"
#include "party/Itemdata.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "party/Portraits.h"
#include "ui_fixture.h"

namespace {

// Game time runs at 256 units a minute, so an hour is 15360 and a day 368640. The tests build a
// moment as days, hours and minutes in these units.
constexpr int64_t kHour = 256 * 60;
constexpr int kShop = 5;      // a shop (ids 1-52 can ban the party)
constexpr int kHall = 120;    // a throne room
// These go into a house's `picture`, and the picture row decides what kind of place it is: the
// same id 120 is a throne room with row 125 and a home without a proprietor with row 161. For a
// house with a proprietor the row also comes back as the owner's portrait.
constexpr int kThroneRow = 125, kJailRow = 131, kHomeRow = 161;

// Houses, NPC records, party and house state are globals, so they are reset around each test.
// Reactions and status messages are collected through trace hooks, which lets a test check a
// refused entry by its side effects as well as by the return value.
class HouseEntryTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_icons();
    party = Party{};
    active_player = 1;
    // Tests that set no hours count on a blank house being open: hours 0 to 0 never shut it.
    for (House& h : houses) h = House{};
    house_state = {};
    house_screen = {};
    for (NPCRecord& r : game_npcs) r = NPCRecord{};
    reaction_trace = [this](Player&, int reaction) { reactions.push_back(reaction); };
    status_message_trace = [this](const char* text, int) { messages.push_back(text ? text : ""); };
    global_text[414] = "Это место открыто с %d%s до %d%s";
    global_text[472] = " утра";
    global_text[473] = " дня";
    // Follows the two assignments above because the suffixes take over the words as they stand at
    // this moment.
    am_pm_suffixes[0] = global_text[472];
    am_pm_suffixes[1] = global_text[473];
  }
  void TearDown() override {
    for (House& h : houses) h = House{};
    house_state = {};
    house_screen = {};
    for (NPCRecord& r : game_npcs) r = NPCRecord{};
    // The hook captures this fixture, so it has to be gone before the fixture is destroyed.
    reaction_trace = nullptr;
    am_pm_suffixes[0] = am_pm_suffixes[1] = nullptr;
    UiTest::TearDown();
  }

  // House ids count from 1 while the table counts from 0: house 5 is houses[4]. Id 0 has no record
  // and must not be passed.
  House& house(int id) { return houses[id - 1]; }

  NPCRecord* const npcs_ = game_npcs;
  std::vector<int> reactions;
  std::vector<std::string> messages;
};

TEST_F(HouseEntryTest, OpeningHoursDecideAndTheClosedLineNamesThem) {
  // The opening hour is included and the closing hour is not: 6 to 18 admits 17:59 and refuses
  // 18:00. With the opening hour the later one the span runs over midnight, so 18 to 6 admits
  // 23:00 and 5:59 but refuses 6:00.
  struct Case {
    int open, close, hour, minute;
    bool entered;
  } cases[] = {
      {6, 18, 6, 0, true},   {6, 18, 17, 59, true}, {6, 18, 18, 0, false}, {6, 18, 5, 59, false},
      {18, 6, 23, 0, true},  {18, 6, 5, 59, true},  {18, 6, 6, 0, false},  {18, 6, 17, 59, false},
      {18, 6, 18, 0, true},  {0, 0, 0, 0, true},    {0, 0, 12, 30, true},  {0, 0, 23, 59, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.open) + "-" + std::to_string(c.close) + " at " + std::to_string(c.hour) + ":" +
                 std::to_string(c.minute));
    house(kShop) = House{};
    house(kShop).open_hour = uint16_t(c.open);
    house(kShop).close_hour = uint16_t(c.close);
    // Day 3 plus the time of day, so the hour must be taken from the remainder of the day. For
    // 5:59 this is 1105920 + 76800 + 15104 = 1197824.
    party.game_time = 3 * 24 * kHour + c.hour * kHour + c.minute * 256;
    messages.clear();
    reactions.clear();
    // Without this reset a refused row would still show the house entered by an earlier row.
    house_state = {};
    EXPECT_EQ(enter_house(kShop), c.entered);
    EXPECT_EQ(house_state.in_house, c.entered);
    EXPECT_EQ(house_state.house, c.entered ? kShop : 0);
    if (c.entered) {
      EXPECT_TRUE(reactions.empty());
    } else {
      EXPECT_EQ(reactions, std::vector<int>{3});
      ASSERT_FALSE(messages.empty());
      // Hours past noon count from 12 with the second word.
      const std::string line = "Это место открыто с 6" + std::string(c.open > 12 ? " дня" : " утра") + " до 6" +
                               std::string(c.close > 12 ? " дня" : " утра");
      // The number is 6 on both sides because each refused row pairs 6 with 18, and 18 - 12 = 6. A
      // refused row with other hours would need the expected line built from them.
      EXPECT_EQ(messages.back(), line);
    }
    icons_archive.release_scope();
  }
}

TEST_F(HouseEntryTest, APassedBanIsClearedAndALiveOneKeepsTheShopShut) {
  global_text[191] = "Вас выставили вон из этой лавки!";
  party.game_time = 10 * 24 * kHour + 12 * kHour;
  // One unit in the past is enough to end the ban. Entry then also wipes the stored time to 0.
  party.ban_time[kShop] = party.game_time - 1;
  EXPECT_TRUE(enter_house(kShop));
  EXPECT_EQ(int64_t{party.ban_time[kShop]}, 0);
  icons_archive.release_scope();

  // One unit ahead still bans. The house has no opening hours set, so the ban alone causes the
  // refusal, and the stored time must survive it.
  party.ban_time[kShop] = party.game_time + 1;
  house_state = {};
  EXPECT_FALSE(enter_house(kShop));
  EXPECT_EQ(int64_t{party.ban_time[kShop]}, party.game_time + 1);
  EXPECT_FALSE(house_state.in_house);
  ASSERT_FALSE(messages.empty());
  EXPECT_STREQ(messages.back().c_str(), "Вас выставили вон из этой лавки!");
}

TEST_F(HouseEntryTest, AThroneRoomWithAFineJailsThePartyForAYear) {
  house(kHall).picture = kThroneRow;
  house(kJailHouse).picture = kJailRow;
  const int64_t start = 40 * 24 * kHour + 10 * kHour;

  // No fine: the throne room as it is.
  party.game_time = start;
  EXPECT_TRUE(enter_house(kHall));
  EXPECT_EQ(house_state.house, kHall);
  EXPECT_EQ(house_screen.current_house_kind, HOUSE_THRONE_ROOM);
  EXPECT_EQ(int64_t{party.game_time}, start);
  icons_archive.release_scope();

  // The fine is the only thing that turns the same call from a plain visit into a jailing; the
  // visit above left the clock alone.
  party.fine = 1500;
  party.event_counters[2] = 2;
  for (int slot = 1; slot <= Party::kMembers; ++slot) {
    // Values other than 0, so that the clearing by the jail term can be seen.
    player_slots[slot]->recovery = 90;
    player_slots[slot]->daily_word = 7;
  }
  EXPECT_TRUE(enter_house(kHall));
  EXPECT_EQ(house_state.house, kJailHouse);
  EXPECT_EQ(house_state.picture, kJailRow);
  EXPECT_EQ(house_screen.current_house_kind, HOUSE_JAIL);
  // 123863040 = 336 * 24 * 15360: the year in jail is 336 days, added to the time of entry.
  EXPECT_EQ(int64_t{party.game_time}, start + 123863040);
  EXPECT_EQ(party.event_counters[2], 3);
  EXPECT_EQ(party.fine, 0);
  for (int slot = 1; slot <= Party::kMembers; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(player_slots[slot]->recovery, 0);
    EXPECT_EQ(player_slots[slot]->daily_word, 0);
    EXPECT_TRUE(test_bit(player_slots[slot]->award_bits, 87));
  }
}

TEST_F(HouseEntryTest, ResidentsFollowTheOwnerAndTheExitNeedsItsQuestBit) {
  house(kHall).picture = kThroneRow;  // a proprietor's portrait
  house(kHall).exit_picture = 9;
  house(kHall).exit_map = 4;
  house(kHall).exit_quest_bit = 30;
  // Already at the upper limit of the meeting count, whereas resident 7 below starts at 0 and
  // shows the counting.
  npcs_[3].house = kHall, npcs_[3].portrait = 33, npcs_[3].flags = 2;
  npcs_[5].house = kHall, npcs_[5].flags = NPC_IN_PARTY;  // travels with the party: left out
  npcs_[7].house = kHall, npcs_[7].portrait = 77;
  npcs_[9].house = kHall + 1;

  // Called directly, without enter_house. Each call rebuilds the lists and counts one more
  // meeting, which is why resident 7 goes 0, 1, 2 and then stays at 2 over the three calls.
  collect_house_residents(kHall);
  EXPECT_EQ(house_state.owner_portrait, kThroneRow);
  EXPECT_EQ(house_state.resident_count, 2);
  // Residents are listed from index 1 in table order, as pointers to the NPC records themselves.
  EXPECT_EQ(house_state.residents[1], &npcs_[3]);
  EXPECT_EQ(house_state.residents[2], &npcs_[7]);
  EXPECT_EQ(house_state.portrait_count, 3);  // owner, two residents; the exit is shut
  EXPECT_EQ(house_state.exit_icon, 0);
  EXPECT_EQ(house_state.exit_map, 0);
  // Meetings count up to 2 and stay there.
  EXPECT_EQ(npcs_[3].flags, 2);
  EXPECT_EQ(npcs_[7].flags, 1);
  EXPECT_EQ(npcs_[5].flags, NPC_IN_PARTY);

  // The exit takes a portrait place of its own once its bit is set: owner, two residents and exit
  // make 4.
  set_bit(party.quest_bits, 30, true);
  collect_house_residents(kHall);
  EXPECT_EQ(house_state.portrait_count, 4);
  EXPECT_EQ(house_state.exit_icon, 9);
  EXPECT_EQ(house_state.exit_map, 4);
  EXPECT_EQ(npcs_[7].flags, 2);
  collect_house_residents(kHall);
  EXPECT_EQ(npcs_[7].flags, 2);
  EXPECT_EQ(npcs_[3].flags, 2);
  icons_archive.release_all();
}

TEST_F(HouseEntryTest, ASinglePortraitIsChosenAtOnce) {
  house(kHall).picture = kHomeRow;  // a home: no proprietor
  npcs_[4].house = kHall;
  EXPECT_TRUE(enter_house(kHall));
  EXPECT_EQ(house_state.owner_portrait, 0);
  EXPECT_EQ(house_state.portrait_count, 1);
  EXPECT_EQ(house_state.selected_portrait, 1);
  icons_archive.release_scope();

  // With two portraits there is a choice to make, so none is preselected. The earlier selection of
  // 1 must also be dropped, as the state is not reset here.
  npcs_[6].house = kHall;
  EXPECT_TRUE(enter_house(kHall));
  EXPECT_EQ(house_state.portrait_count, 2);
  EXPECT_EQ(house_state.selected_portrait, 0);
  icons_archive.release_scope();
}

TEST_F(HouseEntryTest, TheEndOfTheGameIdsAskTheShellForTheWinScreen) {
  for (int id : {600, 601}) {
    house_request = {};
    EXPECT_FALSE(enter_house(id));
    EXPECT_EQ(house_request.kind, HOUSE_REQUEST_WIN_SCREEN);
    // The interface leaves the request to the shell, and the dispatcher stops draining for it.
    open_requested_house_window();
    EXPECT_EQ(house_request.kind, HOUSE_REQUEST_WIN_SCREEN);
    // Emptied first so that the Escape pushed next is the only action; finding the queue not empty
    // afterwards then proves that it was held back.
    ui_action_queue.cut();
    ui_action_queue.push(ACTION_ESCAPE, 0, 0);
    process_ui_actions();
    EXPECT_FALSE(ui_action_queue.empty());
    ui_action_queue.cut();
  }
  // A request left pending would keep the dispatcher from draining in later tests.
  house_request = {};
  EXPECT_FALSE(house_state.in_house);
}

TEST_F(HouseEntryTest, TheRequestsOpenTheWindowAndStepIntoAnotherHouse) {
  register_house_screens();
  // Static storage keeps the text valid for as long as the global topic table points to it.
  static char moved_in[] = "moved in";
  const char* const saved = npc_topics[91].text;
  npc_topics[91].text = moved_in;
  party.game_time = 3 * 24 * kHour + 12 * kHour;
  // The house id of the open dialogue window, or 0 if there is none. The pointer is tested first
  // because it can be null after a house is left.
  const auto open_house = [&]() { return dialogue_window && dialogue_window->in_use() ? dialogue_window->param : 0; };

  // Opcode 2's request: the window of the house entered.
  ASSERT_TRUE(enter_house(kShop));
  // This request only opens the window; the house must have been entered beforehand. The moved-in
  // request further down enters its house itself.
  house_request = {HOUSE_REQUEST_OPEN, kShop};
  open_requested_house_window();
  EXPECT_EQ(open_house(), kShop);
  EXPECT_EQ(ui_state, UI_HOUSE);
  EXPECT_EQ(house_request.kind, HOUSE_REQUEST_NONE);

  // Opcode 39's: out of the shop and into house 170, whose box shows npc text 91.
  party.flags |= PARTY_FLAG_WORLD_CHANGED;
  house_request = {HOUSE_REQUEST_NPC_MOVED_IN, 170};
  open_requested_house_window();
  EXPECT_EQ(open_house(), 170);
  EXPECT_TRUE(house_state.in_house);
  EXPECT_EQ(house_state.house, 170);
  EXPECT_STREQ(house_screen.topic_text, moved_in);
  EXPECT_EQ(party.flags & PARTY_FLAG_WORLD_CHANGED, 0u);
  EXPECT_NE(dialogue_window->first_button, nullptr);  // the close button

  // Opcode 40's asks nothing while another house's window is open, and re-enters house 165
  // through a window without buttons while its own is.
  house_request = {HOUSE_REQUEST_RESIDENT_MOVED, 165};
  open_requested_house_window();
  EXPECT_EQ(open_house(), 170);
  close_window(dialogue_window);
  icons_archive.release_scope();
  ASSERT_TRUE(enter_house(165));
  house_request = {HOUSE_REQUEST_OPEN, 165};
  open_requested_house_window();
  ASSERT_EQ(open_house(), 165);
  // The window shows 165 before and after the request, so the event source turning from 0 to 1 and
  // the missing buttons are what reveal the re-entry.
  global_event_source = 0;
  house_request = {HOUSE_REQUEST_RESIDENT_MOVED, 165};
  open_requested_house_window();
  EXPECT_EQ(open_house(), 165);
  EXPECT_TRUE(house_state.in_house);
  EXPECT_EQ(global_event_source, 1);
  EXPECT_EQ(dialogue_window->first_button, nullptr);
  close_window(dialogue_window);
  icons_archive.release_scope();
  global_event_source = 0;
  npc_topics[91].text = saved;
}

// An event that sends the party to another map from a house's menu: the house steps back to its
// top, closes and is left, with the view redrawn; a request while no house is open does nothing.
TEST_F(HouseEntryTest, AMapChangeFromInsideLeavesTheHouse) {
  register_house_screens();
  party.game_time = 3 * 24 * kHour + 12 * kHour;
  ASSERT_TRUE(enter_house(kShop));
  house_request = {HOUSE_REQUEST_OPEN, kShop};
  open_requested_house_window();
  ASSERT_TRUE(dialogue_window && dialogue_window->in_use());
  select_house_person(0);
  // Cleared after the window is open, so that a set flag can only come from the leave request.
  redraw_all = false;
  house_request = {HOUSE_REQUEST_LEAVE_FOR_MAP_CHANGE, kShop};
  open_requested_house_window();
  EXPECT_FALSE(house_state.in_house);
  EXPECT_EQ(dialogue_window, nullptr);
  EXPECT_EQ(house_window, nullptr);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_TRUE(redraw_all);
  EXPECT_EQ(house_request.kind, HOUSE_REQUEST_NONE);
  // The same request again, now with no house open: the flag staying false shows that it was
  // ignored.
  redraw_all = false;
  house_request = {HOUSE_REQUEST_LEAVE_FOR_MAP_CHANGE, kShop};
  open_requested_house_window();
  EXPECT_FALSE(redraw_all);
}

}  // namespace
