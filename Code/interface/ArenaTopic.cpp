// The arena master's topic in the conversation window: the level choice, the wait while the
// monsters are called, and the outcome of talking to the master during and after a fight. The
// rules are party/Arena.h's.
#include "interface/ArenaTopic.h"

#include "interface/GameFrame.h"
#include "interface/NpcDialogue.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Arena.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "plat/cp1251.h"

namespace {

constexpr int kCloseX = 471, kCloseY = 445, kCloseWidth = 169, kCloseHeight = 35;
constexpr int kLevelX = 480, kLevelY = 160, kLevelStep = 30, kLevelWidth = 140, kLevelHeight = 30;

// The conversation's buttons give way to "Закрыть" and the four level buttons.
void open_level_choice(UiWindow& window) {
  for (UiButton* b = window.first_button; b;) {
    UiButton* next = b->next;
    remove_button(b);
    b = next;
  }
  cancel_button = add_button(&window, kCloseX, kCloseY, kCloseWidth, kCloseHeight, BUTTON_RECTANGLE, 0, ACTION_ESCAPE,
                             0, 0, plat::cp1251<"Закрыть">(), {skin_texture(SKIN_CLOSE_BUTTON)});
  for (int i = 0; i <= kArenaLastLevel - kArenaFirstLevel; ++i)
    add_button(&window, kLevelX, kLevelY + kLevelStep * i, kLevelWidth, kLevelHeight, BUTTON_RECTANGLE, 0,
               ACTION_STREET_NPC_TOPIC, kArenaFirstLevel + i, 0, "");
  window.set_navigation(kArenaLastLevel - kArenaFirstLevel + 1, 1, 0, 1);
}

}  // namespace

void npc_topic_arena() {
  const int state = arena_topic_rules();
  house_state.topic_state = state;
  if (state != kArenaChooseState) return;
  if (UiWindow* window = npc_dialogue_window()) open_level_choice(*window);
}

void start_arena_fight(int level) {
  if (level < kArenaFirstLevel || level > kArenaLastLevel) return;
  if (arena_candidates(arena_band(level, arena_best_level())).empty()) {
    // Nothing in the monster table fits this band: the choice stays open.
    house_state.topic_state = kArenaChooseState;
    return;
  }
  // The window shows the wait (the topic state is the level) over one frame of the view.
  house_state.topic_state = level;
  draw_game_frame();
  start_arena_fight_rules(level);
  ui_action_queue.push(ACTION_ESCAPE, 1, 0);
}
