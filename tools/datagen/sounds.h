// Sounds: WAV images (16- and 8-bit PCM, IMA ADPCM), the sound archive "Sounds\Audio.snd", the
// sound list's text table "sounds.def" and its image "dsounds.bin", the synthesised sounds the game
// plays, and the music tracks "music\track%02d.wav".
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/bytes.h"

namespace datagen {

// Interleaved 16-bit samples.
struct SoundClip {
  std::vector<int16_t> samples;
  int channels = 1;
  uint32_t rate = 22050;
  size_t frames() const { return samples.size() / size_t(channels); }
};

// A PCM WAV image of 16 or 8 bits.
Bytes make_pcm_wav(const SoundClip& clip, int bits = 16);
// An IMA ADPCM WAV image with blocks of `block_align` bytes (0: 256 per channel) and a fact chunk.
Bytes make_adpcm_wav(const SoundClip& clip, uint32_t block_align = 0);
// Encodes the frames of one ADPCM block (at most its own count) the way the decoder reads them,
// starting from step index 0.
Bytes encode_adpcm_block(const int16_t* samples, size_t frames, int channels, uint32_t block_align);

// One archive entry: stored zlib-compressed when that is smaller, unless raw is asked for.
struct SoundArchiveItem {
  std::string name;
  Bytes data;
  bool raw = false;
};
// The archive: u32 count, 52-byte directory entries sorted by name without regard to case, data.
Bytes make_sound_archive(std::vector<SoundArchiveItem> items);

// One sound of the list.
struct SoundListEntry {
  std::string name;
  uint32_t id = 0;
  std::string kind;  // "system", "swap", "lock" or ""
  bool is_3d = false;
};
std::string make_sounds_def(const std::vector<SoundListEntry>& list);
Bytes make_dsounds_bin(const std::vector<SoundListEntry>& list);

// The sounds of the demo game: every id the game plays so far, with its synthesised image.
struct DemoSound {
  SoundListEntry entry;
  Bytes image;
  bool raw = false;
};
std::vector<DemoSound> make_demo_sounds();
std::vector<SoundListEntry> demo_sound_list();
Bytes make_demo_sound_archive();

// Synthesised clips.
SoundClip make_click(uint32_t rate, double frequency, double seconds);
SoundClip make_tone(uint32_t rate, double frequency, double seconds, double amplitude, int channels = 1);
SoundClip make_crackle(uint32_t rate, double seconds, uint32_t seed);
// A melody of notes (semitones above A3, -1 a rest), each `beat` seconds long.
SoundClip make_melody(uint32_t rate, const std::vector<int>& notes, double beat, int channels);

// The music tracks of the demo (the valley's track 1, the title's track 14, the credits' track 15,
// the dungeon's track 20), as files.
struct MusicTrack {
  int number;
  SoundClip clip;
};
std::vector<MusicTrack> make_demo_music();
void write_music(const std::filesystem::path& game_folder);

}  // namespace datagen
