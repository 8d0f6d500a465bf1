// Entering a house: whether the party may go in (opening hours, a shop's ban), the throne room's
// jail for a party with an unpaid fine, the visit state made ready (picture, kind, background,
// residents and their portraits, the exit), the house movie and the owner's greeting.
//
// Owned by the interface. The event command that enters a house calls enter_house through
// event_hooks.enter_house (the event code lies a layer below; register_house_entry fills it at
// start-up) and then opens the house's dialogue window; the house screens' own transfers call it
// directly. Main thread only.
#pragma once

// Enters house `house` (1-525): true when the party went in (the visit state is filled, the movie
// runs, the owner greeted), false when the house is closed at this hour, the shop has banned the
// party, or the id is the end of the game (600, 601: the win screen shows instead).
bool enter_house(int house);
// Fills the visit state's residents and portraits for house `house`: the proprietor's portrait
// first (when its picture row has one), then every per-game NPC living there that does not travel
// with the party (each counts a meeting, up to 2), then the exit icon when the house has an exit
// whose quest bit (when positive) the party has; at most six portraits.
void collect_house_residents(int house);
// Whether a house with these hours is open at `hour` (0-23): close 0 never closes; hours may wrap
// past midnight.
bool house_open_at(int open_hour, int close_hour, int hour);
// Hands the event code its way in (event_hooks.enter_house).
void register_house_entry();
