// Shared set-up for the sound system's tests: the recording sound backend on a virtual clock, the
// demo sound archive and list written by datagen, a fresh sound system, and a scene whose listener,
// sources and decorations a test places by hand.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/movies.h"
#include "datagen/sounds.h"
#include "engine/engine_fixture.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundList.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Timer.h"
#include "plat/clock.h"
#include "plat/registry.h"
#include "plat/sound.h"

namespace sound_test {

// A scene of hand-placed things. The listener faces east (+x) from the origin unless moved.
class FakeScene : public SoundScene {
 public:
  SoundListener who{0, 0, 0, 160, 0};
  std::map<int32_t, SoundPoint> positions;  // by source object id
  struct Ambient {
    int32_t sound_id;
    uint32_t flags;
  };
  std::map<int32_t, Ambient> ambient;       // by decoration index
  std::map<int32_t, int32_t> countdowns;
  bool screen = false;
  int32_t clock_hour = 12;
  bool listed = false;
  int32_t cd_track = 0, room = 26;

  SoundListener listener() const override { return who; }
  bool source_position(int32_t source, SoundPoint* point) const override {
    auto it = positions.find(source);
    if (it == positions.end()) return false;
    *point = it->second;
    return true;
  }
  void listener_frame(const SoundPoint& p, float* left, float* ahead) const override {
    const double dx = p.x - who.x, dy = p.y - who.y;
    const double yaw = who.yaw * 2.0 * M_PI / 2048.0;
    *ahead = static_cast<float>(dx * std::cos(yaw) + dy * std::sin(yaw));
    *left = static_cast<float>(-dx * std::sin(yaw) + dy * std::cos(yaw));
  }
  bool decoration_sound(int32_t decoration, int32_t* sound_id, uint32_t* flags) const override {
    auto it = ambient.find(decoration);
    if (it == ambient.end()) return false;
    *sound_id = it->second.sound_id;
    *flags = it->second.flags;
    return true;
  }
  int32_t decoration_countdown(int32_t decoration) const override {
    auto it = countdowns.find(decoration);
    return it == countdowns.end() ? 0 : it->second;
  }
  void set_decoration_countdown(int32_t decoration, int32_t value) override { countdowns[decoration] = value; }
  bool screen_open() const override { return screen; }
  int32_t hour() const override { return clock_hour; }
  bool map_music(int32_t* track, int32_t* r) const override {
    *track = cd_track;
    *r = room;
    return listed;
  }
};

// A fresh sound system, list and decorations (after a shutdown).
inline void reset_sound_system() {
  sound_system.shutdown();
  std::destroy_at(&sound_system);
  std::construct_at(&sound_system);
  sound_list.free();
  sound_decorations = SoundDecorations{};
  sound_scene = nullptr;
  sound_trace = {};
  voice_length_ms = 0;
}

// The demo archive as "Sounds\Audio.snd" in the current folder, and the demo list.
inline void write_demo_sounds() {
  datagen::write_file("Sounds/Audio.snd", datagen::make_demo_sound_archive());
  // The start-up opens the movie archives too: empty ones, so that no box tells of them missing.
  datagen::write_file("anims/velcor7.vid", datagen::make_movie_archive({}));
  datagen::write_file("anims/tarnis7.vid", datagen::make_movie_archive({}));
  const datagen::Bytes image = datagen::make_dsounds_bin(datagen::demo_sound_list());
  ASSERT_TRUE(sound_list.from_file(image.data(), image.size()));
}

class SoundTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    plat::registry_use_memory();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    previous_clock_ = plat::set_clock(&clock);
    plat::sound_use_backend(plat::SoundBackend::record);
    plat::sound_record_script({});
    plat::sound_record_clear_log();
    reset_sound_system();
    user_options = UserOptions{};
    game_timer.frame_delta = 0;
    write_demo_sounds();
  }
  void TearDown() override {
    reset_sound_system();
    plat::sound_record_script({});
    plat::sound_use_backend(plat::SoundBackend::automatic);
    plat::set_clock(previous_clock_);
    game_timer.frame_delta = 0;
    ShellTest::TearDown();
  }

  // Starts the sound system on the recording backend with this script and the scene.
  void start(const plat::SoundRecordScript& script = {}) {
    plat::sound_record_script(script);
    sound_scene = &scene;
    sound_system.startup(nullptr);
  }

  // Runs the sound update's work now (its quarter-second countdown due).
  void update() {
    sound_system.update_countdown = std::min(sound_system.update_countdown, 32);
    frame(32);
  }
  // One frame of `ticks` game-timer ticks.
  void frame(int32_t ticks) {
    game_timer.frame_delta = ticks;
    sound_system.update();
    game_timer.frame_delta = 0;
  }

  // The "start" lines of the recording log since the last clear.
  static std::vector<std::string> starts() {
    std::vector<std::string> out;
    for (const std::string& line : plat::sound_record_log())
      if (line.rfind("start ", 0) == 0) out.push_back(line);
    return out;
  }

  plat::VirtualClock clock{5000};
  FakeScene scene;

 private:
  plat::Clock* previous_clock_ = nullptr;
};

// Object ids.
constexpr int32_t actor(int32_t i) { return i * 8 + 3; }
constexpr int32_t world_object(int32_t i) { return i * 8 + 2; }
constexpr int32_t decoration(int32_t i) { return i * 8 + 5; }
constexpr int32_t party_member(int32_t i) { return i * 8 + 4; }
constexpr int32_t door(int32_t i) { return i * 8 + 1; }

}  // namespace sound_test
