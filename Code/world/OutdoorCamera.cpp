/*
 * Holds the shared camera and turns its view angle and width into a focal length, and its yaw and
 * pitch into sines and cosines. The angle values are not refreshed on their own: update_angles
 * must run after yaw, pitch or map_kind changes.
 */
#include "world/OutdoorCamera.h"

#include <cmath>
#include <numbers>

#include "engine/system/TrigTables.h"

int32_t map_kind = MAP_KIND_NONE;
OutdoorCamera outdoor_camera;

int32_t OutdoorCamera::set_field_of_view(int32_t degrees, int32_t view_width, int32_t view_height) {
  (void)view_height;
  const int32_t half = degrees >> 1;  // halved as an integer: 65 gives 32
  const double tangent = std::tan(half * 0.01745329);
  // Written as a negated test so that NaN is refused too.
  if (!(tangent > 0.0)) return static_cast<int32_t>(focal_length);
  const double value = (view_width * 0.5) / tangent + 0.5;
  if (!(value >= 1.0) || value > 2147483647.0) return static_cast<int32_t>(focal_length);
  // Width 640 at 65 degrees: 320 / tan(32) + 0.5 is about 512.6, cut to 512; the inverse becomes
  // 128.
  const auto focal = static_cast<int32_t>(value);
  focal_length = static_cast<float>(focal);
  inverse_focal_length = static_cast<float>(65536.0 / focal);
  return focal;
}

void OutdoorCamera::update_angles() {
  constexpr double kRadiansPerUnit = 2.0 * std::numbers::pi / 2048.0;
  sin_yaw = static_cast<float>(std::sin(yaw * kRadiansPerUnit));
  cos_yaw = static_cast<float>(std::cos(yaw * kRadiansPerUnit));
  const int64_t float_pitch = map_kind == MAP_KIND_INDOOR ? -int64_t{pitch} : int64_t{pitch};
  sin_pitch = static_cast<float>(std::sin(static_cast<double>(float_pitch) * kRadiansPerUnit));
  cos_pitch = static_cast<float>(std::cos(static_cast<double>(float_pitch) * kRadiansPerUnit));
  // Sine taken from the cosine table, as sin(a) = cos(a - quarter turn).
  sin_yaw_fixed = trig_tables.cos((yaw & TrigTables::angle_mask) - TrigTables::quarter_turn);
  cos_yaw_fixed = trig_tables.cos(yaw);
  sin_pitch_fixed = trig_tables.cos((pitch & TrigTables::angle_mask) - TrigTables::quarter_turn);
  cos_pitch_fixed = trig_tables.cos(pitch);
}
