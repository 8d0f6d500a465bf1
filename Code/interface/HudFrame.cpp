/*
 * Draws the border around the 3D view and the gauges on it. A full frame paints the four skin
 * pictures first, because the counters and markers land on top of them. Bars fill by clipping: the
 * whole picture is drawn at a fixed place and the clip rectangle hides the rows above the fill.
 * The blinker compares the game timer with hud_blink_state, the state this code keeps between
 * calls.
 */
#include "interface/HudFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Party.h"

HudBlinkState hud_blink_state;

namespace {

// Looks a name up without loading it; a negative slot becomes null, which draw_bar answers by
// drawing nothing.
LODTexture* interface_picture(const char* name) {
  const int slot = icons_archive.find(name);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// The book markers: new quest, new autonote, new history entry.
struct Marker {
  const char* picture;
  int x, y;
};
// The order must match the indices of book_blinkers.
constexpr Marker kMarkers[3] = {{"ib-td1-A", 493, 355}, {"ib-td2-A", 527, 353}, {"ib-td5-A", 600, 361}};

FontWindow main_font_window() {
  return main_screen_window ? FontWindow::of(main_screen_window->x, main_screen_window->y, main_screen_window->width,
                                             main_screen_window->height)
                            : FontWindow::of(0, 0, HiScreen16::kWidth, HiScreen16::kHeight);
}

// One bar: the picture clipped to the rows its fill covers.
void draw_bar(const LODTexture* picture, int x, int current, int maximum) {
  if (!picture || picture->height <= 0) return;
  // With a picture 80 rows high and 20 of 80 points, the first row is 60, so the clip shows rows
  // 462 to 482.
  const int first = kHudBarTop + hud_bar_first_row(current, maximum, picture->height);
  screen.SetClipRect(x, first, x + picture->width, kHudBarTop + picture->height);
  screen.DrawTextureTransparent(x, kHudBarTop, picture);
  screen.ResetClipRect();
}

}  // namespace

bool ui_state_redraws_frame() {
  for (int s : {UI_CONVERSATION, UI_CHARACTER, UI_HOUSE, UI_HOUSE_SUBSCREEN, UI_MAP_EXIT, UI_MAP_EXIT_VIDEO,
                UI_ITEM_TARGETING})
    if (ui_state == s) return true;
  return false;
}

int hud_bar_first_row(int current, int maximum, int height) {
  // A maximum of 0 or less (a damaged record) counts as full, never as a division by zero.
  float f = maximum > 0 ? float(current) / float(maximum) : 1.0f;
  // The clamp keeps an overfull bar at row 0 and puts a negative value at the full height, where
  // nothing shows.
  f = std::clamp(f, 0.0f, 1.0f);
  return static_cast<int>(float(height) * (1.0f - f));
}

int hud_health_bar_colour(int current, int maximum) {
  const float f = maximum > 0 ? float(current) / float(maximum) : 1.0f;
  // Both limits are strict: 20 of 40 gives 1 and 10 of 40 gives 2.
  if (f > 0.5f) return 0;
  if (f > 0.25f) return 1;
  return 2;
}

void draw_hud_frame() {
  screen.DrawImage(0, 0, skin_picture(SKIN_BORDER_TOP));
  screen.DrawImage(0, 8, skin_picture(SKIN_BORDER_LEFT));
  screen.DrawImage(468, 0, skin_picture(SKIN_BORDER_RIGHT));
  screen.DrawImage(0, 352, skin_picture(SKIN_BORDER_BOTTOM));
  draw_food_and_gold();
  draw_hud_blinkers();
}

void draw_hud_corner() {
  const LODTexture* border = skin_texture(SKIN_MINIMAP_FRAME);
  if (border) screen.DrawTextureTransparent(viewport.clip_x2, 0, border);
}

void draw_food_and_gold() {
  if (loop_request == LOOP_REDRAW_2D || !font_smallnum) return;
  const int y = ui_state_redraws_frame() ? 381 : 322;
  char line[40];
  // The cast to 32 unsigned bits bounds the number at ten digits, which fits the buffer with the
  // column code.
  std::snprintf(line, sizeof line, "\r087%lu", static_cast<unsigned long>(static_cast<uint32_t>(party.food)));
  font_smallnum->draw_text(main_font_window(), 0, y, status_colour(), line, false, 0, status_shadow_colour());
  std::snprintf(line, sizeof line, "\r028%lu", static_cast<unsigned long>(static_cast<uint32_t>(party.gold)));
  font_smallnum->draw_text(main_font_window(), 0, y, status_colour(), line, false, 0, status_shadow_colour());
}

void draw_party_bars() {
  static const char* const kHealth[3] = {"ib-statG", "ib-statY", "ib-statR"};
  const LODTexture* mana = interface_picture("ib-statB");
  for (int i = 0; i < 4; ++i) {
    // player_slots counts members from 1, while the bar positions count from 0.
    const Player& p = *player_slots[i + 1];
    if (p.hit_points > 0) {
      const int max = p.get_max_health();
      draw_bar(interface_picture(kHealth[hud_health_bar_colour(p.hit_points, max)]),
               kHudHealthBarX[i] + (i >= 2 ? 2 : 0), p.hit_points, max);
    }
    if (p.spell_points > 0) draw_bar(mana, kHudManaBarX[i] + (i == 2 ? 1 : 0), p.spell_points, p.get_max_magic());
  }
}

bool draw_hud_blinkers() {
  HudBlinkState& s = hud_blink_state;
  const int32_t now = game_timer.total;
  // A timer that has gone back would give a negative difference and hold the markers still until
  // it caught up.
  if (now < s.last_toggle) s.last_toggle = 0;
  if (now - s.last_toggle <= kHudBlinkTicks) return false;
  s.on = !s.on;
  s.last_toggle = now;
  // On the rest screen an "on" toggle falls through to the border redraw, so no marker appears
  // there.
  if (s.on && ui_state != UI_REST) {
    for (int k = 0; k < 3; ++k)
      if (book_blinkers[k]) screen.DrawTextureTransparent(kMarkers[k].x, kMarkers[k].y, interface_picture(kMarkers[k].picture));
    return false;
  }
  // The markers lie inside this picture's area, so drawing it again erases them.
  screen.DrawImage(468, 0, skin_picture(SKIN_BORDER_RIGHT));
  return true;
}
