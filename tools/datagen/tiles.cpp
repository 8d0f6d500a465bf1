/*
 * Lays out the demo tile table, writes any such table as text or as a binary image, and paints the
 * ground textures its rows name. demo_tile_rows fixes the order and names, and both writers take
 * the same rows. The painters choose palette indices directly instead of matching colours, so
 * their shades depend on the ramp positions filled by make_terrain_palette. File names are built
 * from the same piece lists in the rows and in the painter, and the two must stay in agreement.
 * Finished textures are built on first use and kept for later calls.
 */
#include "datagen/tiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

namespace datagen {

namespace {

// ---- keyword values (our own table of the format) ----

const std::map<std::string, int>& type_values() {
  // The keys are lower case, so a word must go through lower() before it is looked up. The table
  // is static, which keeps the returned reference valid.
  static const std::map<std::string, int> t = {
      {"tttype_null", 255},           {"tttype_start", 254},
      {"tttype_grass", 0},            {"tttype_snow", 1},
      {"tttype_sand", 2},             {"tttype_volcano", 3},
      {"tttype_dirt", 4},             {"tttype_water", 5},
      {"tttype_cracked", 6},          {"tttype_swamp", 7},
      {"tttype_tropical", 8},         {"tttype_city", 9},
      {"tttype_roadgrasscobble", 10}, {"tttype_roadgrassdirt", 11},
      {"tttype_roadsnowcobble", 12},  {"tttype_roadsnowdirt", 13},
      {"tttype_roadsandcobble", 14},  {"tttype_roadsanddirt", 15},
      {"tttype_roadvolcanocobble", 16}, {"tttype_roadvolcanodirt", 17},
      {"tttype_roadcrackedcobble", 22}, {"tttype_roadcrackeddirt", 23},
      {"tttype_roadswampcobble", 24}, {"tttype_roadswampdirt", 25},
      {"tttype_roadtropicalcobble", 26}, {"tttype_roadtropicaldirt", 27},
      {"tttype_roadcitystone", 28},
  };
  return t;
}

// Section values; the second member says whether the keyword is a transition piece.
const std::map<std::string, std::pair<int, bool>>& section_values() {
  static const std::map<std::string, std::pair<int, bool>> t = [] {
    std::map<std::string, std::pair<int, bool>> m = {
        {"ttsect_null", {255, false}}, {"ttsect_start", {254, false}}, {"ttsect_base1", {0, false}},
        {"ttsect_base2", {1, false}},  {"ttsect_base3", {2, false}},   {"ttsect_base4", {3, false}},
    };
    // Continues after ttsect_base4, which is 3: special1 is 4 and special8 is 11.
    for (int i = 1; i <= 8; ++i) m["ttsect_special" + std::to_string(i)] = {3 + i, false};
    const std::pair<const char*, int> pieces[] = {
        {"ne1", 12},  {"nw1", 14},  {"se1", 12},  {"sw1", 14},  {"e1", 16},   {"w1", 17},   {"n1", 18},
        {"s1", 19},   {"xne1", 20}, {"xnw1", 22}, {"xse1", 20}, {"xsw1", 22}, {"cros", 0},  {"ns", 1},
        {"ew", 2},    {"n_e", 3},   {"n_w", 4},   {"s_e", 5},   {"s_w", 6},   {"ns_e", 7},  {"ns_w", 8},
        {"ew_n", 9},  {"ew_s", 10}, {"ncap", 11}, {"ecap", 12}, {"scap", 13}, {"wcap", 14}, {"dn", 15},
        {"ds", 16},   {"dw", 17},   {"de", 18},   {"dsw", 19},  {"dne", 20},  {"dse", 21},  {"dnw", 22},
    };
    // Pieces may reuse the number of a plain section: ttsect_cros and ttsect_base1 are both 0. The
    // flag set here is what marks a piece as a transition.
    for (const auto& [word, value] : pieces) m[std::string("ttsect_") + word] = {value, true};
    return m;
  }();
  return t;
}

const std::map<std::string, int>& attribute_values() {
  // Each value is a separate bit, so a row's attributes can be combined with OR.
  static const std::map<std::string, int> t = {
      {"ttattr_burn", 0x1},   {"ttattr_water", 0x2},    {"ttattr_block", 0x4},
      {"ttattr_repulse", 0x8}, {"ttattr_flat", 0x10},   {"ttattr_wave", 0x20},
      {"ttattr_nodraw", 0x40}, {"ttattr_water2", 0x100}, {"ttattr_transition", 0x200},
  };
  return t;
}

std::string lower(std::string s) {
  // Changes ASCII letters only and does not depend on the locale; digits and underscores pass
  // through.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// ---- ground textures ----

constexpr int kSize = 128;

uint32_t hash(int x, int y, uint32_t seed) {
  // Masking makes the coordinates wrap at 128, so x = 128 hashes like x = 0. The unsigned
  // arithmetic overflows in a defined way and gives the same bits on each platform.
  uint32_t h = uint32_t(x & (kSize - 1)) * 374761393u + uint32_t(y & (kSize - 1)) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Smooth noise that wraps over the tile: a sum of sines whose periods divide the tile.
double waves(int x, int y, uint32_t seed) {
  const double tau = 6.283185307179586 / kSize;
  // The seed only shifts the phases, so seeds that differ by 35 give the same waves.
  const double a = double(seed % 7), b = double(seed % 5);
  // The factors of x and y are whole numbers, so moving 128 pixels adds full turns and opposite
  // edges meet. The weights add up to 1, which keeps the result between -1 and 1.
  return 0.5 * std::sin(tau * (2 * x + y) + a) + 0.3 * std::sin(tau * (3 * y - x) + b) +
         0.2 * std::cos(tau * (5 * x + 4 * y) + a + b);
}

uint8_t ramp(int first, double level) {
  // Clamping keeps a shade inside its own ramp; without it a bright grass pixel could run into the
  // dirt colours. A grass level of 60 stops at step 47, which is index 48.
  const int k = std::clamp(int(std::lround(level)), 0, kRampLength - 1);
  return uint8_t(first + k);
}

enum class Ground { grass, dirt, water, cobble };

uint8_t ground_pixel(Ground g, int x, int y, uint32_t seed) {
  // Grain from 0 to 0.999, independent from pixel to pixel, laid over the slow change of waves().
  const double fine = double(hash(x, y, seed) % 1000) / 1000.0;
  const double w = waves(x, y, seed);
  switch (g) {
    case Ground::grass:
      return ramp(kRampGrass, 20 + 6 * w + 10 * fine);
    case Ground::dirt:
      return ramp(kRampDirt, 18 + 5 * w + 8 * fine);
    case Ground::water:
      // Crests repeat each 32 steps of x + 2y, which divides the tile in both directions. The
      // level stays between 11 and 32, well inside the ramp.
      return ramp(kRampWater, 20 + 9 * std::sin(6.283185307179586 * (x + 2 * y) / 32.0 + w) + 3 * fine);
    case Ground::cobble: {
      // Stones sit in 12-pixel cells, with odd rows shifted by 6. The first two pixels of each
      // cell are the darker joint.
      const int row = y / 12, bx = (x + (row % 2) * 6) % 12;
      const bool joint = y % 12 < 2 || bx < 2;
      return joint ? ramp(kRampCobble, 6 + 4 * fine) : ramp(kRampCobble, 24 + 8 * w + 10 * fine);
    }
  }
  return 1;
}

Texture8 blank_texture() {
  Texture8 t;
  t.width = t.height = kSize;
  t.palette = make_terrain_palette();
  t.palette_id = kTerrainPalette;
  t.pixels.resize(size_t(kSize) * kSize);
  return t;
}

// The callback runs once per pixel and is not kept after the call, so callers' lambdas may capture
// loop variables by reference.
template <class F>
Texture8 texture_of(F pixel) {
  Texture8 t = blank_texture();
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) t.pixels[size_t(y) * kSize + size_t(x)] = pixel(x, y);
  return t;
}

// The other terrain's share of a transition piece at (px, py) in 0..1 (py grows southwards).
bool other_terrain(int piece, double px, double py) {
  // Bends the border by at most 0.07 of a tile. Its frequencies are whole numbers, so the bend is
  // equal at opposite edges and the border of a straight piece continues into its neighbour.
  const double wobble = 0.04 * std::sin(6.283185307179586 * (px + py) * 3.0) + 0.03 * std::cos(6.283185307179586 * px * 5);
  auto near = [&](double cx, double cy, double r) { return std::hypot(px - cx, py - cy) < r + wobble; };
  switch (piece) {
    case kN1: return py < 0.3 + wobble;
    case kS1: return py > 0.7 + wobble;
    case kE1: return px > 0.7 + wobble;
    case kW1: return px < 0.3 + wobble;
    case kNE1: return near(1, 0, 0.38);
    case kNW1: return near(0, 0, 0.38);
    case kSE1: return near(1, 1, 0.38);
    case kSW1: return near(0, 1, 0.38);
    // The X pieces are drawn the other way round: the tile's own terrain keeps a quarter disc in
    // the corner opposite the named one, and everything outside it is the other terrain.
    case kXNE1: return !near(0, 1, 0.7);
    case kXNW1: return !near(1, 1, 0.7);
    case kXSE1: return !near(0, 0, 0.7);
    case kXSW1: return !near(1, 0, 0.7);
  }
  return false;
}

// Which edges a road piece's road runs to, or which half or corner a diagonal piece fills.
struct RoadShape {
  // These have no effect when diagonal is set, because on_road returns from its switch first.
  bool n = false, s = false, e = false, w = false;
  int diagonal = 0;  // 0 none; 1 N, 2 S, 3 W, 4 E, 5 SW, 6 NE, 7 SE, 8 NW
};

RoadShape road_shape(int piece) {
  // The index is not checked, so piece must be a valid position in kRoadPieces.
  const std::string name = kRoadPieces[size_t(piece)];
  RoadShape r;
  if (name[0] == 'D') {
    const std::string d = name.substr(1);
    const char* order[] = {"N", "S", "W", "E", "SW", "NE", "SE", "NW"};
    // The position in order plus one must match the cases in on_road: DSW leaves SW, found at 4,
    // and becomes diagonal 5.
    for (int i = 0; i < 8; ++i)
      if (d == order[i]) r.diagonal = i + 1;
    return r;
  }
  // Needs its own case because reading the letters of CROS would find only the S.
  if (name == "CROS") {
    r.n = r.s = r.e = r.w = true;
  } else if (name.size() == 4 && name.substr(1) == "CAP") {
    r.n = name[0] == 'N', r.s = name[0] == 'S', r.e = name[0] == 'E', r.w = name[0] == 'W';
  } else {
    // Underscores match no edge and are passed over, so NS_E sets north, south and east.
    for (char c : name) {
      r.n = r.n || c == 'N';
      r.s = r.s || c == 'S';
      r.e = r.e || c == 'E';
      r.w = r.w || c == 'W';
    }
  }
  return r;
}

// Whether (px, py) lies on the piece's road.
bool on_road(const RoadShape& r, double px, double py) {
  switch (r.diagonal) {
    case 1: return py < 0.5;
    case 2: return py > 0.5;
    case 3: return px < 0.5;
    case 4: return px > 0.5;
    case 5: return py - px > 0.0;
    case 6: return px - py > 0.0;
    case 7: return px + py > 1.0;
    case 8: return px + py < 1.0;
    default: break;
  }
  // Half the road's width, so a road covers 0.4 of the tile, about 51 pixels.
  constexpr double half = 0.2;
  const bool across_x = std::abs(px - 0.5) < half, across_y = std::abs(py - 0.5) < half;
  // The disc at the centre fills the outer corner of a bend and gives cap pieces a rounded end.
  if ((px - 0.5) * (px - 0.5) + (py - 0.5) * (py - 0.5) < half * half) return true;
  // An arm has no limit on its outer side, so points just beyond the tile edge still count as
  // road. The kerb test relies on this.
  return (r.n && across_x && py <= 0.5) || (r.s && across_x && py >= 0.5) || (r.e && across_y && px >= 0.5) ||
         (r.w && across_y && px <= 0.5);
}

NamedTexture entry(const std::string& name, Texture8 t) { return {name, std::move(t)}; }

std::vector<NamedTexture> build_tile_texture_images() {
  std::vector<NamedTexture> out;
  for (int i = 0; i < 4; ++i) {
    // The first texture has no number and the next is 2, giving grastyl, grastyl2, grastyl3 and
    // grastyl4.
    const std::string name = i == 0 ? "grastyl" : "grastyl" + std::to_string(i + 1);
    out.push_back(entry(name, texture_of([&](int x, int y) { return ground_pixel(Ground::grass, x, y, 11u + i); })));
  }
  for (int i = 0; i < 2; ++i) {
    // Grass with flowers of the palette's last colours.
    out.push_back(entry("grasflw" + std::to_string(i + 1), texture_of([&](int x, int y) {
                          // Dividing by 3 gives each 3 x 3 block one hash, so a flower is a small
                          // square of one colour. About one block in 23 has one.
                          const uint32_t h = hash(x / 3, y / 3, 91u + i);
                          // Higher bits choose the colour, because the remainder by 23 already
                          // decided that there is a flower. The result lies in 241 to 255, the
                          // flower part of the palette.
                          if (h % 23 == 0) return uint8_t(241 + (h >> 8) % 15);
                          return ground_pixel(Ground::grass, x, y, 17u + i);
                        })));
  }
  out.push_back(entry("dirttyl", texture_of([](int x, int y) { return ground_pixel(Ground::dirt, x, y, 5u); })));
  out.push_back(entry("dirttyl2", texture_of([](int x, int y) { return ground_pixel(Ground::dirt, x, y, 6u); })));
  out.push_back(entry("dirtrck1", texture_of([](int x, int y) {
                        const double rock = std::hypot((x % 32) - 16, (y % 32) - 16);
                        // There is one rock per 32-pixel cell, with a radius of 5 to 9 taken from
                        // the cell's hash. It darkens by two shades per pixel from the centre, so
                        // distance 4 gives shade 22.
                        if (rock < 5 + (hash(x / 32, y / 32, 3u) % 5)) return ramp(kRampCobble, 30 - rock * 2);
                        return ground_pixel(Ground::dirt, x, y, 7u);
                      })));
  for (int family = 0; family < 2; ++family) {
    const Ground other = family == 0 ? Ground::dirt : Ground::water;
    for (int piece = 0; piece < 12; ++piece) {
      // Must produce the names that demo_tile_rows writes with the same prefixes.
      const std::string name = std::string(family == 0 ? "gd_" : "gw_") + lower(kTransitionPieces[size_t(piece)]);
      out.push_back(entry(name, texture_of([&](int x, int y) {
                            // Adding a half samples the pixel's centre, which keeps the pattern
                            // symmetric between opposite edges.
                            const bool is_other = other_terrain(piece, (x + 0.5) / kSize, (y + 0.5) / kSize);
                            return ground_pixel(is_other ? other : Ground::grass, x, y, 23u + uint32_t(piece));
                          })));
    }
  }
  for (int piece = 0; piece < int(kRoadPieces.size()); ++piece) {
    const std::string name = "rgc_" + lower(kRoadPieces[size_t(piece)]);
    const RoadShape shape = road_shape(piece);
    out.push_back(entry(name, texture_of([&](int x, int y) {
                          const double px = (x + 0.5) / kSize, py = (y + 0.5) / kSize;
                          if (!on_road(shape, px, py)) return ground_pixel(Ground::grass, x, y, 41u);
                          // A dark kerb where the road meets the grass.
                          const double d = 2.0 / kSize;
                          // A road pixel is kerb if a point two pixels away in one of four
                          // directions is off the road. At x = 0 the left sample falls outside the
                          // tile but still lies on a west arm, so no kerb crosses the road where
                          // tiles join.
                          const bool kerb = !on_road(shape, px + d, py) || !on_road(shape, px - d, py) ||
                                            !on_road(shape, px, py + d) || !on_road(shape, px, py - d);
                          return kerb ? ramp(kRampDirt, 6) : ground_pixel(Ground::cobble, x, y, 43u);
                        })));
  }
  return out;
}

}  // namespace

std::string tile_table_text(const std::vector<TileRow>& rows) {
  std::string out = "/Name\tID\tBitmap\tType\tSection\tAttributes\r\n";
  for (const TileRow& r : rows) {
    out += r.name + "\t" + std::to_string(r.tile_id) + "\t" + std::to_string(r.bitmap) + "\t" + r.type + "\t" + r.section;
    // Each attribute gets a column of its own, so rows can differ in length, and a row without any
    // ends after its section.
    for (const std::string& a : r.attributes) out += "\t" + a;
    out += "\r\n";
  }
  return out;
}

Bytes tile_table_image(const std::vector<TileRow>& rows) {
  ByteWriter w;
  w.u32(uint32_t(rows.size()));
  for (const TileRow& r : rows) {
    // Longer names are cut to 15 characters here, while the text form keeps them whole.
    w.text(r.name.substr(0, 15), 16);
    w.s16(r.tile_id);
    w.s16(r.bitmap);
    // A keyword missing from its table adds no error: type and section stay 0, and an unknown
    // attribute sets no bit.
    int type = 0, section = 0, attributes = 0;
    if (auto t = type_values().find(lower(r.type)); t != type_values().end()) type = t->second;
    if (auto s = section_values().find(lower(r.section)); s != section_values().end()) {
      section = s->second.first;
      // The transition bit comes from the section, so rows need not list it. Row gw_n1 names only
      // TTattr_Water2 (0x100) and ends up with 0x300.
      if (s->second.second) attributes |= 0x200;
    }
    for (const std::string& a : r.attributes)
      if (auto v = attribute_values().find(lower(a)); v != attribute_values().end()) attributes |= v->second;
    w.s16(type);
    w.s16(section);
    w.u16(uint32_t(attributes));
  }
  return w.take();
}

std::vector<TileRow> demo_tile_rows() {
  std::vector<TileRow> rows;
  auto add = [&](const std::string& name, const char* type, const std::string& section,
                 std::vector<std::string> attributes = {}) {
    TileRow r;
    r.name = name;
    // Ids start at 1, so a row's id is one more than its position in the table.
    r.tile_id = int(rows.size()) + 1;
    r.bitmap = 0;
    r.type = type;
    r.section = "TTsect_" + section;
    r.attributes = std::move(attributes);
    rows.push_back(r);
  };
  auto bases_and_specials = [&](const char* type, const std::array<const char*, 4>& bases,
                                const std::array<const char*, 2>& specials, std::vector<std::string> attributes) {
    for (int i = 0; i < 4; ++i) add(bases[size_t(i)], type, "Base" + std::to_string(i + 1), attributes);
    // The two special textures alternate over the eight special sections, so each call adds twelve
    // rows.
    for (int i = 0; i < 8; ++i) add(specials[size_t(i % 2)], type, "Special" + std::to_string(i + 1), attributes);
  };
  // The order of the calls from here on is the layout given by the kTile constants: dirt at 0,
  // grass at 12, water at 48 and roads at 60. Moving a block shifts the rows after it.
  bases_and_specials("TTtype_Dirt", {"dirttyl", "dirttyl2", "dirttyl", "dirttyl2"}, {"dirtrck1", "dirttyl2"}, {});
  bases_and_specials("TTtype_Grass", {"grastyl", "grastyl2", "grastyl3", "grastyl4"}, {"grasflw1", "grasflw2"}, {});
  for (const char* piece : kTransitionPieces) add("gd_" + lower(piece), "TTtype_Grass", piece);
  for (const char* piece : kTransitionPieces) add("gw_" + lower(piece), "TTtype_Grass", piece, {"TTattr_Water2"});
  bases_and_specials("TTtype_Water", {"wtrtyl", "wtrtyl", "wtrtyl", "wtrtyl"}, {"wtrtyl", "wtrtyl"},
                     {"TTattr_Water", "TTattr_Wave"});
  for (const char* piece : kRoadPieces) add("rgc_" + lower(piece), "TTtype_RoadGrassCobble", piece);
  // 12 + 12 + 24 + 12 + 23 makes 83. Only the total is tested, so a change of order has to be
  // matched by hand in the constants.
  if (rows.size() != size_t(kTileCount)) throw std::logic_error("the demo tile table is not laid out as declared");
  return rows;
}

Palette make_terrain_palette() {
  Palette p{};
  auto ramp_of = [&](int first, Rgb dark, Rgb light) {
    // Five ramps of 48 fill indices 1 to 240, leaving index 0 black and 241 to 255 for the
    // flowers.
    for (int k = 0; k < kRampLength; ++k) p[size_t(first + k)] = mix(dark, light, k, kRampLength - 1);
  };
  ramp_of(kRampGrass, {12, 40, 8}, {150, 210, 90});
  ramp_of(kRampDirt, {40, 26, 12}, {200, 160, 110});
  ramp_of(kRampWater, {8, 24, 70}, {120, 180, 230});
  ramp_of(kRampSand, {90, 80, 40}, {245, 230, 170});
  ramp_of(kRampCobble, {30, 30, 34}, {200, 198, 190});
  const Rgb flowers[15] = {{250, 230, 60}, {255, 255, 255}, {230, 40, 40},  {250, 200, 30}, {240, 240, 220},
                           {200, 60, 180}, {250, 120, 40},  {255, 250, 120}, {220, 220, 255}, {180, 30, 30},
                           {255, 200, 220}, {250, 160, 60}, {240, 240, 60},  {230, 230, 230}, {120, 60, 200}};
  for (int i = 0; i < 15; ++i) p[size_t(241 + i)] = flowers[i];
  return p;
}

std::vector<NamedTexture> make_tile_texture_images() {
  // Painting happens on the first call only; each caller receives a copy it may change.
  static const std::vector<NamedTexture> images = build_tile_texture_images();
  return images;
}

std::vector<NamedEntry> make_tile_textures() {
  static const std::vector<NamedEntry> textures = [] {
    std::vector<NamedEntry> out;
    // The literal name has to agree with kTerrainPalette, which the header of each ground texture
    // carries as its palette id.
    out.push_back({"pal110", make_palette_entry(kTerrainPalette, make_terrain_palette())});
    for (const NamedTexture& t : make_tile_texture_images())
      out.push_back({t.name, make_texture_entry(t.name, t.texture, {true})});
    return out;
  }();
  return textures;
}

}  // namespace datagen
