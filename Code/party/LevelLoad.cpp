#include "party/LevelLoad.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Doors.h"
#include "creatures/Generate.h"
#include "creatures/PartyMovement.h"
#include "creatures/SpellQueue.h"
#include "creatures/TriggerDecorations.h"
#include "creatures/WorldObject.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundList.h"
#include "engine/system/Errors.h"
#include "engine/system/Shell.h"
#include "engine/system/Viewport.h"
#include "party/DescriptionLists.h"
#include "party/EventWorld.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "plat/files.h"
#include "plat/random.h"
#include "world/Automap.h"
#include "world/IndoorLevel.h"
#include "world/LoadingScreen.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/StationaryLightStack.h"
#include "world/ViewThumbnail.h"

LODFile games_archive;
LODFile save_archive;
PendingPartyReaction pending_party_reaction;

bool open_games_archive() {
  if (games_archive.index_capacity() == 0) games_archive.allocate_buffers(LODFile::kMaxChapterEntries, 0);
  const bool opened = games_archive.is_open() || games_archive.open("data\\games.lod", true);
  if (save_archive.index_capacity() == 0) save_archive.allocate_buffers(LODFile::kMaxChapterEntries, 100000);
  return opened;
}

void free_archive_buffers() {
  games_archive.close_and_free();
  save_archive.close_and_free();
}

namespace {

// A level state entry of the games archive: a saved indoor (".dlv") or outdoor (".ddm") state.
bool is_level_state_name(const char* name) {
  const size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* ext = name + n - 4;
  return lod_name_compare(ext, ".dlv") == 0 || lod_name_compare(ext, ".ddm") == 0;
}

}  // namespace

bool start_new_game() {
  if (save_archive.index_capacity() == 0) save_archive.allocate_buffers(LODFile::kMaxChapterEntries, 100000);
  save_archive.close();
  plat::DeleteFile("data\\new.lod");
  LODHeader header;
  header.clear();
  std::snprintf(header.version, sizeof header.version, "%s", "ORVEN");
  std::snprintf(header.description, sizeof header.description, "%s", "newmaps for ORVEN");
  header.number164 = 100;
  header.number168 = 0;
  LODEntry directory;
  std::snprintf(directory.name, sizeof directory.name, "%s", "current");
  if (save_archive.create(header, directory, "data\\new.lod") != 0 || !save_archive.open("data\\new.lod", false))
    return false;
  // Every level's initial state, copied from the shipped archive (chosen by extension: where the
  // states sort in the index depends only on the names).
  bool appended = save_archive.begin_append() == LODFile::kDone;
  std::vector<uint8_t> data;
  for (int i = 0; appended && i < games_archive.entry_count(); ++i) {
    LODEntry entry = games_archive.entry(i);
    if (!is_level_state_name(entry.name)) continue;
    if (!games_archive.read_whole(entry.name, data)) continue;
    entry.size = static_cast<int32_t>(data.size());
    appended = save_archive.append_entry(entry, data.data());
  }
  // The saved game's header: the map the new game starts in.
  uint8_t saved_header[100] = {};
  std::snprintf(reinterpret_cast<char*>(saved_header + 20), 20, "%s", current_map_name);
  LODEntry header_entry;
  std::snprintf(header_entry.name, sizeof header_entry.name, "%s", "header.bin");
  header_entry.size = sizeof saved_header;
  if (appended) appended = save_archive.append_entry(header_entry, saved_header);
  // A copy that failed leaves the archive as it was before the failed step, and says so.
  if (save_archive.appending() && save_archive.end_append() != LODFile::kDone) appended = false;
  party.x = 12552;
  party.y = 1816;
  party.z = 0;
  party.yaw = 512;
  party.pitch = 0;
  party.fall_start_z = 0;
  const int32_t eye_level = last_drawn_view.eye_level;
  last_drawn_view = {party.x, party.y, party.z, party.yaw, party.pitch, eye_level};
  save_game(1, 1);
  return appended;
}

namespace {

// Days counted from 1: game time ticks x 0.234375 give seconds.
uint32_t today() {
  const double days = static_cast<double>(party.game_time) * 0.234375 / 60.0 / 60.0 / 24.0;
  return static_cast<uint32_t>(days < 0 ? 0 : days) + 1;
}

// The items lying in the level: item 220 (when it is a wand and was not dropped for the moment)
// gets its charges, a potion without a power draws one, then the item's fixed enchantment.
void prepare_indoor_objects() {
  for (int i = 0; i < world_object_count; ++i) {
    WorldObject& o = world_objects[i];
    if (o.is_free() || o.item.id <= 0 || o.item.id >= item_table.count) continue;
    Item& item = o.item;
    const ItemDescription& kind = item_table.kind(item.id);
    if (item.id == 220) {
      if (kind.equip_kind == EQUIP_KIND_WAND && !(o.flags & OBJECT_TEMPORARY)) {
        int charges = plat::crt_rand() % 6 + 1 + kind.modifier;
        if (charges < 1) charges = 1;
        item.charges = charges;
        item.max_charges = static_cast<uint8_t>(charges);
      }
    } else if (kind.equip_kind == EQUIP_KIND_POTION && item.standard_enchantment == 0) {
      item.standard_enchantment = plat::crt_rand() % 15 + 5;
    }
    item_table.apply_fixed_enchantment(item);
  }
}

}  // namespace

namespace {

// A decoration that glows lights the level while it stands: not hidden, of a visible kind with a
// light radius; its kind's colour only where the hardware path draws coloured lights.
void add_decoration_light(const Decoration& d) {
  const DecorationDescription* kind = decoration_descriptions.at(d.kind);
  if (!kind || (d.flags & 0x20) || (kind->flags & DECORATION_KIND_INVISIBLE) || kind->light_radius == 0) return;
  const bool coloured = viewport.hardware_path && screen.D3Drend && screen.colored_lights;
  stationary_lights.add(d.x, d.y, d.z + kind->height / 2, kind->light_radius, coloured ? kind->light_rgb[0] : 255,
                        coloured ? kind->light_rgb[1] : 255, coloured ? kind->light_rgb[2] : 255, 5);
}

// A level entered fresh: after a while one of the members able to act reacts to it.
void queue_arrival_reaction() {
  int able[Party::kMembers];
  int n = 0;
  for (int p = 1; p <= Party::kMembers; ++p)
    if (player_slots[p]->can_act()) able[n++] = p;
  if (n == 0) return;
  pending_party_reaction.countdown = 256;
  pending_party_reaction.reaction = 46;
  pending_party_reaction.member = int16_t(able[plat::crt_rand() % n]);
}

}  // namespace

void load_indoor_level(bool from_saved_game) {
  loading_screen.set_steps(kIndoorLoadSteps);
  // The shade tables built anew; no reaction pending from the last level; its lights gone.
  palette_manager.rebuild_all();
  pending_party_reaction.countdown = 0;
  stationary_lights.clear();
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
  // A level entered anew puts its actors back where they started and drops the temporary objects.
  if (!(app_flags & APP_LOADING_SAVED_LEVEL)) {
    reset_actors_to_start();
    remove_temporary_objects();
  }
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
  // The facets' textures and their palettes came with the level's read.
  loading_screen.step();
  // The sprites of every decoration's kind, and the ambient sounds of up to 9 decorations.
  for (int i = 0; i < indoor_level.decoration_count(); ++i) {
    int16_t kind = 0;
    std::memcpy(&kind, indoor_level.decoration_record(i), sizeof kind);
    decoration_descriptions.load_sprites(kind);
    decoration_descriptions.list_ambient_sound(i, kind);
    if (i < decoration_count) add_decoration_light(decorations[i]);
  }
  loading_screen.step();
  prepare_indoor_objects();
  // The actors: those of the other actor set hidden, the others' sprites loaded.
  prepare_loaded_actors(current_map_name, row != 0);
  loading_screen.step();
  // The pictures of monster 45, which spells may summon on any level.
  Actor summoned;
  summoned.monster.id = 45;
  summoned.load_sprites(0);
  if (!from_saved_game) {
    party.x = party.y = party.z = 0;
    party.yaw = party.pitch = 0;
    party.fall_start_z = party.speed_z = 0;
    place_party_at_start(pending_start_kind);
  }
  pending_start_kind = 0;
  reset_party_movement();
  view_flags |= 0x0002;
  // The map's music (its row of the map table).
  sound_system.play_map_cd_track();
  if (!from_saved_game && fresh == 1) queue_arrival_reaction();
  // The map views start anew on the placed party.
  automap_view.reset_for_level();
}

void load_outdoor_level(bool from_saved_game, int keep_span_buffers) {
  loading_screen.set_steps(kOutdoorLoadSteps);
  map_kind = MAP_KIND_OUTDOOR;
  enter_outdoor_level(current_map_name, keep_span_buffers);
  if (!from_saved_game) place_party_at_start(pending_start_kind);
  pending_start_kind = 0;
  reset_party_movement();
  view_flags |= 0x0002;
  // The map's music (its row of the map table).
  sound_system.play_map_cd_track();
  // The map views start anew on the placed party.
  automap_view.reset_for_level();
}

namespace {

// The sounds of the distinct monster kinds of the level (at most 16, in actor order): each race's
// four sounds, then the sounds of the spell its monster row names, from the spell's first sound id
// until one does not load.
void preload_monster_sounds() {
  int kinds[16];
  int kind_count = 0;
  for (int i = 0; i < actor_count && kind_count < 16; ++i) {
    const int id = actors[i].monster.id;
    bool seen = false;
    for (int k = 0; k < kind_count && !seen; ++k) seen = kinds[k] == id;
    if (!seen) kinds[kind_count++] = id;
  }
  for (int k = 0; k < kind_count; ++k) {
    const int id = kinds[k];
    if (const MonsterRace* race = monster_races.at(id - 1))
      for (int sound : race->sounds) sound_list.load_sound(sound, false);
    if (id < 1 || id >= MonsterStats::kRows) continue;
    const int spell = monster_stats.infos[id].spell1;
    if (spell < 1 || spell >= 100 || spell_sound_ids[spell] == 0) continue;
    for (int n = 0; n < 10 && sound_list.load_sound(spell_sound_ids[spell] + n, false) != 0; ++n) {
    }
  }
}

}  // namespace

void prepare_level_actors() {
  // 1. The chests' random items; the view redrawn whole; the developer console's next actor is
  // appended again.
  generate_chest_items();
  loading_screen.step();
  view_flags |= 0x0002;
  dev_actor_append = 1;
  // 2. Townsfolk of variants B and C without an NPC of the table get street people of this map;
  // other actors of those variants lose their NPC.
  npc_table.clear_street_npcs();
  const int row = map_stats.find_by_file_name(current_map_name);
  for (int i = 0; i < actor_count && i < kMaxActors; ++i) {
    Actor& a = actors[i];
    const int id = a.monster.id;
    const int variant = (id - 1) % 3;
    if (id < 1 || variant == 0) continue;
    const bool table_npc = variant == 1 ? a.npc_id > 0 && a.npc_id < kStreetNpcBase
                                        : a.npc_id != 0 && a.npc_id < kStreetNpcBase;
    if (table_npc) continue;
    const bool townsfolk = (id >= 115 && id <= 186) || (id >= 232 && id <= 249);
    a.npc_id = townsfolk ? static_cast<int16_t>(npc_table.make_street_npc(id, 0, row)) : 0;
  }
  // 3. The monsters' sounds.
  preload_monster_sounds();
  loading_screen.step();
  // 4. The developer switches.
  if (dev_options & DEV_NO_MONSTERS) actor_count = 0;
  if (dev_options & DEV_NO_DECORATIONS) decoration_count = 0;
  // 5.
  find_event_trigger_decorations();
  loading_screen.step();
  // 6.
  redraw_all = true;
  pending_start_kind = 0;
  // 7., 8. What the level loaded stays until the next level; later loads go above the marks.
  sprite_archive.set_temporary_mark();
  palette_manager.set_level_mark();
  // 9. The held item is the cursor again.
  if (party.cursor_item.id != 0) set_item_cursor(party.cursor_item.id);
}
