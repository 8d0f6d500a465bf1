// The frame of the game screen around the 3D view: the four border pictures of the interface skin,
// the party's food and gold, one hit-point and one spell-point bar per character, the blinking
// markers of the quest, autonote and history buttons, and the skin's right border texture that
// closes the view's right edge while a screen draws over the view.
//
// Owned by the interface. The frame composition (game/GameFrame.cpp) draws the frame on a full
// redraw and the blinkers on every other frame, the bars each frame, and the corner while the
// interface state frames the view; the counters are drawn again over the windows while playing.
// The pictures are the skin's (UiResources) and the bars' and markers' pictures are loaded by
// create_game_interface. Main thread only.
#pragma once
#include <cstdint>

// Where the frame pieces and gauges sit.
constexpr int kHudBarTop = 402;
constexpr int kHudHealthBarX[4] = {22, 137, 251, 366};
constexpr int kHudManaBarX[4] = {102, 217, 331, 447};
// The blink period of the book markers, in game-timer ticks.
constexpr int32_t kHudBlinkTicks = 128;

// UI states 4, 7, 13, 14, 17, 18 and 23: the interface draws its own frame around the view.
bool ui_state_redraws_frame();

// The four border pictures, then the counters and the blinkers.
void draw_hud_frame();
// The skin's right border texture at the view's right clip edge, y 0, colour 0 transparent.
void draw_hud_corner();
// Food ("\r087") and gold ("\r028"), in the skin's status colours: y 381 while the interface frames
// the view, else 322. Nothing while the game loop only redraws the 2D layer.
void draw_food_and_gold();
// The eight bars.
void draw_party_bars();
// Each 128 ticks of the game timer the markers blink: when they turn on (and the rest screen is
// not up) the set book markers are drawn; when they turn off the right border picture is drawn
// again, and the result is true: the caller then draws the hired NPCs' portraits over it. Between
// toggles nothing is drawn (false).
bool draw_hud_blinkers();

// The filled part of a bar: rows from 402 + trunc(height x (1 - f)), f = current / maximum capped
// at 1. The picture a hit-point bar uses for f: 0 green (above half), 1 yellow (above a quarter),
// 2 red.
int hud_bar_first_row(int current, int maximum, int height);
int hud_health_bar_colour(int current, int maximum);

// The blink state (tests reset it).
struct HudBlinkState {
  bool on = false;
  int32_t last_toggle = 0;
};
extern HudBlinkState hud_blink_state;
