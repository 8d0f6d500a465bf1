// The eye of every drawn frame, indoors and outdoors: `outdoor_camera` (`OutdoorCamera`), with its
// position, yaw and pitch (2048ths of a turn), focal length and the float and 16.16 sines and
// cosines of its angles. Also the current map kind `map_kind`, which decides the pitch's sign.
//
// Owned by the 3D world. The frame composition copies the party's eye into the camera and calls
// update_angles every drawn frame; the outdoor frame driver also writes the camera's cell; the
// view set-up calls set_field_of_view. Read by the 3D core, picking, the outdoor terrain, building
// and sky drawers, particles and the point projector.
#pragma once
#include <cstdint>

// The kind of the current map: 0 none, 1 indoor, 2 outdoor. The level loaders set it and the
// level unload clears it.
constexpr int32_t MAP_KIND_NONE = 0;
constexpr int32_t MAP_KIND_INDOOR = 1;
constexpr int32_t MAP_KIND_OUTDOOR = 2;
extern int32_t map_kind;

class OutdoorCamera {
 public:
  // Sets focal_length and inverse_focal_length for a view `view_width` pixels wide; returns the
  // integer focal length. The height is not used. A degree value that makes the tangent 0 or
  // negative leaves the camera as it was and returns its current focal length.
  int32_t set_field_of_view(int32_t degrees, int32_t view_width, int32_t view_height);
  // Recomputes the eight sines and cosines from yaw and pitch (the float pitch is negated on an
  // indoor map; the 16.16 pitch never is).
  void update_angles();

  int32_t x = 0, y = 0, z = 0;
  int32_t cell_x = 0, cell_y = 0;
  int32_t pitch = 0, yaw = 0;
  float focal_length = 2000.0f;
  float inverse_focal_length = 32.768f;  // 65536 / focal_length
  float sin_yaw = 0.0f, cos_yaw = 0.0f, sin_pitch = 0.0f, cos_pitch = 0.0f;
  int32_t sin_yaw_fixed = 0, cos_yaw_fixed = 0, sin_pitch_fixed = 0, cos_pitch_fixed = 0;
  int32_t debug_flags = 0;  // written by the outdoor frame driver
};

extern OutdoorCamera outdoor_camera;
