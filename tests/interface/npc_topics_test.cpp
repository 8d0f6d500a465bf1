// The people's topics (hiring and dismissing followers, lessons, guild membership, the lost-items
// desk, the followers' services) and the transport houses (today's routes, the journey).
#include <gtest/gtest.h>

#include "icons_fixture.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/display/Screen16.h"
#include "engine/system/Shell.h"
#include "interface/HouseScreen.h"
#include "interface/HouseTravel.h"
#include "interface/NpcTopics.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/NPCTable.h"
#include "party/PartyTime.h"
#include "party/character_fixture.h"
#include "datagen/npc_tables.h"
#include "plat/clock.h"
#include "world/OutdoorCamera.h"

namespace {

// Drives the hiring, teaching, guild, lost-items, service and transport functions directly, then
// checks the global state they change: the party, the NPC records, the house state and the trace.
// SetUp builds a small house with four residents and known prices and texts, and TearDown puts the
// shared tables back, because globals outlast a test. Lessons and guild membership take two calls
// in order: an event topic makes the offer and leaves its fee pending, then a second topic accepts
// it and takes the gold.
constexpr int kHouse = 300;  // a house with residents and no proprietor

class NpcTopicsTest : public character_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    // The icons archive with the item pictures and the NPC portraits (a hire collects the house's
    // residents again, portraits and all).
    std::vector<datagen::LodItem> icons = icons_test::item_pictures(false, false);
    for (const datagen::NamedTexture& t : datagen::make_npc_portraits())
      if (t.name == "npc002") icons.push_back(icons_test::texture_item(t));
    ASSERT_TRUE(icons_test::open_icons(dir_, icons));
    // The code under test reads time through this global pointer. It points into the fixture, so
    // TearDown must put the previous clock back before the fixture is destroyed.
    previous_clock_ = plat::set_clock(&clock_);
    reset_ui_windows();
    ui_action_queue.clear();
    house_screen = HouseScreen{};
    // Must come before the resident() calls below, which take the larger of the old count and n: a
    // stale count would survive them.
    house_state = HouseState{};
    // House records are stored from index 0 while house numbers start at 1, so house 300 is
    // houses[299].
    saved_house_ = houses[kHouse - 1];
    houses[kHouse - 1] = House{};
    // The house number travels in the window's last argument; the journey test opens its own pair
    // of windows to stand in house 66 instead.
    dialogue_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, kHouse);
    house_window = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
    ui_state = UI_HOUSE;
    active_player = 1;
    party.gold = 1000;
    party.food = 5;
    party.game_time = 10 * kTicksPerDay;
    for (int s = 0; s < Party::kHiredNpcs; ++s) party.clear_hired_npc(s);
    // Both professions are saved before being blanked. Only the cost is then filled in, so the
    // expected gold depends on 300 and 5000 and not on table data.
    saved_professions_ = {npc_table.professions[5], npc_table.professions[51]};
    npc_table.professions[5] = {};
    npc_table.professions[5].cost = 300;
    npc_table.professions[51] = {};
    npc_table.professions[51].cost = 5000;
    // The texts are saved in the order of this list and TearDown walks the same list with a
    // running index. A number added here must be added there at the same place, or texts return to
    // the wrong topics.
    for (int k : {123, 124, 125, 128, 132, 667, 668}) saved_texts_.push_back(npc_topics[k].text);
    npc_topics[123].text = "cannot act";
    npc_topics[124].text = "member";
    npc_topics[125].text = "no gold";
    npc_topics[128].text = "requirements";
    npc_topics[132].text = "learn first";
    npc_topics[667].text = "found %s";
    npc_topics[668].text = "nothing lost";
    for (int n = 1; n <= 4; ++n) resident(n, 5);
    choose(1);
  }
  void TearDown() override {
    int i = 0;
    for (int k : {123, 124, 125, 128, 132, 667, 668}) npc_topics[k].text = saved_texts_[i++];
    npc_table.professions[5] = saved_professions_[0];
    npc_table.professions[51] = saved_professions_[1];
    for (int n = 1; n <= 4; ++n) npc_table.game_names[n] = nullptr;
    for (int s = 0; s < Party::kHiredNpcs; ++s) party.clear_hired_npc(s);
    houses[kHouse - 1] = saved_house_;
    reset_ui_windows();
    dialogue_window = house_window = nullptr;
    house_screen = HouseScreen{};
    house_state = HouseState{};
    ui_action_queue.clear();
    ui_state = UI_TITLE;
    plat::set_clock(previous_clock_);
    CharacterTest::TearDown();
  }
  // Per-game record n lives in the house with the profession; it is the n-th resident.
  void resident(int n, int profession) {
    // Starts from a blank record, so calling this again for the same n also drops flags such as
    // NPC_IN_PARTY and any topics set earlier.
    game_npcs[n] = NPCRecord();
    game_npcs[n].house = kHouse;
    game_npcs[n].profession = profession;
    game_npcs[n].joins = 1;
    // Matches "npc002", the one portrait that SetUp adds to the icons archive.
    game_npcs[n].portrait = 2;
    npc_table.game_names[n] = kNames[n - 1];
    house_state.residents[n] = &game_npcs[n];
    // Keeps the highest n seen, so replacing resident 1 in a full house leaves the count at 4.
    house_state.resident_count = std::max(house_state.resident_count, n);
    house_state.portrait_count = house_state.resident_count;
  }
  void choose(int n) { house_state.selected_portrait = n; }
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const std::string& t : trace)
      if (t.rfind("status ", 0) == 0) out.push_back(t);
    return out;
  }
  static constexpr const char* kNames[4] = {"Ива", "Олег", "Сава", "Петр"};
  plat::VirtualClock clock_;
  plat::Clock* previous_clock_ = nullptr;
  House saved_house_;
  std::array<NPCProfession, 2> saved_professions_;
  std::vector<const char*> saved_texts_;
};

TEST_F(NpcTopicsTest, AThirdHireIsRefusedAndDismissingTheFirstFreesItsSlotForTheNext) {
  choose(1);
  handle_npc_topic(TOPIC_HIRE);
  choose(1);  // the hired resident left the list: the next one moved up
  ASSERT_EQ(chosen_resident(), &game_npcs[2]);
  handle_npc_topic(TOPIC_HIRE);
  EXPECT_STREQ(hired_npc_names[0], kNames[0]);
  EXPECT_STREQ(hired_npc_names[1], kNames[1]);
  // Two hires at 300 leave 400, enough for a third. The refusal below therefore comes from both
  // follower slots being taken, not from a lack of gold.
  EXPECT_EQ(party.gold, 1000 - 2 * 300);
  EXPECT_TRUE(game_npcs[1].flags & NPC_IN_PARTY);
  EXPECT_EQ(party.hired_npcs[1].profession, 5);

  choose(1);
  ASSERT_EQ(chosen_resident(), &game_npcs[3]);
  // Drops the lines of the two successful hires, so the single status counted below belongs to the
  // refusal.
  trace.clear();
  handle_npc_topic(TOPIC_HIRE);
  EXPECT_EQ(party.gold, 400);
  EXPECT_FALSE(game_npcs[3].flags & NPC_IN_PARTY);
  ASSERT_EQ(statuses().size(), 1u);
  EXPECT_EQ(statuses()[0], std::string("status ") + game_text(533) + " 2");

  dismiss_follower(kNames[0]);
  EXPECT_EQ(hired_npc_names[0], nullptr);
  EXPECT_FALSE(game_npcs[1].flags & NPC_IN_PARTY);
  EXPECT_STREQ(hired_npc_names[1], kNames[1]);
  choose(1);
  handle_npc_topic(TOPIC_HIRE);
  // The new follower takes the freed slot 0, while the second follower stays in slot 1 and is not
  // moved down.
  EXPECT_STREQ(hired_npc_names[0], kNames[2]);
}

TEST_F(NpcTopicsTest, TooLittleGoldKeepsTheResidentAndProfession51JoinsFree) {
  // One coin short of the cost of 300, which pins the comparison at its edge.
  party.gold = 299;
  handle_npc_topic(TOPIC_HIRE);
  EXPECT_EQ(hired_npc_names[0], nullptr);
  EXPECT_EQ(party.gold, 299);
  EXPECT_EQ(house_state.topic_state, TOPIC_JOIN);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "reaction 1 38"), trace.end());

  // Replaces the first resident with one whose listed cost is 5000. Joining with no gold at all
  // shows that this cost is not charged.
  resident(1, 51);
  party.gold = 0;
  handle_npc_topic(TOPIC_HIRE);
  EXPECT_STREQ(hired_npc_names[0], kNames[0]);
  EXPECT_EQ(party.gold, 0);
}

TEST_F(NpcTopicsTest, FollowersSurviveSavingAndLoadingWithTheirNames) {
  handle_npc_topic(TOPIC_HIRE);
  std::vector<uint8_t> bytes(Party::kSize);
  party.write_to(std::span<uint8_t, Party::kSize>(bytes.data(), Party::kSize));
  // Empties the slot and its name first, so the name checked after loading can only come from
  // read_from.
  party.clear_hired_npc(0);
  ASSERT_EQ(hired_npc_names[0], nullptr);
  ASSERT_TRUE(party.read_from(bytes));
  EXPECT_STREQ(hired_npc_names[0], kNames[0]);
  EXPECT_EQ(hired_npc_names[1], nullptr);
  EXPECT_EQ(party.hired_npcs[0].profession, 5);
}

TEST_F(NpcTopicsTest, TeachingOffersByLevelMasteryAndGold) {
  Player& p = party.players[0];
  // Teaching events are numbered 200 + 3 * skill + step, with step 0 for expert and 1 for master.
  // Dividing (event - 200) by 3 drops the step and gives the skill back for both.
  const int blaster_expert = 200 + 3 * SKILL_BLASTER;
  const int sword_expert = 200 + 3 * SKILL_SWORD;
  const int sword_master = sword_expert + 1;
  struct Case {
    int event;
    // The skill word holds the level with the mastery flag added by OR: 7 | SKILL_EXPERT is level
    // 7 at expert.
    uint16_t word;
    int32_t gold;
    const char* text;  // null: the offer
    // A fee of -1 marks a refusal and is not compared; -2 marks the row that expects text 129.
    int32_t fee;
  };
  const Case cases[] = {
      {blaster_expert, 4, 0, nullptr, 0},                  // free, offered without gold
      {blaster_expert, 3, 0, "requirements", -1},
      {sword_expert, 3, 5000, "requirements", -1},          // level 3 is one short
      {sword_expert, 4, 5000, nullptr, 2000},
      {sword_expert, 4, 1999, "no gold", -1},
      {sword_expert, 0, 5000, "learn first", -1},
      {sword_expert, 4 | SKILL_EXPERT, 5000, nullptr, -2},  // already expert: NPC text 129
      {sword_master, 7 | SKILL_EXPERT, 5000, nullptr, 5000},
      {sword_master, 6 | SKILL_EXPERT, 5000, "requirements", -1},
      {200 + 3 * SKILL_SHIELD, 4, 5000, nullptr, 1000},
      {200 + 3 * SKILL_ALCHEMY, 4, 5000, nullptr, 500},
  };
  npc_topics[129].text = "already expert";
  for (const Case& c : cases) {
    p.skills[(c.event - 200) / 3] = c.word;
    party.gold = c.gold;
    const std::string text = npc_teach_offer_text(c.event);
    // Tested first because this row also has a null text and would otherwise be checked as an
    // offer.
    if (c.fee == -2) {
      EXPECT_EQ(text, "already expert");
    } else if (c.text) {
      EXPECT_EQ(text, c.text) << c.event;
      // A refusal must also withdraw an earlier offer: the first row leaves this at 1 and the
      // second expects 0 again.
      EXPECT_EQ(house_screen.pending_offer_valid, 0);
    } else {
      EXPECT_EQ(house_screen.pending_offer_valid, 1) << c.event << " " << text;
      EXPECT_EQ(house_screen.pending_fee, c.fee) << c.event;
    }
    p.skills[(c.event - 200) / 3] = 0;
  }
  npc_topics[129].text = nullptr;
}

TEST_F(NpcTopicsTest, AcceptingALessonSetsTheMasteryAndAJoinOfferMakesEveryMemberAMember) {
  Player& p = party.players[0];
  p.skills[SKILL_SWORD] = 5;
  game_npcs[1].topics[0] = 200 + 3 * SKILL_SWORD;
  game_npcs[1].topics[1] = 404;  // the fire guild
  party.gold = 5000;
  handle_npc_topic(TOPIC_EVENT_FIRST);
  EXPECT_EQ(house_screen.house_dialog_state, -1);
  EXPECT_EQ(house_state.topic_state, 78);
  handle_npc_topic(TOPIC_LEARN);
  // The lesson adds the expert flag and leaves the level at 5; the fee of 2000 takes the gold from
  // 5000 to 3000.
  EXPECT_EQ(p.skills[SKILL_SWORD], 5 | SKILL_EXPERT);
  EXPECT_EQ(party.gold, 3000);
  handle_npc_topic(TOPIC_EVENT_FIRST + 1);
  EXPECT_EQ(house_state.topic_state, 81);
  EXPECT_EQ(house_screen.pending_fee, 50);
  handle_npc_topic(TOPIC_JOIN_GUILD);
  for (const Player& member : party.players) EXPECT_TRUE(test_bit(member.award_bits, 54));
  EXPECT_EQ(game_npcs[1].topics[1], 0);  // the offer is gone
  // The fee of 50 is taken once for the whole party, not once per member: 3000 - 50 = 2950.
  EXPECT_EQ(party.gold, 2950);
  // Already a member now.
  EXPECT_STREQ(npc_join_guild_offer_text(4), "member");
}

TEST_F(NpcTopicsTest, TheLostItemsDeskReturnsOneItemPerChoice) {
  set_bit(party.quest_bits, 212, true);
  set_bit(party.quest_bits, 213, true);
  // Goes through the first player but also counts the item on the pointer: 624 is found before
  // put_away stores it.
  auto carried = [](int id) { return party.players[0].compare_variable(17, id) != 0; };
  // The item comes on the pointer; the player puts it into a pack.
  int kept = 0;
  auto put_away = [&kept] {
    // Each item gets its own place after the inventory slots, and the pointer is then emptied for
    // the next one.
    party.players[2].items[Player::kInventorySlots + kept++] = party.cursor_item;
    party.cursor_item.reset();
  };
  npc_topic_lost_items();
  // Here the field holds the number of the returned item rather than a plain 1, and 0 when nothing
  // is left to return.
  EXPECT_EQ(house_screen.pending_offer_valid, 624);
  EXPECT_TRUE(carried(624));
  EXPECT_FALSE(carried(540));
  put_away();
  npc_topic_lost_items();
  EXPECT_EQ(house_screen.pending_offer_valid, 540);
  EXPECT_TRUE(carried(540));
  put_away();
  npc_topic_lost_items();
  EXPECT_EQ(house_screen.pending_offer_valid, 0);
  EXPECT_STREQ(house_screen.topic_text, "nothing lost");
}

TEST_F(NpcTopicsTest, ACookFeedsThePartyUpToFourteen) {
  struct Case {
    int profession, food, answer, after;
  };
  // Profession 33 adds 1 food and 34 adds 2, both capped at 14: 13 + 2 gives 14, 11 + 2 gives 13.
  // The answer is 1 only when the party already has 14 and nothing is added.
  const Case cases[] = {{33, 13, 0, 14}, {33, 14, 1, 14}, {34, 13, 0, 14}, {34, 11, 0, 13}, {34, 0, 0, 2}};
  for (const Case& c : cases) {
    party.food = c.food;
    EXPECT_EQ(perform_npc_service(c.profession), c.answer);
    EXPECT_EQ(party.food, c.after);
  }
}

TEST_F(NpcTopicsTest, TransportHouse54ListsItsRoutesByTheDayOfTheMonth) {
  // Slots 0, 1, 2, 3 hold routes 0, 1, 1, 34.
  const std::array<std::array<bool, 4>, 7> listed = {{
      {true, false, false, false},   // day 0
      {false, true, false, false},   // day 1: route 1 once
      {true, false, false, false},   {false, true, false, false}, {true, false, false, false},
      {false, true, false, false},   {false, false, false, true},  // day 6: route 34
  }};
  for (int day = 0; day < 7; ++day) {
    party.game_time = int64_t(day) * kTicksPerDay;
    // Slots 1 and 2 hold the same route, so on days 1, 3 and 5 only slot 1 is listed and slot 2
    // stays hidden as a repeat.
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(transport_slot_listed(54, slot), listed[day][slot]) << day;
  }
  // Route 18 (house 64, slot 2) runs on day 6 only with quest bit 64.
  party.game_time = 6 * kTicksPerDay;
  EXPECT_FALSE(transport_slot_listed(64, 2));
  set_bit(party.quest_bits, 64, true);
  EXPECT_TRUE(transport_slot_listed(64, 2));
}

TEST_F(NpcTopicsTest, ARefusedJourneyChargesNothingAndAJourneyOnTheSameMapMovesThePartyAndTheDays) {
  // SetUp's windows belong to house 300, so they are closed and reopened for house 66, whose
  // record is houses[65].
  reset_ui_windows();
  dialogue_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 66);
  house_window = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
  const House saved = houses[65];
  houses[65].type = 28;
  houses[65].val = 1.0f;
  const char* saved_file = map_stats.maps[13].file_name;
  // Naming the destination map like the current one makes this a journey within one map, which
  // moves the party at once and leaves loop_request at LOOP_NONE.
  map_stats.maps[13].file_name = "out13.odm";
  set_current_map_name("out13.odm");
  house_state.selected_portrait = 1;
  house_state.portrait_count = 1;

  party.game_time = 1 * kTicksPerDay;  // route 22 (slot 0) runs on days 0, 2, 4
  EXPECT_FALSE(travel_by_route_slot(0));
  EXPECT_EQ(party.gold, 1000);
  EXPECT_EQ(int64_t(party.game_time), 1 * kTicksPerDay);

  // One coin below the fare of 50, on a day when the route does run, so only the gold can cause
  // this refusal.
  party.gold = 49;
  party.game_time = 2 * kTicksPerDay;
  EXPECT_FALSE(travel_by_route_slot(0));
  EXPECT_EQ(party.gold, 49);

  party.gold = 1000;
  // Read just before the successful call, so the 2500 ms measured below are the journey's own wait
  // on the virtual clock.
  const uint64_t before_ms = clock_.now_us() / 1000;
  EXPECT_TRUE(travel_by_route_slot(0));
  EXPECT_EQ(party.gold, 950);
  EXPECT_EQ(party.x, -2183);
  EXPECT_EQ(party.y, -6941);
  EXPECT_EQ(party.z, 97);
  // Leaving on day 2 and travelling four days gives day 6.
  EXPECT_EQ(int64_t(party.game_time), 6 * kTicksPerDay);  // four days on the water
  EXPECT_EQ(clock_.now_us() / 1000 - before_ms, 2500u);
  EXPECT_EQ(loop_request, LOOP_NONE);
  map_stats.maps[13].file_name = saved_file;
  houses[65] = saved;
}

}  // namespace
