// The outdoor renderer's fixed values, applied after the ini file is read (by the start-up), on
// entering an outdoor level and after a game is loaded.
//
// Owned by the 3D world. Main thread only.
#pragma once
#include <functional>

// The outdoor renderer's settings: in graphics modes 1 and 2 the ini file's grid bands, mist
// distance and sky (on any map, so the 3D core finds the ini mist distance indoors too); on an
// outdoor map graphics mode 0 forces grid bands 10, 15 and 20, mist distance 8192 and the sky on,
// and the fixed values follow (mip distances, shade distances, gamma, wavy water, the terrain
// detail rings). Then view_flags bit 0x0002 and the view rectangle from the ini corners; on an
// outdoor map the outdoor renderer's view.
void apply_outdoor_settings();
// Test support: called first by every apply_outdoor_settings (null: nothing).
extern std::function<void()> outdoor_settings_trace;
