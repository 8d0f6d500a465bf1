// The movie service's decoders (plat/movie.h): the library part (core/movie.cpp) keeps the
// handles, the timing, the changed rectangles, the conversion and the sound stream; a decoder
// turns the movie's bytes into pictures and sound. The FFmpeg decoder lives in ffmpeg/ (or
// core/ffmpeg_absent.cpp when FFmpeg was not found), the null one in core/movie.cpp.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "plat/movie.h"

namespace plat::detail {

// The movie's bytes: `size` bytes of `file` from `offset`. Reads never leave the range.
struct MovieSource {
  FILE* file = nullptr;
  uint64_t offset = 0;
  uint64_t size = 0;
  // Up to `count` bytes at `position` (relative to the range); the bytes read, 0 at the end, -1 on
  // a read error.
  int64_t read(uint64_t position, void* out, uint64_t count) const;
};

class MovieDecoder {
 public:
  virtual ~MovieDecoder() = default;
  virtual const MovieInfo& info() const = 0;
  // Decodes the next frame into `indices` (paletted movies) or `pixels` (5-6-5), each of
  // width x height, and the palette (768 bytes) of a paletted movie. Interleaved 16-bit samples
  // of the sound met on the way are appended to `sound`. False at the end or on an error.
  virtual bool decode(uint8_t* indices, uint16_t* pixels, uint8_t* palette, std::vector<int16_t>* sound) = 0;
  // Starts again at the first frame.
  virtual bool rewind() = 0;
};

std::unique_ptr<MovieDecoder> open_ffmpeg_decoder(const MovieSource& source, const char* name);
bool ffmpeg_decoder_built();

}  // namespace plat::detail
