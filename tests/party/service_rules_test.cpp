// The service houses' rules: the built-in tables, experience and training, the tavern's prices,
// the temple (who needs healing, its price, healing with the zombie rule, donations and blessings),
// the bank and the guilds' book draws.
#include <gtest/gtest.h>

#include <set>

#include "party/Events.h"
#include "party/PartyTime.h"
#include "party/ServiceRules.h"
#include "party/character_fixture.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

// Checks the money and healing rules of training halls, taverns, temples, banks and guilds by
// calling the rule functions directly and comparing results with worked-out numbers. Table and
// price formulas run as plain tests, while rules that read or change the party run on this
// fixture, which starts from plain members. Those tests share the global party and the outdoor
// map's standing, so SetUp selects the outdoor map with standing 0 and TearDown unselects it.
// Several tests carry state from one step to the next, so the order of their calls matters.
class ServiceRulesTest : public character_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    map_kind = MAP_KIND_OUTDOOR;
    outdoor_map.state_header.standing = 0;
    for (Player& p : party.players) make_plain(p);
  }
  void TearDown() override {
    map_kind = MAP_KIND_NONE;
    CharacterTest::TearDown();
  }
};

// Game time runs at 256 ticks a minute, so a day is 368640 ticks. The 64-bit type keeps products
// such as 1003 days from overflowing 32 bits.
constexpr int64_t kDay = 24 * 60 * 256;

TEST(ServiceTables, GuildsAndTrainingGroundsByHouse) {
  struct {
    int house, bit, books;
  } guilds[] = {{138, 0, 0},   {139, 54, 4},  {142, 54, 11}, {143, 52, 4},  {147, 55, 4},  {151, 53, 4},
                {155, 58, 4},  {159, 57, 4},  {163, 56, 4},  {166, 56, 11}, {167, 59, 7},  {168, 59, 11},
                {169, 60, 7},  {170, 60, 11}, {171, 0, 0}};
  // Houses 138 and 171 lie just outside the guild range and must give 0 for both lookups, which
  // pins the edges at 139 and 170.
  for (const auto& g : guilds) {
    EXPECT_EQ(guild_award_bit(g.house), g.bit) << g.house;
    EXPECT_EQ(guild_book_count(g.house), g.books) << g.house;
  }
  EXPECT_EQ(guild_book_count(140), 7);
  EXPECT_EQ(guild_book_count(141), 10);
  // The entry for a house is at house - 88, so house 90 has cap 15 and house 95 has 65535. The
  // zeros at both ends are for 88 and 99, which train nobody.
  const int caps[] = {0, 5, 15, 25, 25, 200, 200, 65535, 50, 50, 100, 0};
  for (int house = 88; house <= 99; ++house) EXPECT_EQ(training_level_cap(house), caps[house - 88]) << house;
}

TEST(ServiceTables, ExperienceForLevelAndTheTavernsPrices) {
  // The totals are 1000 times the sum of the levels: level 9 gives 1000 * (9 * 10 / 2) = 45000.
  EXPECT_EQ(experience_for_level(1), 1000);
  EXPECT_EQ(experience_for_level(2), 3000);
  EXPECT_EQ(experience_for_level(9), 45000);
  EXPECT_EQ(experience_for_level(200), 20100000);
  // With no trade skill; single-precision constants make whole hundreds come out one lower.
  struct {
    float val;
    int room, food;
  } taverns[] = {{6, 3, 2}, {20, 40, 79}, {60, 360, 2159}, {1, 1, 1}};
  // The rows fit val squared over 10 for a room and val cubed over 100 for food, cut to whole gold
  // and at least 1. For val 20 that is 40 and nearly 80, which truncates to 79.
  for (const auto& t : taverns) {
    EXPECT_EQ(tavern_room_price(t.val, 0), t.room) << t.val;
    EXPECT_EQ(tavern_food_price(t.val, 0), t.food) << t.val;
  }
  // A trade value lowers the price, never below a third.
  EXPECT_EQ(tavern_room_price(20, 50), 20);
  // Ninety percent off 40 would leave 4, but the floor of a third holds it at 40 / 3, cut to 13.
  EXPECT_EQ(tavern_room_price(20, 90), 13);
  EXPECT_EQ(skill_lesson_price(2.0f, 0), 1000);
  EXPECT_EQ(skill_lesson_price(2.0f, 10), 900);
  // Both calls use the same house value, so the higher price comes from the first argument: 18
  // costs 250 per unit of value and 17 costs 100.
  EXPECT_EQ(mercenary_lesson_price(18, 2.0f, 0), 500);
  EXPECT_EQ(mercenary_lesson_price(17, 2.0f, 0), 200);
  // Tier (class mod 4) + 1 with 4 counting as 3: a knight 1, a first promotion 2, both second ones 3.
  EXPECT_EQ(training_price(5, 10.0f, 0, 0), 50);
  EXPECT_EQ(training_price(5, 10.0f, 1, 0), 100);
  EXPECT_EQ(training_price(5, 10.0f, 2, 0), 150);
  EXPECT_EQ(training_price(5, 10.0f, 3, 0), 150);
}

TEST_F(ServiceRulesTest, TrainingRaisesTheLevelWithSkillPointsByTheNewLevel) {
  Player& p = party.players[0];
  struct {
    int from, points;
  } cases[] = {{1, 5}, {8, 5}, {9, 6}, {19, 7}};
  // The award is 5 plus a tenth of the level just reached, rounded down: 8 to 9 gives 5, 9 to 10
  // gives 6. Skill points start at 2 to show that the award is added, and hit points at 1 to show
  // that training refills them.
  for (const auto& c : cases) {
    p.level = static_cast<int16_t>(c.from);
    p.skill_points = 2;
    p.hit_points = 1;
    EXPECT_EQ(train_level(p), c.points) << c.from;
    EXPECT_EQ(p.level, c.from + 1);
    EXPECT_EQ(p.skill_points, 2 + c.points);
    EXPECT_EQ(p.hit_points, p.get_max_health());
  }
}

TEST_F(ServiceRulesTest, ATrainingWeekEndsAtNineOrAtNineInTheEveningInTheTwoLateHouses) {
  party.game_time = 3 * kDay + (14 * 60 + 30) * 256;  // 14:30
  // From 14:30 it is 870 minutes to dawn at 5:00, then 240 to 9:00, then 10080 for the week.
  EXPECT_EQ(training_rest_minutes(90), 15 * 60 - 30 + 240 + 10080);
  for (int house : {90, 94, 95}) {
    // Adding the rest to the start time checks the clock reading itself: 9:00 for house 90, 21:00
    // for 94 and 95, all on day 11.
    const int64_t end = party.game_time + training_rest_minutes(house) * 256;
    const GameDate at = GameDate::from_ticks(end);
    EXPECT_EQ(at.hour, house == 90 ? 9 : 21) << house;
    EXPECT_EQ(at.minute, 0);
    EXPECT_EQ(end / kDay, 11) << house;  // the next dawn (day 4), then a week
  }
  party.game_time = 3 * kDay + 2 * 60 * 256;  // 2:00: dawn the same night
  EXPECT_EQ(GameDate::from_ticks(party.game_time + training_rest_minutes(90) * 256).hour, 9);
  // Dawn is still ahead on day 3 here, so the week ends on day 10 and not on day 11.
  EXPECT_EQ((party.game_time + training_rest_minutes(90) * 256) / kDay, 3 + 7);
}

TEST(ServiceTables, TheDayFigureOfAConditionRunsOneToSeven) {
  EXPECT_EQ(condition_day_figure(0), 1);
  EXPECT_EQ(condition_day_figure(kDay - 1), 1);
  EXPECT_EQ(condition_day_figure(kDay), 2);
  EXPECT_EQ(condition_day_figure(6 * kDay), 7);
  EXPECT_EQ(condition_day_figure(7 * kDay), 1);
  // The figure is the whole days modulo 7, plus 1. Day 1003 leaves 2, so the figure is 3.
  EXPECT_EQ(condition_day_figure(int64_t{1003} * kDay), 1003 % 7 + 1);
}

TEST_F(ServiceRulesTest, TheTemplePriceFollowsTheWorstConditionsDayFigure) {
  Player& p = party.players[0];
  struct {
    int condition;
    int64_t stamp;
    float val;
    int price;
  } cases[] = {
      {CONDITION_DEAD, 3 * kDay, 10, 4 * 5 * 10},
      {CONDITION_STONED, 0 * kDay + 1, 10, 1 * 5 * 10},
      {CONDITION_ERADICATED, 2 * kDay, 10, 3 * 10 * 10},
      {CONDITION_POISONED_LIGHT, 5 * kDay, 10, 6 * 10},
      {CONDITION_ZOMBIE, 5 * kDay, 10, 1 * 10},  // a zombie: the day figures of 0-13 (none: 1)
      {CONDITION_WEAK, 1, 0.1f, 1},              // trunc(0.1) is 0: at least 1
  };
  for (const auto& c : cases) {
    // Every slot is cleared first, because a condition left from the previous case could set the
    // price instead of the one under test.
    for (int k = 0; k < kConditionSlots; ++k) p.conditions[k] = 0;
    p.conditions[c.condition] = c.stamp;
    EXPECT_EQ(p.temple_heal_price(c.val), c.price) << c.condition;
  }
  // Any other condition takes the largest figure of conditions 0-13.
  for (int k = 0; k < kConditionSlots; ++k) p.conditions[k] = 0;
  p.conditions[CONDITION_CURSED] = 1 * kDay;
  p.conditions[CONDITION_ASLEEP] = 4 * kDay;
  // Cursed gives figure 2 and asleep gives 5. The larger figure counts, whichever condition it
  // belongs to, so the price is 5 * 3 = 15.
  EXPECT_EQ(p.temple_heal_price(3), 5 * 3);
}

TEST_F(ServiceRulesTest, AZombieIsHealthyOnlyInTheThreeZombieTemples) {
  Player& p = party.players[0];
  // Hit and spell points are filled first so that the zombie condition alone decides the answers
  // below.
  p.hit_points = p.get_max_health();
  p.spell_points = p.get_max_magic();
  EXPECT_FALSE(p.needs_temple_healing(79));
  p.conditions[CONDITION_ZOMBIE] = 5;
  for (int house : {78, 81, 82}) EXPECT_FALSE(p.needs_temple_healing(house)) << house;
  for (int house : {77, 79, 80, 83}) EXPECT_TRUE(p.needs_temple_healing(house)) << house;
  p.conditions[CONDITION_ZOMBIE] = 0;
  // A single missing hit point is enough to need healing, even with no condition set.
  p.hit_points -= 1;
  EXPECT_TRUE(p.needs_temple_healing(79));
}

TEST_F(ServiceRulesTest, HealingInAZombieTempleRaisesTheDeadAsZombies) {
  struct {
    int voice, face;
    int zombie;
  } cases[] = {{0, 2, 23}, {5, 6, 24}};  // a male voice, a female voice
  for (const auto& c : cases) {
    Player& p = party.players[0];
    make_plain(p);
    p.voice = c.voice;
    p.face = static_cast<int8_t>(c.face);
    party.game_time = 40 * kDay;
    p.conditions[CONDITION_DEAD] = 3 * kDay;
    p.conditions[CONDITION_POISONED_LIGHT] = kDay;
    // The result is true when healing changes the face and voice, as here and on the cure in house
    // 79. It is false when they stay, as for a zombie healed again or a living member.
    EXPECT_TRUE(temple_heal(p, 78));
    EXPECT_EQ(int64_t{p.conditions[CONDITION_DEAD]}, 0);
    EXPECT_EQ(int64_t{p.conditions[CONDITION_POISONED_LIGHT]}, 0);
    // The zombie condition is stamped with the present time, day 40, and does not inherit the day
    // 3 stamp of the death.
    EXPECT_EQ(int64_t{p.conditions[CONDITION_ZOMBIE]}, 40 * kDay);
    EXPECT_EQ(p.face, c.zombie);
    EXPECT_EQ(p.voice, c.zombie);
    // The old face and voice must be kept here, since the cure in another temple restores them
    // from these fields.
    EXPECT_EQ(p.face_before_zombie, c.face);
    EXPECT_EQ(p.voice_before_zombie, c.voice);
    EXPECT_EQ(p.hit_points, p.get_max_health());
    // Healed again there, the zombie stays one with its old time stamp.
    p.conditions[CONDITION_WEAK] = kDay;
    party.game_time = 50 * kDay;
    EXPECT_FALSE(temple_heal(p, 81));
    EXPECT_EQ(int64_t{p.conditions[CONDITION_ZOMBIE]}, 40 * kDay);
    EXPECT_EQ(int64_t{p.conditions[CONDITION_WEAK]}, 0);
    // Another temple gives the face and voice back.
    EXPECT_TRUE(temple_heal(p, 79));
    EXPECT_EQ(int64_t{p.conditions[CONDITION_ZOMBIE]}, 0);
    EXPECT_EQ(p.face, c.face);
    EXPECT_EQ(p.voice, c.voice);
  }
  // A living member healed in house 78 stays alive.
  Player& q = party.players[1];
  // House 78 makes zombies of the dead only, so a sleeper is simply cured there.
  q.conditions[CONDITION_ASLEEP] = kDay;
  EXPECT_FALSE(temple_heal(q, 78));
  EXPECT_EQ(int64_t{q.conditions[CONDITION_ZOMBIE]}, 0);
  EXPECT_EQ(int64_t{q.conditions[CONDITION_ASLEEP]}, 0);
}

TEST_F(ServiceRulesTest, DonationsImproveTheReputationDownToMinusFiveAndBlessBelowIt) {
  // A lower standing is a better reputation. Each donation takes off 1 and returns the new value,
  // until -5 is reached.
  outdoor_map.state_header.standing = 3;
  EXPECT_EQ(temple_donation_reputation(), 2);
  outdoor_map.state_header.standing = -3;
  EXPECT_EQ(temple_donation_reputation(), -4);
  EXPECT_EQ(temple_donation_reputation(), -5);
  EXPECT_EQ(temple_donation_reputation(), -5);
  outdoor_map.state_header.standing = -8;  // already better than a donation can make it: unchanged
  EXPECT_EQ(temple_donation_reputation(), -8);

  struct {
    int reputation;
    std::vector<int> spells;
  } cases[] = {{-4, {}},           {-5, {12}},          {-9, {12}},
               {-10, {12, 50}},    {-15, {12, 50, 75}}, {-20, {12, 50, 75, 86}},
               {-25, {12, 50, 75, 86, 85}}};
  for (const auto& c : cases) {
    // Five slots are enough because the longest list, at -25, has five spells. A further one is
    // added at each of -5, -10, -15, -20 and -25, and the count is returned.
    int spells[5];
    const int n = temple_blessings(c.reputation, spells);
    EXPECT_EQ(std::vector<int>(spells, spells + n), c.spells) << c.reputation;
  }
}

TEST_F(ServiceRulesTest, TheBankMovesAtMostWhatThereIs) {
  EXPECT_EQ(parse_amount_entry("9999999999"), 9999999999LL);
  EXPECT_EQ(parse_amount_entry(""), 0);
  // Leading zeros do not switch to octal, which would give 34.
  EXPECT_EQ(parse_amount_entry("0042"), 42);
  // An entry too large for 64 bits stops at the largest value instead of wrapping round.
  EXPECT_EQ(parse_amount_entry("99999999999999999999"), INT64_MAX);
  bool cut = false;
  party.gold = 500;
  party.bank_gold = 100;
  EXPECT_EQ(bank_deposit(9999999999LL, &cut), 500);  // past the gold: all of it
  EXPECT_TRUE(cut);
  EXPECT_EQ(party.gold, 0);
  EXPECT_EQ(party.bank_gold, 600);
  // The flag is still true from the deposit above, so this also shows that each call writes it
  // afresh.
  EXPECT_EQ(bank_deposit(0, &cut), 0);
  EXPECT_FALSE(cut);
  EXPECT_EQ(bank_withdraw(601, &cut), 600);  // past the balance: the balance
  EXPECT_TRUE(cut);
  EXPECT_EQ(party.gold, 600);
  EXPECT_EQ(party.bank_gold, 0);
  party.gold = 600;
  party.bank_gold = 400;
  EXPECT_EQ(bank_withdraw(400, &cut), 400);  // exactly the balance is not cut
  EXPECT_FALSE(cut);
  // The 32-bit range: the rest stays where it was.
  party.gold = 1000;
  party.bank_gold = INT32_MAX - 10;
  // The balance has room for 10 more, so 10 of the 100 move and 990 gold stays with the party.
  EXPECT_EQ(bank_deposit(100, &cut), 10);
  EXPECT_EQ(party.gold, 990);
  EXPECT_EQ(party.bank_gold, INT32_MAX);
  party.gold = INT32_MAX - 5;
  party.bank_gold = 50;
  // The limit holds for the party's gold too: it can take 5 more, and 45 stays in the bank.
  EXPECT_EQ(bank_withdraw(50, &cut), 5);
  EXPECT_EQ(party.bank_gold, 45);
}

TEST_F(ServiceRulesTest, GuildBooksAreDrawnFromTheGuildsSchools) {
  auto draws = [](int type, int count) {
    std::set<int> seen;
    // With 2000 draws from at most 22 books, missing one by chance is practically impossible, so
    // whole sets can be compared.
    for (int i = 0; i < 2000; ++i) seen.insert(draw_guild_book(type, count));
    return seen;
  };
  // Each school owns 11 consecutive ids starting at 400 + 11 * (type - 5), and the count limits
  // how far into them a draw goes.
  EXPECT_EQ(draws(5, 4), (std::set<int>{400, 401, 402, 403}));     // fire
  EXPECT_EQ(draws(6, 2), (std::set<int>{411, 412}));               // air
  EXPECT_EQ(draws(13, 1), (std::set<int>{488}));                   // dark
  EXPECT_EQ(draws(14, 1), (std::set<int>{400, 411, 422, 433}));    // the four elements
  EXPECT_EQ(draws(15, 1), (std::set<int>{444, 455, 466}));         // spirit, mind, body
  EXPECT_EQ(draws(4, 4), (std::set<int>{0}));                      // not a guild
  EXPECT_EQ(draws(5, 0), (std::set<int>{0}));
  // Light's last book waits for quest bit 239.
  const std::set<int> light = draws(16, 11);
  EXPECT_TRUE(light.count(486));
  EXPECT_FALSE(light.count(487));
  EXPECT_TRUE(light.count(488));
  EXPECT_TRUE(light.count(498));
  set_bit(party.quest_bits, 239, true);
  EXPECT_TRUE(draws(16, 11).count(487));
  EXPECT_TRUE(draws(12, 11).count(487));
}

}  // namespace
