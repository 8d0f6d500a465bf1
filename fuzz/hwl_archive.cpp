// Fuzz target: hardware texture archives (".hwl"). The input is the whole file: its index is read
// from memory and from a file, every name of the index and a few others are looked up, and the
// display on the hardware path makes Direct3D textures of the first entries as world textures
// (with mip levels for "HDWTR" names) and as sprites. A refused index leaves the archive empty; a
// refused entry is not found; nothing reads outside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/SpriteArchive.h"
#include "engine/display/HardwareTextureArchive.h"
#include "engine/display/Screen16.h"
#include "fuzz_support.h"
#include "plat/process.h"

namespace {

// Touches the pixels an entry claims to hold.
void touch(const HardwareTextureEntry& e) {
  volatile uint32_t sum = 0;
  if (e.pixels.size() != size_t(e.texture_width) * e.texture_height) std::abort();
  if (!e.pixels.empty()) sum = sum + e.pixels.front() + e.pixels.back();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::throw_on_exit();
  std::vector<uint8_t> bytes(data, data + size);
  HardwareTextureArchive archive;
  archive.open_bytes(bytes);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < archive.count(); ++i) {
    const char* n = archive.name(i);
    if (std::strlen(n) >= 20) std::abort();  // every kept name ends inside its 20 bytes
    names.push_back(n);
    if (auto e = archive.find(n)) touch(*e);
  }
  for (const char* other : {"", "hdwtr000", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"})
    if (auto e = archive.find(other)) touch(*e);

  // The same file through the display's archives and its texture making.
  if (!fuzz_support::write_input("fuzz.hwl", data, size)) return 0;
  fuzz_support::hardware_display(true);
  screen.bitmap_textures.open("fuzz.hwl");
  screen.sprite_textures.open("fuzz.hwl");
  try {
    for (size_t i = 0; i < names.size() && i < 4; ++i) {
      plat::DirectDrawSurface* surface = nullptr;
      plat::Direct3DTexture* texture = nullptr;
      if (screen.LoadTexture(names[i].c_str(), 0, surface, texture)) {
        texture->Release();
        surface->Release();
      }
      HardwareSprite sprite{};
      char name[20] = {};
      std::memcpy(name, names[i].data(), names[i].size());
      sprite.name = name;
      if (screen.LoadTexture(sprite)) {
        sprite.texture->Release();
        sprite.surface->Release();
      }
    }
  } catch (const plat::ExitRequested&) {
  }
  screen.bitmap_textures.close();
  screen.sprite_textures.close();
  return 0;
}
