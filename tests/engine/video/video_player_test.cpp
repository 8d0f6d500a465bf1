// The video player over archives written by datagen: lookups in the two archives, its boxes, the
// blit flags of the pixel formats, full-screen movies drawn to the front buffer as the screen's
// own conversion gives their colours, and house movies drawn into the 2D buffer at (8, 8) with
// their palette changes, loops, reopening and early finish.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/movies.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/display/display_fixture.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "engine/video/VideoPlayer.h"
#include "engine/video/video_fixture.h"
#include "plat/movie.h"
#include "plat/surface.h"

namespace {

namespace fs = std::filesystem;
using datagen::MovieFrames;

class VideoPlayerTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (!plat::movie_ffmpeg_available() || !datagen::movie_encoder_available()) GTEST_SKIP() << "built without FFmpeg";
  }
  void TearDown() override {
    video_player.close();
    video_player.close_archives();
    video_player.keep_cd_paused = false;
    std::memset(sound_system.cd_folder, 0, sizeof sound_system.cd_folder);
    screen.ReleaseDevices();
    screen.windowed = 1;
    main_window = nullptr;
    EXPECT_EQ(plat::movie_open_count(), 0);
    DisplayTest::TearDown();
  }

  void start_display() {
    main_window = make_window();
    ASSERT_TRUE(screen.InitWindowed(main_window));
    plat::SetFocus(main_window);
  }

  static void write_archive(const fs::path& path, const std::vector<std::pair<std::string, const MovieFrames*>>& movies) {
    std::vector<datagen::MovieArchiveItem> items;
    for (const auto& [name, frames] : movies) items.push_back({name, datagen::make_movie(*frames)});
    datagen::write_file(path, datagen::make_movie_archive(items));
  }

  // The first archive: "Intro.BIK" (bars), "shared.smk" (blue rings), "one.smk" (one frame);
  // the second: "shared.smk" (red rings), "house.smk" (palette change at frame 3 of 5).
  void write_archives(const fs::path& second_folder = {}) {
    write_archive("anims/velcor7.vid", {{"Intro.BIK", &bars_}, {"shared.smk", &blue_}, {"one.smk", &one_}});
    write_archive((second_folder.empty() ? fs::path("anims") : second_folder / "anims") / "tarnis7.vid",
                  {{"shared.smk", &red_}, {"house.smk", &house_}});
  }

  std::vector<std::string> box_texts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(b.caption + ": " + b.text);
    return out;
  }

  // The 16-bit pixel of the screen's format for palette entry i of frame n of a paletted movie.
  static uint16_t colour(const MovieFrames& m, size_t n, uint8_t i) {
    return rgb_to_pixel16(m.palettes[n][3 * i], m.palettes[n][3 * i + 1], m.palettes[n][3 * i + 2]);
  }

  // Whether the 2D buffer holds frame n of the house movie at (8, 8).
  bool house_frame_shown(size_t n) {
    screen.Begin2D();
    bool same = screen.pixels != nullptr;
    for (int y = 0; y < house_.height && same; ++y)
      for (int x = 0; x < house_.width && same; ++x)
        same = screen.pixels[(y + 8) * screen.pixels_pitch + x + 8] ==
               colour(house_, n, house_.indices[n][static_cast<size_t>(y) * house_.width + x]);
    screen.End2D();
    return same;
  }

  MovieFrames bars_ = datagen::make_bar_movie(32, 16, 3, 15, 0);
  MovieFrames blue_ = datagen::make_ring_movie(24, 16, 2, 15, 0x2040F0, 0, 0, 0);
  MovieFrames red_ = datagen::make_ring_movie(24, 16, 2, 15, 0xF04020, 0, 0, 0);
  MovieFrames one_ = datagen::make_ring_movie(640, 480, 1, 15, 0x40C040, 0, 0, 0);
  MovieFrames house_ = datagen::make_ring_movie(40, 24, 5, 15, 0xB08040, 0x4080B0, 2, 0);
};

TEST_F(VideoPlayerTest, LookupsTakeTheFirstArchiveAndIgnoreCase) {
  write_archives();
  video_player.open_archives();
  EXPECT_TRUE(boxes.empty()) << box_texts()[0];
  EXPECT_EQ(video_player.entry_count[0], 3);
  EXPECT_EQ(video_player.entry_count[1], 2);
  // In both archives: the first's (blue).
  plat::HMOVIE shared = video_player.open_smacker("SHARED.SMK");
  ASSERT_NE(shared, nullptr);
  ASSERT_TRUE(plat::movie_do_frame(shared));
  EXPECT_EQ(plat::movie_palette(shared)[3 * 200 + 2], blue_.palettes[0][3 * 200 + 2]);
  EXPECT_NE(blue_.palettes[0][3 * 200 + 2], red_.palettes[0][3 * 200 + 2]);
  plat::movie_close(shared);
  // Only in the second.
  plat::HMOVIE house = video_player.open_smacker("house.smk");
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(plat::movie_info(house).frames, 5u);
  plat::movie_close(house);
  EXPECT_EQ(video_player.open_smacker("nothing.smk"), nullptr);
  // "Intro.BIK" answers "intro", on the Bink path.
  start_display();
  ASSERT_EQ(video_player.open_movie("intro", 0, 0), 1);
  EXPECT_EQ(video_player.kind, 2);
  EXPECT_EQ(video_player.mode, 2);
  EXPECT_STREQ(video_player.name, "intro");
  ASSERT_NE(video_player.bink_buffer, nullptr);
  EXPECT_EQ(video_player.bink_buffer->width, 32);
  // A second open is refused while one is open.
  EXPECT_EQ(video_player.open_movie("shared", 0, 0), 0);
  video_player.close();
  EXPECT_FALSE(video_player.is_open());
  EXPECT_EQ(video_player.open, 0);
}

TEST_F(VideoPlayerTest, MissingFilesAndMoviesAreReportedInTheirBoxes) {
  // No first archive.
  video_player.open_archives();
  // The second archive only in the CD folder: found there.
  write_archives(dir_ / "cd");
  fs::rename("anims/velcor7.vid", "first.vid");
  video_player.open_archives();
  fs::rename("first.vid", "anims/velcor7.vid");
  std::snprintf(sound_system.cd_folder, sizeof sound_system.cd_folder, "%s", (dir_ / "cd").c_str());
  video_player.open_archives();
  EXPECT_EQ(video_player.entry_count[1], 2);
  // Nowhere: the box names the CD path that was tried, and nothing is read.
  std::snprintf(sound_system.cd_folder, sizeof sound_system.cd_folder, "%s", (dir_ / "elsewhere").c_str());
  video_player.open_archives();
  EXPECT_EQ(video_player.entry_count[0], 0);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(box_texts()[0], "Video File Error: Can't open file - anims\\velcor7.vid");
  EXPECT_EQ(box_texts()[1], "Video File Error: Can't open file - anims\\velcor7.vid");
  EXPECT_EQ(box_texts()[2], "Video File Error: Can't open file - " + (dir_ / "elsewhere").string() + "/anims/tarnis7.vid");
  boxes.clear();

  std::memset(sound_system.cd_folder, 0, sizeof sound_system.cd_folder);
  fs::copy_file(dir_ / "cd" / "anims" / "tarnis7.vid", "anims/tarnis7.vid");
  video_player.open_archives();
  ASSERT_TRUE(boxes.empty());
  start_display();
  EXPECT_EQ(video_player.open_movie("nothing", 0, 1), 0);
  EXPECT_EQ(video_player.open_house_movie("nothing", 1), 0);
  EXPECT_FALSE(video_player.is_open());
  EXPECT_EQ(video_player.open, 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(box_texts()[0], "Smacker Error: Can't load file - anims\\nothing.smk");
  EXPECT_EQ(boxes[1].caption, "Fatal Exception");
  EXPECT_NE(boxes[1].text.find("Can't load nothing.smk"), std::string::npos) << boxes[1].text;

  // A damaged directory is refused like a missing file: a count larger than the file, a name
  // without its end, an offset past the end.
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  const std::string text = engine_test::read_file("anims/tarnis7.vid");
  const datagen::Bytes good(text.begin(), text.end());
  for (const Case& c : {Case{"count", 3, 0x40}, Case{"name", 39, 'x'}, Case{"offset", 4 + 44 + 43, 0x10}}) {
    SCOPED_TRACE(c.what);
    datagen::Bytes bad = good;
    if (c.what == std::string("name")) std::fill(bad.begin() + 4, bad.begin() + 44, 'x');
    else bad[c.at] = c.value;
    datagen::write_file("anims/tarnis7.vid", bad);
    boxes.clear();
    video_player.open_archives();
    EXPECT_EQ(video_player.entry_count[0], 0);
    EXPECT_EQ(video_player.entry_count[1], 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(box_texts()[0], "Video File Error: Can't open file - anims\\tarnis7.vid");
  }
}

TEST_F(VideoPlayerTest, BlitFlagsOfThePixelFormats) {
  struct Case {
    uint32_t bits, red, green, blue, flags;
  };
  for (const Case& c : {Case{8, 0, 0, 0, 0}, Case{16, 0xF800, 0x07E0, 0x001F, 0xC0000000u},
                        Case{16, 0x7C00, 0x03E0, 0x001F, 0x80000000u}, Case{16, 0x001F, 0x07E0, 0xF800, 0},
                        Case{32, 0xFF0000, 0xFF00, 0xFF, 0}}) {
    plat::DDPIXELFORMAT f{};
    f.dwRGBBitCount = c.bits;
    f.dwRBitMask = c.red;
    f.dwGBitMask = c.green;
    f.dwBBitMask = c.blue;
    EXPECT_EQ(CVideoPlayer::blit_flags_of(f), c.flags) << c.bits << " " << c.red;
  }
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& b : boxes) EXPECT_EQ(b.caption + ": " + b.text, "Smacker Error: Unsupported pixel format.");
}

TEST_F(VideoPlayerTest, FullScreenMoviesRespectNoAnimationAndTheirOffset) {
  write_archives();
  video_player.open_archives();
  start_display();
  for (uint32_t flag : {APP_NO_ANIM, APP_NO_INTRO}) {
    app_flags = flag;
    video_player.play_fullscreen("nothing", 20, 1, 1);
    EXPECT_TRUE(boxes.empty());  // not even looked for
    EXPECT_EQ(video_player.playing_fullscreen, 0);
  }
  app_flags = 0;
  video_player.play_fullscreen("nothing", 2, 1, 1);
  EXPECT_EQ(video_player.y_offset, 0);  // 2 counts as 0
  video_player.play_fullscreen("nothing", 20, 1, 1);
  EXPECT_EQ(video_player.y_offset, 20);
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(VideoPlayerTest, FullScreenFramesShowTheSourceColoursOnA555Screen) {
  plat::set_desktop_format_555(true);
  reset_screen_pixel_format();
  write_archives();
  video_player.open_archives();
  start_display();
  ASSERT_EQ(screen.pixel_format.dwGBitMask, 0x03E0u);
  const uint64_t before = plat::presented_frame_count();
  video_player.play_fullscreen("one", 0, 0, 1);  // a one-frame movie closes after its first frame
  EXPECT_FALSE(video_player.is_open());
  EXPECT_EQ(video_player.playing_fullscreen, 0);
  EXPECT_GT(plat::presented_frame_count(), before);
  const plat::Frame f = last_frame();
  ASSERT_EQ(f.width, 640);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 5)
      ASSERT_EQ(f.pixels[static_cast<size_t>(y) * 640 + x], colour(one_, 0, one_.indices[0][static_cast<size_t>(y) * 640 + x]))
          << x << "," << y;
  plat::set_desktop_format_555(false);
}

TEST_F(VideoPlayerTest, AKeyCutsAFullScreenMovieShort) {
  write_archives();
  video_player.open_archives();
  start_display();
  // The null backend's long movie, aborted from inside the loop as the window procedure would.
  plat::movie_use_backend(plat::MovieBackend::null);
  plat::movie_null_script({32, 16, 1000, 15, true});
  int turns = 0;
  struct Shell : VideoShell {
    int* turns;
    int32_t state = 0;
    int32_t ui_state() const override { return state; }
    void set_ui_state(int32_t s) override { state = s; }
    void front_end_actions() override {
      if (++*turns == 50) video_player.request_abort();
    }
  } shell;
  shell.turns = &turns;
  VideoShell* previous = video_shell;
  video_shell = &shell;
  video_player.play_fullscreen("shared", 0, 1, 1);
  video_shell = previous;
  plat::movie_use_backend(plat::MovieBackend::automatic);
  plat::movie_null_script({});
  EXPECT_EQ(turns, 50);
  EXPECT_EQ(video_player.abort, 1);
  EXPECT_FALSE(video_player.is_open());
  EXPECT_EQ(shell.state, 0);  // the movie's interface state 16 is reset
}

TEST_F(VideoPlayerTest, HouseMoviesLoopWithTheirPaletteChangesAtEightEight) {
  write_archives();
  video_player.open_archives();
  start_display();
  ASSERT_EQ(video_player.open_house_movie("house", 1), 1);
  EXPECT_EQ(video_player.mode, 1);
  EXPECT_EQ(video_player.kind, 1);
  // open_house_movie decodes frame 1; the game loop then shows each frame as it is due.
  EXPECT_TRUE(house_frame_shown(0));
  std::vector<size_t> shown;
  for (int step = 0; step < 12; ++step) {
    const uint32_t frame = video_player.current_frame();
    video_player.show_house_frame();
    ASSERT_TRUE(video_player.is_open());
    EXPECT_TRUE(house_frame_shown(frame - 1)) << frame;
    shown.push_back(frame);
  }
  // Frames 1-5, then frame 1 again: the palette of frame 3 (index 2) arrives on its frame.
  EXPECT_EQ(shown, (std::vector<size_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}));
  EXPECT_NE(colour(house_, 1, 200), colour(house_, 2, 200));
  // The window toggle reopens it: from frame 1, still looping.
  video_player.reopen();
  ASSERT_TRUE(video_player.is_open());
  EXPECT_EQ(video_player.mode, 1);
  EXPECT_EQ(video_player.loop, 1);
  EXPECT_TRUE(house_frame_shown(0));
  EXPECT_EQ(video_player.current_frame(), 1u);
  for (int step = 0; step < 7; ++step) video_player.show_house_frame();
  EXPECT_TRUE(video_player.is_open());
  EXPECT_EQ(video_player.current_frame(), 3u);
  // Rewinding: frame 1 is decoded again, frame 2 next.
  video_player.rewind_house_movie();
  EXPECT_EQ(video_player.current_frame(), 1u);
  video_player.close();
  // Without looping it closes after its last frame.
  ASSERT_EQ(video_player.open_house_movie("house", 0), 1);
  for (int step = 0; step < 5; ++step) video_player.show_house_frame();
  EXPECT_FALSE(video_player.is_open());
}

TEST_F(VideoPlayerTest, HouseMovieFramesComeDueOnTheGameLoopsTicks) {
  write_archives();
  video_player.open_archives();
  start_display();
  ASSERT_EQ(video_player.open_house_movie("house", 1), 1);
  const plat::MovieInfo& info = plat::movie_info(video_player.smacker);
  ASSERT_EQ(info.rate_num, 15u);
  ASSERT_EQ(info.rate_den, 1u);
  // 128 / 15 = 8.53 ticks a frame: one tick a loop frame brings frames due on the 9th, 18th and
  // 26th tick (the remainder carries over), whatever the platform's clock says meanwhile.
  std::vector<int> due_at;
  for (int tick = 1; tick <= 26; ++tick)
    if (video_player.house_frame_due(1)) due_at.push_back(tick);
  EXPECT_EQ(due_at, (std::vector<int>{9, 18, 26}));
  // A stall of several seconds gives one frame, not a burst, and the count starts afresh.
  EXPECT_TRUE(video_player.house_frame_due(1000));
  EXPECT_FALSE(video_player.house_frame_due(0));
  EXPECT_FALSE(video_player.house_frame_due(8));
  EXPECT_TRUE(video_player.house_frame_due(1));
  // Rewinding starts the count again too; nothing is due without a house movie.
  EXPECT_FALSE(video_player.house_frame_due(8));
  video_player.rewind_house_movie();
  EXPECT_FALSE(video_player.house_frame_due(8));
  EXPECT_TRUE(video_player.house_frame_due(1));
  video_player.close();
  EXPECT_FALSE(video_player.house_frame_due(100));
}

TEST_F(VideoPlayerTest, FinishAtFrameStopsThereAndCloses) {
  write_archives();
  video_player.open_archives();
  start_display();
  ASSERT_EQ(video_player.open_house_movie("house", 1), 1);
  EXPECT_EQ(video_player.finish_at_frame(3), 3u);
  EXPECT_FALSE(video_player.is_open());
  ASSERT_EQ(video_player.open_house_movie("house", 1), 1);
  EXPECT_EQ(video_player.finish_at_frame(99), 5u);  // never past the last frame
  EXPECT_FALSE(video_player.is_open());
  EXPECT_EQ(video_player.finish_at_frame(3), 0u);  // nothing open
}

}  // namespace
