/*
 * Draws landscape backdrops in code and collects them as the named interface pictures.
 * make_interface_pictures picks colours, lettering and star seeds; make_panel_screen lays a framed
 * panel over a finished make_backdrop. Painting is strictly back to front, sky, stars, disc,
 * hills, then lettering, because later steps overwrite earlier pixels. Nothing is kept between
 * calls, and the stars depend only on the size and the seed in the style.
 */
#include "datagen/pictures.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

// A small generator of our own for star positions (the same stars in every build).
struct Lcg {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    // The low bits of a generator modulo 2^32 repeat after very short cycles, so they are dropped
    // and callers get 24 bits.
    return state >> 8;
  }
};

void draw_stars(Image& img, int bottom, unsigned seed) {
  Lcg rng{seed};
  // Density follows the area: 640 x 240 gives 153600 / 900 = 170 stars.
  int count = img.width() * bottom / 900;
  for (int i = 0; i < count; ++i) {
    int x = int(rng.next() % unsigned(img.width()));
    // A height below 2 makes bottom zero; the fallback of 1 avoids a modulo by zero.
    int y = int(rng.next() % unsigned(bottom > 0 ? bottom : 1));
    uint8_t v = uint8_t(160 + rng.next() % 96);
    // v lies in 160..255. Adding 25 only up to 230 ends at 255, so the blue byte can't wrap.
    img.set(x, y, {v, v, uint8_t(v > 230 ? 255 : v + 25)});
  }
}

// Two ranges of hills: sums of sines, the far one lighter.
void draw_hills(Image& img, Rgb ground, Rgb sky_bottom) {
  const int w = img.width(), h = img.height();
  for (int layer = 0; layer < 2; ++layer) {
    Rgb c = layer == 0 ? mix(ground, sky_bottom, 1, 2) : ground;
    // At height 480 the far base is row 297; the sines lift it by at most 9% of the height, to
    // about 254, below the stars' last row 239.
    double base = h * (layer == 0 ? 0.62 : 0.74);
    for (int x = 0; x < w; ++x) {
      double t = double(x) / w;
      double y = base - h * 0.06 * std::sin(t * (7.0 + layer * 4) + layer) -
                 h * 0.03 * std::sin(t * (19.0 + layer * 6) + 2 * layer);
      img.fill_rect(x, int(y), 1, h - int(y), c);
    }
  }
}

int fit_scale(int width, const std::string& s, int wanted) {
  // Leaves 16 pixels free in the width. Scale 1 is the floor even when the text is still too wide.
  int scale = wanted;
  while (scale > 1 && Image::text_width(s, scale) > width - 16) --scale;
  return scale;
}

}  // namespace

Image make_backdrop(int width, int height, const std::string& title, const std::string& subtitle,
                    const PictureStyle& style) {
  Image img(width, height);
  img.vertical_gradient(style.sky_top, style.sky_bottom);
  draw_stars(img, height / 2, style.seed);
  img.fill_disc(width * 5 / 6, height * 2 / 5, std::max(2, height / 16), mix(style.ink, {255, 255, 255}, 1, 2));
  draw_hills(img, style.ground, style.sky_bottom);
  int scale = fit_scale(width, title, std::max(1, height / 60));
  img.text_centred(height / 8, title, scale, style.ink, style.shadow);
  if (!subtitle.empty()) {
    int sub = fit_scale(width, subtitle, std::max(1, scale / 2));
    // The offset uses the title's fitted scale, not sub, so the second line moves up when a long
    // title shrinks.
    img.text_centred(height / 8 + (Image::kGlyphHeight + 3) * scale, subtitle, sub, style.ink, style.shadow);
  }
  return img;
}

Image make_panel_screen(int width, int height, const std::string& title, const PictureStyle& style) {
  Image img = make_backdrop(width, height, title, "", style);
  int px = width / 8, py = height / 4, pw = width * 3 / 4, ph = height * 5 / 8;
  img.fill_rect(px, py, pw, ph, mix(style.shadow, style.sky_top, 1, 3));
  img.frame_rect(px, py, pw, ph, std::max(1, width / 160), style.ink);
  return img;
}

std::vector<NamedPicture> make_interface_pictures() {
  const PictureStyle night{{8, 10, 40}, {70, 50, 110}, {20, 30, 25}, {240, 200, 90}, {30, 20, 10}, 7};
  const PictureStyle dusk{{40, 20, 60}, {200, 110, 60}, {40, 30, 20}, {255, 235, 180}, {40, 10, 10}, 11};
  const PictureStyle day{{60, 120, 200}, {180, 210, 240}, {50, 110, 40}, {255, 255, 255}, {20, 40, 80}, 13};
  const PictureStyle dark{{0, 0, 0}, {40, 40, 50}, {10, 10, 12}, {200, 200, 210}, {0, 0, 0}, 17};
  std::vector<NamedPicture> out;
  out.push_back({"title.pcx", make_backdrop(640, 480, "Corvanth VII", "New  Load  Credits  Exit", night)});
  out.push_back({"teqtitle.pcx", make_backdrop(640, 480, "Corvanth VII", "Quillmark", dusk)});
  out.push_back({"lsave640.pcx", make_panel_screen(640, 480, "Load game", night)});
  out.push_back({"makeme.pcx", make_panel_screen(640, 480, "Create party", day)});
  out.push_back({"winbg.pcx", make_backdrop(640, 480, "Victory", "The end", dusk)});
  const PictureStyle loading[] = {night, dusk, day, dark, night};
  for (int i = 0; i < 5; ++i) {
    PictureStyle s = loading[i];
    // Seeds 100 to 104 give the two night pictures different stars.
    s.seed = 100u + unsigned(i);
    out.push_back({"loading" + std::to_string(i + 1) + ".pcx",
                   make_backdrop(640, 480, "Loading", "Picture " + std::to_string(i + 1), s)});
  }
  return out;
}

}  // namespace datagen
