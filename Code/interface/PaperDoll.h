// The paper doll: the right-hand side of the character screen, a full-length picture of a member
// with every worn item drawn in its place, and the rings-and-amulet view of the hands. A doll is
// built from the pictures of the member's face and body type (0 male, 1 female human, elf or
// goblin; 2 male, 3 female dwarf); each worn item has a doll picture per body type
// ("item%3.3dv%d", with "a1" and "a2" pieces), placed by the offset tables (DollOffsets.h, shared
// with the data generator). Every worn item drawn stamps its inventory slot number into the
// object-id buffer, which the doll click reads. The full-body suit (item 604) replaces the body,
// arm and hand pictures of its wearer.
//
// Owned by the interface (the character screen). Main thread only.
#pragma once
#include <cstddef>

struct Player;

// Loads the character screen's pictures and the dolls of all four members (the window's opening).
void load_character_screen_art();
// The doll picture name of an item (piece 0 the item, 1 "a1", 2 "a2") for v = body type + 1;
// false (the buffer untouched) for items without doll pictures.
bool item_doll_picture_name(char* buffer, size_t size, int item_id, int v, int piece);
// Member 1-4.
void draw_paper_doll(int member);
void draw_jewellery_view(int member);
// The suit's body art of the member's body type, and back to the face's art (with beard and
// sandals). Nothing for a member outside 1-4.
void load_doll_body_art(int member);
void load_doll_portrait_art(int member);

// The body type 0-3 of a member.
int doll_body_type(const Player& p);
// Group 0: some member is not a dwarf; group 1: some member is a dwarf.
bool party_has_body_group(int group);
// 0 a male non-dwarf, 1 any non-dwarf, 2 a male dwarf, 3 any dwarf is in the party.
bool party_has_body_type(int body_type);
// One of the member's carried (grid top-left cells) or worn items has the id, or, with
// `with_cursor`, the held item has it. Member 1-4.
bool player_has_item(int item_id, int member, bool with_cursor);
