// The sprite archive: loading raw and packed entries (row records kept, live row pointers beside
// them, flags cleared), residency, the "pending" fallback, the full table, damaged entries,
// palettes, the permanent and temporary marks, the hardware records and the frame table's loader.
// Archives are built in the test.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/FrameTables.h"
#include "engine/data/LODFile.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/data/archive_fixture.h"
#include "engine/display/hardware_display.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"

namespace {

using archive_test::Bytes;
using archive_test::data_archive;
using archive_test::put16;
using archive_test::put32;
using archive_test::write;

// Tests fill this by position, so the field order matters: {6, 4, false, 99} is a raw 6 x 4 sprite
// with palette id 99. The seed shifts the pixel values, so two sprites do not show the same
// picture.
struct SpriteSpec {
  int width = 6, height = 4;
  bool packed = false;
  int palette_id = 0;
  int flags = 0;
  uint8_t seed = 1;
};

// Pixel (x, y) of a test sprite: a diamond-ish outline so that rows have margins and one row is
// empty.
uint8_t spec_pixel(const SpriteSpec& s, int x, int y) {
  // Row 1 is the fully transparent one, so a sprite of height 2 or more exercises the empty-row
  // record.
  if (y == 1) return 0;
  // Margins run 0, (empty row), 2, 0, 1 down the rows. At width 6, row 2 keeps only columns 2 and
  // 3, and with seed 1 its first pixel is 1 + 2 + 2 * 6 = 15. At width 4 the same margin leaves
  // row 2 with nothing.
  const int margin = y % 3;
  return x >= margin && x < s.width - margin ? uint8_t(s.seed + x + y * s.width) : 0;
}

// Builds an archive entry: a 32-byte header, one 8-byte record per row, then the pixels. Only the
// pixels are deflated when packed; the row records stay plain, and their offsets count in the
// unpacked pixels.
Bytes sprite_entry(const SpriteSpec& s) {
  Bytes rows, data;
  for (int y = 0; y < s.height; ++y) {
    // Stays -1 for a row without pixels, which is how a record marks an empty row.
    int first = -1, last = -1;
    for (int x = 0; x < s.width; ++x)
      if (spec_pixel(s, x, y)) {
        if (first < 0) first = x;
        last = x;
      }
    // Record layout: first column, last column (inclusive), then the offset of the first column's
    // pixel. For the default 6 x 4 sprite the offsets are 0, 6, 6 and 8: the empty row 1 adds no
    // pixels, row 2 adds two and row 3 the last six, 14 in all.
    Bytes rec(8, 0);
    put16(rec, 0, first);
    put16(rec, 2, last);
    put32(rec, 4, int64_t(data.size()));
    rows.insert(rows.end(), rec.begin(), rec.end());
    if (first >= 0)
      for (int x = first; x <= last; ++x) data.push_back(spec_pixel(s, x, y));
  }
  Bytes stored = data;
  if (s.packed) {
    // compressBound gives the worst case, so the buffer is large enough before the size is known;
    // compress then writes the real length back into size and the second resize trims to it.
    uLongf size = compressBound(uLong(data.size()));
    stored.resize(size);
    compress(stored.data(), &size, data.data(), uLong(data.size()));
    stored.resize(size);
  }
  Bytes e(32, 0);
  std::memcpy(e.data(), "stored", 6);  // the name asked for replaces it
  // The size of the pixel data as stored, without header or row records.
  put32(e, 12, int64_t(stored.size()));
  put16(e, 16, s.width);
  put16(e, 18, s.height);
  put16(e, 20, s.palette_id);
  put16(e, 26, s.flags);
  // Zero marks raw pixels; any other value is the size after inflating.
  put32(e, 28, s.packed ? int64_t(data.size()) : 0);
  e.insert(e.end(), rows.begin(), rows.end());
  e.insert(e.end(), stored.begin(), stored.end());
  return e;
}

// Gives each test a new archive and checks that destroying it returns every memory block taken
// since SetUp.
class SpriteArchiveTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    memory_manager.reserve(0);
    palette_manager.reset();
    // Counted before the archive exists, so that blocks it takes in its constructor are covered by
    // the check in TearDown as well.
    blocks_before_ = memory_manager.block_count();
    archive = std::make_unique<LODSpriteArchive>();
  }
  void TearDown() override {
    // The archive has to go before the count is compared, otherwise its live sprites would show up
    // as left behind.
    archive.reset();
    EXPECT_EQ(memory_manager.block_count(), blocks_before_) << "blocks left behind";
    palette_manager.reset();
    ShellTest::TearDown();
  }

  // Writes the entries to sprites.lod and opens it. The small "pending" sprite is added unless a
  // test wants to see what happens without the fallback.
  void open(std::vector<std::pair<std::string, Bytes>> entries, bool with_pending = true) {
    if (with_pending) entries.push_back({"pending", sprite_entry({2, 2})});
    write("sprites.lod", data_archive("sprites08", std::move(entries)));
    ASSERT_TRUE(archive->open("sprites.lod"));
  }

  std::unique_ptr<LODSpriteArchive> archive;
  int blocks_before_ = 0;
};

// A readable archive with another directory is refused just like a file that does not exist.
TEST_F(SpriteArchiveTest, OpenNeedsTheSpriteDirectory) {
  write("other.lod", data_archive("icons", {{"x", sprite_entry({})}}));
  EXPECT_FALSE(archive->open("other.lod"));
  EXPECT_FALSE(archive->open("absent.lod"));
}

TEST_F(SpriteArchiveTest, RawAndPackedEntriesLoadWithTheirRowsAndDraw) {
  // The raw sprite stores nonzero flags, without which the check that loading clears them would
  // prove nothing.
  const SpriteSpec raw{6, 4, false, 0, 0x400, 1}, packed{9, 5, true, 0, 0, 40};
  open({{"raw", sprite_entry(raw)}, {"packed", sprite_entry(packed)}});
  // "RAW" is stored as "raw": the lookup ignores case, and the loaded sprite carries the name as
  // it was asked for, neither the directory's spelling nor the "stored" in the header.
  for (const auto& [name, spec] : {std::pair{"RAW", raw}, std::pair{"packed", packed}}) {
    const int slot = archive->load_sprite(name, 0);
    ASSERT_GE(slot, 0) << name;
    const LODSprite& s = archive->sprite(slot);
    EXPECT_STREQ(s.name, name);
    EXPECT_EQ(s.width, spec.width);
    EXPECT_EQ(s.height, spec.height);
    EXPECT_EQ(s.flags, 0) << "flags are cleared when loaded";
    // Row records as stored; the live pointers point at each row's pixels.
    ASSERT_NE(s.rows, nullptr);
    EXPECT_EQ(s.rows[1].first_x, -1);
    EXPECT_EQ(s.row_pixels[1], nullptr);
    for (int y = 0; y < spec.height; ++y) {
      if (y == 1) continue;
      EXPECT_EQ(s.rows[y].first_x, y % 3);
      EXPECT_EQ(s.rows[y].last_x, spec.width - 1 - y % 3);
      // The live pointer addresses the pixel at first_x, not column 0. In row 2 of the raw sprite,
      // row_pixels[2][0] is the pixel of column 2.
      EXPECT_EQ(s.row_pixels[y], s.pixels + s.rows[y].offset);
    }
    // Drawn unscaled, the picture comes back pixel for pixel.
    std::vector<uint16_t> frame(640 * 480, 0);
    uint16_t palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = uint16_t(i);
    SpriteDrawRequest q;
    q.target = frame.data();
    q.pitch = 640;
    q.palette = palette;
    q.x = 100;
    q.y = 100;
    s.draw_scaled(q);
    // The sprite is centred on x with its bottom row at y: 6 x 4 at (100, 100) starts at column 98
    // and row 97, 9 x 5 at column 97 and row 96.
    const int left = 100 - spec.width / 2 + 1, top = 100 - spec.height + 1;
    for (int y = 0; y < spec.height; ++y)
      for (int x = 0; x < spec.width; ++x)
        EXPECT_EQ(frame[size_t(top + y) * 640 + size_t(left + x)], spec_pixel(spec, x, y)) << name << x << "," << y;
  }
  // Two, not three: "pending" takes a slot only once a name is missing.
  EXPECT_EQ(archive->count(), 2);
}

TEST_F(SpriteArchiveTest, LoadedNameReturnsItsSlotWithoutReadingTheArchive) {
  open({{"gob", sprite_entry({})}, {"tree", sprite_entry({})}});
  const int gob = archive->load_sprite("gob", 0);
  const int tree = archive->load_sprite("tree", 0);
  EXPECT_EQ(gob, 0);
  EXPECT_EQ(tree, 1);
  // With the file closed, only names already in the table can be answered.
  archive->file().close();
  EXPECT_EQ(archive->load_sprite("GOB", 0), gob);
  // The palette id is not part of the match: "tree" was loaded with 0 and still answers when asked
  // for with 3.
  EXPECT_EQ(archive->load_sprite("tree", 3), tree);
  EXPECT_EQ(archive->count(), 2);
}

TEST_F(SpriteArchiveTest, MissingNamesGivePendingLoadedOnce) {
  open({{"gob", sprite_entry({})}});
  const int first = archive->load_sprite("nothing", 0);
  ASSERT_GE(first, 0);
  EXPECT_STREQ(archive->sprite(first).name, "pending");
  EXPECT_EQ(archive->load_sprite("absent2", 0), first);
  // An overlong name is treated like any other missing one and shares the same slot.
  EXPECT_EQ(archive->load_sprite("a-name-longer-than-15", 0), first);
  EXPECT_EQ(archive->count(), 1);

  // The first archive already holds "pending" in a slot. A new one, opened on a file without that
  // entry, has nothing to fall back on and answers -1.
  archive = std::make_unique<LODSpriteArchive>();
  open({{"gob", sprite_entry({})}}, false);
  EXPECT_EQ(archive->load_sprite("nothing", 0), -1);
  EXPECT_EQ(archive->count(), 0);
}

TEST_F(SpriteArchiveTest, The1501stSpriteIsRefused) {
  std::vector<std::pair<std::string, Bytes>> entries;
  const Bytes tiny = sprite_entry({1, 1});
  // The bound is inclusive, giving one entry more than the table holds: s0 to s1500.
  for (int i = 0; i <= LODSpriteArchive::kMaxSprites; ++i) entries.push_back({"s" + std::to_string(i), tiny});
  open(std::move(entries));
  for (int i = 0; i < LODSpriteArchive::kMaxSprites; ++i) ASSERT_EQ(archive->load_sprite(("s" + std::to_string(i)).c_str(), 0), i);
  EXPECT_EQ(archive->load_sprite("s1500", 0), -1);
  // The fallback needs a free slot too, which is why s1500 above gives -1 instead of the "pending"
  // slot.
  EXPECT_EQ(archive->load_sprite("pending", 0), -1);
  EXPECT_EQ(archive->load_sprite("s7", 0), 7);  // loaded ones still answer
  EXPECT_EQ(archive->count(), LODSpriteArchive::kMaxSprites);
}

TEST_F(SpriteArchiveTest, DamagedEntriesCountAsAbsent) {
  // This entry has 32 header bytes, 4 * 8 bytes of row records and 14 pixel bytes, 78 in all. Its
  // row 0 spans columns 0 to 5 at offset 0, and most of the damage below is done there.
  const Bytes good = sprite_entry({6, 4});
  // Offsets in the first row record (row 0) and the header.
  const size_t row0 = 32;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  // Each case breaks one rule. The last valid column is 5, so 6 is already outside; -1 means an
  // empty row, but -2 means nothing. Offset 0xFFFFFFFF plus the 6 pixels of row 0 wraps to 5 in 32
  // bits, which would pass a plain comparison with 14. The packed cases claim an inflated size
  // over raw pixels that are no zlib stream.
  const Case cases[] = {
      {"shorter than its header", [](Bytes& e) { e.resize(20); }},
      {"negative size", [](Bytes& e) { put16(e, 16, -6); }},
      {"row table past the entry", [](Bytes& e) { put16(e, 18, 5000); }},
      {"stored size past the entry", [](Bytes& e) { put32(e, 12, 4000); }},
      {"span past the width", [&](Bytes& e) { put16(e, row0 + 2, 6); }},
      {"span reversed", [&](Bytes& e) { put16(e, row0, 4), put16(e, row0 + 2, 3); }},
      {"negative first x", [&](Bytes& e) { put16(e, row0, -2); }},
      {"pixels past the data", [&](Bytes& e) { put32(e, row0 + 4, 1000); }},
      {"offset wrapping", [&](Bytes& e) { put32(e, row0 + 4, 0xFFFFFFFF); }},
      {"packed data that do not inflate", [](Bytes& e) { put32(e, 28, 64); }},
      {"packed size too large", [](Bytes& e) { put32(e, 28, 0x7FFFFFFF); }},
  };
  std::vector<std::pair<std::string, Bytes>> entries;
  for (size_t i = 0; i < std::size(cases); ++i) {
    Bytes e = good;
    cases[i].damage(e);
    entries.push_back({"bad" + std::to_string(i), e});
  }
  // Packed data that inflate to more than stated.
  SpriteSpec packed{6, 4, true};
  Bytes longer = sprite_entry(packed);
  // The data inflate to 14 bytes, so a buffer of the stated 3 would overflow if the inflated
  // length were not bounded.
  put32(longer, 28, 3);
  entries.push_back({"bad" + std::to_string(std::size(cases)), longer});
  open(entries);
  // Runs one past the table to reach the extra entry, bad11, whose pixels inflate to more than
  // stated.
  for (size_t i = 0; i <= std::size(cases); ++i) {
    const std::string name = "bad" + std::to_string(i);
    // load_sprite_file reports the failure itself as -1; load_sprite, called next for the same
    // name, turns it into the "pending" slot.
    EXPECT_EQ(archive->load_sprite_file(5, name.c_str()), -1) << (i < std::size(cases) ? cases[i].what : "longer");
    const int slot = archive->load_sprite(name.c_str(), 0);
    EXPECT_STREQ(archive->sprite(slot).name, "pending") << name;
  }
  // Only "pending" is counted: the failed loads, including those aimed at slot 5, did not raise
  // the count.
  EXPECT_EQ(archive->count(), 1);
  // bad4 is the fifth case, whose last column was set to 6 in a sprite 6 wide.
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("Sprite bad4: row span outside the width"), std::string::npos);
}

TEST_F(SpriteArchiveTest, PaletteIdBecomesThePaletteManagersSlot) {
  // A bitmaps archive with the palette "pal007".
  Bytes pal(48 + 1 + 768, 0);
  std::memcpy(pal.data(), "pal007", 6);
  put32(pal, 16, 1);
  put32(pal, 20, 1);
  put16(pal, 24, 1);
  put16(pal, 26, 1);
  // The 768 palette bytes start at 49, after 48 + 1 bytes.
  for (int i = 0; i < 768; ++i) pal[49 + size_t(i)] = uint8_t(i);
  write("bitmaps.lod", data_archive("bitmaps", {{"pal007", pal}}));
  ASSERT_TRUE(bitmaps_archive.open_bitmaps("bitmaps.lod"));
  // The entry stores palette id 99, which has no palette here, so finding 7 below shows that the
  // id passed to load_sprite is the one used.
  open({{"gob", sprite_entry({6, 4, false, 99})}});
  const int slot = archive->load_sprite("gob", 7);
  // After loading, palette_id holds a slot of the palette manager, not the id asked for; slot 0
  // stands for no palette found.
  const int16_t palette_slot = archive->sprite(slot).palette_id;
  EXPECT_GT(palette_slot, 0);
  EXPECT_EQ(palette_manager.palette_id(palette_slot), 7);
  // An unknown palette gives slot 0.
  const int other = archive->load_sprite("pending", 12);
  EXPECT_EQ(archive->sprite(other).palette_id, 0);
  // bitmaps_archive is global and not reset by the fixture, so anything it still held would reach
  // the block count in TearDown and later tests.
  bitmaps_archive.release_all();
  bitmaps_archive.file().close_and_free();
}

TEST_F(SpriteArchiveTest, LevelAndTemporaryMarksRelease) {
  std::vector<std::pair<std::string, Bytes>> entries;
  for (int i = 0; i < 8; ++i) entries.push_back({"s" + std::to_string(i), sprite_entry({4, 3})});
  open(entries);
  // Taken after opening, so that only the blocks of loaded sprites are compared.
  const int start_blocks = memory_manager.block_count();
  auto load = [&](int i) { return archive->load_sprite(("s" + std::to_string(i)).c_str(), 0); };
  for (int i = 0; i < 3; ++i) load(i);
  // Slots 0 to 2 lie below the mark and survive release_level_sprites.
  archive->mark_permanent();
  EXPECT_EQ(archive->permanent_mark(), 3);
  const int resident_blocks = memory_manager.block_count();
  load(3), load(4);
  // Slots 3 and 4 now belong to the level and slot 5, loaded next, is temporary, so each release
  // drops the count to its own mark: first 5, then 3.
  archive->set_temporary_mark();
  EXPECT_EQ(archive->temporary_mark(), 5);
  load(5);
  archive->release_temporary_sprites();
  EXPECT_EQ(archive->count(), 5);
  EXPECT_FALSE(archive->sprite(5).in_use());
  EXPECT_TRUE(archive->sprite(4).in_use());
  archive->release_level_sprites();
  EXPECT_EQ(archive->count(), 3);
  EXPECT_FALSE(archive->sprite(3).in_use());
  EXPECT_EQ(memory_manager.block_count(), resident_blocks);
  // The permanent mark is never lowered; a level's sprites load above it again.
  archive->mark_permanent();
  EXPECT_EQ(archive->permanent_mark(), 3);
  EXPECT_EQ(load(6), 3);
  // The temporary mark is at least the permanent mark.
  archive->release_level_sprites();
  archive->set_temporary_mark();
  EXPECT_EQ(archive->temporary_mark(), 3);
  // release_range ignores the marks, so it also frees the permanent slots 0 to 2.
  archive->release_range(0, archive->count());
  EXPECT_EQ(memory_manager.block_count(), start_blocks);
}

TEST_F(SpriteArchiveTest, HardwarePathKeepsRecordsTheDisplayFills) {
  // The hardware sprite archive places "gob" in a larger frame; "tree" is not in it.
  datagen::HwlEntry gob = hardware_test::flat_entry("gob", 4, 3, 0x801F);
  // The 4 x 3 picture sits at (2, 5) in a 10 x 8 frame. All these sizes differ from the 6 x 4 in
  // the sprite archive, so the checks can tell which source filled the record.
  gob.frame_width = 10, gob.frame_height = 8;
  gob.content_left = 2, gob.content_top = 5;
  hardware_test::HardwareDisplay display({}, {gob});
  ASSERT_NE(screen.D3Drend, nullptr);
  // Baseline with the display already up, so the later differences count only what the sprites
  // create.
  const int objects = plat::live_dx_objects();
  open({{"gob", sprite_entry({6, 4})}, {"tree", sprite_entry({9, 5})}});
  archive->set_hardware_enabled(true);
  EXPECT_EQ(archive->load_sprite("gob", 3), 0);
  EXPECT_EQ(archive->load_sprite("Tree", 4), 1);
  EXPECT_EQ(archive->load_sprite("GOB", 3), 0);          // found among the hardware records
  EXPECT_EQ(archive->load_sprite("absent", 3), -1);      // no "pending" on the hardware path
  EXPECT_EQ(archive->sprite(0).pixels, nullptr);          // only the header was read
  EXPECT_EQ(archive->sprite(1).width, 9);
  ASSERT_NE(archive->hardware_sprite(1), nullptr);
  // References into the archive's own records, so checks through g after the restore see the new
  // surface.
  const HardwareSprite& g = *archive->hardware_sprite(0);
  const HardwareSprite& t = *archive->hardware_sprite(1);
  EXPECT_STREQ(t.name, "Tree");
  EXPECT_EQ(g.palette_id, 3);
  EXPECT_EQ(t.palette_id, 4);
  // The display placed "gob" from its entry and made its texture; "tree" keeps the sprite's size.
  EXPECT_EQ(g.frame_width, 10);
  EXPECT_EQ(g.frame_height, 8);
  EXPECT_EQ(g.content_left, 2);
  EXPECT_EQ(g.content_top, 5);
  EXPECT_EQ(g.content_width, 4);
  EXPECT_EQ(g.content_height, 3);
  ASSERT_NE(g.texture, nullptr);
  EXPECT_EQ(g.texture->surface(), g.surface);
  EXPECT_EQ(t.frame_width, 9);
  EXPECT_EQ(t.frame_height, 5);
  EXPECT_EQ(t.texture, nullptr);
  // The two objects are the surface and the texture of "gob"; "tree" has neither.
  EXPECT_EQ(plat::live_dx_objects(), objects + 2);

  // A lost surface is released and made again.
  plat::DirectDrawSurface* first = g.surface;
  // Restoring releases this surface, so first must not be used after the next call; the checks
  // read g.surface again.
  first->InjectLoss();
  archive->restore_lost_hw_sprites();
  ASSERT_NE(g.surface, nullptr);
  EXPECT_EQ(g.surface->IsLost(), plat::DD_OK);
  EXPECT_EQ(plat::live_dx_objects(), objects + 2);
  archive->release_hw_sprites();
  EXPECT_EQ(plat::live_dx_objects(), objects);
  // Releasing keeps the record and clears only its surface, which is what lets reload_hw_sprites
  // make it again.
  EXPECT_EQ(archive->hardware_sprite(0)->surface, nullptr);
  archive->reload_hw_sprites();
  EXPECT_NE(archive->hardware_sprite(0)->surface, nullptr);
  EXPECT_EQ(plat::live_dx_objects(), objects + 2);

  // With the hardware switch off, the picture is read as well and the record still made.
  archive->set_hardware_enabled(false);
  open({{"gob", sprite_entry({6, 4})}, {"tree", sprite_entry({9, 5})}});
  // Reopening the file does not empty the table: "tree" still answers with slot 1.
  EXPECT_EQ(archive->find("tree"), 1);
  archive->release_range(0, archive->count());
  // Nothing was marked permanent, so this brings the count down to 0 and the next load starts at
  // slot 0 again.
  archive->release_level_sprites();
  EXPECT_EQ(archive->count(), 0);
  EXPECT_EQ(plat::live_dx_objects(), objects);
  EXPECT_EQ(archive->load_sprite("gob", 2), 0);
  EXPECT_NE(archive->sprite(0).pixels, nullptr);
  EXPECT_EQ(archive->hardware_sprite(0)->palette_id, 2);
  EXPECT_NE(archive->hardware_sprite(0)->texture, nullptr);
  // Done here and not left to TearDown, because display is a local and would be gone by then.
  archive.reset();  // its records release their textures
  EXPECT_EQ(plat::live_dx_objects(), objects);
}

TEST_F(SpriteArchiveTest, TheFrameTableReachesTheGameArchive) {
  write("sprites.lod", data_archive("sprites08", {{"gob0", sprite_entry({})}, {"pending", sprite_entry({2, 2})}}));
  // Cleared first, so that the check after opening proves that open installed the loader.
  frame_table_sprite_loader = nullptr;
  EXPECT_FALSE(sprite_archive.open("absent.lod"));
  ASSERT_TRUE(sprite_archive.open("sprites.lod"));
  ASSERT_TRUE(frame_table_sprite_loader);
  const int slot = frame_table_sprite_loader("gob0", 0);
  EXPECT_GE(slot, 0);
  EXPECT_STREQ(sprite_archive.sprite(slot).name, "gob0");
  // A level's sprites above the permanent mark go with the level.
  const int level_sprite = sprite_archive.load_sprite("other", 0);
  EXPECT_STREQ(sprite_archive.sprite(level_sprite).name, "pending");
  EXPECT_EQ(sprite_archive.count(), 2);
  // The range is half-open: this releases slot 1 only.
  sprite_archive.release_range(1, 2);
  EXPECT_EQ(sprite_archive.count(), 2);  // released slots stay counted until the level goes
  sprite_archive.release_level_sprites();
  EXPECT_EQ(sprite_archive.count(), 0);
  // The permanent mark keeps what was loaded before it.
  frame_table_sprite_loader("gob0", 0);
  sprite_archive.mark_permanent();
  frame_table_sprite_loader("pending", 0);
  sprite_archive.release_level_sprites();
  EXPECT_EQ(sprite_archive.count(), 1);
  EXPECT_EQ(sprite_archive.permanent_mark(), 1);
  // sprite_archive outlives the test, so the permanent slot, the file and the loader are given up
  // by hand; a loader left set would reach a closed archive.
  sprite_archive.release_range(0, 1);
  sprite_archive.file().close_and_free();
  frame_table_sprite_loader = nullptr;
}

}  // namespace
