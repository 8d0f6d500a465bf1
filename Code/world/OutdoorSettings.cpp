/*
 * Fills the shared outdoor render settings from the ini values or the fixed ones, then sets up
 * what is derived from them. The order matters: the grid bands must be final before the detail
 * rings are built, and the view rectangle must be on the viewport before the renderer sets up its
 * view.
 */
#include "world/OutdoorSettings.h"

#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Viewport.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorTerrain.h"

std::function<void()> outdoor_settings_trace;

void apply_outdoor_settings() {
  if (outdoor_settings_trace) outdoor_settings_trace();
  OutdoorRenderSettings& s = outdoor_render_settings;
  if (user_options.graphics_mode != 0) {
    // Graphics modes 1 and 2: the ini file's grid bands, mist distance and sky.
    s.grid_band1 = ini_settings.grid_band1;
    s.grid_band2 = ini_settings.grid_band2;
    s.grid_band3 = ini_settings.grid_band3;
    s.mist_distance = ini_settings.dist_mist;
    s.sky = ini_settings.no_sky == 0;
  }
  // Graphics mode 0 off an outdoor map passes both blocks, so the bands, mist distance and sky
  // keep their earlier values.
  if (map_kind == MAP_KIND_OUTDOOR) {
    if (user_options.graphics_mode == 0) {
      s.grid_band1 = 10;
      s.grid_band2 = 15;
      s.grid_band3 = 20;
      s.mist_distance = 8192;
      s.sky = true;
      s.software_extra = false;
    }
    s.terrain_mip[0] = s.building_mip[0] = 1024;
    s.terrain_mip[1] = s.building_mip[1] = 2048;
    s.terrain_mip[2] = s.building_mip[2] = 4096;
    s.shade_distance = 2048;
    s.shade_mist_distance = 4096;
    s.terrain_gamma = s.building_gamma = 0;
    s.wavy_water = true;
    // Runs for both sources of the bands, since the rings depend on them.
    build_terrain_detail_rings(s.grid_band1, s.grid_band2, s.grid_band3);
  } else {
    s.software_extra = false;
  }
  view_flags |= 0x0002;
  view_settings = {ini_settings.view_x1, ini_settings.view_y1, ini_settings.view_x2, ini_settings.view_y2};
  viewport.set_rect(view_settings.x1, view_settings.y1, view_settings.x2, view_settings.y2);
  if (map_kind == MAP_KIND_OUTDOOR) outdoor_renderer.setup_view();
}
