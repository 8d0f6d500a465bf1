// The party-creation screen: four columns (portrait, voice, name, race, class, statistics and
// skills), the class chooser, the offered skills, the points left, OK and Clear. Its pictures live
// in one loading scope of the icons archive from open_party_creation to close_party_creation; the
// front-end dispatcher carries out its buttons' actions through party_creation_action.
//
// Owned by the interface. The shell's creation loop (game/PartyCreationLoop.h) opens the screen,
// draws it once a frame over the background picture "makeme.pcx" and closes it; the right-click
// routing asks party_creation_popup. Main thread only.
#pragma once
#include <cstdint>

class Font;
class PCXImage;

// "cchar.fnt", the screen's title font: loaded by open_party_creation, freed by
// release_party_creation_font (null otherwise).
extern Font* font_cchar;

// The result of a creation: made (the game starts) or left without a party (back to the title).
constexpr int kPartyCreationAccepted = 0;
constexpr int kPartyCreationLeft = 1;

// Cuts the action queue, sets the music volume, opens the loading scope and the screen's window
// with its buttons (mode 21), loads the pictures and the title font.
void open_party_creation();
// One frame of the screen in an open 2D phase: the background (when given), the sky, the four
// columns, the class chooser, the offered skills, the points and the warning. It also takes the
// outcome of a finished name entry (accepted: the new name unless blank; cancelled: the old name).
void draw_party_creation(const PCXImage* background);
// The leaving steps, whatever the outcome: the window and the loading scope closed, mode 0, the
// party's permutation and the members' starting items and full points (CreationRules.h), the
// sounds stopped.
void close_party_creation();
void release_party_creation_font();

// The creation screen's actions (60, 62-67, 74, 75, 118, 144, 145, 171, 172): true when the action
// was one of them. Only while the screen is open.
bool party_creation_action(int32_t id, int32_t param1, int32_t param2);

// The member (0-3) whose column holds the highlighted statistic line.
int party_creation_column();
// The right-click popup of the button under (x, y); false when there is none. Draws it when
// `draw` is set.
bool party_creation_popup(int x, int y, bool draw);
