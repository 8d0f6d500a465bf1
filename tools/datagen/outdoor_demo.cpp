#include "datagen/outdoor_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "datagen/tiles.h"

namespace datagen {

namespace {

constexpr int kGrid = 128;

// Tile bytes of the demo table's sets: 0 grass, 1 water, 2 dirt, 3 road.
constexpr int kGrassByte = 90, kWaterByte = 126, kDirtByte = 162, kRoadByte = 198;

struct Lcg {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

double gauss(double dx, double dy, double sigma) { return std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)); }

// The town street east of the square (world units): its middle line, the half width between the
// buildings' fronts, the first lot's west edge, and each building's size. Its west part runs from
// the square's far side: kWestStreetX1 is the east edge of its first lot.
constexpr int32_t kStreetY = 2304, kHalfStreet = 640, kStreetX0 = 15872, kWestStreetX1 = 9216;
constexpr int32_t kLotWidth = 896, kLotPitch = 1152, kLotDepth = 896;
// The lots east of the square (the map's edge comes after lot 11) and west of it.
constexpr int kEastLots = 12, kWestLots = kTownStreetLots - kEastLots;
// The level ground of the east street runs on past the map's edge, 9 pitches in all.
constexpr int kEastGroundPitches = 9;

// Town square, lake and cliff plateau, in cells.
constexpr double kTownC = 88.5, kTownR = 59.5, kTownRadius = 6.0;
constexpr double kLakeC = 64.5, kLakeR = 80.5, kLakeRadius = 6.5;
constexpr int kCliffColumn = 108, kCliffRowFrom = 66, kCliffRowTo = 92, kCliffRise = 24;

int demo_height(int c, int r) {
  double h = 6.0;
  h += 46 * gauss(c - 36, r - 40, 9) + 30 * gauss(c - 44, r - 98, 8) + 36 * gauss(c - 100, r - 26, 10) +
       18 * gauss(c - 20, r - 72, 6);
  // The lake's bed and shore.
  const double lake = std::hypot(c - kLakeC + 0.5, r - kLakeR + 0.5);
  if (lake < 11) h = std::min(h, 2.0 + std::max(0.0, lake - 7.5) * (h - 2.0) / 3.5);
  // The town square lies at 0, the ground rising gently around it.
  const double town = std::hypot(c - kTownC + 0.5, r - kTownR + 0.5);
  // So does the street's ground: level within a cell of its buildings, rising over four cells.
  const double sx0 = (kStreetX0 - 512) / 512.0 + 64, sx1 = (kStreetX0 + kEastGroundPitches * kLotPitch + 512) / 512.0 + 64;
  const double wx0 = (kWestStreetX1 - kWestLots / 2 * kLotPitch - 512) / 512.0 + 64, wx1 = (kWestStreetX1 + 512) / 512.0 + 64;
  const double sr0 = 64 - (kStreetY + kHalfStreet + kLotDepth + 512) / 512.0, sr1 = 64 - (kStreetY - kHalfStreet - kLotDepth - 512) / 512.0;
  const double across = std::max({sr0 - r, 0.0, r - sr1});
  const double street = std::min(std::hypot(std::max({sx0 - c, 0.0, c - sx1}), across),
                                 std::hypot(std::max({wx0 - c, 0.0, c - wx1}), across));
  h *= std::min(std::clamp((town - 8.0) / 5.0, 0.0, 1.0), std::clamp(street / 4.0, 0.0, 1.0));
  // The plateau behind the cliff.
  if (c >= kCliffColumn && r >= kCliffRowFrom && r <= kCliffRowTo) h += kCliffRise;
  return std::clamp(int(std::lround(h)), 0, 255);
}

std::vector<OdmGround> grounds() {
  std::vector<OdmGround> g(size_t(kGrid) * kGrid, OdmGround::grass);
  auto at = [&](int c, int r) -> OdmGround& { return g[size_t(r) * kGrid + size_t(c)]; };
  for (int r = 0; r < kGrid; ++r)
    for (int c = 0; c < kGrid; ++c) {
      if (std::hypot(c + 0.5 - kLakeC, r + 0.5 - kLakeR) < kLakeRadius) at(c, r) = OdmGround::water;
      if (std::hypot(c + 0.5 - kTownC, r + 0.5 - kTownR) < kTownRadius) at(c, r) = OdmGround::dirt;
    }
  auto road = [&](int c0, int r0, int c1, int r1) {
    for (int c = std::min(c0, c1); c <= std::max(c0, c1); ++c)
      for (int r = std::min(r0, r1); r <= std::max(r0, r1); ++r)
        if (at(c, r) == OdmGround::grass) at(c, r) = OdmGround::road;
  };
  road(30, 59, 82, 59);   // west from the square
  road(30, 14, 30, 59);   // then north
  road(88, 65, 88, 112);  // south
  road(94, 59, 116, 59);  // east: the town street, past the cliff's foot
  return g;
}

bool is(const std::vector<OdmGround>& g, int c, int r, OdmGround kind) {
  if (c < 0 || c >= kGrid || r < 0 || r >= kGrid) return false;
  return g[size_t(r) * kGrid + size_t(c)] == kind;
}

// The transition piece of a grass cell next to `other`, or -1 when none touches it.
int transition_piece(const std::vector<OdmGround>& g, int c, int r, OdmGround other) {
  const bool n = is(g, c, r - 1, other), s = is(g, c, r + 1, other), e = is(g, c + 1, r, other),
             w = is(g, c - 1, r, other);
  if (n && e) return kXNE1;
  if (n && w) return kXNW1;
  if (s && e) return kXSE1;
  if (s && w) return kXSW1;
  if (n) return kN1;
  if (s) return kS1;
  if (e) return kE1;
  if (w) return kW1;
  if (is(g, c + 1, r - 1, other)) return kNE1;
  if (is(g, c - 1, r - 1, other)) return kNW1;
  if (is(g, c + 1, r + 1, other)) return kSE1;
  if (is(g, c - 1, r + 1, other)) return kSW1;
  return -1;
}

int road_piece(const std::vector<OdmGround>& g, int c, int r) {
  const bool n = is(g, c, r - 1, OdmGround::road), s = is(g, c, r + 1, OdmGround::road),
             e = is(g, c + 1, r, OdmGround::road), w = is(g, c - 1, r, OdmGround::road);
  const char* name = "CROS";
  if (n && s && e && w) name = "CROS";
  else if (n && s && e) name = "NS_E";
  else if (n && s && w) name = "NS_W";
  else if (e && w && n) name = "EW_N";
  else if (e && w && s) name = "EW_S";
  else if (n && s) name = "NS";
  else if (e && w) name = "EW";
  else if (n && e) name = "N_E";
  else if (n && w) name = "N_W";
  else if (s && e) name = "S_E";
  else if (s && w) name = "S_W";
  else if (n) name = "NCAP";
  else if (e) name = "ECAP";
  else if (s) name = "SCAP";
  else if (w) name = "WCAP";
  for (size_t i = 0; i < kRoadPieces.size(); ++i)
    if (std::string(kRoadPieces[i]) == name) return int(i);
  return 0;
}

std::vector<uint8_t> tile_bytes(const std::vector<OdmGround>& g) {
  std::vector<uint8_t> tiles(size_t(kGrid) * kGrid);
  Lcg rng{1234u};
  for (int r = 0; r < kGrid; ++r)
    for (int c = 0; c < kGrid; ++c) {
      const uint32_t roll = rng.next() % 100;
      int byte = kGrassByte;
      switch (g[size_t(r) * kGrid + size_t(c)]) {
        case OdmGround::water:
          byte = kWaterByte + int(roll % 4);
          break;
        case OdmGround::dirt:
          byte = kDirtByte + (roll < 80 ? int(roll % 2) : kTileSpecials + int(roll % 8));
          break;
        case OdmGround::road:
          byte = kRoadByte + road_piece(g, c, r);
          break;
        case OdmGround::grass: {
          const int shore = transition_piece(g, c, r, OdmGround::water);
          const int edge = transition_piece(g, c, r, OdmGround::dirt);
          if (shore >= 0)
            byte = kGrassByte + kTileToSecondOther + shore;
          else if (edge >= 0)
            byte = kGrassByte + kTileToFirstOther + edge;
          else
            byte = kGrassByte + (roll < 88 ? int(roll % 4) : kTileSpecials + int(roll % 8));
          break;
        }
      }
      tiles[size_t(r) * kGrid + size_t(c)] = uint8_t(byte);
    }
  return tiles;
}

// ---- buildings ----

OdmFacet facet(std::vector<int> vertices, uint8_t kind, const char* texture, uint32_t attributes = 0) {
  OdmFacet f;
  f.vertices = std::move(vertices);
  f.kind = kind;
  f.texture = texture;
  f.attributes = attributes;
  return f;
}

constexpr uint32_t kPartyTouchEvent = 0x00080000;
constexpr uint32_t kFluid = 0x10, kScrollU = 0x40, kScrollV = 0x20, kInvisible = 0x2000, kAnimated = 0x4000;

OdmModel house() {
  const int32_t x0 = 11264, x1 = 12288, y0 = 3584, y1 = 4608, ym = 4096, h = 640, ridge = 1024;
  const int32_t dx0 = 11648, dx1 = 11904, door = 384;
  OdmModel m;
  m.name = "house01";
  m.second_name = "house";
  m.vertices = {{x0, y0, 0},   {x1, y0, 0},   {x1, y1, 0},     {x0, y1, 0},      {x0, y0, h},      {x1, y0, h},
                {x1, y1, h},   {x0, y1, h},   {x0, ym, ridge}, {x1, ym, ridge},  {dx0, y0, 0},     {dx1, y0, 0},
                {dx1, y0, door}, {dx0, y0, door}, {x0 + 16, y0 + 16, 16}, {x1 - 16, y0 + 16, 16},
                {x1 - 16, y1 - 16, 16}, {x0 + 16, y1 - 16, 16}, {dx0, y0, h}, {dx1, y0, h}};
  m.facets = {
      facet({0, 10, 13, 18, 4}, 1, "stone01"),   // south wall, west of the door
      facet({11, 1, 5, 19, 12}, 1, "stone01"),   // east of the door
      facet({13, 12, 19, 18}, 1, "stone01"),     // above the door
      facet({10, 11, 12, 13}, 1, "checker"),     // the door
      facet({1, 2, 6, 5}, 1, "stone01"),         // east wall
      facet({2, 3, 7, 6}, 1, "stone01"),         // north wall
      facet({3, 0, 4, 7}, 1, "stone01"),         // west wall
      facet({5, 6, 9}, 1, "stone01"),            // east gable
      facet({7, 4, 8}, 1, "stone01"),            // west gable
      facet({4, 5, 9, 8}, 4, "wood01"),          // roof, south slope
      facet({6, 7, 8, 9}, 4, "wood01"),          // roof, north slope
      facet({14, 15, 16, 17}, 3, "wood01"),      // floor
  };
  m.facets[3].event_id = 1;
  m.facets[3].cog = 1;
  return m;
}

OdmModel hall() {
  const int32_t x0 = 13312, x1 = 14336, y0 = 3584, y1 = 4864, h = 768, floor = 32;
  OdmModel m;
  m.name = "hall01";
  m.second_name = "hall";
  m.vertices = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, h}, {x1, y0, h},
                {x1, y1, h}, {x0, y1, h}, {x0, y0, floor}, {x1, y0, floor}, {x1, y1, floor}, {x0, y1, floor}};
  m.facets = {
      facet({1, 2, 6, 5}, 1, "stone01"),          // east wall, outside
      facet({2, 3, 7, 6}, 1, "stone01"),          // north wall, outside
      facet({3, 0, 4, 7}, 1, "stone01"),          // west wall, outside
      // The inside walls stand on the floor (the software view orders surfaces where their edges
      // cross, so faces must not pass through each other).
      facet({5, 6, 10, 9}, 1, "stone01"),           // east wall, inside
      facet({6, 7, 11, 10}, 1, "checker", kScrollU),  // north wall, inside: a scrolling banner
      facet({7, 4, 8, 11}, 1, "stone01"),           // west wall, inside
      facet({4, 7, 6, 5}, 5, "wood01"),           // ceiling
      facet({4, 5, 6, 7}, 3, "stone01"),          // roof
      facet({8, 9, 10, 11}, 3, "wood01"),         // floor
  };
  return m;
}

OdmModel fountain() {
  const int32_t cx = 12800, cy = 2816, a = 384, rim = 96, water = 64, c = 64, top = 320;
  OdmModel m;
  m.name = "fountain";
  m.second_name = "fountain";
  m.vertices = {{cx - a, cy - a, 0},     {cx + a, cy - a, 0},     {cx + a, cy + a, 0},     {cx - a, cy + a, 0},
                {cx - a, cy - a, rim},   {cx + a, cy - a, rim},   {cx + a, cy + a, rim},   {cx - a, cy + a, rim},
                {cx - a, cy - a, water}, {cx + a, cy - a, water}, {cx + a, cy + a, water}, {cx - a, cy + a, water},
                {cx - c, cy - c, water}, {cx + c, cy - c, water}, {cx + c, cy + c, water}, {cx - c, cy + c, water},
                {cx - c, cy - c, top},   {cx + c, cy - c, top},   {cx + c, cy + c, top},   {cx - c, cy + c, top}};
  m.facets = {
      facet({0, 1, 5, 4}, 1, "stone01"),  // basin, outside
      facet({1, 2, 6, 5}, 1, "stone01"),
      facet({2, 3, 7, 6}, 1, "stone01"),
      facet({3, 0, 4, 7}, 1, "stone01"),
      facet({9, 8, 4, 5}, 1, "stone01"),  // basin, inside above the water
      facet({10, 9, 5, 6}, 1, "stone01"),
      facet({11, 10, 6, 7}, 1, "stone01"),
      facet({8, 11, 7, 4}, 1, "stone01"),
      facet({8, 9, 10, 11}, 3, "wtrtyl", kFluid),      // the water
      facet({12, 13, 17, 16}, 1, "wtrtyla", kAnimated),  // the column's south side
      facet({13, 14, 18, 17}, 1, "wtrtyl", kScrollV),  // east side: running water
      facet({14, 15, 19, 18}, 1, "stone01"),
      facet({15, 12, 16, 19}, 1, "stone01"),
      facet({16, 17, 18, 19}, 3, "stone01", kInvisible),  // the column's top
  };
  return m;
}

// The building of a street lot: walls, a gable roof whose ridge runs along the street, and the
// door in the front wall, whose touch (or the trigger key before it) runs `event`. Built facing
// south on the north side, then turned half round about the street's middle for the south side.
OdmModel street_building(int lot, int event) {
  const TownDoor door = town_door(lot);
  const int32_t x0 = door.x - kLotWidth / 2, x1 = door.x + kLotWidth / 2, y0 = kStreetY + kHalfStreet,
                y1 = y0 + kLotDepth, ym = (y0 + y1) / 2, h = 512, ridge = 768;
  const int32_t dx0 = door.x - 128, dx1 = door.x + 128, door_top = 384;
  OdmModel m;
  char name[16];
  std::snprintf(name, sizeof name, "town%02d", lot);
  m.name = name;
  m.second_name = "house";
  m.vertices = {{x0, y0, 0},  {x1, y0, 0},  {x1, y1, 0},      {x0, y1, 0},        {x0, y0, h},  {x1, y0, h},
                {x1, y1, h},  {x0, y1, h},  {x0, ym, ridge},  {x1, ym, ridge},    {dx0, y0, 0}, {dx1, y0, 0},
                {dx1, y0, door_top}, {dx0, y0, door_top}, {dx0, y0, h}, {dx1, y0, h}};
  if (lot % 2 == 1)
    for (OdmPoint& p : m.vertices) p.x = 2 * door.x - p.x, p.y = 2 * kStreetY - p.y;
  m.facets = {
      facet({0, 10, 13, 14, 4}, 1, "stone01"),  // front wall, left of the door
      facet({11, 1, 5, 15, 12}, 1, "stone01"),  // right of the door
      facet({13, 12, 15, 14}, 1, "stone01"),    // above the door
      facet({10, 11, 12, 13}, 1, "checker", kPartyTouchEvent),  // the door
      facet({1, 2, 6, 5}, 1, "stone01"),        // side walls and back
      facet({2, 3, 7, 6}, 1, "stone01"),
      facet({3, 0, 4, 7}, 1, "stone01"),
      facet({5, 6, 9}, 1, "stone01"),           // gables
      facet({7, 4, 8}, 1, "stone01"),
      facet({4, 5, 9, 8}, 4, "wood01"),         // roof, front and back slopes
      facet({6, 7, 8, 9}, 4, "wood01"),
  };
  m.facets[3].event_id = int16_t(event);
  return m;
}

OdmDecoration decoration(const OdmMap& map, const char* name, int32_t x, int32_t y, int32_t yaw = 0, int16_t degrees = 0) {
  OdmDecoration d;
  d.name = name;
  d.at = {x, y, odm_ground_height(map, x, y)};
  d.yaw = yaw;
  d.degrees = degrees;
  return d;
}

void add_starts(OdmMap& map, int32_t party_x, int32_t party_y) {
  map.decorations.push_back(decoration(map, "Party Start", party_x, party_y, 512));
  map.decorations.push_back(decoration(map, "North Start", 256, 21248, 1536));
  map.decorations.push_back(decoration(map, "South Start", 256, -21248, 512));
  map.decorations.push_back(decoration(map, "East Start", 21248, 256, 1024));
  map.decorations.push_back(decoration(map, "West Start", -21248, 256, 0, 0));
}

}  // namespace

std::vector<OdmGround> demo_map_grounds() { return grounds(); }

std::vector<uint8_t> outdoor_tile_bytes(const std::vector<OdmGround>& g) { return tile_bytes(g); }

const std::vector<TownHouse>& town_houses() {
  static const std::vector<TownHouse> list = [] {
    std::vector<TownHouse> houses = {
        // house, event, lot
        {1, 50, 0},   // the weapon shop
        {29, 51, 1},  // the magic shop, across the street
        {15, 52, 2},  // the armour shop
        {42, 53, 3},  // the alchemist
        {21, 54, 4},  // the tavern
        {22, 55, 5},  // the bank
        {23, 56, 6},  // the temple
        {27, 57, 7},  // the stables
        {139, 70, 17},  // the fire guild
        {80, 71, 16},   // the temple of the sun
        {108, 72, 15},  // the tavern with the card game
        {128, 73, 14},  // the town bank
        {90, 74, 13},   // the training ground
        {78, 75, 12},   // the temple that raises the dead as zombies
        {102, 82, 10},  // the town hall
        {54, 80, 11},   // the long-road stables, across the street
        {119, 90, 8},   // the mercenary guild
        {66, 91, 9},    // the boat house by the pier
        {186, 92, 18},  // the throne room
        {187, 93, 19},  // the jail, across the street
        {0, 94, 20},    // the arena's gate: its event (out01.txt) leads into "d05.blv"
    };
    std::set<int> lots, events;
    for (const TownHouse& h : houses)
      if (h.lot < 0 || h.lot >= kTownStreetLots || !lots.insert(h.lot).second || !events.insert(h.event).second ||
          h.event < 1 || h.event > 65535 || h.house < 0)
        throw std::logic_error("town house " + std::to_string(h.house) + ": its lot or event is taken or out of range");
    return houses;
  }();
  return list;
}

TownDoor town_door(int lot) {
  const int32_t x = lot < kEastLots ? kStreetX0 + (lot / 2) * kLotPitch + kLotWidth / 2
                                    : kWestStreetX1 - ((lot - kEastLots) / 2) * kLotPitch - kLotWidth / 2;
  if (lot % 2 == 0) return {x, kStreetY + kHalfStreet, 512};
  return {x, kStreetY - kHalfStreet, 1536};
}

std::string town_house_events() {
  std::string out = "\n# The town's houses (datagen's town list): a hint that names the house, and entering it.\n";
  for (const TownHouse& h : town_houses())
    if (h.house != 0)
      out += "event " + std::to_string(h.event) + "\n0 hint 0\n0 enter_house " + std::to_string(h.house) + "\n1 stop\n";
  return out;
}

OdmMap make_demo_map() {
  OdmMap map;
  map.name = "out01";
  map.file_name = kDemoMapName;
  map.sky = "plansky1";
  map.ground = "grastyl";
  map.tile_set_types = {0, 5, 4, 10};
  for (int r = 0; r < kGrid; ++r)
    for (int c = 0; c < kGrid; ++c) map.heights[size_t(r) * kGrid + size_t(c)] = uint8_t(demo_height(c, r));
  const std::vector<OdmGround> g = grounds();
  map.tiles = tile_bytes(g);
  map.models = {house(), hall(), fountain()};
  for (const TownHouse& h : town_houses()) map.models.push_back(street_building(h.lot, h.event));

  add_starts(map, 12552, 1816);
  for (auto [x, y] : {std::pair{11200, 3400}, {12350, 3400}, {13250, 3400}, {14400, 3400}})
    map.decorations.push_back(decoration(map, "torch", x, y));
  // Trees on open grass, away from the town, the roads and the lake.
  Lcg rng{77u};
  int trees = 0;
  while (trees < 40) {
    const int c = 8 + int(rng.next() % 112), r = 8 + int(rng.next() % 112);
    bool open = true;
    for (int dr = -1; dr <= 1 && open; ++dr)
      for (int dc = -1; dc <= 1 && open; ++dc) open = is(g, c + dc, r + dr, OdmGround::grass);
    if (!open || std::hypot(c - kTownC, r - kTownR) < 12) continue;
    const int32_t x = (c - 64) * 512 + 64 + int32_t(rng.next() % 384), y = (64 - r) * 512 - 64 - int32_t(rng.next() % 384);
    map.decorations.push_back(decoration(map, "tree01", x, y, 0, int16_t(rng.next() % 360)));
    ++trees;
  }
  map.spawns.push_back({{-6144, 9216, odm_ground_height(map, -6144, 9216)}, 1024, 3, 1});
  map.spawns.push_back({{5120, -4096, odm_ground_height(map, 5120, -4096)}, 256, 2, 1});
  return map;
}

OdmMap make_plain_map(const std::string& name, int base_height) {
  OdmMap map;
  map.name = name.substr(0, name.find('.'));
  map.file_name = name;
  map.sky = "plansky1";
  map.ground = "grastyl";
  for (int r = 0; r < kGrid; ++r)
    for (int c = 0; c < kGrid; ++c)
      map.heights[size_t(r) * kGrid + size_t(c)] = uint8_t(std::clamp(
          base_height + int(std::lround(20 * gauss(c - 50, r - 50, 7))), 0, 255));
  add_starts(map, 0, 0);
  return map;
}

OdmMap make_out15_map() {
  OdmMap map = make_plain_map("out15.odm", 0);
  map.sky = "plansky3";
  map.models = {house(), hall(), fountain()};
  map.decorations.front().at = {12552, 1816, odm_ground_height(map, 12552, 1816)};
  return map;
}

OdmMap make_bench_map() {
  OdmMap map;
  map.name = "outb1";
  map.file_name = "outb1.odm";
  map.sky = "plansky3";
  map.ground = "grastyl";
  map.tile_set_types = {0, 5, 4, 10};
  std::vector<OdmGround> g(size_t(kGrid) * kGrid, OdmGround::grass);
  for (int r = 0; r < kGrid; ++r)
    for (int c = 0; c < kGrid; ++c) {
      const double h = 90 + 45 * std::sin(c * 0.21) * std::cos(r * 0.17) + 30 * std::sin((c + 2 * r) * 0.09) +
                       12 * std::cos(c * 0.7 + r * 0.3);
      map.heights[size_t(r) * kGrid + size_t(c)] = uint8_t(std::clamp(int(std::lround(h)), 0, 255));
      if (std::hypot(c - 90, r - 40) < 9) g[size_t(r) * kGrid + size_t(c)] = OdmGround::water;
      else if (std::sin(c * 0.13) * std::sin(r * 0.11) > 0.55) g[size_t(r) * kGrid + size_t(c)] = OdmGround::dirt;
    }
  // The lake is level, below its shore.
  for (int r = 28; r <= 52; ++r)
    for (int c = 78; c <= 102; ++c)
      if (std::hypot(c - 90, r - 40) < 10) map.heights[size_t(r) * kGrid + size_t(c)] = 30;
  map.tiles = tile_bytes(g);
  add_starts(map, 0, 0);
  Lcg rng{991u};
  for (int i = 0; i < 660; ++i) {
    const int32_t x = int32_t(rng.next() % 60000) - 30000, y = int32_t(rng.next() % 60000) - 30000;
    map.decorations.push_back(decoration(map, i % 11 == 0 ? "torch" : "tree01", x, y, 0, int16_t(rng.next() % 360)));
  }
  map.spawns.push_back({{2048, 2048, odm_ground_height(map, 2048, 2048)}, 1024, 3, 1});
  return map;
}

std::vector<NamedTexture> make_outdoor_texture_images() {
  static const std::vector<NamedTexture> images = [] {
    std::vector<NamedTexture> out;
    // Skies: clouds over two different blues.
    struct Sky {
      const char* name;
      int palette;
      Rgb low, high;
    };
    for (const Sky& s : {Sky{"plansky1", 111, {30, 60, 150}, {235, 240, 250}}, Sky{"plansky3", 112, {70, 120, 200}, {250, 245, 235}}}) {
      Texture8 t;
      t.width = t.height = 128;
      t.palette_id = s.palette;
      for (int i = 1; i < 256; ++i) t.palette[size_t(i)] = mix(s.low, s.high, i - 1, 254);
      t.pixels.resize(128 * 128);
      const double tau = 6.283185307179586 / 128;
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
          double v = 0.5 * std::sin(tau * (2 * x + y) + s.palette) * std::cos(tau * (y * 3 - x)) +
                     0.3 * std::sin(tau * (5 * x - 3 * y) + 1.3) + 0.2 * std::cos(tau * (7 * x + 9 * y));
          v = std::clamp(0.5 + 0.5 * v, 0.0, 1.0);
          t.pixels[size_t(y) * 128 + size_t(x)] = uint8_t(1 + std::lrint(v * 254));
        }
      out.push_back({s.name, std::move(t)});
    }
    // The animated water: four frames of the demo water, its ripples shifted.
    const Texture8 water = make_pattern_texture(TexturePattern::water, 104, 128);
    for (int i = 0; i < 4; ++i) {
      Texture8 t = water;
      std::rotate(t.pixels.begin(), t.pixels.begin() + ptrdiff_t(i) * 8 * t.width, t.pixels.end());
      out.push_back({std::string("wtrtyl") + char('a' + i), std::move(t)});
    }
    return out;
  }();
  return images;
}

std::vector<NamedEntry> make_outdoor_textures() {
  static const std::vector<NamedEntry> entries = [] {
    std::vector<NamedEntry> out;
    for (const NamedTexture& t : make_outdoor_texture_images()) {
      // Each sky with its own palette first.
      if (t.name.compare(0, 7, "plansky") == 0)
        out.push_back({palette_entry_name(t.texture.palette_id), make_palette_entry(t.texture.palette_id, t.texture.palette)});
      out.push_back({t.name, make_texture_entry(t.name, t.texture, {true})});
    }
    return out;
  }();
  return entries;
}

Texture8 make_map_overview(const OdmMap& map) {
  Texture8 t;
  t.width = t.height = 512;
  t.palette = make_terrain_palette();
  t.palette_id = kTerrainPalette;
  t.pixels.resize(size_t(512) * 512);
  auto height = [&](int c, int r) {
    c = std::clamp(c, 0, kGrid - 1);
    r = std::clamp(r, 0, kGrid - 1);
    return int(map.heights[size_t(r) * kGrid + size_t(c)]);
  };
  for (int py = 0; py < 512; ++py)
    for (int px = 0; px < 512; ++px) {
      const int c = px / 4, r = py / 4;
      const int byte = map.tiles[size_t(r) * kGrid + size_t(c)];
      int first = kRampGrass;
      if (byte >= kWaterByte && byte < kDirtByte) first = kRampWater;
      else if (byte >= kDirtByte && byte < kRoadByte) first = kRampDirt;
      else if (byte >= kRoadByte) first = kRampCobble;
      else if (byte >= kGrassByte + kTileToSecondOther) first = ((px + py) & 2) ? kRampWater : kRampGrass;
      // Light from the north-west: brighter where the ground rises that way, and higher ground lighter.
      const int slope = (height(c - 1, r) - height(c + 1, r)) + (height(c, r - 1) - height(c, r + 1));
      const double level = 22 + height(c, r) / 6.0 + slope * 1.5;
      t.pixels[size_t(py) * 512 + size_t(px)] = uint8_t(first + std::clamp(int(std::lround(level)), 0, kRampLength - 1));
    }
  // Buildings: their footprints in dark stone.
  for (const OdmModel& m : map.models) {
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
    for (const OdmPoint& p : m.vertices) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    for (int32_t y = y0; y <= y1; y += 128)
      for (int32_t x = x0; x <= x1; x += 128) {
        const int px = (x + 32768) / 128, py = (32768 - y) / 128;
        if (px >= 0 && px < 512 && py >= 0 && py < 512) t.pixels[size_t(py) * 512 + size_t(px)] = uint8_t(kRampCobble + 4);
      }
  }
  return t;
}

}  // namespace datagen
