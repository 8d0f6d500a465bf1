// The character and hireling popups of the game screen and the remaining-time text of the buff
// lists: a right click on a party portrait shows the member's picture, hit and spell points, worst
// condition, quick spell and active buffs with the time each has left; a right click on a hireling
// portrait shows that NPC's picture, name, profession and what the profession does.
//
// Owned by the interface. The right-click routing (RightClickPopup.cpp) calls the two popups while
// the right button is held; the character screens may use the time text. Main thread only.
#pragma once
#include <cstdint>
#include <string>

class Font;
struct Player;
struct UiWindow;

// The popup sizes the routing opens them with.
constexpr int kCharacterPopupX = 38, kCharacterPopupY = 60, kCharacterPopupWidth = 400;

// The character popup of member window.param (0-3): the window's height is set from the member's
// active buffs (the "arrus" line height + 162 + one "arrus" line for each buff past the first).
void draw_character_popup(UiWindow& window);
// The height the character popup gets for a count of active buffs.
int character_popup_height(int buff_count);
// The popup's block of lines beside the picture: name and class (text 429) in the title colour,
// hit points (108) and spell points (212) coloured against their maximums, the worst condition
// (47) in its colour and the quick spell (172; text 153 without one).
std::string character_popup_text(const Player& player);
// Text 450 over the buff list, given "" when buffs are active, else text 153.
std::string buff_list_heading(int buff_count);

// The popup of hireling k (0 or 1, the first or second shown) at (38, 60); nothing on a map
// without party NPCs or past the end of the hired list.
void draw_hireling_popup(int k);
// The popup's text for the NPC of the hired list's entry n (0-based): the profession's
// description, else its second text, else empty (placeholders not yet expanded).
const char* hireling_popup_text(int n);

// The time left of `ticks` game ticks as the buff lists show it: right-aligned ("\r020") days,
// then hours, then minutes (not with days) and seconds (only without hours), each "%d %s ".
std::string remaining_time_text(int64_t ticks);
// That text at (32, y) in the window with the font.
void draw_remaining_time(int y, const UiWindow& window, int64_t ticks, Font* font);
