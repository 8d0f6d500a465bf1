#include "datagen/interface_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "datagen/entry.h"
#include "interface/DollOffsets.h"
#include "datagen/pcx.h"

namespace datagen {

namespace {

// The colour drawn as transparent (index 0 of the texture's palette).
constexpr Rgb kKey{255, 0, 255};

struct Skin {
  char upper, lower;  // name suffix letters
  Rgb metal, metal_dark, metal_light;
  Rgb panel, panel_dark;
  Rgb ink, accent;
};
// Skin 1 bronze, skin 0 steel blue, skin 2 crimson (the game's skin numbers).
const Skin kSkins[3] = {
    {'B', 'b', {92, 112, 150}, {36, 44, 70}, {170, 190, 225}, {46, 54, 82}, {22, 26, 42}, {235, 240, 255}, {120, 200, 255}},
    {'A', 'a', {150, 110, 58}, {62, 40, 18}, {222, 186, 120}, {84, 60, 34}, {40, 28, 14}, {255, 236, 190}, {240, 200, 80}},
    {'C', 'c', {140, 44, 40}, {56, 14, 14}, {220, 120, 100}, {70, 26, 24}, {30, 10, 10}, {255, 220, 210}, {255, 150, 60}},
};

// The same pressed in: dark and light swapped, the face darker.
void pressed(Image& img, int x, int y, int w, int h, const Skin& s) {
  img.bevel(x, y, w, h, mix(s.metal, s.metal_dark, 1, 2), s.metal_dark, s.metal_light);
}

void label(Image& img, int x, int y, int w, int h, const std::string& text, Rgb ink, Rgb shadow) {
  const int tw = Image::text_width(text, 1);
  img.text_shadowed(x + (w - tw) / 2, y + (h - Image::kGlyphHeight) / 2, text, 1, ink, shadow);
}

void plus_sign(Image& img, int cx, int cy, Rgb c, bool with_vertical) {
  img.fill_rect(cx - 4, cy - 1, 9, 3, c);
  if (with_vertical) img.fill_rect(cx - 1, cy - 4, 3, 9, c);
}

// A tile of metal with a fine grain (stripes every few rows).
void metal_fill(Image& img, int x, int y, int w, int h, const Skin& s) {
  for (int r = 0; r < h; ++r)
    img.fill_rect(x, y + r, w, 1, (r % 5 == 0) ? mix(s.metal, s.metal_light, 1, 4) : (r % 5 == 3) ? mix(s.metal, s.metal_dark, 1, 5) : s.metal);
}

void ring(Image& img, int cx, int cy, int outer, int inner, Rgb c) {
  for (int y = -outer; y <= outer; ++y)
    for (int x = -outer; x <= outer; ++x) {
      const int d = x * x + y * y;
      if (d <= outer * outer && d >= inner * inner) img.set(cx + x, cy + y, c);
    }
}

// A well (sunken place) for portraits, counters and the minimap.
void well(Image& img, int x, int y, int w, int h, const Skin& s) {
  img.bevel(x, y, w, h, s.panel_dark, s.metal_dark, s.metal_light);
}

std::string with(const std::string& base, char letter) { return base + letter; }

struct Art {
  std::vector<NamedEntry> entries;
  void texture(const std::string& name, const Image& img) {
    entries.push_back({name, make_texture_entry(name, texture_from_image(img, kKey))});
  }
  void pcx(const std::string& name, const Image& img) {
    entries.push_back({name, make_plain_entry(name, make_pcx(img))});
  }
};

// ---- the borders of a skin, with the game screen's buttons painted in their places ----

Image top_border(const Skin& s) {
  Image img(468, 8);
  metal_fill(img, 0, 0, 468, 8, s);
  img.fill_rect(0, 7, 468, 1, s.metal_dark);
  return img;
}

Image left_border(const Skin& s) {
  Image img(8, 344);
  metal_fill(img, 0, 0, 8, 344, s);
  img.fill_rect(7, 0, 1, 344, s.metal_dark);
  return img;
}

Image right_border(const Skin& s) {
  Image img(172, 352, s.panel);
  metal_fill(img, 0, 0, 172, 352, s);
  // Clock and compass (481, 0) 153 x 67, the minimap below it.
  well(img, 13, 4, 153, 63, s);
  img.text_shadowed(40, 12, "12:00", 2, s.ink, s.panel_dark);
  img.fill_rect(21, 44, 137, 14, s.panel_dark);
  well(img, 17, 70, 146, 64, s);
  // Zoom buttons (519, 136) and (574, 136).
  img.bevel(51, 136, 22, 12, s.metal, s.metal_light, s.metal_dark);
  plus_sign(img, 62, 142, s.ink, true);
  img.bevel(106, 136, 22, 12, s.metal, s.metal_light, s.metal_dark);
  plus_sign(img, 117, 142, s.ink, false);
  // The two hireling places (491, 149) and (561, 149), 64 x 74, and their arrows.
  well(img, 23, 149, 64, 74, s);
  well(img, 93, 149, 64, 74, s);
  for (int side = 0; side < 2; ++side) {
    const int x = side ? 158 : 1;
    for (int r = 0; r < 11; ++r) {
      const int len = 11 - std::abs(r - 5) * 2;
      img.fill_rect(side ? x : x + 11 - len, 178 + r * 2, len, 2, s.accent);
    }
  }
  // Food and gold (476, 322) and (555, 322), 77 x 17.
  well(img, 8, 322, 77, 17, s);
  well(img, 87, 322, 77, 17, s);
  img.fill_disc(18, 330, 5, {200, 150, 60});
  img.fill_disc(97, 330, 5, {250, 220, 60});
  img.fill_rect(0, 0, 2, 352, s.metal_dark);
  return img;
}

Image bottom_border(const Skin& s) {
  Image img(640, 128);
  metal_fill(img, 0, 0, 640, 128, s);
  img.fill_rect(0, 0, 640, 1, s.metal_dark);
  // The status-line band.
  img.fill_rect(0, 0, 468, 22, s.panel);
  // Four portrait places (centres 61, 177, 292, 407 at row 424) and the bars beside them.
  const int centres[4] = {61, 177, 292, 407};
  // The bars' places (HudFrame.h: x 22, 137, 251 + 2, 366 + 2 and 102, 217, 331 + 1, 447).
  const int health[4] = {22, 137, 253, 368}, mana[4] = {102, 217, 332, 447};
  for (int i = 0; i < 4; ++i) {
    well(img, centres[i] - 33, 30, 66, 90, s);
    img.fill_rect(health[i] - 1, 50, 8, 53, s.panel_dark);
    img.fill_rect(mana[i] - 1, 50, 8, 53, s.panel_dark);
  }
  // Book buttons from (491, 353) and the four bottom buttons at (476 + 42 k, 450).
  const int book_x[5] = {491, 527, 546, 570, 600};
  const int book_w[5] = {34, 18, 22, 28, 30};
  const Rgb book_colours[5] = {{150, 40, 40}, {60, 120, 60}, {60, 80, 150}, {150, 120, 40}, {110, 60, 130}};
  for (int k = 0; k < 5; ++k) {
    const int y = k == 4 ? 9 : 1;
    img.bevel(book_x[k], y, book_w[k], k == 4 ? 22 : 30, book_colours[k], mix(book_colours[k], {255, 255, 255}, 1, 2),
          mix(book_colours[k], {0, 0, 0}, 1, 2));
  }
  const char* names[4] = {"CAST", "REST", "INFO", "MENU"};
  for (int k = 0; k < 4; ++k) {
    img.bevel(476 + 42 * k, 98, 40, 28, s.metal, s.metal_light, s.metal_dark);
    label(img, 476 + 42 * k, 98, 40, 28, names[k], s.ink, s.metal_dark);
  }
  return img;
}

Image status_band(const Skin& s) {
  Image img(468, 22, s.panel);
  img.fill_rect(0, 0, 468, 1, s.metal_dark);
  img.fill_rect(0, 21, 468, 1, s.metal_dark);
  img.fill_rect(4, 3, 460, 16, mix(s.panel, s.ink, 1, 8));
  return img;
}

// ---- the textures of a skin ----

void skin_textures(Art& art, const Skin& s, bool start_skin) {
  const char U = s.upper, L = s.lower;
  // Minimap frame, laid over the right border's top: a rim round the map and a rail beneath the
  // clock; everything else transparent.
  {
    Image img(172, 140, kKey);
    ring(img, 86, 100, 37, 33, s.metal_dark);
    ring(img, 86, 100, 36, 34, s.metal_light);
    img.fill_rect(13, 67, 153, 2, s.metal_light);
    img.fill_disc(86, 64, 4, s.accent);
    art.texture(with("ib-mb-", U), img);
  }
  {
    // The minimap's mask, drawn at (468, 0) over the map (488, 16)-(624, 132): the corners of the
    // map's rectangle in metal round a disc of radius 57 about the map's middle (556, 74), with a
    // light rim; everything else transparent.
    Image img(157, 133, kKey);
    for (int y = 16; y < 133; ++y)
      for (int x = 20; x < 157; ++x) {
        const int dx = x - 88, dy = y - 74, d = dx * dx + dy * dy;
        if (d > 59 * 59) img.set(x, y, s.metal_dark);
        else if (d > 57 * 57) img.set(x, y, s.metal_light);
      }
    art.texture(with("ib-autmask-", L), img);
  }
  {
    // The compass strip, seen through a 26-pixel window: the point faced shows in the middle of
    // the window at column 269 - yaw x 0.1171875 (60 columns a quarter turn), so from the left
    // east, south, west, north and east again, with a mark between each two.
    Image img(300, 12, s.panel_dark);
    const char* points = "ESWNE";
    for (int i = 0; i < 5; ++i) {
      const int x = 29 + 60 * i;
      img.text(x - 2, 2, std::string(1, points[i]), 1, s.accent);
      if (i < 4) img.fill_rect(x + 29, 4, 2, 4, s.ink);
    }
    art.texture(with("IB-COMP-", U), img);
  }
  const Rgb gems[3] = {{40, 200, 60}, {230, 210, 40}, {220, 40, 30}};
  const char* gem_names[3] = {"IB-InitG-", "IB-InitY-", "IB-InitR-"};
  for (int i = 0; i < 3; ++i) {
    Image img(16, 16, kKey);
    img.fill_disc(8, 8, 7, mix(gems[i], {0, 0, 0}, 1, 2));
    img.fill_disc(8, 8, 5, gems[i]);
    img.fill_disc(6, 6, 1, {255, 255, 255});
    art.texture(with(gem_names[i], L), img);
  }
  for (int side = 0; side < 2; ++side) {
    Image img(13, 22, kKey);
    for (int r = 0; r < 11; ++r) {
      const int len = 11 - std::abs(r - 5) * 2;
      img.fill_rect(side ? 1 : 12 - len, r * 2, len, 2, s.ink);
    }
    art.texture(with(side ? "IB-NPCRD-" : "IB-NPCLD-", U), img);
  }
  for (int out = 1; out >= 0; --out) {
    Image img(22, 12);
    pressed(img, 0, 0, 22, 12, s);
    plus_sign(img, 11, 6, s.accent, !out);
    art.texture(std::string(out ? "ib-autout-" : "ib-autin-") + (start_skin ? L : U), img);
  }
  {
    Image img(68, 68, kKey);
    ring(img, 34, 34, 33, 30, s.accent);
    art.texture(with("IB-selec-", U), img);
  }
  const char* bottom[4] = {"CAST", "REST", "INFO", "MENU"};
  for (int k = 0; k < 4; ++k) {
    Image img(40, 28);
    pressed(img, 0, 0, 40, 28, s);
    label(img, 1, 1, 40, 28, bottom[k], s.accent, s.metal_dark);
    art.texture(std::string("ib-m") + char('1' + k) + "d-" + L, img);
  }
  // The four character-buff marks the frame shows beside a portrait (rows 17 pixels apart): a
  // small plate with a gem of the buff's own colour.
  const Rgb buff_gems[4] = {{250, 200, 60}, {90, 220, 110}, {90, 160, 255}, {240, 80, 70}};
  for (int k = 0; k < 4; ++k) {
    Image img(14, 15);
    img.bevel(0, 0, 14, 15, s.metal, s.metal_light, s.metal_dark, 1);
    ring(img, 7, 7, 4, 0, buff_gems[k]);
    art.texture(std::string("isg-0") + char('1' + k) + "-" + L, img);
  }
  {
    Image img(169, 35);
    img.bevel(0, 0, 169, 35, s.metal, s.metal_light, s.metal_dark, 3);
    label(img, 0, 0, 169, 35, "CLOSE", s.ink, s.metal_dark);
    art.texture(with("ib-bcu-", L), img);
  }
  const std::string dash = start_skin ? "" : std::string("-") + L;
  {
    Image img(69, 79, kKey);
    for (int i = 0; i < 3; ++i) img.frame_rect(i, i, 69 - 2 * i, 79 - 2 * i, 1, i == 1 ? s.metal_light : s.metal);
    art.texture("evtnpc" + dash, img);
  }
  {
    Image img(14 * 32 + 8, 9 * 32 + 8, kKey);
    img.frame_rect(0, 0, img.width(), img.height(), 4, s.metal);
    for (int c = 1; c < 14; ++c) img.fill_rect(4 + c * 32, 4, 1, 9 * 32, mix(s.metal, s.panel_dark, 1, 2));
    for (int r = 1; r < 9; ++r) img.fill_rect(4, 4 + r * 32, 14 * 32, 1, mix(s.metal, s.panel_dark, 1, 2));
    art.texture("fr_inven" + dash, img);
  }
  // The framed box: corners with their round inner edge, edges, and the end cap.
  const std::string corner_names[4] = {"cornr_ll", "cornr_lr", "cornr_ul", "cornr_ur"};
  for (int k = 0; k < 4; ++k) {
    const bool right = k % 2 == 1, upper = k >= 2;
    Image img(32, 32, kKey);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Distance from the box's outer corner along both sides: a bar 10 wide on either side with
        // a knob where they meet.
        const int ox = right ? 31 - x : x, oy = upper ? y : 31 - y;
        const bool bar = ox < 10 || oy < 10;
        const bool knob = (ox - 9) * (ox - 9) + (oy - 9) * (oy - 9) < 64;
        if (bar || knob) {
          const bool rim = ox == 0 || oy == 0 || (!knob && (ox == 9 || oy == 9));
          img.set(x, y, rim ? s.metal_dark : ((ox + oy) % 7 == 0 ? s.metal_light : s.metal));
        }
      }
    img.fill_disc(right ? 22 : 9, upper ? 9 : 22, 3, s.accent);
    art.texture(corner_names[k] + dash, img);
  }
  for (int k = 0; k < 4; ++k) {
    const bool horizontal = k == 0 || k == 3;
    Image img(horizontal ? 512 : 10, horizontal ? 10 : 512);
    for (int i = 0; i < 10; ++i) {
      const Rgb c = i == 0 || i == 9 ? s.metal_dark : i == 2 ? s.metal_light : s.metal;
      if (horizontal) {
        img.fill_rect(0, i, 512, 1, c);
      } else {
        img.fill_rect(i, 0, 1, 512, c);
      }
    }
    const std::string names[4] = {"edge_btm", "edge_lf", "edge_rt", "edge_top"};
    art.texture(names[k] + dash, img);
  }
  {
    Image img(10, 32);
    img.bevel(0, 0, 10, 32, s.metal, s.metal_light, s.metal_dark);
    art.texture("endcap" + dash, img);
  }
}

// The parchment tile of the popups (one for every skin).
Image parchment() {
  Image img(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int grain = int(6 * std::sin(x * 0.37 + y * 0.11) + 4 * std::sin(y * 0.53 - x * 0.07));
      img.set(x, y, {uint8_t(214 + grain), uint8_t(196 + grain), uint8_t(156 + grain / 2)});
    }
  return img;
}

// The frames of an interface animation: a glowing eye (wizard eye) or a flame (torch light).
void animation_frames(Art& art, const std::string& name, bool eye, const Skin& s) {
  for (int f = 0; f < 6; ++f) {
    Image img(24, 24, kKey);
    const double phase = f * 3.14159265 / 3;
    if (eye) {
      img.fill_disc(12, 12, 10, s.metal_dark);
      img.fill_disc(12, 12, 8, {230, 230, 240});
      img.fill_disc(12 + int(std::lround(3 * std::cos(phase))), 12 + int(std::lround(2 * std::sin(phase))), 4, s.accent);
      img.fill_disc(12 + int(std::lround(3 * std::cos(phase))), 12 + int(std::lround(2 * std::sin(phase))), 2, {0, 0, 0});
    } else {
      img.fill_rect(10, 16, 4, 8, {110, 70, 30});
      const int flicker = int(std::lround(2 * std::sin(phase)));
      img.fill_disc(12 + flicker / 2, 11, 5, {240, 120, 20});
      img.fill_disc(12 + flicker / 2, 9 - flicker / 2, 3, {255, 220, 80});
    }
    art.texture(name + char('a' + f), img);
  }
}

// The event dialogs' right panel "evt02" (one per skin: "evt02-b", "evt02", "evt02-c"): a metal
// plate 163 x 480 with a dark well behind the transition icon and a paler one for the text.
void event_dialog_background(Art& art, const Skin& s, const std::string& dash) {
  Image img(163, 480);
  metal_fill(img, 0, 0, 163, 480, s);
  img.bevel(0, 0, 163, 480, s.metal, s.metal_light, s.metal_dark, 3);
  well(img, 38, 32, 87, 87, s);
  img.fill_rect(6, 130, 151, 300, s.panel);
  img.frame_rect(6, 130, 151, 300, 2, s.metal_dark);
  art.texture("evt02" + dash, img);
}

// The shops' goods backgrounds, 460 x 344 at the view's corner: the weapon shop's table
// ("WEPNTABL", goods lie on it), the armour shop's rack with a hanging rail at y 90 and a floor
// from y 118 ("ARMORY"), and the two shelves of the magic shop and the alchemist ("MAGSHELF",
// boards at y 144 and 298); and the bottom instruction bar of the house screens ("evtbar",
// 468 x 128 at (0, 352)).
void shop_backgrounds(Art& art) {
  const Skin& s = kSkins[1];
  const Rgb wall{70, 55, 45}, wood{130, 85, 45}, wood_dark{90, 55, 30}, cloth{40, 70, 50};
  {
    Image img(460, 344, wall);
    img.fill_rect(0, 250, 460, 94, wood_dark);
    img.fill_rect(12, 20, 436, 240, cloth);
    img.frame_rect(12, 20, 436, 240, 4, wood);
    art.texture("WEPNTABL", img);
  }
  {
    Image img(460, 344, wall);
    img.fill_rect(0, 84, 460, 6, wood);
    for (int i = 0; i < 4; ++i) img.fill_rect(84 + 105 * i, 84, 4, 14, s.metal_dark);
    img.fill_rect(0, 232, 460, 112, wood_dark);
    art.texture("ARMORY", img);
  }
  {
    Image img(460, 344, wall);
    for (int y : {144, 298}) {
      img.fill_rect(0, y, 460, 8, wood);
      img.fill_rect(0, y + 8, 460, 3, wood_dark);
    }
    art.texture("MAGSHELF", img);
  }
  {
    Image img(468, 128);
    metal_fill(img, 0, 0, 468, 128, s);
    img.bevel(0, 0, 468, 24, s.metal, s.metal_light, s.metal_dark, 2);
    art.texture("evtbar", img);
  }
}

// The transition icons, 63 x 73: five numbered gates, stairs up, a trap, the outside, a door and
// a secret door.
void transition_icons(Art& art) {
  const Skin& s = kSkins[1];
  const Rgb sky{110, 150, 210}, grass{60, 130, 50}, wood{130, 80, 40}, stone{120, 120, 125}, dark{20, 16, 12};
  for (int k = 1; k <= 5; ++k) {
    Image img(63, 73, stone);
    img.fill_rect(14, 14, 35, 59, dark);  // the gate's opening
    for (int i = 0; i < k; ++i) img.fill_disc(10 + i * 11, 6, 3, s.accent);
    art.texture(std::string("ticon0") + char('0' + k), img);
  }
  {
    Image img(63, 73, dark);
    for (int step = 0; step < 6; ++step) img.fill_rect(step * 10, 73 - (step + 1) * 12, 63 - step * 10, 12, stone);
    art.texture("istairup", img);
  }
  {
    Image img(63, 73, stone);
    for (int t = 8; t < 55; ++t) {
      img.fill_rect(t, 12 + t, 3, 3, {200, 30, 20});
      img.fill_rect(62 - t, 12 + t, 3, 3, {200, 30, 20});
    }
    art.texture("itrap", img);
  }
  {
    Image img(63, 73, sky);
    img.fill_rect(0, 44, 63, 29, grass);
    img.fill_disc(46, 16, 8, {250, 230, 120});
    art.texture("outside", img);
  }
  for (int secret = 0; secret < 2; ++secret) {
    Image img(63, 73, stone);
    img.fill_rect(12, 8, 39, 65, secret ? stone : wood);
    img.frame_rect(12, 8, 39, 65, 2, secret ? Rgb{90, 90, 95} : dark);
    img.fill_disc(44, 42, 3, secret ? Rgb{90, 90, 95} : s.accent);
    art.texture(secret ? "isecdoor" : "idoor", img);
  }
}

void shared_pictures(Art& art) {
  const Skin& s = kSkins[1];
  // The party's arrow on the maps, 7 x 7 about its middle (drawn at the party's point less 3):
  // "MAPDIR8" points east, "MAPDIR1" to "MAPDIR7" turn on counter-clockwise by an eighth each.
  // Bright in red too, since the automap draws it by its red channel alone.
  for (int d = 0; d < 8; ++d) {
    Image img(7, 7, kKey);
    const double angle = ((d + 1) % 8) * 3.14159265 / 4;
    const double dx = std::cos(angle), dy = -std::sin(angle);
    const Rgb shaft{255, 236, 120}, head{255, 255, 255};
    for (int t = -3; t <= 3; ++t) img.set(3 + int(std::lround(dx * t)), 3 + int(std::lround(dy * t)), shaft);
    for (int t = 1; t <= 2; ++t)
      for (int side : {-1, 1})
        img.set(3 + int(std::lround(dx * (3 - t) - side * dy * t)), 3 + int(std::lround(dy * (3 - t) + side * dx * t)), head);
    img.set(3 + int(std::lround(dx * 3)), 3 + int(std::lround(dy * 3)), head);
    art.texture("MAPDIR" + std::to_string(d + 1), img);
  }
  // Character bars, 5 x 49.
  const std::pair<const char*, Rgb> bars[4] = {
      {"ib-statB", {50, 90, 230}}, {"ib-statG", {40, 190, 60}}, {"ib-statY", {230, 200, 40}}, {"ib-statR", {210, 40, 30}}};
  for (const auto& [name, c] : bars) {
    Image img(5, 49, c);
    img.fill_rect(1, 0, 1, 49, mix(c, {255, 255, 255}, 1, 2));
    img.fill_rect(4, 0, 1, 49, mix(c, {0, 0, 0}, 1, 2));
    art.texture(name, img);
  }
  // The monster health bar: background, two caps and three fills. The gauge is 25-200 pixels
  // wide, so the background and the fills are 200 wide and clipped to it; the caps (5 wide) sit
  // just outside its ends, the fill two rows below the background's top.
  {
    Image img(200, 8, {30, 30, 30});
    img.frame_rect(0, 0, 200, 8, 1, {90, 90, 90});
    art.texture("mhp_bg", img);
    Image cap(5, 8, {120, 120, 120});
    art.texture("mhp_capl", cap);
    art.texture("mhp_capr", cap);
    const std::pair<const char*, Rgb> fills[3] = {
        {"mhp_grn", {40, 190, 60}}, {"mhp_red", {210, 40, 30}}, {"mhp_yel", {230, 200, 40}}};
    for (const auto& [name, c] : fills) art.texture(name, Image(200, 4, c));
  }
  {
    Image leather(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const int grain = (x * 7 + y * 13) % 9 - 4;
        leather.set(x, y, {uint8_t(110 + grain), uint8_t(70 + grain), uint8_t(40 + grain)});
      }
    art.texture("LEATHER", leather);
    Image ground(64, 64, s.panel_dark);
    for (int i = 0; i < 64; i += 8) ground.fill_rect(0, i, 64, 1, s.panel);
    art.texture("ibground", ground);
  }
  // Dialog buttons 75 x 33: the plain and the pressed look.
  const std::pair<const char*, const char*> buttons[6] = {{"x_x_u", "X"},     {"BUTTESC2", "ESC"}, {"x_ok_u", "OK"},
                                                          {"BUTTYES2", "YES"}, {"BUTTMAKE", "MAKE"}, {"BUTTMAKE2", "MAKE"}};
  for (int i = 0; i < 6; ++i) {
    Image img(75, 33);
    if (i % 2 == 0 && i != 0) {
      img.bevel(0, 0, 75, 33, s.metal, s.metal_light, s.metal_dark, 3);
    } else {
      pressed(img, 0, 0, 75, 33, s);
    }
    label(img, 0, 0, 75, 33, buttons[i].second, s.ink, s.metal_dark);
    art.texture(buttons[i].first, img);
  }
  // Book markers: the book buttons lit, as painted on the bottom border.
  const int book_w[5] = {34, 18, 22, 28, 30};
  const Rgb book_colours[5] = {{150, 40, 40}, {60, 120, 60}, {60, 80, 150}, {150, 120, 40}, {110, 60, 130}};
  for (int k = 0; k < 5; ++k) {
    const int h = k == 4 ? 22 : 30;
    Image img(book_w[k], h);
    const Rgb lit = mix(book_colours[k], {255, 255, 200}, 1, 2);
    img.bevel(0, 0, book_w[k], h, lit, {255, 255, 255}, book_colours[k]);
    img.fill_disc(book_w[k] / 2, h / 2, 3, {255, 255, 255});
    art.texture(std::string("ib-td") + char('1' + k) + "-A", img);
  }
}

// The game menu: its background "options" (the 3D view's size, drawn at its corner) with the six
// plates painted on, and each plate lit in its own picture ("new1" ...), 214 x 40, shown pressed.
void game_menu_pictures(Art& art) {
  const Skin& s = kSkins[1];
  struct Plate {
    int x, y;
    const char* name;
    const char* text;
  };
  // Screen positions less the view's corner (8, 8).
  const Plate plates[6] = {{11, 147, "new1", "NEW GAME"},     {11, 201, "save1", "SAVE GAME"},
                           {11, 255, "load1", "LOAD GAME"},   {233, 147, "controls1", "OPTIONS"},
                           {233, 201, "quit1", "QUIT"},       {233, 255, "resume1", "RESUME"}};
  static constexpr int kW = 214, kH = 40;
  Image bg(460, 344);
  metal_fill(bg, 0, 0, 460, 344, s);
  bg.bevel(0, 0, 460, 344, s.metal, s.metal_light, s.metal_dark, 3);
  well(bg, 60, 30, 340, 90, s);
  const std::string title = "CORVANTH VII";
  bg.text_shadowed((460 - Image::text_width(title, 3)) / 2, 75 - Image::kGlyphHeight * 3 / 2, title, 3, s.accent,
                   {0, 0, 0});
  const auto big_label = [](Image& img, int x, int y, const char* text, Rgb ink, Rgb shadow) {
    const int scale = 2;
    img.text_shadowed(x + (kW - Image::text_width(text, scale)) / 2, y + (kH - Image::kGlyphHeight * scale) / 2, text,
                      scale, ink, shadow);
  };
  for (const Plate& p : plates) {
    bg.bevel(p.x, p.y, kW, kH, s.metal, s.metal_light, s.metal_dark, 3);
    big_label(bg, p.x, p.y, p.text, s.ink, s.metal_light);
    Image lit(kW, kH);
    pressed(lit, 0, 0, kW, kH, s);
    big_label(lit, 0, 0, p.text, s.accent, {0, 0, 0});
    art.texture(p.name, lit);
  }
  art.texture("options", bg);
}


// The load and save screens: the background "loadsave" (the 3D view's size, drawn at its corner)
// with the list's well, the picture's well and the arrows' plates; the titles "load_up" and
// "save_up"; the load, save and cancel buttons up and down; the arrows pressed.
void save_load_pictures(Art& art) {
  const Skin& s = kSkins[1];
  Image bg(460, 344);
  metal_fill(bg, 0, 0, 460, 344, s);
  bg.bevel(0, 0, 460, 344, s.metal, s.metal_light, s.metal_dark, 3);
  // Screen positions less the view's corner (8, 8).
  well(bg, 11, 188, 197, 152, s);    // the list: rows from (21, 198), 191 x 18 each
  well(bg, 264, 159, 158, 120, s);   // the picture at (276, 171), 150 x 112
  well(bg, 228, 126, 230, 26, s);    // the map's name above it
  const auto arrow = [](Image& img, int x, int y, bool up, Rgb c) {
    for (int r = 0; r < 6; ++r) img.fill_rect(x + 8 - r, y + (up ? 5 + r : 11 - r), 2 * r + 1, 1, c);
  };
  bg.bevel(207, 191, 17, 17, s.metal, s.metal_light, s.metal_dark);
  arrow(bg, 207, 191, true, s.ink);
  bg.bevel(207, 315, 17, 17, s.metal, s.metal_light, s.metal_dark);
  arrow(bg, 207, 315, false, s.ink);
  art.texture("loadsave", bg);
  for (const auto& [name, text] : {std::pair{"load_up", "LOAD GAME"}, std::pair{"save_up", "SAVE GAME"}}) {
    Image title(190, 40);
    title.bevel(0, 0, 190, 40, s.metal, s.metal_light, s.metal_dark, 3);
    title.text_shadowed((190 - Image::text_width(text, 2)) / 2, 20 - Image::kGlyphHeight, text, 2, s.accent, {0, 0, 0});
    art.texture(name, title);
  }
  struct Button {
    const char* up;
    const char* down;
    const char* text;
  };
  for (const Button& b : {Button{"LS_loadU", "LS_loadD", "LOAD"}, Button{"LS_saveU", "LS_saveD", "SAVE"},
                          Button{"x_u", "x_d", "CANCEL"}}) {
    Image up(105, 40), down(105, 40);
    up.bevel(0, 0, 105, 40, s.metal, s.metal_light, s.metal_dark, 3);
    label(up, 0, 0, 105, 40, b.text, s.ink, s.metal_dark);
    pressed(down, 0, 0, 105, 40, s);
    label(down, 0, 0, 105, 40, b.text, s.accent, {0, 0, 0});
    art.texture(b.up, up);
    art.texture(b.down, down);
  }
  for (const auto& [name, up] : {std::pair{"AR_UP_DN", true}, std::pair{"AR_DN_DN", false}}) {
    Image pic(17, 17);
    pressed(pic, 0, 0, 17, 17, s);
    arrow(pic, 0, 0, up, s.accent);
    art.texture(name, pic);
  }
}


// ---- the character screen and the paper doll ----

// The screen's tabs (pressed look), the doll's backgrounds, the view toggle, the award arrows and
// the glow pictures of a spell's mark on an item.
void character_screen_pictures(Art& art) {
  const Skin& s = kSkins[1];
  const char* tabs[5] = {"STATS", "SKILLS", "ITEMS", "AWARDS", "CLOSE"};
  for (int i = 0; i < 5; ++i) {
    Image img(86, 30);
    pressed(img, 0, 0, 86, 30, s);
    label(img, 0, 0, 86, 30, tabs[i], s.accent, s.metal_dark);
    art.texture(std::string("ib-cd") + char('1' + i) + "-d", img);
  }
  {
    Image img(30, 30, kKey);
    ring(img, 12, 12, 10, 7, s.metal_light);
    for (int t = 0; t < 10; ++t) img.fill_disc(19 + t, 19 + t, 2, s.metal);
    art.texture("MAGNIF-B", img);
  }
  {
    Image img(173, 345);
    img.vertical_gradient({70, 58, 44}, {34, 26, 20});
    img.frame_rect(0, 0, 173, 345, 2, s.metal_dark);
    art.texture("BACKDOLL", img);
    Image hand(167, 345);
    hand.vertical_gradient({52, 44, 64}, {24, 20, 30});
    for (int r = 0; r < 6; ++r) well(hand, 490 - 473 + (r % 3) * 47 - 4, 202 + (r / 3) * 48 - 4, 40, 40, s);
    well(hand, 493 - 473 - 4, 91 - 4, 52, 62, s);
    well(hand, 586 - 473 - 4, 88 - 4, 56, 68, s);
    art.texture("BACKHAND", hand);
  }
  // The save screen draws "AR_UP_DN" and "AR_DN_DN" (the pressed arrows); the others are here.
  for (const char* name : {"ar_up_up", "ar_dn_up"}) {
    Image img(16, 16, kKey);
    const bool up = name[3] == 'u', lit = name[6] == 'd';
    for (int row = 0; row < 8; ++row)
      img.fill_rect(8 - row, up ? 4 + row : 11 - row, 2 * row, 1, lit ? s.accent : s.metal_light);
    art.texture(name, img);
  }
  const std::pair<const char*, Rgb> glows[4] = {
      {"sp28a", {255, 120, 30}}, {"sp30a", {80, 160, 255}}, {"sp91a", {200, 80, 255}}, {"sptext01", {255, 240, 120}}};
  for (const auto& [name, c] : glows) {
    Image img(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) img.set(x, y, mix(c, {255, 255, 255}, (x + y) % 16, 24));
    art.texture(name, img);
  }
}

// The doll of a body type (0 male, 1 female; 2, 3 the dwarves): the body with its right arm and
// legs, the left arm down and up, the hands; drawn to the offsets of DollOffsets.h.
struct DollColours {
  Rgb skin, hair, cloth;
};

void doll_body(Art& art, const std::string& prefix, const std::string& bod, int b, const DollColours& c) {
  const int dy = b >= 2 ? 35 : 0, narrow = (b & 1) ? 4 : 0;
  const Rgb edge{30, 22, 18};
  Image body(159, 345, kKey);
  // Legs, torso, the right arm, neck and head.
  body.fill_rect(56 + narrow, 198 + dy, 22 - narrow, 120 - dy, edge);
  body.fill_rect(58 + narrow, 198 + dy, 18 - narrow, 118 - dy, c.cloth);
  body.fill_rect(82, 198 + dy, 22 - narrow, 120 - dy, edge);
  body.fill_rect(84, 198 + dy, 18 - narrow, 118 - dy, c.cloth);
  body.fill_rect(48 + narrow, 100 + dy, 64 - 2 * narrow, 100, edge);
  body.fill_rect(50 + narrow, 102 + dy, 60 - 2 * narrow, 96, mix(c.cloth, {255, 255, 255}, 1, 4));
  body.fill_rect(30, 104 + dy, 20, 44, edge);
  body.fill_rect(32, 106 + dy, 16, 40, c.skin);
  body.fill_rect(72, 78 + dy, 16, 26, c.skin);
  body.fill_disc(80, 60 + dy, 22, edge);
  body.fill_disc(80, 60 + dy, 20, c.skin);
  body.fill_rect(60, 38 + dy, 40, 10 + ((b & 1) ? 24 : 0), c.hair);
  body.fill_disc(73, 60 + dy, 3, edge);
  body.fill_disc(87, 60 + dy, 3, edge);
  art.texture(prefix + bod, body);
  Image arm_down(20, 80, edge);
  arm_down.fill_rect(2, 2, 16, 76, c.skin);
  art.texture(prefix + "lad", arm_down);
  Image arm_up(80, 20, edge);
  arm_up.fill_rect(2, 2, 76, 16, c.skin);
  art.texture(prefix + "lau", arm_up);
  for (const char* hand : {"rh", "lh", "lhu"}) {
    Image img(16, 16, kKey);
    img.fill_disc(8, 8, 7, edge);
    img.fill_disc(8, 8, 6, c.skin);
    art.texture(prefix + hand, img);
  }
}

// The doll pictures of the demo items that have them, per body type v = 1-4, sized to the offsets.
void doll_item_pictures(Art& art) {
  const Rgb edge{20, 20, 24};
  for (int v = 1; v <= 4; ++v) {
    const int b = v - 1, narrow = (b & 1) ? 4 : 0;
    const std::string sv = std::to_string(v);
    // Armour 71: the torso, the sleeve down (a1) and up (a2).
    Image mail(72 - 2 * narrow, 100, edge);
    for (int y = 2; y < 98; ++y)
      for (int x = 2; x < mail.width() - 2; ++x) mail.set(x, y, (x + y) % 4 ? Rgb{170, 175, 190} : Rgb{110, 115, 130});
    art.texture("item071v" + sv, mail);
    Image sleeve(22, 62, edge);
    sleeve.fill_rect(2, 2, 18, 58, {150, 155, 170});
    art.texture("item071v" + sv + "a1", sleeve);
    Image sleeve_up(62, 22, edge);
    sleeve_up.fill_rect(2, 2, 58, 18, {150, 155, 170});
    art.texture("item071v" + sv + "a2", sleeve_up);
    // Jacket 66, the premade knight's: leather torso with a laced front and its sleeve down (a1);
    // it has no raised sleeve, so the two-handed pose shows the sleeve down.
    Image jacket(72 - 2 * narrow, 100, edge);
    jacket.fill_rect(2, 2, jacket.width() - 4, 96, {120, 80, 45});
    for (int y = 10; y < 90; y += 10) jacket.fill_rect(jacket.width() / 2 - 4, y, 8, 2, {70, 45, 25});
    jacket.fill_rect(jacket.width() / 2 - 1, 4, 2, 92, {70, 45, 25});
    art.texture("item066v" + sv, jacket);
    Image jacket_sleeve(22, 62, edge);
    jacket_sleeve.fill_rect(2, 2, 18, 58, {110, 72, 40});
    art.texture("item066v" + sv + "a1", jacket_sleeve);
    // Boots 116: two boots under the legs.
    Image boots(100, 36, kKey);
    boots.fill_rect(42 + narrow, 0, 24 - narrow, 36, edge);
    boots.fill_rect(44 + narrow, 2, 20 - narrow, 32, {90, 55, 30});
    boots.fill_rect(68, 0, 24 - narrow, 36, edge);
    boots.fill_rect(70, 2, 20 - narrow, 32, {90, 55, 30});
    art.texture("item116v" + sv, boots);
    // Belt 101 (the dwarves wear the other bodies' belt art).
    if (v <= 2) {
      Image belt(60 - 2 * narrow, 12, edge);
      belt.fill_rect(1, 2, belt.width() - 2, 8, {120, 80, 40});
      belt.fill_rect(belt.width() / 2 - 5, 1, 10, 10, {230, 190, 60});
      art.texture("item101v" + sv, belt);
    }
    // Cloak 106 behind the body, with its collar.
    Image cloak(130, 170, kKey);
    cloak.fill_rect(0, 0, 130, 170, edge);
    cloak.fill_rect(2, 2, 126, 166, {50, 60, 150});
    art.texture("item106v" + sv, cloak);
    Image collar(56, 12, edge);
    collar.fill_rect(2, 2, 52, 8, {70, 80, 180});
    art.texture("item106v" + sv + "a1", collar);
  }
  // Helm 90 by sex (v 1, 2), and the dwarves' helm 92.
  for (int v = 1; v <= 2; ++v) {
    Image helm(32, 20, kKey);
    helm.fill_rect(0, 6, 32, 14, edge);
    helm.fill_rect(2, 8, 28, 10, {180, 185, 200});
    helm.fill_rect(13, 0, 6, 8, {200, 40, 40});
    art.texture("item090v" + std::to_string(v), helm);
  }
  Image dwarf_helm(32, 20, kKey);
  dwarf_helm.fill_rect(0, 4, 32, 16, {150, 150, 160});
  art.texture("item092v3", dwarf_helm);
  // The blaster's doll picture.
  Image blaster(60, 20, edge);
  blaster.fill_rect(2, 2, 56, 16, {90, 90, 110});
  art.texture("item64v1", blaster);
}

void doll_pictures(Art& art) {
  const Rgb skins[5] = {{230, 190, 160}, {200, 150, 110}, {160, 110, 80}, {240, 210, 180}, {120, 160, 90}};
  const Rgb hairs[5] = {{60, 40, 20}, {200, 170, 80}, {30, 30, 30}, {150, 60, 30}, {120, 120, 120}};
  const Rgb cloths[4] = {{90, 70, 50}, {70, 90, 60}, {80, 60, 90}, {100, 80, 40}};
  for (int face = 0; face < 25; ++face) {
    const bool female = doll::female_voice(face);
    const int b = doll::body_type_of(face, female);
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "pc%02d", face + 1);
    doll_body(art, prefix, "bod", b, {skins[face % 5], hairs[(face / 5) % 5], cloths[face % 4]});
    Image sandals(100, 24, kKey);
    sandals.fill_rect(44, 12, 20, 10, {150, 110, 60});
    sandals.fill_rect(70, 12, 20, 10, {150, 110, 60});
    art.texture(std::string("item281") + prefix, sandals);
  }
  for (const char* beard : {"pc13brd", "pc14brd"}) {
    Image img(44, 26, kKey);
    img.fill_disc(22, 8, 12, {110, 70, 30});
    img.fill_rect(10, 8, 24, 16, {110, 70, 30});
    art.texture(beard, img);
  }
  // The full-body suit of each body type.
  for (int v = 1; v <= 4; ++v)
    doll_body(art, "pc23v" + std::to_string(v), "Bod", v - 1, {{40, 60, 90}, {20, 30, 50}, {40, 70, 120}});
  doll_item_pictures(art);
}

}  // namespace

std::vector<NamedEntry> make_interface_art() {
  Art art;
  // Skins in the game's numbering: 0, 1 (the start-up skin) and 2.
  for (int skin = 0; skin < 3; ++skin) {
    const Skin& s = kSkins[skin];
    const bool start_skin = skin == 1;
    art.pcx(std::string("ib-t-") + s.upper + ".pcx", top_border(s));
    art.pcx(std::string("ib-l-") + s.upper + ".pcx", left_border(s));
    art.pcx(std::string("ib-r-") + s.upper + ".pcx", right_border(s));
    art.pcx(std::string("ib-b-") + s.upper + ".pcx", bottom_border(s));
    art.pcx(std::string("IB-Foot-") + s.lower + ".pcx", status_band(s));
    skin_textures(art, s, start_skin);
    animation_frames(art, std::string("wizeye") + s.upper, true, s);
    animation_frames(art, std::string("torch") + s.upper, false, s);
  }
  art.texture("parchment", parchment());
  for (int skin = 0; skin < 3; ++skin)
    event_dialog_background(art, kSkins[skin], skin == 1 ? "" : std::string("-") + kSkins[skin].lower);
  transition_icons(art);
  shop_backgrounds(art);
  shared_pictures(art);
  game_menu_pictures(art);
  save_load_pictures(art);
  character_screen_pictures(art);
  doll_pictures(art);
  return std::move(art.entries);
}

}  // namespace datagen
