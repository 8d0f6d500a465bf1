/*
 * Fills the game loop's hooks with functions that open the shipped map archive, load an indoor
 * level and stand in for party creation. register_level_loaders has to run before the loop calls
 * those hooks. An indoor load copies the current map name, hands it to the level with the current
 * day, and stops the game on any failure. On success it updates the map flags and moves the party
 * if it stands in no sector.
 */
#include "world/LevelLoaders.h"

#include <cstdio>
#include <cstring>

#include "engine/Errors.h"
#include "engine/GameHooks.h"
#include "engine/GameLoop.h"
#include "engine/LODFile.h"
#include "engine/Shell.h"
#include "party/Party.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace {

LODFile& shipped_maps() {
  static LODFile archive;
  return archive;
}

void open_shipped_maps() {
  LODFile& archive = shipped_maps();
  // The buffers are allocated once and an open archive is not reopened, so repeated calls are
  // harmless. If opening fails, the hook keeps its earlier value.
  if (archive.index_capacity() == 0) archive.allocate_buffers(LODFile::kMaxChapterEntries, 0);
  if (archive.is_open() || archive.open("data\\games.lod", true)) indoor_level_hooks.games_archive = &archive;
}

// Days counted from 1: game time ticks x 0.234375 give seconds.
uint32_t today() {
  // A day is 368640 ticks, so tick 368639 is still day 1 and tick 368640 starts day 2. The result
  // is at least 1, which matters because the level loader reads a stored day of 0 as no visit.
  const double days = static_cast<double>(party.game_time) * 0.234375 / 60.0 / 60.0 / 24.0;
  return static_cast<uint32_t>(days < 0 ? 0 : days) + 1;
}

void load_indoor(bool /*from_saved_game*/) {
  // The level swaps its name's extension in place: a buffer of its own size.
  char name[CIndoorLevel::kFileNameSize] = {};
  std::snprintf(name, sizeof name, "%s", current_map_name);
  int32_t fresh = 0;
  // No map statistics yet: no restock interval.
  const int result = indoor_level.load(name, today(), 0, &fresh);
  switch (result) {
    case CIndoorLevel::kLoaded:
      break;
    case CIndoorLevel::kCannotOpen:
      fatal_error("Unable to open %s", current_map_name);
    case CIndoorLevel::kNotALevel:
      fatal_error("File %s is not a BLV File", current_map_name);
    case CIndoorLevel::kAlreadyLoaded:
      fatal_error("Attempt to open new level before clearing old");
    default:
      fatal_error("Out of memory loading indoor level");
  }
  // Cleared only after the load, which reads this flag to choose the restock interval.
  app_flags &= ~APP_LOADING_SAVED_LEVEL;
  map_kind = MAP_KIND_INDOOR;
  if (indoor_level.find_sector(party.x, party.y, party.z) == 0) place_party_at_level_start();
  view_flags |= 0x0002;
}

}  // namespace

bool place_party_at_level_start() {
  // Index 0 is passed over, as find_sector returns 0 for a point in no sector, so a usable level
  // needs at least two entries.
  if (!indoor_level.loaded || !indoor_level.sectors || indoor_level.sector_count < 2) return false;
  const BLVSector& first = indoor_level.sectors[1];
  party.x = (int32_t{first.min_x} + first.max_x) / 2;
  party.y = (int32_t{first.min_y} + first.max_y) / 2;
  party.z = first.min_z;
  party.yaw = 0;
  party.pitch = 0;
  return true;
}

void register_level_loaders() {
  if (!game_hooks.open_games_archive) game_hooks.open_games_archive = open_shipped_maps;
  if (!game_hooks.load_indoor_level) game_hooks.load_indoor_level = load_indoor;
  // Without a party-creation screen the default party is accepted as it is.
  if (!game_hooks.open_party_creation && !game_hooks.run_party_creation) game_hooks.run_party_creation = [] { return 0; };
}
