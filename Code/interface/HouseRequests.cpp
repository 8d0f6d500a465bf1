#include "interface/HouseRequests.h"

#include "engine/data/TextureArchive.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "engine/video/VideoPlayer.h"
#include "interface/HouseScreen.h"
#include "interface/UiWindow.h"
#include "party/Events.h"
#include "party/HouseEntry.h"
#include "party/HouseState.h"
#include "party/NPCTable.h"
#include "party/Party.h"

namespace {

constexpr int kMovedInText = 91;  // npc text the new house's conversation box shows

bool house_open(int house) {
  return dialogue_window && dialogue_window->in_use() && dialogue_window->kind == WINDOW_HOUSE &&
         (house == 0 || dialogue_window->param == house);
}

// One dialog level back, then the house window (and the option window on it) closes and the
// visit's texture scope ends, as leaving by Escape does.
void step_out(bool close_movie) {
  house_dialog_back();
  if (close_movie && video_player.is_open()) video_player.close();
  if (current_window == dialogue_window) current_window = nullptr;
  close_window(dialogue_window);
  icons_archive.release_scope();
  ui_state = UI_GAME;
  party.flags &= ~PARTY_FLAG_WORLD_CHANGED;
}

}  // namespace

void open_requested_house_window() {
  // The end of the game is the shell's to show: the request stays for it.
  if (house_request.kind == HOUSE_REQUEST_WIN_SCREEN) return;
  const HouseRequest request = house_request;
  house_request = {};
  switch (request.kind) {
    case HOUSE_REQUEST_OPEN:
      if (house_state.in_house && !house_open(0)) open_house_dialogue(request.house);
      return;
    case HOUSE_REQUEST_NPC_MOVED_IN:
      if (house_open(0)) step_out(false);
      if (!enter_house(request.house)) return;
      sound_system.stop_all();
      open_house_dialogue(request.house);
      house_screen.topic_text = npc_text_entry(kMovedInText);
      return;
    case HOUSE_REQUEST_RESIDENT_MOVED:
      if (!house_open(request.house)) return;
      step_out(true);
      global_event_source = 1;
      if (!enter_house(request.house)) return;
      open_house_dialogue(request.house);
      // This window carries no buttons: the visit goes on from the keys alone.
      if (dialogue_window) {
        while (UiButton* b = dialogue_window->button_at(0)) remove_button(b);
        for (UiButton*& b : house_state.portrait_buttons) b = nullptr;
      }
      return;
    case HOUSE_REQUEST_LEAVE_FOR_MAP_CHANGE:
      if (!house_open(0)) return;
      sound_system.stop_all();
      for (int level = 0; level < 8 && house_dialog_back() != 0; ++level) {
      }
      step_out(true);
      redraw_all = true;
      return;
    default:
      return;
  }
}
