// The recording sound device: nothing is heard. Outputs open as the script says, voices play for
// their length on the installed clock, and every call that reaches the output is logged.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "core/sound_device.h"
#include "plat/clock.h"
#include "plat/sound.h"

namespace plat {

namespace {

// Imitates a sound output by bookkeeping: what is playing or queued is worked out from start
// times, lengths and now_us() when a caller asks, with no thread or timer behind it. One shared
// state, guarded by its mutex, holds the script and the log. A device copies the script when it is
// made, so sound_record_script() must come before that to affect it, while the log is shared by
// all devices.
struct RecordState {
  std::mutex mutex;
  SoundRecordScript script;
  std::vector<std::string> log;
};

// Allocated once and not deleted, so it is still usable while other static objects are destroyed
// at exit.
RecordState& state() {
  static RecordState* s = new RecordState;
  return *s;
}

// Takes the mutex itself, and the mutex is not recursive, so it must not be called with the lock
// held.
void note(const std::string& line) {
  RecordState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.log.push_back(line);
}

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

uint64_t now_us() {
  // The tick is milliseconds; the performance counter gives finer time on the virtual clock.
  int64_t count = 0, frequency = 0;
  // Without a usable counter the millisecond tick serves. At 10 MHz, 25000000 counts give 2500000
  // microseconds.
  if (QueryPerformanceFrequency(&frequency) && frequency > 0 && QueryPerformanceCounter(&count))
    return static_cast<uint64_t>(count) * 1000000u / static_cast<uint64_t>(frequency);
  return uint64_t{GetTickCount()} * 1000u;
}

class RecordDevice : public sound_internal::Device {
 public:
  RecordDevice() {
    std::lock_guard<std::mutex> lock(state().mutex);
    script_ = state().script;
  }
  const char* name() const override { return "record"; }

  bool open_output(uint32_t rate, int bits, int channels, bool waveout, std::string* configuration) override {
    // An unset callback lets the output open. The attempt is logged before the early return, so
    // failures show up too.
    const bool opens = !script_.opens || script_.opens(rate, bits, waveout);
    note("open " + std::to_string(rate) + " " + std::to_string(bits) + " " + std::to_string(channels) +
         (waveout ? " waveout" : " directsound") + (opens ? "" : " failed"));
    if (!opens) return false;
    *configuration = script_.configuration ? script_.configuration(rate, bits, waveout)
                                           : std::string(waveout ? "Recording output (waveOut)"
                                                                 : "Recording output (DirectSound)");
    open_ = true;
    return true;
  }
  void close_output() override {
    note("close");
    open_ = false;
  }
  void set_master_gain(float gain) override { note("master " + number(gain)); }
  int32_t voice_limit() const override { return script_.sample_handles; }

  int create_voice() override {
    // An open provider adds its samples to the script's handles: 16 and 32 allow 48 voices.
    // Stopped voices count until they are destroyed.
    const int32_t limit = script_.sample_handles + (provider_open_ ? provider_samples_ : 0);
    if (static_cast<int32_t>(voices_.size()) >= limit) return -1;
    // Ids are not reused, so a stale id cannot reach a newer voice.
    const int id = next_voice_++;
    voices_[id] = Voice{};
    return id;
  }
  void destroy_voice(int voice) override { voices_.erase(voice); }
  void start_voice(int voice, std::shared_ptr<const sound_internal::Pcm> pcm, uint32_t loops,
                   const sound_internal::VoiceParams& p) override {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    v.pcm = std::move(pcm);
    v.loops = loops;
    v.params = p;
    v.start_us = now_us();
    v.playing = true;
    note("start " + std::to_string(voice) + " " + describe(v));
  }
  void update_voice(int voice, const sound_internal::VoiceParams& p) override {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    // Elapsed time is always measured from the start with the current pitch, so a new pitch
    // rescales the whole run, not just the rest of it.
    it->second.params = p;
  }
  void stop_voice(int voice) override {
    auto it = voices_.find(voice);
    // A voice past its length keeps the flag until voice_playing() is asked, so stopping it before
    // then still logs a stop.
    if (it != voices_.end() && it->second.playing) {
      it->second.playing = false;
      note("stop " + std::to_string(voice));
    }
  }
  bool voice_playing(int voice) override {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second.playing) return false;
    Voice& v = it->second;
    // Zero loops plays on until stopped.
    if (v.loops == 0) return true;
    // Two loops of a 1000000 microsecond pass end 2000000 after the start. A voice without samples
    // has a pass of 0 and ends at the first query.
    if (now_us() - v.start_us >= pass_us(v) * v.loops) v.playing = false;
    return v.playing;
  }
  uint32_t voice_position_ms(int voice) override {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second.playing) return 0;
    // At least 1, because the modulo below would otherwise divide by zero for a voice without
    // samples. With a pass of 1000000, 2500000 microseconds after the start give 500 ms.
    const uint64_t pass = std::max<uint64_t>(pass_us(it->second), 1);
    return static_cast<uint32_t>((now_us() - it->second.start_us) % pass / 1000);
  }

  std::vector<sound_internal::ProviderInfo> providers() override {
    std::vector<sound_internal::ProviderInfo> out;
    for (const SoundRecordProvider& p : script_.providers) out.push_back({p.name, p.max_samples, p.eax, p.opens});
    return out;
  }
  bool open_provider(size_t index) override {
    if (index >= script_.providers.size()) return false;
    const SoundRecordProvider& p = script_.providers[index];
    note("provider " + p.name + (p.opens ? "" : " failed"));
    if (!p.opens) return false;
    provider_open_ = true;
    provider_samples_ = p.max_samples;
    return true;
  }
  void close_provider() override {
    note("provider closed");
    // create_voice() ignores provider_samples_ once this is false. Voices already made above the
    // lower limit stay.
    provider_open_ = false;
  }
  void set_room(int32_t room, float volume, float damping) override {
    note("room " + std::to_string(room) + " " + number(volume) + " " + number(damping));
  }

  int open_stream(uint32_t rate, int channels) override {
    const int id = next_stream_++;
    streams_[id] = Stream{rate, channels};
    note("stream " + std::to_string(id) + " " + std::to_string(rate) + " " + std::to_string(channels));
    return id;
  }
  void queue_stream(int stream, const int16_t*, size_t frames) override {
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    Stream& s = it->second;
    // Settles first, so that the new frames are not charged with time that passed before they
    // arrived.
    settle(s);
    // settle() skips an empty queue and leaves since_us old; without this the idle gap would count
    // as playing time.
    if (s.queued_frames == 0) s.since_us = now_us();
    s.queued_frames += frames;
  }
  uint32_t stream_queued_ms(int stream) override {
    auto it = streams_.find(stream);
    if (it == streams_.end()) return 0;
    settle(it->second);
    return static_cast<uint32_t>(it->second.queued_frames * 1000 / it->second.rate);
  }
  void set_stream_gain(int stream, float gain) override {
    if (streams_.count(stream)) note("stream " + std::to_string(stream) + " gain " + number(gain));
  }
  void pause_stream(int stream, bool paused) override {
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    // Must run before the flag changes: it books what was played up to a pause. On a resume it
    // does nothing, and resetting since_us below keeps the paused time from using up frames.
    settle(it->second);
    it->second.paused = paused;
    it->second.since_us = now_us();
    note("stream " + std::to_string(stream) + (paused ? " paused" : " resumed"));
  }
  void close_stream(int stream) override {
    if (streams_.erase(stream)) note("stream " + std::to_string(stream) + " closed");
  }

 private:
  struct Voice {
    std::shared_ptr<const sound_internal::Pcm> pcm;
    uint32_t loops = 1;
    sound_internal::VoiceParams params;
    uint64_t start_us = 0;
    bool playing = false;
  };
  struct Stream {
    uint32_t rate = 22050;
    int channels = 2;
    uint64_t queued_frames = 0;
    uint64_t since_us = 0;  // when the queue last started or resumed
    bool paused = false;
  };

  // Microseconds for one pass through the samples: 44100 frames at 22050 Hz and pitch 2 last
  // 1000000. A pitch of 0 or below counts as 1; missing samples or a rate of 0 give 0.
  static uint64_t pass_us(const Voice& v) {
    if (!v.pcm || v.pcm->rate == 0) return 0;
    const double pitch = v.params.pitch > 0 ? v.params.pitch : 1.0;
    return static_cast<uint64_t>(static_cast<double>(v.pcm->frames()) * 1e6 / (v.pcm->rate * pitch));
  }
  static std::string describe(const Voice& v) {
    std::string text = "loops " + std::to_string(v.loops) + " gain " + number(v.params.gain);
    if (v.params.positional)
      text += " at " + number(v.params.x) + " " + number(v.params.y) + " " + number(v.params.z);
    else
      text += " pan " + number(v.params.pan);
    if (v.params.pitch != 1.0f) text += " pitch " + number(v.params.pitch);
    return text;
  }
  // Plays the queue on by the time passed.
  static void settle(Stream& s) {
    if (s.paused || s.queued_frames == 0) return;
    const uint64_t now = now_us();
    // 500000 microseconds at 22050 Hz play 11025 frames.
    const uint64_t played = (now - s.since_us) * s.rate / 1000000u;
    // Capped at what is queued, because the unsigned count would wrap below zero.
    s.queued_frames -= std::min(played, s.queued_frames);
    s.since_us = now;
  }

  SoundRecordScript script_;
  bool open_ = false;
  bool provider_open_ = false;
  int32_t provider_samples_ = 0;
  int next_voice_ = 1;
  int next_stream_ = 1;
  std::map<int, Voice> voices_;
  std::map<int, Stream> streams_;
};

}  // namespace

namespace sound_internal {
std::unique_ptr<Device> make_record_device() { return std::make_unique<RecordDevice>(); }
}  // namespace sound_internal

void sound_record_script(const SoundRecordScript& script) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().script = script;
}

// Returns a copy made under the lock, so the caller can read it while further lines are added.
std::vector<std::string> sound_record_log() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().log;
}

void sound_record_clear_log() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().log.clear();
}

}  // namespace plat
