// The stables' and boats' fixed routes: the built-in route table, the four route slots of each
// transport house (54-73) and whether a route runs today.
//
// Owned by the game rules. Read by the house entry (the owner's greeting) and the transport panel.
// Main thread only.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct TransportRoute {
  uint8_t map;           // destination: a row of map_stats
  uint8_t weekdays[7];   // non-zero on the days it runs, by day of the month mod 7
  uint8_t days;          // length of the journey in days
  uint8_t unused[3];
  int32_t x, y, z;       // arrival position
  int32_t direction;     // arrival facing, 0-2047
  int32_t quest_bit;     // party quest bit the route needs; 0 none
};
#pragma pack(pop)
static_assert(sizeof(TransportRoute) == 32);

constexpr int kTransportRoutes = 35;
extern const TransportRoute transport_routes[kTransportRoutes];

constexpr int kFirstTransportHouse = 54;
constexpr int kTransportHouses = 20;  // houses 54-73
constexpr uint8_t kNoRoute = 255;
// Four route numbers per transport house, by house id - 54 (kNoRoute: none).
extern const uint8_t house_route_slots[kTransportHouses][4];

// The party's day of the month, 0-27.
int party_day_of_month();
// Route 0-34 runs today: its weekday flag for the day of the month mod 7 is set and its quest bit
// is 0 or set (with_quest_bit false skips the quest bit).
bool transport_route_runs_today(int route, bool with_quest_bit = true);
// Any of the house's four routes runs today; house_index = house id - 54 (false outside 0-19).
bool transport_available_today(int house_index);

// Houses above this id are boats (for the followers' help), the others stables.
constexpr int kLastStablesHouse = 62;
// The fare: base 25 in a stables house (type 27), else 50, times the house's `val` (truncated);
// lowered by the trade value t to (100 - t) x b / 100, never below b / 3.
int32_t journey_price(int house_type, float val, int trade_value);
// The journey's days for a route of `days`: in a boat house (id above 62) a hired sailor (8)
// saves 2, a navigator (9) 3, a pirate (45) 2; in a stables house a groom (35) 2; an explorer
// (44) 1 in both; at least 1.
int journey_days(int days, int house);
// The route in slot 0-3 of a transport house, kNoRoute for none (or a house outside 54-73).
int house_route(int house, int slot);
