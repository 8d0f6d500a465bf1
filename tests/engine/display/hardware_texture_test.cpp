// Hardware texture archives: lookups without regard to case, raw and packed entries, every refusal
// of a damaged file (the index left empty with a line in the error log, or the entry not found),
// and the display's LoadTexture: world textures with mip levels only for "HDWTR" in upper case,
// sprites placed from their entry with odd widths copied whole, and textures made again after
// their surfaces were lost.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datagen/hwl.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/HardwareTextureArchive.h"
#include "engine/display/hardware_display.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"

namespace {

using hardware_test::flat_entry;

class HwlTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    memory_manager.reserve(0);
  }
  std::string error_log() { return engine_test::read_file("errorlog.txt"); }
};

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(HwlTest, FindsEntriesWithoutRegardToCase) {
  datagen::HwlEntry raw = flat_entry("Stone01", 3, 2, 0x8123);
  raw.packing = datagen::Packing::raw;
  datagen::HwlEntry packed = flat_entry("HDWTR000", 16, 16, 0xFC00);
  datagen::HwlEntry sprite = flat_entry("torch", 5, 7, 0x0000);
  sprite.frame_width = 9, sprite.frame_height = 12, sprite.content_left = 2, sprite.content_top = 4;
  const std::vector<uint8_t> file = datagen::make_hwl_archive({raw, packed, sprite});
  EXPECT_EQ(get32(file, 36), 0u);  // the first entry (in name order, "HDWTR000") is packed...
  HardwareTextureArchive a;
  ASSERT_EQ(a.open_bytes(file), 1);
  EXPECT_EQ(a.count(), 3u);
  EXPECT_STREQ(a.name(0), "HDWTR000");
  for (const char* name : {"stone01", "STONE01", "Stone01"}) {
    auto e = a.find(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->texture_width, 3u);
    EXPECT_EQ(e->texture_height, 2u);
    EXPECT_EQ(e->pixels, std::vector<uint16_t>(6, 0x8123));
  }
  auto w = a.find("hdwtr000");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->pixels.size(), 256u);
  EXPECT_EQ(w->pixels[255], 0xFC00);
  auto t = a.find("TORCH");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->frame_width, 9u);
  EXPECT_EQ(t->frame_height, 12u);
  EXPECT_EQ(t->content_left, 2u);
  EXPECT_EQ(t->content_top, 4u);
  EXPECT_EQ(t->content_width, 5u);
  EXPECT_EQ(a.find("absent"), nullptr);
  EXPECT_EQ(a.find("torch0"), nullptr);
  // A name looked up is cut to 39 characters.
  EXPECT_EQ(a.find(std::string(60, 'a').c_str()), nullptr);

  // An index of no entries answers null at once; a wrong magic keeps the file open, empty.
  ASSERT_EQ(a.open_bytes(datagen::make_hwl_archive({})), 1);
  EXPECT_EQ(a.count(), 0u);
  EXPECT_EQ(a.find("stone01"), nullptr);
  std::vector<uint8_t> wrong = file;
  wrong[0] = 'X';
  EXPECT_EQ(a.open_bytes(wrong), 0);
  EXPECT_TRUE(a.is_open());
  EXPECT_EQ(a.find("stone01"), nullptr);
  a.close();
  EXPECT_FALSE(a.is_open());
  // From a file; a missing file opens nothing.
  datagen::write_file("data/d3dbitmap.hwl", file);
  EXPECT_EQ(a.open("data\\D3DBITMAP.HWL"), 1);
  EXPECT_NE(a.find("torch"), nullptr);
  EXPECT_EQ(a.open("data\\missing.hwl"), 0);
  EXPECT_FALSE(a.is_open());
}

TEST_F(HwlTest, DamagedIndexesLeaveTheArchiveEmpty) {
  const std::vector<uint8_t> good = datagen::make_hwl_archive({flat_entry("a", 2, 2, 1), flat_entry("b", 2, 2, 2)});
  const uint32_t index = get32(good, 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  auto with = [&](const char* what, auto change) {
    std::vector<uint8_t> f = good;
    change(f);
    cases.push_back({what, f});
  };
  with("more than 50000 entries", [&](std::vector<uint8_t>& f) { put32(f, index, 50001); });
  with("a name without its zero", [&](std::vector<uint8_t>& f) { std::memset(&f[index + 4], 'n', 20); });
  with("an index past the end", [&](std::vector<uint8_t>& f) { put32(f, 4, uint32_t(f.size())); });
  with("a count past the end", [&](std::vector<uint8_t>& f) { put32(f, index, 3); });
  with("an offset past the end", [&](std::vector<uint8_t>& f) { put32(f, index + 4 + 40 + 4, uint32_t(f.size() - 10)); });
  with("a truncated index", [&](std::vector<uint8_t>& f) { f.resize(f.size() - 1); });
  for (const Case& c : cases) {
    std::filesystem::remove("errorlog.txt");
    HardwareTextureArchive a;
    EXPECT_EQ(a.open_bytes(c.file), 1) << c.what;
    EXPECT_EQ(a.count(), 0u) << c.what;
    EXPECT_EQ(a.find("a"), nullptr) << c.what;
    EXPECT_NE(error_log().find("Hardware texture archive"), std::string::npos) << c.what;
  }
  // 50,000 entries load.
  std::vector<uint8_t> many(8 + 4 + 50000 * 24 + 36 + 2, 0);
  std::memcpy(many.data(), "D3DT", 4);
  put32(many, 4, 8 + 36 + 2);
  put32(many, 8 + 20, 1), put32(many, 8 + 24, 1);  // a raw 1 x 1 entry at 8
  put32(many, 8 + 36 + 2, 50000);
  for (uint32_t i = 0; i < 50000; ++i) {
    char name[20] = {};
    std::snprintf(name, sizeof name, "n%05u", i);
    std::memcpy(&many[8 + 36 + 2 + 4 + size_t(i) * 20], name, 20);
    put32(many, 8 + 36 + 2 + 4 + 50000 * 20 + size_t(i) * 4, 8);
  }
  HardwareTextureArchive a;
  ASSERT_EQ(a.open_bytes(many), 1);
  EXPECT_EQ(a.count(), 50000u);
  EXPECT_NE(a.find("N49999"), nullptr);
}

TEST_F(HwlTest, DamagedEntriesAreNotFound) {
  datagen::HwlEntry raw = flat_entry("raw", 4, 4, 0x8001);
  raw.packing = datagen::Packing::raw;
  datagen::HwlEntry packed = flat_entry("zip", 64, 64, 0x8002);
  const std::vector<uint8_t> good = datagen::make_hwl_archive({raw, packed});
  const size_t raw_at = 8, zip_at = raw_at + 36 + 32;  // "raw" sorts first
  ASSERT_EQ(get32(good, zip_at), uint32_t(get32(good, 4) - zip_at - 36));  // its stored size
  struct Case {
    const char* what;
    const char* name;
    size_t at;
    uint32_t value;
  };
  const Case cases[] = {
      {"width 0", "raw", raw_at + 20, 0},
      {"width 2049", "raw", raw_at + 20, 2049},
      {"height 2049", "raw", raw_at + 24, 2049},
      {"raw pixels past the end", "raw", raw_at + 20, 2048},
      {"stored bytes past the end", "zip", zip_at, 0x7FFFFFFF},
      {"zlib gives more than the pixels", "zip", zip_at + 24, 32},
      {"zlib gives fewer than the pixels", "zip", zip_at + 24, 65},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    put32(f, c.at, c.value);
    HardwareTextureArchive a;
    ASSERT_EQ(a.open_bytes(f), 1);
    EXPECT_EQ(a.find(c.name), nullptr) << c.what;
    EXPECT_EQ(a.count(), 2u) << c.what;
  }
  // Sides of 2048 are accepted when the pixels are there.
  datagen::HwlEntry big = flat_entry("big", 2048, 1, 0x8003);
  HardwareTextureArchive a;
  ASSERT_EQ(a.open_bytes(datagen::make_hwl_archive({big})), 1);
  ASSERT_NE(a.find("big"), nullptr);
}

// ---- the display's textures ----

// The levels of a texture: their sizes and first pixels.
std::vector<std::pair<int, uint16_t>> levels_of(plat::DirectDrawSurface* surface) {
  std::vector<std::pair<int, uint16_t>> out;
  plat::DirectDrawSurface* level = surface;
  level->AddRef();
  while (level) {
    plat::DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(level->Lock(nullptr, &d, plat::DDLOCK_WAIT | plat::DDLOCK_READONLY, nullptr), plat::DD_OK);
    out.push_back({int(d.dwWidth), *static_cast<uint16_t*>(d.lpSurface)});
    level->Unlock(nullptr);
    plat::DDSCAPS2 caps{plat::DDSCAPS_MIPMAP, 0, 0, 0};
    plat::DirectDrawSurface* next = nullptr;
    if (level->GetAttachedSurface(&caps, &next) != plat::DD_OK) next = nullptr;
    level->Release();
    level = next;
  }
  return out;
}

TEST_F(HwlTest, LoadTextureMakesMipLevelsOnlyForHdwtrInUpperCase) {
  // Two colours in alternate columns: every smaller level averages them.
  datagen::HwlEntry water = flat_entry("HDWTR003", 16, 16, 0);
  for (size_t i = 0; i < water.pixels.size(); ++i) water.pixels[i] = (i & 1) ? 0xFC00 : 0x801F;
  datagen::HwlEntry lower = water;
  lower.name = "hdwtr004";
  datagen::HwlEntry odd = flat_entry("odd", 3, 2, 0x8000);
  odd.pixels = {1, 2, 3, 4, 5, 6};
  hardware_test::HardwareDisplay display({water, lower, odd}, {});
  ASSERT_NE(screen.D3Drend, nullptr);
  screen.min_texture_size = 4;
  plat::DirectDrawSurface* surface = nullptr;
  plat::Direct3DTexture* texture = nullptr;
  ASSERT_EQ(screen.LoadTexture("HDWTR003", 0, surface, texture), 1);
  // log2(16) - log2(4) = 2 levels, resampled with a box filter (alpha survives: both have it).
  const uint16_t mixed = uint16_t(0x8000 | (15 << 10) | 15);
  EXPECT_EQ(levels_of(surface), (std::vector<std::pair<int, uint16_t>>{{16, 0x801F}, {8, mixed}}));
  texture->Release();
  surface->Release();
  ASSERT_EQ(screen.LoadTexture("hdwtr004", 0, surface, texture), 1);
  EXPECT_EQ(levels_of(surface).size(), 1u);
  texture->Release();
  surface->Release();
  // "HDWTR" is compared letter by letter: the lower-case name finds the upper-case entry, once.
  ASSERT_EQ(screen.LoadTexture("hdwtr003", 0, surface, texture), 1);
  EXPECT_EQ(levels_of(surface).size(), 1u);
  texture->Release();
  surface->Release();
  // Rows copied across the surface's pitch.
  ASSERT_EQ(screen.LoadTexture("odd", 0, surface, texture), 1);
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(surface->Lock(nullptr, &d, plat::DDLOCK_WAIT, nullptr), plat::DD_OK);
  const auto* row1 = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + d.lPitch);
  EXPECT_EQ(row1[0], 4);
  EXPECT_EQ(row1[2], 6);
  surface->Unlock(nullptr);
  texture->Release();
  surface->Release();
  EXPECT_EQ(screen.LoadTexture("absent", 0, surface, texture), 0);
}

// The world textures of the bitmaps archive ask for mip levels whatever their name: a texture
// asked so gets the chain the water frames get; sprites never do.
TEST_F(HwlTest, WorldTexturesAskedForMipsGetTheChain) {
  datagen::HwlEntry plank = flat_entry("plank", 16, 16, 0);
  for (size_t i = 0; i < plank.pixels.size(); ++i) plank.pixels[i] = (i & 1) ? 0xFC00 : 0x801F;
  hardware_test::HardwareDisplay display({plank}, {});
  ASSERT_NE(screen.D3Drend, nullptr);
  screen.min_texture_size = 4;
  plat::DirectDrawSurface* surface = nullptr;
  plat::Direct3DTexture* texture = nullptr;
  ASSERT_EQ(screen.LoadTexture("plank", 0, surface, texture, true), 1);
  const uint16_t mixed = uint16_t(0x8000 | (15 << 10) | 15);
  EXPECT_EQ(levels_of(surface), (std::vector<std::pair<int, uint16_t>>{{16, 0x801F}, {8, mixed}}));
  texture->Release();
  surface->Release();
  ASSERT_EQ(screen.LoadTexture("plank", 0, surface, texture), 1);
  EXPECT_EQ(levels_of(surface).size(), 1u);
  texture->Release();
  surface->Release();
}

TEST_F(HwlTest, LoadTextureOfASpriteCopiesOddWidthsWhole) {
  datagen::HwlEntry gob = flat_entry("gob", 3, 2, 0);
  gob.pixels = {0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006};
  gob.frame_width = 11, gob.frame_height = 13, gob.content_left = 4, gob.content_top = 9;
  hardware_test::HardwareDisplay display({}, {gob});
  HardwareSprite s{};
  char name[20] = "GOB";
  s.name = name;
  ASSERT_EQ(screen.LoadTexture(s), 1);
  EXPECT_EQ(s.frame_width, 11);
  EXPECT_EQ(s.frame_height, 13);
  EXPECT_EQ(s.content_left, 4);
  EXPECT_EQ(s.content_top, 9);
  EXPECT_EQ(s.content_width, 3);
  EXPECT_EQ(s.content_height, 2);
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(s.surface->Lock(nullptr, &d, plat::DDLOCK_WAIT, nullptr), plat::DD_OK);
  const auto* row0 = static_cast<const uint16_t*>(d.lpSurface);
  const auto* row1 = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + d.lPitch);
  EXPECT_EQ(row0[2], 0x8003);  // the last column of an odd width
  EXPECT_EQ(row1[2], 0x8006);
  s.surface->Unlock(nullptr);
  s.texture->Release();
  s.surface->Release();
  char missing[20] = "tree";
  HardwareSprite t{};
  t.name = missing;
  EXPECT_EQ(screen.LoadTexture(t), 0);
  EXPECT_EQ(t.surface, nullptr);
}

TEST_F(HwlTest, TexturesLostWithTheDisplayAreMadeAgain) {
  hardware_test::HardwareDisplay display({flat_entry("stone", 8, 8, 0x8421)}, {});
  // The bitmaps archive with "stone" (a texture with levels) on the hardware path.
  datagen::Texture8 t = datagen::make_pattern_texture(datagen::TexturePattern::stone, 101, 8);
  datagen::LodDirectory dir{"bitmaps", {{"stone", datagen::make_texture_entry("stone", t, {true}), 0, 0}}};
  datagen::write_file("test.lod", datagen::make_data_archive({dir}, {}));
  ASSERT_TRUE(bitmaps_archive.open_bitmaps("test.lod"));
  bitmaps_archive.set_hardware_enabled(true);
  const int slot = bitmaps_archive.load_texture("stone", 0);
  ASSERT_NE(bitmaps_archive.hw_surface(slot), nullptr);
  // The display's surfaces and the texture are lost; the next lock brings all of them back.
  bitmaps_archive.hw_surface(slot)->InjectLoss();
  screen.ddraw->InjectLoss();
  uint16_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(screen.LockBackBuffer(&pixels, &pitch));
  screen.UnlockBackBuffer();
  plat::DirectDrawSurface* remade = bitmaps_archive.hw_surface(slot);
  ASSERT_NE(remade, nullptr);
  EXPECT_EQ(remade->IsLost(), plat::DD_OK);
  EXPECT_FALSE(bitmaps_archive.hw_reload_mark(slot));
  EXPECT_EQ(levels_of(remade).front().second, 0x8421);
  bitmaps_archive.release_all();
  bitmaps_archive.set_hardware_enabled(false);
}

}  // namespace
