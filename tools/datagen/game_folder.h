// The demo game folder, as laid out for an installed game: "teq.ini", "Saves\" and the archives
// under "data\", holding everything generated so far. orv-mkdata and the tests call it.
#pragma once
#include <filesystem>

namespace datagen {

// Writes (or rewrites) the folder's data files under `out`; throws std::runtime_error on failure.
void write_game_folder(const std::filesystem::path& out);

}  // namespace datagen
