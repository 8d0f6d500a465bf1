// Shared set-up of the 3D tests: the camera, the viewport, the map kind and the core's seams put
// back to their start-up state before and after every test.
#pragma once
#include <gtest/gtest.h>

#include "engine/system/Settings.h"
#include "engine/system/Viewport.h"
#include "world/Core3D.h"
#include "world/OutdoorCamera.h"

namespace world_test {

inline void reset_world_state() {
  outdoor_camera = OutdoorCamera{};
  viewport = CViewport{};
  map_kind = MAP_KIND_NONE;
  core3d_indoor_eye = IndoorEye{};
  core3d_outdoor_view = OutdoorView{};
  ini_settings.dist_mist = 8192;
  outdoor_render_settings = OutdoorRenderSettings{};
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_world_state(); }
  void TearDown() override { reset_world_state(); }
};

}  // namespace world_test
