/*
 * Keeps waiting actions packed from entry 0 in arrival order, so a pop shifts the rest down by one
 * and no head index is needed. All state is global: two queues and two single slots.
 * finish_ui_action_drain joins them, and because take_all runs first there, next-pass actions go
 * ahead of a pending or delayed one.
 */
#include "engine/input/UiActionQueue.h"

UiActionQueue ui_action_queue;
UiActionQueue ui_action_queue_next;
DelayedUiAction delayed_ui_action;
PendingUiAction pending_ui_action;

bool UiActionQueue::push(int32_t id, int32_t param1, int32_t param2) {
  if (count < 0 || count >= kCapacity) return false;
  entries[count] = {id, param1, param2};
  ++count;
  return true;
}

bool UiActionQueue::pop(int32_t& id, int32_t& param1, int32_t& param2) {
  if (count <= 0) return false;
  id = entries[0].id;
  param1 = entries[0].param1;
  param2 = entries[0].param2;
  for (int i = 1; i < count; ++i) entries[i - 1] = entries[i];
  --count;
  return true;
}

void UiActionQueue::cut() { count = (count > 0 && entries[0].param2 != 0) ? 1 : 0; }

void UiActionQueue::take_all(UiActionQueue& other) {
  for (int i = 0; i < other.count; ++i) {
    const UiAction& action = other.entries[i];
    push(action.id, action.param1, action.param2);
  }
  // Set to 0 even when a push above failed, so actions that did not fit are dropped.
  other.count = 0;
}

void set_delayed_ui_action(int32_t id, int32_t param1, int32_t countdown) {
  delayed_ui_action = {id, param1, countdown};
}

void set_pending_ui_action(int32_t id, int32_t param1) { pending_ui_action = {id, param1}; }

void finish_ui_action_drain(int32_t frame_ticks) {
  ui_action_queue.take_all(ui_action_queue_next);
  // A slot whose post finds the queue full stays set and is posted at the end of the next drain.
  if (pending_ui_action.id != 0) {
    if (ui_action_queue.push(pending_ui_action.id, pending_ui_action.param1, 0))
      pending_ui_action = {};
    // Reached whether or not the post succeeded; the delayed countdown stands still for this
    // frame.
    return;
  }
  if (delayed_ui_action.id != 0) {
    delayed_ui_action.countdown -= frame_ticks;
    if (delayed_ui_action.countdown < 1 &&
        ui_action_queue.push(delayed_ui_action.id, delayed_ui_action.param1, 0))
      delayed_ui_action = {};
  }
}
