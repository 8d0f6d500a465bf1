// The game program: the command line becomes the Windows-style command tail of the entry.
#include <string>

#include "game/WinMain.h"
#include "plat/window.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return WinMain(nullptr, nullptr, tail.c_str(), plat::SW_SHOWNORMAL);
}
