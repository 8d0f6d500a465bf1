// Reading a whole file of the game folder (a loose level, a level's own archive image) into
// memory, with a cap on its size: these files are outside input.
//
// Owned by the engine's data layer. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum class HostFileRead {
  ok,         // the whole file is in `out`
  failed,     // it could not be opened or read
  too_large,  // it holds more than the cap allows (`out` holds what was read up to it)
};

// Reads the file at the game-folder path `winpath` (backslashes allowed) into `out`.
HostFileRead read_host_file(const char* winpath, size_t max_bytes, std::vector<uint8_t>& out);
