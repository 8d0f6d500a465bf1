/*
 * Gathers the program's settings from the command line, the ini file and the registry into shared
 * globals. Registry access goes through a short-lived ProgramKey, and the ini readers hold an
 * IniReading so that their key look-ups share one parse. The ini value "registry" decides whether
 * the resolution and the window switch come from the registry or from the ini file. Switches and
 * ini entries only turn flags on here, so a later source cannot undo an earlier one. Defaults
 * planted by missing registry reads wait in the store until registry_write_defaults flushes them.
 */
#include "engine/system/Settings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/system/Shell.h"
#include "plat/files.h"
#include "plat/ini.h"
#include "plat/registry.h"

IniSettings ini_settings;
UserOptions user_options;
std::string ini_path;
OutdoorRenderSettings outdoor_render_settings;
int32_t fog_start = 0, fog_end = 0;

namespace {

// This list is what registry_dword_defaults hands out. The readers below pass their own default
// with each call, so a changed default has to be changed in both places.
constexpr std::array<RegistryDword, 20> kDwordDefaults = {{
    {"Use D3D", 0},     {"D3D Device", 1},  {"startinwindow", 0}, {"Colored Lights", 0},
    {"Detail Level", 1}, {"resolution", 0}, {"soundflag", 9},     {"musicflag", 9},
    {"CharVoices", 9},  {"WalkSound", 1},   {"ShowDamage", 1},    {"graphicsmode", 1},
    {"Tinting", 1},     {"GammaPos", 4},    {"Bloodsplats", 1},   {"TurnDelta", 0},
    {"2dacceloff", 0},  {"valAlwaysRun", 0}, {"FlipOnExit", 0},   {"Disable3DSound", 0},
}};

// The program key, opened level by level; closes every key it opened.
class ProgramKey {
 public:
  // Opens SOFTWARE, which must exist, then opens or creates each level below it. opened_ counts
  // the valid handles, so a failure at any level leaves get() null while the destructor still
  // closes what was opened.
  ProgramKey() {
    // The shared SOFTWARE key is opened with just these rights; full access is asked for only on
    // the program's own levels.
    constexpr plat::DWORD kSoftwareRights = plat::KEY_READ | plat::KEY_CREATE_SUB_KEY | plat::KEY_SET_VALUE;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE", 0, kSoftwareRights, &keys_[0]) !=
        plat::ERROR_SUCCESS) {
      keys_[0] = nullptr;
      return;
    }
    opened_ = 1;
    static const char* const kPath[] = {"Quillmark", "Corvanth VII", "1.0"};
    for (const char* name : kPath) {
      plat::DWORD disposition = 0;
      // Each level is opened relative to the one before, so opened_ - 1 is the parent and opened_
      // the slot to fill.
      if (plat::RegCreateKeyEx(keys_[opened_ - 1], name, 0, "", plat::REG_OPTION_NON_VOLATILE,
                               plat::KEY_ALL_ACCESS, nullptr, &keys_[opened_], &disposition) !=
          plat::ERROR_SUCCESS)
        return;
      // Counted only after success, so a failed level's slot is never closed.
      ++opened_;
    }
  }
  // Closes the deepest key first, the reverse of the opening order.
  ~ProgramKey() {
    for (int i = opened_ - 1; i >= 0; --i) plat::RegCloseKey(keys_[i]);
  }
  // A copy would close the same handles a second time.
  ProgramKey(const ProgramKey&) = delete;
  ProgramKey& operator=(const ProgramKey&) = delete;

  // The "1.0" key, or null when the chain could not be opened.
  plat::HKEY get() const { return opened_ == 4 ? keys_[3] : nullptr; }

 private:
  plat::HKEY keys_[4] = {};
  int opened_ = 0;
};

// Lowest byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01. get_le32
// is the exact inverse.
void put_le32(plat::BYTE* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<plat::BYTE>(value >> (8 * i));
}

uint32_t get_le32(const plat::BYTE* in) {
  return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}

void set_dword(plat::HKEY key, const char* name, int32_t value) {
  plat::BYTE data[4];
  put_le32(data, static_cast<uint32_t>(value));
  plat::RegSetValueEx(key, name, 0, plat::REG_DWORD, data, 4);
}

// Copies at most size - 1 characters and terminates.
void copy_text(char* buffer, int size, const char* text) {
  // Without room for even the terminator nothing is written.
  if (!buffer || size <= 0) return;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text ? text : "");
}

// Ends the text at its first blank.
void cut_at_blank(char* text) {
  // Drops whatever follows a value on its line: "out01.odm x" becomes "out01.odm". Only the space
  // character counts, and a leading one empties the text.
  if (char* blank = std::strchr(text, ' ')) *blank = '\0';
}

// The ini file as read once by the reader in progress (read_resolution_setting, load_ini_settings):
// every key of one reading comes from one parse of the file.
const plat::Profile* ini_reading = nullptr;

// Scope guard that parses the file once and points ini_reading at the result while it lives. Do
// not nest two of them: the inner one's end clears the pointer for the outer one as well.
class IniReading {
 public:
  // ini_path must be formed before this runs, since the parse happens here.
  IniReading() : profile_(plat::Profile::read(ini_path.c_str())) { ini_reading = &profile_; }
  ~IniReading() { ini_reading = nullptr; }
  IniReading(const IniReading&) = delete;
  IniReading& operator=(const IniReading&) = delete;

 private:
  const plat::Profile profile_;
};

// Uses the parse in progress if there is one; outside an IniReading scope each call goes to the
// file by its path.
int ini_int(const char* section, const char* key, int def) {
  if (ini_reading) return ini_reading->get_int(section, key, def);
  return plat::GetPrivateProfileInt(section, key, def, ini_path.c_str());
}

void ini_text(const char* section, const char* key, const char* def, char* buffer, int size) {
  if (ini_reading)
    ini_reading->get_string(section, key, def, buffer, static_cast<plat::DWORD>(size));
  else
    plat::GetPrivateProfileString(section, key, def, buffer, static_cast<plat::DWORD>(size), ini_path.c_str());
}

// Not a clamp: with 0 to 9 and fallback 9, a stored -1 becomes 9, not 0.
int32_t in_range_or(int32_t value, int32_t low, int32_t high, int32_t otherwise) {
  return value >= low && value <= high ? value : otherwise;
}

}  // namespace

// An unreachable key gives the default and stores nothing; a missing value gives the default and
// also plants it in the store. Reading can therefore change the registry.
int32_t registry_read_dword(const char* name, int32_t def) {
  ProgramKey key;
  if (!key.get()) return def;
  plat::BYTE data[4] = {};
  plat::DWORD type = 0, size = sizeof data;
  if (plat::RegQueryValueEx(key.get(), name, nullptr, &type, data, &size) != plat::ERROR_SUCCESS) {
    // Stored now, written to the store's file with the other defaults (registry_write_defaults).
    plat::BYTE value[4];
    put_le32(value, static_cast<uint32_t>(def));
    // This only records the default in the store; registry_write_defaults sends it on to the file.
    plat::registry_set_default(key.get(), name, plat::REG_DWORD, value, 4);
    return def;
  }
  // The cast brings back negative numbers, which were stored as their unsigned 32-bit pattern.
  return static_cast<int32_t>(get_le32(data));
}

void registry_write_dword(const char* name, int32_t value) {
  ProgramKey key;
  if (key.get()) set_dword(key.get(), name, value);
}

void registry_read_string(const char* name, char* buffer, int size, const char* def) {
  if (!buffer || size <= 0) return;
  ProgramKey key;
  // Goes in as the buffer's capacity and comes back as the number of bytes the value holds, which
  // the terminator check below relies on.
  plat::DWORD type = 0, got = static_cast<plat::DWORD>(size);
  if (!key.get() || plat::RegQueryValueEx(key.get(), name, nullptr, &type, reinterpret_cast<plat::BYTE*>(buffer),
                                          &got) != plat::ERROR_SUCCESS) {
    // A failed query may have left the buffer in any state, so the default overwrites it from the
    // start.
    copy_text(buffer, size, def);
    return;
  }
  // A stored value without its terminator still gives a terminated text.
  if (std::memchr(buffer, '\0', got) == nullptr)
    buffer[got < static_cast<plat::DWORD>(size) ? got : static_cast<plat::DWORD>(size) - 1] = '\0';
}

void registry_write_string(const char* name, const char* text) {
  ProgramKey key;
  if (!key.get()) return;
  const char* value = text ? text : "";
  // The size counts the terminator, so an empty or null text is stored as one zero byte.
  plat::RegSetValueEx(key.get(), name, 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(value),
                      static_cast<plat::DWORD>(std::strlen(value) + 1));
}

std::span<const RegistryDword> registry_dword_defaults() { return kDwordDefaults; }

// These are substring searches, so a longer word such as "-windowed" also turns on the window
// switch. The tests are independent and the order of the switches does not matter.
void read_command_line_switches(const char* command_tail) {
  if (!command_tail || !*command_tail) return;
  if (std::strstr(command_tail, "-usedefs")) use_definition_texts = true;
  if (std::strstr(command_tail, "-window")) dev_options |= DEV_START_IN_WINDOW;
  if (std::strstr(command_tail, "-nosound")) app_flags |= APP_NO_SOUND;
  if (std::strstr(command_tail, "-noanim")) {
    app_flags |= APP_NO_ANIM;
    skip_logo_movies = true;
  }
}

// The path is fixed when it is formed; a later change of the current folder does not move it.
void form_ini_path() { ini_path = plat::GetCurrentDirectory() + "\\teq.ini"; }

// Can run before load_ini_settings, so it forms the path itself if needed. It makes its own parse
// of the file, separate from the one load_ini_settings makes.
int32_t read_resolution_setting() {
  if (ini_path.empty()) form_ini_path();
  const IniReading ini;
  ini_settings.use_registry = ini_int("settings", "registry", 1);
  // Only the chosen source is consulted; with the registry chosen, a resolution in the ini file
  // has no effect.
  ini_settings.resolution = ini_settings.use_registry ? registry_read_dword("resolution", 0)
                                                      : ini_int("settings", "resolution", 0);
  return ini_settings.resolution;
}

// Flags are only set, so nosound=0 in the file does not cancel a "-nosound" given on the command
// line. The same holds for the window switch. Most numbers are taken as they stand; the mixer
// channel count is the one that is clamped.
void load_ini_settings() {
  if (ini_path.empty()) form_ini_path();
  const IniReading ini;
  IniSettings& s = ini_settings;
  s.view_x1 = ini_int("screen", "vx1", 8);
  s.view_y1 = ini_int("screen", "vy1", 8);
  s.view_x2 = ini_int("screen", "vx2", 468);
  s.view_y2 = ini_int("screen", "vy2", 351);
  // Here an out-of-range value goes to the nearest end: 20 gives 16 and -3 gives 0.
  s.mixer_channels = std::clamp(ini_int("settings", "mixerchannels", 16), 0, 16);
  if (ini_int("settings", "nointro", 0)) app_flags |= APP_NO_INTRO;
  if (ini_int("settings", "nosound", 0)) app_flags |= APP_NO_SOUND;
  if (ini_int("debug", "nomonster", 0)) dev_options |= DEV_NO_MONSTERS;
  s.use_registry = ini_int("settings", "registry", 1);
  // The registry and ini forms share the name "startinwindow", but the ini one sits in the debug
  // section.
  int32_t in_window = s.use_registry ? registry_read_dword("startinwindow", 0)
                                     : ini_int("debug", "startinwindow", 0);
  if (in_window) dev_options |= DEV_START_IN_WINDOW;
  if (ini_int("debug", "nodamage", 0)) dev_options |= DEV_NO_DAMAGE;
  if (ini_int("debug", "nodecoration", 0)) dev_options |= DEV_NO_DECORATIONS;
  s.walk_speed = ini_int("debug", "walkspeed", 384);
  ini_text("file", "startmap", "out01.odm", s.start_map, sizeof s.start_map);
  cut_at_blank(s.start_map);
  char number[32];
  // Fractions are read as text and converted, since ini_int gives whole numbers only. Text that
  // does not start with a number converts to 0, not to the default 1.0.
  ini_text("debug", "recmod1", "1.0", number, sizeof number);
  s.party_recovery_factor = static_cast<float>(std::strtod(number, nullptr));
  // Derived once here so that both factors stay in step: 1.0 gives about 1.667, and 1.5 gives 2.5.
  s.party_recovery_factor_53 = s.party_recovery_factor * 5.0f / 3.0f;
  ini_text("debug", "recmod2", "1.0", number, sizeof number);
  s.actor_recovery_factor = static_cast<float>(std::strtod(number, nullptr));
  s.no_sky = ini_int("outdoor", "nosky", 0);
  s.no_decorations = ini_int("render", "nodecorations", 0);
  s.grid_band1 = ini_int("outdoor", "gridband1", 10);
  s.grid_band2 = ini_int("outdoor", "gridband2", 15);
  s.grid_band3 = ini_int("outdoor", "gridband3", 25);
  s.dist_mist = ini_int("shading", "dist_mist", 8192);
  ini_text("textures", "sky", "plansky1", s.sky, sizeof s.sky);
  cut_at_blank(s.sky);
  s.terrain_subdiv_size = ini_int("texmapping", "terrain_subdivsize", 16);
  s.terrain_subdiv_pow2 = ini_int("texmapping", "terrain_subdivpow2", 4);
  s.eye_level = ini_int("party", "eyelevel", 160);
  s.party_height = ini_int("party", "height", 192);
}

// Levels and positions are checked against their ranges, because a stored value can be any 32-bit
// number; the on/off options are kept as stored. A value replaced by its range check is corrected
// in memory only, not in the registry.
void read_user_options() {
  UserOptions& o = user_options;
  o.sound_level = in_range_or(registry_read_dword("soundflag", 9), 0, 9, 9);
  o.music_level = in_range_or(registry_read_dword("musicflag", 9), 0, 9, 9);
  o.voice_level = in_range_or(registry_read_dword("CharVoices", 9), 0, 9, 9);
  o.walk_sound = registry_read_dword("WalkSound", 1);
  o.show_damage = registry_read_dword("ShowDamage", 1);
  // The two fallbacks differ: a missing value gives mode 1, but a stored value outside 0 to 2
  // gives mode 0.
  o.graphics_mode = in_range_or(registry_read_dword("graphicsmode", 1), 0, 2, 0);
  o.tinting = registry_read_dword("Tinting", 1);
  o.gamma_position = in_range_or(registry_read_dword("GammaPos", 4), 0, 9, 4);
  o.blood_splats = registry_read_dword("Bloodsplats", 1);
  o.turn_delta = registry_read_dword("TurnDelta", 0);
  o.accel_2d_off = registry_read_dword("2dacceloff", 0);
  // The last of start-up's option reads: the defaults found missing so far go to the store's
  // file in one write.
  registry_write_defaults();
}

void registry_write_defaults() { plat::registry_flush(); }

// Only setting 0 looks at the processor speed: 198 gives 128 and 199 gives 64. A stored number
// other than 0 to 3 is itself used as the speed, so 32 stays 32 and negative values pass through
// too.
int32_t turn_speed_from_setting(int32_t turn_delta, uint32_t mhz) {
  switch (turn_delta) {
    case 0: return mhz < 199 ? 128 : 64;
    case 1: return 128;
    case 2: return 64;
    case 3: return 0;
    default: return turn_delta;
  }
}
