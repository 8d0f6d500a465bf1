// Helpers shared by the sources of the character rules (CharacterStats.cpp, CharacterCombat.cpp,
// CharacterConditions.cpp, CharacterExperience.cpp, Inventory.cpp); not for other components.
#pragma once
#include <cstdint>

#include "party/CharacterEnums.h"
#include "party/ItemTable.h"
#include "party/Party.h"

namespace character_rules {

// 1, 2, 3 or 5 for normal, expert, master, grand master.
constexpr int mastery_factor(uint16_t word) {
  switch (skill_mastery(word)) {
    case 4: return 5;
    case 3: return 3;
    case 2: return 2;
    default: return 1;
  }
}

// Bit n (1-based, most significant bit of each byte first) of an array of `bytes` bytes; false
// for a bit outside it.
inline bool bit_is_set(const uint8_t* bits, int bytes, int n) {
  if (n < 1 || n > bytes * 8) return false;
  return (bits[(n - 1) / 8] & (0x80 >> ((n - 1) % 8))) != 0;
}

// The item's kind; the empty kind for an id outside the table.
inline const ItemDescription& kind_of(const Item& item) { return item_table.kind(item.id); }

// Whether an item id names a kind of the table (1-799).
constexpr bool valid_item_id(int id) { return id >= 1 && id < ItemTable::kItems; }

// A sound of the sound list, without a source or position.
void play_sound(int sound_id);
// A text on the status line for `seconds` (nothing when the status line does not exist).
void show_status(const char* text, int seconds);

// Hit points and spell points per level by class 0-35, and the base figures by base class 0-8.
extern const int kHitPointsPerLevel[kPlayerClassCount];
extern const int kSpellPointsPerLevel[kPlayerClassCount];
extern const int kBaseHitPoints[9];
extern const int kBaseSpellPoints[9];

// The resistance slot of attribute 10-15 or 33; -1 for any other code.
int resistance_slot(int attribute);

}  // namespace character_rules
