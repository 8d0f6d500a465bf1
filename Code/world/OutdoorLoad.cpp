// Loading an outdoor map: the choice between the loose file and the games archive's entry, the
// saved map state ".ddm" (the working archive's when it is usable and the map is not due to
// respawn, else the state as shipped), the end of the load (tile textures, ground and sky, sounds),
// and the level entry with its spawns, fix-ups, sky objects and camera.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Generate.h"
#include "creatures/WorldObject.h"
#include "engine/data/ByteReader.h"
#include "engine/data/FrameTables.h"
#include "engine/data/HostFile.h"
#include "engine/data/LODFile.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundList.h"
#include "engine/system/Errors.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/LevelImage.h"
#include "party/LevelLoad.h"
#include "party/Party.h"
#include "plat/files.h"
#include "plat/msgbox.h"
#include "plat/random.h"
#include "world/Core3D.h"
#include "world/LoadingScreen.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorSettings.h"
#include "world/OutdoorSpans.h"
#include "world/OutdoorTerrain.h"
#include "world/Snowfall.h"
#include "world/TileTable.h"

namespace {

constexpr size_t kMaxLooseFile = 64u << 20;

// The start markers: a state that has one marked as triggered is unusable.
constexpr const char* kStartMarkers[5] = {"party start", "North Start", "South Start", "East Start", "West Start"};

// The sounds every outdoor map needs at hand, then the footstep pair of each terrain tile set.
constexpr int kMapSounds[] = {53, 92, 57, 96, 64, 103};

// The sky numbers of the daily roll (both tables hold only 3).
constexpr int kSkiesRare[7] = {3, 3, 3, 3, 3, 3, 3};
constexpr int kSkiesCommon[9] = {3, 3, 3, 3, 3, 3, 3, 3, 3};

void report_bad_file(int line) { CFatalException::report("Can't load file!", "Odmap", line); }

bool same_text(const char* a, const char* b) { return lod_name_compare(a, b) == 0; }

void step() { loading_screen.step(); }

// The map name with its last four characters replaced.
std::string with_suffix(const char* map_name, const char* suffix) {
  std::string s = map_name;
  return s.substr(0, s.size() - 4) + suffix;
}

bool read_archive_entry(LODFile& lod, const std::string& entry_name, std::vector<uint8_t>& out) {
  int32_t size = 0;
  FILE* f = lod.find(entry_name.c_str(), true, &size);
  if (!f || size < 0) return false;
  const size_t wanted = std::min<size_t>(size_t(size), sizeof(PackedEntryHeader) + kMaxPackedBody);
  out.resize(wanted);
  return wanted == 0 || std::fread(out.data(), 1, wanted, f) == wanted;
}

// The map file's body: inflated when the stored size is below the unpacked size, else the
// unpacked size of raw bytes (also when the stored size is larger).
bool read_map_body(const std::vector<uint8_t>& entry, std::vector<uint8_t>& body) {
  if (entry.size() < sizeof(PackedEntryHeader)) return false;
  PackedEntryHeader h;
  std::memcpy(&h, entry.data(), sizeof h);
  if (h.stored_size > h.unpacked_size) {
    // Read raw: the same as a header whose stored size equals the unpacked size.
    std::vector<uint8_t> raw = entry;
    std::memcpy(raw.data() + offsetof(PackedEntryHeader, stored_size), &h.unpacked_size, 4);
    return read_packed_entry(raw.data(), raw.size(), body) == PackedRead::ok;
  }
  return read_packed_entry(entry.data(), entry.size(), body) == PackedRead::ok;
}

// The day of the month (0-27) of a game time.
int day_of_month(int64_t ticks) {
  if (ticks <= 0) return 0;
  const uint64_t seconds = static_cast<uint64_t>(static_cast<double>(ticks) * 0.234375);
  return static_cast<int>(seconds / 60 / 60 / 24 % 28);
}

int load_texture_with_palette(const char* name) {
  const int slot = bitmaps_archive.load_texture(name, LODTextureArchive::kNoPalette);
  if (slot >= 0 && slot < LODTextureArchive::kMaxTextures) {
    LODTexture& t = bitmaps_archive.texture(slot);
    t.palette_slot = static_cast<int16_t>(palette_manager.load_palette(t.palette_id));
  }
  return slot;
}

void load_sound(int id) { sound_list.load_sound(id, false); }

}  // namespace

bool is_plain_map_name(const char* name) {
  if (!name) return false;
  const size_t n = strnlen(name, COutdoorMap::kMaxNameLength + 1);
  if (n < 5 || n > size_t(COutdoorMap::kMaxNameLength) || !same_text(name + n - 4, ".odm")) return false;
  for (size_t i = 0; i + 4 < n; ++i) {
    const char c = name[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// ---- the saved state ----

bool COutdoorMap::check_state(const uint8_t* body, size_t size, OdmState& out) const {
  out = OdmState{};
  ByteReader r(body, size);
  auto take = [&](size_t bytes) -> const uint8_t* {
    const uint8_t* at = body + r.position();
    return r.skip(bytes) ? at : nullptr;
  };
  auto counted = [&](uint32_t low, uint32_t high, size_t record, int32_t& count) -> const uint8_t* {
    const uint32_t n = r.u32();
    if (!r.ok() || n < low || n > high) return nullptr;
    count = int32_t(n);
    return take(size_t(n) * record);
  };
  out.visited = take(kRevealBytes);
  out.seen = take(kRevealBytes);
  out.facet_attributes = take(size_t(facet_total()) * 4);
  out.decoration_flags = take(size_t(decoration_count()) * 2);
  if (!out.decoration_flags) return false;
  out.actors = counted(0, CIndoorLevel::kMaxActors, CIndoorLevel::kActorSize, out.actor_count);
  if (!out.actors) return false;
  out.world_objects = counted(0, CIndoorLevel::kMaxWorldObjects, CIndoorLevel::kWorldObjectSize, out.world_object_count);
  if (!out.world_objects) return false;
  out.chests = counted(1, CIndoorLevel::kMaxChests, CIndoorLevel::kChestSize, out.chest_count);
  if (!out.chests) return false;
  out.map_variables = take(kMapVariablesSize);
  if (!out.map_variables || !r.bytes(&out.location, sizeof out.location)) return false;
  // A start marker marked as triggered.
  for (int i = 0; i < decoration_count(); ++i) {
    uint16_t flags;
    std::memcpy(&flags, out.decoration_flags + size_t(i) * 2, 2);
    if (!(flags & DECORATION_FLAG_TRIGGERED)) continue;
    for (const char* marker : kStartMarkers)
      if (same_text(decoration_name(i), marker)) return false;
  }
  return true;
}

void COutdoorMap::take_state(const OdmState& s, const uint8_t* kept_visited, const uint8_t* kept_seen) {
  std::memcpy(visited_bits, kept_visited ? kept_visited : s.visited, kRevealBytes);
  std::memcpy(seen_bits, kept_seen ? kept_seen : s.seen, kRevealBytes);
  size_t k = 0;
  for (int m = 0; m < model_count; ++m)
    for (int i = 0; i < models[m].facet_count; ++i, ++k) {
      uint32_t& attributes = model_buffers[m].facets[i].attributes;
      std::memcpy(&attributes, s.facet_attributes + k * 4, 4);
      // The bitmap holds what the file's texture name resolved to.
      const bool animated = k < facet_animated_.size() && facet_animated_[k];
      attributes = (attributes & ~FACET_ANIMATED) | (animated ? FACET_ANIMATED : 0u);
    }
  derive_hint_bits();
  for (int i = 0; i < decoration_count(); ++i)
    std::memcpy(decoration_record(i) + DECORATION_FLAGS, s.decoration_flags + size_t(i) * 2, 2);
  step();
  take_actors(s.actor_count, s.actors);
  step();
  take_world_objects(s.world_object_count, s.world_objects, false);
  step();
  take_chests(s.chest_count, s.chests);
  std::memcpy(map_variables, s.map_variables, kMapVariablesSize);
  ::take_map_variables(map_variables);
  location = s.location;
}

void COutdoorMap::read_state(const char* map_name, uint32_t today, uint32_t respawn_days, int32_t* respawned) {
  const std::string state_name = with_suffix(map_name, ".ddm");
  std::vector<uint8_t> entry, saved;
  bool usable = false;
  if (LODFile* save = save_archive.is_open() ? &save_archive : nullptr; save && read_archive_entry(*save, state_name, entry)) {
    const PackedRead got = read_packed_entry(entry.data(), entry.size(), saved);
    if (got == PackedRead::bad_header || got == PackedRead::stored_larger) report_bad_file(__LINE__);
    if (got == PackedRead::ok && saved.size() >= sizeof(LevelStateHeader)) {
      std::memcpy(&state_header, saved.data(), sizeof(LevelStateHeader));
      usable = true;
    }
  }
  // A state written for another version of the map (a zero in any count skips the test).
  const LevelStateHeader& h = state_header;
  if (usable && h.facet_count != 0 && h.decoration_count != 0 && h.model_count != 0 &&
      (h.facet_count != facet_total() || h.model_count != model_count || h.decoration_count != decoration_count()))
    usable = false;
  const uint32_t interval = (app_flags & APP_LOADING_SAVED_LEVEL) ? kNoRespawnDays : respawn_days;
  OdmState state;
  if (usable && h.last_visit_day != 0 && today - h.last_visit_day < interval) {
    if (check_state(saved.data() + sizeof(LevelStateHeader), saved.size() - sizeof(LevelStateHeader), state)) {
      *respawned = 0;
      take_state(state, nullptr, nullptr);
      return;
    }
    usable = false;  // its bits are not kept
  }

  // The map respawns from its state as shipped; the party's map knowledge survives.
  uint8_t kept_visited[kRevealBytes] = {}, kept_seen[kRevealBytes] = {};
  if (usable && saved.size() >= sizeof(LevelStateHeader) + 2 * kRevealBytes) {
    std::memcpy(kept_visited, saved.data() + sizeof(LevelStateHeader), kRevealBytes);
    std::memcpy(kept_seen, saved.data() + sizeof(LevelStateHeader) + kRevealBytes, kRevealBytes);
  }
  saved.clear();
  state_header.last_visit_day = today;
  if (usable) ++state_header.counter;
  *respawned = 1;
  std::vector<uint8_t> shipped;
  LODFile* games = games_archive.is_open() ? &games_archive : nullptr;
  if (games && read_archive_entry(*games, state_name, entry) &&
      read_packed_entry(entry.data(), entry.size(), shipped) == PackedRead::ok &&
      shipped.size() >= sizeof(LevelStateHeader) &&
      check_state(shipped.data() + sizeof(LevelStateHeader), shipped.size() - sizeof(LevelStateHeader), state)) {
    take_state(state, kept_visited, kept_seen);
    return;
  }
  // The state as shipped is unusable too: the map is entered empty.
  const std::string line = state_name + ": the map state as shipped is unusable; the map is entered without it";
  write_error_log(line.c_str());
  std::memset(visited_bits, 0, kRevealBytes);
  std::memset(seen_bits, 0, kRevealBytes);
  take_actors(0, nullptr);
  take_world_objects(0, nullptr, false);
  take_chests(0, nullptr);
  std::memset(map_variables, 0, kMapVariablesSize);
  ::take_map_variables(map_variables);
  location = {};
}

// ---- the load ----

int COutdoorMap::load(const char* map_name, uint32_t today, uint32_t respawn_days, int32_t* respawned) {
  // Fog and tint: the special map has its own.
  if (map_name && same_text(map_name, "out15.odm")) {
    palette_manager.set_fog_colour(0x25, 0x8F, 0x5C);
    palette_manager.set_tint(0x10, 0xC2, 0x99);
  } else {
    palette_manager.set_tint(0, 0, 0);
    palette_manager.set_fog_colour(0x80, 0x80, 0x80);
  }
  palette_manager.rebuild_all();
  sound_decorations.count = 0;
  if (!is_plain_map_name(map_name)) return 0;
  const std::string loose = std::string("levels\\") + map_name;
  if (plat::file_exists(loose.c_str())) return load_loose(map_name, loose.c_str(), respawned);
  return load_archive(map_name, today, respawn_days, respawned);
}

int COutdoorMap::load_archive(const char* map_name, uint32_t today, uint32_t respawn_days, int32_t* respawned) {
  LODFile* games = games_archive.is_open() ? &games_archive : nullptr;
  if (!games || !games->exists(map_name)) fatal_error("Unable to find %s in Games.LOD", map_name);
  map_picture = icons_archive.load_texture(with_suffix(map_name, "").c_str(), LODTextureArchive::kPalette16);
  std::vector<uint8_t> entry, body;
  OdmFile file;
  if (!read_archive_entry(*games, map_name, entry) || !read_map_body(entry, body) ||
      !parse_odm_body(body.data(), body.size(), file) || !take(file)) {
    report_bad_file(__LINE__);
    return 0;
  }
  entry.clear();
  body.clear();
  resolve_tile_sets();
  copy_name_field(ground_texture_name, kDefaultGroundTexture);
  step();
  terrain.compute_shades(0, 0, 128, 128);
  step();
  resolve_facet_textures(file);
  step();
  read_state(map_name, today, respawn_days, respawned);
  finish_load(false);
  return 1;
}

int COutdoorMap::load_loose(const char* map_name, const char* path, int32_t* respawned) {
  std::vector<uint8_t> bytes;
  if (read_host_file(path, kMaxLooseFile, bytes) != HostFileRead::ok) return 0;
  *respawned = 1;
  map_picture = icons_archive.load_texture(with_suffix(map_name, "").c_str(), LODTextureArchive::kPalette16);
  OdmFile file;
  if (!parse_odm_loose(bytes.data(), bytes.size(), file) || !take(file)) {
    report_bad_file(__LINE__);
    return 0;
  }
  bytes.clear();
  resolve_tile_sets();
  copy_name_field(ground_texture_name, kDefaultGroundTexture);
  terrain.compute_shades(0, 0, 128, 128);
  resolve_facet_textures(file);
  // The loose form carries its state.
  take_world_objects(file.world_object_count, file.world_objects.data(), true);
  take_actors(file.actor_count, file.actors.data());
  take_chests(file.chest_count, file.chests.data());
  std::memcpy(map_variables, file.map_variables, kMapVariablesSize);
  ::take_map_variables(map_variables);
  state_header = file.state_header;
  location = file.location;
  finish_load(true);
  return 1;
}

void COutdoorMap::finish_load(bool loose) {
  // Tile textures: the dirt family every map may show, and the four tile sets.
  tile_table.load_textures_of_type(TILE_TYPE_DIRT);
  for (const OutdoorTileSet& set : tile_sets) tile_table.load_textures_of_type(set.type);
  if (loose) {
    const char* sky = sky_texture_name[0] ? sky_texture_name : ini_settings.sky;
    sky_texture = load_texture_with_palette(sky);
  }
  copy_name_field(ground_texture_name, kDefaultGroundTexture);
  const TileDescriptor& ground = tile_table.record(tile_sets[0].first);
  ground_texture = ground.name[0] ? load_texture_with_palette(ground.name) : -1;
  // Each texture's mean colour as a palette index.
  for (int slot = 0; slot < bitmaps_archive.count() && slot < LODTextureArchive::kMaxTextures; ++slot) {
    const LODTexture& t = bitmaps_archive.texture(slot);
    texture_mean_colours[slot] =
        t.in_use() ? static_cast<uint8_t>(nearest_palette_index(t.pixels, t.palette_slot, t.pixel_count)) : 0;
  }
  if (loose) step();

  // The sky of the day: a new roll on a new day of the month.
  char sky[16];
  if (location.time_stamp == 0) {
    std::snprintf(sky, sizeof sky, "plansky3");
  } else if (day_of_month(location.time_stamp) != day_of_month(party.game_time)) {
    const int number =
        plat::crt_rand() % 100 < 20 ? kSkiesRare[plat::crt_rand() % 7] : kSkiesCommon[plat::crt_rand() % 9];
    std::snprintf(sky, sizeof sky, "plansky%d", number);
  } else {
    std::snprintf(sky, sizeof sky, "%.*s", int(sizeof location.sky_texture), location.sky_texture);
  }
  std::memset(location.sky_texture, 0, sizeof location.sky_texture);
  std::memcpy(location.sky_texture, sky, std::min(std::strlen(sky), sizeof location.sky_texture - 1));
  copy_name_field(sky_texture_name, sky);
  sky_texture = load_texture_with_palette(sky);
  palette_manager.rebuild_all();

  for (int id : kMapSounds) load_sound(id);
  for (int set = 0; set < 3; ++set) {
    int first = 0;
    switch (tile_sets[set].type) {
      case 0: first = 54; break;
      case 1: first = 58; break;
      case 2: first = 52; break;
      case 3: first = 51; break;
      case 5: first = 62; break;
      case 6: first = 49; break;
      case 7: first = 61; break;
      default: break;
    }
    if (first) {
      load_sound(first);
      load_sound(first + 39);
    }
  }
}

int COutdoorMap::load_for_day(const char* map_name, uint32_t today, uint32_t respawn_days, int32_t* respawned) {
  if (!map_name) return 0;
  reset();
  bitmaps_archive.release_level_textures();
  icons_archive.release_level_textures();
  sprite_archive.release_level_sprites();
  sprite_frame_table.clear_loaded_marks();
  load_level_lod(map_name);  // frees the last level's image first
  if (!load(map_name, today, respawn_days, respawned)) {
    plat::MessageBox(main_window, "Error!", "Couldn't Load Map!", plat::MB_OK);
    make_blank();
  }
  fog_flags = location.fog_flags;
  fog_start = location.fog_start;
  fog_end = location.fog_end;
  if (same_text(map_name, "out15.odm")) {
    fog_start = 50;  // the dense fog of the special map
    fog_end = 5000;
  }
  return 1;
}

// ---- the level entry ----

void fix_up_outdoor_decorations() {
  COutdoorMap& map = outdoor_map;
  const bool quest_map = same_text(map.name, "out09.odm");
  int interactive = 0;
  for (int i = 0; i < map.decoration_count(); ++i) {
    uint8_t* d = map.decoration_record(i);
    int16_t kind, cog, event;
    uint16_t flags;
    std::memcpy(&kind, d + DECORATION_KIND, 2);
    std::memcpy(&flags, d + DECORATION_FLAGS, 2);
    std::memcpy(&cog, d + DECORATION_COG, 2);
    std::memcpy(&event, d + DECORATION_EVENT, 2);
    decoration_descriptions.load_sprites(kind);
    decoration_descriptions.list_ambient_sound(i, kind);
    if (quest_map && cog == 20) flags |= DECORATION_QUEST_ONLY;
    // An interactive decoration without an event gets its event byte in the map variables; the
    // decoration is hidden while its own byte is 0.
    if (event == 0 && is_interactive_decoration(kind) &&
        interactive < COutdoorMap::kMaxInteractiveDecorations) {
      const int16_t slot = static_cast<int16_t>(75 + interactive);
      std::memcpy(d + DECORATION_EVENT_SLOT, &slot, 2);
      if (map.map_variables[slot] == 0) flags |= DECORATION_FLAG_HIDDEN;
      ++interactive;
    }
    std::memcpy(d + DECORATION_FLAGS, &flags, 2);
  }
  step();
}

namespace {

// Days counted from 1: game ticks x 0.234375 give seconds.
uint32_t today_of(int64_t ticks) {
  const uint64_t seconds = ticks > 0 ? static_cast<uint64_t>(static_cast<double>(ticks) * 0.234375) : 0;
  return static_cast<uint32_t>(seconds / 60 / 60 / 24) + 1;
}

void fill_sky_objects() {
  static constexpr const char* kPhases[8] = {"", "LUN1-4", "LUN1-2", "LUN3-4", "LUNFULL", "LUN3-4", "LUN1-2", "LUN1-4"};
  OutdoorSkyObject& moon = outdoor_map.moon;
  OutdoorSkyObject& sun = outdoor_map.sun;
  moon = {};
  sun = {};
  for (int i = 0; i < 8; ++i) {
    if (kPhases[i][0] == 0) continue;
    moon.frame[i] = sprite_frame_table.find(kPhases[i]);
    moon.phase_flags[i] = i >= 5 ? 4 : 0;
    sprite_frame_table.load_group_sprites(moon.frame[i]);
  }
  moon.position[3] = 0x20000;
  sun.frame[0] = sprite_frame_table.find("LUN-SUN");
  sprite_frame_table.load_group_sprites(sun.frame[0]);
  sun.position[3] = -0x20000;
}

}  // namespace

void enter_outdoor_level(const char* map_name, int keep_span_buffers) {
  if (!map_name) map_name = "";
  // 1.
  alloc_span_buffers(keep_span_buffers != 0);
  outdoor_renderer.setup_view();
  snowfall.kind = 0;
  screen.ClearZBuffer();
  // 2-4.
  pending_party_reaction.countdown = 0;  // a member's comment on the last level is dropped
  // The map's respawn interval; a map the statistics do not list is never restocked (an interval
  // of 0 would make every visit due and throw the saved map state away).
  const int row = map_stats.find_by_file_name(map_name);
  const uint32_t respawn_days =
      row ? uint32_t(std::max(map_stats.maps[row].refill_days, 0)) : CIndoorLevel::kNoRespawnDays;
  fog_flags &= ~1;
  outdoor_map.map_stats_row = row;
  // 5-6.
  int32_t respawned = 0;
  outdoor_map.load_for_day(map_name, today_of(party.game_time), respawn_days, &respawned);
  current_map_actor_set = outdoor_map.state_header.actor_set;
  // 7.
  if (!(app_flags & APP_LOADING_SAVED_LEVEL)) {
    reset_actors_to_start();
    remove_temporary_objects();
  }
  app_flags &= ~APP_LOADING_SAVED_LEVEL;
  // 8.
  if (row == 0) respawned = 0;
  if (respawned == 1) {
    for (int i = 0; i < outdoor_map.spawn_count; ++i) {
      const SpawnPoint& point = outdoor_map.spawn_points[i];
      if (point.kind == 3)
        spawn_actors_at_point(row, point, 0, 0);
      else
        spawn_treasure_at_point(row, point);
    }
    init_interactive_decorations();
    // The map keeps its copy of the bytes (the decorations' fix-up below reads it).
    std::memcpy(outdoor_map.map_variables, ::map_variables, COutdoorMap::kMapVariablesSize);
  }
  // 9.
  fix_up_outdoor_decorations();
  fix_up_outdoor_objects();
  step();
  fix_up_outdoor_actors(row);
  step();
  // 10-11.
  fill_sky_objects();
  std::memset(outdoor_map.name, 0, sizeof outdoor_map.name);
  std::memcpy(outdoor_map.name, map_name, strnlen(map_name, sizeof outdoor_map.name - 1));
  // 12. The sun and the darkness of the party's clock.
  outdoor_map.update_sun();
  outdoor_map.update_daylight();
  snowfall.reset();
  outdoor_camera.yaw = party.yaw;
  outdoor_camera.pitch = party.pitch;
  update_outdoor_view_angles();
  outdoor_renderer.focal_length = std::max(1, static_cast<int32_t>(outdoor_camera.focal_length));
  outdoor_renderer.reciprocal_focal_length = static_cast<int32_t>(outdoor_camera.inverse_focal_length);
  core3d_outdoor_view.focal_length = outdoor_renderer.focal_length;
  // 13.
  reset_outdoor_polygon_list();
  reset_water_texture_slots();
  // 14.
  apply_outdoor_settings();
}
