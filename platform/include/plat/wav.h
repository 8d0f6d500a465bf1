// WAV images: the reader of the RIFF WAVE format (PCM of 8 or 16 bits, IMA ADPCM of 4 bits, mono
// or stereo), the IMA ADPCM decoder and the writer of 16-bit PCM images. Owned by the platform's
// sound service, which plays the images the game hands it; the sound system's file queries
// (AIL_file_type, AIL_WAV_info, AIL_decompress_ADPCM) are built on it.
//
// Every image is outside input: chunks must lie inside the image, the format chunk must come
// before the data, and ADPCM blocks are checked (block size, samples per block, step index), so
// a damaged image is refused, never read past its end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x11;

struct WavInfo {
  uint16_t format = 0;             // WAVE_FORMAT_PCM or WAVE_FORMAT_IMA_ADPCM
  uint16_t channels = 0;           // 1 or 2
  uint32_t rate = 0;               // sample frames per second
  uint16_t bits = 0;               // 8 or 16 for PCM, 4 for ADPCM
  uint16_t block_align = 0;        // bytes per frame (PCM) or per block (ADPCM)
  uint32_t samples_per_block = 0;  // ADPCM: frames per block
  size_t data_offset = 0;          // the data chunk's body within the image
  size_t data_size = 0;            // its size (PCM: whole frames only)
  uint32_t frames = 0;             // sample frames the data hold
};

// Limits of what the reader accepts.
constexpr uint32_t kWavMinRate = 1000;
constexpr uint32_t kWavMaxRate = 192000;

// Reads the header of a WAV image of `size` bytes. False when it is not a WAV image of a
// supported format or any chunk fails its checks.
bool parse_wav(const void* image, size_t size, WavInfo* info);
// The same for a file of `total_size` bytes of which `prefix` holds the first `size`: every chunk
// before the data must lie in the prefix, the data in the file (offsets count from the file start).
bool parse_wav_header(const void* prefix, size_t size, uint64_t total_size, WavInfo* info);

// The interleaved 16-bit samples of the whole image (8-bit PCM is widened, ADPCM decoded).
// False when the data fail their checks (an ADPCM step index above 88).
bool decode_wav(const void* image, size_t size, const WavInfo& info, std::vector<int16_t>* samples);

// Decodes one IMA ADPCM block of `channels` channels into `frames` interleaved frames (at most
// the block's own count). False when the block is too short for its header or a step index is
// above 88.
bool decode_ima_adpcm_block(const uint8_t* block, size_t size, int channels, uint32_t frames, int16_t* out);

// A complete 16-bit PCM WAV image of interleaved samples.
std::vector<uint8_t> make_pcm_wav(const int16_t* samples, size_t frames, int channels, uint32_t rate);

}  // namespace plat
