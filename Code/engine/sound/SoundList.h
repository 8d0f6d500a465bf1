// The sound archive "Sounds\Audio.snd" (`CSoundArchive`, kept by the sound system as
// `sound_system.archive`) and the sound list `sound_list` (`SoundListClass`): sound ids to archive
// entries, each sound's kind (how long its data stay loaded), its 3D flag, and its loaded data.
//
// Owned by the sound system. The start-up opens the archive and reads the list ("data\sounds.def"
// with "-usedefs", else the image "dsounds.bin" from the events archive) and preloads the
// "system" sounds; the level loaders make their sounds resident (load_sound) and release them at
// level changes; play_sound loads "swap" sounds and the 3D copies; the party's speech buffers are
// filled through load_sound_into.
//
// The archive (little-endian): u32 count, count directory entries of 52 bytes {char name[40];
// u32 offset; u32 stored size; u32 size}, sorted by name without regard to case, then the data:
// zlib data that inflate to exactly `size` bytes when stored < size, raw when equal. Every entry
// is checked when the directory is read (a terminated name, data inside the file, stored <= size,
// at most kMaxSoundSize bytes); an archive that fails a check is treated as missing.
//
// A loaded sound block is u32 size followed by the file image (a WAV file), from the memory
// manager tagged with the sound's name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int32_t kMaxSoundSize = 16 * 1024 * 1024;  // largest entry the archive may hold

#pragma pack(push, 4)
struct SoundFileEntry {
  char name[40];
  uint32_t offset;
  uint32_t stored_size;
  uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(SoundFileEntry) == 52);

class CSoundArchive {
 public:
  static constexpr int kMaxLoaded = 3000;
  static constexpr int kLoadedNameSize = 120;
  static constexpr int32_t kMaxEntries = 65535;

  CSoundArchive() = default;
  ~CSoundArchive();
  CSoundArchive(const CSoundArchive&) = delete;
  CSoundArchive& operator=(const CSoundArchive&) = delete;

  // Opens the archive and reads its directory. A file that cannot be opened (or fails its checks)
  // shows "Can't open file - %s" under "Sound File Error"; the count stays 0.
  bool open(const char* path);
  // Closes the file and frees the directory (loaded blocks are kept until released).
  void close();
  // Index of an entry by name without regard to case: a binary search that ends with a linear
  // scan once four or fewer entries remain; -1 when missing.
  int find(const char* name) const;
  // The same by a linear scan of the whole directory.
  int find_linear(const char* name) const;
  // Loads an entry: a block of u32 size and the image, allocated unless `destination` is given
  // (it must hold size + 4 bytes). Null when the entry is missing, cannot be read or inflated, or
  // the table of loaded sounds is full (logged). A zero-size entry is reported "Can't load sound
  // file!" and loaded as a block of size 0.
  uint8_t* load(const char* name, uint8_t* destination = nullptr);
  // Reads entry `index`'s image (inflated) into a caller's buffer without a size word; false when
  // it cannot be read. The caller checks the size first.
  bool read_image(int index, uint8_t* buffer);
  // Frees a block recorded in the table of loaded sounds; other blocks are left alone.
  void release(uint8_t* block);

  int32_t count = 0;
  SoundFileEntry* directory = nullptr;  // memory manager, count x 52 + 2 bytes
  std::FILE* file = nullptr;

  struct Loaded {
    char name[kLoadedNameSize];
    uint8_t* block;
  };
  Loaded loaded[kMaxLoaded] = {};
  uint64_t loaded_bytes = 0;
  int32_t loads = 0;  // blocks read from the file, counted for tests

 private:
  bool read_entry(const SoundFileEntry& entry, uint8_t* out);
};

// Sound kinds and flags.
constexpr uint32_t SOUND_KIND_NORMAL = 0;
constexpr uint32_t SOUND_KIND_SYSTEM = 1;  // loaded at start-up, kept until shutdown
constexpr uint32_t SOUND_KIND_SWAP = 2;    // loaded when played, released when no sample plays it
constexpr uint32_t SOUND_KIND_LOCK = 4;    // released only on request
constexpr uint32_t SOUND_FLAG_LOCKED = 0x1;
constexpr uint32_t SOUND_FLAG_3D = 0x2;

// One list entry, the 120-byte record of "dsounds.bin". The 18 slots that held pointers stay
// 4-byte fields written as 0; the live data sit beside the record (SoundData).
#pragma pack(push, 4)
struct SoundDesc {
  char name[32];
  uint32_t sound_id;
  uint32_t kind;
  uint32_t flags;
  uint32_t data_slots[17];
  uint32_t decoded_slot;
  uint8_t decoded_by_library;
  uint8_t reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(SoundDesc) == 120);

// The live data of an entry: slot 0 the loaded block (u32 size + image), slots 1-16 caller
// buffers holding an image; the decoded PCM image given to 3D samples.
struct SoundData {
  static constexpr int kSlots = 17;
  uint8_t* data[kSlots] = {};
  uint32_t size[kSlots] = {};  // image sizes (slot 0: the block's size word)
  const uint8_t* decoded = nullptr;
  uint32_t decoded_size = 0;
  bool decoded_by_library = false;  // made by AIL_decompress_ADPCM, freed with AIL_mem_free_lock

  // The image of a slot (slot 0: after the size word) and its size; null when the slot is empty.
  const uint8_t* image(int slot, uint32_t* bytes) const;
};

class SoundListClass {
 public:
  static constexpr int kNameSize = 32;

  SoundListClass() = default;
  ~SoundListClass();
  SoundListClass(const SoundListClass&) = delete;
  SoundListClass& operator=(const SoundListClass&) = delete;

  // The text table: one sound per line (name, id, kind word, "3D"); lines split by the table
  // splitter, empty and "/" lines skipped. A name over 31 characters skips its line with a line
  // in "errorlog.txt". A missing file or no memory ends the program.
  void load(const char* path);
  // Writes "data\dsounds.bin" through a temporary file; fatal when it cannot be written.
  void to_file() const;
  // The image bytes "dsounds.bin" must be; for tests and datagen.
  std::vector<uint8_t> binary_image() const;
  // Takes a "dsounds.bin" image: u32 count and count 120-byte records, nothing else. A damaged
  // image is logged and leaves the list empty.
  bool from_file(const uint8_t* data, size_t size);
  void free();

  // Index of the first entry from 1 on with this id; 0 when none.
  int find(int32_t sound_id) const;

  void preload_system_sounds();
  // Makes a sound resident: its index, 0 when sound is off, the id is unknown or loading fails.
  int load_sound(int32_t sound_id, bool lock);
  // Reads a sound into a caller's buffer as data slot `slot` (1-16); a sound larger than the
  // buffer ends the program.
  int load_sound_into(int32_t sound_id, uint8_t* buffer, uint32_t buffer_size, uint32_t* size, int slot);
  void release_sound(int index, bool with_copy);
  void release_level_sounds(bool include_locked);
  void release_all();
  // The 3D copy of an entry whose block is loaded (mono PCM): see the sound list's description.
  void prepare_3d_copy(int index);

  uint32_t count = 0;
  SoundDesc* records = nullptr;  // memory manager, "Snd Des."
  std::vector<SoundData> live;

 private:
  bool allocate(uint32_t n);
  void release_block(int index);
  void free_copy(int index);
};

extern SoundListClass sound_list;
