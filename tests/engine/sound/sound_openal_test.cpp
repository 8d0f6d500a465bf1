// The sound system heard through OpenAL Soft's loopback device.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/sound/sound_fixture.h"

using namespace sound_test;

namespace {

struct Levels {
  double left = 0, right = 0;
  double total() const { return std::sqrt(left * left + right * right); }
};

class SoundHeard : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    if (!plat::sound_openal_available()) GTEST_SKIP() << "OpenAL Soft was not built in";
    plat::sound_use_backend(plat::SoundBackend::openal_loopback);
    registry_write_string("3DSoundProvider", "OpenAL Soft");
    start();
    if (plat::sound_backend_name() != "openal loopback") GTEST_SKIP() << "no loopback device";
    ASSERT_TRUE(sound_system.driver);
    ASSERT_EQ(sound_system.sound_3d, 1);
    sound_list.preload_system_sounds();
    sound_list.load_sound(300, false);
  }

  // Root-mean-square level of each channel over the next `ms` milliseconds.
  Levels render(int ms) {
    std::vector<int16_t> out(size_t(22050) * size_t(ms) / 1000 * 2);
    EXPECT_TRUE(plat::sound_render(out.data(), out.size() / 2));
    Levels l;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
      l.left += double(out[i]) * out[i];
      l.right += double(out[i + 1]) * out[i + 1];
    }
    const double n = double(out.size() / 2);
    l.left = std::sqrt(l.left / n);
    l.right = std::sqrt(l.right / n);
    return l;
  }
};

TEST_F(SoundHeard, ASourceOnThePartysLeftIsLouderOnTheLeftIn2DAnd3D) {
  scene.positions[decoration(1)] = {0, 2000, 0};  // north of the party
  for (int32_t yaw : {0, 1024}) {                 // facing east it is on the left, facing west on the right
    scene.who.yaw = yaw;
    for (int32_t id : {300, 1200}) {  // the door's creak plays in 2D, the torch's crackle in 3D
      sound_system.stop_all();
      render(50);
      sound_system.play_sound(id, decoration(1), 0, -1, 0, 0, 0, 0);
      int32_t first = 0, last = 0;
      CSoundSystem::range_3d(decoration(1), sound_system.count_3d, &first, &last);
      EXPECT_EQ(sound_system.samples_3d[first].source == decoration(1), id == 1200);
      const Levels l = render(250);
      const double near_side = yaw == 0 ? l.left : l.right, far_side = yaw == 0 ? l.right : l.left;
      EXPECT_GT(near_side, 2.0 * far_side) << "sound " << id << " yaw " << yaw;
      EXPECT_GT(near_side, 200.0) << "sound " << id << " yaw " << yaw;
    }
  }
}

TEST_F(SoundHeard, VolumeStepsScaleTheOutput) {
  scene.positions[decoration(1)] = {1500, 0, 0};
  double level[10] = {};
  for (int32_t step : {9, 4, 0}) {
    sound_system.stop_all();
    render(50);
    sound_system.set_master_volume(volume_for_step(step, 128));
    sound_system.play_sound(300, decoration(1), 0, -1, 0, 0, 0, 0);
    level[step] = render(300).total();
  }
  EXPECT_GT(level[9], 500.0);
  // The distance sets the sample's volume; the step scales the whole output: 56 of 126.
  EXPECT_NEAR(level[4] / level[9], 56.0 / 126.0, 0.03);
  EXPECT_LT(level[0], 1.0);
}

TEST_F(SoundHeard, ARoomLeavesATailThatClearingTheEffectRemoves) {
  // The click, made positional, in front of the party; the map's room is the cave (8).
  sound_list.records[sound_list.find(75)].flags |= SOUND_FLAG_3D;
  scene.positions[decoration(1)] = {800, 0, 0};
  scene.listed = true;
  scene.room = 8;
  sound_system.apply_map_eax_environment();
  double tail[2] = {};
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) sound_system.clear_eax_effect();
    render(50);
    sound_system.play_sound(75, decoration(1), 0, -1, 0, 0, 0, 0);
    const Levels click = render(60);  // the click lasts 50 ms
    EXPECT_GT(click.total(), 300.0) << pass;
    render(40);
    tail[pass] = render(300).total();
    sound_system.stop_all();
  }
  EXPECT_GT(tail[0], 20.0);
  EXPECT_LT(tail[1], tail[0] / 20.0);
}

}  // namespace
