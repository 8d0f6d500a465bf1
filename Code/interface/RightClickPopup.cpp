#include "interface/RightClickPopup.h"

#include <algorithm>
#include <cstdio>

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "engine/data/Font.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/Books.h"
#include "interface/CharacterScreen.h"
#include "interface/CharacterPopups.h"
#include "interface/ChestScreen.h"
#include "interface/HeldItemUse.h"
#include "interface/HousePopups.h"
#include "interface/InfoPopups.h"
#include "interface/ItemMixing.h"
#include "interface/ShopScreens.h"
#include "interface/UiActions.h"
#include "interface/PartyCreation.h"
#include "interface/UiDispatcher.h"
#include "interface/UiDraw.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/DescriptionLists.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/cp1251.h"
#include "world/Automap.h"
#include "world/Picking.h"

int32_t right_click_popup_state = 0;

namespace {

constexpr int kViewRight = 467, kViewBottom = 351;  // the panel lies right of and below these
constexpr int kMinimapHintBottom = 130;             // the minimap and its frame lie above this row
constexpr int kCannotActText = 427;  // "%s ... %s": the member's name, then text 541
constexpr int kCannotActReason = 541;

struct Span {
  int low, high;  // exclusive bounds
};
constexpr Span kPortraitColumns[4] = {{20, 83}, {131, 198}, {242, 312}, {357, 423}};
constexpr Span kPortraitRows = {375, 466};

Player* active_member() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}

void draw_minimap_hint(int x, int y) {
  UiWindow box;
  box.x = 130;
  box.y = 140;
  box.width = 256;
  box.height = 64;
  box.text = minimap_hint_text(x, y, automap_view.minimap_zoom);
  box.draw_popup(0);
}

// The map page: the automap's hint at the point, in a box 32 wider than the text; false for none.
bool draw_automap_hint(int x, int y, bool draw) {
  const char* text = automap_hint_text(x, y, automap_view.automap_zoom, automap_view.automap_centre_x,
                                       automap_view.automap_centre_y);
  if (!text || !*text) return false;
  if (!draw) return true;
  UiWindow box;
  box.x = x + 5;
  box.y = y + 5;
  box.width = (font_lucida ? font_lucida->text_width(text) : 0) + 32;
  box.height = 64;
  box.text = text;
  box.draw_popup(0);
  return true;
}

constexpr int kPortraitColumnWidth = 118;
constexpr Span kHirelingColumns[2] = {{484, 549}, {565, 630}};  // x 485-548 and 566-629
constexpr Span kHirelingRows = {155, 230};                        // y 156-229

// The character popup of member 0-3: a 400 x 200 box at (38, 60) that the popup sizes itself.
void draw_member_popup(int member) {
  UiWindow box;
  box.x = kCharacterPopupX;
  box.y = kCharacterPopupY;
  box.width = kCharacterPopupWidth;
  box.height = 200;
  box.param = member;
  draw_character_popup(box);
}

// The hireling portrait (1 or 2) under a point right of the view, 0 for none.
int hireling_under_point(int x, int y) {
  if (y <= kHirelingRows.low || y >= kHirelingRows.high) return 0;
  for (int i = 0; i < 2; ++i)
    if (x > kHirelingColumns[i].low && x < kHirelingColumns[i].high) return i + 1;
  return 0;
}

// The chest screen: the item under the pointer, or the box saying the active member cannot act.
void draw_chest_popup(int x) {
  Player* p = active_member();
  if (p && p->can_act()) {
    // The chest's items are its own records, looked up through a const pointer; the popup may
    // identify or repair them.
    if (const Item* item = chest_item_under_cursor()) show_item_info(const_cast<Item&>(*item));
    return;
  }
  UiWindow box;
  box.x = x > 320 ? x - 414 : x + 30;
  box.y = 40;
  box.width = 384;
  box.height = 180;
  char text[512];
  _snprintfex(text, sizeof text, game_text(kCannotActText), p ? p->name : "", game_text(kCannotActReason));
  box.text = text;
  box.draw_popup(0);
}

// The information popups of the game view: the item of a world object, or a monster in a
// 320 x 320 box beside the pointer.
bool draw_view_popup(int x, bool draw) {
  const int32_t pick = pick_value_under_cursor();
  if (pick == -1) return false;
  const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(pick) & 0xFFFF);
  const int index = object_id_index(id);
  switch (object_id_kind(id)) {
    case OBJECT_ID_WORLD_OBJECT: {
      if (index < 0 || index >= world_object_count || index >= kMaxWorldObjects) return false;
      WorldObject& o = world_objects[index];
      const ObjectDescription* d = object_descriptions.at(o.description_index);
      if (o.is_free() || !d || (d->flags & 0x10) || o.item.is_empty()) return false;
      if (draw) show_item_info(o.item);
      return true;
    }
    case OBJECT_ID_ACTOR: {
      if (index < 0 || index >= actor_count || index >= kMaxActors) return false;
      if (draw) {
        UiWindow box;
        box.width = box.height = 320;
        box.x = x > 320 ? x - 350 : x + 30;
        box.y = 40;
        box.right = box.x + box.width - 1;
        box.bottom = box.y + box.height - 1;
        show_monster_info(index, box);
      }
      return true;
    }
    default:
      return false;
  }
}

void draw_party_spells_box(int x) {
  UiWindow box;
  box.width = 320;
  box.x = x - 350;
  box.y = 40;
  box.height = 320;
  draw_party_spells_popup(box);
}

// The character screen's panels: a statistic, a skill, or a pack item while nothing is held.
bool draw_character_sheet_popup(int x, int y, bool draw) {
  if (y >= 345 || x > kViewRight) return false;
  switch (character_panel) {
    case UI_CHARACTER_STATS:
      if (draw) show_stat_info();
      return true;
    case UI_CHARACTER_SKILLS:
      if (draw) show_skill_info();
      return true;
    case UI_CHARACTER_INVENTORY: {
      if (!party.cursor_item.is_empty() || active_player < 1 || active_player > Party::kMembers) return false;
      const int cell = inventory_cell_at(x, y);
      if (cell < 0) return false;
      Player& p = *player_slots[active_player];
      const int slot = p.item_at_cell(cell);
      if (slot < 1 || slot > Player::kInventorySlots || p.items[slot - 1].is_empty()) return false;
      if (draw) show_item_info(p.items[slot - 1]);
      return true;
    }
    default:
      return false;
  }
}

// The spellbook: the spell button (hint 79) under the pointer.
bool draw_spellbook_popup(int x, int y, bool draw) {
  for (int i = ui_window_top; i >= 0; --i) {
    const UiWindow& w = ui_windows[ui_window_stack[i] - 1];
    for (const UiButton* b = w.first_button; b; b = b->next)
      if (b->hover_action == ACTION_HINT_SPELL_BUTTON && b->contains(x, y)) {
        if (draw) show_spell_info(b->action_param + 1);
        return true;
      }
  }
  return false;
}

// The popup of the current mode at (x, y); false when the mode has none there.
bool draw_popup_at(int x, int y, bool draw) {
  switch (ui_state) {
    case UI_GAME:
      if (main_state != MAIN_STATE_IN_GAME) return false;
      if (x <= kViewRight && y <= kViewBottom) return draw_view_popup(x, draw);
      if (x >= 476 && x <= 636 && y >= 240 && y <= 300) {
        if (draw) draw_party_spells_box(x);
        return true;
      }
      if (x <= kViewRight && y > kViewBottom) {
        // Below the view: the character popup of the portrait column.
        if (!draw) sound_system.stop_all();
        if (draw) draw_member_popup(std::min(x / kPortraitColumnWidth, Party::kMembers - 1));
        return true;
      }
      if (x > kViewRight && y < kMinimapHintBottom) {
        if (draw) draw_minimap_hint(x, y);
        return true;
      }
      if (const int hireling = hireling_under_point(x, y)) {
        if (draw) draw_hireling_popup(hireling - 1);
        return true;
      }
      return false;
    case UI_BOOK:
      return map_book_open && x <= kViewRight && y <= kViewBottom && draw_automap_hint(x, y, draw);
    case UI_CHEST:
      if (draw) draw_chest_popup(x);
      return true;
    // The held item used on an inventory item (ItemMixing.cpp): over the doll and, in the
    // inventory panel, over the pack (with nothing held, the item's popup); else the panels'
    // statistics and skills.
    case UI_CHARACTER:
    case UI_HOUSE_SUBSCREEN:
    case UI_CHEST_INVENTORY:
      if ((x > kViewRight && ui_state != UI_HOUSE_SUBSCREEN) || (y < 345 && character_panel == UI_CHARACTER_INVENTORY)) {
        use_held_item_on_inventory_item(draw);
        return true;
      }
      return draw_character_sheet_popup(x, y, draw);
    case UI_ITEM_TARGETING:
      use_held_item_on_inventory_item(draw);
      return true;
    case UI_SPELLBOOK:
      return draw_spellbook_popup(x, y, draw);
    case UI_HOUSE:
      if (y >= 345 || x >= 469) return false;
      if (draw) show_house_item_popup();
      return true;
    case UI_PARTY_CREATION:
      return party_creation_popup(x, y, draw);
    default:
      return false;
  }
}

}  // namespace

bool right_click_popup_shown() { return right_click_popup_state == 1; }

int portrait_under_point(int x, int y) {
  if (y <= kPortraitRows.low || y >= kPortraitRows.high) return 0;
  for (int i = 0; i < 4; ++i)
    if (x > kPortraitColumns[i].low && x < kPortraitColumns[i].high) return i + 1;
  return 0;
}

bool show_right_click_popup(const plat::POINT* point) {
  if (ui_state == UI_TITLE) return false;
  int x = 0, y = 0;
  if (point) {
    x = point->x;
    y = point->y;
  } else {
    mouse_position(x, y);
  }
  if (screen.windowed && (x < 1 || x > 638 || y < 1 || y > 478)) {
    close_dialog_and_resume();
    return false;
  }
  if (party.cursor_item.id != 0) {
    if (const int member = portrait_under_point(x, y)) {
      use_held_item_on_character(member);
      return true;
    }
  }
  game_timer.pause();
  reset_info_popup_reaction();
  const bool handled = draw_popup_at(x, y, false);
  right_click_popup_state = 1;
  redraw_all = true;
  return handled;
}

void draw_right_click_popup() {
  if (!right_click_popup_shown()) return;
  int x = 0, y = 0;
  mouse_position(x, y);
  draw_popup_at(x, y, true);
}

