// Movies: the movie archives "anims\velcor7.vid" and "anims\tarnis7.vid" and the movies inside
// them. A movie is a NUT file (libavformat) with one ZMBV video stream (lossless: paletted frames
// with their palette changes for the ".smk" movies, RGB 5-6-5 frames for the ".bik" ones) and,
// when it has sound, one stream of 16-bit PCM. The pictures and tones are our own, drawn here.
// Files are written bit-exact (no library version inside), so the same input gives the same bytes.
//
// Without FFmpeg at build time no movie can be encoded: movie_encoder_available() is false and
// the demo folder has no movie archives.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/sounds.h"

namespace datagen {

// The frames of one movie: either `indices` with one palette per frame (256 RGB triples), or
// `pixels` (RGB 5-6-5), each frame width x height.
struct MovieFrames {
  int width = 0, height = 0;
  uint32_t rate = 15;  // frames a second
  bool paletted = true;
  std::vector<std::vector<uint8_t>> indices;
  std::vector<std::array<uint8_t, 768>> palettes;
  std::vector<std::vector<uint16_t>> pixels;
  SoundClip sound;  // empty: no sound stream
  size_t frame_count() const { return paletted ? indices.size() : pixels.size(); }
};

bool movie_encoder_available();
// The NUT file of the movie; empty when no encoder was built in (or the frames are inconsistent).
Bytes make_movie(const MovieFrames& movie);

// The movie archive: u32 count; count entries of 44 bytes {name[40] zero-terminated, u32 offset};
// then the movies in the same order.
struct MovieArchiveItem {
  std::string name;  // with its extension
  Bytes data;
};
Bytes make_movie_archive(const std::vector<MovieArchiveItem>& items);

// Procedural movies: a paletted movie draws still rings with a square that crosses them, one step
// a frame; its palette is a ramp of `hue`, and from frame `palette_change_at` on (0: never) the
// ramp of the second hue. A 5-6-5 movie draws colour bars with a band that scrolls. `seconds` of a tone go with it when
// `tone_hz` is positive.
MovieFrames make_ring_movie(int width, int height, uint32_t frames, uint32_t rate, uint32_t hue, uint32_t second_hue,
                            uint32_t palette_change_at, double tone_hz);
MovieFrames make_bar_movie(int width, int height, uint32_t frames, uint32_t rate, double tone_hz);

// The demo's two archives: the first holds the seven full-screen movies (the three logos, "Intro
// Post", "Intro", "losegame", "end_seq1"), the second the two looping house movies "tavern" and
// "temple" ("tavern" changes its palette halfway).
struct DemoMovie {
  std::string name;  // with its extension
  MovieFrames frames;
};
std::vector<DemoMovie> make_demo_fullscreen_movies();
std::vector<DemoMovie> make_demo_house_movies();
// Writes "anims/velcor7.vid" and "anims/tarnis7.vid" into the game folder; false (and nothing
// written) without an encoder.
bool write_movie_archives(const std::filesystem::path& game_folder);

}  // namespace datagen
