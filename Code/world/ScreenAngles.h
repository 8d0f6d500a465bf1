// The yaw and pitch (2048ths of a turn) from the view's centre to a screen column or row, for
// aiming at what lies under the pointer: atan2(offset from the viewport's centre, focal length)
// minus a quarter turn. The focal length is the outdoor camera's on outdoor maps; indoors the 3D
// core's projection scale in the hardware path, the indoor camera's focal length in the software
// path.
//
// Called by the interface and the spell targeting with the mouse position. Main thread only.
#pragma once
#include <cstdint>

int32_t screen_x_to_yaw_offset(int32_t screen_x);
int32_t screen_y_to_pitch_offset(int32_t screen_y);
