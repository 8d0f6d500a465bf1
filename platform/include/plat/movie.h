// The movie service: what the game expects of a movie player library. A movie is opened from an
// open file at an offset and read only inside its byte range; its frames are decoded one at a
// time into the movie's own picture (8-bit indices with a palette, or 16-bit 5-6-5), with the
// rectangles that changed since the previous frame and whether the palette changed; the player
// asks whether the next frame is due (the movie's rate on the platform clock, plat/clock.h, so a
// scripted run shows the same frames every time), goes back to frame 1, and converts rectangles
// of the picture into a 16-bit buffer of the screen's format (5-6-5 or 5-5-5, at its own size or
// doubled, doubled pictures smoothed or not). A movie's sound plays as a PCM stream of the sound
// service's output (plat/sound.h), fed as frames are decoded.
//
// Owned by the platform. The game's video player (engine/video) calls it; datagen writes the
// movies it reads and the fuzz target feeds it bytes.
//
// Backends (chosen when a movie is opened):
//  - "ffmpeg": libavformat/libavcodec. The container is found from the content (the name's
//    extension only orders the probe); the first video stream is the picture (a movie without
//    one is refused), the first audio stream the sound. PAL8 frames keep their indices and
//    palette, RGB 5-6-5 frames their pixels; any other format is converted to 5-6-5.
//  - "null": decodes nothing: any non-empty range opens as the movie its script describes
//    (size, frame count, rate), whose frame n fills pixel (x, y) with index (x + y + n) & 255
//    over a grey palette. For tests of the player's loop, looping, aborting and timing.
// movie_use_backend chooses; by default "ffmpeg" when it was built in, else "null".
//
// Main thread only (the sound it queues is played by the sound service's own threads).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plat/sound.h"

namespace plat {

struct Movie;
using HMOVIE = Movie*;

// Conversion flags (the player library's blitter values): the target's pixel format and the
// doubling. 16-bit targets are 5-5-5 unless MOVIE_BLIT_565 is set as well.
constexpr uint32_t MOVIE_BLIT_DOUBLE = 0x00000002;  // twice as wide and high
constexpr uint32_t MOVIE_BLIT_SMOOTH = 0x00000004;  // doubled pixels interpolated from their neighbours
constexpr uint32_t MOVIE_BLIT_565 = 0x40000000;
constexpr uint32_t MOVIE_BLIT_16BIT = 0x80000000;

// A rectangle of the movie's picture; right and bottom exclusive.
struct MovieRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const MovieRect&) const = default;
};

struct MovieInfo {
  int32_t width = 0, height = 0;
  uint32_t frames = 0;                 // at least 1
  uint32_t rate_num = 15, rate_den = 1;  // frames a second, as a fraction
  bool paletted = false;               // 8-bit frames with a palette, else 16-bit 5-6-5
  bool has_sound = false;
  uint32_t sound_rate = 0;
  int32_t sound_channels = 0;
};

// Changed areas are found in tiles of this size.
constexpr int32_t kMovieTile = 16;
// Movies larger than this are refused.
constexpr int32_t kMovieMaxSide = 1024;

// Opens the movie held in `size` bytes of `file` from `offset` (nothing outside that range is
// read; the file's position is not kept). `name` (with its extension) orders the format probe.
// Null when the bytes are no movie the backend reads, have no video stream, or a side is 0 or
// above kMovieMaxSide. The movie is at frame 1, due at once.
HMOVIE movie_open(FILE* file, uint64_t offset, uint64_t size, const char* name);
void movie_close(HMOVIE movie);
const MovieInfo& movie_info(HMOVIE movie);
// The frame the next movie_do_frame decodes (1 to frames).
uint32_t movie_frame(HMOVIE movie);

// Decodes the current frame into the picture. A frame is decoded once: asked again before
// movie_next_frame, the picture stays and nothing counts as changed. False on a decode error (the
// picture is then unchanged and the movie should be closed).
bool movie_do_frame(HMOVIE movie);
// After movie_do_frame: the tiles that changed since the previous picture, joined along rows
// (the whole picture after the first frame, a palette change or going back to frame 1).
const std::vector<MovieRect>& movie_dirty_rects(HMOVIE movie);
// After movie_do_frame: this frame brought a new palette (paletted movies; its first frame
// always does). The palette: 256 red, green, blue triples.
bool movie_palette_changed(HMOVIE movie);
const uint8_t* movie_palette(HMOVIE movie);
// The picture: width x height indices (paletted) or 5-6-5 pixels.
const uint8_t* movie_indices(HMOVIE movie);
const uint16_t* movie_pixels(HMOVIE movie);

// Moves to the next frame; after the last one back to frame 1 (the decoder starts again).
void movie_next_frame(HMOVIE movie);
// True while the current frame is not yet due. Frame n is due (n - 1) / rate seconds after the
// movie was opened or went back to frame 1; a movie more than a second late starts its count
// again at the current frame.
bool movie_wait(HMOVIE movie);
// Back to frame 1, due at once. False when the decoder cannot start again.
bool movie_goto_first(HMOVIE movie);

// Converts the rectangle `source` of the picture into a 16-bit buffer (rows `pitch` bytes apart,
// `width` x `height` pixels) with the movie's top-left corner at (x, y): the rectangle lands at
// (x + left, y + top), or (x + 2 left, y + 2 top) at twice its size with MOVIE_BLIT_DOUBLE.
// Pixels outside the buffer are skipped. Channels take the top bits of the 8-bit colour, as the
// screen's own conversion does; a 5-6-5 picture keeps its pixels on a 5-6-5 buffer.
void movie_copy_rect(HMOVIE movie, const MovieRect& source, void* buffer, int32_t pitch, int32_t width,
                     int32_t height, int32_t x, int32_t y, uint32_t flags);

// Sound: the movie's sound plays on the output `driver` (null: silent) as frames are decoded.
void movie_set_sound_output(HMOVIE movie, HDIGDRIVER driver);
void movie_sound_on(HMOVIE movie, bool on);
// 0 to 32767 (the player library's scale); 32767 is full volume.
void movie_set_volume(HMOVIE movie, int32_t volume);
void movie_pause(HMOVIE movie, bool paused);

// ---- backends ----
enum class MovieBackend { automatic, ffmpeg, null };
void movie_use_backend(MovieBackend backend);
bool movie_ffmpeg_available();
// The backend the next movie_open uses ("ffmpeg" or "null").
std::string movie_backend_name();
// The movie the null backend shows.
struct NullMovieScript {
  int32_t width = 64, height = 48;
  uint32_t frames = 10;
  uint32_t rate = 15;
  bool paletted = true;
};
void movie_null_script(const NullMovieScript& script);
// Movies open now (tests: nothing is left open).
int movie_open_count();

}  // namespace plat
