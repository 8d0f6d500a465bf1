/*
 * Checks how the outdoor camera derives its focal length from a field of view and its sines and
 * cosines from yaw and pitch. Both are stored results: setting an angle changes no sine until
 * update_angles runs, and that call also reads the global map_kind, so each test sets the map kind
 * and the angles first. The float and fixed-point results are checked separately because they
 * treat pitch differently indoors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/system/TrigTables.h"
#include "world_fixture.h"

namespace {

using world_test::WorldTest;
using OutdoorCameraTest = WorldTest;

// The cosines start at 0 although the cosine of yaw 0 is 1, so a new camera has no usable rotation
// before its first update_angles.
TEST_F(OutdoorCameraTest, StartsWithItsDefaultsAndZeroSines) {
  const OutdoorCamera& cam = outdoor_camera;
  EXPECT_EQ(cam.x, 0);
  EXPECT_EQ(cam.yaw, 0);
  EXPECT_EQ(cam.pitch, 0);
  EXPECT_FLOAT_EQ(cam.focal_length, 2000.0f);
  EXPECT_FLOAT_EQ(cam.inverse_focal_length, 32.768f);
  EXPECT_EQ(cam.sin_yaw, 0.0f);
  EXPECT_EQ(cam.cos_yaw, 0.0f);
  EXPECT_EQ(cam.sin_pitch, 0.0f);
  EXPECT_EQ(cam.cos_pitch, 0.0f);
  EXPECT_EQ(cam.cos_yaw_fixed, 0);
}

TEST_F(OutdoorCameraTest, FieldOfViewHalvesTheDegreesAsAnInteger) {
  struct { int32_t degrees, width, focal; } cases[] = {
      {65, 461, 369},   // 230.5 / tan 32 = 368.9, + 0.5, truncated
      {65, 640, 512},   // 320 / tan 32 = 512.1
      {90, 640, 320},   // tan 45 = 1
      {64, 461, 369},   // 64 and 65 both give 32 degrees
  };
  for (auto c : cases) {
    OutdoorCamera cam;
    // The third argument stays at 999 while the expected focal length follows from the degrees and
    // the width alone.
    EXPECT_EQ(cam.set_field_of_view(c.degrees, c.width, 999), c.focal) << c.degrees << " " << c.width;
    EXPECT_FLOAT_EQ(cam.focal_length, static_cast<float>(c.focal));
    EXPECT_FLOAT_EQ(cam.inverse_focal_length, static_cast<float>(65536.0 / c.focal));
  }
}

// A half angle of 0 or 180 degrees has a zero tangent, and a zero width gives a zero focal length
// with no inverse. Such a call returns the focal length already held.
TEST_F(OutdoorCameraTest, ImpossibleFieldOfViewKeepsTheCamera) {
  OutdoorCamera cam;
  EXPECT_EQ(cam.set_field_of_view(0, 640, 480), 2000);
  EXPECT_EQ(cam.set_field_of_view(360, 640, 480), 2000);
  EXPECT_EQ(cam.set_field_of_view(65, 0, 480), 2000);
  EXPECT_FLOAT_EQ(cam.focal_length, 2000.0f);
}

TEST_F(OutdoorCameraTest, AnglesFloatAndFixed) {
  struct { int32_t kind, yaw, pitch; } cases[] = {
      {MAP_KIND_OUTDOOR, 0, 0},  {MAP_KIND_OUTDOOR, 512, 100}, {MAP_KIND_INDOOR, 300, 100},
      {MAP_KIND_INDOOR, 1900, -64}, {MAP_KIND_NONE, 2047, 7},
  };
  for (auto c : cases) {
    map_kind = c.kind;
    OutdoorCamera cam;
    cam.yaw = c.yaw;
    cam.pitch = c.pitch;
    cam.update_angles();
    // A full turn is 2048 units, so yaw 512 is 90 degrees.
    const double unit = 2.0 * std::numbers::pi / 2048.0;
    const int32_t p = c.kind == MAP_KIND_INDOOR ? -c.pitch : c.pitch;
    EXPECT_FLOAT_EQ(cam.sin_yaw, static_cast<float>(std::sin(c.yaw * unit)));
    EXPECT_FLOAT_EQ(cam.cos_yaw, static_cast<float>(std::cos(c.yaw * unit)));
    EXPECT_FLOAT_EQ(cam.sin_pitch, static_cast<float>(std::sin(p * unit)));
    EXPECT_FLOAT_EQ(cam.cos_pitch, static_cast<float>(std::cos(p * unit)));
    EXPECT_EQ(cam.sin_yaw_fixed, trig_tables.sin(c.yaw));
    EXPECT_EQ(cam.cos_yaw_fixed, trig_tables.cos(c.yaw));
    // The fixed-point pitch keeps its sign on every map kind, unlike p above.
    EXPECT_EQ(cam.sin_pitch_fixed, trig_tables.sin(c.pitch));
    EXPECT_EQ(cam.cos_pitch_fixed, trig_tables.cos(c.pitch));
  }
}

TEST_F(OutdoorCameraTest, IndoorPitchIsNegatedInFloatOnly) {
  map_kind = MAP_KIND_INDOOR;
  outdoor_camera.pitch = 128;
  outdoor_camera.update_angles();
  EXPECT_LT(outdoor_camera.sin_pitch, 0.0f);
  EXPECT_GT(outdoor_camera.sin_pitch_fixed, 0);
  // The same stored pitch now gives a positive sine, which shows that the indoor update did not
  // negate the field itself.
  map_kind = MAP_KIND_OUTDOOR;
  outdoor_camera.update_angles();
  EXPECT_GT(outdoor_camera.sin_pitch, 0.0f);
}

TEST_F(OutdoorCameraTest, ExtremeAnglesAreSafe) {
  outdoor_camera.yaw = INT32_MIN;
  outdoor_camera.pitch = INT32_MIN;
  map_kind = MAP_KIND_INDOOR;
  outdoor_camera.update_angles();
  // INT32_MIN is a multiple of 2048, so this yaw is a whole number of turns and matches angle 0.
  // The pitch is there because its indoor negation does not fit in int32_t.
  EXPECT_EQ(outdoor_camera.cos_yaw_fixed, trig_tables.cos(0));
}

}  // namespace
