#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/sound.h"
#include "plat/wav.h"

using namespace plat;

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v);
  put16(b, v >> 16);
}
void tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// A WAV image of the given chunks after "WAVE" (the RIFF size is filled in).
Bytes riff(const std::vector<std::pair<std::string, Bytes>>& chunks) {
  Bytes b;
  tag(b, "RIFF");
  put32(b, 0);
  tag(b, "WAVE");
  for (const auto& [name, body] : chunks) {
    tag(b, name.c_str());
    put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
  }
  const uint32_t size = uint32_t(b.size() - 8);
  std::memcpy(b.data() + 4, &size, 4);
  return b;
}

Bytes fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t block, uint16_t bits, int extra = -1) {
  Bytes b;
  put16(b, format);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * block);
  put16(b, block);
  put16(b, bits);
  if (extra >= 0) {
    put16(b, 2);
    put16(b, uint32_t(extra));
  }
  return b;
}

// One mono IMA ADPCM block: header (predictor, index), then nibbles.
Bytes adpcm_block(int16_t predictor, uint8_t index, const std::vector<uint8_t>& words) {
  Bytes b;
  put16(b, uint16_t(predictor));
  b.push_back(index);
  b.push_back(0);
  b.insert(b.end(), words.begin(), words.end());
  return b;
}

TEST(Wav, PcmImagesOfBothDepthsAndChannelCounts) {
  const int16_t stereo[] = {100, -100, 32767, -32768};
  const Bytes image = make_pcm_wav(stereo, 2, 2, 11025);
  WavInfo info;
  ASSERT_TRUE(parse_wav(image.data(), image.size(), &info));
  EXPECT_EQ(info.format, WAVE_FORMAT_PCM);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.rate, 11025u);
  EXPECT_EQ(info.frames, 2u);
  std::vector<int16_t> pcm;
  ASSERT_TRUE(decode_wav(image.data(), image.size(), info, &pcm));
  EXPECT_EQ(pcm, std::vector<int16_t>(std::begin(stereo), std::end(stereo)));

  // 8-bit data are unsigned around 128 and widen to 16 bits; an odd data chunk is padded.
  const Bytes eight = riff({{"fmt ", fmt(1, 1, 8000, 1, 8)}, {"data", Bytes{0, 128, 255}}});
  ASSERT_TRUE(parse_wav(eight.data(), eight.size(), &info));
  ASSERT_TRUE(decode_wav(eight.data(), eight.size(), info, &pcm));
  EXPECT_EQ(pcm, (std::vector<int16_t>{-32768, 0, 127 << 8}));
  EXPECT_EQ(AIL_file_type(eight.data(), eight.size()), AILFILETYPE_PCM_WAV);
}

TEST(Wav, DamagedImagesAreRefused) {
  const Bytes good = riff({{"fmt ", fmt(1, 1, 22050, 2, 16)}, {"data", Bytes(8, 0)}});
  WavInfo info;
  ASSERT_TRUE(parse_wav(good.data(), good.size(), &info));
  struct Case {
    const char* what;
    Bytes image;
  };
  Bytes riff_too_long = good;
  riff_too_long[4] += 1;
  Bytes data_past_end = good;
  data_past_end[data_past_end.size() - 12] = 9;  // the data chunk claims 9 bytes, 8 follow
  const Case cases[] = {
      {"truncated", Bytes(good.begin(), good.begin() + 20)},
      {"RIFF size past the end", riff_too_long},
      {"data chunk past the end", data_past_end},
      {"data before the format", riff({{"data", Bytes(8, 0)}, {"fmt ", fmt(1, 1, 22050, 2, 16)}})},
      {"no data", riff({{"fmt ", fmt(1, 1, 22050, 2, 16)}})},
      {"three channels", riff({{"fmt ", fmt(1, 3, 22050, 6, 16)}, {"data", Bytes(12, 0)}})},
      {"12-bit PCM", riff({{"fmt ", fmt(1, 1, 22050, 2, 12)}, {"data", Bytes(8, 0)}})},
      {"a block size that does not match", riff({{"fmt ", fmt(1, 2, 22050, 2, 16)}, {"data", Bytes(8, 0)}})},
      {"rate 0", riff({{"fmt ", fmt(1, 1, 0, 2, 16)}, {"data", Bytes(8, 0)}})},
      {"another format", riff({{"fmt ", fmt(3, 1, 22050, 4, 32)}, {"data", Bytes(8, 0)}})},
      {"ADPCM block without its word sets", riff({{"fmt ", fmt(0x11, 1, 22050, 6, 4, 5)}, {"data", Bytes(6, 0)}})},
      {"ADPCM samples per block that disagree", riff({{"fmt ", fmt(0x11, 1, 22050, 36, 4, 64)}, {"data", Bytes(36, 0)}})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_wav(c.image.data(), c.image.size(), &info)) << c.what;
    EXPECT_EQ(AIL_file_type(c.image.data(), c.image.size()), AILFILETYPE_UNKNOWN) << c.what;
  }
  EXPECT_FALSE(parse_wav(nullptr, 0, &info));
}

TEST(Wav, ImaAdpcmBlocks) {
  // Predictor 1000, index 0 (step 7): nibble 7 adds 7/8 + 7 + 3 + 1 = 11.
  const Bytes block = adpcm_block(1000, 0, {0x77, 0x00, 0x00, 0x0F});
  int16_t out[9] = {};
  ASSERT_TRUE(decode_ima_adpcm_block(block.data(), block.size(), 1, 9, out));
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 1011);
  // A step index above 88 in a block header is refused.
  const Bytes bad = adpcm_block(0, 89, {0, 0, 0, 0});
  EXPECT_FALSE(decode_ima_adpcm_block(bad.data(), bad.size(), 1, 9, out));

  // A file of two blocks of 9 frames, cut by its fact chunk to 12 frames.
  Bytes data = adpcm_block(0, 0, {0x11, 0x11, 0x11, 0x11});  // block_align 8: 9 frames
  const Bytes second = adpcm_block(500, 10, {0x22, 0x22, 0x22, 0x22});
  data.insert(data.end(), second.begin(), second.end());
  Bytes fact;
  put32(fact, 12);
  const Bytes image = riff({{"fmt ", fmt(0x11, 1, 22050, 8, 4, 9)}, {"fact", fact}, {"data", data}});
  WavInfo info;
  ASSERT_TRUE(parse_wav(image.data(), image.size(), &info));
  EXPECT_EQ(info.format, WAVE_FORMAT_IMA_ADPCM);
  EXPECT_EQ(info.samples_per_block, 9u);
  EXPECT_EQ(info.frames, 12u);
  EXPECT_EQ(AIL_file_type(image.data(), image.size()), AILFILETYPE_ADPCM_WAV);
  std::vector<int16_t> pcm;
  ASSERT_TRUE(decode_wav(image.data(), image.size(), info, &pcm));
  ASSERT_EQ(pcm.size(), 12u);
  EXPECT_EQ(pcm[9], 500);  // the second block starts at its own predictor

  // The library's decompression gives a PCM image of the same samples.
  AILSOUNDINFO sound;
  ASSERT_TRUE(AIL_WAV_info(image.data(), image.size(), &sound));
  EXPECT_EQ(sound.channels, 1);
  EXPECT_EQ(sound.samples, 12u);
  void* decoded = nullptr;
  uint32_t decoded_size = 0;
  ASSERT_TRUE(AIL_decompress_ADPCM(&sound, &decoded, &decoded_size));
  WavInfo pcm_info;
  ASSERT_TRUE(parse_wav(decoded, decoded_size, &pcm_info));
  EXPECT_EQ(pcm_info.format, WAVE_FORMAT_PCM);
  std::vector<int16_t> again;
  ASSERT_TRUE(decode_wav(decoded, decoded_size, pcm_info, &again));
  EXPECT_EQ(again, pcm);
  AIL_mem_free_lock(decoded);

  // A damaged block inside the file fails the decompression and allocates nothing.
  Bytes damaged = image;
  damaged[damaged.size() - 8 + 2] = 200;  // the second block's step index
  ASSERT_TRUE(AIL_WAV_info(damaged.data(), damaged.size(), &sound));
  EXPECT_FALSE(AIL_decompress_ADPCM(&sound, &decoded, &decoded_size));
  EXPECT_EQ(decoded, nullptr);
}

TEST(Wav, HeaderOfAFileReadInPart) {
  const std::vector<int16_t> samples(1000, 7);
  const Bytes image = make_pcm_wav(samples.data(), samples.size(), 1, 22050);
  WavInfo info;
  // The first 44 bytes hold every chunk header; the data lie beyond them in the file.
  ASSERT_TRUE(parse_wav_header(image.data(), 44, image.size(), &info));
  EXPECT_EQ(info.frames, 1000u);
  EXPECT_EQ(info.data_offset, 44u);
  // A file shorter than its data chunk says is refused.
  EXPECT_FALSE(parse_wav_header(image.data(), 44, image.size() - 1, &info));
}

}  // namespace
