// Fuzz target: sprite entries. The input is one entry (32-byte header, row records, pixel data)
// placed in a sprite archive (in memory) under the name "x" beside a good "pending"; it is loaded
// (a refused entry counts as absent and "pending" answers), read into a slot directly, and the
// slot is drawn scaled, mirrored, upside down, clipped and unclipped, depth-tested and unscaled at
// the screen's edges and at scales taken from the input. Then the header-only path of the
// hardware sprites.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "fuzz_support.h"

namespace {

using fuzz_support::put32;

// A data archive with the directory "sprites08": "pending" (2 x 2, raw) and "x".
std::vector<uint8_t> archive_with(const uint8_t* data, size_t size) {
  std::vector<uint8_t> pending(32 + 2 * 8 + 4, 0);
  std::memcpy(pending.data(), "pending", 7);
  put32(pending, 12, 4);
  pending[16] = 2, pending[18] = 2;
  for (int y = 0; y < 2; ++y) {
    const size_t rec = 32 + size_t(y) * 8;
    pending[rec] = 0, pending[rec + 2] = 1;
    put32(pending, rec + 4, uint32_t(2 * y));
  }
  pending[48] = 1, pending[49] = 2, pending[50] = 3, pending[51] = 4;
  return fuzz_support::archive_of_pending_and_input("sprites08", pending, data, size);
}

int32_t word_at(const uint8_t* data, size_t size, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(at + i < size ? data[at + i] : 0) << (8 * i);
  return int32_t(v);
}

void draw_all(const LODSprite& s, const uint8_t* data, size_t size) {
  static std::vector<uint16_t> frame(640 * 480);
  static std::vector<uint32_t> depth(640 * 480, 0xFFFF0000u);
  static uint16_t palette[256];
  SpriteDrawRequest q;
  q.target = frame.data();
  q.pitch = 640;
  q.depth_buffer = depth.data();
  q.palette = palette;
  struct Place {
    int32_t x, y, hs, vs;
  };
  const Place places[] = {
      {320, 240, 0x10000, 0x10000}, {0, 0, 0x8000, 0x8000},    {639, 479, 0x20000, 0x30000},
      {-5, 500, 0x10000, 0x10000},  {320, 10, 0x100, 0x7FFFFFFF}, {320, 470, 0x7FFFFFFF, 1},
      {word_at(data, size, 0) % 2000, word_at(data, size, 4) % 2000, word_at(data, size, 8), word_at(data, size, 12)},
  };
  const uint32_t flag_sets[] = {0, SPRITE_DRAW_MIRRORED | SPRITE_DRAW_UPSIDE_DOWN, SPRITE_DRAW_NO_CLIP | SPRITE_DRAW_LOWERED,
                                SPRITE_DRAW_NO_CLIP | SPRITE_DRAW_MIRRORED};
  for (const Place& p : places)
    for (uint32_t flags : flag_sets) {
      q.x = p.x, q.y = p.y, q.horizontal_scale = p.hs, q.vertical_scale = p.vs, q.flags = flags;
      q.depth = flags & SPRITE_DRAW_LOWERED ? 0x00200001u : 0;
      q.clip_left = 8, q.clip_top = 8, q.clip_right = 467, q.clip_bottom = 350;
      s.draw_scaled(q);
      s.draw(q);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  const std::vector<uint8_t> file = archive_with(data, size);
  const fuzz_support::MemoryFile lod("fuzz_sprites.lod", file);
  auto archive = std::make_unique<LODSpriteArchive>();
  if (!archive->open("fuzz_sprites.lod")) return 0;
  const int slot = archive->load_sprite("x", 0);
  if (slot >= 0) draw_all(archive->sprite(slot), data, size);
  if (archive->load_sprite_file(10, "x") == 1) draw_all(archive->sprite(10), data, size);
  archive->release_range(0, LODSpriteArchive::kMaxSprites);
  archive->release_level_sprites();
  // The hardware path reads the header only (the display finds no hardware sprite of the name).
  fuzz_support::hardware_display(true);
  archive->set_hardware_enabled(true);
  archive->load_sprite("x", 1);
  archive.reset();
  fuzz_support::hardware_display(false);
  return 0;
}
