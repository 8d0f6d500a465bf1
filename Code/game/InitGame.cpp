/*
 * Brings the program from nothing to the title menu in two stages. init_game checks the disk,
 * makes the window, the memory pool and the game object, then opens the archives, reads the
 * settings, loads the definition tables and starts display and sound. init_resources uses what
 * that leaves behind, the display's pixel format and the loaded tables, to load items, icons,
 * sprites and water textures, and then sets the permanent marks. The order of the steps matters,
 * since later steps read globals that earlier ones filled.
 */
#include "game/InitGame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "creatures/PartyMovement.h"
#include "engine/data/FrameTables.h"
#include "engine/data/LODFile.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/GammaControl.h"
#include "engine/display/Screen16.h"
#include "engine/input/MouseAsync.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "engine/video/VideoPlayer.h"
#include "game/Game.h"
#include "interface/GameFrame.h"
#include "game/GameLoop.h"
#include "game/WinMain.h"
#include "game/WindowProc.h"
#include "interface/UiResources.h"
#include "orvtext/orvtext.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/clock.h"
#include "plat/cp1251.h"
#include "plat/files.h"
#include "plat/msgbox.h"
#include "plat/random.h"
#include "plat/window.h"
#include "world/Automap.h"
#include "world/TileTable.h"
#include "world/seffects.h"
#include "world/OutdoorSettings.h"

int32_t turn_speed = 0;

// The position in this array is the table's index throughout: table_ops switches on it and
// kDefinitionImageOrder lists it, so moving an entry means changing all three.
const DefinitionTableFiles kDefinitionTables[11] = {
    {"data\\sft.txt", "dsft.bin"},          {"data\\declist.txt", "ddeclist.bin"},
    {"data\\objlist.txt", "dobjlist.bin"},  {"data\\monlist.txt", "dmonlist.bin"},
    {"data\\ift.txt", "dift.bin"},          {"data\\tft.def", "dtft.bin"},
    {"data\\tile.def", "dtile.bin"},        {"data\\pft.def", "dpft.bin"},
    {"data\\chest.def", "dchest.bin"},      {"data\\overlay.def", "doverlay.bin"},
    {"data\\sounds.def", "dsounds.bin"},
};
// dsft, dtft, dtile, dpft, dift, ddeclist, dobjlist, dmonlist, dchest, doverlay, dsounds.
const int kDefinitionImageOrder[11] = {0, 5, 6, 7, 4, 1, 2, 3, 8, 9, 10};

namespace {

constexpr const char* kClassName = "ORV";
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;

// Every start-up failure box: a warning icon and no owner.
void warn(const char* text, const char* caption) {
  plat::MessageBox(nullptr, text, caption, plat::MB_OK | plat::MB_ICONWARNING);
}

// The operations of one definition table.
struct TableOps {
  std::function<void(const char*)> load_text;
  std::function<void()> save_binary;
  std::function<void(const uint8_t*, size_t)> load_binary;
};

// A description list: its image must hold exactly its records, else start-up ends.
template <typename List>
TableOps list_ops(List& list, const char* image) {
  // The lambdas hold the list by reference, so it must outlive them; the description lists passed
  // in are globals.
  return {[&list](const char* p) { list.load(p); }, [&list] { list.save_bin(); },
          [&list, image](const uint8_t* d, size_t n) {
            if (!list.load_bin(d, n)) fatal_error("%s is damaged", image);
          }};
}

// Pairs an index of kDefinitionTables with the loader and saver of its global table. Index 10
// falls to the default case, as would anything out of range, so a twelfth table needs its own
// case.
TableOps table_ops(int index) {
  switch (index) {
    case 0:
      return {[](const char* p) { sprite_frame_table.load(p); }, [] { sprite_frame_table.save_binary(); },
              [](const uint8_t* d, size_t n) { sprite_frame_table.load_binary(d, n); }};
    case 1: return list_ops(decoration_descriptions, "ddeclist.bin");
    case 2: return list_ops(object_descriptions, "dobjlist.bin");
    case 3: return list_ops(monster_races, "dmonlist.bin");
    case 4:
      return {[](const char* p) { icon_frame_table.loadText(p); }, [] { icon_frame_table.toFile(); },
              [](const uint8_t* d, size_t n) { icon_frame_table.fromFile(d, n); }};
    case 5:
      return {[](const char* p) { texture_frame_table.load(p); }, [] { texture_frame_table.save_binary(); },
              [](const uint8_t* d, size_t n) { texture_frame_table.load_binary(d, n); }};
    case 6:
      return {[](const char* p) {
                if (!tile_table.load(p)) fatal_error("Unable to open tile.def");
              },
              [] { tile_table.write_bin(); }, [](const uint8_t* d, size_t n) { tile_table.read_bin(d, n); }};
    case 7:
      return {[](const char* p) { player_frame_table.load(p); }, [] { player_frame_table.to_file(); },
              [](const uint8_t* d, size_t n) { player_frame_table.from_file(d, n); }};
    case 8: return list_ops(chest_descriptions, "dchest.bin");
    case 9: return list_ops(overlay_descriptions, "doverlay.bin");
    default:
      return {[](const char* p) { sound_list.load(p); }, [] { sound_list.to_file(); },
              [](const uint8_t* d, size_t n) { sound_list.from_file(d, n); }};
  }
}

// The file name after the last folder separator.
const char* without_folder(const char* path) {
  // Returns a pointer into the argument: data\sft.txt gives sft.txt, and a name without separators
  // comes back whole.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

}  // namespace

bool check_free_disk_space() {
  uint64_t free_bytes = 0;
  // A failed query counts as no free space, so start-up stops with the box showing 0k.
  if (!plat::GetDiskFreeSpaceEx("", &free_bytes)) free_bytes = 0;
  if (free_bytes >= kRequiredFreeDiskBytes) return true;
  // The kilobytes are computed and printed in 64 bits (unsigned long is 64 bits here).
  static_assert(sizeof(unsigned long) == sizeof(uint64_t));
  // For 20 MB free, 20971520 / 1024 prints as 20480k.
  char text[512];
  _snprintfex(text, sizeof text,
              plat::cp1251<"Due to Window Virtual Memory requirements Corvanth® VII\nrequires 30MB of free hard drive "
                           "space to operate properly.\n\nAvailable on Current Drive = %luk">(),
              static_cast<unsigned long>(free_bytes / 1024));
  warn(text, "More Hard Drive Space Required");
  return false;
}

bool create_main_window(plat::HINSTANCE instance) {
  plat::WNDCLASS wc{};
  wc.style = plat::CS_DBLCLKS | plat::CS_HREDRAW | plat::CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = plat::LoadIcon(instance, "ORV_ICON");
  wc.hCursor = nullptr;
  wc.hbrBackground = nullptr;  // the desktop's light grey; the display covers the whole client area
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = kClassName;
  plat::RegisterClass(&wc);

  plat::HDC desktop = plat::GetDC(nullptr);
  const int bits = plat::GetDeviceCaps(desktop, plat::BITSPIXEL);
  const int planes = plat::GetDeviceCaps(desktop, plat::PLANES);
  plat::ReleaseDC(nullptr, desktop);
  // On any desktop that is not 16 bits in one plane this flag makes init_game go full screen,
  // whatever the development options say.
  if (bits != 16 || planes != 1) app_flags |= APP_FULLSCREEN_ONLY;

  const int screen_w = plat::GetSystemMetrics(plat::SM_CXSCREEN);
  const int screen_h = plat::GetSystemMetrics(plat::SM_CYSCREEN);
  const int frame = plat::GetSystemMetrics(plat::SM_CYFRAME);  // serves for both directions
  const int caption = plat::GetSystemMetrics(plat::SM_CYCAPTION);
  // The frame counts on both sides. A 1024 x 768 screen with a frame of 4 and a caption of 20
  // gives (1024 - 8 - 640) / 2 = 188 and (768 - 20 - 8 - 480) / 2 = 130.
  int centred_x = (screen_w - 2 * frame - kClientWidth) / 2;
  int centred_y = (screen_h - caption - 2 * frame - kClientHeight) / 2;
  if (centred_x < 0) centred_x = 0;
  if (centred_y < 0) centred_y = 0;
  window_x = registry_read_dword("window X", centred_x);
  window_y = registry_read_dword("window Y", centred_y);
  // One coordinate outside the screen, for instance after a change to a smaller resolution, sends
  // both back to the centre.
  if (window_x < 0 || window_x > screen_w || window_y < 0 || window_y > screen_h) {
    window_x = centred_x;
    window_y = centred_y;
  }

  form_ini_path();

  // The size given here covers frame and caption too, so the client area starts smaller than 640 x
  // 480; init_game enlarges the window afterwards.
  main_window = plat::CreateWindow(kClassName, plat::cp1251<"Corvanth® VII">(), window_style, window_x, window_y,
                                   kClientWidth, kClientHeight, nullptr, nullptr, instance, nullptr);
  return main_window != nullptr;
}

void load_definition_tables() {
  if (use_definition_texts) {
    // All texts are parsed before the first image is written, so a missing text stops start-up
    // with no image written yet.
    for (int i = 0; i < 11; ++i) {
      const char* path = kDefinitionTables[i].text;
      if (!plat::file_exists(path)) fatal_error("Unable to open %s", without_folder(path));
      TableOps ops = table_ops(i);
      if (ops.load_text) ops.load_text(path);
    }
    for (int i = 0; i < 11; ++i) {
      TableOps ops = table_ops(i);
      if (ops.save_binary) ops.save_binary();
    }
    return;
  }
  // The read order is not the table order: after index 0 comes 5, so dtft.bin is read second
  // although its text is parsed sixth.
  for (int i : kDefinitionImageOrder) {
    int32_t size = 0;
    // The buffer from load_raw belongs to this loop and is released with free at the end of each
    // pass; load_binary gets only a view of it.
    const std::unique_ptr<void, decltype(&std::free)> image(events_archive.load_raw(kDefinitionTables[i].image, true, &size),
                                                            &std::free);
    TableOps ops = table_ops(i);
    if (ops.load_binary && image) ops.load_binary(static_cast<const uint8_t*>(image.get()), static_cast<size_t>(size));
  }
}

void copy_ini_settings_to_party() {
  // Both copies start equal; this runs after load_ini_settings, since it takes whatever
  // ini_settings holds at that moment.
  party.eye_level = party.eye_level_copy = ini_settings.eye_level;
  party.height = party.height_copy = ini_settings.party_height;
  party.walk_speed = ini_settings.walk_speed;
}

bool init_game(plat::HINSTANCE instance, const char* /*command_tail*/) {
  // 1-2.
  plat::crt_srand(plat::GetTickCount());
  if (!check_free_disk_space()) return false;

  // 3-6.
  if (!create_main_window(instance)) return false;

  // 7. The pool (a manager already set up, as in tests, is kept).
  if (!memory_manager.initialised()) {
    // Direct3D asks for one size. Otherwise 28000 is tried first and 27000 only if that fails;
    // start-up gives up when both are refused.
    const bool made = screen.use_d3d ? memory_manager.reserve(17000)
                                     : (memory_manager.reserve(28000) || memory_manager.reserve(27000));
    if (!made) {
      warn(screen.use_d3d ? "Unable to Allocate 16MB of RAM" : "Unable to Allocate 26MB of RAM",
           "More RAM Memory Required");
      return false;
    }
  }

  // 8.
  game_timer.start();
  update_event_timers(true);
  expire_status_message(true);
  create_game();
  // mouse borrows the object that game owns, so it must not be used once game is gone.
  mouse = game ? game->mouse.get() : nullptr;

  // 9. A 640 x 480 client area.
  plat::RECT outer{}, client{};
  plat::GetWindowRect(main_window, &outer);
  plat::GetClientRect(main_window, &client);
  // Adds the border, outer size minus client size, to the wanted client area: an outer width of
  // 640 with a client width of 632 gives 640 + 640 - 632 = 648.
  window_width = kClientWidth + (outer.right - outer.left) - (client.right - client.left);
  window_height = kClientHeight + (outer.bottom - outer.top) - (client.bottom - client.top);
  plat::MoveWindow(main_window, window_x, window_y, window_width, window_height, 1);
  plat::ShowWindow(main_window, plat::SW_SHOW);

  // 10.
  if (!icons_archive.open_icons("data\\icons.lod") || !events_archive.open_icons("data\\events.lod")) {
    warn("Some files are missing\n\nPlease Reinstall.", "Files Missing");
    return false;
  }
  // 11.
  load_global_text();

  // 12.
  bool opened = bitmaps_archive.open_bitmaps("data\\bitmaps.lod");
  // World textures come from the hardware texture archive while the Direct3D renderer runs.
  bitmaps_archive.set_hardware_enabled(true);
  if (opened) {
    // Any nonzero resolution setting selects the LO sprite archive. The sprites are tried only
    // after the bitmaps opened, and one box serves both failures.
    const char* sprites = read_resolution_setting() != 0 ? "data\\spriteLO.lod" : "data\\sprites.lod";
    opened = sprite_archive.open(sprites);
  }
  if (!opened) {
    warn(shell_game_text(63), shell_game_text(184));
    return false;
  }

  // 13-14.
  load_ini_settings();
  apply_outdoor_settings();
  copy_ini_settings_to_party();
  load_definition_tables();

  // 15.
  if ((app_flags & APP_FULLSCREEN_ONLY) || !(dev_options & DEV_START_IN_WINDOW)) {
    plat::SetMenu(main_window, nullptr);
    plat::SetWindowLong(main_window, plat::GWL_EXSTYLE, 0);
    // Visible is the only style left, which strips caption and border before the display takes the
    // whole screen.
    plat::SetWindowLong(main_window, plat::GWL_STYLE, static_cast<intptr_t>(plat::WS_VISIBLE));
    // init_resources makes the asynchronous mouse later, so this acts only when one already
    // exists.
    if (mouse_async) mouse_async->confine_cursor();
    screen.InitFullscreen(main_window);
  } else {
    plat::ClipCursor(nullptr);
    screen.InitWindowed(main_window);
  }

  // 16.
  read_user_options();
  screen.tinting = user_options.tinting;
  // Maps the stored position to a gamma value in steps of 0.1 from 0.6: position 4 gives 1.0.
  if (game && game->gamma_control)
    game->gamma_control->set_gamma(0.1f * static_cast<float>(user_options.gamma_position) + 0.6f);
  if (game) {
    if (user_options.blood_splats)
      game->flags |= GAME_BLOOD_SPLATS;
    else
      game->flags &= ~GAME_BLOOD_SPLATS;
  }

  // 17.
  if (!(app_flags & APP_NO_SOUND)) {
    sound_system.count_2d = ini_settings.mixer_channels;
    sound_system.startup(main_window);
  } else {
    // The movies play silently: their archives open without the sound system.
    video_player.open_archives();
  }

  // 18.
  app_flags |= APP_STARTED;
  // Follows read_user_options, which supplies turn_delta; the result is kept in turn_speed and
  // also becomes the party's turning step.
  turn_speed = turn_speed_from_setting(user_options.turn_delta, cpu_mhz);
  party_turn_step = turn_speed;
  party_map_name = current_map_name;
  return true;
}

void init_resources() {
  // 1.
  if (mouse) mouse->init(main_window);
  create_async_mouse();
  create_async_keyboard();
  // 2. (The description lists are read: the monster table finds its summoned races.)
  item_table.load();
  // 3.
  bitmaps_archive.set_pixel_format(screen.red_bits, screen.green_bits, screen.blue_bits);
  icons_archive.set_pixel_format(screen.red_bits, screen.green_bits, screen.blue_bits);
  palette_manager.set_pixel_format(screen.red_bits, screen.green_bits, screen.blue_bits);
  if (mouse_async && mouse) mouse->restore_cursor();  // its picture again, in the display's format
  palette_manager.set_fog_colour(128, 128, 128);
  // Rebuilds after both the pixel format and the fog colour are set, so the palettes pick up both.
  palette_manager.rebuild_all();
  // 4.
  object_descriptions.load_sprites();
  overlay_descriptions.load_sprites();
  // Skipped when init_game left the sound system unstarted.
  if (!(app_flags & APP_NO_SOUND)) sound_list.preload_system_sounds();
  // 5.
  for (InterfaceAnimation& a : interface_animations) {
    a.frame = icon_frame_table.findIcon(a.name);
    icon_frame_table.loadIconTextures(a.frame);
  }
  // 6-7.
  object_descriptions.pack_colours();
  view_horizon = 0.55f;
  // 8.
  create_game_interface();
  load_buff_icons();
  if (game && game->spell_effects) game->spell_effects->preload();
  for (unsigned i = 0; i < 7; ++i) {
    char name[16];
    // Gives HDWTR000 to HDWTR006; eight characters and the terminator fit the buffer.
    std::snprintf(name, sizeof name, "HDWTR%03u", i);
    screen.water_textures[i] = bitmaps_archive.load_texture(name, LODTextureArchive::kNoPalette);
  }
  // 9.
  npc_table.load();
  load_global_events();
  // 10.
  bitmaps_archive.set_permanent_mark_to_count();
  // The marks come after the shared loads above, so that these count as permanent; a new load
  // meant to stay belongs before them.
  sprite_archive.mark_permanent();
  palette_manager.set_game_mark();
  // 11.
  plat::CreateDirectory("Saves");
  delete_location_marker_pictures();
  // 12.
  open_games_archive();
  outdoor_minimap_zoom = 512;
}
