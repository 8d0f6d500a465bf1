// Fuzz target: texture entries. The input is one entry (48-byte header, data, palette) placed in an
// icons archive (in memory) under the name "x"; it is read into slots in every palette mode, at full and low
// resolution, reloaded, loaded into a caller's texture and read raw. A refused entry counts as
// absent (the archive's "pending" answers); the fatal paths end in the exit hook, which throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/TextureArchive.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "fuzz_support.h"
#include "plat/process.h"

namespace {

using fuzz_support::put32;

// A data archive with the directory "icons": "pending" (a 2 x 2 texture with palette) and "x".
std::vector<uint8_t> archive_with(const uint8_t* data, size_t size) {
  std::vector<uint8_t> pending(48 + 4 + 768, 0);
  std::memcpy(pending.data(), "pending", 7);
  put32(pending, 16, 4);
  put32(pending, 20, 4);
  pending[24] = 2, pending[26] = 2;
  return fuzz_support::archive_of_pending_and_input("icons", pending, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::throw_on_exit();
  const std::vector<uint8_t> file = archive_with(data, size);
  const fuzz_support::MemoryFile lod("fuzz_textures.lod", file);
  for (int low = 0; low < 2; ++low) {
    ini_settings.resolution = low;
    quit_prompt_shown = false;
    // One archive for every input: opening it releases what it held.
    static LODTextureArchive* archive = new LODTextureArchive;
    if (!archive->open_icons("fuzz_textures.lod")) return 0;
    archive->set_pixel_format(5, 6, 5);
    try {
      for (int mode = 0; mode < 3; ++mode) {
        const int slot = archive->load_texture("x", mode, true);
        const LODTexture& t = archive->texture(slot);
        // Touch what the slot claims to hold.
        volatile uint32_t sum = 0;
        for (int level = 0; level < 4; ++level)
          if (const uint8_t* p = t.level_pixels(level)) sum = sum + p[0];
        if (t.pixels && t.buffer_size > 0) sum = sum + t.pixels[t.buffer_size - 1];
        if (t.palette16) sum = sum + t.palette16[255];
        if (t.palette24) sum = sum + t.palette24[767];
        if (mode == 2) archive->reload_texture(slot, "x", 2);
      }
      archive->set_pixel_format(5, 5, 5);
      LODTexture own;
      archive->load_into(own, "x", 2);
      int32_t length = 0;
      if (void* raw = archive->load_raw("x", true, &length)) std::free(raw);
    } catch (const plat::ExitRequested&) {
      // A fatal path (a damaged raw entry): the game would end here.
    }
  }
  ini_settings.resolution = 0;
  return 0;
}
