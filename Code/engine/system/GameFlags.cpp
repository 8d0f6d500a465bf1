/*
 * Defines the shared flags pointer; it starts null, so game_flag answers false until a game object
 * is published.
 */
#include "engine/system/GameFlags.h"

uint32_t* game_flags = nullptr;
