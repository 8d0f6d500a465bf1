/*
 * Defines the shared hook table, whose members all start empty.
 */
#include "game/GameHooks.h"

GameHooks game_hooks;
