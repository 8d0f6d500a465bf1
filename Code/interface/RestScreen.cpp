/*
 * Runs the rest screen as a small state machine held in rest_state. open_rest_screen resets that
 * state, begins a loading scope in the icons archive and builds the window. From then on
 * draw_rest_screen paints each frame and, while a mode is set, calls rest_step, which moves the
 * game clock on in small slices. The scope begun on opening has to be ended once: by rest_step
 * when a full rest runs out, or by close_rest_screen when the player leaves.
 */
#include "interface/RestScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/data/Font.h"
#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

RestState rest_state;

namespace {

constexpr int kHourglassX = 267, kHourglassY = 159;
constexpr int kLandscapeX = 16, kLandscapeY = 26;

uint16_t dark_colour() { return rgb_to_pixel16(10, 0, 0); }
uint16_t light_colour() { return rgb_to_pixel16(230, 214, 193); }

// A missing text becomes an empty string, so the format and draw calls below never receive null.
const char* text_or_empty(int index) {
  const char* text = shell_game_text(index);
  return text ? text : "";
}

// A picture of the icons archive that this screen loaded itself: null when the archive handed
// out another picture in its place (a missing one), which must stay.
LODTexture* load_own(const char* name) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  if (slot < 0) return nullptr;
  LODTexture& texture = icons_archive.texture(slot);
  return lod_name_compare(texture.name, name) == 0 ? &texture : nullptr;
}

// Accepts a substitute picture, unlike load_own, because nothing here releases these pictures one
// by one.
LODTexture* load_any(const char* name) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// Takes the pointer by reference and nulls it, so releasing the same picture twice does nothing
// the second time.
void release(LODTexture*& texture) {
  if (texture && texture->in_use()) texture->release();
  texture = nullptr;
}

void release_pictures() {
  release(rest_state.landscape);
  release(rest_state.hourglass);
  icons_archive.trim_free_tail();
}

// The members wake: their rest time stamps (the asleep condition) are cleared.
void wake_everyone() {
  for (Player& p : party.players) p.conditions[CONDITION_ASLEEP] = 0;
}

// Window records are reused slots, so the kind is tested as well as the pointer and the in-use
// state.
bool window_open() { return rest_state.window && rest_state.window->in_use() && rest_state.window->kind == WINDOW_REST; }

void draw_calendar(Font* font, const FontWindow& area) {
  const GameDate date = GameDate::from_ticks(party.game_time);
  char line[200];
  font->draw_text(area, 368, 168, light_colour(), rest_clock_text(date.hour, date.minute).c_str());
  // Day and month count from 0 in GameDate and are shown from 1; the year is printed as it is.
  _snprintfex(line, sizeof line, "%s\r190%d", text_or_empty(56), date.day + 1);
  font->draw_text(area, 350, 190, light_colour(), line);
  _snprintfex(line, sizeof line, "%s\r190%d", text_or_empty(146), date.month + 1);
  font->draw_text(area, 350, 222, light_colour(), line);
  _snprintfex(line, sizeof line, "%s\r190%d", text_or_empty(245), date.year);
  font->draw_text(area, 350, 254, light_colour(), line);
}

}  // namespace

std::string rest_clock_text(int hour, int minute) {
  // Hours 0 and 12 both leave remainder 0 and show as 12; hour 13 shows as 1 with the second
  // suffix.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  const char* word = am_pm_suffixes[hour >= 12 ? 1 : 0];
  char line[200];
  _snprintfex(line, sizeof line, "%d:%02d %s", hour12, minute, word ? word : "");
  return line;
}

// Each number covers six minutes: 13:45 gives 130 + 7 = 137, and 23:59 gives 239, the last one.
int rest_landscape_number(int hour, int minute) { return std::clamp(hour * 10 + minute / 6, 0, 239); }

int hourglass_frame(int32_t time) {
  // Time 0 gives frame 1 and 256 gives 61. Time 507 gives 119, the highest; 508 to 511 would give
  // 120 and fall back to 1.
  const int frame = static_cast<int>(static_cast<double>(time) / 512.0 * 120.0) + 1;
  return frame > 119 || frame < 1 ? 1 : frame;
}

int rest_food_cost() {
  int cost = 2;
  if (map_kind == MAP_KIND_OUTDOOR) cost = outdoor_map.terrain_kind_under_party(party.x, party.y, party.z);
  if (is_familiar_npc_in_party()) {
    bool class_31 = false;
    // Several members of the class still add only 1 in total.
    for (const Player& p : party.players) class_31 = class_31 || p.player_class == 31;
    if (class_31) cost += 1;
  }
  if (party_has_npc_profession(29)) cost -= 1;
  if (party_has_npc_profession(30)) cost -= 2;
  if (party_has_npc_profession(48)) cost -= 1;
  // The floor comes after all the discounts: indoors with followers 29 and 30 the sum is 2 - 1 - 2
  // = -1, which becomes 1. The free case below has to follow it, or its 0 would be raised to 1.
  if (cost < 1) cost = 1;
  if (lod_name_compare(current_map_name, "d29.blv") == 0 && test_bit(party.quest_bits, 98)) cost = 0;
  return cost;
}

void load_rest_landscape() {
  // This drops the hourglass too; the next draw_rest_screen loads it again.
  release_pictures();
  const GameDate date = GameDate::from_ticks(party.game_time);
  char name[16];
  std::snprintf(name, sizeof name, "TERRA%03d", rest_landscape_number(date.hour, date.minute));
  rest_state.landscape = load_own(name);
}

void open_rest_screen() {
  // 1.
  if (rest_state.mode == REST_NONE) sound_system.stop_all();
  if (ui_state != UI_GAME) {
    if (current_window && current_window->in_use()) close_window(current_window);
    current_window = nullptr;
    ui_state = UI_GAME;
    redraw_all = true;
  }
  // 2.
  game_timer.pause();
  if (rest_state.mode != REST_RESTING && main_screen_buttons.rest)
    open_press_feedback(WINDOW_FEEDBACK, main_screen_buttons.rest, 0);
  // 3-4.
  rest_state.minutes = 0;
  // The mode is cleared only here because the tests above still need the value from before the
  // call. A caller that wants a rest or wait to run must set mode and minutes after this function
  // returns.
  rest_state.mode = REST_NONE;
  rest_state.closed = false;
  rest_state.food_cost = rest_food_cost();
  // 5.
  icons_archive.begin_scope();
  ui_state = UI_REST;
  rest_state.hourglass_time = 0;
  // The pointer is not kept, since draw_rest_screen finds this picture again by name on each
  // frame.
  LODTexture* main = load_any("restmain");
  LODTexture* heal = load_any("restb4");
  LODTexture* dawn = load_any("restb1");
  LODTexture* hour = load_any("restb2");
  LODTexture* minutes = load_any("restb3");
  LODTexture* exit = load_any("restexit");
  (void)main;
  load_rest_landscape();
  // 6.
  rest_state.window = open_window(0, 0, 640, 480, WINDOW_REST, 0);
  current_window = rest_state.window;
  UiWindow* w = rest_state.window;
  rest_state.buttons[REST_BUTTON_EXIT] =
      add_button(w, 280, 297, 154, 37, BUTTON_RECTANGLE, 0, ACTION_REST_STOP, 0, 0, "", {exit});
  rest_state.buttons[REST_BUTTON_HEAL] =
      add_button(w, 24, 154, 225, 37, BUTTON_RECTANGLE, 0, ACTION_REST_HEAL, 0, 'R', "", {heal});
  rest_state.buttons[REST_BUTTON_DAWN] =
      add_button(w, 61, 232, 154, 33, BUTTON_RECTANGLE, 0, ACTION_REST_UNTIL_DAWN, 0, 'D', "", {dawn});
  rest_state.buttons[REST_BUTTON_HOUR] =
      add_button(w, 61, 264, 154, 33, BUTTON_RECTANGLE, 0, ACTION_REST_WAIT_1_HOUR, 0, 'H', "", {hour});
  rest_state.buttons[REST_BUTTON_MINUTES] =
      add_button(w, 61, 296, 154, 33, BUTTON_RECTANGLE, 0, ACTION_REST_WAIT_5_MINUTES, 0, 'M', "", {minutes});
}

void draw_rest_screen(UiWindow& window) {
  // 1. Nobody left standing: the screen closes through the exit button's feedback.
  int standing = 0;
  // A member with 0 or fewer hit points does not count as standing, even without either condition.
  for (const Player& p : party.players)
    if (!p.has_condition(CONDITION_DEAD) && !p.has_condition(CONDITION_ERADICATED) && p.hit_points > 0) ++standing;
  if (standing == 0) {
    // Looks for a feedback window already pressing the exit button, so that one is opened once and
    // not again on every frame.
    bool pressed = false;
    for (int position = 0; position <= ui_window_top; ++position) {
      const int32_t id = ui_window_stack[position];
      // Window ids start at 1, so the range is checked before id - 1 is used as an index.
      if (id < 1 || id > kMaxUiWindows) continue;
      const UiWindow& w = ui_windows[id - 1];
      pressed = pressed || (is_feedback_kind(w.kind) && w.feedback_button == rest_state.buttons[REST_BUTTON_EXIT]);
    }
    if (!pressed)
      open_press_feedback(WINDOW_FEEDBACK_CLOSE, rest_state.buttons[REST_BUTTON_EXIT], 0, text_or_empty(81));
    // Leaving here also skips rest_step, so no more time passes through it once nobody stands.
    return;
  }
  // 2.
  const int main_slot = icons_archive.find("restmain");
  if (main_slot >= 0) screen.DrawTexture(8, 8, &icons_archive.texture(main_slot));
  if (rest_state.landscape) screen.DrawTexture(kLandscapeX, kLandscapeY, rest_state.landscape);
  // 3.
  release(rest_state.hourglass);
  rest_state.hourglass_time += game_timer.frame_delta;
  // The overshoot is dropped: 520 restarts at 0, not at 8.
  if (rest_state.hourglass_time > 511) rest_state.hourglass_time = 0;
  char name[16];
  std::snprintf(name, sizeof name, "hglas%03d", hourglass_frame(rest_state.hourglass_time));
  rest_state.hourglass = load_own(name);
  if (rest_state.hourglass) screen.DrawTexture(kHourglassX, kHourglassY, rest_state.hourglass);
  // 4.
  Font* font = font_create;
  // Without the font only the boxes and texts are left out; a running rest or wait still advances
  // below.
  if (font) {
    const FontWindow area = font_window(window);
    draw_framed_box(24, 154, 171, 37);
    font->draw_text(area, 34, 164, light_colour(), text_or_empty(183));
    char cost[32];
    _snprintfex(cost, sizeof cost, "\r408%d", rest_state.food_cost);
    font->draw_text(area, 0, 164, light_colour(), cost);
    draw_button_caption(rest_state.buttons[REST_BUTTON_DAWN], text_or_empty(237), font, dark_colour(), 0);
    draw_button_caption(rest_state.buttons[REST_BUTTON_HOUR], text_or_empty(239), font, dark_colour(), 0);
    draw_button_caption(rest_state.buttons[REST_BUTTON_MINUTES], text_or_empty(238), font, dark_colour(), 0);
    draw_button_caption(rest_state.buttons[REST_BUTTON_EXIT], text_or_empty(81), font, dark_colour(), 0);
    draw_framed_box(45, 199, 185, 30);
    font->draw_text(area, 45 + font->center_x(185, text_or_empty(236)), 206, light_colour(), text_or_empty(236));
    // 5.
    draw_calendar(font, area);
  }
  // 6.
  if (rest_state.mode != REST_NONE) rest_step();
}

// Called last in draw_rest_screen because it may close the window and release the pictures just
// drawn. A wait of 60 minutes takes ten calls of 6 and an eleventh, with 0 left, that ends it; a
// wait of 5 ends in one call.
void rest_step() {
  if (rest_state.minutes >= 6) {
    // 1.
    advance_game_minutes(6);
    rest_state.minutes -= 6;
    load_rest_landscape();
  } else {
    // 2.
    wake_everyone();
    // Passes the last 1 to 5 minutes; an exact multiple of 6 leaves nothing and needs no new
    // landscape.
    if (rest_state.minutes > 0) {
      advance_game_minutes(rest_state.minutes);
      rest_state.minutes = 0;
      load_rest_landscape();
    }
    // Only a full rest closes the screen. A finished wait just clears the mode, and the player can
    // choose again.
    if (rest_state.mode == REST_RESTING) {
      if (window_open()) {
        if (current_window == rest_state.window) current_window = nullptr;
        close_window(rest_state.window);
      }
      rest_state.window = nullptr;
      // The buttons go with their window, so their pointers are dropped too.
      for (UiButton*& b : rest_state.buttons) b = nullptr;
      game_timer.resume();
      // The pictures are released while their scope is still open, which leaves no pointer to them
      // once it ends.
      release_pictures();
      icons_archive.end_scope();
      icons_archive.trim_free_tail();
      rest_state.closed = true;
      ui_state = UI_GAME;
      // The clock has moved on, so the outdoor sun and daylight are recomputed for the new time.
      if (map_kind == MAP_KIND_OUTDOOR) {
        outdoor_map.update_sun();
        outdoor_map.update_daylight();
      }
    }
    rest_state.mode = REST_NONE;
  }
  // 3.
  redraw_all = true;
}

void close_rest_screen() {
  if (rest_state.mode != REST_NONE) {
    // The remainder passes in one call, not in steps of 6: 47 minutes left advance the clock by 47
    // at once. With no mode set, leftover minutes are discarded.
    if (rest_state.minutes > 0) advance_game_minutes(rest_state.minutes);
    wake_everyone();
  }
  release_pictures();
  icons_archive.end_scope();
  rest_state.mode = REST_NONE;
  rest_state.minutes = 0;
  rest_state.hourglass_time = 0;
  rest_state.window = nullptr;
  for (UiButton*& b : rest_state.buttons) b = nullptr;
  rest_state.closed = true;
}

// Only the drawing handler is set, and it is also what drives rest_step, so a rest or wait would
// not progress without this registration.
void register_rest_screen() { set_window_kind_handlers(WINDOW_REST, {nullptr, nullptr, draw_rest_screen}); }
