// The generator's frame tables read back by the game: the binary images in the events archive
// equal the tables parsed from their text sources, in the demo folder and for edge-case rows; the
// animations' textures load through the archives.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "datagen/game_folder.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"

namespace {

using datagen::Bytes;

// Serialises a parsed table through its own writer. write_binary is given no length, so it relies
// on the buffer having exactly the size that binary_size reports.
template <typename Table>
Bytes image_of(const Table& table) {
  Bytes b(table.binary_size());
  table.write_binary(b.data());
  return b;
}

// Adds the memory manager to the shell fixture, because blocks read from an archive are handed
// back to it.
class FrameTablesDataTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The manager outlives a single test, so it is reserved only if no earlier test has done so.
    if (!memory_manager.initialised()) memory_manager.reserve(0);
  }

  // The named entry of an opened archive, as the start-up hands it to a table.
  Bytes raw_entry(LODTextureArchive& archive, const char* name) {
    // load_raw reports the length through size and leaves the block to the caller. The bytes are
    // copied out before the block is freed, so the result does not depend on the manager.
    int32_t size = 0;
    void* block = archive.load_raw(name, false, &size);
    Bytes out(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
    memory_manager.free(block);
    return out;
  }
};

// Loads each of the four tables twice, once from its text file and once from its binary entry, and
// compares the two both as images and as looked-up frames.
TEST_F(FrameTablesDataTest, DemoImagesInTheEventsArchiveEqualTheTexts) {
  datagen::write_game_folder(dir_ / "game");
  std::filesystem::current_path(dir_ / "game");
  auto events = std::make_unique<LODTextureArchive>();
  ASSERT_TRUE(events->open_icons("data\\events.lod"));

  CSpriteFrameTable sprites_text, sprites_image;
  CTextureFrameTable textures_text, textures_image;
  PlayerFrameTable portraits_text, portraits_image;
  IconFrameTable icons_text, icons_image;
  ASSERT_TRUE(sprites_text.load("data\\sft.txt"));
  ASSERT_TRUE(textures_text.load("data\\tft.def"));
  ASSERT_TRUE(portraits_text.load("data\\pft.def"));
  ASSERT_TRUE(icons_text.loadText("data\\ift.txt"));
  const Bytes dsft = raw_entry(*events, "dsft.bin");
  const Bytes dtft = raw_entry(*events, "dtft.bin");
  const Bytes dpft = raw_entry(*events, "dpft.bin");
  const Bytes dift = raw_entry(*events, "dift.bin");
  ASSERT_TRUE(sprites_image.load_binary(dsft.data(), dsft.size()));
  ASSERT_TRUE(textures_image.load_binary(dtft.data(), dtft.size()));
  ASSERT_TRUE(portraits_image.from_file(dpft.data(), dpft.size()));
  ASSERT_TRUE(icons_image.fromFile(dift.data(), dift.size()));

  // The game's own image of the parsed text is the generator's image, byte for byte.
  EXPECT_EQ(image_of(sprites_text), dsft);
  EXPECT_EQ(image_of(textures_text), dtft);
  EXPECT_EQ(image_of(portraits_text), dpft);
  EXPECT_EQ(image_of(icons_text), dift);
  // The counts must agree before the memory comparison, whose length comes from the text table's
  // count; a shorter second table would be read past its end.
  ASSERT_EQ(sprites_text.frame_count, sprites_image.frame_count);
  EXPECT_EQ(std::memcmp(sprites_text.frames, sprites_image.frames, sizeof(SpriteFrame) * size_t(sprites_text.frame_count)), 0);
  ASSERT_EQ(textures_text.count, textures_image.count);
  EXPECT_EQ(std::memcmp(textures_text.frames, textures_image.frames, sizeof(TextureFrame) * size_t(textures_text.count)), 0);

  // What the game looks up in them.
  for (const char* group : {"LUN-SUN", "LUN1-4", "LUN1-2", "LUN3-4", "LUNFULL", "spell01", "torch"}) {
    const int frame = sprites_image.find(group);
    // Checking the name at the returned index proves that the lookup hit this group and not merely
    // some valid frame.
    EXPECT_EQ(frame_name(sprites_image.frames[frame].animation_name), group);
  }
  for (const char* icon : {"glow03", "glow05", "torchA", "wizeyeA", "zapp"}) {
    const int entry = icons_image.findIcon(icon);
    EXPECT_EQ(frame_name(icons_image.frames[entry].animation_name), icon);
    // The lookup has to land on the first frame of the animation, not on a later one with the same
    // name.
    EXPECT_TRUE(icons_image.frames[entry].flags & ICON_FRAME_FIRST);
  }
  EXPECT_GE(portraits_image.count, 25);  // the talking faces are entries 21 to 24
  EXPECT_EQ(textures_image.find("wtrtyla"), 0);

  for (auto* t : {&sprites_text, &sprites_image}) t->release();
  for (auto* t : {&textures_text, &textures_image}) t->release();
  for (auto* t : {&portraits_text, &portraits_image}) t->release();
  for (auto* t : {&icons_text, &icons_image}) t->release();
}

// Sends the same rows down two routes, as text parsed by the game's tables and as an image built
// directly by the generator, and expects equal bytes. The groups are deliberately out of
// alphabetical order.
TEST_F(FrameTablesDataTest, EdgeCaseRowsParseToTheGeneratorsImages) {
  std::vector<datagen::SpriteFrameRow> sprites;
  auto row = [](const char* group, const char* sprite, bool starts, int duration) {
    datagen::SpriteFrameRow r;
    r.group = group;
    r.sprite = sprite;
    r.starts = starts;
    r.duration = duration;
    return r;
  };
  sprites.push_back(row("zeta", "z", true, 3));
  // Opens a run of three frames at index 1: this row and the two "a_much" rows after it, which
  // have no start mark. The odd scale, negative radius, unusual direction count and mixed-case
  // keywords test how each column is converted.
  sprites.push_back(row("a_much_longer_group_name", "also_a_long_sprite_name", true, 7));
  sprites.back().scale = "0.3333";
  sprites.back().light_radius = -5;
  sprites.back().directions = 3;
  sprites.back().keywords = {"mirror3", "LUMINOUS", "Mirror9", "other"};
  sprites.push_back(row("a_much", "b", false, 30000));
  sprites.push_back(row("a_much", "b", false, 30000));  // the total wraps in 16 bits
  sprites.push_back(row("Alpha", "a", true, 1));
  sprites.back().column11 = sprites.back().column12 = sprites.back().column13 = true;
  sprites.back().directions = 5;
  sprites.push_back(row("alpha", "a2", true, 2));  // the same name in another letter case
  // Has a group name of its own but no start mark, so the parser and the generator must agree on
  // where such a row belongs.
  sprites.push_back(row("orphan", "o", false, 4));

  // The mark stands on the last row only, so the table begins with rows that no start precedes.
  std::vector<datagen::TextureFrameRow> textures = {{"w1", 1, false}, {"w2", 2, false}, {"w3", 3, true}};
  // 65535 is the largest unsigned 16-bit value, and the last row has a zero in the same column.
  std::vector<datagen::PortraitFrameRow> portraits = {{5, 9, 65535, true}, {5, 10, 2, false}, {6, 11, 0, true}};
  std::vector<datagen::IconFrameRow> icons = {{"icon_with_a_long_name", "texture_long_name", true, 3},
                                              {"x", "y", false, -2}};

  std::filesystem::create_directories(dir_ / "data");
  datagen::write_text_file(dir_ / "data" / "sft.txt", datagen::sprite_frame_text(sprites));
  datagen::write_text_file(dir_ / "data" / "tft.def", datagen::texture_frame_text(textures));
  datagen::write_text_file(dir_ / "data" / "pft.def", datagen::portrait_frame_text(portraits));
  datagen::write_text_file(dir_ / "data" / "ift.txt", datagen::icon_frame_text(icons));
  CSpriteFrameTable s;
  CTextureFrameTable t;
  PlayerFrameTable p;
  IconFrameTable i;
  ASSERT_TRUE(s.load("data\\sft.txt"));
  ASSERT_TRUE(t.load("data\\tft.def"));
  ASSERT_TRUE(p.load("data\\pft.def"));
  ASSERT_TRUE(i.loadText("data\\ift.txt"));
  EXPECT_EQ(image_of(s), datagen::sprite_frame_image(sprites));
  EXPECT_EQ(image_of(t), datagen::texture_frame_image(textures));
  EXPECT_EQ(image_of(p), datagen::portrait_frame_image(portraits));
  EXPECT_EQ(image_of(i), datagen::icon_frame_image(icons));
  // Only the first frame of a run carries the total; the frames after it hold 0.
  EXPECT_EQ(s.frames[2].total, 0);
  // The sum is 60007, which as a signed 16-bit number is 60007 - 65536 = -5529.
  EXPECT_EQ(s.frames[1].total, static_cast<int16_t>(7 + 30000 + 30000));
  // Even with the wrapped total the lookups stay inside the run.
  for (int32_t time = 0; time < 1 << 20; time += 4099) {
    EXPECT_GE(s.frame_at(1, time), 1);
    EXPECT_LE(s.frame_at(1, time), 3);
  }
  s.release();
  t.release();
  p.release();
  i.release();
}

// Builds two small archives and checks that the frames' texture names are resolved to slots in the
// right one: texture frames in the bitmaps, icon frames in the icons.
TEST_F(FrameTablesDataTest, AnimationTexturesLoadFromTheArchives) {
  // Every animation texture shares this picture, so the names alone tell the slots apart. It uses
  // palette 7, which the bitmaps archive must therefore also contain.
  datagen::Texture8 picture = datagen::make_pattern_texture(datagen::TexturePattern::water, 7, 16);
  std::vector<datagen::LodItem> bitmaps = {
      {"wa", datagen::make_texture_entry("wa", picture), 0, 0},
      {"wb", datagen::make_texture_entry("wb", picture), 0, 0},
      {"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture(), {true}), 0, 0},
      {datagen::palette_entry_name(7), datagen::make_palette_entry(7, datagen::make_palette(7)), 0, 0},
  };
  std::vector<datagen::LodItem> interface_items = {
      {"ga", datagen::make_texture_entry("ga", picture), 0, 0},
      {"gb", datagen::make_texture_entry("gb", picture), 0, 0},
  };
  datagen::write_file(dir_ / "data" / "bitmaps.lod", datagen::make_data_archive({{"bitmaps", bitmaps}}));
  datagen::write_file(dir_ / "data" / "icons.lod", datagen::make_data_archive({{"icons", interface_items}}));
  ASSERT_TRUE(bitmaps_archive.open_bitmaps("data\\bitmaps.lod"));
  ASSERT_TRUE(icons_archive.open_icons("data\\icons.lod"));

  datagen::write_text_file(dir_ / "data" / "tft.def", datagen::texture_frame_text({{"wa", 2, true}, {"wb", 2, false}}));
  datagen::write_text_file(dir_ / "data" / "ift.txt",
                           datagen::icon_frame_text({{"glow", "ga", true, 1}, {"glow", "gb", false, 1}}));
  CTextureFrameTable t;
  IconFrameTable i;
  ASSERT_TRUE(t.load("data\\tft.def"));
  ASSERT_TRUE(i.loadText("data\\ift.txt"));
  // Given the first frame of the group, this must fill in the slots of the whole run, "wb"
  // included.
  t.load_group_textures(0);
  const int wa = bitmaps_archive.find("wa"), wb = bitmaps_archive.find("wb");
  ASSERT_GE(wa, 0);
  ASSERT_GE(wb, 0);
  EXPECT_EQ(t.frames[0].texture_slot, wa);
  EXPECT_EQ(t.frames[1].texture_slot, wb);
  EXPECT_GT(bitmaps_archive.texture(wa).palette_slot, 0);
  // Asking for palette 7 again must return the slot that the texture already uses, not a second
  // copy.
  EXPECT_EQ(bitmaps_archive.texture(wa).palette_slot, palette_manager.load_palette(7));
  EXPECT_EQ(t.texture_at(0, 16), wa);  // e = 2: still the first frame
  // The first frame has length 2, and time 24 is already past it.
  EXPECT_EQ(t.texture_at(0, 24), wb);

  i.loadIconTextures(i.findIcon("glow"));
  EXPECT_EQ(i.frames[0].texture_slot, icons_archive.find("ga"));
  EXPECT_EQ(i.frames[1].texture_slot, icons_archive.find("gb"));
  // The icons archive was given no separate palette entry, yet the icon's texture must end up with
  // 16-bit colours.
  EXPECT_NE(icons_archive.texture(i.frames[1].texture_slot).palette16, nullptr);
  t.release();
  i.release();
  // These archives are shared by the whole program, so their textures are dropped before another
  // test opens its own.
  bitmaps_archive.release_all();
  icons_archive.release_all();
}

}  // namespace
