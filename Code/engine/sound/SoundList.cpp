/*
 * Turns sound ids into loaded sound images. The list maps an id to a record, the record's name is
 * looked up in the archive directory, and the archive reads or inflates that entry into a block
 * that begins with its size. `records` and `live` are parallel arrays under one index, so they are
 * sized and dropped together. The archive must be open and the list filled before a sound can be
 * loaded. An image for 3D use is either the block itself or separate memory from the sound
 * library, and the release functions treat these two cases differently.
 */
#include "engine/sound/SoundList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <zlib.h>

#include "engine/data/ByteReader.h"
#include "engine/data/LODFile.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "engine/system/TextSplit.h"
#include "plat/files.h"
#include "plat/msgbox.h"
#include "plat/sound.h"

SoundListClass sound_list;

namespace {

constexpr const char* kRecordTag = "Snd Des.";
constexpr const char* kDirectoryTag = "Snd Dir";

// The search is bounded by the field size, so a field without a zero byte is found out before any
// string function can run past it.
bool name_terminated(const char* name, size_t size) { return std::memchr(name, 0, size) != nullptr; }

void log_line(const std::string& text) { write_error_log(text.c_str()); }

bool sound_is_off() { return (app_flags & APP_NO_SOUND) != 0 || !sound_system.started; }

}  // namespace

// ---- the archive ----

CSoundArchive::~CSoundArchive() {
  if (file) std::fclose(file);
}

bool CSoundArchive::open(const char* path) {
  // Closing first means that a failed open leaves the archive empty, not still holding the
  // previous file.
  close();
  std::FILE* f = plat::fopen(path, "rb");
  std::string problem;
  SoundFileEntry* entries = nullptr;
  int32_t n = 0;
  if (f) {
    std::fseek(f, 0, SEEK_END);
    const long length = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    uint8_t head[4] = {};
    // A failed ftell gives -1, which becomes size 0 here, so the directory check below refuses the
    // file.
    const uint64_t file_size = length > 0 ? static_cast<uint64_t>(length) : 0;
    if (std::fread(head, 1, 4, f) != 4) {
      problem = "no entry count";
    } else {
      // Built byte by byte, so the result does not depend on the byte order of the machine.
      const uint32_t stated = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                              uint32_t(head[3]) << 24;
      // Checked before anything is allocated from the stated count: 2 entries need 4 + 2 * 52 =
      // 108 bytes. The 64-bit arithmetic cannot wrap. A count of 0 passes and leaves a valid
      // archive with a null directory.
      if (stated > uint32_t(kMaxEntries) || 4 + uint64_t(stated) * sizeof(SoundFileEntry) > file_size) {
        problem = "a directory larger than the file";
      } else if (stated > 0) {
        n = static_cast<int32_t>(stated);
        entries = static_cast<SoundFileEntry*>(
            memory_manager.alloc(nullptr, n * int(sizeof(SoundFileEntry)) + 2, kDirectoryTag));
        std::vector<uint8_t> raw(size_t(n) * sizeof(SoundFileEntry));
        // A short read only sets `problem`; the loop below then does not run, and cleanup happens
        // in the one failure branch.
        if (std::fread(raw.data(), 1, raw.size(), f) != raw.size()) problem = "a short directory";
        ByteReader r(raw.data(), raw.size());
        for (int32_t i = 0; problem.empty() && i < n; ++i) {
          SoundFileEntry e{};
          r.bytes(e.name, sizeof e.name);
          e.offset = r.u32();
          e.stored_size = r.u32();
          e.size = r.u32();
          // The terminator is tested first because the later messages print the name as a string.
          // The end of the data is summed in 64 bits: offset 0xFFFFFFF0 plus 0x20 bytes would wrap
          // to 0x10 in 32 bits and seem to fit.
          if (!name_terminated(e.name, sizeof e.name))
            problem = "an entry name without its end";
          else if (e.size > uint32_t(kMaxSoundSize) || e.stored_size > e.size)
            problem = std::string("entry ") + e.name + " has a bad size";
          else if (uint64_t(e.offset) + e.stored_size > file_size)
            problem = std::string("entry ") + e.name + " lies outside the file";
          entries[i] = e;
        }
      }
    }
  }
  // A file that could not be opened shows only the message box; a refused one also gets its reason
  // logged. The members still hold the empty state that close() left.
  if (!f || !problem.empty()) {
    if (f) log_line(std::string("Sound archive ") + path + " refused: " + problem);
    if (entries) memory_manager.free(entries);
    if (f) std::fclose(f);
    char text[300];
    std::snprintf(text, sizeof text, "Can't open file - %s", path);
    plat::MessageBox(nullptr, text, "Sound File Error", plat::MB_OK);
    return false;
  }
  // The members are set only after every check has passed, so `directory` and `count` describe a
  // checked file. From here close() owns both the handle and the directory.
  file = f;
  directory = entries;
  count = n;
  return true;
}

// Pointers are nulled after use, so a second call does nothing. With `count` at 0 both searches
// return -1.
void CSoundArchive::close() {
  if (file) std::fclose(file);
  file = nullptr;
  if (directory) memory_manager.free(directory);
  directory = nullptr;
  count = 0;
}

int CSoundArchive::find(const char* name) const {
  if (!name || count <= 0) return -1;
  // Needs the directory sorted in the order of lod_name_compare. With 10 entries the first probe
  // is 5; a smaller name leaves [0, 5), the next probe is 2, and a larger name leaves [3, 5),
  // which is scanned one by one.
  int low = 0, high = count;  // [low, high)
  while (high - low > 4) {
    const int middle = low + (high - low) / 2;
    const int order = lod_name_compare(name, directory[middle].name);
    if (order == 0) return middle;
    if (order < 0)
      high = middle;
    else
      low = middle + 1;
  }
  for (int i = low; i < high; ++i)
    if (lod_name_compare(name, directory[i].name) == 0) return i;
  return -1;
}

// Does not depend on the directory's order, and returns the first of several equal names, where
// the binary search may land on another.
int CSoundArchive::find_linear(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < count; ++i)
    if (lod_name_compare(name, directory[i].name) == 0) return i;
  return -1;
}

// `out` must have room for entry.size bytes, the inflated size. Equal sizes mark raw data, which
// are read straight into it.
bool CSoundArchive::read_entry(const SoundFileEntry& entry, uint8_t* out) {
  if (!file || std::fseek(file, static_cast<long>(entry.offset), SEEK_SET) != 0) return false;
  // Counted once the seek succeeds, so a read or inflate that fails afterwards is counted too.
  ++loads;
  if (entry.stored_size == entry.size) return std::fread(out, 1, entry.size, file) == entry.size;
  std::vector<uint8_t> packed(entry.stored_size);
  if (std::fread(packed.data(), 1, packed.size(), file) != packed.size()) return false;
  // uncompress takes the capacity in `length` and returns the bytes written. The comparison
  // catches data that end early: an entry stating 1000 bytes that inflates to 900 gives Z_OK but
  // is refused.
  uLongf length = entry.size;
  return uncompress(out, &length, packed.data(), static_cast<uLong>(packed.size())) == Z_OK && length == entry.size;
}

uint8_t* CSoundArchive::load(const char* name, uint8_t* destination) {
  const int index = find(name);
  if (index < 0) return nullptr;
  const SoundFileEntry entry = directory[index];
  // A free place in the table is found before allocating, so a full table leaves nothing to give
  // back. A null `block` marks a free place.
  int slot = 0;
  while (slot < kMaxLoaded && loaded[slot].block) ++slot;
  if (slot == kMaxLoaded) {
    log_line(std::string("Too many sounds loaded: ") + name + " was not loaded");
    return nullptr;
  }
  uint8_t* block = destination;
  // The four extra bytes hold the size word. The size limit checked in open() keeps this sum
  // within int.
  if (!block) block = static_cast<uint8_t*>(memory_manager.alloc(nullptr, int(entry.size) + 4, name));
  if (!block) return nullptr;
  if (entry.size == 0) CFatalException::report("Can't load sound file!", __FILE__, __LINE__);
  // An entry of size 0 skips the read and becomes a block with only its size word.
  if (entry.size > 0 && !read_entry(entry, block + 4)) {
    log_line(std::string("Sound ") + name + " could not be read");
    // Only a block allocated here is freed; a caller's destination stays with the caller on
    // failure.
    if (!destination) memory_manager.free(block);
    return nullptr;
  }
  std::memcpy(block, &entry.size, 4);
  std::snprintf(loaded[slot].name, sizeof loaded[slot].name, "%s", name);
  // A caller's destination is recorded as well, so release() will later hand it to the memory
  // manager like any other block.
  loaded[slot].block = block;
  loaded_bytes += entry.size;
  return block;
}

// Nothing is entered in the table of loaded sounds, so release() ignores such a buffer and its
// owner must free it.
bool CSoundArchive::read_image(int index, uint8_t* buffer) {
  if (index < 0 || index >= count) return false;
  return read_entry(directory[index], buffer);
}

void CSoundArchive::release(uint8_t* block) {
  if (!block) return;
  for (Loaded& l : loaded) {
    if (l.block != block) continue;
    // The size word must be read before the block is freed. The subtraction is capped at the
    // current total, so the unsigned counter stops at 0 and cannot wrap.
    uint32_t size = 0;
    std::memcpy(&size, block, 4);
    loaded_bytes -= std::min<uint64_t>(loaded_bytes, size);
    memory_manager.free(block);
    l.block = nullptr;
    l.name[0] = 0;
    return;
  }
}

// ---- the list ----

const uint8_t* SoundData::image(int slot, uint32_t* bytes) const {
  // `*bytes` is written only when an image is returned, so a caller should not rely on it after
  // null.
  if (slot < 0 || slot >= kSlots || !data[slot]) return nullptr;
  if (slot == 0) {
    uint32_t size0 = 0;
    std::memcpy(&size0, data[0], 4);
    *bytes = size0;
    return data[0] + 4;
  }
  *bytes = size[slot];
  return data[slot];
}

SoundListClass::~SoundListClass() {
  // Static destruction: the blocks go back with the memory manager itself.
  records = nullptr;
}

bool SoundListClass::allocate(uint32_t n) {
  // The old list is dropped first, so it is gone even when the new allocation fails. A count of 0
  // succeeds with null `records`.
  free();
  if (n == 0) return true;
  // The allocator takes its size as int, which limits the list to 17,895,697 records of 120 bytes.
  if (uint64_t(n) * sizeof(SoundDesc) > uint64_t(std::numeric_limits<int32_t>::max())) return false;
  records = static_cast<SoundDesc*>(memory_manager.alloc(nullptr, int(n * sizeof(SoundDesc)), kRecordTag));
  if (!records) return false;
  // load() relies on the zeroed flags, since it only adds the 3D bit.
  std::memset(records, 0, size_t(n) * sizeof(SoundDesc));
  live.assign(n, SoundData{});
  count = n;
  return true;
}

// Clears the pointers in `live` without giving back blocks or decoded copies, so release_all must
// run first when sounds are loaded.
void SoundListClass::free() {
  if (records) memory_manager.free(records);
  records = nullptr;
  live.clear();
  count = 0;
}

void SoundListClass::load(const char* path) {
  std::FILE* f = plat::fopen(path, "r");
  if (!f) fatal_error("SoundListClass::load - Unable to open file: %s.", path);
  std::vector<std::string> lines;
  std::string line;
  for (int c = std::getc(f);; c = std::getc(f)) {
    if (c == EOF || c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A last line without a newline is kept, while a newline at the very end adds no empty line:
      // "a\r\nb" and "a\r\nb\n" both give "a" and "b".
      if (c != EOF || !line.empty()) lines.push_back(line);
      line.clear();
      if (c == EOF) break;
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  std::fclose(f);

  // Pass 1: the sound lines (a name too long for its field is refused).
  std::vector<size_t> sounds;
  // The records are one allocation of fixed length, so this pass counts the usable lines and
  // remembers their positions, and the second pass fills exactly that many.
  for (size_t i = 0; i < lines.size(); ++i) {
    const TableFields fields = split_table_line(lines[i].c_str());
    if (fields.count == 0 || fields.fields[0][0] == '/' || fields.fields[0][0] == 0) continue;
    // The field holds 31 characters and the zero, so names that pass are never cut short in the
    // second pass, which would break the archive lookup.
    if (std::strlen(fields.fields[0]) >= size_t(kNameSize)) {
      log_line(std::string(path) + " line " + std::to_string(i + 1) + ": the sound name " + fields.fields[0] +
               " is longer than 31 characters");
      continue;
    }
    sounds.push_back(i);
  }
  if (!allocate(static_cast<uint32_t>(sounds.size()))) fatal_error("SoundListClass::load - Out of Memory!");
  // Pass 2.
  for (size_t n = 0; n < sounds.size(); ++n) {
    const TableFields fields = split_table_line(lines[sounds[n]].c_str());
    SoundDesc& d = records[n];
    std::snprintf(d.name, sizeof d.name, "%s", fields.fields[0]);
    // A missing or non-numeric id becomes 0.
    d.sound_id = fields.count > 1 ? static_cast<uint32_t>(std::strtoul(fields.fields[1], nullptr, 10)) : 0;
    d.kind = SOUND_KIND_NORMAL;
    if (fields.count > 2) {
      if (lod_name_compare(fields.fields[2], "system") == 0) d.kind = SOUND_KIND_SYSTEM;
      if (lod_name_compare(fields.fields[2], "swap") == 0) d.kind = SOUND_KIND_SWAP;
      if (lod_name_compare(fields.fields[2], "lock") == 0) d.kind = SOUND_KIND_LOCK;
    }
    if (fields.count > 3 && lod_name_compare(fields.fields[3], "3D") == 0) d.flags |= SOUND_FLAG_3D;
  }
}

std::vector<uint8_t> SoundListClass::binary_image() const {
  std::vector<uint8_t> out(4 + size_t(count) * sizeof(SoundDesc), 0);
  std::memcpy(out.data(), &count, 4);
  for (uint32_t i = 0; i < count; ++i) {
    // Only the name, id, kind and flags are stored; the slots from offset 44 on are written as 0.
    SoundDesc d{};
    std::memcpy(d.name, records[i].name, sizeof d.name);
    d.sound_id = records[i].sound_id;
    d.kind = records[i].kind;
    // The locked flag describes the running state and is left out of the image.
    d.flags = records[i].flags & SOUND_FLAG_3D;
    std::memcpy(out.data() + 4 + size_t(i) * sizeof(SoundDesc), &d, sizeof d);
  }
  return out;
}

void SoundListClass::to_file() const {
  const std::vector<uint8_t> image = binary_image();
  const auto host = plat::resolve_path("data\\dsounds.bin");
  if (!host || !plat::write_file_atomic(*host, image.data(), image.size())) fatal_error("Unable to save dsounds.bin!");
}

bool SoundListClass::from_file(const uint8_t* data, size_t size) {
  free();
  ByteReader r(data, size);
  const uint32_t n = r.u32();
  // Dividing first bounds `n` before it is multiplied; the second test then refuses leftover
  // bytes. For 2 records exactly 240 bytes must follow the count, so 241 fail.
  if (!r.ok() || r.remaining() / sizeof(SoundDesc) < n || r.remaining() != size_t(n) * sizeof(SoundDesc)) {
    log_line("dsounds.bin is damaged");
    return false;
  }
  // All names are checked before allocating, so a damaged image leaves the list empty, not half
  // filled.
  for (uint32_t i = 0; i < n; ++i) {
    if (!name_terminated(reinterpret_cast<const char*>(data + 4 + size_t(i) * sizeof(SoundDesc)), kNameSize)) {
      log_line("dsounds.bin is damaged");
      return false;
    }
  }
  if (!allocate(n)) fatal_error("SoundListClass::load - Out of Memory!");
  for (uint32_t i = 0; i < n; ++i) {
    SoundDesc& d = records[i];
    r.bytes(d.name, sizeof d.name);
    d.sound_id = r.u32();
    d.kind = r.u32();
    d.flags = r.u32() & SOUND_FLAG_3D;  // nothing is locked before it is loaded
    // Skips 120 - 44 = 76 bytes, which brings the reader to the next record.
    r.skip(sizeof(SoundDesc) - 44);     // the data slots, never read
  }
  return true;
}

// Index 0 means "none", so the first record is never returned. Among equal ids the first from
// index 1 on wins.
int SoundListClass::find(int32_t sound_id) const {
  for (uint32_t i = 1; i < count; ++i)
    if (records[i].sound_id == static_cast<uint32_t>(sound_id)) return static_cast<int>(i);
  return 0;
}

void SoundListClass::prepare_3d_copy(int index) {
  SoundData& data = live[size_t(index)];
  uint32_t size = 0;
  const uint8_t* image = data.image(0, &size);
  // Needs the block in slot 0 and leaves an existing copy alone, so repeated calls do not decode
  // twice.
  if (!image || data.decoded) return;
  const int32_t type = plat::AIL_file_type(image, size);
  if (type == plat::AILFILETYPE_PCM_WAV) {
    // A PCM image is shared, not copied: `decoded` points into the block and becomes invalid when
    // the block is freed.
    data.decoded = image;
    data.decoded_size = size;
    data.decoded_by_library = false;
  } else if (type == plat::AILFILETYPE_ADPCM_WAV) {
    plat::AILSOUNDINFO info;
    if (!plat::AIL_WAV_info(image, size, &info) || info.channels != 1) return;  // stereo: no copy
    void* pcm = nullptr;
    uint32_t pcm_size = 0;
    if (!plat::AIL_decompress_ADPCM(&info, &pcm, &pcm_size)) {
      // A block that cannot be decoded is given up, except for system sounds, which stay loaded.
      if (records[index].kind != SOUND_KIND_SYSTEM) release_block(index);
      return;
    }
    data.decoded = static_cast<const uint8_t*>(pcm);
    data.decoded_size = pcm_size;
    data.decoded_by_library = true;
  }
  records[index].decoded_by_library = data.decoded_by_library ? 1 : 0;
}

void SoundListClass::preload_system_sounds() {
  for (uint32_t i = 1; i < count; ++i) {
    if (records[i].kind != SOUND_KIND_SYSTEM) continue;
    if (!live[i].data[0]) {
      live[i].data[0] = sound_system.archive.load(records[i].name);
      // One sound that fails to load does not stop the others.
      if (!live[i].data[0]) continue;
    }
    // The copy depends on `sound_3d` at this moment, so 3D output must be set up before the
    // preload.
    if (sound_system.sound_3d && (records[i].flags & SOUND_FLAG_3D)) prepare_3d_copy(static_cast<int>(i));
  }
}

int SoundListClass::load_sound(int32_t sound_id, bool lock) {
  if (sound_trace) sound_trace("load", sound_id);
  if (sound_is_off()) return 0;
  const int index = find(sound_id);
  if (index == 0) return 0;
  SoundDesc& d = records[index];
  SoundData& data = live[size_t(index)];
  const bool wants_copy = sound_system.sound_3d && (d.flags & SOUND_FLAG_3D);
  // What counts as resident depends on the use: a 3D sound needs its decoded copy and may have
  // lost its block, while other sounds need the block.
  if (wants_copy ? data.decoded != nullptr : data.data[0] != nullptr) return index;
  if (!data.data[0]) {
    data.data[0] = sound_system.archive.load(d.name);
    if (!data.data[0]) return 0;
  }
  // Set before the copy is made, because a failed decode releases the block and must be able to
  // clear the flag again.
  if (lock) d.flags |= SOUND_FLAG_LOCKED;
  if (wants_copy) prepare_3d_copy(index);
  return index;
}

int SoundListClass::load_sound_into(int32_t sound_id, uint8_t* buffer, uint32_t buffer_size, uint32_t* size,
                                    int slot) {
  if (slot < 0 || slot >= SoundData::kSlots) return 0;
  // Starts at record 0, unlike find, and moves on to another record with the same id when this one
  // has no archive entry or cannot be read.
  for (uint32_t i = 0; i < count; ++i) {
    if (records[i].sound_id != static_cast<uint32_t>(sound_id)) continue;
    SoundData& data = live[i];
    if (slot == 0 && data.data[0]) return static_cast<int>(i);
    const int entry = sound_system.archive.find_linear(records[i].name);
    if (entry < 0) continue;
    const uint32_t bytes = sound_system.archive.directory[entry].size;
    // Must come before the read, since read_image is not told how large the buffer is.
    if (bytes > buffer_size)
      fatal_error("Sound %s is size %i bytes, sound buffer size is %i bytes", records[i].name, int(bytes),
                  int(buffer_size));
    if (!sound_system.archive.read_image(entry, buffer)) continue;
    // Slot 0 is reserved for blocks with a size word, so a bare image is never stored there. For
    // the other slots only the pointer is kept: the buffer must outlive its use here, and the
    // release functions do not free it.
    if (slot > 0) {
      data.data[slot] = buffer;
      data.size[slot] = bytes;
    }
    if (size) *size = bytes;
    return static_cast<int>(i);
  }
  return 0;
}

void SoundListClass::free_copy(int index) {
  SoundData& data = live[size_t(index)];
  // Only memory made by the library goes back to it; a shared PCM image is just forgotten, as the
  // block's owner frees it.
  if (data.decoded && data.decoded_by_library) plat::AIL_mem_free_lock(const_cast<uint8_t*>(data.decoded));
  data.decoded = nullptr;
  data.decoded_size = 0;
  data.decoded_by_library = false;
  records[index].decoded_by_library = 0;
}

// A copy made by the library survives this call, so a 3D sound can stay resident without its
// block.
void SoundListClass::release_block(int index) {
  SoundData& data = live[size_t(index)];
  // A PCM copy is the block itself: it goes with it.
  if (data.decoded && !data.decoded_by_library) free_copy(index);
  sound_system.archive.release(data.data[0]);
  data.data[0] = nullptr;
  records[index].flags &= ~SOUND_FLAG_LOCKED;
}

void SoundListClass::release_sound(int index, bool with_copy) {
  // Index 0, an index past the end and system sounds are ignored, so a failed lookup can be passed
  // in directly.
  if (index <= 0 || uint32_t(index) >= count || records[index].kind == SOUND_KIND_SYSTEM) return;
  if (with_copy && (records[index].flags & SOUND_FLAG_3D) && live[size_t(index)].decoded) {
    free_copy(index);
    records[index].flags &= ~SOUND_FLAG_LOCKED;
  }
  release_block(index);
}

void SoundListClass::release_level_sounds(bool include_locked) {
  for (uint32_t i = 0; i < count; ++i) {
    const SoundDesc& d = records[i];
    // The test is on the kind; the locked flag alone does not keep a sound loaded.
    if (d.kind == SOUND_KIND_SYSTEM || (!include_locked && d.kind == SOUND_KIND_LOCK)) continue;
    // A decoded copy the library made outlives the block (a PCM copy is the block and goes).
    release_block(static_cast<int>(i));
  }
}

// Includes system sounds and decoded copies. The records stay, so sounds can be loaded again
// afterwards.
void SoundListClass::release_all() {
  for (uint32_t i = 0; i < count; ++i) {
    if (live[i].decoded) free_copy(static_cast<int>(i));
    release_block(static_cast<int>(i));
  }
}
