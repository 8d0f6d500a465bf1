// The shop screens of the weapon shop, armour shop, magic shop and alchemist: the menu, the goods
// on display (standard and special), the sell, identify and repair screens over the active
// member's pack with the merchant's comment on the item under the cursor, and the clicks that buy,
// steal, sell, identify and repair. The rules (goods, restocks, prices, what a shop takes, theft)
// are the party's (party/ShopGoods.h, Party.h's prices).
//
// Owned by the interface (the house screens). Main thread only.
#pragma once
#include <cstdint>

// UI action 81: a click on the goods area or the pack in a shop.
void handle_shop_click();

// The panels, drawn by the house window each frame for the shop kinds.
void draw_weapon_shop();
void draw_armour_shop();
void draw_magic_shop();
void draw_alchemist();

// The active member's pack as the house screens show it is the character screen's draw_inventory.
#include "interface/CharacterScreen.h"

// A lesson in skill `skill` (0-36), option 36 + skill of a shop, tavern, temple or training
// ground, for the house's skill price: only when the active member's class may have the skill and
// the member lacks it; too little gold says so (owner line 4 in a tavern or training ground, else
// 2); a lesson takes the gold, marks the visit as trading and plays reaction 78.
void learn_house_skill(int skill);
// The learn-skill screen (dialog state 96) of a shop, tavern, temple or training ground of `kind`:
// the skills the active member may take with their price, or the advice to look elsewhere.
void draw_learn_skill_screen(int kind);

// The pack cell under a point of the screen, -1 outside the grid (x 14..461).
int inventory_cell_at(int x, int y);

// Where a goods item of the shop kind is shown: slot, picture size and, for the weapon shop, the
// slot's random height.
struct GoodsPlace {
  int x, y;
};
GoodsPlace goods_position(int kind, int slot, int width, int height, int offset);
