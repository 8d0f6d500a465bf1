// The UI action queue: the one road from input to game actions. Buttons (click, hover, hot key,
// keyboard navigation), key actions, mouse routing, press-feedback windows, the message box, house
// screens, spells and the window procedure post `UiAction`s; the in-game dispatcher or, before the
// game runs, the front-end dispatcher drains them once per frame.
//
// Kept with the engine's input so that every layer may post to it or cut it (entering a house, in
// the party layer, cuts it to its head); the interface's dispatcher drains it.
// `ui_action_queue_next` takes actions that must run after everything already queued; the in-game
// dispatcher moves it into the main queue once the main queue is empty. Two single slots hold an
// action posted later: the delayed action (after a countdown in game-timer ticks) and the pending
// action (at the end of the next drain).
//
// A full queue (40 entries) drops a new action without a message; no poster retries.
#pragma once
#include <cstdint>

struct UiAction {
  int32_t id = 0;
  int32_t param1 = 0;
  int32_t param2 = 0;  // 0 for almost every action; a spell cast's caster index; the keep mark
};

struct UiActionQueue {
  static constexpr int kCapacity = 40;

  int32_t count = 0;  // 0..40; entry 0 is the oldest
  UiAction entries[kCapacity] = {};

  // Appends the action; false (queue unchanged) when it already holds 40.
  bool push(int32_t id, int32_t param1 = 0, int32_t param2 = 0);
  // Takes the oldest action; with an empty queue the outputs keep their values and the result is
  // false.
  bool pop(int32_t& id, int32_t& param1, int32_t& param2);
  // Cut to the head: keeps entry 0 alone when it has a non-zero param2, else empties the queue.
  void cut();
  void clear() { count = 0; }
  bool empty() const { return count == 0; }
  bool full() const { return count >= kCapacity; }
  // Appends every action of `other` (while room remains) and empties it.
  void take_all(UiActionQueue& other);
};

// The delayed action: posted with its param1 once its countdown falls below 1.
struct DelayedUiAction {
  int32_t id = 0;  // 0: none
  int32_t param1 = 0;
  int32_t countdown = 0;  // game-timer ticks
};

// The pending action: posted (id, param1, 0) at the end of the next drain.
struct PendingUiAction {
  int32_t id = 0;  // 0: none
  int32_t param1 = 0;
};

extern UiActionQueue ui_action_queue;
extern UiActionQueue ui_action_queue_next;
extern DelayedUiAction delayed_ui_action;
extern PendingUiAction pending_ui_action;

void set_delayed_ui_action(int32_t id, int32_t param1, int32_t countdown);
void set_pending_ui_action(int32_t id, int32_t param1);

// The end of an in-game drain (the main queue is empty by then): moves the next-pass queue into
// the main queue; then posts the pending action and clears it, or, when none is pending, counts
// the delayed action down by `frame_ticks` (the game timer's ticks of this frame) and posts it
// once the countdown falls below 1.
void finish_ui_action_drain(int32_t frame_ticks);
