/*
 * Checks the AIL_ sound calls on two kinds of output: a recording backend, which writes what it is
 * asked to do into a log, and OpenAL Soft. With the recording backend, tests step a virtual clock
 * and compare statuses, positions and log lines exactly. With OpenAL Soft, the loopback tests pull
 * the mixed audio out and measure it, while the last test waits in real time. The backend is
 * process-wide state, so it is chosen before AIL_startup and set back to automatic after
 * AIL_shutdown. Most input is tones built in memory as WAV images, which are also written to
 * temporary folders as music tracks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plat/clock.h"
#include "plat/sound.h"
#include "plat/wav.h"
#include "temp_folder.h"

using namespace plat;

namespace {

using Bytes = std::vector<uint8_t>;

// A mono tone of `ms` milliseconds at `rate`.
Bytes tone(uint32_t rate, int ms, double frequency = 440.0, int channels = 1, double amplitude = 12000) {
  // Whole frames only, rounded down: 10000 Hz for 100 ms gives 1000 frames, 22050 Hz for 50 ms
  // gives 1102.
  const size_t frames = size_t(rate) * size_t(ms) / 1000;
  // Samples are interleaved, and each channel of a frame carries the same value.
  std::vector<int16_t> s(frames * size_t(channels));
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      s[f * size_t(channels) + size_t(c)] =
          int16_t(std::lrint(std::sin(2 * M_PI * frequency * double(f) / rate) * amplitude));
  return make_pcm_wav(s.data(), frames, channels, rate);
}

// The sizes are those of two channels: 16 bits make a 4-byte block, so 22050 Hz needs 88200 bytes
// a second.
PCMWAVEFORMAT format(uint32_t rate, uint16_t bits = 16) {
  PCMWAVEFORMAT f;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = uint16_t(bits / 8 * 2);
  f.nAvgBytesPerSec = f.nBlockAlign * rate;
  return f;
}

bool contains(const std::vector<std::string>& log, const std::string& line) {
  for (const std::string& l : log)
    if (l == line) return true;
  return false;
}

// Runs a test against the recording backend with a scripted set of devices. The script and the
// clock are in place before AIL_startup. The log is cleared just before startup, so it holds the
// test's own calls and those of startup.
class RecordSound : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_clock = set_clock(&clock);
    sound_use_backend(SoundBackend::record);
    SoundRecordScript script;
    // Tests depend on these values: "Test 3D" gives out 2 samples and has rooms, while "Other 3D"
    // has none.
    script.sample_handles = 3;
    script.providers = {{"Other 3D", 4, false, true}, {"Test 3D", 2, true, true}};
    sound_record_script(script);
    sound_record_clear_log();
    AIL_startup();
  }
  void TearDown() override {
    AIL_shutdown();
    sound_record_script({});
    sound_use_backend(SoundBackend::automatic);
    // The fixture's clock is a member and dies with the test, so the earlier one must be put back,
    // after the sound system has shut down.
    set_clock(previous_clock);
  }
  // EXPECT is used because ASSERT cannot return from a function with a result; after a failed open
  // the caller must check the driver it gets.
  HDIGDRIVER open() {
    HDIGDRIVER d = nullptr;
    const PCMWAVEFORMAT f = format(22050);
    EXPECT_EQ(AIL_waveOutOpen(&d, nullptr, WAVE_MAPPER, &f), AIL_NO_ERROR);
    return d;
  }
  VirtualClock clock{1000};
  Clock* previous_clock = nullptr;
};

TEST_F(RecordSound, SamplesPlayTheirLoopsOnTheClock) {
  EXPECT_EQ(sound_backend_name(), "record");
  HDIGDRIVER d = open();
  ASSERT_TRUE(d);
  char text[64];
  AIL_digital_configuration(d, nullptr, nullptr, text, sizeof text);
  EXPECT_STREQ(text, "Recording output (DirectSound)");
  HSAMPLE s = AIL_allocate_sample_handle(d);
  ASSERT_TRUE(s);
  EXPECT_EQ(AIL_sample_status(s), SMP_DONE);
  const Bytes image = tone(10000, 100);
  AIL_init_sample(s);
  ASSERT_TRUE(AIL_set_sample_file(s, image.data(), image.size()));
  AIL_set_sample_loop_count(s, 2);
  AIL_set_sample_pan(s, 0);
  AIL_start_sample(s);
  EXPECT_EQ(AIL_sample_status(s), SMP_PLAYING);
  int32_t total = 0, current = 0;
  AIL_sample_ms_position(s, &total, &current);
  // The total is the length of one pass, 1000 frames at 10000 Hz, and does not count the loops.
  EXPECT_EQ(total, 100);
  // Two loops of 100 ms end at 200 ms: at 199 the sample still plays, and at exactly 200 it is
  // done.
  clock.advance_ms(199);
  EXPECT_EQ(AIL_sample_status(s), SMP_PLAYING);
  clock.advance_ms(1);
  EXPECT_EQ(AIL_sample_status(s), SMP_DONE);
  EXPECT_TRUE(contains(sound_record_log(), "start 1 loops 2 gain 1.00 pan 0.00"));

  // Endless, then ended; twice the rate halves the length.
  AIL_set_sample_loop_count(s, 0);
  AIL_set_sample_playback_rate(s, 20000);
  AIL_start_sample(s);
  AIL_sample_ms_position(s, &total, &current);
  EXPECT_EQ(total, 50);
  clock.advance_ms(10000);
  EXPECT_EQ(AIL_sample_status(s), SMP_PLAYING);
  AIL_end_sample(s);
  EXPECT_EQ(AIL_sample_status(s), SMP_DONE);

  // A refused image leaves the sample without data: it does not start.
  const Bytes junk(20, 1);
  // The sample held a valid image until now. The refused one must not leave that behind, or the
  // start below would play it.
  EXPECT_EQ(AIL_set_sample_file(s, junk.data(), junk.size()), 0);
  AIL_start_sample(s);
  EXPECT_EQ(AIL_sample_status(s), SMP_DONE);
}

TEST_F(RecordSound, OutputsHandlesAndPreferences) {
  SoundRecordScript script;
  // Only waveOut at 11025 Hz opens. The three attempts below fail on both counts, then on the rate
  // alone, then succeed.
  script.opens = [](uint32_t rate, int, bool waveout) { return waveout && rate == 11025; };
  script.sample_handles = 2;
  sound_record_script(script);
  // The fixture has already started up with its own script, so the system is restarted under the
  // new one.
  AIL_shutdown();
  AIL_startup();
  HDIGDRIVER d = nullptr;
  PCMWAVEFORMAT f = format(22050);
  EXPECT_EQ(AIL_waveOutOpen(&d, nullptr, WAVE_MAPPER, &f), AIL_OPEN_FAILED);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(AIL_set_preference(DIG_USE_WAVEOUT, 1), 0);
  EXPECT_EQ(AIL_waveOutOpen(&d, nullptr, WAVE_MAPPER, &f), AIL_OPEN_FAILED);
  f = format(11025);
  ASSERT_EQ(AIL_waveOutOpen(&d, nullptr, WAVE_MAPPER, &f), AIL_NO_ERROR);
  int32_t rate = 0;
  char text[64];
  AIL_digital_configuration(d, &rate, nullptr, text, sizeof text);
  EXPECT_EQ(rate, 11025);
  EXPECT_STREQ(text, "Recording output (waveOut)");
  EXPECT_TRUE(AIL_allocate_sample_handle(d));
  EXPECT_TRUE(AIL_allocate_sample_handle(d));
  // The script allows two handles; the third request gets null.
  EXPECT_EQ(AIL_allocate_sample_handle(d), nullptr);
  AIL_set_digital_master_volume(d, 200);
  // The volume is limited to 127, so 200 is cut down to it.
  EXPECT_EQ(AIL_digital_master_volume(d), 127);
  const std::vector<std::string> log = sound_record_log();
  // Failed attempts are logged too, with the route that was tried; a successful open has no
  // suffix.
  EXPECT_TRUE(contains(log, "open 22050 16 2 directsound failed"));
  EXPECT_TRUE(contains(log, "open 22050 16 2 waveout failed"));
  EXPECT_TRUE(contains(log, "open 11025 16 2 waveout"));
}

TEST_F(RecordSound, ProvidersAttributesAndRooms) {
  ASSERT_TRUE(open());
  HPROENUM next = HPROENUM_FIRST;
  HPROVIDER p = 0, wanted = 0;
  const char* name = nullptr;
  std::vector<std::string> names;
  while (AIL_enumerate_3D_providers(&next, &p, &name)) {
    names.push_back(name);
    if (std::strcmp(name, "Test 3D") == 0) wanted = p;
  }
  // Providers are listed in the order of the script.
  EXPECT_EQ(names, (std::vector<std::string>{"Other 3D", "Test 3D"}));
  ASSERT_EQ(AIL_open_3D_provider(wanted), M3D_NOERR);
  int32_t value = 0;
  AIL_3D_provider_attribute(wanted, kProviderMaxSamples, &value);
  EXPECT_EQ(value, 2);
  AIL_3D_provider_attribute(wanted, kEaxEnvironment, &value);
  // 0 is the starting room of a provider that has rooms; one without them answers -1, as the end
  // of this test shows.
  EXPECT_EQ(value, 0);
  sound_record_clear_log();
  AIL_set_3D_provider_preference(wanted, kEaxEnvironment, 8);
  AIL_set_3D_provider_preference(wanted, kEaxEffectVolume, 0.0f);
  AIL_set_3D_provider_preference(wanted, kEaxDamping, 1.5f);
  AIL_set_3D_provider_preference(wanted, kEaxEnvironment, 26);  // no such room: ignored
  AIL_3D_provider_attribute(wanted, kEaxEnvironment, &value);
  EXPECT_EQ(value, 8);
  // Each accepted setting logs the complete room state: number, effect volume, damping. Four calls
  // give three lines, because the refused room 26 logs nothing and room 8 stays.
  EXPECT_EQ(sound_record_log(), (std::vector<std::string>{"room 8 1.00 1.00", "room 8 0.00 1.00", "room 8 0.00 1.50"}));

  // As many 3D samples as the provider supports; they take mono PCM only.
  H3DSAMPLE a = AIL_allocate_3D_sample_handle(wanted);
  H3DSAMPLE b = AIL_allocate_3D_sample_handle(wanted);
  EXPECT_TRUE(a && b);
  EXPECT_EQ(AIL_allocate_3D_sample_handle(wanted), nullptr);
  const Bytes mono = tone(22050, 50), stereo = tone(22050, 50, 440, 2);
  // A refused file returns 0 and the handle stays usable, as the mono image set next shows.
  EXPECT_EQ(AIL_set_3D_sample_file(a, stereo.data(), stereo.size()), 0);
  ASSERT_EQ(AIL_set_3D_sample_file(a, mono.data(), mono.size()), 1);
  AIL_set_3D_position(a, -5.0f, 0.0f, 2.0f);
  AIL_set_3D_sample_loop_count(a, 1);
  sound_record_clear_log();
  AIL_start_3D_sample(a);
  EXPECT_EQ(AIL_3D_sample_status(a), SMP_PLAYING);
  // A 3D start logs the position where a plain sample logs its pan.
  EXPECT_EQ(sound_record_log(), std::vector<std::string>{"start 1 loops 1 gain 1.00 at -5.00 0.00 2.00"});
  // The tone's 1102 frames at 22050 Hz last just under 50 ms, so this step reaches its end.
  clock.advance_ms(50);
  EXPECT_EQ(AIL_3D_sample_status(a), SMP_DONE);

  // A provider without rooms reports -1 and takes no room.
  AIL_close_3D_provider(wanted);
  // Handle 1 is the script's first provider, "Other 3D". The open one is closed before it.
  ASSERT_EQ(AIL_open_3D_provider(1), M3D_NOERR);
  AIL_3D_provider_attribute(1, kEaxEnvironment, &value);
  EXPECT_EQ(value, -1);
}

TEST_F(RecordSound, StreamsPlayOnTheClock) {
  HDIGDRIVER d = open();
  HSTREAM s = AIL_open_pcm_stream(d, 10000, 1);
  ASSERT_TRUE(s);
  const std::vector<int16_t> second(10000, 100);
  ASSERT_TRUE(AIL_queue_pcm_stream(s, second.data(), second.size()));
  // 10000 mono samples at 10000 Hz are 1000 ms. Playing uses this up, so 400 ms later 600 are
  // left.
  EXPECT_EQ(AIL_pcm_stream_queued_ms(s), 1000u);
  clock.advance_ms(400);
  EXPECT_EQ(AIL_pcm_stream_queued_ms(s), 600u);
  AIL_pause_stream(s, true);
  clock.advance_ms(400);
  // Time spent paused takes nothing from the queue.
  EXPECT_EQ(AIL_pcm_stream_queued_ms(s), 600u);
  AIL_pause_stream(s, false);
  // Longer than the 600 ms left: the queue stops at 0 and does not go negative.
  clock.advance_ms(1000);
  EXPECT_EQ(AIL_pcm_stream_queued_ms(s), 0u);
  AIL_close_stream(s);
  // Asking about a closed stream is allowed and gives 0.
  EXPECT_EQ(AIL_pcm_stream_queued_ms(s), 0u);
  // Three channels are refused with a null stream.
  EXPECT_EQ(AIL_open_pcm_stream(d, 10000, 3), nullptr);
}

TEST_F(RecordSound, MusicTracksAreFilesLaidEndToEnd) {
  TempFolder game(true);
  TempFolder cd;
  auto wav = [](int ms) {
    const Bytes b = tone(8000, ms, 300, 2);
    return std::string(b.begin(), b.end());
  };
  game.write("music/Track02.WAV", wav(1000));  // found without regard to case
  game.write("music/track05.wav", wav(2000));
  cd.write("music/track03.wav", wav(500));
  cd.write("music/track05.wav", wav(9000));  // the game folder's own wins
  game.write("music/track07.wav", "not a wave file");

  HREDBOOK cd_player = AIL_redbook_open_drive(cd.path().c_str());
  ASSERT_TRUE(cd_player);
  // The highest playable track number, not the number of tracks: only 2, 3 and 5 can be played,
  // and the broken track 7 does not count.
  EXPECT_EQ(AIL_redbook_tracks(cd_player), 5);
  struct Case {
    int track;
    uint32_t start, end;
  };
  // Positions are milliseconds on one line through all playable tracks. Track 2 fills 0 to 1000,
  // track 3 adds 500, and track 5 adds the game folder's 2000 rather than the CD folder's 9000.
  // Missing, broken or out-of-range tracks take no room and report 0 to 0.
  for (const Case& c : {Case{1, 0, 0}, Case{2, 0, 1000}, Case{3, 1000, 1500}, Case{4, 0, 0}, Case{5, 1500, 3500},
                        Case{7, 0, 0}, Case{100, 0, 0}}) {
    // Starting from 1 proves that the call really writes the zeros expected for absent tracks.
    uint32_t start = 1, end = 1;
    AIL_redbook_track_info(cd_player, c.track, &start, &end);
    EXPECT_EQ(start, c.start) << c.track;
    EXPECT_EQ(end, c.end) << c.track;
  }
  AIL_redbook_set_volume(cd_player, 64);
  EXPECT_EQ(AIL_redbook_volume(cd_player), 64);
  sound_record_clear_log();
  // Track 3 from its start + 1 to its end, then the range is over.
  AIL_redbook_play(cd_player, 1001, 1500);
  EXPECT_EQ(AIL_redbook_status(cd_player), SMP_PLAYING);
  EXPECT_EQ(AIL_redbook_track(cd_player), 3);
  const std::vector<std::string> log = sound_record_log();
  ASSERT_GE(log.size(), 2u);
  // A starts-with test; the next line checks that the stream takes the file's own 8000 Hz and two
  // channels.
  EXPECT_EQ(log[0].rfind("stream ", 0), 0u);
  EXPECT_NE(log[0].find(" 8000 2"), std::string::npos);
  AIL_redbook_pause(cd_player);
  EXPECT_EQ(AIL_redbook_status(cd_player), SMP_STOPPED);
  // Far longer than the 499 ms range, so playing on after the resume shows that the pause held the
  // position.
  clock.advance_ms(5000);
  AIL_redbook_resume(cd_player);
  EXPECT_EQ(AIL_redbook_status(cd_player), SMP_PLAYING);
  // The 20 steps are only an upper limit; about five of 100 ms finish the range.
  for (int i = 0; i < 20 && AIL_redbook_status(cd_player) == SMP_PLAYING; ++i) clock.advance_ms(100);
  EXPECT_EQ(AIL_redbook_status(cd_player), SMP_DONE);
  // Track 0 means that nothing is playing.
  EXPECT_EQ(AIL_redbook_track(cd_player), 0);

  // A range running over several tracks plays them in turn; stop ends it at once.
  AIL_redbook_play(cd_player, 500, 3500);
  EXPECT_EQ(AIL_redbook_track(cd_player), 2);
  // Twelve steps of 100 ms from position 500 lead to 1700. That is past track 3, which ends at
  // 1500, and inside track 5.
  for (int i = 0; i < 12; ++i) {
    clock.advance_ms(100);
    AIL_redbook_status(cd_player);
  }
  EXPECT_EQ(AIL_redbook_track(cd_player), 5);
  AIL_redbook_stop(cd_player);
  EXPECT_EQ(AIL_redbook_status(cd_player), SMP_DONE);
  AIL_redbook_close(cd_player);
}

// With no track file in either place the drive does not open; a folder that does not exist gives
// the same null.
TEST_F(RecordSound, NoTrackFilesNoCdPlayer) {
  TempFolder game(true);
  EXPECT_EQ(AIL_redbook_open_drive(""), nullptr);
  EXPECT_EQ(AIL_redbook_open_drive((game.path() + "/missing").c_str()), nullptr);
}

// ---- OpenAL Soft ----

// Root-mean-square level of the left and right channels.
void levels(const std::vector<int16_t>& stereo, double* left, double* right) {
  double l = 0, r = 0;
  // Left and right samples alternate. The squares are summed as double because adding up squares
  // of 16-bit samples would soon overflow an int.
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
    l += double(stereo[i]) * stereo[i];
    r += double(stereo[i + 1]) * stereo[i + 1];
  }
  const double n = double(stereo.size() / 2);
  *left = std::sqrt(l / n);
  *right = std::sqrt(r / n);
}

// Plays through OpenAL Soft's loopback device, where sound advances as the test renders it, so no
// waiting is needed. The backend's name is checked after startup, since only then is it known
// whether the loopback device was obtained.
class OpenALSound : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sound_openal_available()) GTEST_SKIP() << "OpenAL Soft was not built in";
    sound_use_backend(SoundBackend::openal_loopback);
    AIL_startup();
    if (sound_backend_name() != "openal loopback") GTEST_SKIP() << "no loopback device";
    const PCMWAVEFORMAT f = format(22050);
    ASSERT_EQ(AIL_waveOutOpen(&driver, nullptr, WAVE_MAPPER, &f), AIL_NO_ERROR);
  }
  void TearDown() override {
    AIL_shutdown();
    sound_use_backend(SoundBackend::automatic);
  }
  std::vector<int16_t> render(int ms) {
    // Sized for stereo at 22050 Hz, the rate the driver was opened with: 200 ms is 4410 frames, or
    // 8820 values.
    std::vector<int16_t> out(size_t(22050) * size_t(ms) / 1000 * 2);
    EXPECT_TRUE(sound_render(out.data(), out.size() / 2));
    return out;
  }
  HDIGDRIVER driver = nullptr;
};

TEST_F(OpenALSound, PanPlacesTheSample) {
  char text[128];
  AIL_digital_configuration(driver, nullptr, nullptr, text, sizeof text);
  EXPECT_EQ(std::string(text).rfind("OpenAL Soft", 0), 0u);
  HSAMPLE s = AIL_allocate_sample_handle(driver);
  ASSERT_TRUE(s);
  const Bytes image = tone(22050, 1000);
  for (int pan : {0, 127}) {
    AIL_init_sample(s);
    ASSERT_TRUE(AIL_set_sample_file(s, image.data(), image.size()));
    AIL_set_sample_pan(s, pan);
    AIL_start_sample(s);
    double left = 0, right = 0;
    levels(render(200), &left, &right);
    // Pan 0 is full left and 127 full right; the near side must be more than three times as loud
    // as the far one.
    EXPECT_GT(pan == 0 ? left : right, 3 * (pan == 0 ? right : left)) << pan;
    AIL_end_sample(s);
  }
  // A sample plays once and is done.
  AIL_init_sample(s);
  const Bytes short_tone = tone(22050, 50);
  ASSERT_TRUE(AIL_set_sample_file(s, short_tone.data(), short_tone.size()));
  AIL_start_sample(s);
  EXPECT_EQ(AIL_sample_status(s), SMP_PLAYING);
  // Rendering 100 ms carries the 50 ms tone past its end.
  render(100);
  EXPECT_EQ(AIL_sample_status(s), SMP_DONE);
}

TEST_F(OpenALSound, StreamsDrainAsTheyAreRendered) {
  HSTREAM s = AIL_open_pcm_stream(driver, 22050, 1);
  ASSERT_TRUE(s);
  const std::vector<int16_t> half_second(11025, 3000);
  ASSERT_TRUE(AIL_queue_pcm_stream(s, half_second.data(), half_second.size()));
  // 11025 mono samples at 22050 Hz are 500 ms; rendering 200 of them leaves about 300, give or
  // take 15.
  EXPECT_EQ(AIL_pcm_stream_queued_ms(s), 500u);
  double left = 0, right = 0;
  levels(render(200), &left, &right);
  EXPECT_GT(left, 1000);
  EXPECT_NEAR(left, right, 1.0);  // a stream stays in the middle
  EXPECT_NEAR(double(AIL_pcm_stream_queued_ms(s)), 300.0, 15.0);
  AIL_close_stream(s);
}

TEST(OpenALNullDevice, SamplesAndMusicPlayOnTheNullOutput) {
  if (!sound_openal_available()) GTEST_SKIP() << "OpenAL Soft was not built in";
  TempFolder game(true);
  const Bytes track = tone(22050, 300, 200, 2);
  game.write("music/track14.wav", std::string(track.begin(), track.end()));
  sound_use_backend(SoundBackend::openal);
  AIL_startup();
  EXPECT_EQ(sound_backend_name(), "openal");
  HDIGDRIVER d = nullptr;
  const PCMWAVEFORMAT f = format(22050);
  if (AIL_waveOutOpen(&d, nullptr, WAVE_MAPPER, &f) != AIL_NO_ERROR) {
    // There is no fixture here to clean up, so the early exit has to shut down and restore the
    // backend itself.
    AIL_shutdown();
    sound_use_backend(SoundBackend::automatic);
    GTEST_SKIP() << "no OpenAL output (ALSOFT_DRIVERS=null expected)";
  }
  HSAMPLE s = AIL_allocate_sample_handle(d);
  const Bytes image = tone(22050, 30);
  ASSERT_TRUE(AIL_set_sample_file(s, image.data(), image.size()));
  AIL_start_sample(s);
  HREDBOOK cd = AIL_redbook_open_drive("");
  ASSERT_TRUE(cd);
  uint32_t start = 0, end = 0;
  AIL_redbook_track_info(cd, 14, &start, &end);
  EXPECT_EQ(end - start, 300u);
  // Starts one past the track's beginning, as the recording test does with 1001 for a track
  // starting at 1000.
  AIL_redbook_play(cd, start + 1, end);
  EXPECT_EQ(AIL_redbook_status(cd), SMP_PLAYING);
  // The null output mixes in real time: both end within a few seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits until both sounds have ended or the deadline passes; the checks after the loop then show
  // which one, if either, was still playing.
  while ((AIL_sample_status(s) == SMP_PLAYING || AIL_redbook_status(cd) == SMP_PLAYING) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(AIL_sample_status(s), SMP_DONE);
  EXPECT_EQ(AIL_redbook_status(cd), SMP_DONE);
  AIL_shutdown();
  sound_use_backend(SoundBackend::automatic);
}

}  // namespace
