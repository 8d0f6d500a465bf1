/*
 * Turns queued UI actions into effects, once per call of process_ui_actions. That function first
 * opens whatever windows events have requested, then pops actions one by one into dispatch, and
 * after each one plays the requested sound and opens newly requested windows. Handlers communicate
 * through globals: ui_state names the current screen, current_window its window, loop_request
 * tells the game loop what to do next, and sound_request and drain_ended report back to the drain.
 * Escape is the central way out: escape() closes whatever ui_state names, and common_close
 * restores the game view for the screens that share that ending.
 */
#include "interface/UiDispatcher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cstdio>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/CombatRules.h"
#include "creatures/PartyAttacks.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/FormatCheck.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/video/VideoPlayer.h"
#include "interface/BookPages.h"
#include "interface/Books.h"
#include "interface/CharacterPanels.h"
#include "interface/CharacterScreen.h"
#include "interface/ChestScreen.h"
#include "interface/EventDialogs.h"
#include "interface/HeldItemUse.h"
#include "interface/HouseOptions.h"
#include "interface/KeyBindingScreen.h"
#include "interface/OptionsScreens.h"
#include "interface/Interact.h"
#include "interface/ItemMixing.h"
#include "interface/HouseRequests.h"
#include "interface/HouseScreen.h"
#include "interface/ShopScreens.h"
#include "interface/ServiceScreens.h"
#include "interface/NpcDialogue.h"
#include "interface/NpcTopics.h"
#include "interface/RestScreen.h"
#include "interface/Minimap.h"
#include "interface/RightClickPopup.h"
#include "interface/SaveLoadScreens.h"
#include "interface/SpellTargeting.h"
#include "interface/Spellbook.h"
#include "interface/TravelActions.h"
#include "interface/UiActionQueue.h"
#include "interface/ViewClick.h"
#include "interface/UiActions.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/StatusLine.h"
#include "plat/keys.h"
#include "world/IndoorLevel.h"
#include "world/ViewThumbnail.h"

// Set by handlers that have already played and drawn a button press, so that an Escape in the same
// drain does not click again. process_ui_actions clears it at the start of each call.
bool close_feedback_drawn = false;
// The menu action waiting for its confirming second click, or -1. New game and quit overwrite each
// other's id, so clicking New, Quit, New asks three times and starts nothing.
int32_t last_confirm_click = -1;
bool render_view_once = false;
// Filled by renew_gamma_preview when the menu opens and released by the actions that leave the
// menu.
PCXImage gamma_preview;

namespace {

constexpr int kClickSound = 75;
constexpr int kConfirmSound = 20001;
constexpr int kCloseSound = 7;
constexpr int kMapEdge = 22528;

// The sound a handler asked for: played after the handler ends.
struct SoundRequest {
  int32_t id = 0;
  int32_t source = -1;
  int32_t volume = 0;
};
// Cleared before each action, and an id of 0 means silence. A second request within one action
// replaces the first.
SoundRequest sound_request;
// Set by a handler that ends this frame's drain (the actions left wait for the next frame).
bool drain_ended = false;

// Only records the request; process_ui_actions plays it once the handler has returned, which keeps
// it behind any sound the handler plays itself.
void request_sound(int32_t id, int32_t source = -1, int32_t volume = 0) { sound_request = {id, source, volume}; }

// Turn-based combat: nobody attacks while the actors or the party move, nor while effects fly.
bool party_may_act_in_turn() {
  // Outside turn-based mode nothing is held back; inside it, phase 2 is required and
  // TURN_WAIT_EFFECTS must be clear.
  if (!party.turn_based) return true;
  return turn_based_combat.phase == 2 && !(turn_based_combat.flags & TURN_WAIT_EFFECTS);
}

void play_now(int32_t id, int32_t source) { sound_system.play_sound(id, source, 0, -1, 0, 0, 0, 0); }

void redraw() { redraw_all = true; }

const char* game_text_or_empty(const char* text) { return text ? text : ""; }

void show_text(int game_text_index, int seconds) { show_status_message(shell_game_text(game_text_index), seconds); }

// Searches from the top of the stack down, so with several windows of one kind the uppermost is
// found. Returns null when none is open.
UiWindow* open_window_of_kind(int kind) {
  for (int position = ui_window_top; position >= 0; --position) {
    const int32_t id = ui_window_stack[position];
    // Stack entries are window ids counted from 1; an id outside the table is skipped before it
    // can index ui_windows.
    if (id < 1 || id > kMaxUiWindows) continue;
    UiWindow& window = ui_windows[id - 1];
    if (window.kind == kind) return &window;
  }
  return nullptr;
}

UiWindow* targeting_window() { return open_window_of_kind(WINDOW_SPELL_TARGETING); }

void close_current_window() {
  // The window may already have been closed by another path, hence the in_use test. The pointer is
  // cleared in either case so that nobody keeps using a closed window.
  if (current_window && current_window->in_use()) close_window(current_window);
  current_window = nullptr;
}

// ---- the game menu ----

struct MenuButton {
  int x, y;
  int action;
  char hot_key;
  int label;
  const char* picture;
};
// Two columns at x 19 and 241: with a width of 214 the left one ends at 233, leaving 8 pixels
// between them. Rows are 54 apart for a height of 40.
constexpr MenuButton kMenuButtons[6] = {
    {19, 155, ACTION_MENU_NEW_GAME, 'N', 614, "new1"},  {19, 209, ACTION_MENU_SAVE, 'S', 615, "save1"},
    {19, 263, ACTION_MENU_LOAD, 'L', 616, "load1"},     {241, 155, ACTION_MENU_OPTIONS, 'C', 617, "controls1"},
    {241, 209, ACTION_MENU_QUIT, 'Q', 618, "quit1"},    {241, 263, ACTION_MENU_RESUME, 'R', 619, "resume1"},
};
constexpr int kMenuButtonWidth = 214;
constexpr int kMenuButtonHeight = 40;

// Returns a pointer into the archive's own texture, or null when loading fails; the caller does
// not own it.
LODTexture* icon(const char* name) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

void draw_game_menu(UiWindow&) {
  // Only looks the picture up and does not load it; open_game_menu has loaded it beforehand. If it
  // is missing, the background is left out.
  const int slot = icons_archive.find("options");
  if (slot >= 0) screen.DrawTexture(kThumbnailSourceX, kThumbnailSourceY, &icons_archive.texture(slot));
  redraw();
}

void release_gamma_preview() { gamma_preview.release(); }

// The game menu's picture of the view for the options screens, kept in memory as the PCX file
// image it would have been written as.
void renew_gamma_preview() {
  // Released before the capture, so a failure further down leaves no preview instead of an
  // outdated one.
  gamma_preview.release();
  uint16_t* pixels = capture_view_thumbnail(kGammaPreviewWidth, kGammaPreviewHeight);
  if (!pixels) return;
  // Upper limit for the encoded picture; the encoder is given this size, and a result of 0 bytes
  // means there is no preview.
  std::vector<uint8_t> image(200000);
  const size_t size =
      screen.EncodePcxToMemory(pixels, kGammaPreviewWidth, kGammaPreviewHeight, image.data(), image.size());
  // The capture hands over an array that this function must free; once encoded it is no longer
  // needed.
  delete[] pixels;
  if (size > 0) gamma_preview.load_memory(image.data(), size, PCXImage::kModeHeap);
}

void open_game_menu() {
  // Forgets a first click from an earlier visit, so that New game and Quit ask for confirmation
  // again.
  last_confirm_click = -1;
  open_press_feedback(WINDOW_FEEDBACK, main_screen_buttons.game_menu, 1);
  game_timer.pause();
  sound_system.stop_all();
  // Opened before any icon is loaded, so that the menu's pictures fall into this scope and can be
  // dropped with it.
  icons_archive.begin_scope();
  ui_state = UI_GAME_MENU;
  current_window = open_window(0, 0, 640, 480, WINDOW_GAME_MENU, 0);
  // The result is ignored on purpose: the call only makes the background available to
  // draw_game_menu.
  icon("options");
  for (const MenuButton& b : kMenuButtons)
    add_button(current_window, b.x, b.y, kMenuButtonWidth, kMenuButtonHeight, BUTTON_RECTANGLE, 0, b.action, 0,
               b.hot_key, shell_game_text(b.label), {icon(b.picture)});
  if (current_window) current_window->set_navigation(6, 1, 0, 0);
  render_view_once = true;
  renew_gamma_preview();
}

// Closes the menu's window for an action that leaves it.
void leave_menu_window() {
  icons_archive.trim_free_tail();
  icons_archive.release_scope();
  // Drops the actions still queued, since they were meant for the menu that is now closing.
  ui_action_queue.cut();
  close_current_window();
  // Callers that go on to another screen must set ui_state after this call; the load action does
  // so with UI_LOAD.
  ui_state = UI_GAME;
  redraw();
}

// ---- Escape and close ----

void make_ready_character_active() {
  // A character who is already active stays active. next_ready_player may yield 0, and then nobody
  // is active.
  if (active_player < 1 || active_player > Party::kMembers) active_player = party.next_ready_player();
}

// The shared end of the screens that escape() leaves with break: back to the game view with the
// clock running and the icon scope released.
void common_close() {
  if (UiWindow* targeting = targeting_window()) {
    // Under the character screen the targeting window survives and gets its cursor back, so the
    // spell can still be aimed; elsewhere it is closed along with the screen.
    if (ui_state == UI_CHARACTER) {
      if (mouse) mouse->set_cursor("MICON2");
    } else {
      close_window(targeting);
      if (mouse) mouse->set_cursor("MICON1");
    }
  }
  make_ready_character_active();
  close_current_window();
  game_timer.resume();
  ui_state = UI_GAME;
  redraw();
  icons_archive.release_scope();
}

// A conversation-like screen ends: the NPC an event dismissed meanwhile leaves the party.
void end_conversation() {
  // Zero means no NPC is leaving. The departure waits until here so that the NPC stays in the
  // party while the conversation is still on screen.
  if (pending_npc_leave != 0) {
    if (pending_npc_leave >= 0 && pending_npc_leave <= MAX_DATA) game_npcs[pending_npc_leave].flags &= ~NPC_IN_PARTY;
    // The hireling strip returns to its first position, because the old one could lie past the end
    // of the shortened list.
    party.party_variables[kPartyNpcListPosition] = 0;
    party.party_variables[kPartyNpcCount] = static_cast<uint8_t>(count_hired_npcs());
    pending_npc_leave = 0;
  }
  close_npc_dialogue();
  close_current_window();
  ui_state = UI_GAME;
  redraw();
}

// Closes one layer per call: first a message box, otherwise the screen named by ui_state. Cases
// that return finish the job themselves; cases that break continue into common_close, which
// returns to the game view.
void escape(UiAction& action) {
  close_dialog_and_resume();
  // Actions queued behind the Escape were aimed at the screen that is about to close.
  ui_action_queue.cut();
  if (!close_feedback_drawn) {
    // These screens answer with the cancel click, unless the handler that led here has already
    // given its own feedback.
    switch (ui_state) {
      case UI_CONVERSATION: case UI_CHEST: case UI_HOUSE: case UI_HOUSE_SUBSCREEN: case UI_CHEST_INVENTORY:
      case UI_MAP_EXIT: case UI_MAP_EXIT_VIDEO: case UI_QUICK_REFERENCE:
        play_button_click_cancel();
        action.param1 = 1;
        break;
      default: break;
    }
  }
  // An open message box uses up the Escape; the screen beneath it stays as it is.
  if (message_box_window && message_box_window->in_use()) {
    close_message_box();
    return;
  }
  screen.ClearZBuffer();
  redraw();
  render_view_once = true;
  switch (ui_state) {
    case UI_GAME:
      // In the game view Escape cancels a spell being aimed; the menu opens only when there is
      // none.
      if (UiWindow* targeting = targeting_window()) {
        close_window(targeting);
        if (mouse) mouse->set_cursor("MICON1");
        expire_status_message(true);
        // The call at the top could not resume the clock while the targeting window was open. With
        // the window closed, this second call does.
        close_dialog_and_resume();
      } else {
        open_game_menu();
      }
      return;
    case UI_GAME_MENU:
      icons_archive.trim_free_tail();
      icons_archive.end_scope();
      icons_archive.end_scope();
      release_gamma_preview();
      break;
    case UI_SAVE:
    case UI_LOAD:
      close_save_load_screen_scope();
      release_gamma_preview();
      break;
    case UI_CONVERSATION:
      end_conversation();
      return;
    case UI_MAP_EXIT:
      // Escape counts as staying, so the party is pulled back inside the edge just as in
      // map_exit_stay_action.
      party.x = std::clamp(party.x, -kMapEdge, kMapEdge);
      party.y = std::clamp(party.y, -kMapEdge, kMapEdge);
      close_map_dialog();
      end_conversation();
      return;
    case UI_MAP_EXIT_VIDEO:
      if (video_player.is_open()) video_player.close();
      close_map_dialog();
      end_conversation();
      return;
    case UI_HOUSE:
      house_state.topic_state = 0;
      // A map change must leave no house level open, so the loop goes back until none remains.
      // Without one, each Escape closes a single level.
      if (loop_request == LOOP_CHANGE_MAP) {
        while (house_dialog_back() != 0) {
        }
      } else if (house_dialog_back() != 0) {
        return;  // a level closed; the house stays open
      }
      play_house_farewell();
      request_sound(7);
      if (video_player.is_open()) video_player.close();
      // Makes common_close below close the dialogue window as the current one.
      current_window = dialogue_window;
      break;
    case UI_HOUSE_SUBSCREEN:
      // Returns to the house rather than to the game, so the clock and the house's dialogue are
      // left alone.
      close_current_window();
      ui_state = UI_HOUSE;
      close_character_screen_panels();  // ends the screen's loading scope
      return;
    case UI_CHARACTER:
    case UI_CHARACTER_STATS:
    case UI_CHARACTER_SKILLS:
    case UI_CHARACTER_AWARDS:
    case UI_CHARACTER_INVENTORY:
      close_character_screen_panels();
      break;
    case UI_CHEST:
      if (UiWindow* chest = open_window_of_kind(WINDOW_CHEST)) {
        // Cleared before the close, so that current_window does not go on pointing at the closed
        // chest.
        if (current_window == chest) current_window = nullptr;
        close_window(chest);
      }
      icons_archive.end_scope();
      ui_state = UI_GAME;
      redraw();
      game_timer.resume();
      return;
    case UI_CHEST_INVENTORY:
      // Steps back to the chest, which is still open; a second Escape then closes it.
      ui_state = UI_CHEST;
      return;
    case UI_ITEM_TARGETING:
      close_item_target_screen();
      break;
    case UI_BOOK:
      close_book_window_state();
      break;
    case UI_OPTIONS:
      leave_controls_screen();
      break;
    case UI_VIDEO_OPTIONS:
      leave_video_options();
      break;
    case UI_KEY_BINDINGS:
      if (!close_key_binding_screen()) return;  // two actions share a key: the screen stays
      break;
    case UI_REST:
      close_rest_screen();
      break;
    case UI_QUICK_REFERENCE:
      close_quick_reference();
      break;
    case UI_EVENT_QUESTION:
      // Empties the status text so that the abandoned question does not linger there.
      status_text[0] = '\0';
      close_event_question_window();
      end_conversation();
      return;
    default:
      break;
  }
  common_close();
}

// ---- the game menu's actions ----

void menu_button_action() {
  // Any other screen is left first: the Escape posted below opens the menu only when it finds
  // ui_state at UI_GAME.
  if (ui_state != UI_GAME) {
    close_current_window();
    game_timer.resume();
    ui_state = UI_GAME;
    redraw();
  }
  renew_gamma_preview();
  open_press_feedback(WINDOW_FEEDBACK_TRANSPARENT, main_screen_buttons.game_menu, 0);
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
}

void resume_game() {
  close_current_window();
  icons_archive.release_scope();
  game_timer.resume();
  ui_state = UI_GAME;
  redraw();
  release_gamma_preview();
}

void new_game(const UiAction& action) {
  // Carried out on the second click in a row, or at once when the sender sets param1.
  if (last_confirm_click == ACTION_MENU_NEW_GAME || action.param1 != 0) {
    leave_menu_window();
    // Only a request: the game loop acts on it after the drain, so the handler can finish
    // normally.
    loop_request = LOOP_NEW_GAME;
  } else {
    show_text(201, 2);
    request_sound(kConfirmSound);
    last_confirm_click = ACTION_MENU_NEW_GAME;
  }
  release_gamma_preview();
}

void quit_game(const UiAction& action) {
  // The same two-click rule as in new_game, written the other way round; with param1 set it also
  // leaves out the closing sound.
  if (last_confirm_click != ACTION_MENU_QUIT && action.param1 == 0) {
    show_text(82, 2);
    request_sound(kConfirmSound);
    last_confirm_click = ACTION_MENU_QUIT;
  } else {
    leave_menu_window();
    if (action.param1 == 0) request_sound(kCloseSound);
    loop_request = LOOP_TITLE;
  }
  release_gamma_preview();
}

// ---- the party ----

void next_character() {
  // The high bit of the result means that the key is down at this moment.
  const bool backwards = (plat::GetAsyncKeyState(plat::VK_SHIFT) & 0x8000) != 0;
  if (!backwards) {
    const int next = party.next_ready_player();
    // Zero means nobody is ready, and the selection then stays as it was.
    if (next != 0) active_player = next;
  } else {
    for (int step = 1; step <= Party::kMembers; ++step) {
      // Twice the party size is added to keep the dividend from going negative. With four members
      // and slot 1 active, the first step gives (1 - 1 - 1 + 8) % 4 + 1 = 4. The last step reaches
      // the active member again.
      const int slot = (active_player - 1 - step + 2 * Party::kMembers) % Party::kMembers + 1;
      if (player_slots[slot]->can_act()) {
        active_player = slot;
        break;
      }
    }
  }
  redraw();
}

// Adds up both sources of hirelings: the non-empty entries of hired_npc_names and the NPCs counted
// by count_hired_npcs.
int hireling_count() {
  int count = 0;
  for (const char* name : hired_npc_names)
    if (name && *name) ++count;
  return count + count_hired_npcs();
}

void scroll_hirelings(int right) {
  uint8_t& scroll = party.party_variables[kPartyNpcListPosition];
  if (right) {
    open_press_feedback(WINDOW_FEEDBACK, main_screen_buttons.hireling_right, 0);
    const int count = hireling_count();
    // The strip shows two portraits, so the last useful position is count - 2: five hirelings
    // allow positions 0 to 3.
    if (count > 2) scroll = static_cast<uint8_t>(std::min(scroll + 1, count - 2));
  } else {
    open_press_feedback(WINDOW_FEEDBACK, main_screen_buttons.hireling_left, 0);
    if (scroll > 0) --scroll;
  }
  redraw();
}

// ---- conversations ----

void talk_to_actor(int index) {
  // Needs an active character to do the talking, and an index that lies within both the live
  // actors and the actor array.
  if (active_player < 1 || index < 0 || index >= actor_count || index >= kMaxActors) return;
  render_view_once = true;
  ui_action_queue.cut();
  // Set before the dialogue starts, as open_requested_conversation does too.
  talking_npc_id = actors[index].npc_id;
  start_npc_dialogue(actors[index], true);
}

// The hireling shown in portrait 0 or 1 of the strip (the scroll's position counts).
void talk_to_hireling(int portrait) {
  if (ui_state != UI_GAME || map_without_party_npcs) return;
  ui_action_queue.cut();
  const int shown = party.party_variables[kPartyNpcListPosition] + portrait;
  // Hirelings are passed as negative numbers to tell them from NPC ids, and the + 1 keeps position
  // 0 from becoming 0: scroll 2 with portrait 1 gives position 3 and the number -4. Empty
  // portraits are ignored.
  if (shown < hireling_count()) start_npc_dialogue_with(-(shown + 1), false);
}

// ---- hints ----

void hint_clock() {
  const GameDate date = GameDate::from_ticks(party.game_time);
  // Both midnight and noon show as 12, and hour 13 becomes 1.
  const int hour12 = date.hour % 12 == 0 ? 12 : date.hour % 12;
  // Taking the remainder twice brings a negative day into 0-6 as well, so it can index
  // weekday_names.
  const int weekday = ((date.day % 7) + 7) % 7;
  char line[200];
  // The day of the month is rebuilt from a zero-based week and weekday: week 2 and weekday 3 give
  // 2 * 7 + 3 + 1 = 18.
  _snprintfex(line, sizeof line, "%d:%02d%s %s %d %s %d", hour12, date.minute,
              game_text_or_empty(am_pm_suffixes[date.hour >= 12 ? 1 : 0]), game_text_or_empty(weekday_names[weekday]),
              date.week * 7 + weekday + 1, game_text_or_empty(month_names[std::clamp(date.month, 0, 11)]), date.year);
  set_status_text(line);
}

void hint_bars(int slot) {
  // Slots count from 1, matching player_slots; another number leaves the status line unchanged.
  if (slot < 1 || slot > Party::kMembers) return;
  const Player& p = *player_slots[slot];
  char line[200];
  _snprintfex(line, sizeof line, "%d / %d %s    %d / %d %s", p.hit_points, p.get_max_health(), shell_game_text(108),
              p.spell_points, p.get_max_magic(), shell_game_text(212));
  set_status_text(line);
}

// A game text used as a format: the text when its conversions are exactly `kinds`, else the text
// printed as it stands (texts are data).
const char* game_text_format(int index, const char* kinds) {
  // The text lives in one static string, so the returned pointer holds only until the next call:
  // use it at once and never two results together.
  static std::string format;
  format = format_or_literal(shell_game_text(index), kinds);
  return format.c_str();
}

void hint_number(int index, int32_t value) {
  char line[200];
  _snprintfex(line, sizeof line, game_text_format(index, "i"), value);
  set_status_text(line);
}

void hint_portrait(int slot) {
  if (slot < 1 || slot > Party::kMembers) return;
  const Player& p = *player_slots[slot];
  const int player_class = p.player_class;
  // A class number outside the table prints as an empty name instead of reading past class_names.
  const char* class_name = player_class >= 0 && player_class < 36 ? game_text_or_empty(class_names[player_class]) : "";
  // One byte longer than the field and zero-filled, so a name that uses the whole field still ends
  // in a terminator.
  char name[sizeof p.name + 1] = {};
  std::memcpy(name, p.name, sizeof p.name);
  char line[300];
  int n = _snprintfex(line, sizeof line, game_text_format(429, "ss"), name, class_name);
  const int condition = static_cast<int>(p.worst_condition());
  // The condition is appended only when the first part fit: a negative or too large n would put
  // line + n outside the buffer.
  if (n >= 0 && size_t(n) < sizeof line)
    _snprintfex(line + n, sizeof line - size_t(n), ": %s",
                condition >= 0 && condition < 19 ? game_text_or_empty(condition_names[condition]) : "");
  set_status_text(line);
}

}  // namespace

// Plays the click, then draws the pressed confirm button over the current picture and presents it
// immediately, so the press is visible before the handler goes on to close the dialog. Without a
// button or a texture only the sound remains.
void play_button_click() {
  play_now(kClickSound, -1);
  if (!confirm_button || confirm_button->texture_count < 1) return;
  screen.Begin2D();
  screen.DrawTextureTransparent(confirm_button->x, confirm_button->y, confirm_button->textures[0]);
  screen.End2D();
  screen.Present();
}

// The counterpart of play_button_click for the cancel button, with sound source -2 instead of -1.
void play_button_click_cancel() {
  play_now(kClickSound, -2);
  if (!cancel_button || cancel_button->texture_count < 1) return;
  screen.Begin2D();
  screen.DrawTextureTransparent(cancel_button->x, cancel_button->y, cancel_button->textures[0]);
  screen.End2D();
  screen.Present();
}

void close_dialog_and_resume() {
  right_click_popup_state = 0;
  item_use_click_ended();
  if (UiWindow* popup = open_window_of_kind(WINDOW_ITEM_TEXT)) {
    // Cleared first so that current_window never refers to the popup once it is closed.
    if (current_window == popup) current_window = nullptr;
    close_window(popup);
  }
  // The clock restarts only in the plain game view; other screens and spell targeting keep it as
  // it is.
  if (ui_state == UI_GAME && !targeting_window()) game_timer.resume();
  redraw();
}

namespace {

// Maps one action id to its handler. Ids sharing a case are told apart inside it, often by
// comparing action.id. The action is passed by reference because escape() writes to param1.
void dispatch(UiAction& action) {
  switch (action.id) {
    case ACTION_EXIT_LOOP:
      loop_request = LOOP_QUIT;
      break;
    case ACTION_ESCAPE:
      escape(action);
      break;
    case ACTION_GAME_MENU_BUTTON:
      menu_button_action();
      break;
    case ACTION_MENU_RESUME:
      resume_game();
      break;
    case ACTION_MENU_NEW_GAME:
      new_game(action);
      break;
    case ACTION_MENU_QUIT:
      quit_game(action);
      break;
    case ACTION_MENU_LOAD:
      leave_menu_window();
      // Must come after leave_menu_window, which sets ui_state to UI_GAME.
      ui_state = UI_LOAD;
      open_load_screen(1);
      break;
    case ACTION_MENU_SAVE:
      close_current_window();
      ui_state = UI_SAVE;
      open_save_screen();
      break;
    case ACTION_SAVE_LIST_UP:
    case ACTION_SAVE_LIST_DOWN:
      save_list_scroll(action.id == ACTION_SAVE_LIST_UP ? -1 : 1, action.param1);
      break;
    case ACTION_SAVE_LOAD_BUTTON:
      save_load_button_feedback();
      break;
    case ACTION_SAVE_SLOT_ROW:
      save_list_click_row(action.param1);
      break;
    case ACTION_SAVE_LOAD_CANCEL:
      save_load_cancel_feedback(WINDOW_FEEDBACK_CLOSE);
      break;
    case ACTION_LOAD_SLOT:
      // The reload is requested only if a slot could be loaded; otherwise the game loop carries on
      // unchanged.
      if (load_selected_slot()) loop_request = LOOP_RELOAD_SAVED;
      release_gamma_preview();
      break;
    case ACTION_SAVE_SLOT:
      // The action does nothing to the slot unless the save screen is still the current one.
      if (ui_state == UI_SAVE) save_into_selected_slot();
      release_gamma_preview();
      break;
    case ACTION_NEXT_CHARACTER:
      next_character();
      break;
    case ACTION_ATTACK:
      if (active_player >= 1 && party_may_act_in_turn()) player_attack();
      break;
    case ACTION_CAST_QUICK_SPELL:
      // Quick spells are refused on this map with a text and a sound, before the character is
      // looked at.
      if (map_is_out15) {
        show_status_message(shell_game_text(652), 2);
        play_now(27, 0);
      } else if (active_player >= 1 && player_slots[active_player]->recovery == 0) {
        queue_quick_spell(active_player - 1);
      }
      break;
    case ACTION_LOOT_OR_STEAL:
      if (active_player < 1 || !party_may_act_in_turn() || action.param1 < 0 || action.param1 >= actor_count) break;
      // The actor's state chooses the deed: a dead one is looted, and one in another state is
      // stolen from.
      if (actors[action.param1].ai_state == ACTOR_DEAD)
        combat_state.loot_actor(actors[action.param1]);
      else
        player_steal_from_actor(action.param1);
      break;
    case ACTION_SCROLL_HIRELINGS:
      scroll_hirelings(action.param1);
      break;
    case ACTION_MINIMAP_ZOOM_IN:
    case ACTION_MINIMAP_ZOOM_OUT:
      zoom_minimap(action.id == ACTION_MINIMAP_ZOOM_IN);
      break;
    case ACTION_TALK_TO_ACTOR:
      talk_to_actor(action.param1);
      break;
    case ACTION_TALK_HIRELING_1:
    case ACTION_TALK_HIRELING_2:
      // The two ids are consecutive, so the difference is the portrait number: 135 - 134 = 1.
      talk_to_hireling(action.id - ACTION_TALK_HIRELING_1);
      break;
    case ACTION_SELECT_CHARACTER:
      ui_action_queue.cut();
      portrait_click(action.param1);
      break;
    case ACTION_VIEW_CLICK:
      // With Direct3D the click is queued again under the second id and handled by a later pop;
      // otherwise it falls through and is handled here. The cut comes before the push, or it would
      // remove the new action too.
      if (screen.use_d3d) {
        ui_action_queue.cut();
        ui_action_queue.push(ACTION_VIEW_CLICK_NOW, action.param1, action.param2);
        break;
      }
      [[fallthrough]];
    case ACTION_VIEW_CLICK_NOW:
      ui_action_queue.cut();
      view_click();
      break;
    case ACTION_INTERACT:
      ui_action_queue.cut();
      interact_with_object_in_front();
      break;
    case ACTION_CHEST_CLICK:
      if (ui_state == UI_CHEST_INVENTORY)
        inventory_click();
      else
        chest_click();
      break;
    case ACTION_INVENTORY_CLICK:
      inventory_click();
      break;
    case ACTION_PAPER_DOLL_CLICK:
      paper_doll_click();
      break;
    case ACTION_TOGGLE_DETAIL:
      toggle_doll_detail();
      break;
    case ACTION_PANEL_SKILLS:
      set_character_panel(UI_CHARACTER_SKILLS);
      break;
    case ACTION_PANEL_STATISTICS:
      set_character_panel(UI_CHARACTER_STATS);
      break;
    case ACTION_PANEL_INVENTORY:
      set_character_panel(UI_CHARACTER_INVENTORY);
      break;
    case ACTION_PANEL_AWARDS:
      set_character_panel(UI_CHARACTER_AWARDS);
      break;
    case ACTION_CHARACTER_SCREEN_CLOSE:
      close_character_screen_by_button();
      break;
    case ACTION_OPEN_QUICK_REFERENCE:
      open_quick_reference();
      break;
    case ACTION_RAISE_SKILL:
      raise_skill(action.param1);
      break;
    case ACTION_SKILLS_PREVIOUS:
    case ACTION_SKILLS_NEXT:
    case ACTION_BOOK_PAGE_DIRECTION:
      request_award_scroll(action.id);
      break;
    case ACTION_HINT_PORTRAIT:
      hint_portrait(action.param1);
      break;
    case ACTION_HINT_FOOD:
      hint_number(501, party.food);
      break;
    case ACTION_HINT_GOLD: {
      char line[200];
      // The first number is the total including the bank, the second the bank's share alone.
      _snprintfex(line, sizeof line, game_text_format(489, "ii"), party.gold + party.bank_gold, party.bank_gold);
      set_status_text(line);
      break;
    }
    case ACTION_HINT_CLOCK:
      hint_clock();
      break;
    case ACTION_HINT_BARS:
      hint_bars(action.param1);
      break;
    case ACTION_TARGET_CHARACTER:
    case ACTION_TARGET_ACTOR:
    case ACTION_TARGET_ACTOR_2:
    case ACTION_TARGET_CHARACTER_2:
    case ACTION_TARGET_HIRELING:
    case ACTION_TARGET_OBJECT:
      spell_pick_action(action.id, action.param1);
      break;
    case ACTION_END_GAME_MESSAGE: {
      char text[1200];
      _snprintfex(text, sizeof text, "%s\n \n%s\n \n%s", shell_game_text(151), shell_game_text(118),
                  shell_game_text(167));
      // The message box is given the action that moves the party on, so the move belongs to the
      // box and not to this case.
      open_message_box(text, ACTION_END_GAME_MOVE);
      loop_request = LOOP_REDRAW_2D;
      break;
    }
    case ACTION_SHOP_CLICK:
      handle_shop_click();
      break;
    case ACTION_PLAY_CARD_GAME:
      start_tavern_card_game();
      break;
    case ACTION_HOUSE_OPTION:
      handle_house_option(action.param1);
      break;
    case ACTION_SELECT_HOUSE_PERSON:
      select_house_person(action.param1);
      break;
    case ACTION_HOUSE_NPC_TOPIC:
      handle_npc_topic(action.param1);
      break;
    case ACTION_STREET_NPC_TOPIC:
      handle_street_npc_topic(action.param1);
      break;
    // The journal books and their buttons (BookPages.cpp).
    case ACTION_BOOK_BUTTON:
      book_button(action.param1);
      break;
    case ACTION_OPEN_QUEST_BOOK:
    case ACTION_OPEN_AUTONOTES:
    case ACTION_OPEN_MAP_BOOK:
    case ACTION_OPEN_CALENDAR:
    case ACTION_OPEN_HISTORY:
      open_journal_book(action.id);
      break;
    case ACTION_OPEN_BEACON_BOOK:
      open_beacon_book();
      break;
    case ACTION_BEACON_MODE:
      set_beacon_mode(action.param1);
      break;
    case ACTION_BEACON_SLOT:
      choose_beacon_slot(action.param1);
      break;
    case ACTION_HINT_BEACON_SLOT:
      hint_beacon_slot(action.param1);
      break;
    case ACTION_BOOK_CLOSE_DRAWN:
      close_book_drawn();
      break;
    case ACTION_HINT_TOWN_PORTAL:
      hint_town_portal(action.param1);
      break;
    case ACTION_TOWN_PORTAL_DESTINATION:
      // A false result stops the drain after this action, and what is still queued waits for the
      // next call.
      if (!town_portal_to(action.param1)) drain_ended = true;
      break;
    case ACTION_OPEN_TOWN_PORTAL_BOOK:
      open_town_portal_book(action.param1);
      break;
    case ACTION_END_GAME_MOVE:
      // Cleared before the jump because jump_to_map_row sets its own loop request on success; in
      // the other order that request would be lost.
      loop_request = LOOP_NONE;
      jump_to_map_row("2");
      break;
    case ACTION_OPEN_SPELLBOOK:
      open_spellbook();
      break;
    case ACTION_SPELLBOOK_SCHOOL:
      spellbook_choose_school(action.param1);
      break;
    case ACTION_SPELLBOOK_NEXT_SCHOOL:
      spellbook_next_school();
      break;
    case ACTION_SPELLBOOK_SPELL:
      spellbook_choose_spell(action.param1);
      break;
    case ACTION_SET_QUICK_SPELL:
      spellbook_set_quick_spell();
      break;
    case ACTION_HINT_QUICK_SPELL_BUTTON:
      spellbook_hint_quick_spell();
      break;
    case ACTION_HINT_SPELL_BUTTON:
      spellbook_hint_spell(action.param1);
      break;
    case ACTION_CAST_SPELL:
    case ACTION_CAST_SCROLL:
      cast_spell_from_book(action.param1, action.param2, action.id == ACTION_CAST_SCROLL);
      break;
    // Rest, travel and map changes (TravelActions.cpp).
    case ACTION_OPEN_REST:
      rest_button_action();
      break;
    case ACTION_REST_WAIT_5_MINUTES:
    case ACTION_REST_WAIT_1_HOUR:
    case ACTION_REST_UNTIL_DAWN:
      rest_wait_action(action.id);
      break;
    case ACTION_REST_STOP:
      rest_stop_action();
      break;
    case ACTION_REST_HEAL:
      rest_heal_action();
      break;
    case ACTION_INN_REST:
      inn_rest_action(action.param1);
      break;
    case ACTION_MAP_EXIT_GO:
      map_exit_go_action();
      break;
    case ACTION_MAP_EXIT_STAY:
      map_exit_stay_action();
      break;
    case ACTION_MAP_EXIT_VIDEO_GO:
      map_exit_video_go_action();
      break;
    case ACTION_MAP_EXIT_VIDEO_CANCEL:
      map_exit_video_cancel_action();
      break;
    case ACTION_LEAVE_HOUSE_TO_MAP:
      leave_house_to_map_action();
      break;
    // The options screens (OptionsScreens.cpp) and the key bindings (KeyBindingScreen.cpp).
    case ACTION_MENU_OPTIONS:
      open_controls_screen();
      break;
    case ACTION_VIDEO_OPTIONS:
      open_video_options();
      break;
    case ACTION_SOUND_VOLUME:
    case ACTION_MUSIC_VOLUME:
    case ACTION_VOICE_VOLUME:
      change_volume(action.id, action.param1);
      break;
    case ACTION_TURN_SPEED:
      set_turn_step(action.param1);
      break;
    case ACTION_WALK_SOUNDS:
    case ACTION_SHOW_DAMAGE:
    case ACTION_ALWAYS_RUN:
    case ACTION_FLIP_ON_EXIT:
      flip_option(action.id);
      break;
    case ACTION_BLOOD_SPLATS:
    case ACTION_COLORED_LIGHTS:
    case ACTION_TINTING:
      flip_video_option(action.id);
      break;
    case ACTION_GAMMA:
      change_gamma(action.param1);
      break;
    case ACTION_KEY_BINDINGS:
      open_key_binding_screen();
      break;
    case ACTION_KEY_BINDINGS_PAGE_1:
    case ACTION_KEY_BINDINGS_PAGE_2:
      show_key_binding_page(action.id == ACTION_KEY_BINDINGS_PAGE_1 ? 1 : 2);
      break;
    case ACTION_KEY_BINDINGS_DEFAULTS:
      reset_key_bindings_to_defaults();
      break;
    case ACTION_KEY_BINDINGS_ROW:
      edit_key_binding_row(action.param1);
      break;
    default:
      break;  // no handler yet: dropped
  }
}

}  // namespace

namespace {

// A conversation an event started (or left for later from a map's load) opens here.
void open_requested_conversation() {
  if (pending_conversation_npc == 0) return;
  const int npc = pending_conversation_npc;
  // Cleared before the dialogue starts, so the request is served once and a new one made meanwhile
  // is not wiped out.
  pending_conversation_npc = 0;
  talking_npc_id = npc;
  start_npc_dialogue_with(npc, true);
}

}  // namespace

// Runs one drain of the action queue. Requests from events are opened before the first action and
// again after each one, so an action sees the windows its predecessor asked for.
void process_ui_actions() {
  close_feedback_drawn = false;
  // While the clock runs, the configured eye level and height are put back; while it is paused
  // they stay as they are.
  if (!game_timer.paused) {
    party.eye_level = ini_settings.eye_level;
    party.height = ini_settings.party_height;
  }
  open_requested_conversation();
  open_requested_chest_window();
  open_requested_house_window();
  open_requested_event_dialog();
  open_requested_spell_targeting();
  if (house_request.kind == HOUSE_REQUEST_WIN_SCREEN) return;  // the shell's win screen comes first
  UiAction action;
  while (ui_action_queue.pop(action.id, action.param1, action.param2)) {
    // Ids outside the dispatched range are dropped without ending the drain.
    if (!is_dispatched_action(action.id)) continue;
    // Prevents the previous action's sound from being played a second time.
    sound_request = {};
    dispatch(action);
    if (sound_request.id != 0) play_now(sound_request.id, sound_request.source);
    open_requested_chest_window();
    open_requested_house_window();
    open_requested_conversation();
    open_requested_event_dialog();
    open_requested_spell_targeting();
    // The game has ended: the shell shows the win screen before anything else is done.
    if (house_request.kind == HOUSE_REQUEST_WIN_SCREEN) return;
    if (drain_ended) {
      // Reset here so that the next call drains normally. This return also skips the two closing
      // steps below.
      drain_ended = false;
      return;
    }
  }
  finish_ui_action_drain(game_timer.frame_delta);
  // Runs after the queue is empty, so spells queued by this drain's actions are carried out in the
  // same call.
  spell_queue.execute();
}

// Requests a change to the map whose row number stands in text. On failure it shows a message and
// leaves the loop request alone.
void jump_to_map_row(const char* text) {
  if (!text) return;
  char* end = nullptr;
  const long row = std::strtol(text, &end, 10);
  // An end equal to text means no digits were read. Row 0 and rows past the table give null, so
  // "2" selects row 2 while "0" and "abc" fail.
  const MapInfo* info = end != text && row >= 1 && row < map_stats.count ? &map_stats.maps[row] : nullptr;
  const int entry = info && info->file_name && games_archive.is_open() ? games_archive.binary_search(info->file_name) : -1;
  // The name is taken from the archive's own entry. It is set only after the entry was found,
  // because the || stops at a negative entry.
  if (entry < 0 || !set_current_map_name(games_archive.entry(entry).name)) {
    char line[200];
    // Names the map when the row was valid but its file could not be used, and otherwise repeats
    // the text as given.
    std::snprintf(line, sizeof line, "No map found for %s", info && info->name ? info->name : text);
    show_status_message(line, 6);
    return;
  }
  app_flags |= APP_SKIP_WORLD_STEP;
  loop_request = LOOP_CHANGE_MAP;
  run_leave_map_events();
}

// Connects window kinds with their handlers; the menu needs only a drawing one. It has to run
// before such a window is first shown, or draw_game_menu would not be called.
void register_ui_dispatcher() {
  set_window_kind_handlers(WINDOW_GAME_MENU, {nullptr, nullptr, draw_game_menu});
  register_options_screens();
  register_key_binding_screen();
}
