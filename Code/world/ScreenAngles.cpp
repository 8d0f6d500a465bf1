/*
 * Both conversions feed the same integer focal length into the table arctangent, so column and row
 * angles share one scale.
 */
#include "world/ScreenAngles.h"

#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "world/Core3D.h"
#include "world/OutdoorCamera.h"

namespace {

// The focal length the angles use, truncated to an integer.
int32_t view_focal_length() {
  // Tested first, so the hardware flag has no say on outdoor maps.
  if (map_kind == MAP_KIND_OUTDOOR) return static_cast<int32_t>(outdoor_camera.focal_length);
  if (viewport.hardware_path) return core3d ? static_cast<int32_t>(core3d->projection_scale) : 0;
  // 16.16 fixed point; the shift drops the fraction.
  return core3d_indoor_eye.focal_length >> 16;
}

}  // namespace

int32_t screen_x_to_yaw_offset(int32_t screen_x) {
  return trig_tables.atan2(screen_x - viewport.centre_x, view_focal_length()) - TrigTables::quarter_turn;
}

int32_t screen_y_to_pitch_offset(int32_t screen_y) {
  return trig_tables.atan2(screen_y - viewport.centre_y, view_focal_length()) - TrigTables::quarter_turn;
}
