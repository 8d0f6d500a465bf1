// The demo monsters: their rows of "monsters.txt" and the copies that placed actors carry, and
// the actors standing in the pristine state of "d01" (836-byte records).
//
// Monster ids follow the game's id rules: ids 1-3 are one class of three variants (a goblin
// fighter, a shaman with a blessing and a fire missile, an archer), id 4 a sentry that never
// leaves its post (class 2), ids 10-18 the arena's fighters (classes 4-6, levels 6-20), ids 70-72 skeletons (undead), ids 115-117 townsfolk (class 39; the
// friendly variant B, 116, keeps his place), ids 121-123 the light elementals a spell summons
// (class 41).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/bytes.h"

namespace datagen {

struct DemoMonster {
  int id = 0;
  std::string name, picture;
  int level = 1, hit_points = 10, armor_class = 0, experience = 10;
  int gold_dice_count = 0, gold_dice_sides = 0;
  // The item a dead one may carry: the chance in percent (the gold is always rolled), its
  // treasure level 1-6 and item class (0 any, 20-46 as the monster table's class words name them).
  int treasure_chance = 0, treasure_item_level = 0, treasure_item_class = 0;
  int movement = 0;  // 0 short, 1 medium, 2 long, 3 global, 4 free, 5 stationary
  int ai_type = 2;   // 0 suicidal, 1 wimp, 2 normal, 3 aggressive
  int hostility = 0, speed = 200, recovery = 100;
  int attack1_kind = 4, attack1_count = 1, attack1_sides = 4, attack1_bonus = 0, attack1_missile = 0;
  int attack2_chance = 0;
  int spell1_chance = 0, spell1 = 0, spell1_mastery = 1, spell1_level = 0;
  int spell2_chance = 0, spell2 = 0, spell2_mastery = 1, spell2_level = 0;
};

std::vector<DemoMonster> demo_monsters();
// "monsters.txt" as the game reads it.
std::string monsters_table_text();
// The 88-byte copy of a monster row that an actor carries, as the game's reader makes it.
Bytes monster_info_bytes(const DemoMonster& m);

struct DemoActor {
  std::string name;
  int monster_id = 0;
  int x = 0, y = 0, z = 0, yaw = 0;
  int sector = 0;
  uint32_t flags = 0;
  int npc_id = 0;
  uint32_t group = 0;
};
// A placed actor's 836-byte record (standing at its start point, full hit points).
Bytes actor_record(const DemoActor& actor);
// The actors of "d01": a hostile goblin fighter and archer in the lower room, a calm townsperson
// (variant B, a street NPC once the level loads) in the hall.
std::vector<DemoActor> demo_level_actors();

}  // namespace datagen
