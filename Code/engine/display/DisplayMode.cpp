/*
 * Moves the display between full screen and the window and brings what depends on the mode along.
 * The order is fixed: hardware textures go, the window and display change, the textures return,
 * and then the pixel formats are compared.
 */
#include "engine/display/DisplayMode.h"

#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "plat/window.h"

// Going to full screen is never refused. The desktop's restriction is tested first, so 62 wins
// when both reasons hold.
int display_mode_refusal(const HiScreen16& display, bool to_fullscreen) {
  if (to_fullscreen) return 0;
  if (app_flags & APP_FULLSCREEN_ONLY) return 62;
  if (display.D3Drend && display.device_slot == 1) return 1;
  return 0;
}

// False also comes back for a refused switch, so it does not show that the mode changed.
bool switch_display_mode(HiScreen16& display, bool to_fullscreen) {
  if (display_mode_refusal(display, to_fullscreen) != 0) return false;
  if (display.D3Drend) bitmaps_archive.release_hw_textures();
  if (to_fullscreen) {
    plat::RECT r{};
    // Read before the style and mode change, while the rectangle is still that of the window.
    // MoveWindow uses the place on the way back.
    if (plat::GetWindowRect(main_window, &r)) {
      registry_write_dword("window X", r.left);
      registry_write_dword("window Y", r.top);
      window_x = r.left;
      window_y = r.top;
    }
    plat::SetMenu(main_window, nullptr);
    plat::SetWindowLong(main_window, plat::GWL_EXSTYLE, 0);
    plat::SetWindowLong(main_window, plat::GWL_STYLE, static_cast<intptr_t>(plat::WS_VISIBLE));
    display.InitFullscreen(main_window);
  } else {
    // (The window has no menu.)
    plat::ClipCursor(nullptr);
    display.InitWindowed(main_window);
    plat::SetWindowLong(main_window, plat::GWL_STYLE, static_cast<intptr_t>(window_style));
  }
  // Tested afresh, since the mode set can create or delete the renderer.
  if (display.D3Drend) bitmaps_archive.reload_hw_textures();

  bool format_changed = false;
  // Going from 5-6-5 to 5-5-5, for example, differs in green alone, and that is enough.
  if (display.red_bits != palette_manager.red_bits() || display.green_bits != palette_manager.green_bits() ||
      display.blue_bits != palette_manager.blue_bits()) {
    palette_manager.set_pixel_format(display.red_bits, display.green_bits, display.blue_bits);
    palette_manager.rebuild_all();
    bitmaps_archive.set_pixel_format(display.red_bits, display.green_bits, display.blue_bits);
    icons_archive.set_pixel_format(display.red_bits, display.green_bits, display.blue_bits);
    format_changed = true;
  }
  redraw_all = true;
  // Asks the display which mode it has, not which one was wanted.
  if (display.windowed) {
    plat::InvalidateRect(main_window, nullptr, 1);
    plat::MoveWindow(main_window, window_x, window_y, window_width, window_height, 1);
    plat::ShowWindow(main_window, plat::SW_SHOW);
  }
  return format_changed;
}
