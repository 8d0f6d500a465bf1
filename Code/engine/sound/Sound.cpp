/*
 * Plays sound effects and CD music through the AIL library, using a fixed pool of 2D samples and,
 * if a 3D provider opens, a second pool of 3D samples. play_sound picks the pool, and the source
 * number picks the range of slots the sound may take there. update, meant to be called every
 * frame, frees finished slots, moves sounding ones with their sources and starts decoration
 * sounds. Positions, map music and the hour come from sound_scene, which may be null. startup must
 * run first, since playing, stopping and updating do nothing until it sets started.
 */
#include "engine/sound/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/system/FixedPoint.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "engine/video/VideoPlayer.h"
#include "plat/random.h"
#include "plat/registry.h"

CSoundSystem sound_system;
SoundScene* sound_scene = nullptr;
SoundDecorations sound_decorations;
int32_t voice_length_ms = 0;
// When set, it is told of play, stop and update calls before any early return, so it reports what
// was asked for, not what was heard.
std::function<void(const char* operation, int32_t value)> sound_trace;

namespace {

// Rooms 0 to 25 are passed on as EAX environments; 26 fails that range test and takes the branch
// that clears the effect.
constexpr int32_t kNoRoom = 26;
// library_position multiplies by this and divides by kHearingDistance, so a point at that distance
// lies 100 units away, which is the cutoff in kLibraryHearing. The two values belong together.
constexpr float kLibraryUnitsPer8192 = 100.0f;
constexpr float kLibraryHearing = 100.0f;  // 3D samples farther than this are ended
constexpr const char* kA3DKey = "SOFTWARE\\Aureal\\A3D";

bool disable_3d() { return registry_read_dword("Disable3DSound", 0) == 1; }

// Library distance of a position (the integer estimate on the rounded coordinates).
int32_t library_distance(float x, float z) {
  // The casts drop the fraction, so a coordinate of 100.9 counts as 100. Height is left out, as
  // place_3d also puts samples at height 0.
  return approx_distance(std::abs(static_cast<int32_t>(x)), 0, std::abs(static_cast<int32_t>(z)));
}

// The low three bits of a positive source are its kind and the rest its index. Decoration 12 has
// source 12 * 8 + 5 = 101, and 101 & 7 gives kind 5. Zero and negative sources have kind 0.
int32_t object_kind(int32_t source) { return source > 0 ? (source & 7) : 0; }

// What the source's kind makes of the listener without a scene.
SoundListener scene_listener() { return sound_scene ? sound_scene->listener() : SoundListener{}; }

}  // namespace

bool SoundDecorations::add(int32_t decoration) {
  if (count < 0 || count >= kMax) return false;
  index[count++] = decoration;
  return true;
}

int32_t volume_for_step(int32_t step, int32_t scale) {
  // The product stays below the scale even at the top step: step 9 with scale 128 gives 126.72,
  // cut to 126, and with scale 64 it gives 63. Step 0 is silence.
  step = std::clamp(step, 0, 9);
  return static_cast<int32_t>(static_cast<float>(step) * 0.11f * static_cast<float>(scale));
}

CSoundSystem::CSoundSystem() = default;

// ---- start-up ----

plat::HDIGDRIVER CSoundSystem::open_digital_driver() {
  uint32_t rate = 22050;
  int bits = 16;
  plat::AIL_set_preference(plat::DIG_USE_WAVEOUT, 0);
  plat::AIL_set_preference(plat::DIG_PREFERENCE_33, 1);
  description_count = 0;
  // Tries DirectSound at 22050 Hz and 16 bits, then waveOut at the same format. Once chosen,
  // waveOut stays chosen: 11025 Hz at 16 bits follows, then 22050 and 11025 Hz at 8 bits. Halving
  // 11025 gives 5512, which falls below the limit and either switches to 8 bits or ends the search
  // with null.
  for (;;) {
    if (rate < 11025) {
      if (bits == 8) return nullptr;
      bits = 8;
      rate = 22050;
    }
    plat::PCMWAVEFORMAT format;
    format.wFormatTag = 1;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = static_cast<uint16_t>(bits);
    format.nBlockAlign = static_cast<uint16_t>(bits / 8 * 2);
    format.nAvgBytesPerSec = format.nBlockAlign * rate;
    plat::HDIGDRIVER opened = nullptr;
    if (plat::AIL_waveOutOpen(&opened, nullptr, plat::WAVE_MAPPER, &format) == plat::AIL_NO_ERROR && opened) {
      // Eight characters shorter than the stored text, which leaves exactly enough room for the
      // "Device: " prefix.
      char text[sizeof descriptions[0].text - 8] = {};
      int32_t got_rate = 0, got_format = 0;
      plat::AIL_digital_configuration(opened, &got_rate, &got_format, text, sizeof text);
      if (description_count < kMaxDescriptions) {
        DriverDescription& d = descriptions[description_count++];
        std::snprintf(d.text, sizeof d.text, "Device: %s", text);
        d.rate = got_rate;
        d.format = got_format;
      }
      if (plat::AIL_preference(plat::DIG_USE_WAVEOUT) || !std::strstr(text, "Emulated")) return opened;
      // An emulated DirectSound device: waveOut instead, at the same rate.
      plat::AIL_waveOutClose(opened);
      plat::AIL_set_preference(plat::DIG_USE_WAVEOUT, 1);
    } else if (!plat::AIL_preference(plat::DIG_USE_WAVEOUT)) {
      plat::AIL_set_preference(plat::DIG_USE_WAVEOUT, 1);
    } else {
      rate /= 2;
    }
  }
}

void CSoundSystem::suppress_a3d_splash(bool start) {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, kA3DKey, 0, plat::KEY_ALL_ACCESS, &key) != plat::ERROR_SUCCESS)
    return;
  // A value whose size is not 4 bytes counts as absent, so it is not saved and the closing call
  // does not write it back.
  auto read = [&](const char* name, uint32_t* value) {
    plat::DWORD size = 4, type = 0;
    uint32_t v = 0;
    if (plat::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<plat::BYTE*>(&v), &size) !=
            plat::ERROR_SUCCESS ||
        size != 4)
      return false;
    *value = v;
    return true;
  };
  auto write = [&](const char* name, uint32_t value) {
    plat::RegSetValueEx(key, name, 0, plat::REG_DWORD, reinterpret_cast<const plat::BYTE*>(&value), 4);
  };
  if (start) {
    // Both old values are read before the zeros are written; the call with start false depends on
    // them and on the two saved flags.
    a3d_splash_audio_saved = read("SplashAudio", &a3d_splash_audio);
    a3d_splash_screen_saved = read("SplashScreen", &a3d_splash_screen);
    write("SplashAudio", 0);
    write("SplashScreen", 0);
  } else {
    // Values that were not there are not created.
    if (a3d_splash_audio_saved) write("SplashAudio", a3d_splash_audio);
    if (a3d_splash_screen_saved) write("SplashScreen", a3d_splash_screen);
  }
  plat::RegCloseKey(key);
}

void CSoundSystem::init_3d_samples() {
  if (!sound_3d) return;
  int32_t wanted = 0;
  plat::AIL_3D_provider_attribute(provider, plat::kProviderMaxSamples, &wanted);
  count_3d = std::clamp(wanted, 0, int32_t{kMax3D});
  int32_t obtained = 0;
  for (; obtained < count_3d; ++obtained) {
    plat::H3DSAMPLE s = plat::AIL_allocate_3D_sample_handle(provider);
    if (!s) break;
    plat::AIL_set_3D_sample_float_distances(s, 4096.0f, 256.0f, 4096.0f, 256.0f);
    plat::AIL_set_3D_sample_volume(s, volume_3d);
    samples_3d[obtained] = SoundSample{};
    samples_3d[obtained].sample_3d = s;
  }
  // The loop stops at the first failed allocation, so slots 0 to count_3d - 1 all hold a handle,
  // and play_3d and update use them without a null check.
  count_3d = obtained;
  // Without a single 3D sample every sound plays in 2D.
  if (count_3d == 0) {
    sound_3d = 0;
    return;
  }
  if (eax_available) apply_map_eax_environment();
}

void CSoundSystem::startup(plat::HWND main_window) {
  // 1-4.
  window = main_window;
  cd = nullptr;
  driver = nullptr;
  master_volume = 127;
  plat::AIL_startup();
  registry_read_string("CDFolder", cd_folder, sizeof cd_folder, "");
  cd = plat::AIL_redbook_open_drive(cd_folder);
  driver = open_digital_driver();
  // 5.
  if (!disable_3d()) {
    eax_available = 0;
    sound_3d = 0;
    // The provider is chosen by exact name. If no enumerated name matches, sound_3d stays 0 and
    // effects play in 2D.
    registry_read_string("3DSoundProvider", provider_name, sizeof provider_name, "NONE");
    // The splash values are zeroed before a provider is enumerated or opened; shutdown puts the
    // saved ones back.
    suppress_a3d_splash(true);
    plat::HPROENUM next = plat::HPROENUM_FIRST;
    plat::HPROVIDER found = 0;
    const char* name = nullptr;
    plat::HPROVIDER candidate = 0;
    while (plat::AIL_enumerate_3D_providers(&next, &candidate, &name)) {
      if (name && std::strcmp(name, provider_name) == 0) {
        found = candidate;
        break;
      }
    }
    if (found) {
      if (plat::AIL_open_3D_provider(found) == plat::M3D_NOERR) {
        sound_3d = 1;
        provider = found;
        count_3d = 4;
        // If the query leaves this at -1, the provider is taken to have no EAX, and the
        // environment calls then do nothing.
        int32_t environment = -1;
        plat::AIL_3D_provider_attribute(provider, plat::kEaxEnvironment, &environment);
        if (environment != -1) eax_available = 1;
      } else {
        provider = 0;
      }
      init_3d_samples();
    }
  }
  // 6.
  int32_t obtained = 0;
  // count_2d comes in as the number of samples wanted and leaves as the number obtained. Without a
  // driver the loop does not run and it becomes 0.
  const int32_t wanted = std::clamp(count_2d, 0, int32_t{kMax2D});
  for (; driver && obtained < wanted; ++obtained) {
    plat::HSAMPLE s = plat::AIL_allocate_sample_handle(driver);
    if (!s) break;
    samples_2d[obtained] = SoundSample{};
    samples_2d[obtained].sample = s;
  }
  count_2d = obtained;
  // 7.
  if (started) stop_all();
  // set_master_volume below returns early while started is 0, so the flag has to be set before it.
  started = 1;
  // 8-11.
  if (cd) plat::AIL_redbook_stop(cd);
  // Read before the option's music volume is applied, so that shutdown can give the drive its
  // earlier volume back.
  saved_cd_volume = cd ? plat::AIL_redbook_volume(cd) : 0;
  set_master_volume(volume_for_step(user_options.sound_level, 128));
  if (cd) plat::AIL_redbook_set_volume(cd, volume_for_step(user_options.music_level, 64));
  // 12.
  archive.open("Sounds\\Audio.snd");
  video_player.open_archives();
}

void CSoundSystem::shutdown() {
  if (!started) return;
  // 1.
  video_player.close_archives();
  // 2-3.
  stop_all();
  for (int i = 0; i < count_2d; ++i) {
    if (samples_2d[i].sample) plat::AIL_release_sample_handle(samples_2d[i].sample);
    samples_2d[i] = SoundSample{};
  }
  // 4.
  if (!disable_3d()) {
    suppress_a3d_splash(false);
    for (int i = 0; i < count_3d; ++i) {
      if (samples_3d[i].sample_3d) plat::AIL_release_3D_sample_handle(samples_3d[i].sample_3d);
      samples_3d[i] = SoundSample{};
    }
    if (provider) plat::AIL_close_3D_provider(provider);
    provider = 0;
    sound_3d = 0;
    count_3d = 0;
  }
  // 5.
  if (cd) {
    plat::AIL_redbook_stop(cd);
    plat::AIL_redbook_set_volume(cd, saved_cd_volume);
    plat::AIL_redbook_close(cd);
    cd = nullptr;
  }
  if (driver) plat::AIL_waveOutClose(driver);
  driver = nullptr;
  // 6-7.
  plat::AIL_shutdown();
  // stop_all leaves system sounds running, and samples were given pointers into this data. It is
  // therefore released only after the handles, the driver and the library are gone.
  sound_list.release_all();
  archive.close();
  started = 0;
}

// ---- volumes and music ----

void CSoundSystem::set_master_volume(int32_t volume) {
  if (!started) return;
  master_volume = volume;
  if (driver) plat::AIL_set_digital_master_volume(driver, volume);
  // 3D samples get half the master volume, 126 becoming 63. The driver call above covers 2D sounds
  // already playing, while a running 3D sample keeps its volume because play_3d applies volume_3d
  // at the start of a sound.
  if (sound_3d) volume_3d = static_cast<int32_t>(static_cast<float>(volume) * 0.5f);
}

void CSoundSystem::set_cd_volume(int32_t volume) {
  if (started && cd) plat::AIL_redbook_set_volume(cd, volume);
}

void CSoundSystem::play_cd_track(int32_t track) {
  if ((app_flags & APP_NO_SOUND) || !cd || user_options.music_level == 0) return;
  if (started) plat::AIL_redbook_set_volume(cd, volume_for_step(user_options.music_level, 64));
  plat::AIL_redbook_stop(cd);
  plat::AIL_redbook_track_info(cd, track, &cd_track_start, &cd_track_end);
  plat::AIL_redbook_play(cd, cd_track_start + 1, cd_track_end);
}

void CSoundSystem::play_map_cd_track() {
  int32_t track = 0, room = kNoRoom;
  // Without a scene or map music the current track simply plays on.
  if (sound_scene && sound_scene->map_music(&track, &room)) play_cd_track(track);
}

void CSoundSystem::apply_map_eax_environment() {
  if (!sound_3d || !eax_available) return;
  int32_t track = 0, room = kNoRoom;
  // Resets room even if a failing map_music wrote to it, so a map without music data gets the
  // cleared effect.
  if (!sound_scene || !sound_scene->map_music(&track, &room)) room = kNoRoom;
  if (room >= 0 && room < kNoRoom)
    plat::AIL_set_3D_provider_preference(provider, plat::kEaxEnvironment, room);
  else
    clear_eax_effect();
}

void CSoundSystem::clear_eax_effect() {
  if (!eax_available) return;
  plat::AIL_set_3D_provider_preference(provider, plat::kEaxEffectVolume, 0.0f);
  plat::AIL_set_3D_provider_preference(provider, plat::kEaxDamping, 1.0f);
}

void CSoundSystem::stop_cd() {
  if (cd) plat::AIL_redbook_stop(cd);
}

void CSoundSystem::pause_cd() {
  if (cd) plat::AIL_redbook_pause(cd);
}

void CSoundSystem::resume_cd() {
  if (cd) plat::AIL_redbook_resume(cd);
}

// ---- positions ----

void CSoundSystem::range_2d(int32_t source, int32_t* first, int32_t* last) {
  // Slots are shared out by source: 0 to 3 for kind 3, 4 for kind 5, 5 to 7 for kind 2, 8 and 9
  // for kind 6, and 10 to 12 for the other kinds, source 0 included. Source -1 has slot 13 to
  // itself and other negative sources share slot 14. Step 5 of update relies on kind 5 using slot
  // 4.
  int32_t f = 10, l = 12;
  if (source == -1) {
    f = l = 13;
  } else if (source < 0) {
    f = l = 14;
  } else {
    switch (object_kind(source)) {
      case 3: f = 0; l = 3; break;
      case 5: f = l = 4; break;
      case 2: f = 5; l = 7; break;
      case 6: f = 8; l = 9; break;
      default: break;
    }
  }
  *first = f;
  *last = l;
}

// Scales the 2D layout down to n slots; from 16 on, the 2D layout fits unchanged. With n = 8, kind
// 3 gets 0 to 1, kind 5 gets 2, kind 2 gets 2 to 3, kind 6 gets 4, the default gets 5 to 6 and
// negative sources get 7. Integer division can make ranges overlap, as slot 2 shows.
void CSoundSystem::range_3d(int32_t source, int32_t n, int32_t* first, int32_t* last) {
  if (n >= 16) {
    range_2d(source, first, last);
    return;
  }
  int32_t f = 10 * n / 16, l = 12 * n / 16;
  if (source < 0) {
    f = l = n - 1;
  } else {
    switch (object_kind(source)) {
      case 3: f = 0; l = 3 * n / 16; break;
      case 5: f = l = n / 4; break;
      case 2: f = 5 * n / 16; l = 7 * n / 16; break;
      case 6: f = 8 * n / 16; l = 9 * n / 16; break;
      default: break;
    }
  }
  *first = f;
  *last = l;
}

int32_t CSoundSystem::distance_volume(const SoundListener& listener, const SoundPoint& p) {
  const int32_t d = approx_distance(std::abs(p.x - listener.x), std::abs(p.y - listener.y), std::abs(p.z - listener.z));
  if (d > kHearingDistance) return 0;
  // Gives 114 at the listener, 64 at half the hearing distance and 14 at its edge. A result of 0
  // therefore means out of hearing and nothing else, which callers use to end or refuse a sound.
  // The 64-bit product keeps d * 100 from overflowing.
  return 114 - static_cast<int32_t>(int64_t{d} * 100 / kHearingDistance);
}

int32_t CSoundSystem::pan_towards(const SoundListener& listener, const SoundPoint& p) {
  // Angles count 2048 to a full turn. A source straight ahead gives -512, masked to 1536 and
  // folded to 512, which is pan 64, the centre; one straight behind gives 64 too. The folded range
  // 0 to 1024 becomes 0 to 128, and a >> 10 takes off 1 at the very end so that the pan stops at
  // 127.
  int32_t a = (trig_tables.atan2(p.x - listener.x, p.y - listener.y) - 512 - listener.yaw) & 2047;
  if (a > 1024) a = 2048 - a;
  return (a >> 3) - (a >> 10);
}

// Kinds without a place of their own, and sources the scene cannot locate, fall back to the
// listener's head and so sound close by. Callers that must tell a failed lookup apart ask the
// scene directly, as they do for kind 1.
SoundPoint CSoundSystem::source_point(int32_t source, const SoundListener& listener) const {
  SoundPoint p;
  const int32_t kind = object_kind(source);
  if ((kind == 1 || kind == 2 || kind == 3 || kind == 5) && sound_scene && sound_scene->source_position(source, &p))
    return p;
  return SoundPoint{listener.x, listener.y, listener.z + listener.eye_level};
}

void CSoundSystem::library_position(const SoundPoint& point, float* x, float* z) const {
  float left = 0.0f, ahead = 0.0f;
  if (sound_scene) sound_scene->listener_frame(point, &left, &ahead);
  *x = -left * kLibraryUnitsPer8192 / static_cast<float>(kHearingDistance);
  *z = ahead * kLibraryUnitsPer8192 / static_cast<float>(kHearingDistance);
}

void CSoundSystem::place_3d(int slot, float x, float z) {
  plat::H3DSAMPLE s = samples_3d[slot].sample_3d;
  plat::AIL_set_3D_position(s, x, 0.0f, z);
  // The coordinates are relative to the listener at the origin, so the direction (-x, -z) turns
  // the sample to face the listener.
  plat::AIL_set_3D_orientation(s, -x, 0.0f, -z, 0.0f, 1.0f, 0.0f);
}

// ---- releasing ----

void CSoundSystem::release_2d(int slot) {
  // Callers end the sample first; this then frees the slot's source and perhaps the sound's data.
  // index and sound_id go on naming the last sound unless its data is released, so a non-zero
  // index does not mean that the slot is playing.
  SoundSample& s = samples_2d[slot];
  const int32_t index = s.index, id = s.sound_id;
  s.source = 0;
  if (index <= 0 || uint32_t(index) >= sound_list.count) return;
  const SoundDesc& d = sound_list.records[index];
  if (d.kind != SOUND_KIND_SWAP || !sound_list.live[size_t(index)].data[0] || (d.flags & SOUND_FLAG_LOCKED)) return;
  // Slots share one copy of a sound's data, so another slot still playing the same id keeps it
  // loaded; the last one to finish lets it go.
  for (int i = 0; i < count_2d; ++i)
    if (i != slot && samples_2d[i].sound_id == id && plat::AIL_sample_status(samples_2d[i].sample) == plat::SMP_PLAYING)
      return;
  sound_list.release_sound(index, false);
  // Idle slots may still name the released sound, so they are cleared along with this one.
  for (int i = 0; i < count_2d; ++i)
    if (samples_2d[i].index == index) {
      samples_2d[i].index = 0;
      samples_2d[i].sound_id = 0;
    }
}

// Follows the same rule as release_2d for the 3D pool, with the decoded data in place of data[0].
void CSoundSystem::release_3d(int slot) {
  SoundSample& s = samples_3d[slot];
  const int32_t index = s.index, id = s.sound_id;
  s.source = 0;
  if (index <= 0 || uint32_t(index) >= sound_list.count) return;
  const SoundDesc& d = sound_list.records[index];
  if (d.kind != SOUND_KIND_SWAP || !sound_list.live[size_t(index)].decoded || (d.flags & SOUND_FLAG_LOCKED)) return;
  for (int i = 0; i < count_3d; ++i)
    if (i != slot && samples_3d[i].sound_id == id &&
        plat::AIL_3D_sample_status(samples_3d[i].sample_3d) == plat::SMP_PLAYING)
      return;
  sound_list.release_sound(index, true);
  for (int i = 0; i < count_3d; ++i)
    if (samples_3d[i].index == index) {
      samples_3d[i].index = 0;
      samples_3d[i].sound_id = 0;
    }
}

void CSoundSystem::stop_source(int32_t source) {
  if (sound_trace) sound_trace("stop source", source);
  if (!started) return;
  // A non-zero source holds at most one playing 3D slot, so the first match ends the search and
  // the 2D pool is left alone. Without a match, every 2D slot playing for this source is ended.
  // Source 0 cannot be stopped here, as it also marks freed slots.
  if (sound_3d && source != 0) {
    for (int i = 0; i < count_3d; ++i) {
      if (samples_3d[i].source != source || plat::AIL_3D_sample_status(samples_3d[i].sample_3d) != plat::SMP_PLAYING)
        continue;
      plat::AIL_end_3D_sample(samples_3d[i].sample_3d);
      release_3d(i);
      return;
    }
  }
  if (!driver || source == 0) return;
  for (int i = 0; i < count_2d; ++i) {
    if (samples_2d[i].source != source || plat::AIL_sample_status(samples_2d[i].sample) != plat::SMP_PLAYING) continue;
    plat::AIL_end_sample(samples_2d[i].sample);
    release_2d(i);
  }
}

void CSoundSystem::stop_all(int32_t keep_first, int32_t keep_last) {
  if (sound_trace) sound_trace("stop sounds", keep_first);
  if (!started) return;
  // The kept range applies to both pools by slot number, and a keep_first of -1 keeps none.
  // Keeping 13 to 13 spares the 2D slot of source -1.
  auto kept = [&](int slot) { return keep_first != -1 && slot >= keep_first && slot <= keep_last; };
  auto system_sound = [](int32_t index) {
    return index > 0 && uint32_t(index) < sound_list.count && sound_list.records[index].kind == SOUND_KIND_SYSTEM;
  };
  for (int i = 0; i < count_3d; ++i) {
    SoundSample& s = samples_3d[i];
    if (s.index == 0 || kept(i) || system_sound(s.index)) continue;
    plat::AIL_end_3D_sample(s.sample_3d);
    release_3d(i);
    s.source = 0;
  }
  for (int i = 0; i < count_2d; ++i) {
    SoundSample& s = samples_2d[i];
    if (kept(i) || system_sound(s.index)) continue;
    plat::AIL_end_sample(s.sample);
    release_2d(i);
    s.source = 0;
  }
}

// ---- playing ----

void CSoundSystem::play_sound(int32_t sound_id, int32_t source, int32_t loops, int32_t x, int32_t y,
                              int32_t data_slot, int32_t volume, int32_t rate) {
  if (sound_trace) sound_trace("play", sound_id);
  // A find result of 0 below means an unknown sound. An x of -1 means that no position was given.
  // loops is handed to AIL less one: 1 becomes 0, which AIL plays endlessly, and 2 becomes 1, a
  // single play. A loops of 0 also plays once.
  if (!started || user_options.sound_level == 0 || !driver || sound_id == 0) return;
  const int index = sound_list.find(sound_id);
  if (index == 0) return;
  // The 3D path takes neither data_slot, volume nor rate; these affect 2D sounds alone.
  if (sound_3d && (sound_list.records[index].flags & SOUND_FLAG_3D))
    play_3d(index, sound_id, source, loops, x, y);
  else
    play_2d(index, sound_id, source, loops, x, y, data_slot, volume, rate);
}

void CSoundSystem::play_3d(int index, int32_t sound_id, int32_t source, int32_t loops, int32_t x, int32_t y) {
  // 1.
  int32_t first = 0, last = 0;
  range_3d(source, count_3d, &first, &last);
  if (first < 0 || last >= count_3d || first > last) return;
  const SoundListener listener = scene_listener();
  SoundPoint where = source_point(source, listener);
  // A given position replaces the source's and is put at the height of the listener's head.
  if (x != -1) where = SoundPoint{x, y, listener.z + listener.eye_level};
  float lx = 0.0f, lz = 0.0f;
  library_position(where, &lx, &lz);
  const int32_t distance = library_distance(lx, lz);
  // 2.
  if (source != 0 && source != -1) {
    // A source has one voice: asking again for the sound it is playing leaves that running, and a
    // different sound cuts it off. Sources 0 and -1 skip this.
    for (int i = 0; i < count_3d; ++i) {
      SoundSample& s = samples_3d[i];
      if (s.source != source || plat::AIL_3D_sample_status(s.sample_3d) != plat::SMP_PLAYING) continue;
      if (s.sound_id == sound_id) return;
      plat::AIL_end_3D_sample(s.sample_3d);
      release_3d(i);
    }
  }
  // 3.
  int slot = -1;
  for (int i = first; i <= last && slot < 0; ++i) {
    if (plat::AIL_3D_sample_status(samples_3d[i].sample_3d) == plat::SMP_PLAYING) continue;
    plat::AIL_end_3D_sample(samples_3d[i].sample_3d);
    if (samples_3d[i].index) release_3d(i);
    slot = i;
  }
  if (slot < 0) {
    // With no free slot, the farthest sound that is also farther than the new one gives way. A new
    // sound at 40 against slots at 30, 55 and 70 takes the one at 70. If none is farther, source
    // -1 takes its slot anyway and other sources are dropped.
    int32_t farthest = distance;
    for (int i = first; i <= last; ++i) {
      float px = 0, py = 0, pz = 0;
      plat::AIL_3D_position(samples_3d[i].sample_3d, &px, &py, &pz);
      const int32_t d = library_distance(px, pz);
      if (d > distance && d >= farthest) {
        farthest = d;
        slot = i;
      }
    }
    if (slot < 0 && source == -1) slot = first;
    if (slot < 0) return;
    plat::AIL_end_3D_sample(samples_3d[slot].sample_3d);
    release_3d(slot);
  }
  // 4.
  SoundData& data = sound_list.live[size_t(index)];
  // Checked only after the slot was released, because that can free this very data when the same
  // swap sound was in it; it is then loaded again here.
  if (!data.decoded && sound_list.load_sound(sound_id, false) == 0) return;
  if (!data.decoded) return;
  plat::H3DSAMPLE s = samples_3d[slot].sample_3d;
  if (!plat::AIL_set_3D_sample_file(s, data.decoded, data.decoded_size)) return;
  // 5-7.
  plat::AIL_set_3D_sample_loop_count(s, loops != 0 ? static_cast<uint32_t>(loops - 1) : 1u);
  plat::AIL_start_3D_sample(s);
  plat::AIL_set_3D_sample_float_distances(s, 100.0f, 20.0f, 100.0f, 20.0f);
  plat::AIL_set_3D_sample_volume(s, volume_3d);
  // 8.
  if (distance > static_cast<int32_t>(kLibraryHearing)) {
    plat::AIL_end_3D_sample(s);
    release_3d(slot);
    return;
  }
  place_3d(slot, lx, lz);
  samples_3d[slot].source = source;
  samples_3d[slot].index = index;
  samples_3d[slot].sound_id = sound_id;
}

void CSoundSystem::play_2d(int index, int32_t sound_id, int32_t source, int32_t loops, int32_t x, int32_t y,
                           int32_t data_slot, int32_t volume, int32_t rate) {
  // 1.
  int32_t first = 0, last = 0;
  range_2d(source, &first, &last);
  // With fewer samples than the layout expects, the range is cut short. With 8 samples, kind 6
  // wants 8 to 9, is cut to 8 to 7, and the sound is dropped.
  last = std::min(last, count_2d - 1);
  if (first > last) return;
  const SoundListener listener = scene_listener();
  const int32_t kind = object_kind(source);
  const bool placed = kind == 2 || kind == 3 || kind == 5;
  int32_t computed = -1;  // no computed volume
  if (placed) {
    computed = distance_volume(listener, source_point(source, listener));
    // Returns before any slot is touched, so a request out of hearing does not cut off what the
    // source is already playing.
    if (computed == 0) return;
  }
  // 2.
  if (source != 0 && source != -1) {
    for (int i = 0; i < count_2d; ++i) {
      SoundSample& s = samples_2d[i];
      if (s.source != source || plat::AIL_sample_status(s.sample) != plat::SMP_PLAYING) continue;
      if (s.sound_id == sound_id) return;
      plat::AIL_end_sample(s.sample);
      release_2d(i);
    }
  }
  // 3.
  int slot = -1;
  for (int i = first; i <= last && slot < 0; ++i) {
    if (plat::AIL_sample_status(samples_2d[i].sample) == plat::SMP_PLAYING) continue;
    plat::AIL_end_sample(samples_2d[i].sample);
    if (samples_2d[i].index) release_2d(i);
    slot = i;
  }
  if (slot < 0) {
    // With no free slot, the quietest sound gives way, provided it is quieter than the new one. A
    // new volume of 60 against slots at 80, 50 and 30 takes the one at 30. A computed of -1 skips
    // the comparison, so a sound without a placed source takes the quietest slot whatever its
    // volume.
    int32_t quietest = 0;
    for (int i = first; i <= last; ++i) {
      const int32_t v = plat::AIL_sample_volume(samples_2d[i].sample);
      if ((computed < 0 || v < computed) && (slot < 0 || v < quietest)) {
        quietest = v;
        slot = i;
      }
    }
    if (slot < 0 && source == -1) slot = first;
    if (slot < 0) return;
    plat::AIL_end_sample(samples_2d[slot].sample);
    release_2d(slot);
  }
  // 4.
  if (computed < 0) computed = master_volume;
  // 5.
  SoundData& data = sound_list.live[size_t(index)];
  // Swap sounds are loaded on demand, and only for data slot 0. If loading fails or another slot
  // is empty, the null image ends the call.
  if (data_slot == 0 && sound_list.records[index].kind == SOUND_KIND_SWAP && !data.data[0])
    sound_list.load_sound(sound_id, false);
  uint32_t size = 0;
  const uint8_t* image = data.image(data_slot, &size);
  if (!image) return;
  // 6.
  plat::HSAMPLE s = samples_2d[slot].sample;
  plat::AIL_init_sample(s);
  plat::AIL_set_sample_file(s, image, size);
  // A caller's volume lasts only where no position sets it: a given x and kinds 2, 3 and 5
  // overwrite it below. For kind 1 just the pan is set here, and the next pass of update replaces
  // the volume by distance.
  plat::AIL_set_sample_volume(s, volume != 0 ? volume : computed);
  // 7.
  if (x != -1) {
    // A 0 in x or y stands for the listener's own coordinate on that axis.
    const SoundPoint at{x != 0 ? x : listener.x, y != 0 ? y : listener.y, listener.z};
    if (loops != 0) plat::AIL_set_sample_loop_count(s, loops - 1);
    plat::AIL_set_sample_pan(s, pan_towards(listener, at));
    plat::AIL_set_sample_volume(s, distance_volume(listener, at));
  } else if (kind == 1) {
    SoundPoint door;
    if (sound_scene && sound_scene->source_position(source, &door)) {
      const int32_t v = distance_volume(listener, door);
      if (v == 0) {
        plat::AIL_end_sample(s);
        release_2d(slot);
        return;
      }
      plat::AIL_set_sample_pan(s, pan_towards(listener, door));
    }
  } else if (placed) {
    const SoundPoint at = source_point(source, listener);
    const int32_t v = distance_volume(listener, at);
    if (v == 0) return;
    plat::AIL_set_sample_volume(s, v);
    if (kind == 5 && loops != 0) plat::AIL_set_sample_loop_count(s, loops - 1);
    plat::AIL_set_sample_pan(s, pan_towards(listener, at));
  }
  // 8.
  if (loops != 0) plat::AIL_set_sample_loop_count(s, loops - 1);
  samples_2d[slot].source = source;
  samples_2d[slot].index = index;
  samples_2d[slot].sound_id = sound_id;
  plat::AIL_start_sample(s);
  if (rate != 0) plat::AIL_set_sample_playback_rate(s, rate);
  // 9.
  if (kind == 4) {
    // Kind 4 leaves the full length of its sound in voice_length_ms; a request that ended earlier
    // leaves the previous value there.
    int32_t total = 0, current = 0;
    plat::AIL_sample_ms_position(s, &total, &current);
    voice_length_ms = total;
  }
}

// ---- the update ----

void CSoundSystem::update() {
  // 1.
  if (sound_trace) sound_trace("update sound", 0);
  if (!started) return;
  update_countdown -= game_timer.frame_delta;
  if (update_countdown > 0) return;
  // The overshoot is not carried over. With frames of 10 ticks the countdown goes 22, 12, 2, -8,
  // so a pass runs on every fourth frame.
  update_countdown = 32;
  const SoundListener listener = scene_listener();
  // 2.
  if (sound_3d) {
    for (int i = 0; i < count_3d; ++i) {
      SoundSample& s = samples_3d[i];
      if (plat::AIL_3D_sample_status(s.sample_3d) != plat::SMP_PLAYING) {
        if (s.index) {
          plat::AIL_end_3D_sample(s.sample_3d);
          release_3d(i);
        }
        continue;
      }
      SoundPoint where;
      if (object_kind(s.source) == 1) {
        if (!sound_scene || !sound_scene->source_position(s.source, &where)) continue;  // keeps its position
      } else {
        where = source_point(s.source, listener);
      }
      float lx = 0.0f, lz = 0.0f;
      library_position(where, &lx, &lz);
      if (library_distance(lx, lz) > static_cast<int32_t>(kLibraryHearing)) {
        plat::AIL_end_3D_sample(s.sample_3d);
        release_3d(i);
      } else {
        place_3d(i, lx, lz);
      }
    }
  }
  // 3.
  for (int i = 0; i < count_2d; ++i) {
    if (plat::AIL_sample_status(samples_2d[i].sample) == plat::SMP_PLAYING) continue;
    if (samples_2d[i].index || samples_2d[i].source) {
      plat::AIL_end_sample(samples_2d[i].sample);
      release_2d(i);
    }
  }
  // 4.
  for (int i = 0; i < count_2d; ++i) {
    // Step 3 has set the source of each finished slot to 0, so the kinds tested here belong to
    // slots still playing.
    SoundSample& s = samples_2d[i];
    const int32_t kind = object_kind(s.source);
    if (kind != 1 && kind != 2 && kind != 3 && kind != 5) continue;
    SoundPoint at;
    if (kind == 1) {
      if (!sound_scene || !sound_scene->source_position(s.source, &at)) continue;
    } else {
      at = source_point(s.source, listener);
    }
    const int32_t v = distance_volume(listener, at);
    if (v == 0) {
      plat::AIL_end_sample(s.sample);
      release_2d(i);
      continue;
    }
    plat::AIL_set_sample_volume(s.sample, v);
    plat::AIL_set_sample_pan(s.sample, pan_towards(listener, at));
  }
  // 5.
  if (sound_scene && sound_scene->screen_open()) {
    // Slot 4 is the one range_2d gives to decorations. While a screen is open its sound is ended,
    // and the return below keeps new ones from starting.
    if (count_2d > 4 && plat::AIL_sample_status(samples_2d[4].sample) == plat::SMP_PLAYING) {
      plat::AIL_end_sample(samples_2d[4].sample);
      release_2d(4);
    }
    return;
  }
  if (!sound_scene) return;
  const int32_t hour = sound_scene->hour();
  for (int n = 0; n < std::min(sound_decorations.count, int32_t{SoundDecorations::kMax}); ++n) {
    const int32_t decoration = sound_decorations.index[n];
    const int32_t source = decoration * 8 + 5;
    SoundPoint at;
    if (!sound_scene->source_position(source, &at)) continue;
    if (approx_distance(std::abs(at.x - listener.x), std::abs(at.y - listener.y), std::abs(at.z - listener.z)) >
        kHearingDistance)
      continue;
    int32_t sound_id = 0;
    uint32_t flags = 0;
    if (!sound_scene->decoration_sound(decoration, &sound_id, &flags)) continue;
    const bool timed = (flags & (DECORATION_DAWN | DECORATION_DUSK)) != 0;
    // Timed sounds pass 2 and play once. The slow flag passes 0, also one play, after which a
    // later pass starts the sound again. Otherwise 1 loops without end.
    const int32_t loops = timed ? 2 : (flags & DECORATION_LOOP_SLOW) ? 0 : 1;
    if (timed) {
      // The countdown loses 32 per pass, the length of one update interval, and runs down at any
      // hour, stopping at 0. The sound starts only in hour 5 or 20, with either flag.
      const int32_t countdown = std::max(sound_scene->decoration_countdown(decoration) - 32, 0);
      sound_scene->set_decoration_countdown(decoration, countdown);
      if ((hour != 5 && hour != 20) || countdown != 0) continue;
      // The new wait is 128 to 1920, that is 4 to 60 passes. A random remainder of 7 gives 8 * 128
      // = 1024, or 32 passes.
      sound_scene->set_decoration_countdown(decoration, (plat::crt_rand() % 15 + 1) * 128);
    }
    // Asked again on each pass for a decoration in range; the one-voice rule in play_2d and
    // play_3d returns early while its sound is still running, so it is not restarted.
    play_sound(sound_id, source, loops, -1, 0, 0, 0, 0);
  }
}
