// The ini file "teq.ini" beside the program, with every section and key the game reads, each set
// to its default.
#pragma once
#include <string>

namespace datagen {

std::string make_default_ini();

}  // namespace datagen
