// The data generator's files read back by the engine: data archives (sorted indexes, binary
// search, letter case, several directories), PCX pictures, and the demo game folder of orv-mkdata.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/font.h"
#include "datagen/font_entries.h"
#include "datagen/game_folder.h"
#include "datagen/lod.h"
#include "datagen/pcx.h"
#include "datagen/pictures.h"
#include "datagen/texture.h"
#include "engine/data/Font.h"
#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/display/pixel_hash.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "orvtext/GrammarTables.h"
#include "orvtext/orvtext.h"
#include "plat/cp1251.h"

namespace {

using datagen::Bytes;

Bytes read_all(FILE* f, int32_t size) {
  Bytes b(static_cast<size_t>(size));
  if (size) {
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
  }
  return b;
}

class DatagenTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    PCXImage::set_pixel_layout(PixelLayout16::rgb565());
  }
};

TEST_F(DatagenTest, DataArchiveIndexesAreSortedAndSearchable) {
  // Names in no particular order, with letter case and underscores mixed in.
  std::vector<datagen::LodItem> items;
  for (int i = 0; i < 300; ++i) {
    std::string name = (i % 3 ? "Tex" : "tex") + std::to_string((i * 7919) % 1000) + (i % 2 ? ".pcx" : "_b");
    items.push_back({name, Bytes(size_t(i % 9), uint8_t(i)), 0, 0});
  }
  items.push_back({"ab_c", {1}, 0, 0});
  items.push_back({"abac", {2}, 0, 0});
  items.push_back({"ARRUS.FNT", {3, 4}, 0, 0});
  datagen::write_file(dir_ / "data.lod",
                      datagen::make_data_archive({{"icons", items}, {"empty", {}}, {"bitmaps", {items[0]}}}));
  LODFile lod;
  ASSERT_EQ(lod.open_archive("data.lod", true), 0);
  ASSERT_EQ(lod.select_directory("ICONS"), 0);
  ASSERT_EQ(lod.entry_count(), int(items.size()));
  for (int i = 1; i < lod.entry_count(); ++i)
    EXPECT_LT(lod_name_compare(lod.entry(i - 1).name, lod.entry(i).name), 0) << i;
  // "_" (95) sorts before the letters after folding.
  EXPECT_LT(lod.binary_search("ab_c"), lod.binary_search("abac"));
  for (const auto& item : items) {
    for (bool linear : {false, true}) {
      int32_t size = -1;
      FILE* f = lod.find(item.name.c_str(), linear, &size);
      ASSERT_NE(f, nullptr) << item.name;
      EXPECT_EQ(read_all(f, size), item.data) << item.name;
    }
  }
  EXPECT_EQ(read_all(lod.find("arrus.fnt", false), 2), (Bytes{3, 4}));
  for (const char* absent : {"", "aaa", "zzz", "tex", "ab_", "abac.", "\xFF"})
    EXPECT_EQ(lod.find(absent, false), nullptr) << absent;
  ASSERT_EQ(lod.select_directory("empty"), 0);
  EXPECT_EQ(lod.entry_count(), 0);
  EXPECT_EQ(lod.find("arrus.fnt", false), nullptr);
  ASSERT_EQ(lod.select_directory("bitmaps"), 0);
  EXPECT_EQ(lod.directory_number(), 2);
  EXPECT_NE(lod.find(items[0].name.c_str(), false), nullptr);
  EXPECT_THROW(datagen::make_data_archive({{"x", {{"same", {}, 0, 0}, {"SAME", {}, 0, 0}}}}), std::invalid_argument);
  EXPECT_THROW(datagen::make_data_archive({{"x", {{"sixteen_letters_", {}, 0, 0}}}}), std::invalid_argument);
}

TEST_F(DatagenTest, WorkingArchiveKeepsItsOrder) {
  datagen::write_file(dir_ / "new.lod",
                      datagen::make_working_archive({{"party.bin", {1, 2}, 3, 4}, {"clock.bin", {5}, 0, 0}}));
  LODFile lod;
  lod.allocate_buffers(300, 1000);
  ASSERT_TRUE(lod.open("new.lod", false));
  EXPECT_STREQ(lod.entry(0).name, "party.bin");
  EXPECT_EQ(lod.entry(0).version1, 3);
  EXPECT_EQ(read_all(lod.find("CLOCK.BIN", true), 1), (Bytes{5}));
  EXPECT_EQ(lod.directory_offset(), 288);
}

// Pictures made by the generator's encoder decode to the same colours (their top bits).
TEST_F(DatagenTest, PicturesDecodeToTheirColours) {
  for (int w : {1, 2, 5, 64, 641}) {
    datagen::Image img(w, 3);
    img.horizontal_gradient({255, 0, 10}, {0, 200, 255});
    img.set(0, 1, {192, 193, 255});
    Bytes pcx = datagen::make_pcx(img);
    PCXImage picture;
    ASSERT_EQ(picture.load_memory(pcx.data(), pcx.size(), 0), 0) << w;
    ASSERT_EQ(picture.width, w);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) {
        datagen::Rgb c = img.at(x, y);
        ASSERT_EQ(picture.pixels[y * w + x], PixelLayout16::rgb565().pack(c.r, c.g, c.b)) << x << "," << y;
      }
  }
}

TEST_F(DatagenTest, GameFolderArchivesAreValid) {
  datagen::write_game_folder(dir_ / "game");
  const std::string first_icons = engine_test::read_file(dir_ / "game" / "data" / "icons.lod");
  datagen::write_game_folder(dir_ / "game");  // re-running rewrites the same files
  EXPECT_EQ(engine_test::read_file(dir_ / "game" / "data" / "icons.lod"), first_icons);
  std::filesystem::current_path(dir_ / "game");
  EXPECT_TRUE(std::filesystem::is_directory("Saves"));
  EXPECT_NE(engine_test::read_file("teq.ini").find("startmap=d01.blv"), std::string::npos);
  // The text library's grammar files sit beside the program and load.
  orvtext::InitGrammarTables((dir_ / "game").string());
  char text[64];
  _snprintfex(text, sizeof text, plat::cp1251<"Удар ^PT[%s]">(), plat::cp1251<"Длинный меч">());
  EXPECT_EQ(plat::cp1251_to_utf8(text), "Удар Длинным мечом");

  struct Archive {
    const char* path;
    const char* directory;
  };
  for (Archive a : {Archive{"data\\icons.lod", "icons"}, Archive{"data\\events.lod", "icons"},
                    Archive{"data\\bitmaps.lod", "bitmaps"}, Archive{"data\\sprites.lod", "sprites08"}}) {
    LODFile lod;
    ASSERT_EQ(lod.open_archive(a.path, true), 0) << a.path;
    ASSERT_EQ(lod.select_directory(a.directory), 0) << a.path;
    for (int i = 1; i < lod.entry_count(); ++i)
      EXPECT_LT(lod_name_compare(lod.entry(i - 1).name, lod.entry(i).name), 0) << a.path;
  }
  LODFile games;
  games.allocate_buffers(300, 0);
  EXPECT_TRUE(games.open("data\\games.lod", true));

  LODFile icons;
  ASSERT_EQ(icons.open_archive("data\\icons.lod", true), 0);
  ASSERT_EQ(icons.select_directory("icons"), 0);
  std::vector<std::string> names;
  for (int i = 0; i < icons.entry_count(); ++i) names.push_back(icons.entry(i).name);
  const std::vector<std::string> full_screen = {"title.pcx",  "teqtitle.pcx", "lsave640.pcx", "makeme.pcx",
                                                "winbg.pcx",  "loading1.pcx", "loading5.pcx"};
  for (const std::string& required : full_screen)
    EXPECT_NE(std::find(names.begin(), names.end(), required), names.end()) << required;
  // Every picture decodes; the full-screen ones fill the screen.
  for (const std::string& name : names) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pcx") != 0) continue;
    PCXImage picture;
    ASSERT_EQ(picture.load_from_lod(icons, name.c_str(), 0), 0) << name;
    if (std::find(full_screen.begin(), full_screen.end(), name) == full_screen.end()) continue;
    EXPECT_EQ(picture.width, 640) << name;
    EXPECT_EQ(picture.height, 480) << name;
  }
}

// ---- textures, palettes and fonts ----

TEST_F(DatagenTest, GameFolderTexturesPalettesAndFontsLoad) {
  datagen::write_game_folder(dir_ / "game");
  std::filesystem::current_path(dir_ / "game");
  auto bitmaps = std::make_unique<LODTextureArchive>();
  ASSERT_TRUE(bitmaps->open_bitmaps("data\\bitmaps.lod"));
  bitmaps->set_pixel_format(5, 6, 5);
  for (const char* name : {"stone01", "wood01", "grass01", "WtrTyl", "checker", "pending"}) {
    const int slot = bitmaps->load_texture(name, 2);
    const LODTexture& t = bitmaps->texture(slot);
    EXPECT_STREQ(t.name, name);
    EXPECT_NE(t.level3, nullptr) << name;
    EXPECT_NE(t.palette16, nullptr) << name;
  }
  const LODTexture& stone = bitmaps->texture(bitmaps->find("stone01"));
  EXPECT_EQ(stone.width, 128);
  EXPECT_EQ(stone.width_log2, 7);
  EXPECT_EQ(stone.palette_id, 101);
  CPaletteManager palettes;
  for (int id : datagen::demo_palette_ids()) EXPECT_GT(palettes.load_palette(id, *bitmaps), 0) << id;

  auto icons = std::make_unique<LODTextureArchive>();
  ASSERT_TRUE(icons->open_icons("data\\icons.lod"));
  icons->set_pixel_format(5, 6, 5);
  for (const char* name : {"arrus.fnt", "lucida.fnt", "create.fnt", "smallnum.fnt", "comic.fnt", "endgame.fnt",
                           "book.fnt", "book2.fnt", "autonote.fnt", "spell.fnt", "cchar.fnt", "quick.fnt"}) {
    std::unique_ptr<Font> font(Font::load(*icons, name, {"FONTPAL"}));
    ASSERT_NE(font, nullptr) << name;
    EXPECT_EQ(font->first_char(), 32) << name;
    EXPECT_EQ(font->last_char(), 255) << name;
    for (uint8_t c : {uint8_t('A'), uint8_t('z'), uint8_t(0xC0), uint8_t(0xFF), uint8_t(0xA8)})
      EXPECT_GT(font->glyph(c).width, 1) << name << " " << int(c);
  }
  EXPECT_STREQ(icons->texture(icons->load_texture("absent", 2)).name, "pending");
}

using engine_test::hash_pixels16;

// A 640 x 480 frame as a binary PPM (P6), 5-6-5 widened to 8 bits.
void write_ppm(const std::filesystem::path& path, const std::vector<uint16_t>& frame) {
  std::string out = "P6\n640 480\n255\n";
  for (uint16_t p : frame) {
    out.push_back(char(((p >> 11) & 31) << 3));
    out.push_back(char(((p >> 5) & 63) << 2));
    out.push_back(char((p & 31) << 3));
  }
  datagen::write_file(path, Bytes(out.begin(), out.end()));
}

// Every generated font draws a Cyrillic and Latin sample: through the palette and in a colour on
// the screen, and into a buffer. The frames are hash-checked (they follow from the DejaVu fonts and
// the FreeType version of the build machine; a change there changes them) and the drawn extent
// matches text_width. With ORV_FONT_SAMPLES=FOLDER the frames are also written there as PPM.
TEST_F(DatagenTest, GeneratedFontsDrawTheirSamples) {
  std::vector<datagen::LodItem> items;
  for (datagen::NamedEntry& e : datagen::make_font_entries()) items.push_back({e.name, std::move(e.entry), 0, 0});
  items.push_back({"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture(), {true}), 0, 0});
  datagen::write_file(dir_ / "fonts.lod", datagen::make_data_archive({{"icons", items}}));
  auto icons = std::make_unique<LODTextureArchive>();
  ASSERT_TRUE(icons->open_icons("fonts.lod"));
  icons->set_pixel_format(5, 6, 5);

  const char* sample = plat::cp1251<"Съешь ещё этих булок, Ёж! Quick brown fox 0123">();
  const char* second = plat::cp1251<"Привет, мир. Hello, world: 45% \"\"Жук\"\" Щ">();
  struct Expected {
    const char* name;
    uint64_t hash;
  };
  const Expected expected[] = {
      {"arrus.fnt", 0xcf4f71b234fe2703},    {"autonote.fnt", 0xeaebf42cd0fe1f44},
      {"book.fnt", 0xc0de044a90a8a8df},     {"book2.fnt", 0xbb4b2c557110d3d4},
      {"cchar.fnt", 0x57287d7aef418105},    {"comic.fnt", 0x894ea53f16702aa},
      {"create.fnt", 0x883b06536d4f3819},   {"endgame.fnt", 0x1b90ae9b0ef6369d},
      {"lucida.fnt", 0x677e4cde0c6e0616},   {"quick.fnt", 0xc573aaa0454af5a4},
      {"smallnum.fnt", 0xba6dd68a0f4889bc}, {"spell.fnt", 0x727690a9ca0aeeeb},
  };
  ASSERT_EQ(datagen::generated_fonts().size(), std::size(expected));
  const char* samples_dir = std::getenv("ORV_FONT_SAMPLES");
  std::vector<uint16_t> frame(640 * 480);
  screen.pixels = frame.data();
  screen.pixels_pitch = 640;
  screen.nest_2d = 1;
  screen.ResetClipRect();
  for (const Expected& e : expected) {
    std::unique_ptr<Font> font(Font::load(*icons, e.name, {"FONTPAL"}));
    std::fill(frame.begin(), frame.end(), uint16_t(0x2124));  // a dark blue
    const FontWindow window = FontWindow::of(0, 0, 640, 480);
    int y = 4;
    for (uint16_t colour : {uint16_t(0), uint16_t(0xFFE0), uint16_t(0x07FF)}) {
      // The drawn extent of one line: its first glyph starts at the pen, its last ends its width
      // minus its right spacing later.
      std::vector<uint16_t> before = frame;
      font->draw_text(window, 8, y, colour, sample, false, 480);
      int right = -1;
      for (int x = 0; x < 640; ++x)
        for (int row = y; row < y + font->line_height(); ++row)
          if (frame[size_t(row) * 640 + size_t(x)] != before[size_t(row) * 640 + size_t(x)]) right = x;
      const uint8_t last = uint8_t(sample[std::strlen(sample) - 1]);
      EXPECT_EQ(right - 8 + 1, font->text_width(sample) - font->glyph(last).right) << e.name;
      y += font->line_height() - 3;
    }
    font->draw_text(FontWindow::of(8, y, 300, 200), 1, 0, 0, second);
    y += font->text_height(second, FontWindow::of(8, y, 300, 200), 1);
    font->draw_to_buffer(0xF800, frame.data() + size_t(y) * 640 + 8, second, 640, 480 - y);
    const uint64_t hash = hash_pixels16(frame);
    EXPECT_EQ(hash, e.hash) << e.name << ": 0x" << std::hex << hash;
    if (samples_dir) write_ppm(std::filesystem::path(samples_dir) / (std::string(e.name) + ".ppm"), frame);
  }
  screen.pixels = nullptr;
  screen.pixels_pitch = 0;
  screen.nest_2d = 0;
}

}  // namespace
