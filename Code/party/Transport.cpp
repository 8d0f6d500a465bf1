/*
 * Answers which fixed journeys a transport house sells, whether they run today, what they cost and
 * how long they take. A house id becomes a row of house_route_slots by subtracting 54, each entry
 * there is an index into transport_routes, and that row holds the running days and the arrival
 * point. Both tables are constant; what varies is the event calendar, the party's quest bits and
 * the professions of its followers. The two house lookups take different arguments: house_route
 * wants the house id, transport_available_today the index already reduced by 54.
 */
#include "party/Transport.h"

#include "party/Events.h"
#include "party/NPCTable.h"
#include "party/Party.h"

// map, weekdays (day of the month mod 7), days, spare, x, y, z, direction, quest bit
const TransportRoute transport_routes[kTransportRoutes] = {
    {3, {1, 0, 1, 0, 1, 0, 0}, 2, {}, -18048, 4636, 833, 1536, 0},
    {4, {0, 1, 0, 1, 0, 1, 0}, 2, {}, -2527, -6773, 1153, 896, 0},
    {13, {1, 0, 1, 0, 1, 0, 0}, 2, {}, 4730, -10580, 320, 1024, 0},
    {2, {0, 1, 0, 1, 0, 1, 0}, 2, {}, -5692, 11137, 1, 1024, 0},
    {5, {1, 0, 0, 1, 0, 0, 0}, 3, {}, 7227, -16007, 2625, 640, 0},
    {6, {0, 0, 1, 0, 0, 1, 0}, 3, {}, 8923, 17191, 1, 512, 0},
    {14, {1, 0, 1, 0, 1, 0, 0}, 3, {}, 17059, 12331, 512, 1152, 0},
    {5, {0, 1, 0, 0, 1, 0, 1}, 2, {}, 7227, -16007, 2625, 640, 0},
    {2, {0, 1, 0, 1, 0, 1, 0}, 2, {}, -5692, 11137, 1, 1024, 0},
    {3, {1, 0, 1, 0, 1, 0, 0}, 3, {}, -18048, 4636, 833, 1536, 0},
    {4, {0, 1, 0, 1, 0, 1, 0}, 2, {}, -2527, -6773, 1153, 896, 0},
    {3, {1, 0, 1, 0, 1, 0, 1}, 3, {}, -18048, 4636, 833, 1536, 0},
    {2, {0, 1, 0, 0, 0, 1, 0}, 5, {}, -5692, 11137, 1, 1024, 0},
    {3, {0, 1, 0, 1, 0, 1, 0}, 2, {}, -18048, 4636, 833, 1536, 0},
    {4, {0, 1, 0, 1, 0, 1, 0}, 3, {}, -2527, -6773, 1153, 896, 0},
    {5, {0, 0, 1, 0, 0, 0, 1}, 5, {}, 7227, -16007, 2625, 640, 0},
    {13, {0, 1, 0, 1, 0, 1, 0}, 2, {}, -2183, -6941, 97, 0, 0},
    {14, {1, 0, 0, 0, 1, 0, 0}, 4, {}, 7913, 9476, 193, 0, 0},
    {9, {0, 0, 0, 0, 0, 0, 1}, 7, {}, 15616, 6390, 193, 1536, 64},
    {6, {0, 0, 1, 0, 0, 0, 0}, 6, {}, 19171, -19722, 193, 1024, 0},
    {14, {0, 1, 0, 1, 0, 1, 0}, 3, {}, 7913, 9476, 193, 0, 0},
    {6, {1, 0, 1, 0, 0, 0, 0}, 6, {}, 19171, -19722, 193, 1024, 0},
    {13, {1, 0, 1, 0, 1, 0, 0}, 4, {}, -2183, -6941, 97, 0, 0},
    {4, {0, 0, 0, 0, 0, 1, 0}, 6, {}, -709, -14087, 193, 1024, 0},
    {3, {0, 0, 0, 0, 0, 0, 1}, 6, {}, -10471, 13497, 193, 1536, 0},
    {9, {0, 1, 0, 1, 0, 0, 0}, 1, {}, 15616, 6390, 193, 1536, 64},
    {6, {0, 1, 0, 1, 0, 0, 0}, 1, {}, 19171, -19722, 193, 1024, 0},
    {3, {0, 1, 0, 1, 0, 1, 0}, 2, {}, -10471, 13497, 193, 1536, 0},
    {6, {1, 0, 1, 0, 0, 0, 0}, 4, {}, 19171, -19722, 193, 1024, 0},
    {9, {0, 0, 0, 0, 0, 0, 1}, 5, {}, 15616, 6390, 193, 1536, 64},
    {14, {0, 0, 0, 0, 1, 0, 0}, 5, {}, 7913, 9476, 193, 0, 0},
    {3, {0, 1, 0, 0, 0, 1, 0}, 4, {}, -10471, 13497, 193, 1536, 0},
    {4, {1, 0, 1, 0, 1, 0, 0}, 3, {}, -709, -14087, 193, 1024, 0},
    {13, {0, 0, 0, 1, 0, 0, 0}, 5, {}, -2183, -6941, 97, 0, 0},
    {76, {0, 0, 0, 0, 0, 0, 1}, 4, {}, 3844, 2906, 193, 512, 0},
};

constexpr uint8_t N = kNoRoute;
// A house with fewer than four different routes repeats one to fill its row, so house 56 offers
// routes 6, 7 and 8 with 8 in two slots. The numbers are positions in transport_routes, so
// inserting or reordering routes there means renumbering here.
const uint8_t house_route_slots[kTransportHouses][4] = {
    {0, 1, 1, 34},     // 54
    {2, 3, 4, 5},      // 55
    {6, 7, 8, 8},      // 56
    {9, 10, 10, 10},   // 57
    {11, 11, 12, 12},  // 58
    {13, 13, 13, 13},  // 59
    {14, 14, 15, 15},  // 60
    {N, N, N, N},      // 61
    {N, N, N, N},      // 62
    {N, N, N, N},      // 63
    {16, 17, 18, 19},  // 64
    {18, 20, 21, 21},  // 65
    {22, 23, 24, 25},  // 66
    {22, 22, 23, 23},  // 67
    {N, N, N, N},      // 68
    {27, 28, 29, 30},  // 69
    {31, 32, 33, 33},  // 70
    {24, 24, 24, 24},  // 71
    {N, N, N, N},      // 72
    {N, N, N, N},      // 73
};

int party_day_of_month() { return event_calendar().day_of_month; }

bool transport_route_runs_today(int route, bool with_quest_bit) {
  if (route < 0 || route >= kTransportRoutes) return false;
  const TransportRoute& r = transport_routes[route];
  // On day 9 of the month the index is 9 % 7 = 2, so route 0, with its flags on 0, 2 and 4, runs
  // and route 1 does not.
  if (!r.weekdays[party_day_of_month() % 7]) return false;
  return !with_quest_bit || r.quest_bit == 0 || test_bit(party.quest_bits, r.quest_bit);
}

bool transport_available_today(int house_index) {
  if (house_index < 0 || house_index >= kTransportHouses) return false;
  for (const uint8_t route : house_route_slots[house_index])
    if (route != kNoRoute && transport_route_runs_today(route)) return true;
  return false;
}

// With val 2 in a type 27 house b is 50: trade value 10 gives 90 x 50 / 100 = 45, while trade
// value 80 gives 10 and the floor 50 / 3 = 16 is charged instead.
int32_t journey_price(int house_type, float val, int trade_value) {
  const int base = house_type == 27 ? 25 : 50;
  const int64_t b = static_cast<int64_t>(base * val);
  const int64_t lowered = (100 - int64_t(trade_value)) * b / 100;
  return static_cast<int32_t>(lowered > b / 3 ? lowered : b / 3);
}

int journey_days(int days, int house) {
  // Savings of different professions add up and the floor applies once at the end: 5 days by boat
  // with professions 8 and 9 come to 0 and are returned as 1.
  if (house > kLastStablesHouse) {
    if (party_has_npc_profession(8)) days -= 2;
    if (party_has_npc_profession(9)) days -= 3;
    if (party_has_npc_profession(45)) days -= 2;
  } else if (party_has_npc_profession(35)) {
    days -= 2;
  }
  if (party_has_npc_profession(44)) days -= 1;
  return days < 1 ? 1 : days;
}

int house_route(int house, int slot) {
  const int index = house - kFirstTransportHouse;
  if (index < 0 || index >= kTransportHouses || slot < 0 || slot > 3) return kNoRoute;
  return house_route_slots[index][slot];
}
