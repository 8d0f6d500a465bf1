/*
 * Connects the movie player to the interface by forwarding state reads, state writes and front-end
 * actions to the globals, through one static object.
 */
#include "game/GameVideoShell.h"

#include "engine/video/VideoPlayer.h"
#include "game/FrontEnd.h"
#include "game/MouseAsyncShell.h"
#include "interface/UiWindow.h"

namespace {

class GameVideoShell : public VideoShell {
 public:
  int32_t ui_state() const override { return ::ui_state; }
  void set_ui_state(int32_t state) override { ::ui_state = state; }
  void front_end_actions() override { process_front_end_actions(); }
};

}  // namespace

void register_video_shell() {
  static GameVideoShell shell;
  video_shell = &shell;
}
