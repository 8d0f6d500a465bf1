// Fuzz target: the indoor level file readers over arbitrary bytes: as an archive entry (packed
// header and body) when the input starts with the header's number, as a loose level file when its
// first section offset is 384 (right after the section table), else as a bare body. A level that
// is taken is then walked the way the renderers and movement walk it: sector lookups, texture
// axes and the projection of facets.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "datagen/frame_tables.h"
#include "engine/data/FrameTables.h"
#include "fuzz_support.h"
#include "world/Core3D.h"
#include "world/IndoorLevel.h"
#include "world/PolyWork.h"

namespace {

void walk(CIndoorLevel& level) {
  level.loaded = 1;
  const CCore3D core;
  for (int s = 0; s < level.sector_count; ++s) {
    const BLVSector& sec = level.sectors[s];
    level.find_sector((sec.min_x + sec.max_x) / 2, (sec.min_y + sec.max_y) / 2, (sec.min_z + sec.max_z) / 2);
    level.find_sector(sec.min_x, sec.max_y, sec.min_z - 64);
  }
  for (int f = 0; f < level.facet_count; ++f) {
    int32_t u[3], v[3];
    level.facets[f].texture_axes(u, v);
    if (f < 64) {
      const int n = project_indoor_facet_fixed(core, level, f);
      PortalSpanRows parent, node;
      parent.set_rect(0, 0, 639, 479);
      build_portal_span_rows(n, node, parent);
      project_indoor_facet_float(core, level, f, 0, 0);
    }
  }
  // The next input reuses the fixed buffers.
  level.loaded = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  fuzz_support::open_pending_bitmaps();
  // The demo texture animations, so a facet named after one takes the animated branch.
  static const bool frames = [] {
    const datagen::Bytes table = datagen::texture_frame_image(datagen::demo_texture_frames());
    return texture_frame_table.load_binary(table.data(), table.size());
  }();
  (void)frames;
  static CIndoorLevel level;
  int32_t first = 0, second = 0;
  if (size >= 8) {
    std::memcpy(&first, data, 4);
    std::memcpy(&second, data + 4, 4);
  }
  std::vector<uint8_t> body;
  if (first == PackedEntryHeader::kMagic) {
    if (read_packed_entry(data, size, body) == PackedRead::ok && level.parse_body(body.data(), body.size()))
      walk(level);
  } else if (second == 384) {
    if (level.parse_loose(data, size)) walk(level);
  } else if (level.parse_body(data, size)) {
    walk(level);
  }
  return 0;
}
