// The tavern card game's static tables: the 87 cards (`card_definitions`, one 108-byte
// `CardDefinition` row each, indexed by card id 0-86) and the thirteen taverns' rules
// (`card_rules`, one 24-byte `CardRules` row each, indexed by house id - 108).
//
// Header-only: the game (Code/cards) reads it, and datagen includes it too to draw each card's face
// from its row, so that the faces and the rules always agree. Every value is a constant.
//
// A card costs one resource, the one of its kind (bricks for brick cards, gems for gem cards,
// beasts for beast cards); no card requires a producer level. A row holds a condition and two
// effect blocks: the first applies when the condition holds, the second otherwise. An effect
// block is 29 signed bytes: play again, cards to draw, then nine fields for the own side, nine for
// the other side and nine for both sides (quarry, magic, dungeon, bricks, gems, beasts, damage,
// wall, tower). A value is added to its field; damage values are negative and hit the wall first;
// 99 on any field but damage raises the lower side to the higher one (`CARD_EQUALISE`).
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// ---- effects ----

// Index of a field inside an effect block.
enum CardEffectField : int {
  CARD_PLAY_AGAIN = 0,
  CARD_DRAW = 1,
  CARD_OWN = 2,     // + a quantity below
  CARD_OTHER = 11,  // + a quantity
  CARD_BOTH = 20,   // + a quantity
};
// The nine quantities of a side, in the order the effects are applied.
enum CardQuantity : int {
  CARD_QUARRY = 0,
  CARD_MAGIC = 1,
  CARD_DUNGEON = 2,
  CARD_BRICKS = 3,
  CARD_GEMS = 4,
  CARD_BEASTS = 5,
  CARD_DAMAGE = 6,
  CARD_WALL = 7,
  CARD_TOWER = 8,
};
constexpr int kCardQuantities = 9;
constexpr int kCardEffectSize = 29;
constexpr int8_t CARD_EQUALISE = 99;

struct CardEffect {
  int8_t v[kCardEffectSize] = {};
};
static_assert(sizeof(CardEffect) == 29);

struct CardTerm {
  int field;
  int value;
};
// An effect block from (field, value) terms; fields left out are 0.
constexpr CardEffect card_effect(std::initializer_list<CardTerm> terms) {
  CardEffect e{};
  for (const CardTerm& t : terms) e.v[t.field] = static_cast<int8_t>(t.value);
  return e;
}

// ---- conditions ----

enum CardCondition : uint32_t {
  CARD_NEVER = 0,
  CARD_ALWAYS = 1,
  CARD_OWN_QUARRY_LOWER = 2,
  CARD_OWN_MAGIC_LOWER = 3,
  CARD_OWN_DUNGEON_LOWER = 4,
  CARD_QUARRY_EQUAL = 5,
  CARD_MAGIC_EQUAL = 6,
  CARD_DUNGEON_EQUAL = 7,
  CARD_OWN_QUARRY_HIGHER = 8,
  CARD_OWN_MAGIC_HIGHER = 9,
  CARD_OWN_DUNGEON_HIGHER = 10,
  CARD_OWN_WALL_NONE = 11,
  CARD_OWN_WALL_STANDS = 12,
  CARD_OTHER_WALL_NONE = 13,
  CARD_OTHER_WALL_STANDS = 14,
  CARD_OWN_WALL_LOWER = 15,
  CARD_OWN_TOWER_LOWER = 16,
  CARD_WALLS_EQUAL = 17,
  CARD_TOWERS_EQUAL = 18,
  CARD_OWN_WALL_HIGHER = 19,
  CARD_OWN_TOWER_HIGHER = 20,
};

// ---- the card row ----

enum CardKind : uint8_t { CARD_KIND_BRICK = 1, CARD_KIND_GEM = 2, CARD_KIND_BEAST = 3 };

struct CardDefinition {
  char name[32];
  int32_t picture;       // index into "sprites.pcx" (CardArt.h: card_face_rect)
  uint8_t kind;          // CardKind
  int8_t required[3];    // quarry, magic, dungeon values needed (all 0)
  int8_t cost[3];        // bricks, gems, beasts
  uint8_t discardable;   // 1 when the card may be discarded
  uint32_t condition;    // CardCondition 0-20
  CardEffect effect[2];  // [0] when the condition holds, [1] otherwise
  uint8_t zero[2];
};
static_assert(sizeof(CardDefinition) == 108);
static_assert(offsetof(CardDefinition, picture) == 32 && offsetof(CardDefinition, kind) == 36 &&
              offsetof(CardDefinition, required) == 37 && offsetof(CardDefinition, cost) == 40 &&
              offsetof(CardDefinition, discardable) == 43 && offsetof(CardDefinition, condition) == 44 &&
              offsetof(CardDefinition, effect) == 48 && offsetof(CardDefinition, effect) + 29 == 77 &&
              offsetof(CardDefinition, zero) == 106);

constexpr int kCardCount = 87;
constexpr int kCardLodestone = 33;  // the one card that may not be discarded

// The kind of a card id: 0-27 and 85 bricks, 28-55 and 86 gems, 56-84 beasts.
constexpr uint8_t card_kind_of(int id) {
  if (id == 85 || (id >= 0 && id <= 27)) return CARD_KIND_BRICK;
  if (id == 86 || (id >= 28 && id <= 55)) return CARD_KIND_GEM;
  return CARD_KIND_BEAST;
}
// The picture of a card id: 0-27 pictures 0-27, 28-55 pictures 30-57, 56-84 pictures 60-88, 85
// picture 28, 86 picture 58.
constexpr int32_t card_picture_of(int id) {
  if (id == 85) return 28;
  if (id == 86) return 58;
  if (id <= 27) return id;
  if (id <= 55) return id + 2;
  return id + 4;
}

namespace card_table_detail {

template <size_t N>
constexpr CardDefinition card(int id, const char (&name)[N], int cost, uint32_t condition, CardEffect first,
                              CardEffect second = {}) {
  static_assert(N <= 32, "card names fit 31 characters");
  CardDefinition c{};
  for (size_t i = 0; i < N; ++i) c.name[i] = name[i];
  c.picture = card_picture_of(id);
  c.kind = card_kind_of(id);
  c.cost[c.kind - 1] = static_cast<int8_t>(cost);
  c.discardable = id == kCardLodestone ? 0 : 1;
  c.condition = condition;
  c.effect[0] = first;
  c.effect[1] = second;
  return c;
}

constexpr int AGAIN = CARD_PLAY_AGAIN, DRAW = CARD_DRAW;
constexpr int OWN = CARD_OWN, OTHER = CARD_OTHER, BOTH = CARD_BOTH;
constexpr int QUARRY = CARD_QUARRY, MAGIC = CARD_MAGIC, DUNGEON = CARD_DUNGEON, BRICKS = CARD_BRICKS,
              GEMS = CARD_GEMS, BEASTS = CARD_BEASTS, DAMAGE = CARD_DAMAGE, WALL = CARD_WALL, TOWER = CARD_TOWER;
constexpr int EQ = CARD_EQUALISE;

// The cards. Brick cards build walls and quarries, gem cards build towers and magic, beast cards
// deal damage and keep dungeons; cheap cards are small, dear cards large.
inline constexpr CardDefinition table[kCardCount] = {
    // clang-format off
#define C card
#define E card_effect
    // ---- brick cards ----
    C(0, "Brick Shortage", 0, CARD_ALWAYS, E({{BOTH + BRICKS, -8}})),
    C(1, "Lucky Cache", 0, CARD_ALWAYS, E({{AGAIN, 1}, {OWN + BRICKS, 2}, {OWN + GEMS, 2}})),
    C(2, "Friendly Terrain", 1, CARD_ALWAYS, E({{AGAIN, 1}, {OWN + WALL, 1}})),
    C(3, "Miners", 3, CARD_ALWAYS, E({{OWN + QUARRY, 1}})),
    C(4, "Mother Lode", 4, CARD_OWN_QUARRY_LOWER, E({{OWN + QUARRY, 2}}), E({{OWN + QUARRY, 1}})),
    C(5, "Dwarven Miners", 7, CARD_ALWAYS, E({{OWN + WALL, 4}, {OWN + QUARRY, 1}})),
    C(6, "Work Overtime", 2, CARD_ALWAYS, E({{OWN + WALL, 5}, {OWN + GEMS, -6}})),
    C(7, "Copping the Tech", 5, CARD_OWN_QUARRY_LOWER, E({{OWN + QUARRY, EQ}})),
    C(8, "Basic Wall", 2, CARD_ALWAYS, E({{OWN + WALL, 3}})),
    C(9, "Sturdy Wall", 5, CARD_QUARRY_EQUAL, E({{OWN + WALL, 7}}), E({{OWN + WALL, 6}})),
    C(10, "Innovations", 2, CARD_ALWAYS, E({{BOTH + QUARRY, 1}, {OWN + GEMS, 4}})),
    C(11, "Foundations", 3, CARD_OWN_WALL_NONE, E({{OWN + WALL, 6}}), E({{OWN + WALL, 3}})),
    C(12, "Tremors", 7, CARD_ALWAYS, E({{AGAIN, 1}, {BOTH + WALL, -5}})),
    C(13, "Secret Room", 8, CARD_ALWAYS, E({{AGAIN, 1}, {OWN + MAGIC, 1}})),
    C(14, "Earthquake", 0, CARD_NEVER, {}, E({{BOTH + QUARRY, -1}})),
    C(15, "Big Wall", 4, CARD_ALWAYS, E({{OWN + WALL, 6}})),
    C(16, "Collapse!", 4, CARD_OWN_QUARRY_HIGHER, E({{OTHER + QUARRY, -1}, {OWN + BRICKS, 2}}),
      E({{OTHER + QUARRY, -1}})),
    C(17, "New Equipment", 6, CARD_ALWAYS, E({{OWN + QUARRY, 2}})),
    C(18, "Strip Mine", 0, CARD_ALWAYS, E({{OWN + QUARRY, -1}, {OWN + WALL, 10}, {OWN + GEMS, 5}})),
    C(19, "Reinforced Wall", 8, CARD_OWN_WALL_STANDS, E({{OWN + WALL, 8}}), E({{OWN + WALL, 6}, {OWN + TOWER, 2}})),
    C(20, "Porticulus", 9, CARD_ALWAYS, E({{OWN + WALL, 5}, {OWN + DUNGEON, 1}})),
    C(21, "Crystal Rocks", 9, CARD_ALWAYS, E({{OWN + WALL, 7}, {OWN + GEMS, 7}})),
    C(22, "Harmonic Ore", 11, CARD_WALLS_EQUAL, E({{OWN + WALL, 8}, {OWN + TOWER, 3}}),
      E({{OWN + WALL, 6}, {OWN + TOWER, 3}})),
    C(23, "Mondo Wall", 13, CARD_OWN_WALL_LOWER, E({{OWN + WALL, 14}}), E({{OWN + WALL, 12}})),
    C(24, "Focused Designs", 15, CARD_ALWAYS, E({{OWN + WALL, 8}, {OWN + TOWER, 5}})),
    C(25, "Great Wall", 16, CARD_ALWAYS, E({{OWN + WALL, 15}})),
    C(26, "Rock Launcer", 18, CARD_ALWAYS, E({{OWN + WALL, 6}, {OTHER + DAMAGE, -10}})),
    C(27, "Dragon's Heart", 24, CARD_ALWAYS, E({{OWN + WALL, 20}, {OWN + TOWER, 8}})),
    // ---- gem cards ----
    C(28, "Quartz", 1, CARD_ALWAYS, E({{AGAIN, 1}, {OWN + TOWER, 1}})),
    C(29, "Smoky Quartz", 2, CARD_ALWAYS, E({{AGAIN, 1}, {OTHER + TOWER, -1}})),
    C(30, "Amethyst", 2, CARD_ALWAYS, E({{OWN + TOWER, 3}})),
    C(31, "Spell Weavers", 5, CARD_ALWAYS, E({{OWN + MAGIC, 1}})),
    C(32, "Prism", 2, CARD_ALWAYS, E({{AGAIN, 1}, {DRAW, 1}})),
    C(33, "Lodestone", 5, CARD_ALWAYS, E({{OWN + TOWER, 3}})),
    C(34, "Solar Flare", 4, CARD_ALWAYS, E({{OWN + TOWER, 2}, {OTHER + TOWER, -2}})),
    C(35, "Crystal Matrix", 6, CARD_ALWAYS, E({{OWN + MAGIC, 1}, {OWN + TOWER, 3}, {OTHER + TOWER, 1}})),
    C(36, "Gemstone Flaw", 2, CARD_ALWAYS, E({{OTHER + TOWER, -3}})),
    C(37, "Ruby", 3, CARD_ALWAYS, E({{OWN + TOWER, 5}})),
    C(38, "Gem Spear", 4, CARD_ALWAYS, E({{OTHER + TOWER, -5}})),
    C(39, "Power Burn", 3, CARD_ALWAYS, E({{OWN + TOWER, -5}, {OWN + MAGIC, 2}})),
    C(40, "Harmonic Vibe", 7, CARD_ALWAYS, E({{OWN + MAGIC, 1}, {OWN + TOWER, 3}, {OWN + WALL, 3}})),
    C(41, "Parity", 7, CARD_OWN_MAGIC_LOWER, E({{OWN + MAGIC, EQ}}), E({{OTHER + MAGIC, EQ}})),
    C(42, "Emerald", 6, CARD_ALWAYS, E({{OWN + TOWER, 8}})),
    C(43, "Pearl of Wisdom", 9, CARD_ALWAYS, E({{OWN + TOWER, 5}, {OWN + MAGIC, 1}})),
    C(44, "Shatter", 8, CARD_ALWAYS, E({{OWN + MAGIC, -1}, {OTHER + TOWER, -9}})),
    C(45, "Crumblestone", 7, CARD_ALWAYS, E({{OWN + TOWER, 5}, {OTHER + BRICKS, -6}})),
    C(46, "Sapphire", 10, CARD_ALWAYS, E({{OWN + TOWER, 11}})),
    C(47, "Discord", 5, CARD_ALWAYS, E({{BOTH + MAGIC, -1}, {BOTH + TOWER, -7}})),
    C(48, "Fire Ruby", 13, CARD_ALWAYS, E({{OWN + TOWER, 6}, {OTHER + TOWER, -4}})),
    C(49, "Quarry's Help", 4, CARD_ALWAYS, E({{OWN + TOWER, 7}, {OWN + BRICKS, -10}})),
    C(50, "Crystal Shield", 12, CARD_OWN_TOWER_LOWER, E({{OWN + TOWER, 10}, {OWN + WALL, 3}}),
      E({{OWN + TOWER, 8}, {OWN + WALL, 3}})),
    C(51, "Empathy Gem", 14, CARD_OWN_TOWER_HIGHER, E({{OWN + TOWER, 6}, {OWN + DUNGEON, 1}}),
      E({{OWN + TOWER, 8}, {OWN + DUNGEON, 1}})),
    C(52, "Diamond", 16, CARD_ALWAYS, E({{OWN + TOWER, 15}})),
    C(53, "Sanctuary", 15, CARD_ALWAYS, E({{OWN + TOWER, 10}, {OWN + WALL, 5}, {OWN + BEASTS, 5}})),
    C(54, "Lava Jewel", 17, CARD_ALWAYS, E({{OWN + TOWER, 12}, {OTHER + DAMAGE, -6}})),
    C(55, "Dragon's Eye", 21, CARD_ALWAYS, E({{OWN + TOWER, 20}})),
    // ---- beast cards ----
    C(56, "Mad Cow Disease", 0, CARD_ALWAYS, E({{BOTH + BEASTS, -6}})),
    C(57, "Faerie", 1, CARD_ALWAYS, E({{AGAIN, 1}, {OTHER + DAMAGE, -2}})),
    C(58, "Moody Goblins", 1, CARD_ALWAYS, E({{OTHER + DAMAGE, -4}, {OWN + GEMS, -3}})),
    C(59, "Husbandry", 3, CARD_ALWAYS, E({{OWN + DUNGEON, 1}})),
    C(60, "Elvin Scout", 2, CARD_ALWAYS, E({{AGAIN, 1}, {DRAW, 1}})),
    C(61, "Goblin Mob", 3, CARD_ALWAYS, E({{OWN + DAMAGE, -3}, {OTHER + DAMAGE, -6}})),
    C(62, "Goblin Archers", 4, CARD_ALWAYS, E({{OTHER + TOWER, -3}, {OWN + DAMAGE, -1}})),
    C(63, "Shadow Faerie", 6, CARD_ALWAYS, E({{AGAIN, 1}, {OTHER + TOWER, -2}})),
    C(64, "Orc", 3, CARD_ALWAYS, E({{OTHER + DAMAGE, -5}})),
    C(65, "Dwarves", 5, CARD_ALWAYS, E({{OTHER + DAMAGE, -4}, {OWN + WALL, 3}})),
    C(66, "Little Snakes", 6, CARD_ALWAYS, E({{OTHER + TOWER, -4}})),
    C(67, "Troll Keepers", 7, CARD_ALWAYS, E({{OWN + DUNGEON, 2}})),
    C(68, "Tower Gremlins", 8, CARD_ALWAYS, E({{OTHER + DAMAGE, -2}, {OWN + WALL, 4}, {OWN + TOWER, 2}})),
    C(69, "Full Moon", 0, CARD_ALWAYS, E({{BOTH + DUNGEON, 1}, {OWN + BEASTS, 3}})),
    C(70, "Slasher", 5, CARD_ALWAYS, E({{OTHER + DAMAGE, -6}})),
    C(71, "Ogre", 6, CARD_ALWAYS, E({{OTHER + DAMAGE, -7}})),
    C(72, "Rabid Sheep", 6, CARD_ALWAYS, E({{OTHER + DAMAGE, -6}, {OTHER + BEASTS, -3}})),
    C(73, "Imp", 5, CARD_ALWAYS, E({{OTHER + DAMAGE, -6}, {BOTH + BRICKS, -5}, {BOTH + GEMS, -5}, {BOTH + BEASTS, -5}})),
    C(74, "Spizzer", 8, CARD_OTHER_WALL_NONE, E({{OTHER + DAMAGE, -10}}), E({{OTHER + DAMAGE, -6}})),
    C(75, "Werewolf", 9, CARD_ALWAYS, E({{OTHER + DAMAGE, -9}})),
    C(76, "Corrosion Cloud", 11, CARD_OTHER_WALL_STANDS, E({{OTHER + DAMAGE, -10}}), E({{OTHER + DAMAGE, -7}})),
    C(77, "Unicorn", 9, CARD_OWN_MAGIC_HIGHER, E({{OTHER + DAMAGE, -12}}), E({{OTHER + DAMAGE, -8}})),
    C(78, "Elvin Archers", 10, CARD_OWN_WALL_HIGHER, E({{OTHER + TOWER, -6}}), E({{OTHER + DAMAGE, -6}})),
    C(79, "Succubus", 14, CARD_ALWAYS, E({{OTHER + TOWER, -5}, {OTHER + BEASTS, -8}})),
    C(80, "Rock Stompers", 11, CARD_ALWAYS, E({{OTHER + DAMAGE, -8}, {OTHER + QUARRY, -1}})),
    C(81, "Thief", 12, CARD_ALWAYS,
      E({{OWN + BRICKS, 3}, {OWN + GEMS, 5}, {OTHER + BRICKS, -5}, {OTHER + GEMS, -10}})),
    C(82, "Stone Giant", 15, CARD_ALWAYS, E({{OTHER + DAMAGE, -10}, {OWN + WALL, 4}})),
    C(83, "Vampire", 17, CARD_ALWAYS, E({{OTHER + DAMAGE, -10}, {OTHER + BEASTS, -5}, {OTHER + DUNGEON, -1}})),
    C(84, "Dragon", 25, CARD_ALWAYS, E({{OTHER + DAMAGE, -20}, {OTHER + GEMS, -10}, {OTHER + DUNGEON, -1}})),
    // ---- the two late additions ----
    C(85, "Forced Labor", 7, CARD_ALWAYS, E({{OWN + WALL, 9}, {OWN + BEASTS, -5}})),
    C(86, "Crystallize", 8, CARD_ALWAYS, E({{OWN + TOWER, 6}, {OWN + WALL, -6}})),
#undef E
#undef C
    // clang-format on
};

}  // namespace card_table_detail

inline constexpr const CardDefinition (&card_definitions)[kCardCount] = card_table_detail::table;

// ---- the taverns' rules ----

struct CardRules {
  uint16_t victory_tower;
  uint16_t victory_resources;
  uint16_t start_tower;
  uint16_t start_wall;
  uint16_t start_producers[3];  // quarry, magic, dungeon levels
  uint16_t start_resources[3];  // bricks, gems, beasts
  uint32_t opponent_mode;       // 0 random, 1 and 2 scoring
};
static_assert(sizeof(CardRules) == 24 && offsetof(CardRules, opponent_mode) == 20);

constexpr int kFirstCardTavern = 108;
constexpr int kCardTaverns = 13;  // houses 108-120

inline constexpr CardRules card_rules[kCardTaverns] = {
    {30, 100, 15, 5, {2, 2, 2}, {10, 10, 10}, 0},    // 108
    {50, 150, 20, 5, {2, 2, 2}, {5, 5, 5}, 1},       // 109
    {50, 150, 20, 5, {2, 2, 2}, {5, 5, 5}, 2},       // 110
    {75, 200, 25, 10, {3, 3, 3}, {5, 5, 5}, 2},      // 111
    {75, 200, 20, 10, {3, 3, 3}, {5, 5, 5}, 1},      // 112
    {100, 300, 30, 15, {4, 4, 4}, {10, 10, 10}, 1},  // 113
    {100, 300, 30, 15, {4, 4, 4}, {10, 10, 10}, 2},  // 114
    {150, 400, 20, 10, {5, 5, 5}, {25, 25, 25}, 0},  // 115
    {200, 500, 20, 10, {1, 1, 1}, {15, 15, 15}, 2},  // 116
    {100, 300, 20, 50, {1, 1, 5}, {5, 5, 25}, 0},    // 117
    {125, 350, 10, 20, {3, 1, 2}, {15, 5, 10}, 2},   // 118
    {125, 350, 10, 20, {3, 1, 2}, {15, 5, 10}, 1},   // 119
    {100, 300, 50, 50, {5, 3, 5}, {20, 10, 20}, 0},  // 120
};
