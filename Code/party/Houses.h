// The buildings table `houses` of "2dEvents.txt": the building or place behind each house id
// 1-525 (shops, guilds, temples, taverns, banks, stables, boats, training grounds, town halls,
// jails, homes, throne rooms, dungeon entrances), its screen, owner, opening hours and exit.
//
// Owned by the event files. Loaded at start-up among the game text tables (ItemTable::load); read
// by the event commands and the house screens by house id. Main thread only.
#pragma once
#include <cstdint>

#include "party/TextTable.h"

struct House {
  uint16_t type = 0;            // from the first three letters of the "Type" cell
  uint16_t picture = 0;         // row of the house movie table (movie, portrait, screen kind)
  const char* name = nullptr;
  const char* owner_name = nullptr;
  const char* text = nullptr;
  const char* owner_title = nullptr;
  uint16_t owner_picture = 0;
  uint16_t state = 0;
  uint16_t rep = 0;
  uint16_t per = 0;
  uint16_t c = 0;
  uint16_t unused_1 = 0;
  float val = 0.0f;             // price factor of the services
  float a = 0.0f;               // second factor
  uint16_t open_hour = 0;
  uint16_t close_hour = 0;
  uint16_t exit_picture = 0;    // the exit icon of the transition icon list, 0 none
  uint16_t exit_map = 0;
  uint16_t exit_quest_bit = 0;  // when positive, the exit is offered only while this bit is set
  uint16_t unused_2 = 0;
};

constexpr int kHouseCount = 525;
// houses[id - 1] is house id (1-525).
extern House houses[kHouseCount];

// The building type code of a "Type" cell (0 for an unknown one).
int house_type_of(const char* cell);

// The built-in house picture table: a house's `picture` selects its row (the movie shown inside the
// house screen and the map-change dialog, the owner's portrait, the house screen's kind, the
// owner's voice set). Rows 1-8 are the demo game's (the shops, the tavern, the bank, the temple,
// the stables); rows 9-195 follow in runs of one kind (HouseKind, party/HouseState.h): shops
// 9-28, the nine guilds 29-64, town halls 65-70, taverns 71-82, banks 83-88, temples 89-100,
// stables 101-108, boats 109-116, training grounds 117-124, throne rooms 125-130, jails 131-132,
// dungeon entrances 133-160 and homes 161-195 (these two without a proprietor). A row without a
// movie name shows none.
struct HouseMovie {
  const char* movie = nullptr;  // "%s.smk" in the movie archives; null none
  int32_t number = 0;
  int32_t owner_portrait = 0;   // 0: no owner portrait
  uint8_t kind = 0;             // the house screen's kind
  uint8_t sound_set = 0;        // the owner's voice lines; 0: silent
  uint8_t spare[2] = {};
};
constexpr int kHouseMovieRows = 196;
extern const HouseMovie* const house_movies;  // kHouseMovieRows rows
// The picture row of house id 1-525 (null for other ids and for a picture outside the table).
const HouseMovie* house_movie_of(int house);
// The sound id of a voice line of the house's owner: 30000 + 100 x its voice set + line; 0 when
// the house has none (no row, or voice set 0).
int32_t house_sound_id(int house, int line);
// Plays the owner's voice line (house_sound_id); returns the sound id played, 0 when silent.
int32_t play_house_sound(int house, int line);

// Reads "2dEvents.txt"; a second load frees the earlier buffer first. An empty cell, and a cell a
// short line lacks, leaves its field as it was.
void load_houses();
void load_houses(TableText text);
// Frees the kept buffer and clears the texts pointing into it.
void release_houses();
