/*
 * Runs a game from its first level load until the player leaves it. game_loop() loads a level,
 * calls run_frame() until that returns false, unloads the level, and then either starts over with
 * a reloaded save or goes back to the title. The parts talk through loop_request: game code posts
 * a value, run_frame() acts on it or ends the loop, and while one is pending the simulation stands
 * still. load_level() and unload_level() form a pair around map_kind, and change_level() and
 * handle_party_defeat() use them to swap maps without leaving the frame loop. The archive marks
 * set in init_view_settings() and game_loop() decide what survives an unload.
 */
#include "game/GameLoop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cards/CardGame.h"
#include "creatures/ActorAI.h"
#include "creatures/CombatRules.h"
#include "creatures/Generate.h"
#include "creatures/PartyMovement.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyboardAsync.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "engine/video/VideoPlayer.h"
#include "game/Game.h"
#include "interface/GameFrame.h"
#include "game/MouseAsyncShell.h"
#include "game/Show.h"
#include "game/WinMain.h"
#include "interface/KeyActions.h"
#include "interface/MouseHover.h"
#include "interface/RightClickPopup.h"
#include "interface/UiActionQueue.h"
#include "interface/UiDispatcher.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Events.h"
#include "party/HouseEntry.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/Portraits.h"
#include "party/StatusLine.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/random.h"
#include "plat/script.h"
#include "world/ActiveOverlayList.h"
#include "world/IndoorLevel.h"
#include "world/LoadingScreen.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorTerrain.h"
#include "world/PolyProjector.h"

std::function<void(const char*)> game_loop_trace;

namespace {

void step(const char* name) {
  if (game_loop_trace) game_loop_trace(name);
}

// Map names compare without regard to ASCII letter case.
bool same_name(const char* a, const char* b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *a && *b; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  // Equal only if both strings ended together, so "d1" does not match "d10".
  return *a == *b;
}

void resume_async_input() {
  resume_mouse_async();
  if (keyboard_async) keyboard_async->resume();
}

// Does nothing outside turn-based combat, so callers need not check first. The party's flag is
// still set while the combat object ends and is cleared afterwards.
void end_turn_based(int with_sound) {
  if (!party.turn_based) return;
  turn_based_combat.end(with_sound != 0);
  party.turn_based = 0;
}

// Every open window but the main game screen, from the top of the stack down.
void close_open_windows() {
  for (int position = ui_window_top; position >= 0; --position) {
    // Closing one window may shorten the stack by more than one. If the top was 3 and closing it
    // leaves 1, position 2 is now stale and is skipped.
    if (position > ui_window_top) continue;
    const int32_t id = ui_window_stack[position];
    // Stack entries are window numbers from 1, so number 5 is ui_windows[4]; anything outside the
    // range is passed over.
    if (id < 1 || id > kMaxUiWindows) continue;
    UiWindow* window = &ui_windows[id - 1];
    if (window == main_screen_window) continue;
    // Cleared before the close, so that the pointer does not go on naming a closed window.
    if (window == current_window) current_window = nullptr;
    close_window(window);
  }
}

void draw_interface_layer() {
  screen.Begin2D();
  draw_windows();
  screen.End2D();
  screen.Present();
}

void pause_timers() {
  game_timer.pause();
  action_timer.pause();
}

}  // namespace

bool current_map_is_out15() { return same_name(current_map_name, "out15.odm"); }

void set_dense_fog_range() {
  fog_start = 50;
  fog_end = 5000;
}

bool is_info_popup_shown() { return right_click_popup_shown(); }

void delete_location_marker_pictures() {
  for (int character = 1; character <= 4; ++character)
    for (int slot = 1; slot <= 5; ++slot) {
      char name[32];
      std::snprintf(name, sizeof name, "data\\pelgo%d%d.pcx", character, slot);
      // The result is ignored: a picture that does not exist is no error.
      plat::DeleteFile(name);
    }
}

void draw_frame() {
  step("draw");
  draw_game_frame();
}

void game_loop() {
  // Has to be read before the next line overwrites the main state.
  bool from_save = main_state == MAIN_STATE_LOAD_SLOT;
  set_main_state(MAIN_STATE_IN_GAME);
  if (from_save) {
    party.reset_for_new_game();
    loop_request = LOOP_NONE;
    // A slot refused since it was listed leaves for the title.
    if (!load_game(save_slots.selected)) {
      // Nothing has been loaded for the game at this point, so there are no portraits or marks to
      // give back.
      ui_state = UI_TITLE;
      return;
    }
  }
  delete_location_marker_pictures();
  // The portraits stay for the whole game (above the title's pictures); leaving gives them back.
  const int icons_before_game = icons_archive.count(), mark_before_game = icons_archive.permanent_mark();
  load_party_portraits();
  // Set after the portraits are loaded, so that they lie below the mark and the icon release in
  // unload_level() leaves them alone.
  icons_archive.set_permanent_mark_to_count();
  sound_system.set_cd_volume(cd_volume_for_step(user_options.music_level));

  for (;;) {
    // 3.1
    if (!ui_action_queue.empty()) ui_action_queue.cut();
    // Input queued before the load belongs to the old level or the title, so it is dropped before
    // the new level starts.
    party_move_queue.clear();
    end_turn_based(0);
    // 3.2-3.3
    load_level(from_save, 1);
    game_timer.resume();
    report_game_time(current_map_name);
    app_flags |= APP_FIRST_STEP_AFTER_LOAD;
    ui_state = UI_GAME;
    resume_async_input();
    from_save = false;
    // 3.4
    bool first_frame = true;
    // The whole level is played inside this condition; run_frame() clears first_frame once it gets
    // as far as drawing.
    while (run_frame(first_frame)) {
    }
    // 3.5
    game_timer.pause();
    unload_level();
    if (loop_request == LOOP_RELOAD_SAVED) {
      release_party_voices();
      load_party_portraits();
      // Without this the first frame of the reloaded game would see the old request and leave
      // again at once.
      loop_request = LOOP_NONE;
      icons_archive.set_permanent_mark_to_count();
      from_save = true;
      continue;
    }
    // Every other reason to leave ends here. loop_request keeps its value, so the caller can still
    // tell why the loop ended.
    ui_state = UI_TITLE;
    release_party_voices();
    release_party_portraits(icons_before_game, mark_before_game);
    return;
  }
}

// Runs in a fixed order: messages, input and interface, timers, simulation, sound, and last the
// action chosen by loop_request. An inactive window or a card game ends the frame early with true,
// which leaves the timers and the world untouched and first_frame still set.
bool run_frame(bool& first_frame) {
  // 1. Every waiting message before any game work.
  plat::MSG message{};
  while (plat::PeekMessage(&message, nullptr, 0, 0, plat::PM_REMOVE)) {
    if (message.message == plat::WM_QUIT) shutdown_and_exit(0);
    step("message");
    plat::TranslateMessage(&message);
    plat::DispatchMessage(&message);
  }
  // 2.
  if (app_flags & APP_INACTIVE) {
    step("wait");
    // Blocks until a message arrives and does not remove it; the next call fetches and dispatches
    // it. This keeps an inactive game from spinning.
    plat::WaitMessage();
    return true;
  }
  // 3.
  step("game update");
  if (game) game->update();
  step("mouse hover");
  update_mouse_hover();
  step("key actions");
  process_key_actions();
  step("ui actions");
  process_ui_actions();
  if (house_request.kind == HOUSE_REQUEST_WIN_SCREEN) {  // house 600 or 601: the end of the game
    // Cleared before the screen is shown, so it is shown once per request, and cleared even when
    // there is no game object.
    house_request = {};
    if (game) game->show->show_win_screen();
  }
  // 4.
  if (card_game_active) {
    step("card game");
    card_game_run();
    report_card_game();
    return true;
  }
  // 5.
  step("mouse clicks");
  if (mouse_async) mouse_async->process_events(true);
  // The timer is updated further down, so frame_delta here is still the previous frame's.
  if (video_player.is_open() && video_player.mode == 1 && video_player.house_frame_due(game_timer.frame_delta)) {
    step("house movie");
    screen.Begin2D();
    // The held item is taken off the picture before the movie frame is drawn and put back on top
    // of it; otherwise the movie would cover it.
    restore_held_item_background();
    if (video_player.smacker) video_player.show_house_frame();
    draw_held_item();
    screen.End2D();
  }
  // 6.
  step("game timer");
  game_timer.update();
  step("action timer");
  action_timer.update();
  step("event timers");
  update_event_timers(false);
  step("status message");
  expire_status_message(false);
  // The action timer may not stay paused while the game timer runs.
  if (action_timer.paused && !game_timer.paused) action_timer.resume();
  // The second pause is lifted here except in turn-based combat, where it may hold the game clock
  // while actors and world still move.
  if (game_timer.paused2 && !party.turn_based) game_timer.resume2();
  // 7.
  if (!game_timer.paused && loop_request == LOOP_NONE) {
    // Only the game clock depends on paused2; the actor and world steps below run either way.
    if (!game_timer.paused2) {
      step("game time");
      update_game_time();
    }
    if (app_flags & APP_SKIP_WORLD_STEP) {
      // The flag is used up here, so it skips the actor and world steps of a single frame.
      app_flags &= ~APP_SKIP_WORLD_STEP;
    } else {
      step("actors");
      update_actors();
      step("world");
      update_world();
    }
    report_turn_based_state();
  }
  // 8.
  if (first_frame) {
    // A new level has nothing valid on the screen yet, so the first frame redraws everything.
    redraw_all = true;
    first_frame = false;
  }
  step("sound");
  sound_system.update();
  switch (loop_request) {
    case LOOP_CHANGE_MAP:
      step("change level");
      sound_system.stop_all();
      change_level(0);
      // Cleared after the change, so a request posted during the load is dropped too. No frame is
      // drawn in this pass.
      loop_request = LOOP_NONE;
      break;
    case LOOP_DEFEAT:
      step("defeat");
      // Clears the request itself when it is done.
      handle_party_defeat();
      break;
    case LOOP_REDRAW_2D:
      step("redraw 2d");
      // The request is not cleared here. Until other code does so, each frame draws only the
      // windows and the simulation above stays skipped.
      draw_interface_layer();
      break;
    case LOOP_QUIT:
    case LOOP_RELOAD_SAVED:
    case LOOP_NEW_GAME:
    case LOOP_TITLE:
      step("leave");
      // The request stays set because game_loop() reads it to choose between a reload and the
      // title.
      return false;
    default:
      draw_frame();
      break;
  }
  return true;
}

void report_turn_based_state() {
  // The last values printed are kept between calls, so unchanged frames write nothing.
  static int32_t last_phase = 0, last_member = -1, last_points = 0;
  if (!plat::scripted_run()) return;
  const CTurnBasedCombat& c = turn_based_combat;
  const int32_t phase = party.turn_based ? c.phase : 0;
  const int32_t member = c.member_on_turn();
  // Points count only in phase 3; in other phases they read as 0, so a change there does not cause
  // a line.
  const int32_t points = phase == 3 ? c.move_points : 0;
  if (phase == last_phase && member == last_member && points == last_points) return;
  last_phase = phase, last_member = member, last_points = points;
  std::fprintf(stderr, "turn-based at game time %lld: phase %d, round %d, member %d, points %d, order %d, action timer %d\n",
               static_cast<long long>(party.game_time), phase, c.round, member + 1, points, c.entry_count,
               action_timer.total);
  std::fflush(stderr);
}

void report_game_time(const char* when) {
  if (!plat::scripted_run()) return;
  std::fprintf(stderr, "game time at %s: %lld, game timer: %d, party at %d %d %d facing %d, gold %d\n", when,
               static_cast<long long>(party.game_time), game_timer.total, party.x, party.y, party.z, party.yaw,
               party.gold);
  std::fprintf(stderr, "party at %s: gold %d, hit points %d %d %d %d; actors (state hit points):", when, party.gold,
               party.players[0].hit_points, party.players[1].hit_points, party.players[2].hit_points,
               party.players[3].hit_points);
  for (int i = 0; i < actor_count; ++i) std::fprintf(stderr, " %d %d,", actors[i].ai_state, actors[i].hit_points);
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
}

void report_card_game() {
  if (!plat::scripted_run()) return;
  const int house = card_turn.house;
  // Also guards the array index below: for a house outside the card taverns the tavern count is
  // printed as 0.
  const bool tavern = house >= kFirstCardTavern && house < kFirstCardTavern + kCardTaverns;
  const auto award = [](int bit) { return test_bit(party.players[0].award_bits, bit) ? 1 : 0; };
  std::fprintf(stderr,
               "card game at end: house %d, winner %d, reason %d, turns %d, won %d, lost %d, tavern won %d, awards %d %d, "
               "gold %d\n",
               house, card_turn.winner, card_turn.reason, card_turn.turns, party.card_game_results[0],
               party.card_game_results[1], tavern ? party.reserved_07A5[house - kFirstCardTavern] : 0, award(103),
               award(104), party.gold);
  std::fflush(stderr);
}

// Begins with an unload of its own, so callers need not have unloaded first. After an earlier
// unload map_kind is already MAP_KIND_NONE, and no level is released twice.
void load_level(bool from_saved_game, int loading_screen_kind) {
  // 1.
  unload_level();
  step("load level");
  poly_projector.reset(false);
  step("loading screen");
  loading_screen.begin(loading_screen_kind, current_skin());
  // 2.
  char base[kMapNameSize];
  std::snprintf(base, sizeof base, "%s", current_map_name);
  // The base name ends at the first dot while the extension starts after the last one: "out01.odm"
  // gives "out01" and "odm". A name without a dot has an empty extension and is loaded as an
  // outdoor map.
  if (char* dot = std::strchr(base, '.')) *dot = '\0';
  load_map_events(base);
  index_map_events();
  const char* last_dot = std::strrchr(current_map_name, '.');
  const char* extension = last_dot ? last_dot + 1 : "";
  // 3.
  free_world_object_slots();
  // 4.
  current_map_index = map_stats.find_by_file_name(current_map_name);
  // The mark is kept twice, in this global and in the game's flags. Both are cleared first, or
  // they would carry over from a previous out15 map to the next one.
  map_is_out15 = false;
  if (game) game->flags &= ~GAME_OUT15;
  if (current_map_is_out15()) {
    map_is_out15 = true;
    if (game) game->flags |= GAME_OUT15;
  }
  map_without_party_npcs = current_map_is_out15() || same_name(current_map_name, "d23.blv");
  // The party record's layout names no field for the one value a level load clears, so nothing
  // of the saved record is touched here (a guessed offset would change saved games).
  // 5.
  if (same_name(extension, "blv")) {
    step(from_saved_game ? "indoor level from a saved game" : "indoor level");
    load_indoor_level(from_saved_game);
  } else {
    step(from_saved_game ? "outdoor level from a saved game" : "outdoor level");
    load_outdoor_level(from_saved_game, 0);
  }
  // 6.
  sound_system.apply_map_eax_environment();
  prepare_level_actors();
  // 7.
  if (same_name(current_map_name, "d11.blv") || same_name(current_map_name, "d10.blv"))
    clear_actor_fields();
  // 8.
  clear_event_context();
  // Relies on the loader above having set map_kind, which unload_level() left at MAP_KIND_NONE;
  // the time stamp comes from the matching level record.
  init_map_events(map_kind == MAP_KIND_INDOOR ? indoor_level.location.time_stamp : outdoor_map.location.time_stamp);
  loading_screen.step();
  loading_screen.end();
  // A null stream flushes every open output stream.
  std::fflush(nullptr);
}

void unload_level() {
  step("unload level");
  // 1.
  if (mouse) mouse->set_cursor("MICON1");
  // These four releases free what was loaded above each store's permanent mark, so anything that
  // must outlive a level has to be loaded before its mark is set.
  palette_manager.release_to_game_mark();
  bitmaps_archive.release_level_textures();
  sprite_archive.release_level_sprites();
  icons_archive.release_level_textures();
  // 2. No level keeps an archive image of its own in memory (the level files are read from the
  // games archive), so only the level itself is released.
  if (map_kind == MAP_KIND_INDOOR)
    indoor_level.release();
  else if (map_kind == MAP_KIND_OUTDOOR)
    outdoor_map.release();
  // 3.
  sound_system.stop_all();
  // Sounds are stopped before this, so none is still playing from data released here.
  sound_list.release_level_sounds(false);
  // Reset only after the release above, which needs it to know which kind of level to free.
  map_kind = MAP_KIND_NONE;
  // The sprites were released above; a mark left set would claim that a missing sprite is still
  // loaded.
  sprite_frame_table.clear_loaded_marks();
  stop_spell_screen_shake();
  // 4.
  close_open_windows();
}

void change_level(int keep_loading_screen_small) {
  // The order names the old level's actors: a level changed in place leaves turn-based combat too.
  end_turn_based(0);
  // Both timers stand still during the load, so its duration does not count as play time.
  pause_timers();
  // Overwrites the whole word, so every other view flag is lost.
  view_flags = 2;
  spell_queue.cancel_targeting();
  unload_level();
  // An argument of 0 gives loading screen kind 1, anything else gives kind 2.
  load_level(false, keep_loading_screen_small == 0 ? 1 : 2);
  action_timer.resume();
  game_timer.resume();
}

// Order matters here: the save is written after the hired NPCs are cleared but before the lost
// days, the lost gold and the new position, so it does not contain those. The party is healed and
// moved next, and only then is the map changed if the revival point lies on another one.
void handle_party_defeat() {
  // 1.
  sound_system.stop_all();
  for (int slot = 0; slot < Party::kHiredNpcs; ++slot) party.clear_hired_npc(slot);
  dismiss_hired_npcs();
  // 2.
  if (game) {
    game->show->play_lose_movie();
  } else {
    CShow().play_lose_movie();  // the sequences keep no state of their own
  }
  if (video_player.is_open()) video_player.close();
  // 3.
  save_game(0, 0);
  // 4. The party record's layout names no field for a defeat counter or the byte a defeat
  // clears, so the saved record keeps those bytes as they are.
  for (int p = 1; p <= Party::kMembers; ++p) player_slots[p]->set_variable(12, 85);
  party.game_time += kDefeatDays;
  // Drops just these two bits; for example 0x0206 becomes 0x0002.
  view_flags &= ~(0x0004u | 0x0200u);
  party.set_gold(0);
  // 5.
  active_overlays.clear();
  for (TimedEffect& effect : party.effects) effect.reset();
  end_turn_based(1);
  // 6.
  for (Player& player : party.players) {
    for (int i = 0; i < kConditionSlots; ++i) player.conditions[i] = 0;  // packed: no references
    player.reset_effects();
    // Each member comes back alive, but with a single hit point.
    player.hit_points = 1;
  }
  active_player = 1;
  // 7.
  const RevivalPoint& revival = test_bit(party.quest_bits, 136) ? kRevivalWithQuest136 : kRevivalDefault;
  party.x = revival.x;
  party.y = revival.y;
  party.z = revival.z;
  party.yaw = revival.yaw;
  party.pitch = 0;
  // Set to the new height, so that the move is not taken for a fall from the old one.
  party.fall_start_z = revival.z;
  party.speed_x = party.speed_y = party.speed_z = 0;
  // 8.
  if (!same_name(revival.map, current_map_name)) {
    // Name and target are set before the change because the load works from them. If the party
    // fell on the revival map itself, no load happens and the position set above is enough.
    set_current_map_name(revival.map);
    set_teleport_target(revival.x, revival.y, revival.z, revival.yaw, 0, 0);
    change_level(1);
  }
  // 9.
  reset_actors_to_start();
  int able[Party::kMembers];
  int count = 0;
  for (int p = 1; p <= Party::kMembers; ++p)
    if (player_slots[p]->can_act()) able[count++] = p;
  // Guards the modulo against zero when nobody can act. With members 2 and 4 able and a random
  // value of 7, 7 % 2 is 1, which picks member 4.
  if (count > 0) {
    const int chosen = able[plat::crt_rand() % count];
    player_slots[chosen]->play_reaction(99);
  }
  show_status_message(shell_game_text(524), 2);
  // Cleared last; left set, the next frame would run the defeat again.
  loop_request = LOOP_NONE;
}

void init_view_settings() {
  viewport.set_rect(view_settings.x1, view_settings.y1, view_settings.x2, view_settings.y2);
  // The horizon becomes a 16.16 fixed-point number: 0.5 turns into 32768.
  viewport.set_horizon(static_cast<int32_t>(view_horizon * 65536.0f));
  // The size in 64 bits, as the viewport computes it: the corners come from the ini file and may be
  // anything; a size beyond 32 bits is held at the largest one.
  auto size = [](int32_t low, int32_t high) {
    // Both corners count, hence the + 1: 8 to 467 gives 460. The widest possible pair would give
    // 4294967296, which is held at 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{high} - low + 1, INT32_MIN, INT32_MAX));
  };
  outdoor_camera.set_field_of_view(65, size(view_settings.x1, view_settings.x2),
                                   size(view_settings.y1, view_settings.y2));
  combat_state.load_turn_icons();
  // The marks follow the turn icons, so these and all that was loaded earlier stay when a level is
  // unloaded.
  sprite_archive.mark_permanent();
  bitmaps_archive.set_permanent_mark_to_count();
  icons_archive.set_permanent_mark_to_count();
}

