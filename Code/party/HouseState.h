// The state of a visit to a house and of a conversation with a person met outside: which house and
// picture row, the people in it with their portraits, the chosen portrait, the exit, and the house
// screen's per-visit fields (the open menu level, the offer on show, the conversation text).
//
// `house_state` (the visit) is written by entering a house and collecting its residents
// (party/HouseEntry.h) and by the conversation window (interface/NpcDialogue.h); the house
// screens read and change it. `house_screen` (the screen) is the house screens' own (their menus,
// goods, offers); entering a house clears it and sets its kind. Both live here, in the party
// layer, because the dialogue placeholders read who is talking (the in-a-house flag, the chosen
// resident, the NPC in conversation). Main thread only.
#pragma once
#include <cstdint>

struct LODTexture;
struct NPCRecord;
struct UiButton;

// The kinds of house screen (a HouseMovie row's kind; the same numbers as the houses table's type
// codes where those exist).
enum HouseKind : int32_t {
  HOUSE_NONE = 0,
  HOUSE_WEAPON_SHOP = 1,
  HOUSE_ARMOUR_SHOP = 2,
  HOUSE_MAGIC_SHOP = 3,
  HOUSE_ALCHEMIST = 4,
  HOUSE_FIRE_GUILD = 5,  // 5-13: fire, air, water, earth, spirit, mind, body, light, dark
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

// The house a throne room sends a party with an unpaid fine to.
constexpr int kJailHouse = 187;

struct HouseState {
  static constexpr int kMaxPortraits = 6;   // owner and residents, the exit icon included
  static constexpr int kLabelSize = 100;

  int32_t house = 0;                 // the house id being visited (1-525), 0 outside
  int32_t picture = 0;               // its HouseMovie row (movie, kind, voice set)
  int32_t owner_portrait = 0;        // the proprietor's portrait number; 0 no proprietor
  int32_t topic_state = 0;           // the chosen topic + 1 or a special topic state; in a
                                     // conversation outside, the dialog sub-state (0 greeting,
                                     // 13 join, 19-24 topics A-F, 77 hiring details, 89-92 arena)
  int32_t street_npc = 0;            // the NPC id whose conversation is open (0 none)
  int32_t conversation_actor = -1;   // the actor that was talked to; -1 a temporary one
  char portrait_labels[kMaxPortraits][kLabelSize] = {};
  NPCRecord* residents[kMaxPortraits + 1] = {};      // 1-6 used, 0 stays empty
  int32_t resident_count = 0;                        // residents listed (not the owner, not the exit)
  int32_t selected_portrait = 0;                     // 1-based; 0 while the portrait list shows
  UiButton* portrait_buttons[kMaxPortraits] = {};
  LODTexture* resident_portraits[kMaxPortraits + 1] = {};  // screen order: owner, residents, exit
  int32_t portrait_count = 0;                        // at most kMaxPortraits
  LODTexture* dialogue_background = nullptr;         // behind a conversation's text box
  LODTexture* panel_background = nullptr;            // "evt02" with the skin's suffix
  int32_t exit_icon = 0;             // the exit's transition icon; 0 none (or its quest bit unset)
  int32_t exit_map = 0;              // the map_stats row the exit leads to; 0 none
  bool in_house = false;             // set when a house was entered, cleared when it is left
};
extern HouseState house_state;

// The house screens' per-visit fields.
struct HouseScreen {
  int32_t visit_trainings[4] = {};       // level trainings per member this visit
  int16_t goods_offsets[6] = {};         // vertical offsets of the weapon shop's goods
  LODTexture* house_background = nullptr;
  LODTexture* goods_textures[12] = {};
  int32_t current_house_kind = HOUSE_NONE;
  int32_t house_dialog_state = 0;        // 0 entry, 1 a person's menu, an option id, -1 a topic window
  int16_t bounty_monster = 0;
  const char* bounty_text = nullptr;
  int32_t pending_offer_valid = 0;       // the lost item's id for the lost-items topic
  int32_t pending_skill = 0;             // or the award bit of a join offer
  int32_t pending_mastery = 0;           // 2 expert, 3 master, 4 grand master
  int32_t pending_fee = 0;               // the arena's prize too
  int32_t topic_slot = 0;                // which event topic (19-24) asked for a join offer
  char option_labels[5][100] = {};
  int32_t option_count = 0;
  int32_t traded_this_visit = 0;
  const char* topic_text = nullptr;      // the conversation box's text, null none
  uint8_t more_info_shown = 0;           // join text against the profession's benefit text
  uint8_t donations_this_visit[4] = {};
};
extern HouseScreen house_screen;
