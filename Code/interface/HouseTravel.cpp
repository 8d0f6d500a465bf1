/*
 * Draws the transport, town hall and jail panels and carries out the services that start from
 * them. The panels are chosen by house_screen.house_dialog_state: state 1 shows a menu, and a
 * later state shows or runs the chosen service. Journeys and fine payments therefore start inside
 * a draw call, so each is guarded against running again on the next frame. Refusals and finished
 * payments go back through a queued Escape, while a completed journey first unwinds the dialog
 * levels itself.
 */
#include "interface/HouseTravel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/Font.h"
#include "engine/data/LODFile.h"
#include "engine/display/PixelFormat.h"
#include "engine/input/KeyBindings.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "interface/HouseOptions.h"
#include "interface/HouseScreen.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/EventWorld.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "party/TownHall.h"
#include "party/Transport.h"
#include "plat/clock.h"
#include "plat/cp1251.h"

namespace {

constexpr int kColumnX = kHouseColumnX, kColumnWidth = kHouseColumnWidth;
constexpr int kRefusedSound = 27;
constexpr int kSorryText = 561, kJailText = 672;

FontWindow column() { return FontWindow::of(kColumnX, 0, kColumnWidth, 480); }
uint16_t yellow() { return rgb_to_pixel16(255, 255, 155); }
constexpr uint16_t kWhite = 0xFFFF;

// House ids start at 1 and the table at 0, so house 5 is houses[4]. An id of 0, meaning no open
// window, gives null.
const House* open_house_record() {
  const int house = current_house();
  return house >= 1 && house <= kHouseCount ? &houses[house - 1] : nullptr;
}

Player* acting_player() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}

// The fare depends on the active member's trade value, so choosing another member can change it.
// The menu and the journey both call this, which keeps the shown and charged prices on one rule.
int32_t current_fare() {
  const House* house = open_house_record();
  const Player* p = acting_player();
  return house ? journey_price(house->type, house->val, p ? p->get_trade_value() : 0) : 0;
}

// Gives an empty string rather than null for a bad row or a nameless map, so the result can go
// straight into a %s.
const char* map_name_of(int row) {
  return row >= 1 && row < MapStats::kRows && map_stats.maps[row].name ? map_stats.maps[row].name : "";
}

void play_ui_sound(int id) { sound_system.play_sound(id, -1, 0, -1, 0, 0, 0, 0); }

// Queued rather than called directly, because the callers run while the house window is being
// drawn and going back closes windows.
void step_back() { ui_action_queue.push(ACTION_ESCAPE, 1, 0); }

void draw_transport_menu(int house) {
  if (!check_active_player_can_act() || !font_arrus) return;
  char price[200];
  _snprintfex(price, sizeof price, plat::cp1251<"Стоимость: ^I[%d] золот^L[ой;ых;ых]">(), current_fare());
  const FontWindow col = column();
  std::string text = price;
  const int line_height = font_arrus->line_height();
  // Tracks where the text drawn at the end will place each route, so the buttons can be laid over
  // it. With a line height of 12 and a one-line price, y starts at 167 and a one-line route moves
  // it on by 21.
  int y = 143 + line_height + font_arrus->text_height(price, col, 0);
  UiButton* button = house_window ? house_window->first_button : nullptr;
  int shown = 0;
  // The option buttons are paired with the slots in list order. The button is taken before the
  // slot is tested, so an unlisted slot still uses up its own button and later slots keep theirs.
  for (int slot = 0; slot < 4; ++slot) {
    while (button && button->click_action != ACTION_HOUSE_OPTION) button = button->next;
    UiButton* b = button;
    if (button) button = button->next;
    const bool listed = transport_slot_listed(house, slot);
    if (!listed) {
      // An empty rectangle leaves the button in the window, keeping the order, but gives it no
      // area on the screen.
      if (b) b->x = b->y = b->width = b->height = 0, b->right = b->bottom = -1;
      continue;
    }
    const TransportRoute& route = transport_routes[house_route(house, slot)];
    char line[300];
    _snprintfex(line, sizeof line, plat::cp1251<"Время - ^I[%d] д^L[ень;ня;ней], цель: %s">(),
                journey_days(route.days, house), map_name_of(route.map));
    const bool focused = b && house_window->nav_enabled && house_window->button_at(house_window->nav_current) == b;
    char colour[16];
    // The colour travels inside the text as a form feed and five digits, 65535 for white, so one
    // draw call can show routes in different colours.
    std::snprintf(colour, sizeof colour, "\f%05d", focused ? yellow() : kWhite);
    text += "\n";
    text += colour;
    text += line;
    text += "\n";
    const int height = font_arrus->text_height(line, col, 0);
    if (b) place_house_option_button(b, y, height);
    y += height + line_height - 3;
    ++shown;
  }
  // With no route to offer, the apology replaces the whole text, price included.
  if (shown == 0) {
    const char* sorry = game_text(kSorryText);
    const int height = font_arrus->text_height(sorry, col, 0);
    font_arrus->draw_centered(col, 0, (174 - height) / 2 + 138, kWhite, sorry, 3);
    sound_system.stop_all();
    return;
  }
  font_arrus->draw_centered(col, 0, 146, kWhite, text.c_str(), 3);
}

// The amount typed into the house window: up to 10 digits read in 64 bits.
int64_t typed_amount() {
  // Ten digits can reach 9999999999, beyond 32 bits. Reading stops at the first character that is
  // not a digit, and an empty entry gives 0, which pays nothing.
  int64_t value = 0;
  for (const char* c = key_bindings.text; *c >= '0' && *c <= '9'; ++c) value = value * 10 + (*c - '0');
  return value;
}

void draw_fine_entry() {
  if (!dialogue_window || !font_arrus) return;
  const FontWindow col = column();
  // A reference, so the reset below reaches the window's own field, whose address start_fine_entry
  // gave to the key bindings. State 1 is typing and 2 is an accepted amount; other values pay
  // nothing and just go back.
  int32_t& state = dialogue_window->entry_state;
  if (state == 1) {
    char prompt[200];
    std::snprintf(prompt, sizeof prompt, "%s\n%s", plat::cp1251<"Заплатить">(), plat::cp1251<"Сколько?">());
    font_arrus->draw_centered(col, 0, 146, yellow(), prompt, 3);
    font_arrus->draw_centered(col, 0, 186, kWhite, key_bindings.text, 3);
    const int width = font_arrus->text_width(key_bindings.text);
    // The text is centred, so its right end lies half its width past the column's middle: a 40
    // pixel text puts the caret 20 pixels right of it.
    key_bindings.draw_text_caret(font_arrus, (kColumnWidth + width) / 2, 185, &col);
    return;
  }
  if (state == 2) {
    bool over_gold = false;
    const int64_t amount = typed_amount();
    if (amount > 0) {
      const int32_t paid = pay_fine(amount, &over_gold);
      if (over_gold) play_house_sound(current_house(), 2);
      if (paid > 0)
        if (Player* p = acting_player()) p->play_reaction(81);
    }
  }
  // Cleared before the queued Escape is handled, so another frame drawn in between cannot pay the
  // same amount twice.
  state = 0;
  step_back();
}

// The conversation box of the house screen with the bounty text.
void draw_bounty() { draw_conversation_box(house_screen.bounty_text); }

}  // namespace

bool transport_slot_listed(int house, int slot) {
  const int route = house_route(house, slot);
  if (route == kNoRoute) return false;
  // Drops a repeat of the slot just before it: routes 7, 7, 9 list slots 0 and 2. Slot numbers are
  // not closed up, so a chosen slot still indexes house_route directly.
  if (slot > 0 && house_route(house, slot - 1) == route) return false;
  return transport_route_runs_today(route);
}

void show_town_hall_bounty(int hall, bool topic_list) {
  // Static because house_screen.bounty_text keeps pointing here after the return. The next call
  // overwrites it, and an empty text makes the conversation box draw nothing.
  static char text[1000];
  int monster = 0;
  const int entry = refresh_bounty(hall, topic_list, &monster);
  house_screen.bounty_monster = static_cast<int16_t>(monster);
  const char* format = entry ? npc_text_entry(entry) : nullptr;
  if (!format) {
    text[0] = 0;
  } else {
    char name[200];
    const char* monster_name = monster >= 1 && monster < MonsterStats::kRows && monster_stats.names[monster]
                                   ? monster_stats.names[monster]
                                   : "";
    // The name carries its own colour codes and switches back to white, so the rest of the
    // sentence is unaffected.
    std::snprintf(name, sizeof name, "\f%05d%s\f%05d", yellow(), monster_name, kWhite);
    _snprintfex(text, sizeof text, format, name, bounty_reward(monster));
  }
  house_screen.bounty_text = text;
}

void start_fine_entry() {
  if (dialogue_window) key_bindings.begin_text_entry(true, 10, &dialogue_window->entry_state);
}

bool travel_by_route_slot(int slot) {
  const int house = current_house();
  const int route_id = house_route(house, slot);
  // A route that does not run today is refused before anything is charged.
  if (route_id == kNoRoute || !transport_route_runs_today(route_id)) {
    play_ui_sound(kRefusedSound);
    step_back();
    return false;
  }
  // Taken before the journey changes anything. Gold equal to the fare is enough.
  const int32_t fare = current_fare();
  if (party.gold < fare) {
    show_status_message(plat::cp1251<"У вас не хватает золота">(), 2);
    play_house_sound(house, 3);
    step_back();
    return false;
  }
  party.take_gold(fare);
  const TransportRoute& route = transport_routes[route_id];
  const char* file = route.map < MapStats::kRows ? map_stats.maps[route.map].file_name : nullptr;
  if (file && lod_name_compare(file, current_map_name) != 0) {
    // The party's coordinates still belong to the present map, so the destination is handed over
    // as a teleport target instead of being written to the party.
    request_map_change(file, 0);
    app_flags |= APP_SKIP_WORLD_STEP;
    set_teleport_target(route.x, route.y, route.z, route.direction, 0, 0);
  } else {
    party.x = route.x;
    party.y = route.y;
    // fall_start_z moves along with z, so the change of height is not measured as a fall.
    party.z = party.fall_start_z = route.z;
    // A full turn is 2048 units, so the mask wraps the direction: 2560 becomes 512.
    party.yaw = route.direction & 2047;
    party.pitch = 0;
    party.flags |= PARTY_FLAG_WORLD_CHANGED;
  }
  const bool boat = house > kLastStablesHouse;
  play_house_sound(house, 2);
  // Three days pass as 4320 minutes. The reaction comes after this call, which refreshes the
  // portraits.
  advance_time_with_rest(int64_t(journey_days(route.days, house)) * 1440);
  if (Player* p = acting_player()) p->play_reaction(boat ? 72 : 71);
  plat::current_clock().sleep(boat ? 2500 : 1500);
  // Unwinds from the route to the menu, then to the portrait list if there is one, until 0 says
  // the house can be left. The Escape is pushed afterwards because each step back cuts the action
  // queue.
  while (house_dialog_back() != 0) {
  }
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
  return true;
}

void draw_transport() {
  static bool journey_started = false;  // the journey runs once per choice; the menu re-arms it
  const int state = house_screen.house_dialog_state;
  if (state == 1) {
    journey_started = false;
    draw_transport_menu(current_house());
    return;
  }
  // After a refusal the state stays on the route until the queued Escape is handled, so the panel
  // may be drawn again. The latch stops that frame from repeating the attempt.
  if (state >= HOUSE_OPTION_ROUTE_FIRST && state <= HOUSE_OPTION_ROUTE_LAST && !journey_started) {
    journey_started = true;
    travel_by_route_slot(state - HOUSE_OPTION_ROUTE_FIRST);
  }
}

void draw_town_hall() {
  if (!font_arrus) return;
  const FontWindow col = column();
  char fine[200];
  _snprintfex(fine, sizeof fine, "%s: %d", plat::cp1251<"Текущий штраф">(), party.fine);
  switch (house_screen.house_dialog_state) {
    case 1: {
      font_arrus->draw_centered(col, 0, 260, yellow(), fine, 3);
      if (!check_active_player_can_act()) return;
      std::vector<const char*> labels{plat::cp1251<"Охота за вознаграждение">()};
      // The payment label appears only while a fine is owed; the amount itself is drawn above even
      // when the active member cannot act.
      if (party.fine > 0) labels.push_back(plat::cp1251<"Заплатить штраф">());
      draw_house_option_labels(labels, yellow(), 100, 148);
      return;
    }
    case HOUSE_OPTION_BOUNTY:
      font_arrus->draw_centered(col, 0, 260, yellow(), fine, 3);
      draw_bounty();
      return;
    case HOUSE_OPTION_PAY_FINE:
      draw_fine_entry();
      return;
    default:
      return;
  }
}

void draw_jail() {
  if (!font_arrus) return;
  const FontWindow col = column();
  const char* text = game_text(kJailText);
  const int height = font_arrus->text_height(text, col, 0);
  // Centres the sentence in a 310 pixel band that starts at y 18: a text 110 high begins at 118.
  font_arrus->draw_centered(col, 0, (310 - height) / 2 + 18, yellow(), text, 3);
}
