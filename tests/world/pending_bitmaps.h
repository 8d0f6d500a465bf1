// A bitmaps archive holding only "pending", opened from memory: every texture a level names then
// loads as that one (slot 0), for tests that parse a level without its pictures.
#pragma once
#include <vector>

#include "datagen/texture.h"
#include "engine/data/TextureArchive.h"
#include "plat/files.h"

namespace world_test {

inline constexpr const char* kPendingBitmaps = "pending-bitmaps.lod";

// False when the archive could not be opened.
inline bool open_pending_bitmaps() {
  static const std::vector<uint8_t> archive = datagen::make_pending_bitmaps_archive();
  plat::set_memory_file(kPendingBitmaps, archive.data(), archive.size());
  return bitmaps_archive.open_bitmaps(kPendingBitmaps);
}

inline void close_pending_bitmaps() {
  bitmaps_archive.release_all();
  bitmaps_archive.file().close_and_free();
  plat::remove_memory_file(kPendingBitmaps);
}

}  // namespace world_test
