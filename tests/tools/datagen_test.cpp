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
  EXPECT_NE(engine_test::read_file("teq.ini").find("startmap=out01.odm"), std::string::npos);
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

// What a text must look like, painted here from the font's glyphs by the rules of the font
// format (not by the font's own drawing): each glyph at the pen, the pen advancing by the glyph's
// left spacing (not for the text's very first character), width and right spacing, a blank by its
// width, a doubled quote drawn once, a line break going down by the line height - 3 back to the
// line's start. `paint(v)` gives the colour of glyph value v (0 is never painted).
template <typename Paint>
void paint_text(std::vector<uint16_t>& picture, int pitch, const Font& font, int x, int y, const std::string& text,
                Paint paint, bool first_line_only) {
  int pen = x;
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = uint8_t(text[i]);
    if (c == '\n') {
      if (first_line_only) return;
      pen = x;
      y += font.line_height() - 3;
      ++i;
      continue;
    }
    const Font::Glyph& g = font.glyph(c);
    if (c == ' ') {
      pen += g.width;
    } else if (c >= font.first_char() && c <= font.last_char()) {
      if (i != 0) pen += g.left;
      const uint8_t* pixels = font.glyph_pixels(c);
      for (int gy = 0; gy < font.line_height(); ++gy)
        for (int gx = 0; gx < g.width; ++gx)
          if (const uint8_t v = pixels[gy * g.width + gx]) picture[size_t(y + gy) * size_t(pitch) + size_t(pen + gx)] = paint(v);
      pen += g.width + g.right;
    }
    i += c == '"' && i + 1 < text.size() && text[i + 1] == '"' ? 2 : 1;
  }
}

// Every generated font draws a Cyrillic and Latin sample: through the palette and in a colour on
// the screen, wrapped in a window, and into a buffer. The glyphs come from the DejaVu fonts and
// the FreeType version of the build machine, so the frames are checked by their properties, not by
// a hash: every letter and digit is a legible glyph (its own box of the line's height, ink that
// neither vanishes nor fills the box, the ten digits all different), each line's drawn extent is
// its measured width, and the frame is exactly the glyphs painted at the pen positions the font's
// metrics give. With ORV_FONT_SAMPLES=FOLDER the frames are also written there as PPM.
TEST_F(DatagenTest, GeneratedFontsDrawTheirSamples) {
  std::vector<datagen::LodItem> items;
  for (datagen::NamedEntry& e : datagen::make_font_entries()) items.push_back({e.name, std::move(e.entry), 0, 0});
  items.push_back({"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture(), {true}), 0, 0});
  datagen::write_file(dir_ / "fonts.lod", datagen::make_data_archive({{"icons", items}}));
  auto icons = std::make_unique<LODTextureArchive>();
  ASSERT_TRUE(icons->open_icons("fonts.lod"));
  icons->set_pixel_format(5, 6, 5);

  const std::string sample = plat::cp1251<"Съешь ещё этих булок, Ёж! Quick brown fox 0123456789">();
  const std::string second = plat::cp1251<"Привет, мир. Hello, world: 45% \"\"Жук\"\" Щ">();
  const char* names[] = {"arrus.fnt",  "autonote.fnt", "book.fnt",  "book2.fnt", "cchar.fnt",    "comic.fnt",
                         "create.fnt", "endgame.fnt",  "lucida.fnt", "quick.fnt", "smallnum.fnt", "spell.fnt"};
  ASSERT_EQ(datagen::generated_fonts().size(), std::size(names));
  const char* samples_dir = std::getenv("ORV_FONT_SAMPLES");
  std::vector<uint16_t> frame(640 * 480);
  screen.pixels = frame.data();
  screen.pixels_pitch = 640;
  screen.nest_2d = 1;
  screen.ResetClipRect();
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::unique_ptr<Font> font(Font::load(*icons, name, {"FONTPAL"}));
    const int lh = font->line_height();
    ASSERT_GE(lh, 8);
    // Legible glyphs.
    std::vector<std::vector<uint8_t>> digits;
    for (const std::string* text : {&sample, &second})
      for (char ch : *text) {
        const uint8_t c = uint8_t(ch);
        const bool letter_or_digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
        if (!letter_or_digit) continue;
        ASSERT_TRUE(font->has_char(c)) << int(c);
        const Font::Glyph& g = font->glyph(c);
        ASSERT_GT(g.width, 0) << int(c);
        ASSERT_LT(g.width, 2 * lh) << int(c);
        const uint8_t* pixels = font->glyph_pixels(c);
        int ink = 0, top = lh, bottom = -1;
        for (int y = 0; y < lh; ++y)
          for (int x = 0; x < g.width; ++x)
            if (pixels[y * g.width + x] >= datagen::kFontBodyFirst) {
              ++ink;
              top = std::min(top, y);
              bottom = std::max(bottom, y);
            }
        EXPECT_GE(ink, 3) << int(c);
        EXPECT_LT(ink, g.width * lh * 9 / 10) << int(c);
        EXPECT_GE(bottom - top + 1, std::min(4, lh / 3)) << int(c);  // taller than a line of ink
        if (c >= '0' && c <= '9' && digits.size() == size_t(c - '0'))
          digits.emplace_back(pixels, pixels + g.width * lh);
      }
    ASSERT_EQ(digits.size(), 10u);
    for (size_t a = 0; a < 10; ++a)
      for (size_t b = a + 1; b < 10; ++b) EXPECT_NE(digits[a], digits[b]) << a << " " << b;

    const uint16_t background = 0x2124;  // a dark blue
    std::fill(frame.begin(), frame.end(), background);
    std::vector<uint16_t> expected = frame;
    const uint16_t* palette = font->palette(0);
    ASSERT_NE(palette, nullptr);
    const FontWindow window = FontWindow::of(0, 0, 640, 480);
    // The sample's words that fit one line of the frame (the largest fonts do not take it whole).
    std::string line = sample;
    while (font->text_width(line.c_str()) > 640 - 16 && line.find(' ') != std::string::npos)
      line.erase(line.rfind(' '));
    int y = 4;
    for (uint16_t colour : {uint16_t(0), uint16_t(0xFFE0), uint16_t(0x07FF)}) {
      // One line: its first glyph starts at the pen, its last ends its width minus its right
      // spacing later.
      std::vector<uint16_t> before = frame;
      font->draw_text(window, 8, y, colour, line.c_str(), false, 480);
      int right = -1;
      for (int x = 0; x < 640; ++x)
        for (int row = y; row < y + lh; ++row)
          if (frame[size_t(row) * 640 + size_t(x)] != before[size_t(row) * 640 + size_t(x)]) right = x;
      EXPECT_EQ(right - 8 + 1, font->text_width(line.c_str()) - font->glyph(uint8_t(line.back())).right);
      paint_text(expected, 640, *font, 8, y, line,
                 [&](uint8_t v) { return colour ? (v == 1 ? uint16_t(0) : colour) : palette[v]; }, false);
      y += lh - 3;
    }
    const FontWindow box = FontWindow::of(8, y, 300, 200);
    font->draw_text(box, 1, 0, 0, second.c_str());
    const std::string wrapped = font->wrap_text(second.c_str(), box, 1, false);
    EXPECT_EQ(std::string(wrapped).find_first_not_of(second + "\n"), std::string::npos);
    paint_text(expected, 640, *font, 9, y, wrapped, [&](uint8_t v) { return palette[v]; }, false);
    y += font->text_height(second.c_str(), box, 1);
    font->draw_to_buffer(0xF800, frame.data() + size_t(y) * 640 + 8, second.c_str(), 640, 480 - y);
    paint_text(expected, 640, *font, 8, y, second, [&](uint8_t v) { return v == 1 ? palette[1] : uint16_t(0xF800); },
               true);
    size_t differing = 0;
    for (size_t i = 0; i < frame.size(); ++i) differing += frame[i] != expected[i];
    EXPECT_EQ(differing, 0u);
    if (samples_dir) write_ppm(std::filesystem::path(samples_dir) / (std::string(name) + ".ppm"), frame);
  }
  screen.pixels = nullptr;
  screen.pixels_pitch = 0;
  screen.nest_2d = 0;
}

}  // namespace
