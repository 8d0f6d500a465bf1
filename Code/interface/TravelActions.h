// The dispatcher's actions that spend game time or move the party to another map: the rest
// button (104) and the rest screen's buttons (95, 96, 97, 109, 167), renting a room at an inn
// (409), the travel question at an outdoor map's edge (90 go, 91 stay), the map-exit dialog with a
// house video (411 go, 412 cancel) and leaving a house through its exit into another map (191).
//
// Owned by the interface; UiDispatcher.cpp calls one function per action. The map changes go
// through the game loop's level change (request_map_change and loop request 2). Main thread only.
#pragma once
#include <cstdint>

// 104: opens the rest screen from the game view unless enemies are near, the party is in
// turn-based mode or its flags forbid resting (texts 478, 479, 480).
void rest_button_action();
// 95, 96, 109: a wait of 5 minutes, 1 hour, or until 5:00; refused (text 477) while resting.
void rest_wait_action(int action);
// 167: the exit button's press feedback, which closes the screen (113).
void rest_stop_action();
// 97: rest and heal 8 hours for the food cost; a rest encounter may wake the party instead.
void rest_heal_action();
// The map-statistics row a rest here rolls its encounter on: the current map's row, else a row
// drawn among the rows that name a map; 0 when there is none.
int rest_encounter_map_row();
// 409: the night at the inn of `house`: rest until 6:00 (18:00 in houses 111, 114 and 116).
void inn_rest_action(int house);
// The minutes a room at the inn rests at this hour and minute in that house.
int64_t inn_rest_minutes(int hour, int minute, int house);

// 90: the journey to the neighbouring outdoor map beyond the edge the party crossed.
void map_exit_go_action();
// 91: stay: the party is put back inside the map (±22528 on both axes).
void map_exit_stay_action();
// The journey's days: time passes with rest; with too little food everyone becomes weak.
void pass_journey_days(int64_t days);
// 411: go through the map-exit dialog with a house video.
void map_exit_video_go_action();
// 412: cancel it.
void map_exit_video_cancel_action();
// 191: leave the house through its exit into the exit's map.
void leave_house_to_map_action();
