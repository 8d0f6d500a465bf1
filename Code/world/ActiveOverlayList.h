// The active overlays: short sprite animations that sit on a thing of the world or on a party
// portrait (a spell's sparkle over a character, a hit marker), `active_overlays`, 50 records and
// a changed flag that asks the frame for a full interface redraw.
//
// The list is the party rules' (they save it with the game and empty it for a new game); its
// operations live here with the frame composition: spells, monster spells and house services
// start overlays (add, or the add_stub form that some of them use), the portrait drawing draws
// the ones meant for a portrait slot (draw_portrait_overlays) and the frame reads and clears the
// changed flag. The overlay kinds (their ids, sprite groups and drawing types) are the overlay
// description list's (party/DescriptionLists.h).
//
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)

// One overlay (20 bytes, stored in saved games). Free while `remaining` is 0 or less.
struct ActiveOverlay {
  int16_t target_code = 0;   // 310..350 + portrait slot for the portrait overlays
  int16_t kind_row = 0;      // row of the overlay description list
  int16_t elapsed = 0;       // game ticks since the start
  int16_t remaining = 0;     // game ticks left
  int16_t x = 0, y = 0;      // the two spare values: a portrait overlay's screen position
  int16_t target = 0;        // object id of the thing the overlay sits on, 0 for a portrait
  int16_t flags = 0;
  int32_t scale = 0x10000;   // 16.16

  // Clears bytes 2 to 15 (everything from the kind row to the flags) and sets the scale to 1.0.
  void reset();
};
static_assert(sizeof(ActiveOverlay) == 20);
static_assert(offsetof(ActiveOverlay, kind_row) == 2 && offsetof(ActiveOverlay, remaining) == 6 &&
              offsetof(ActiveOverlay, target) == 12 && offsetof(ActiveOverlay, scale) == 16);

class ActiveOverlayList {
 public:
  static constexpr int kCount = 50;
  static constexpr int kMaxPortraitOverlays = 5;

  // Starts an overlay in the first free record: 1, or 0 when all 50 are busy. The kind row is the
  // row whose id equals `kind_id` (row 0 when none does); a duration of 0 takes the kind's sprite
  // group's whole run (its total x 8 ticks). A run longer than the record's 16 bits holds is cut
  // to 32767 ticks.
  int32_t add(int32_t kind_id, int32_t target, int32_t duration, int32_t scale, int32_t flags);
  // The form the portrait-effect requests of spells, monster spells and some house services use:
  // starts nothing and returns 0.
  int32_t add_stub(int32_t kind_id, int32_t target, int32_t duration, int32_t scale);
  // Every record reset and free, the changed flag cleared (a new game).
  void clear();

  ActiveOverlay overlays[kCount];
  int32_t changed = 0;  // a record was started: redraw the interface
};
static_assert(sizeof(ActiveOverlayList) == 1004);

#pragma pack(pop)

extern ActiveOverlayList active_overlays;

// Draws, through the software sprite drawer into the whole screen, the running overlays of the
// portrait slot (0-3): target code 310, 320, 330, 340 or 350 plus the slot and no target. At
// most five. Draws into the display's open drawing buffer; nothing when none is open.
void draw_portrait_overlays(int slot);
