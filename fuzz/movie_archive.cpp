// Fuzz target: a movie archive ".vid". The input is the first archive (the second is the same
// bytes); its directory is read, and the movies of its first entries are opened through the
// bounded reader and a few of their frames decoded and converted, as the player does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/video/VideoPlayer.h"
#include "fuzz_support.h"
#include "plat/movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  fuzz_support::MemoryFile first("anims\\velcor7.vid", data, size);
  fuzz_support::MemoryFile second("anims\\tarnis7.vid", data, size);
  video_player.open_archives();
  const int32_t count = video_player.entry_count[0];
  if (count < 0 || count != video_player.entry_count[1]) std::abort();
  if (count > 0 && static_cast<uint64_t>(count) * CVideoPlayer::kEntrySize + 4 > size) std::abort();
  std::vector<uint16_t> picture(640 * 480);
  for (int32_t i = 0; i < count && i < 4; ++i) {
    char name[CVideoPlayer::kNameSize + 1] = {};
    std::memcpy(name, video_player.directory[0] + static_cast<size_t>(i) * CVideoPlayer::kEntrySize, CVideoPlayer::kNameSize);
    plat::HMOVIE movie = video_player.open_smacker(name);
    if (!movie) continue;
    const plat::MovieInfo& info = plat::movie_info(movie);
    if (info.width <= 0 || info.height <= 0 || info.width > plat::kMovieMaxSide || info.height > plat::kMovieMaxSide)
      std::abort();
    for (int n = 0; n < 4 && plat::movie_do_frame(movie); ++n) {
      for (const plat::MovieRect& r : plat::movie_dirty_rects(movie))
        plat::movie_copy_rect(movie, r, picture.data(), 640 * 2, 640, 480, 8, 8,
                              plat::MOVIE_BLIT_16BIT | plat::MOVIE_BLIT_565 | (n & 1 ? plat::MOVIE_BLIT_DOUBLE : 0));
      plat::movie_next_frame(movie);
    }
    plat::movie_close(movie);
  }
  video_player.close_archives();
  if (plat::movie_open_count() != 0) std::abort();
  return 0;
}
