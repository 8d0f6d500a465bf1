// Texture archives: loading and residency, the "pending" fallback, logarithms and masks, levels and
// the low-resolution mode, palette modes and pixel-format changes, scopes, raw entries, reloads,
// the slot limit, damaged entries and the hardware seam. Archives are built in the test.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/data/archive_fixture.h"
#include "engine/display/hardware_display.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"

namespace {

using archive_test::Bytes;
using archive_test::data_archive;
using archive_test::put16;
using archive_test::put32;
using archive_test::write;
using engine_test::exit_code_of;

// compressBound gives the worst-case length, and compress then writes the real length back through
// size. The trim matters because texture_entry records the vector's size as the entry's stored
// size.
Bytes deflate(const Bytes& data) {
  uLongf size = compressBound(uLong(data.size()));
  Bytes out(size);
  compress(out.data(), &size, data.data(), uLong(data.size()));
  out.resize(size);
  return out;
}

// Describes one texture for texture_entry. The tests fill it by position, so {"x", 8, 8, false,
// true} means no levels but zlib; a field added in the middle would silently shift the values
// after it.
struct TexSpec {
  std::string name;
  int width = 8, height = 8;
  bool levels = false;
  bool zlib = false;
  bool palette = true;
  uint8_t seed = 1;
  int16_t log_w = -1, log_h = -1, mask_w = -1, mask_h = -1;  // -1: worked out
  int palette_id = 0;
};

// Exact powers of two from 1 to 16384 give their exponent, so 64 gives 6. Anything else gives 0,
// for example 48; so does 1, whose true logarithm is 0.
int log2_or_zero(int v) {
  for (int i = 0; i < 15; ++i)
    if (v == 1 << i) return i;
  return 0;
}

// Pixels of level k hold seed + k so that tests can tell the levels apart.
Bytes texture_data(const TexSpec& s) {
  const size_t d = size_t(s.width) * size_t(s.height);
  Bytes data(d, s.seed);
  // Each level halves both sides, so level k has d >> 2k bytes. For 128 x 128 that appends 4096,
  // 1024 and 256 bytes to the 16384 of the top level.
  if (s.levels)
    for (int k = 1; k <= 3; ++k) data.insert(data.end(), d >> (2 * k), uint8_t(s.seed + k));
  return data;
}

// Builds 256 RGB triples whose bytes wrap at 256. The first two colours are fixed so that their
// 16-bit forms can be worked out by hand: 8, 4, 8 becomes 1, 1, 1 in 5-6-5 but loses its green in
// 5-5-5.
Bytes palette_bytes(uint8_t seed) {
  Bytes p(768);
  for (int i = 0; i < 768; ++i) p[size_t(i)] = uint8_t(i * 7 + seed);
  p[0] = 255, p[1] = 255, p[2] = 255;  // colour 0 white
  p[3] = 8, p[4] = 4, p[5] = 8;        // colour 1
  return p;
}

// Lays out an entry as a 48-byte header, the pixel bytes as stored, then the palette if there is
// one. Tests damage single fields afterwards by writing to the same offsets.
Bytes texture_entry(const TexSpec& s) {
  Bytes data = texture_data(s);
  Bytes stored = s.zlib ? deflate(data) : data;
  const Bytes palette = s.palette ? palette_bytes(s.seed) : Bytes();
  Bytes e(48 + stored.size() + palette.size(), 0);
  // At most 15 characters are copied into the zeroed 16-byte field, so a terminating zero remains
  // even for a longer name.
  std::memcpy(e.data(), s.name.data(), std::min<size_t>(s.name.size(), 15));
  // Counts the top level only, even when smaller levels follow it in the data.
  put32(e, 16, int64_t(s.width) * s.height);
  put32(e, 20, int64_t(stored.size()));
  put16(e, 24, s.width);
  put16(e, 26, s.height);
  put16(e, 28, s.log_w >= 0 ? s.log_w : log2_or_zero(s.width));
  put16(e, 30, s.log_h >= 0 ? s.log_h : log2_or_zero(s.height));
  put16(e, 32, s.mask_w >= 0 ? s.mask_w : s.width - 1);
  put16(e, 34, s.mask_h >= 0 ? s.mask_h : s.height - 1);
  put16(e, 36, s.palette_id);
  // Zero marks pixels stored as they are. Otherwise this is the inflated length including all
  // levels, unlike the top-level count at offset 16.
  put32(e, 40, s.zlib ? int64_t(data.size()) : 0);
  put32(e, 44, s.levels ? 2 : 0);
  std::copy(stored.begin(), stored.end(), e.begin() + 48);
  // The palette starts right after the stored bytes, so its position depends on the compressed
  // length, not on the picture's size.
  std::copy(palette.begin(), palette.end(), e.begin() + 48 + ptrdiff_t(stored.size()));
  return e;
}

class TextureArchiveTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    memory_manager.reserve(0);
    ini_settings.resolution = 0;
    archive = std::make_unique<LODTextureArchive>();
  }
  // Undoes SetUp in reverse: the archive goes while the shell is still up, and the resolution
  // returns to 0 so that the low-resolution test cannot affect later ones.
  void TearDown() override {
    archive.reset();
    ini_settings.resolution = 0;
    ShellTest::TearDown();
  }

  // Writes the entries to test.lod, opens it and selects 5-6-5. A test may call it again to
  // replace the file under the same archive object. A failed assertion here leaves only this
  // helper, not the calling test.
  void open(std::vector<std::pair<std::string, Bytes>> entries, bool with_pending = true) {
    if (with_pending) entries.push_back({"pending", texture_entry({"pending", 4, 4})});
    write("test.lod", data_archive("icons", std::move(entries)));
    ASSERT_TRUE(archive->open_icons("test.lod"));
    archive->set_pixel_format(5, 6, 5);
  }

  std::unique_ptr<LODTextureArchive> archive;
};

TEST_F(TextureArchiveTest, SameNameTwiceIsResidentAndForceLoadsACopy) {
  open({{"brick", texture_entry({"brick"})}});
  const int a = archive->load_texture("brick", 2);
  // Each load rewrites this global, so it has to be checked before the next call.
  EXPECT_FALSE(texture_was_resident);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(archive->load_texture("BRICK", 2), a);
  EXPECT_TRUE(texture_was_resident);
  // The third argument forces a new slot although the name is already resident.
  const int b = archive->load_texture("brick", 2, true);
  EXPECT_NE(b, a);
  EXPECT_FALSE(texture_was_resident);
  EXPECT_EQ(archive->count(), 2);
  EXPECT_STREQ(archive->texture(a).name, "brick");
  EXPECT_EQ(archive->find("Brick"), a);
  EXPECT_EQ(archive->find("nothing"), -1);
}

TEST_F(TextureArchiveTest, MissingNameGivesPendingLoadedOnce) {
  open({});
  const int a = archive->load_texture("absent1", 2);
  EXPECT_FALSE(texture_was_resident);
  EXPECT_STREQ(archive->texture(a).name, "pending");
  // The second missing name resolves to the slot that already holds "pending", so the load counts
  // as resident and takes no new slot.
  const int b = archive->load_texture("absent2", 2);
  EXPECT_EQ(b, a);
  EXPECT_TRUE(texture_was_resident);
  EXPECT_EQ(archive->count(), 1);
}

TEST_F(TextureArchiveTest, MissingPendingEndsTheProgram) {
  open({}, false);
  // exit_code_of catches the program's end and returns its code; the result is empty if the call
  // simply returns.
  auto code = exit_code_of([&] { archive->load_texture("absent", 2); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  ASSERT_FALSE(boxes.empty());
  // The message names the texture that was asked for, not the fallback that could not be found
  // either.
  EXPECT_EQ(boxes.back().text, "Can't find absent!");
  EXPECT_EQ(boxes.back().caption, "Error");
}

TEST_F(TextureArchiveTest, LogarithmsAndMasks) {
  // The last four numbers of w48 and wbad are the two logarithms and then the two masks, written
  // to the header as given. w64 leaves them at -1, so texture_entry works them out.
  open({{"w64", texture_entry({"w64", 64, 16})},
        {"w48", texture_entry({"w48", 48, 2, false, false, true, 1, 5, 7, 31, 9})},
        {"wbad", texture_entry({"wbad", 48, 4, false, false, true, 1, 9, 1, 100, 3})}});
  const LODTexture& t64 = archive->texture(archive->load_texture("w64", 0));
  EXPECT_EQ(t64.width_log2, 6);
  EXPECT_EQ(t64.width_mask, 63);
  EXPECT_EQ(t64.height_log2, 4);
  EXPECT_EQ(t64.height_mask, 15);
  // 48 is no power of two: the header's values stay; a height of 2 gets its logarithm but keeps
  // the header's mask when that addresses inside the picture.
  const LODTexture& t48 = archive->texture(archive->load_texture("w48", 0));
  EXPECT_EQ(t48.width_log2, 5);
  EXPECT_EQ(t48.width_mask, 31);
  EXPECT_EQ(t48.height_log2, 1);
  EXPECT_EQ(t48.height_mask, 1);  // header's 9 would address outside: the largest fitting mask
  // Header values that would address past the picture are replaced by the largest fitting power.
  const LODTexture& bad = archive->texture(archive->load_texture("wbad", 0));
  // 32 is the largest power of two that fits in 48, so 5 and 31 replace the header's 9 and 100.
  EXPECT_EQ(bad.width_log2, 5);
  EXPECT_EQ(bad.width_mask, 31);
}

TEST_F(TextureArchiveTest, LevelsShareTheBufferAndLowResolutionDropsTheTop) {
  open({{"big", texture_entry({"big", 128, 128, true, true, true, 10})}});
  {
    const LODTexture& t = archive->texture(archive->load_texture("big", 2));
    ASSERT_NE(t.level3, nullptr);
    // The entry is compressed, yet the loaded texture's stored size is the inflated total, 21760
    // bytes.
    EXPECT_EQ(t.stored_size, 16384 + 4096 + 1024 + 256);
    EXPECT_EQ(t.level1, t.pixels + 16384);
    EXPECT_EQ(t.level2, t.pixels + 16384 + 4096);
    EXPECT_EQ(t.level3, t.pixels + 16384 + 4096 + 1024);
    EXPECT_EQ(t.pixels[0], 10);
    // The last byte of the smallest level is seed 10 plus 3, which shows that the whole chain was
    // unpacked in order.
    EXPECT_EQ(t.level3[255], 13);
  }
  // The full-size copy has to go first, because an unforced load of a resident name returns the
  // existing slot.
  archive->release_all();
  ini_settings.resolution = 1;
  ASSERT_TRUE(archive->open_icons("test.lod"));
  const LODTexture& t = archive->texture(archive->load_texture("big", 2));
  EXPECT_EQ(t.width, 64);
  EXPECT_EQ(t.height, 64);
  EXPECT_EQ(t.pixel_count, 4096);
  EXPECT_EQ(t.stored_size, 4096 + 1024 + 256);
  EXPECT_EQ(t.buffer_size, 5376);
  EXPECT_EQ(t.width_log2, 6);
  EXPECT_EQ(t.width_mask, 63);
  // The old level 1 is now the top, so its pixels hold 10 + 1.
  EXPECT_EQ(t.pixels[0], 11);
  ASSERT_NE(t.level1, nullptr);
  EXPECT_EQ(t.level1, t.pixels + 4096);
  EXPECT_EQ(t.level2, t.pixels + 4096 + 1024);
  // Level 2 is the former level 3: 256 bytes of 10 + 3.
  EXPECT_EQ(t.level2[255], 13);
  EXPECT_EQ(t.level3, nullptr);  // the smallest level is not there
}

TEST_F(TextureArchiveTest, PaletteModesAndPixelFormat) {
  open({{"pic", texture_entry({"pic"})}});
  // Forcing gives each palette mode its own slot; without it the later loads would find "pic"
  // resident.
  const LODTexture& none = archive->texture(archive->load_texture("pic", 0, true));
  EXPECT_EQ(none.palette16, nullptr);
  EXPECT_EQ(none.palette24, nullptr);
  const LODTexture& p24 = archive->texture(archive->load_texture("pic", 1, true));
  ASSERT_NE(p24.palette24, nullptr);
  // Mode 1 keeps the entry's 768 palette bytes unchanged.
  EXPECT_EQ(Bytes(p24.palette24, p24.palette24 + 768), palette_bytes(1));
  const int slot = archive->load_texture("pic", 2, true);
  const LODTexture& p16 = archive->texture(slot);
  ASSERT_NE(p16.palette16, nullptr);
  EXPECT_EQ(p16.palette16[0], 0xFFFF);
  // 8, 4, 8 shifts down to 1, 1, 1, and 5-6-5 packs that as 0x0800 + 0x0020 + 0x0001.
  EXPECT_EQ(p16.palette16[1], 0x0821);
  const uint16_t* before = p16.palette16;
  archive->set_pixel_format(5, 6, 5);  // unchanged: nothing happens
  EXPECT_EQ(p16.palette16, before);
  EXPECT_EQ(p16.palette16[0], 0xFFFF);
  // A real format change converts the palettes of textures already loaded. In 5-5-5, colour 1 has
  // red 1 at 0x0400, green 4 >> 3 = 0 and blue 1, hence 0x0401.
  archive->set_pixel_format(5, 5, 5);
  EXPECT_EQ(p16.palette16[0], 0x7FFF);
  EXPECT_EQ(p16.palette16[1], 0x0401);
  EXPECT_EQ(archive->green_bits(), 5);
}

TEST_F(TextureArchiveTest, NestedScopesReleaseAtTheOutermostEnd) {
  open({{"a", texture_entry({"a"})}, {"b", texture_entry({"b"})}, {"c", texture_entry({"c"})}});
  archive->load_texture("a", 2);
  archive->begin_scope();
  archive->load_texture("b", 2);
  archive->begin_scope();
  archive->load_texture("c", 2);
  // The mark is the count when the outer scope opened, with only "a" loaded. The inner begin_scope
  // must not move it to 2, or "b" would survive the outer end.
  EXPECT_EQ(archive->scope_mark(), 1);
  archive->end_scope();
  EXPECT_EQ(archive->count(), 3);  // the inner end releases nothing
  EXPECT_NE(archive->find("c"), -1);
  archive->end_scope();
  EXPECT_EQ(archive->count(), 1);
  EXPECT_EQ(archive->find("b"), -1);
  EXPECT_EQ(archive->scope_depth(), 0);
  EXPECT_EQ(archive->scope_mark(), 0);
  archive->end_scope();  // no scope open: nothing happens
  EXPECT_EQ(archive->count(), 1);
  // A scope opened at count 0 still releases what it loaded.
  archive->release_all();
  archive->begin_scope();
  archive->load_texture("a", 2);
  archive->begin_scope();
  archive->load_texture("b", 2);
  // One call drops everything back to the outer mark although two scopes are open, whereas
  // end_scope at the inner level released nothing.
  archive->release_scope();
  EXPECT_EQ(archive->count(), 0);
}

TEST_F(TextureArchiveTest, LevelReleaseKeepsThePermanentSlots) {
  open({{"a", texture_entry({"a"})}, {"b", texture_entry({"b"})}, {"c", texture_entry({"c"})}});
  archive->load_texture("a", 2);
  // Slot 0 lies below the mark from here on, so the level release keeps "a".
  archive->set_permanent_mark_to_count();
  archive->load_texture("b", 2);
  archive->begin_scope();
  archive->load_texture("c", 2);
  // Releases "b" and "c" and also closes the scope that is still open, leaving no depth for a
  // later end_scope to act on.
  archive->release_level_textures();
  EXPECT_EQ(archive->count(), 1);
  EXPECT_EQ(archive->scope_depth(), 0);
  EXPECT_NE(archive->find("a"), -1);
  // Released slots inside the count stay free; trimming lowers the count past them.
  archive->load_texture("b", 2);
  archive->load_texture("c", 2);
  // Releasing a slot directly does not lower the count. trim_free_tail then steps back over the
  // free slots 2 and 1 and stops at slot 0, which is in use.
  archive->texture(2).release();
  archive->texture(1).release();
  archive->trim_free_tail();
  EXPECT_EQ(archive->count(), 1);
}

TEST_F(TextureArchiveTest, DamagedEntriesCountAsAbsent) {
  // Most cases start from a valid entry and spoil one property; the text identifies the failing
  // case in the output.
  struct Case {
    const char* what;
    Bytes entry;
  };
  std::vector<Case> cases;
  {
    Bytes e = texture_entry({"x"});
    put32(e, 20, 100000);  // stored size past the entry
    cases.push_back({"stored size", e});
  }
  {
    Bytes e = texture_entry({"x", 8, 8, false, true});
    put32(e, 40, 65);  // inflates to 64, not 65
    cases.push_back({"unpacked size", e});
  }
  {
    Bytes e = texture_entry({"x"});
    put32(e, 16, 65);  // pixel count does not match 8 x 8
    cases.push_back({"pixel count", e});
  }
  {
    Bytes e = texture_entry({"x", 8, 8, false, false, false});
    // With levels, 8 x 8 needs 64 + 16 + 4 + 1 = 85 bytes, but only 64 are stored and no palette
    // follows them.
    put32(e, 44, 2);  // levels claimed but not stored
    cases.push_back({"levels", e});
  }
  {
    Bytes e = texture_entry({"x", 8, 8, false, true});
    put32(e, 40, 60 << 20);  // more than its stored bytes can inflate to: refused before inflating
    cases.push_back({"impossible unpacked size", e});
  }
  // The pixels are sound, but the read below asks for palette mode 2 and the 768 palette bytes are
  // not there.
  cases.push_back({"no palette", texture_entry({"x", 8, 8, false, false, false})});
  // 20 bytes cannot hold the 48-byte header.
  cases.push_back({"short", Bytes(20, 1)});
  for (const Case& c : cases) {
    open({{"x", c.entry}});
    LODTexture t;
    EXPECT_EQ(archive->read_texture(t, "x", 2), -1) << c.what;
    // A refused read has to leave the caller's texture empty, not half filled.
    EXPECT_FALSE(t.in_use()) << c.what;
    // load_texture falls back to "pending".
    EXPECT_STREQ(archive->texture(archive->load_texture("x", 2)).name, "pending") << c.what;
  }
  // Refusals are also logged under the name that was asked for.
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("Texture x:"), std::string::npos);
  // Names longer than 15 characters are never found.
  LODTexture t;
  EXPECT_EQ(archive->read_texture(t, "a_name_that_is_too_long", 0), -1);
}

TEST_F(TextureArchiveTest, RawEntries) {
  Bytes text = {'a', 'b', 'c', 'd'};
  Bytes raw(48, 0), packed(48, 0);
  // The header's name differs from the directory name "raw.txt" used below, so the lookup goes by
  // the directory.
  std::memcpy(raw.data(), "stored.txt", 10);
  // A raw entry uses the same 48-byte header but sets just the stored size and, if compressed, the
  // unpacked size at offset 40.
  put32(raw, 20, 4);
  raw.insert(raw.end(), text.begin(), text.end());
  Bytes big(3000, 'z');
  Bytes z = deflate(big);
  std::memcpy(packed.data(), "packed.bin", 10);
  put32(packed, 20, int64_t(z.size()));
  put32(packed, 40, 3000);
  packed.insert(packed.end(), z.begin(), z.end());
  open({{"raw.txt", raw}, {"packed.bin", packed}});
  int32_t size = 0;
  // The second argument decides who owns the result: false gives memory to return to
  // memory_manager, true gives memory for std::free. Mixing the two would hand a block to the
  // wrong allocator.
  char* a = static_cast<char*>(archive->load_raw("raw.txt", false, &size));
  EXPECT_EQ(size, 4);
  // The entry has no terminator of its own; the loader adds a zero byte that the reported size of
  // 4 leaves out.
  EXPECT_STREQ(a, "abcd");
  memory_manager.free(a);
  auto* b = static_cast<uint8_t*>(archive->load_raw("packed.bin", true, &size));
  EXPECT_EQ(size, 3000);
  EXPECT_EQ(Bytes(b, b + 3000), big);
  EXPECT_EQ(b[3000], 0);
  std::free(b);
  auto code = exit_code_of([&] { archive->load_raw("absent", false); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(boxes.back().text, "Unable to load absent");
}

TEST_F(TextureArchiveTest, ReloadFitsOrIsRefused) {
  open({{"face1", texture_entry({"face1", 8, 8, false, false, true, 1})},
        {"face2", texture_entry({"face2", 8, 4, false, true, true, 2})},
        {"face3", texture_entry({"face3", 16, 16, false, false, true, 3})}});
  const int slot = archive->load_texture("face1", 2);
  // The reference stays bound to the slot, so the checks below see what each reload did to it.
  const LODTexture& t = archive->texture(slot);
  uint8_t* buffer = t.pixels;
  // face2 unpacks to 8 x 4 = 32 bytes, which fit in the 64 that face1 allocated. The buffer is
  // reused, so pixel pointers held elsewhere stay valid.
  EXPECT_EQ(archive->reload_texture(slot, "face2", 2), 1);
  EXPECT_EQ(t.pixels, buffer);
  EXPECT_EQ(t.height, 4);
  EXPECT_EQ(t.height_mask, 3);
  EXPECT_EQ(t.pixels[0], 2);
  // 16 x 16 needs 256 bytes. The refusal comes before anything is overwritten, so the slot still
  // shows face2.
  EXPECT_EQ(archive->reload_texture(slot, "face3", 2), -1);  // does not fit
  EXPECT_EQ(t.pixels[0], 2);
  EXPECT_STREQ(t.name, "face2");
  // Unlike load_texture, a reload does not fall back to "pending"; it reports the failure.
  EXPECT_EQ(archive->reload_texture(slot, "absent", 2), -1);
  EXPECT_EQ(archive->reload_texture(slot, "face2", 1), -1);  // only palette mode 2
}

TEST_F(TextureArchiveTest, LoadIntoFallsBackAndEndsWhenPendingIsMissing) {
  open({{"shot", texture_entry({"shot", 16, 8})}});
  {
    LODTexture t;
    archive->load_into(t, "shot", 2);
    EXPECT_STREQ(t.name, "shot");
    EXPECT_NE(t.palette16, nullptr);
    // The texture already holds "shot", and loading into it again replaces those contents.
    archive->load_into(t, "absent", 2);
    EXPECT_STREQ(t.name, "pending");
  }
  EXPECT_EQ(archive->count(), 0);  // the caller's texture, not a slot
  open({}, false);
  LODTexture t;
  auto code = exit_code_of([&] { archive->load_into(t, "absent", 2); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(boxes.back().text, "Can't find absent!");
}

TEST_F(TextureArchiveTest, The1001stTextureEndsTheGameThroughTheQuitPrompt) {
  open({{"tex", texture_entry({"tex", 2, 2})}});
  // Forced loads take a new slot each time; without the flag, all of them would share the first.
  // The 2 x 2 picture and palette mode 0 keep the thousand copies small.
  for (int i = 0; i < LODTextureArchive::kMaxTextures; ++i) archive->load_texture("tex", 0, true);
  EXPECT_EQ(archive->count(), 1000);
  // Control returns here after the caught exit, so the same full archive can be used again below.
  auto code = exit_code_of([&] { archive->load_texture("tex", 0, true); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  EXPECT_TRUE(quit_prompt_shown);
  // Once the prompt has run, an existing slot is handed out.
  const int slot = archive->load_texture("tex", 0, true);
  EXPECT_GE(slot, 0);
  EXPECT_LT(slot, 1000);
  EXPECT_EQ(archive->count(), 1000);
}

TEST_F(TextureArchiveTest, HardwarePathAsksTheDisplay) {
  open({{"wtrdr01", texture_entry({"wtrdr01", 8, 8, true})},
        {"WtrTyl", texture_entry({"WtrTyl", 8, 8, true})},
        {"flat", texture_entry({"flat", 8, 8})}});
  // The display's hardware archive holds the water texture under its "h" name.
  hardware_test::HardwareDisplay display(
      {hardware_test::flat_entry("hwtrdr01", 8, 8, 0x801F), hardware_test::flat_entry("WtrTyl", 8, 8, 0x83E0)}, {});
  ASSERT_NE(screen.D3Drend, nullptr);
  archive->set_hardware_enabled(true);
  // Taken after the display has created its own objects, so the differences below count texture
  // objects alone.
  const int objects = plat::live_dx_objects();
  const int a = archive->load_texture("wtrdr01", 2);
  const int b = archive->load_texture("WtrTyl", 2);
  const int c = archive->load_texture("flat", 2);  // no levels: read as usual
  // Two world textures with mip levels: each a chain of three surfaces (8, 4, 2) and its texture.
  const int per_texture = 4;
  EXPECT_EQ(plat::live_dx_objects(), objects + 2 * per_texture);
  // Reads the top-left pixel of a slot's surface. The failure values -1 and -2 lie outside the
  // 16-bit range, so they cannot pass for a colour.
  auto first_pixel = [&](int slot) {
    plat::DirectDrawSurface* s = archive->hw_surface(slot);
    if (!s) return -1;
    plat::DDSURFACEDESC2 d{};
    // DirectDraw requires the structure's size to be filled in before Lock.
    d.dwSize = sizeof d;
    if (s->Lock(nullptr, &d, plat::DDLOCK_WAIT | plat::DDLOCK_READONLY, nullptr) != plat::DD_OK) return -2;
    const int v = *static_cast<uint16_t*>(d.lpSurface);
    s->Unlock(nullptr);
    return v;
  };
  EXPECT_EQ(first_pixel(a), 0x801F);
  EXPECT_EQ(first_pixel(b), 0x83E0);
  ASSERT_NE(archive->hw_texture(a), nullptr);
  EXPECT_EQ(archive->hw_texture(a)->surface(), archive->hw_surface(a));
  // Loading "WtrTyl" also records its slot as the display's water texture.
  EXPECT_EQ(screen.water_texture, b);
  // A slot served by the hardware keeps no pixels of its own, while "flat" has pixels and no
  // surface.
  EXPECT_EQ(archive->texture(a).pixels, nullptr);
  EXPECT_NE(archive->texture(c).pixels, nullptr);
  EXPECT_EQ(archive->hw_surface(c), nullptr);
  archive->release_hw_textures();
  EXPECT_EQ(plat::live_dx_objects(), objects);
  // Releasing frees the surfaces but keeps the slots. The mark tells reload_hw_textures which ones
  // to restore, and "flat" never had a surface to lose.
  EXPECT_TRUE(archive->hw_reload_mark(a));
  EXPECT_FALSE(archive->hw_reload_mark(c));
  archive->reload_hw_textures();
  EXPECT_EQ(plat::live_dx_objects(), objects + 2 * per_texture);
  EXPECT_FALSE(archive->hw_reload_mark(a));
  EXPECT_EQ(first_pixel(a), 0x801F);
  archive->hw_surface(b)->InjectLoss();
  archive->release_lost_hw_textures();
  // Losing one surface releases that texture's three surfaces and its texture object together, and
  // leaves the other texture alone.
  EXPECT_EQ(plat::live_dx_objects(), objects + per_texture);
  EXPECT_TRUE(archive->hw_reload_mark(b));
  EXPECT_FALSE(archive->hw_reload_mark(a));
  archive->release_hw_textures();
  // Without the renderer the same textures load their pixels.
  screen.ReleaseDevices();
  // Forced, because "wtrdr01" is still resident without pixels. Hardware loading is still switched
  // on here, so the missing devices alone send it down the pixel path.
  EXPECT_NE(archive->texture(archive->load_texture("wtrdr01", 2, true)).pixels, nullptr);
}

TEST(TextureHeader, RoundTrip) {
  uint8_t bytes[48];
  for (int i = 0; i < 48; ++i) bytes[i] = uint8_t(i < 16 ? 'a' + i : i * 3);
  // Ends the name after five letters and leaves other letters behind the zero, so the field holds
  // more than the visible name.
  bytes[5] = 0;
  LODTextureHeader h;
  ASSERT_TRUE(h.parse(bytes));
  EXPECT_STREQ(h.name, "abcde");
  // Bytes 20 to 23 hold 60, 63, 66 and 69, read with the lowest byte first.
  EXPECT_EQ(h.stored_size, int32_t(60 | 63 << 8 | 66 << 16 | 69 << 24));
  EXPECT_EQ(h.width, int16_t(72 | 75 << 8));
  uint8_t out[48];
  h.serialize(out);
  // Compares all 48 bytes, so the letters after the name's terminator must survive parsing and
  // writing too.
  EXPECT_EQ(std::memcmp(out, bytes, 48), 0);
  bytes[5] = 'x';
  EXPECT_FALSE(h.parse(bytes));  // no terminating zero in the name
}

}  // namespace
