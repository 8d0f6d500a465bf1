#include "game/GameHooks.h"

GameHooks game_hooks;
uint8_t card_game_active = 0;
CardGameInput card_game_input;

void card_game_set_mouse_position(int x, int y) {
  card_game_input.mouse_x = x;
  card_game_input.mouse_y = y;
}

void card_game_set_mouse_button(int button, bool down) {
  if (button < 0 || button > 1) return;
  card_game_input.button_down[button] = down ? 1 : 0;
}
