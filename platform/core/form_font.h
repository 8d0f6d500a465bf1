// The form font: DejaVu Sans at 11 pixels to the em in code page 1251, rasterised at build time
// by orv-fontgen (--form) into a generated source of the platform library. Owned by the form
// service's drawing (form_draw.cpp); nothing else reads it.
#pragma once
#include <cstdint>

namespace plat::form_font {

struct Glyph {
  int16_t advance;  // pen movement after the glyph
  int16_t left;     // bitmap's left edge from the pen
  int16_t top;      // bitmap's top row from the top of the line
  uint16_t width, height;
  uint32_t offset;  // first coverage byte (width x height bytes, row by row, 0 clear .. 255 solid)
};

extern const int ascent;       // rows from the top of the line to the baseline
extern const int line_height;  // rows of one line of text
extern const Glyph glyphs[256];
extern const uint8_t coverage[];

}  // namespace plat::form_font
