// The arena's rules over the generated arena "d05": the level bands and prizes by the best
// member's level, the choice of candidates, summoning (what the monster carries, where it stands,
// the actor cap), and a fight from the start to the prize: talking mid-fight puts the party back,
// all down pays once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "creatures/Actor.h"
#include "datagen/arena_level.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/frame_tables.h"
#include "engine/data/FrameTables.h"
#include "party/Arena.h"
#include "party/DescriptionLists.h"
#include "party/HouseState.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/npc_party_state.h"
#include "party/tables_fixture.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/pending_bitmaps.h"

namespace {

// Runs the arena rules against global state that the fixture swaps in and puts back: the indoor
// level, the monster table, the actors, the party and the house screen. Each test starts from an
// empty monster table and adds just the rows it needs through monster(), so the candidates for a
// band are known exactly. The party's best level picks the band, the band picks the rows, and
// starting a fight turns rows into actors. arena_topic_rules() then reads party.arena_state and
// the actors' states to decide between choosing, going back, paying and being done.
class ArenaTest : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    indoor_level.release();
    ASSERT_TRUE(world_test::open_pending_bitmaps());
    const datagen::Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    ASSERT_TRUE(decoration_descriptions.load_bin(kinds.data(), kinds.size()));
    const datagen::Bytes body = datagen::make_blv_body(datagen::make_arena_level());
    ASSERT_TRUE(indoor_level.parse_body(body.data(), body.size()));
    // The level is parsed from bytes in memory, so the fixture itself marks it as loaded and sets
    // the map kind; TearDown sets the kind back to outdoor.
    indoor_level.loaded = 1;
    map_kind = MAP_KIND_INDOOR;
    const std::string races = datagen::monster_race_list_text(datagen::demo_monster_races());
    ASSERT_TRUE(monster_races.load_text(races.data(), races.size()));
    const datagen::Bytes frames = datagen::sprite_frame_image(datagen::demo_sprite_frames());
    ASSERT_TRUE(sprite_frame_table.load_binary(frames.data(), frames.size()));
    // The rows and the count are saved before they are cleared, since TearDown writes them back
    // from these copies. Only the name pointers are kept, not the text they point to.
    saved_count_ = monster_stats.count;
    for (int m = 0; m < MonsterStats::kRows; ++m) {
      saved_names_[m] = monster_stats.names[m];
      saved_infos_[m] = monster_stats.infos[m];
      monster_stats.names[m] = nullptr;
      monster_stats.infos[m] = MonsterInfo{};
    }
    monster_stats.count = 0;
    npc_test::clear_npc_party_state();
    party = Party{};
    // Tests raise levels from this floor of 1. ABandWithoutCandidatesStartsNoFight depends on it:
    // level 1 gives the band 2 to 2.
    for (Player& p : party.players) p.level = 1;
    for (Actor& a : actors) a = Actor();
    actor_count = 0;
    house_screen.pending_fee = 0;
    // The same seed before each test keeps draws from this generator repeatable from run to run.
    plat::crt_srand(5);
  }
  void TearDown() override {
    for (Actor& a : actors) a = Actor();
    actor_count = 0;
    for (int m = 0; m < MonsterStats::kRows; ++m) {
      monster_stats.names[m] = saved_names_[m];
      monster_stats.infos[m] = saved_infos_[m];
    }
    monster_stats.count = saved_count_;
    sprite_frame_table.release();
    monster_races.release();
    decoration_descriptions.release();
    indoor_level.release();
    world_test::close_pending_bitmaps();
    map_kind = MAP_KIND_OUTDOOR;
    npc_test::clear_npc_party_state();
    party = Party{};
    TablesTest::TearDown();
  }
  // A monster row of the loaded table.
  MonsterInfo& monster(int m, int level, int ai_type = 2) {
    monster_stats.names[m] = "fighter";
    MonsterInfo& info = monster_stats.infos[m];
    info.id = uint16_t(m);
    info.level = uint8_t(level);
    // The default of 2 leaves a row eligible as a candidate; the candidates test passes 1 to make
    // a wimp.
    info.ai_type = uint8_t(ai_type);
    info.hit_points = 30;
    // The treasure figures are all nonzero so that zeros on a summoned actor prove they were
    // cleared, not that the row had none.
    info.treasure_chance = 50, info.gold_dice_count = 2, info.gold_dice_sides = 6;
    info.treasure_item_level = 3, info.treasure_item_class = 20;
    // The count is one past the highest row made, whatever the order of calls. Rows skipped on the
    // way keep a null name and so count as not held: monster(12, 6) alone gives a count of 13 with
    // rows 0 to 11 unnamed.
    monster_stats.count = std::max(monster_stats.count, m + 1);
    return info;
  }
  MonsterInfo saved_infos_[MonsterStats::kRows];
  const char* saved_names_[MonsterStats::kRows] = {};
  int32_t saved_count_ = 0;
};

TEST_F(ArenaTest, TheBestMembersLevelSetsTheBandsAndThePrizes) {
  party.players[2].level = 10;  // the best of four
  party.players[0].level = 7;
  ASSERT_EQ(arena_best_level(), 10);
  struct Case {
    int best, level, from, to;
    int32_t prize;
  } const cases[] = {
      {10, 85, 5, 10, 500}, {10, 86, 5, 15, 1000}, {10, 87, 5, 20, 2000}, {10, 88, 10, 20, 5000},
      {1, 85, 2, 2, 50},    {1, 86, 2, 2, 100},    {1, 87, 2, 2, 200},    {1, 88, 2, 2, 500},
      {7, 86, 3, 10, 700},  {80, 88, 80, 100, 40000},
  };
  // The prize is the best level times 50, 100, 200 or 500 for 85 to 88. The band rounds down and
  // is held between 2 and 100: best 7 at 86 gives 7 / 2 = 3 up to 7 * 3 / 2 = 10, and best 80 at
  // 88 would reach 160 but stops at 100.
  for (const Case& c : cases) {
    const ArenaBand band = arena_band(c.level, c.best);
    EXPECT_EQ(band.from, c.from) << c.best << " " << c.level;
    EXPECT_EQ(band.to, c.to) << c.best << " " << c.level;
    EXPECT_EQ(arena_prize(c.level, c.best), c.prize) << c.best << " " << c.level;
  }
  // The counts for 85 to 87 are random, so they are drawn repeatedly and checked against their
  // limits; 88 has a fixed count.
  for (int i = 0; i < 50; ++i) {
    const int n85 = arena_monster_count(85), n86 = arena_monster_count(86), n87 = arena_monster_count(87);
    EXPECT_TRUE(n85 >= 6 && n85 <= 8 && n86 >= 6 && n86 <= 12 && n87 >= 10 && n87 <= 20) << n85 << n86 << n87;
    EXPECT_EQ(arena_monster_count(88), 20);
  }
}

TEST_F(ArenaTest, CandidatesLieInTheBandAndAreNeitherWimpsNorOfKindEight) {
  monster(10, 5);
  monster(11, 4);       // below the band
  monster(12, 10);
  monster(13, 11);      // above it
  monster(14, 7, 1);    // a wimp
  monster(97, 6);       // kind 8
  monster(16, 8);
  monster_stats.names[16] = nullptr;  // a row the table does not hold
  EXPECT_EQ(arena_candidates({5, 10}), (std::vector<int>{10, 12}));
  // No row has level 2, so an empty list is the answer, not an error.
  EXPECT_TRUE(arena_candidates({2, 2}).empty());
}

TEST_F(ArenaTest, ASummonedMonsterIsHostileCarriesNothingAndStandsOnTheArenaFloor) {
  monster(12, 6).spell1 = 0;
  for (const ArenaPlace& at : arena_places) {
    // Actors are not reset between places, so each summons must land in the slot that was the
    // count before the call.
    const int before = actor_count;
    ASSERT_TRUE(summon_arena_monster(12, at.x, at.y, 1));
    const Actor& a = actors[before];
    EXPECT_EQ(actor_count, before + 1);
    EXPECT_STREQ(a.name, "fighter");
    EXPECT_EQ(a.hit_points, 30);
    EXPECT_EQ(a.race_id, 12);
    // The five figures are joined with OR, so the result is 0 only if every one of them is 0.
    EXPECT_EQ(a.monster.treasure_chance | a.monster.gold_dice_count | a.monster.gold_dice_sides |
                  a.monster.treasure_item_level | a.monster.treasure_item_class,
              0);
    EXPECT_EQ(a.monster.level, 6);
    EXPECT_EQ(a.monster.hostility, 4);
    EXPECT_NE(a.flags & ACTOR_HOSTILE, 0u);
    EXPECT_EQ(a.group, 1u);
    EXPECT_EQ(a.tether, 256);
    EXPECT_EQ(a.x, at.x);
    EXPECT_EQ(a.start_y, at.y);
    EXPECT_EQ(a.z, 1);
    EXPECT_EQ(a.sector, 1) << at.x << " " << at.y;  // the arena's floor lies under every place
    EXPECT_GT(a.sprite_groups[0], 0);
  }
  // The party's spot has the floor too.
  EXPECT_EQ(indoor_level.find_sector(kArenaPartyX, kArenaPartyY, kArenaPartyZ), 1);
  // Unknown monsters are not called.
  EXPECT_FALSE(summon_arena_monster(13, 3000, 5000, 1));
  // Row 0 lies within the count but has no name, while row 13 above is past the end, as only row
  // 12 was made. Both are refused.
  EXPECT_FALSE(summon_arena_monster(0, 3000, 5000, 1));
}

TEST_F(ArenaTest, The500thActorIsTheLast) {
  monster(12, 6);
  // The count is set directly, without filling the slots below it, which leaves room for exactly
  // one more actor.
  actor_count = kMaxActors - 1;
  EXPECT_TRUE(summon_arena_monster(12, 3000, 5000, 1));
  EXPECT_EQ(actor_count, kMaxActors);
  EXPECT_FALSE(summon_arena_monster(12, 3000, 5000, 1));
  EXPECT_EQ(actor_count, kMaxActors);
}

TEST_F(ArenaTest, ABandWithoutCandidatesStartsNoFight) {
  monster(12, 6);
  // The only row has level 6, outside the band 2 to 2. The refusal must leave the state and the
  // actors untouched, so the master still offers the choice.
  EXPECT_FALSE(start_arena_fight_rules(85));  // a party of level 1 fights monsters of level 2
  EXPECT_EQ(party.arena_state, 0);
  EXPECT_EQ(actor_count, 0);
  EXPECT_EQ(arena_topic_rules(), kArenaChooseState);
}

TEST_F(ArenaTest, AFightPutsThePartyBackUntilAllAreDownThenPaysOnce) {
  for (Player& p : party.players) p.level = 10;
  // Rows 10, 11 and 12 get levels 5, 6 and 7, all inside the band 5 to 10 that best level 10 gives
  // at 85.
  for (int m : {10, 11, 12}) monster(m, 5 + m - 10);
  monster(30, 20);  // beyond level 85's band
  party.gold = 100;
  ASSERT_TRUE(start_arena_fight_rules(85));
  EXPECT_EQ(party.arena_state, 85);
  // The prize, 50 * 10, waits here during the fight and reaches the gold only on the win: 100 +
  // 500 = 600.
  EXPECT_EQ(house_screen.pending_fee, 500);
  EXPECT_EQ(party.x, kArenaPartyX);
  EXPECT_EQ(party.y, kArenaPartyY);
  EXPECT_EQ(party.z, kArenaPartyZ);
  EXPECT_EQ(party.yaw, kArenaPartyYaw);
  ASSERT_GE(actor_count, 6);
  ASSERT_LE(actor_count, 8);
  for (int i = 0; i < actor_count; ++i) {
    EXPECT_TRUE(actors[i].monster.id >= 10 && actors[i].monster.id <= 12) << actors[i].monster.id;
    // Monsters fill the places in order, so actor i stands on place i.
    EXPECT_EQ(actors[i].x, arena_places[i].x);
    EXPECT_EQ(actors[i].y, arena_places[i].y);
  }
  // Talking mid-fight: the party is put back on its spot, nothing is paid.
  party.x = 1500, party.y = 9000, party.z = 40, party.yaw = 7;
  // The loop stops short of the last actor, so one is still up. The others alternate between
  // removed and dead, as both must count as fallen.
  for (int i = 0; i + 1 < actor_count; ++i) actors[i].ai_state = i % 2 ? ACTOR_DEAD : ACTOR_REMOVED;
  EXPECT_EQ(arena_topic_rules(), kArenaBackState);
  EXPECT_EQ(party.x, kArenaPartyX);
  EXPECT_EQ(party.y, kArenaPartyY);
  EXPECT_EQ(party.z, kArenaPartyZ);
  EXPECT_EQ(party.yaw, kArenaPartyYaw);
  EXPECT_EQ(party.gold, 100);
  EXPECT_EQ(party.arena_state, 85);
  // The last one is counted once the party's own summons stand beside it: a monster a member
  // called is down for the fight.
  actors[actor_count - 1].ai_state = ACTOR_DISABLED;
  // This actor is left standing on purpose: its summoner id alone must make it count as fallen, or
  // a party with its own summons could not win.
  actors[actor_count].ai_state = ACTOR_STANDING;
  actors[actor_count].summoner_id = uint32_t(member_source_id(2));
  ++actor_count;
  EXPECT_EQ(arena_fallen_count(), actor_count);
  EXPECT_EQ(arena_topic_rules(), kArenaWonState);
  EXPECT_EQ(party.gold, 600);
  // Wins are counted per arena level, with 85 at index 0; the next index must stay at 0.
  EXPECT_EQ(party.arena_wins[0], 1);
  EXPECT_EQ(party.arena_wins[1], 0);
  for (Player& p : party.players) EXPECT_EQ(p.compare_variable(12, 88), 1);
  EXPECT_EQ(party.arena_state, kArenaPrizePaid);
  // Paid once: the master then only says so.
  EXPECT_EQ(arena_topic_rules(), kArenaDoneState);
  // The paid state has replaced 85, so a second talk adds neither gold nor a win.
  EXPECT_EQ(party.gold, 600);
  EXPECT_EQ(party.arena_wins[0], 1);
}

}  // namespace
