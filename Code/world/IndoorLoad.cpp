// Loading an indoor level: the choice between the loose file and the archive entry, the packed
// entry reader, and the merge of the level's saved state (the working archive's ".dlv" when it is
// usable and the level is not due to be restocked, else the pristine ".dlv" of the games archive).
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "creatures/ActorAI.h"
#include "creatures/WorldObject.h"
#include "engine/data/ByteReader.h"
#include "engine/data/HostFile.h"
#include "engine/data/LODFile.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/Shell.h"
#include "party/Chest.h"
#include "party/Events.h"
#include "party/LevelLoad.h"
#include "plat/files.h"
#include "world/IndoorLevel.h"

namespace {

constexpr size_t kMaxLooseFile = 64u << 20;

// The sounds every indoor level needs at hand (doors, water, hits).
constexpr int kLevelSounds[] = {64, 103, 63, 102, 50, 89};

// Overwrites the last four characters and keeps the terminator, so "d01.blv" becomes "d01.dlv".
// The name must hold at least four characters, which load checks before it passes a name on.
void set_suffix(char* name, const char* suffix) {
  const size_t length = std::strlen(name);
  std::memcpy(name + length - 4, suffix, 4);
}

bool same_name(const char* a, const char* b) { return lod_name_compare(a, b) == 0; }

// The bytes of one archive entry (at most what a packed body can need).
bool read_archive_entry(LODFile& lod, const char* name, bool linear, std::vector<uint8_t>& out) {
  int32_t size = 0;
  FILE* f = lod.find(name, linear, &size);
  if (!f || size < 0) return false;
  // The size found in the archive is capped before the buffer is made, so an oversized entry costs
  // no more memory than the largest one read_packed_entry can accept. An entry of size zero counts
  // as read and leaves the buffer empty.
  const size_t wanted = std::min<size_t>(size_t(size), sizeof(PackedEntryHeader) + kMaxPackedBody);
  out.resize(wanted);
  return wanted == 0 || std::fread(out.data(), 1, wanted, f) == wanted;
}

void report_bad_file(int line) { CFatalException::report("Can't load file!", "Indoor", line); }

}  // namespace

PackedRead read_packed_entry(const uint8_t* entry, size_t size, std::vector<uint8_t>& body) {
  body.clear();
  if (size < sizeof(PackedEntryHeader)) return PackedRead::truncated;
  ByteReader r(entry, size);
  const int32_t magic = r.s32();
  char tag[4];
  r.bytes(tag, 4);
  const uint32_t stored = r.u32();
  const uint32_t unpacked = r.u32();
  if (magic != PackedEntryHeader::kMagic || std::memcmp(tag, PackedEntryHeader::kTag, 4) != 0)
    return PackedRead::bad_header;
  if (stored > unpacked) return PackedRead::stored_larger;
  // Both sizes are unsigned, so a negative value in the file shows up here as a huge one. The test
  // has to come before the resize below, which would otherwise allocate whatever the header asks
  // for.
  if (unpacked > kMaxPackedBody) return PackedRead::too_large;
  // The entry may end before the stored size is reached. A raw body cut short is reported as
  // truncated, a cut zlib stream as bad_zlib.
  const size_t available = std::min<size_t>(stored, r.remaining());
  const uint8_t* data = entry + r.position();
  // Equal sizes mark a body stored without compression: 100 and 100 is copied, 60 and 100 is
  // inflated.
  if (stored == unpacked) {
    if (available < unpacked) return PackedRead::truncated;
    body.assign(data, data + unpacked);
    return PackedRead::ok;
  }
  body.resize(unpacked);
  uLongf out_size = unpacked;
  uLong in_size = static_cast<uLong>(available);
  // A stream that unpacks to fewer bytes than the header promised is refused as well, so on ok the
  // body has exactly the announced size.
  if (uncompress2(body.data(), &out_size, data, &in_size) != Z_OK || out_size != unpacked) {
    body.clear();
    return PackedRead::bad_zlib;
  }
  return PackedRead::ok;
}

// Works in two phases: first it walks the whole body and notes where each block starts, writing
// only to locals, then it copies the blocks into the level. A false return lets load_archive fall
// back to the pristine state. The level's map must be parsed first, because the block sizes come
// from its facet, decoration and door data counts.
bool CIndoorLevel::apply_state(const uint8_t* body, size_t size, const uint8_t* fresh_seen) {
  if (!loaded || !facets) return false;
  ByteReader r(body, size);
  const uint8_t* seen = body + r.position();
  // The results of these skips are not tested here; a body that is too short shows up at r.ok() in
  // the first counted block.
  r.skip(kSeenBytes);
  const uint8_t* attributes = body + r.position();
  r.skip(size_t(facet_count) * 4);
  const uint8_t* decoration_flags = body + r.position();
  const int32_t decorations = decoration_count();
  r.skip(size_t(decorations) * 2);
  // Reads a count and steps over that many records, returning where they start, or null when the
  // count is out of range or the records run past the end. A count of zero, where allowed, still
  // gives a valid pointer.
  auto counted = [&](int32_t low, int32_t high, size_t record, int32_t& count) -> const uint8_t* {
    count = r.s32();
    if (!r.ok() || count < low || count > high) return nullptr;
    const uint8_t* at = body + r.position();
    return r.skip(size_t(count) * record) ? at : nullptr;
  };
  int32_t actors = 0, objects = 0, chests = 0;
  const uint8_t* actor_records = counted(0, kMaxActors, kActorSize, actors);
  const uint8_t* object_records = actor_records ? counted(0, kMaxWorldObjects, kWorldObjectSize, objects) : nullptr;
  // Each block is read only if the one before it was found, so testing the last pointer covers all
  // of them. The lower bound of 1 means a state without chests is refused.
  const uint8_t* chest_records = object_records ? counted(1, kMaxChests, kChestSize, chests) : nullptr;
  if (!chest_records) return false;
  std::vector<BLVDoor> door_records(kMaxDoors);
  if (!r.bytes(door_records.data(), size_t{kMaxDoors} * sizeof(BLVDoor))) return false;
  // Whatever the stored records hold in list_slots is wiped, so take_doors starts from zeroed
  // slots and the door data passed beside them.
  for (BLVDoor& d : door_records) std::memset(d.list_slots, 0, sizeof d.list_slots);
  const uint8_t* door_data = body + r.position();
  r.skip(ddata_size());
  const uint8_t* variables = body + r.position();
  r.skip(kMapVariablesSize);
  // Read into a local, so the level's own location stays as it was if the body ends too early or
  // the doors are refused.
  LocationInfo where;
  if (!r.bytes(&where, sizeof where)) return false;
  // The doors are checked (list sizes and every vertex, facet and sector id) before anything is
  // taken; after them nothing can fail.
  if (!take_doors(door_records.data(), door_data)) return false;

  // A restock passes the explored bits it kept, which replace those of the pristine state; a saved
  // state passes null and uses its own.
  std::memcpy(seen_outline, fresh_seen ? fresh_seen : seen, kSeenBytes);
  apply_seen_bits();
  for (int i = 0; i < facet_count; ++i) std::memcpy(&facets[i].attributes, attributes + size_t(i) * 4, 4);
  derive_hint_bits();
  step();
  // Only the two bytes at offset 2 of each decoration record are part of the state; the rest stays
  // as the map defined it.
  for (int i = 0; i < decorations; ++i) std::memcpy(decoration_record(i) + 2, decoration_flags + size_t(i) * 2, 2);
  step();
  step();
  take_actors(actors, actor_records);
  step();
  step();
  take_world_objects(objects, object_records, false);
  step();
  step();
  take_chests(chests, chest_records);
  step();
  step();
  take_map_variables(variables);
  step();
  location = where;
  return true;
}

// Returns one of the k... result codes. The name buffer must be writable, since the archive path
// swaps its extension; fresh is set to 1 when the level starts from its pristine state and to 0
// when a saved state was taken.
int CIndoorLevel::load(char* name, uint32_t today, uint32_t respawn_days, int32_t* fresh) {
  sound_decorations.count = 0;
  const size_t length = strnlen(name, kFileNameSize);
  // The extension is swapped in place, so a name must hold one.
  if (length < 4 || length >= size_t{kFileNameSize}) return kNotALevel;
  // A loose file takes precedence over the archive entry of the same name.
  const std::string loose = std::string("levels\\") + name;
  int result = plat::file_exists(loose.c_str()) ? load_loose(name, fresh) : load_archive(name, today, respawn_days, fresh);
  if (result != kLoaded) return result;
  for (int id : kLevelSounds) sound_list.load_sound(id, false);
  return kLoaded;
}

// A loose level replaces whatever is loaded, without the kAlreadyLoaded answer of load_archive,
// and no saved state is looked up for it.
int CIndoorLevel::load_loose(char* name, int32_t* fresh) {
  release();
  if (!allocate()) return kOutOfMemory;
  const std::string path = std::string("levels\\") + name;
  std::vector<uint8_t> file;
  const HostFileRead read = read_host_file(path.c_str(), kMaxLooseFile, file);
  if (read == HostFileRead::failed) {
    release();
    return kCannotOpen;
  }
  loaded = 1;
  *fresh = 1;
  // The copy below leaves out the terminator; the zero fill supplies it.
  std::memset(file_name, 0, sizeof file_name);
  std::memcpy(file_name, name, std::strlen(name));
  if (read == HostFileRead::too_large || !parse_loose(file.data(), file.size())) {
    release();
    return kNotALevel;
  }
  return kLoaded;
}

int CIndoorLevel::load_archive(char* name, uint32_t today, uint32_t respawn_days, int32_t* fresh) {
  LODFile* games = games_archive.is_open() ? &games_archive : nullptr;
  // The code below uses games without another test, so it depends on fatal_error not returning.
  if (!games || !games->exists(name)) fatal_error("Unable to find %s in Games.LOD", name);
  set_suffix(name, ".blv");
  std::vector<uint8_t> entry;
  const bool found = read_archive_entry(*games, name, true, entry);
  // Tested before release, so a level that is still loaded is left untouched.
  if (loaded) return kAlreadyLoaded;
  release();
  if (!allocate()) return kOutOfMemory;
  std::vector<uint8_t> body;
  if (!found || read_packed_entry(entry.data(), entry.size(), body) != PackedRead::ok) {
    release();
    return kNotALevel;
  }
  std::memset(file_name, 0, sizeof file_name);
  std::memcpy(file_name, name, std::strlen(name));
  loaded = 1;
  if (!parse_body(body.data(), body.size())) {
    release();
    return kNotALevel;
  }
  body.clear();
  body.shrink_to_fit();

  // The saved state of the working archive.
  set_suffix(name, ".dlv");
  std::vector<uint8_t> saved;
  bool present = false, bad = false;
  LODFile* save = save_archive.is_open() ? &save_archive : nullptr;
  if (save && read_archive_entry(*save, name, true, entry)) {
    present = true;
    const PackedRead got = read_packed_entry(entry.data(), entry.size(), saved);
    if (got == PackedRead::bad_header || got == PackedRead::stored_larger) report_bad_file(__LINE__);
    // The minimum size covers the header and the explored bits, which the restock path copies
    // without a further check.
    if (got != PackedRead::ok || saved.size() < sizeof(LevelStateHeader) + kSeenBytes)
      bad = true;
    else
      std::memcpy(&state_header, saved.data(), sizeof(LevelStateHeader));
  }
  // The counts must match the map, because they set the offsets of the blocks in the state. A zero
  // in either header count skips the comparison.
  if (present && !bad && state_header.facet_count != 0 && state_header.decoration_count != 0 &&
      (state_header.facet_count != facet_count || state_header.decoration_count != decoration_count()))
    bad = true;
  const uint32_t interval = (app_flags & APP_LOADING_SAVED_LEVEL) ? kNoRespawnDays : respawn_days;
  // With an interval of 7 and a stored day of 10, the level is due on day 17 but not on day 16.
  // The subtraction is unsigned, so a stored day later than today wraps to a large number and
  // counts as due.
  const bool due = today - state_header.last_visit_day >= interval && !same_name(name, "d29.dlv");
  // A stored day of 0 means no visit was recorded, so the pristine state is used.
  if (present && !bad && !due && state_header.last_visit_day != 0) {
    *fresh = 0;
    set_suffix(name, ".blv");
    if (apply_state(saved.data() + sizeof(LevelStateHeader), saved.size() - sizeof(LevelStateHeader), nullptr))
      return kLoaded;
    // A state that fails its checks counts as unusable.
    set_suffix(name, ".dlv");
    bad = true;
  }

  // The pristine state of the games archive; the explored map survives a restock.
  uint8_t seen_keep[kSeenBytes] = {};
  // A sound state that is merely due keeps its explored bits; a missing or unusable one leaves
  // them all zero.
  if (present && !bad) std::memcpy(seen_keep, saved.data() + sizeof(LevelStateHeader), kSeenBytes);
  saved.clear();
  // The day is set on this path only, not when a saved state is taken, so the interval runs from
  // the last pristine load.
  state_header.last_visit_day = today;
  if (bad) ++state_header.counter;
  *fresh = 1;
  std::vector<uint8_t> pristine;
  // Starting from truncated makes a missing entry fail the test below like a damaged one.
  PackedRead got = PackedRead::truncated;
  if (read_archive_entry(*games, name, false, entry)) got = read_packed_entry(entry.data(), entry.size(), pristine);
  if (got == PackedRead::bad_header || got == PackedRead::stored_larger) report_bad_file(__LINE__);
  set_suffix(name, ".blv");
  if (got != PackedRead::ok || pristine.size() < sizeof(LevelStateHeader) ||
      !apply_state(pristine.data() + sizeof(LevelStateHeader), pristine.size() - sizeof(LevelStateHeader),
                   seen_keep)) {
    release();
    return kNotALevel;
  }
  return kLoaded;
}
