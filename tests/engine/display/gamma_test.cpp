// The gamma control: the ramp it builds, the clamps, its estimate, the warning without a gamma
// interface, and the ramp reaching the presented frames on both paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/GammaControl.h"
#include "engine/display/display_fixture.h"
#include "engine/display/hardware_display.h"
#include "plat/process.h"

namespace {

TEST(GammaRamp, EntriesAtGammaOneAndOneAndAHalf) {
  CGammaControl g;
  plat::DDGAMMARAMP r{};
  g.gamma = 0.1f * 4 + 0.6f;  // position 4
  g.build_ramp(&r);
  EXPECT_EQ(r.red[0], 0);
  EXPECT_EQ(r.red[1], 257);
  EXPECT_EQ(r.green[128], 32896);
  EXPECT_EQ(r.blue[255], 65535);
  g.gamma = 0.1f * 9 + 0.6f;  // position 9
  g.build_ramp(&r);
  EXPECT_LT(r.red[169], 65535);
  for (int i = 170; i < 256; ++i) EXPECT_EQ(r.red[i], 65535) << i;
  // The estimate of a ramp: 1 for the linear one, 1 when every entry is 0.
  g.gamma = 1.0f;
  g.build_ramp(&r);
  EXPECT_NEAR(CGammaControl::estimate_gamma(r), 1.0f, 1e-4);
  EXPECT_EQ(CGammaControl::estimate_gamma(plat::DDGAMMARAMP{}), 1.0f);
}

class GammaTest : public display_test::DisplayTest {
 protected:
  void TearDown() override {
    screen.ReleaseDevices();
    screen.use_d3d = 0;
    if (screen.zbuffer) {
      memory_manager.free(screen.zbuffer);
      screen.zbuffer = nullptr;
    }
    DisplayTest::TearDown();
  }
};

TEST_F(GammaTest, SetGammaClampsAndTheFramesCarryTheRamp) {
  std::vector<std::string> warnings;
  plat::set_debug_output_hook([&](const std::string& text) { warnings.push_back(text); });
  CGammaControl g;
  // No display yet: no interface; only the debugger hears of it.
  g.set_gamma(1.2f);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Gamma control not active"), std::string::npos);
  EXPECT_NE(warnings[0].find("GammaControl"), std::string::npos);

  screen.use_d3d = 0;
  ASSERT_TRUE(screen.InitWindowed(make_window()));
  struct Case {
    float value, want;
  };
  for (const Case& c : {Case{1.5f, 1.5f}, Case{5.0f, 2.8f}, Case{0.0f, 0.1f}, Case{1.0f, 1.0f}}) {
    g.set_gamma(c.value);
    EXPECT_FLOAT_EQ(g.gamma, c.want);
    EXPECT_NE(g.gamma_interface, nullptr);
    EXPECT_EQ(g.surface, screen.front);
    screen.Begin2D();
    screen.End2D();
    screen.Present();
    plat::Frame f;
    ASSERT_TRUE(plat::last_presented_frame(&f));
    EXPECT_EQ(f.gamma[0][100], g.ramp.red[100]) << c.value;
    EXPECT_EQ(f.gamma[2][255], g.ramp.blue[255]) << c.value;
  }
  EXPECT_EQ(warnings.size(), 1u);
  plat::set_debug_output_hook({});
}

TEST_F(GammaTest, TheHardwarePathUsesTheRenderersPrimary) {
  hardware_test::HardwareDisplay display({}, {});
  ASSERT_NE(screen.D3Drend, nullptr);
  CGammaControl g;
  g.attach(screen.front);
  EXPECT_NEAR(g.gamma, 1.0f, 1e-4);  // estimated from the ramp in force
  g.set_gamma(0.1f * 9 + 0.6f);
  EXPECT_EQ(g.surface, screen.D3Drend->front);
  screen.Begin3D();
  screen.End3D();
  screen.Begin2D();
  screen.End2D();
  ASSERT_EQ(screen.Present(), 1);
  plat::Frame f;
  ASSERT_TRUE(plat::last_presented_frame(&f));
  EXPECT_EQ(f.gamma[1][170], 65535);
  EXPECT_LT(f.gamma[1][169], 65535);
}

}  // namespace
