// Fuzz target: the text sources of the four frame tables ("-usedefs"). The first byte picks the
// table (its low two bits: sprite, texture, portrait, icon), the rest is the text file (in
// memory). A table that loads writes its binary image, which must load again and give the same
// image; a refused text ends in the exit hook, which throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/data/FrameTables.h"
#include "engine/system/Shell.h"
#include "fuzz_support.h"
#include "plat/process.h"

namespace {

constexpr const char* kPath = "fuzz_frames.txt";

// The image of a loaded table loads again into another table and gives the same image.
template <typename Table, typename LoadImage>
void image_round_trip(const Table& table, LoadImage load_image) {
  std::vector<uint8_t> image(table.binary_size());
  table.write_binary(image.data());
  Table copy;
  if (!load_image(copy, image)) std::abort();
  std::vector<uint8_t> again(copy.binary_size());
  copy.write_binary(again.data());
  if (again != image) std::abort();
  copy.release();
}

template <typename Table, typename LoadText, typename LoadImage>
void run(LoadText load_text, LoadImage load_image) {
  Table table;
  try {
    if (load_text(table)) image_round_trip(table, load_image);
  } catch (const plat::ExitRequested&) {
  }
  table.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::throw_on_exit();
  quit_prompt_shown = false;
  if (size < 1) return 0;
  const fuzz_support::MemoryFile file(kPath, data + 1, size - 1);
  switch (data[0] & 3) {
    case 0:
      run<CSpriteFrameTable>([](CSpriteFrameTable& t) { return t.load(kPath); },
                             [](CSpriteFrameTable& t, const std::vector<uint8_t>& b) { return t.load_binary(b.data(), b.size()); });
      break;
    case 1:
      run<CTextureFrameTable>([](CTextureFrameTable& t) { return t.load(kPath); },
                              [](CTextureFrameTable& t, const std::vector<uint8_t>& b) { return t.load_binary(b.data(), b.size()); });
      break;
    case 2:
      run<PlayerFrameTable>([](PlayerFrameTable& t) { return t.load(kPath); },
                            [](PlayerFrameTable& t, const std::vector<uint8_t>& b) { return t.from_file(b.data(), b.size()); });
      break;
    default:
      run<IconFrameTable>([](IconFrameTable& t) { return t.loadText(kPath); },
                          [](IconFrameTable& t, const std::vector<uint8_t>& b) { return t.fromFile(b.data(), b.size()); });
      break;
  }
  return 0;
}
