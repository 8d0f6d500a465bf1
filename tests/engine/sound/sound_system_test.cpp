/*
 * Drives the whole sound system against a scripted, recording backend and a hand-driven clock, so
 * start-up, slot choice, volume, fading with distance and stopping can be checked without a sound
 * card. Registry values, user options and channel counts go in before `start()`, which reads them;
 * sounds are then requested with `play_sound`, and `update()` or `frame()` moves the system on.
 * Results are read from the backend's log and from the slots of `sound_system`. These globals are
 * shared, so a test that starts the system again resets it first and clears the log, or older
 * lines would be counted.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/sound/sound_fixture.h"
#include "engine/system/Shell.h"
#include "plat/random.h"

using namespace sound_test;

namespace {

// Keeps just the open attempts and closes, in the order they were logged. A failed attempt still
// begins with "open ", so it stays in the list with its "failed" suffix.
std::vector<std::string> output_lines() {
  std::vector<std::string> out;
  for (const std::string& line : plat::sound_record_log())
    if (line.rfind("open ", 0) == 0 || line == "close") out.push_back(line);
  return out;
}

// ---- start-up ----

class SoundStartup : public SoundTest {
 protected:
  void set_a3d(uint32_t audio, uint32_t screen) {
    plat::HKEY key = nullptr;
    // An ASSERT in a void helper returns from the helper alone; the calling test runs on, though
    // it is marked as failed.
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Aureal\\A3D", 0, nullptr, 0,
                                   plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    plat::RegSetValueEx(key, "SplashAudio", 0, plat::REG_DWORD, reinterpret_cast<const plat::BYTE*>(&audio), 4);
    plat::RegSetValueEx(key, "SplashScreen", 0, plat::REG_DWORD, reinterpret_cast<const plat::BYTE*>(&screen), 4);
    plat::RegCloseKey(key);
  }
  // The two splash values, or -1 for a missing value or key.
  std::pair<int64_t, int64_t> a3d() {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Aureal\\A3D", 0, plat::KEY_READ, &key) !=
        plat::ERROR_SUCCESS)
      return {-1, -1};
    // Widening to `int64_t` keeps -1 apart from every 32-bit value, so a stored 0xFFFFFFFF would
    // not be mistaken for a missing one.
    auto read = [&](const char* name) -> int64_t {
      uint32_t v = 0;
      plat::DWORD size = 4;
      return plat::RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<plat::BYTE*>(&v), &size) ==
                     plat::ERROR_SUCCESS
                 ? v
                 : -1;
    };
    // Both values are read before the key is closed, since the lambda uses the open handle.
    const std::pair<int64_t, int64_t> values{read("SplashAudio"), read("SplashScreen")};
    plat::RegCloseKey(key);
    return values;
  }
  // Offers two providers: "Other 3D" has 16 samples, no rooms and opens, while "Test 3D" has rooms
  // and takes its sample count and its success in opening from the arguments. With two on offer, a
  // test can tell choice by name from taking whichever comes first.
  static plat::SoundRecordScript with_provider(int32_t samples, bool opens = true) {
    plat::SoundRecordScript s;
    s.providers = {{"Other 3D", 16, false, true}, {"Test 3D", samples, true, opens}};
    return s;
  }
};

// The fallback lowers one demand at a time: DirectSound at 22050 Hz and 16 bits, then waveOut at
// 22050/16, 11025/16, 22050/8 and 11025/8. The first format that opens ends the search, so the
// 11025 Hz card is found at the third attempt and the 8-bit card at the fourth.
TEST_F(SoundStartup, OutputOpensInTheFallbackOrder) {
  struct Case {
    const char* what;
    // Receives rate, bits and whether waveOut is used. A null function refuses nothing, which is
    // how the emulated device opens at its first attempt.
    std::function<bool(uint32_t, int, bool)> opens;
    std::function<std::string(uint32_t, int, bool)> configuration;
    std::vector<std::string> attempts;
    bool opened;
    std::vector<std::string> descriptions;
  };
  const auto plain = [](uint32_t, int, bool waveout) {
    return std::string(waveout ? "waveOut" : "DirectSound");
  };
  // The emulated device is the one case where a successful open is given up: its configuration
  // text makes the system close it and go to waveOut in the same format. Both descriptions stay
  // recorded, which is why that case expects two.
  const Case cases[] = {
      {"a card that opens only at 11025 Hz", [](uint32_t rate, int, bool) { return rate == 11025; }, plain,
       {"open 22050 16 2 directsound failed", "open 22050 16 2 waveout failed", "open 11025 16 2 waveout"},
       true, {"Device: waveOut"}},
      {"an emulated DirectSound device", nullptr,
       [](uint32_t, int, bool waveout) { return std::string(waveout ? "waveOut" : "Emulated DirectSound"); },
       {"open 22050 16 2 directsound", "close", "open 22050 16 2 waveout"}, true,
       {"Device: Emulated DirectSound", "Device: waveOut"}},
      {"an 8-bit card", [](uint32_t, int bits, bool) { return bits == 8; }, plain,
       {"open 22050 16 2 directsound failed", "open 22050 16 2 waveout failed", "open 11025 16 2 waveout failed",
        "open 22050 8 2 waveout"},
       true, {"Device: waveOut"}},
      {"no card", [](uint32_t, int, bool) { return false; }, plain,
       {"open 22050 16 2 directsound failed", "open 22050 16 2 waveout failed", "open 11025 16 2 waveout failed",
        "open 22050 8 2 waveout failed", "open 11025 8 2 waveout failed"},
       false, {}},
  };
  for (const Case& c : cases) {
    reset_sound_system();
    write_demo_sounds();
    // The log outlives a reset, and without this each case would also see the attempts of the one
    // before.
    plat::sound_record_clear_log();
    plat::SoundRecordScript script;
    script.opens = c.opens;
    script.configuration = c.configuration;
    start(script);
    EXPECT_EQ(output_lines(), c.attempts) << c.what;
    EXPECT_EQ(sound_system.driver != nullptr, c.opened) << c.what;
    std::vector<std::string> descriptions;
    for (int i = 0; i < sound_system.description_count; ++i) descriptions.push_back(sound_system.descriptions[i].text);
    EXPECT_EQ(descriptions, c.descriptions) << c.what;
    // An opened output gets all 16 channels by default; a failed one leaves the count at 0.
    EXPECT_EQ(sound_system.count_2d, c.opened ? 16 : 0) << c.what;
    // `started` is 1 even when no output opened, so it says that start-up ran; `driver` is what
    // tells whether there is a device.
    EXPECT_EQ(sound_system.started, 1);
  }
  // Without an output nothing plays.
  sound_system.play_sound(75, -1, 0, -1, 0, 0, 0, 0);
  // This relies on "no card" being the last case, because its state is still in force here. Adding
  // a case after it would change what is tested.
  EXPECT_TRUE(starts().empty());
}

// The number of 3D samples is the provider's own, capped at 32: 8 stays 8, 16 stays 16 and 40
// becomes 32. A missing name, a failed open or zero samples leaves 3D off, and sound goes on in
// 2D.
TEST_F(SoundStartup, ThreeDProviderByName) {
  struct Case {
    const char* what;
    const char* name;
    plat::SoundRecordScript script;
    int32_t sound_3d, count_3d, eax;
  };
  // In the last case the provider opens and reports rooms but has no samples, so `eax_available`
  // is 1 while `sound_3d` is 0. The two flags must be tested separately.
  const Case cases[] = {
      {"the default name NONE", nullptr, with_provider(8), 0, 0, 0},
      {"a provider that is not installed", "Missing 3D", with_provider(8), 0, 0, 0},
      {"the named provider", "Test 3D", with_provider(8), 1, 8, 1},
      {"more samples than the slots", "Test 3D", with_provider(40), 1, 32, 1},
      {"a provider without rooms", "Other 3D", with_provider(8), 1, 16, 0},
      {"a provider that fails to open", "Test 3D", with_provider(8, false), 0, 0, 0},
      {"a provider without samples", "Test 3D", with_provider(0), 0, 0, 1},
  };
  for (const Case& c : cases) {
    reset_sound_system();
    write_demo_sounds();
    // Starts from an empty registry, so a provider name written for an earlier case cannot reach
    // the next.
    plat::registry_use_memory();
    if (c.name) registry_write_string("3DSoundProvider", c.name);
    boxes.clear();
    start(c.script);
    EXPECT_EQ(sound_system.sound_3d, c.sound_3d) << c.what;
    EXPECT_EQ(sound_system.count_3d, c.count_3d) << c.what;
    EXPECT_EQ(sound_system.eax_available, c.eax) << c.what;
    // Falling back from a missing or failing provider is silent and adds nothing to `boxes`.
    EXPECT_TRUE(boxes.empty()) << c.what;
    if (c.sound_3d) {
      EXPECT_EQ(sound_system.volume_3d, 63) << c.what;  // half the master volume of step 9 (126)
      // Checks the last counted slot, for example index 31 when the provider offers 40 samples.
      EXPECT_NE(sound_system.samples_3d[c.count_3d - 1].sample_3d, nullptr);
    }
  }
}

TEST_F(SoundStartup, SplashValuesOfTheOutsideDriver) {
  // Saved and cleared while the game runs, even when the named provider is missing; restored.
  set_a3d(1, 2);
  registry_write_string("3DSoundProvider", "Missing 3D");
  start(with_provider(8));
  // 3D stayed off, yet the splash values below are already zero: they are cleared before it is
  // known whether the named provider can be used.
  EXPECT_EQ(sound_system.sound_3d, 0);
  EXPECT_EQ(a3d(), (std::pair<int64_t, int64_t>{0, 0}));
  // Restoring happens at shutdown, from the values saved at start-up; 1 and 2 differ so that a
  // swap of the two would show.
  sound_system.shutdown();
  EXPECT_EQ(a3d(), (std::pair<int64_t, int64_t>{1, 2}));

  // "Disable3DSound" 1: the key is never touched, and no provider is opened.
  reset_sound_system();
  write_demo_sounds();
  registry_write_string("3DSoundProvider", "Test 3D");
  // The provider named above is installed and would open, so this value alone keeps 3D off.
  registry_write_dword("Disable3DSound", 1);
  start(with_provider(8));
  EXPECT_EQ(sound_system.sound_3d, 0);
  EXPECT_EQ(a3d(), (std::pair<int64_t, int64_t>{1, 2}));
  sound_system.shutdown();
  EXPECT_EQ(a3d(), (std::pair<int64_t, int64_t>{1, 2}));

  // Without the key nothing is created.
  plat::registry_use_memory();
  reset_sound_system();
  write_demo_sounds();
  start(with_provider(8));
  sound_system.shutdown();
  // Two -1 values show that neither saving at start-up nor restoring at shutdown created the key.
  EXPECT_EQ(a3d(), (std::pair<int64_t, int64_t>{-1, -1}));
}

TEST_F(SoundStartup, VolumesChannelsAndMusic) {
  const datagen::SoundClip clip = datagen::make_melody(8000, {0, 3, 7}, 0.1, 1);
  // Three notes of 0.1 s make a track of 300 ms, the value expected for `cd_track_end` below.
  datagen::write_file("music/track14.wav", datagen::make_pcm_wav(clip));
  user_options.sound_level = 5;
  user_options.music_level = 0;
  // A channel count set before `start()` is kept in place of the default 16, so slot 4 is the
  // first without a sample.
  sound_system.count_2d = 4;
  start();
  // The product is 70.4 and the fraction is cut off. Step 9 gives 126.72 in the same way, hence
  // the 126 used by other tests.
  EXPECT_EQ(sound_system.master_volume, 70);  // 5 x 0.11 x 128
  EXPECT_EQ(plat::AIL_digital_master_volume(sound_system.driver), 70);
  EXPECT_EQ(sound_system.count_2d, 4);
  EXPECT_EQ(sound_system.samples_2d[4].sample, nullptr);
  ASSERT_TRUE(sound_system.cd_present());
  EXPECT_EQ(plat::AIL_redbook_volume(sound_system.cd), 0);  // music step 0

  // Music step 0: no track starts, from the title or a level.
  scene.listed = true;
  scene.cd_track = 14;
  plat::sound_record_clear_log();
  sound_system.play_cd_track(14);
  sound_system.play_map_cd_track();
  EXPECT_EQ(plat::AIL_redbook_status(sound_system.cd), plat::SMP_DONE);
  // Step 9 plays it at 63 of 127; "-nosound" silences it again.
  user_options.music_level = 9;
  // The music step is read again when a track is requested, so the changed option works without
  // another start.
  sound_system.play_map_cd_track();
  EXPECT_EQ(plat::AIL_redbook_status(sound_system.cd), plat::SMP_PLAYING);
  EXPECT_EQ(plat::AIL_redbook_volume(sound_system.cd), 63);
  EXPECT_EQ(sound_system.cd_track_start, 0u);
  EXPECT_EQ(sound_system.cd_track_end, 300u);
  // The track has to be stopped first; otherwise the SMP_DONE check after `play_cd_track` could
  // not show that the flag kept it from starting.
  sound_system.stop_cd();
  app_flags |= APP_NO_SOUND;
  sound_system.play_cd_track(14);
  EXPECT_EQ(plat::AIL_redbook_status(sound_system.cd), plat::SMP_DONE);
  app_flags &= ~APP_NO_SOUND;

  // Shutdown gives the CD its volume back and ends everything once.
  const int32_t saved = sound_system.saved_cd_volume;
  // 127 is the CD volume found before start-up set it to 0 for music step 0.
  EXPECT_EQ(saved, 127);
  sound_system.shutdown();
  EXPECT_EQ(sound_system.started, 0);
  EXPECT_EQ(sound_system.cd, nullptr);
  // A second shutdown meets `started` 0 and a null `cd`, and must do nothing with them.
  sound_system.shutdown();
}

// ---- rooms ----

TEST_F(SoundStartup, MapRoomsOnTheProvider) {
  // Rooms need a provider that supports them, so the name and the map's room must both be in place
  // before `start()`.
  registry_write_string("3DSoundProvider", "Test 3D");
  scene.listed = true;
  scene.room = 8;
  plat::sound_record_clear_log();
  start(with_provider(8));
  // Applied at start-up with the samples.
  std::vector<std::string> rooms;
  for (const std::string& line : plat::sound_record_log())
    if (line.rfind("room ", 0) == 0) rooms.push_back(line);
  ASSERT_FALSE(rooms.empty());
  // Only the last room line counts, because it is the setting left in force after start-up.
  EXPECT_EQ(rooms.back(), "room 8 1.00 1.00");
  // A map without a room (26 or more) clears the effect.
  scene.room = 26;
  plat::sound_record_clear_log();
  sound_system.apply_map_eax_environment();
  // Clearing keeps room number 8 and brings its first level down to 0.00. The whole log is
  // compared, so the repeated write is part of what is expected.
  EXPECT_EQ(plat::sound_record_log(), (std::vector<std::string>{"room 8 0.00 1.00", "room 8 0.00 1.00"}));
}

// ---- playing ----

class PlaySound : public SoundTest {
 protected:
  // No 3D provider is named here, so every sound in these tests goes to the 2D slots. The log is
  // cleared last, which lets `starts()` count from the test's own first sound.
  void SetUp() override {
    SoundTest::SetUp();
    start();
    sound_list.preload_system_sounds();
    plat::sound_record_clear_log();
  }
  uint32_t status(int slot) { return plat::AIL_sample_status(sound_system.samples_2d[slot].sample); }
  int32_t volume(int slot) { return plat::AIL_sample_volume(sound_system.samples_2d[slot].sample); }
};

// Volume is 114 - distance x 100 / 8192 in whole numbers: at 1000 the fraction is 12, giving 102.
// At 8192 it is still 14, and one unit farther it drops straight to 0. Pan runs from 0 on the left
// through 64 to 127 on the right.
TEST_F(PlaySound, DistanceVolumeAndPan) {
  const SoundListener at_origin{0, 0, 0, 160, 0};
  struct Case {
    SoundPoint p;
    int32_t volume, pan;
  };
  // A -1 marks a value that the case does not check. The point straight behind pans to 64 just
  // like one in front, so pan cannot tell the two apart; 45 degrees to the left gives 32.
  for (const Case& c : {Case{{0, 0, 0}, 114, -1}, Case{{8192, 0, 0}, 14, 64}, Case{{8193, 0, 0}, 0, 64},
                        Case{{1000, 0, 0}, 102, 64}, Case{{0, 300, 0}, -1, 0}, Case{{0, -300, 0}, -1, 127},
                        Case{{-300, 0, 0}, -1, 64}, Case{{300, 300, 0}, -1, 32}}) {
    if (c.volume >= 0) {
      EXPECT_EQ(CSoundSystem::distance_volume(at_origin, c.p), c.volume) << c.p.x << "," << c.p.y;
    }
    if (c.pan >= 0) {
      EXPECT_EQ(CSoundSystem::pan_towards(at_origin, c.p), c.pan) << c.p.x << "," << c.p.y;
    }
  }
  // Facing north, the east is on the right.
  const SoundListener north{0, 0, 0, 160, 512};
  // Yaw counts from east towards north with 2048 to the full turn, so 512 is a quarter turn.
  EXPECT_EQ(CSoundSystem::pan_towards(north, SoundPoint{300, 0, 0}), 127);
  EXPECT_EQ(CSoundSystem::pan_towards(north, SoundPoint{0, 300, 0}), 64);
}

// Each kind of source owns a fixed, inclusive range of slots, so a crowd of actors cannot push out
// a click or a voice. With 8 samples the ranges shrink and some meet: a decoration's slot 2 also
// belongs to world objects. From 14 samples on, 3D uses the 2D table.
TEST_F(PlaySound, ChannelRanges) {
  struct Case {
    int32_t source;
    int32_t first_2d, last_2d;
    int32_t first_8, last_8;  // 3D with 8 samples
  };
  for (const Case& c : {Case{-1, 13, 13, 7, 7}, Case{-2, 14, 14, 7, 7}, Case{actor(4), 0, 3, 0, 1},
                        Case{decoration(1), 4, 4, 2, 2}, Case{world_object(9), 5, 7, 2, 3},
                        Case{6 + 8 * 5, 8, 9, 4, 4}, Case{0, 10, 12, 5, 6}, Case{door(2), 10, 12, 5, 6},
                        Case{party_member(1), 10, 12, 5, 6}, Case{7 + 8, 10, 12, 5, 6}}) {
    // The preset -9 is no valid slot, so an output that was left unwritten would fail the
    // comparison.
    int32_t f = -9, l = -9;
    CSoundSystem::range_2d(c.source, &f, &l);
    EXPECT_EQ(std::pair(f, l), std::pair(c.first_2d, c.last_2d)) << c.source;
    CSoundSystem::range_3d(c.source, 8, &f, &l);
    EXPECT_EQ(std::pair(f, l), std::pair(c.first_8, c.last_8)) << c.source;
    CSoundSystem::range_3d(c.source, 16, &f, &l);
    EXPECT_EQ(std::pair(f, l), std::pair(c.first_2d, c.last_2d)) << c.source;
  }
  int32_t f = 0, l = 0;
  CSoundSystem::range_3d(-1, 13, &f, &l);
  EXPECT_EQ(std::pair(f, l), std::pair(12, 12));  // fewer than 14 samples: its own row, N - 1
}

TEST_F(PlaySound, SameActorEndsItsOtherSoundAndNeverRepeatsOne) {
  scene.positions[actor(1)] = {1000, 0, 0};
  sound_system.play_sound(1002, actor(1), 0, -1, 0, 0, 0, 0);
  ASSERT_EQ(starts().size(), 1u);
  EXPECT_EQ(sound_system.samples_2d[0].sound_id, 1002);
  // The actor's first sound is still playing. It is ended and its slot 0 reused, although slots 1
  // to 3 are free.
  sound_system.play_sound(1003, actor(1), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(starts().size(), 2u);
  EXPECT_EQ(sound_system.samples_2d[0].sound_id, 1003);
  EXPECT_EQ(sound_system.samples_2d[1].source, 0);
  EXPECT_EQ(volume(0), 102);
  // The same sound from the same actor is already playing, so the request is dropped and not
  // restarted; the count stays at 2.
  sound_system.play_sound(1003, actor(1), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(starts().size(), 2u);
}

// When all slots of a range are busy, the new sound is weighed against the quietest one. It takes
// that slot if it is louder and is dropped if not.
TEST_F(PlaySound, FourBusyActorSlotsGiveWayToALouderSound) {
  const int32_t distances[] = {1000, 2000, 3000, 4000};  // volumes 102, 90, 78, 66
  for (int i = 0; i < 4; ++i) {
    scene.positions[actor(i + 1)] = {distances[i], 0, 0};
    sound_system.play_sound(1001, actor(i + 1), 0, -1, 0, 0, 0, 0);
  }
  ASSERT_EQ(starts().size(), 4u);
  EXPECT_EQ(volume(3), 66);
  // Louder than the quietest: it takes that slot.
  scene.positions[actor(5)] = {3500, 0, 0};  // 72
  // 3500 x 100 / 8192 is 42, so the volume is 72, which beats the 66 in slot 3.
  sound_system.play_sound(1001, actor(5), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(starts().size(), 5u);
  EXPECT_EQ(sound_system.samples_2d[3].source, actor(5));
  EXPECT_EQ(volume(3), 72);
  // Quieter than all four: dropped; other channels are never taken.
  scene.positions[actor(6)] = {5000, 0, 0};  // 53
  // Now 72 is the lowest of the four, and 53 does not reach it.
  sound_system.play_sound(1001, actor(6), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(starts().size(), 5u);
  for (int slot = 4; slot < 16; ++slot) EXPECT_EQ(sound_system.samples_2d[slot].source, 0) << slot;
  // Once one has finished, its slot is free again.
  clock.advance_ms(1100);
  // Sound 1001 lasts 1000 ms, so all four have ended, and the search takes the first free slot, 0.
  sound_system.play_sound(1001, actor(6), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(starts().size(), 6u);
  EXPECT_EQ(sound_system.samples_2d[0].source, actor(6));
}

TEST_F(PlaySound, InterfaceClicksAlwaysPlayInSlot13) {
  sound_system.play_sound(75, -1, 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.samples_2d[13].sound_id, 75);
  EXPECT_EQ(status(13), plat::SMP_PLAYING);
  // The first click is still sounding, but this range has a single slot, so the new click replaces
  // it.
  sound_system.play_sound(66, -1, 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.samples_2d[13].sound_id, 66);
  EXPECT_EQ(starts().size(), 2u);
  EXPECT_EQ(volume(13), 126);  // the master volume of step 9
  // Other negative sources have slot 14.
  sound_system.play_sound(75, -2, 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.samples_2d[14].sound_id, 75);
  // Sound id 0, an unknown id and sound step 0 play nothing.
  sound_system.play_sound(0, -1, 0, -1, 0, 0, 0, 0);
  sound_system.play_sound(4321, -1, 0, -1, 0, 0, 0, 0);
  user_options.sound_level = 0;
  sound_system.play_sound(75, -1, 0, -1, 0, 0, 0, 0);
  // The three starts are 75 and 66 from source -1 and 75 from source -2; the last three requests
  // added none.
  EXPECT_EQ(starts().size(), 3u);

  // With 13 channels the click has no slot: dropped.
  reset_sound_system();
  write_demo_sounds();
  // The level was set to 0 above. Left there, it would silence the click by itself and the missing
  // slot would not be tested.
  user_options.sound_level = 9;
  // 13 channels are slots 0 to 12, so slot 13 lies just past the end.
  sound_system.count_2d = 13;
  start();
  sound_list.preload_system_sounds();
  plat::sound_record_clear_log();
  sound_system.play_sound(75, -1, 0, -1, 0, 0, 0, 0);
  EXPECT_TRUE(starts().empty());
}

TEST_F(PlaySound, FarSourcesAreNotHeard) {
  // Playing does not load an ordinary sound, so without these calls the silence below would prove
  // nothing about distance.
  sound_list.load_sound(300, false);
  sound_list.load_sound(301, false);
  scene.positions[world_object(1)] = {8193, 0, 0};
  sound_system.play_sound(300, world_object(1), 0, -1, 0, 0, 0, 0);
  EXPECT_TRUE(starts().empty());
  scene.positions[world_object(1)] = {8192, 0, 0};
  sound_system.play_sound(300, world_object(1), 0, -1, 0, 0, 0, 0);
  ASSERT_EQ(starts().size(), 1u);
  EXPECT_EQ(volume(5), 14);
  // An explicit position: its own distance volume and pan; 0 stands for the party's coordinate.
  sound_system.play_sound(301, 0, 0, 0, 3000, 0, 0, 0);
  // Works out as 114 - 36 = 78. Source 0 uses slots 10 to 12, hence slot 10.
  EXPECT_EQ(volume(10), 114 - 3000 * 100 / 8192);
  EXPECT_EQ(plat::AIL_sample_pan(sound_system.samples_2d[10].sample), 0);  // north of an east-facing party
  // A moving source is followed by the update, and ended once out of hearing.
  scene.positions[world_object(1)] = {2000, 0, 0};
  update();
  EXPECT_EQ(volume(5), 90);
  scene.positions[world_object(1)] = {9000, 0, 0};
  update();
  EXPECT_EQ(status(5), plat::SMP_DONE);
  // Source 0 marks the slot as free for the next sound.
  EXPECT_EQ(sound_system.samples_2d[5].source, 0);
}

TEST_F(PlaySound, UpdateRunsEveryQuarterSecondOfGameTime) {
  scene.positions[actor(1)] = {1000, 0, 0};
  sound_system.play_sound(1001, actor(1), 0, -1, 0, 0, 0, 0);
  scene.positions[actor(1)] = {2000, 0, 0};
  // A long countdown lets the frames be counted: each takes off 32, so the eighth reaches 0 and
  // runs the update. The countdown is then set to 32, a quarter of a second at 128 ticks a second.
  sound_system.update_countdown = 256;
  frame(32);
  EXPECT_EQ(volume(0), 102);  // 224 ticks to go
  for (int i = 0; i < 6; ++i) frame(32);
  EXPECT_EQ(volume(0), 102);
  frame(32);
  EXPECT_EQ(volume(0), 90);
  EXPECT_EQ(sound_system.update_countdown, 32);
}

TEST_F(PlaySound, PartyMembersVoicesTellTheirLength) {
  sound_system.play_sound(1001, party_member(2), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(voice_length_ms, 1000);
  sound_system.play_sound(1002, actor(1), 0, -1, 0, 0, 0, 0);
  // Sound 1002 is shorter than 1001, so the value would have changed if the actor's sound had set
  // it.
  EXPECT_EQ(voice_length_ms, 1000);  // only party members set it
}

// A swap sound is loaded by `play_sound` and its data dropped by the first `update()` after it
// ends, so each later play costs another load. `archive.loads` counts the reads.
TEST_F(PlaySound, SwapSoundsAreReadEachTimeTheyPlay) {
  const int index = sound_list.find(1002);
  const int32_t before = sound_system.archive.loads;
  sound_system.play_sound(1002, -1, 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.archive.loads, before + 1);
  ASSERT_NE(sound_list.live[size_t(index)].data[0], nullptr);
  // Still playing: kept.
  update();
  EXPECT_NE(sound_list.live[size_t(index)].data[0], nullptr);
  // Sound 1002 has ended by 400 ms, so the next update releases its data and frees slot 13.
  clock.advance_ms(400);
  update();
  EXPECT_EQ(sound_list.live[size_t(index)].data[0], nullptr);
  EXPECT_EQ(sound_system.samples_2d[13].sound_id, 0);
  sound_system.play_sound(1002, -1, 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.archive.loads, before + 2);
  // A normal sound stays loaded after it played.
  sound_system.play_sound(300, 0, 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.archive.loads, before + 2);  // not loaded by play: the level loads it
  sound_list.load_sound(300, false);
  sound_system.play_sound(300, 0, 0, -1, 0, 0, 0, 0);
  clock.advance_ms(2000);
  update();
  EXPECT_NE(sound_list.live[size_t(sound_list.find(300))].data[0], nullptr);
}

TEST_F(PlaySound, StoppingBySourceAndAll) {
  sound_list.preload_system_sounds();
  sound_list.load_sound(300, false);
  scene.positions[actor(1)] = {1000, 0, 0};
  sound_system.play_sound(1001, actor(1), 0, -1, 0, 0, 0, 0);
  sound_system.play_sound(75, -1, 1, -1, 0, 0, 0, 0);  // a looping system sound
  // Sound 300 runs in slots 10 and 14 at once, which shows that stopping works by slot and not by
  // sound.
  sound_system.play_sound(300, 0, 1, -1, 0, 0, 0, 0);
  sound_system.play_sound(300, -2, 1, -1, 0, 0, 0, 0);
  sound_system.stop_source(actor(1));
  EXPECT_EQ(status(0), plat::SMP_DONE);
  EXPECT_EQ(status(10), plat::SMP_PLAYING);
  // Slot 14 kept; the system sound in 13 survives anyway.
  sound_system.stop_all(14, 14);
  EXPECT_EQ(status(10), plat::SMP_DONE);
  EXPECT_EQ(status(13), plat::SMP_PLAYING);
  EXPECT_EQ(status(14), plat::SMP_PLAYING);
  sound_system.stop_all();
  EXPECT_EQ(status(13), plat::SMP_PLAYING);
  EXPECT_EQ(status(14), plat::SMP_DONE);
}

// ---- ambient sounds of decorations ----

TEST_F(PlaySound, LoopSlowDecorationsRepeatAfterAGap) {
  scene.positions[decoration(2)] = {500, 0, 0};
  scene.ambient[2] = {1003, DECORATION_LOOP_SLOW};  // 0.8 s
  ASSERT_TRUE(sound_decorations.add(2));
  update();
  ASSERT_EQ(starts().size(), 1u);
  EXPECT_NE(starts()[0].find("loops 1 "), std::string::npos);
  EXPECT_EQ(sound_system.samples_2d[4].source, decoration(2));
  // These updates fall at 250, 500 and 750 ms, all within the 800 ms of the sound; the one at 1000
  // ms finds it ended and starts it again.
  clock.advance_ms(250);
  update();
  clock.advance_ms(250);
  update();
  clock.advance_ms(250);
  update();
  EXPECT_EQ(starts().size(), 1u);  // still playing: not started again
  clock.advance_ms(250);           // ended 0.2 s ago
  update();
  EXPECT_EQ(starts().size(), 2u);

  // Without LoopSlow the sound loops by itself; out of hearing nothing plays.
  scene.ambient[2] = {1002, 0};
  scene.positions[decoration(3)] = {9000, 0, 0};
  scene.ambient[3] = {1003, 0};
  ASSERT_TRUE(sound_decorations.add(3));
  // Decoration 2 is still playing its old sound, and stopping it lets the next update start the
  // new one.
  sound_system.stop_all();
  plat::sound_record_clear_log();
  update();
  // The single start belongs to decoration 2; decoration 3 is at 9000, beyond the hearing limit of
  // 8192.
  ASSERT_EQ(starts().size(), 1u);
  EXPECT_NE(starts()[0].find("loops 0 "), std::string::npos);
}

TEST_F(PlaySound, DawnAndDuskDecorationsSoundAtTheirHours) {
  // The pause between sounds is random, and a fixed seed makes each run the same.
  plat::crt_srand(7);
  scene.positions[decoration(1)] = {500, 0, 0};
  scene.ambient[1] = {1002, DECORATION_DAWN};
  ASSERT_TRUE(sound_decorations.add(1));
  // These hours lie on both sides of 5 and 20, plus noon, so a window one hour too wide would be
  // caught.
  for (int hour : {4, 6, 12, 19, 21}) {
    scene.clock_hour = hour;
    update();
  }
  EXPECT_TRUE(starts().empty());
  scene.clock_hour = 5;
  update();
  ASSERT_EQ(starts().size(), 1u);
  EXPECT_NE(starts()[0].find("loops 1 "), std::string::npos);
  const int32_t pause = scene.countdowns[1];
  // A pause is a whole number of seconds from 1 to 15, at 128 ticks each.
  EXPECT_GE(pause, 128);
  EXPECT_LE(pause, 15 * 128);
  EXPECT_EQ(pause % 128, 0);
  // Counted down by 32 per update; the next one sounds once it reaches 0.
  int updates = 0;
  // The longest pause, 1920 ticks, takes 60 updates, so the limit of 100 is reached only if the
  // sound never comes.
  while (starts().size() == 1u && updates < 100) {
    clock.advance_ms(250);
    update();
    ++updates;
  }
  // The update that brings the countdown to 0 also starts the sound: a pause of 128 ticks needs
  // exactly 4.
  EXPECT_EQ(updates, pause / 32);
  // Dusk's hour serves as well.
  scene.clock_hour = 20;
  // The last sound set a new pause, which would hold back the one at dusk.
  scene.countdowns[1] = 0;
  plat::sound_record_clear_log();
  clock.advance_ms(1000);
  update();
  EXPECT_EQ(starts().size(), 1u);
}

TEST_F(PlaySound, AnOpenScreenSilencesTheDecorationSlot) {
  scene.positions[decoration(2)] = {500, 0, 0};
  scene.ambient[2] = {1002, 0};
  ASSERT_TRUE(sound_decorations.add(2));
  update();
  ASSERT_EQ(status(4), plat::SMP_PLAYING);
  scene.positions[actor(1)] = {500, 0, 0};
  // The actor's sound loops, so only a stop could end it and the check of slot 0 below means
  // something.
  sound_system.play_sound(1001, actor(1), 1, -1, 0, 0, 0, 0);
  scene.screen = true;
  update();
  EXPECT_EQ(status(4), plat::SMP_DONE);
  EXPECT_EQ(status(0), plat::SMP_PLAYING);  // only the decoration's slot
  plat::sound_record_clear_log();
  // A second update while the screen is open must not start the decoration again.
  update();
  EXPECT_TRUE(starts().empty());
  scene.screen = false;
  update();
  EXPECT_EQ(starts().size(), 1u);
}

// ---- 3D ----

class PlaySound3D : public SoundTest {
 protected:
  // The provider must be named before `start()`. The tests rely on exactly 8 samples, because the
  // slot ranges depend on that number.
  void SetUp() override {
    SoundTest::SetUp();
    registry_write_string("3DSoundProvider", "Test 3D");
    plat::SoundRecordScript script;
    script.providers = {{"Test 3D", 8, true, true}};
    start(script);
    ASSERT_EQ(sound_system.count_3d, 8);
    plat::sound_record_clear_log();
  }
  uint32_t status(int slot) { return plat::AIL_3D_sample_status(sound_system.samples_3d[slot].sample_3d); }
};

TEST_F(PlaySound3D, EightSamplesShareTheirRanges) {
  // The torch's crackle has the 3D flag: actors take 3D slots 0 and 1, world objects 2 and 3.
  for (int i = 1; i <= 3; ++i) scene.positions[actor(i)] = {1000 * i, 0, 0};
  sound_system.play_sound(1200, actor(1), 0, -1, 0, 0, 0, 0);
  sound_system.play_sound(1200, actor(2), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.samples_3d[0].source, actor(1));
  EXPECT_EQ(sound_system.samples_3d[1].source, actor(2));
  // A third actor farther than both is dropped; a nearer one takes the farthest slot.
  sound_system.play_sound(1200, actor(3), 0, -1, 0, 0, 0, 0);
  // Actor 3 is at 3000, behind 1000 and 2000. At 500 it then takes slot 1, which holds the actor
  // at 2000.
  EXPECT_EQ(starts().size(), 2u);
  scene.positions[actor(3)] = {500, 0, 0};
  sound_system.play_sound(1200, actor(3), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.samples_3d[1].source, actor(3));
  scene.positions[world_object(1)] = {0, 800, 0};
  sound_system.play_sound(1200, world_object(1), 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.samples_3d[2].source, world_object(1));
  // Library positions: 100 units per 8192, the listener's left negative.
  float x = 0, y = 0, z = 0;
  plat::AIL_3D_position(sound_system.samples_3d[2].sample_3d, &x, &y, &z);
  // The party faces east, so a source 800 to the north is on its left: about -9.77 library units.
  EXPECT_NEAR(x, -800 * 100.0 / 8192, 0.01);
  EXPECT_NEAR(z, 0.0, 0.01);
  EXPECT_EQ(sound_system.volume_3d, 63);
  // The sample's volume is the full 3D volume even at 800 units, since distance is carried by the
  // position and not by the volume.
  EXPECT_EQ(plat::AIL_3D_sample_volume(sound_system.samples_3d[2].sample_3d), 63);
  // A sound without the 3D flag still plays in 2D.
  sound_list.load_sound(300, false);
  sound_system.play_sound(300, -1, 0, -1, 0, 0, 0, 0);
  // A start logged with a pan is a 2D one, which tells the two paths apart.
  EXPECT_TRUE(starts().back().find(" pan ") != std::string::npos);
  // The interface's own row is N - 1.
  sound_system.play_sound(1200, -1, 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(sound_system.samples_3d[7].source, -1);
}

TEST_F(PlaySound3D, FarSamplesEndAndMovingOnesFollow) {
  scene.positions[actor(1)] = {8300, 0, 0};
  sound_system.play_sound(1200, actor(1), 1, -1, 0, 0, 0, 0);
  // The limit is already applied when the sound is played, with no update in between.
  EXPECT_EQ(status(0), plat::SMP_DONE);  // past 100 library units (101)
  EXPECT_EQ(sound_system.samples_3d[0].source, 0);
  scene.positions[actor(1)] = {4096, 0, 0};
  sound_system.play_sound(1200, actor(1), 1, -1, 0, 0, 0, 0);
  EXPECT_EQ(status(0), plat::SMP_PLAYING);
  scene.positions[actor(1)] = {0, -4096, 0};  // now on the right
  update();
  float x = 0, y = 0, z = 0;
  plat::AIL_3D_position(sound_system.samples_3d[0].sample_3d, &x, &y, &z);
  // 4096 x 100 / 8192 is 50, positive because south is on the right of a party facing east.
  EXPECT_NEAR(x, 50.0, 0.01);
  scene.positions[actor(1)] = {0, -9000, 0};
  // 9000 units come to about 110 in library units, so this update ends the looping sample.
  update();
  EXPECT_EQ(status(0), plat::SMP_DONE);
  // The swap-free copy stays; stop_source ends the first 3D sample of a source.
  scene.positions[actor(2)] = {100, 0, 0};
  sound_system.play_sound(1200, actor(2), 1, -1, 0, 0, 0, 0);
  sound_system.stop_source(actor(2));
  EXPECT_EQ(status(0), plat::SMP_DONE);
}

}  // namespace
