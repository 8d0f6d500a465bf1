// The palette manager: loading by id with the colour adjustment, slot limits, the shade, fog, red
// and grey rows for given colours, marks, the shade-row choice and the HSV conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/LODFile.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, int64_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint64_t(v) >> (8 * i));
}

// "pal%03i" entries: a header with no pixels and the 768-byte palette; colour 1 pure red, colour 2
// white, colour 3 grey (128).
Bytes palette_entry(const char* name) {
  Bytes e(48, 0);
  std::memcpy(e.data(), name, std::strlen(name));
  Bytes p(768, 0);
  p[3] = 255;
  p[6] = p[7] = p[8] = 255;
  p[9] = p[10] = p[11] = 128;
  e.insert(e.end(), p.begin(), p.end());
  return e;
}

// A data archive "bitmaps" with the given entries (names in sorted order).
void write_archive(const char* path, const std::vector<std::string>& names, std::vector<Bytes> data) {
  Bytes f(288, 0);
  std::memcpy(f.data(), "LOD", 4);
  put32(f, 172, 1);
  std::memcpy(f.data() + 256, "bitmaps", 7);
  put32(f, 256 + 16, 288);
  size_t total = names.size() * 32, offset = names.size() * 32;
  for (auto& d : data) total += d.size();
  put32(f, 256 + 20, int64_t(total));
  f[256 + 28] = uint8_t(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    Bytes rec(32, 0);
    std::memcpy(rec.data(), names[i].data(), names[i].size());
    put32(rec, 16, int64_t(offset));
    put32(rec, 20, int64_t(data[i].size()));
    f.insert(f.end(), rec.begin(), rec.end());
    offset += data[i].size();
  }
  for (auto& d : data) f.insert(f.end(), d.begin(), d.end());
  FILE* out = std::fopen(path, "wb");
  std::fwrite(f.data(), 1, f.size(), out);
  std::fclose(out);
}

// The same with plain palette entries of those names.
void write_archive(const char* path, const std::vector<std::string>& names) {
  std::vector<Bytes> data;
  for (const auto& n : names) data.push_back(palette_entry(n.c_str()));
  write_archive(path, names, data);
}

struct Rgb16 {
  int r, g, b;
};
Rgb16 split565(uint16_t p) { return {p >> 11, (p >> 5) & 63, p & 31}; }

class PaletteManagerTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    memory_manager.reserve(0);
    manager = std::make_unique<CPaletteManager>();
    archive = std::make_unique<LODTextureArchive>();
    write_archive("bitmaps.lod", {"pal001", "pal002"});
    ASSERT_TRUE(archive->open_bitmaps("bitmaps.lod"));
  }
  void TearDown() override {
    archive.reset();
    palette_game_options = nullptr;
    ShellTest::TearDown();
  }

  std::unique_ptr<CPaletteManager> manager;
  std::unique_ptr<LODTextureArchive> archive;
};

TEST_F(PaletteManagerTest, LoadAdjustsColoursAndFindsTheSameIdAgain) {
  const int slot = manager->load_palette(1, *archive);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(manager->palette_id(slot), 1);
  const uint8_t* c = manager->colours(slot);
  // Pure red keeps hue 0, gets saturation 0.65 and value 1.0: (255, 89, 89).
  EXPECT_EQ(c[3], 255);
  EXPECT_EQ(c[4], 89);
  EXPECT_EQ(c[5], 89);
  EXPECT_EQ(c[6], 255);  // white stays white
  EXPECT_EQ(c[9], 140);  // grey 128: value x 1.1
  // The same id again is found without the archive.
  LODTextureArchive empty;
  EXPECT_EQ(manager->load_palette(1, empty), slot);
  EXPECT_EQ(manager->load_palette(2, *archive), 2);
  EXPECT_EQ(manager->load_palette(3, *archive), 0);  // no such entry: the grey identity
  EXPECT_EQ(manager->load_palette(0, *archive), 0);
}

// Palette entries use their header only for the name and the two sizes: whatever their width,
// height and pixel count say, the palette after the stored data is taken (the data is skipped,
// never inflated).
TEST_F(PaletteManagerTest, PaletteEntriesIgnoreTheirPictureFields) {
  struct Case {
    const char* name;
    int16_t width, height;
    int32_t pixel_count, stored, unpacked;
  };
  const Case cases[] = {{"pal004", 16, 16, 0, 4, 0},  // sizes without their pixels
                        {"pal005", -3, 7, 12345, 0, 0},
                        {"pal006", 0, 0, 64, 3, 100},  // "packed", never inflated
                        {"pal007", 2, 2, 4, 900, 0}};  // data past the entry: no palette
  std::vector<std::string> names;
  std::vector<Bytes> data;
  for (const Case& c : cases) {
    Bytes e = palette_entry(c.name);
    const Bytes stored(size_t(std::min(c.stored, 10)), 0xAB);
    e.insert(e.begin() + 48, stored.begin(), stored.end());
    put32(e, 16, c.pixel_count);
    put32(e, 20, c.stored);
    e[24] = uint8_t(c.width), e[25] = uint8_t(uint16_t(c.width) >> 8);
    e[26] = uint8_t(c.height);
    put32(e, 40, c.unpacked);
    names.push_back(c.name);
    data.push_back(e);
  }
  write_archive("odd.lod", names, data);
  LODTextureArchive odd;
  ASSERT_TRUE(odd.open_bitmaps("odd.lod"));
  for (int id : {4, 5, 6}) {
    const int slot = manager->load_palette(id, odd);
    ASSERT_GT(slot, 0) << id;
    EXPECT_EQ(manager->colours(slot)[3], 255) << id;
    EXPECT_EQ(manager->colours(slot)[4], 89) << id;
  }
  EXPECT_EQ(manager->load_palette(7, odd), 0);
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("Texture pal007: no palette after the data"), std::string::npos);
}

TEST_F(PaletteManagerTest, FiftiethDistinctIdGetsSlotZero) {
  uint8_t colours[768] = {};
  for (int id = 10; id < 59; ++id) EXPECT_EQ(manager->add_palette(id, colours), id - 9);
  EXPECT_EQ(manager->add_palette(59, colours), 0);
  EXPECT_EQ(manager->add_palette(30, colours), 21);  // present: its slot
  EXPECT_EQ(manager->load_palette(1, *archive), 0);
}

TEST_F(PaletteManagerTest, ShadeRowsFromFullColourToBlack) {
  const int slot = manager->load_palette(1, *archive);
  const uint16_t* level0 = manager->shade_row(slot, 0);
  // Level 0 is the adjusted colour: white (31, 62, 31) with the 62 scale of a 6-bit green.
  EXPECT_EQ(level0[2], (31 << 11) | (62 << 5) | 31);
  // (255, 89, 89): value 1, saturation 0.651 -> red 31, green 21, blue 10.
  const Rgb16 red = split565(level0[1]);
  EXPECT_EQ(red.r, 31);
  EXPECT_EQ(red.g, 21);
  EXPECT_EQ(red.b, 10);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(manager->shade_row(slot, 31)[i], 0) << i;
  // Darker levels never get brighter.
  for (int level = 1; level < 32; ++level)
    EXPECT_LE(split565(manager->shade_row(slot, level)[2]).g, split565(manager->shade_row(slot, level - 1)[2]).g);
  // The red ramp: white at level 0 is hue 1 at full value.
  const Rgb16 ramp = split565(manager->red_row(slot, 0)[2]);
  EXPECT_EQ(ramp.r, 31);
  EXPECT_EQ(ramp.g, 1);
  EXPECT_EQ(ramp.b, 0);
  EXPECT_EQ(manager->red_row(slot, 31)[2], 0);
}

TEST_F(PaletteManagerTest, FogRows) {
  const int slot = manager->load_palette(1, *archive);
  // No fog colour: every fog row is shade level 0.
  for (int level = 0; level < 32; ++level)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(manager->fog_row(slot, level)[i], manager->shade_row(slot, 0)[i]);
  manager->set_fog_colour(128, 128, 128);
  manager->rebuild_all();
  for (int i = 0; i < 256; ++i) {
    const Rgb16 fog = split565(manager->fog_row(slot, 31)[i]);
    ASSERT_EQ(fog.r, 16) << i;
    ASSERT_EQ(fog.g, 32) << i;
    ASSERT_EQ(fog.b, 16) << i;
    ASSERT_EQ(manager->fog_row(slot, 0)[i], manager->shade_row(slot, 0)[i]) << i;
  }
  // 5-5-5: the same fog gives 16 in every channel.
  manager->set_pixel_format(5, 5, 5);
  manager->rebuild_all();
  EXPECT_EQ(manager->fog_row(slot, 31)[1], (16 << 10) | (16 << 5) | 16);
  EXPECT_EQ(manager->shade_row(slot, 0)[2], 0x7FFF);
}

TEST_F(PaletteManagerTest, GreyRowAndTint) {
  // Slot 0 is the identity grey ramp.
  EXPECT_EQ(manager->palette_id(0), 0);
  EXPECT_EQ(manager->colours(0)[3 * 200], 200);
  // Black: value (0 - 0.8) x 26/31 + 0.8 = 0.129 -> 4 + 8 + 4 = 16 / 3 x 8 = 42 -> 5, 10, 5.
  // White: 0.968 -> 30 + 60 + 30 = 120 / 3 x 8 = 320 -> each channel clamped to its maximum.
  EXPECT_EQ(manager->grey_row(0)[0], (5 << 11) | (10 << 5) | 5);
  EXPECT_EQ(manager->grey_row(0)[255], 0xFFFF);
  const Rgb16 mid = split565(manager->grey_row(0)[64]);
  EXPECT_EQ(mid.r, mid.b);
  // A tint averages every colour with it: black turns half the tint.
  manager->set_tint(255, 0, 0);
  manager->rebuild_all();
  const Rgb16 tinted = split565(manager->shade_row(0, 0)[0]);
  EXPECT_EQ(tinted.r, 15);
  EXPECT_EQ(tinted.g, 0);
  EXPECT_EQ(tinted.b, 0);
}

TEST_F(PaletteManagerTest, MarksReleaseLaterPalettes) {
  manager->load_palette(1, *archive);
  manager->set_game_mark();
  EXPECT_EQ(manager->game_mark(), 2);
  manager->load_palette(2, *archive);
  manager->set_level_mark();
  EXPECT_EQ(manager->level_mark(), 3);
  manager->release_to_game_mark();
  EXPECT_EQ(manager->palette_id(2), 0);
  EXPECT_EQ(manager->palette_id(1), 1);
  EXPECT_EQ(manager->load_palette(2, *archive), 2);  // read again into the freed slot
}

TEST_F(PaletteManagerTest, ShadeRowChoice) {
  EXPECT_EQ(palette_shade_row(0, 5, 0), palette_manager.shade_row(0, 5));
  EXPECT_EQ(palette_shade_row(0, 5, 2), palette_manager.red_row(0, 5));
  uint32_t options = 0x0840;
  palette_game_options = &options;
  EXPECT_EQ(palette_shade_row(0, 5, 0), palette_manager.shade_row(0, 5));
  options |= 0x40000;
  EXPECT_EQ(palette_shade_row(0, 5, 0), palette_manager.red_row(0, 5));
}

TEST(ColourConversions, HsvBothWays) {
  struct Case {
    float r, g, b, h, s, v;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 1, 1},     {0, 1, 0, 120, 1, 1}, {0, 0, 1, 240, 1, 1}, {1, 0, 1, 300, 1, 1},
      {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, {0, 0, 0, 0, 0, 0}, {1, 0.5f, 0, 30, 1, 1},
  };
  for (const Case& c : cases) {
    float h, s, v;
    rgb_to_hsv(c.r, c.g, c.b, h, s, v);
    EXPECT_FLOAT_EQ(h, c.h);
    EXPECT_FLOAT_EQ(s, c.s);
    EXPECT_FLOAT_EQ(v, c.v);
    float r, g, b;
    hsv_to_rgb(h, s, v, r, g, b);
    EXPECT_NEAR(r, c.r, 1e-6);
    EXPECT_NEAR(g, c.g, 1e-6);
    EXPECT_NEAR(b, c.b, 1e-6);
  }
  float r, g, b;
  hsv_to_rgb(360, 1, 1, r, g, b);  // 360 counts as 0
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 0.0f);
  // Recolouring keeps alpha and what is passed as -1.
  EXPECT_EQ(recolor_hsv(0x80FF0000u, 120, -1, -1), 0x8000FF00u);
  EXPECT_EQ(recolor_hsv(0x12FF0000u, -1, 0, -1), 0x12FFFFFFu);
  EXPECT_EQ(recolor_hsv(0x00FF8000u, -1, -1, 0.5f), 0x00804000u);
}

}  // namespace
