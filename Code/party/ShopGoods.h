// The shops' goods and trade rules: what each shop house stocks (the goods tables), when it
// restocks, what it takes, the appraisal of an item for a shop, selling to it and the penalty for
// theft. The goods, restock and ban times, theft marks and the fine live in `Party` (saved whole).
//
// Shop house ids: weapon shops 1-14, armour shops 15-28, magic shops 29-41, alchemists 42-53.
// Goods, restock times, bans and theft marks exist for houses 1-52 only: house 53 (and any shop
// above it) trades, identifies, repairs and teaches but keeps no goods and writes no party field.
//
// Owned by the party rules; the house screens (interface/HouseScreen.h, ShopScreens.h) call them.
// Main thread only.
#pragma once
#include <cstdint>

#include "party/PartyTime.h"

struct Item;
struct Player;

// House types (the "Type" codes of "2dEvents.txt") of the four shop kinds.
enum ShopType : int32_t {
  SHOP_WEAPONS = 1,
  SHOP_ARMOUR = 2,
  SHOP_MAGIC = 3,
  SHOP_ALCHEMIST = 4,
};

// The highest fine the party can owe.
constexpr int32_t kMaxFine = 4000000;

// Goods slots a shop of the house type keeps: weapons 6, armour 8, magic 12, alchemist 12; other
// types 0.
int shop_goods_count(int house_type);
// The house's 12 goods slots in the standard or special store; null for a house outside 1-52.
Item* shop_goods(int house, bool special);
// The span of `days` days as the restock period adds it: trunc(days x 11059200 x 0.033333335),
// computed in double from the float constant (days x 368640 for every span up to 30 days).
int64_t restock_span(int days);

// Fills the house's standard (or special) goods from its goods table: weapon shops draw each
// slot's class from their row of four, armour shops use the first row for slots 0-3 and the second
// for the rest, magic shops class 22; alchemists put item 220 (standard) or 740 + rand % 32
// (special) into slots 0-5 and draw class 45 (standard) or 44 (special) for the rest. Drawn items
// are identified. Clears the house's theft mark. Nothing for a house outside 1-52 or not a shop.
void restock_shop_standard(int house);
void restock_shop_special(int house);
// When the house's restock time is not after now: restocks both assortments and sets the restock
// time to now + the house's `c` days. True when it restocked.
bool restock_shop_if_due(int house);

// Whether the house (by its type) takes the item: never a stolen item (ITEM_REFUSED_BY_SHOPS) nor
// an id above 528 (ids 740-771 at an alchemist excepted); weapons take equip kinds 0-2, armour
// 3-9, magic items of skill 38 and books (equip kind 16), the alchemist equip kinds 13 and 14 and,
// for ids 740-771, 17.
bool shop_accepts_item(const Item& item, int house);

// The theft penalty. Outcome 0 (caught) or 1 (taken but seen): the fine grows by `amount` while it
// is below the maximum and stays within 0..kMaxFine; the house bans the party for one day. Always:
// the house's theft mark is set; the current map's standing grows by 1 (outcome 0) or 2, at most
// 10000; while a fine is owed every member gets award bit 1.
void punish_theft(int house, int outcome, int32_t amount);

// True while the party is banned from the house (its ban time is after now); houses 1-52 only.
bool party_banned_from_house(int house);

// The price of a lesson in a skill: b = trunc(factor x 500) with the house's `a` (a magic guild's
// `val`), less the member's trade value in percent, never below b / 3.
int skill_lesson_price(float factor, const Player& p);
enum class Lesson { refused, too_little_gold, learnt };
// A lesson in `skill` for `price` gold: refused when the member's class may not have the skill or
// the member has it; too little gold changes nothing; else the gold is taken and the skill word
// becomes 1 (level 1, normal mastery).
Lesson learn_skill(Player& p, int skill, int price);

// The four item classes a weapon shop's standard (or special) row draws from, or an armour
// shop's second row; false for other houses.
bool shop_goods_classes(int house, bool special, int classes[4]);
