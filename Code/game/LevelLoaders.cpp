/*
 * Forwards level loading to the party module's loaders; opening the shipped maps also fills the
 * outdoor hook if it is empty.
 */
#include "game/LevelLoaders.h"

#include "game/GameHooks.h"
#include "party/LevelLoad.h"

void open_shipped_maps() {
  open_games_archive();
  if (!game_hooks.load_outdoor_level) game_hooks.load_outdoor_level = load_outdoor;
}

void load_indoor(bool from_saved_game) { load_indoor_level(from_saved_game); }

void load_outdoor(bool from_saved_game, int keep_span_buffers) { load_outdoor_level(from_saved_game, keep_span_buffers); }
