// The whole program shoots: New Game in "d01", the party runs down the corridor into the lower
// room as the walk does, and there the knight looses arrows with A at the goblins that come, aimed
// at the nearest one the last frame drew. The same script gives the same frames twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

constexpr size_t kPpmSize = 15 + 640 * 480 * 3;

class BowRunTest : public orv_run::OrvRunTest {
 protected:
  std::string script(const std::string& tag) {
    const auto shot = [&](const char* name) { return "shot " + (root_ / (tag + name)).string() + "\n"; };
    return "wait 10\nmove 560 180\nwait 3\nclick 560 180\nwait 60\nkeydown SHIFT\nkeydown UP\nwait 510\n"
           "keyup UP\nkeyup SHIFT\nwait 2\n" +
           shot("aim.ppm") + "key A\nwait 3\n" + shot("flight.ppm") + "wait 40\n" + shot("after.ppm") + "quit\n";
  }
  static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 15; i + 2 < a.size() && i + 2 < b.size(); i += 3)
      if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
    return n;
  }
};

TEST_F(BowRunTest, TheKnightShootsAtTheGoblinsTwiceAlike) {
  ASSERT_EQ(run(write_script("a.script", script("a_"))), 0) << log();
  ASSERT_EQ(run(write_script("b.script", script("b_")), "orv2.log"), 0) << log();
  const char* names[] = {"aim.ppm", "flight.ppm", "after.ppm"};
  for (const char* name : names) {
    const std::vector<uint8_t> a = read_bytes(root_ / (std::string("a_") + name));
    const std::vector<uint8_t> b = read_bytes(root_ / (std::string("b_") + name));
    ASSERT_EQ(a.size(), kPpmSize) << name;
    EXPECT_EQ(a, b) << name;
  }
  if (const char* dir = std::getenv("ORV_BOW_SHOTS"))
    for (const char* name : names)
      fs::copy_file(root_ / (std::string("a_") + name), fs::path(dir) / name, fs::copy_options::overwrite_existing);
  // The arrow in flight changes the view between the aim and the next frames.
  const std::vector<uint8_t> aim = read_bytes(root_ / "a_aim.ppm");
  const std::vector<uint8_t> flight = read_bytes(root_ / "a_flight.ppm");
  EXPECT_GT(differing(aim, flight), 0u);
}

}  // namespace
