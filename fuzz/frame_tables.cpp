// Fuzz target: the binary images of the four frame tables. The first byte picks the table (its low
// two bits: sprite, texture, portrait, icon), the rest is the image. A loaded table is searched, every
// frame is looked up at a few times, and its own image is written and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/data/FrameTables.h"
#include "fuzz_support.h"

namespace {

// Zero, small steps, large values, negatives and both int32_t extremes, so the lookups' time
// arithmetic also meets signed edge cases.
constexpr int32_t kTimes[] = {0, 1, 7, 8, 255, 4096, 65535, -1, -9, 0x7FFFFFFF, INT32_MIN};

// write_binary is given no length, so binary_size must cover every byte it writes.
template <typename Table>
std::vector<uint8_t> image_of(const Table& table) {
  std::vector<uint8_t> b(table.binary_size());
  table.write_binary(b.data());
  return b;
}

void sprites(const uint8_t* data, size_t size) {
  CSpriteFrameTable table;
  if (!table.load_binary(data, size)) return;
  for (int i = 0; i < table.animation_count && i < 64; ++i) {
    // Only 12 of the 13 zeroed bytes are filled, so a name that uses all 12 is still terminated
    // for find.
    char name[13] = {};
    // No bounds check is made here on animation_index; load_binary is the only gate before it
    // selects a frame.
    for (int k = 0; k < 12; ++k) name[k] = table.frames[table.animation_index[i]].animation_name[k];
    table.find(name);
  }
  table.find("absent");
  // Runs from one before the first frame to one past the last: 3 frames give -1 to 3. The cap of
  // 256 means larger tables are not probed past their end.
  for (int f = -1; f <= table.frame_count && f < 256; ++f)
    for (int32_t t : kTimes) {
      table.frame_at(f, t);
      table.frame_at_reversed(f, t);
    }
  for (int f = 0; f < table.frame_count && f < 16; ++f) table.load_group_sprites(f);
  const std::vector<uint8_t> again = image_of(table);
  CSpriteFrameTable copy;
  // An image written from a table that loaded must load again; the contents are not compared here.
  if (!copy.load_binary(again.data(), again.size())) std::abort();
  copy.release();
  table.release();
}

void textures(const uint8_t* data, size_t size) {
  CTextureFrameTable table;
  if (!table.load_binary(data, size)) return;
  table.find("absent");
  for (int f = -1; f <= table.count && f < 256; ++f)
    for (int32_t t : kTimes) table.texture_at(f, t);
  const std::vector<uint8_t> again = image_of(table);
  CTextureFrameTable copy;
  if (!copy.load_binary(again.data(), again.size())) std::abort();
  copy.release();
  table.release();
}

void portraits(const uint8_t* data, size_t size) {
  PlayerFrameTable table;
  if (!table.from_file(data, size)) return;
  table.find_expression(1);
  for (int f = -1; f <= table.count && f < 256; ++f)
    for (int32_t t : kTimes) {
      table.get_frame(f, t);
      // get_idle_frame takes the time by pointer, so it gets a fresh copy on each pass.
      int32_t time = t;
      table.get_idle_frame(f, &time, 100);
    }
  table.release();
}

void icons(const uint8_t* data, size_t size) {
  IconFrameTable table;
  if (!table.fromFile(data, size)) return;
  for (int i = 0; i < table.count && i < 64; ++i) {
    char name[13] = {};
    for (int k = 0; k < 12; ++k) name[k] = table.frames[i].animation_name[k];
    table.findIcon(name);
  }
  for (int f = -1; f <= table.count && f < 256; ++f)
    for (int32_t t : kTimes) table.getFrame(f, t);
  table.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  // Without a selector byte, data[0] would be out of bounds and size - 1 would wrap round.
  if (size < 1) return 0;
  // Only the low two bits count, so 7 selects icons just as 3 does. A one-byte input passes an
  // image of size 0.
  switch (data[0] & 3) {
    case 0: sprites(data + 1, size - 1); break;
    case 1: textures(data + 1, size - 1); break;
    case 2: portraits(data + 1, size - 1); break;
    default: icons(data + 1, size - 1); break;
  }
  return 0;
}
