// The game loop: from the start of a new or loaded game until the player quits, returns to the
// title or starts another game. Each level iteration loads the current level, runs one frame
// iteration per frame (messages, the game object, the interface, the timers, the simulation,
// sound, and one frame action chosen by `loop_request`) and unloads the level. Also the level
// load, unload and in-place change, the defeat handling, the view set-up from the ini screen
// rectangle and the fixed outdoor renderer settings.
//
// Owned by the shell. The entry runs game_loop for a new game and for a loaded one; game code
// posts `loop_request`; the renderers read the view settings and flags. Main thread only.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/system/Shell.h"

// current_map_name and set_current_map_name live in the shell's shared state (Shell.h), the
// current map's row of the map statistics (current_map_index) with them (party/Itemdata.h).

void game_loop();
// One frame iteration; false when the loop must leave (loop_request 1, 3, 4 or 7). `first_frame`
// marks the first frame of a level iteration and is cleared.
bool run_frame(bool& first_frame);
void load_level(bool from_saved_game, int loading_screen_kind);
void unload_level();
void change_level(int keep_loading_screen_small);
void handle_party_defeat();
// The frame action of request 0: one game frame (interface/GameFrame.h).
void draw_frame();

void init_view_settings();
bool current_map_is_out15();
void set_dense_fog_range();
bool is_info_popup_shown();
// Deletes "data\pelgo%d%d.pcx" for character 1-4 and slot 1-5.
void delete_location_marker_pictures();

// The revival points of a defeat.
struct RevivalPoint {
  const char* map;
  int32_t x, y, z, yaw;
};
constexpr RevivalPoint kRevivalWithQuest136{"out02.odm", -17331, 12547, 465, 0};
constexpr RevivalPoint kRevivalDefault{"out01.odm", 12552, 1816, 0, 512};
// Seven game days in timer ticks.
constexpr int64_t kDefeatDays = 2580480;

// Test support: called with the name of each step of a frame iteration, a level load and unload,
// in the order they run.
extern std::function<void(const char* step)> game_loop_trace;
// In a scripted run (ORV_SCRIPT), one line on standard error with the party's game time and the
// game timer's running total, both in ticks, and the party's place: "game time at WHEN: N, game
// timer: M, party at X Y Z facing YAW, gold G". Written when a level has been entered and at the
// exit, so that a run can check that the party's clock moved with the timer, where it went and
// what it picked up. Nothing outside a scripted run. A second line follows with the party's gold,
// the members' hit points and each actor's AI state and hit points: "party at WHEN: gold G, hit
// points A B C D; actors (state hit points): S H, ...".
void report_game_time(const char* when);
// In a scripted run, one line on standard error when a card game has ended: "card game at end:
// house H, winner W, reason R, turns T, won N, lost M, tavern won B, awards A1 A2, gold G" (the
// party's two counters, the tavern's won byte, whether the first member has award bits 103 and
// 104). Nothing outside a scripted run.
void report_card_game();
// In a scripted run, one line on standard error each time turn-based combat changes phase, turn
// or movement points: "turn-based at game time N: phase P, round R, member M, points K, order E,
// action timer T" (member 0: no member's turn). Called once a frame after the world update.
void report_turn_based_state();
