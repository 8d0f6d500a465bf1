// Shared set-up of the fuzz targets: the memory manager in runtime-allocator mode, a scratch
// folder as the current folder, boxes and debugger output silenced, the settings store in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz_support {

void prepare();
// Writes the input to a file in the scratch folder; false when it cannot.
bool write_input(const char* name, const uint8_t* data, size_t size);

// Makes `name` an in-memory file holding the bytes (plat::set_memory_file) until the object
// goes: the readers open it as a file without anything written to disk.
class MemoryFile {
 public:
  MemoryFile(const char* name, const void* data, size_t size);
  MemoryFile(const char* name, const std::vector<uint8_t>& bytes) : MemoryFile(name, bytes.data(), bytes.size()) {}
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

 private:
  const char* name_;
};
// The global display on the hardware path, in a window, on a described machine whose devices
// record nothing (on; kept when it is on already), or back on no path at all (off).
void hardware_display(bool on);

// Writes v little-endian at b[at].
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v);

// A one-directory data archive holding "pending" (the given entry) and "x" (the fuzz input).
std::vector<uint8_t> archive_of_pending_and_input(const char* directory, const std::vector<uint8_t>& pending,
                                                  const uint8_t* data, size_t size);

// Runs `frames` world updates of 8 ticks, the party given commands[i % count] before each; a
// fatal error's exit ends the run early. The party first looses a few objects of the demo kinds
// (bolts, arrows, bursting and bouncing kinds) into the world; the pool is emptied afterwards.
void step_world(const int32_t* commands, int count, int frames);
// A fresh party (its defaults, 192 high, its movement reset) standing in the middle of the indoor
// level's first sector, on its floor (where the level has no sector, where a new party stands).
void place_party_in_first_sector();
// Loads the demo monster races once, so that the actors of a level state are taken (an actor
// without a race is removed) and think.
void load_demo_races();
// Opens (once) a bitmaps archive holding only "pending", so every texture a level names loads
// as that one.
void open_pending_bitmaps();

}  // namespace fuzz_support
