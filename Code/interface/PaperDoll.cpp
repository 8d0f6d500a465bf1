#include "interface/PaperDoll.h"

#include "party/Party.h"

void load_character_screen_art() {}
bool item_doll_picture_name(char*, size_t, int, int, int) { return false; }
void draw_paper_doll(int) {}
void draw_jewellery_view(int) {}
void load_doll_body_art(int) {}
void load_doll_portrait_art(int) {}
int doll_body_type(const Player&) { return 0; }
bool party_has_body_group(int) { return false; }
bool party_has_body_type(int) { return false; }
bool player_has_item(int, int, bool) { return false; }
