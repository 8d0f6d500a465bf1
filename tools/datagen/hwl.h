// Hardware texture archives ("data\d3dbitmap.hwl", "data\d3dsprite.hwl"): "D3DT", the index
// offset, the entries (a stored size, 0 for raw pixels, else the zlib bytes that follow; eight
// words of frame, content and texture geometry; ARGB 1-5-5-5 pixels) and the index (count, names
// of 20 bytes sorted without regard to letter case, offsets). Made from the same art as the 8-bit
// archives: world textures through the palette manager's colour adjustment of their palette, so
// that both paths show the same colours; sprites cut to the box of their visible pixels, with
// index 0 as alpha 0.
#pragma once
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/entry.h"
#include "datagen/sprites.h"
#include "datagen/texture.h"

namespace datagen {

struct HwlEntry {
  std::string name;  // at most 19 characters
  uint32_t frame_width = 0, frame_height = 0;
  uint32_t content_width = 0, content_height = 0;
  uint32_t texture_width = 0, texture_height = 0;
  uint32_t content_left = 0, content_top = 0;
  std::vector<uint16_t> pixels;  // texture_width x texture_height
  Packing packing = Packing::zlib;  // zlib unless it does not make the pixels smaller
};

// The archive; entries in any order (sorted here), names must be unique without regard to case.
Bytes make_hwl_archive(std::vector<HwlEntry> entries);

// The palette as the palette manager adjusts it when it loads "pal%03i" (value x 1.1, saturation
// x 0.65 in HSV, truncated to bytes).
Palette adjusted_palette(const Palette& palette);
// 8-bit red, green, blue to ARGB 1-5-5-5 (opaque).
uint16_t argb1555(Rgb c);

// A world texture's entry: texture and frame sizes the picture's, every index opaque.
HwlEntry hwl_texture(const std::string& name, const Texture8& texture);
// A sprite's entry: the frame the sprite's size, content and texture the box of its visible
// pixels (1 x 1 transparent when none), index 0 transparent; drawn with `palette`.
HwlEntry hwl_sprite(const std::string& name, const Sprite8& sprite, const Palette& palette);

}  // namespace datagen
