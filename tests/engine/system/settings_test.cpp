/*
 * Checks how start-up settings are gathered from three sources: the registry store, teq.ini and
 * the command line. Tests fill a source, call one of the readers, then look at the globals it sets
 * (ini_settings, user_options, app_flags, dev_options) or at what the store now holds. A DWORD
 * read is not passive: a missing value is stored with its default, so the order of looking and
 * reading matters. Stored defaults reach a file-backed store later than explicit writes do, and
 * the write counter is used to pin that down. Since the results are globals, the fixture and the
 * table loops reset them between runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "engine/engine_fixture.h"
#include "engine/system/Settings.h"
#include "plat/ini.h"
#include "plat/registry.h"

namespace {

// Gives each test an empty in-memory store and cleared settings. Tests that need a file-backed
// store switch to one themselves, under dir_.
class SettingsTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Selecting the memory store also empties it, which is why the table tests call this again for
    // each row.
    plat::registry_use_memory();
    form_ini_path();
    ini_settings = {};
    user_options = {};
    use_definition_texts = false;
    skip_logo_movies = false;
  }
  void TearDown() override {
    // Leaving a file-backed store writes out its pending defaults, so this comes before the base
    // class tears down.
    plat::registry_use_memory();
    ini_path.clear();
    use_definition_texts = false;
    skip_logo_movies = false;
    ShellTest::TearDown();
  }
  // The path is relative to the current directory. Opening truncates the old text, and the
  // temporary stream closes at the end of the statement, so the file is complete when a reader
  // opens it.
  static void write_ini(const std::string& text) { std::ofstream("teq.ini") << text; }

  // The stored DWORD under the program key, or nothing when it is missing or not a DWORD.
  static std::optional<int32_t> stored(const char* name) {
    // Goes to the registry calls directly, because registry_read_dword would create the very value
    // whose absence is being tested.
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Quillmark\\Corvanth VII\\1.0", 0,
                           plat::KEY_READ, &key) != plat::ERROR_SUCCESS)
      return std::nullopt;
    uint32_t value = 0;
    // size goes in as the room in value and comes back as the stored length, so a value of another
    // length is rejected below.
    plat::DWORD type = 0, size = 4;
    auto rc = plat::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<plat::BYTE*>(&value), &size);
    plat::RegCloseKey(key);
    if (rc != plat::ERROR_SUCCESS || type != plat::REG_DWORD || size != 4) return std::nullopt;
    return static_cast<int32_t>(value);
  }
};

TEST_F(SettingsTest, FreshStoreGetsEveryDefault) {
  for (const RegistryDword& value : registry_dword_defaults()) {
    // This look has to come before the read on the next line, which stores the default.
    EXPECT_EQ(stored(value.name), std::nullopt) << value.name;
    EXPECT_EQ(registry_read_dword(value.name, value.def), value.def) << value.name;
    EXPECT_EQ(stored(value.name), value.def) << value.name;
  }
}

TEST_F(SettingsTest, StartUpReadsWriteTheirDefaults) {
  // The three readers run in start-up order. With no ini file written, resolution and
  // startinwindow come from the store as well, so their defaults are stored too.
  read_resolution_setting();
  load_ini_settings();
  read_user_options();
  const RegistryDword expected[] = {
      {"resolution", 0}, {"startinwindow", 0}, {"soundflag", 9},  {"musicflag", 9},
      {"CharVoices", 9}, {"WalkSound", 1},     {"ShowDamage", 1}, {"graphicsmode", 1},
      {"Tinting", 1},    {"GammaPos", 4},      {"Bloodsplats", 1}, {"TurnDelta", 0},
      {"2dacceloff", 0}};
  for (const RegistryDword& value : expected) EXPECT_EQ(stored(value.name), value.def) << value.name;
  EXPECT_EQ(user_options.sound_level, 9);
  EXPECT_EQ(user_options.graphics_mode, 1);
  EXPECT_EQ(user_options.gamma_position, 4);
}

// A start-up on a fresh store writes its file once, with every default it read, not once per
// value (each write is a whole-store rewrite with an fsync).
TEST_F(SettingsTest, StartUpWritesTheStoreOnce) {
  const std::string path = (dir_ / "registry.txt").string();
  plat::registry_use_file(path);
  // The counter runs on across tests, so only differences from this starting point mean anything.
  const uint64_t before = plat::registry_file_writes();
  read_resolution_setting();
  load_ini_settings();
  EXPECT_EQ(plat::registry_file_writes(), before);  // stored, not yet written
  // The value is already visible through the registry calls although the file has not been
  // written.
  EXPECT_EQ(stored("resolution"), 0);
  read_user_options();
  // The last of the three start-up readers is the one that writes out what all of them left
  // pending.
  EXPECT_EQ(plat::registry_file_writes(), before + 1);
  const std::string text = engine_test::read_file(path);
  for (const char* name : {"resolution", "startinwindow", "soundflag", "GammaPos", "2dacceloff"})
    EXPECT_NE(text.find(std::string("\t") + name + "\tdword\t"), std::string::npos) << name;
  // A second start-up finds every value: nothing to write.
  plat::registry_use_file(path);
  read_resolution_setting();
  load_ini_settings();
  read_user_options();
  EXPECT_EQ(plat::registry_file_writes(), before + 1);
  // A default read later waits for the next write, or for the store to be switched.
  EXPECT_EQ(registry_read_dword("valAlwaysRun", 0), 0);
  EXPECT_EQ(plat::registry_file_writes(), before + 1);
  registry_write_dword("soundflag", 5);
  // An explicit write goes to the file at once and takes the pending valAlwaysRun default along,
  // so two changes cost one write.
  EXPECT_EQ(plat::registry_file_writes(), before + 2);
  EXPECT_NE(engine_test::read_file(path).find("\tvalAlwaysRun\tdword\t0\n"), std::string::npos);
  EXPECT_EQ(registry_read_dword("FlipOnExit", 0), 0);
  // Switching stores is the other trigger: FlipOnExit was only pending until here.
  plat::registry_use_memory();
  EXPECT_NE(engine_test::read_file(path).find("\tFlipOnExit\tdword\t0\n"), std::string::npos);
}

// teq.ini is parsed once by each reading, not once per key.
TEST_F(SettingsTest, IniIsReadOncePerReading) {
  // registry=0 makes the resolution come from this file, so the first reader needs two keys from
  // it and must still parse it only once.
  write_ini("[party]\nheight=170\n[settings]\nregistry=0\nresolution=1\n");
  uint64_t before = plat::profile_files_read();
  EXPECT_EQ(read_resolution_setting(), 1);
  EXPECT_EQ(plat::profile_files_read(), before + 1);
  before = plat::profile_files_read();
  load_ini_settings();
  EXPECT_EQ(plat::profile_files_read(), before + 1);
  EXPECT_EQ(ini_settings.party_height, 170);
}

// Out-of-range values are replaced, not wrapped, and the replacement differs by option. Sound
// levels above 9 or below 0 become 9, so -1 means full volume and not silence. A bad graphics mode
// becomes 0 although a missing one defaults to 1, and a bad gamma position returns to its default
// of 4. TurnDelta 7 passes through unchanged.
TEST_F(SettingsTest, UserOptionRanges) {
  struct Case {
    const char* name;
    int32_t stored;
    int32_t UserOptions::*field;
    int32_t expected;
  };
  const Case cases[] = {
      {"soundflag", 12, &UserOptions::sound_level, 9},   {"soundflag", 0, &UserOptions::sound_level, 0},
      {"musicflag", -1, &UserOptions::music_level, 9},   {"CharVoices", 10, &UserOptions::voice_level, 9},
      {"CharVoices", 3, &UserOptions::voice_level, 3},   {"graphicsmode", -1, &UserOptions::graphics_mode, 0},
      {"graphicsmode", 3, &UserOptions::graphics_mode, 0}, {"graphicsmode", 2, &UserOptions::graphics_mode, 2},
      {"GammaPos", 10, &UserOptions::gamma_position, 4}, {"GammaPos", -1, &UserOptions::gamma_position, 4},
      {"GammaPos", 9, &UserOptions::gamma_position, 9},  {"TurnDelta", 7, &UserOptions::turn_delta, 7},
      {"WalkSound", 0, &UserOptions::walk_sound, 0},
  };
  for (const Case& c : cases) {
    // Empties the store, so that only this row's value is set and the other options take their
    // defaults.
    plat::registry_use_memory();
    registry_write_dword(c.name, c.stored);
    read_user_options();
    EXPECT_EQ(user_options.*c.field, c.expected) << c.name << " " << c.stored;
  }
}

// Setting 0 chooses by processor speed: up to 198 MHz gives 128, from 199 MHz gives 64, and an
// unknown speed of 0 counts as slow. Settings 1, 2 and 3 give 128, 64 and 0 whatever the speed,
// and other values such as 7 are used as the speed itself.
TEST_F(SettingsTest, TurnSpeed) {
  struct Case {
    int32_t turn_delta;
    uint32_t mhz;
    int32_t speed;
  };
  for (Case c : {Case{0, 166, 128}, Case{0, 198, 128}, Case{0, 199, 64}, Case{0, 200, 64}, Case{0, 0, 128},
                 Case{1, 500, 128}, Case{2, 100, 64}, Case{3, 100, 0}, Case{7, 100, 7}})
    EXPECT_EQ(turn_speed_from_setting(c.turn_delta, c.mhz), c.speed) << c.turn_delta << " " << c.mhz;
}

TEST_F(SettingsTest, StringValues) {
  char buffer[32];
  registry_read_string("KEY_FORWARD", buffer, sizeof buffer, "DEFAULT");
  EXPECT_STREQ(buffer, "DEFAULT");
  registry_read_string("KEY_FORWARD", buffer, sizeof buffer, "DEFAULT");
  EXPECT_STREQ(buffer, "DEFAULT");  // a string read writes nothing
  registry_write_string("3DSoundProvider", "Miles Fast 2D Positional Audio");
  char provider[128];
  registry_read_string("3DSoundProvider", provider, sizeof provider, "NONE");
  EXPECT_STREQ(provider, "Miles Fast 2D Positional Audio");
  // The stored text has 30 characters and cannot fit in 8 bytes. It is not cut; the default is
  // used in its place.
  char small[8];
  registry_read_string("3DSoundProvider", small, sizeof small, "NONE");  // too long: the default
  EXPECT_STREQ(small, "NONE");
  // A default that is too long is cut to fit: 7 characters and the terminator.
  registry_read_string("missing", small, sizeof small, "much too long");
  EXPECT_STREQ(small, "much to");
}

TEST_F(SettingsTest, UnusableStoreGivesDefaultsAndIgnoresWrites) {
  plat::registry_use_file(dir_.string());  // a folder cannot be read as a store
  registry_write_dword("soundflag", 3);
  // The 3 written above was dropped, so the read falls back to its own default and nothing crashes
  // on the way.
  EXPECT_EQ(registry_read_dword("soundflag", 9), 9);
  char buffer[16];
  registry_read_string("KEY_FORWARD", buffer, sizeof buffer, "DEFAULT");
  EXPECT_STREQ(buffer, "DEFAULT");
  plat::registry_use_memory();
}

TEST_F(SettingsTest, StoreSurvivesAReload) {
  std::string path = (dir_ / "registry.txt").string();
  plat::registry_use_file(path);
  EXPECT_EQ(registry_read_dword("GammaPos", 4), 4);
  registry_write_dword("soundflag", 3);
  registry_write_string("KEY_FORWARD", "UP");
  // Selecting the same path again reads the file back, so the checks below see what was really
  // saved.
  plat::registry_use_file(path);
  EXPECT_EQ(registry_read_dword("soundflag", 9), 3);
  // The default passed here differs from the first read's on purpose: getting 4 shows that the
  // earlier default was saved with the file.
  EXPECT_EQ(registry_read_dword("GammaPos", 0), 4);
  char buffer[32];
  registry_read_string("KEY_FORWARD", buffer, sizeof buffer, "DEFAULT");
  EXPECT_STREQ(buffer, "UP");
  plat::registry_use_memory();
}

// With no ini file, the loader must fill in usable values by itself, since SetUp has zeroed the
// structure.
TEST_F(SettingsTest, IniDefaults) {
  load_ini_settings();
  EXPECT_EQ(ini_settings.view_x1, 8);
  EXPECT_EQ(ini_settings.view_y2, 351);
  EXPECT_EQ(ini_settings.mixer_channels, 16);
  EXPECT_EQ(ini_settings.walk_speed, 384);
  EXPECT_STREQ(ini_settings.start_map, "out01.odm");
  EXPECT_STREQ(ini_settings.sky, "plansky1");
  EXPECT_FLOAT_EQ(ini_settings.party_recovery_factor, 1.0f);
  // This field is the party factor times 5/3, so the default 1.0 gives 1.6667 and recmod1=1.5
  // gives 2.5.
  EXPECT_FLOAT_EQ(ini_settings.party_recovery_factor_53, 5.0f / 3.0f);
  EXPECT_FLOAT_EQ(ini_settings.actor_recovery_factor, 1.0f);
  EXPECT_EQ(ini_settings.grid_band3, 25);
  EXPECT_EQ(ini_settings.dist_mist, 8192);
  EXPECT_EQ(ini_settings.terrain_subdiv_pow2, 4);
  EXPECT_EQ(ini_settings.eye_level, 160);
  EXPECT_EQ(ini_settings.party_height, 192);
  EXPECT_EQ(app_flags, 0u);
  EXPECT_EQ(dev_options, 0u);
}

TEST_F(SettingsTest, IniValues) {
  struct Case {
    const char* ini;
    // A callback lets each row check fields of different types, and several of them where one
    // section fills more than one.
    std::function<void()> check;
  };
  // The rows cover the parsing rules too. Mixer channels are clamped to 0..16, names match
  // whatever their case, spaces around the equals sign are dropped, and startmap and sky end at
  // the first space. A long start map keeps 31 characters. A switch counts as set for any nonzero
  // number, as nodamage=2 shows.
  const Case cases[] = {
      {"[settings]\nmixerchannels=40\n", [] { EXPECT_EQ(ini_settings.mixer_channels, 16); }},
      {"[settings]\nmixerchannels=-3\n", [] { EXPECT_EQ(ini_settings.mixer_channels, 0); }},
      {"[settings]\nmixerchannels=5\n", [] { EXPECT_EQ(ini_settings.mixer_channels, 5); }},
      {"[file]\nstartmap=out02.odm rest of it\n", [] { EXPECT_STREQ(ini_settings.start_map, "out02.odm"); }},
      {"[FILE]\nStartMap = d05.blv\n", [] { EXPECT_STREQ(ini_settings.start_map, "d05.blv"); }},
      {"[file]\nstartmap=abcdefghijklmnopqrstuvwxyz0123456789\n",
       [] { EXPECT_STREQ(ini_settings.start_map, "abcdefghijklmnopqrstuvwxyz01234"); }},
      {"[textures]\nsky=sky04 cloudy\n", [] { EXPECT_STREQ(ini_settings.sky, "sky04"); }},
      {"[debug]\nrecmod1=1.5\nrecmod2=0.5\n",
       [] {
         EXPECT_FLOAT_EQ(ini_settings.party_recovery_factor, 1.5f);
         EXPECT_FLOAT_EQ(ini_settings.party_recovery_factor_53, 2.5f);
         EXPECT_FLOAT_EQ(ini_settings.actor_recovery_factor, 0.5f);
       }},
      {"[screen]\nvx1=0\nvy1=1\nvx2=639\nvy2=479\n",
       [] {
         EXPECT_EQ(ini_settings.view_x1, 0);
         EXPECT_EQ(ini_settings.view_y1, 1);
         EXPECT_EQ(ini_settings.view_x2, 639);
         EXPECT_EQ(ini_settings.view_y2, 479);
       }},
      {"[settings]\nnointro=1\nnosound=1\n", [] { EXPECT_EQ(app_flags, APP_NO_INTRO | APP_NO_SOUND); }},
      {"[debug]\nnomonster=1\nnodamage=2\nnodecoration=1\n",
       [] { EXPECT_EQ(dev_options, DEV_NO_MONSTERS | DEV_NO_DAMAGE | DEV_NO_DECORATIONS); }},
      {"[outdoor]\nnosky=1\ngridband1=4\n[render]\nnodecorations=1\n[shading]\ndist_mist=4096\n"
       "[texmapping]\nterrain_subdivsize=8\nterrain_subdivpow2=3\n[party]\neyelevel=100\nheight=150\n"
       "[debug]\nwalkspeed=500\n",
       [] {
         EXPECT_EQ(ini_settings.no_sky, 1);
         EXPECT_EQ(ini_settings.grid_band1, 4);
         EXPECT_EQ(ini_settings.no_decorations, 1);
         EXPECT_EQ(ini_settings.dist_mist, 4096);
         EXPECT_EQ(ini_settings.terrain_subdiv_size, 8);
         EXPECT_EQ(ini_settings.terrain_subdiv_pow2, 3);
         EXPECT_EQ(ini_settings.eye_level, 100);
         EXPECT_EQ(ini_settings.party_height, 150);
         EXPECT_EQ(ini_settings.walk_speed, 500);
       }},
  };
  for (const Case& c : cases) {
    // The checks run inside lambdas, so without this trace a failure would not say which row it
    // came from.
    SCOPED_TRACE(c.ini);
    write_ini(c.ini);
    ini_settings = {};
    // Flags left by the row before would otherwise blur the exact comparisons.
    app_flags = dev_options = 0;
    load_ini_settings();
    c.check();
  }
}

// The ini value counts only when the file says registry=0; without that line the store decides. In
// every row the two sources disagree, so the result shows which one was used.
TEST_F(SettingsTest, StartInWindowSource) {
  struct Case {
    const char* ini;
    int32_t registry_value;
    bool in_window;
  };
  for (Case c : {Case{"[settings]\nregistry=0\n[debug]\nstartinwindow=0\n", 1, false},
                 Case{"[settings]\nregistry=0\n[debug]\nstartinwindow=1\n", 0, true},
                 Case{"[debug]\nstartinwindow=1\n", 0, false}, Case{"[debug]\nstartinwindow=0\n", 1, true}}) {
    SCOPED_TRACE(c.ini);
    plat::registry_use_memory();
    registry_write_dword("startinwindow", c.registry_value);
    write_ini(c.ini);
    dev_options = 0;
    load_ini_settings();
    EXPECT_EQ((dev_options & DEV_START_IN_WINDOW) != 0, c.in_window);
  }
}

TEST_F(SettingsTest, ResolutionSource) {
  registry_write_dword("resolution", 1);
  write_ini("[settings]\nregistry=0\nresolution=0\n");
  EXPECT_EQ(read_resolution_setting(), 0);
  // With registry=1 the stored 1 wins over the file's 0.
  write_ini("[settings]\nregistry=1\nresolution=0\n");
  EXPECT_EQ(read_resolution_setting(), 1);
  plat::registry_use_memory();
  write_ini("[settings]\nregistry=0\nresolution=1\n");
  EXPECT_EQ(read_resolution_setting(), 1);
  // When the ini file is the source, the store is not consulted, so no default is left behind in
  // it.
  EXPECT_EQ(stored("resolution"), std::nullopt);
}

// The outdoor settings are the start-up's next step (world/OutdoorSettings.h): reading the file
// leaves the outdoor renderer's values and the view flags as they were.
TEST_F(SettingsTest, ReadingTheIniLeavesTheOutdoorSettingsToTheStartUp) {
  // 77 differs from the 12 in the file, so a loader that copied the value across would be noticed.
  outdoor_render_settings.grid_band1 = 77;
  view_flags = 0;
  write_ini("[party]\nheight=170\n[outdoor]\ngridband1=12\n");
  load_ini_settings();
  EXPECT_EQ(ini_settings.party_height, 170);
  EXPECT_EQ(ini_settings.grid_band1, 12);
  EXPECT_EQ(outdoor_render_settings.grid_band1, 77);
  EXPECT_EQ(view_flags, 0u);
  // This global is not reset by the fixture's own code, so the 77 must not be left for later
  // tests.
  outdoor_render_settings = OutdoorRenderSettings{};
}

// Switches are found as plain substrings, with case respected. That is why -window-nosound sets
// both flags without a space, -usedefsfoo still counts as -usedefs, and -WINDOW does nothing.
// -noanim has two effects: the application flag and skipping the logo movies.
TEST_F(SettingsTest, CommandLineSwitches) {
  struct Case {
    const char* tail;
    bool usedefs;
    uint32_t dev;
    uint32_t app;
    bool skip;
  };
  for (Case c : {Case{"", false, 0, 0, false}, Case{"-usedefs", true, 0, 0, false},
                 Case{"-window", false, DEV_START_IN_WINDOW, 0, false},
                 Case{"-nosound", false, 0, APP_NO_SOUND, false},
                 Case{"-noanim", false, 0, APP_NO_ANIM, true},
                 Case{"x -window-nosound", false, DEV_START_IN_WINDOW, APP_NO_SOUND, false},
                 Case{"-WINDOW -NoAnim", false, 0, 0, false},
                 Case{"-usedefsfoo -noanimation", true, 0, APP_NO_ANIM, true}}) {
    SCOPED_TRACE(c.tail);
    use_definition_texts = skip_logo_movies = false;
    app_flags = dev_options = 0;
    read_command_line_switches(c.tail);
    EXPECT_EQ(use_definition_texts, c.usedefs);
    EXPECT_EQ(dev_options, c.dev);
    EXPECT_EQ(app_flags, c.app);
    EXPECT_EQ(skip_logo_movies, c.skip);
  }
  // A missing command line must be accepted; reaching the end without a crash is the whole check.
  read_command_line_switches(nullptr);
}

}  // namespace
