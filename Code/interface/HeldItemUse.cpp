#include "interface/HeldItemUse.h"

void use_held_item_on_character(int) {}
void paper_doll_click() {}
void equip_held_item_by_kind(int) {}
void show_item_text_popup(int) {}
void close_item_text_popup() {}
void draw_item_text_popup() {}
void register_held_item_use() {}
