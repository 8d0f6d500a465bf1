// What actors decide: relations, the target search, the active list, the choices of the frame
// update, the actions' edge cases, sight, the counters, loot and the attack queue.
#include <gtest/gtest.h>
#include "creatures/WorldObject.h"
#include "datagen/description_lists.h"
#include "engine/system/MemoryManager.h"
#include "party/DescriptionLists.h"

#include <cstring>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/CombatRules.h"
#include "creatures/Damage.h"
#include "engine/data/FrameTables.h"
#include "engine/system/Timer.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/OutdoorCamera.h"
#include "actor_fixture.h"

namespace {

// The code under test works on globals (the actor array, party, tables, queue), so the fixture
// clears them before each test. What SetUp does not touch, such as world objects, bounties and the
// players' own figures, a test has to set or put back itself.
class ActorTest : public ::testing::Test {
 protected:
  // ChoicesOfTheFrame also calls this by hand between its cases, so it has to be enough to reset
  // the actors, tables, party and queue in the middle of a test.
  void SetUp() override {
    actor_count = 0;
    for (Actor& a : actors) a = Actor();
    for (int32_t& t : actor_targets) t = 0;
    std::memset(monster_hostility, 0, sizeof monster_hostility);
    for (MonsterInfo& m : monster_stats.infos) m = MonsterInfo();
    for (TimedEffect& e : party.effects) e = TimedEffect{};
    party.x = party.y = party.z = 0;
    party.eye_level = 160;
    party.height = 192;
    party.flags = 0;
    party.turn_based = 0;
    party.armageddon_ticks = 0;
    // Expiries are compared with this time: 1 << 30 lies far ahead and keeps an effect running, 10
    // has already run out, and 0 is used for no effect.
    party.game_time = 1000;
    map_kind = MAP_KIND_OUTDOOR;
    // One update advances time by 16, so an action of length 16 or less, started at time 0, is
    // over after a single update_actors call.
    action_timer.frame_delta = 16;
    attack_queue.count = 0;
    current_map_actor_set = 0;
    plat::crt_srand(1);
  }
  void TearDown() override {
    actor_count = 0;
    map_kind = MAP_KIND_NONE;
  }

  // An actor of a monster id at a point; its monster row and copy hold the given figures.
  int add(int monster_id, int x, int y, int hit_points = 20) {
    // The row is filled before add_actor is called. Later changes to actors[slot].monster touch
    // only that actor's own copy, and a test that needs the table's figure changed writes the row
    // again.
    MonsterInfo& row = monster_stats.infos[monster_id];
    row.recovery = 100;
    row.speed = 200;
    return creatures_test::add_actor(monster_id, x, y, hit_points);
  }
  // The slot is an ACTOR_BUFF index.
  static void activate(Actor& a, int slot) { a.effects[slot].expiry = 1 << 30; }
};

// ---- relations ----

TEST_F(ActorTest, RelationCases) {
  // The first index is the class that holds the feeling, the second the class it is aimed at, with
  // 0 for the party. The two directions between classes 1 and 2 differ (2 and 0), so a lookup with
  // swapped indices would show.
  monster_hostility[1][0] = 3;  // class 1 towards the party
  monster_hostility[0][1] = 0;
  monster_hostility[1][2] = 2;  // class 1 towards class 2
  monster_hostility[2][1] = 0;
  monster_hostility[3][0] = 0;
  // Monster ids come in threes per class: (id - 1) / 3 + 1 gives class 1 for ids 1 to 3, class 2
  // for id 4 and class 3 for id 7.
  const int c1 = add(1, 0, 0);   // class 1
  const int c2 = add(4, 0, 0);   // class 2
  const int c3 = add(7, 0, 0);   // class 3
  Actor& a = actors[c1];
  Actor& b = actors[c2];
  Actor& c = actors[c3];
  // A null target stands for the party. The cases show which rule wins: equal groups turn the
  // table's 2 into 0, and berserk turns that into 4 again. Ally class 9999 puts c on the party's
  // side, so its relation follows what the other class feels for the party: 4 against class 1,
  // whose entry is 3, and 0 against class 2, whose entry is 0.
  struct Case {
    const char* name;
    std::function<void()> setup;
    const Actor* from;
    const Actor* to;
    int expected;
  } cases[] = {
      {"table, actor to party", [] {}, &a, nullptr, 3},
      {"table, actor to actor", [] {}, &a, &b, 2},
      {"table, other way", [] {}, &b, &a, 0},
      {"variants 1-3 are one class", [] {}, &actors[add(3, 0, 0)], nullptr, 3},
      {"berserk is hostile to all", [&] { activate(c, ACTOR_BUFF_BERSERK); }, &c, nullptr, 4},
      {"berserk target", [&] { activate(c, ACTOR_BUFF_BERSERK); }, &b, &c, 4},
      {"equal groups are friends", [&] { a.group = b.group = 5; }, &a, &b, 0},
      {"groups and berserk", [&] { a.group = b.group = 5, activate(a, ACTOR_BUFF_BERSERK); }, &a, &b, 4},
      {"charmed with the party", [&] { activate(a, ACTOR_BUFF_CHARM); }, &a, nullptr, 0},
      {"enslaved is the party's side", [&] { activate(b, ACTOR_BUFF_ENSLAVED); }, &b, nullptr, 0},
      {"enslaved against a hostile one", [&] { activate(b, ACTOR_BUFF_ENSLAVED), c.flags |= ACTOR_HOSTILE; }, &b, &c, 4},
      {"ally class 9999: the party's side, hated by class 1", [&] { c.ally_class = 9999; }, &c, &a, 4},
      {"ally class 9999 and a class at peace with the party", [&] { c.ally_class = 9999; }, &c, &b, 0},
      {"ally class replaces the class", [&] { b.ally_class = 1; }, &a, &b, 0},
      {"hostile flag to the party", [&] { c.flags |= ACTOR_HOSTILE; }, &c, nullptr, 4},
      {"hostile flag of the target for the party side", [&] { b.ally_class = 9999, c.flags |= ACTOR_HOSTILE; }, &b, &c, 4},
      {"class 89 and beyond: no table", [&] { a.ally_class = 89; }, &a, &b, 0},
  };
  for (const Case& k : cases) {
    // The setups change a, b and c through references, so group, ally class, flags and effects are
    // wiped before each case; otherwise a berserk or hostile actor would carry over into the next
    // one.
    for (Actor* x : {&a, &b, &c}) {
      x->group = 0, x->ally_class = 0, x->flags = 0;
      for (TimedEffect& e : x->effects) e = TimedEffect{};
    }
    k.setup();
    EXPECT_EQ(actor_relation(k.from, k.to), k.expected) << k.name;
  }
}

// ---- targets ----

TEST_F(ActorTest, TargetSearch) {
  monster_hostility[1][0] = 4;  // class 1 hates the party
  monster_hostility[1][2] = 4;  // and class 2
  const int hunter = add(1, 0, 0);
  const int prey = add(4, 2000, 0);  // class 2, within 2560 x ... range 10240 at level 4
  party.x = 3000;
  int32_t target = -1;
  find_actor_target(hunter, &target, true);
  EXPECT_EQ(target, actor_object_id(prey));  // nearer than the party
  // At 1000 the party is now nearer than the prey at 2000, so the choice flips.
  party.x = 1000;
  find_actor_target(hunter, &target, true);
  EXPECT_EQ(target, PARTY_OBJECT_ID);
  // With the last argument false the party is left out of the search, so the prey is found
  // although the party is nearer.
  find_actor_target(hunter, &target, false);
  EXPECT_EQ(target, actor_object_id(prey));
  // The party's invisibility hides it from everyone, even a provoked actor.
  party.effects[PARTY_BUFF_INVISIBILITY].expiry = 1 << 30;
  // The flag, the live hostility and the table's hostility are all raised, so that nothing but the
  // invisibility can keep the party from being chosen.
  actors[hunter].flags |= ACTOR_HOSTILE;
  actors[hunter].monster.hostility = 4;
  monster_stats.infos[1].hostility = 4;
  find_actor_target(hunter, &target, true);
  EXPECT_EQ(target, actor_object_id(prey));
  party.effects[PARTY_BUFF_INVISIBILITY].expiry = 0;

  // A live hostility with the table's hostility 0: other actors at range 0 (none), the party
  // still within 10240.
  monster_stats.infos[1].hostility = 0;
  // The flag is cleared but the live hostility of 4 set above stays, and that is what this step is
  // about.
  actors[hunter].flags = 0;
  // The prey at 2000 is much nearer than the party at 9000, so choosing the party shows that other
  // actors were not considered. At 10300 the party too is past 10240 and the target becomes 0,
  // meaning none.
  party.x = 9000;
  find_actor_target(hunter, &target, true);
  EXPECT_EQ(target, PARTY_OBJECT_ID);
  party.x = 10300;
  find_actor_target(hunter, &target, true);
  EXPECT_EQ(target, 0);

  // The last attacker counts as an enemy whatever the table says; once defeated, it is forgotten.
  actors[hunter].monster.hostility = 0;
  std::memset(monster_hostility, 0, sizeof monster_hostility);
  actors[hunter].last_attacker = actor_object_id(prey);
  find_actor_target(hunter, &target, false);
  EXPECT_EQ(target, actor_object_id(prey));
  // Being stoned counts as defeated: the search returns no target and also clears last_attacker in
  // the actor.
  actors[prey].effects[ACTOR_BUFF_STONED].expiry = 1 << 30;
  find_actor_target(hunter, &target, false);
  EXPECT_EQ(target, 0);
  EXPECT_EQ(actors[hunter].last_attacker, 0);
  // ... unless both share a group.
  actors[prey].effects[ACTOR_BUFF_STONED].expiry = 0;
  // The search above wiped last_attacker, so it must be set again; without it the target would be
  // 0 for lack of an enemy and not because of the shared group.
  actors[hunter].last_attacker = actor_object_id(prey);
  actors[hunter].group = actors[prey].group = 3;
  find_actor_target(hunter, &target, false);
  EXPECT_EQ(target, 0);
  // Dead and removed actors are never targets.
  actors[hunter].group = actors[prey].group = 0;
  actors[prey].ai_state = ACTOR_DEAD;
  find_actor_target(hunter, &target, false);
  EXPECT_EQ(target, 0);
}

// ---- active list ----

TEST_F(ActorTest, ActiveListIsNearestFirstAndCappedAt30) {
  monster_hostility[1][0] = 4;
  // Slot 39 stands at 200 and slot 0 at 200 + 39 * 100 = 4100, so all forty are within 5632 and
  // only the cap of 30 decides. The last one to fit is slot 10, at 3100.
  for (int i = 0; i < 40; ++i) add(1, 200 + (39 - i) * 100, 0);  // slot 39 nearest
  add(1, 5700, 0);                                               // beyond 5632 outdoors
  update_active_actors_outdoor();
  ASSERT_EQ(active_actor_count, kMaxActiveActors);
  EXPECT_EQ(active_actors[0], 39);
  // The distances run parallel to active_actors, entry for entry.
  for (int i = 1; i < active_actor_count; ++i) EXPECT_LE(active_actor_distances[i - 1], active_actor_distances[i]);
  EXPECT_TRUE(actors[39].flags & ACTOR_ACTIVE);
  EXPECT_FALSE(actors[0].flags & ACTOR_ACTIVE);  // the 31st nearest and beyond
  // ACTOR_NEARBY depends on distance alone, while ACTOR_ACTIVE also needs a place in the capped
  // list: slot 0 has the first without the second, and slot 40, at 5700, has not even the first.
  EXPECT_TRUE(actors[0].flags & ACTOR_NEARBY);
  EXPECT_FALSE(actors[40].flags & ACTOR_NEARBY);
  EXPECT_TRUE(actors[39].flags & ACTOR_HOSTILE_NEAR);
  EXPECT_TRUE(party.flags & 0x10);  // one within melee distance
  EXPECT_TRUE(party.flags & 0x20);
  // Actors that cannot act stay out.
  actors[39].ai_state = ACTOR_DEAD;
  update_active_actors_outdoor();
  EXPECT_EQ(active_actors[0], 38);
}

// ---- choices of the frame ----

TEST_F(ActorTest, ChoicesOfTheFrame) {
  // The actor stands at 0, so party_distance is simply the party's x. Strafing has no state of its
  // own and shows as ACTOR_PURSUING. For the flight of a hurt actor the line is a fifth of its 20
  // hit points: with 3 it flees, with exactly 4 it still fights.
  struct Case {
    const char* name;
    std::function<void(Actor&)> setup;
    int party_distance;
    int16_t expected_state;
  } cases[] = {
      {"melee in reach", [](Actor&) {}, 200, ACTOR_MELEE_ATTACK},
      {"closes in from afar", [](Actor&) {}, 2000, ACTOR_PURSUING},
      {"recovering: stands", [](Actor& a) { a.monster.recovery = 50; }, 200, ACTOR_STANDING},
      {"missile when ready", [](Actor& a) { a.monster.attack1_missile = 1; }, 2000, ACTOR_MISSILE_ATTACK1},
      {"missile recovering far: strafes", [](Actor& a) { a.monster.attack1_missile = 1, a.monster.recovery = 50; }, 2000,
       ACTOR_PURSUING},
      {"missile recovering near: stands", [](Actor& a) { a.monster.attack1_missile = 1, a.monster.recovery = 50; }, 250,
       ACTOR_STANDING},
      {"stationary never pursues", [](Actor& a) { a.monster.movement = 5; }, 2000, ACTOR_STANDING},
      {"afraid: flees", [](Actor& a) { a.effects[ACTOR_BUFF_AFRAID].expiry = 1 << 30; }, 2000, ACTOR_FLEEING},
      {"wimp flees", [](Actor& a) { a.monster.ai_type = 1; }, 2000, ACTOR_FLEEING},
      {"stationary wimp stands", [](Actor& a) { a.monster.ai_type = 1, a.monster.movement = 5; }, 2000, ACTOR_STANDING},
      {"normal flees when hurt", [](Actor& a) { a.monster.ai_type = 2, a.hit_points = 3; }, 2000, ACTOR_FLEEING},
      {"normal fights at a fifth", [](Actor& a) { a.monster.ai_type = 2, a.hit_points = 4; }, 2000, ACTOR_PURSUING},
      {"aggressive fights on", [](Actor& a) { a.monster.ai_type = 3, a.hit_points = 3; }, 2000, ACTOR_PURSUING},
      {"hit while fleeing: no more flight", [](Actor& a) { a.monster.ai_type = 2, a.hit_points = 3, a.flags |= ACTOR_FLEEING_HIT; },
       2000, ACTOR_PURSUING},
      {"spell when ready", [](Actor& a) { a.monster.spell1 = 2, a.monster.spell1_chance = 100; }, 2000, ACTOR_CASTING_SPELL1},
      {"calm: wanders", [](Actor& a) { a.flags &= ~ACTOR_HOSTILE, a.monster.hostility = 0; }, 5000, ACTOR_WANDERING},
  };
  for (const Case& k : cases) {
    // Each case needs a fresh world with a single actor, and the previous case has left its own
    // actor, flags and recovery behind.
    SetUp();
    monster_hostility[1][0] = 4;
    const int slot = add(1, 0, 0, 20);
    Actor& a = actors[slot];
    // The starting point is a hostile actor that is ready to strike and of AI type 3, which does
    // not flee when hurt; each setup then changes only what its case is about.
    a.flags |= ACTOR_HOSTILE;
    a.monster.hostility = 4;
    a.monster.recovery = 0;
    a.monster.ai_type = 3;
    k.setup(a);
    party.x = k.party_distance;
    // Calm monsters wander: no relation pulls them.
    if (!(a.flags & ACTOR_HOSTILE)) monster_hostility[1][0] = 0;
    int16_t state = -1;
    // The random choices (wander's pause, idle's fidget) are retried over a few seeds.
    for (unsigned seed = 1; seed < 40 && state != k.expected_state; ++seed) {
      plat::crt_srand(seed);
      // Standing with an action of length 0 leaves nothing to finish, so the update has to make a
      // new choice.
      a.ai_state = ACTOR_STANDING;
      a.action_time = 0, a.action_length = 0;
      const int16_t recovery_before = static_cast<int16_t>(a.monster.recovery);
      update_actors();
      state = a.ai_state;
      // Recovery is set from its value before the update, so a recovering actor is still
      // recovering at the next seed (50, then 66, then 82), and a ready one starts again from 0
      // even if it has just attacked.
      a.monster.recovery = recovery_before > 0 ? recovery_before + 16 : 0;
    }
    EXPECT_EQ(state, k.expected_state) << k.name;
  }
}

// Against another actor the reach is half of that against the party. The gap is 240 less the two
// radii of 32, which is 176: inside 307.2 but outside 153.6, so the target is taken and no blow
// follows. With a moved to 100 the gap is 140 - 64 = 76, and it strikes.
TEST_F(ActorTest, ActorTargetMeansHalfTheMeleeDistance) {
  monster_hostility[1][2] = 4;
  monster_hostility[2][1] = 4;
  party.x = 3000;  // near enough to be active, at peace with both
  const int a = add(1, 0, 0);
  const int b = add(4, 240, 0);  // 240 apart: within 307.2 but not 153.6 (radii 32 + 32 taken off)
  actors[a].monster.hostility = 4;
  monster_stats.infos[1].hostility = 4;  // the range a hostile actor searches at
  actors[a].monster.ai_type = 3;
  // Movement 5 makes b stationary, so it does not walk up to a and change the gap.
  actors[b].monster.movement = 5;
  update_actors();
  EXPECT_EQ(actor_targets[a], actor_object_id(b));
  EXPECT_NE(actors[a].ai_state, ACTOR_MELEE_ATTACK);
  // Nearer: melee.
  actors[a].x = 100;
  // The first update gave the actor something to do; state, recovery and action length are put
  // back so that it chooses afresh from its new place.
  actors[a].ai_state = ACTOR_STANDING;
  actors[a].monster.recovery = 0;
  actors[a].action_length = 0;
  update_actors();
  EXPECT_EQ(actors[a].ai_state, ACTOR_MELEE_ATTACK);
}

TEST_F(ActorTest, ReleasedBlowGoesToTheQueueAndTheQueueHoldsAHundred) {
  monster_hostility[1][0] = 4;
  const int a = add(1, 0, 0);
  actors[a].monster.hostility = 4;
  // A recovering actor does not begin an attack, so the blow that reaches the queue is the one
  // already under way.
  actors[a].monster.recovery = 500;
  actors[a].ai_state = ACTOR_MELEE_ATTACK;
  // The swing lasts exactly one frame of 16, so this single update completes it and releases the
  // blow.
  actors[a].action_length = 16;
  actors[a].action_time = 0;
  party.x = 200;
  update_actors();
  ASSERT_EQ(attack_queue.count, 1);
  EXPECT_EQ(attack_queue.attacker_id[0], actor_object_id(a));
  EXPECT_EQ(attack_queue.reach[0], 5120);
  EXPECT_EQ(attack_queue.aimed[0], 1);
  // One entry is already queued, so these would make 151; the count has to stop at the capacity.
  for (int i = 0; i < 150; ++i) attack_queue.add(4, 10, 0, 0, 0, 0, false);
  EXPECT_EQ(attack_queue.count, AttackQueue::kCapacity);
}

TEST_F(ActorTest, GlobalMoverWithoutTargetKeepsItsAction) {
  const int a = add(1, 0, 0);
  actors[a].monster.movement = 3;
  // The action is long over (time 100 of length 10), so an ordinary actor would choose anew here.
  // Movement 3 without a target leaves the state as it was.
  actors[a].ai_state = ACTOR_PURSUING;
  actors[a].action_length = 10;
  actors[a].action_time = 100;
  party.x = 4000;  // active, at peace: no target
  update_actors();
  EXPECT_EQ(actors[a].ai_state, ACTOR_PURSUING);
}

TEST_F(ActorTest, InactiveActorsFinishTheirActions) {
  const int a = add(1, 0, 0);
  // 30000 is well past the 5632 within which outdoor actors are listed, yet the dying action of
  // length 10 must still run out in the one frame of 16.
  party.x = 30000;  // out of the list
  actors[a].ai_state = ACTOR_DYING;
  actors[a].action_length = 10;
  update_actors();
  // Dead; and with no dead pictures in the frame table, removed at once.
  EXPECT_EQ(actors[a].ai_state, ACTOR_REMOVED);
  EXPECT_EQ(actors[a].action_length, 0);
  // A summoned actor whose summoning ran out is removed.
  const int b = add(1, 0, 0);
  party.x = 100;
  // Expiry 10 is neither 0 nor ahead of the game time of 1000, so the summoning was real and has
  // ended.
  actors[b].effects[ACTOR_BUFF_SUMMONED].expiry = 10;
  party.game_time = 1000;
  update_actors();
  EXPECT_EQ(actors[b].ai_state, ACTOR_REMOVED);
}

// ---- actions ----

TEST_F(ActorTest, ActionEdgeCases) {
  // The actions are called directly here, without update_actors, so each result comes from the one
  // call and not from a choice of the frame.
  const int a = add(1, 0, 0);
  Actor& x = actors[a];
  party.x = 2000;
  // Speed 0: a flight of length 0.
  x.move_speed = 0;
  actor_flee(a, PARTY_OBJECT_ID, 0, nullptr);
  EXPECT_EQ(x.ai_state, ACTOR_FLEEING);
  EXPECT_EQ(x.action_length, 0);
  // A monster that never moves idles instead of pursuing, strafing, fleeing or wandering.
  const int rock = add(253, 0, 0);
  // The plus sign turns each lambda into a plain function pointer, giving the list one element
  // type although the actions take different arguments.
  for (auto act : {+[](int s) { actor_pursue(s, PARTY_OBJECT_ID, 0, nullptr); },
                   +[](int s) { actor_strafe(s, PARTY_OBJECT_ID, 1, 0, nullptr); },
                   +[](int s) { actor_flee(s, PARTY_OBJECT_ID, 0, nullptr); },
                   +[](int s) { actor_wander(s, PARTY_OBJECT_ID, 1024, 0); }}) {
    // The state is set back before each action, so that the idling seen afterwards comes from this
    // call. Standing and fidgeting are both accepted because idling picks between them at random.
    actors[rock].ai_state = ACTOR_PURSUING;
    act(rock);
    EXPECT_TRUE(actors[rock].ai_state == ACTOR_STANDING || actors[rock].ai_state == ACTOR_FIDGETING);
  }
  // Missile kind 12 fires nothing; kind 1 fires arrows (545), from three quarters of the height,
  // launched by the actor, with the range band of the distance and the attack slot.
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  // Firing needs the object kinds loaded, so a generated list stands in for the game's own file.
  const datagen::Bytes kinds = datagen::object_list_image(datagen::demo_object_kinds());
  ASSERT_TRUE(object_descriptions.load_bin(kinds.data(), kinds.size()));
  // With the array empty, the objects fired below take the slots from 0 on, which the checks by
  // index rely on.
  for (WorldObject& o : world_objects) o = WorldObject();
  auto fired = [] {
    std::vector<int> v;
    for (const WorldObject& o : world_objects)
      if (!o.is_free()) v.push_back(o.kind);
    return v;
  };
  const DirectionInfo dir = get_direction_between(actor_object_id(a), PARTY_OBJECT_ID, 0);
  actor_fire_missile(a, dir, 12, 0);
  EXPECT_TRUE(fired().empty());
  actor_fire_missile(a, dir, 1, 0);
  EXPECT_EQ(world_objects[0].launcher_id, actor_object_id(a));
  EXPECT_EQ(world_objects[0].z, x.z + int32_t(x.height * 0.75));
  EXPECT_EQ(world_objects[0].range_band, 2);  // 2000 units away
  EXPECT_NE(world_objects[0].velocity_x, 0);
  // Special ability 1 with 3 in special_values[2] multiplies the shot: one call with missile kind
  // 13 makes three objects of kind 555. The arrow from before still holds slot 0, so the new ones
  // begin at slot 1, and their attack_kind is the last argument, 1.
  x.monster.special_ability = 1;
  x.monster.special_values[2] = 3;
  actor_fire_missile(a, dir, 13, 1);
  EXPECT_EQ(fired(), (std::vector<int>{545, 555, 555, 555}));
  EXPECT_EQ(world_objects[1].attack_kind, 1);
  // SetUp clears neither the world objects nor the object list, so both are emptied here for the
  // tests that follow.
  for (WorldObject& o : world_objects) o = WorldObject();
  object_descriptions.release();
  // The fidget plays only facing the viewer (here along +x); else the actor stands for the
  // fidget's length.
  outdoor_camera.x = 1000, outdoor_camera.y = 0;
  const DirectionInfo towards{65536, 0, 0, 100, 100, 0, 0};
  actor_fidget(a, PARTY_OBJECT_ID, &towards);
  EXPECT_EQ(x.ai_state, ACTOR_FIDGETING);
  // Only the sixth figure differs from the direction above, 1024 in place of 0, so the facing
  // alone turns the fidget into standing.
  const DirectionInfo away{65536, 0, 0, 100, 100, 1024, 0};
  actor_fidget(a, PARTY_OBJECT_ID, &away);
  EXPECT_EQ(x.ai_state, ACTOR_STANDING);
}

TEST_F(ActorTest, ReactionToAHit) {
  const int a = add(1, 0, 0);
  Actor& x = actors[a];
  // The actor starts with the marks a hit has to change: fleeing, unprovoked and charmed.
  x.ai_state = ACTOR_FLEEING;
  x.flags = ACTOR_UNPROVOKED;
  activate(x, ACTOR_BUFF_CHARM);
  activate(x, ACTOR_BUFF_AFRAID);
  actor_react_to_hit(a, PARTY_OBJECT_ID, 0);
  EXPECT_TRUE(x.flags & ACTOR_FLEEING_HIT);
  EXPECT_FALSE(x.flags & ACTOR_UNPROVOKED);
  EXPECT_EQ(x.monster.hostility, 4);
  EXPECT_FALSE(x.buff_active(ACTOR_BUFF_CHARM));
  EXPECT_EQ(x.ai_state, ACTOR_FLINCHING);
  // Swinging without force: the swing goes on.
  x.ai_state = ACTOR_MELEE_ATTACK;
  // The last argument is the force of the hit: 0 lets a swing go on, 1 breaks it off into a
  // flinch.
  actor_react_to_hit(a, PARTY_OBJECT_ID, 0);
  EXPECT_EQ(x.ai_state, ACTOR_MELEE_ATTACK);
  actor_react_to_hit(a, PARTY_OBJECT_ID, 1);
  EXPECT_EQ(x.ai_state, ACTOR_FLINCHING);
}

TEST_F(ActorTest, DeathMarksTheBountyAndClearsEffects) {
  const int a = add(5, 0, 0);
  // The bounty's monster and its killed mark share an index, so a death of id 5 must set the mark
  // in the same slot 2.
  party.bounty_monster[2] = 5;
  party.bounty_killed[2] = 0;
  activate(actors[a], ACTOR_BUFF_SLOWED);
  actor_die(a);
  EXPECT_EQ(actors[a].ai_state, ACTOR_DYING);
  EXPECT_EQ(actors[a].hit_points, 0);
  EXPECT_EQ(party.bounty_killed[2], 1);
  EXPECT_FALSE(actors[a].buff_active(ACTOR_BUFF_SLOWED));
  // The bounty fields are not part of SetUp, so they are cleared by hand.
  party.bounty_monster[2] = 0;
  party.bounty_killed[2] = 0;
}

TEST_F(ActorTest, DeadWithoutDeadFramesIsRemoved) {
  const int a = add(1, 0, 0);
  actors[a].ai_state = ACTOR_DEAD;
  actors[a].sprite_groups[ANIM_DEAD] = 0;  // the table holds no such group
  actors[a].update_animation();
  EXPECT_EQ(actors[a].ai_state, ACTOR_REMOVED);
  // Wandering and pursuing share the walk animation, but only pursuing sets ACTOR_ANIMATING, so
  // the flag cannot be derived from the animation and is checked separately.
  struct Case {
    int16_t state, animation;
    bool animating;
  } cases[] = {{ACTOR_STANDING, ANIM_STAND, true},  {ACTOR_WANDERING, ANIM_WALK, false},
               {ACTOR_PURSUING, ANIM_WALK, true},   {ACTOR_MELEE_ATTACK, ANIM_MELEE, true},
               {ACTOR_CASTING_SPELL2, ANIM_RANGED, true}, {ACTOR_FLINCHING, ANIM_HIT, true},
               {ACTOR_RESURRECTING, ANIM_DYING, true}, {ACTOR_FIDGETING, ANIM_FIDGET, true},
               {ACTOR_SUMMONED, ANIM_STAND, true}};
  for (const Case& c : cases) {
    actors[a].ai_state = c.state;
    // -1 is no animation of the table, so a value left over from the previous case cannot pass for
    // a fresh one.
    actors[a].animation = -1;
    actors[a].update_animation();
    EXPECT_EQ(actors[a].animation, c.animation) << c.state;
    EXPECT_EQ((actors[a].flags & ACTOR_ANIMATING) != 0, c.animating) << c.state;
  }
  actors[a].ai_state = ACTOR_DISABLED;
  // A disabled actor gets no new animation: the 3 set here must survive, and only the flag is
  // dropped.
  actors[a].animation = 3;
  actors[a].update_animation();
  EXPECT_EQ(actors[a].animation, 3);
  EXPECT_FALSE(actors[a].flags & ACTOR_ANIMATING);
}

TEST_F(ActorTest, Schedule) {
  const int a = add(1, 0, 0);
  Actor& x = actors[a];
  // The sixth figure becomes the actor's movement and the seventh is the hour the entry begins.
  // Hour 12 lies between 6 and 18 and picks entry 2, hour 19 picks entry 5, and hour 3 comes
  // before both.
  x.schedule[2] = {100, 200, 0, 1, 0, 4, 6, {}};
  x.schedule[5] = {300, 400, 0, 1, 0, 1, 18, {}};
  apply_actor_schedule(a, 12, true);
  EXPECT_EQ(x.start_x, 100);
  EXPECT_EQ(x.x, 100);
  EXPECT_EQ(x.monster.movement, 4);
  // With the last argument false only the start position changes; true also moved the actor there
  // at once.
  apply_actor_schedule(a, 19, false);
  EXPECT_EQ(x.start_x, 300);
  EXPECT_EQ(x.x, 100);  // not moved now
  // Before any entry began: entry 7 (unused here, at 0, 0).
  apply_actor_schedule(a, 3, false);
  EXPECT_EQ(x.start_x, 0);
}

// ---- sight and queries ----

TEST_F(ActorTest, SightOutdoorsIsDistanceOnly) {
  const int a = add(1, 0, 0);
  const int b = add(1, 5000, 0);
  EXPECT_TRUE(can_see(actor_object_id(a), actor_object_id(b)));
  // Sight outdoors ends somewhere between 5000 and 5200.
  actors[b].x = 5200;
  EXPECT_FALSE(can_see(actor_object_id(a), actor_object_id(b)));
  EXPECT_FALSE(can_see(0, actor_object_id(a)));
  EXPECT_FALSE(can_see(PARTY_OBJECT_ID, actor_object_id(a)));  // the party is no starting point
  EXPECT_TRUE(can_see(actor_object_id(a), PARTY_OBJECT_ID));
}

TEST_F(ActorTest, DistanceOfAPointFromALine) {
  EXPECT_EQ(distance_point_to_line(0, 0, 100, 0, 50, 30), 30);
  EXPECT_EQ(distance_point_to_line(0, 0, 100, 0, 50, -30), 30);
  EXPECT_EQ(distance_point_to_line(0, 0, 0, 0, 50, 30), 0);  // the two line points coincide
  // The point (100, 0) lies 100 / sqrt(2) = 70.7 from the diagonal, and the result is cut to 70.
  EXPECT_EQ(distance_point_to_line(0, 0, 100, 100, 100, 0), 70);
}

TEST_F(ActorTest, DefeatedCountersFollowTheActorSet) {
  // In set 0 the counters see slots 0 and 1, one of them dead, so 1 of 2. The alternative set
  // holds only the dead slot 2, so 1 of 1.
  add(1, 0, 0);
  add(2, 0, 0);
  add(2, 0, 0);
  actors[1].ai_state = ACTOR_DEAD;
  actors[2].flags |= ACTOR_IN_ACTOR_SET;  // the alternative set
  actors[2].ai_state = ACTOR_DEAD;
  int total = 0;
  EXPECT_EQ(count_defeated_actors(&total), 1);
  EXPECT_EQ(total, 2);
  EXPECT_EQ(count_defeated_actors_of_monster(&total, 1), 1);  // the index is id - 1
  EXPECT_EQ(total, 1);
  current_map_actor_set = 1;
  EXPECT_EQ(count_defeated_actors(&total), 1);
  EXPECT_EQ(total, 1);
  int present = 0;
  EXPECT_TRUE(is_actor_defeated(&present, 2));
  EXPECT_EQ(present, 1);
  // Slot 1 here means the living actor's neighbour in set 0: it is not part of the current set, so
  // present is 0, and it still counts as defeated.
  EXPECT_TRUE(is_actor_defeated(&present, 1));
  EXPECT_EQ(present, 0);
  actors[0].group = 9;
  current_map_actor_set = 0;
  EXPECT_EQ(count_defeated_actors_in_group(&total, 9), 0);
  EXPECT_EQ(total, 1);
}

TEST_F(ActorTest, LootIsRolledOncePerLife) {
  const int a = add(1, 0, 0);
  Actor& x = actors[a];
  // Three dice of six sides bound the gold to 3 to 18. The amount is stored in special_enchantment
  // of the item in slot 3.
  x.monster.gold_dice_count = 3;
  x.monster.gold_dice_sides = 6;
  actor_roll_loot(a);
  EXPECT_EQ(x.items[3].id, 197);
  const int gold = x.items[3].special_enchantment;
  EXPECT_GE(gold, 3);
  EXPECT_LE(gold, 18);
  EXPECT_TRUE(x.flags & ACTOR_LOOT_ROLLED);
  actor_roll_loot(a);  // slot 3 taken: no new gold
  EXPECT_EQ(x.items[3].special_enchantment, gold);
  // A level reset allows another roll once slot 3 is empty.
  reset_actors_to_start();
  EXPECT_FALSE(x.flags & ACTOR_LOOT_ROLLED);
}

TEST_F(ActorTest, LootingNothingAlwaysRemoves) {
  // Looting involves chance, so many seeds are tried to show that a body with nothing on it goes
  // away under each of them.
  for (unsigned seed = 1; seed < 60; ++seed) {
    plat::crt_srand(seed);
    const int a = add(1, 0, 0);
    actors[a].ai_state = ACTOR_DEAD;
    combat_state.loot_actor(actors[a]);
    EXPECT_EQ(actors[a].ai_state, ACTOR_REMOVED) << seed;
  }
}

TEST_F(ActorTest, ResetPutsActorsBackAndCalmsTownsfolk) {
  const int a = add(1, 0, 0);
  const int town = add(115, 0, 0);  // class 39
  actors[a].x = 900;
  actors[a].monster.hostility = 4;
  actors[town].flags |= ACTOR_HOSTILE;
  actors[town].x = 500;
  // The dead actor keeps its position but still loses its hostile flag, so the calming must not be
  // skipped along with the move.
  actors[town].ai_state = ACTOR_DEAD;
  reset_actors_to_start();
  EXPECT_EQ(actors[a].x, 0);
  EXPECT_EQ(actors[a].monster.hostility, 0);
  EXPECT_EQ(actors[town].x, 500);  // the dead stay where they fell
  EXPECT_FALSE(actors[town].flags & ACTOR_HOSTILE);
}

TEST_F(ActorTest, TownsfolkFamilies) {
  struct Case {
    int id_a, id_b;
    uint32_t ally_a;
    bool peasant_a, same;
  } cases[] = {
      {115, 130, 0, true, true},   // classes 39 and 44: one range
      {115, 133, 0, true, false},  // 39 and 45: two ranges
      {1, 2, 0, false, true},      // one class
      {1, 4, 0, false, false},
      {1, 115, 39, true, true},    // the ally class counts as the family
  };
  for (const Case& c : cases) {
    // Only the id and the ally class are filled in, as the family is judged by these. By (id - 1)
    // / 3 + 1, ids 115, 130 and 133 are classes 39, 44 and 45, and the border between two
    // townsfolk ranges runs between the last two.
    Actor a, b;
    a.monster.id = static_cast<uint16_t>(c.id_a);
    b.monster.id = static_cast<uint16_t>(c.id_b);
    a.ally_class = c.ally_a;
    EXPECT_EQ(actor_is_peasant(a), c.peasant_a) << c.id_a;
    EXPECT_EQ(actors_same_family(a, b), c.same) << c.id_a << " " << c.id_b;
  }
}

// ---- combat rules ----

TEST_F(ActorTest, ResistanceAndUsefulSpells) {
  Actor x;
  x.monster.resistances[0] = 200;  // fire immune
  x.monster.resistances[9] = 0;    // physical
  EXPECT_EQ(combat_state.actor_resist_damage(x, 0, 50), 0);
  EXPECT_FALSE(combat_state.actor_fails_resistance(x, 0));
  // Resistance is a matter of chance, so the call is repeated; with resistance 0 no roll may lower
  // the 40.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(combat_state.actor_resist_damage(x, 4, 40), 40);  // resistance 0: full
  EXPECT_EQ(combat_state.actor_resist_damage(x, 5, 40), 40);  // magic has no resistance
  EXPECT_TRUE(combat_state.actor_fails_resistance(x, 5));
  EXPECT_EQ(CCombatState::range_band(-1), 0);
  EXPECT_EQ(CCombatState::range_band(0), 1);
  EXPECT_EQ(CCombatState::range_band(1), 2);
  EXPECT_EQ(CCombatState::range_band(7), 3);
  // The cure is judged by current against full hit points: 10 of 10 makes it useless, 9 of 10
  // useful.
  x.hit_points = 10;
  x.monster.hit_points = 10;
  EXPECT_FALSE(combat_state.is_spell_useful(x, 77));  // the cure at full health
  x.hit_points = 9;
  EXPECT_TRUE(combat_state.is_spell_useful(x, 77));
  EXPECT_TRUE(combat_state.is_spell_useful(x, 46));
  x.effects[17].expiry = 1 << 30;  // blessed already
  EXPECT_FALSE(combat_state.is_spell_useful(x, 46));
  // SetUp clears the party's effects but not those of each player, and a leftover one would give
  // spell 80 something to dispel.
  for (Player& p : party.players)
    for (TimedEffect& e : p.effects) e = TimedEffect{};
  EXPECT_FALSE(combat_state.is_spell_useful(x, 80));  // nothing to dispel
  // Expiry 5 is below the game time of 1000, so for this spell any expiry other than 0 is enough.
  party.effects[3].expiry = 5;
  EXPECT_TRUE(combat_state.is_spell_useful(x, 80));
}

TEST_F(ActorTest, ExperienceShareIsCapped) {
  for (Player& p : party.players) {
    // Conditions decide who gets a share, so they are cleared for everyone before one player is
    // marked dead.
    for (int i = 0; i < kConditionSlots; ++i) p.conditions[i] = 0;
    p.experience = 0;
  }
  party.players[0].experience = 3999999990ll;
  party.players[3].conditions[CONDITION_DEAD] = 1;
  // The dead player is not counted, so 300 is split three ways into 100 each; a split by four
  // would give only 75. Player 0 would reach 4000000090 and is held at 4000000000.
  party_share_experience(300);
  EXPECT_EQ(int64_t{party.players[0].experience}, 4000000000ll);
  EXPECT_GE(int64_t{party.players[1].experience}, 100);
  EXPECT_EQ(int64_t{party.players[3].experience}, 0);
  // The players are shared by all tests and not reset in SetUp, so the condition and the
  // experience are cleared again.
  party.players[3].conditions[CONDITION_DEAD] = 0;
  for (Player& p : party.players) p.experience = 0;
}

}  // namespace
