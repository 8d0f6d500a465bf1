// Settings: the registry values under "SOFTWARE\Quillmark\Corvanth VII\1.0", the ini file
// "teq.ini" in the current folder, and the command-line switches.
//
// Owned by the shell. The entry reads the switches first, then (during start-up) the sprite
// archive choice, the ini file and the user options; the display, key bindings and sound system
// read their own registry values through registry_read_dword/registry_read_string; the options
// screen and shutdown write them back.
//
// Every registry call opens the key chain afresh and closes it before it returns; a chain that
// cannot be opened gives every read its default and makes every write a no-op. A DWORD read that
// finds no 4-byte value writes the default: into the store at once, into its file together with
// the other defaults found missing (registry_write_defaults, which start-up's read_user_options
// ends with; later ones go with the next write or at exit), so a start-up on a fresh store writes
// the file once instead of once per value. The ini file is parsed once per reading
// (read_resolution_setting, load_ini_settings), not once per key.
#pragma once
#include <cstdint>
#include <span>
#include <string>

int32_t registry_read_dword(const char* name, int32_t def);
void registry_write_dword(const char* name, int32_t value);
// Fills `buffer` (of `size` bytes, always terminated) with the value, or with `def` when the
// value cannot be read (nothing is written to the registry then).
void registry_read_string(const char* name, char* buffer, int size, const char* def);
void registry_write_string(const char* name, const char* text);
// Writes the defaults stored by DWORD reads so far to the store's file (one write, none when
// nothing is waiting).
void registry_write_defaults();

// The registry DWORD values with a fixed default ("window X" and "window Y" default to the
// centred window position instead).
struct RegistryDword {
  const char* name;
  int32_t def;
};
std::span<const RegistryDword> registry_dword_defaults();

// "-usedefs", "-window", "-nosound", "-noanim": a case-sensitive search anywhere in the command
// tail; sets use_definition_texts, dev_options 0x01, app_flags 0x10, app_flags 0x40 and
// skip_logo_movies.
void read_command_line_switches(const char* command_tail);

// The values of the ini file, after their defaults and clamps.
struct IniSettings {
  int32_t view_x1 = 8, view_y1 = 8, view_x2 = 468, view_y2 = 351;  // [screen] vx1..vy2
  int32_t mixer_channels = 16;                                      // 0 to 16
  int32_t walk_speed = 384;
  char start_map[32] = "out01.odm";
  float party_recovery_factor = 1.0f;     // "recmod1"
  float party_recovery_factor_53 = 1.0f;  // 5/3 x "recmod1"
  float actor_recovery_factor = 1.0f;     // "recmod2"
  int32_t no_sky = 0;
  int32_t no_decorations = 0;             // [render] nodecorations
  int32_t grid_band1 = 10, grid_band2 = 15, grid_band3 = 25;
  int32_t dist_mist = 8192;
  char sky[16] = "plansky1";
  int32_t terrain_subdiv_size = 16, terrain_subdiv_pow2 = 4;
  int32_t eye_level = 160;
  int32_t party_height = 192;
  int32_t use_registry = 1;               // [settings] registry
  int32_t resolution = 0;                 // the sprite archive choice
};
extern IniSettings ini_settings;

// The ini file's path, "<current folder>\teq.ini"; formed by form_ini_path() (and by
// load_ini_settings when still empty).
extern std::string ini_path;
void form_ini_path();

// Start-up's sprite archive choice: ini "registry" (default 1), then "resolution" from the
// registry when it is non-zero, else from the ini file (default 0). Returns the resolution.
int32_t read_resolution_setting();

// Reads the whole ini file into ini_settings, app_flags and dev_options. The start-up applies the
// outdoor settings (world/OutdoorSettings.h) right after it.
void load_ini_settings();

// The user options read at start-up, after their range checks.
struct UserOptions {
  int32_t sound_level = 9;   // "soundflag", 0 to 9, else 9
  int32_t music_level = 9;   // "musicflag", 0 to 9, else 9
  int32_t voice_level = 9;   // "CharVoices", 0 to 9, else 9
  int32_t walk_sound = 1;    // "WalkSound"
  int32_t show_damage = 1;   // "ShowDamage"
  int32_t graphics_mode = 1; // "graphicsmode", 0 to 2, else 0
  int32_t tinting = 1;       // "Tinting"
  int32_t gamma_position = 4;// "GammaPos", 0 to 9, else 4
  int32_t blood_splats = 1;  // "Bloodsplats"
  int32_t turn_delta = 0;    // "TurnDelta" as stored
  int32_t accel_2d_off = 0;  // "2dacceloff"
  // Read with the key bindings (KeyBindings::load), written by the controls screen; always run is
  // also written at shutdown and flipped by its key action.
  int32_t always_run = 0;    // "valAlwaysRun"
  int32_t flip_on_exit = 0;  // "FlipOnExit": the party turns about on leaving a house
};
extern UserOptions user_options;

// "soundflag", "musicflag", "CharVoices", "WalkSound", "ShowDamage", "graphicsmode", "Tinting",
// "GammaPos", "Bloodsplats", "TurnDelta", "2dacceloff", in this order.
void read_user_options();

// The stored "TurnDelta" as a turn speed: 0 -> 128 below 199 MHz, else 64; 1 -> 128; 2 -> 64;
// 3 -> 0; any other value unchanged.
int32_t turn_speed_from_setting(int32_t turn_delta, uint32_t mhz);

// The fixed values apply_outdoor_settings gives the outdoor renderer.
struct OutdoorRenderSettings {
  int32_t grid_band1 = 10, grid_band2 = 15, grid_band3 = 20;
  int32_t mist_distance = 8192;
  bool sky = true;
  bool software_extra = false;  // the software view's extra flag
  int32_t terrain_mip[3] = {1024, 2048, 4096};
  int32_t building_mip[3] = {1024, 2048, 4096};
  int32_t shade_distance = 2048;
  int32_t shade_mist_distance = 4096;
  int32_t terrain_gamma = 0, building_gamma = 0;
  bool wavy_water = true;
};
extern OutdoorRenderSettings outdoor_render_settings;
// The fog range of the outdoor renderer (world units).
extern int32_t fog_start, fog_end;
