#include "datagen/book_art.h"

#include <cmath>

namespace datagen {

const BookDestination kTownPortalPictures[6] = {
    {"tpbrindly", 260, 206, 80, 55}, {"tpelf", 324, 84, 66, 56},    {"tpwarlock", 147, 182, 68, 65},
    {"tpisland", 385, 239, 72, 67},  {"tpheaven", 390, 17, 67, 67}, {"tphell", 19, 283, 74, 59},
};

namespace {

constexpr int kPageWidth = 460, kPageHeight = 344;

// One palette for every book picture; index 0 is the key colour of the transparent draws.
enum Ink : uint8_t {
  kKey = 0,
  kParchment,
  kParchmentDark,
  kLeather,
  kLeatherDark,
  kSpine,
  kRule,
  kGold,
  kGoldDark,
  kSea,
  kSeaDeep,
  kLand,
  kLandDark,
  kRoof,
  kWall,
  kGlow,
  kTabFace,
  kTabChosen,
  kInk,
  kMoon,
  kNight,
  kCat1,
  kCat2,
  kCat3,
  kCat4,
  kCat5,
  kCat6,
  kTabMuted,
};

Palette book_palette() {
  Palette p{};
  p[kKey] = {0, 0, 0};
  p[kParchment] = {226, 206, 160};
  p[kParchmentDark] = {196, 172, 124};
  p[kLeather] = {110, 56, 30};
  p[kLeatherDark] = {70, 34, 18};
  p[kSpine] = {150, 122, 84};
  p[kRule] = {172, 146, 104};
  p[kGold] = {230, 190, 70};
  p[kGoldDark] = {150, 110, 30};
  p[kSea] = {52, 96, 150};
  p[kSeaDeep] = {34, 66, 112};
  p[kLand] = {108, 150, 72};
  p[kLandDark] = {80, 112, 54};
  p[kRoof] = {170, 50, 40};
  p[kWall] = {236, 226, 200};
  p[kGlow] = {255, 236, 140};
  p[kTabFace] = {150, 120, 80};
  p[kTabChosen] = {200, 60, 50};
  p[kInk] = {40, 30, 24};
  p[kMoon] = {240, 240, 220};
  p[kNight] = {30, 34, 70};
  p[kCat1] = {190, 60, 60};    // potions: red
  p[kCat2] = {60, 120, 190};   // fountains: blue
  p[kCat3] = {120, 120, 130};  // obelisks: stone grey
  p[kCat4] = {140, 70, 170};   // the seer: violet
  p[kCat5] = {70, 150, 80};    // other notes: green
  p[kCat6] = {200, 150, 50};   // teachers: amber
  p[kTabMuted] = {128, 112, 92};
  return p;
}

Texture8 blank(int w, int h, uint8_t fill) {
  Texture8 t;
  t.width = w;
  t.height = h;
  t.palette = book_palette();
  t.pixels.assign(size_t(w) * size_t(h), fill);
  return t;
}

void put(Texture8& t, int x, int y, uint8_t c) {
  if (x >= 0 && y >= 0 && x < t.width && y < t.height) t.pixels[size_t(y) * size_t(t.width) + size_t(x)] = c;
}

void fill(Texture8& t, int x, int y, int w, int h, uint8_t c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) put(t, i, j, c);
}

void frame(Texture8& t, int x, int y, int w, int h, int thickness, uint8_t c) {
  fill(t, x, y, w, thickness, c);
  fill(t, x, y + h - thickness, w, thickness, c);
  fill(t, x, y, thickness, h, c);
  fill(t, x + w - thickness, y, thickness, h, c);
}

bool inside_oval(int x, int y, double cx, double cy, double rx, double ry) {
  const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// The open book: leather covers round two parchment pages, a spine down the middle, faint rules.
Texture8 open_book() {
  Texture8 t = blank(kPageWidth, kPageHeight, kLeather);
  frame(t, 0, 0, kPageWidth, kPageHeight, 3, kLeatherDark);
  fill(t, 10, 10, kPageWidth - 20, kPageHeight - 20, kParchment);
  for (int y = 40; y < kPageHeight - 20; y += 24) {
    fill(t, 24, y, kPageWidth / 2 - 44, 1, kRule);
    fill(t, kPageWidth / 2 + 20, y, kPageWidth / 2 - 44, 1, kRule);
  }
  fill(t, kPageWidth / 2 - 6, 10, 12, kPageHeight - 20, kSpine);
  fill(t, kPageWidth / 2 - 1, 10, 2, kPageHeight - 20, kParchmentDark);
  frame(t, 10, 10, kPageWidth - 20, kPageHeight - 20, 2, kParchmentDark);
  return t;
}

// A tab standing out of the book's edge: `chosen` is the red one of the mode in use ("6a", the
// pressed look; "6b" is the tab at rest).
Texture8 tab(bool chosen) {
  Texture8 t = blank(39, 36, kKey);
  const uint8_t face = chosen ? kTabChosen : kTabFace;
  fill(t, 0, 2, 36, 32, face);
  frame(t, 0, 2, 36, 32, 2, kLeatherDark);
  fill(t, 10, 12, 16, 12, chosen ? kGold : kParchmentDark);
  return t;
}

// The town-portal map: sea, a large island and smaller ones, the six towns as dim marks.
Texture8 town_portal_map() {
  Texture8 t = blank(kPageWidth, kPageHeight, kSea);
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x)
      if ((x * 7 + y * 13) % 97 == 0) put(t, x, y, kSeaDeep);
  // The land: ovals over the main island and the isles round the towns.
  const struct {
    double cx, cy, rx, ry;
  } lands[] = {{230, 170, 170, 110}, {70, 290, 60, 40}, {420, 270, 45, 45}, {420, 40, 50, 40}};
  for (const auto& l : lands)
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x)
        if (inside_oval(x, y, l.cx, l.cy, l.rx, l.ry)) put(t, x, y, (x + y) % 11 == 0 ? kLandDark : kLand);
  // Each town's place, a small dark ring (the lit picture shows over it on hover).
  for (const BookDestination& d : kTownPortalPictures) {
    const double cx = d.x - 8 + d.width / 2.0, cy = d.y - 8 + d.height / 2.0;
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x)
        if (inside_oval(x, y, cx, cy, 9, 9) && !inside_oval(x, y, cx, cy, 6, 6)) put(t, x, y, kLeatherDark);
  }
  frame(t, 0, 0, kPageWidth, kPageHeight, 4, kLeatherDark);
  return t;
}

// A destination lit up: the map's own piece under it (so that drawn whole it sits seamlessly on
// the map) with a golden oval and a town (walls and roofs) in it. No pixel is 0: the mask the game
// stamps from it covers its whole place.
Texture8 destination(const Texture8& map, const BookDestination& d, int seed) {
  Texture8 t = blank(d.width, d.height, kSea);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      const int mx = d.x - 8 + x, my = d.y - 8 + y;
      if (mx >= 0 && my >= 0 && mx < map.width && my < map.height)
        put(t, x, y, map.pixels[size_t(my) * size_t(map.width) + size_t(mx)]);
    }
  const double cx = d.width / 2.0, cy = d.height / 2.0, rx = d.width / 2.0 - 1, ry = d.height / 2.0 - 1;
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      if (!inside_oval(x, y, cx, cy, rx, ry)) continue;
      put(t, x, y, inside_oval(x, y, cx, cy, rx - 3, ry - 3) ? kGlow : kGoldDark);
    }
  // Three to five houses, their count and heights by the seed.
  const int houses = 3 + seed % 3;
  const int w = d.width / (houses + 3);
  for (int i = 0; i < houses; ++i) {
    const int hx = int(cx) - (houses * (w + 2)) / 2 + i * (w + 2);
    const int hh = 8 + (seed * 5 + i * 3) % 7;
    const int base = int(cy) + 10;
    fill(t, hx, base - hh, w, hh, kWall);
    for (int r = 0; r < w / 2 + 1; ++r) fill(t, hx + r, base - hh - r, w - 2 * r, 1, kRoof);
  }
  return t;
}

// A hollow frame of a gold line with a dark inner edge.
Texture8 hollow_frame(int w, int h) {
  Texture8 t = blank(w, h, kKey);
  frame(t, 0, 0, w, h, 2, kGold);
  frame(t, 2, 2, w - 4, h - 4, 1, kGoldDark);
  return t;
}

// A journal page: the open book with a coloured ribbon down the right page's edge, so that the
// quest, autonote, history and calendar books tell apart at a glance.
Texture8 journal_page(uint8_t ribbon) {
  Texture8 t = open_book();
  fill(t, kPageWidth - 40, 10, 10, kPageHeight - 60, ribbon);
  for (int r = 0; r < 5; ++r) fill(t, kPageWidth - 40 + r, kPageHeight - 50 + r, 10 - 2 * r, 1, ribbon);
  return t;
}

// The calendar page: the journal page with a night sky window on the right page, a moon in it.
Texture8 calendar_page() {
  Texture8 t = journal_page(kNight);
  // Below the six lines (the last one ends near row 215 of the page).
  constexpr int kX = 260, kY = 228, kW = 150, kH = 92;
  fill(t, kX, kY, kW, kH, kNight);
  frame(t, kX, kY, kW, kH, 2, kLeatherDark);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (inside_oval(x, y, 100, 44, 24, 24) && !inside_oval(x, y, 111, 38, 20, 20)) put(t, kX + x, kY + y, kMoon);
      if ((x * 17 + y * 29) % 211 == 0) put(t, kX + x, kY + y, kMoon);
    }
  return t;
}

// The divider under each entry: a thin double rule with a diamond in its middle.
Texture8 divider() {
  Texture8 t = blank(260, 9, kKey);
  fill(t, 0, 3, 260, 1, kRule);
  fill(t, 0, 5, 260, 1, kRule);
  for (int r = 0; r < 5; ++r) fill(t, 130 - r, r, 2 * r + 1, 1, kGoldDark), fill(t, 130 - r, 8 - r, 2 * r + 1, 1, kGoldDark);
  return t;
}

// A tab standing out of the page: `raised` is the one to press (50 x 34, its colour), otherwise
// the pushed-in one (40 x 34, muted). The mark in it: 0 a square, 1 an up arrow, 2 a down arrow,
// 3 a plus, 4 a minus, 5-8 a letter-like arrow north, south, east, west.
Texture8 page_tab(bool raised, uint8_t face, int mark) {
  const int w = raised ? 50 : 40, h = 34;
  Texture8 t = blank(w, h, kKey);
  const uint8_t body = raised ? face : uint8_t{kTabMuted};
  fill(t, 0, 1, w - 2, h - 2, body);
  frame(t, 0, 1, w - 2, h - 2, 2, kLeatherDark);
  const uint8_t ink = raised ? uint8_t{kGold} : uint8_t{kParchmentDark};
  const int cx = (w - 2) / 2, cy = h / 2;
  switch (mark) {
    case 1: case 5:
      for (int r = 0; r < 8; ++r) fill(t, cx - r, cy - 5 + r, 2 * r + 1, 1, ink);
      break;
    case 2: case 6:
      for (int r = 0; r < 8; ++r) fill(t, cx - r, cy + 4 - r, 2 * r + 1, 1, ink);
      break;
    case 7:
      for (int r = 0; r < 8; ++r) fill(t, cx + 4 - r, cy - r, 1, 2 * r + 1, ink);
      break;
    case 8:
      for (int r = 0; r < 8; ++r) fill(t, cx - 4 + r, cy - r, 1, 2 * r + 1, ink);
      break;
    case 3:
      fill(t, cx - 8, cy - 1, 17, 3, ink);
      fill(t, cx - 1, cy - 8, 3, 17, ink);
      break;
    case 4:
      fill(t, cx - 8, cy - 1, 17, 3, ink);
      break;
    default:
      fill(t, cx - 6, cy - 5, 12, 10, ink);
      break;
  }
  return t;
}

}  // namespace

std::vector<NamedTexture> make_journal_pictures() {
  std::vector<NamedTexture> out;
  out.push_back({"sbquiknot", journal_page(kTabChosen)});
  out.push_back({"sbautnot", journal_page(kSea)});
  out.push_back({"sbplayrnot", journal_page(kGoldDark)});
  out.push_back({"sbdate-time", calendar_page()});
  out.push_back({"divbar", divider()});
  out.push_back({"tab-an-7a", page_tab(false, kTabFace, 2)});
  out.push_back({"tab-an-7b", page_tab(true, kTabFace, 2)});
  // The autonote categories' tabs by picture number: 1 potions, 2 fountains, 3 obelisks, 5 the
  // seer, 4 other notes, 8 teachers.
  const struct {
    const char* a;
    const char* b;
    uint8_t colour;
  } categories[] = {{"tab-an-1a", "tab-an-1b", kCat1}, {"tab-an-2a", "tab-an-2b", kCat2},
                    {"tab-an-3a", "tab-an-3b", kCat3}, {"tab-an-5a", "tab-an-5b", kCat4},
                    {"tab-an-4a", "tab-an-4b", kCat5}, {"tab-an-8a", "tab-an-8b", kCat6}};
  for (const auto& c : categories) {
    out.push_back({c.a, page_tab(false, c.colour, 0)});
    out.push_back({c.b, page_tab(true, c.colour, 0)});
  }
  out.push_back({"zoom-on", page_tab(true, kTabFace, 3)});
  out.push_back({"zoom-off", page_tab(false, kTabFace, 3)});
  out.push_back({"zoot-on", page_tab(true, kTabFace, 4)});
  out.push_back({"zoot-off", page_tab(false, kTabFace, 4)});
  const char* pans[4][2] = {{"tabNon", "tabNoff"}, {"tabSon", "tabSoff"}, {"tabEon", "tabEoff"}, {"tabWon", "tabWoff"}};
  for (int d = 0; d < 4; ++d) {
    out.push_back({pans[d][0], page_tab(true, kTabFace, 5 + d)});
    out.push_back({pans[d][1], page_tab(false, kTabFace, 5 + d)});
  }
  return out;
}

std::vector<NamedTexture> make_book_pictures() {
  std::vector<NamedTexture> out;
  out.push_back({"sbmap", open_book()});
  out.push_back({"lb_bordr", hollow_frame(96, 72)});
  out.push_back({"tab-an-6a", tab(true)});
  out.push_back({"tab-an-6b", tab(false)});
  out.push_back({"mapbordr", hollow_frame(309, 314)});
  const Texture8 map = town_portal_map();
  out.push_back({"townport", map});
  for (int i = 0; i < 6; ++i) out.push_back({kTownPortalPictures[i].name, destination(map, kTownPortalPictures[i], i)});
  for (NamedTexture& t : make_journal_pictures()) out.push_back(std::move(t));
  return out;
}

}  // namespace datagen
