// Test support for the video player: a movie open in `video_player` on the null movie backend,
// without any archive (its picture is the null backend's script).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/video/VideoPlayer.h"
#include "plat/movie.h"

namespace video_test {

// A movie open in the player as a house movie (mode 1) or a full-screen one (mode 2), Smacker
// kind. Closed by video_player.close().
inline void open_null_movie(int mode = 1, const plat::NullMovieScript& script = {}) {
  static FILE* bytes = [] {
    FILE* f = std::tmpfile();
    std::fputc(0, f);
    std::fflush(f);
    return f;
  }();
  plat::movie_use_backend(plat::MovieBackend::null);
  plat::movie_null_script(script);
  video_player.prepare();
  video_player.smacker = plat::movie_open(bytes, 0, 1, "test.smk");
  video_player.kind = 1;
  video_player.mode = mode;
  plat::movie_null_script({});
  plat::movie_use_backend(plat::MovieBackend::automatic);
  ASSERT_TRUE(video_player.is_open());
}

}  // namespace video_test
