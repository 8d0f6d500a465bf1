// The character sheet's panels: the statistics, skills and awards panels of the character screen
// (CharacterScreen.h draws the inventory panel and calls these for the others), the skill buttons
// that spend skill points, the award list with its scroll buttons, and the quick-reference screen
// (window kind 12) with the four members side by side.
//
// Texts are formatted with the text library and drawn in the "lucida" font, whose control codes
// set colours ("\f" + 5 digits), right alignment ("\r" + 3 digits) and columns ("\t" + 3 digits).
//
// Owned by the interface. Called by the character window's drawing (the panels), the dispatcher
// (panel tabs, actions 106, 121, 169, 170, 192 and the close of mode 104) and the window drawing
// (kind 12). Main thread only.
#pragma once
#include <cstdint>

struct Player;
struct UiWindow;

// ---- colours the panels share (16-bit screen pixels; 0 the font's own colour) ----

uint16_t panel_light_yellow();
uint16_t panel_light_blue();

// The colour of a skill line: highlighted (keyboard navigation) green when the level is below the
// skill points, else red; otherwise light blue when the points pay for the next level, else 0.
uint16_t skill_line_colour(int level, int skill_points, bool highlighted);

// ---- panels (member 1-4) ----

// The experience line's label: global text 17 from 10,000,000 on, else 83.
int experience_label(int64_t experience);


void draw_stats_panel(int member);
void draw_skills_panel(int member);
void draw_awards_panel(int member);

// ---- the skills panel's buttons ----

// The skill buttons of the active member on the character window (rebuilt each call); while they
// exist the panel-area button is switched off. Hover action 0x8000 | skill, click 121.
void add_skill_buttons();
void remove_skill_buttons();
bool skill_buttons_present();
// The y of the skill's line (its button), or -1 without a button.
int skill_button_y(int skill);

// Action 121: one more level of the skill for the active member when the skill points pay for
// it (level + 1), else a status message; a mastered skill (60) stays.
void raise_skill(int skill);

// ---- awards ----

struct AwardList {
  static constexpr int kCapacity = 105;
  int32_t entries[kCapacity] = {};  // award numbers in display order
  int32_t count = 0;
  int32_t first = 0;         // the first entry shown
  int32_t drawn = 0;         // entries drawn by the last frame
  bool line_down = false, line_up = false;
  int32_t page = 0;          // 1 page down, -1 page up, 0 none
};
extern AwardList award_list;

// Rebuilds the list of the active member: awards 0-104 whose bit is set and whose text exists,
// by their sort value; the scroll starts at the top.
void build_award_list();
// The scroll buttons: up arrow (169), down arrow (170) and the bar (192).
void add_award_buttons();
void remove_award_buttons();
bool award_buttons_present();
// Actions 169, 170 (a line up or down) and 192 (a page up when the pointer is at row 178 or
// above, else down), applied by the next drawing of the panel.
void request_award_scroll(int action);
// The award's text as shown (formats 1, 85-91, 103, 104 completed with their counters).
const char* award_display_text(int award, char* buffer, int size);

// Removes whichever panel buttons exist (the panel changes or the screen closes).
void remove_character_panel_buttons();

// ---- quick reference ----

// Action 106: opens the quick-reference window (mode 104) over whatever screen was open.
void open_quick_reference();
// Mode 104's close: the window's pictures go.
void close_quick_reference();
// Window kind 12.
void draw_quick_reference();

// Registers the drawing of kind 12.
void register_character_panels();
