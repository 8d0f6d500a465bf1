/*
 * Reads and writes RIFF wave images. parse_wav_header walks the chunks and fills a WavInfo;
 * decode_wav then uses its offset, size and frame count to produce interleaved 16-bit samples,
 * directly for PCM and block by block through decode_ima_adpcm_block for IMA ADPCM. Parsing
 * therefore has to succeed before decoding. make_pcm_wav goes the other way and builds a 16-bit
 * PCM image with a 44-byte header.
 */
#include "plat/wav.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}


constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// One channel's decoder state.
struct ImaState {
  int predictor = 0;
  int index = 0;
  // Each shift truncates on its own, so the sum cannot be folded into one multiplication. From
  // predictor 0 and index 0 (step 7), nibble 7 gives 0 + 7 + 3 + 1 = 11, and the index moves to 8,
  // where the step is 16.
  int16_t next(unsigned nibble) {
    const int step = kStepTable[index];
    int diff = step >> 3;
    if (nibble & 4) diff += step;
    if (nibble & 2) diff += step >> 1;
    if (nibble & 1) diff += step >> 2;
    predictor += (nibble & 8) ? -diff : diff;
    // Both clamps matter: this one keeps the cast below lossless, the next keeps the index inside
    // the 89-entry step table.
    predictor = std::clamp(predictor, -32768, 32767);
    index = std::clamp(index + kIndexTable[nibble & 15], 0, 88);
    return static_cast<int16_t>(predictor);
  }
};

// Frames of one ADPCM block of `block_align` bytes.
uint32_t adpcm_block_frames(uint32_t block_align, int channels) {
  // Two samples per byte after the headers, plus the one stored in each header: 256 bytes mono
  // give 252 * 2 + 1 = 505. Requires block_align to be at least the header size, or the unsigned
  // subtraction wraps.
  return (block_align - 4u * unsigned(channels)) * 2u / unsigned(channels) + 1u;
}

}  // namespace

bool parse_wav(const void* image, size_t size, WavInfo* info) { return parse_wav_header(image, size, size, info); }

// The prefix may be just the start of the file; total_size is what bounds the data chunk. On
// failure *info is left untouched.
bool parse_wav_header(const void* prefix, size_t size, uint64_t total_size, WavInfo* info) {
  const uint8_t* p = static_cast<const uint8_t*>(prefix);
  if (!p || size < 12 || size > total_size || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return false;
  // The RIFF size may not claim more than the file holds.
  const uint64_t riff_end = uint64_t{le32(p + 4)} + 8;
  if (riff_end > total_size || riff_end < 12) return false;
  WavInfo w;
  bool have_format = false;
  uint32_t fact_frames = 0;
  bool have_fact = false;
  size_t pos = 12;
  // Chunk headers and every chunk but the data lie in the prefix; the data in the file.
  while (pos + 8 <= riff_end) {
    if (pos + 8 > size) return false;
    const uint8_t* chunk = p + pos;
    const uint64_t length = le32(chunk + 4);
    const size_t body = pos + 8;
    // Written as a subtraction so a huge length cannot overflow; the loop condition guarantees
    // body <= riff_end.
    if (length > riff_end - body) return false;
    const bool in_prefix = length <= size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || have_format || !in_prefix) return false;
      w.format = le16(p + body);
      w.channels = le16(p + body + 2);
      w.rate = le32(p + body + 4);
      w.block_align = le16(p + body + 12);
      w.bits = le16(p + body + 14);
      if (w.channels < 1 || w.channels > 2 || w.rate < kWavMinRate || w.rate > kWavMaxRate) return false;
      if (w.format == WAVE_FORMAT_PCM) {
        if (w.bits != 8 && w.bits != 16) return false;
        if (w.block_align != w.channels * w.bits / 8) return false;
      } else if (w.format == WAVE_FORMAT_IMA_ADPCM) {
        if (w.bits != 4 || length < 20) return false;
        // A block: a 4-byte header per channel, then whole 4-byte words per channel.
        const uint32_t header = 4u * w.channels;
        // One word per channel is as large as the headers together, so the same number serves as
        // the divisor.
        if (w.block_align <= header || (w.block_align - header) % header != 0) return false;
        w.samples_per_block = adpcm_block_frames(w.block_align, w.channels);
        // The length check above makes bytes 16 to 19 part of the chunk, so both fields may be
        // read.
        if (le16(p + body + 16) >= 2 && le16(p + body + 18) != w.samples_per_block) return false;
      } else {
        return false;
      }
      have_format = true;
    } else if (std::memcmp(chunk, "fact", 4) == 0 && length >= 4) {
      if (!in_prefix) return false;
      fact_frames = le32(p + body);
      have_fact = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The frame count below is derived from the format, so the format chunk has to come first.
      if (!have_format) return false;
      w.data_offset = body;
      w.data_size = static_cast<size_t>(length);
      if (w.format == WAVE_FORMAT_PCM) {
        // Drops a trailing partial frame: with 4-byte frames, 4003 bytes become 4000, or 1000
        // frames.
        w.data_size -= w.data_size % w.block_align;
        w.frames = static_cast<uint32_t>(std::min<size_t>(w.data_size / w.block_align, UINT32_MAX));
      } else {
        const size_t blocks = w.data_size / w.block_align;
        const size_t rest = w.data_size % w.block_align;
        uint64_t frames = uint64_t(blocks) * w.samples_per_block;
        // A short last block holds its header sample and 8 frames per whole word set.
        if (rest >= 4u * w.channels) frames += 1 + (rest - 4u * w.channels) / (4u * w.channels) * 8;
        // The fact count can only shorten the sound, which trims the padding samples of the last
        // block; a larger one is ignored.
        if (have_fact && fact_frames < frames) frames = fact_frames;
        w.frames = static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX));
      }
      *info = w;
      return true;
    }
    // Chunks are padded to even length: a 5-byte body at 20 puts the next header at 26.
    const uint64_t next = body + length + (length & 1);
    if (next > size) return false;
    pos = static_cast<size_t>(next);
  }
  return false;
}

// Writes interleaved samples, so out needs room for frames * channels values. The index byte is
// checked here because next() uses it for a table lookup before its own clamp.
bool decode_ima_adpcm_block(const uint8_t* block, size_t size, int channels, uint32_t frames, int16_t* out) {
  if (channels < 1 || channels > 2 || size < 4u * unsigned(channels)) return false;
  ImaState state[2];
  for (int c = 0; c < channels; ++c) {
    const uint8_t* h = block + 4 * c;
    state[c].predictor = static_cast<int16_t>(le16(h));
    state[c].index = h[2];
    if (state[c].index > 88) return false;
  }
  if (frames == 0) return true;
  // The header's predictor is itself the first frame, which is why done starts at 1.
  for (int c = 0; c < channels; ++c) out[c] = static_cast<int16_t>(state[c].predictor);
  uint32_t done = 1;
  size_t pos = 4u * unsigned(channels);
  // Each round: 4 bytes (8 samples) for every channel in turn.
  while (done < frames && pos + 4u * unsigned(channels) <= size) {
    const uint32_t count = std::min<uint32_t>(8, frames - done);
    for (int c = 0; c < channels; ++c) {
      const uint8_t* word = block + pos + 4 * c;
      for (uint32_t i = 0; i < count; ++i) {
        // The low nibble comes first: byte 0xA3 yields 3, then 10.
        const unsigned nibble = (word[i / 2] >> ((i & 1) * 4)) & 15;
        out[size_t(done + i) * unsigned(channels) + unsigned(c)] = state[c].next(nibble);
      }
    }
    done += count;
    pos += 4u * unsigned(channels);
  }
  return true;
}

bool decode_wav(const void* image, size_t size, const WavInfo& info, std::vector<int16_t>* samples) {
  const uint8_t* p = static_cast<const uint8_t*>(image);
  if (info.data_offset > size || info.data_size > size - info.data_offset || info.channels < 1 || info.channels > 2)
    return false;
  const uint8_t* data = p + info.data_offset;
  const size_t channels = info.channels;
  samples->assign(size_t(info.frames) * channels, 0);
  if (info.format == WAVE_FORMAT_PCM) {
    if (size_t(info.frames) * info.block_align > info.data_size) return false;
    // 8-bit samples are unsigned around 128, so 128 becomes 0, 0 becomes -32768 and 255 becomes
    // 32512.
    for (size_t i = 0; i < samples->size(); ++i)
      (*samples)[i] = info.bits == 8 ? static_cast<int16_t>((int(data[i]) - 128) << 8)
                                     : static_cast<int16_t>(le16(data + 2 * i));
    return true;
  }
  if (info.format != WAVE_FORMAT_IMA_ADPCM || info.block_align == 0 || info.samples_per_block == 0) return false;
  uint32_t done = 0;
  size_t pos = 0;
  while (done < info.frames) {
    if (pos >= info.data_size) return false;
    // The last block may be shorter than block_align; one too short for its headers makes the
    // block decoder fail.
    const size_t length = std::min<size_t>(info.block_align, info.data_size - pos);
    const uint32_t frames = std::min(info.samples_per_block, info.frames - done);
    if (!decode_ima_adpcm_block(data + pos, length, info.channels, frames, samples->data() + size_t(done) * channels))
      return false;
    done += frames;
    pos += length;
  }
  return true;
}

std::vector<uint8_t> make_pcm_wav(const int16_t* samples, size_t frames, int channels, uint32_t rate) {
  const uint32_t data_size = static_cast<uint32_t>(frames * size_t(channels) * 2);
  std::vector<uint8_t> out(44 + size_t(data_size));
  uint8_t* p = out.data();
  auto at16 = [p](size_t at, uint32_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto at32 = [&](size_t at, uint32_t v) {
    at16(at, v);
    at16(at + 2, v >> 16);
  };
  std::memcpy(p, "RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 44 - 8 = 36, plus the samples.
  at32(4, 36 + data_size);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  at32(16, 16);
  at16(20, WAVE_FORMAT_PCM);
  at16(22, uint32_t(channels));
  at32(24, rate);
  at32(28, rate * uint32_t(channels) * 2);
  at16(32, uint32_t(channels) * 2);
  at16(34, 16);
  std::memcpy(p + 36, "data", 4);
  at32(40, data_size);
  for (size_t i = 0; i < frames * size_t(channels); ++i) at16(44 + 2 * i, static_cast<uint16_t>(samples[i]));
  return out;
}

}  // namespace plat
