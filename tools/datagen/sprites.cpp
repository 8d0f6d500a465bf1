/*
 * Draws the demo sprites and the loading screen's art in code and packs pictures into archive
 * entries. Each picture is painted on an RGB image whose untouched pixels keep the key colour,
 * then sprite_from_image or texture_from_image turns it into palette indices with 0 for the key.
 * make_demo_sprites returns its pictures named but not yet encoded, while make_loading_art returns
 * finished texture entries. make_sprite_entry does the encoding for sprites: it takes the row
 * spans from sprite_rows, appends the spans' pixels in the same order and writes header, row
 * records and data. Within a picture later shapes cover earlier ones, so the order of the drawing
 * calls matters.
 */
#include "datagen/sprites.h"

#include "datagen/monsters.h"
#include "interface/MonsterPopupLift.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace datagen {

namespace {

// Matched exactly, so a visible part must not be painted in this colour: it would turn into a
// hole. Painting with it on purpose erases, as the moon and the rounded corners do.
constexpr Rgb kKey{255, 0, 255};  // the transparent colour of the drawings

bool same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Multiplies before dividing, so the integer fraction keeps its precision: 200 at 3/4 gives 150.
// The clamp keeps ratios above 1 from wrapping round in the 8-bit channel.
Rgb scaled(Rgb c, int num, int den) {
  auto f = [&](int v) { return uint8_t(std::clamp(v * num / den, 0, 255)); };
  return {f(c.r), f(c.g), f(c.b)};
}

// An ellipse filled into the picture (clipped).
void fill_ellipse(Image& img, int cx, int cy, int rx, int ry, Rgb c) {
  // With one radius zero, both sides of the test below would be 0 along the other axis and a line
  // one pixel wide would be drawn.
  if (rx <= 0 || ry <= 0) return;
  // The ellipse equation is multiplied out by both squared radii, which avoids division; the
  // 64-bit factors keep those products from overflowing. Points exactly on the edge count as
  // inside.
  for (int y = -ry; y <= ry; ++y)
    for (int x = -rx; x <= rx; ++x)
      if (int64_t(x) * x * ry * ry + int64_t(y) * y * rx * rx <= int64_t(rx) * rx * ry * ry) img.set(cx + x, cy + y, c);
}

// A ring between two radii.
void fill_ring(Image& img, int cx, int cy, int inner, int outer, Rgb c) {
  for (int y = -outer; y <= outer; ++y)
    for (int x = -outer; x <= outer; ++x) {
      // Compares squared distances, with both radii inclusive. Two rings that share a radius
      // therefore overlap on pixels exactly at it, and the one drawn later wins there. An inner
      // radius of 0 fills the whole disc.
      const int d = x * x + y * y;
      if (d <= outer * outer && d >= inner * inner) img.set(cx + x, cy + y, c);
    }
}

// ---- the demo pictures ----

Sprite8 sun() {
  Image img(64, 64, kKey);
  img.fill_disc(32, 32, 30, {255, 170, 40});
  img.fill_disc(32, 32, 24, {255, 220, 80});
  img.fill_disc(30, 30, 14, {255, 250, 190});
  return sprite_from_image(img, kKey, 1);
}

// A moon of the given phase: 0 a quarter, 1 half, 2 three quarters, 3 full.
Sprite8 moon(int phase) {
  Image img(48, 48, kKey);
  img.fill_disc(24, 24, 21, {200, 205, 225});
  img.fill_disc(17, 18, 5, {160, 165, 190});
  img.fill_disc(29, 31, 4, {170, 175, 200});
  // The shadow has the face's radius, so only the shift decides what stays visible. At phase 0 its
  // centre is x = 10 and it reaches to about 31, leaving a sliver on the right; at phase 2 the
  // centre is -10 and it reaches only to about 11. It comes after the spots so that it erases them
  // too. The full moon skips the block, and the table has no entry for it.
  if (phase < 3) {
    // The shadowed part: a key disc moved across the face.
    const int offset[] = {-14, -24, -34};
    img.fill_disc(24 + offset[phase], 24, 21, kKey);
  }
  return sprite_from_image(img, kKey, 1);
}

// The colours of a figure: a goblin, a townsperson.
struct Look {
  // The colours serve several parts: dark also paints legs, mouth and hair, and belt also paints
  // the feet, the club and the pack.
  Rgb skin, dark, cloth, belt, eye;
};
constexpr Look kGoblinLook{{90, 150, 60}, {50, 90, 35}, {130, 80, 40}, {70, 40, 20}, {250, 230, 60}};
constexpr Look kTownLook{{225, 180, 140}, {90, 60, 40}, {60, 90, 170}, {40, 40, 60}, {40, 30, 20}};

enum class Pose { stand, walk, attack, hit, dying, dead };

// A figure seen from view direction `view` (0 front, 2 its right side, 4 back): standing (frame 0,
// 1: breathing), walking (step 0..3), attacking (0 arms raised, 1 struck forward), flinching,
// dying (0..2, sinking) or dead (lying).
Image figure(int view, int frame, Pose pose, const Look& look) {
  // Painted from back to front: legs, body, arms, pack, head, face. The hit, dying and dead poses
  // have no drawing of their own; they rework the finished standing picture at the end.
  Image img(48, 80, kKey);
  const Rgb skin = look.skin, dark = look.dark, cloth = look.cloth, belt = look.belt, eye = look.eye;
  const bool walking = pose == Pose::walk;
  // Gives 6, -6, -6, 6 for frames 0 to 3, and 0 for every pose but walking, so the same limb code
  // serves them all.
  const int swing = walking ? (frame % 2 == 0 ? 6 : -6) * (frame < 2 ? 1 : -1) : 0;
  // Frame 1 raises the top of the body by one pixel and, except in the side view, widens it by
  // two; the lower edge stays at row 58 because the height grows with the lift.
  const int breathe = pose == Pose::stand && frame == 1 ? 1 : 0;
  // Legs.
  if (view == 2) {
    img.fill_rect(20 + swing / 2, 56, 7, 22, dark);
    img.fill_rect(22 - swing / 2, 56, 7, 22, skin);
    img.fill_rect(20 + swing / 2, 76, 12, 4, belt);
  } else {
    img.fill_rect(15, 56 + (swing > 0 ? 2 : 0), 7, 22 - (swing > 0 ? 2 : 0), dark);
    img.fill_rect(26, 56 + (swing < 0 ? 2 : 0), 7, 22 - (swing < 0 ? 2 : 0), dark);
    img.fill_rect(13, 76, 10, 4, belt);
    img.fill_rect(25, 76, 10, 4, belt);
  }
  // Body and arms.
  const int body_w = view == 2 ? 16 : 24 + breathe * 2;
  img.fill_rect(24 - body_w / 2, 30 - breathe, body_w, 28 + breathe, cloth);
  img.fill_rect(24 - body_w / 2, 50, body_w, 4, belt);
  if (pose == Pose::attack && frame == 0) {
    // Both arms raised over the head with a club.
    img.fill_rect(24 - body_w / 2 - 4, 6, 6, 28, skin);
    img.fill_rect(24 + body_w / 2 - 2, 6, 6, 28, skin);
    img.fill_rect(18, 0, 12, 8, belt);
  } else if (pose == Pose::attack) {
    // Struck forward: arms wide and low, the club at the side.
    img.fill_rect(24 - body_w / 2 - 10, 38, 10, 6, skin);
    img.fill_rect(24 + body_w / 2, 38, 10, 6, skin);
    img.fill_rect(40, 30, 6, 20, belt);
  } else if (view == 2) {
    // The side view shows a single arm, moved against the dark leg: with swing 6 the leg goes 3
    // pixels right and the arm 3 left.
    img.fill_rect(22 - swing / 2, 32, 6, 22, skin);
  } else {
    img.fill_rect(24 - body_w / 2 - 6, 32 + swing / 3, 6, 20, skin);
    img.fill_rect(24 + body_w / 2, 32 - swing / 3, 6, 20, skin);
  }
  // Drawn after body and arms so that it lies over them, and before the head.
  if (view == 4 || view == 3) img.fill_rect(16, 34, 16, 14, belt);  // a pack on its back
  // Head with ears; the face turns with the view.
  img.fill_disc(24, 18, 12, skin);
  img.fill_rect(8, 14, 6, 4, skin);
  img.fill_rect(34, 14, 6, 4, skin);
  switch (view) {
    case 0:
      img.fill_rect(18, 15, 3, 3, eye);
      img.fill_rect(27, 15, 3, 3, eye);
      img.fill_rect(20, 23, 8, 2, dark);
      break;
    case 1:
      img.fill_rect(23, 15, 3, 3, eye);
      img.fill_rect(31, 15, 3, 3, eye);
      img.fill_rect(26, 23, 7, 2, dark);
      break;
    case 2:
      img.fill_rect(31, 15, 3, 3, eye);
      img.fill_rect(34, 19, 4, 3, skin);  // nose
      break;
    case 3: img.fill_rect(10, 12, 6, 3, dark); break;
    default: img.fill_rect(18, 10, 12, 4, dark); break;  // hair
  }
  if (pose == Pose::hit) {
    // Flinching: a red flash over the figure.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const Rgb c = img.at(x, y);
        // The background has to be skipped, or the tint would change it from the key colour and
        // make the whole rectangle opaque. The goblin's skin (90, 150, 60) becomes (200, 75, 30).
        if (!same(c, kKey)) img.set(x, y, {uint8_t(std::min(255, c.r + 110)), uint8_t(c.g / 2), uint8_t(c.b / 2)});
      }
  }
  if (pose == Pose::dying || pose == Pose::dead) {
    // Sinking to the ground: the figure squashed towards its feet, then lying on its side.
    const int keep = pose == Pose::dead ? 0 : 3 - frame;  // quarters of its height left
    // The lying figure needs a canvas 80 wide, because the figure's height becomes its width.
    Image out(pose == Pose::dead ? 80 : 48, 80, kKey);
    if (pose == Pose::dead) {
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 48; ++x) {
          const Rgb c = img.at(x, y);
          // Source rows become columns, with the head at the right end and the feet at the left.
          // The 48 source columns are halved into rows 48 to 71; where two share a pixel, the
          // later one that isn't background wins.
          if (!same(c, kKey)) out.set(79 - y, 80 - 48 + x / 2 + 16, c);
        }
    } else {
      // Heights are 68, 48 and 28 for the three frames. Each output row picks one source row by y
      // * 80 / h, and the result is aligned to the bottom row so the figure sinks instead of
      // shrinking towards its middle.
      const int h = 80 * keep / 4 + 8;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 48; ++x) {
          const Rgb c = img.at(x, y * 80 / h);
          if (!same(c, kKey)) out.set(x, 80 - h + y, c);
        }
    }
    return out;
  }
  return img;
}

// Figures of both looks use palette 2; make_demo_sprites passes the same number when it calls
// figure directly.
Sprite8 goblin(int view, int frame, bool walking) {
  return sprite_from_image(figure(view, frame, walking ? Pose::walk : Pose::stand, kGoblinLook), kKey, 2);
}

Sprite8 torch(int frame) {
  Image img(24, 64, kKey);
  img.fill_rect(9, 28, 6, 36, {110, 70, 35});
  img.fill_rect(7, 26, 10, 5, {80, 80, 85});
  // Changes the flame's height: the outer radius is 13, 15, 12, 14 over the four frames. The
  // sideways shift f / 2 truncates towards zero, so only frame 1 moves the flame, by one pixel.
  const int flicker[] = {0, 2, -1, 1};
  const int f = flicker[frame % 4];
  fill_ellipse(img, 12 + f / 2, 15, 8, 13 + f, {230, 90, 20});
  fill_ellipse(img, 12 + f / 2, 18, 5, 8 + f / 2, {255, 180, 40});
  fill_ellipse(img, 12, 21, 2, 4, {255, 245, 170});
  return sprite_from_image(img, kKey, 3);
}

Sprite8 tree() {
  Image img(96, 128, kKey);
  img.fill_rect(42, 70, 12, 58, {100, 65, 35});
  img.fill_rect(36, 120, 24, 8, {80, 50, 25});
  const struct {
    int x, y, r;
  } crowns[] = {{48, 34, 30}, {28, 54, 22}, {68, 54, 22}, {48, 60, 24}, {36, 24, 16}, {62, 26, 16}};
  // All crowns are filled before any highlight, so that a neighbouring crown can't cover a
  // highlight already painted.
  for (const auto& c : crowns) img.fill_disc(c.x, c.y, c.r, {40, 110, 45});
  for (const auto& c : crowns) img.fill_disc(c.x - c.r / 4, c.y - c.r / 4, c.r / 2, {70, 150, 60});
  return sprite_from_image(img, kKey, 4);
}

// A wooden vessel or box standing on the ground: staves (or planks) and dark hoops.
Sprite8 vessel(int w, int h, Rgb wood, bool box) {
  Image img(w, h, kKey);
  if (box) {
    img.fill_rect(0, 0, w, h, wood);
    img.frame_rect(0, 0, w, h, 2, {60, 40, 20});
    // The step needs h to be at least 4, since a step of 0 would never end. A height of 44 puts
    // the plank lines at rows 11, 22 and 33.
    for (int y = h / 4; y < h; y += h / 4) img.fill_rect(0, y, w, 2, {60, 40, 20});
  } else {
    for (int y = 0; y < h; ++y) {
      // Runs from -1 at the top to nearly 1 at the bottom, so the parabola below bulges the side:
      // 85 percent of the half width at the ends, all of it in the middle. A 40 wide barrel goes
      // from about 17 to 20 each side.
      const double t = (y - h / 2.0) / (h / 2.0);
      const int half = int((w / 2) * (0.85 + 0.15 * (1 - t * t)));
      img.fill_rect(w / 2 - half, y, 2 * half, 1, wood);
    }
    for (int y : {h / 6, h / 2, h - h / 6}) img.fill_rect(1, y - 1, w - 2, 3, {50, 50, 55});
  }
  return sprite_from_image(img, kKey, 3);
}

// A small sack: how an item lies in the world.
Sprite8 item_on_ground() {
  Image img(24, 20, kKey);
  fill_ellipse(img, 12, 12, 10, 8, {170, 140, 90});
  img.fill_rect(9, 2, 6, 4, {120, 95, 60});
  return sprite_from_image(img, kKey, 4);
}

// The spell burst: rings growing with the frame; the views tint it.
Sprite8 burst(int frame, int view) {
  Image img(64, 64, kKey);
  // Radii 10, 19 and 28 for frames 0 to 2, which stay inside the 64 pixel picture; a frame 3 would
  // reach 37 and leave it.
  const int r = 10 + frame * 9;
  const Rgb outer = view == 0 ? Rgb{90, 160, 255} : view == 2 ? Rgb{120, 140, 255} : Rgb{160, 120, 255};
  fill_ring(img, 32, 32, std::max(0, r - 6), r, outer);
  // The lower bound of 0 matters at frame 0, where r - 12 is -2: fill_ring squares the radius, so
  // a negative one would cut a hole of radius 2.
  fill_ring(img, 32, 32, std::max(0, r - 12), std::max(0, r - 6), {200, 230, 255});
  img.fill_disc(32, 32, std::max(2, 8 - frame * 3), {255, 255, 255});
  return sprite_from_image(img, kKey, 5);
}

// A missile: a bright core in a glow.
Sprite8 missile() {
  Image img(16, 16, kKey);
  img.fill_disc(8, 8, 7, {255, 170, 90});
  img.fill_disc(8, 8, 4, {255, 240, 200});
  return sprite_from_image(img, kKey, 5);
}

// Water thrown up: a wide crown of drops over a ripple.
Sprite8 splash() {
  Image img(40, 32, kKey);
  fill_ellipse(img, 20, 26, 18, 5, {60, 110, 200});
  // Odd drops start 6 rows lower and are 6 shorter, so all five end at row 24, inside the ripple.
  for (int i = 0; i < 5; ++i) img.fill_rect(6 + i * 7, 6 + (i % 2) * 6, 3, 18 - (i % 2) * 6, {150, 200, 255});
  return sprite_from_image(img, kKey, 5);
}

Sprite8 star_spell() {
  Image img(64, 64, kKey);
  for (int i = 0; i < 28; ++i) {
    // The width runs 1, 1, 3, 3, 5 and so on, always odd, which keeps each row centred on column
    // 32. The two triangles grow from tips at rows 4 and 60 and stop at rows 31 and 33; the disc
    // drawn next covers the middle of the row between.
    img.fill_rect(32 - i / 2, 32 - 28 + i, i + 1 - i % 2, 1, {255, 120, 60});
    img.fill_rect(32 - i / 2, 32 + 28 - i, i + 1 - i % 2, 1, {255, 120, 60});
  }
  img.fill_disc(32, 32, 12, {255, 200, 90});
  img.fill_disc(32, 32, 6, {255, 250, 220});
  return sprite_from_image(img, kKey, 6);
}

Sprite8 pending_sprite() {
  Image img(32, 32, kKey);
  img.fill_rect(2, 2, 28, 28, {90, 60, 140});
  img.frame_rect(2, 2, 28, 28, 2, {230, 220, 250});
  img.text(6, 6, "?", 4, {250, 250, 120});
  return sprite_from_image(img, kKey, 1);
}

// ---- textures for the loading screen ----

Texture8 loading_bar() {
  Image img(300, 12, kKey);
  for (int x = 0; x < 300; ++x) {
    // Divided by 299, not 300, so that the last column gets the full end colour.
    const Rgb c = mix({170, 30, 20}, {250, 200, 60}, x, 299);
    img.fill_rect(x, 0, 1, 12, c);
    img.set(x, 1, mix(c, {255, 255, 255}, 1, 2));
    img.set(x, 2, mix(c, {255, 255, 255}, 1, 4));
    img.set(x, 10, scaled(c, 3, 4));
    img.set(x, 11, scaled(c, 1, 2));
  }
  // Rounded ends: the corners are transparent.
  for (int x : {0, 299}) {
    img.set(x, 0, kKey);
    img.set(x, 11, kKey);
  }
  return texture_from_image(img, kKey);
}

struct PanelStyle {
  Rgb face, edge_light, edge_dark, ink;
};

Texture8 loading_panel(const PanelStyle& s) {
  Image img(240, 84, s.face);
  // The divisor 160 is nearly twice the height, so the shading stops at 83/160, about halfway to
  // the dark edge colour.
  for (int y = 0; y < 84; ++y) img.fill_rect(0, y, 240, 1, mix(s.face, s.edge_dark, y, 160));
  img.frame_rect(0, 0, 240, 84, 2, s.edge_dark);
  img.fill_rect(2, 2, 236, 1, s.edge_light);
  img.fill_rect(2, 2, 1, 80, s.edge_light);
  img.text_shadowed(94, 12, "LOADING", 2, s.ink, s.edge_dark);
  // The bar's groove (the bar fills 113 x 16 at (94, 42)).
  img.fill_rect(92, 40, 117, 20, s.edge_dark);
  // Inset by 2 pixels on each side, which leaves a dark rim round the groove.
  img.fill_rect(94, 42, 113, 16, {12, 10, 8});
  // The hourglass's place.
  img.frame_rect(16, 20, 44, 44, 2, s.edge_dark);
  img.fill_rect(18, 22, 40, 40, mix(s.face, {0, 0, 0}, 1, 3));
  // Rounded corners.
  for (int x : {0, 239})
    for (int y : {0, 83}) img.set(x, y, kKey);
  return texture_from_image(img, kKey);
}

}  // namespace

// A span runs from the first to the last visible pixel and includes any transparent ones between
// them. If row 0 spans columns 3 to 7, it has offset 0 and the next row offset 5; an empty row
// gets the current offset and doesn't advance it.
std::vector<SpriteRow> sprite_rows(const Sprite8& sprite) {
  std::vector<SpriteRow> rows(size_t(sprite.height));
  uint32_t offset = 0;
  for (int y = 0; y < sprite.height; ++y) {
    SpriteRow& r = rows[size_t(y)];
    const uint8_t* line = sprite.pixels.data() + size_t(y) * size_t(sprite.width);
    for (int x = 0; x < sprite.width; ++x)
      if (line[x]) {
        if (r.first_x < 0) r.first_x = x;
        r.last_x = x;
      }
    r.offset = offset;
    if (r.first_x >= 0) offset += uint32_t(r.last_x - r.first_x + 1);
  }
  return rows;
}

Bytes make_sprite_entry(const std::string& name, const Sprite8& sprite, Packing packing) {
  // The sizes are written as signed 16-bit values, hence the limit of 32767. The pixel count is
  // checked because the spans are later copied through raw pointers without bounds checks.
  if (sprite.width < 0 || sprite.height < 0 || sprite.width > 32767 || sprite.height > 32767 ||
      sprite.pixels.size() != size_t(sprite.width) * size_t(sprite.height))
    throw std::invalid_argument("make_sprite_entry: bad sprite size");
  const std::vector<SpriteRow> rows = sprite_rows(sprite);
  Bytes data;
  // Must skip the same rows and copy the same lengths as sprite_rows counted, or the stored
  // offsets would point at the wrong pixels.
  for (int y = 0; y < sprite.height; ++y) {
    const SpriteRow& r = rows[size_t(y)];
    if (r.first_x < 0) continue;
    const uint8_t* line = sprite.pixels.data() + size_t(y) * size_t(sprite.width);
    data.insert(data.end(), line + r.first_x, line + r.last_x + 1);
  }
  Bytes stored = data;
  uint32_t unpacked = 0;
  // Compressed data are kept only when strictly smaller. Otherwise unpacked stays 0, which marks
  // the data as raw in the header. Row offsets refer to the unpacked pixels either way.
  if (packing == Packing::zlib && !data.empty()) {
    Bytes packed = zlib_compress(data);
    if (packed.size() < data.size()) {
      stored = std::move(packed);
      unpacked = uint32_t(data.size());
    }
  }
  ByteWriter w;
  w.text(name, 12);
  // Counts the pixel data as stored, compressed or raw, without the header or the 8-byte row
  // records.
  w.u32(uint32_t(stored.size()));
  w.s16(sprite.width);
  w.s16(sprite.height);
  w.s16(sprite.palette_id);
  w.s16(0);  // two values the game does not use
  w.s16(0);
  w.u16(0);  // flags
  w.u32(unpacked);
  for (const SpriteRow& r : rows) {
    w.s16(r.first_x);
    w.s16(r.last_x);
    w.u32(r.offset);
  }
  w.bytes(stored);
  return w.take();
}

Sprite8 sprite_from_image(const Image& picture, Rgb key, int palette_id) {
  Sprite8 s;
  s.width = picture.width();
  s.height = picture.height();
  s.palette_id = palette_id;
  s.pixels.resize(size_t(s.width) * size_t(s.height));
  const Palette palette = make_palette(palette_id);
  // Remembers the index found for each distinct colour, packed into 24 bits, so the palette search
  // runs once per colour and not once per pixel.
  std::map<uint32_t, uint8_t> cache;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const Rgb c = picture.at(x, y);
      uint8_t index = 0;
      if (!same(c, key)) {
        const uint32_t k = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        auto it = cache.find(k);
        if (it == cache.end()) it = cache.emplace(k, nearest_index(palette, c)).first;
        index = it->second;
      }
      s.pixels[size_t(y) * size_t(s.width) + size_t(x)] = index;
    }
  return s;
}

// Odd sizes round down: a width of 5 gives 2, taken from columns 0 and 2. Details one pixel wide
// on odd rows or columns disappear, as nothing is averaged; averaging would make no sense on
// palette indices.
Sprite8 half_size(const Sprite8& sprite) {
  Sprite8 h;
  h.width = sprite.width / 2;
  h.height = sprite.height / 2;
  h.palette_id = sprite.palette_id;
  h.pixels.resize(size_t(h.width) * size_t(h.height));
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x)
      h.pixels[size_t(y) * size_t(h.width) + size_t(x)] =
          sprite.pixels[size_t(2 * y) * size_t(sprite.width) + size_t(2 * x)];
  return h;
}

std::vector<NamedSprite> make_demo_sprites() {
  // The monster popup stands each monster's picture in a 128 x 128 box with its base lifted by the
  // family's entry of the game's lift table: every demo monster's figure must fit there whole.
  for (const DemoMonster& m : demo_monsters()) {
    // One figure's height stands for all monsters, since every standing figure is 80 high. The
    // lift must then lie between 80 and 128; 79 would put the top at -1 and stop the generator
    // before any sprite is drawn.
    const int base = monster_popup_lift(m.id), height = figure(0, 0, Pose::stand, kGoblinLook).height();
    if (base > 128 || base - height < 0)
      throw std::logic_error("monster " + std::to_string(m.id) + " does not fit the monster popup's box");
  }
  std::vector<NamedSprite> out;
  out.push_back({"pending", pending_sprite()});
  out.push_back({"sun", sun()});
  const char* moons[] = {"lun14", "lun12", "lun34", "lunful"};
  for (int phase = 0; phase < 4; ++phase) out.push_back({moons[phase], moon(phase)});
  // Standing (two frames) and walking (four frames), views 0 to 4; 5 to 7 are drawn mirrored.
  for (int frame = 0; frame < 2; ++frame)
    for (int view = 0; view < 5; ++view)
      out.push_back({std::string("gobAst") + char('a' + frame) + char('0' + view), goblin(view, frame, false)});
  // The name ends in a frame letter and a view digit, so the last of these is "gobAwkd4".
  for (int frame = 0; frame < 4; ++frame)
    for (int view = 0; view < 5; ++view)
      out.push_back({std::string("gobAwk") + char('a' + frame) + char('0' + view), goblin(view, frame, true)});
  // The monsters' other animations, and the townsperson's whole set: attacking (two frames),
  // flinching (one), dying (three) and dead (one); five views each.
  const struct {
    const char* prefix;
    const Look* look;
  } kSets[] = {{"gob", &kGoblinLook}, {"ppl", &kTownLook}};
  const struct {
    const char* suffix;
    Pose pose;
    int frames;
  } kPoses[] = {{"Ast", Pose::stand, 2}, {"Awk", Pose::walk, 4}, {"Aat", Pose::attack, 2},
                {"Aht", Pose::hit, 1},   {"Ady", Pose::dying, 3}, {"Add", Pose::dead, 1}};
  for (const auto& set : kSets)
    for (const auto& p : kPoses) {
      // Without this the goblin's 30 standing and walking sprites would be added twice under the
      // same names. The test compares addresses, so the set must point at kGoblinLook itself, not
      // at a copy.
      if (set.look == &kGoblinLook && (p.pose == Pose::stand || p.pose == Pose::walk)) continue;  // above
      for (int frame = 0; frame < p.frames; ++frame)
        for (int view = 0; view < 5; ++view)
          out.push_back({std::string(set.prefix) + p.suffix + char('a' + frame) + char('0' + view),
                         sprite_from_image(figure(view, frame, p.pose, *set.look), kKey, 2)});
    }
  for (int frame = 0; frame < 4; ++frame) out.push_back({std::string("torch01") + char('a' + frame), torch(frame)});
  out.push_back({"tree01", tree()});
  out.push_back({"barrel", vessel(40, 56, {150, 100, 50}, false)});
  out.push_back({"keg", vessel(30, 36, {170, 120, 60}, false)});
  out.push_back({"cask", vessel(44, 40, {130, 90, 45}, false)});
  out.push_back({"crate", vessel(44, 44, {180, 140, 80}, true)});
  out.push_back({"itemgrnd", item_on_ground()});
  // Three pictures serve the eight views: 0, 2 and 4.
  for (int frame = 0; frame < 3; ++frame)
    for (int view : {0, 2, 4})
      out.push_back({std::string("sp01") + char('a' + frame) + char('0' + view), burst(frame, view)});
  out.push_back({"sp57c", star_spell()});
  out.push_back({"msl01", missile()});
  out.push_back({"splash01", splash()});
  return out;
}

// Has to list each palette id passed to sprite_from_image above: 1 sky and "pending", 2 figures, 3
// torch and vessels, 4 tree and sack, 5 burst, missile and splash, 6 the star. A drawing with a
// new palette needs its id added here.
std::vector<int> demo_sprite_palette_ids() { return {1, 2, 3, 4, 5, 6}; }

std::vector<NamedEntry> make_loading_art() {
  std::vector<NamedEntry> out;
  out.push_back({"loadprog", make_texture_entry("loadprog", loading_bar())});
  const struct {
    const char* name;
    PanelStyle style;
  } panels[] = {
      {"bardata-b", {{60, 70, 110}, {150, 160, 210}, {20, 22, 45}, {240, 230, 200}}},
      {"bardata", {{120, 95, 60}, {210, 185, 140}, {45, 32, 18}, {250, 235, 190}}},
      {"bardata-c", {{60, 100, 70}, {150, 200, 150}, {20, 40, 25}, {235, 245, 210}}},
  };
  // The three panels share one layout and differ only in their colours, so a change to
  // loading_panel moves the groove and the hourglass place in all of them.
  for (const auto& p : panels) out.push_back({p.name, make_texture_entry(p.name, loading_panel(p.style))});
  return out;
}

}  // namespace datagen
