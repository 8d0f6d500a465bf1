/*
 * Defines a small set of monsters once and renders it in two forms: text rows for the monster
 * table and the binary copy embedded in an actor record. demo_monsters is the single source;
 * monsters_table_text turns its numbers into words, while monster_info_bytes writes them raw, so a
 * changed value has to be expressible in both. actor_record looks a monster up by id, wraps its
 * binary copy in position and state fields, and checks the total length. demo_level_actors
 * supplies placements whose ids must exist in the list.
 */
#include "datagen/monsters.h"

#include <stdexcept>

#include "datagen/game_tables.h"

namespace datagen {

std::vector<DemoMonster> demo_monsters() {
  std::vector<DemoMonster> out;
  // The returned reference points into the vector and dies when a later add makes it grow. That is
  // why each block finishes filling its monster before the next add.
  auto add = [&](int id, const std::string& name, const std::string& picture) -> DemoMonster& {
    DemoMonster m;
    m.id = id;
    m.name = name;
    m.picture = picture;
    out.push_back(m);
    return out.back();
  };
  {
    DemoMonster& m = add(1, "Гоблин", "Goblin A");
    m.level = 2, m.hit_points = 24, m.armor_class = 4, m.experience = 40;
    m.gold_dice_count = 2, m.gold_dice_sides = 10;
    m.treasure_chance = 30, m.treasure_item_level = 1, m.treasure_item_class = 24;  // a dagger
    m.movement = 1, m.ai_type = 2, m.hostility = 4, m.speed = 240, m.recovery = 90;
    m.attack1_count = 1, m.attack1_sides = 6, m.attack1_bonus = 1;
  }
  {
    DemoMonster& m = add(2, "Гоблин-шаман", "Goblin B");
    m.level = 3, m.hit_points = 18, m.armor_class = 2, m.experience = 60;
    m.treasure_chance = 10, m.treasure_item_level = 1, m.treasure_item_class = 40;  // a ring, no gold
    m.movement = 0, m.ai_type = 3, m.hostility = 4, m.speed = 200, m.recovery = 120;
    m.attack1_kind = 0, m.attack1_count = 1, m.attack1_sides = 4, m.attack1_missile = 3;  // FIRE
    m.spell1_chance = 30, m.spell1 = 46, m.spell1_mastery = 2, m.spell1_level = 2;           // Bless
  }
  {
    DemoMonster& m = add(3, "Гоблин-лучник", "Goblin Archer");
    m.level = 2, m.hit_points = 16, m.armor_class = 3, m.experience = 40;
    m.gold_dice_count = 1, m.gold_dice_sides = 10;
    m.treasure_chance = 20, m.treasure_item_level = 1, m.treasure_item_class = 27;  // a bow
    m.movement = 0, m.ai_type = 2, m.hostility = 4, m.speed = 220, m.recovery = 110;
    m.attack1_count = 1, m.attack1_sides = 4, m.attack1_missile = 1;  // ARROW
  }
  {
    DemoMonster& m = add(4, "Страж", "Sentry");
    m.level = 4, m.hit_points = 40, m.armor_class = 8, m.experience = 80;
    m.movement = 5, m.ai_type = 1, m.hostility = 4, m.speed = 0, m.recovery = 150;
    m.attack1_count = 2, m.attack1_sides = 4, m.attack1_missile = 1;
  }
  // The arena's fighters over levels 6-20 (three classes of three variants), so that every
  // band of the arena from a party of level 1 to one of level 20 finds monsters.
  {
    static const char* const kNames[3] = {"Разбойник", "Наемник", "Гладиатор"};
    static const char* const kPictures[3] = {"Brigand", "Mercenary", "Gladiator"};
    static const int kLevels[9] = {6, 7, 8, 10, 12, 14, 16, 18, 20};
    // k / 3 picks the class and k % 3 the variant. For k = 4 this gives id 14, "Mercenary B",
    // level 12, 120 hit points, 1d120 gold and an attack of 3d6+6, as 1 + 12 / 5 is 3 in whole
    // numbers.
    for (int k = 0; k < 9; ++k) {
      DemoMonster& m = add(10 + k, kNames[k / 3], std::string(kPictures[k / 3]) + " " + char('A' + k % 3));
      const int level = kLevels[k];
      m.level = level, m.hit_points = 10 * level, m.armor_class = level, m.experience = 40 * level;
      m.gold_dice_count = 1, m.gold_dice_sides = 10 * level;
      m.movement = 1, m.ai_type = 3, m.hostility = 4, m.speed = 220, m.recovery = 100;
      m.attack1_count = 1 + level / 5, m.attack1_sides = 6, m.attack1_bonus = level / 2;
    }
  }
  for (int v = 0; v < 3; ++v) {
    DemoMonster& m = add(70 + v, "Скелет", std::string("Skeleton ") + char('A' + v));
    // The variants grow by fixed steps: v = 2 gives id 72 at level 5 with 36 hit points and 90
    // experience.
    m.level = 3 + v, m.hit_points = 20 + 8 * v, m.armor_class = 5, m.experience = 50 + 20 * v;
    m.movement = 1, m.ai_type = 3, m.hostility = 4, m.speed = 180, m.recovery = 100;
    m.attack1_count = 1, m.attack1_sides = 8;
  }
  for (int v = 0; v < 3; ++v) {
    DemoMonster& m = add(115 + v, "Горожанин", std::string("Peasant ") + char('A' + v));
    m.level = 1, m.hit_points = 6, m.armor_class = 0, m.experience = 5;
    m.movement = 0, m.ai_type = 1, m.hostility = 0, m.speed = 160, m.recovery = 100;
    m.attack1_count = 1, m.attack1_sides = 2;
    if (v == 1) m.movement = 5;  // the friendly one keeps his place, to be talked to
  }
  for (int v = 0; v < 3; ++v) {
    DemoMonster& m = add(121 + v, "Светлый элементаль", std::string("Elemental Light ") + char('A' + v));
    // Variants A, B and C come out at levels 5, 8 and 11 with 30, 45 and 60 hit points. They give
    // no experience and carry no treasure.
    m.level = 5 + 3 * v, m.hit_points = 30 + 15 * v, m.armor_class = 10, m.experience = 0;
    m.movement = 4, m.ai_type = 3, m.hostility = 0, m.speed = 300, m.recovery = 80;
    m.attack1_count = 2 + v, m.attack1_sides = 6;
  }
  return out;
}

namespace {

std::string number(int v) { return std::to_string(v); }

const char* movement_word(int m) {
  // Indexed without a check, so m must be 0 to 5. The order is also the numbering that
  // monster_info_bytes writes raw, so words can't be reordered here alone.
  static const char* kWords[] = {"short", "medium", "long", "global", "free", "stationary"};
  return kWords[m];
}

const char* ai_word(int a) {
  static const char* kWords[] = {"suicidal", "wimp", "normal", "aggressive"};
  return kWords[a];
}

// Only 0 is told apart; the default kind 4 and other values come out as "phys".
const char* kind_word(int k) { return k == 0 ? "fire" : "phys"; }

const char* missile_word(int m) {
  switch (m) {
    case 1: return "ARROW";
    case 3: return "FIRE";
    default: return "0";
  }
}

const char* treasure_class_word(int c) {
  switch (c) {
    case 24: return "DAGGER";
    case 27: return "BOW";
    case 40: return "RING";
    case 0: return "";
    // A class without a word stops the generation, since the binary copy would otherwise carry a
    // class that the text row doesn't name. Class 0 adds no word, leaving a bare "L1" for treasure
    // level 1.
    default: throw std::invalid_argument("no word for treasure class " + std::to_string(c));
  }
}

// The treasure cell: "C%" when an item may come, the gold dice "NdS", then "LnCLASS" for the item.
std::string treasure_cell(const DemoMonster& m) {
  // Appended piece by piece: GCC 12 takes "text" + std::string for an overlapping copy.
  std::string s;
  // The percentage belongs to the item alone, so a monster with only gold gets none. The goblin
  // gives "30%2d10L1DAGGER", the shaman "10%L1RING", the first brigand "1d60" and the sentry "0".
  if (m.treasure_item_level) {
    s += number(m.treasure_chance);
    s += '%';
  }
  if (m.gold_dice_count) {
    s += number(m.gold_dice_count);
    s += 'd';
    s += number(m.gold_dice_sides);
  }
  if (m.treasure_item_level) {
    s += 'L';
    s += number(m.treasure_item_level);
    s += treasure_class_word(m.treasure_item_class);
  }
  if (s.empty()) s = "0";
  return s;
}

std::string spell_cell(int spell, int mastery, int level) {
  // Just these two spell ids have names; others, including 0 for no spell, give "0". The shaman's
  // spell 46 with mastery 2 and level 2 becomes "Bless, E, 2". A new spell for a monster needs its
  // name added here.
  const char* name = spell == 46 ? "Bless" : spell == 2 ? "Fire Bolt" : nullptr;
  if (!name) return "0";
  static const char* kMastery[] = {"", "N", "E", "M", "G"};
  return std::string(name) + ", " + kMastery[mastery] + ", " + number(level);
}

std::string dice(int count, int sides, int bonus) {
  std::string s = number(count) + "d" + number(sides);
  // A zero bonus is left out: 1, 6, 1 gives "1d6+1", while 1, 4, 0 gives "1d4".
  if (bonus) {
    s += '+';
    s += number(bonus);
  }
  return s;
}

uint16_t skill_word(int mastery, int level) {
  // The level fills the low six bits and the mastery adds one flag above them. Mastery 1 has no
  // flag, so it looks like 0; mastery 2 with level 2 gives 0x42. The mastery indexes the array and
  // must be 0 to 4.
  static const uint16_t kBits[] = {0, 0, 0x40, 0x80, 0x100};
  return uint16_t((level & 0x3F) | kBits[mastery]);
}

}  // namespace

std::string monsters_table_text() {
  std::vector<TableCells> rows;
  for (const DemoMonster& m : demo_monsters()) {
    // Every cell starts as "0", so columns not assigned below, such as 8 and 28 to 37, still hold
    // a value and the row keeps its 39 cells.
    TableCells r(39, "0");
    r[0] = number(m.id);
    r[1] = m.name;
    r[2] = m.picture;
    r[3] = number(m.level);
    r[4] = number(m.hit_points);
    r[5] = number(m.armor_class);
    r[6] = number(m.experience);
    r[7] = treasure_cell(m);
    r[9] = "no";
    r[10] = movement_word(m.movement);
    r[11] = ai_word(m.ai_type);
    r[12] = number(m.hostility);
    r[13] = number(m.speed);
    r[14] = number(m.recovery);
    r[15] = "0";
    r[16] = "0";
    r[17] = kind_word(m.attack1_kind);
    r[18] = dice(m.attack1_count, m.attack1_sides, m.attack1_bonus);
    r[19] = missile_word(m.attack1_missile);
    r[20] = number(m.attack2_chance);
    r[21] = "phys";
    r[22] = "0";
    r[23] = "0";
    r[24] = number(m.spell1_chance);
    r[25] = spell_cell(m.spell1, m.spell1_mastery, m.spell1_level);
    r[26] = number(m.spell2_chance);
    r[27] = spell_cell(m.spell2, m.spell2_mastery, m.spell2_level);
    r[38] = "0";
    rows.push_back(r);
  }
  return table_bytes({"Монстры", "Номер\tИмя\tКартинка\tУровень\tЗдоровье\tКласс брони\tОпыт\tСокровище", "-", "-"},
                     rows);
}

// The order and width of these writes are the record's layout, so a field can't be moved or
// resized alone.
Bytes monster_info_bytes(const DemoMonster& m) {
  ByteWriter w;
  w.u32(0);  // name slot
  w.u32(0);  // picture name slot
  w.u8(uint32_t(m.level));
  // One byte serves both kinds of treasure: the item's chance if there is an item, 100 if there is
  // only gold, 0 if there is neither. So the goblin stores 30, a brigand 100 and the sentry 0.
  w.u8(uint32_t(m.treasure_item_level ? m.treasure_chance : m.gold_dice_count ? 100 : 0));
  w.u8(uint32_t(m.gold_dice_count));
  w.u8(uint32_t(m.gold_dice_count ? m.gold_dice_sides : 0));
  w.u8(uint32_t(m.treasure_item_level));
  w.u8(uint32_t(m.treasure_item_class));
  w.u8(0);  // flies
  w.u8(uint32_t(m.movement));
  w.u8(uint32_t(m.ai_type));
  w.u8(uint32_t(m.hostility));
  w.u8(0);
  w.u8(0);  // special attack: none, strength 1
  w.u8(1);
  w.u8(uint32_t(m.attack1_kind));
  w.u8(uint32_t(m.attack1_count));
  w.u8(uint32_t(m.attack1_sides));
  w.u8(uint32_t(m.attack1_bonus));
  w.u8(uint32_t(m.attack1_missile));
  w.u8(uint32_t(m.attack2_chance));
  // Fixed values that agree with the "phys", "0", "0" cells of the table row; only the chance
  // comes from the monster.
  w.u8(4);  // attack 2: physical, no dice, no missile
  w.u8(0);
  w.u8(1);
  w.u8(0);
  w.u8(0);
  w.u8(uint32_t(m.spell1_chance));
  w.u8(uint32_t(m.spell1));
  w.u8(uint32_t(m.spell2_chance));
  w.u8(uint32_t(m.spell2));
  w.zeros(10);  // resistances
  w.zeros(4);   // special ability and its values
  w.u8(0);      // preferred target count
  w.u8(0);
  w.u16(uint32_t(m.id));
  w.u16(0);  // flags
  // The mastery defaults to 1 even without a spell, so the spell id decides whether there is a
  // skill word at all.
  w.u16(m.spell1 ? skill_word(m.spell1_mastery, m.spell1_level) : 0);
  w.u16(m.spell2 ? skill_word(m.spell2_mastery, m.spell2_level) : 0);
  w.s16(0);  // special kind
  w.u16(0);
  w.s32(m.hit_points);
  w.s32(m.armor_class);
  w.s32(m.experience);
  w.s32(m.speed);
  w.s32(m.recovery);
  w.u32(0);  // preferred targets
  Bytes b = w.take();
  // Catches a field added, dropped or resized above, which would shift what follows it in each
  // actor record.
  if (b.size() != 88) throw std::logic_error("monster copy is not 88 bytes");
  return b;
}

Bytes actor_record(const DemoActor& a) {
  const DemoMonster* monster = nullptr;
  // Built on the first call and kept, so the pointer found below stays valid and later actors
  // reuse the list.
  static const std::vector<DemoMonster> monsters = demo_monsters();
  for (const DemoMonster& m : monsters)
    if (m.id == a.monster_id) monster = &m;
  // An unknown id throws before anything is written, as there would be no hit points or monster
  // copy to store.
  if (!monster) throw std::invalid_argument("no demo monster " + std::to_string(a.monster_id));
  ByteWriter w;
  w.text(cp1251_text(a.name), 32);
  w.s16(a.npc_id);
  w.zeros(2);
  w.u32(a.flags);
  // Current hit points come from the table's full value, so the actor starts unhurt.
  w.s16(monster->hit_points);
  w.zeros(2);
  // The fields before it take 32 + 2 + 2 + 4 + 2 + 2 = 44 bytes, so the copy fills bytes 44 to
  // 131.
  w.bytes(monster_info_bytes(*monster));
  w.zeros(2);
  w.s16(a.monster_id);  // race row + 1
  w.s16(32);            // radius, height, speed: the race and the table set them at load
  w.s16(128);
  w.s16(200);
  w.s16(a.x), w.s16(a.y), w.s16(a.z);
  w.zeros(6);  // velocity
  w.u16(uint32_t(a.yaw));
  w.s16(0);  // pitch
  w.s16(a.sector);
  w.s16(0);  // action length
  // The position a second time, as the start point; both must agree for the actor to begin at its
  // own post.
  w.s16(a.x), w.s16(a.y), w.s16(a.z);
  w.zeros(6);
  w.s16(256);  // tether
  w.s16(0);    // standing
  w.s16(0);    // animation
  w.s16(0);    // carried item
  w.zeros(2);
  w.s32(0);     // action time
  w.zeros(16);  // sprite groups
  w.zeros(8);   // sounds
  w.zeros(22 * 16);
  w.zeros(4 * 36);
  w.u32(a.group);
  w.u32(0);  // ally class
  w.zeros(8 * 12);
  w.u32(0);
  w.s32(0);
  w.u32(0);
  w.zeros(12);
  Bytes b = w.take();
  // The zero runs above are counted by hand, so this check is what catches a miscounted one.
  if (b.size() != 836) throw std::logic_error("actor record is not 836 bytes");
  return b;
}

// The initialisers are positional: name, monster id, x, y, z, yaw, sector, flags, npc_id, group.
// Both goblins are in sector 3 and the townsperson in sector 1. A new field in DemoActor has to go
// at its end, or these values shift.
std::vector<DemoActor> demo_level_actors() {
  // Flag 0x80000: hostile to the party whatever the table says. The townsperson stands in the
  // hall's north-east, off the way from the party's start to the corridor, facing west; a variant
  // B townsperson without a table NPC, so the level's loading makes him a street NPC to talk to.
  return {{"Гоблин", 1, 2700, 700, 0, 1024, 3, 0x80000, 0, 0},
          {"Гоблин-лучник", 3, 2900, 300, 0, 1024, 3, 0x80000, 0, 0},
          {"Горожанин", 116, 800, 820, 0, 1024, 1, 0, 0, 0}};
}

}  // namespace datagen
