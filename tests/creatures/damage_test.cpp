// Damage: the hit flash, the pending blasts against the party, a party arrow striking a member,
// the fine for killing townsfolk, distant missiles, the mace's stun and paralysis, the weapon
// enchantments and the monster attack rolls.
#include <string>

#include "creatures/SpellQueue.h"
#include "creatures/combat_fixture.h"
#include "engine/system/Random.h"
#include "party/Events.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorMap.h"

namespace {

using combat_test::FightTest;

// The scale is 0.05 up to 1 damage, then rises in straight pieces through 0.1 at 6, 0.3 at 25 and
// 0.5 at 50 to 0.6 at 100, where it stays. So 24 gives 0.1 + 0.2 x 18/19, one step short of 0.3,
// and a negative damage counts as the smallest.
TEST(HitFlash, ScaleRunsThroughTheThresholds) {
  struct Case {
    int damage;
    float scale;
  } cases[] = {{-5, 0.05f}, {0, 0.05f}, {1, 0.05f}, {3, 0.07f}, {5, 0.09f}, {6, 0.1f},
               {24, 0.1f + 0.2f * 18 / 19}, {25, 0.3f}, {50, 0.5f}, {99, 0.5f + 0.1f * 49 / 50}, {100, 0.6f}, {5000, 0.6f}};
  for (const Case& c : cases) EXPECT_NEAR(hit_effect_scale(c.damage), c.scale, 1e-5) << c.damage;
}

TEST_F(FightTest, HitFlashIsOverlay904OnTheActorAndNothingForNoDamage) {
  const int a = add_actor(10, 500, 0);
  show_hit_effect(a, 0);
  // SetUp cleared the overlays, so a target still at 0 means that no overlay was taken.
  EXPECT_EQ(active_overlays.overlays[0].target, 0);
  show_hit_effect(a, 3);
  const ActiveOverlay& o = active_overlays.overlays[0];
  EXPECT_EQ(o.target, actor_object_id(a));
  // The overlay keeps its scale as 16.16 fixed point, cut and not rounded: 0.07 x 65536 = 4587.52
  // is stored as 4587.
  EXPECT_EQ(o.scale, static_cast<int32_t>(0.07f * 65536));
}

TEST_F(FightTest, BlastAtThePartysMiddleSkipsTheFallen) {
  // A blast of reach 512 carried by a world object that another object launched: no hit roll.
  const int slot = add_object(0, 600, 6, world_object_id(5));
  party.players[1].conditions[CONDITION_DEAD] = 1;
  party.players[2].conditions[CONDITION_STONED] = 1;
  for (int m = 0; m < 4; ++m) party.players[m].hit_points = 100;
  party.players[3].hit_points = 100;
  // The centre is half the party's height above its feet, z = 96 here, because the reach is
  // measured to the party's middle and not to its position on the ground.
  attack_queue.add(world_object_id(slot), 512, party.x, party.y, party.z + party.height / 2, 0, false);
  processAttackQueue();
  // Processing empties the queue, so the blasts added further down are not mixed with this one.
  EXPECT_EQ(attack_queue.count, 0);
  EXPECT_LT(party.players[0].hit_points, 100);
  EXPECT_EQ(party.players[1].hit_points, 100);  // dead
  EXPECT_EQ(party.players[2].hit_points, 100);  // stone
  EXPECT_LT(party.players[3].hit_points, 100);

  // Eradicated too; and just out of reach (reach + 32 from the middle) nobody is hit.
  party.players[0].conditions[CONDITION_ERADICATED] = 1;
  party.players[0].hit_points = party.players[3].hit_points = 100;
  attack_queue.add(world_object_id(slot), 512, party.x, party.y, party.z + party.height / 2, 0, false);
  // Both blasts go through one call. Member 3 is hurt by the first, so this call alone cannot show
  // that the one 544 away (512 + 32) missed; the next call repeats that blast by itself.
  attack_queue.add(world_object_id(slot), 512, party.x + 544, party.y, party.z + party.height / 2, 0, false);
  processAttackQueue();
  EXPECT_EQ(party.players[0].hit_points, 100);
  EXPECT_LT(party.players[3].hit_points, 100);
  const int after = party.players[3].hit_points;
  attack_queue.add(world_object_id(slot), 512, party.x + 544, party.y, party.z + party.height / 2, 0, false);
  processAttackQueue();
  EXPECT_EQ(party.players[3].hit_points, after);
  // One unit nearer, 543 < 544, and the same blast hurts: the bound itself is outside the reach.
  attack_queue.add(world_object_id(slot), 512, party.x + 543, party.y, party.z + party.height / 2, 0, false);
  processAttackQueue();
  EXPECT_LT(party.players[3].hit_points, after);
}

TEST_F(FightTest, PartyArrowOnAMemberIsTheShootersBowDamageAsFire) {
  make_kind(5, EQUIP_KIND_MISSILE, SKILL_BOW, 2, 6);
  Player& shooter = party.players[1];
  // Member numbers in object ids start at 1, so the launcher member_source_id(2) below is
  // players[1], the one who wears this bow.
  wear(shooter, EQUIP_BOW, 5);
  shooter.skills[SKILL_BOW] = 1;
  const int slot = add_object(0, 545, 100, member_source_id(2));
  Player& target = party.players[3];
  // Fire: a lich's full fire resistance takes it all.
  target.player_class = CLASS_LICH;
  target.base_resistances[0] = 250;
  target.hit_points = 100;
  // At this point all four can act, so the arrow may strike anyone and nothing is checked about
  // this call.
  objectHitsTarget(slot, PARTY_OBJECT_ID);
  // The target is random among those who can act; only the lich is left able.
  for (int m : {0, 1, 2}) party.players[m].conditions[CONDITION_UNCONSCIOUS] = 1;
  // Member -1 leaves the choice to the function, while the 3 in the later loop names the target.
  // Hit points are not restored between the ten shots, so damage from any one of them would show
  // in the check below.
  for (int i = 0; i < 10; ++i) damagePlayerFromMonster(world_object_id(slot), 0, HitDirection{}, -1);
  EXPECT_EQ(target.hit_points, 100);
  // Without the resistance it loses the bow's roll (2-12 with the plain shooter), armour ignored.
  target.player_class = 0;
  target.base_resistances[0] = 0;
  // The bounds start inverted so that the first shot sets both of them.
  int lowest = 100, highest = 0;
  for (int i = 0; i < 200; ++i) {
    target.hit_points = 100;
    damagePlayerFromMonster(world_object_id(slot), 0, HitDirection{}, 3);
    lowest = std::min(lowest, 100 - target.hit_points);
    highest = std::max(highest, 100 - target.hit_points);
  }
  EXPECT_GE(lowest, 0);
  EXPECT_LE(highest, shooter.get_ranged_damage_max());
  // Without this check the two bounds above would also hold if no shot ever did any damage.
  EXPECT_GT(highest, 0);
}

TEST_F(FightTest, KillingTownsfolkFinesUpToFourMillion) {
  // The map table is global and outlives the test, so the row and the count changed here are put
  // back at the end.
  const MapInfo kept = map_stats.maps[1];
  const int32_t kept_count = map_stats.count;
  map_stats.maps[1] = MapInfo{};
  map_stats.maps[1].file_name = "town.odm";
  map_stats.maps[1].steal_permission = 2;
  map_stats.count = 2;
  set_current_map_name("town.odm");
  outdoor_map.state_header.standing = 7;
  const int townsman = add_actor(115, 100, 0);  // family 39
  const int wolf = add_actor(10, 100, 0);
  party.fine = 3999950;
  punish_townsfolk_kill(wolf);
  EXPECT_EQ(party.fine, 3999950);
  punish_townsfolk_kill(townsman);
  // The fine would be (7 + 4 + 2) x 100 = 1300, and 3999950 + 1300 passes the limit, so it stops
  // at 4000000.
  EXPECT_EQ(party.fine, 4000000);
  EXPECT_EQ(outdoor_map.state_header.standing, 8);
  for (int m = 1; m <= 4; ++m) EXPECT_TRUE(test_bit(player_slots[m]->award_bits, 1));
  // (reputation 8, the map's standing now + level 4 + permission 2) x 100 on top of 0.
  party.fine = 0;
  punish_townsfolk_kill(townsman);
  EXPECT_EQ(party.fine, 1400);
  // The fine is worked out before the standing goes up: this kill was charged at 8 and leaves 9.
  // The other order would have given 1500.
  EXPECT_EQ(outdoor_map.state_header.standing, 9);
  // A map without a row: nothing.
  set_current_map_name("elsewhere.odm");
  punish_townsfolk_kill(townsman);
  EXPECT_EQ(party.fine, 1400);
  map_stats.count = kept_count;
  map_stats.maps[1] = kept;
}

TEST_F(FightTest, DistantMissileHurtsOnlyAnActiveMonster) {
  const int far = add_actor(10, 5500, 0, 200);
  const int slot = add_object(0, 500, 6, member_source_id(1), 5500, 0, 0);
  // The party stands at 0, so the monster is 5500 away. Both hits use the same object and differ
  // only in the monster's active flag.
  objectHitsTarget(slot, actor_object_id(far));
  EXPECT_EQ(actors[far].hit_points, 200);
  actors[far].flags |= ACTOR_ACTIVE;
  objectHitsTarget(slot, actor_object_id(far));
  EXPECT_LT(actors[far].hit_points, 200);
  EXPECT_TRUE(actors[far].flags & ACTOR_AWARE);
}

TEST_F(FightTest, GrandMasterMaceStunsAndParalysesInOneBlow) {
  make_kind(6, EQUIP_KIND_WEAPON, SKILL_MACE, 1, 7, 1);
  Player& p = party.players[0];
  wear(p, EQUIP_MAIN_HAND, 6);
  p.skills[SKILL_MACE] = 40 | SKILL_GRAND_MASTER;
  bool both = false;
  // Stun and paralysis depend on chance, so fresh monsters are struck until one blow brings both.
  // Resetting actor_count reuses the same slot, and 30000 hit points keep the monster alive
  // through the blow.
  for (int i = 0; i < 300 && !both; ++i) {
    actor_count = 0;
    const int a = add_actor(10, 200, 0, 30000);
    // Starting from 0, any recovery left after the blow must come from the stun.
    actors[a].monster.recovery = 0;
    actors[a].monster.armor_class = -15;  // every roll hits
    damageMonsterFromParty(member_source_id(1), a, HitDirection{65536, 0, 0});
    const bool stunned = actors[a].monster.recovery > 0;
    const bool held = actors[a].buff_active(ACTOR_BUFF_PARALYZED);
    if (held) {
      const int64_t expiry = actors[a].effects[ACTOR_BUFF_PARALYZED].expiry;
      const int64_t now = party.game_time;
      const int mastery = actors[a].effects[ACTOR_BUFF_PARALYZED].mastery;
      // Paralysis lasts 256 ticks for each point of skill: 40 points give 10240 ticks from now.
      EXPECT_EQ(expiry, now + 40 * 256);
      EXPECT_EQ(mastery, 4);
    }
    both = stunned && held;
  }
  EXPECT_TRUE(both);
  // At master the mace stuns but never paralyses.
  p.skills[SKILL_MACE] = 40 | SKILL_MASTER;
  for (int i = 0; i < 100; ++i) {
    actor_count = 0;
    const int a = add_actor(10, 200, 0, 30000);
    damageMonsterFromParty(member_source_id(1), a, HitDirection{65536, 0, 0});
    ASSERT_FALSE(actors[a].buff_active(ACTOR_BUFF_PARALYZED));
  }
}

TEST_F(FightTest, KillGivesExperienceMessageAndRemovesNothingElse) {
  make_kind(1, EQUIP_KIND_WEAPON, SKILL_SWORD, 3, 3);
  Player& p = party.players[0];
  wear(p, EQUIP_MAIN_HAND, 1);
  // One hit point against three dice of three, which roll at least 3, so a single hit kills.
  const int a = add_actor(10, 200, 0, 1);
  actors[a].monster.armor_class = -15;  // every roll hits
  monster_stats.infos[10].experience = actors[a].monster.experience = 40;
  const int64_t before = p.experience;
  int64_t after = 0;
  damageMonsterFromParty(member_source_id(1), a, HitDirection{65536, 0, 0});
  EXPECT_EQ(actors[a].ai_state, ACTOR_DYING);
  after = p.experience;
  EXPECT_EQ(after, before + 10);  // 40 among four
  EXPECT_TRUE(actors[a].flags & ACTOR_HOSTILE);
  EXPECT_EQ(count_prefix("status M1"), 1);
  // A defeated actor is not touched again.
  const std::string::size_type lines = trace.size();
  damageMonsterFromParty(member_source_id(1), a, HitDirection{65536, 0, 0});
  // The trace records reactions, sounds and status lines, so an unchanged length shows that the
  // second blow caused none of them.
  EXPECT_EQ(trace.size(), lines);
}

TEST_F(FightTest, WeaponEnchantmentDamageTable) {
  struct Case {
    int id, special, kind, low, high;
    bool drain;
  } cases[] = {
      {501, 9, 1, 6, 15, false},  // the item id wins over its enchantment
      {507, 0, 0, 3, 18, false},  {510, 0, 2, 9, 12, false},  {517, 0, 8, 8, 8, false},
      {1, 4, 2, 3, 4, false},     {1, 6, 2, 9, 12, false},    {1, 9, 1, 6, 15, false},
      {1, 12, 0, 3, 18, false},   {1, 14, 8, 8, 8, false},    {1, 15, 2, 12, 12, false},
      {1, 16, 10, 0, 0, true},    {1, 41, 10, 0, 0, true},    {1, 46, 0, 10, 20, false},
      {1, 3, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    Item item;
    item.id = c.id;
    item.special_enchantment = c.special;
    int low = 1000, high = -1, kind = -1;
    bool drain = false;
    // Both ends of each range must turn up, hence the many draws. Even if 3 to 18 were three dice
    // of six, each end would come about once in 216 draws, some 14 times here.
    for (int i = 0; i < 3000; ++i) {
      const int d = calc_player_weapon_damage(&item, &kind, &drain);
      low = std::min(low, d), high = std::max(high, d);
    }
    EXPECT_EQ(kind, c.kind) << c.id << " " << c.special;
    EXPECT_EQ(low, c.low) << c.id << " " << c.special;
    EXPECT_EQ(high, c.high) << c.id << " " << c.special;
    EXPECT_EQ(drain, c.drain) << c.id << " " << c.special;
  }
  // Both outputs start with wrong values, so the checks prove that a missing item resets them and
  // does not leave them untouched.
  int kind = 7;
  bool drain = true;
  EXPECT_EQ(calc_player_weapon_damage(nullptr, &kind, &drain), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_FALSE(drain);
}

TEST_F(FightTest, MonsterAttackRolls) {
  const int a = add_actor(10, 0, 0);
  MonsterInfo& m = actors[a].monster;
  m.attack1_dice_count = 2, m.attack1_dice_sides = 0, m.attack1_dice_bonus = 3;
  EXPECT_EQ(roll_actor_attack_damage(actors[a], 0), 3);  // dice of 0 sides roll 0
  m.attack1_dice_sides = 4;
  activate(actors[a], 14, 5);
  activate(actors[a], 18, 2);
  activate(actors[a], 21, 7);
  for (int i = 0; i < 50; ++i) {
    // count x one die: 2, 4, 6 or 8; + 3 + max(5, 2) + 7.
    const int d = roll_actor_attack_damage(actors[a], 0) - 15;
    // One die is rolled and multiplied by the count, so odd results cannot occur; two separate
    // dice of four would also give 3, 5 and 7.
    ASSERT_TRUE(d == 2 || d == 4 || d == 6 || d == 8) << d;
  }
  // The three special values act as dice count, sides and bonus: one die of 0 sides adds nothing,
  // which leaves the 9.
  m.special_values[0] = 1, m.special_values[1] = 0, m.special_values[2] = 9;
  EXPECT_EQ(roll_actor_attack_damage(actors[a], 4), 9);
  EXPECT_EQ(roll_actor_attack_damage(actors[a], 5), 0);
  // Spell damage: the two special spells and the table's dice.
  EXPECT_EQ(roll_spell_damage(44, 10, 1, 200), 200 * 45 / 100);
  EXPECT_EQ(roll_spell_damage(7, 3, 0, 0), 0);
  for (int i = 0; i < 50; ++i) {
    const int d = roll_spell_damage(7, 3, 4, 0);
    ASSERT_GE(d, 3);
    ASSERT_LE(d, 30);
  }
  // Any other spell: level x the table's die plus its base (fire bolt, spell 2).
  int base = 0, sides = 0;
  spell_damage_dice(2, &base, &sides);
  // With a single side the lowest and highest sums would be equal, and finding both would prove
  // nothing.
  ASSERT_GT(sides, 1);
  bool lowest = false, highest = false;
  for (int i = 0; i < 400; ++i) {
    const int d = roll_spell_damage(2, 3, 1, 0);
    ASSERT_GE(d, base + 3);
    ASSERT_LE(d, base + 3 * sides);
    lowest |= d == base + 3;
    highest |= d == base + 3 * sides;
  }
  EXPECT_TRUE(lowest && highest);
  // A spell outside the table rolls nothing.
  EXPECT_EQ(roll_spell_damage(100, 3, 1, 0), 0);
}

TEST_F(FightTest, AllyAlertReachesKinWithin4096) {
  const int hit = add_actor(10, 0, 0);
  const int near_kin = add_actor(11, 4095, 0);
  const int far_kin = add_actor(12, 4096, 0);
  // At 100 units the stranger is much closer than either kin, so its unchanged hostility shows
  // that distance alone does not spread the alarm.
  const int stranger = add_actor(40, 100, 0);
  alert_actor_allies(hit, true);
  EXPECT_TRUE(actors[hit].flags & ACTOR_HOSTILE);
  EXPECT_EQ(actors[near_kin].monster.hostility, 4);
  EXPECT_TRUE(actors[near_kin].flags & ACTOR_HOSTILE);
  // The range is exclusive: kin at 4095 turn hostile, kin at exactly 4096 do not.
  EXPECT_EQ(actors[far_kin].monster.hostility, 0);
  EXPECT_EQ(actors[stranger].monster.hostility, 0);
}

TEST_F(FightTest, InvalidMemberIsReportedAndIgnored) {
  const int a = add_actor(10, 200, 0);
  // Members are numbered 1 to 4, so an object launched by party member 5 has no valid owner.
  const int slot = add_object(0, 500, 6, make_object_id(OBJECT_ID_PARTY, 5));
  boxes.clear();
  damageMonsterFromParty(world_object_id(slot), a, HitDirection{});
  EXPECT_EQ(actors[a].hit_points, 50);
  // This one is an assertion because the next line reads boxes[0], which must exist.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Invalid player in damageMonsterFromParty!"), std::string::npos);
}

}  // namespace
