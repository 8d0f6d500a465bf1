#include "interface/KeyActions.h"

#include "creatures/Damage.h"
#include "creatures/PartyMovement.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/Keyboard.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/Interact.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "party/Party.h"
#include "plat/keys.h"
#include "world/OutdoorCamera.h"
#include "world/Snowfall.h"

namespace {

bool triggered(CKeyboard& keyboard, int action) {
  const uint32_t key = key_bindings.key(action);
  if (key == 0) return false;
  return key_bindings.on_press[action] ? keyboard.was_key_pressed(key) : keyboard.is_key_down(key);
}

bool held(int vk) { return (plat::GetAsyncKeyState(vk) & 0x8000) != 0; }

// Turn-based combat lets the party move only in its movement phase: a step spends points while
// they last; turning is free.
bool may_move(bool charged) {
  if (!party.turn_based) return true;
  if (turn_based_combat.phase != 3) return false;
  return charged ? turn_based_combat.spend_move_step() : true;
}

// A, S and B in the party's movement phase only end it.
bool ends_party_moves() {
  if (!turn_based_in_phase(3)) return false;
  turn_based_combat.end_party_moves();
  return true;
}

// B: the active member passes its turn (in real time it waits out its melee recovery).
void pass_turn() {
  if (active_player < 1 || active_player > Party::kMembers) return;
  Player& p = *player_slots[active_player];
  if (p.recovery != 0) return;
  if (!party.turn_based)
    p.set_recovery(static_cast<int32_t>(p.get_recovery(false) * ini_settings.party_recovery_factor * 2.1333f));
  spell_queue.cancel_targeting();
  turn_based_party_member_acted();
}

// Enter: real time starts turn-based combat; in it, the party's movement phase or a member's turn
// ends it.
void toggle_turn_based() {
  if (!party.turn_based)
    turn_based_combat.start();
  else if (turn_based_combat.phase == 3 || turn_based_combat.member_on_turn() >= 0)
    turn_based_combat.end(true);
}

}  // namespace

void process_key_actions() {
  if (!keyboard_facade) return;
  CKeyboard& keyboard = *keyboard_facade;
  keyboard.begin_frame();
  const bool shift = keyboard.is_shift_down();
  if (shift != (user_options.always_run != 0)) party_movement_flags |= PARTY_MOVE_RUNNING;
  else party_movement_flags &= ~PARTY_MOVE_RUNNING;
  const bool running = (party_movement_flags & PARTY_MOVE_RUNNING) != 0;

  if (game_timer.paused) {
    // A screen is open: every key is still asked so that presses made meanwhile are consumed;
    // the event-trigger key interacts in the game view and closes a conversation or the event's
    // question.
    for (int action = 0; action < kKeyActionCount; ++action) {
      if (!triggered(keyboard, action) || action != KEY_ACTION_EVENT_TRIGGER) continue;
      if (ui_state == UI_GAME) {
        ui_action_queue.push(ACTION_INTERACT);
      } else if (ui_state == UI_CONVERSATION || ui_state == UI_EVENT_QUESTION) {
        ui_action_queue.cut();
        ui_action_queue.push(ACTION_ESCAPE);
      }
    }
    keyboard.end_frame();
    return;
  }
  const bool in_game = ui_state == 0;
  const bool real_time = party.turn_based == 0;
  const bool outdoors = map_kind == MAP_KIND_OUTDOOR;
  for (int action = 0; action < kKeyActionCount; ++action) {
    if (!triggered(keyboard, action)) continue;
    switch (action) {
      case KEY_ACTION_FORWARD:
        if (in_game && may_move(true)) party_move_queue.push(running ? PARTY_RUN_FORWARD : PARTY_WALK_FORWARD);
        break;
      case KEY_ACTION_BACKWARD:
        if (in_game && may_move(true)) party_move_queue.push(running ? PARTY_RUN_BACK : PARTY_WALK_BACK);
        break;
      case KEY_ACTION_LEFT:
      case KEY_ACTION_RIGHT: {
        if (!in_game) break;
        const bool left = action == KEY_ACTION_LEFT;
        const bool strafe = held(plat::VK_CONTROL);
        if (!may_move(strafe)) break;
        if (strafe)
          party_move_queue.push(left ? PARTY_STRAFE_LEFT : PARTY_STRAFE_RIGHT);
        else if (left)
          party_move_queue.push(running ? PARTY_FAST_TURN_LEFT : PARTY_TURN_LEFT);
        else
          party_move_queue.push(running ? PARTY_FAST_TURN_RIGHT : PARTY_TURN_RIGHT);
        if (outdoors) snowfall.shift(left ? 10 : -10);
        break;
      }
      case KEY_ACTION_CAST_READY:
        // The quick spell when the active member can pay for it (action 25, next pass), else an
        // attack (23).
        if (!in_game || ends_party_moves() || active_player < 1) break;
        if (!map_is_out15 && quick_spell_affordable(active_player - 1)) ui_action_queue_next.push(ACTION_CAST_QUICK_SPELL);
        else ui_action_queue.push(ACTION_ATTACK);
        break;
      case KEY_ACTION_YELL:
        // The party yells: peaceful actors near it flee; the active member shouts.
        if (!in_game || active_player < 1) break;
        scare_nearby_actors();
        player_slots[active_player]->play_reaction(65);
        break;
      case KEY_ACTION_ATTACK:
        if (in_game && !ends_party_moves()) ui_action_queue.push(ACTION_ATTACK);
        break;
      case KEY_ACTION_COMBAT:
        if (in_game) toggle_turn_based();
        break;
      case KEY_ACTION_PASS:
        if (in_game && !ends_party_moves()) pass_turn();
        break;
      case KEY_ACTION_NEXT_CHARACTER:
        if (ui_state != UI_SPELLBOOK) ui_action_queue_next.push(ACTION_NEXT_CHARACTER);
        break;
      case KEY_ACTION_JUMP:
        if (in_game && real_time) party_move_queue.push(PARTY_JUMP);
        break;
      case KEY_ACTION_EVENT_TRIGGER:
        if (in_game) interact_with_object_in_front();
        break;
      case KEY_ACTION_ALWAYS_RUN:
        user_options.always_run = !user_options.always_run;
        break;
      case KEY_ACTION_ZOOM_IN:
        ui_action_queue_next.push(ACTION_MINIMAP_ZOOM_IN);
        break;
      case KEY_ACTION_ZOOM_OUT:
        ui_action_queue_next.push(ACTION_MINIMAP_ZOOM_OUT);
        break;
      case KEY_ACTION_LOOK_UP: party_move_queue.push(PARTY_LOOK_UP); break;
      case KEY_ACTION_LOOK_DOWN: party_move_queue.push(PARTY_LOOK_DOWN); break;
      case KEY_ACTION_CENTRE_VIEW: party_move_queue.push(PARTY_CENTRE_VIEW); break;
      case KEY_ACTION_FLY_UP:
        if (in_game) party_move_queue.push(PARTY_FLY_UP);
        break;
      case KEY_ACTION_FLY_DOWN:
        if (in_game) party_move_queue.push(PARTY_FLY_DOWN);
        break;
      case KEY_ACTION_LAND:
        if (in_game) party_move_queue.push(PARTY_LAND);
        break;
      case KEY_ACTION_STEP_LEFT:
        if (in_game && may_move(true)) party_move_queue.push(PARTY_STRAFE_LEFT);
        break;
      case KEY_ACTION_STEP_RIGHT:
        if (in_game && may_move(true)) party_move_queue.push(PARTY_STRAFE_RIGHT);
        break;
      default: break;
    }
  }
  keyboard.end_frame();
}
