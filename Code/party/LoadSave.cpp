/*
 * Moves the running game between its globals and the open save_archive, one named entry at a time.
 * Saving runs in two halves that share a SaveInProgress: the first puts the party at the last
 * drawn view and captures the preview, the second writes the entries and puts the party back.
 * Loading checks the slot file first, because copying it over the working archive replaces the old
 * game's entries for good. The level itself is not read here: load_game leaves current_map_name
 * and the loading flags for the level loader. A failed entry is reported and the work goes on;
 * only a working archive that cannot be reopened is fatal.
 */
#include "party/LoadSave.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "creatures/Actor.h"
#include "creatures/PartyAttacks.h"
#include "creatures/SpellQueue.h"
#include "creatures/WorldObject.h"
#include "engine/data/LODFile.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundList.h"
#include "engine/system/Errors.h"
#include "engine/system/FormatCheck.h"
#include "engine/system/GameText.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "party/CharacterRules.h"
#include "party/Chest.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/LevelLoad.h"
#include "party/NPCTable.h"
#include "party/StatusLine.h"
#include "plat/files.h"
#include "world/ActiveOverlayList.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorSettings.h"
#include "world/ViewThumbnail.h"

NPCRecord game_npcs[kGameNpcCount];
uint16_t npc_group_news[kNpcGroupCount];
char last_saved_map_name[20];
SaveSlotList save_slots;
PCXImage save_thumbnails[kSaveSlotEntries];
int32_t spell_sound_slots[kSpellSoundSlots][2];

namespace {

constexpr const char* kWorkingArchive = "data\\new.lod";
constexpr const char* kAutosaveFile = "saves\\autosave.orv";
constexpr int kWandEquipKind = 12;

// The saves look their entries up one by one (see read_saved_entry).
constexpr bool kLinear = true;

bool same_text(const char* a, const char* b) { return lod_name_compare(a, b) == 0; }

void refuse_sound() { sound_system.play_sound(27, 0, 0, -1, 0, 0, 0, 0); }

bool on_arena() { return same_text(current_map_name, "d05.blv"); }

// Global text 612 with its error number, in the "Fatal Exception" box; the game goes on.
void report_save_error(int code, int line) {
  const char* text = shell_game_text(612);
  std::string kinds;
  char message[512];
  // The text is used as a format only when its single conversion takes an integer; otherwise it is
  // printed as data, so a stray conversion in the game text cannot read an argument that was not
  // passed. A plain text "Error" with code 201 becomes "Error 201".
  if (format_conversions(text, kinds) && kinds == "i")
    std::snprintf(message, sizeof message, without_long_lengths(text).c_str(), code);
  else
    std::snprintf(message, sizeof message, "%s %d", text, code);
  CFatalException::report(message, "LoadSave", line);
}

bool write_entry(LODFile& archive, const char* name, const void* data, size_t size) {
  LODEntry entry;
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  entry.size = static_cast<int32_t>(size);
  return archive.write_entry(entry, data, 0) == LODFile::kDone;
}

// The entry's bytes when it is exactly `size` long.
bool read_entry_exact(LODFile& archive, const char* name, void* out, size_t size) {
  int32_t stored = 0;
  FILE* f = archive.find(name, kLinear, &stored);
  // An entry shorter than `size` is refused before `out` is touched. A read that fails partway can
  // still leave `out` partly filled.
  if (!f || stored < 0 || size_t(stored) < size) return false;
  return std::fread(out, 1, size, f) == size;
}

bool terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

bool plain_map_name(const char* name) {
  // strnlen stops at 20, so a field without a terminator counts as 20 and fails the upper limit.
  // The lower limit of 5 leaves one character before a four-character extension.
  const size_t length = strnlen(name, 20);
  if (length < 5 || length > 19) return false;
  // For "out01.odm" the length is 9, so i runs from 0 to 4 over "out01" and the last four
  // characters are compared below. Dots and slashes are refused in the stem, which keeps the path
  // built in map_exists inside the "levels" folder.
  for (size_t i = 0; i + 4 < length; ++i) {
    // isalnum is undefined for negative values, which a plain char above 127 can be.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  }
  return same_text(name + length - 4, ".blv") || same_text(name + length - 4, ".odm");
}

bool map_exists(const char* name) {
  if (games_archive.is_open() && games_archive.exists(name)) return true;
  const std::string loose = std::string("levels\\") + name;
  return plat::file_exists(loose.c_str());
}

// Copies the raw bytes of the objects, padding included. The memory layout of T is therefore the
// file layout, and changing such a struct changes the save format.
template <class T>
void append(std::vector<uint8_t>& out, const T* data, size_t count) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + count * sizeof(T));
}
void append_s32(std::vector<uint8_t>& out, int32_t value) { append(out, &value, 1); }

// Actors, world objects and chests, each with its count first. A level keeps at least one chest
// record (the readers refuse a state without one).
void append_creatures(std::vector<uint8_t>& out) {
  // The clamped value is used both as the written count and as the number of records, so the two
  // agree even if the global is out of range.
  const int32_t actors_n = std::clamp<int32_t>(actor_count, 0, CIndoorLevel::kMaxActors);
  append_s32(out, actors_n);
  append(out, actors, size_t(actors_n));
  // Compaction comes before the count is read, so that the count and the records that follow
  // describe the same compacted list.
  compact_world_objects();
  const int32_t objects_n = std::clamp<int32_t>(world_object_count, 0, CIndoorLevel::kMaxWorldObjects);
  append_s32(out, objects_n);
  append(out, world_objects, size_t(objects_n));
  const int32_t chests_n = std::clamp<int32_t>(chest_count, 1, kMaxChests);
  append_s32(out, chests_n);
  append(out, chests, size_t(chests_n));
}

// No count precedes these bytes. It travels in the state header's decoration_count, which both
// builders fill from the same global.
void append_decoration_flags(std::vector<uint8_t>& out) {
  for (int i = 0; i < decoration_count; ++i) append(out, &decorations[i].flags, 1);
}

}  // namespace

// Use `bytes` only when this returns true: after a short read it already has the full size but not
// the full contents. An empty entry counts as success and gives an empty vector.
bool read_saved_entry(LODFile& archive, const char* name, std::vector<uint8_t>& bytes) {
  int32_t size = 0;
  FILE* f = archive.find(name, kLinear, &size);
  if (!f || size < 0) return false;
  bytes.resize(size_t(size));
  return size == 0 || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

void free_save_slot_thumbnails() {
  for (PCXImage& picture : save_thumbnails)
    if (picture.pixels) picture.release();
}

std::string level_state_entry_name(const char* map_name) {
  std::string name = map_name;
  // A name without a dot, or with nothing after its last dot, comes back unchanged.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot + 1 < name.size()) name[dot + 1] = 'd';
  return name;
}

void build_indoor_level_state(std::vector<uint8_t>& out) {
  out.clear();
  CIndoorLevel& level = indoor_level;
  LevelStateHeader header = level.state_header;
  header.facet_count = level.facet_count;
  header.decoration_count = decoration_count;
  header.model_count = 0;
  // The refreshed counts are also stored in the live level, so its header and the saved one stay
  // the same.
  level.state_header = header;
  // From here the order of the appends is the file format. Most parts carry no tag or length of
  // their own, so a part moved, added or dropped shifts everything behind it.
  append(out, &header, 1);
  append(out, level.seen_outline, sizeof level.seen_outline);
  for (int i = 0; i < level.facet_count; ++i) append(out, &level.facets[i].attributes, 1);
  append_decoration_flags(out);
  append_creatures(out);
  // A full table of kMaxDoors records is written whatever the level has. Without a door array the
  // records stay zero; with one, the copy reads kMaxDoors records from it, so the array must be
  // that long.
  std::vector<BLVDoor> doors(CIndoorLevel::kMaxDoors);
  if (level.doors) std::memcpy(doors.data(), level.doors, doors.size() * sizeof(BLVDoor));
  // Cleared in the copy only: the live doors keep their list_slots, and those values do not reach
  // the file.
  for (BLVDoor& d : doors) std::memset(d.list_slots, 0, sizeof d.list_slots);
  append(out, doors.data(), doors.size());
  if (level.ddata) append(out, level.ddata, level.ddata_size());
  append(out, map_variables, CIndoorLevel::kMapVariablesSize);
  append(out, &level.location, 1);
}

void build_outdoor_level_state(std::vector<uint8_t>& out) {
  out.clear();
  COutdoorMap& map = outdoor_map;
  LevelStateHeader header = map.state_header;
  header.facet_count = map.facet_total();
  header.decoration_count = decoration_count;
  header.model_count = map.model_count;
  map.state_header = header;
  append(out, &header, 1);
  append(out, map.visited_bits, sizeof map.visited_bits);
  append(out, map.seen_bits, sizeof map.seen_bits);
  // The attributes follow each other model by model with nothing between them, so they can be
  // split up again only by the facet counts of the same map's models.
  for (int m = 0; m < map.model_count; ++m)
    for (int i = 0; i < map.models[m].facet_count; ++i) append(out, &map.model_buffers[m].facets[i].attributes, 1);
  append_decoration_flags(out);
  append_creatures(out);
  // The events' copy of the map variables is the live one.
  append(out, map_variables, CIndoorLevel::kMapVariablesSize);
  append(out, &map.location, 1);
}

std::vector<uint8_t> pack_level_state(const std::vector<uint8_t>& raw) {
  // compressBound is at least the input size, so the buffer has room for the worst compressed
  // result and also for the raw bytes used as the fallback.
  std::vector<uint8_t> out(sizeof(PackedEntryHeader) + compressBound(uLong(raw.size())));
  PackedEntryHeader header = {PackedEntryHeader::kMagic, {'o', 'r', 'v', 'q'}, 0, uint32_t(raw.size())};
  // Goes into compress as the room available and comes out as the number of bytes used.
  uLongf packed = uLongf(out.size() - sizeof header);
  const bool shrunk = compress(out.data() + sizeof header, &packed, raw.data(), uLong(raw.size())) == Z_OK &&
                      packed < raw.size();
  // The compressed form must be strictly shorter, so equal sizes in the header mean a raw body.
  // With 1000 raw bytes, a result of 400 is kept and stored_size is 400; a result of 1005 is
  // dropped and the 1000 raw bytes are stored.
  if (!shrunk) {
    packed = uLongf(raw.size());
    std::memcpy(out.data() + sizeof header, raw.data(), raw.size());
  }
  header.stored_size = uint32_t(packed);
  std::memcpy(out.data(), &header, sizeof header);
  out.resize(sizeof header + packed);
  return out;
}

bool copy_file_atomic(const char* from_winpath, const char* to_winpath) {
  const std::optional<std::string> target = plat::resolve_path(to_winpath);
  if (!target) return false;
  FILE* in = plat::fopen(from_winpath, "rb");
  if (!in) return false;
  plat::AtomicWriter writer(*target);
  uint8_t buffer[65536];
  size_t n;
  while (writer.ok() && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) writer.write(buffer, n);
  // fread returns 0 both at the end of the file and on an error, so only ferror tells a complete
  // copy from a cut one. It has to be asked before fclose ends the stream. A failed read skips the
  // commit, and the target keeps its old contents.
  const bool read_failed = std::ferror(in) != 0;
  std::fclose(in);
  return !read_failed && writer.ok() && writer.commit();
}

bool check_saved_game(const char* winpath, SaveHeader* header_out) {
  LODFile archive;
  archive.allocate_buffers(LODFile::kMaxChapterEntries, 0);
  if (!archive.open(winpath, true)) return false;
  SaveHeader header;
  int32_t party_size = -1;
  const bool read = read_entry_exact(archive, "header.bin", &header, sizeof header) &&
                    archive.find("party.bin", kLinear, &party_size) != nullptr;
  archive.close_and_free();
  // The party's size is compared exactly, but its contents are not read here. A missing entry
  // fails at `read` already.
  if (!read || party_size != int32_t(kSavedPartyBytes)) return false;
  // Comes before the map checks because map_exists, and later load_game, use these fields as C
  // strings and would run past an unterminated one.
  if (!terminated(header.name, sizeof header.name) || !terminated(header.map_name, sizeof header.map_name)) return false;
  if (!plain_map_name(header.map_name) || !map_exists(header.map_name)) return false;
  // Written only after every check has passed, so a refused file leaves the caller's header as it
  // was. Null is allowed when only the verdict matters.
  if (header_out) *header_out = header;
  return true;
}

void clean_save_name(const char* typed, char out[20]) {
  size_t n = 0;
  // Dropped characters do not count towards the 19: "^[Camp]" gives "Camp" followed by 16 zeros.
  // The zero fill also terminates a name of the full 19 characters.
  for (const char* p = typed; *p && n < 19; ++p)
    if (*p != '^' && *p != '[' && *p != ']') out[n++] = *p;
  std::memset(out + n, 0, 20 - n);
}

std::function<void(int autosave, int skip_map_state)> save_game_trace;

bool begin_save_game(SaveInProgress& save) {
  // 1.
  std::snprintf(last_saved_map_name, sizeof last_saved_map_name, "%s", current_map_name);
  // last_saved_map_name has already been set at this point, even when the save is refused. The
  // party has not been moved yet, so neither refusal here needs an undo.
  if (on_arena()) return false;
  if (!save_archive.is_open()) return false;
  // 3. The party is saved where the last frame showed it.
  const int32_t kept[6] = {party.x, party.y, party.z, party.yaw, party.pitch, party.fall_start_z};
  std::copy(std::begin(kept), std::end(kept), save.kept);
  party.x = last_drawn_view.x;
  party.y = last_drawn_view.y;
  party.z = last_drawn_view.z;
  party.yaw = last_drawn_view.yaw;
  party.pitch = last_drawn_view.pitch;
  // Equal to the new height, so the saved party carries no fall begun at its real position.
  party.fall_start_z = party.z;
  if (map_kind == MAP_KIND_INDOOR)
    indoor_level.location.time_stamp = party.game_time;
  else
    outdoor_map.location.time_stamp = party.game_time;
  // 4.
  std::vector<uint8_t>& buffer = save.preview;
  {
    std::unique_ptr<uint16_t[]> pixels(capture_view_thumbnail(150, 112));
    // Room for 101,824 bytes, cut down below to what the encoder used. If the capture or the
    // encoding fails the buffer ends up empty, which finish_save_game reports as a failed image.
    buffer.resize(150 * 112 * 6 + 1024);
    const size_t encoded = pixels ? screen.EncodePcxToMemory(pixels.get(), 150, 112, buffer.data(), buffer.size()) : 0;
    buffer.resize(encoded);
  }
  return true;
}

// Has no early return: the party stands at the drawn view until the end, and leaving sooner would
// keep it there in the running game. Failures only clear `ok`.
bool finish_save_game(SaveInProgress& save, int autosave, int skip_map_state) {
  LODFile* archive = &save_archive;
  const int32_t* kept = save.kept;
  const std::vector<uint8_t>& buffer = save.preview;
  bool ok = true;
  auto put = [&](const char* name, const void* data, size_t size, int code, int line) {
    if (write_entry(*archive, name, data, size)) return true;
    report_save_error(code, line);
    ok = false;
    return false;
  };
  // (5. The save screen shows its notice between the two halves.)
  // 6.
  if (buffer.empty()) {
    report_save_error(SAVE_WRITE_IMAGE, __LINE__);
    ok = false;
  } else {
    put("image.pcx", buffer.data(), buffer.size(), SAVE_WRITE_IMAGE, __LINE__);
  }
  // The name stays empty here. For a slot save, finish_save_game_to_slot writes "header.bin" again
  // with the typed name.
  SaveHeader header = {};
  std::snprintf(header.map_name, sizeof header.map_name, "%s", current_map_name);
  header.game_time = party.game_time;
  put("header.bin", &header, sizeof header, SAVE_WRITE_HEADER, __LINE__);
  put("party.bin", &party, sizeof party, SAVE_WRITE_PARTY, __LINE__);
  // The timer is copied into a zeroed block of fixed size, so the entry has the same length and no
  // stray bytes behind the timer. The timer must not outgrow the block; the same holds for the
  // overlays below.
  uint8_t clock[kSavedClockBytes] = {};
  std::memcpy(clock, &game_timer, sizeof game_timer);
  put("clock.bin", clock, sizeof clock, SAVE_WRITE_CLOCK, __LINE__);
  uint8_t overlays[kSavedOverlayBytes] = {};
  std::memcpy(overlays, &active_overlays, sizeof active_overlays);
  put("overlay.bin", overlays, sizeof overlays, SAVE_WRITE_OVERLAY, __LINE__);
  put("npcdata.bin", game_npcs, kSavedNpcBytes, SAVE_WRITE_NPCS, __LINE__);
  put("npcgroup.bin", npc_group_news, kSavedNpcGroupBytes, SAVE_WRITE_NPC_GROUPS, __LINE__);
  // 7. A beacon picture's loose file goes only once its entry is written.
  for (int i = 1; i <= Party::kMembers; ++i)
    for (int j = 1; j <= 5; ++j) {
      char loose[32], entry[16];
      std::snprintf(loose, sizeof loose, "data\\pelgo%d%d.pcx", i, j);
      std::snprintf(entry, sizeof entry, "pelgo%d%d.pcx", i, j);
      FILE* f = plat::fopen(loose, "rb");
      // A picture that is not there is normal. Once saved, its loose file is deleted, so the next
      // save skips it and leaves the archive's entry alone.
      if (!f) continue;
      std::vector<uint8_t> picture;
      uint8_t chunk[65536];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) picture.insert(picture.end(), chunk, chunk + n);
      const bool read_failed = std::ferror(f) != 0;
      std::fclose(f);
      if (read_failed) {
        report_save_error(SAVE_WRITE_BEACON, __LINE__);
        ok = false;
        continue;
      }
      if (put(entry, picture.data(), picture.size(), SAVE_WRITE_BEACON, __LINE__)) plat::DeleteFile(loose);
    }
  // 8.
  if (!skip_map_state) {
    // When no level is loaded `raw` stays unused, no state entry is written and the save still
    // counts as complete.
    std::vector<uint8_t> raw;
    bool have_level = false;
    if (map_kind == MAP_KIND_INDOOR && indoor_level.loaded && indoor_level.facets) {
      build_indoor_level_state(raw);
      have_level = true;
    } else if (map_kind != MAP_KIND_INDOOR && outdoor_map.models) {
      build_outdoor_level_state(raw);
      have_level = true;
    }
    if (have_level) {
      const std::vector<uint8_t> packed = pack_level_state(raw);
      put(level_state_entry_name(current_map_name).c_str(), packed.data(), packed.size(), SAVE_WRITE_MAP_STATE, __LINE__);
    }
  }
  // 10.
  if (autosave && !copy_file_atomic(archive->path(), kAutosaveFile)) {
    report_save_error(SAVE_COPY_AUTOSAVE, __LINE__);
    ok = false;
  }
  // 11.
  party.x = kept[0];
  party.y = kept[1];
  party.z = kept[2];
  party.yaw = kept[3];
  party.pitch = kept[4];
  party.fall_start_z = kept[5];
  return ok;
}

bool save_game(int autosave, int skip_map_state) {
  if (save_game_trace) save_game_trace(autosave, skip_map_state);
  SaveInProgress save;
  return begin_save_game(save) && finish_save_game(save, autosave, skip_map_state);
}

bool begin_save_game_to_slot(int slot, SaveInProgress& save) {
  // begin_save_game refuses the arena too, but silently; testing here first is what puts the
  // refusal on the status line.
  if (on_arena()) {
    show_status_message(shell_game_text(583), 2);
    return false;
  }
  if (slot < 0 || slot >= kSaveSlotCount) return false;
  return begin_save_game(save);
}

bool save_game_to_slot(int slot) {
  SaveInProgress save;
  return begin_save_game_to_slot(slot, save) && finish_save_game_to_slot(slot, save);
}

bool finish_save_game_to_slot(int slot, SaveInProgress& save) {
  if (slot < 0 || slot >= kSaveSlotCount) return false;
  LODFile* archive = &save_archive;
  if (!finish_save_game(save, 0, 0)) return false;
  // The listed slot already holds the save's name, so only the map and time are filled in. This
  // header then replaces the nameless one that finish_save_game wrote.
  SaveHeader& header = save_slots.slots[slot].header;
  std::snprintf(header.map_name, sizeof header.map_name, "%s", current_map_name);
  header.game_time = party.game_time;
  header.name[sizeof header.name - 1] = 0;
  if (!write_entry(*archive, "header.bin", &header, sizeof header)) {
    report_save_error(SAVE_WRITE_HEADER, __LINE__);
    return false;
  }
  char target[32];
  std::snprintf(target, sizeof target, "saves\\save%03d.orv", slot);
  // Kept as a string because it is needed after the archive is closed, for the copy and for
  // reopening. Closing first lets the copy read a finished file.
  const std::string path = archive->path();
  archive->close();
  const bool copied = copy_file_atomic(path.c_str(), target);
  // Reopened whether or not the copy worked, because the running game needs its archive:
  // begin_save_game refuses to save without one.
  if (!archive->open(path.c_str(), false)) fatal_error("Unable to open %s", path.c_str());
  if (!copied) {
    report_save_error(SAVE_COPY_SLOT, __LINE__);
    return false;
  }
  show_status_message(shell_game_text(656), 2);
  return true;
}

bool save_view_thumbnail(const char* path) {
  std::unique_ptr<uint16_t[]> pixels(capture_view_thumbnail(92, 68));
  return pixels && screen.SavePixelsAsPcx(path, pixels.get(), 92, 68);
}

void preload_spell_sounds(int spell, int slot) {
  if (slot < 0 || slot >= kSpellSoundSlots) return;
  // Cleared first, so a refused spell or a failed load leaves 0. If the first id is 500 and sound
  // 501 cannot be loaded, the slot ends as {500, 0}.
  spell_sound_slots[slot][0] = spell_sound_slots[slot][1] = 0;
  if (spell < 1 || spell >= 100) return;
  const int first = spell_sound_ids[spell];
  for (int k = 0; k < 2; ++k) {
    if (!sound_list.load_sound(first + k, false)) return;
    spell_sound_slots[slot][k] = first + k;
  }
}

bool load_game(int slot) {
  // 1. Slot files are outside input: checked again before anything is replaced.
  SaveHeader header;
  if (slot < 0 || slot >= save_slots.count || !save_slots.slots[slot].valid) {
    refuse_sound();
    return false;
  }
  const std::string file = std::string("saves\\") + save_slots.slots[slot].file_name;
  LODFile* archive = &save_archive;
  if (!check_saved_game(file.c_str(), &header)) {
    refuse_sound();
    return false;
  }
  // 4. The copy over the working archive; a failure keeps the running game's archive whole. From
  // the title no game runs yet: the working archive is opened by the load.
  const bool was_open = archive->is_open();
  const std::string path = was_open && archive->path()[0] ? archive->path() : kWorkingArchive;
  archive->close();
  const bool copied = copy_file_atomic(file.c_str(), path.c_str());
  // A running game gets its archive back even when the copy failed. From the title a failed copy
  // leaves the archive closed, as it was.
  if ((copied || was_open) && !archive->open(path.c_str(), false)) fatal_error("Unable to open %s", path.c_str());
  if (!copied) {
    report_save_error(SAVE_LOAD_COPY, __LINE__);
    refuse_sound();
    return false;
  }
  // 2.
  for (int i = 1; i <= Party::kMembers; ++i)
    for (int j = 1; j <= 5; ++j) {
      // These pictures belong to the game being left; the next save would otherwise write them
      // into the loaded one. They are deleted only after the copy succeeded, so a failed load does
      // not cost the running game its pictures.
      char loose[32];
      std::snprintf(loose, sizeof loose, "data\\pelgo%d%d.pcx", i, j);
      plat::DeleteFile(loose);
    }
  // 3. The pain lines the portraits preloaded for the old party.
  for (int p = 1; p <= Party::kMembers; ++p)
    for (int k : {4998, 4999})
      if (const int index = sound_list.find(k + 100 * player_slots[p]->voice + 30)) sound_list.release_sound(index, true);
  // 5.
  {
    // Shows only that the entry can be read from the copied archive. The map name used below comes
    // from `header`, which check_saved_game filled.
    SaveHeader stored;
    if (!read_entry_exact(*archive, "header.bin", &stored, sizeof stored)) report_save_error(SAVE_READ_HEADER, __LINE__);
  }
  // The sound loop above needs the old members' voices, so it must run before this read replaces
  // the party. From here on a failed read is reported but does not stop the load, as the old
  // archive is already gone.
  if (!read_entry_exact(*archive, "party.bin", &party, sizeof party)) report_save_error(SAVE_READ_PARTY, __LINE__);
  uint8_t clock[kSavedClockBytes];
  if (read_entry_exact(*archive, "clock.bin", clock, sizeof clock)) {
    // The tick fields belong to this run's clock.
    const uint32_t now = game_timer.current_ticks();
    std::memcpy(&game_timer, clock, sizeof game_timer);
    game_timer.last_tick = game_timer.pause_tick = game_timer.pause2_tick = now;
  } else {
    report_save_error(SAVE_READ_CLOCK, __LINE__);
  }
  uint8_t overlays[kSavedOverlayBytes];
  if (read_entry_exact(*archive, "overlay.bin", overlays, sizeof overlays))
    std::memcpy(&active_overlays, overlays, sizeof active_overlays);
  else
    report_save_error(SAVE_READ_OVERLAY, __LINE__);
  if (!read_entry_exact(*archive, "npcdata.bin", game_npcs, kSavedNpcBytes)) report_save_error(SAVE_READ_NPCS, __LINE__);
  if (!read_entry_exact(*archive, "npcgroup.bin", npc_group_news, kSavedNpcGroupBytes))
    report_save_error(SAVE_READ_NPC_GROUPS, __LINE__);
  npc_table.relink_names_after_load();
  // 6.
  for (int p = 1; p <= Party::kMembers; ++p)
    if (player_slots[p]->can_act()) {
      // The first member able to act becomes active. If nobody can, active_player keeps its value.
      active_player = p;
      break;
    }
  // 7.
  for (int p = 1; p <= Party::kMembers; ++p) {
    const Player& member = *player_slots[p];
    // Member p uses slot p - 1 for the quick spell and p + 3 for a wand, so member 2 has slots 1
    // and 5. With a wand in each hand the off hand is handled last and its sounds stay.
    if (member.quick_spell) preload_spell_sounds(member.quick_spell, p - 1);
    for (int hand : {int(EQUIP_MAIN_HAND), int(EQUIP_OFF_HAND)}) {
      const Item* item = member.equipped_item(hand);
      if (item && item_table.kind(item->id).equip_kind == kWandEquipKind) {
        if (const int spell = wand_spell(item->id)) preload_spell_sounds(spell, 4 + p - 1);
      }
    }
  }
  // 8.
  game_timer.resume();
  game_timer.resume2();
  // 10.
  std::snprintf(current_map_name, kMapNameSize, "%s", header.map_name);
  app_flags |= APP_SKIP_WORLD_STEP | APP_LOADING_SAVED_LEVEL;
  // The products are cut to whole numbers: a setting of 9 gives 63 of 64 here and 126 of 128 for
  // the master volume.
  sound_system.set_cd_volume(int32_t(64 * (0.11 * user_options.music_level)));
  sound_system.set_master_volume(int32_t(128 * (0.11 * user_options.sound_level)));
  if (user_options.turn_delta != 0) {
    const int32_t step = turn_speed_from_setting(user_options.turn_delta, 0);
    // Brings the facing to a multiple of the turn step, dropping the rest: yaw 700 with step 128
    // becomes 640. The test above keeps a zero step out of the division.
    if (step > 0) party.yaw = party.yaw / step * step;
  }
  apply_outdoor_settings();
  redraw_all = true;
  return true;
}
