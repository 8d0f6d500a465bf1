// The transport houses (stables and boats), the town hall and the jail: their panels, the
// journey, the bounty's showing and the fine's payment.
//
// Owned by the interface (the house screens). The panels are drawn by the house window's kind
// panel each frame in the house dialog state; a service runs the first time its state is drawn
// (the journey) or when the typed amount is accepted (the fine). The rules are the party layer's
// (party/Transport.h, party/TownHall.h). Main thread only.
#pragma once
#include <cstdint>

// Panel of the stables and boats: the fare and today's routes (state 1), the journey (105-108).
void draw_transport();
// Panel of the town hall: the fine, the menu (state 1), the bounty (99), the fine's typed amount
// (100).
void draw_town_hall();
// Panel of the jail: the sentence.
void draw_jail();

// The route slots 0-3 of a transport house the menu lists today: a route, not the previous slot's,
// running today with its quest bit.
bool transport_slot_listed(int house, int slot);

// Runs the journey of route slot 0-3 of the open transport house: a slot whose route does not run
// today (its weekday or its quest bit) is refused with sound 27 and nothing charged; too little
// gold is refused with the owner's line 3; otherwise the fare is taken, the party moves (another
// map: autosave and a level change with the pending move; the same map: placed at once), the
// days pass with a full rest, the owner's line 2 and the active member's reaction play, the
// screen waits on the platform clock (2.5 s on a boat, 1.5 s at the stables) and the house is
// left. Gives true when the party travelled.
bool travel_by_route_slot(int slot);
// The bounty of the open town hall, refreshed (town-hall list or, with `topic_list`, the clerk's)
// and formatted into `house_screen.bounty_text`: the NPC text with the monster's name in colour
// and the reward.
void show_town_hall_bounty(int hall, bool topic_list);
// Option 100: starts the fine's typed amount (10 digits) in the house window.
void start_fine_entry();
