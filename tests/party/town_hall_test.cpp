// The town hall's rules (the monthly bounty, its draw and reward, the fine) and the transport
// houses' fare and journey length.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/TownHall.h"
#include "party/Transport.h"
#include "party/npc_party_state.h"
#include "party/tables_fixture.h"
#include "plat/random.h"

namespace {

// The party and the monster table are global, so the fixture empties what the bounty rules read
// and puts the table's names and count back afterwards. Each test then adds the few monster rows
// it needs.
class TownHallTest : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    party.init_static();
    for (int k = 0; k < Party::kTownHalls; ++k) {
      // A change time of 0 lies in the past for every later visit, so the first visit to a hall
      // draws a new bounty.
      party.bounty_change_time[k] = 0;
      party.bounty_monster[k] = party.bounty_killed[k] = 0;
    }
    party.event_counters[3] = 0;
    for (Player& p : party.players) std::fill(std::begin(p.award_bits), std::end(p.award_bits), 0);
    // The bounty is drawn at random; a fixed seed makes each run draw the same way.
    plat::crt_srand(7);
    saved_count_ = monster_stats.count;
    for (int m = 0; m < MonsterStats::kRows; ++m) saved_names_[m] = monster_stats.names[m];
    // A row without a name cannot be drawn, so clearing the names empties the table. Only the
    // pointers are saved and restored, not the texts.
    for (int m = 0; m < MonsterStats::kRows; ++m) monster_stats.names[m] = nullptr;
    monster_stats.count = 0;
    npc_test::clear_npc_party_state();
  }
  void TearDown() override {
    for (int m = 0; m < MonsterStats::kRows; ++m) monster_stats.names[m] = saved_names_[m];
    monster_stats.count = saved_count_;
    npc_test::clear_npc_party_state();
    party.init_static();
    TablesTest::TearDown();
  }
  // Only these monster rows exist in the table (each of the given level).
  void monsters(std::initializer_list<int> ids, int level) {
    for (int m : ids) {
      monster_stats.names[m] = "beast";
      monster_stats.infos[m].level = uint8_t(level);
      // The count only grows, so rows from an earlier call in the same test stay available beside
      // the new ones.
      if (m + 1 > monster_stats.count) monster_stats.count = m + 1;
    }
  }
  const char* saved_names_[MonsterStats::kRows] = {};
  int32_t saved_count_ = 0;
};

TEST_F(TownHallTest, TheNextChangeIsTheStartOfTheNextMonthInDoubleFromTheSingleConstant) {
  EXPECT_EQ(bounty_change_time_after(1168, 0), 10321920);
  // Months count from 0, so month 11 ends after twelve months. Twelve times 10321920 is 123863040;
  // the 6 extra ticks come from the constant's single precision, and the next line, thirteen
  // months, carries the same 6.
  EXPECT_EQ(bounty_change_time_after(1168, 11), 123863046);  // not 12 x 10321920
  EXPECT_EQ(bounty_change_time_after(1169, 0), 134184966);
}

TEST_F(TownHallTest, EachHallLeavesItsOwnRangesOutAndTheClerkUsesOneList) {
  struct Case {
    int hall, monster;
    bool topic, excluded;
  };
  // Both ends of a range are left out: hall 102 bars 43 and 45 but allows 42 and 46. With topic
  // set the hall's own ranges do not count, so 43 passes for hall 102 while 252 is barred for hall
  // 104.
  const Case cases[] = {
      {102, 42, false, false}, {102, 43, false, true},  {102, 45, false, true},   {102, 46, false, false},
      {102, 255, false, true}, {102, 256, false, false}, {103, 4, false, true},   {104, 4, false, false},
      {106, 258, false, true}, {105, 193, false, true},  {102, 193, false, false}, {102, 43, true, false},
      {104, 252, true, true},  {104, 253, true, false},  {107, 1, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bounty_excluded(c.hall, c.monster, c.topic), c.excluded) << c.hall << " " << c.monster << " " << c.topic;
}

TEST_F(TownHallTest, TheBountyChangesAtTheFirstVisitAfterTheMonthsEndAndIsPaidOnce) {
  monsters({10}, 7);  // the only row the table has: the draw cannot miss it
  party.game_time = 3 * kTicksPerDay;
  int monster = 0;
  EXPECT_EQ(refresh_bounty(102, false, &monster), kBountyOpenText);
  EXPECT_EQ(monster, 10);
  EXPECT_EQ(party.bounty_monster[0], 10);
  EXPECT_EQ(int64_t(party.bounty_change_time[0]), bounty_change_time_after(1168, 0));

  party.bounty_killed[0] = 1;
  party.gold = 0;
  EXPECT_EQ(refresh_bounty(102, false, &monster), kBountyPaidText);
  // The reward is 100 gold for each monster level, here 7 x 100. The same sum is added to event
  // counter 3.
  EXPECT_EQ(party.gold, 700);  // found gold, and no follower takes a share
  EXPECT_EQ(party.event_counters[3], 700);
  for (const Player& p : party.players) EXPECT_TRUE(test_bit(p.award_bits, 86));
  // Payment clears both the monster and the killed flag, which is what stops a second visit from
  // paying again.
  EXPECT_EQ(party.bounty_monster[0], 0);
  EXPECT_EQ(party.bounty_killed[0], 0);

  // Later in the same month: nothing to hunt.
  party.game_time = 20 * kTicksPerDay;
  // Day 20 is still before the stored change time, 28 days in, so no new monster is drawn.
  EXPECT_EQ(refresh_bounty(102, false, &monster), kBountyNoneText);
  EXPECT_EQ(party.gold, 700);
  // The month's end has passed: a new bounty, and the killed flag of the old month forgotten.
  party.bounty_killed[0] = 1;
  party.game_time = bounty_change_time_after(1168, 0) + 1;
  EXPECT_EQ(refresh_bounty(102, false, &monster), kBountyOpenText);
  EXPECT_EQ(monster, 10);
  EXPECT_EQ(int64_t(party.bounty_change_time[0]), bounty_change_time_after(1168, 1));
}

TEST_F(TownHallTest, ATableWithoutAnEligibleMonsterEndsTheDrawWithNoBounty) {
  monsters({43, 44, 45, 240}, 5);  // all left out by hall 102
  party.game_time = kTicksPerDay;
  // Starting from -1 shows that the call writes 0 itself when there is no bounty.
  int monster = -1;
  EXPECT_EQ(refresh_bounty(102, false, &monster), kBountyNoneText);
  EXPECT_EQ(monster, 0);
  // The same rows serve hall 104 (its list lets 240's neighbours out, not 43-45).
  EXPECT_EQ(refresh_bounty(104, false, &monster), kBountyNoneText);
  monsters({200}, 3);
  // Hall 103 has not been visited yet, so its own change time is still 0 and it draws now,
  // whatever halls 102 and 104 have stored.
  EXPECT_EQ(refresh_bounty(103, false, &monster), kBountyOpenText);
  EXPECT_EQ(monster, 200);
  EXPECT_EQ(refresh_bounty(101, false, &monster), 0);
}

TEST_F(TownHallTest, PayingTheFineCutsTheAmountToTheGoldAndTheFine) {
  struct Case {
    int64_t typed;
    int32_t gold, fine;
    int32_t paid;
    bool over_gold;
  };
  // The amount is cut to the gold first, which sets the flag, and then to the fine. Typing
  // 9999999999 with 5000000 gold and a fine of 4000000 sets the flag and pays 4000000; 80 against
  // 100 gold and a fine of 50 pays 50 without it. Negative amounts pay nothing.
  const Case cases[] = {
      {0, 100, 50, 0, false},           {-5, 100, 50, 0, false},    {30, 100, 50, 30, false},
      {80, 100, 50, 50, false},         {150, 100, 500, 100, true}, {9999999999LL, 1000, 4000000, 1000, true},
      {9999999999LL, 5000000, 4000000, 4000000, true}, {4500000, 5000000, 4000000, 4000000, false},
  };
  for (const Case& c : cases) {
    party.gold = c.gold;
    party.fine = c.fine;
    bool over = false;
    EXPECT_EQ(pay_fine(c.typed, &over), c.paid) << c.typed;
    EXPECT_EQ(over, c.over_gold) << c.typed;
    EXPECT_EQ(party.gold, c.gold - c.paid);
    EXPECT_EQ(party.fine, c.fine - c.paid);
  }
}

TEST_F(TownHallTest, TheFareFallsWithTradeButNotBelowAThird) {
  EXPECT_EQ(journey_price(27, 1.0f, 0), 25);
  EXPECT_EQ(journey_price(28, 1.0f, 0), 50);
  // Fractions are dropped after the discount: 50 x 2.5 is 125, and 90 % of that is 112.5, charged
  // as 112.
  EXPECT_EQ(journey_price(28, 2.5f, 10), 112);  // b 125, 90 % of it
  EXPECT_EQ(journey_price(27, 3.0f, 80), 25);   // 15 would be below 75 / 3
  EXPECT_EQ(journey_price(27, 1.9f, 0), 47);    // trunc(47.5)
}

TEST_F(TownHallTest, FollowersShortenTheJourneyToAtLeastADay) {
  struct Case {
    std::vector<int> followers;
    int days, house, expected;
  };
  // What a follower saves depends on the house: profession 8 cuts 5 days to 3 at house 66 but
  // nothing at 62. Savings add up, as 35 and 44 together turn 6 days into 3, and the result stops
  // at one day.
  const Case cases[] = {
      {{}, 2, 66, 2},     {{8, 9}, 2, 66, 1},  {{8}, 5, 66, 3},  {{9, 44}, 7, 66, 3}, {{45}, 4, 63, 2},
      {{8}, 4, 62, 4},    {{35}, 4, 62, 2},    {{35}, 4, 63, 4}, {{44}, 1, 54, 1},    {{35, 44}, 6, 54, 3},
  };
  for (const Case& c : cases) {
    // Followers of the previous case must go first, or their savings would be counted in this one
    // too.
    for (int k = 400; k < kNpcRecords; ++k) game_npcs[k] = NPCRecord();
    for (size_t i = 0; i < c.followers.size(); ++i) {
      game_npcs[400 + i].profession = c.followers[i];
      game_npcs[400 + i].flags = NPC_IN_PARTY;
    }
    EXPECT_EQ(journey_days(c.days, c.house), c.expected) << c.days << " " << c.house;
  }
}

}  // namespace
