#include "party/LevelLoad.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Doors.h"
#include "creatures/Generate.h"
#include "creatures/PartyMovement.h"
#include "creatures/TriggerDecorations.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/Shell.h"
#include "party/DescriptionLists.h"
#include "party/EventWorld.h"
#include "party/Party.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

LODFile games_archive;
LODFile save_archive;

bool open_games_archive() {
  if (games_archive.index_capacity() == 0) games_archive.allocate_buffers(LODFile::kMaxChapterEntries, 0);
  const bool opened = games_archive.is_open() || games_archive.open("data\\games.lod", true);
  if (opened) indoor_level_hooks.games_archive = &games_archive;
  if (save_archive.index_capacity() == 0) save_archive.allocate_buffers(LODFile::kMaxChapterEntries, 100000);
  return opened;
}

void free_archive_buffers() {
  games_archive.close_and_free();
  save_archive.close_and_free();
}

bool start_new_game() { return true; }

namespace {

// Days counted from 1: game time ticks x 0.234375 give seconds.
uint32_t today() {
  const double days = static_cast<double>(party.game_time) * 0.234375 / 60.0 / 60.0 / 24.0;
  return static_cast<uint32_t>(days < 0 ? 0 : days) + 1;
}

}  // namespace

void load_indoor_level(bool from_saved_game) {
  // The level swaps its name's extension in place: a buffer of its own size.
  char name[CIndoorLevel::kFileNameSize] = {};
  std::snprintf(name, sizeof name, "%s", current_map_name);
  int32_t fresh = 0;
  // The map's respawn interval. A map the statistics do not list is never restocked: an interval of
  // 0 would make every revisit due and throw the saved level state away.
  const int row = map_stats.find_by_file_name(current_map_name);
  const uint32_t respawn_days = row ? uint32_t(std::max(map_stats.maps[row].refill_days, 0)) : CIndoorLevel::kNoRespawnDays;
  const int result = indoor_level.load(name, today(), respawn_days, &fresh);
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
  current_map_actor_set = indoor_level.state_header.actor_set;
  map_kind = MAP_KIND_INDOOR;
  // A level entered anew puts its actors back where they started.
  if (!(app_flags & APP_LOADING_SAVED_LEVEL)) reset_actors_to_start();
  app_flags &= ~APP_LOADING_SAVED_LEVEL;
  // A level entered fresh (never a map the statistics do not list): its spawn points become
  // monster groups and treasure, its interactive decorations draw their event bytes.
  if (row == 0) fresh = 0;
  if (fresh == 1) {
    for (int i = 0; i < indoor_level.spawn_count; ++i) {
      const SpawnPoint& point = indoor_level.spawn_points[i];
      if (point.kind == 3)
        spawn_actors_at_point(row, point, 0, 0);
      else
        spawn_treasure_at_point(row, point);
    }
    init_interactive_decorations();
  }
  // The map's door sounds; every door set up at the position its state names.
  prepare_doors(row);
  // The sprites of every decoration's kind, and the ambient sounds of up to 9 decorations.
  for (int i = 0; i < indoor_level.decoration_count(); ++i) {
    int16_t kind = 0;
    std::memcpy(&kind, indoor_level.decoration_record(i), sizeof kind);
    decoration_descriptions.load_sprites(kind);
    decoration_descriptions.list_ambient_sound(i, kind);
  }
  // The actors: those of the other actor set hidden, the others' sprites loaded.
  prepare_loaded_actors(current_map_name, row != 0);
  if (!from_saved_game) {
    party.x = party.y = party.z = 0;
    party.yaw = party.pitch = 0;
    party.fall_start_z = party.speed_z = 0;
    place_party_at_start(pending_start_kind);
  }
  pending_start_kind = 0;
  reset_party_movement();
  find_event_trigger_decorations();
  view_flags |= 0x0002;
  // The map's music (its row of the map table).
  sound_system.play_map_cd_track();
}

void load_outdoor_level(bool from_saved_game, int keep_span_buffers) {
  map_kind = MAP_KIND_OUTDOOR;
  enter_outdoor_level(current_map_name, keep_span_buffers);
  if (!from_saved_game) place_party_at_start(pending_start_kind);
  pending_start_kind = 0;
  reset_party_movement();
  find_event_trigger_decorations();
  view_flags |= 0x0002;
  // The map's music (its row of the map table).
  sound_system.play_map_cd_track();
}

void prepare_level_actors() {}
