// The ini file "teq.ini" beside the program, with every section and key the game reads, each set
// to its default but the start map, which is the caller's.
#pragma once
#include <string>

namespace datagen {

std::string make_default_ini(const std::string& start_map = "out01.odm");

}  // namespace datagen
