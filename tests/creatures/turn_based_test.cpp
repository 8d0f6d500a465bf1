// Turn-based combat: the order's sort and its ties, the entries at the start (every aware actor,
// the initial recovery by rank and by roll, the unit conversions both ways), the round's start,
// a member's minimum recovery after acting, the movement phase waiting for effects in flight,
// the end (flags, recovery, sound), and the three phases running one after the other.
#include <gtest/gtest.h>

#include "creatures/TurnBased.h"
#include "creatures/combat_fixture.h"
#include "engine/system/Timer.h"
#include "plat/random.h"

namespace {

using combat_test::FightTest;

constexpr int32_t member_id(int m) { return m * 8 + 4; }

class TurnBasedTest : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    turn_based_combat = {};
    active_actor_count = 0;
    game_timer.frame_delta = 4;
    action_timer.frame_delta = 4;
    game_timer.paused2 = 0;
    monster_stats.infos[10].recovery = 50;
  }
  void TearDown() override {
    turn_based_combat = {};
    active_actor_count = 0;
    party.turn_based = 0;
    active_player = 0;
    game_timer.paused2 = 0;
    FightTest::TearDown();
  }
  // An actor on the active list, aware of the party, far enough to stay calm.
  int active_actor(int x, int y = 0) {
    const int slot = add_actor(10, x, y);
    actors[slot].flags |= ACTOR_AWARE;
    active_actors[active_actor_count++] = slot;
    return slot;
  }
  static void set_order(std::initializer_list<TurnEntry> entries) {
    CTurnBasedCombat& c = turn_based_combat;
    c.entry_count = 0;
    for (const TurnEntry& e : entries) c.entries[c.entry_count++] = e;
  }
  static std::vector<int32_t> ids(const CTurnBasedCombat& c) {
    std::vector<int32_t> out;
    for (int n = 0; n < c.entry_count; ++n) out.push_back(c.entries[n].id);
    return out;
  }
};

TEST_F(TurnBasedTest, SortBreaksTiesMemberFirstThenSlotOrder) {
  for (int i = 0; i < 12; ++i) add_actor(10, 5000, 0);
  struct Case {
    std::initializer_list<TurnEntry> in;
    std::vector<int32_t> out;
    int active;
  };
  const Case cases[] = {
      // Equal recovery: the member before the actor, whichever came first.
      {{{actor_object_id(3), 5, 0, 0}, {member_id(2), 5, 0, 2}}, {member_id(2), actor_object_id(3)}, 3},
      // Two actors: slot order, not entry order; two members likewise.
      {{{actor_object_id(11), 7, 0, 0}, {actor_object_id(4), 7, 0, 0}}, {actor_object_id(4), actor_object_id(11)}, 0},
      {{{member_id(3), 1, 0, 2}, {member_id(0), 1, 0, 2}}, {member_id(0), member_id(3)}, 1},
      // Lower recovery first whatever the kind.
      {{{member_id(0), 6, 0, 2}, {actor_object_id(1), 5, 0, 0}}, {actor_object_id(1), member_id(0)}, 0},
  };
  for (const Case& c : cases) {
    set_order(c.in);
    turn_based_combat.sort();
    EXPECT_EQ(ids(turn_based_combat), c.out);
    EXPECT_EQ(active_player, c.active);
    EXPECT_EQ((turn_based_combat.flags & TURN_MEMBER_FIRST) != 0, c.active != 0);
  }
}

TEST_F(TurnBasedTest, SortCutsThoseWhoCannotActAndMembersWordsFollowTheirEntries) {
  const int dead = add_actor(10, 5000, 0);
  const int alive = add_actor(10, 5000, 0);
  actors[dead].ai_state = ACTOR_DEAD;
  actors[dead].flags |= ACTOR_IN_TURN_ORDER;
  party.players[1].conditions[CONDITION_ASLEEP] = 1;
  set_order({{actor_object_id(dead), 1, 0, 0}, {member_id(1), 2, 0, 2}, {member_id(0), 64, 0, 2},
             {actor_object_id(alive), 3, 0, 0}});
  turn_based_combat.sort();
  EXPECT_EQ(ids(turn_based_combat), (std::vector<int32_t>{actor_object_id(alive), member_id(0)}));
  EXPECT_FALSE(actors[dead].flags & ACTOR_IN_TURN_ORDER);
  EXPECT_TRUE(actors[alive].flags & ACTOR_IN_TURN_ORDER);
  EXPECT_EQ(party.players[0].recovery, 30);  // trunc(64 x 0.46875)
}

TEST_F(TurnBasedTest, StartEntersEveryAwareActorWithRolledAndRankedRecovery) {
  // Twelve aware actors (the one in slot 10 included) and one that has not noticed the party.
  for (int i = 0; i < 12; ++i) active_actor(3000 + 10 * i);
  const int unaware = add_actor(10, 3000, 500);
  active_actors[active_actor_count++] = unaware;
  // Members 0 and 2 have no recovery: ranked by their recovery time (member 2, unarmed with the
  // skill, is quicker although it comes later).
  party.players[0].recovery = 0;
  party.players[2].recovery = 0;
  party.players[2].skills[SKILL_UNARMED] = 3;
  ASSERT_LT(party.players[2].get_recovery(false), party.players[0].get_recovery(false));
  party.players[1].recovery = 100;  // trunc(100 x 0.46875) = 46
  party.players[3].recovery = 33;   // 15
  party.turn_recovery[1] = 7;
  plat::crt_srand(5);
  turn_based_combat.start();

  EXPECT_EQ(party.turn_based, 1);
  EXPECT_EQ(turn_based_combat.phase, 1);
  EXPECT_EQ(turn_based_combat.phase_timer, 64);
  EXPECT_EQ(turn_based_combat.round_time, 100);
  EXPECT_EQ(game_timer.paused2, 1);
  EXPECT_TRUE(traced("sound 207"));
  EXPECT_EQ(party.turn_recovery[1], 0);
  EXPECT_EQ(turn_based_combat.entry_count, 16);
  EXPECT_FALSE(actors[unaware].flags & ACTOR_IN_TURN_ORDER);
  EXPECT_TRUE(actors[10].flags & ACTOR_IN_TURN_ORDER);
  // Each entry's recovery by its id.
  auto recovery_of = [](int32_t id) {
    for (int n = 0; n < turn_based_combat.entry_count; ++n)
      if (turn_based_combat.entries[n].id == id) return turn_based_combat.entries[n].recovery;
    return -1;
  };
  // Actors roll 1, 3 or 5.
  int rolled[12];
  bool seen[6] = {};
  for (int i = 0; i < 12; ++i) {
    rolled[i] = recovery_of(actor_object_id(i));
    EXPECT_TRUE(rolled[i] == 1 || rolled[i] == 3 || rolled[i] == 5) << i << ": " << rolled[i];
    if (rolled[i] >= 0 && rolled[i] < 6) seen[rolled[i]] = true;
  }
  EXPECT_GE(int(seen[1]) + int(seen[3]) + int(seen[5]), 2);
  EXPECT_EQ(recovery_of(member_id(1)), 46);
  EXPECT_EQ(recovery_of(member_id(3)), 15);
  EXPECT_EQ(recovery_of(member_id(2)), 2);
  EXPECT_EQ(recovery_of(member_id(0)), 3);
}

TEST_F(TurnBasedTest, EndConvertsRecoveryBackClearsFlightFlagsAndSoundsOnlyWhenAsked) {
  const int a = active_actor(3000);
  party.turn_based = 1;
  turn_based_combat.phase = 2;
  set_order({{member_id(0), 15, 0, 2}, {actor_object_id(a), 30, 0, 0}});
  actors[a].flags |= ACTOR_IN_TURN_ORDER;
  add_object(0, 545, 100, member_id(0));
  add_object(3, 545, 100, member_id(0));
  world_objects[0].flags = OBJECT_IN_FLIGHT_TURN | 0x100;
  world_objects[3].flags = OBJECT_IN_FLIGHT_TURN;
  game_timer.paused2 = 1;
  turn_based_combat.end(false);
  EXPECT_EQ(turn_based_combat.phase, 0);
  EXPECT_EQ(party.turn_based, 0);
  EXPECT_EQ(party.players[0].recovery, 32);  // trunc(15 x 2.1333)
  EXPECT_EQ(actors[a].monster.recovery, 64);
  EXPECT_FALSE(actors[a].flags & ACTOR_IN_TURN_ORDER);
  EXPECT_EQ(world_objects[0].flags, 0x100);
  EXPECT_EQ(world_objects[3].flags, 0);
  EXPECT_EQ(game_timer.paused2, 0);
  EXPECT_FALSE(traced("sound 206"));
  party.turn_based = 1;
  turn_based_combat.phase = 2;
  turn_based_combat.end(true);
  EXPECT_TRUE(traced("sound 206"));
}

TEST_F(TurnBasedTest, RoundStartGivesEntriesAtZeroAFullRound) {
  const int a = active_actor(3000);
  const int b = active_actor(3100);
  party.turn_based = 1;
  turn_based_combat.phase = 2;
  turn_based_combat.round_time = 100;
  // Members 1-3 cannot act; member 0 and actor b come in fresh.
  for (int m = 1; m < 4; ++m) party.players[m].conditions[CONDITION_DEAD] = 1;
  set_order({{actor_object_id(a), 0, 0, 0}});
  turn_based_combat.start_round();
  EXPECT_EQ(turn_based_combat.round, 1);
  // The actor at 0 waits 100; the newcomer actor enters at 1 and is the first to act: 1 unit runs.
  EXPECT_EQ(ids(turn_based_combat), (std::vector<int32_t>{actor_object_id(b), member_id(0), actor_object_id(a)}));
  EXPECT_EQ(turn_based_combat.entries[0].recovery, 0);
  EXPECT_EQ(turn_based_combat.entries[1].recovery, 99);
  EXPECT_EQ(turn_based_combat.entries[2].recovery, 99);
  EXPECT_EQ(turn_based_combat.round_time, 99);
}

TEST_F(TurnBasedTest, MemberRecoveryAfterActingIsAtLeastThirty) {
  const int a = active_actor(3000);
  party.turn_based = 1;
  turn_based_combat.phase = 2;
  turn_based_combat.round_time = 100;
  struct Case {
    int32_t one_shot, entry_after;  // the member's entry once it acted (before the count-down)
  };
  for (const Case c : {Case{29, 30}, Case{30, 30}, Case{31, 31}, Case{90, 90}}) {
    party.turn_recovery[0] = c.one_shot;
    set_order({{member_id(0), 0, 0, 2}, {actor_object_id(a), 200, 0, 0}});
    turn_based_combat.round_time = 100;
    turn_based_party_member_acted();
    EXPECT_EQ(party.turn_recovery[0], 0) << c.one_shot;
    // The order counted down until the member was ready again (or the round ran out).
    EXPECT_EQ(turn_based_combat.entries[0].id, member_id(0));
    EXPECT_EQ(turn_based_combat.entries[0].recovery, 0) << c.one_shot;
    EXPECT_EQ(turn_based_combat.round_time, 100 - c.entry_after) << c.one_shot;
  }
  // Outside phase 2 nothing happens.
  turn_based_combat.phase = 3;
  set_order({{member_id(0), 0, 0, 2}});
  turn_based_party_member_acted();
  EXPECT_EQ(turn_based_combat.entries[0].recovery, 0);
}

TEST_F(TurnBasedTest, MovementPhaseWaitsForEffectsInFlight) {
  const int a = active_actor(3000);
  party.turn_based = 1;
  turn_based_combat.phase = 2;
  turn_based_combat.round_time = 0;
  set_order({{actor_object_id(a), 5, 0, 0}, {member_id(0), 9, 0, 2}});
  turn_based_combat.pending_effects = 1;
  const int64_t time_before = party.game_time;
  turn_based_combat.update();
  EXPECT_EQ(turn_based_combat.phase, 2);
  EXPECT_TRUE(turn_based_combat.flags & TURN_WAIT_EFFECTS);
  turn_based_combat.update();
  EXPECT_EQ(turn_based_combat.phase, 2);
  // The last one lands: the party moves, after 213 ticks of game time.
  turn_based_combat.effect_landed();
  turn_based_combat.effect_landed();  // never below 0
  EXPECT_EQ(turn_based_combat.pending_effects, 0);
  turn_based_combat.update();
  EXPECT_EQ(turn_based_combat.phase, 3);
  EXPECT_FALSE(turn_based_combat.flags & TURN_WAIT_EFFECTS);
  EXPECT_EQ(turn_based_combat.move_points, 130);
  const int64_t time_after = party.game_time;
  EXPECT_EQ(time_after, time_before + 213);
}

TEST_F(TurnBasedTest, ThePhasesFollowEachOther) {
  const int a = active_actor(3000);
  party.players[1].conditions[CONDITION_DEAD] = 1;
  party.players[2].conditions[CONDITION_DEAD] = 1;
  party.players[3].conditions[CONDITION_DEAD] = 1;
  turn_based_combat.start();
  // Phase 1: 64 ticks of actor moves at 4 ticks a frame, then the turns.
  int frames = 0;
  while (turn_based_combat.phase == 1 && frames < 100) {
    turn_based_combat.update();
    ++frames;
  }
  EXPECT_EQ(frames, 17);
  EXPECT_EQ(turn_based_combat.phase, 2);
  // The turns run until the member is first; it acts (passes), the actors take their turns by
  // themselves, and at the round's end the party moves.
  for (int i = 0; i < 400 && turn_based_combat.phase == 2; ++i) {
    if (party.next_ready_player() == 1) turn_based_party_member_acted();
    turn_based_combat.update();
  }
  EXPECT_EQ(turn_based_combat.phase, 3);
  EXPECT_EQ(turn_based_combat.round, 1);
  EXPECT_EQ(turn_based_combat.move_points, 130);
  // Five steps spend the points; the sixth is refused; the phase then gives way to the actors.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(turn_based_combat.spend_move_step());
  EXPECT_FALSE(turn_based_combat.spend_move_step());
  turn_based_combat.update();
  EXPECT_EQ(turn_based_combat.phase, 1);
  EXPECT_EQ(turn_based_combat.phase_timer, 64);
  // Ending the party's movement early works the same way.
  turn_based_combat.phase = 3;
  turn_based_combat.move_points = 130;
  turn_based_combat.end_party_moves();
  turn_based_combat.update();
  EXPECT_EQ(turn_based_combat.phase, 1);
  EXPECT_FALSE(turn_based_combat.flags & TURN_MOVES_ENDED);
  (void)a;
}

}  // namespace
