// Shared set-up of the fight tests: the character fixture (demo item table, clean party, traced
// reactions, sounds and status lines) plus an empty outdoor level with actors, world objects and
// the active overlays cleared, and the spell table's damage dice answered by the test.
#pragma once
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/CombatRules.h"
#include "creatures/Damage.h"
#include "creatures/WorldObject.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "actor_fixture.h"
#include "party/character_fixture.h"
#include "world/ActiveOverlayList.h"
#include "world/OutdoorCamera.h"

namespace combat_test {

class FightTest : public character_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    actor_count = 0;
    for (Actor& a : actors) a = Actor();
    for (int32_t& t : actor_targets) t = 0;
    for (MonsterInfo& m : monster_stats.infos) m = MonsterInfo();
    std::memset(monster_hostility, 0, sizeof monster_hostility);
    for (WorldObject& o : world_objects) o = WorldObject();
    world_object_count = 0;
    active_overlays.clear();
    attack_queue.count = 0;
    map_kind = MAP_KIND_OUTDOOR;
    party.x = party.y = party.z = 0;
    party.eye_level = 160;
    party.height = 192;
    party.game_time = 256 * 60 * 9;
    party.turn_based = 0;
    party.fine = 0;
    for (int m = 1; m <= 4; ++m) {
      Player& p = *player_slots[m];
      for (StatPair& s : p.stats) s.base = 13;
      p.birth_year = 1148;
      p.level = 5;
      p.hit_points = 100;
      p.player_class = 0;
      std::snprintf(p.name, sizeof p.name, "M%d", m);
    }
    user_options.show_damage = 1;
    dev_options = 0;
  }
  void TearDown() override {
    actor_count = 0;
    world_object_count = 0;
    map_kind = MAP_KIND_NONE;
    CharacterTest::TearDown();
  }

  // An actor of a monster id at a point with the given hit points (its table row too).
  int add_actor(int monster_id, int x, int y, int hit_points = 50) {
    monster_stats.infos[monster_id].level = 4;
    return creatures_test::add_actor(monster_id, x, y, hit_points);
  }
  // A world object in a pool slot carrying a spell, launched by the given object id.
  static int add_object(int slot, int kind, int spell, int32_t launcher, int x = 0, int y = 0, int z = 0) {
    WorldObject& o = world_objects[slot];
    o = WorldObject();
    o.kind = static_cast<int16_t>(kind);
    o.description_index = 1;
    o.spell_id = spell;
    o.spell_level = 3;
    o.spell_mastery = 1;
    o.launcher_id = launcher;
    o.x = x, o.y = y, o.z = z;
    world_object_count = std::max(world_object_count, slot + 1);
    return slot;
  }
  static void activate(Actor& a, int slot, int power = 0) {
    a.effects[slot].expiry = 1 << 30;
    a.effects[slot].power = static_cast<uint16_t>(power);
  }
};

}  // namespace combat_test
