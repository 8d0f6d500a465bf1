#include "datagen/spellbook_art.h"

#include <cstdio>
#include <string>

#include "datagen/image.h"
#include "interface/SpellbookLayout.h"

namespace datagen {

namespace {

constexpr Rgb kKey{255, 0, 255};  // index 0: drawn as transparent
constexpr int kPageWidth = 460, kPageHeight = 344;
constexpr int32_t kTransparentFlag = 0x0200;

// The schools' colours: fire, air, water, earth, spirit, mind, body, light, dark.
constexpr Rgb kSchoolColours[9] = {{220, 70, 30},  {150, 200, 240}, {40, 110, 220}, {140, 100, 50}, {230, 200, 90},
                                   {170, 80, 200}, {200, 60, 110}, {250, 245, 200}, {70, 50, 90}};
constexpr Rgb kParchment{226, 206, 160}, kParchmentDark{196, 172, 122}, kInk{48, 30, 16}, kGold{255, 214, 90};

// Largest square side each school's pictures may have without overlapping at their places
// (checked by the generator's test), less a little room.
constexpr int kPictureSizes[9] = {54, 64, 60, 64, 64, 64, 64, 64, 58};

bool same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

NamedEntry entry(const std::string& name, const Image& img, bool transparent = false) {
  Bytes bytes = make_texture_entry(name, texture_from_image(img, kKey));
  if (transparent) bytes[45] = uint8_t(bytes[45] | (kTransparentFlag >> 8));  // flags at 44, little-endian
  return {name, std::move(bytes)};
}

// A plate with its corners cut by `cut` pixels (the cut corners stay transparent).
void octagon(Image& img, int cut, Rgb c) {
  const int w = img.width(), h = img.height();
  for (int y = 0; y < h; ++y) {
    const int in = y < cut ? cut - y : y >= h - cut ? y - (h - cut - 1) : 0;
    img.fill_rect(in, y, w - 2 * in, 1, c);
  }
}

// A school's page picture of one spell: a framed plate in the school's colour, a diamond glyph and
// the spell's number; the highlighted one with a gold frame and a lighter plate.
Image spell_picture(int school, int spell, bool highlighted) {
  const int side = kPictureSizes[school];
  const Rgb colour = kSchoolColours[school];
  Image img(side, side, kKey);
  octagon(img, 8, highlighted ? kGold : mix(colour, Rgb{0, 0, 0}, 1, 2));
  Image inner(side - 6, side - 6, kKey);
  octagon(inner, 6, highlighted ? mix(colour, Rgb{255, 255, 255}, 1, 2) : mix(colour, kParchment, 1, 2));
  for (int y = 0; y < inner.height(); ++y)
    for (int x = 0; x < inner.width(); ++x)
      if (!same(inner.at(x, y), kKey)) img.set(x + 3, y + 3, inner.at(x, y));
  // The glyph: a diamond of the school's colour in the middle.
  const int cx = side / 2, cy = side / 2 - 4, r = side / 5;
  for (int dy = -r; dy <= r; ++dy) {
    const int half = r - (dy < 0 ? -dy : dy);
    img.fill_rect(cx - half, cy + dy, 2 * half + 1, 1, highlighted ? kGold : colour);
  }
  const std::string number = std::to_string(spell);
  const int tw = Image::text_width(number, 2);
  img.text_shadowed((side - tw) / 2, side - 7 * 2 - 6, number, 2, highlighted ? Rgb{255, 255, 255} : kInk,
                    highlighted ? kInk : mix(colour, kParchment, 3, 4));
  return img;
}

// The open book of a school: leather round two parchment pages, a band of the school's colour.
Image page_background(int school) {
  const Rgb colour = kSchoolColours[school];
  Image img(kPageWidth, kPageHeight, mix(Rgb{70, 40, 24}, colour, 1, 4));
  img.fill_rect(2, 2, 392, kPageHeight - 4, mix(colour, Rgb{0, 0, 0}, 1, 3));
  img.fill_rect(6, 6, 384, kPageHeight - 12, kParchment);
  for (int y = 6; y < kPageHeight - 6; y += 12) img.fill_rect(10, y, 376, 1, kParchmentDark);
  img.fill_rect(196, 6, 3, kPageHeight - 12, mix(kParchmentDark, kInk, 1, 3));
  img.frame_rect(6, 6, 384, kPageHeight - 12, 2, colour);
  return img;
}

// A school tab: a plate of the school's colour with a notch; the open school's is larger.
Image tab(int school, bool open) {
  const Rgb colour = kSchoolColours[school];
  Image img(open ? 56 : 44, open ? 36 : 32, kKey);
  octagon(img, 6, open ? kGold : mix(colour, Rgb{0, 0, 0}, 1, 3));
  Image inner(img.width() - 6, img.height() - 6, kKey);
  octagon(inner, 4, open ? colour : mix(colour, Rgb{40, 30, 20}, 1, 3));
  for (int y = 0; y < inner.height(); ++y)
    for (int x = 0; x < inner.width(); ++x)
      if (!same(inner.at(x, y), kKey)) img.set(x + 3, y + 3, inner.at(x, y));
  img.fill_disc(img.width() / 2, img.height() / 2, open ? 7 : 5, open ? Rgb{255, 255, 255} : mix(colour, kParchment, 1, 2));
  return img;
}

// A bottom-row button: a bevelled plate with a sign (a star for the quick spell, a cross for
// close); the pressed one is darker and sunk by a pixel.
Image button(int width, bool star, bool down) {
  const Rgb face = down ? Rgb{96, 70, 36} : Rgb{150, 112, 60}, light{222, 186, 120}, dark{62, 40, 18};
  Image img(width, 28, face);
  img.frame_rect(0, 0, width, 28, 1, down ? dark : light);
  img.fill_rect(width - 1, 0, 1, 28, down ? light : dark);
  img.fill_rect(0, 27, width, 1, down ? light : dark);
  const int cx = width / 2 + (down ? 1 : 0), cy = 14 + (down ? 1 : 0);
  const Rgb ink = down ? kGold : Rgb{255, 236, 190};
  if (star) {
    for (int d = -7; d <= 7; ++d) {
      img.set(cx + d, cy, ink);
      img.set(cx, cy + d, ink);
      if (d >= -5 && d <= 5) img.set(cx + d, cy + d, ink), img.set(cx + d, cy - d, ink);
    }
  } else {
    for (int d = -6; d <= 6; ++d)
      for (int t = 0; t < 2; ++t) img.set(cx + d + t, cy + d, ink), img.set(cx + d + t, cy - d, ink);
  }
  return img;
}

}  // namespace

int spellbook_picture_size(int school) { return school >= 0 && school < 9 ? kPictureSizes[school] : 0; }

std::vector<NamedEntry> make_spellbook_art() {
  std::vector<NamedEntry> out;
  const char* const backgrounds[9] = {"SBFB00", "SBAB00", "SBWB00", "SBEB00", "SBSB00",
                                      "SBMB00", "SBBB00", "SBLB00", "SBDB00"};
  for (int s = 0; s < 9; ++s) {
    out.push_back(entry(backgrounds[s], page_background(s)));
    out.push_back(entry("tab" + std::to_string(s + 1) + "a", tab(s, false), true));
    out.push_back(entry("tab" + std::to_string(s + 1) + "b", tab(s, true), true));
    for (int slot = 1; slot <= 11; ++slot) {
      const int number = spell_picture_numbers[s][slot - 1];
      const int spell = 11 * s + slot;
      char name[16];
      std::snprintf(name, sizeof name, "SB%cS%02d", spellbook_school_letters[s], number);
      out.push_back(entry(name, spell_picture(s, spell, false), true));
      std::snprintf(name, sizeof name, "SB%cC%02d", spellbook_school_letters[s], number);
      out.push_back(entry(name, spell_picture(s, spell, true), true));
    }
  }
  out.push_back(entry("ib-m5-u", button(76, false, false)));
  out.push_back(entry("ib-m5-d", button(76, false, true)));
  out.push_back(entry("ib-m6-u", button(80, true, false)));
  out.push_back(entry("ib-m6-d", button(80, true, true)));
  return out;
}

}  // namespace datagen
