// orv-mkdata OUT: builds the demo game folder under OUT (re-running rewrites it).
#include <cstdio>
#include <exception>
#include <filesystem>

#include "datagen/game_folder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-mkdata OUT\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  try {
    datagen::write_game_folder(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orv-mkdata: %s\n", e.what());
    return 1;
  }
  std::printf("orv-mkdata: game folder written to %s\n", out.string().c_str());
  return 0;
}
