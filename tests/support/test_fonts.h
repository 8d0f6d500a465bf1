// The interface fonts replaced by one built in the test, for frames hash-checked on any machine
// (the demo folder's fonts follow the build machine's FreeType).
#pragma once

#include <cstdint>
#include <filesystem>

#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/font.h"
#include "datagen/font_entries.h"
#include "datagen/lod.h"
#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "interface/UiResources.h"

namespace test_font {

// Line height 14, every character 33-255 a glyph of width 3 + c % 4 whose body (with the
// palette's letter colours by row) leaves a pattern of holes that depends on the character, with
// a shadow column on its right; a blank is 4 wide.
inline datagen::FontImage make_font() {
  datagen::FontImage f;
  f.first = 32;
  f.last = 255;
  f.line_height = 14;
  for (int c = 32; c <= 255; ++c) {
    datagen::FontGlyph& g = f.glyphs[size_t(c)];
    g.width = c == ' ' ? 4 : 3 + c % 4;
    g.left = c == ' ' ? 0 : 1;
    g.right = c == ' ' ? 0 : 1;
    g.pixels.assign(size_t(g.width) * 14, 0);
    if (c == ' ') continue;
    for (int y = 2; y < 12; ++y)
      for (int x = 0; x < g.width; ++x) {
        uint8_t v = 0;
        if (x == g.width - 1)
          v = datagen::kFontShadow;
        else if ((x * 7 + y * 3 + c) % 5 != 0)
          v = uint8_t(datagen::kFontBodyFirst + y * datagen::kFontBodyLevels / 14);
        g.pixels[size_t(y) * size_t(g.width) + size_t(x)] = v;
      }
  }
  return f;
}

// Writes the font (with the demo folder's "FONTPAL") into "testfont.lod" in `folder`, the current
// directory (the archive opens by a game-relative name), opens it in `archive` and puts it in
// place of the five interface fonts. False when the archive does not open.
inline bool install(const std::filesystem::path& folder, LODTextureArchive& archive) {
  const datagen::Bytes data = datagen::make_font_data(make_font());
  datagen::write_file(folder / "testfont.lod",
                      datagen::make_data_archive({{"icons",
                                                   {{"FONTPAL", datagen::make_fontpal_entry(), 0, 0},
                                                    {"test.fnt", datagen::make_plain_entry("test.fnt", data), 0, 0}}}}));
  if (!archive.open_icons("testfont.lod")) return false;
  archive.set_pixel_format(5, 6, 5);
  for (Font** font : {&font_arrus, &font_lucida, &font_create, &font_smallnum, &font_comic}) {
    delete *font;
    *font = Font::load(archive, "test.fnt", {"FONTPAL"});
  }
  return true;
}

}  // namespace test_font
