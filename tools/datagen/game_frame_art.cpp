#include "datagen/game_frame_art.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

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
  return rows;
}

}  // namespace datagen
