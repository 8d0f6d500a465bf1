/*
 * Turns a house kind into lists of option ids, lays them out as buttons with labels and acts on
 * the chosen one. The list functions only compute ids; the build functions append one button per
 * id to house_window, and the drawing functions later move those buttons under their labels,
 * pairing the two by order. handle_house_option takes a choice through the refusal check, then
 * loads goods, opens a sub-list, teaches a skill or leaves the rest to the service's panel. The
 * steps share house_window and house_screen, whose dialog state of 1 makes the next accepted
 * option open a sub-screen.
 */
#include "interface/HouseOptions.h"

#include <algorithm>
#include <cstdio>

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "interface/HouseScreen.h"
#include "interface/ServiceScreens.h"
#include "interface/HouseTravel.h"
#include "interface/ShopScreens.h"
#include "interface/UiResources.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "party/NPCTable.h"
#include "party/Houses.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/ShopGoods.h"
#include "plat/random.h"
#include "plat/cp1251.h"
#include "party/HeldItem.h"

namespace {

constexpr int kCardDeckItem = 651;
constexpr uint16_t kWhite = 0xFFFF;
constexpr int kLabelX = kHouseColumnX, kLabelWidth = kHouseColumnWidth;

// Weapon classes 23-30 and armour classes 31-34 to the skill options they teach (0: none).
int weapon_class_option(int item_class) {
  switch (item_class) {
    case 23: return 37;  // sword
    case 24: return 38;  // dagger
    case 25: return 39;  // axe
    case 26: return 40;  // spear
    case 27: return 41;  // bow
    case 28: return 42;  // mace
    case 30: return 36;  // staff
    // Class 29 ends here too, so goods of that class add no skill to the list.
    default: return 0;
  }
}
int armour_class_option(int item_class) {
  switch (item_class) {
    case 31: return 45;  // leather
    case 32: return 46;  // chain
    case 33: return 47;  // plate
    case 34: return 44;  // shield
    default: return 0;
  }
}

// The position in the list becomes the button's row, and labels are matched to buttons by that
// order alone, so labels must be supplied in the same order as the ids.
void add_options(const std::vector<int>& options) {
  for (int row = 0; row < int(options.size()); ++row) add_house_option(row, options[row]);
  if (house_window) house_window->set_navigation(int(options.size()), 1, 0, 0);
  house_screen.option_count = int(options.size());
}

// The goods pictures of the chosen assortment; the weapon shop's goods get random heights.
void load_goods_pictures(int house, bool special) {
  // Empty slots and items without a picture name are skipped below and stay null; without this
  // reset they would keep the picture of the assortment shown before.
  std::fill(std::begin(house_screen.goods_textures), std::end(house_screen.goods_textures), nullptr);
  const Item* goods = shop_goods(house, special);
  if (!goods) return;
  const int count = shop_goods_count(houses[house - 1].type);
  for (int slot = 0; slot < count; ++slot) {
    if (goods[slot].is_empty()) continue;
    const char* name = item_table.picture_of(goods[slot].id);
    if (!name || !name[0]) continue;
    LODTexture* picture = &icons_archive.texture(icons_archive.load_texture(name, LODTextureArchive::kPalette16));
    house_screen.goods_textures[slot] = picture;
    if (house_screen.current_house_kind == HOUSE_WEAPON_SHOP && slot < 6) {
      // A picture 120 high leaves room 180, so its offset falls in 0-179. The lower bound of 1
      // keeps the modulo from dividing by zero or a negative number when a picture is 300 or
      // higher; its offset is then 0.
      const int room = std::max(1, 300 - picture->height);
      house_screen.goods_offsets[slot] = static_cast<int16_t>(plat::crt_rand() % room);
    }
  }
}

// Replaces the menu window with one that has a close button and a large click area but no option
// buttons. Storing the option as the dialog state moves it off 1, so later choices inside the
// sub-screen do not come through here again.
void open_option_subscreen(int option) {
  if (house_window) close_window(house_window);
  house_window = open_window(0, 0, 640, 345, WINDOW_PLAIN, 0);
  add_button(house_window, 526, 445, 75, 33, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0, "",
             {skin_texture(SKIN_CLOSE_BUTTON)});
  add_button(house_window, 8, 8, 450, 320, BUTTON_RECTANGLE, 0, ACTION_SHOP_CLICK, 0, 0, "");
  house_screen.house_dialog_state = option;
  const int kind = house_screen.current_house_kind;
  if (kind < 19) {
    // Of the kinds below 19, all but the weapon and armour shops share the last picture; higher
    // kinds keep the background they have.
    const char* name = kind == HOUSE_WEAPON_SHOP ? "WEPNTABL" : kind == HOUSE_ARMOUR_SHOP ? "ARMORY" : "MAGSHELF";
    house_screen.house_background =
        &icons_archive.texture(icons_archive.load_texture(name, LODTextureArchive::kPalette16));
  }
}

}  // namespace

std::vector<int> house_menu_options(int kind, int house) {
  switch (kind) {
    case HOUSE_WEAPON_SHOP: case HOUSE_ARMOUR_SHOP: case HOUSE_MAGIC_SHOP: case HOUSE_ALCHEMIST:
      return {HOUSE_OPTION_BUY_STANDARD, HOUSE_OPTION_BUY_SPECIAL, HOUSE_OPTION_EQUIPMENT, HOUSE_OPTION_LEARN_SKILLS};
    case HOUSE_FIRE_GUILD: case HOUSE_AIR_GUILD: case HOUSE_WATER_GUILD: case HOUSE_EARTH_GUILD:
      // The middle id follows the kind's distance from the fire guild: fire gives 48, the next
      // kind 49, up to 51 for earth. This relies on the four guild kinds being consecutive, as the
      // spirit, mind and body kinds must be for 52-54 below.
      return {HOUSE_OPTION_BUY_SPELLS, 36 + 12 + (kind - HOUSE_FIRE_GUILD), 72};
    case HOUSE_SPIRIT_GUILD: case HOUSE_MIND_GUILD: case HOUSE_BODY_GUILD:
      return {HOUSE_OPTION_BUY_SPELLS, 36 + 16 + (kind - HOUSE_SPIRIT_GUILD), 61};
    case HOUSE_LIGHT_GUILD: return {HOUSE_OPTION_BUY_SPELLS, 55};
    case HOUSE_DARK_GUILD: return {HOUSE_OPTION_BUY_SPELLS, 56};
    case HOUSE_ELEMENTAL_GUILD: return {HOUSE_OPTION_BUY_SPELLS, 48, 49, 50, 51};
    case HOUSE_SELF_GUILD: return {HOUSE_OPTION_BUY_SPELLS, 52, 53, 54};
    case HOUSE_TOWN_HALL:
      if (party.fine > 0) return {HOUSE_OPTION_BOUNTY, HOUSE_OPTION_PAY_FINE};
      return {HOUSE_OPTION_BOUNTY};
    case HOUSE_TAVERN:
      if (house >= 108 && house <= 120)
        return {HOUSE_OPTION_RENT_ROOM, HOUSE_OPTION_BUY_FOOD, HOUSE_OPTION_LEARN_SKILLS, HOUSE_OPTION_CARD_GAME};
      return {HOUSE_OPTION_RENT_ROOM, HOUSE_OPTION_BUY_FOOD, HOUSE_OPTION_LEARN_SKILLS};
    case HOUSE_BANK: return {HOUSE_OPTION_DEPOSIT, HOUSE_OPTION_WITHDRAW};
    case HOUSE_TEMPLE: return {HOUSE_OPTION_HEAL, HOUSE_OPTION_DONATE, HOUSE_OPTION_LEARN_SKILLS};
    case HOUSE_STABLES: case HOUSE_BOATS: return {105, 106, 107, 108};
    case HOUSE_TRAINING_GROUND: return {HOUSE_OPTION_TRAIN, HOUSE_OPTION_LEARN_SKILLS};
    default: return {};
  }
}

std::vector<int> shop_inventory_options(int kind) {
  if (kind == HOUSE_ALCHEMIST) return {HOUSE_OPTION_SELL, HOUSE_OPTION_IDENTIFY};
  if (is_shop_kind(kind)) return {HOUSE_OPTION_SELL, HOUSE_OPTION_IDENTIFY, HOUSE_OPTION_REPAIR};
  return {};
}

std::vector<int> learn_skill_options(int kind, int house) {
  std::vector<int> options;
  // Collects options from the standard store first and then the special one, dropping duplicates
  // and classes that teach nothing. Classes 23, 24, 23, 29 give 37 and 38. The list stops at five,
  // the number of labels build_learn_skill_options stores.
  auto add_classes_of = [&](int (*to_option)(int)) {
    for (bool special : {false, true}) {
      int classes[4];
      // A store whose classes are not delivered is skipped, because the array has no initial
      // values to fall back on.
      if (!shop_goods_classes(house, special, classes)) continue;
      for (int c : classes) {
        const int option = to_option(c);
        if (option && std::find(options.begin(), options.end(), option) == options.end() && options.size() < 5)
          options.push_back(option);
      }
    }
  };
  switch (kind) {
    case HOUSE_WEAPON_SHOP: add_classes_of(weapon_class_option); break;
    case HOUSE_ARMOUR_SHOP: add_classes_of(armour_class_option); break;
    case HOUSE_MAGIC_SHOP: options = {57, 59}; break;
    case HOUSE_ALCHEMIST: options = {71, 68}; break;
    case HOUSE_TAVERN: options = {70, 65, 62}; break;
    case HOUSE_TEMPLE: options = {67, 66, 58}; break;
    case HOUSE_TRAINING_GROUND: options = {69, 60}; break;
    default: break;
  }
  return options;
}

std::vector<int> card_game_options() {
  if (party_carries_item(kCardDeckItem))
    return {HOUSE_OPTION_CARD_RULES, HOUSE_OPTION_CARD_VICTORY, HOUSE_OPTION_CARD_PLAY};
  return {HOUSE_OPTION_CARD_RULES, HOUSE_OPTION_CARD_VICTORY};
}

// Rows start 30 pixels apart, row 0 at y 146 and row 3 at y 236. The rectangle is provisional:
// drawing the labels moves and resizes the button to fit its text.
void add_house_option(int row, int option) {
  add_button(house_window, 480, 146 + 30 * row, 140, 30, BUTTON_RECTANGLE, 0, ACTION_HOUSE_OPTION, option, 0, "");
}

void build_house_menu(int kind) { add_options(house_menu_options(kind, current_house())); }
void build_shop_inventory_options(int kind) { add_options(shop_inventory_options(kind)); }
void build_card_game_options(int) { add_options(card_game_options()); }

void build_learn_skill_options(int kind) {
  const std::vector<int> options = learn_skill_options(kind, current_house());
  add_options(options);
  // Rows past the end of the list are written as empty strings, so a shorter list leaves no labels
  // from an earlier one.
  for (int i = 0; i < 5; ++i)
    std::snprintf(house_screen.option_labels[i], sizeof house_screen.option_labels[i], "%s",
                  i < int(options.size()) ? learn_skill_label(options[i]) : "");
}

const char* learn_skill_label(int option) {
  const int skill = option - HOUSE_OPTION_LEARN_FIRST;
  // The range check comes before the table lookup: option 36 reads entry 0 and option 72 entry 36,
  // while anything outside gets the fallback text.
  const char* name = skill >= 0 && skill <= 36 ? skill_names[skill] : nullptr;
  return name && name[0] ? name : plat::cp1251<"Нет текста!">();
}

std::vector<int> house_label_tops(const std::vector<int>& heights, int area, int top, int gap_cap) {
  const int n = int(heights.size());
  std::vector<int> tops;
  if (n == 0) return tops;
  int total = 0;
  for (int h : heights) total += h;
  // Three labels of height 20 in 174 pixels from y 138 total 60, so the gap is 38 and the tops are
  // 119, 176 and 233. With a cap of 32 they become 122, 173 and 224. The early return for an empty
  // list keeps this division valid.
  int gap = (area - total) / n;
  if (gap_cap && gap > gap_cap) gap = gap_cap;
  int y = ((area - total) % n) / 2 - gap / 2 + top;
  for (int h : heights) {
    tops.push_back(y);
    y += h - 1 + gap;
  }
  return tops;
}

void place_house_option_button(UiButton* button, int y, int height) {
  button->x = kLabelX;
  button->width = kLabelWidth;
  // Right and bottom are the last pixels inside the rectangle, hence the - 1: x 483 with width 148
  // ends at 630.
  button->right = kLabelX + kLabelWidth - 1;
  button->y = y;
  button->height = height;
  button->bottom = y + height - 1;
}

void draw_house_option_labels(const std::vector<const char*>& labels, uint16_t highlight, int area, int top,
                              int gap_cap, int action) {
  if (!font_arrus || !house_window) return;
  const FontWindow column = FontWindow::of(kLabelX, 0, kLabelWidth, 480);
  std::vector<int> heights;
  // Heights are measured in the same column the labels are drawn in, so a label that wraps there
  // gets a button as tall as its text.
  for (const char* label : labels) heights.push_back(font_arrus->text_height(label, column, 0));
  const std::vector<int> tops = house_label_tops(heights, area, top, gap_cap);
  // The option buttons follow the close and video-area buttons (the portrait list's none).
  UiButton* button = house_window->first_button;
  while (button && button->click_action != action) button = button->next;
  for (size_t i = 0; i < labels.size(); ++i) {
    // Focus must be tested before the button pointer moves on, or the highlight would land on the
    // label above the focused one. If the buttons run out, the remaining labels are still drawn,
    // without highlight.
    const bool focused = house_window->nav_enabled && house_window->nav_count > 0 &&
                         button && house_window->button_at(house_window->nav_current) == button;
    if (button) {
      place_house_option_button(button, tops[i], heights[i]);
      button = button->next;
    }
    font_arrus->draw_centered(column, 0, tops[i], focused ? highlight : kWhite, labels[i], 3);
  }
}

void draw_learn_skill_labels(const std::vector<const char*>& labels, uint16_t highlight) {
  if (!font_arrus || !house_window) return;
  const FontWindow column = FontWindow::of(kLabelX, 0, kLabelWidth, 480);
  int n = 0, total = 0;
  for (const char* label : labels)
    if (label) ++n, total += font_arrus->text_height(label, column, 0);
  // Two labels of height 20 give a raw gap of 54, capped to 32, and tops at 168 and 219. With no
  // label to show, both values stay 0 and nothing is divided.
  const int gap = n ? std::min((149 - total) / n, 32) : 0;
  int y = n ? (149 - n * gap - total) / 2 - gap / 2 + 162 : 0;
  UiButton* button = house_window->first_button;
  while (button && button->click_action != ACTION_HOUSE_OPTION) button = button->next;
  for (const char* label : labels) {
    const bool focused = house_window->nav_enabled && house_window->nav_count > 0 && button &&
                         house_window->button_at(house_window->nav_current) == button;
    const int height = label ? font_arrus->text_height(label, column, 0) : 0;
    // A null label still uses up its button, so the later labels stay paired with their own
    // options. Its empty rectangle leaves nothing to click, and y does not advance, so no hole
    // appears in the column.
    if (button) {
      button->x = label ? kLabelX : 0;
      button->y = label ? y : 0;
      button->width = label ? kLabelWidth : 0;
      button->height = height;
      button->right = label ? kLabelX + kLabelWidth - 1 : 0;
      button->bottom = label ? y + height - 1 : 0;
      button = button->next;
    }
    if (!label) continue;
    font_arrus->draw_centered(column, 0, y, focused ? highlight : kWhite, label, 3);
    y += height - 1 + gap;
  }
}

// The order matters: the refusal check runs while the old window is still open, so a refused
// option changes neither window nor dialog state. Only then does the sub-screen replace the menu
// and the service begin.
void handle_house_option(int option) {
  if (!house_window || house_window->nav_count == 0) return;
  // The buffer holds the slot numbers stamped for pointer lookups; clearing it keeps the last
  // screen's goods from being found under the pointer.
  screen.ClearZBuffer();
  const int house = current_house();
  const int kind = house_screen.current_house_kind;
  if (service_option_refused(option)) return;
  if (house_screen.house_dialog_state == 1) {
    open_option_subscreen(option);
  }
  begin_service_option(option);
  if (kind == HOUSE_TOWN_HALL) {
    if (option == HOUSE_OPTION_BOUNTY) show_town_hall_bounty(house, false);
    if (option == HOUSE_OPTION_PAY_FINE) start_fine_entry();
    return;
  }
  // Banks, guilds, stables and boats finish in their panels.
  if (!is_shop_kind(kind) && kind != HOUSE_TAVERN && kind != HOUSE_TEMPLE && kind != HOUSE_TRAINING_GROUND) return;
  switch (option) {
    case HOUSE_OPTION_BUY_STANDARD:
    case HOUSE_OPTION_BUY_SPECIAL:
      // Restocking comes first because the pictures are read from the goods records, which it can
      // replace.
      restock_shop_if_due(house);
      load_goods_pictures(house, option == HOUSE_OPTION_BUY_SPECIAL);
      break;
    case HOUSE_OPTION_SELL:
    case HOUSE_OPTION_IDENTIFY:
    case HOUSE_OPTION_REPAIR:
      // Needed when the choice comes from the equipment sub-list: the state is then no longer 1,
      // so open_option_subscreen has not stored it.
      house_screen.house_dialog_state = option;
      put_held_item_away();
      break;
    case HOUSE_OPTION_EQUIPMENT:
      // The builder appends its buttons to house_window, so the window has to be reopened before
      // the new list is built.
      reopen_house_subwindow();
      build_shop_inventory_options(kind);
      break;
    case HOUSE_OPTION_LEARN_SKILLS:
      reopen_house_subwindow();
      build_learn_skill_options(kind);
      break;
    case HOUSE_OPTION_CARD_GAME:
      reopen_house_subwindow();
      build_card_game_options(kind);
      break;
    case HOUSE_OPTION_CARD_RULES:
    case HOUSE_OPTION_CARD_VICTORY:
      house_screen.house_dialog_state = option;
      break;
    case HOUSE_OPTION_CARD_PLAY:
      // The game is not started here but queued as an action, to run when the queue is processed.
      ui_action_queue.push(ACTION_PLAY_CARD_GAME, 0, 0);
      house_screen.house_dialog_state = option;
      break;
    default:
      // Option 37 teaches skill 1. Options outside the skill range that have no case above need
      // nothing more here.
      if (option >= HOUSE_OPTION_LEARN_FIRST && option <= HOUSE_OPTION_LEARN_LAST)
        learn_house_skill(option - HOUSE_OPTION_LEARN_FIRST);
      break;
  }
}
