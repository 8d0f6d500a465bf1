#include "party/CharacterHooks.h"

#include "party/Party.h"

CharacterHooks character_hooks;

void Player::play_reaction(int reaction) {
  if (character_hooks.play_reaction) character_hooks.play_reaction(*this, reaction);
}
