// The modal dialogs that event scripts open and that resume their event afterwards: the
// transition dialog of a map change (window kind 26), the travel dialog at the edge of an outdoor
// map (kind 17) and the question window (kind 19: a typed answer, or a press-a-key pause).
//
// Owned by the interface. register_event_dialogs (start-up) registers the three kinds' drawing.
// The event code and the party's movement lie a layer below: they leave requests
// (event_dialog_request, requested_interface_skin in party/Events.h, travel_dialog_requested in
// creatures/PartyMovement.h) that the dispatcher carries out through open_requested_event_dialog
// before its action drain and after each action. The dispatcher answers the two map dialogs
// (their go and stay actions); Escape closes them through close_map_dialog. The question window
// closes itself when its entry ends. Main thread only.
#pragma once
#include <cstdint>

#include "party/HouseEntry.h"  // transition_icon_name

struct LODTexture;
struct UiWindow;

// A picture of the icons archive that a dialog shows, with whether the dialog loaded it (a
// picture already resident belongs to someone else and stays when the dialog releases it).
struct DialogPicture {
  LODTexture* texture = nullptr;
  bool loaded_here = false;
};
// Loads the icon picture `name` (16-bit); empty for a null or empty name.
DialogPicture load_dialog_picture(const char* name);
// Releases the picture when the dialog loaded it, and empties it.
void release_dialog_picture(DialogPicture& picture);

// The 1-based position of a map name in the special dungeon list (without regard to case), 0 none.
int dungeon_entry_index(const char* map_name);

// What the open transition dialog remembers: the move, the target map, the house value.
struct TransitionState {
  int32_t x = 0, y = 0, z = 0, yaw = 0, pitch = 0, speed_z = 0;
  char map_name[20] = {};
  int32_t house = 0;  // the house byte, or the special dungeon's list position
  int32_t icon = 0;
};
extern TransitionState transition_state;

// Opcode 6's dialog: remembers the move, pauses the game timer, stops the sounds, loads the
// background and the icon, opens the house's movie (its picture row's, for a house that is no
// special dungeon; its first frame into the view at (8, 8)) and a full-screen window of kind 26
// titled by the maps, then plays the house owner's greeting (voice line 1) when the house has one.
void open_transition_dialog(int house, int icon, int32_t x, int32_t y, int32_t z, int32_t yaw, int32_t pitch,
                            int32_t speed_z, const char* map_name);
void draw_transition_dialog(UiWindow& window);
// The edge of an outdoor map: pauses the game timer and opens a full-screen window of kind 17.
void open_travel_dialog();
void draw_travel_dialog(UiWindow& window);
// The days of the journey across the edge as adjacent_outdoor_map last left them, less the
// travelling NPCs' professions (5: 1, 6: 2, 7: 3, 44: 1), at least 1.
int travel_days();
// Closes the open transition or travel dialog (Escape, or the stay action): closes the house
// movie, releases its pictures and resumes the game timer.
void close_map_dialog();

// The question window: nothing while one is open. Both game timers pause; the event, its resume
// step and global_event_source are remembered. Kind 26 asks for a typed answer (the question is
// in status_text); 33 (and 0, the townsperson's news) waits for any key.
void open_event_question_window(int event_id, int step, int kind);
void draw_event_question_window(UiWindow& window);
// Closes the window and resumes the remembered event from its step (the answer in status_text);
// a dialog the resumed script asks for opens at once.
void close_event_question_window();

// Registers the three kinds' drawing.
void register_event_dialogs();

// Carries out what the layers below asked for: the interface skin an event movie chose (reloaded
// in place), the travel dialog at the map edge, then the waiting transition dialog or question
// window (each request is cleared as it is taken).
void open_requested_event_dialog();
