// Fuzz target: WAV images, PCM and IMA ADPCM. The image is read, decoded whole, read again with its
// header split off as a file's prefix, and an ADPCM image is decompressed into a PCM image that must
// read back to the same samples.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plat/wav.h"

#include "fuzz_support.h"
#include "plat/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::WavInfo info;
  if (!plat::parse_wav(data, size, &info)) return 0;
  if (info.data_offset > size || info.data_size > size - info.data_offset) std::abort();
  plat::WavInfo split;
  const size_t prefix = info.data_offset < size ? info.data_offset : size;
  if (!plat::parse_wav_header(data, prefix, size, &split) || split.frames != info.frames) std::abort();
  if (size_t(info.frames) * info.channels > 16u * 1024 * 1024) return 0;
  std::vector<int16_t> samples;
  const bool decoded = plat::decode_wav(data, size, info, &samples);
  if (decoded && samples.size() != size_t(info.frames) * info.channels) std::abort();
  plat::AILSOUNDINFO sound;
  if (!plat::AIL_WAV_info(data, size, &sound)) std::abort();
  if (info.format != plat::WAVE_FORMAT_IMA_ADPCM) return 0;
  void* pcm = nullptr;
  uint32_t pcm_size = 0;
  if (plat::AIL_decompress_ADPCM(&sound, &pcm, &pcm_size) != decoded) std::abort();
  if (!pcm) return 0;
  plat::WavInfo again;
  std::vector<int16_t> same;
  if (!plat::parse_wav(pcm, pcm_size, &again) || !plat::decode_wav(pcm, pcm_size, again, &same) || same != samples)
    std::abort();
  plat::AIL_mem_free_lock(pcm);
  return 0;
}
