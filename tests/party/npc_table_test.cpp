// The NPC table: its loaders on small tables and on the demo set, NPC lookups by id, the party's
// NPCs and reputation, street people, names, the dialogue placeholders, the shop prices and the
// transport routes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datagen/npc_tables.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "party/Events.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "party/ItemTable.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/TextPlaceholders.h"
#include "party/Transport.h"
#include "party/npc_party_state.h"
#include "party/tables_fixture.h"
#include "plat/random.h"

namespace {

using tables_test::cp;
using tables_test::text_of;

std::string str(const char* t) { return t ? t : "(null)"; }

class NpcTableTest : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    party.init_static();
    npc_test::clear_npc_party_state();
    plat::crt_srand(1);
  }
  void TearDown() override {
    npc_table.free();
    npc_test::clear_npc_party_state();
    placeholder_house_npc = nullptr;
    placeholder_house_npc_name = nullptr;
    talking_npc_id = 0;
    reset_placeholder_picks();
    party.init_static();
    for (const char*& t : global_text) t = nullptr;
    TablesTest::TearDown();
  }
  // The demo tables and game texts, loaded as the start-up does.
  void load_demo() {
    open_demo_events();
    load_global_text();
    map_stats.load();
    load_houses();
    npc_table.load();
  }
};

// ---- loaders ----

TEST_F(NpcTableTest, NpcDataReadsItsColumnsAndKeepsFieldsOfEmptyCells) {
  npc_table.load_npc_data(
      text_of({"заголовок", "Номер\tИмя", "1\tВелимир\t5\tx\tx\tx\t21\t7\t3\tyes\t500\t\t502\t0\t0\t9",
               // An empty portrait cell keeps 0 and the columns after it stay in place; "no" does
               // not join; an empty name stays empty.
               "2\t\t\t\t\t\t-1\t44\t4\tno", "3\tЛюбава\t205"}),
      text_of({"h", "1\tПервое\tВторое", "2\t\tПотом"}), text_of({"h", "0\t5", "1\t"}), text_of({"h", "0\tНовость", "1\t\"В кавычках\""}));
  const NPCRecord& a = npc_table.pristine[1];
  EXPECT_EQ(str(npc_table.pristine_names[1]), cp("Велимир"));
  EXPECT_EQ(a.portrait, 5);
  EXPECT_EQ(a.house, 21);
  EXPECT_EQ(a.profession, 7);
  EXPECT_EQ(a.greeting, 3);
  EXPECT_EQ(a.joins, 1);
  EXPECT_EQ(a.topics[0], 500);
  EXPECT_EQ(a.topics[1], 0);
  EXPECT_EQ(a.topics[2], 502);
  EXPECT_EQ(a.topics[5], 9);
  const NPCRecord& b = npc_table.pristine[2];
  EXPECT_EQ(npc_table.pristine_names[2], nullptr);
  EXPECT_EQ(b.portrait, 0);
  EXPECT_EQ(b.house, -1);
  EXPECT_EQ(b.profession, 44);
  EXPECT_EQ(b.joins, 0);
  EXPECT_EQ(npc_table.pristine[3].portrait, 205);
  EXPECT_EQ(npc_table.pristine[4].portrait, 0);  // a short file leaves the rest empty
  EXPECT_EQ(str(npc_table.greetings[1].later), cp("Второе"));
  EXPECT_EQ(npc_table.greetings[2].first, nullptr);
  EXPECT_EQ(str(npc_table.greetings[2].later), cp("Потом"));
  EXPECT_EQ(npc_table.pristine_group_news[0], 5);
  EXPECT_EQ(npc_table.pristine_group_news[1], 0);
  EXPECT_EQ(str(npc_table.news_texts[1]), cp("В кавычках"));
  // The per-game records and names come from the pristine ones.
  npc_table.reset_game_records();
  EXPECT_EQ(game_npcs[1].house, 21);
  EXPECT_EQ(str(npc_name(1)), cp("Велимир"));
  EXPECT_EQ(npc_group_news[0], 5);
}

TEST_F(NpcTableTest, TextTablesEndALineAtItsFirstEmptyCell) {
  npc_table.load_topics_and_distribution(text_of({"h", "1\tПервый", "2\t\tпосле пустой", "3\tТретий"}),
                                         text_of({"h", "1\tТема"}),
                                         text_of({"h", "h", "1\t5\t1", "2\t\t7", "3\t2\t0\t4"}));
  EXPECT_EQ(str(npc_text_entry(1)), cp("Первый"));
  EXPECT_EQ(npc_text_entry(2), nullptr);
  EXPECT_EQ(str(npc_text_entry(3)), cp("Третий"));
  EXPECT_EQ(npc_text_entry(0), nullptr);
  EXPECT_EQ(npc_text_entry(790), nullptr);
  EXPECT_EQ(str(npc_topic_title(1)), cp("Тема"));
  // Profession weights by map: the empty cell of profession 2 ends its line (its 7 is not read).
  EXPECT_EQ(npc_table.distribution[1].weights[1], 5);
  EXPECT_EQ(npc_table.distribution[1].weights[3], 2);
  EXPECT_EQ(npc_table.distribution[1].total, 7);
  EXPECT_EQ(npc_table.distribution[2].total, 1);
  EXPECT_EQ(npc_table.distribution[3].total, 4);
  EXPECT_EQ(npc_table.distribution[4].total, 0);
  EXPECT_EQ(npc_table.distribution[0].total, 580);  // map 0 weighs every profession 10

  load_autonote_texts(text_of({"h", "1\tЗелье\tpotion", "2\tСила\tStat", "3\tКамень\tobelisk", "4\tГадалка\tseer",
                               "5\tЧто-то\tother", "6\tУчитель\tteacher", "7\t\tpotion"}));
  const int expected[] = {-1, 0, 1, 2, 3, 4, 5, -1, -1};
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(autonote_category(k), expected[k]) << k;

  load_merchant_texts(text_of({"h", "0\tнет денег\tпродажа\tпочинка\tопознание", "1\tкупите"}));
  EXPECT_EQ(str(merchant_texts[MERCHANT_IDENTIFY][0]), cp("опознание"));
  EXPECT_EQ(str(merchant_texts[MERCHANT_BUY][1]), cp("купите"));
  EXPECT_EQ(merchant_texts[MERCHANT_SELL][1], nullptr);
}

TEST_F(NpcTableTest, ProfessionsSkipARowWithAnEmptyFirstCell) {
  npc_table.load_professions(text_of({"h", "h", "h", "h", "1\tКузнец\t300\tЧинить\tПольза\tНайм\tУход",
                                      "\t\t500\tне читается", "3\t\t\tДействие"}));
  EXPECT_EQ(npc_table.professions[1].cost, 300);
  EXPECT_EQ(str(npc_table.professions[1].action), cp("Чинить"));
  EXPECT_EQ(str(npc_table.professions[1].benefit), cp("Польза"));
  EXPECT_EQ(str(npc_table.professions[1].join), cp("Найм"));
  EXPECT_EQ(str(npc_table.professions[1].dismiss), cp("Уход"));
  EXPECT_EQ(npc_table.professions[2].cost, 0);
  EXPECT_EQ(npc_table.professions[2].action, nullptr);
  EXPECT_EQ(npc_table.professions[3].cost, 0);  // an empty cell keeps the field
  EXPECT_EQ(str(npc_table.professions[3].action), cp("Действие"));
}

TEST_F(NpcTableTest, NameListCountsEachSexUpToItsFirstEmptyCell) {
  npc_table.load_names(text_of({"h", "Аким\tАнна", "Борис\tБела", "Вадим\t", "Глеб\tГалина"}));
  EXPECT_EQ(npc_table.male_name_count, 4);
  EXPECT_EQ(npc_table.female_name_count, 2);
  for (int i = 0; i < 50; ++i) EXPECT_NE(std::string(pick_random_name(1)), "") << i;
}

TEST_F(NpcTableTest, AwardFormatsAreCheckedAtLoad) {
  // Awards 1, 85-91, 103 and 104 are completed with a number; other awards are texts.
  std::vector<std::string> rows = {"h"};
  for (int k = 1; k <= 104; ++k) rows.push_back(std::to_string(k) + "\tЗаслуга " + std::to_string(k) + "\t" + std::to_string(k));
  rows[1] = "1\tШтраф: %lu\t5";
  rows[2] = "2\tПросто текст со знаком %\t1";
  rows[85] = "85\tИмя %s\t0";
  rows[86] = "86\tДважды %d и %d\t0";
  rows[104] = "104\tПроиграно: %d\t0";
  load_award_texts(text_of(rows));
  EXPECT_EQ(str(award_text(1)), cp("Штраф: %u"));                 // the long length dropped
  EXPECT_EQ(str(award_text(2)), cp("Просто текст со знаком %"));  // not a format: as it is
  EXPECT_EQ(str(award_text(85)), cp("Имя %%s"));                  // shown as it stands
  EXPECT_EQ(str(award_text(86)), cp("Дважды %%d и %%d"));
  EXPECT_EQ(str(award_text(104)), cp("Проиграно: %d"));
  EXPECT_NE(error_log().find("award 85"), std::string::npos);
  EXPECT_EQ(award_texts[1].sort_value, 5);
  EXPECT_TRUE(award_has_text(104));
  EXPECT_FALSE(award_has_text(0));
  // Award 104 exists; 105 is past the table.
  load_award_texts(text_of({"h", "1\ta", "2\tb"}));
  EXPECT_FALSE(award_has_text(104));
  EXPECT_FALSE(award_has_text(105));
}

TEST_F(NpcTableTest, DemoTablesLoadWhole) {
  load_demo();
  EXPECT_EQ(npc_table.male_name_count, 540);
  EXPECT_EQ(npc_table.female_name_count, 300);
  EXPECT_EQ(str(npc_name(datagen::kDemoTavernNpc)), cp("Велимир"));
  EXPECT_EQ(game_npcs[datagen::kDemoTavernNpc].house, 21);
  EXPECT_EQ(game_npcs[datagen::kDemoWanderingNpc].house, -1);
  EXPECT_NE(npc_table.greetings[1].first, nullptr);
  EXPECT_NE(npc_table.greetings[1].later, nullptr);
  EXPECT_NE(npc_topic_title(500), nullptr);
  EXPECT_NE(npc_text_entry(56), nullptr);
  EXPECT_TRUE(award_has_text(104));
  for (int p = 1; p < kNpcProfessions; ++p) {
    EXPECT_GT(npc_table.professions[p].cost, 0) << p;
    EXPECT_NE(npc_table.professions[p].join, nullptr) << p;
  }
  for (int map = 0; map < kNpcDistributionMaps; ++map) EXPECT_GT(npc_table.distribution[map].total, 0) << map;
  // Names are sorted by their first letter, so each letter's names lie together.
  for (int sex : {0, 1}) {
    const int count = sex ? npc_table.female_name_count : npc_table.male_name_count;
    for (int i = 1; i < count; ++i) {
      const auto* a = reinterpret_cast<const unsigned char*>(sex ? npc_table.names[i - 1].female : npc_table.names[i - 1].male);
      const auto* b = reinterpret_cast<const unsigned char*>(sex ? npc_table.names[i].female : npc_table.names[i].male);
      EXPECT_LE(a[0], b[0]) << i;
    }
  }
  // Every portrait a street person may get exists in the demo set, and so do the demo houses'
  // owners' (pictures 1-8 name portraits 1-8).
  const std::vector<int> portraits = datagen::demo_npc_portrait_numbers();
  for (int n : {1, 8, 2, 100, 201, 250, 300, 330, 360, 387, 400, 430, 460, 490, 500, 520, 530, 550})
    EXPECT_TRUE(std::find(portraits.begin(), portraits.end(), n) != portraits.end()) << n;
}

// ---- lookups ----

TEST_F(NpcTableTest, NpcIdsNameTheirLists) {
  npc_table.load_npc_data(text_of({"h", "h", "1\tАнна", "2\tБорис", "3\tВера"}), {}, {}, {});
  npc_table.reset_game_records();
  // The party's strip: the hired slots that are set, then the travelling records not named like a
  // hired one.
  NPCRecord hired;
  hired.profession = 9;
  party.set_hired_npc(1, hired, cp("Вера").c_str());
  game_npcs[2].flags |= NPC_IN_PARTY;
  game_npcs[3].flags |= NPC_IN_PARTY;  // named like the hired slot: not listed again
  int index = -1;
  EXPECT_EQ(get_npc_and_index(-1, &index), &party.hired_npcs[1]);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(npc_source(-1), 2);
  EXPECT_EQ(get_npc_and_index(-2, &index), &game_npcs[2]);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(npc_source(-2), 1);
  EXPECT_EQ(str(npc_name(-2)), cp("Борис"));
  EXPECT_EQ(get_npc(-3), nullptr);
  EXPECT_EQ(get_npc(-100000), nullptr);
  EXPECT_EQ(get_npc(0), &game_npcs[0]);
  EXPECT_EQ(get_npc(500), &game_npcs[500]);
  EXPECT_TRUE(boxes.empty());
  // 501-4999 are reported and name nothing.
  EXPECT_EQ(get_npc(501), nullptr);
  EXPECT_EQ(get_npc(4999), nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].text.find("NPC id exceeds MAX_DATA!"), std::string::npos);
  // Street people: 5000 + slot while the slot is made.
  EXPECT_EQ(get_npc(kStreetNpcBase), nullptr);
  EXPECT_EQ(npc_table.make_street_npc(115, 0, 0), kStreetNpcBase);
  EXPECT_EQ(get_npc_and_index(kStreetNpcBase, &index), &npc_table.street_npcs[0]);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(npc_source(kStreetNpcBase), 2);
  EXPECT_EQ(get_npc(kStreetNpcBase + 1), nullptr);
}

TEST_F(NpcTableTest, MeetingsCountUpToTwo) {
  NPCRecord r;
  r.flags = NPC_IN_PARTY;
  const int expected[] = {1, 2, 2};
  for (int m : expected) {
    count_npc_meeting(r);
    EXPECT_EQ(npc_meetings(r), m);
  }
  EXPECT_EQ(r.flags, NPC_IN_PARTY | 2);
}

TEST_F(NpcTableTest, ReputationWordsAtTheirBoundaries) {
  open_demo_events();
  load_global_text();
  const struct {
    int value;
    int text;
  } cases[] = {{25, 379}, {24, 392}, {6, 392}, {5, 399}, {-5, 399}, {-6, 402}, {-24, 402}, {-25, 434}};
  for (const auto& c : cases) EXPECT_STREQ(reputation_word(c.value), game_text(c.text)) << c.value;
  EXPECT_EQ(std::string(reputation_word(5)), cp("Нейтральная"));
  EXPECT_EQ(std::string(reputation_word(6)), cp("Недружелюбный"));
}

TEST_F(NpcTableTest, ReputationAddsFiveForEachTravellingTrade) {
  npc_test::TravellingProfessions professions;
  npc_test::Standing standing;
  standing = 3;
  EXPECT_EQ(party_reputation(), 3);
  professions = {45, 52};
  EXPECT_EQ(party_reputation(), 13);
  professions = {45, 51, 48, 50, 52, 44};
  EXPECT_EQ(party_reputation(), 28);
  // A hired slot counts too; a freed slot no more.
  professions = {};
  NPCRecord pirate;
  pirate.profession = 45;
  party.set_hired_npc(0, pirate, "Pirate");
  EXPECT_EQ(party_reputation(), 8);
  EXPECT_TRUE(party_has_npc_profession(45));
  // No follower helps on the maps without them.
  map_without_party_npcs = true;
  EXPECT_FALSE(party_has_npc_profession(45));
  EXPECT_EQ(party_reputation(), 3);
  map_without_party_npcs = false;
  party.clear_hired_npc(0);
  EXPECT_EQ(party_reputation(), 3);
  // The familiar is record 57.
  EXPECT_FALSE(is_familiar_npc_in_party());
  game_npcs[kFamiliarNpc].flags |= NPC_IN_PARTY;
  EXPECT_TRUE(is_familiar_npc_in_party());
  // Dismissing a profession lets every NPC of it go, the hired slots too.
  professions = {45, 45, 8};
  party.set_hired_npc(1, pirate, "Pirate");
  dismiss_npc_profession(45);
  EXPECT_FALSE(party_has_npc_profession(45));
  EXPECT_TRUE(party_has_npc_profession(8));
  EXPECT_EQ(hired_npc_names[1], nullptr);
  dismiss_hired_npcs();
  EXPECT_FALSE(party_has_npc_profession(8));
}

// ---- street people ----

TEST_F(NpcTableTest, StreetPeopleTakeTheirKindsSexAndPortraitRange) {
  load_demo();
  struct Kind {
    int monster;  // a monster id of the kind
    int sex;
    int low, high;  // the portrait range
  };
  const Kind kinds[] = {
      {3 * 0 + 2, 0, 2, 100},      // group 0 male
      {3 * 18 + 2, 1, 201, 250},   // group 0 female
      {3 * 16 + 2, 0, 400, 430},   // group 1 male
      {3 * 44 + 2, 1, 460, 490},   // group 1 female
      {3 * 80 + 2, 0, 500, 520},   // group 2 male
      {3 * 77 + 2, 1, 530, 550},   // group 2 female
      {3 * 10 + 2, 0, 300, 330},   // group 3 male
      {3 * 38 + 3, 1, 360, 387},   // group 3 female (the demo townsfolk's kind)
  };
  for (const Kind& k : kinds) {
    for (int i = 0; i < 40; ++i) {
      NPCRecord r;
      const char* name = nullptr;
      npc_table.make_street_npc(r, name, k.monster, 7, 2);
      ASSERT_EQ(r.sex, k.sex) << k.monster;
      ASSERT_GE(r.portrait, k.low) << k.monster;
      ASSERT_LE(r.portrait, k.high) << k.monster;
      const int count = k.sex ? npc_table.female_name_count : npc_table.male_name_count;
      bool listed = false;
      for (int n = 0; n < count; ++n)
        listed = listed || std::strcmp(name, k.sex ? npc_table.names[n].female : npc_table.names[n].male) == 0;
      ASSERT_TRUE(listed) << name;
      EXPECT_EQ(r.house, 7);
      EXPECT_EQ(r.joins, 1);
      EXPECT_EQ(r.spare, 1);
      EXPECT_TRUE(r.reputation == 0 || r.reputation == 200 || r.reputation == -300 || r.reputation == 400 ||
                  r.reputation == -600);
      EXPECT_GE(r.profession, 1);
      EXPECT_LE(r.profession, 58);
    }
  }
}

TEST_F(NpcTableTest, StreetProfessionsFollowTheMapsWeights) {
  npc_table.load_topics_and_distribution({}, {}, text_of({"h", "h", "1\t0\t0", "2\t0\t0", "3\t0\t5"}));
  for (int i = 0; i < 20; ++i) {
    NPCRecord r;
    const char* name = nullptr;
    npc_table.make_street_npc(r, name, 116, 0, 2);
    EXPECT_EQ(r.profession, 3);
    npc_table.make_street_npc(r, name, 116, 0, 1);  // a map whose weights are all 0
    EXPECT_EQ(r.profession, 0);
    npc_table.make_street_npc(r, name, 116, 0, 77);  // outside 0-76: map 0, every profession
    EXPECT_GE(r.profession, 1);
    EXPECT_EQ(std::string(name), "");  // no name list loaded
  }
}

TEST_F(NpcTableTest, TheStreetListHoldsAHundred) {
  for (int i = 0; i < kStreetNpcs; ++i) EXPECT_EQ(npc_table.make_street_npc(116, 0, 0), kStreetNpcBase + i);
  EXPECT_EQ(npc_table.make_street_npc(116, 0, 0), 0);
  EXPECT_EQ(npc_table.street_npc_count, kStreetNpcs);
  npc_table.clear_street_npcs();
  EXPECT_EQ(npc_table.make_street_npc(116, 0, 0), kStreetNpcBase);
}

// ---- names ----

TEST_F(NpcTableTest, NamesWithAnInitialComeFromOneRow) {
  npc_table.load_names(text_of({"h", "Аким\tАнна", "Андрей\tАлла", "Артем\tБела", "Борис\tВера", "Вадим\tГалина",
                                "Гордей\tДарья"}));
  // The same letter twice: the male, then the female name of one row.
  for (int seed = 1; seed < 20; ++seed) {
    plat::crt_srand(seed);
    reset_name_pick();
    const std::string male = pick_name_with_initial(cp("А")[0], 0);
    const std::string female = pick_name_with_initial(cp("а")[0], 1);
    int row = -1;
    for (int i = 0; i < 6; ++i)
      if (male == npc_table.names[i].male) row = i;
    ASSERT_GE(row, 0);
    EXPECT_LT(row, 2);  // two or more matches: from the first up to the one before the last
    EXPECT_EQ(female, npc_table.names[row].female);
  }
  // One match: that name; a fresh letter picks anew.
  reset_name_pick();
  EXPECT_EQ(std::string(pick_name_with_initial(cp("Б")[0], 0)), cp("Борис"));
  EXPECT_EQ(std::string(pick_name_with_initial(cp("Д")[0], 1)), cp("Дарья"));
  // None: a random name of the sex.
  const std::string any = pick_name_with_initial('Z', 1);
  EXPECT_FALSE(any.empty());
}

// ---- dialogue placeholders ----

class PlaceholderTest : public NpcTableTest {
 protected:
  void SetUp() override {
    NpcTableTest::SetUp();
    load_demo();
    item_table.load();
    std::snprintf(current_map_name, kMapNameSize, "%s", "out01.odm");
    std::memcpy(party.players[0].name, "Zoe", 4);
    party.players[0].sex = 1;
    std::memcpy(party.players[1].name, "Bob", 4);
    std::memcpy(party.players[2].name, "Cid", 4);
    std::memcpy(party.players[3].name, "Dan", 4);
    talking_npc_id = datagen::kDemoTavernNpc;
  }
  void TearDown() override {
    item_table.release();
    current_map_name[0] = 0;
    NpcTableTest::TearDown();
  }
  std::string expand(const char* text, int character = 0, const Item* item = nullptr, int house = 0, int kind = 0,
                     const int64_t* date = nullptr) {
    return expand_text_placeholders(text, character, item, house, kind, date);
  }
};

TEST_F(PlaceholderTest, EveryCodeHasItsReplacement) {
  const std::string npc = cp("Велимир");
  party.game_time = int64_t{256} * 60 * 12;  // noon
  game_npcs[datagen::kDemoTavernNpc].reputation = -30;
  const int64_t date = int64_t{256} * 60 * 24 * 30;  // day 31: month 2, day 3
  const std::string month2 = month_names[1];
  party.time_stamps2[2] = date;
  const struct {
    const char* text;
    std::string expected;
  } cases[] = {
      {"%01 ждет", npc + " ждет"},
      {"%02", "Zoe"},
      {"%03%09", game_text(383) + std::string(game_text(383))},
      {"%05", game_text(396)},
      {"%06 %07 %10", std::string(game_text(387)) + " " + game_text(389) + " " + game_text(389)},
      {"%11", reputation_word(0)},
      {"%12", game_text(434)},
      {"%14%16%15", std::string(game_text(390)) + game_text(390) + game_text(393)},
      {"%17", "1"},  // no profession: cost 0 gives at least 1
      {"%23", cp("Долина")},
      {"%31%32%33%34", "ZoeBobCidDan"},
      {"%30", month2 + " 3, 1168"},
      {"%53", month2 + " 3, 1168"},
      {"%51", std::string(month_names[0]) + " 1, 1168"},
      {"%48", "48"},
      {"%99", "99"},
      {"12345%99", "1234599"},
      {"%%12", "02"},
      {"%", "0"},
      {"ab%0", "ab0"},
      {"%7", game_text(389)},  // one digit at the end is the whole code
      {"%04", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text, 0, nullptr, 0, 0, &date), c.expected) << c.text;
  // A number goes through the scratch buffer, which %04 then repeats; "%99" after a longer number
  // leaves nothing of it.
  EXPECT_EQ(expand("%48%04"), "4848");
  EXPECT_EQ(expand("%30"), "");  // no date: nothing
  // The fee in percent: cost / 100 of the NPC's profession (demo profession 1 costs 250).
  game_npcs[datagen::kDemoTavernNpc].profession = 1;
  EXPECT_EQ(npc_table.professions[1].cost, 250);
  EXPECT_EQ(expand("%17"), "2");
  // A first name of the member's sex with the member's initial (none starts with "Z": any).
  reset_placeholder_picks();
  const std::string picked = expand("%13");
  bool female_name = false;
  for (int i = 0; i < npc_table.female_name_count; ++i) female_name = female_name || picked == npc_table.names[i].female;
  EXPECT_TRUE(female_name) << picked;
  std::snprintf(party.players[1].name, sizeof party.players[1].name, "%s", cp("Борис").c_str());
  EXPECT_EQ(expand("%13", 1).rfind(cp("Б"), 0), 0u);
  EXPECT_EQ(std::string(expand_text_placeholders(nullptr, 0)), "Invalid String Passed");
  // By the member's sex.
  EXPECT_EQ(expand("%06", 1), game_text(385));
  EXPECT_EQ(expand("%07%10", 1), std::string(game_text(386)) + game_text(388));
  // A female street person, and the house's selected resident in place of the conversation.
  NPCRecord street;
  street.sex = 1;
  street.reputation = 30;
  placeholder_house_npc = &street;
  placeholder_house_npc_name = "Eva";
  EXPECT_EQ(expand("%01 %03 %14 %12"), std::string("Eva ") + game_text(384) + " " + game_text(391) + " " + game_text(379));
}

TEST_F(PlaceholderTest, PricesAndItemsUseTheHouseAndTheMember) {
  Item item;
  item.id = 1;
  item.flags = ITEM_IDENTIFIED;
  const int32_t v = item.get_value();
  ASSERT_GT(v, 10);
  const float x = houses[0].val;  // house 1, the weapon shop: 1.5
  ASSERT_FLOAT_EQ(x, 1.5f);
  const Player& p = party.players[0];
  EXPECT_EQ(expand("%25", 0, &item, 1, 0), std::to_string(Player::base_buy_price(v, x)));
  EXPECT_EQ(expand("%25", 0, &item, 1, 3), std::to_string(Player::base_sell_price(v, x)));
  EXPECT_EQ(expand("%25", 0, &item, 1, 4), std::to_string(Player::base_identify_price(x)));
  EXPECT_EQ(expand("%25", 0, &item, 1, 5), std::to_string(Player::base_repair_price(v, x)));
  EXPECT_EQ(expand("%25", 0, &item, 1, 6), std::to_string(Player::base_sell_price(v, x) / 2));
  EXPECT_EQ(expand("%27", 0, &item, 1, 0), std::to_string(p.buy_price(v, x)));
  EXPECT_EQ(expand("%27", 0, &item, 1, 3), std::to_string(p.sell_price(v, x)));
  EXPECT_EQ(expand("%29", 0, &item, 1, 0), std::to_string(p.identify_price(x)));
  item.flags |= ITEM_BROKEN;
  EXPECT_EQ(expand("%27", 0, &item, 1, 3), "1");
  EXPECT_EQ(expand("%27", 0, &item, 1, 6), "1");
  EXPECT_EQ(expand("%28", 0, &item, 1, 0), str(houses[0].owner_title));
  const std::string shown = expand("%24", 0, &item, 1, 0);
  EXPECT_EQ(shown.rfind("\f", 0), 0u);
  EXPECT_NE(shown.find(item.get_display_name()), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 6), "\f00000");
}

TEST_F(PlaceholderTest, AnAwardPickStaysForTheConversation) {
  Player& p = party.players[0];
  for (int a : {2, 3, 4, 5, 7}) set_bit(p.award_bits, a, true);
  for (int seed = 1; seed < 10; ++seed) {
    plat::crt_srand(seed);
    reset_placeholder_picks();
    const std::string first = expand("%08");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(expand("%08"), first);
    EXPECT_EQ(expand("%08 %08"), first + " " + first);
  }
  // Without a praised award: NPC text 56.
  reset_placeholder_picks();
  EXPECT_EQ(expand("%08", 1), str(npc_text_entry(56)));
}

TEST_F(PlaceholderTest, OutputIsCutAt2000Bytes) {
  const std::string long_text(3000, 'a');
  const std::string out = expand(long_text.c_str());
  EXPECT_EQ(out.size(), kPlaceholderTextSize - 1);
  std::string names;
  for (int i = 0; i < 600; ++i) names += "%01";
  EXPECT_EQ(expand(names.c_str()).size(), kPlaceholderTextSize - 1);
}

// ---- shop prices ----

TEST_F(NpcTableTest, ShopPricesAndTheirFloors) {
  open_demo_events();
  load_global_text();
  item_table.load();
  Player& p = party.players[0];
  // Trade value 0: no skill and reputation 0.
  ASSERT_EQ(p.get_trade_value(), 0);
  EXPECT_EQ(p.buy_price(100, 1.5f), 150);
  EXPECT_EQ(p.sell_price(100, 1.5f), 28);
  EXPECT_EQ(p.identify_price(1.5f), 75);
  EXPECT_EQ(p.repair_price(100, 1.5f), 22);  // trunc(100 / 4.5)
  EXPECT_EQ(p.buy_price(0, 1.5f), 1);
  EXPECT_EQ(p.sell_price(0, 1.5f), 1);
  // A bad reputation (trade value -20) makes services dearer, and pays less, never below 1.
  npc_test::Standing standing;
  standing = 20;
  ASSERT_EQ(p.get_trade_value(), -20);
  EXPECT_EQ(p.buy_price(100, 1.5f), 180);
  EXPECT_EQ(p.sell_price(100, 1.5f), 8);  // 100 x -20 / 100 + 28
  EXPECT_EQ(p.sell_price(10, 1.5f), 1);
  EXPECT_EQ(p.identify_price(1.5f), 90);
  EXPECT_EQ(Player::base_identify_price(1.5f), 75);
  // A grand master of trade buys and sells at the item's value; identification never below a third.
  standing = 0;
  p.skills[SKILL_TRADE] = 0x100 | 10;
  ASSERT_EQ(p.get_trade_value(), 10000);
  EXPECT_EQ(p.buy_price(100, 1.5f), 100);
  EXPECT_EQ(p.sell_price(100, 1.5f), 100);
  EXPECT_EQ(p.identify_price(1.5f), 25);
  EXPECT_EQ(p.repair_price(100, 1.5f), 7);  // 22 / 3
  // Factors the shipped shops never use still give a price: 6 - x and x + 2 are at least 1.
  EXPECT_EQ(Player::base_repair_price(100, 6.0f), 100);
  EXPECT_EQ(Player::base_repair_price(100, 9.0f), 100);
  EXPECT_EQ(Player::base_sell_price(100, -3.0f), 100);
  EXPECT_EQ(Player::base_buy_price(2000000000, 5.0f), 2147483647);
}

// ---- transport ----

TEST_F(NpcTableTest, TransportRunsOnItsWeekdays) {
  auto at_day = [](int day) { party.game_time = int64_t{256} * 60 * 24 * day + 256 * 60 * 9; };
  // Stables 54: route 0 on days 0, 2, 4; route 1 on 1, 3, 5; route 34 on 6.
  for (int day = 0; day < 28; ++day) {
    at_day(day);
    EXPECT_TRUE(transport_available_today(0)) << day;
    const int d = day % 7;
    EXPECT_EQ(transport_route_runs_today(0), d == 0 || d == 2 || d == 4) << day;
    EXPECT_EQ(transport_route_runs_today(1), d == 1 || d == 3 || d == 5) << day;
    EXPECT_EQ(transport_route_runs_today(34), d == 6) << day;
  }
  // Routes 18, 25 and 29 wait for quest bit 64.
  at_day(6);
  EXPECT_FALSE(transport_route_runs_today(18));
  EXPECT_TRUE(transport_route_runs_today(18, false));
  set_bit(party.quest_bits, 64, true);
  EXPECT_TRUE(transport_route_runs_today(18));
  // Houses without routes, and indices outside the houses.
  EXPECT_FALSE(transport_available_today(61 - 54));
  EXPECT_FALSE(transport_available_today(-1));
  EXPECT_FALSE(transport_available_today(20));
  EXPECT_FALSE(transport_route_runs_today(35));
}

}  // namespace
