#include "datagen/game_frame_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;

Rgb mix(Rgb a, Rgb b, double t) {
  auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// A picture from a colour function; pixels it leaves out get index 0 (transparent). Colours are
// numbered in the order met (the pictures here use far fewer than 255).
Texture8 picture(int w, int h, const std::function<bool(int x, int y, Rgb* c)>& pixel) {
  Texture8 t;
  t.width = w;
  t.height = h;
  t.pixels.assign(size_t(w) * size_t(h), 0);
  std::map<uint32_t, uint8_t> index;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb c{};
      if (!pixel(x, y, &c)) continue;
      const uint32_t key = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
      auto it = index.find(key);
      if (it == index.end()) {
        if (index.size() >= 255) continue;
        it = index.emplace(key, uint8_t(index.size() + 1)).first;
        t.palette[it->second] = c;
      }
      t.pixels[size_t(y) * size_t(w) + size_t(x)] = it->second;
    }
  return t;
}

// A party-buff icon (18 x 18): a framed gem whose facets use the indices 1-63; the palette's
// first 64 entries (0 included) run from dark to light and back in the icon's hue, so that cycling them makes
// the gem shimmer.
Texture8 buff_icon(int n) {
  static const Rgb kHues[14] = {{220, 60, 40},  {240, 150, 30}, {230, 220, 60}, {90, 200, 70},  {40, 180, 170},
                                {60, 120, 230}, {150, 80, 220}, {220, 80, 180}, {200, 200, 200}, {240, 110, 90},
                                {120, 220, 140}, {90, 160, 240}, {200, 140, 60}, {170, 170, 250}};
  const Rgb hue = kHues[n % 14];
  Texture8 t;
  t.width = 18;
  t.height = 18;
  // Entry 0 belongs to the cycled range too (the icon's pixels never use it).
  for (int i = 0; i < 64; ++i) {
    const double wave = 0.5 + 0.5 * std::sin(i * 2 * kPi / 63);
    t.palette[size_t(i)] = mix(mix(hue, {0, 0, 0}, 0.6), mix(hue, {255, 255, 255}, 0.5), wave);
  }
  t.pixels.assign(18 * 18, 0);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) {
      const int dx = std::abs(2 * x - 17), dy = std::abs(2 * y - 17);
      const bool edge = x == 0 || y == 0 || x == 17 || y == 17;
      int index;
      if (edge) {
        index = 1;  // the frame: the ramp's darkest step
      } else {
        // Facets: the diamond distance and a turn of the angle, plus a shape for each buff.
        const double angle = std::atan2(double(dy), double(dx));
        const int ring = (dx + dy) / 2;
        index = 1 + (ring * 5 + int(angle * 6) + n * 4) % 63;
        if ((n % 3 == 0 && dx < 4) || (n % 3 == 1 && dy < 4) || (n % 3 == 2 && std::abs(dx - dy) < 3)) index = 62;
      }
      t.pixels[size_t(y) * 18 + size_t(x)] = uint8_t(index);
    }
  return t;
}

// The "spell21" frames (24 x 24): a sun whose rays turn.
Texture8 sun(int frame) {
  return picture(24, 24, [frame](int x, int y, Rgb* c) {
    const double dx = x - 11.5, dy = y - 11.5, r = std::hypot(dx, dy);
    if (r < 6) {
      *c = mix({255, 240, 120}, {250, 170, 30}, r / 6);
      return true;
    }
    const double a = std::atan2(dy, dx) + frame * kPi / 16;
    if (r < 11.5 && std::cos(a * 8) > 0.55) {
      *c = {250, 200, 60};
      return true;
    }
    return false;
  });
}

// The "spell27" frames (24 x 24): a ring of runes that pulses.
Texture8 ring(int frame) {
  return picture(24, 24, [frame](int x, int y, Rgb* c) {
    const double dx = x - 11.5, dy = y - 11.5, r = std::hypot(dx, dy);
    const double outer = 10.5 - (frame % 2);
    if (r > outer || r < outer - 3) return r < 3 ? (*c = {200, 230, 255}, true) : false;
    const double a = std::atan2(dy, dx);
    *c = std::cos(a * 6 + frame) > 0.3 ? Rgb{120, 200, 255} : Rgb{40, 80, 170};
    return true;
  });
}

// The turn-based indicator's pictures (40 x 40): a dial with `lit` of five segments lit.
Texture8 dial(int lit) {
  return picture(40, 40, [lit](int x, int y, Rgb* c) {
    const double dx = x - 19.5, dy = y - 19.5, r = std::hypot(dx, dy);
    if (r > 19) return false;
    if (r > 16) {
      *c = {90, 70, 40};
      return true;
    }
    // Segments clockwise from the top.
    double a = std::atan2(dx, -dy);
    if (a < 0) a += 2 * kPi;
    const int segment = int(a / (2 * kPi / 5));
    const bool gap = std::fmod(a, 2 * kPi / 5) < 0.12;
    *c = gap ? Rgb{30, 25, 20} : segment < lit ? Rgb{240, 200, 70} : Rgb{70, 60, 50};
    if (r < 5) *c = {200, 170, 110};
    return true;
  });
}

Texture8 stop_sign() {
  return picture(40, 40, [](int x, int y, Rgb* c) {
    const int dx = std::abs(2 * x - 39), dy = std::abs(2 * y - 39);
    if (dx > 37 || dy > 37 || dx + dy > 54) return false;
    const bool bar = dy < 8 && dx < 26;
    *c = bar ? Rgb{250, 250, 250} : (dx > 33 || dy > 33 || dx + dy > 50) ? Rgb{120, 10, 10} : Rgb{200, 30, 30};
    return true;
  });
}

// An hourglass (40 x 40) with the upper sand at `sand` of 4 (the lower holds the rest).
Texture8 hourglass(int sand) {
  return picture(40, 40, [sand](int x, int y, Rgb* c) {
    if (y < 3 || y > 36) {
      if (x < 6 || x > 33) return false;
      *c = {110, 70, 30};
      return true;
    }
    const int half = y < 20 ? 19 - y : y - 20;  // 0 at the waist, 16 at the ends
    const int width = 2 + half;
    if (std::abs(2 * x - 39) > 2 * width) return false;
    const bool edge = std::abs(2 * x - 39) > 2 * width - 3;
    if (edge) {
      *c = {200, 210, 230};
      return true;
    }
    const bool upper = y < 20;
    const int level = upper ? 20 - 4 * sand : 36 - 4 * (4 - sand);
    const bool filled = upper ? (y >= level) : (y >= level);
    *c = filled ? Rgb{230, 190, 90} : Rgb{40, 50, 70};
    return true;
  });
}


// ---- the portrait overlays' icon animations ----
// A spell that touches a character plays a short animation over the character's portrait: six
// frames of 62 x 72, in the same bright shapes as the buff animations above.
constexpr int kOverlayW = 62, kOverlayH = 72, kOverlayFrames = 6;
constexpr Rgb kWhite{255, 255, 255};

// Healing: `count` four-pointed stars that climb ten rows a frame from the portrait's foot.
Texture8 rising_stars(Rgb hue, int count, int frame) {
  return picture(kOverlayW, kOverlayH, [=](int x, int y, Rgb* c) {
    for (int i = 0; i < count; ++i) {
      const int sx = 8 + (i * 37) % (kOverlayW - 16);
      const int sy = kOverlayH - 8 - (i * 23 + frame * 10) % (kOverlayH - 16);
      const int dx = std::abs(x - sx), dy = std::abs(y - sy);
      const int arm = 7 - (i + frame) % 3;
      if ((dx == 0 && dy <= arm) || (dy == 0 && dx <= arm) || dx + dy <= 1) {
        *c = mix(kWhite, hue, std::min(1.0, double(dx + dy) / arm));
        return true;
      }
    }
    return false;
  });
}

// A boost: three chevrons pointing up, climbing six rows a frame.
Texture8 rising_chevrons(Rgb hue, int frame) {
  return picture(kOverlayW, kOverlayH, [=](int x, int y, Rgb* c) {
    const int dx = std::abs(2 * x - (kOverlayW - 1)) / 2;
    if (dx > 22) return false;
    for (int k = 0; k < 3; ++k) {
      const int apex = kOverlayH - 1 - (frame * 6 + k * 24) % kOverlayH;
      const int t = y - (apex + dx);
      if (t >= 0 && t < 5) {
        *c = mix(mix(hue, kWhite, 0.5), hue, t / 4.0);
        return true;
      }
    }
    return false;
  });
}

// Any other spell: a ring of eight sparks closing in on the face, in the colour of its school.
Texture8 closing_ring(Rgb hue, int frame) {
  return picture(kOverlayW, kOverlayH, [=](int x, int y, Rgb* c) {
    const double dx = x - (kOverlayW - 1) / 2.0, dy = y - (kOverlayH - 1) / 2.0, r = std::hypot(dx, dy);
    const double outer = 30 - frame * 4;
    if (r > outer || r < outer - 4) return false;
    if (std::cos(std::atan2(dy, dx) * 8 + frame) < 0) return false;
    *c = mix(kWhite, hue, (outer - r) / 4);
    return true;
  });
}

// The colour of a spell's school, eleven spells to a school: fire, air, water, earth, spirit,
// mind, body, light, dark.
Rgb school_hue(int spell) {
  static const Rgb kHues[9] = {{250, 90, 30},   {150, 220, 255}, {40, 110, 240},  {150, 110, 50}, {250, 230, 170},
                               {170, 80, 230},  {60, 210, 90},   {255, 250, 150}, {110, 40, 140}};
  return kHues[std::clamp((spell - 1) / 11, 0, 8)];
}

// A lightning flash: a jagged bolt down the middle, its kinks the other way in the second frame.
Texture8 zapp_bolt(int frame) {
  return picture(kOverlayW, kOverlayH, [=](int x, int y, Rgb* c) {
    const int leg = y % 18, side = ((y / 18) % 2 == 0) == (frame == 0) ? 1 : -1;
    const int centre = kOverlayW / 2 + side * (leg < 9 ? leg - 4 : 13 - leg);
    const int d = std::abs(x - centre);
    if (d > 2) return false;
    *c = d == 0 ? kWhite : Rgb{250, 240, 90};
    return true;
  });
}

struct OverlayAnimation {
  std::string name;
  std::function<Texture8(int frame)> draw;
};

std::vector<OverlayAnimation> overlay_animations() {
  std::vector<OverlayAnimation> out;
  out.push_back({"spheal1", [](int f) { return rising_stars({120, 230, 120}, 4, f); }});
  out.push_back({"spheal2", [](int f) { return rising_stars({90, 240, 160}, 7, f); }});
  out.push_back({"spheal3", [](int f) { return rising_stars({250, 220, 120}, 10, f); }});
  out.push_back({"spboost1", [](int f) { return rising_chevrons({250, 120, 50}, f); }});
  out.push_back({"spboost2", [](int f) { return rising_chevrons({80, 160, 250}, f); }});
  out.push_back({"spboost3", [](int f) { return rising_chevrons({190, 110, 250}, f); }});
  for (int spell : {3, 5, 14, 17, 25, 36, 38, 46, 51, 55, 58, 69, 71, 73, 75, 96}) {
    char name[16];
    std::snprintf(name, sizeof name, "spell%02d", spell);
    out.push_back({name, [spell](int f) { return closing_ring(school_hue(spell), f); }});
  }
  return out;
}
}  // namespace

std::vector<NamedEntry> make_game_frame_art() {
  std::vector<NamedEntry> out;
  auto add = [&out](const std::string& name, const Texture8& t) { out.push_back({name, make_texture_entry(name, t)}); };
  for (int n = 1; n <= 14; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "isn-%02d", n);
    add(name, buff_icon(n - 1));
  }
  for (int f = 0; f < 4; ++f) {
    add(std::string("spell21") + char('a' + f), sun(f));
    add(std::string("spell27") + char('a' + f), ring(f));
  }
  for (int lit = 0; lit <= 4; ++lit) add("turn" + std::to_string(lit), dial(lit + 1));
  add("turnstop", stop_sign());
  add("turnhour", hourglass(4));
  for (int f = 0; f < 4; ++f) add(std::string("turnstart") + char('a' + f), hourglass(f));
  for (const OverlayAnimation& a : overlay_animations())
    for (int f = 0; f < kOverlayFrames; ++f) add(a.name + char('a' + f), a.draw(f));
  for (int f = 0; f < 2; ++f) add(std::string("zapp") + char('a' + f), zapp_bolt(f));
  return out;
}

std::vector<IconFrameRow> game_frame_icon_frames() {
  std::vector<IconFrameRow> rows;
  for (const char* group : {"spell21", "spell27"})
    for (int f = 0; f < 4; ++f) rows.push_back({group, std::string(group) + char('a' + f), f == 0, 2});
  for (int lit = 0; lit <= 4; ++lit) {
    const std::string name = "turn" + std::to_string(lit);
    rows.push_back({name, name, true, 1});
  }
  rows.push_back({"turnstop", "turnstop", true, 1});
  rows.push_back({"turnhour", "turnhour", true, 1});
  for (int f = 0; f < 4; ++f) rows.push_back({"turnstart", std::string("turnstart") + char('a' + f), f == 0, 2});
  for (const OverlayAnimation& a : overlay_animations())
    for (int f = 0; f < kOverlayFrames; ++f) rows.push_back({a.name, a.name + char('a' + f), f == 0, 2});
  return rows;
}

}  // namespace datagen
