// Saved games as the game writes them: a working archive (one directory "chapter") holding
// "header.bin" (100 bytes: save name, map name, game time), "party.bin" (the 90680-byte party
// record), "clock.bin" (40), "overlay.bin" (1008), "npcdata.bin" (38076), "npcgroup.bin" (102),
// "image.pcx" (the 150 x 112 picture) and, when given, the map's saved state. Used by the tests
// and the fuzz seeds of the saved-game reader.
//
// A game's own archive is not sorted: a new game appends the shipped level states and then
// "header.bin", and later writes insert each new entry before the first one that sorts after it.
// `as_played` writes that order (the map state first, then the entries in the order above).
#pragma once
#include <cstdint>
#include <string>

#include "datagen/bytes.h"

namespace datagen {

struct SavedGame {
  std::string name = "demo";      // at most 19 characters
  std::string map = "d01.blv";    // at most 19 characters
  int64_t game_time = 0;
  Bytes party;                    // empty: a zero record of 90680 bytes
  bool picture = true;            // "image.pcx"
  std::string state_name;         // the map state's entry name ("d01.dlv"), empty: none
  Bytes state;                    // its packed entry
  bool as_played = false;         // entries unsorted, as a played game leaves them (see above)
};

Bytes make_saved_game(const SavedGame& save);

}  // namespace datagen
