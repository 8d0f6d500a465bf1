// The outdoor maps' edges: which map lies beyond each side of a map, how many days the journey
// takes and on which side of the new map the party arrives.
#include <cstdio>
#include <cstring>

#include "engine/system/Shell.h"
#include "party/Party.h"
#include "world/OutdoorMap.h"

int32_t travel_base_days = 0;
int32_t arrival_side = 0;

namespace {

constexpr int32_t kEdge = 22528;  // 44 cells of 512 from the centre
constexpr int kNorth = 1, kSouth = 2, kEast = 3, kWest = 4;

struct Neighbour {
  uint8_t map, days, arrive;
};

// By map number 1-15 and side (north, south, east, west); map 0 means none. Maps 1 and 7 (the
// demo's town and the meadows south of it) border each other: two days' walk.
constexpr Neighbour kNeighbours[15][4] = {
    {{}, {7, 2, 1}, {}, {}},                        // 1
    {{4, 5, 2}, {11, 5, 1}, {4, 7, 2}, {3, 5, 3}},  // 2
    {{5, 5, 2}, {6, 5, 1}, {2, 5, 4}, {13, 5, 3}},  // 3
    {{14, 5, 3}, {2, 5, 1}, {}, {5, 5, 3}},         // 4
    {{4, 7, 4}, {3, 5, 1}, {4, 5, 4}, {3, 7, 1}},   // 5
    {{3, 5, 2}, {}, {11, 5, 4}, {}},                // 6
    {{1, 2, 2}, {}, {}, {}},                        // 7
    {},                                             // 8
    {},                                             // 9
    {},                                             // 10
    {{2, 5, 2}, {6, 7, 3}, {2, 7, 2}, {6, 5, 3}},   // 11
    {},                                             // 12
    {{}, {}, {3, 5, 4}, {}},                        // 13
    {{}, {4, 7, 1}, {4, 5, 1}, {}},                 // 14
    {},                                             // 15
};

}  // namespace

int adjacent_outdoor_map(const char* map_name, int32_t x, int32_t y, char* out, int out_size) {
  if (!map_name || !out || out_size < 10 || std::strlen(map_name) != 9) return 0;
  char lower[10];
  for (int i = 0; i < 10; ++i) {
    const char c = map_name[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (std::strncmp(lower, "out", 3) != 0 || lower[3] < '0' || lower[3] > '9' || lower[4] < '0' || lower[4] > '9')
    return 0;
  const int number = (lower[3] - '0') * 10 + (lower[4] - '0');
  if (number < 1 || number > 15) return 0;
  int side;
  if (x < -kEdge)
    side = kWest;
  else if (x > kEdge)
    side = kEast;
  else if (y < -kEdge)
    side = kSouth;
  else if (y > kEdge)
    side = kNorth;
  else
    return 0;

  // The passage between the two special maps.
  const bool armour = party_wears_item_604(0);
  if ((number == 14 && side == kWest && armour) || (number == 15 && side == kEast)) {
    std::snprintf(out, size_t(out_size), number == 14 ? "out15.odm" : "out14.odm");
    travel_base_days = 1;
    arrival_side = number == 14 ? kEast : kWest;
    view_flags &= ~(0x0004u | 0x0080u | 0x0200u);
    return 1;
  }
  const Neighbour& n = kNeighbours[number - 1][side - 1];
  if (n.map == 0 || n.map > 15) return 0;
  std::snprintf(out, size_t(out_size), "out%02d.odm", n.map);
  travel_base_days = n.days;
  arrival_side = n.arrive;
  return 1;
}
