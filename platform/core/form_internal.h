// Shared inside the form service: the scroll bar's parts (drawn by form_draw.cpp, pressed in
// form.cpp) and the form font's glyph lookup.
#pragma once
#include "plat/form.h"

namespace plat::form_detail {

struct ScrollBarParts {
  FormRect bar, up, down, track, thumb;
  bool active = false;  // there is something to scroll (else the arrows are greyed, no thumb)
};
ScrollBarParts scroll_bar_of(const LogBox& box);

// The advance of one cp1251 code in the form font.
int glyph_advance(unsigned char code);

}  // namespace plat::form_detail
