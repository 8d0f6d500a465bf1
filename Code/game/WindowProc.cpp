/*
 * Receives the main window's messages and turns them into calls on the game, interface, card game,
 * video player, display and input pollers. Keys pass from MainWindowProc through on_key_down in a
 * fixed order of priority: key capture, text entry, card game, then the interface. Mouse messages
 * count only while no asynchronous mouse exists. Deactivation and activation form a pair: bits in
 * app_flags carry the state of the timers from one to the other, so a timer that was already
 * paused stays paused. The full-screen toggle keeps the same kind of record in bits of its own.
 */
#include "game/WindowProc.h"

#include "cards/CardGame.h"
#include "cards/am_dq.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/DisplayMode.h"
#include "engine/display/GammaControl.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/Keyboard.h"
#include "engine/input/KeyboardAsync.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/video/VideoPlayer.h"
#include "game/CreditsScreen.h"
#include "game/FrontEnd.h"
#include "game/Game.h"
#include "game/MouseAsyncShell.h"
#include "game/GameLoop.h"
#include "game/WinMain.h"
#include "interface/Credits.h"
#include "interface/InputRouting.h"
#include "interface/RightClickPopup.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/DescriptionLists.h"
#include "plat/keys.h"
#include "plat/window.h"
#include "world/Automap.h"
#include "world/Core3D.h"
#include "world/Picking.h"

bool window_has_focus = true;
// on_key_down returns early during key capture, text entry and the card game, so a Control press
// is not noted there; the key-up clears the flag in every case.
bool ctrl_held = false;

namespace {

bool async_mouse_exists() { return mouse_async != nullptr; }
bool direct3d_on_slot_1() { return screen.D3Drend != nullptr && screen.device_slot == 1; }

// The null window asks for the device context of the whole screen, which has to be given back with
// ReleaseDC. Both tests are needed because colour depth is bits per pixel times planes.
bool desktop_is_16_bit() {
  plat::HDC desktop = plat::GetDC(nullptr);
  const bool ok = plat::GetDeviceCaps(desktop, plat::BITSPIXEL) == 16 && plat::GetDeviceCaps(desktop, plat::PLANES) == 1;
  plat::ReleaseDC(nullptr, desktop);
  return ok;
}

// The zero position and size are ignored because of the NOMOVE and NOSIZE flags; only the window's
// place in the stacking order changes, without activating or redrawing it.
void drop_topmost() {
  if (direct3d_on_slot_1() && main_window)
    plat::SetWindowPos(main_window, plat::HWND_NOTOPMOST, 0, 0, 0, 0,
                       plat::SWP_NOMOVE | plat::SWP_NOSIZE | plat::SWP_NOACTIVATE | plat::SWP_NOREDRAW);
}

// Called for a key that gets past the early returns of on_key_down and for left and right presses.
// A movie that may not be cut short plays on.
void request_abort_of_cuttable_movie() {
  if (video_player.may_be_cut_short()) video_player.request_abort();
}

// Does nothing without a game object. The outline flag comes last here but before the two filters
// in Game::Pick, so keep the order in mind when changing either signature.
void pick(float depth, int x, int y, const VisSelectionFilter& a, const VisSelectionFilter& b, bool outline) {
  if (game) game->Pick(depth, x, y, outline, a, b);
}

// Gives 0.0 until both the game and its 3D core exist, so callers need no null checks of their
// own.
float far_clip_distance() { return game && game->core3d ? game->core3d->far_clip_distance() : 0.0f; }

void on_key_down(plat::WPARAM vk) {
  // 1. A key being captured for the key configuration is the entry's character; during a text
  // entry the characters arrive as character messages and the key does nothing else.
  if (capture_slot != -1) {
    key_bindings.on_char(static_cast<int32_t>(vk));
    return;
  }
  if (key_bindings.mode != TEXT_ENTRY_NONE) return;

  // 2. The card game reads the keys itself.
  if (card_game_active) {
    // The mapping yields the unshifted character, so Shift has to be applied by hand. With Shift
    // and the 1 key held, '1' comes back, the high bit of GetKeyState is set, and shifted_symbol
    // turns it into '!'.
    int character = static_cast<int>(plat::MapVirtualKey(static_cast<plat::UINT>(vk), plat::MAPVK_VK_TO_CHAR));
    if (plat::GetKeyState(static_cast<int>(plat::VK_SHIFT)) & 0x8000) character = shifted_symbol(character);
    card_game_note_key(character);
    if (vk == plat::VK_ESCAPE) {
      card_game_escape();
    } else if (vk == plat::VK_F3) {
      // SendMessage runs the command inside this call, so the screenshot is done before the
      // key-down returns.
      plat::SendMessage(main_window, plat::WM_COMMAND, COMMAND_SCREENSHOT, 0);
    } else if (vk == plat::VK_F4 && !video_player.is_open()) {
      plat::SendMessage(main_window, plat::WM_COMMAND, COMMAND_TOGGLE_FULLSCREEN, 0);
    }
    // Leaving here keeps card-game keys away from the interface's button navigation and action
    // queue.
    return;
  }

  // 3.
  request_abort_of_cuttable_movie();
  switch (vk) {
    case plat::VK_RETURN:
      navigate_buttons(plat::VK_RETURN);
      break;
    case plat::VK_CONTROL:
      ctrl_held = true;
      break;
    case plat::VK_ESCAPE:
      // With a full queue the Escape press is dropped. The first parameter tells the handler
      // whether a dialogue window was open at the time of the press.
      if (!ui_action_queue.full()) ui_action_queue.push(ACTION_ESCAPE, dialogue_window_open() ? 1 : 0, 0);
      break;
    case plat::VK_LEFT:
    case plat::VK_UP:
    case plat::VK_RIGHT:
    case plat::VK_DOWN:
      if (ui_state == UI_GAME || ui_state == UI_PARTY_CREATION) navigate_buttons(static_cast<uint32_t>(vk));
      break;
    case plat::VK_F4:
      if (!video_player.is_open()) plat::SendMessage(main_window, plat::WM_COMMAND, COMMAND_TOGGLE_FULLSCREEN, 0);
      break;
    default:
      break;
  }
}

// Mouse messages while the card game runs without an asynchronous mouse.
void feed_card_game(plat::UINT message, plat::WPARAM wparam, int x, int y) {
  // Only a move updates the position; a click relies on the one last reported. A double-click
  // message replaces the second button-down, so it is treated as another press, or every second
  // fast click would be lost.
  switch (message) {
    case plat::WM_MOUSEMOVE:
      card_game_set_mouse_position(x, y);
      // The move message carries the current button state, so this also corrects a button whose
      // release went to another window.
      card_game_set_mouse_button(0, (wparam & plat::MK_LBUTTON) != 0);
      card_game_set_mouse_button(1, (wparam & plat::MK_RBUTTON) != 0);
      break;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONDBLCLK:
      card_game_set_mouse_event(CARD_EVENT_LEFT_CLICK);
      card_game_set_mouse_button(0, true);
      break;
    case plat::WM_LBUTTONUP:
      card_game_set_mouse_event(CARD_EVENT_LEFT_UP);
      card_game_set_mouse_button(0, false);
      break;
    case plat::WM_RBUTTONDOWN:
    case plat::WM_RBUTTONDBLCLK:
      card_game_set_mouse_event(CARD_EVENT_RIGHT_CLICK);
      card_game_set_mouse_button(1, true);
      break;
    case plat::WM_RBUTTONUP:
      card_game_set_mouse_event(CARD_EVENT_RIGHT_UP);
      card_game_set_mouse_button(1, false);
      break;
    default:
      break;
  }
}

void on_mouse(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) {
  // The coordinates are signed, since a point left of or above the window's client area is
  // negative.
  const int x = plat::GET_X_LPARAM(lparam);
  const int y = plat::GET_Y_LPARAM(lparam);
  const bool async_mouse = async_mouse_exists();
  if (card_game_active) {
    // The card game is tested before the asynchronous mouse, but it too takes window messages only
    // when that mouse does not exist.
    if (!async_mouse) feed_card_game(message, wparam, x, y);
    return;
  }
  if (async_mouse) return;  // its thread reports the buttons
  switch (message) {
    case plat::WM_MOUSEMOVE:
      if (mouse) mouse->set_position(x, y);
      break;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONDBLCLK:
      request_abort_of_cuttable_movie();
      if (mouse) mouse->set_position(x, y);
      if (main_state == MAIN_STATE_PARTY_CREATION) navigate_buttons(kNavSelectKey);
      // Only the pick needs the game object: without it the click still reaches the interface
      // (the title menu works when the game object could not be made).
      if (game) pick(512.0f, x, y, vis_filter_event_decorations, vis_filter_event_facets, false);
      // Runs after the pick, so the object under the cursor has been determined before the click
      // is routed.
      handle_left_click(nullptr);
      break;
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONUP:
      close_dialog_and_resume();
      break;
    case plat::WM_RBUTTONDOWN:
    case plat::WM_RBUTTONDBLCLK:
      request_abort_of_cuttable_movie();
      if (mouse) mouse->set_position(x, y);
      if (!game) break;
      // The right click searches as far as the far clip distance, while the left click stops at a
      // depth of 512.
      pick(far_clip_distance(), x, y, vis_filter_decorations, vis_filter_event_facets, false);
      show_right_click_popup(nullptr);
      break;
    case plat::WM_MBUTTONDOWN:
      // The software path's mouse-move hook of the interface has no effect.
      if (game && screen.D3Drend) pick(far_clip_distance(), x, y, vis_filter_event_decorations, vis_filter_all_facets, true);
      break;
    default:
      break;
  }
}

void on_paint(plat::HWND hwnd) {
  // Zero means that no part of the window needs painting.
  if (!plat::GetUpdateRect(hwnd, nullptr, 0)) return;
  if (!(window_has_focus || screen.windowed)) {
    // Not drawn now; the next frame shows the window whole. Without this the paint message
    // would come back at once and keep every message loop busy.
    plat::ValidateRect(hwnd, nullptr);
    return;
  }
  // BeginPaint also marks the update region as valid, so the pair must run even when neither
  // branch below presents anything, for example before the display has surfaces.
  plat::PAINTSTRUCT paint{};
  plat::BeginPaint(hwnd, &paint);
  if (card_game_active) {
    card_game_request_redraw();
    screen.Present();
  } else if ((screen.D3Drend || screen.IsSoftwareRequested()) && screen.HasSurfaces()) {
    screen.Present();
  }
  plat::EndPaint(hwnd, &paint);
}

}  // namespace

int shifted_symbol(int c) {
  switch (c) {
    case '\'': return '"';
    case ',': return '<';
    case '.': return '>';
    case '/': return '?';
    case '0': return ')';
    case '1': return '!';
    case '2': return '@';
    case '3': return '#';
    case '4': return '$';
    case '5': return '%';
    case '6': return '^';
    case '7': return '&';
    case '8': return '*';
    case '9': return '(';
    case ';': return ':';
    case '=': return '+';
    case '[': return '{';
    case '\\': return '|';
    case ']': return '}';
    case '`': return '~';
    // Letters end here too; MapVirtualKey already delivers them as capitals.
    default: return c;
  }
}

void deactivate_program() {
  // A second deactivation must not run the steps below: it would find the timers paused by the
  // first one, record them as paused beforehand, and the next activation would leave them stopped.
  if (app_flags & APP_INACTIVE) return;
  window_has_focus = false;
  if (video_player.playing_fullscreen) video_player.request_abort();
  suspend_mouse_async();
  drop_topmost();
  // Null lifts the cursor's confinement, so the mouse can reach other windows.
  plat::ClipCursor(nullptr);
  app_flags |= APP_INACTIVE;
  // A timer already paused is only flagged; a running one is paused with no flag. activate_program
  // reads the flag to decide whether to resume it.
  if (game_timer.paused)
    app_flags |= APP_GAME_TIMER_WAS_PAUSED;
  else
    game_timer.pause();
  if (action_timer.paused)
    app_flags |= APP_ACTION_TIMER_WAS_PAUSED;
  else
    action_timer.pause();
  if (keyboard_poller_in_use()) keyboard_async->suspend();
  sound_system.stop_all();
  if (sound_system.cd_present()) sound_system.pause_cd();
}

void activate_program() {
  if (!(app_flags & APP_INACTIVE)) return;
  window_has_focus = true;
  // A windowed display needs a 16-bit desktop, and the user may have changed the depth while the
  // program was inactive.
  if (screen.windowed && !desktop_is_16_bit()) fatal_error("%s", shell_game_text(62));
  app_flags &= ~APP_INACTIVE;
  resume_mouse_async();
  if (card_game_active) {
    card_game_request_redraw();
  } else {
    // The flag is used up here: if set, it is cleared and the timer stays paused for whoever
    // paused it; if clear, the pause came from deactivation and is undone.
    if (app_flags & APP_GAME_TIMER_WAS_PAUSED)
      app_flags &= ~APP_GAME_TIMER_WAS_PAUSED;
    else
      game_timer.resume();
    if (app_flags & APP_ACTION_TIMER_WAS_PAUSED)
      app_flags &= ~APP_ACTION_TIMER_WAS_PAUSED;
    else
      action_timer.resume();
    if (keyboard_poller_in_use()) keyboard_async->resume();
    redraw_all = true;
    if (video_player.smacker_open()) {
      screen.RestoreFrontBuffer();
      screen.RestoreBackBuffer();
      video_player.rewind_house_movie();
    }
  }
  // The music stays paused while a Smacker movie is open or the player has asked for silence.
  if (sound_system.cd_present() && !video_player.keep_cd_paused && !video_player.smacker_open())
    sound_system.resume_cd();
}

// Branches that return have dealt with the message completely; those that break, keys and mouse
// included, still go on to DefWindowProc.
plat::LRESULT MainWindowProc(plat::HWND hwnd, plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) {
  switch (message) {
    case plat::WM_CREATE: {
      plat::HDC desktop = plat::GetDC(nullptr);
      const int bits = plat::GetDeviceCaps(desktop, plat::BITSPIXEL);
      plat::ReleaseDC(nullptr, desktop);
      // 256 colours need 8 bits per pixel, so a 4-bit desktop is refused and an 8-bit one passes.
      if (bits < 8)
        fatal_error("You must be running in 256 color mode or higher. You can change the screen depth with the "
                    "control panel display icon.");
      return 0;
    }
    case plat::WM_DESTROY:
      // The input pollers are stopped before the quit message is posted, so they no longer run
      // when the message loop ends.
      if (keyboard_poller_in_use()) keyboard_async->stop();
      if (mouse_async) mouse_async->stop();
      plat::PostQuitMessage(0);
      return 0;
    case plat::WM_SETFOCUS:
      // For this message wparam names the window that lost the focus, and for WM_KILLFOCUS the one
      // that receives it. Both branches therefore act on what happened to main_window, as seen
      // from the other window.
      if (reinterpret_cast<plat::HWND>(wparam) == main_window && main_window) {
        window_has_focus = false;
        drop_topmost();
        plat::ClipCursor(nullptr);
        suspend_mouse_async();
      }
      break;
    case plat::WM_KILLFOCUS:
      if (reinterpret_cast<plat::HWND>(wparam) == main_window && main_window) {
        window_has_focus = true;
        if (!screen.windowed && async_mouse_exists()) {
          mouse_async->resume();
        }
      }
      break;
    case plat::WM_PAINT:
      on_paint(hwnd);
      return 0;
    case plat::WM_ACTIVATEAPP:
      // Being activated is not enough: unless main_window is also the foreground window, the
      // message counts as a deactivation.
      if (wparam && plat::GetForegroundWindow() == main_window && main_window)
        activate_program();
      else
        deactivate_program();
      return 0;
    case plat::WM_WINDOWPOSCHANGED:
      video_player.reset_buffer_offset();
      break;
    case plat::WM_KEYDOWN:
      on_key_down(wparam);
      break;
    case plat::WM_KEYUP:
      if (wparam == plat::VK_CONTROL) ctrl_held = false;
      break;
    case plat::WM_CHAR:
      // The key bindings see each character first; only one they do not take is tried as a
      // button's hotkey.
      if (!key_bindings.on_char(static_cast<int32_t>(wparam))) press_button_by_hotkey(static_cast<int>(wparam));
      break;
    case plat::WM_COMMAND:
      switch (plat::LOWORD(wparam)) {
        case COMMAND_QUIT:
        case COMMAND_QUIT_2:
          // Goes straight to the WM_DESTROY branch above, so the pollers are stopped and the quit
          // message is posted before this returns.
          plat::SendMessage(main_window, plat::WM_DESTROY, 0, 0);
          return 0;
        case COMMAND_SCREENSHOT:
          screen.SaveScreenshot();
          return 0;
        case COMMAND_TOGGLE_FULLSCREEN:
          toggle_fullscreen();
          if (card_game_active) card_game_request_redraw();
          return 0;
        default:
          break;
      }
      break;
    case plat::WM_SYSCOMMAND:
      // Windows uses the low four bits of wparam internally, so they are masked off before the
      // comparison. Returning 0 keeps the screen saver and monitor power-down from starting.
      if ((wparam & 0xFFF0) == plat::SC_SCREENSAVE || (wparam & 0xFFF0) == plat::SC_MONITORPOWER) return 0;
      break;
    case plat::WM_SIZING:
      return 1;
    default:
      // The message numbers from WM_MOUSEMOVE to WM_MBUTTONDOWN are consecutive and cover left and
      // right presses, releases and double-clicks; the middle button's release and the wheel lie
      // outside.
      if (message >= plat::WM_MOUSEMOVE && message <= plat::WM_MBUTTONDOWN) on_mouse(message, wparam, lparam);
      break;
  }
  return plat::DefWindowProc(hwnd, message, wparam, lparam);
}

void toggle_fullscreen() {
  const bool fullscreen = screen.windowed == 0;
  // 1. (The direct 3D device of slot 1 cannot render to a window.)
  const int refusal = display_mode_refusal(screen, !fullscreen);
  // Other refusals are silent. Both kinds leave before a timer or the cursor is touched, so there
  // is nothing to undo.
  if (refusal == 62) open_message_box(shell_game_text(62), 0);
  if (refusal != 0) return;

  // 2.
  if (game_timer.paused)
    app_flags |= APP_TOGGLE_GAME_TIMER_WAS_PAUSED;
  else
    game_timer.pause();
  if (action_timer.paused)
    app_flags |= APP_TOGGLE_ACTION_TIMER_WAS_PAUSED;
  else
    action_timer.pause();
  // ShowCursor keeps a counter, so this call must be matched by exactly one ShowCursor(1) below; a
  // return in between would leave the cursor hidden.
  plat::ShowCursor(0);

  // 3-6, 8: the display's switch (engine/display/DisplayMode.h); then what the shell keeps in the
  // screen's pixel format follows a changed one.
  const bool format_changed = switch_display_mode(screen, !fullscreen);
  // Applies when entering full screen. Position 4 gives 0.1 x 4 + 0.6 = 1.0, and each step changes
  // the gamma by 0.1.
  if (!fullscreen && game && game->gamma_control)
    game->gamma_control->set_gamma(0.1f * static_cast<float>(user_options.gamma_position) + 0.6f);
  if (format_changed) {
    object_descriptions.pack_colours();
    // A negative skin number is skipped, as there is no skin to load again.
    if (current_skin() >= 0) load_interface_skin(current_skin(), true);
    video_player.reload_picture();
    if (main_state == MAIN_STATE_TITLE) reload_front_end_background("title.pcx");
    if (main_state == MAIN_STATE_PARTY_CREATION) reload_front_end_background("makeme.pcx");
    if (main_state == kMainStateCreditsRunning) request_credits_redraw();
  }

  // 7.
  automap_view.build_palette();
  if (mouse) mouse->restore_cursor();

  // 9.
  plat::ShowCursor(1);
  if (video_player.is_open()) video_player.reopen();
  // These flags are separate from those of deactivation, so a focus change during the switch
  // cannot overwrite what was recorded here.
  if (app_flags & APP_TOGGLE_GAME_TIMER_WAS_PAUSED)
    app_flags &= ~APP_TOGGLE_GAME_TIMER_WAS_PAUSED;
  else
    game_timer.resume();
  if (app_flags & APP_TOGGLE_ACTION_TIMER_WAS_PAUSED)
    app_flags &= ~APP_TOGGLE_ACTION_TIMER_WAS_PAUSED;
  else
    action_timer.resume();
  // Whether an asynchronous mouse is wanted depends on the display device, so it is made anew
  // after the switch, and the cursor is confined only if one was made.
  destroy_async_mouse();
  create_async_mouse();
  if (mouse_async) mouse_async->confine_cursor();
}
