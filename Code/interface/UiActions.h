// Every UI action id: the numbers that buttons, keys, clicks, event scripts, spells and house
// screens post into the UI action queue (UiActionQueue.h) and that the dispatchers carry out.
// Ids 5..425 are dispatched; anything outside that range is dropped.
//
// Parameters that name a thing carry its number, never an address: an NPC as its NPC id (the
// lookup of NPC ids), a character as its slot, a spell as its spell id, a save slot as its index.
#pragma once
#include <cstdint>

enum UiActionId : int32_t {
  ACTION_FIRST_DISPATCHED = 5,
  ACTION_LAST_DISPATCHED = 425,

  // Game view, party and combat.
  ACTION_EXIT_LOOP = 5,              // loop request 1 (also: leave party creation)
  ACTION_VIEW_CLICK = 10,            // the main screen's 3D-view button
  ACTION_CHEST_CLICK = 12,
  ACTION_VIEW_CLICK_NOW = 14,        // cut, then the view click
  ACTION_TARGETING_CURSOR = 17,      // front end
  ACTION_ATTACK = 23,
  ACTION_CAST_QUICK_SPELL = 25,
  ACTION_LOOT_OR_STEAL = 27,         // param1: actor index
  ACTION_PLAY_CARD_GAME = 29,
  ACTION_SELECT_CHARACTER = 110,     // param1: 1-4
  ACTION_INVENTORY_CLICK = 120,
  ACTION_PAPER_DOLL_CLICK = 133,
  ACTION_TALK_HIRELING_1 = 134,
  ACTION_TALK_HIRELING_2 = 135,
  ACTION_TALK_TO_ACTOR = 161,        // param1: actor index
  ACTION_NEXT_CHARACTER = 176,
  ACTION_SCROLL_HIRELINGS = 188,     // param1: 0 left, 1 right
  ACTION_MINIMAP_ZOOM_IN = 367,
  ACTION_MINIMAP_ZOOM_OUT = 368,
  ACTION_INTERACT = 404,

  // Status-line hints (hover actions).
  ACTION_HINT_QUICK_SPELL_BUTTON = 78,
  ACTION_HINT_SPELL_BUTTON = 79,     // param1: spell slot 0-10
  ACTION_HINT_CLOCK = 92,
  ACTION_HINT_BARS = 93,             // param1: 1-4
  ACTION_HINT_PORTRAIT = 94,         // param1: 1-4
  ACTION_HINT_FOOD = 100,
  ACTION_HINT_GOLD = 101,
  ACTION_HINT_BEACON_SLOT = 180,     // param1: slot 0-4
  ACTION_HINT_TOWN_PORTAL = 182,     // param1: town 0-5

  // Spellbook, spells and targeting.
  ACTION_SPELLBOOK_NEXT_SCHOOL = 51,
  ACTION_TARGET_CHARACTER = 69,      // param1: 0-3
  ACTION_TARGET_ACTOR = 70,
  ACTION_SPELLBOOK_SPELL = 86,       // param1: spell slot
  ACTION_SPELLBOOK_SCHOOL = 87,      // param1: school 0-8
  ACTION_SET_QUICK_SPELL = 88,
  ACTION_OPEN_SPELLBOOK = 105,
  ACTION_TARGET_ACTOR_2 = 140,
  ACTION_TARGET_CHARACTER_2 = 141,   // param1: 0-3
  ACTION_CAST_SPELL = 142,           // param1: spell id, param2: caster index
  ACTION_TARGET_HIRELING = 143,      // param1: 4-5
  ACTION_CAST_SCROLL = 146,          // param1: spell id, param2: caster index
  ACTION_OPEN_BEACON_BOOK = 177,
  ACTION_BEACON_MODE = 178,          // param1: 0 set, 1 recall
  ACTION_BEACON_SLOT = 179,          // param1: slot 0-4
  ACTION_BOOK_CLOSE_DRAWN = 181,     // 113 with the feedback already drawn
  ACTION_TOWN_PORTAL_DESTINATION = 183,  // param1: 0-5
  ACTION_TARGET_OBJECT = 190,

  // Screens and books.
  ACTION_BOOK_BUTTON = 71,           // param1: 0-7, 10, 11
  ACTION_TOGGLE_DETAIL = 85,
  ACTION_OPEN_REST = 104,
  ACTION_OPEN_QUICK_REFERENCE = 106,
  ACTION_GAME_MENU_BUTTON = 107,
  ACTION_PANEL_SKILLS = 114,
  ACTION_PANEL_STATISTICS = 115,
  ACTION_PANEL_INVENTORY = 116,
  ACTION_PANEL_AWARDS = 117,
  ACTION_RAISE_SKILL = 121,          // param1: skill
  ACTION_CHARACTER_SCREEN_CLOSE = 168,
  ACTION_SKILLS_PREVIOUS = 169,
  ACTION_SKILLS_NEXT = 170,
  ACTION_BOOK_PAGE_DIRECTION = 192,
  ACTION_OPEN_TOWN_PORTAL_BOOK = 195,  // param1: the caster NPC's id
  ACTION_OPEN_QUEST_BOOK = 200,
  ACTION_OPEN_AUTONOTES = 201,
  ACTION_OPEN_MAP_BOOK = 202,
  ACTION_OPEN_CALENDAR = 203,
  ACTION_OPEN_HISTORY = 224,

  // Rest screen.
  ACTION_REST_WAIT_5_MINUTES = 95,
  ACTION_REST_WAIT_1_HOUR = 96,
  ACTION_REST_HEAL = 97,
  ACTION_REST_UNTIL_DAWN = 109,
  ACTION_REST_STOP = 167,
  ACTION_INN_REST = 409,

  // Houses and conversation.
  ACTION_SHOP_CLICK = 81,
  ACTION_MAP_EXIT_GO = 90,
  ACTION_MAP_EXIT_STAY = 91,
  ACTION_STREET_NPC_TOPIC = 136,
  ACTION_HOUSE_NPC_TOPIC = 175,
  ACTION_LEAVE_HOUSE_TO_MAP = 191,
  ACTION_HOUSE_OPTION = 405,
  ACTION_SELECT_HOUSE_PERSON = 410,  // param1: resident index
  ACTION_MAP_EXIT_VIDEO_GO = 411,
  ACTION_MAP_EXIT_VIDEO_CANCEL = 412,

  // Save and load.
  ACTION_LOAD_SLOT = 82,
  ACTION_SAVE_SLOT = 83,
  ACTION_SAVE_LIST_UP = 162,
  ACTION_SAVE_LIST_DOWN = 163,
  ACTION_SAVE_LOAD_BUTTON = 164,
  ACTION_SAVE_SLOT_ROW = 165,        // param1: row
  ACTION_SAVE_LOAD_CANCEL = 166,
  ACTION_MENU_LOAD = 125,
  ACTION_MENU_SAVE = 126,

  // Game menu and options.
  ACTION_ESCAPE = 113,               // Escape and close; param1 1: feedback drawn / conversation
  ACTION_MENU_RESUME = 123,
  ACTION_MENU_NEW_GAME = 124,
  ACTION_MENU_OPTIONS = 127,
  ACTION_MENU_QUIT = 132,
  ACTION_SOUND_VOLUME = 111,
  ACTION_MUSIC_VOLUME = 112,
  ACTION_VOICE_VOLUME = 186,
  ACTION_TURN_SPEED = 184,
  ACTION_WALK_SOUNDS = 185,
  ACTION_SHOW_DAMAGE = 187,
  ACTION_ALWAYS_RUN = 225,
  ACTION_FLIP_ON_EXIT = 226,
  ACTION_KEY_BINDINGS = 415,
  ACTION_KEY_BINDINGS_PAGE_1 = 416,
  ACTION_KEY_BINDINGS_PAGE_2 = 417,
  ACTION_KEY_BINDINGS_DEFAULTS = 418,
  ACTION_KEY_BINDINGS_ROW = 419,
  ACTION_VIDEO_OPTIONS = 421,
  ACTION_BLOOD_SPLATS = 422,
  ACTION_COLORED_LIGHTS = 423,
  ACTION_TINTING = 424,
  ACTION_GAMMA = 425,

  // End of game.
  ACTION_END_GAME_MOVE = 196,
  ACTION_END_GAME_MESSAGE = 197,

  // Front end (title menu and party creation).
  ACTION_TITLE_NEW_GAME = 54,
  ACTION_TITLE_LOAD = 55,
  ACTION_TITLE_CREDITS = 56,
  ACTION_TITLE_EXIT = 57,
  ACTION_TYPE_NAME = 60,
  ACTION_RAISE_STATISTIC = 62,
  ACTION_LOWER_STATISTIC = 63,
  ACTION_CHOOSE_SKILL = 64,
  ACTION_CHOOSE_CLASS = 65,
  ACTION_FINISH_PARTY = 66,
  ACTION_CLEAR_PARTY = 67,
  ACTION_CLASS_SKILL_1 = 72,         // posted, never handled
  ACTION_CLASS_SKILL_2 = 73,         // posted, never handled
  ACTION_DROP_THIRD_SKILL = 74,
  ACTION_DROP_FOURTH_SKILL = 75,
  ACTION_CHOOSE_CHARACTER = 118,
  ACTION_PANEL_HOVER = 122,          // posted, never handled
  ACTION_PREVIOUS_VOICE = 144,
  ACTION_NEXT_VOICE = 145,
  ACTION_PREVIOUS_PORTRAIT = 171,
  ACTION_NEXT_PORTRAIT = 172,
};

constexpr bool is_dispatched_action(int32_t id) {
  return id >= ACTION_FIRST_DISPATCHED && id <= ACTION_LAST_DISPATCHED;
}
