// Test helpers that put NPCs with the party and a standing into the real NPC state: assigning a
// list of professions gives that many per-game records travelling with the party, the familiar
// flag record 57's travelling mark, the reputation the indoor level's standing.
#pragma once
#include <initializer_list>

#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace npc_test {

// Records 400-499 carry the professions (the familiar is record 57).
struct TravellingProfessions {
  static constexpr int kFirst = 400;
  TravellingProfessions& operator=(std::initializer_list<int> list) {
    for (int k = kFirst; k < kNpcRecords; ++k) game_npcs[k] = NPCRecord();
    int k = kFirst;
    for (int p : list) {
      game_npcs[k].profession = p;
      game_npcs[k].flags = NPC_IN_PARTY;
      ++k;
    }
    return *this;
  }
};

struct FamiliarFlag {
  FamiliarFlag& operator=(bool on) {
    if (on)
      game_npcs[kFamiliarNpc].flags |= NPC_IN_PARTY;
    else
      game_npcs[kFamiliarNpc].flags &= ~NPC_IN_PARTY;
    return *this;
  }
};

// The standing of the level in play (an indoor level is made current).
struct Standing {
  Standing& operator=(int value) {
    map_kind = MAP_KIND_INDOOR;
    indoor_level.state_header.standing = value;
    return *this;
  }
};

// Clears what the helpers set.
inline void clear_npc_party_state() {
  for (NPCRecord& r : game_npcs) r = NPCRecord();
  indoor_level.state_header.standing = 0;
  map_without_party_npcs = false;
}

}  // namespace npc_test
