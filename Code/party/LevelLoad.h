// The two archives of a game's maps and the level loads: `games_archive` ("data\games.lod", the
// maps as shipped: level files and their initial states) and `save_archive` ("data\new.lod", the
// working archive of the running game, one saved state per visited map); `start_new_game` builds
// a fresh working archive from the shipped one; the game loop's level load calls
// `load_indoor_level` or `load_outdoor_level` by the map's extension, then
// `prepare_level_actors`. The level readers (world/IndoorLevel.h, world/OutdoorMap.h) read the
// level files and states from the two archives.
//
// Owned by the party layer (it reads the world, the party and the creatures). Main thread only.
#pragma once
#include <cstdint>

#include "engine/data/LODFile.h"

// The archive of maps as shipped and the working archive; closed (and their indexes freed) at
// exit.
extern LODFile games_archive;
extern LODFile save_archive;

// A reaction of one party member due some time after a level load: the portrait drawing counts
// the countdown (game ticks) down and plays the reaction. A level entered fresh sets it (reaction
// 46 after 256 ticks, a member able to act chosen at random); every indoor load clears the
// countdown first.
struct PendingPartyReaction {
  int64_t countdown = 0;  // 0: nothing pending
  int16_t reaction = 0;
  int16_t member = 0;     // 1-4
};
extern PendingPartyReaction pending_party_reaction;

// Loading-screen steps of the two level loads (the level files' reads step it too).
constexpr int kIndoorLoadSteps = 32;
constexpr int kOutdoorLoadSteps = 27;

// Gives games_archive an index of 300 entries and opens "data\games.lod" read-only (false when it
// cannot be opened); then gives save_archive an index of 300 entries and a 100,000-byte copy
// buffer. Called once at start-up; a second call only opens what is not open.
bool open_games_archive();
// Closes both archives and frees their indexes and buffers (the program's end).
void free_archive_buffers();

// Builds the working archive of a new game: a fresh "data\new.lod" holding every level state
// (".dlv", ".ddm") of the games archive and the header of a game starting in "out01.odm"; puts
// the party at the new game's start and saves the game (the autosave). False when the new
// archive cannot be created or opened.
bool start_new_game();

// Loads the indoor level named by current_map_name (a failure ends the program with the level
// reader's message). With `from_saved_game` the party keeps its position, else it goes to the
// pending start point.
void load_indoor_level(bool from_saved_game);
// The same for an outdoor map; `keep_span_buffers` is handed to the outdoor map's entry.
void load_outdoor_level(bool from_saved_game, int keep_span_buffers);
// The common second stage after either loader: the chests' items, street NPCs, monster sounds,
// the developer switches, the event-trigger decorations, the view and the sprite marks.
void prepare_level_actors();
