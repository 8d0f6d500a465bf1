// The interface's current mode (`ui_state`): which screen is up over the game. Kept below the
// interface so the simulation can ask whether, say, the party is resting on the rest screen
// without reaching up into the interface. Main thread only.
#pragma once
#include <cstdint>

// Interface modes (`ui_state`).
enum UiState : int32_t {
  UI_GAME = 0,
  UI_GAME_MENU = 1,
  UI_OPTIONS = 2,
  UI_BOOK = 3,
  UI_CONVERSATION = 4,
  UI_REST = 5,
  UI_CHARACTER = 7,
  UI_SPELLBOOK = 8,
  UI_CREDITS = 9,
  UI_CHEST = 10,
  UI_SAVE = 11,
  UI_LOAD = 12,
  UI_HOUSE = 13,
  UI_HOUSE_SUBSCREEN = 14,
  UI_CHEST_INVENTORY = 15,
  UI_TITLE = 16,
  UI_MAP_EXIT = 17,
  UI_MAP_EXIT_VIDEO = 18,
  UI_EVENT_QUESTION = 19,
  UI_PARTY_CREATION = 21,
  UI_MESSAGE_BOX = 22,
  UI_ITEM_TARGETING = 23,
  UI_KEY_BINDINGS = 26,
  UI_VIDEO_OPTIONS = 28,
  UI_CHARACTER_STATS = 100,
  UI_CHARACTER_SKILLS = 101,
  UI_CHARACTER_AWARDS = 102,
  UI_CHARACTER_INVENTORY = 103,
  UI_QUICK_REFERENCE = 104,
};

extern int32_t ui_state;  // UiState; 16 at start
