/*
 * Keeps the two window pointers that tell the interface whether a house is open, and gives the
 * service panels their shared drawing, time and navigation helpers. The house id is read from
 * dialogue_window, while check_active_player_can_act and reopen_house_subwindow act on
 * house_window. Centred notices go through draw_panel_text, which also draws the wording built by
 * time_until_text.
 */
#include "interface/HouseScreen.h"

#include <cstdio>

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "interface/UiActions.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/Portraits.h"
#include "plat/cp1251.h"

UiWindow* dialogue_window = nullptr;
UiWindow* house_window = nullptr;

namespace {

constexpr int kPanelLeft = 148, kPanelWidth = 482 - 148 + 1;

// A text centred in the panel 148..482 at y = (212 - height) / 2 + 101 (arrus).
void draw_panel_text(const char* text, uint16_t colour) {
  if (!font_arrus || !text) return;
  const FontWindow panel = FontWindow::of(kPanelLeft, 0, kPanelWidth, 480);
  const int height = font_arrus->text_height(text, panel, 0);
  font_arrus->draw_centered(panel, 0, (212 - height) / 2 + 101, colour, text, 3);
}

}  // namespace

int current_house() { return dialogue_window && dialogue_window->in_use() ? dialogue_window->param : 0; }

std::string time_until_text(int64_t span_ticks) {
  // A game minute is 256 ticks, so 15360 ticks give 3600 seconds. Multiplying before dividing
  // keeps the part of a minute that the division would otherwise drop.
  const int64_t seconds_total = span_ticks * 60 / 256;
  const int64_t days = seconds_total / 86400;
  const int64_t in_day = seconds_total % 86400;
  const int hours = static_cast<int>(in_day / 3600);
  const int minutes = static_cast<int>(in_day / 60 % 60);
  const int seconds = static_cast<int>(in_day % 60);
  std::string text = plat::cp1251<"Зайдите через ">();
  char part[64];
  if (days != 0) {
    std::snprintf(part, sizeof part, "%d %s ", static_cast<int>(days), days == 1 ? plat::cp1251<"День">() : plat::cp1251<"дней">());
    text += part;
  }
  if (hours != 0) {
    std::snprintf(part, sizeof part, "%d %s ", hours, hours < 2 ? plat::cp1251<"Час">() : plat::cp1251<"Часов">());
    text += part;
  }
  // Minutes give way once there is a whole day: 90061 seconds read as 1 day and 1 hour. A span of
  // 0 leaves the opening words alone.
  if (days == 0 && minutes != 0) {
    std::snprintf(part, sizeof part, "%d %s ", minutes, minutes < 2 ? plat::cp1251<"Минута">() : plat::cp1251<"Минут">());
    text += part;
  }
  if (hours == 0 && seconds != 0) {
    std::snprintf(part, sizeof part, "%d %s ", seconds, seconds < 2 ? plat::cp1251<"Секунда">() : plat::cp1251<"Секунд">());
    text += part;
  }
  return text;
}

void draw_time_until(int64_t span_ticks) {
  draw_panel_text(time_until_text(span_ticks).c_str(), rgb_to_pixel16(255, 255, 155));
}

void advance_time_with_rest(int64_t minutes) {
  // The factors come to 256 ticks a minute, the rate time_until_text assumes; a day of 1440
  // minutes adds 368640.
  const long double added = static_cast<long double>(minutes) * 7680.0L * static_cast<long double>(0.033333335f);
  party.game_time += static_cast<int64_t>(added);
  for (NPCRecord& npc : party.hired_npcs) npc.used_today = 0;
  // The calendar is derived from game_time, so it has to be rebuilt after the addition.
  party_clock_fields = GameDate::from_ticks(party.game_time);
  party.rest_and_recover();
  for (Player& p : party.players) {
    p.recovery = 0;
    p.daily_word = 0;
  }
  update_portrait_expressions();
}

bool check_active_player_can_act() {
  // player_slots is indexed from 1. An active_player outside the party gives null, which counts as
  // unable to act and prints an empty name.
  const Player* p = active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
  if (p && p->can_act()) {
    if (house_window) house_window->nav_count = house_screen.option_count;
    return true;
  }
  if (house_window) house_window->nav_count = 0;
  char line[200];
  std::snprintf(line, sizeof line, plat::cp1251<"%s не в состоянии %s">(), p ? p->name : "", plat::cp1251<"делать что-нибудь">());
  draw_panel_text(line, rgb_to_pixel16(255, 255, 155));
  return false;
}

void draw_house_bottom_line(const char* text, uint16_t colour) {
  screen.DrawTexture(0, 352, &icons_archive.texture(icons_archive.load_texture("evtbar", LODTextureArchive::kPalette16)));
  if (!font_lucida || !text) return;
  const FontWindow bar = FontWindow::of(11, 0, 450, 480);
  font_lucida->draw_centered(bar, 0, 357, colour, text, 3);
}

UiButton* reopen_house_subwindow() {
  // The old option window must be closed before its pointer is overwritten. Its buttons go with
  // it, so callers build their options again afterwards.
  if (house_window) close_window(house_window);
  house_window = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
  add_button(house_window, 471, 445, 169, 35, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0, plat::cp1251<"Закончить беседу">());
  return add_button(house_window, 8, 8, 450, 320, BUTTON_RECTANGLE, 0, ACTION_SHOP_CLICK, 0, 0, "");
}
