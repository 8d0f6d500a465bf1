// The spellbook's pictures for the icons archive: the nine page backgrounds "SBFB00".."SBDB00"
// (460 x 344, drawn at (8, 8)), the school tabs "tab1a".."tab9a" (another school's) and
// "tab1b".."tab9b" (the open school's), the page pictures "SB%cS%02d" (normal) and "SB%cC%02d"
// (highlighted) of picture numbers 1-11 of each school, each a framed glyph in the school's colour
// with its spell's number, sized so that no two overlap at their places on the page (transparent
// round its corners: header flag 0x0200), and the buttons "ib-m5-u"/"ib-m5-d" (close) and
// "ib-m6-u"/"ib-m6-d" (quick spell).
#pragma once
#include <vector>

#include "datagen/texture.h"

namespace datagen {

std::vector<NamedEntry> make_spellbook_art();

// The side of the square page pictures of a school 0-8.
int spellbook_picture_size(int school);

}  // namespace datagen
