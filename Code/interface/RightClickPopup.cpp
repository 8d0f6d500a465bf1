#include "interface/RightClickPopup.h"

#include <cstdio>

#include "engine/display/Screen16.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/ChestScreen.h"
#include "interface/HeldItemUse.h"
#include "interface/HousePopups.h"
#include "interface/PartyCreation.h"
#include "interface/UiDispatcher.h"
#include "interface/UiDraw.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/cp1251.h"

int32_t right_click_popup_state = 0;

namespace {

constexpr int kViewRight = 467, kViewBottom = 351;  // the panel lies right of and below these
constexpr int kMinimapHintBottom = 130;             // the minimap and its frame lie above this row
// The minimap keeps no zoom of its own yet: the hint reads the zoom the game starts it with.
constexpr int32_t kMinimapZoom = 512;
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
  box.text = minimap_hint_text(x, y, kMinimapZoom);
  box.draw_popup(0);
}

// The chest screen: the item under the pointer, or the box saying the active member cannot act.
void draw_chest_popup(int x) {
  Player* p = active_member();
  if (p && p->can_act()) {
    if (const Item* item = chest_item_under_cursor()) draw_item_brief_popup(*item);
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

// The popup of the current mode at (x, y); false when the mode has none there.
bool draw_popup_at(int x, int y, bool draw) {
  switch (ui_state) {
    case UI_GAME:
      if (main_state != MAIN_STATE_IN_GAME) return false;
      if (x > kViewRight && y < kMinimapHintBottom) {
        if (draw) draw_minimap_hint(x, y);
        return true;
      }
      return false;
    case UI_CHEST:
      if (draw) draw_chest_popup(x);
      return true;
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

void draw_item_brief_popup(const Item& item) {
  char value[64];
  std::snprintf(value, sizeof value, plat::cp1251<"Цена: %d">(), item.get_value());
  draw_text_popup(item.get_display_name(), value);
}
