#include "datagen/arena_level.h"

#include <algorithm>
#include <array>
#include <vector>

#include "datagen/blv_builder.h"

namespace datagen {

namespace {

constexpr int kHall = 1;
constexpr int32_t kTile = 2048;
constexpr uint32_t kTriggerKey = 0x2000000, kPartyTouch = 0x80000;

// The cuts of [from, to] at every multiple of the tile and at the extra points, in order.
std::vector<int32_t> cuts(int32_t from, int32_t to, std::vector<int32_t> extra = {}) {
  std::vector<int32_t> out = {from};
  for (int32_t v = (from / kTile + 1) * kTile; v < to; v += kTile) extra.push_back(v);
  std::sort(extra.begin(), extra.end());
  for (int32_t v : extra)
    if (v > out.back() && v < to) out.push_back(v);
  out.push_back(to);
  return out;
}

}  // namespace

BlvLevel make_arena_level() {
  LevelBuilder b;
  b.level.sectors.resize(2);
  const std::array<int, 3> east{1, 0, 0}, west{-1, 0, 0}, north{0, 1, 0}, south{0, -1, 0};
  const std::vector<int32_t> xs = cuts(kArenaX0, kArenaX1), ys = cuts(kArenaY0, kArenaY1);
  // Floor and ceiling in tiles of 2048 units (a chequer of stone and wood), walls in pieces as
  // wide.
  for (size_t i = 0; i + 1 < xs.size(); ++i)
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      b.floor(kHall, b.horizontal(xs[i], ys[j], xs[i + 1], ys[j + 1], 0), (i + j) % 2 ? "wood01" : "stone01");
      b.ceiling(kHall, b.horizontal(xs[i], ys[j], xs[i + 1], ys[j + 1], kArenaHeight));
    }
  // The south wall: the way out and the master's stand are sections of their own.
  const std::vector<int32_t> south_cuts = cuts(kArenaX0, kArenaX1, {kArenaExitX0, kArenaExitX1, kArenaStandX0, kArenaStandX1});
  for (size_t i = 0; i + 1 < south_cuts.size(); ++i) {
    const int f = b.wall(kHall, b.at_y(kArenaY0, south_cuts[i], south_cuts[i + 1], 0, kArenaHeight), north);
    BlvFacet& facet = b.level.facets[size_t(f)];
    if (south_cuts[i] == kArenaExitX0) {
      facet.event_id = 1;
      facet.attributes |= kTriggerKey | kPartyTouch;
      facet.texture = "wood01";
    } else if (south_cuts[i] == kArenaStandX0) {
      facet.event_id = 2;
      facet.attributes |= kTriggerKey;
      facet.texture = "checker";
    }
  }
  for (size_t i = 0; i + 1 < xs.size(); ++i)
    b.wall(kHall, b.at_y(kArenaY1, xs[i], xs[i + 1], 0, kArenaHeight), south);
  for (size_t j = 0; j + 1 < ys.size(); ++j) {
    b.wall(kHall, b.at_x(kArenaX0, ys[j], ys[j + 1], 0, kArenaHeight), east);
    b.wall(kHall, b.at_x(kArenaX1, ys[j], ys[j + 1], 0, kArenaHeight), west);
  }
  b.weld();
  b.outline();
  // Two lights over the sand, torches in the corners, the start before the master's stand.
  b.level.lights.push_back({{3840, 4800, 900}, 4000, 255, 235, 200, 5, 0});
  b.level.lights.push_back({{3840, 8200, 900}, 4000, 255, 235, 200, 5, 0});
  b.level.sectors[kHall].lights = {0, 1};
  const int32_t in = 96;
  for (const BlvPoint& at : {BlvPoint{kArenaX0 + in, kArenaY0 + in, 0}, BlvPoint{kArenaX1 - in, kArenaY0 + in, 0},
                             BlvPoint{kArenaX0 + in, kArenaY1 - in, 0}, BlvPoint{kArenaX1 - in, kArenaY1 - in, 0}}) {
    b.level.sectors[kHall].decorations.push_back(int(b.level.decorations.size()));
    b.level.decorations.push_back({"torch", at, 0, 0, 0});
  }
  b.level.sectors[kHall].decorations.push_back(int(b.level.decorations.size()));
  b.level.decorations.push_back({"Party Start", {kArenaEntryX, kArenaEntryY, 0}, kArenaEntryYaw, 0, 0});
  b.level.sectors[kHall].base_light = 10;
  return b.level;
}

}  // namespace datagen
