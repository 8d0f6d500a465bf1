/*
 * Fills the shops' shelves from built-in tables and settles what a shop takes, pays, teaches and
 * punishes. `restock_shop_if_due` drives restocking: it compares the house's time with the game
 * clock, runs `restock` for both stores and sets the next date. House ids index the tables by
 * their offset within a shop kind, and the `Party` arrays directly. Trading has no single entry
 * point: `appraise_for_shop` and `shop_accepts_item` judge an item, while `sell_item_to_shop`
 * completes a sale without asking either, so callers check first.
 */
#include "party/ShopGoods.h"

#include <algorithm>

#include "party/Events.h"
#include "party/Houses.h"
#include "party/ItemTable.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

// A treasure level and the four item classes a slot draws from.
struct GoodsRow {
  int level;
  // A repeated class has a better chance: {23, 27, 20, 20} draws class 20 half the time.
  int classes[4];
};

// Weapon shops 1-14: standard and special rows.
constexpr GoodsRow kWeaponGoods[14][2] = {
    {{1, {23, 27, 20, 20}}, {2, {25, 30, 20, 20}}}, {{1, {23, 24, 28, 20}}, {2, {23, 24, 28, 20}}},
    {{2, {23, 24, 25, 20}}, {3, {23, 24, 25, 20}}}, {{2, {27, 27, 26, 26}}, {3, {27, 27, 26, 26}}},
    {{4, {24, 30, 25, 27}}, {5, {23, 26, 28, 27}}}, {{4, {24, 30, 25, 27}}, {5, {23, 26, 28, 27}}},
    {{3, {30, 24, 20, 20}}, {4, {30, 24, 20, 20}}}, {{2, {20, 20, 20, 20}}, {3, {20, 20, 20, 20}}},
    {{3, {27, 27, 26, 26}}, {4, {27, 27, 26, 26}}}, {{3, {28, 28, 25, 25}}, {4, {28, 28, 25, 25}}},
    {{2, {23, 23, 24, 24}}, {4, {23, 23, 24, 24}}}, {{3, {23, 23, 26, 26}}, {4, {24, 24, 27, 20}}},
    {{2, {30, 26, 26, 26}}, {4, {30, 26, 26, 26}}}, {{2, {28, 25, 28, 29}}, {4, {28, 25, 28, 29}}},
};

// Armour shops 15-28: the first row (slots 0-3) is the same everywhere; standard and special
// second rows (slots 4-7) at the row's level.
constexpr int kArmourFirstRow[4] = {35, 35, 38, 38};
// Indexed by house - 15, then 0 for standard or 1 for special. The level of the chosen row also
// applies to the slots that draw from `kArmourFirstRow`.
constexpr GoodsRow kArmourGoods[14][2] = {
    {{1, {31, 31, 31, 34}}, {2, {31, 31, 31, 34}}}, {{1, {31, 31, 32, 34}}, {2, {31, 31, 32, 34}}},
    {{2, {31, 32, 32, 33}}, {3, {31, 32, 32, 33}}}, {{2, {31, 31, 32, 32}}, {3, {31, 31, 32, 32}}},
    {{4, {31, 32, 33, 34}}, {5, {31, 32, 33, 34}}}, {{4, {31, 32, 33, 34}}, {5, {31, 32, 33, 34}}},
    {{3, {31, 31, 31, 31}}, {4, {31, 31, 31, 31}}}, {{2, {31, 32, 34, 34}}, {3, {31, 32, 34, 34}}},
    {{3, {31, 31, 32, 32}}, {4, {31, 31, 32, 33}}}, {{3, {32, 32, 32, 33}}, {4, {32, 32, 33, 34}}},
    {{3, {31, 31, 31, 32}}, {4, {31, 31, 31, 32}}}, {{3, {33, 31, 32, 34}}, {4, {32, 32, 32, 32}}},
    {{3, {33, 31, 32, 34}}, {4, {34, 34, 34, 34}}}, {{4, {33, 31, 32, 34}}, {5, {33, 33, 33, 33}}},
};

// Standard and special levels of the magic shops 29-41 and the alchemists 42-53.
constexpr int kMagicLevels[13][2] = {{1, 2}, {1, 2}, {2, 3}, {2, 3}, {4, 5}, {4, 5}, {3, 4},
                                     {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}};
// These levels affect slots 6-11; the first six slots get their item ids directly.
constexpr int kAlchemistLevels[12][2] = {{1, 2}, {1, 2}, {2, 3}, {2, 3}, {3, 4}, {3, 4},
                                         {4, 5}, {4, 5}, {2, 3}, {2, 2}, {2, 2}, {2, 2}};

constexpr int kMagicClass = 22;
constexpr int kAlchemistFixedStandard = 220;
constexpr int kAlchemistFirstSpecial = 740;
// The range 740-771 holds 32 ids, matching the `% 32` in `restock`. Both have to change together,
// or shops could stock ids that the acceptance tests refuse.
constexpr int kAlchemistLastSpecial = 771;

// The table starts at 0 and house ids at 1. An id out of range gives null, which callers must
// handle.
const House* house_record(int house) { return house >= 1 && house <= kHouseCount ? &houses[house - 1] : nullptr; }

// The party's arrays are indexed by the house id itself, so the upper bound is strict. It is
// narrower than the range of `house_record`: a house can have a record and still keep no goods.
bool has_goods(int house) { return house >= 1 && house < Party::kHouses; }

void generate_identified(int level, int item_class, Item& slot) {
  item_table.generate_item(level, item_class, &slot);
  // Added with OR after generation, so flags set by the generator survive.
  slot.flags |= ITEM_IDENTIFIED;
}

// Overwrites the first `count` slots of one store, so unsold goods are lost. The type comes from
// the house record and the table row from the house id; where the two disagree, the range tests
// return before a table is read out of bounds.
void restock(int house, bool special) {
  const House* record = house_record(house);
  if (!record || !has_goods(house)) return;
  Item* goods = shop_goods(house, special);
  const int count = shop_goods_count(record->type);
  const int row = special ? 1 : 0;
  for (int slot = 0; slot < count; ++slot) {
    Item& item = goods[slot];
    switch (record->type) {
      case SHOP_WEAPONS: {
        if (house > 14) return;
        const GoodsRow& r = kWeaponGoods[house - 1][row];
        generate_identified(r.level, r.classes[plat::crt_rand() % 4], item);
        break;
      }
      case SHOP_ARMOUR: {
        if (house < 15 || house > 28) return;
        const GoodsRow& r = kArmourGoods[house - 15][row];
        // Slots 0-3 ignore the house's own classes; slots 4-7 draw from them.
        const int* classes = slot < 4 ? kArmourFirstRow : r.classes;
        generate_identified(r.level, classes[plat::crt_rand() % 4], item);
        break;
      }
      case SHOP_MAGIC:
        if (house < 29 || house > 41) return;
        generate_identified(kMagicLevels[house - 29][row], kMagicClass, item);
        break;
      case SHOP_ALCHEMIST: {
        if (house < 42) return;
        const int level = kAlchemistLevels[house - 42][row];
        if (slot < 6) {
          // Reset first so that nothing of the previous item stays behind when just the id is
          // assigned.
          item.reset();
          item.id = special ? kAlchemistFirstSpecial + plat::crt_rand() % 32 : kAlchemistFixedStandard;
        } else {
          generate_identified(level, special ? 44 : 45, item);
        }
        break;
      }
      default:
        return;
    }
  }
  // Reached after the loop ends normally; the early returns above leave the mark standing.
  party.theft_marks[house] = 0;
}

}  // namespace

// No count may exceed `Party::kShopSlots`, the spacing `shop_goods` uses between houses, or a
// restock would run into the next house's goods.
int shop_goods_count(int house_type) {
  switch (house_type) {
    case SHOP_WEAPONS: return 6;
    case SHOP_ARMOUR: return 8;
    case SHOP_MAGIC: return 12;
    case SHOP_ALCHEMIST: return 12;
    default: return 0;
  }
}

Item* shop_goods(int house, bool special) {
  if (!has_goods(house)) return nullptr;
  Item* store = special ? party.special_goods : party.standard_goods;
  // Both stores have the same layout, with a block for each house id: house 1 starts at entry 12,
  // house 2 at 24.
  return store + Party::kShopSlots * house;
}

int64_t restock_span(int days) {
  // The float constant is a little above 1/30, adding about 0.019 of a tick a day, which
  // truncation removes for short spans. Seven days give 7 x 368640 = 2580480.
  return static_cast<int64_t>(static_cast<double>(days) * 11059200.0 * static_cast<double>(0.033333335f));
}

void restock_shop_standard(int house) { restock(house, false); }
void restock_shop_special(int house) { restock(house, true); }

bool restock_shop_if_due(int house) {
  const House* record = house_record(house);
  // A time equal to now counts as due, and so does a time of 0 while the clock isn't negative.
  if (!record || !has_goods(house) || party.restock_time[house] > party.game_time) return false;
  restock_shop_standard(house);
  restock_shop_special(house);
  // Counted from now rather than from the missed date, so a long absence brings one restock, not
  // several in a row.
  party.restock_time[house] = party.game_time + restock_span(record->c);
  return true;
}

bool shop_accepts_item(const Item& item, int house) {
  const House* record = house_record(house);
  // An id of 0 or less is turned away before it can be used to look up the item table.
  if (!record || (item.flags & ITEM_REFUSED_BY_SHOPS) || item.id <= 0) return false;
  const bool potion_ingredient = item.id >= kAlchemistFirstSpecial && item.id <= kAlchemistLastSpecial;
  // Item 745 passes at an alchemist and fails at the other shops.
  if (item.id > 528 && !(record->type == SHOP_ALCHEMIST && potion_ingredient)) return false;
  const ItemDescription& kind = item_table.kind(item.id);
  const int equip = kind.equip_kind;
  switch (record->type) {
    case SHOP_WEAPONS: return equip <= 2;
    case SHOP_ARMOUR: return equip >= 3 && equip <= 9;
    case SHOP_MAGIC: return kind.skill == SKILL_MISC || equip == 16;
    // Equip kind 17 alone isn't enough here; the id must also lie in 740-771.
    case SHOP_ALCHEMIST: return equip == 13 || equip == 14 || (equip == 17 && potion_ingredient);
    default: return false;
  }
}

// An outcome other than 0 or 1 brings no new fine or ban, but still sets the mark and raises the
// standing by 2.
void punish_theft(int house, int outcome, int32_t amount) {
  if (!has_goods(house)) return;
  if (outcome == 0 || outcome == 1) {
    // A fine of 3999900 plus 500 becomes 4000000. The sum is made in 64 bits so that a large
    // amount can't overflow before it is clamped.
    if (party.fine < kMaxFine)
      party.fine = static_cast<int32_t>(std::clamp<int64_t>(int64_t{party.fine} + amount, 0, kMaxFine));
    // Replaces an earlier ban instead of adding to it, so a new theft restarts the one day.
    party.ban_time[house] = party.game_time + kTicksPerDay;
  }
  party.theft_marks[house] = 1;
  // The inner maximum keeps a standing already above 10000 from being pulled down: 9999 + 2
  // becomes 10000, while 12000 stays 12000.
  if (LevelStateHeader* state = current_level_state_header())
    state->standing = std::min(state->standing + (outcome == 0 ? 1 : 2), std::max(state->standing, 10000));
  // Tests the total owed, so a fine from an earlier theft also marks the members after an
  // unnoticed one.
  if (party.fine > 0)
    for (int m = 1; m <= Party::kMembers; ++m) set_bit(player_slots[m]->award_bits, 1, true);
}

// The comparison is strict: the party may enter again at the very tick the ban ends.
bool party_banned_from_house(int house) { return has_goods(house) && party.ban_time[house] > party.game_time; }

// On false the caller's array is left unwritten. For armour shops slots 0-3 are not covered, as
// their classes come from `kArmourFirstRow`.
bool shop_goods_classes(int house, bool special, int classes[4]) {
  const GoodsRow* row = nullptr;
  if (house >= 1 && house <= 14) row = &kWeaponGoods[house - 1][special ? 1 : 0];
  if (house >= 15 && house <= 28) row = &kArmourGoods[house - 15][special ? 1 : 0];
  if (!row) return false;
  std::copy(std::begin(row->classes), std::end(row->classes), classes);
  return true;
}

// Returns a code: 5 for an id outside the shop's range, 4 for a kind it doesn't take, 6 for a
// refused (stolen) item, 1 for a member without the trade skill, 3 when the price equals the
// item's value, 2 otherwise. The order of the tests decides between them: a stolen sword at an
// armour shop gives 4, not 6.
int Player::appraise_for_shop(const Item& item, int shop_kind, int house, int price_kind, int* price) const {
  // Cleared first, so the refusals below leave a price of 0.
  if (price) *price = 0;
  const bool potion_ingredient = item.id >= kAlchemistFirstSpecial && item.id <= kAlchemistLastSpecial;
  if (item.id > 528 && !(shop_kind == SHOP_ALCHEMIST && potion_ingredient)) return 5;
  const ItemDescription& kind = item_table.kind(item.id);
  const int equip = kind.equip_kind;
  bool takes = false;
  switch (shop_kind) {
    case SHOP_WEAPONS: takes = equip <= 2; break;
    case SHOP_ARMOUR: takes = equip >= 3 && equip <= 9; break;
    case SHOP_MAGIC: takes = kind.skill == SKILL_MISC || equip == 16; break;
    case SHOP_ALCHEMIST: takes = equip == 13 || equip == 14 || equip == 17; break;
    default: break;
  }
  if (!takes) return 4;
  if (item.flags & ITEM_REFUSED_BY_SHOPS) return 6;
  const House* record = house_record(house);
  // Without a house record the prices use a neutral factor of 1.
  const float factor = record ? record->val : 1.0f;
  const int32_t value = item.get_value();
  const bool broken = (item.flags & ITEM_BROKEN) != 0;
  int p = 0;
  switch (price_kind) {
    case 3: p = broken ? 1 : sell_price(value, factor); break;
    case 4: p = identify_price(factor); break;
    case 5: p = repair_price(value, factor); break;
    // Half the selling price, rounded down but at least 1: a selling price of 101 gives 50.
    case 6: p = broken ? 1 : std::max(1, sell_price(value, factor) / 2); break;
    default: p = buy_price(value, factor); break;
  }
  // Written before the skill test, so the price is valid with code 1 as well.
  if (price) *price = p;
  if (get_skill(SKILL_TRADE) == 0) return 1;
  return p == value ? 3 : 2;
}

// `cell` and `slot_index` must refer to the same item: the price is read from the slot, the
// removal goes by the cell. The item isn't added to the shop's goods.
void Player::sell_item_to_shop(int cell, int slot_index, int house) {
  if (slot_index < 0 || slot_index >= kInventorySlots) return;
  const House* record = house_record(house);
  const Item& item = items[slot_index];
  // Worked out before the removal, because `item` refers to the inventory slot itself and may no
  // longer hold the item afterwards.
  const int price = (item.flags & ITEM_BROKEN) ? 1 : sell_price(item.get_value(), record ? record->val : 1.0f);
  remove_item_at_cell(cell);
  party.set_gold(party.gold + std::max(price, 1));
}

int skill_lesson_price(float factor, const Player& p) {
  const int base = static_cast<int>(factor * 500.0f);
  // Factor 1.5 gives a base of 750: trade value 30 makes it 525, while 80 would make it 150 and
  // the floor raises it to 250. A trade value above 100 gives a negative price, which the floor
  // catches too.
  const int price = (100 - p.get_trade_value()) * base / 100;
  return std::max(price, base / 3);
}

// All tests come before the first change, so a refusal leaves both gold and skills as they were.
// The index range is tested first because the later conditions use `skill` to look things up.
Lesson learn_skill(Player& p, int skill, int price) {
  if (skill < 0 || skill >= kPlayerSkillCount || !p.class_may_have_skill(skill) || p.skills[skill] != 0)
    return Lesson::refused;
  if (party.gold < price) return Lesson::too_little_gold;
  party.take_gold(price);
  p.skills[skill] = 1;
  return Lesson::learnt;
}
