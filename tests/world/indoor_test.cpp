// The indoor level's building blocks that need no level file: the packed entry reader, the facet
// texture axes and the fixed buffers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/system/MemoryManager.h"
#include "world/IndoorLevel.h"

namespace {

// Builds packed entries, facets and a level in memory and compares what the world code makes of
// them with exact results. packed() sets a 16-byte header before a body that is raw or comes from
// deflated(), and read_packed_entry takes the whole. Sizes are passed apart from the body, so a
// case can state ones that disagree with it. facet_with() supplies the facets for texture_axes,
// and the buffer test takes a local level through allocate, allocate again and release.
std::vector<uint8_t> packed(const std::vector<uint8_t>& stored, uint32_t stored_size, uint32_t unpacked,
                            const char* tag = "orvq", int32_t magic = 91969) {
  std::vector<uint8_t> out(16 + stored.size());
  std::memcpy(out.data(), &magic, 4);
  std::memcpy(out.data() + 4, tag, 4);
  std::memcpy(out.data() + 8, &stored_size, 4);
  std::memcpy(out.data() + 12, &unpacked, 4);
  std::copy(stored.begin(), stored.end(), out.begin() + 16);
  return out;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& body) {
  // compress() takes size as the room available and rewrites it with the length used, so the
  // resize below leaves exactly the stream.
  uLongf size = compressBound(uLong(body.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress(out.data(), &size, body.data(), uLong(body.size())), Z_OK);
  out.resize(size);
  return out;
}

TEST(PackedEntry, StoredSizeRules) {
  std::vector<uint8_t> body(300);
  // The repeating pattern deflates far below 300 bytes, so even zn + 100 stays under the unpacked
  // size and is not refused as stored_larger.
  for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i % 7);
  const std::vector<uint8_t> z = deflated(body);
  std::vector<uint8_t> with_tail = z;
  with_tail.insert(with_tail.end(), {1, 2, 3, 4});
  std::vector<uint8_t> broken = z;
  // The length is unchanged, so only inflating the stream can reveal the damage.
  broken[broken.size() / 2] ^= 0x55;
  const uint32_t n = uint32_t(body.size()), zn = uint32_t(z.size());
  struct Case {
    const char* what;
    std::vector<uint8_t> entry;
    PackedRead expected;
  };
  // A short raw body of 299 bytes against 300 is truncated, but a short zlib stream is bad_zlib:
  // the three bytes removed belong to its closing four-byte checksum, so the stream never
  // finishes.
  const Case cases[] = {
      {"raw body, stored = unpacked", packed(body, n, n), PackedRead::ok},
      {"zlib body", packed(z, zn, n), PackedRead::ok},
      {"bytes after the zlib stream are ignored", packed(with_tail, zn + 4, n), PackedRead::ok},
      {"stored size beyond the entry: what is there is inflated", packed(z, zn + 100, n), PackedRead::ok},
      {"empty raw body", packed({}, 0, 0), PackedRead::ok},
      {"stored above unpacked", packed(body, n + 1, n), PackedRead::stored_larger},
      {"wrong number", packed(body, n, n, "orvq", 91968), PackedRead::bad_header},
      {"wrong tag", packed(body, n, n, "orvz"), PackedRead::bad_header},
      {"raw body cut short", packed(std::vector<uint8_t>(body.begin(), body.end() - 1), n, n), PackedRead::truncated},
      {"zlib stream cut short", packed(std::vector<uint8_t>(z.begin(), z.end() - 3), zn, n), PackedRead::bad_zlib},
      {"zlib stream damaged", packed(broken, zn, n), PackedRead::bad_zlib},
      {"inflates to less than stated", packed(z, zn, n + 1), PackedRead::bad_zlib},
      {"inflates to more than stated", packed(z, zn, n - 1), PackedRead::bad_zlib},
      {"unpacked size beyond the limit", packed(z, zn, kMaxPackedBody + 1), PackedRead::too_large},
      {"header cut short", std::vector<uint8_t>(15, 0), PackedRead::truncated},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(read_packed_entry(c.entry.data(), c.entry.size(), out), c.expected) << c.what;
    // The empty raw body is a bare 16-byte header and unpacks to nothing, so it must not be
    // compared with the 300-byte body.
    if (c.expected == PackedRead::ok && c.entry.size() > 16) {
      EXPECT_EQ(out, body) << c.what;
    }
  }
}

BLVFacet facet_with(uint8_t kind, float nx, float ny, float nz, uint32_t attributes = 0) {
  BLVFacet f{};
  f.kind = kind;
  f.normal_x = nx, f.normal_y = ny, f.normal_z = nz;
  // Fixed point with 65536 as 1.0; the cast drops the fraction, so 0.6 becomes 39321.
  f.normal_x_fixed = int32_t(nx * 65536), f.normal_y_fixed = int32_t(ny * 65536),
  f.normal_z_fixed = int32_t(nz * 65536);
  f.attributes = attributes;
  return f;
}

TEST(FacetTextureAxes, ByKindAndMirrorBits) {
  struct Case {
    const char* what;
    BLVFacet facet;
    std::array<int32_t, 3> u, v;
  };
  // A wall's u axis is (-y, x) of the normal, scaled to unit length. For the steep slope (0.48,
  // 0.64) has length 0.8, giving (-0.8, 0.6), or -52428 and 39321 once truncated. A z of 0.8 still
  // counts as a floor, while -0.6 counts as a wall.
  const Case cases[] = {
      {"wall facing +x", facet_with(POLYGON_WALL, 1, 0, 0), {0, 65536, 0}, {0, 0, -65536}},
      {"wall facing -y", facet_with(POLYGON_WALL, 0, -1, 0), {65536, 0, 0}, {0, 0, -65536}},
      {"mirrored u", facet_with(POLYGON_WALL, 1, 0, 0, FACET_MIRROR_U), {0, -65536, 0}, {0, 0, -65536}},
      {"mirrored v", facet_with(POLYGON_WALL, 1, 0, 0, FACET_MIRROR_V), {0, 65536, 0}, {0, 0, 65536}},
      {"floor", facet_with(POLYGON_FLOOR, 0, 0, 1), {65536, 0, 0}, {0, -65536, 0}},
      {"ceiling", facet_with(POLYGON_CEILING, 0, 0, -1), {65536, 0, 0}, {0, -65536, 0}},
      {"gentle slope: a floor", facet_with(POLYGON_SLOPED_FLOOR, 0.6f, 0, 0.8f), {65536, 0, 0}, {0, -65536, 0}},
      {"steep slope: a wall, u normalised", facet_with(POLYGON_SLOPED_CEILING, 0.48f, 0.64f, -0.6f),
       {-52428, 39321, 0}, {0, 0, -65536}},
  };
  for (const Case& c : cases) {
    // No expected axis contains 7, so a component left unwritten fails the comparison.
    int32_t u[3] = {7, 7, 7}, v[3] = {7, 7, 7};
    c.facet.texture_axes(u, v);
    EXPECT_EQ((std::array<int32_t, 3>{u[0], u[1], u[2]}), c.u) << c.what;
    EXPECT_EQ((std::array<int32_t, 3>{v[0], v[1], v[2]}), c.v) << c.what;
  }
  // Other kinds leave the outputs alone.
  int32_t u[3] = {7, 7, 7}, v[3] = {7, 7, 7};
  facet_with(2, 1, 0, 0).texture_axes(u, v);
  EXPECT_EQ(u[0], 7);
  EXPECT_EQ(v[2], 7);
  // A zero normal on a steep sloped facet gives a zero u axis, not a fault.
  facet_with(POLYGON_SLOPED_FLOOR, 0, 0, 0).texture_axes(u, v);
  // u[0] was still 7 after the previous call, so this zero was really written.
  EXPECT_EQ(u[0], 0);
  EXPECT_EQ(u[1], 0);
}

TEST(IndoorLevelBuffers, AllocateTagsAndRelease) {
  // The manager is shared by the whole test program, so it is reserved only if no earlier test did
  // so.
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  CIndoorLevel level;
  ASSERT_EQ(level.allocate(), 1);
  for (const void* block : {static_cast<const void*>(level.vertices), static_cast<const void*>(level.facets),
                            static_cast<const void*>(level.facet_extras), static_cast<const void*>(level.sectors),
                            static_cast<const void*>(level.lights), static_cast<const void*>(level.doors),
                            static_cast<const void*>(level.bsp_nodes), static_cast<const void*>(level.map_outline)})
    EXPECT_NE(block, nullptr);
  EXPECT_EQ(level.map_outline->count, 0);
  // Holds only if the door buffer has at least 200 entries and starts zeroed.
  EXPECT_EQ(level.doors[199].vertex_count, 0);
  // A second allocate replaces the buffers.
  ASSERT_EQ(level.allocate(), 1);
  level.facet_extra_count = 12;
  level.release();
  EXPECT_EQ(level.vertices, nullptr);
  EXPECT_EQ(level.map_outline, nullptr);
  EXPECT_EQ(level.loaded, 0);
  EXPECT_EQ(level.facet_extra_count, 12);  // kept until the next load sets it
  EXPECT_EQ(level.find_sector(0, 0, 0), 0);
}

}  // namespace
