// The rules of a new game and of party creation: the reset of the party record, the statistic
// steps and their costs by race, the points left, the skills a member shows, and what a made party
// receives when the creation screen is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/display/PixelFormat.h"
#include "engine/system/Timer.h"
#include "party/CreationRules.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/PartyTime.h"
#include "party/character_fixture.h"

namespace {

using character_test::CharacterTest;
using tables_test::text_of;

constexpr int kStrength = 0, kEndurance = 3, kLuck = 6;  // attribute order
constexpr int kHumanFace = 0, kElfFace = 8;

class CreationRulesTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    npc_table.load_names(text_of({"h", "Akim\tAnna", "Boris\tBela", "Vadim\tVera"}));
  }
  void TearDown() override {
    npc_table.free();
    CharacterTest::TearDown();
  }

  // Every member at its race's defaults (faces given), so that 50 points are left.
  static void defaults(int face0, int face1 = kHumanFace, int face2 = kHumanFace, int face3 = kHumanFace) {
    const int faces[4] = {face0, face1, face2, face3};
    for (int m = 0; m < 4; ++m) {
      party.players[m].face = int8_t(faces[m]);
      party.players[m].set_race_default_stats();
    }
  }
  static int16_t& base(Player& p, int statistic) { return p.stats[stat_slot_of(statistic)].base; }
};

TEST_F(CreationRulesTest, StatisticStepsAndCostsFollowTheRace) {
  defaults(kElfFace);
  Player& elf = party.players[0];
  ASSERT_EQ(base(elf, kStrength), 7);
  ASSERT_EQ(party_creation_points_left(), kCreationPoints);
  // At the default the step is B (1) and the cost A (2).
  elf.raise_stat(kStrength);
  EXPECT_EQ(base(elf, kStrength), 8);
  EXPECT_EQ(party_creation_points_left(), kCreationPoints - 2);
  // Back down from 8 is one step; from 7 below the default the step is A (2) and gives 1 back.
  elf.lower_stat(kStrength);
  elf.lower_stat(kStrength);
  EXPECT_EQ(base(elf, kStrength), 5);
  EXPECT_EQ(party_creation_points_left(), kCreationPoints + 1);
  // 3 would be below default - 2.
  elf.lower_stat(kStrength);
  EXPECT_EQ(base(elf, kStrength), 5);
  // Below the default the step back up is A (2) and costs B (1).
  elf.raise_stat(kStrength);
  EXPECT_EQ(base(elf, kStrength), 7);
  EXPECT_EQ(party_creation_points_left(), kCreationPoints);

  // A human's strength stops at 9 (default 11 - 2), one point back a step.
  Player& human = party.players[1];
  for (int i = 0; i < 4; ++i) human.lower_stat(kStrength);
  EXPECT_EQ(base(human, kStrength), 9);
  EXPECT_EQ(party_creation_points_left(), kCreationPoints + 2);
}

TEST_F(CreationRulesTest, RaisingStopsAtTheMaximumAndAtThePointsLeft) {
  defaults(kHumanFace);
  Player& human = party.players[0];
  // The maximum 25 is reached and not passed.
  base(human, kStrength) = 24;
  human.raise_stat(kStrength);
  EXPECT_EQ(base(human, kStrength), 25);
  human.raise_stat(kStrength);
  EXPECT_EQ(base(human, kStrength), 25);

  // An elf's strength above its default costs 2: with 2 points left it rises, with 1 it does not.
  defaults(kElfFace);
  Player& elf = party.players[0];
  Player& spender = party.players[1];
  base(spender, kEndurance) = int16_t(9 + kCreationPoints - 2);  // 48 points spent
  ASSERT_EQ(party_creation_points_left(), 2);
  elf.raise_stat(kStrength);
  EXPECT_EQ(base(elf, kStrength), 8);
  EXPECT_EQ(party_creation_points_left(), 0);
  elf.lower_stat(kStrength);
  base(spender, kEndurance) += 1;
  ASSERT_EQ(party_creation_points_left(), 1);
  elf.raise_stat(kStrength);
  EXPECT_EQ(base(elf, kStrength), 7);
  // Spent beyond the budget the points are negative (the screen then says so).
  base(spender, kEndurance) += 2;
  EXPECT_EQ(party_creation_points_left(), -1);
}

TEST_F(CreationRulesTest, ThePremadePartySpendsEveryPointAndNothingMoreCanBeRaised) {
  party.create_default_party(false);
  ASSERT_EQ(party_creation_points_left(), 0);
  EXPECT_TRUE(party_creation_skills_done());
  for (Player& p : party.players)
    for (int s = 0; s < kStatCount; ++s) {
      const int before = base(p, s);
      p.raise_stat(s);
      EXPECT_EQ(base(p, s), before) << int(p.face) << " " << s;
    }
  // A member without its fourth skill is not done.
  party.players[2].skills[SKILL_ALCHEMY] = 0;
  EXPECT_FALSE(party_creation_skills_done());
}

TEST_F(CreationRulesTest, StatisticColoursCompareWithTheRaceDefault) {
  defaults(kHumanFace);
  Player& p = party.players[0];
  base(p, kLuck) = 8;
  EXPECT_EQ(p.get_stat_colour(kLuck), rgb_to_pixel16(255, 35, 0));
  base(p, kLuck) = 9;
  EXPECT_EQ(p.get_stat_colour(kLuck), rgb_to_pixel16(255, 255, 255));
  base(p, kLuck) = 10;
  EXPECT_EQ(p.get_stat_colour(kLuck), rgb_to_pixel16(0, 255, 0));
}

TEST_F(CreationRulesTest, CreationSkillsListStartingChosenAndOfferedSkills) {
  party.create_default_party(false);
  const Player& knight = party.players[0];  // starts with sword and leather; chose bow and mastery
  const struct {
    int n;
    Skill skill;
  } rows[] = {{-1, Skill(kNoCreationSkill)}, {0, SKILL_SWORD},  {1, SKILL_LEATHER},  {2, SKILL_BOW},
              {3, SKILL_WEAPON_MASTERY},    {4, SKILL_AXE},    {5, SKILL_SPEAR},    {12, SKILL_WEAPON_MASTERY},
              {13, Skill(kNoCreationSkill)}};
  for (const auto& r : rows) EXPECT_EQ(knight.get_creation_skill(r.n), r.skill) << r.n;
  // Dropping the bow moves weapon mastery up to the third place and leaves the fourth empty.
  party.players[0].skills[SKILL_BOW] = 0;
  EXPECT_EQ(knight.get_creation_skill(2), SKILL_WEAPON_MASTERY);
  EXPECT_EQ(knight.get_creation_skill(3), Skill(kNoCreationSkill));
}

TEST_F(CreationRulesTest, ANewGameStartsAtNineOnTheFirstDayWithThePristinePeople) {
  party.game_time = 5 * kTicksPerDay;
  party.gold = 12345;
  party.players[0].items[0].id = 1;
  npc_table.pristine[5].house = 7;
  npc_table.pristine[3].flags = 0;
  game_npcs[5].house = 99;
  game_timer.paused = 0;
  party.reset_for_new_game();

  const GameDate d = GameDate::from_ticks(party.game_time);
  EXPECT_EQ(d.hour, 9);
  EXPECT_EQ(d.minute, 0);
  EXPECT_EQ(d.day, 0);  // the first day of the month
  EXPECT_EQ(d.month, 0);
  EXPECT_EQ(d.year, 1168);
  EXPECT_EQ(int64_t{party.last_regeneration_time}, int64_t{party.game_time});
  EXPECT_EQ(party.gold, 200);
  EXPECT_EQ(party.food, 7);
  EXPECT_EQ(party.eye_level_copy, 160);
  EXPECT_EQ(party.field_0708, 15);
  EXPECT_EQ(party.players[0].items[0].id, 0);
  EXPECT_NE(game_timer.paused, 0);
  EXPECT_EQ(active_player, 1);
  for (int bit = 1; bit <= 8; ++bit)
    EXPECT_EQ((party.quest_bits[0] >> (8 - bit)) & 1, bit <= 6 ? 1 : 0) << bit;
  EXPECT_EQ(game_npcs[5].house, 7);
  EXPECT_NE(game_npcs[3].flags & NPC_IN_PARTY, 0);
  const int classes[4] = {0, 4, 24, 32}, faces[4] = {17, 3, 14, 10}, names[4] = {509, 506, 508, 507};
  for (int m = 0; m < 4; ++m) {
    const Player& p = party.players[m];
    EXPECT_EQ(int(p.player_class), classes[m]);
    EXPECT_EQ(p.face, faces[m]);
    EXPECT_EQ(p.voice, faces[m]);
    EXPECT_EQ(std::string(p.name), game_text(names[m]));
    EXPECT_EQ(p.expression, 1);
    EXPECT_GE(p.expression_length, 128);
    EXPECT_LT(p.expression_length, 384);
  }
}

TEST_F(CreationRulesTest, ARandomNameOnlyWhileNoNameWasTyped) {
  Player& p = party.players[0];
  p.sex = 1;
  p.expression_time = 0;
  p.pick_random_name();
  const std::set<std::string> women = {"Anna", "Bela", "Vera"};
  EXPECT_TRUE(women.count(p.name)) << p.name;
  std::snprintf(p.name, sizeof p.name, "%s", "Typed");
  p.expression_time = 1;
  p.pick_random_name();
  EXPECT_STREQ(p.name, "Typed");
}

TEST_F(CreationRulesTest, LeavingCreationGivesBooksWeaponsARingAndFullPoints) {
  party.create_default_party(false);
  Player& knight = party.players[0];
  knight.skills[SKILL_BOW] = 0;
  knight.skills[SKILL_SHIELD] = 1;
  Player& sorcerer = party.players[3];
  std::fill(std::begin(sorcerer.spells_known), std::end(sorcerer.spells_known), 0);
  sorcerer.spell_book_page = 5;
  for (Player& p : party.players) p.hit_points = p.spell_points = 0;
  knight.base_resistances[5] = 0;
  knight.expression_time = 1;
  party.players[1].skills[SKILL_SWORD] = 1;
  finish_party_creation();

  const auto carried = [](const Player& p) {
    std::multiset<int> ids;
    for (const Item& item : p.items)
      if (item.id != 0) {
        EXPECT_NE(item.flags & ITEM_IDENTIFIED, 0u) << item.id;
        ids.insert(item.id);
      }
    return ids;
  };
  const auto rings = [](const Player& p) {
    int n = 0;
    for (const Item& item : p.items)
      if (item.id != 0 && item_table.kind(item.id).equip_kind == EQUIP_KIND_RING) ++n;
    return n;
  };
  // The knight: sword, leather, shield and nothing for weapon mastery; a ring.
  const std::multiset<int> knight_items = carried(knight);
  EXPECT_EQ(knight_items.count(1), 1u);
  EXPECT_EQ(knight_items.count(84), 1u);
  EXPECT_EQ(knight_items.count(66), 1u);
  EXPECT_EQ(knight_items.count(47), 0u);
  EXPECT_EQ(rings(knight), 1);
  EXPECT_EQ(knight_items.size(), 4u);
  // Sword, shield and leather are worn, the ring is carried.
  const auto worn = [&](int slot) { return knight.equipped_item(slot) ? knight.equipped_item(slot)->id : 0; };
  EXPECT_EQ(worn(EQUIP_MAIN_HAND), 1);
  EXPECT_EQ(worn(EQUIP_OFF_HAND), 84);
  EXPECT_EQ(worn(EQUIP_ARMOR), 66);
  // A second weapon finds the hand taken: the thief's dagger goes into the pack after the sword.
  const Player& thief = party.players[1];
  EXPECT_EQ(thief.equipped_item(EQUIP_MAIN_HAND) ? thief.equipped_item(EQUIP_MAIN_HAND)->id : 0, 1);
  EXPECT_EQ(carried(thief).count(15), 1u);
  EXPECT_EQ(knight.base_resistances[5], 10);
  EXPECT_EQ(knight.expression_time, 0);
  // The sorcerer: the fire and air books with both first spells, the fire page.
  const std::multiset<int> sorcerer_items = carried(sorcerer);
  EXPECT_EQ(sorcerer_items.count(401), 1u);
  EXPECT_EQ(sorcerer_items.count(412), 1u);
  EXPECT_EQ(sorcerer.spells_known[0], 1);
  EXPECT_EQ(sorcerer.spells_known[11], 1);
  EXPECT_EQ(sorcerer.spell_book_page, 0);
  EXPECT_EQ(rings(sorcerer), 1);
  // The cleric's alchemy brings nothing; its body magic the book 467.
  EXPECT_EQ(carried(party.players[2]).count(467), 1u);
  for (const Player& p : party.players) {
    EXPECT_EQ(p.hit_points, p.get_max_health());
    EXPECT_EQ(p.spell_points, p.get_max_magic());
  }
  // The party's permutation holds each of 0-31 once.
  std::set<int> values(std::begin(party.permutation), std::end(party.permutation));
  EXPECT_EQ(values.size(), 32u);
  EXPECT_EQ(*values.rbegin(), 31);
}

}  // namespace
