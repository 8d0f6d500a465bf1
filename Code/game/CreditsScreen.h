// The credits screen's modal loop: the title picture "teqtitle.pcx" with the credits text scrolling
// up through the view on its right, one row a frame, while CD track 15 plays, until Escape or the
// text has scrolled through.
//
// Owned by the shell, since its loop runs the front-end dispatcher and the asynchronous mouse's
// click delivery as the title menu's does; the scroll itself (layout, drawing, the display-switch
// request) is the interface's (interface/Credits.h). CShow::show_credits_screen calls run_credits
// from main state 2. Main thread only.
#pragma once
#include <cstdint>
#include <functional>

// main_state while the credits run, and after Escape left them (the front-end dispatcher sets it).
constexpr int32_t kMainStateCreditsRunning = 8;
constexpr int32_t kMainStateCreditsLeft = 11;

// Runs the screen; gives main_state - 8 after the loop: 3 when Escape left it, -8 when the text
// scrolled through. A missing "credits.txt" ends the program with the missing-files message (game
// text 63).
int run_credits();

// The first row of the scroll picture shown in the frame being drawn, -1 while no credits run.
int credits_row();
// The scroll picture's height while the credits run (0 otherwise).
int credits_scroll_height();

// Tests: each presented frame's row and the rebuilds, as "frame ROW" and "rebuild ROW".
extern std::function<void(const char* step, int row)> credits_trace;
