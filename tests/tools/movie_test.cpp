// The movie writer's files read back by the platform's movie service: decoded frames equal the
// source pictures and palettes, a palette change arrives on its own frame, the changed tiles, the
// loop back to frame 1, the frame timing on the platform clock, the conversion into the screen's
// two 16-bit formats, and a movie read from the middle of a file without touching its neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "datagen/movies.h"
#include "plat/clock.h"
#include "plat/movie.h"

namespace {

using datagen::Bytes;
using datagen::MovieFrames;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A temporary file holding `before` junk bytes, the movie, and `after` junk bytes.
File file_with(const Bytes& movie, size_t before, size_t after) {
  File f(std::tmpfile());
  std::vector<uint8_t> junk(std::max<size_t>({before, after, 1}), 0xA5);
  std::fwrite(junk.data(), 1, before, f.get());
  std::fwrite(movie.data(), 1, movie.size(), f.get());
  std::fwrite(junk.data(), 1, after, f.get());
  std::fflush(f.get());
  return f;
}

class MovieService : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!plat::movie_ffmpeg_available() || !datagen::movie_encoder_available()) GTEST_SKIP() << "built without FFmpeg";
    plat::movie_use_backend(plat::MovieBackend::automatic);
    previous_ = plat::set_clock(&clock_);
  }
  void TearDown() override {
    plat::set_clock(previous_);
    EXPECT_EQ(plat::movie_open_count(), 0);
  }
  plat::VirtualClock clock_{1000};
  plat::Clock* previous_ = nullptr;
};

TEST_F(MovieService, PalettedFramesAndPaletteChangesComeBackExactly) {
  const MovieFrames source = datagen::make_ring_movie(40, 30, 6, 15, 0x3070C0, 0xC04020, 3, 0);
  const Bytes bytes = datagen::make_movie(source);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(datagen::make_movie(source), bytes);  // bit-exact
  File f = file_with(bytes, 1000, 333);
  plat::HMOVIE m = plat::movie_open(f.get(), 1000, bytes.size(), "rings.smk");
  ASSERT_NE(m, nullptr);
  const plat::MovieInfo& info = plat::movie_info(m);
  EXPECT_EQ(info.width, 40);
  EXPECT_EQ(info.height, 30);
  EXPECT_EQ(info.frames, 6u);
  EXPECT_TRUE(info.paletted);
  EXPECT_FALSE(info.has_sound);
  EXPECT_EQ(info.rate_num / info.rate_den, 15u);
  for (int pass = 0; pass < 2; ++pass) {  // the second pass after the loop back to frame 1
    for (uint32_t n = 0; n < 6; ++n) {
      ASSERT_EQ(plat::movie_frame(m), n + 1);
      ASSERT_TRUE(plat::movie_do_frame(m)) << n;
      EXPECT_EQ(std::memcmp(plat::movie_indices(m), source.indices[n].data(), 40 * 30), 0) << n;
      EXPECT_EQ(std::memcmp(plat::movie_palette(m), source.palettes[n].data(), 768), 0) << n;
      // The palette changes on the first frame and on frame 4 only.
      EXPECT_EQ(plat::movie_palette_changed(m), n == 0 || n == 3) << pass << " " << n;
      plat::movie_next_frame(m);
    }
  }
  plat::movie_close(m);
}

TEST_F(MovieService, RgbFramesSoundAndTheirConversion) {
  const MovieFrames source = datagen::make_bar_movie(48, 32, 5, 15, 440);
  const Bytes bytes = datagen::make_movie(source);
  ASSERT_FALSE(bytes.empty());
  File f = file_with(bytes, 17, 0);
  plat::HMOVIE m = plat::movie_open(f.get(), 17, bytes.size(), "bars.bik");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(plat::movie_info(m).paletted);
  EXPECT_TRUE(plat::movie_info(m).has_sound);
  EXPECT_EQ(plat::movie_info(m).sound_rate, 22050u);
  ASSERT_TRUE(plat::movie_do_frame(m));
  EXPECT_EQ(std::memcmp(plat::movie_pixels(m), source.pixels[0].data(), 48 * 32 * 2), 0);
  // Into a 5-6-5 buffer the pixels stay; into 5-5-5 green loses its lowest bit.
  std::vector<uint16_t> screen(100 * 80, 0x1234);
  plat::movie_copy_rect(m, {0, 0, 48, 32}, screen.data(), 200, 100, 80, 10, 20,
                        plat::MOVIE_BLIT_16BIT | plat::MOVIE_BLIT_565);
  EXPECT_EQ(screen[20 * 100 + 10], source.pixels[0][0]);
  EXPECT_EQ(screen[(20 + 31) * 100 + 10 + 47], source.pixels[0][31 * 48 + 47]);
  EXPECT_EQ(screen[19 * 100 + 10], 0x1234);  // outside the rectangle untouched
  EXPECT_EQ(screen[20 * 100 + 58], 0x1234);
  plat::movie_copy_rect(m, {0, 0, 48, 32}, screen.data(), 200, 100, 80, 0, 0, plat::MOVIE_BLIT_16BIT);
  const uint16_t p = source.pixels[0][5];
  EXPECT_EQ(screen[5], static_cast<uint16_t>(((p >> 11) << 10) | (((p >> 6) & 31) << 5) | (p & 31)));
  // Doubled: each pixel covers two by two.
  plat::movie_copy_rect(m, {0, 0, 48, 32}, screen.data(), 200, 100, 80, 0, 0,
                        plat::MOVIE_BLIT_16BIT | plat::MOVIE_BLIT_565 | plat::MOVIE_BLIT_DOUBLE);
  for (int y : {0, 1}) EXPECT_EQ(screen[y * 100 + 2 * 7 + 1], source.pixels[0][7]);
  EXPECT_EQ(screen[63 * 100 + 95], source.pixels[0][31 * 48 + 47]);
  plat::movie_close(m);
}

TEST_F(MovieService, ChangedTilesAndTiming) {
  MovieFrames source = datagen::make_ring_movie(64, 48, 3, 10, 0x808080, 0, 0, 0);
  source.indices[1] = source.indices[0];
  source.indices[1][20 * 64 + 40] ^= 0x55;  // one pixel in tile (2, 1)
  source.indices[2] = source.indices[1];
  const Bytes bytes = datagen::make_movie(source);
  File f = file_with(bytes, 0, 0);
  plat::HMOVIE m = plat::movie_open(f.get(), 0, bytes.size(), "tiles.smk");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(plat::movie_wait(m));  // frame 1 is due at once
  ASSERT_TRUE(plat::movie_do_frame(m));
  EXPECT_EQ(plat::movie_dirty_rects(m), (std::vector<plat::MovieRect>{{0, 0, 64, 48}}));
  plat::movie_next_frame(m);
  // Frame 2 is due 100 ms after frame 1.
  clock_.advance_ms(95);
  EXPECT_TRUE(plat::movie_wait(m));
  clock_.advance_ms(5);
  EXPECT_FALSE(plat::movie_wait(m));
  ASSERT_TRUE(plat::movie_do_frame(m));
  EXPECT_EQ(plat::movie_dirty_rects(m), (std::vector<plat::MovieRect>{{32, 16, 48, 32}}));
  plat::movie_next_frame(m);
  ASSERT_TRUE(plat::movie_do_frame(m));
  EXPECT_TRUE(plat::movie_dirty_rects(m).empty());
  // Back to frame 1: the whole picture again, due at once.
  ASSERT_TRUE(plat::movie_goto_first(m));
  EXPECT_FALSE(plat::movie_wait(m));
  ASSERT_TRUE(plat::movie_do_frame(m));
  EXPECT_EQ(plat::movie_dirty_rects(m).size(), 1u);
  EXPECT_EQ(std::memcmp(plat::movie_indices(m), source.indices[0].data(), 64 * 48), 0);
  plat::movie_close(m);
}

TEST_F(MovieService, ReadsOnlyItsOwnRange) {
  const MovieFrames source = datagen::make_ring_movie(32, 24, 4, 15, 0x3070C0, 0, 0, 0);
  const Bytes bytes = datagen::make_movie(source);
  // Two copies back to back: the second read at its offset gives the same movie.
  Bytes both = bytes;
  both.insert(both.end(), bytes.begin(), bytes.end());
  File f = file_with(both, 64, 64);
  plat::HMOVIE m = plat::movie_open(f.get(), 64 + bytes.size(), bytes.size(), "second.smk");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(plat::movie_info(m).frames, 4u);
  plat::movie_close(m);
  // Cut short: refused, or it opens and its frames end early; never a read past the cut.
  for (size_t cut : {size_t{0}, size_t{10}, bytes.size() / 2, bytes.size() - 1}) {
    plat::HMOVIE c = plat::movie_open(f.get(), 64, cut, "cut.smk");
    if (!c) continue;
    for (int n = 0; n < 8 && plat::movie_do_frame(c); ++n) plat::movie_next_frame(c);
    plat::movie_close(c);
  }
  // No movie at all.
  const Bytes junk(4096, 0x5A);
  File j = file_with(junk, 0, 0);
  EXPECT_EQ(plat::movie_open(j.get(), 0, junk.size(), "junk.smk"), nullptr);
}

TEST_F(MovieService, NullBackendPlaysItsScript) {
  plat::movie_use_backend(plat::MovieBackend::null);
  plat::movie_null_script({16, 8, 3, 15, true});
  File f = file_with(Bytes(1, 0), 0, 0);
  plat::HMOVIE m = plat::movie_open(f.get(), 0, 1, "any.smk");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(plat::movie_backend_name(), "null");
  EXPECT_EQ(plat::movie_info(m).frames, 3u);
  ASSERT_TRUE(plat::movie_do_frame(m));
  EXPECT_EQ(plat::movie_indices(m)[2 * 16 + 3], 3 + 2 + 1);
  plat::movie_close(m);
  plat::movie_use_backend(plat::MovieBackend::automatic);
  plat::movie_null_script({});
}

}  // namespace
