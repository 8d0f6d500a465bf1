// The per-frame key actions: `process_key_actions` reads every bound key of `key_bindings` through
// the keyboard facade and turns the movement actions into party movement commands
// (party_move_queue): forward and back, turning or (with Ctrl) strafing, the jump, the view's
// pitch, flight and landing, the two strafe keys; the event trigger (Space) activates what lies in
// front of the party (interface/Interact.h). Running is on while exactly one of Shift and
// always-run is. Enter starts and ends turn-based combat; in it the movement keys act only while
// the party moves (each step but a turn spends movement points), B passes the member's turn and
// A, S and B end the party's movement early. The interface actions of the other keys come with
// their components.
//
// Owned by the interface. The game loop calls it once a frame between the hover update and the UI
// dispatcher. Main thread only.
#pragma once

// Key action slots of `key_bindings`.
enum KeyAction : int {
  KEY_ACTION_FORWARD = 0,
  KEY_ACTION_BACKWARD = 1,
  KEY_ACTION_LEFT = 2,
  KEY_ACTION_RIGHT = 3,
  KEY_ACTION_YELL = 4,
  KEY_ACTION_JUMP = 5,
  KEY_ACTION_COMBAT = 6,
  KEY_ACTION_CAST_READY = 7,
  KEY_ACTION_ATTACK = 8,
  KEY_ACTION_EVENT_TRIGGER = 9,
  KEY_ACTION_PASS = 11,
  KEY_ACTION_NEXT_CHARACTER = 12,
  KEY_ACTION_ALWAYS_RUN = 19,
  KEY_ACTION_LOOK_UP = 20,
  KEY_ACTION_LOOK_DOWN = 21,
  KEY_ACTION_CENTRE_VIEW = 22,
  KEY_ACTION_ZOOM_IN = 23,
  KEY_ACTION_ZOOM_OUT = 24,
  KEY_ACTION_FLY_UP = 25,
  KEY_ACTION_FLY_DOWN = 26,
  KEY_ACTION_LAND = 27,
  KEY_ACTION_STEP_LEFT = 28,
  KEY_ACTION_STEP_RIGHT = 29,
};

void process_key_actions();
