// Built when FFmpeg is not found: the movie service has the null decoder only.
#include "core/movie_decoder.h"

namespace plat::detail {

std::unique_ptr<MovieDecoder> open_ffmpeg_decoder(const MovieSource&, const char*) { return nullptr; }
bool ffmpeg_decoder_built() { return false; }

}  // namespace plat::detail
