#include "party/CharacterHooks.h"

#include "party/Party.h"

CharacterHooks character_hooks;

bool party_has_npc_profession(int profession) {
  return character_hooks.party_has_npc_profession && character_hooks.party_has_npc_profession(profession);
}

bool is_familiar_npc_in_party() {
  return character_hooks.is_familiar_npc_in_party && character_hooks.is_familiar_npc_in_party();
}

int party_reputation() { return character_hooks.party_reputation ? character_hooks.party_reputation() : 0; }

void Player::play_reaction(int reaction) {
  if (character_hooks.play_reaction) character_hooks.play_reaction(*this, reaction);
}
