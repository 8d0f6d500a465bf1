// The house option lists: the services a proprietor offers (`HouseOption`, the parameter of UI
// action 405 and, while its sub-screen is open, the house dialog state), the menu of each house
// kind and the sub-lists behind some options, the option buttons and the layout of their labels,
// and what choosing an option does before the service's panel takes over.
//
// Owned by the interface (the house screens). Main thread only.
#pragma once
#include <cstdint>
#include <vector>

struct UiButton;

enum HouseOption : int32_t {
  HOUSE_OPTION_BUY_STANDARD = 2,
  HOUSE_OPTION_SELL = 3,
  HOUSE_OPTION_IDENTIFY = 4,
  HOUSE_OPTION_REPAIR = 5,
  HOUSE_OPTION_DEPOSIT = 7,
  HOUSE_OPTION_WITHDRAW = 8,
  HOUSE_OPTION_HEAL = 10,
  HOUSE_OPTION_DONATE = 11,
  HOUSE_OPTION_RENT_ROOM = 15,
  HOUSE_OPTION_BUY_FOOD = 16,
  HOUSE_OPTION_TRAIN = 17,
  HOUSE_OPTION_BUY_SPELLS = 18,
  HOUSE_OPTION_LEARN_FIRST = 36,  // learn skill option - 36
  HOUSE_OPTION_LEARN_LAST = 72,
  HOUSE_OPTION_EQUIPMENT = 94,
  HOUSE_OPTION_BUY_SPECIAL = 95,
  HOUSE_OPTION_LEARN_SKILLS = 96,
  HOUSE_OPTION_BOUNTY = 99,
  HOUSE_OPTION_PAY_FINE = 100,
  HOUSE_OPTION_CARD_GAME = 101,
  HOUSE_OPTION_CARD_RULES = 102,
  HOUSE_OPTION_CARD_VICTORY = 103,
  HOUSE_OPTION_CARD_PLAY = 104,
  HOUSE_OPTION_ROUTE_FIRST = 105,  // route slot option - 105
  HOUSE_OPTION_ROUTE_LAST = 108,
};

// The lists as option ids in button order. The menu of a kind (the house id decides the
// tavern's card game; the party's fine the town hall's pay option); the equipment sub-list; the
// learn-skill sub-list (at most five); the card-game sub-list (104 while the party carries the
// card deck).
std::vector<int> house_menu_options(int kind, int house);
std::vector<int> shop_inventory_options(int kind);
std::vector<int> learn_skill_options(int kind, int house);
std::vector<int> card_game_options();

// A button on `house_window` at (480, 146 + 30 x row), 140 x 30, posting 405 with the option.
void add_house_option(int row, int option);
// Each adds its list's buttons, turns keyboard navigation on over them and stores their number
// as the option count; the learn-skill list also stores the labels.
void build_house_menu(int kind);
void build_shop_inventory_options(int kind);
void build_learn_skill_options(int kind);
void build_card_game_options(int kind);

// The label of a learn-skill option: the skill's name, "Нет текста!" without one.
const char* learn_skill_label(int option);

// Label tops of the option lists: n labels of the given heights in an area of `area` pixels from
// y `top`; the gap (area - total) / n, capped at `gap_cap` when that is not 0. The first top is
// ((area - total) mod n) / 2 - gap / 2 + top, each next one the previous + its height - 1 + gap.
std::vector<int> house_label_tops(const std::vector<int>& heights, int area, int top, int gap_cap);
// The panel column the option labels stand in: from x 483, 148 pixels wide.
constexpr int kHouseColumnX = 483, kHouseColumnWidth = 148;
// Lays a button over a label of `height` pixels at y in the panel column.
void place_house_option_button(UiButton* button, int y, int height);
// Lays the current option buttons (those posting `action`: 405, or 175 for a resident's topics)
// over their labels (arrus) in the panel column from x 483 and draws the labels, the focused one
// in `highlight`, the others white.
void draw_house_option_labels(const std::vector<const char*>& labels, uint16_t highlight, int area = 174,
                              int top = 138, int gap_cap = 0, int action = 405);

// The learn-skill screen's labels: one per option button in order, null for an option the member
// cannot take (its button gets an empty rectangle and no label). The n shown labels of total
// height T lie in 149 pixels from y 162: gap g = (149 - T) / n, at most 32, first top
// (149 - n g - T) / 2 - g / 2 + 162.
void draw_learn_skill_labels(const std::vector<const char*>& labels, uint16_t highlight);

// UI action 405: only while the option window's navigation is on (the active member can act).
void handle_house_option(int option);
