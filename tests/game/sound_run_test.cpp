// The whole program heard: scripted runs on OpenAL Soft's wave-file output record the title music
// and the click of the New Game button, and in "d01" the door creaking up and its thud at the top.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "orv_run.h"
#include "plat/sound.h"

namespace {

struct Recording {
  int rate = 0;
  std::vector<float> left, right;
};

// The wave-file output: 16-bit or 32-bit float samples, mono or stereo.
Recording read_recording(const std::vector<uint8_t>& d) {
  Recording r;
  auto u16 = [&](size_t at) { return uint32_t(d[at] | d[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0) return r;
  uint32_t channels = 0, bits = 0;
  for (size_t pos = 12; pos + 8 <= d.size();) {
    const uint32_t length = u32(pos + 4);
    const size_t body = pos + 8;
    if (std::memcmp(d.data() + pos, "fmt ", 4) == 0 && body + 16 <= d.size()) {
      channels = u16(body + 2);
      r.rate = int(u32(body + 4));
      bits = u16(body + 14);
    } else if (std::memcmp(d.data() + pos, "data", 4) == 0 && channels > 0) {
      const size_t end = std::min(d.size(), body + length);
      const size_t step = bits / 8 * channels;
      for (size_t at = body; at + step <= end; at += step) {
        for (uint32_t c = 0; c < std::min(channels, 2u); ++c) {
          float v = 0;
          if (bits == 32)
            std::memcpy(&v, d.data() + at + 4 * c, 4);
          else
            v = float(int16_t(u16(at + 2 * c))) / 32768.0f;
          (c == 0 ? r.left : r.right).push_back(v);
        }
        if (channels == 1) r.right.push_back(r.left.back());
      }
      break;
    }
    pos = body + length + (length & 1);
  }
  return r;
}

// The strength of one frequency in samples [from, from + n) (Goertzel).
double tone_level(const std::vector<float>& x, size_t from, size_t n, double frequency, int rate) {
  const double k = 2 * std::cos(2 * M_PI * frequency / rate);
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < from + n && i < x.size(); ++i) {
    const double s0 = x[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(std::max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / double(n);
}

class SoundRun : public orv_run::OrvRunTest {
 protected:
  // The next runs play through OpenAL Soft into this wave file.
  orv_run::fs::path record_to_wave() {
    const orv_run::fs::path wave = root_ / "heard.wav";
    std::ofstream(root_ / "alsoft.conf") << "[wave]\nfile = " << wave.string() << "\n";
    extra_env_ = {"ORV_SOUND=openal", "ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + (root_ / "alsoft.conf").string()};
    return wave;
  }
  // ORV_SOUND_RECORDINGS=DIR keeps a copy of the recording there (to listen to or measure).
  void keep(const orv_run::fs::path& wave, const char* name) {
    if (const char* dir = std::getenv("ORV_SOUND_RECORDINGS"))
      orv_run::fs::copy_file(wave, orv_run::fs::path(dir) / name, orv_run::fs::copy_options::overwrite_existing);
  }
};

TEST_F(SoundRun, TitleMusicAndTheNewGameClickReachTheWaveFile) {
  if (!plat::sound_openal_available()) GTEST_SKIP() << "OpenAL Soft was not built in";
  const orv_run::fs::path wave = record_to_wave();
  // Without d01's own track, nothing more is heard of any music once the level is entered.
  orv_run::fs::remove(game_ / "music" / "track20.wav");
  // The title for 200 frames, then New Game.
  ASSERT_EQ(run(write_script("sound.script", orv_run::new_game_steps("", 200) + "wait 60\n")), 0) << log();
  keep(wave, "title.wav");
  const Recording r = read_recording(orv_run::read_bytes(wave));
  ASSERT_GT(r.rate, 0) << "no recording";
  const size_t window = size_t(r.rate) / 100;  // 10 ms
  // The click: the 2200 Hz burst of sound 75, in the middle (an interface sound).
  size_t click = r.left.size();
  for (size_t at = 0; at + window <= r.left.size(); at += window)
    if (tone_level(r.left, at, window, 2200, r.rate) > 0.02) {
      click = at;
      break;
    }
  ASSERT_LT(click, r.left.size()) << "no click recorded";
  EXPECT_NEAR(tone_level(r.left, click, window, 2200, r.rate), tone_level(r.right, click, window, 2200, r.rate), 0.01);
  // Before it, the title theme: its first note is A4 (440 Hz), then C5 (523 Hz).
  double a4 = 0, c5 = 0;
  for (size_t at = 0; at + 4 * window <= click; at += window) {
    a4 = std::max(a4, tone_level(r.left, at, 4 * window, 440, r.rate));
    c5 = std::max(c5, tone_level(r.right, at, 4 * window, 523.25, r.rate));
  }
  EXPECT_GT(a4, 0.01);
  EXPECT_GT(c5, 0.01);
  // New Game stops the title music: a quarter second after the click nothing more of it is heard.
  const size_t after = click + size_t(r.rate) / 4;
  if (after + 4 * window <= r.left.size()) {
    EXPECT_LT(tone_level(r.left, after, 4 * window, 440, r.rate), 0.001);
  }
}

TEST_F(SoundRun, TheDoorOfD01CreaksUpOnThePartysRightAndThuds) {
  if (!plat::sound_openal_available()) GTEST_SKIP() << "OpenAL Soft was not built in";
  const orv_run::fs::path wave = record_to_wave();
  // The title, New Game into "d01", then running east from the hall through the corridor to the
  // door, which slides up at the party's touch (its first corner ahead on the right); the party
  // runs on into the lower room and stops.
  ASSERT_EQ(run(write_script("door.script", orv_run::new_game_steps("", 150) + "wait 60\n"
                                            "keydown SHIFT\nkeydown UP\nwait 500\nkeyup UP\nkeyup SHIFT\nwait 60\n")),
            0)
      << log();
  keep(wave, "door.wav");
  const Recording r = read_recording(orv_run::read_bytes(wave));
  ASSERT_GT(r.rate, 0) << "no recording";
  const size_t window = size_t(r.rate) / 10;  // 100 ms
  const size_t end = r.left.size();
  // The click of New Game (sound 75, 2200 Hz) and before it the title theme.
  size_t click = end;
  for (size_t at = 0; at + window / 10 <= end && click == end; at += window / 10)
    if (tone_level(r.left, at, window / 10, 2200, r.rate) > 0.02) click = at;
  ASSERT_LT(click, end) << "no click recorded";
  double a4 = 0;
  for (size_t at = 0; at + window <= click; at += window / 2) a4 = std::max(a4, tone_level(r.left, at, window, 440, r.rate));
  EXPECT_GT(a4, 0.01);
  // The door's stopping sound: a thud at 54 Hz, on the right.
  // (the loudest 54 Hz window: the party's steps reach that band too, more softly, and when they
  // fall depends on how fast the mixer ran)
  size_t thud = end;
  double thud_level = 0.03;
  for (size_t at = click; at + window <= end; at += window / 2) {
    const double level = tone_level(r.right, at, window, 54, r.rate);
    if (level > thud_level) thud_level = level, thud = at;
  }
  ASSERT_LT(thud, end) << "no thud recorded";
  EXPECT_GT(tone_level(r.right, thud, window, 54, r.rate), 2 * tone_level(r.left, thud, window, 54, r.rate));
  // Before it, while the door slides up, its creak (a saw tone rising from 180 to 245 Hz, looping)
  // in the right ear only; it ends with the thud.
  const auto creak = [&](const std::vector<float>& x, size_t at) {
    double level = 0;
    for (int f = 180; f <= 240; f += 10) level = std::max(level, tone_level(x, at, window, f, r.rate));
    return level;
  };
  // "d01"'s own track follows the click: its first note is A3 (220 Hz), in both ears. How
  // long the level takes to load on a busy machine decides when it starts, so the whole recording
  // is searched, leaving out the windows where the door's right-ear creak (whose band holds
  // 220 Hz) is heard: its band louder on the right than the track's own spread (0.7 : 1) explains,
  // even when a note of the track sounds in both ears at the same time.
  double a3_left = 0, a3_right = 0;
  for (size_t at = click; at + window <= end; at += window / 2) {
    if (creak(r.right, at) > 1.5 * creak(r.left, at)) continue;
    const double l = tone_level(r.left, at, window, 220, r.rate);
    if (l > a3_left) {
      a3_left = l;
      a3_right = tone_level(r.right, at, window, 220, r.rate);
    }
  }
  // Centred: the track's own stereo spread puts a note up to 0.7 : 1 between the ears.
  EXPECT_GT(a3_left, 0.01);
  EXPECT_GT(a3_right, 0.6 * a3_left);
  EXPECT_GT(a3_left, 0.6 * a3_right);
  int creaking = 0;
  for (size_t at = std::max(click, thud - std::min(thud, 3 * size_t(r.rate))); at + window <= thud; at += window)
    if (creak(r.right, at) > 0.02 && creak(r.right, at) > 5 * creak(r.left, at)) ++creaking;
  EXPECT_GE(creaking, 3);
  // d01's track plays on in both ears (a note a little louder on the right), and when its A3 falls
  // near the thud depends on how fast the run went: only what the right ear hears beyond it counts.
  for (size_t at = thud + 2 * window; at + window <= std::min(end, thud + 7 * window); at += window)
    EXPECT_LT(creak(r.right, at), 0.015 + 1.5 * creak(r.left, at)) << "at " << double(at) / r.rate << " s";
}

}  // namespace
