/*
 * Carries out the party's choices on the rest screen, at an outdoor map's edge, in the video exit
 * dialog and at a house's exit. Where a handler has conditions, it tests them first and returns
 * early when they fail; after that it changes shared globals such as party, rest_state, ui_state
 * and teleport_target. Rests and waits record a mode and a number of minutes in rest_state, while
 * a journey advances the clock at once. A map change is a request to the game loop, so leave-map
 * events and the save run while the old map is still current.
 */
#include "interface/TravelActions.h"

#include <algorithm>
#include <cstdint>

#include "creatures/Generate.h"
#include "creatures/PartyAttacks.h"
#include "creatures/PartyMovement.h"
#include "creatures/SpellQueue.h"
#include "engine/data/LODFile.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/video/VideoPlayer.h"
#include "interface/EventDialogs.h"
#include "interface/HouseScreen.h"
#include "interface/NpcDialogue.h"
#include "interface/RestScreen.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiWindow.h"
#include "party/EventWorld.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/StatusLine.h"
#include "plat/random.h"
#include "world/LoadingScreen.h"
#include "world/OutdoorMap.h"

namespace {

constexpr int kMapEdge = 22528;
constexpr int kRefusedSound = 27;
constexpr int kEncounterSound = 227;
// At 1440 minutes a day this is 5760 minutes, which makes 256 ticks a minute.
constexpr int64_t kArenaExitTicks = 1474560;  // four days

void play(int id) { sound_system.play_sound(id, -1, 0, -1, 0, 0, 0, 0); }

void show_text(int index, int seconds) {
  const char* text = shell_game_text(index);
  show_status_message(text ? text : "", seconds);
}

// active_player counts from 1 and indexes player_slots directly; outside that range nobody is
// active and callers get null, so they skip the spoken reaction.
Player* active_member() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}

// The members fall asleep now: the rest time stamps.
void stamp_rest() {
  // The condition holds the game time at which it began, and zero means it is absent, which is how
  // rest_heal_action wakes one member.
  for (Player& p : party.players) p.conditions[CONDITION_ASLEEP] = party.game_time;
}

// Closes both kinds of dialog whichever was open, so that the go, stay and cancel handlers can
// share it.
void back_to_game_view() {
  close_map_dialog();
  close_npc_dialogue();
  ui_state = UI_GAME;
  redraw_all = true;
}

// The transport houses' exits by row 1-6 (x, y, z, yaw).
struct ExitPlace {
  int32_t x, y, z, yaw;
};
// Row n sits at index n - 1; leave_house_to_map_action selects a row by a negative exit number.
constexpr ExitPlace kHouseExits[6] = {
    {-6575, 13740, 177, 1536}, {4234, 13224, -767, 512}, {8316, 5128, 273, 512},
    {8853, 764, 1, 1024},      {7557, -4224, 257, 1536}, {-8171, -7633, 17, 512},
};

}  // namespace

// ---- the rest screen's actions ----

void rest_button_action() {
  ui_action_queue.cut();
  if (ui_state != UI_GAME) return;
  const bool forbidden = (party.flags & 0x88u) != 0;
  if (party.turn_based) {
    show_text(478, 2);
    return;
  }
  // The flags are tested before the enemies, so when both apply the player reads text 479 and not
  // 480.
  if (forbidden || hostile_actors_nearby()) {
    show_text(forbidden ? 479 : 480, 2);
    if (Player* p = active_member()) p->play_reaction(13);
    return;
  }
  open_rest_screen();
}

void rest_wait_action(int action) {
  if (rest_state.mode == REST_RESTING) {
    show_text(477, 2);
    play(kRefusedSound);
    return;
  }
  // Starts as the five-minute wait; the other two actions overwrite all three values.
  int button = REST_BUTTON_MINUTES, caption = 238, minutes = 5;
  if (action == ACTION_REST_WAIT_1_HOUR) {
    button = REST_BUTTON_HOUR, caption = 239, minutes = 60;
  } else if (action == ACTION_REST_UNTIL_DAWN) {
    const GameDate date = GameDate::from_ticks(party.game_time);
    // The minutes already gone in this hour are taken off: at 22:30 with 7 hours to dawn, 7 * 60 -
    // 30 = 390 minutes, which ends at 5:00.
    button = REST_BUTTON_DAWN, caption = 237, minutes = hours_until_dawn(date.hour) * 60 - date.minute;
  }
  if (rest_state.buttons[button]) open_press_feedback(WINDOW_FEEDBACK, rest_state.buttons[button], 0, shell_game_text(caption));
  // Only a rest blocks this point, so pressing a button during a wait replaces the minutes still
  // to go.
  rest_state.mode = REST_WAITING;
  rest_state.minutes = minutes;
}

void rest_stop_action() {
  // Without an exit button there is nothing to show as pressed, so the Escape action is posted
  // directly and the screen can still close.
  if (rest_state.buttons[REST_BUTTON_EXIT])
    open_press_feedback(WINDOW_FEEDBACK_CLOSE, rest_state.buttons[REST_BUTTON_EXIT], 0, shell_game_text(81));
  else
    ui_action_queue.push(ACTION_ESCAPE, 0, 0);
}

int rest_encounter_map_row() {
  const int row = map_stats.find_by_file_name(current_map_name);
  if (row > 0) return row;
  // A map the table does not list: a row among those that name a map (none, no encounter).
  int rows[MapStats::kRows];
  int count = 0;
  // Starts at row 1 because 0 is the "no row" answer; the kRows bound also keeps count within the
  // rows array.
  for (int r = 1; r < map_stats.count && r < MapStats::kRows; ++r)
    if (map_stats.maps[r].file_name && map_stats.maps[r].file_name[0]) rows[count++] = r;
  return count > 0 ? rows[plat::crt_rand() % count] : 0;
}

void rest_heal_action() {
  // 1.
  if (rest_state.mode != REST_NONE) {
    show_text(477, 2);
    play(kRefusedSound);
    return;
  }
  // 3.
  if (party.food < rest_state.food_cost) {
    show_text(482, 2);
    if (Player* p = active_member(); p && p->can_act()) p->play_reaction(108);
    return;
  }
  // 2.
  stamp_rest();
  const int row = rest_encounter_map_row();
  // The roll runs from 1 to 100, so a chance of 0 never succeeds and a chance of 100 always does.
  if (row > 0 && plat::crt_rand() % 100 + 1 <= map_stats.maps[row].encounter_chance) {
    const MapInfo& info = map_stats.maps[row];
    const int r = plat::crt_rand() % 100 + 1;
    // The first two chances are cumulative limits and group 3 takes the remainder: with 60 and 30,
    // rolls 1-60 give group 1, 61-90 group 2 and 91-100 group 3.
    const int group = r <= info.monster_chances[0] ? 1 : r <= info.monster_chances[0] + info.monster_chances[1] ? 2 : 3;
    // When nothing could be spawned, control falls through to the undisturbed rest below.
    if (spawn_rest_encounter(row, group) != 0) {
      // One random member wakes while the others keep the sleep stamped above; 60 to 65 minutes
      // pass, and the return comes before the food is taken.
      party.players[plat::crt_rand() % Party::kMembers].conditions[CONDITION_ASLEEP] = 0;
      advance_game_minutes(plat::crt_rand() % 6 + 60);
      rest_state.mode = REST_NONE;
      rest_state.minutes = 0;
      ui_action_queue.push(ACTION_ESCAPE, 0, 0);
      show_text(481, 2);
      play(kEncounterSound);
      return;
    }
  }
  party.take_food(rest_state.food_cost);
  rest_state.mode = REST_RESTING;
  rest_state.minutes = 480;
  party.rest_and_recover();
  // Stamped again so that the members are asleep afterwards, whatever rest_and_recover did to
  // their conditions.
  stamp_rest();
}

int64_t inn_rest_minutes(int hour, int minute, int house) {
  // One hour beyond dawn: at 22:30 with 7 hours to dawn, 420 - 30 + 60 = 450 minutes, ending at
  // 6:00. The 720 added for the three houses moves that to 18:00.
  int64_t minutes = int64_t{hours_until_dawn(hour)} * 60 - minute + 60;
  if (house == 111 || house == 114 || house == 116) minutes += 720;
  return minutes;
}

void inn_rest_action(int house) {
  rest_state.mode = REST_RESTING;
  open_rest_screen();
  // Opening the screen clears the mode: the night at the inn is a rest all the same.
  rest_state.mode = REST_RESTING;
  const GameDate date = GameDate::from_ticks(party.game_time);
  rest_state.minutes = static_cast<int32_t>(inn_rest_minutes(date.hour, date.minute, house));
  party.rest_and_recover();
  stamp_rest();
}

// ---- the travel question at the map's edge ----

void pass_journey_days(int64_t days) {
  advance_time_with_rest(days * 1440);
  // With 3 food for a 5-day journey everyone becomes weak, and the min below takes only the 3 that
  // exist. The counter stops at 255 instead of going further.
  if (party.food < days) {
    for (Player& p : party.players) p.set_condition(CONDITION_WEAK, false);
    if (party.days_without_rest < 255) ++party.days_without_rest;
  }
  if (party.food > 0) party.take_food(static_cast<int32_t>(std::min<int64_t>(days, party.food)));
}

void map_exit_go_action() {
  ui_action_queue.cut();
  close_feedback_drawn = true;
  play_button_click();
  char next[20] = {};
  const bool neighbour = adjacent_outdoor_map(current_map_name, party.x, party.y, next, sizeof next) != 0;
  // A refusal leaves the travel question open, since nothing has been closed or changed yet.
  // Flying blocks the journey except when map_is_out15 is set.
  if ((party.flying && !map_is_out15) || !neighbour) {
    redraw_all = true;
    return;
  }
  // Read before the movement state is cleared and the leave-map events run.
  const int days = travel_days();
  // 1.
  party.speed_x = party.speed_y = party.speed_z = 0;
  party_move_queue.clear();
  spell_queue.cancel_targeting();
  back_to_game_view();
  game_timer.pause();
  loading_screen.kind = 2;
  run_leave_map_events();
  // 2.
  pass_journey_days(days);
  // 3. The game loop loads the neighbour and puts the party at the start of the side it arrives
  // on (the running game is saved into the working archive first).
  clear_teleport_target();
  request_map_change(next, arrival_side);
}

void map_exit_stay_action() {
  play_button_click_cancel();
  // The party stepped past the limit to raise the question; pulling it back to the edge puts it
  // inside the map again.
  party.x = std::clamp(party.x, -kMapEdge, kMapEdge);
  party.y = std::clamp(party.y, -kMapEdge, kMapEdge);
  back_to_game_view();
}

// ---- the map-exit dialog with a house video ----

void map_exit_video_go_action() {
  ui_action_queue.cut();
  close_feedback_drawn = true;
  play_button_click();
  // Copied first, because closing the video and the dialogs below may touch the shared state.
  const TransitionState t = transition_state;
  play_house_sound(t.house, 2);
  if (video_player.is_open()) video_player.close();
  back_to_game_view();
  // Decided now, while current_map_name still names the map being left.
  const bool leaving_arena = lod_name_compare(current_map_name, "d05.blv") == 0;
  // Zero in a field means "keep the party's own value"; with all six at zero there is no
  // destination and the interrupted event resumes instead.
  if (t.x || t.y || t.z || t.yaw || t.pitch || t.speed_z) {
    if (t.x) party.x = teleport_target.x = t.x;
    if (t.y) party.y = teleport_target.y = t.y;
    if (t.z) party.z = party.fall_start_z = teleport_target.z = t.z;
    if (t.yaw) party.yaw = teleport_target.yaw = t.yaw & 2047;
    if (t.pitch) party.pitch = teleport_target.pitch = t.pitch;
    if (t.speed_z) party.speed_z = teleport_target.speed_z = t.speed_z;
    teleport_target.pending = 1;
    // A map name beginning with '0' stands for the current map, so the party is moved without a
    // map change.
    if (t.map_name[0] != '0') {
      loading_screen.kind = 2;
      run_leave_map_events();
      request_map_change(t.map_name, 0);
    }
  } else {
    // Makes the event continue at the step where the dialog stopped it; the reset to 0 keeps that
    // step from applying to later events.
    event_start_step = pending_event_step;
    run_event(pending_event_id, 0, 1);
    event_start_step = 0;
  }
  if (leaving_arena) party.game_time += kArenaExitTicks;
}

void map_exit_video_cancel_action() {
  play_button_click_cancel();
  if (video_player.is_open()) video_player.close();
  back_to_game_view();
}

// ---- leaving a house through its exit ----

void leave_house_to_map_action() {
  close_feedback_drawn = true;
  play_button_click();
  const int row = house_state.exit_map;
  const char* file = row >= 1 && row < MapStats::kRows ? map_stats.maps[row].file_name : nullptr;
  if (!file || !file[0]) return;
  // Saved before the map name changes, so the save still belongs to the map being left.
  save_game(0, 0);
  if (!set_current_map_name(file)) return;
  app_flags |= APP_SKIP_WORLD_STEP;
  loop_request = LOOP_CHANGE_MAP;
  const int house = current_house();
  // House numbers count from 1. The signed 16-bit reading turns a stored 0xFFFD into -3, which
  // selects kHouseExits[2].
  const int exit = house >= 1 && house <= kHouseCount ? static_cast<int16_t>(houses[house - 1].exit_map) : 0;
  if (exit <= -1 && exit >= -6) {
    const ExitPlace& e = kHouseExits[-exit - 1];
    set_teleport_target(e.x, e.y, e.z, e.yaw, 0, 0);
  }
  house_dialog_back();
  // Handled by escape() later in the drain; because loop_request already asks for a map change, it
  // closes the remaining house levels in one go.
  ui_action_queue.push(ACTION_ESCAPE, 1, 0);
}
