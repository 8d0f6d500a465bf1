// Fuzz target: the tile table. The first byte picks the form: even, the text source (written to a
// file and parsed); odd, the binary image (taken when its size fits its count, the only images
// start-up goes on with). Every record is then looked up the ways the maps look them up, and the
// table's own image is read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "world/TileTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  if (size < 1) return 0;
  TileTable& table = tile_table;
  if (data[0] % 2 == 0) {
    if (!fuzz_support::write_input("tile.def", data + 1, size - 1)) return 0;
    table.load("tile.def");
  } else {
    uint32_t count = 0;
    if (size < 5) return 0;
    std::memcpy(&count, data + 1, 4);
    if (uint64_t(count) * TileTable::kRecordSize != size - 5) return 0;
    table.read_bin(data + 1, size - 1);
  }
  uint32_t sum = 0;
  for (int i = -1; i <= table.count; ++i) {
    const TileDescriptor& d = table.record(i);
    if (std::memchr(d.name, 0, sizeof d.name) == nullptr) std::abort();
    sum += uint32_t(table.find(d.type, d.section));
    sum += uint32_t(table.random_variant(d.type, i % 2 == 0));
  }
  const std::vector<uint8_t> image = table.binary_image();
  TileTable copy;
  copy.read_bin(image.data(), image.size());
  if (copy.count != table.count) std::abort();
  copy.release();
  table.release();
  volatile uint32_t sink = sum;
  (void)sink;
  return 0;
}
