/*
 * Defines the one shared character_hooks object, whose callback starts out empty.
 */
#include "party/CharacterHooks.h"

#include "party/Party.h"

CharacterHooks character_hooks;
