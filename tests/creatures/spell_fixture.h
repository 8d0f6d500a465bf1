// The spell tests' level: the generated "d01" with the demo object kinds, a clean pool, four
// members who can cast, the status lines and sounds recorded, and helpers that place monsters (the
// last frame drew them: no depth buffer here), teach a school and cast as the dispatcher does.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "creatures/ActorAI.h"
#include "creatures/ObjectFlight.h"
#include "creatures/SpellQueue.h"
#include "creatures/WorldObject.h"
#include "datagen/description_lists.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "actor_fixture.h"
#include "movement_fixture.h"
#include "party/ItemTable.h"
#include "party/PartyTime.h"
#include "party/StatusLine.h"
#include "plat/random.h"

namespace spell_test {

using movement_test::LevelTest;

constexpr int64_t kTicksPerHour = 60 * 256;

class SpellQueueTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    const datagen::Bytes kinds = datagen::object_list_image(datagen::demo_object_kinds());
    ASSERT_TRUE(object_descriptions.load_bin(kinds.data(), kinds.size()));
    clear_pool();
    for (Actor& a : actors) a = Actor{};
    for (MonsterInfo& m : monster_stats.infos) m = MonsterInfo();
    std::memset(monster_hostility, 0, sizeof monster_hostility);
    spell_queue = SpellQueue{};
    spell_targeting_request = {};
    spell_targeting_shown = false;
    plat::crt_srand(1);
    party.game_time = 9 * kTicksPerHour;
    for (int i = 0; i < 4; ++i) {
      Player& p = party.players[i];
      p = Player{};
      p.level = 20;
      p.stats[0].base = p.stats[1].base = p.stats[2].base = p.stats[3].base = 30;
      p.hit_points = 50;
      p.spell_points = 100;
    }
    texts.clear();
    status_message_trace = [this](const char* text, int) { texts.push_back(text ? text : ""); };
    sound_trace = [this](const char* operation, int32_t value) {
      if (std::string(operation) == "play") sounds.push_back(value);
    };
  }
  void TearDown() override {
    status_message_trace = nullptr;
    sound_trace = nullptr;
    spell_targeting_request = {};
    spell_targeting_shown = false;
    spell_queue = SpellQueue{};
    clear_pool();
    object_descriptions.release();
    actor_count = 0;
    LevelTest::TearDown();
  }
  static void clear_pool() {
    for (WorldObject& o : world_objects) o = WorldObject{};
    world_object_count = 0;
  }
  int add_actor(int monster_id, int x, int y, int hit_points = 30) {
    monster_stats.infos[monster_id].level = 5;
    monster_hostility[(monster_id - 1) / 3 + 1][0] = 4;
    const int slot = creatures_test::add_actor(monster_id, x, y, hit_points);
    Actor& a = actors[slot];
    a.z = 0;
    a.radius = 40, a.height = 100;
    a.sector = movement_test::kHall;
    a.flags |= ACTOR_ON_SCREEN;  // the last frame drew it (no depth buffer here)
    return slot;
  }
  // Member `caster` knows the spell's school at a level and mastery 1-4.
  static void learn(int caster, int spell, int level, int mastery) {
    static constexpr uint16_t kBits[5] = {0, 0, SKILL_EXPERT, SKILL_MASTER, SKILL_GRAND_MASTER};
    party.players[caster].skills[SKILL_FIRE + spell_school(spell)] = static_cast<uint16_t>(level | kBits[mastery]);
  }
  // Queues the spell, completes its pick as the dispatcher does and runs the queue.
  void cast(int spell, int caster = 0, int32_t target = 0, int target_player = 0, uint16_t skill = 0) {
    queue_spell(spell, caster, skill, 0, 0);
    for (QueuedSpell& e : spell_queue.entries) {
      if (!e.spell_id) continue;
      e.target_id = target;
      e.target_player = static_cast<uint16_t>(target_player);
      e.flags &= static_cast<uint16_t>(~SPELL_FLAGS_WAITING);
    }
    spell_queue.execute();
  }
  int count_objects(int kind) const {
    int n = 0;
    for (int i = 0; i < world_object_count; ++i) n += !world_objects[i].is_free() && world_objects[i].kind == kind;
    return n;
  }
  bool said(int text) const { return std::find(texts.begin(), texts.end(), shell_game_text(text)) != texts.end(); }
  bool played(int sound) const { return std::find(sounds.begin(), sounds.end(), sound) != sounds.end(); }

  std::vector<std::string> texts;
  std::vector<int32_t> sounds;
};

}  // namespace spell_test
