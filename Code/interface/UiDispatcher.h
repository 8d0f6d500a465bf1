// The in-game UI dispatcher: `process_ui_actions` is the frame step that carries out the UI
// actions of the game (UiActionQueue.h, UiActions.h) once the game runs: the Escape and close
// action with its clean-up per interface mode, the game menu, the game view's and the party's
// actions, the status-line hints, the screens, saving and loading, and the end of the game.
//
// Owned by the interface. The game loop calls process_ui_actions once a frame after the hover
// update and the key actions; close_dialog_and_resume is also called by the window procedure, the
// right-click popup and the spell queue's targeting. Main thread only.
//
// Ids with no handler (their screens come with later components) are dropped, as ids outside
// 5..425 are.
#pragma once
#include <cstdint>

class PCXImage;

// Set by handlers that already drew a pressed close button, so that the close action does not draw
// it again; cleared at the start of every process_ui_actions.
extern bool close_feedback_drawn;
// The action id of a confirmation waiting for its second click (new game 124, quit 132), or the
// last clicked save slot; -1 when the game menu opens.
extern int32_t last_confirm_click;
// Asks the frame composition to draw the 3D scene in the next frame although a screen covers it
// (set when a screen closes and when the game menu opens); the frame clears it.
extern bool render_view_once;
// The 155 x 117 picture of the view that the game menu takes when it opens, for the options
// screens. Kept in memory (no "gamma.pcx" is written).
extern PCXImage gamma_preview;
constexpr int kGammaPreviewWidth = 155;
constexpr int kGammaPreviewHeight = 117;

// The frame step: clear close_feedback_drawn; while the game timer runs, the party's eye level and
// height back to their configured values; open what the layers below asked for (a conversation
// an event started, pending_conversation_npc; a chest's window; a house's window,
// party/HouseEntry.h), before the drain and again after every action; drain ui_action_queue
// (handlers may post more, run in the same drain); move the next-pass queue over and post the pending or delayed action; run the
// spell queue.
void process_ui_actions();
// Ends a pending portrait or item selection, closes the item text popup, resumes the game timer in
// the game view without a targeting window, and marks the interface for redraw.
void close_dialog_and_resume();
// Click sound 75 and the first picture of confirm_button / cancel_button (cancel: source -2) drawn
// at once and presented.
void play_button_click();
void play_button_click_cancel();

// The map jump: `text` names a row of the map table by its number. When the row exists and the
// shipped maps ("data\games.lod") hold its file, that entry becomes the current map, the game loop
// is asked for a map change (skipping the world step of the frame that asks) and the map's leave
// events run; otherwise the status line says "No map found for NAME" (the row's name, else the
// text) for 6 seconds. The end of the game (action 196) jumps to row 2.
void jump_to_map_row(const char* text);

// Registers the game menu's drawing (window kind 3); the start-up calls it.
void register_ui_dispatcher();
