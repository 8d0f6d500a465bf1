#include "game/WinMain.h"

#include <cstdio>
#include <exception>

#include "creatures/PartyMovement.h"
#include "engine/data/FrameTables.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/GammaControl.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/Keyboard.h"
#include "engine/input/KeyboardAsync.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/CpuSpeed.h"
#include "engine/system/Errors.h"
#include "engine/system/LockSet.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "game/Game.h"
#include "interface/GameFrame.h"
#include "game/GameLoop.h"
#include "game/GameSoundScene.h"
#include "game/GameVideoShell.h"
#include "game/InitGame.h"
#include "game/MouseAsyncShell.h"
#include "game/PartyCreationLoop.h"
#include "game/ScriptConditions.h"
#include "game/Show.h"
#include "game/TitleMenu.h"
#include "game/WindowProc.h"
#include "interface/OptionsScreens.h"
#include "interface/CharacterScreen.h"
#include "interface/Books.h"
#include "interface/ChestScreen.h"
#include "interface/EventDialogs.h"
#include "interface/HeldItemUse.h"
#include "interface/HouseScreen.h"
#include "interface/NpcDialogue.h"
#include "interface/PartyCreation.h"
#include "interface/RestScreen.h"
#include "interface/Spellbook.h"
#include "interface/UiDispatcher.h"
#include "plat/script.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "plat/msgbox.h"
#include "plat/process.h"
#include "plat/window.h"
#include "world/ActiveOverlayList.h"
#include "world/IndoorCamera.h"
#include "world/IndoorLevel.h"
#include "world/LoadingScreen.h"
#include "world/OutdoorCamera.h"


namespace {

void show_initialization_error(const char* text) {
  plat::MessageBox(main_window, text ? text : "", "Initialization Error", plat::MB_OK | plat::MB_ICONWARNING);
}

bool keyboard_facade_uses_async() { return game && game->keyboard && game->keyboard->use_async; }

// Runs `make`; a thrown text (or any other failure) is shown under "Initialization Error".
template <class F>
void guarded(F&& make) {
  try {
    make();
  } catch (const char* text) {
    show_initialization_error(text);
  } catch (const std::exception& e) {
    show_initialization_error(e.what());
  }
}

// Set once the game, the display and the window have been released on the way out; every later
// way out finds nothing left to release.
bool released_for_exit = false;

// The steps of shutdown_and_exit before the process ends, in their order. They run once: a way
// out that follows them (the process exit after shutdown_and_exit, a failure while they run)
// releases nothing twice.
void shutdown_steps() {
  if (released_for_exit) return;
  released_for_exit = true;
  // The quit-with-save prompt's Yes: the running game is saved before anything is released.
  if (save_before_exit) {
    save_before_exit = false;
    save_game(1, 0);
  }
  if (main_state == MAIN_STATE_IN_GAME) report_game_time("exit");
  unload_level();
  shutdown();
  screen.Shutdown();
  if (main_window) plat::DestroyWindow(main_window);
  main_window = nullptr;
}

// While the entry runs, every way out of the process (also one the platform takes by itself, such
// as a scripted run whose script cannot be read) first releases the game, the display and the
// window in order: static destruction, which runs after the process exit, must find nothing of
// them left (the platform's surfaces and windows may be gone by then).
class ReleaseBeforeExit {
 public:
  ReleaseBeforeExit() {
    released_for_exit = false;
    outer_ = plat::set_exit_hook([this](int code) {
      shutdown_steps();
      if (outer_) outer_(code);
    });
  }
  ~ReleaseBeforeExit() { plat::set_exit_hook(std::move(outer_)); }
  ReleaseBeforeExit(const ReleaseBeforeExit&) = delete;
  ReleaseBeforeExit& operator=(const ReleaseBeforeExit&) = delete;

 private:
  plat::ExitHook outer_;  // the hook that was installed before (a test's), called afterwards
};

// Step 10 for one state; returns true when the front end goes back to the title (step 11).
bool dispatch_main_state() {
  switch (main_state) {
    case MAIN_STATE_NEW_GAME: {
      sound_system.stop_cd();
      party.reset_for_new_game();
      load_interface_skin(1, true);
      active_overlays.clear();
      if (!set_current_map_name(ini_settings.start_map))
        fatal_error("The start map \"%s\" of teq.ini is longer than %d characters.", ini_settings.start_map,
                    kMapNameSize - 1);
      // The premade party without items: the creation screen gives the items of the party made.
      party.create_default_party(false);
      // The first member acts first: without it nobody would until someone recovered from a blow.
      active_player = 1;
      open_party_creation();
      const int left = run_party_creation();
      release_party_creation_font();
      if (left != kPartyCreationAccepted) return true;
      // The new game's marker: the quest book's button blinks.
      book_blinkers[0] = 1;
      if (game) game->show->Run(4, false);
      start_new_game();
      game_loop();
      return false;
    }
    case MAIN_STATE_CREDITS:
      sound_system.stop_cd();
      if (game) game->show->show_credits_screen();
      return true;
    case MAIN_STATE_EXIT:
      loop_request = LOOP_QUIT;
      return false;
    case MAIN_STATE_PLAY_LOADED:
    case MAIN_STATE_LOAD_SLOT:
      loop_request = LOOP_NONE;
      game_loop();
      return false;
    default:
      // A state the dispatch knows nothing of would be dispatched for ever: back to the title.
      return true;
  }
}

}  // namespace

void set_main_state(int32_t state) {
  const bool was_in_game = main_state == MAIN_STATE_IN_GAME;
  main_state = state;
  if (!game || !game->keyboard || !game->keyboard->uses_poller()) return;
  if (state == MAIN_STATE_IN_GAME && !was_in_game) keyboard_async->resume();
  if (state != MAIN_STATE_IN_GAME && was_in_game) keyboard_async->suspend();
}

int32_t get_main_state() { return main_state; }

int32_t cd_volume_for_step(int32_t step) {
  if (step < 0) step = 0;
  if (step > 9) step = 9;
  return static_cast<int32_t>(static_cast<float>(step) * 0.11f * 64.0f);
}

void construct_global_objects() {
  screen.ReadSettings();
  key_bindings.init();
}

void register_shell_services() {
  register_sound_scene();
  register_video_shell();
  // Party time: no defeat while the rest screen is open; a long rest resets the monsters.
  // The event scripts' dialogs.
  register_event_dialogs();
  // What a scripted run may wait on.
  install_script_conditions();
  register_house_screens();
  register_npc_dialogue();
  register_rest_screen();
  register_ui_dispatcher();
  register_chest_screen();
  register_spellbook();
  register_books();
  register_character_screen();
  register_held_item_use();
}

void create_game() {
  guarded([] { game = new CGame(); });
}

void destroy_game() {
  delete game;
  game = nullptr;
  mouse = nullptr;
}

void create_async_mouse() {
  if (!async_mouse_mode() || mouse_async || !game || !game->lock_set) return;
  guarded([] {
    // A headless scripted run steps it from the display once per frame (repeatable runs).
    plat::init_scripted_run();  // (idempotent; the first message retrieval may not have come yet)
    const auto polling = plat::scripted_run() ? CMouseAsync::Polling::manual : CMouseAsync::Polling::thread;
    auto* made = new CMouseAsync(screen.ddraw, *game->lock_set, polling);
    made->dispatch = dispatch_mouse_async;
    mouse_async = made;
    made->resume();
    hold_mouse_around_message_boxes(true);
    if (mouse) mouse->restore_cursor();  // its picture and hot spot
  });
}

void destroy_async_mouse() {
  if (!mouse_async) return;
  hold_mouse_around_message_boxes(false);
  CMouseAsync* going = mouse_async;
  if (plat::scripted_run()) {
    // What a run can check of the mouse it had: every suspension came back.
    std::fprintf(stderr, "asynchronous mouse: suspended %u times, resumed %u times\n", going->suspensions,
                 going->resumptions);
    std::fflush(stderr);
  }
  going->suspend();
  mouse_async = nullptr;
  delete going;
}

void create_async_keyboard() {
  if (!keyboard_facade_uses_async() || keyboard_async) return;
  guarded([] {
    auto* poller = new CKeyboardAsync(*game->lock_set);
    keyboard_async = poller;
    poller->resume();
  });
}

void destroy_async_keyboard() {
  if (!keyboard_facade_uses_async() || !keyboard_async) return;
  CKeyboardAsync* poller = keyboard_async;
  poller->suspend();
  delete poller;
  keyboard_async = nullptr;
}

void restart_title_music() {
  if ((app_flags & APP_NO_SOUND) || !sound_system.cd_present()) return;
  sound_system.set_cd_volume(cd_volume_for_step(user_options.music_level));
  sound_system.stop_cd();
  sound_system.play_cd_track(14);
}

void run_front_end() {
  for (;;) {
    // 9.
    run_title_menu();
    loop_request = LOOP_NONE;
    // 10.
    bool back_to_title = false;
    while (!back_to_title) {
      back_to_title = dispatch_main_state();
      if (back_to_title) break;
      if (loop_request == LOOP_QUIT) return;
      if (loop_request == LOOP_NEW_GAME) {
        set_main_state(MAIN_STATE_NEW_GAME);
        continue;
      }
      if (loop_request == LOOP_TITLE) {
        sound_system.stop_all();
        loop_request = LOOP_NONE;
      }
      back_to_title = true;
    }
    // 11.
    restart_title_music();
  }
}

void shutdown() {
  // 1.
  suspend_mouse_async();
  if (keyboard_async) keyboard_async->suspend();
  // 2.
  registry_write_dword("startinwindow", screen.windowed);
  plat::RECT r{};
  if (main_window && plat::GetWindowRect(main_window, &r) && screen.windowed) {
    registry_write_dword("window X", r.left);
    registry_write_dword("window Y", r.top);
  }
  registry_write_dword("valAlwaysRun", user_options.always_run ? 1 : 0);
  // 3.
  item_table.release();
  npc_table.free();
  // 4.
  destroy_async_keyboard();
  destroy_async_mouse();
  if (mouse) mouse->hide();
  // 5.
  sound_system.shutdown();
  free_archive_buffers();
  plat::ClipCursor(nullptr);
  destroy_game();
  // The hardware textures of the archives that live for the whole process go before the
  // display's devices do.
  if (screen.D3Drend) {
    bitmaps_archive.release_hw_textures();
    sprite_archive.release_hw_sprites();
  }
}

int WinMain(plat::HINSTANCE instance, plat::HINSTANCE, const char* command_tail, int) {
  // 1. Nothing is read or written before this check.
  if (plat::HWND running = plat::FindWindow("ORV", nullptr)) {
    if (plat::IsIconic(running)) plat::ShowWindow(running, plat::SW_RESTORE);
    plat::SetForegroundWindow(plat::GetLastActivePopup(running));
    return 0;
  }
  construct_global_objects();
  register_shell_services();
  ReleaseBeforeExit release_before_exit;

  // 2-3.
  if (command_tail && *command_tail) read_command_line_switches(command_tail);
  cpu_mhz = measure_cpu_speed().mhz;

  // 4.
  plat::HWND previous = plat::GetActiveWindow();
  if (init_game(instance, command_tail)) {
    // 5-6.
    game_timer.pause();
    if (screen.D3Drend && screen.device_slot == 1) {
      plat::SetWindowPos(main_window, plat::HWND_TOPMOST, 320, 240, 640, 480, 0);
      const plat::RECT clip{325, 245, 326, 246};
      plat::ClipCursor(&clip);
    }
    // 7. The sequence needs nothing of the game object but its place in it.
    load_interface_skin(1, false);
    if (game) {
      game->show->show_intro_and_title();
    } else {
      CShow().show_intro_and_title();
    }
    // 8.
    app_flags |= APP_STARTED;
    if (game) game->start();
    init_resources();
    screen.SetLineClip(0, 0, 639, 479);
    init_view_settings();
    // 9-12.
    run_front_end();
  }
  // 13. The display's devices are released here rather than by static destruction, which may
  // run after the platform's own surface registry is gone.
  released_for_exit = true;
  shutdown();
  screen.Shutdown();
  if (previous) plat::SetActiveWindow(previous);
  return 0;
}
