// The house screen: while the party is inside a building the right panel shows its name and the
// people in it, then the chosen person's menu, goods or conversation; the house movie runs in the
// view. This holds the screen state `house_screen`, its two windows (`dialogue_window`, the whole
// house window opened on entry with the house id as its parameter, and `house_window`, the option
// window on top that every sub-screen replaces), the way back out of the dialog levels, the
// owner's farewell, and what every service panel shares: the line shown when the active member
// cannot act, the text of the time until a later visit, the bottom instruction bar, and the
// passing of time with a full rest.
//
// Owned by the interface. Entering (opening hours, bans, residents, greeting) is the house entry's
// (interface/HouseEntry.h); the option lists are HouseOptions.h, the shops ShopScreens.h.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

struct LODTexture;
struct UiWindow;

// The kind of a house screen (the kind byte of the house's picture row; the house "Type" codes).
enum HouseKind : int32_t {
  HOUSE_NONE = 0,
  HOUSE_WEAPON_SHOP = 1,
  HOUSE_ARMOUR_SHOP = 2,
  HOUSE_MAGIC_SHOP = 3,
  HOUSE_ALCHEMIST = 4,
  HOUSE_FIRE_GUILD = 5,
  HOUSE_AIR_GUILD = 6,
  HOUSE_WATER_GUILD = 7,
  HOUSE_EARTH_GUILD = 8,
  HOUSE_SPIRIT_GUILD = 9,
  HOUSE_MIND_GUILD = 10,
  HOUSE_BODY_GUILD = 11,
  HOUSE_LIGHT_GUILD = 12,
  HOUSE_DARK_GUILD = 13,
  HOUSE_ELEMENTAL_GUILD = 14,
  HOUSE_SELF_GUILD = 15,
  HOUSE_MIRROR_GUILD = 16,
  HOUSE_TOWN_HALL = 17,
  HOUSE_MERCENARY_GUILD = 18,
  HOUSE_THRONE_ROOM = 20,
  HOUSE_TAVERN = 21,
  HOUSE_BANK = 22,
  HOUSE_TEMPLE = 23,
  HOUSE_DUNGEON_ENTRANCE = 25,
  HOUSE_STABLES = 27,
  HOUSE_BOATS = 28,
  HOUSE_HOME = 29,
  HOUSE_TRAINING_GROUND = 30,
  HOUSE_JAIL = 31,
};
constexpr bool is_shop_kind(int kind) { return kind >= HOUSE_WEAPON_SHOP && kind <= HOUSE_ALCHEMIST; }

// The screen state of the visit.
struct HouseScreen {
  int32_t visit_trainings[4] = {};       // level trainings per member this visit
  int16_t goods_offsets[6] = {};         // random vertical offsets of the weapon shop's goods
  LODTexture* house_background = nullptr;  // goods, spell or skill screen background
  LODTexture* goods_textures[12] = {};   // the pictures of the goods on display
  int32_t current_house_kind = HOUSE_NONE;
  // 0 on entry; 1 the owner's menu or a resident's topics; an option id while that sub-screen is
  // open; -1 while a resident's topic sub-window is open.
  int32_t house_dialog_state = 0;
  int16_t bounty_monster = 0;
  const char* bounty_text = nullptr;
  int32_t pending_offer_valid = 0;
  int32_t pending_skill = 0;
  int32_t pending_mastery = 0;
  int32_t pending_fee = 0;
  int32_t topic_slot = 0;
  std::string option_labels[5];          // labels of the option buttons, in button order
  int32_t option_count = 0;
  int32_t traded_this_visit = 0;         // a purchase, sale, identification, repair or lesson
  const char* topic_text = nullptr;      // the conversation box's text, null when none
  uint8_t more_info_shown = 0;
  uint8_t donations_this_visit[4] = {};
};
extern HouseScreen house_screen;
// The whole house window (kind 25; param: the house id) and the option window on top of it.
extern UiWindow* dialogue_window;
extern UiWindow* house_window;

// The house id of the open house window, 0 when none is open.
int current_house();
// Clears the per-visit fields (trainings, donations, the trade mark, the topic text, the dialog
// state); the house entry calls it.
void reset_house_screen_visit();


// The text of the time until a later visit: "Зайдите через " and the days, hours, minutes
// (without days) and seconds (without hours) that are not 0, each "%d %s ".
std::string time_until_text(int64_t span_ticks);
// Draws time_until_text in (255, 255, 155), centred in the panel 148..482.
void draw_time_until(int64_t span_ticks);

// Lets `minutes` pass with a full rest: game time, the hired NPCs' day marks, the calendar, the
// party's rest, every member's recovery and day word, the portraits.
void advance_time_with_rest(int64_t minutes);

// Whether the active member can act: sets the option window's navigation back to the option
// count and returns true; else turns navigation off, draws "%s не в состоянии %s" and returns
// false.
bool check_active_player_can_act();

// The bottom bar picture at (0, 352) with the text centred within 450 pixels from x 11.
void draw_house_bottom_line(const char* text, uint16_t colour);

// Replaces `house_window` by a 640 x 345 window with the close button and the video-area button;
// returns the video-area button.
struct UiButton;
UiButton* reopen_house_subwindow();
