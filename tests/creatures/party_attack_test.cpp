// Party attacks: melee reach, shots, wands and blasters, the swing at nothing and its recovery,
// turn-based mode, the rest refusal near hostile monsters, the visible list; the premade party;
// and a premade knight cutting down the demo dungeon's goblin.
#include <string>
#include <vector>

#include "creatures/PartyAttacks.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "creatures/combat_fixture.h"
#include "datagen/monsters.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "engine/system/Viewport.h"

namespace {

using combat_test::FightTest;

class AttackTest : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    active_player = 1;
    // What the pointer is on: the software depth and object-id buffer at the mouse position.
    buffer_.assign(static_cast<size_t>(screen.width) * screen.height, 0xFFFF0000u);
    kept_zbuffer_ = screen.zbuffer;
    screen.zbuffer = buffer_.data();
    kept_viewport_ = viewport;
    viewport.set_rect(0, 0, 639, 479);
    mouse = &mouse_;
    mouse_.set_position(kPointerX, kPointerY);
    ini_settings.party_recovery_factor = 1.0f;
    make_kind(1, EQUIP_KIND_WEAPON, SKILL_SWORD, 3, 3);
    make_kind(5, EQUIP_KIND_MISSILE, SKILL_BOW, 1, 6);
    make_kind(64, EQUIP_KIND_WEAPON, SKILL_BLASTER, 3, 5);
    make_kind(135, EQUIP_KIND_WAND, SKILL_MISC, 0, 0, 5);
  }
  void TearDown() override {
    mouse = nullptr;
    screen.zbuffer = kept_zbuffer_;
    viewport = kept_viewport_;
    spell_queue = {};
    ini_settings.party_recovery_factor = 1.0f;
    active_player = 0;
    FightTest::TearDown();
  }
  // An actor straight ahead whose edge lies `gap` units from the party; always hit.
  int target_at(int gap) {
    const int slot = add_actor(10, gap + 32, 0, 1000);
    actors[slot].radius = 32;
    actors[slot].monster.armor_class = -15;
    point_at(slot, gap);
    return slot;
  }
  // The renderer leaves the actor at this depth under the pointer (-1: nothing there).
  void point_at(int actor, int depth) { paint(kPointerX, kPointerY, actor, depth); }
  void paint(int x, int y, int actor, int depth) {
    buffer_[static_cast<size_t>(y) * screen.width + x] =
        actor < 0 ? 0xFFFF0000u : (static_cast<uint32_t>(depth) << 16) | static_cast<uint32_t>(actor_object_id(actor));
  }
  // The first member attacks (a recovery set by the last attack passes the turn on).
  static int attack() {
    active_player = 1;
    return player_attack();
  }
  // A shot or spell of the member index in the queue, with its skill word and sound slot.
  static bool queued(int spell, int caster, int skill, int sound_slot) {
    for (const QueuedSpell& e : spell_queue.entries)
      if (e.spell_id == spell && e.caster == caster && e.skill == skill && e.sound_slot == sound_slot) return true;
    return false;
  }
  static constexpr int kPointerX = 320, kPointerY = 240;
  std::vector<uint32_t> buffer_;
  uint32_t* kept_zbuffer_ = nullptr;
  CViewport kept_viewport_;
  CLockSet locks_;
  CMouse mouse_{locks_};
  Player& p = party.players[0];
};

TEST_F(AttackTest, MeleeReachesExactly407) {
  wear(p, EQUIP_MAIN_HAND, 1);
  const int near = target_at(407);
  EXPECT_EQ(attack(), 1);
  EXPECT_LT(actors[near].hit_points, 1000);
  EXPECT_TRUE(traced("sound 84"));

  // One unit farther, without a bow: the swing costs only the recovery.
  actor_count = 0;
  const int far = target_at(408);
  p.recovery = 0;
  trace.clear();
  EXPECT_EQ(attack(), 1);
  EXPECT_EQ(actors[far].hit_points, 1000);
  EXPECT_GE(p.recovery, 30 * 128 / 60);
  EXPECT_TRUE(traced("sound 84"));
  // With a bow it is shot at: spell 100 for member index 0, the member's reaction 50, sound 71.
  wear(p, EQUIP_BOW, 5);
  p.recovery = 0;
  trace.clear();
  EXPECT_EQ(attack(), 1);
  EXPECT_TRUE(queued(100, 0, 0, 0));
  EXPECT_TRUE(traced("reaction 1 50"));
  EXPECT_TRUE(traced("sound 71"));
  EXPECT_EQ(p.recovery, 0);  // a shot gets its recovery from the spell
}

TEST_F(AttackTest, TheActorUnderThePointerIsStruckBeforeTheNearestInView) {
  wear(p, EQUIP_MAIN_HAND, 1);
  // One actor 100 away drawn left of the pointer, one 300 away under it.
  const int near = add_actor(10, 132, 0, 1000);
  const int pointed = target_at(300);
  for (int a : {near, pointed}) actors[a].radius = 32, actors[a].monster.armor_class = -15;
  paint(100, 240, near, 100);
  EXPECT_EQ(attack(), 1);
  EXPECT_EQ(actors[near].hit_points, 1000);
  EXPECT_LT(actors[pointed].hit_points, 1000);
  // One that cannot act under the pointer gives way to the nearest in view.
  const int16_t pointed_hp = actors[pointed].hit_points;
  actors[pointed].ai_state = ACTOR_DYING;
  p.recovery = 0;
  EXPECT_EQ(attack(), 1);
  EXPECT_LT(actors[near].hit_points, 1000);
  EXPECT_EQ(actors[pointed].hit_points, pointed_hp);
}

TEST_F(AttackTest, BlasterShootsEvenNextToTheMonster) {
  wear(p, EQUIP_MAIN_HAND, 64);
  const int next = target_at(0);
  EXPECT_EQ(attack(), 1);
  EXPECT_TRUE(queued(102, 0, 0, 9));
  EXPECT_TRUE(traced("sound 67"));
  EXPECT_EQ(actors[next].hit_points, 1000);
}

TEST_F(AttackTest, WandWithOneChargeFiresAndIsGone) {
  Item& wand = wear(p, EQUIP_MAIN_HAND, 135);
  wand.charges = 1;
  target_at(0);
  EXPECT_EQ(attack(), 1);
  EXPECT_TRUE(queued(2, 0, 8, 9));
  EXPECT_EQ(p.equipment[EQUIP_MAIN_HAND], 0);
  EXPECT_EQ(wand.id, 0);
  // An empty wand counts as no wand: a swing at nothing.
  Item& empty = wear(p, EQUIP_MAIN_HAND, 135);
  empty.charges = 0;
  actor_count = 0;
  point_at(-1, 0);
  trace.clear();
  EXPECT_EQ(attack(), 1);
  EXPECT_EQ(count_prefix("queue"), 0);
  EXPECT_EQ(empty.id, 0);
  EXPECT_TRUE(traced("sound 81"));
}

TEST_F(AttackTest, SwingAtNothingCostsScaledRecoveryAndPlaysTheWeapon) {
  wear(p, EQUIP_MAIN_HAND, 1);
  for (float factor : {1.0f, 2.0f}) {
    ini_settings.party_recovery_factor = factor;
    p.recovery = 0;
    trace.clear();
    EXPECT_EQ(attack(), 1);
    const int r = std::max(p.get_recovery(false), 30);
    EXPECT_EQ(p.recovery, static_cast<int>(factor * r * 128.0f / 60.0f)) << factor;
    EXPECT_TRUE(traced("sound 84"));
  }
  // A member who cannot act does nothing.
  p.conditions[CONDITION_UNCONSCIOUS] = 1;
  trace.clear();
  EXPECT_EQ(attack(), 0);
  EXPECT_TRUE(trace.empty());
}

TEST_F(AttackTest, TurnBasedMeleeSetsNoRecovery) {
  // The member's turn in the order: the blow sets no recovery of its own, the order moves on (the
  // member's entry takes its recovery, at least 30 units, and the actor comes first).
  party.turn_based = 1;
  wear(p, EQUIP_MAIN_HAND, 1);
  const int slot = target_at(100);
  p.recovery = 0;
  turn_based_combat = {};
  turn_based_combat.phase = 2;
  turn_based_combat.round_time = 50;
  turn_based_combat.entries[0] = {4, 0, 0, 2};
  turn_based_combat.entries[1] = {actor_object_id(slot), 10, 0, 0};
  turn_based_combat.entry_count = 2;
  EXPECT_EQ(attack(), 1);
  EXPECT_EQ(turn_based_combat.entries[0].id, actor_object_id(slot));
  EXPECT_EQ(turn_based_combat.entries[0].recovery, 0);
  EXPECT_EQ(turn_based_combat.entries[1].id, 4);
  EXPECT_GE(turn_based_combat.entries[1].recovery, 20);  // 30 or more, less the 10 counted down
  EXPECT_EQ(turn_based_combat.round_time, 40);
  turn_based_combat = {};
  party.turn_based = 0;
}

TEST_F(AttackTest, RestIsRefusedNearHostilesIndoorsBelow2560) {
  map_kind = MAP_KIND_INDOOR;
  const int a = add_actor(10, 2559, 0);
  actors[a].flags |= ACTOR_HOSTILE;
  EXPECT_TRUE(hostile_actors_nearby());
  actors[a].x = 2560;
  EXPECT_FALSE(hostile_actors_nearby());
  // Outdoors the range is 5120; a peaceful or dead actor does not count.
  map_kind = MAP_KIND_OUTDOOR;
  EXPECT_TRUE(hostile_actors_nearby());
  actors[a].flags &= ~ACTOR_HOSTILE;
  EXPECT_FALSE(hostile_actors_nearby());
  actors[a].flags |= ACTOR_HOSTILE;
  actors[a].ai_state = ACTOR_DEAD;
  EXPECT_FALSE(hostile_actors_nearby());
}

TEST_F(AttackTest, VisibleListFromTheObjectIdBufferNearestFirst) {
  std::vector<uint32_t> buffer(static_cast<size_t>(screen.width) * screen.height, 0);
  uint32_t* kept = screen.zbuffer;
  const CViewport kept_view = viewport;
  screen.zbuffer = buffer.data();
  viewport.set_rect(0, 0, 639, 479);
  const int far = add_actor(10, 900, 0);
  const int dying = add_actor(10, 200, 0);
  const int near = add_actor(10, 400, 0);
  const int out_of_range = add_actor(10, 6000, 0);
  actors[dying].ai_state = ACTOR_DYING;
  auto stamp = [&](int x, int y, int actor, uint32_t depth) {
    buffer[static_cast<size_t>(y) * screen.width + x] = (depth << 16) | static_cast<uint32_t>(actor_object_id(actor));
  };
  stamp(10, 10, far, 900);
  stamp(11, 10, far, 890);  // listed once, with the first value seen
  stamp(300, 200, dying, 200);
  stamp(320, 240, near, 400);
  stamp(5, 400, out_of_range, 6000);
  // The dying actor is not listed; the others by depth.
  EXPECT_EQ(combat_state.find_visible_actors(5120, false, false), actor_object_id(near));
  ASSERT_EQ(combat_state.visible_actor_count, 2);
  EXPECT_EQ(combat_state.visible_actors[0], near);
  EXPECT_EQ(combat_state.visible_actors[1], far);
  // The range is a depth: 890 is beyond 889.
  EXPECT_EQ(combat_state.find_visible_actors(889, false, false), actor_object_id(near));
  EXPECT_EQ(combat_state.visible_actor_count, 1);
  // Undead only: none of them.
  EXPECT_EQ(combat_state.find_visible_actors(5120, false, true), 0);
  EXPECT_EQ(combat_state.visible_actor_count, 0);
  screen.zbuffer = kept;
  viewport = kept_view;
}

TEST_F(AttackTest, PremadeParty) {
  party.create_default_party(true);
  struct Expect {
    int player_class, face, sex, name_text;
    Skill skill;
    int main_hand;
    int page;
  } expected[4] = {{0, 17, 0, 509, SKILL_WEAPON_MASTERY, 1, 0},
                   {4, 3, 0, 506, SKILL_DISARM_TRAPS, 15, 0},
                   {24, 14, 1, 508, SKILL_ALCHEMY, 50, 6},
                   {32, 10, 1, 507, SKILL_AIR, 61, 0}};
  for (int m = 0; m < 4; ++m) {
    const Player& q = party.players[m];
    const Expect& e = expected[m];
    EXPECT_EQ(q.player_class, e.player_class) << m;
    EXPECT_EQ(q.face, e.face) << m;
    EXPECT_EQ(q.voice, e.face) << m;
    EXPECT_EQ(q.sex, e.sex) << m;
    EXPECT_STREQ(q.name, game_text(e.name_text)) << m;
    EXPECT_EQ(q.skills[e.skill], 1) << m;
    EXPECT_EQ(q.level, 1) << m;
    ASSERT_TRUE(q.has_item_in_slot(EQUIP_MAIN_HAND)) << m;
    EXPECT_EQ(q.equipped_item(EQUIP_MAIN_HAND)->id, e.main_hand) << m;
    EXPECT_EQ(q.equipped_item(EQUIP_ARMOR)->id, 66) << m;
    EXPECT_EQ(q.spell_book_page, e.page) << m;
    EXPECT_GT(q.hit_points, 0) << m;
    EXPECT_EQ(q.hit_points, q.get_max_health()) << m;
    EXPECT_EQ(q.spell_points, q.get_max_magic()) << m;
    for (const Item& item : q.items) {
      if (item.id == 0) continue;
      EXPECT_TRUE(item.flags & ITEM_IDENTIFIED) << m << " " << item.id;
    }
  }
  EXPECT_EQ(party.players[0].equipped_item(EQUIP_BOW)->id, 47);
  EXPECT_EQ(party.players[0].stats[STAT_STRENGTH].base, 30);
  EXPECT_EQ(party.players[0].stats[STAT_SPEED].base, 14);
  EXPECT_EQ(party.players[0].base_resistances[5], 10);
  EXPECT_EQ(party.players[1].base_resistances[5], 0);
  // The sorcerer knows the first fire spell, the cleric the first body spell (their starting
  // magic skills).
  EXPECT_EQ(party.players[3].spells_known[0], 1);
  EXPECT_EQ(party.players[2].spells_known[66], 1);
  // The books of the magic skills are carried.
  EXPECT_TRUE(party_carries_item(401) && party_carries_item(412) && party_carries_item(467));
}

TEST_F(AttackTest, NewCharacterOfAClass) {
  for (int i = 0; i < 50; ++i) {
    Player& q = party.players[1];
    q.skills[SKILL_AXE] = 5;
    q.stats[STAT_LUCK].bonus = 3;
    q.init_for_class(4);  // thief: dagger and stealing
    ASSERT_GE(int64_t{q.experience}, 251);
    ASSERT_LE(int64_t{q.experience}, 350);
    ASSERT_GE(q.birth_year, 1142);
    ASSERT_LE(q.birth_year, 1147);
    ASSERT_EQ(q.skills[SKILL_DAGGER], 1);
    ASSERT_EQ(q.skills[SKILL_STEALING], 1);
    ASSERT_EQ(q.skills[SKILL_AXE], 0);
    ASSERT_EQ(q.stats[STAT_LUCK].bonus, 0);
    ASSERT_EQ(q.level, 1);
  }
}

TEST_F(AttackTest, PremadeKnightCutsDownTheDungeonGoblin) {
  party.create_default_party(true);
  // The demo dungeon's goblin, with its monster table row, 200 units ahead of the party.
  monster_stats.load();  // the demo monster table as the game loads it
  const datagen::DemoActor placed = datagen::demo_level_actors()[0];
  const MonsterInfo& row = monster_stats.infos[placed.monster_id];
  ASSERT_GT(row.hit_points, 0);
  const int goblin = actor_count++;
  Actor& g = actors[goblin];
  g = Actor();
  g.monster = row;
  g.hit_points = static_cast<int16_t>(row.hit_points);
  g.x = 200;
  g.flags = placed.flags;
  point_at(goblin, 200);
  const int64_t experience = party.players[1].experience;
  int blows = 0;
  int last = g.hit_points;
  bool hurt = false;
  while (g.ai_state != ACTOR_DYING && blows < 100) {
    party.players[0].recovery = 0;
    active_player = 1;
    ASSERT_EQ(attack(), 1);
    ++blows;
    hurt = hurt || g.hit_points < last;
    last = g.hit_points;
  }
  EXPECT_TRUE(hurt);
  EXPECT_EQ(g.ai_state, ACTOR_DYING);
  EXPECT_LT(g.hit_points, 1);
  EXPECT_GT(blows, 1);
  EXPECT_GT(int64_t{party.players[1].experience}, experience);  // the party shares the goblin's experience
  EXPECT_GE(count_prefix("status " + std::string(party.players[0].name)), 1);
}

}  // namespace

namespace {

TEST_F(AttackTest, StealingFromAMonster) {
  Player& thief = party.players[0];
  thief.skills[SKILL_STEALING] = 10 | SKILL_MASTER;  // figure 3000 - 200 at worst
  int caught = 0, robbed = 0;
  for (int i = 0; i < 200; ++i) {
    actor_count = 0;
    const int a = add_actor(10, 100, 0);
    actors[a].flags |= ACTOR_LOOT_ROLLED;
    actors[a].items[3].id = 197;  // a gold heap of 50
    actors[a].items[3].special_enchantment = 50;
    const int gold = party.gold;
    const int result = thief.steal_from_actor(a, 2, 3);
    if (result == 0) {
      ++caught;
      EXPECT_TRUE(actors[a].flags & ACTOR_HOSTILE);
      continue;
    }
    ASSERT_EQ(result, 2);
    ++robbed;
    const int taken = party.gold - gold;
    const int left = actors[a].items[3].id ? actors[a].items[3].special_enchantment : 0;
    EXPECT_EQ(taken + left, 50);
    // A monster is robbed once.
    EXPECT_EQ(thief.steal_from_actor(a, 2, 3), 0);
  }
  EXPECT_GT(caught, 0);   // 5% are noticed
  EXPECT_LT(caught, 30);
  EXPECT_GT(robbed, 150);
  // The party's thefts and the map's permission raise the difficulty past the thief's figure.
  actor_count = 0;
  const int guarded = add_actor(10, 100, 0);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(thief.steal_from_actor(guarded, 30, 10), 0);
  // A member who cannot act steals nothing and the command does not count.
  thief.conditions[CONDITION_ASLEEP] = 1;
  active_player = 1;
  EXPECT_EQ(player_steal_from_actor(guarded), 0);
}

TEST_F(AttackTest, ImmolationStrikesWithin307) {
  const int close = add_actor(10, 300, 0, 100);
  const int away = add_actor(10, 400, 0, 100);
  // The immolation's row of the spell table made one-sided, for an exact figure.
  const SpellInfo row = spell_info[8];
  spell_info[8].damage_base = 8;
  spell_info[8].damage_dice = 1;
  strike_immolation(4, 2, 1);
  spell_info[8] = row;
  EXPECT_EQ(actors[close].hit_points, 100 - (4 + 8));  // four one-sided dice plus the base 8
  EXPECT_EQ(actors[away].hit_points, 100);
  for (const WorldObject& o : world_objects) ASSERT_TRUE(o.is_free());
}

}  // namespace
