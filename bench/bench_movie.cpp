// Movies: decoding a 640 x 480 frame and converting it into a 16-bit buffer, against the floor of
// a memset of that buffer (counter "ratio": operation time / memset time). The movies are
// datagen's: a paletted one (into 5-6-5 and, doubled from 320 x 240, smoothed) and a 5-6-5 one.
// Each iteration decodes the next frame; the movie loops.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "datagen/movies.h"
#include "plat/movie.h"
#include "ratio_counters.h"

namespace {

constexpr int W = 640, H = 480;

struct OpenMovie {
  FILE* file = nullptr;
  plat::HMOVIE movie = nullptr;
  explicit OpenMovie(const datagen::MovieFrames& frames) {
    const datagen::Bytes bytes = datagen::make_movie(frames);
    file = std::tmpfile();
    if (bytes.empty() || !file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fflush(file);
    movie = plat::movie_open(file, 0, bytes.size(), "bench.smk");
    if (!movie) std::abort();
  }
  ~OpenMovie() {
    plat::movie_close(movie);
    std::fclose(file);
  }
};

void compare(benchmark::State& state, const datagen::MovieFrames& frames, uint32_t flags) {
  if (!plat::movie_ffmpeg_available() || !datagen::movie_encoder_available()) {
    state.SkipWithError("built without FFmpeg");
    return;
  }
  using Clock = std::chrono::steady_clock;
  OpenMovie open(frames);
  std::vector<uint16_t> buffer(static_cast<size_t>(W) * H);
  Clock::duration floor_time{}, op_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memset(buffer.data(), 0x5A, buffer.size() * 2);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    if (!plat::movie_do_frame(open.movie)) std::abort();
    const plat::MovieInfo& info = plat::movie_info(open.movie);
    // The whole picture, as after a palette change or a repaint.
    plat::movie_copy_rect(open.movie, {0, 0, info.width, info.height}, buffer.data(), W * 2, W, H, 0, 0, flags);
    plat::movie_next_frame(open.movie);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    floor_time += t1 - t0;
    op_time += t2 - t1;
  }
  report_ratio(state, floor_time, op_time);
}

void BM_MoviePaletted(benchmark::State& state) {
  static const datagen::MovieFrames frames = datagen::make_ring_movie(W, H, 30, 15, 0x3070C0, 0xC04020, 15, 0);
  compare(state, frames, plat::MOVIE_BLIT_16BIT | plat::MOVIE_BLIT_565);
}
BENCHMARK(BM_MoviePaletted);

void BM_MoviePalettedDoubledSmoothed(benchmark::State& state) {
  static const datagen::MovieFrames frames = datagen::make_ring_movie(W / 2, H / 2, 30, 15, 0x3070C0, 0, 0, 0);
  compare(state, frames,
          plat::MOVIE_BLIT_16BIT | plat::MOVIE_BLIT_565 | plat::MOVIE_BLIT_DOUBLE | plat::MOVIE_BLIT_SMOOTH);
}
BENCHMARK(BM_MoviePalettedDoubledSmoothed);

void BM_MovieRgb565(benchmark::State& state) {
  static const datagen::MovieFrames frames = datagen::make_bar_movie(W, H, 30, 15, 0);
  compare(state, frames, plat::MOVIE_BLIT_16BIT | plat::MOVIE_BLIT_565);
}
BENCHMARK(BM_MovieRgb565);

}  // namespace
