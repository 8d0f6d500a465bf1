// The right-click popups inside a house: the goods of a shop, the active member's pack items in the
// sell, identify, repair and equipment screens, and the spell books of a guild.
//
// Owned by the interface. The right-click popup (RightClickPopup.h) calls show_house_item_popup in
// mode 13 above row 345 and left of x 469, each frame while the button is held; the hover names the
// goods through shop_goods_stamped. Main thread only.
#pragma once
#include <cstdint>
#include <string>

struct Item;

// In a shop (kinds 1-4): in the goods screens (states 2 and 95) the goods item under the pointer
// (by the object-id buffer), in the sell, identify, repair and equipment screens (3-5, 94) the
// active member's pack item in the cell under the pointer (x 14..461) gets the item popup. In a
// guild (kinds 5-16) in the spell-book screen (state 18) the book under the pointer gets
// show_spell_book_info. Nothing in other houses and screens.
void show_house_item_popup();

// The spell book popup for book item ids 400-498 (nothing for others): a framed box at x 90, its
// top 30 below the pointer (at 30 from row 321 down), 460 wide and at least 150 high, with the
// spell's name, its description and four mastery lines, the school's skill name and the cost at
// normal mastery.
void show_spell_book_info(int book_id);
// Its text: the description, a blank line and the four mastery lines ("label\tAAA:\tBBBtext"), the
// tab stops at the widest label's width + 3 and + 10.
std::string spell_book_text(int book_id, int widest_label);

// The goods item of the open shop stamped with the object-id buffer value v (slot v - 1) in its
// standard or special store; null when v names no goods slot of the shop or the slot is empty.
const Item* shop_goods_stamped(uint32_t v, bool special);
