// The sound system `sound_system` (`CSoundSystem`): the output driver and its 2D samples, the 3D
// provider with its samples and rooms, the CD music and the volumes; playing every sound effect of
// the game (play_sound), keeping positional sounds up to date and playing the level's ambient
// decoration sounds (update); the sound archive (SoundList.h) it opens at start-up.
//
// Owned by the shell: static construction builds it, start-up starts it once (unless "-nosound"),
// shutdown ends it. Every game component plays its sounds through play_sound; the game loop calls
// update once per frame; the level loaders, the options screen, the credits and the window
// procedure call the music and volume operations. Every operation does nothing until started.
//
// What the sound system needs of the world above it, it asks of `sound_scene` (SoundScene below),
// which the shell provides: where the party is and faces, where a source object is, the listener
// frame, the ambient sounds of decorations, whether a screen is open, the hour, and the current
// map's music and room. Without a scene every source sits at the listener.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/sound/SoundList.h"
#include "plat/sound.h"
#include "plat/types.h"

struct SoundPoint {
  int32_t x = 0, y = 0, z = 0;
};

// The party as the listener: its feet and its eye level above them, its facing (0-2047).
struct SoundListener {
  int32_t x = 0, y = 0, z = 0;
  int32_t eye_level = 0;
  int32_t yaw = 0;
};

class SoundScene {
 public:
  virtual ~SoundScene() = default;
  virtual SoundListener listener() const = 0;
  // Where a source object is: a door (kind 1; only on an indoor level while its record is in
  // use), a world object (2), an actor (3) or a decoration (5). False when it has no position.
  virtual bool source_position(int32_t source, SoundPoint* point) const = 0;
  // A world point in the listener frame: world units to the listener's left and ahead of it.
  virtual void listener_frame(const SoundPoint& point, float* left, float* ahead) const = 0;
  // The ambient sound of a decoration (its kind's sound id and flags); false when it has none.
  virtual bool decoration_sound(int32_t decoration, int32_t* sound_id, uint32_t* flags) const = 0;
  // The 16-bit dawn and dusk countdown of a decoration's record.
  virtual int32_t decoration_countdown(int32_t decoration) const = 0;
  virtual void set_decoration_countdown(int32_t decoration, int32_t value) = 0;
  // A user-interface screen is open.
  virtual bool screen_open() const = 0;
  // The party clock's hour, 0-23.
  virtual int32_t hour() const = 0;
  // The current map's row of the map table: its CD track and its room (26 or more: none). False
  // when the map is not listed.
  virtual bool map_music(int32_t* cd_track, int32_t* room) const = 0;
};
extern SoundScene* sound_scene;

// Decoration description flags the ambient sounds read.
constexpr uint32_t DECORATION_LOOP_SLOW = 0x40;
constexpr uint32_t DECORATION_DAWN = 0x100;
constexpr uint32_t DECORATION_DUSK = 0x200;

// The level's decorations with an ambient sound: at most 9 decoration indices, collected by the
// level loaders (the count is cleared at the start of every indoor level load).
struct SoundDecorations {
  static constexpr int kMax = 9;
  int32_t count = 0;
  int32_t index[kMax] = {};
  // Appends a decoration; false when the list is full.
  bool add(int32_t decoration);
};
extern SoundDecorations sound_decorations;

// Tests: called by play_sound ("play", the sound id), stop_source ("stop source", the source),
// stop_all ("stop sounds", the first kept slot), update ("update sound", 0) and the sound list's
// load_sound ("load", the sound id) before anything else, started or not.
extern std::function<void(const char* operation, int32_t value)> sound_trace;

// The length of the last party member's sound, in milliseconds (the speaking animation reads it).
extern int32_t voice_length_ms;

// A volume step 0-9 as its factor 0.0, 0.11, ..., 0.99 times `scale`, truncated.
int32_t volume_for_step(int32_t step, int32_t scale);

// One 2D or 3D slot.
struct SoundSample {
  plat::HSAMPLE sample = nullptr;
  plat::H3DSAMPLE sample_3d = nullptr;
  int32_t source = 0;    // object id, 0 none
  int32_t index = 0;     // the sound's list index, 0 none
  int32_t sound_id = 0;
};

class CSoundSystem {
 public:
  static constexpr int kMax2D = 16;
  static constexpr int kMax3D = 32;
  static constexpr int kMaxDescriptions = 16;
  static constexpr int32_t kHearingDistance = 8192;

  CSoundSystem();
  CSoundSystem(const CSoundSystem&) = delete;
  CSoundSystem& operator=(const CSoundSystem&) = delete;

  void startup(plat::HWND window);
  void shutdown();
  void set_master_volume(int32_t volume);
  void set_cd_volume(int32_t volume);
  void play_cd_track(int32_t track);
  void play_map_cd_track();
  void apply_map_eax_environment();
  void clear_eax_effect();
  // The CD player without a track change: stop, pause and resume (the window procedure and the
  // movies), and whether a CD handle exists.
  void stop_cd();
  void pause_cd();
  void resume_cd();
  bool cd_present() const { return cd != nullptr; }

  void play_sound(int32_t sound_id, int32_t source, int32_t loops, int32_t x, int32_t y, int32_t data_slot,
                  int32_t volume, int32_t rate);
  void update();
  void stop_source(int32_t source);
  // Ends every sample outside slots keep_first..keep_last (all of them with -1) that does not
  // play a "system" sound.
  void stop_all(int32_t keep_first = -1, int32_t keep_last = -1);

  // The 2D and 3D slot ranges of a source (inclusive; the 3D one for `count` samples).
  static void range_2d(int32_t source, int32_t* first, int32_t* last);
  static void range_3d(int32_t source, int32_t count, int32_t* first, int32_t* last);
  // The 2D distance volume and pan of a world point for the listener.
  static int32_t distance_volume(const SoundListener& listener, const SoundPoint& point);
  static int32_t pan_towards(const SoundListener& listener, const SoundPoint& point);

  int32_t eax_available = 0;
  int32_t sound_3d = 0;
  int32_t volume_3d = 127;
  plat::HPROVIDER provider = 0;
  int32_t count_3d = 0;
  SoundSample samples_3d[kMax3D];
  int32_t saved_cd_volume = 0;
  char provider_name[128] = {};
  int32_t started = 0;
  plat::HWND window = nullptr;
  plat::HREDBOOK cd = nullptr;
  plat::HDIGDRIVER driver = nullptr;
  CSoundArchive archive;
  int32_t master_volume = 127;
  int32_t update_countdown = 256;
  uint32_t cd_track_start = 0, cd_track_end = 0;
  SoundSample samples_2d[kMax2D];
  int32_t count_2d = kMax2D;
  struct DriverDescription {
    char text[128];
    int32_t rate;
    int32_t format;
  };
  DriverDescription descriptions[kMaxDescriptions] = {};
  int32_t description_count = 0;
  char cd_folder[260] = {};  // "CDFolder"
  // The outside driver's splash values saved at start-up (and whether each was there).
  uint32_t a3d_splash_audio = 0, a3d_splash_screen = 0;
  bool a3d_splash_audio_saved = false, a3d_splash_screen_saved = false;

 private:
  plat::HDIGDRIVER open_digital_driver();
  void suppress_a3d_splash(bool start);
  void init_3d_samples();
  void play_3d(int index, int32_t sound_id, int32_t source, int32_t loops, int32_t x, int32_t y);
  void play_2d(int index, int32_t sound_id, int32_t source, int32_t loops, int32_t x, int32_t y, int32_t data_slot,
               int32_t volume, int32_t rate);
  void release_2d(int slot);
  void release_3d(int slot);
  // Where a source is for the 2D and 3D paths (the party's eye for sources without a position).
  SoundPoint source_point(int32_t source, const SoundListener& listener) const;
  // The library position of a world point.
  void library_position(const SoundPoint& point, float* x, float* z) const;
  void place_3d(int slot, float x, float z);
};

extern CSoundSystem sound_system;
