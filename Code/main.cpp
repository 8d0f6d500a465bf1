// The program entry lands with the game loop; until then the program only says so.
#include <cstdio>

int main() {
  std::puts("orv: the game program is not there yet; the data folder was built.");
  return 0;
}
