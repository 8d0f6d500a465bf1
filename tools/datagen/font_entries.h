// The font entries of the icons archive: every font rasterised by orv-fontgen as a ".fnt" entry
// and the palette picture "FONTPAL" the game draws them with.
#pragma once
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/texture.h"

namespace datagen {

// "FONTPAL": a 16 x 16 swatch of its 256 colours with the font palette after it.
Bytes make_fontpal_entry();
// The ".fnt" entry of a generated font; throws std::invalid_argument for an unknown name.
Bytes make_font_entry(const std::string& name);
// Every generated font and "FONTPAL".
std::vector<NamedEntry> make_font_entries();

}  // namespace datagen
