// The output side of the sound service: what a backend does with decoded PCM. The library part
// (core/sound.cpp) keeps the handles, the sample settings and the CD player, decodes the WAV
// images and calls one Device; the backends are the recording device (headless/) and OpenAL Soft
// (openal/). Called with the library's lock held, from the main thread or the service's feeder
// thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::sound_internal {

// Interleaved 16-bit samples.
struct Pcm {
  std::vector<int16_t> samples;
  int channels = 1;
  uint32_t rate = 22050;
  size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
  uint32_t length_ms() const { return rate ? static_cast<uint32_t>(uint64_t(frames()) * 1000 / rate) : 0; }
};

struct VoiceParams {
  bool positional = false;  // 3D: at (x, y, z); 2D: by pan
  float gain = 1.0f;
  float pan = 0.5f;         // 0 left, 0.5 centre, 1 right
  float x = 0.0f, y = 0.0f, z = 0.0f;  // library units: +x right, +y up, +z ahead of the listener
  float min_distance = 1.0f, max_distance = 100.0f;
  float pitch = 1.0f;       // playback rate / the data's rate
};

struct ProviderInfo {
  std::string name;
  int32_t max_samples = 0;
  bool eax = false;
  bool opens = true;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual const char* name() const = 0;

  // The output: false when it cannot be opened with the format.
  virtual bool open_output(uint32_t rate, int bits, int channels, bool waveout, std::string* configuration) = 0;
  virtual void close_output() = 0;
  virtual void set_master_gain(float gain) = 0;
  // Sample handles the output can give (2D and 3D together).
  virtual int32_t voice_limit() const = 0;

  // Voices: one per sample handle. create_voice gives -1 when none is left.
  virtual int create_voice() = 0;
  virtual void destroy_voice(int voice) = 0;
  // Plays `pcm` `loops` times (0: endlessly) from its start.
  virtual void start_voice(int voice, std::shared_ptr<const Pcm> pcm, uint32_t loops, const VoiceParams& params) = 0;
  virtual void update_voice(int voice, const VoiceParams& params) = 0;
  virtual void stop_voice(int voice) = 0;
  virtual bool voice_playing(int voice) = 0;
  virtual uint32_t voice_position_ms(int voice) = 0;

  // 3D providers and the room of the open one.
  virtual std::vector<ProviderInfo> providers() = 0;
  virtual bool open_provider(size_t index) = 0;
  virtual void close_provider() = 0;
  // `room` 0-25, or -1 for none; volume 0-1; damping 0-2 (1 the room's own).
  virtual void set_room(int32_t room, float volume, float damping) = 0;

  // PCM streams; open_stream gives -1 when it cannot.
  virtual int open_stream(uint32_t rate, int channels) = 0;
  virtual void queue_stream(int stream, const int16_t* samples, size_t frames) = 0;
  virtual uint32_t stream_queued_ms(int stream) = 0;
  virtual void set_stream_gain(int stream, float gain) = 0;
  virtual void pause_stream(int stream, bool paused) = 0;
  virtual void close_stream(int stream) = 0;

  // The loopback device only.
  virtual bool render(int16_t* /*stereo*/, size_t /*frames*/) { return false; }
};

std::unique_ptr<Device> make_record_device();
// Null when OpenAL Soft was not built in or its device cannot be made.
std::unique_ptr<Device> make_openal_device(bool loopback);
bool openal_built();

}  // namespace plat::sound_internal
