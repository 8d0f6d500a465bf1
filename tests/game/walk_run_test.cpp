// The whole program walks the party through the generated level "d01": from the hall's pit a
// jump, then east out of the pit, through the opening and down the corridor to its door, on to
// the lower room, where the goblins come for the party. The same script gives the same frames twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

constexpr size_t kPpmSize = 15 + 640 * 480 * 3;

class WalkRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    // This run needs the indoor level whatever the demo folder starts in.
    const std::vector<uint8_t> bytes = read_bytes(game_ / "teq.ini");
    std::string ini(bytes.begin(), bytes.end());
    const size_t at = ini.find("startmap=");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, ini.find('\r', at) - at, "startmap=d01.blv");
    std::ofstream(game_ / "teq.ini", std::ios::binary) << ini;
  }

  // New Game, then: the view at the start, a jump, running east to the door and, once it has slid
  // up, on towards the lower room, whose mouth the goblin fighter, coming for the party, holds
  // for a while; the party pushes on into the room's mouth and stops.
  std::string walk_script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    return orv_run::new_game_steps() + "wait 60\n" + shot("start.ppm") + "key X\nwait 4\n" + shot("jump.ppm") +
           "wait 30\nkeydown SHIFT\nkeydown UP\nwait 260\n" + shot("door.ppm") +
           // When the fighter comes follows its rolls: the shot waits for it.
           "until 300 actor-near 0 400\n" + shot("goblins.ppm") +
           "wait 110\n" + shot("lower.ppm") + "keyup UP\nkeyup SHIFT\nwait 2\nquit\n";
  }

  size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 15; i + 2 < a.size() && i + 2 < b.size(); i += 3)
      if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
    return n;
  }
};

TEST_F(WalkRunTest, FromTheHallPastTheJumpAndThePitToTheDoorTwiceAlike) {
  ASSERT_EQ(run(write_script("a.script", walk_script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", walk_script("b_")), "orv2.log"), 0) << log();
  for (const char* name : {"start.ppm", "jump.ppm", "door.ppm", "lower.ppm", "goblins.ppm"}) {
    const std::vector<uint8_t> a = read_bytes(root_ / (std::string("a_") + name));
    const std::vector<uint8_t> b = read_bytes(root_ / (std::string("b_") + name));
    ASSERT_EQ(a.size(), kPpmSize) << name;
    EXPECT_EQ(a, b) << name;  // the same script, the same frames
  }
  if (const char* dir = std::getenv("ORV_WALK_SHOTS"))
    for (const char* name : {"start.ppm", "jump.ppm", "door.ppm", "lower.ppm", "goblins.ppm"})
      fs::copy_file(root_ / (std::string("a_") + name), fs::path(dir) / name, fs::copy_options::overwrite_existing);
  const std::vector<uint8_t> start = read_bytes(root_ / "a_start.ppm");
  const std::vector<uint8_t> jump = read_bytes(root_ / "a_jump.ppm");
  const std::vector<uint8_t> door = read_bytes(root_ / "a_door.ppm");
  // The jump lifts the view; at the door its wood fills the middle of the view.
  const size_t view = 461 * 344;
  EXPECT_GT(differing(start, jump), view / 10);
  EXPECT_GT(differing(start, door), view / 2);
  int wood = 0;  // the door's brown planks across the view's middle row
  for (int x = 40; x < 440; ++x) {
    const uint8_t* p = &door[15 + (size_t(180) * 640 + size_t(x)) * 3];
    if (p[0] > p[2] + 30 && p[0] > 80) ++wood;
  }
  EXPECT_GT(wood, 350);
  // The door slides up at the touch: holding the key on, the party walks through into the lower
  // room, whose view shares little with the door's.
  const std::vector<uint8_t> lower = read_bytes(root_ / "a_lower.ppm");
  EXPECT_GT(differing(door, lower), view / 2);
  // The goblins' green skin: none in the hall; at the lower room's mouth, once the fighter has come
  // within 400 units (where it stands, ahead or beside, its rolls decide), a goblin shows.
  const auto goblin = [](const std::vector<uint8_t>& f) {
    int n = 0;
    for (int y = 8; y < 352; ++y)
      for (int x = 8; x < 469; ++x) {
        const uint8_t* p = &f[15 + (size_t(y) * 640 + size_t(x)) * 3];
        if (p[1] > p[0] + 12 && p[1] > p[2] + 30) ++n;
      }
    return n;
  };
  const std::vector<uint8_t> near = read_bytes(root_ / "a_goblins.ppm");
  EXPECT_EQ(goblin(start), 0);
  EXPECT_GT(goblin(near), 0);
}

}  // namespace
