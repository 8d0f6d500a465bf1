/*
 * Packs the generated fonts and their palette picture as archive entries; the list maker calls the
 * two single-entry makers and puts the picture last.
 */
#include "datagen/font_entries.h"

#include <stdexcept>

#include "datagen/entry.h"
#include "datagen/font.h"

namespace datagen {

Bytes make_fontpal_entry() {
  Texture8 t;
  t.width = t.height = 16;
  t.pixels.resize(256);
  // Pixel i has colour i, so each of the 256 colours shows once.
  for (int i = 0; i < 256; ++i) t.pixels[size_t(i)] = uint8_t(i);
  const auto palette = make_font_palette();
  for (size_t i = 0; i < 256; ++i) t.palette[i] = palette[i];
  return make_texture_entry("FONTPAL", t, {false, Packing::zlib, true});
}

Bytes make_font_entry(const std::string& name) {
  for (const GeneratedFont& f : generated_fonts())
    if (name == f.name) return make_plain_entry(name, Bytes(f.data, f.data + f.size));
  throw std::invalid_argument("no generated font " + name);
}

std::vector<NamedEntry> make_font_entries() {
  std::vector<NamedEntry> out;
  // Each font is looked up again by name, so the names must be unique.
  for (const GeneratedFont& f : generated_fonts()) out.push_back({f.name, make_font_entry(f.name)});
  out.push_back({"FONTPAL", make_fontpal_entry()});
  return out;
}

}  // namespace datagen
