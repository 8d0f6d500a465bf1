// Scripted runs of `orv` with its movies: a key during the first logo goes straight to the title
// picture, which is the same picture a run with "-noanim" shows at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "orv_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::OrvRunTest;

class MovieRunTest : public OrvRunTest {};

TEST_F(MovieRunTest, AKeyDuringTheFirstLogoSkipsToTheTitle) {
  const fs::path plain = root_ / "plain.ppm", skipped = root_ / "skipped.ppm", logo = root_ / "logo.ppm";
  ASSERT_EQ(run(write_script("plain.script", "wait 20\nshot " + plain.string() + "\nquit\n"), "plain.log"), 0)
      << log("plain.log");
  args_.clear();
  ASSERT_EQ(run(write_script("skip.script", "wait 4\nshot " + logo.string() + "\nkey SPACE\nwait 20\nshot " +
                                                skipped.string() + "\nquit\n"),
                "skip.log"),
            0)
      << log("skip.log");
  const std::vector<uint8_t> a = orv_run::read_bytes(plain), b = orv_run::read_bytes(skipped),
                             l = orv_run::read_bytes(logo);
  ASSERT_EQ(a.size(), size_t{640 * 480 * 3 + 15});
  EXPECT_TRUE(a == b) << "the title after the skipped logos differs from the title without them";
  EXPECT_TRUE(l != a) << "the first logo was not on the screen";
  EXPECT_EQ(log("skip.log").find("Error"), std::string::npos) << log("skip.log");
}

}  // namespace
