/*
 * Turns a queued spell's wait for a target into a window of pick buttons, and a click on one into
 * that entry's target. open_requested_spell_targeting takes the queue's request and opens the
 * window; its buttons post actions that come back through spell_pick_action. A completion then
 * finds the first queue entry still waiting for the matching flag, writes the target, clears the
 * flag and closes the window. The action number decides which flag is looked for, so the buttons
 * and the completions must agree on it.
 */
#include "interface/SpellTargeting.h"

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Collision.h"
#include "creatures/SpellQueue.h"
#include "creatures/WorldObject.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "interface/CharacterScreen.h"
#include "interface/UiDispatcher.h"
#include "interface/UiWindow.h"
#include "party/NPCTable.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "world/Picking.h"
#include "party/HeldItem.h"

// Stays null during an item pick: that window goes into current_window instead, so
// close_targeting_window does not close it.
UiWindow* spell_targeting_window = nullptr;

namespace {

constexpr int kPortraitX[4] = {52, 165, 280, 390};

// The index is both the parameter and the hotkey: portrait 2 posts parameter 2 and answers to key
// '3'.
void add_portrait_buttons(UiWindow* w, int action) {
  for (int i = 0; i < 4; ++i) add_button(w, kPortraitX[i], 422, 35, 0, 2, 0, action, i, '1' + i, "");
}

void add_view_button(UiWindow* w, int action) { add_button(w, 8, 8, 460, 344, 1, 0, action, 0, 0, ""); }

void open_targeting(int entry, uint16_t flag) {
  if (flag == SPELL_FLAG_WAIT_ITEM) {
    // The character screen's reduced window: the pack and the doll, whose clicks choose the item.
    current_window = open_item_target_window(entry);
    return;
  }
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_SPELL_TARGETING, entry);
  if (!w) return;
  spell_targeting_window = w;
  spell_targeting_shown = true;
  switch (flag) {
    case SPELL_FLAG_WAIT_MEMBER: add_portrait_buttons(w, 69); break;
    case SPELL_FLAG_WAIT_MONSTER: add_view_button(w, 70); break;
    case SPELL_FLAG_WAIT_OBJECT: add_view_button(w, 190); break;
    case SPELL_FLAG_WAIT_ANY:
      add_portrait_buttons(w, 141);
      add_view_button(w, 140);
      break;
    case SPELL_FLAG_WAIT_HIRED:
      add_button(w, 469, 178, 16, 16, 1, 0, 188, 0, 0, "");
      add_button(w, 626, 178, 16, 16, 1, 0, 188, 1, 0, "");
      // Parameters 4 and 5 are stored unchanged as target_player, following the four members' 0-3,
      // with keys '5' and '6' following theirs.
      add_button(w, 491, 149, 64, 74, 1, 0, 143, 4, '5', "");
      add_button(w, 561, 149, 64, 74, 1, 0, 143, 5, '6', "");
      // Leaves before the cursor change and put_held_item_away, which the other windows opened
      // here go through.
      return;
    default: break;
  }
  if (mouse) mouse->set_cursor("MICON2");
  put_held_item_away();
}

// The window and its cursor; a pick also clears the status line's expiry (the queue's own close
// did that when it asked).
void close_targeting_window() {
  if (spell_targeting_window) close_window(spell_targeting_window);
  spell_targeting_window = nullptr;
  spell_targeting_shown = false;
  if (mouse) mouse->set_cursor("MICON1");
}

// The first entry that waits for the flag.
QueuedSpell* waiting_entry(uint16_t flag) {
  for (QueuedSpell& e : spell_queue.entries)
    if (e.spell_id && (e.flags & flag)) return &e;
  return nullptr;
}

void finish_pick() {
  close_targeting_window();
  status_text_expiry = 0;
}

// What the object pick accepts besides a living actor: a world object that may be picked up, a
// decoration with an event, any facet the pick reached.
bool pickable_thing(int kind, int index) {
  if (kind == OBJECT_ID_WORLD_OBJECT) {
    if (index < 0 || index >= world_object_count || world_objects[index].is_free()) return false;
    const ObjectDescription* d = object_descriptions.at(world_objects[index].description_index);
    return d && !(d->flags & OBJECT_KIND_NO_PICKUP);
  }
  if (kind == OBJECT_ID_DECORATION) {
    const Decoration* d = level_decoration(index);
    return d && (d->event_id || d->event_id2);
  }
  return kind == OBJECT_ID_FACET;
}

}  // namespace

void open_requested_spell_targeting() {
  // Copied and cleared before it is carried out, so a request made meanwhile is not wiped. The
  // close goes first; after the open it would shut the new window.
  const SpellTargetingRequest request = spell_targeting_request;
  spell_targeting_request = {};
  if (request.close) close_targeting_window();
  if (request.entry >= 0) open_targeting(request.entry, request.flag);
}

void complete_spell_member_pick(int action, int member) {
  const uint16_t flag = action == 69 ? SPELL_FLAG_WAIT_MEMBER : action == 141 ? SPELL_FLAG_WAIT_ANY : SPELL_FLAG_WAIT_HIRED;
  QueuedSpell* e = waiting_entry(flag);
  if (!e) return;
  e->target_player = static_cast<uint16_t>(member);
  e->flags &= static_cast<uint16_t>(~flag);
  if (e->caster < Party::kMembers) party.players[e->caster].set_recovery(300);
  finish_pick();
}

bool complete_spell_object_pick(int action, int32_t object_id, int32_t depth) {
  const uint16_t flag =
      action == 70 ? SPELL_FLAG_WAIT_MONSTER : action == 140 ? SPELL_FLAG_WAIT_ANY : SPELL_FLAG_WAIT_OBJECT;
  QueuedSpell* e = waiting_entry(flag);
  // The depth limit holds for all three actions: 5119 passes, 5120 is refused.
  if (!e || depth > 5119) return false;
  const int kind = object_id_kind(object_id);
  const int index = object_id_index(object_id);
  bool accepted = false;
  // Action 190 takes an actor in any state, while 70 and 140 need one that can act. Things other
  // than actors can be accepted for 190 alone.
  if (kind == OBJECT_ID_ACTOR && index < actor_count)
    accepted = action == 190 || actor_can_act(index);
  else if (action == 190)
    accepted = pickable_thing(kind, index);
  // Nothing has been written so far, so a refused pick leaves the entry waiting and the window
  // open for another click.
  if (!accepted) return false;
  e->target_id = object_id;
  e->flags &= static_cast<uint16_t>(~flag);
  finish_pick();
  return true;
}

bool object_under_cursor(int32_t* object_id, int32_t* depth) {
  // Both paths deliver one packed value, the depth in the high 16 bits and the id in the low:
  // 0x01F40012 is id 0x12 at depth 500.
  uint32_t key = 0;
  if (viewport.hardware_path) {
    if (!vis) return false;
    const int32_t picked = vis->get_picked_zbuf_val();
    if (picked == -1) return false;
    key = static_cast<uint32_t>(picked);
  } else {
    if (!screen.zbuffer || !mouse) return false;
    int32_t x = 0, y = 0;
    mouse->get_xy(&x, &y);
    if (x < viewport.x1 || x > viewport.x2 || y < viewport.y1 || y > viewport.y2 || x < 0 || y < 0 ||
        x >= screen.width || y >= screen.height)
      return false;
    key = screen.zbuffer[static_cast<size_t>(y) * screen.width + x];
  }
  *object_id = static_cast<int32_t>(key & 0xFFFF);
  *depth = static_cast<int32_t>(key >> 16);
  return *object_id != 0;
}

void spell_pick_action(int action, int param1) {
  if (action == 69 || action == 141 || action == 143) {
    // complete_spell_member_pick reports nothing back, so the waiting entry is looked up first;
    // with none, the timer must not be resumed.
    if (!waiting_entry(action == 69 ? SPELL_FLAG_WAIT_MEMBER : action == 141 ? SPELL_FLAG_WAIT_ANY
                                                                             : SPELL_FLAG_WAIT_HIRED))
      return;
    complete_spell_member_pick(action, param1);
    game_timer.resume();
    return;
  }
  int32_t id = 0, depth = 0;
  if (!object_under_cursor(&id, &depth)) return;
  if (complete_spell_object_pick(action, id, depth)) close_dialog_and_resume();
}
