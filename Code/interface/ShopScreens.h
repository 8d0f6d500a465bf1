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

// The pack cell under a point of the screen, -1 outside the grid (x 14..461).
int inventory_cell_at(int x, int y);

// Where a goods item of the shop kind is shown: slot, picture size and, for the weapon shop, the
// slot's random height.
struct GoodsPlace {
  int x, y;
};
GoodsPlace goods_position(int kind, int slot, int width, int height, int offset);
