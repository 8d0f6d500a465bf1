// The whole program on the generated outdoor map "out01": New Game puts the party on the far side
// of the hill south-west of the lake, facing north-west; it turns right towards the lake and runs
// over the hill's top and down its slope to the shore. The same script gives the same frames twice.
//
// The route is short so that the run stays a few seconds under the sanitizers: the test's own
// copy of the map (a loose "levels\out01.odm", read in place of the archive's) starts the party
// by the hill, and the ini's walking speed is raised.
//
// ORV_LAKE_SHOTS=DIR keeps the shots there (PPM), to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/odm.h"
#include "datagen/outdoor_demo.h"
#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

constexpr size_t kPpmHeaderSize = 15;
constexpr size_t kPpmSize = kPpmHeaderSize + 640 * 480 * 3;
const char* const kShots[] = {"start.ppm", "turned.ppm", "top.ppm", "shore.ppm"};

class LakeWalkRunTest : public orv_run::OrvRunTest {
 protected:
  void SetUp() override {
    OrvRunTest::SetUp();
    // The demo map with its "Party Start" on the hill's far side (cell 40, 103), facing north-west.
    datagen::OdmMap map = datagen::make_demo_map();
    bool moved = false;
    for (datagen::OdmDecoration& d : map.decorations)
      if (d.name == "Party Start") {
        d.at = {-12288, -19968, datagen::odm_ground_height(map, -12288, -19968)};
        d.yaw = 768;
        moved = true;
      }
    ASSERT_TRUE(moved);
    fs::create_directories(game_ / "levels");
    datagen::write_file(game_ / "levels" / "out01.odm", datagen::make_odm_loose(map));
    std::string ini = datagen::make_default_ini("out01.odm");
    const size_t at = ini.find("walkspeed=384");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 13, "walkspeed=2048");
    std::ofstream(game_ / "teq.ini", std::ios::binary) << ini;
  }

  // New Game; the view at the start; a quarter turn right; running over the top and down to the
  // shore.
  std::string walk_script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    return orv_run::new_game_steps() + "wait 60\n" + shot("start.ppm") +
           "key RIGHT\nwait 10\nkey RIGHT\nwait 10\nkey RIGHT\nwait 10\nkey RIGHT\nwait 10\n" + shot("turned.ppm") +
           "keydown SHIFT\nkeydown UP\nwait 110\n" + shot("top.ppm") + "wait 330\n" + shot("shore.ppm") +
           "keyup UP\nkeyup SHIFT\nwait 2\nquit\n";
  }

  // The pixels of the view's lower half (461 x 172 at 8, 180: the ground, below the horizon) for
  // which `test` holds.
  template <typename Test>
  static int ground_pixels(const std::vector<uint8_t>& ppm, Test test) {
    int n = 0;
    for (int y = 180; y < 8 + 344; ++y)
      for (int x = 8; x < 8 + 461; ++x) {
        const uint8_t* p = &ppm[kPpmHeaderSize + (size_t(y) * 640 + size_t(x)) * 3];
        n += test(p[0], p[1], p[2]) ? 1 : 0;
      }
    return n;
  }
  static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = kPpmHeaderSize; i + 2 < a.size() && i + 2 < b.size(); i += 3)
      if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
    return n;
  }
};

TEST_F(LakeWalkRunTest, TurnsAndRunsOverTheHillToTheLakeTwiceAlike) {
  ASSERT_EQ(run(write_script("a.script", walk_script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", walk_script("b_")), "orv2.log"), 0) << log("orv2.log");
  for (const char* name : kShots) {
    const std::vector<uint8_t> a = read_bytes(root_ / (std::string("a_") + name));
    const std::vector<uint8_t> b = read_bytes(root_ / (std::string("b_") + name));
    ASSERT_EQ(a.size(), kPpmSize) << name << "\n" << log();
    EXPECT_EQ(a, b) << name;  // the same script, the same frames
  }
  if (const char* dir = std::getenv("ORV_LAKE_SHOTS"))
    for (const char* name : kShots)
      fs::copy_file(root_ / (std::string("a_") + name), fs::path(dir) / name, fs::copy_options::overwrite_existing);
  std::vector<std::vector<uint8_t>> shots;
  for (const char* name : kShots) shots.push_back(read_bytes(root_ / (std::string("a_") + name)));
  const size_t view = 461 * 344;
  // Each step changes most of the view: the turn, the climb, the run down.
  EXPECT_GT(differing(shots[0], shots[1]), view / 3);
  EXPECT_GT(differing(shots[1], shots[2]), view / 3);
  EXPECT_GT(differing(shots[2], shots[3]), view / 3);
  // A new game starts at 9:00: from the hill's top the lake shows far off; at the shore its water
  // (bluer than it is red or green) fills much more of the ground ahead.
  const auto water = [](uint8_t r, uint8_t g, uint8_t b) { return b > r + 20 && b > g; };
  EXPECT_LT(ground_pixels(shots[2], water), ground_pixels(shots[3], water));
  EXPECT_GT(ground_pixels(shots[3], water), int(461 * 172 / 10));
  // The party started on the hill's far side, a quarter turn from the lake (yaw 768), turned to
  // face it (256, in four steps of 128) and ended by the water's edge (the lake lies around
  // (256, -8448), its water 3328 units wide each way), well below the start.
  const std::string text = log();
  const auto place = [&](const std::string& when, int* x, int* y, int* z, int* yaw) {
    const size_t at = text.find("game time at " + when + ": ");
    const size_t party_at = at == std::string::npos ? at : text.find("party at ", at);
    return party_at != std::string::npos &&
           std::sscanf(text.c_str() + party_at, "party at %d %d %d facing %d", x, y, z, yaw) == 4;
  };
  int x0, y0, z0, yaw0, x1, y1, z1, yaw1;
  ASSERT_TRUE(place("out01.odm", &x0, &y0, &z0, &yaw0)) << text;
  ASSERT_TRUE(place("exit", &x1, &y1, &z1, &yaw1)) << text;
  EXPECT_EQ(yaw0, 768);
  EXPECT_EQ(yaw1, 256);
  const double start_to_lake = std::hypot(x0 - 256.0, y0 + 8448.0), end_to_lake = std::hypot(x1 - 256.0, y1 + 8448.0);
  EXPECT_GT(start_to_lake, 14000);
  EXPECT_LT(end_to_lake, 3800);
  EXPECT_GT(end_to_lake, 2800);
  EXPECT_LT(z1, z0 - 500);
}

}  // namespace
