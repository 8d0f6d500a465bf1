// The demo game folder, as laid out for an installed game: "teq.ini", "Saves\" and the archives
// under "data\", holding everything generated so far. orv-mkdata and the tests call it.
#pragma once
#include <filesystem>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/lod.h"

namespace datagen {

// The entries of "data\events.lod": the game text tables and the definition tables' images.
std::vector<LodItem> events_entries();
// The events archive holding `items` (in its "icons" directory).
Bytes make_events_archive(const std::vector<LodItem>& items);

// Writes (or rewrites) the folder's data files under `out`; throws std::runtime_error on failure.
void write_game_folder(const std::filesystem::path& out);

}  // namespace datagen
