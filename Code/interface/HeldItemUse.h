// Using the held item (the party's item on the pointer) on a member: a click on a portrait with an
// item uses it on that member (potions, reagents, scrolls, spell books, message scrolls and a few
// special items); a click on the active member's paper doll puts the held item on, or with empty
// hands takes off what lies under the pointer. Also the message scroll's text popup (window kind
// 30).
//
// Owned by the interface. Called by the portrait click, the dispatcher (the doll click, action
// 133) and the window drawing (kind 30). Main thread only.
#pragma once

// Member 1-4 uses the held item.
void use_held_item_on_character(int member);
// The active member's doll was clicked (action 133).
void paper_doll_click();
// Puts the held item into the equipment slot of its equip kind (0-12): a worn item there goes
// onto the pointer and the held item takes its inventory record; otherwise the held item goes to
// the first free inventory record (none: nothing), is worn, and the pointer empties.
void equip_held_item_by_kind(int equip_kind);

// The message scroll's popup (kind 30, param id - 700) for item ids 700-782 while none is open;
// close; and its drawing.
void show_item_text_popup(int item_id);
void close_item_text_popup();
void draw_item_text_popup();

// Registers the popup's drawing.
void register_held_item_use();
