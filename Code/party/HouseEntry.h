// Entering a house: whether the party may go in (opening hours, a shop's ban), the throne room's
// jail for a party with an unpaid fine, the visit state made ready (picture, kind, residents and
// their portraits, the exit), the house movie and the owner's greeting.
//
// Owned by the party layer, beside the visit state it fills. The event command that enters a
// house (opcode 2) calls enter_house directly and, when the party went in, leaves
// `house_request` for the house window; so do the two commands that move an NPC about a house
// (opcodes 39 and 40), whose request also steps out of the open house first. The interface opens
// what is asked at its dispatcher's next step (interface/HouseRequests.h), as it opens a chest's
// window. The house window's own background ("evt02" in the skin's colours) is loaded when the
// window opens, since the skin is the interface's. Main thread only.
#pragma once
#include <cstdint>

// Enters house `house` (1-525): true when the party went in (the visit state is filled, the movie
// runs, the owner greeted), false when the house is closed at this hour, the shop has banned the
// party, or the id is the end of the game (600, 601: the request asks for the win screen instead).
// Any other id is refused after the status line is emptied and the action queue cut.
bool enter_house(int house);
// Fills the visit state's residents and portraits for house `house`: the proprietor's portrait
// first (when its picture row has one), then every per-game NPC living there that does not travel
// with the party (each counts a meeting, up to 2), then the exit icon when the house has an exit
// whose quest bit (when positive) the party has; at most six portraits.
void collect_house_residents(int house);
// Whether a house with these hours is open at `hour` (0-23): close 0 never closes; hours may wrap
// past midnight.
bool house_open_at(int open_hour, int close_hour, int hour);

// The transition icons by number (0 none, 1-5 "ticon01"-"ticon05", 6 "istairup", 7 "itrap",
// 8 "outside", 9 "idoor", 10 "isecdoor"); "" for 0 and numbers outside the list.
const char* transition_icon_name(int icon);

// What the interface is to open at its dispatcher's next step; the last request wins.
enum HouseRequestKind : int32_t {
  HOUSE_REQUEST_NONE = 0,
  HOUSE_REQUEST_OPEN,        // the house window of `house`, entered already (opcode 2)
  HOUSE_REQUEST_WIN_SCREEN,  // the end of the game (house 600 or 601)
  // Opcode 39 gave NPC 8 topic event 78: step out of the open house, close its window, enter
  // house 170 and open its window with npc text 91 in the conversation box.
  HOUSE_REQUEST_NPC_MOVED_IN,
  // Opcode 40 moved an NPC while house 165's window may be open: when it is, step out, close the
  // movie and the window, enter 165 again (event source 1) and open a window without buttons.
  HOUSE_REQUEST_RESIDENT_MOVED,
  // An event sent the party to another map from inside a house: the house is left (sounds
  // stopped, the dialog stepped back to the top, movie and windows closed) before the map changes.
  HOUSE_REQUEST_LEAVE_FOR_MAP_CHANGE,
};
struct HouseRequest {
  int32_t kind = HOUSE_REQUEST_NONE;
  int32_t house = 0;
};
extern HouseRequest house_request;
