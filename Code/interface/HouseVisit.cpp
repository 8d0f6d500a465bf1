// The house visit's flow: the house window (kind 25) and its portrait list, choosing a person,
// the way back out of the dialog levels, the owner's farewell, and the drawing of the right panel.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "interface/HouseOptions.h"
#include "interface/HouseScreen.h"
#include "interface/ServiceScreens.h"
#include "interface/HouseTravel.h"
#include "interface/NpcTopics.h"
#include "interface/ShopScreens.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/NPCTable.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/Party.h"
#include "party/TextPlaceholders.h"
#include "plat/random.h"
#include "orvtext/orvtext.h"
#include "world/OutdoorCamera.h"
#include "plat/cp1251.h"

namespace {

constexpr uint16_t kWhite = 0xFFFF;
constexpr int kRichPartyRemark = 80;

// Top left corner of a portrait on the 640 x 480 screen.
struct Place {
  int x, y;
};
// Portrait places by the number of portraits (1-6).
constexpr Place kPortraitPlaces[6][6] = {
    {{521, 38}},
    {{521, 38}, {521, 165}},
    {{521, 38}, {521, 133}, {521, 228}},
    {{521, 38}, {486, 133}, {564, 133}, {521, 228}},
    {{521, 38}, {486, 133}, {564, 133}, {486, 228}, {564, 228}},
    {{486, 38}, {564, 38}, {486, 133}, {564, 133}, {486, 228}, {564, 228}},
};

// A count of 0 uses the single-portrait row. The index should stay below the count, since the
// unused places in a shorter row are zero-filled and would give (0, 0).
Place portrait_place(int count, int index) {
  return kPortraitPlaces[std::clamp(count, 1, 6) - 1][std::clamp(index, 0, 5)];
}

// The owner, when there is one, is the first portrait and the exit is the last. The selection
// tests below and in the drawing rely on that order.
bool has_owner() { return house_state.owner_portrait != 0; }
bool has_exit() { return house_state.exit_map != 0; }
bool exit_chosen() {
  // selected_portrait counts from 1, with 0 for nobody. The last test matters for an empty list,
  // where the selection and the count are both 0 and would otherwise match.
  return has_exit() && house_state.selected_portrait == house_state.portrait_count && house_state.selected_portrait != 0;
}

const char* exit_map_name() {
  const int row = house_state.exit_map;
  return row >= 1 && row < int(std::size(map_stats.maps)) && map_stats.maps[row].name ? map_stats.maps[row].name : "";
}

// The portrait buttons of the list on the house window: 63 x 73, action 410 with the index.
void build_portrait_buttons() {
  const int count = std::min(house_state.portrait_count, HouseState::kMaxPortraits);
  for (int i = 0; i < count; ++i) {
    const Place at = portrait_place(count, i);
    char label[200];
    if (has_exit() && i == count - 1)
      _snprintfex(label, sizeof label, game_text(411), exit_map_name());
    else
      _snprintfex(label, sizeof label, game_text(435), house_state.portrait_labels[i]);
    // The pointers are kept so that choosing a person can take the buttons off again; the index in
    // the action is 0-based.
    house_state.portrait_buttons[i] = add_button(dialogue_window, at.x, at.y, 63, 73, BUTTON_RECTANGLE, 0,
                                                 ACTION_SELECT_HOUSE_PERSON, i, 0, label);
  }
}

// Clearing each pointer makes a second call harmless and leaves no reference to a removed button.
void remove_portrait_buttons() {
  for (UiButton*& b : house_state.portrait_buttons) {
    if (b) remove_button(b);
    b = nullptr;
  }
}

}  // namespace

void draw_conversation_box(const char* text) {
  if (!text || !text[0] || !font_arrus) return;
  const FontWindow box = FontWindow::of(8, 0, 458, 480);
  Font* font = font_arrus;
  int height = font->text_height(text, box, 13);
  // The smaller choice is made once the arrus text is 338 pixels or higher. The height must be
  // measured again, because the box is sized from the font actually drawn.
  if (345 - height <= 7 && font_create) {
    font = font_create;
    height = font->text_height(text, box, 13);
  }
  // The box grows upwards from a fixed bottom at y 347. A text 93 high gives h = 100, so the
  // background starts at 247 and the text at 254, leaving 7 pixels above it.
  const int h = height + 7;
  if (house_state.dialogue_background) screen.DrawTextureTop(8, 347 - h, house_state.dialogue_background, h);
  font->draw_text(box, 13, 354 - h, kWhite, text);
}

namespace {

// Reached when the owner is the chosen person and no inventory sub-screen is up. Each panel then
// picks its own content, in the town hall and transport houses from house_dialog_state.
void draw_kind_panel(int kind) {
  switch (kind) {
    case HOUSE_WEAPON_SHOP: draw_weapon_shop(); break;
    case HOUSE_ARMOUR_SHOP: draw_armour_shop(); break;
    case HOUSE_MAGIC_SHOP: draw_magic_shop(); break;
    case HOUSE_ALCHEMIST: draw_alchemist(); break;
    case HOUSE_FIRE_GUILD: case HOUSE_AIR_GUILD: case HOUSE_WATER_GUILD: case HOUSE_EARTH_GUILD:
    case HOUSE_SPIRIT_GUILD: case HOUSE_MIND_GUILD: case HOUSE_BODY_GUILD: case HOUSE_LIGHT_GUILD:
    case HOUSE_DARK_GUILD: case HOUSE_ELEMENTAL_GUILD: case HOUSE_SELF_GUILD: case HOUSE_MIRROR_GUILD: draw_guild(); break;
    case HOUSE_MERCENARY_GUILD: draw_mercenary_guild(); break;
    case HOUSE_TAVERN: draw_tavern(); break;
    case HOUSE_BANK: draw_bank(); break;
    case HOUSE_TEMPLE: draw_temple(); break;
    case HOUSE_TRAINING_GROUND: draw_training_ground(); break;
    case HOUSE_TOWN_HALL: draw_town_hall(); break;
    case HOUSE_STABLES: case HOUSE_BOATS: draw_transport(); break;
    case HOUSE_JAIL: draw_jail(); break;
    default: break;  // the other services are built with their screens
  }
}

// The background stays in the icons archive (a missing picture is the shared "pending" one); the
// archive's free tail is trimmed when the menu closes.
void release_house_background() { house_screen.house_background = nullptr; }

UiWindow* open_house_option_window() {
  if (house_window) close_window(house_window);
  house_window = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
  add_button(house_window, 471, 445, 169, 35, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0, plat::cp1251<"Закончить беседу">());
  add_button(house_window, 8, 8, 450, 320, BUTTON_RECTANGLE, 0, ACTION_SHOP_CLICK, 0, 0, "");
  return house_window;
}

// Returns to the top of the owner's services from a deeper state. The option window is replaced
// first, so the menu is built on an empty one.
void owner_menu() {
  house_screen.house_dialog_state = 1;
  open_house_option_window();
  build_house_menu(house_screen.current_house_kind);
}

}  // namespace

void select_house_person(int index) {
  if (!dialogue_window) return;
  // Stored 1-based, so index 0 becomes 1 and 0 stays free to mean that nobody is chosen.
  house_state.selected_portrait = index + 1;
  // The exit has no dialog state of its own: its window asks for confirmation, and the Yes button,
  // the portrait and the view area all carry the same action.
  if (has_exit() && house_state.selected_portrait == house_state.portrait_count) {
    if (house_window) close_window(house_window);
    char text[200];
    _snprintfex(text, sizeof text, plat::cp1251<"Войти в ^Pv[%s]">(), exit_map_name());
    house_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0, 0, text);
    add_button(house_window, 486, 445, 75, 33, BUTTON_RECTANGLE, 0, ACTION_LEAVE_HOUSE_TO_MAP, 1, 'Y', text);
    const Place at = portrait_place(house_state.portrait_count, index);
    add_button(house_window, at.x, at.y, 63, 73, BUTTON_RECTANGLE, 0, ACTION_LEAVE_HOUSE_TO_MAP, 1, ' ', text);
    add_button(house_window, 8, 8, 460, 344, BUTTON_RECTANGLE, 0, ACTION_LEAVE_HOUSE_TO_MAP, 1, 'Y', text);
    add_button(house_window, 566, 445, 75, 33, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 'N', plat::cp1251<"Отмена">());
    return;
  }
  // The list's buttons belong to dialogue_window, so replacing the option window would not remove
  // them and they would stay clickable behind the menu.
  remove_portrait_buttons();
  open_house_option_window();
  if (house_state.selected_portrait == 1 && has_owner()) build_house_menu(house_screen.current_house_kind);
  else build_resident_topics();
  // Owner and resident both start at state 1, the level from which going back leads to the
  // portrait list or out of the house.
  house_screen.house_dialog_state = 1;
}

int house_dialog_back() {
  // Actions still queued were meant for the level being closed. Anything a caller wants handled
  // after going back must be pushed after this call.
  ui_action_queue.cut();
  house_screen.topic_text = nullptr;
  // Nobody is chosen, so the portrait list is already the outermost level and the caller should
  // leave the house.
  if (house_state.selected_portrait == 0) return 0;
  const int state = house_screen.house_dialog_state;
  if (!((state >= 2 && state <= 5) || state == 97)) release_house_background();
  switch (state) {
    case 0:
    case 1:
      if (house_window) close_window(house_window);
      // Cleared because the pointer is tested before each close; a stale one would close the same
      // window again.
      house_window = nullptr;
      house_state.selected_portrait = 0;
      house_screen.house_dialog_state = 0;
      icons_archive.trim_free_tail();
      // A lone person was chosen without a list being offered, so there is no list to return to
      // and the visit ends here.
      if (house_state.portrait_count == 1) return 0;
      // Choosing a person removed these buttons, so the list needs new ones.
      build_portrait_buttons();
      return 1;
    case HOUSE_OPTION_SELL:
    case HOUSE_OPTION_IDENTIFY:
    case HOUSE_OPTION_REPAIR:
      // Selling, identifying and repairing go back one level to the equipment options, not to the
      // owner's main menu. The card screens below return to the card game's options in the same
      // way.
      reopen_house_subwindow();
      house_screen.house_dialog_state = HOUSE_OPTION_EQUIPMENT;
      build_shop_inventory_options(house_screen.current_house_kind);
      return 1;
    case HOUSE_OPTION_CARD_RULES:
    case HOUSE_OPTION_CARD_VICTORY:
    case HOUSE_OPTION_CARD_PLAY:
      reopen_house_subwindow();
      house_screen.house_dialog_state = HOUSE_OPTION_CARD_GAME;
      build_card_game_options(house_screen.current_house_kind);
      return 1;
    case -1:
      // Chooses the same person again, turning the 1-based selection back into an index: 2 becomes
      // 1. This rebuilds that person's menu and sets state 1.
      select_house_person(house_state.selected_portrait - 1);
      return 1;
    default:
      owner_menu();
      return 1;
  }
}

int play_house_farewell() {
  // Has to run while the house window is still open, since its clean-up clears dialogue_window and
  // current_house would then give 0.
  const int house = current_house();
  const int kind = house_screen.current_house_kind;
  if (kind >= HOUSE_WEAPON_SHOP && kind <= HOUSE_MAGIC_SHOP) {
    // The ban lasts while its end time is later than the present. The range test keeps the house
    // id inside ban_time. A banned party hears no owner's line but still gets a member's remark.
    const bool banned = house >= 1 && house < Party::kHouses && party.ban_time[house] > party.game_time;
    bool remark = banned;
    if (!banned) {
      if (house_screen.traded_this_visit) {
        play_house_sound(house, 4);
      } else if (party.gold > 10000) {
        play_house_sound(house, 3);
        remark = true;
      }
    }
    // A reaction already waiting is left alone rather than replaced.
    if (remark && pending_party_reaction.countdown == 0) {
      int able[Party::kMembers];
      int n = 0;
      for (int m = 1; m <= Party::kMembers; ++m)
        if (player_slots[m]->can_act()) able[n++] = m;
      // Picks evenly by position among the members able to act: with members 2 and 4 able, a
      // random 5 gives position 1, member 4. The test on n also prevents a division by zero when
      // nobody can act.
      if (n > 0) pending_party_reaction = {256, kRichPartyRemark, int16_t(able[plat::crt_rand() % n])};
    }
    // Gives 3 for a rich party even if no remark could be queued, because the owner's line was
    // played either way.
    return banned ? 0 : house_screen.traded_this_visit ? 4 : remark ? 3 : 0;
  }
  if (kind == HOUSE_BANK) {
    if (!house_screen.traded_this_visit) return 0;
    play_house_sound(house, 3);
    return 3;
  }
  if (kind != HOUSE_TEMPLE) return 0;
  // Unlike the bank, the temple says its line whether or not anything was traded.
  play_house_sound(house, 3);
  return 3;
}

void draw_house_window(UiWindow&) {
  if (house_state.panel_background) screen.DrawTexture(477, 0, house_state.panel_background);
  const int house = current_house();
  // Null for an id outside the table, so every use of the record below tests it first.
  const House* record = house >= 1 && house <= kHouseCount ? &houses[house - 1] : nullptr;
  if (!exit_chosen() && record && record->name && font_create) {
    const FontWindow panel = FontWindow::of(490, 0, 640 - 490, 480);
    const int height = font_create->text_height(record->name, panel, 0);
    // Centres the name in the height of two lines. With a line height of 20, one line starts at
    // 11; a name taller than the space is held at 4 instead of moving off the top.
    const int y = std::max(0, 2 * font_create->line_height() - height - 6) / 2 + 4;
    font_create->draw_centered(panel, 0, y, kWhite, record->name, 3);
  }
  const uint16_t blue = rgb_to_pixel16(21, 153, 233);
  if (house_state.selected_portrait != 0) {
    const int chosen = house_state.selected_portrait - 1;
    if (LODTexture* frame = skin_texture(SKIN_PORTRAIT_FRAME)) screen.DrawTextureTransparent(517, 34, frame);
    if (LODTexture* portrait = house_state.resident_portraits[std::clamp(chosen, 0, 6)])
      screen.DrawTexture(521, 38, portrait);
    // The inventory takes the place of the person's title and panel, while the portrait above
    // stays.
    if (ui_state == UI_HOUSE_SUBSCREEN) {
      draw_inventory(active_player);
    } else if (house_state.selected_portrait == 1 && has_owner()) {
      if (record && font_arrus) {
        char title[300];
        _snprintfex(title, sizeof title, "^Pi[%s] %s", record->owner_name ? record->owner_name : "",
                    record->owner_title ? record->owner_title : "");
        font_arrus->draw_centered(FontWindow::of(483, 0, 148, 480), 0, 113, blue, title, 3);
      }
      draw_kind_panel(house_screen.current_house_kind);
    } else {
      draw_house_conversation();
    }
  } else if (house_screen.current_house_kind == HOUSE_JAIL) {
    draw_jail();
  } else {
    draw_conversation_box(house_screen.topic_text);
    const int count = std::min(house_state.portrait_count, HouseState::kMaxPortraits);
    for (int i = 0; i < count; ++i) {
      const Place at = portrait_place(count, i);
      if (LODTexture* frame = skin_texture(SKIN_PORTRAIT_FRAME)) screen.DrawTextureTransparent(at.x - 4, at.y - 4, frame);
      LODTexture* portrait = house_state.resident_portraits[i];
      if (portrait) screen.DrawTexture(at.x, at.y, portrait);
      // From four portraits on, the places stand two abreast, leaving no full-width line for a
      // caption under each.
      if (count >= 4 || !font_arrus) continue;
      const FontWindow column = FontWindow::of(483, 0, 148, 480);
      if (i == 0 && has_owner()) {
        if (record && record->owner_title) font_arrus->draw_centered(column, 0, 113, blue, record->owner_title, 3);
      } else if (has_exit() && i == count - 1) {
        font_arrus->draw_centered(column, 0, 94 * i + 113, blue, exit_map_name(), 3);
      } else {
        // Captions sit 2 pixels below the picture: a 73 high portrait at y 133 has its name at
        // 208. A missing picture counts as 73 high, the button's height.
        const int y = at.y + (portrait ? portrait->height : 73) + 2;
        font_arrus->draw_centered(column, 0, y, blue, house_state.portrait_labels[i], 3);
      }
    }
  }
  if (exit_chosen()) {
    // The pictures are looked up by name and not loaded here; a negative slot means the archive
    // does not hold one, and it is skipped.
    for (const auto& [name, x] : {std::pair{"BUTTESC2", 556}, std::pair{"BUTTYES2", 476}})
      if (const int slot = icons_archive.find(name); slot >= 0) screen.DrawTexture(x, 451, &icons_archive.texture(slot));
  } else if (LODTexture* close = skin_texture(SKIN_CLOSE_BUTTON)) {
    screen.DrawTexture(471, 445, close);
  }
}

void open_house_dialogue(int house) {
  // The right panel's background in the skin's colours ("evt02", "-b" good, "-c" evil), inside the
  // visit's texture scope that entering the house opened.
  if (!house_state.panel_background) {
    const int skin = current_skin();
    char name[32];
    // Skin 0 gives evt02-b, skin 2 gives evt02-c and other skins plain evt02. The texture is kept
    // in house_state, so a later call finds it set and does not load it again.
    std::snprintf(name, sizeof name, "evt02%s", skin == 0 ? "-b" : skin == 2 ? "-c" : "");
    house_state.panel_background = &icons_archive.texture(icons_archive.load_texture(name, LODTextureArchive::kPalette16));
  }
  current_window = open_window(0, 0, 640, 480, WINDOW_HOUSE, house);
}

namespace {

void setup_house_window(UiWindow& window) {
  ui_state = UI_HOUSE;
  // Must be set before the calls below: the portrait buttons are added to dialogue_window, and
  // select_house_person does nothing while it is null.
  dialogue_window = &window;
  add_button(&window, 471, 445, 169, 35, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0, game_text(80),
             {skin_texture(SKIN_CLOSE_BUTTON)});
  build_portrait_buttons();
  // With a single person the list is skipped and the menu opens at once, which also removes the
  // button just built.
  if (house_state.portrait_count == 1) select_house_person(0);
}


void clean_up_house_window(UiWindow&) {
  // The option window is separate from the house window and would outlive it, so it is closed here
  // whatever level the visit ended on.
  if (house_window) close_window(house_window);
  house_window = nullptr;
  dialogue_window = nullptr;
  release_house_background();
  icons_archive.trim_free_tail();
  house_state.in_house = false;
  placeholder_house_npc = nullptr;  // the chosen resident no longer speaks
  placeholder_house_npc_name = nullptr;
  if (user_options.flip_on_exit) {
    // Turns the party half round, 1024 of 2048 units, so it faces away from the door: 1500 becomes
    // 2524 and wraps to 476. The outdoor camera takes the same yaw to keep the view in step.
    party.yaw = (party.yaw + 1024) & 2047;
    outdoor_camera.yaw = party.yaw;
  }
  party.flags |= PARTY_FLAG_WORLD_CHANGED;
}

}  // namespace

void register_house_screens() {
  // Has to be called before the first house opens, as these handlers set dialogue_window, draw the
  // panel and end the visit.
  set_window_kind_handlers(WINDOW_HOUSE, {setup_house_window, clean_up_house_window, draw_house_window});
}
