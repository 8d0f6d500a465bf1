/*
 * Assembles a saved game in memory as a list of named entries, some filled from the caller's
 * fields and the rest zeroed, then packs the list into one archive.
 */
#include "datagen/saved_game.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "datagen/image.h"
#include "datagen/lod.h"
#include "datagen/pcx.h"

namespace datagen {

Bytes make_saved_game(const SavedGame& save) {
  Bytes header(100, 0);
  // Copying at most 19 bytes into a zeroed 20-byte field keeps a terminator: a 25-character name
  // loses its last 6 and byte 19 stays 0.
  std::memcpy(header.data(), save.name.data(), std::min<size_t>(save.name.size(), 19));
  std::memcpy(header.data() + 20, save.map.data(), std::min<size_t>(save.map.size(), 19));
  std::memcpy(header.data() + 40, &save.game_time, 8);
  // A party record that is given goes in at its own size, unchecked.
  std::vector<LodItem> items = {
      {"header.bin", header, 0, 0},
      {"party.bin", save.party.empty() ? Bytes(90680, 0) : save.party, 0, 0},
      {"clock.bin", Bytes(40, 0), 0, 0},
      {"overlay.bin", Bytes(1008, 0), 0, 0},
      {"npcdata.bin", Bytes(38076, 0), 0, 0},
      {"npcgroup.bin", Bytes(102, 0), 0, 0},
  };
  if (save.picture) {
    Image picture(150, 112, {40, 60, 90});
    picture.fill_rect(20, 30, 60, 40, {200, 180, 60});
    items.push_back({"image.pcx", make_pcx(picture), 0, 0});
  }
  if (!save.state_name.empty()) {
    const LodItem state = {save.state_name, save.state, 0, 0};
    if (save.as_played)
      items.insert(items.begin(), state);
    else
      items.push_back(state);
  }
  return make_working_archive(items, "chapter", !save.as_played);
}

}  // namespace datagen
