#include "game/GameVideoShell.h"

#include "engine/video/VideoPlayer.h"
#include "game/FrontEnd.h"
#include "game/MouseAsyncShell.h"
#include "interface/UiWindow.h"
#include "party/Events.h"

namespace {

class GameVideoShell : public VideoShell {
 public:
  int32_t ui_state() const override { return ::ui_state; }
  void set_ui_state(int32_t state) override { ::ui_state = state; }
  void front_end_actions() override { process_front_end_actions(); }
};

// The event command's movie: full screen, with the asynchronous mouse held; the interface state
// comes back unless the command keeps the movie's screen.
void play_event_movie(const char* name, int flag, int keep_screen) {
  if (video_player.is_open()) video_player.close();
  suspend_mouse_async();
  const int32_t remembered = ::ui_state;
  video_player.play_fullscreen(name, 0, flag, 1);
  if (keep_screen == 0 || remembered == UI_BOOK) ::ui_state = remembered;
  resume_mouse_async();
}

}  // namespace

void register_video_shell() {
  static GameVideoShell shell;
  video_shell = &shell;
  event_hooks.play_movie = play_event_movie;
}
