// Bitmap fonts, ".fnt" entries of the icons archive: the layout the game reads, and the game's
// generated fonts.
//
// Layout (offsets from the start of the data, after the 48-byte entry header): first and last
// character code with a glyph (bytes 0 and 1), line height (byte 5), 24 bytes the game fills at
// load (palette count and references), 256 glyph metrics of three signed 32-bit values (left
// spacing, width, right spacing) at 32, 256 signed 32-bit glyph offsets at 3104 counted from 4128,
// then the glyph pixels: width x line height bytes each, row by row; 0 transparent, 1 shadow,
// other values the glyph's body (drawn through the palette of the picture "FONTPAL").
//
// The game's fonts are rasterised at build time by orv-fontgen (tools/fontgen) from the DejaVu
// TrueType fonts of the system and compiled into datagen; generated_fonts() hands them out.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/image.h"

namespace datagen {

constexpr size_t kFontMetricsAt = 32;
constexpr size_t kFontOffsetsAt = 3104;
constexpr size_t kFontPixelsAt = 4128;

// Glyph pixel values of the generated fonts: 1 is the shadow, body rows take 2 + 32 x row / line
// height, so that FONTPAL paints the letters with a gradient from top to bottom.
constexpr uint8_t kFontShadow = 1;
constexpr uint8_t kFontBodyFirst = 2;
constexpr int kFontBodyLevels = 32;

struct FontGlyph {
  int32_t left = 0, width = 0, right = 0;
  std::vector<uint8_t> pixels;  // width x line height
};

struct FontImage {
  int first = 32, last = 255;
  int line_height = 0;
  std::array<FontGlyph, 256> glyphs;
};

// The ".fnt" data of a font (without the entry header). Glyphs outside first..last are stored
// with no pixels. Throws std::invalid_argument when a glyph's pixels do not match its size.
Bytes make_font_data(const FontImage& font);

// The palette of "FONTPAL": 0 black, 1 the shadow, 2-33 the letters' gradient (light cream to
// gold), the rest a grey ramp.
std::array<Rgb, 256> make_font_palette();

// A font rasterised by orv-fontgen.
struct GeneratedFont {
  const char* name;  // "arrus.fnt"...
  const uint8_t* data;
  size_t size;
};
// Every generated font, in name order (defined in the generated source).
std::span<const GeneratedFont> generated_fonts();

}  // namespace datagen
