#include "game/CreditsScreen.h"

#include <memory>

#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/MouseAsync.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "game/FrontEnd.h"
#include "game/WinMain.h"
#include "interface/Credits.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "interface/UiWindow.h"
#include "plat/keys.h"
#include "plat/messages.h"

std::function<void(const char* step, int row)> credits_trace;

namespace {

int shown_row = -1;
int scroll_height = 0;

void trace(const char* step, int row) {
  if (credits_trace) credits_trace(step, row);
}

// In place when the picture fits its buffer (a reload after a display switch).
void load_title(PCXImage& title) {
  if (title.pixels && title.reload_from_lod(icons_archive.file(), "teqtitle.pcx") == PCXImage::kDone) return;
  title.release();
  title.load_from_lod(icons_archive.file(), "teqtitle.pcx", PCXImage::kModeManager);
}

void draw_frame(const PCXImage& title, const CreditsScroll& scroll, int row) {
  screen.Begin2D();
  if (title.pixels) screen.DrawImage(0, 0, &title);
  scroll.draw(row);
  screen.End2D();
}

}  // namespace

int credits_row() { return shown_row; }
int credits_scroll_height() { return scroll_height; }

int run_credits() {
  // 1.
  // Owned here, so that the fatal end of a missing text (which a test's exit hook unwinds) frees them.
  std::unique_ptr<Font> body(Font::load("quick.fnt", {"FONTPAL"}));
  std::unique_ptr<Font> heading(Font::load("cchar.fnt", {"FONTPAL"}));
  ui_action_queue.cut();
  icons_archive.begin_scope();
  clear_credits_redraw_request();
  sound_system.play_cd_track(15);
  PCXImage title;
  load_title(title);
  if (!events_archive.file().find("credits.txt", false)) fatal_error("%s", shell_game_text(63));
  // The entry's size plus a terminating zero.
  char* text = static_cast<char*>(events_archive.load_raw("credits.txt", false));

  // 2.
  CreditsScroll scroll;
  scroll.build(body.get(), heading.get(), text);
  scroll_height = scroll.rows();

  // 3. One invisible button takes Escape.
  UiWindow* window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  add_button(window, 0, 0, 0, 0, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, plat::VK_ESCAPE, "");
  ui_state = UI_CREDITS;
  set_main_state(kMainStateCreditsRunning);

  // 4.
  int row = 0;
  shown_row = row;
  draw_frame(title, scroll, row);
  screen.Present();
  trace("frame", row);

  // 5. One row a frame, as fast as frames are drawn.
  while (main_state == kMainStateCreditsRunning) {
    if (!drain_front_end_messages()) continue;
    if (mouse_async) mouse_async->process_events(true);
    if (credits_redraw_requested()) {
      // After a switch between full screen and window the pictures are in the old pixel format.
      load_title(title);
      scroll.build(body.get(), heading.get(), text);
      scroll_height = scroll.rows();
      clear_credits_redraw_request();
      trace("rebuild", row);
    }
    shown_row = row;
    draw_frame(title, scroll, row);
    if (++row >= scroll.rows()) set_main_state(MAIN_STATE_TITLE);
    screen.Present();
    trace("frame", shown_row);
    process_front_end_actions();
  }

  // 6.
  process_front_end_actions();
  screen.Begin2D();
  draw_windows();
  screen.End2D();
  screen.Present();
  sound_system.stop_source(1);
  // Newest block first, so that the memory manager's stack gives the space back.
  scroll.release();
  memory_manager.free(text);
  title.release();
  heading.reset();
  body.reset();
  close_window(window);
  icons_archive.end_scope();
  shown_row = -1;
  scroll_height = 0;
  return main_state - kMainStateCreditsRunning;
}
