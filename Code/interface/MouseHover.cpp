#include "interface/MouseHover.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "engine/display/Screen16.h"
#include "engine/system/GameText.h"
#include "engine/system/Viewport.h"
#include "interface/ChestScreen.h"
#include "interface/HouseOptions.h"
#include "interface/HousePopups.h"
#include "interface/HouseScreen.h"
#include "interface/Interact.h"
#include "interface/UiActionQueue.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/DescriptionLists.h"
#include "party/Itemdata.h"
#include "party/ItemTable.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "world/Picking.h"

int32_t mouse_hovered_object = 0;

namespace {

constexpr int kViewRight = 467, kViewBottom = 351;  // the panel lies right of and below these
constexpr int kGrabText = 470;                      // "take %s"
constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kSkillCostText = 468;           // "%lu": the points raising the skill costs
constexpr int kSkillPointsMissingText = 469;  // "%lu": the points still missing

bool button_hit(const UiButton& b, int x, int y) {
  if (b.shape == BUTTON_ELLIPSE) {
    if (b.width <= 0 || b.height <= 0) return false;
    const double dx = double(x - b.x) / b.width, dy = double(y - b.y) / b.height;
    return dx * dx + dy * dy <= 1.0;
  }
  return b.contains(x, y);
}

bool window_holds(const UiWindow& w, int x, int y) { return x >= w.x && x <= w.right && y >= w.y && y <= w.bottom; }

// The main screen's buttons under (x, y): a button with a hover action posts it, one without
// shows its label; 1 on a hit. Off the buttons (or off the window) the thing in front is named.
int32_t hover_main_screen(int x, int y) {
  const UiWindow* w = main_screen_window;
  if (w && window_holds(*w, x, y)) {
    for (const UiButton* b = w->first_button; b; b = b->next) {
      if (!button_hit(*b, x, y)) continue;
      if (b->hover_action != 0) {
        if (!ui_action_queue.full()) ui_action_queue.push(b->hover_action, b->action_param, 0);
      } else {
        set_status_text(b->label);
      }
      return 1;
    }
  }
  return name_of_object_in_front();
}

// A skill line (its parameter the skill): the points the active member still lacks to raise it
// (text 469), or the cost (text 468): raising a skill of level n costs n + 1 points.
void show_skill_cost(int skill) {
  if (active_player < 1 || active_player > Party::kMembers || skill < 0 || skill >= kPlayerSkillCount) return;
  const Player& p = *player_slots[active_player];
  const int cost = (p.skills[skill] & 0x3F) + 1;
  char text[256];
  if (p.skill_points < cost) {
    _snprintfex(text, sizeof text, game_text(kSkillPointsMissingText), cost - p.skill_points);
  } else {
    _snprintfex(text, sizeof text, game_text(kSkillCostText), cost);
  }
  set_status_text(text);
}

// The screens' windows from the top of the stack down to position 1: the first that holds the
// point tests its buttons; a full-height window ends the search. 1 on a button hit.
int32_t hover_windows(int x, int y) {
  for (int position = ui_window_top; position >= 1; --position) {
    const int32_t id = ui_window_stack[position];
    if (id < 1 || id > kMaxUiWindows) continue;
    const UiWindow& w = ui_windows[id - 1];
    if (!w.in_use()) continue;
    if (window_holds(w, x, y)) {
      for (const UiButton* b = w.first_button; b; b = b->next) {
        if (!button_hit(*b, x, y)) continue;
        if (b->shape == BUTTON_SKILL_LINE) {
          show_skill_cost(b->action_param);
          return 1;
        }
        // An area button that neither names itself nor posts a hover action (the chest's item
        // area, a shop's goods area) names nothing: the screen names what lies under it.
        if (b->hover_action == 0 && b->label[0] == '\0') return 0;
        if (b->hover_action != 0 && !ui_action_queue.full()) ui_action_queue.push(b->hover_action, b->action_param, 0);
        set_status_text(b->label);
        return 1;
      }
      return 0;
    }
    if (w.height == kScreenHeight) return 0;
  }
  return 0;
}

uint32_t buffer_at(int x, int y) {
  if (!screen.zbuffer || x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0xFFFF0000u;
  return screen.zbuffer[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)];
}

// Names what lies under the pointer in the 3D view; its object id, or 0.
int32_t hover_view() {
  const int32_t pick = pick_value_under_cursor();
  if (pick == -1) return 0;
  const uint32_t value = static_cast<uint32_t>(pick);
  const int32_t id = static_cast<int32_t>(value & 0xFFFF), depth = static_cast<int32_t>(value >> 16);
  const int index = object_id_index(id);
  switch (object_id_kind(id)) {
    case OBJECT_ID_WORLD_OBJECT: {
      if (index < 0 || index >= kMaxWorldObjects || index >= world_object_count) return 0;
      const WorldObject& o = world_objects[index];
      const ObjectDescription* d = object_descriptions.at(o.description_index);
      if (o.is_free() || !d || (d->flags & 0x10)) return 0;
      const char* name = item_table.kind(o.item.id).name;
      if (!name) return 0;
      const char* format = kGrabText < kGlobalTextCount ? global_text[kGrabText] : nullptr;
      if (depth < 512 && party.cursor_item.id == 0 && format && std::strstr(format, "%s") &&
          std::strchr(format, '%') == std::strstr(format, "%s") && !std::strchr(std::strstr(format, "%s") + 2, '%')) {
        char text[256];
        _snprintfex(text, sizeof text, format, name);
        set_status_text(text);
      } else {
        set_status_text(name);
      }
      return id;
    }
    case OBJECT_ID_ACTOR:
      if (index < 0 || index >= actor_count || index >= kMaxActors || depth >= 5120) return 0;
      set_status_text(actors[index].name);
      return id;
    case OBJECT_ID_DECORATION: {
      bool silent = false;
      const char* name = decoration_or_facet_hint(id, &silent);
      if (name && *name) set_status_text(name);
      return id;
    }
    case OBJECT_ID_FACET: {
      if (depth >= 512) return 0;
      bool silent = false;
      const char* name = decoration_or_facet_hint(id, &silent);
      if (!name || !*name) return 0;
      set_status_text(name);
      return id;
    }
    default:
      return 0;
  }
}

// The active member's inventory item stamped with the buffer value v (1-4999) under the pointer.
int32_t hover_inventory_item(int x, int y) {
  const uint32_t v = buffer_at(x, y);
  if (v == 0 || v >= 5000) return 0;
  if (active_player < 1 || active_player > Party::kMembers) return 0;
  const Player& p = *player_slots[active_player];
  const int slot = static_cast<int>(v) - 1;
  if (slot < 0 || slot >= Player::kInventorySlots || p.items[slot].id <= 0) return 0;
  set_status_text(p.items[slot].get_display_name());
  return 1;
}

// In a shop's standard goods screen: the goods item stamped under the pointer by its shown name.
int32_t hover_goods_item(int x, int y) {
  if (house_screen.house_dialog_state != HOUSE_OPTION_BUY_STANDARD) return 0;
  const uint32_t v = buffer_at(x, y);
  if (v == 0 || v == 0xFFFF0000u) return 0;
  const Item* item = shop_goods_stamped(v, false);
  if (!item) return 0;
  set_status_text(item->get_display_name());
  return 1;
}

}  // namespace

void update_mouse_hover() {
  const int32_t previous = mouse_hovered_object;
  mouse_hovered_object = 0;
  int x = 0, y = 0;
  const bool on_screen = mouse_position(x, y) && x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
  if (on_screen) {
    if (ui_state != UI_GAME) {
      mouse_hovered_object = hover_windows(x, y);
      if (mouse_hovered_object == 0) {
        if (ui_state == UI_CHEST) {
          show_chest_item_name();
        } else if (ui_state == UI_HOUSE) {
          mouse_hovered_object = hover_goods_item(x, y);
        } else {
          mouse_hovered_object = y >= 350 ? hover_main_screen(x, y) : hover_inventory_item(x, y);
        }
      }
    } else if (x > kViewRight || y > kViewBottom) {
      mouse_hovered_object = hover_main_screen(x, y);
    } else {
      mouse_hovered_object = hover_view();
    }
  }
  if (mouse_hovered_object == 0 && previous != 0) {
    hint_text[0] = 0;
    status_redraw = true;
  }
}
