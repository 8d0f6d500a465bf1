// The services the character rules call in components that are not built yet: the status line, the spells' recovery figure of a wand, and the spell
// visual effects' portrait animation.
//
// Owned by the character rules (Party.h). Each component fills its members when it is built, and
// its callers then call it directly. An empty member means the component does not exist in this
// process: the step is skipped and a query answers "nothing there" (no reaction, no message).
// Main thread only.
#pragma once
#include <functional>

// The NPC queries the rules read (party_has_npc_profession, is_familiar_npc_in_party,
// party_reputation) are the NPC table's.
#include "party/NPCTable.h"

struct Item;
struct Player;

struct CharacterHooks {
  // ---- spells ----
  // The recovery figure of the spell a wand casts (in place of a weapon's figure).
  std::function<int(const Item& wand)> wand_recovery;

  // ---- party time ----
};
extern CharacterHooks character_hooks;
