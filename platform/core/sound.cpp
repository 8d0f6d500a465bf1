// The sound service's library part: handles, sample settings, providers, rooms, streams and the
// CD player over one output Device (core/sound_device.h).
#include "plat/sound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/sound_device.h"
#include "plat/files.h"
#include "plat/wav.h"

namespace plat {

using sound_internal::Device;
using sound_internal::Pcm;
using sound_internal::ProviderInfo;
using sound_internal::VoiceParams;

// The one open output, handed out as HDIGDRIVER. Functions that take a driver compare the handle
// with Library::driver before using it, so a handle from an earlier open is refused. The rate,
// bits and channels are those the caller asked for; only the configuration text comes from the
// device.
struct SoundDriver {
  uint32_t rate = 0;
  int bits = 16;
  int channels = 2;
  std::string configuration;
  int32_t master_volume = 127;
};

// Settings live here rather than in the device voice, so they can be changed before a start and
// outlast a stop. Setters store the value and pass it on to the device only while `started` is
// true; AIL_start_sample sends the whole set.
struct SoundSample {
  int voice = -1;
  std::shared_ptr<const Pcm> pcm;
  int32_t volume = 127;
  // Divided by 127 on its way to the device, so the default 64 gives about 0.504, just beside the
  // middle of the 0 to 1 range.
  int32_t pan = 64;
  int32_t loops = 1;
  int32_t rate = 0;  // 0: the data's own
  // Set by a start and cleared by a stop, a new file or a reset. A sound that ends by itself
  // leaves it true until AIL_sample_status asks the device and clears it.
  bool started = false;
};

// The positional counterpart of SoundSample: it has a place and a distance range instead of pan
// and playback rate, and it belongs to the open provider rather than to the output driver.
struct SoundSample3D {
  int voice = -1;
  std::shared_ptr<const Pcm> pcm;
  int32_t volume = 127;
  uint32_t loops = 1;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float max_distance = 100.0f, min_distance = 1.0f;
  bool started = false;
};

struct SoundStream {
  int stream = -1;
};

// A CD imitated with WAV files. The tracks lie end to end on one time line in milliseconds, and
// play ranges are given on that line. A missing track keeps an empty path and length 0, so it
// takes no time and is passed over.
struct Redbook {
  struct Track {
    std::string path;  // host path; empty: no file
    WavInfo info;
    uint32_t length_ms = 0;
  };
  static constexpr int kTracks = 99;
  // Slot 0 stays unused so that track numbers 1 to 99 index the array directly.
  Track tracks[kTracks + 1];
  int32_t highest = 0;
  int32_t volume = 127;
  enum class State { idle, playing, paused } state = State::idle;
  // Playing: the track being fed, its file, the frames left to feed of it, the end of the range.
  int32_t track = 0;
  std::FILE* file = nullptr;
  // Counts down as chunks are queued; 0 is what tells feed() to go on to the next track.
  uint64_t frames_left = 0;
  uint32_t end_ms = 0;
  std::vector<int16_t> decoded;  // an ADPCM track, decoded whole
  // Counts single int16 values, not frames, so it moves by frames times channels.
  size_t decoded_pos = 0;
  int stream = -1;
  uint32_t stream_rate = 0;
  int stream_channels = 0;
  // What the stream holds: the tracks of the frames fed, as (track, frames fed up to its end).
  uint64_t fed_frames = 0;
  // One entry for each track fed into the current stream, in playing order. With 1000 frames of
  // track 1 and then 500 of track 2 it holds (1, 1000), (2, 1500). AIL_redbook_track reads it to
  // find which track is being heard.
  std::vector<std::pair<int32_t, uint64_t>> segments;
};

namespace {

// All state shared by the API calls and the feeder thread, guarded by `mutex`. The helpers that
// take a Redbook or start and stop the feeder do not lock; their callers must already hold it.
struct Library {
  std::recursive_mutex mutex;
  bool started = false;
  SoundBackend wanted = SoundBackend::automatic;
  std::unique_ptr<Device> device;
  std::string backend_name;
  int32_t preferences[kSoundPreferenceCount] = {};
  SoundDriver* driver = nullptr;
  // Handles are the raw addresses of these objects. Holding them through unique_ptr keeps the
  // addresses fixed when a vector grows or an item is erased.
  std::vector<std::unique_ptr<SoundSample>> samples;
  std::vector<std::unique_ptr<SoundSample3D>> samples_3d;
  std::vector<std::unique_ptr<SoundStream>> streams;
  std::vector<std::unique_ptr<Redbook>> redbooks;
  std::vector<ProviderInfo> providers;
  // One more than the index in `providers`, so that 0 can mean none is open.
  HPROVIDER open_provider = 0;
  int32_t room = 0;
  float effect_volume = 1.0f;
  float damping = 1.0f;
  // The feeder thread of the CD players.
  std::thread feeder;
  // The _any form is needed because a plain std::condition_variable waits only on a std::mutex,
  // and this lock is on a recursive one.
  std::condition_variable_any wake;
  bool stop_feeder = false;
};

Library& lib() {
  // Never deleted, so no destructor runs at exit. Destroying a std::thread that is still joinable
  // would terminate the process.
  static Library* library = new Library;  // lives to the end of the process (the feeder may run)
  return *library;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// Maps 0..127 to 0..1, so 127 gives exactly 1.0 and 64 about 0.504. Values outside the range are
// clamped, which lets AIL_set_stream_volume pass its argument unchecked.
float volume_gain(int32_t volume) { return static_cast<float>(std::clamp(volume, 0, 127)) / 127.0f; }

// The PCM of a WAV image; null when it is refused.
std::shared_ptr<const Pcm> decode_image(const void* image, size_t size) {
  WavInfo info;
  if (!parse_wav(image, size, &info)) return nullptr;
  auto pcm = std::make_shared<Pcm>();
  if (!decode_wav(image, size, info, &pcm->samples)) return nullptr;
  pcm->channels = info.channels;
  pcm->rate = info.rate;
  return pcm;
}

VoiceParams params_of(const SoundSample& s) {
  VoiceParams p;
  p.gain = volume_gain(s.volume);
  p.pan = static_cast<float>(std::clamp(s.pan, 0, 127)) / 127.0f;
  // The pitch is the wanted rate over the data's own: 44100 asked of 22050 Hz data gives 2.0. With
  // rate 0 or no data, the default pitch of VoiceParams stands.
  if (s.pcm && s.rate > 0 && s.pcm->rate > 0) p.pitch = static_cast<float>(s.rate) / static_cast<float>(s.pcm->rate);
  return p;
}

VoiceParams params_of(const SoundSample3D& s) {
  VoiceParams p;
  p.positional = true;
  p.gain = volume_gain(s.volume);
  p.x = s.x;
  p.y = s.y;
  p.z = s.z;
  p.min_distance = s.min_distance;
  p.max_distance = s.max_distance;
  return p;
}

template <class T>
bool owns(const std::vector<std::unique_ptr<T>>& list, const T* item) {
  // Compares addresses only and never reads through `item`, so the check can be made on a handle
  // whose object is already gone. Null is never owned.
  return item && std::any_of(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
}

template <class T>
void drop(std::vector<std::unique_ptr<T>>& list, const T* item) {
  // Erasing the unique_ptr frees the object. These structs have no destructor that frees device
  // voices, streams or open files, so callers release those first.
  list.erase(std::remove_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; }), list.end());
}

// Picks the backend: an explicit choice wins, then ORV_SOUND, then a guess from the display
// settings. `name` receives what was really made, which can differ from what was wanted.
std::unique_ptr<Device> make_device(SoundBackend wanted, std::string* name) {
  if (wanted == SoundBackend::automatic) {
    const char* env = std::getenv("ORV_SOUND");
    if (env && std::strcmp(env, "openal") == 0) {
      wanted = SoundBackend::openal;
    } else if (env && std::strcmp(env, "record") == 0) {
      wanted = SoundBackend::record;
    } else {
      const char* window = std::getenv("ORV_BACKEND");
      // Headless means ORV_BACKEND says so, or it does not say sdl and neither display variable
      // exists. With ORV_BACKEND=sdl and no display variables this is false, and OpenAL is chosen.
      const bool headless = (window && std::strcmp(window, "headless") == 0) ||
                            (!(window && std::strcmp(window, "sdl") == 0) && !std::getenv("DISPLAY") &&
                             !std::getenv("WAYLAND_DISPLAY"));
      wanted = headless ? SoundBackend::record : SoundBackend::openal;
    }
  }
  if (wanted == SoundBackend::openal || wanted == SoundBackend::openal_loopback) {
    const bool loopback = wanted == SoundBackend::openal_loopback;
    // A null device is no error here: control falls through to the record device, so both a
    // requested and a guessed OpenAL can end up as "record".
    if (auto device = sound_internal::make_openal_device(loopback)) {
      *name = loopback ? "openal loopback" : "openal";
      return device;
    }
  }
  *name = "record";
  return sound_internal::make_record_device();
}

// ---- CD player ----

constexpr uint32_t kFeedAheadMs = 1000;
// feed() tests the one-second limit before each chunk, not after, so the queue may end above it:
// with 999 ms queued, another 250 ms still goes in.
constexpr uint32_t kFeedChunkMs = 250;

// Ends only the source side. The device stream and its segments stay, so what is already queued
// plays on while the next track is opened.
void close_track(Redbook& cd) {
  if (cd.file) std::fclose(cd.file);
  cd.file = nullptr;
  cd.decoded.clear();
  cd.decoded_pos = 0;
  cd.frames_left = 0;
}

// The frame count and the segments describe the contents of this one stream, so they must be
// cleared with it; kept, they would put AIL_redbook_track off in the next stream.
void close_cd_stream(Redbook& cd) {
  if (cd.stream >= 0 && lib().device) lib().device->close_stream(cd.stream);
  cd.stream = -1;
  cd.fed_frames = 0;
  cd.segments.clear();
}

// Back to idle with file and stream released. The track table and the volume stay, so the drive
// can play again.
void stop_cd(Redbook& cd) {
  close_track(cd);
  close_cd_stream(cd);
  cd.state = Redbook::State::idle;
  cd.track = 0;
}

// Sums the lengths of the tracks before this one. With lengths 2000, 0 (missing) and 3000, track 3
// starts at 2000 and track 4 at 5000. The sum is kept in 64 bits and held at UINT32_MAX rather
// than wrapping.
uint32_t track_start_ms(const Redbook& cd, int32_t track) {
  uint64_t start = 0;
  for (int32_t t = 1; t < track && t <= Redbook::kTracks; ++t) start += cd.tracks[t].length_ms;
  return static_cast<uint32_t>(std::min<uint64_t>(start, UINT32_MAX));
}

// Opens `track` at `offset_ms` into it, to feed until `end_ms` on the time line.
bool open_track(Redbook& cd, int32_t track, uint32_t offset_ms) {
  // Relies on cd.end_ms being set already, as the last frame to feed is worked out from it. Only
  // the source is opened here; the device stream is feed()'s business.
  close_track(cd);
  const Redbook::Track& t = cd.tracks[track];
  if (t.path.empty() || t.length_ms == 0) return false;
  cd.track = track;
  // Milliseconds to frames, in 64 bits so that the product cannot overflow: 1500 ms at 22050 Hz is
  // frame 33075.
  const uint64_t first = uint64_t(offset_ms) * t.info.rate / 1000;
  if (first >= t.info.frames) return false;
  // Moves the range's end onto this track's own time. With end_ms 5000 and a track starting at
  // 2000 it is 3000 ms; the test before the subtraction keeps the unsigned value from wrapping
  // when the range ends earlier.
  const uint64_t end_in_track = cd.end_ms > track_start_ms(cd, track) ? cd.end_ms - track_start_ms(cd, track) : 0;
  const uint64_t last = std::min<uint64_t>(t.info.frames, end_in_track * t.info.rate / 1000);
  if (last <= first) return false;
  cd.frames_left = last - first;
  // ADPCM is decoded whole from an image of the file up to the end of its data. The starting
  // offset is then a plain index into the decoded samples, with no need to seek inside compressed
  // blocks.
  if (t.info.format == WAVE_FORMAT_IMA_ADPCM) {
    std::FILE* f = std::fopen(t.path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> image(t.info.data_offset + t.info.data_size);
    const bool read = std::fread(image.data(), 1, image.size(), f) == image.size();
    std::fclose(f);
    if (!read || !decode_wav(image.data(), image.size(), t.info, &cd.decoded)) return false;
    cd.decoded_pos = static_cast<size_t>(first) * t.info.channels;
    return true;
  }
  cd.file = std::fopen(t.path.c_str(), "rb");
  if (!cd.file) return false;
  // In PCM block_align is the size of one frame, so frame 1000 of 16-bit stereo data that begins
  // at byte 44 is at 44 + 1000 * 4 = 4044.
  const long where = static_cast<long>(t.info.data_offset + first * t.info.block_align);
  if (std::fseek(cd.file, where, SEEK_SET) != 0) {
    close_track(cd);
    return false;
  }
  return true;
}

// Feeds the stream up to a second ahead; moves on to the next track; ends when all is played.
void feed(Redbook& cd) {
  // Called with the library mutex held, from the feeder thread and also from play, resume and
  // status. It returns at once for a paused or idle player, and never waits for the device: where
  // it must wait, it returns and a later call carries on from the saved state.
  Device* device = lib().device.get();
  if (cd.state != Redbook::State::playing || !device) return;
  while (true) {
    if (cd.stream >= 0 && device->stream_queued_ms(cd.stream) >= kFeedAheadMs) return;
    if (cd.frames_left == 0) {
      // The stream is left open on purpose: if the next track has the same rate and channels, its
      // frames are queued straight after these, with no gap.
      close_track(cd);
      // The next track with a file, while the range goes on.
      int32_t next = cd.track + 1;
      while (next <= Redbook::kTracks && cd.tracks[next].path.empty()) ++next;
      // The end of the range is exclusive: a track that starts exactly at end_ms is not opened.
      if (next > Redbook::kTracks || track_start_ms(cd, next) >= cd.end_ms || !open_track(cd, next, 0)) {
        // With nothing more to feed, the player must still wait for the queue to empty, or up to
        // about a second of sound would be cut off. frames_left stays 0 meanwhile, so each later
        // call comes back to this test.
        if (cd.stream < 0 || device->stream_queued_ms(cd.stream) == 0) stop_cd(cd);
        return;
      }
    }
    const Redbook::Track& t = cd.tracks[cd.track];
    // A stream's rate and channel count are fixed when it is opened, so a track in another format
    // needs a new one. The track is already open at this point; the calls made while the old
    // stream drains return below without losing its place.
    if (cd.stream >= 0 && (cd.stream_rate != t.info.rate || cd.stream_channels != t.info.channels)) {
      if (device->stream_queued_ms(cd.stream) > 0) return;  // the last track plays out first
      close_cd_stream(cd);
    }
    if (cd.stream < 0) {
      cd.stream = device->open_stream(t.info.rate, t.info.channels);
      if (cd.stream < 0) {
        stop_cd(cd);
        return;
      }
      cd.stream_rate = t.info.rate;
      cd.stream_channels = t.info.channels;
      // A new stream knows nothing of the drive's volume, and a volume set while no stream was
      // open has only been stored, so it is applied here.
      device->set_stream_gain(cd.stream, volume_gain(cd.volume));
    }
    // About a quarter of a second: at 44100 Hz, 11025 + 1 frames, or fewer when the track or range
    // ends sooner. The added frame keeps the count above zero however low the rate is.
    const size_t frames = static_cast<size_t>(std::min<uint64_t>(cd.frames_left, t.info.rate * kFeedChunkMs / 1000 + 1));
    std::vector<int16_t> chunk(frames * t.info.channels);
    size_t got = 0;
    if (!cd.decoded.empty()) {
      got = std::min(frames, (cd.decoded.size() - cd.decoded_pos) / t.info.channels);
      std::copy_n(cd.decoded.begin() + static_cast<ptrdiff_t>(cd.decoded_pos), got * t.info.channels, chunk.begin());
      cd.decoded_pos += got * t.info.channels;
    } else if (cd.file) {
      std::vector<uint8_t> raw(frames * t.info.block_align);
      // Reads in units of a whole frame, so a frame cut off at the end of the file is not counted
      // in `got`.
      got = std::fread(raw.data(), t.info.block_align, frames, cd.file);
      // 8-bit WAV samples are unsigned with silence at 128: 128 becomes 0, 0 becomes -32768 and
      // 255 becomes 32512. The 16-bit ones are put together from low byte and high byte, which
      // works whatever the byte order of the host.
      for (size_t i = 0; i < got * t.info.channels; ++i)
        chunk[i] = t.info.bits == 8 ? static_cast<int16_t>((int(raw[i]) - 128) << 8)
                                    : static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    }
    if (got == 0) {
      // Without this the loop would read the same exhausted source again and again; zero sends the
      // next pass to the following track.
      cd.frames_left = 0;  // the file ended early
      continue;
    }
    device->queue_stream(cd.stream, chunk.data(), got);
    cd.frames_left -= std::min<uint64_t>(cd.frames_left, got);
    cd.fed_frames += got;
    // Later chunks of the same track move the end of its entry instead of adding one, so the list
    // grows by track and not by chunk.
    if (!cd.segments.empty() && cd.segments.back().first == cd.track)
      cd.segments.back().second = cd.fed_frames;
    else
      cd.segments.push_back({cd.track, cd.fed_frames});
  }
}

// Body of the feeder thread. It holds the library mutex except while waiting, so the list of
// drives cannot change while it is being walked.
void feeder_loop() {
  Library& l = lib();
  std::unique_lock<std::recursive_mutex> lock(l.mutex);
  while (!l.stop_feeder) {
    for (auto& cd : l.redbooks) feed(*cd);
    // The wait releases the mutex, which is when API calls get their turn. Waking every 20 ms is
    // frequent beside the one-second lead, and an early wake does no more than feed sooner.
    l.wake.wait_for(lock, std::chrono::milliseconds(20));
  }
}

// Reads a track file's header; false when it is no WAV file the player reads.
bool read_track(const std::string& path, Redbook::Track* track) {
  // Only the first 4096 bytes are read; the parser also gets the file's full size, so long tracks
  // are examined without loading them.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> prefix(4096);
  const size_t got = std::fread(prefix.data(), 1, prefix.size(), f);
  std::fseek(f, 0, SEEK_END);
  const long total = std::ftell(f);
  std::fclose(f);
  if (total <= 0) return false;
  WavInfo info;
  // A zero rate is refused here because the length below divides by it.
  if (!parse_wav_header(prefix.data(), got, static_cast<uint64_t>(total), &info) || info.rate == 0) return false;
  track->path = path;
  track->info = info;
  // The product needs 64 bits: at 44100 Hz, frames * 1000 would pass the 32-bit limit after about
  // 97 seconds of sound.
  track->length_ms = static_cast<uint32_t>(uint64_t(info.frames) * 1000 / info.rate);
  return true;
}

void start_feeder() {
  Library& l = lib();
  // Joinable means the thread already runs, so further drives share it. It is not stopped when a
  // drive closes, only in AIL_shutdown.
  if (l.feeder.joinable()) return;
  l.stop_feeder = false;
  l.feeder = std::thread(feeder_loop);
}

void stop_feeder(std::unique_lock<std::recursive_mutex>& lock) {
  Library& l = lib();
  if (!l.feeder.joinable()) return;
  l.stop_feeder = true;
  l.wake.notify_all();
  // The mutex must be free during the join: the feeder has to take it again to leave its wait and
  // see the flag, so joining while holding it would never end. This is why the caller passes a
  // unique_lock and not a lock_guard.
  lock.unlock();
  l.feeder.join();
  lock.lock();
}

}  // namespace

// ---- library ----

int32_t AIL_startup() {
  Library& l = lib();
  Lock lock(l.mutex);
  // Starts are not counted: a second one changes nothing, and a single AIL_shutdown undoes them
  // all.
  if (l.started) return 1;
  l.device = make_device(l.wanted, &l.backend_name);
  std::fill(std::begin(l.preferences), std::end(l.preferences), 0);
  l.providers = l.device->providers();
  l.open_provider = 0;
  l.started = true;
  return 1;
}

void AIL_shutdown() {
  Library& l = lib();
  std::unique_lock<std::recursive_mutex> lock(l.mutex);
  if (!l.started) return;
  // The feeder goes first, so that it no longer uses the drives and the device that are taken down
  // below. Streams and voices are then released while the device still exists, and the device
  // itself goes last.
  stop_feeder(lock);
  for (auto& cd : l.redbooks) stop_cd(*cd);
  l.redbooks.clear();
  for (auto& s : l.streams)
    if (s->stream >= 0) l.device->close_stream(s->stream);
  l.streams.clear();
  for (auto& s : l.samples_3d)
    if (s->voice >= 0) l.device->destroy_voice(s->voice);
  l.samples_3d.clear();
  for (auto& s : l.samples)
    if (s->voice >= 0) l.device->destroy_voice(s->voice);
  l.samples.clear();
  if (l.open_provider) l.device->close_provider();
  l.open_provider = 0;
  if (l.driver) l.device->close_output();
  delete l.driver;
  l.driver = nullptr;
  l.device.reset();
  l.backend_name.clear();
  l.started = false;
}

int32_t AIL_set_preference(uint32_t number, int32_t value) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (number >= kSoundPreferenceCount) return 0;
  // Gives back the previous value, so a caller can restore it later.
  return std::exchange(l.preferences[number], value);
}

int32_t AIL_preference(uint32_t number) {
  Library& l = lib();
  Lock lock(l.mutex);
  return number < kSoundPreferenceCount ? l.preferences[number] : 0;
}

// ---- output ----

int32_t AIL_waveOutOpen(HDIGDRIVER* driver, void*, int32_t, const PCMWAVEFORMAT* format) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (driver) *driver = nullptr;
  // One output at a time: a second open fails until the first is closed. Only format tag 1, plain
  // PCM, is taken, and on any failure the caller's handle is already null.
  if (!l.started || !driver || !format || l.driver || format->wFormatTag != 1) return AIL_OPEN_FAILED;
  std::string configuration;
  // Read at the moment of opening, so the preference has to be set after AIL_startup, which zeroes
  // them all, and before this call.
  const bool waveout = l.preferences[DIG_USE_WAVEOUT] != 0;
  if (!l.device->open_output(format->nSamplesPerSec, format->wBitsPerSample, format->nChannels, waveout,
                             &configuration))
    return AIL_OPEN_FAILED;
  auto* d = new SoundDriver;
  d->rate = format->nSamplesPerSec;
  d->bits = format->wBitsPerSample;
  d->channels = format->nChannels;
  d->configuration = configuration;
  l.driver = d;
  // Matches the new driver's master_volume of 127, whatever gain an earlier output had left.
  l.device->set_master_gain(1.0f);
  *driver = d;
  return AIL_NO_ERROR;
}

void AIL_waveOutClose(HDIGDRIVER driver) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!driver || driver != l.driver) return;
  // The driver's samples and streams go with it.
  for (auto& s : l.samples)
    if (s->voice >= 0) l.device->destroy_voice(s->voice);
  l.samples.clear();
  for (auto& s : l.streams)
    if (s->stream >= 0) l.device->close_stream(s->stream);
  l.streams.clear();
  l.device->close_output();
  delete l.driver;
  l.driver = nullptr;
}

void AIL_digital_configuration(HDIGDRIVER driver, int32_t* rate, int32_t* format, char* text, size_t size) {
  Library& l = lib();
  Lock lock(l.mutex);
  const bool valid = driver && driver == l.driver;
  if (rate) *rate = valid ? static_cast<int32_t>(driver->rate) : 0;
  // Bit 0 stands for 16-bit samples and bit 1 for stereo: 16-bit stereo gives 3, 8-bit stereo 2,
  // 8-bit mono 0. An invalid handle also gives 0.
  if (format) *format = valid ? (driver->bits == 16 ? 1 : 0) | (driver->channels == 2 ? 2 : 0) : 0;
  if (text && size) std::snprintf(text, size, "%s", valid ? driver->configuration.c_str() : "");
}

void AIL_set_digital_master_volume(HDIGDRIVER driver, int32_t volume) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!driver || driver != l.driver) return;
  driver->master_volume = std::clamp(volume, 0, 127);
  l.device->set_master_gain(volume_gain(driver->master_volume));
}

int32_t AIL_digital_master_volume(HDIGDRIVER driver) {
  Library& l = lib();
  Lock lock(l.mutex);
  return driver && driver == l.driver ? driver->master_volume : 0;
}

// ---- 2D samples ----

HSAMPLE AIL_allocate_sample_handle(HDIGDRIVER driver) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!driver || driver != l.driver) return nullptr;
  // The voice is obtained before the sample is added, so a listed sample has a voice from the
  // start and a failure leaves the list unchanged.
  const int voice = l.device->create_voice();
  if (voice < 0) return nullptr;
  l.samples.push_back(std::make_unique<SoundSample>());
  l.samples.back()->voice = voice;
  return l.samples.back().get();
}

void AIL_release_sample_handle(HSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples, sample)) return;
  l.device->destroy_voice(sample->voice);
  drop(l.samples, sample);
}

void AIL_init_sample(HSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples, sample)) return;
  l.device->stop_voice(sample->voice);
  // The voice number is carried over the reset; losing it would leave the voice allocated in the
  // device with nothing to release it by.
  const int voice = sample->voice;
  *sample = SoundSample{};
  sample->voice = voice;
}

int32_t AIL_set_sample_file(HSAMPLE sample, const void* image, size_t size) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples, sample)) return 0;
  l.device->stop_voice(sample->voice);
  sample->started = false;
  // The voice is stopped before its data is replaced. A refused image leaves `pcm` null, so the
  // former sound is gone too and AIL_start_sample does nothing.
  sample->pcm = decode_image(image, size);
  return sample->pcm ? 1 : 0;
}

void AIL_set_sample_volume(HSAMPLE sample, int32_t volume) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples, sample)) return;
  sample->volume = std::clamp(volume, 0, 127);
  if (sample->started) l.device->update_voice(sample->voice, params_of(*sample));
}

int32_t AIL_sample_volume(HSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  return owns(l.samples, sample) ? sample->volume : 0;
}

void AIL_set_sample_pan(HSAMPLE sample, int32_t pan) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples, sample)) return;
  sample->pan = std::clamp(pan, 0, 127);
  if (sample->started) l.device->update_voice(sample->voice, params_of(*sample));
}

int32_t AIL_sample_pan(HSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  return owns(l.samples, sample) ? sample->pan : 0;
}

void AIL_set_sample_loop_count(HSAMPLE sample, int32_t count) {
  Library& l = lib();
  Lock lock(l.mutex);
  // Read only when a sample starts, so a change made during play counts from the next start.
  // Negative counts become 0.
  if (owns(l.samples, sample)) sample->loops = std::max(count, 0);
}

void AIL_set_sample_playback_rate(HSAMPLE sample, int32_t rate) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples, sample)) return;
  sample->rate = std::clamp(rate, 0, static_cast<int32_t>(kWavMaxRate) * 4);
  if (sample->started) l.device->update_voice(sample->voice, params_of(*sample));
}

int32_t AIL_sample_playback_rate(HSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples, sample)) return 0;
  // A rate set by the caller wins; otherwise the data's own rate is reported, or 0 with no data
  // loaded.
  if (sample->rate > 0) return sample->rate;
  return sample->pcm ? static_cast<int32_t>(sample->pcm->rate) : 0;
}

void AIL_start_sample(HSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples, sample) || !sample->pcm) return;
  l.device->start_voice(sample->voice, sample->pcm, static_cast<uint32_t>(sample->loops), params_of(*sample));
  sample->started = true;
}

void AIL_end_sample(HSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples, sample)) return;
  l.device->stop_voice(sample->voice);
  sample->started = false;
}

uint32_t AIL_sample_status(HSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples, sample)) return SMP_FREE;
  if (sample->started && l.device->voice_playing(sample->voice)) return SMP_PLAYING;
  // Forgets a sound that has played out, so later setters no longer send updates to its finished
  // voice.
  sample->started = false;
  return SMP_DONE;
}

void AIL_sample_ms_position(HSAMPLE sample, int32_t* total_ms, int32_t* current_ms) {
  Library& l = lib();
  Lock lock(l.mutex);
  int32_t total = 0, current = 0;
  if (owns(l.samples, sample) && sample->pcm) {
    const float pitch = params_of(*sample).pitch;
    // The total follows the playback rate: 1000 ms of data at pitch 2.0 is reported as 500 ms. The
    // position is the device's own figure, and 0 when the sample is not started.
    total = static_cast<int32_t>(static_cast<float>(sample->pcm->length_ms()) / (pitch > 0 ? pitch : 1.0f));
    if (sample->started) current = static_cast<int32_t>(l.device->voice_position_ms(sample->voice));
  }
  if (total_ms) *total_ms = total;
  if (current_ms) *current_ms = current;
}

// ---- 3D ----

bool AIL_enumerate_3D_providers(HPROENUM* next, HPROVIDER* provider, const char** name) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!l.started || !next || *next >= l.providers.size()) return false;
  // The caller starts with *next at 0 and calls until false. Provider numbers are index + 1, as 0
  // means none. The name points into the library's own list, which the next AIL_startup replaces.
  const HPROENUM index = (*next)++;
  if (provider) *provider = index + 1;
  if (name) *name = l.providers[index].name.c_str();
  return true;
}

int32_t AIL_open_3D_provider(HPROVIDER provider) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!l.started || provider == 0 || provider > l.providers.size() || l.open_provider) return M3D_INTERNAL_ERR;
  if (!l.device->open_provider(provider - 1)) return M3D_INTERNAL_ERR;
  l.open_provider = provider;
  l.room = 0;
  l.effect_volume = 1.0f;
  l.damping = 1.0f;
  // Open with no effect heard until a room is chosen.
  l.device->set_room(-1, 0.0f, 1.0f);
  return M3D_NOERR;
}

void AIL_close_3D_provider(HPROVIDER provider) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!provider || provider != l.open_provider) return;
  for (auto& s : l.samples_3d)
    if (s->voice >= 0) l.device->destroy_voice(s->voice);
  l.samples_3d.clear();
  l.device->close_provider();
  l.open_provider = 0;
}

void AIL_3D_provider_attribute(HPROVIDER provider, const char* name, int32_t* value) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!value) return;
  *value = 0;
  if (!name || !provider || provider != l.open_provider) return;
  const ProviderInfo& info = l.providers[provider - 1];
  if (std::strcmp(name, kProviderMaxSamples) == 0) *value = info.max_samples;
  // Without EAX the environment reads -1, which cannot be confused with a room, since those count
  // from 0.
  if (std::strcmp(name, kEaxEnvironment) == 0) *value = info.eax ? l.room : -1;
}

void AIL_set_3D_provider_preference(HPROVIDER provider, const char* name, float value) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!name || !provider || provider != l.open_provider || !l.providers[provider - 1].eax) return;
  if (std::strcmp(name, kEaxEnvironment) == 0) {
    // The fraction is dropped, so 2.9 selects room 2. A number outside the rooms is ignored and
    // the current room, volume and damping stay as they were.
    const int32_t room = static_cast<int32_t>(value);
    if (room < 0 || room >= kRoomCount) return;
    // Choosing a room brings back its own effect volume and damping.
    l.room = room;
    l.effect_volume = 1.0f;
    l.damping = 1.0f;
  } else if (std::strcmp(name, kEaxEffectVolume) == 0) {
    l.effect_volume = std::clamp(value, 0.0f, 1.0f);
  } else if (std::strcmp(name, kEaxDamping) == 0) {
    l.damping = std::clamp(value, 0.0f, 2.0f);
  } else {
    return;
  }
  // The device gets all three values together, so changing one sends the stored other two again.
  l.device->set_room(l.room, l.effect_volume, l.damping);
}

void AIL_set_3D_provider_preference(HPROVIDER provider, const char* name, int32_t value) {
  AIL_set_3D_provider_preference(provider, name, static_cast<float>(value));
}

H3DSAMPLE AIL_allocate_3D_sample_handle(HPROVIDER provider) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!provider || provider != l.open_provider) return nullptr;
  // The provider's own limit holds here. Raising a negative max_samples to 0 matters because, cast
  // to size_t, it would become a huge limit.
  if (l.samples_3d.size() >= size_t(std::max(l.providers[provider - 1].max_samples, 0))) return nullptr;
  const int voice = l.device->create_voice();
  if (voice < 0) return nullptr;
  l.samples_3d.push_back(std::make_unique<SoundSample3D>());
  l.samples_3d.back()->voice = voice;
  return l.samples_3d.back().get();
}

void AIL_release_3D_sample_handle(H3DSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples_3d, sample)) return;
  l.device->destroy_voice(sample->voice);
  drop(l.samples_3d, sample);
}

int32_t AIL_set_3D_sample_file(H3DSAMPLE sample, const void* image, size_t size) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples_3d, sample)) return 0;
  l.device->stop_voice(sample->voice);
  sample->started = false;
  // Positional samples take mono PCM only.
  WavInfo info;
  // Checked before decoding, so stereo and ADPCM files are refused even where AIL_set_sample_file
  // would take them. OpenAL does not place multi-channel buffers in space.
  if (!parse_wav(image, size, &info) || info.format != WAVE_FORMAT_PCM || info.channels != 1) {
    sample->pcm = nullptr;
    return 0;
  }
  sample->pcm = decode_image(image, size);
  return sample->pcm ? 1 : 0;
}

void AIL_set_3D_sample_volume(H3DSAMPLE sample, int32_t volume) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples_3d, sample)) return;
  sample->volume = std::clamp(volume, 0, 127);
  if (sample->started) l.device->update_voice(sample->voice, params_of(*sample));
}

int32_t AIL_3D_sample_volume(H3DSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  return owns(l.samples_3d, sample) ? sample->volume : 0;
}

void AIL_set_3D_sample_float_distances(H3DSAMPLE sample, float max_front, float min_front, float, float) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples_3d, sample)) return;
  sample->max_distance = std::max(max_front, 0.001f);
  // The maximum is settled first because std::clamp needs its lower bound not above its upper one.
  // A maximum of 50 with a minimum of 80 gives 50 for both, and neither can reach zero.
  sample->min_distance = std::clamp(min_front, 0.001f, sample->max_distance);
  if (sample->started) l.device->update_voice(sample->voice, params_of(*sample));
}

void AIL_set_3D_sample_loop_count(H3DSAMPLE sample, uint32_t count) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (owns(l.samples_3d, sample)) sample->loops = count;
}

void AIL_start_3D_sample(H3DSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples_3d, sample) || !sample->pcm) return;
  l.device->start_voice(sample->voice, sample->pcm, sample->loops, params_of(*sample));
  sample->started = true;
}

void AIL_end_3D_sample(H3DSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples_3d, sample)) return;
  l.device->stop_voice(sample->voice);
  sample->started = false;
}

uint32_t AIL_3D_sample_status(H3DSAMPLE sample) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples_3d, sample)) return SMP_FREE;
  if (sample->started && l.device->voice_playing(sample->voice)) return SMP_PLAYING;
  sample->started = false;
  return SMP_DONE;
}

void AIL_set_3D_position(H3DSAMPLE sample, float x, float y, float z) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.samples_3d, sample)) return;
  sample->x = x;
  sample->y = y;
  sample->z = z;
  if (sample->started) l.device->update_voice(sample->voice, params_of(*sample));
}

void AIL_3D_position(H3DSAMPLE sample, float* x, float* y, float* z) {
  Library& l = lib();
  Lock lock(l.mutex);
  const bool valid = owns(l.samples_3d, sample);
  if (x) *x = valid ? sample->x : 0.0f;
  if (y) *y = valid ? sample->y : 0.0f;
  if (z) *z = valid ? sample->z : 0.0f;
}

void AIL_set_3D_orientation(H3DSAMPLE, float, float, float, float, float, float) {
  // The samples are points without a cone: their orientation changes nothing heard.
}

// ---- files ----

int32_t AIL_file_type(const void* image, size_t size) {
  WavInfo info;
  if (!parse_wav(image, size, &info)) return AILFILETYPE_UNKNOWN;
  return info.format == WAVE_FORMAT_PCM ? AILFILETYPE_PCM_WAV : AILFILETYPE_ADPCM_WAV;
}

bool AIL_WAV_info(const void* image, size_t size, AILSOUNDINFO* out) {
  WavInfo info;
  if (!out || !parse_wav(image, size, &info)) return false;
  out->format = info.format;
  // Points into the caller's image, as initial_ptr does; nothing is copied, so the image must live
  // as long as `out` is used.
  out->data_ptr = static_cast<const uint8_t*>(image) + info.data_offset;
  out->data_len = static_cast<uint32_t>(info.data_size);
  out->rate = info.rate;
  out->bits = info.bits;
  out->channels = info.channels;
  out->samples = info.frames;
  out->block_size = info.block_align;
  out->initial_ptr = image;
  out->image_size = size;
  return true;
}

bool AIL_decompress_ADPCM(const AILSOUNDINFO* info, void** image, uint32_t* size) {
  if (image) *image = nullptr;
  if (size) *size = 0;
  if (!info || !image || !size || !info->initial_ptr) return false;
  WavInfo wav;
  std::vector<int16_t> samples;
  // Parses the whole image again from initial_ptr and image_size; the other fields of `info` are
  // not consulted. PCM input is refused.
  if (!parse_wav(info->initial_ptr, info->image_size, &wav) || wav.format != WAVE_FORMAT_IMA_ADPCM ||
      !decode_wav(info->initial_ptr, info->image_size, wav, &samples))
    return false;
  const std::vector<uint8_t> pcm = make_pcm_wav(samples.data(), wav.frames, wav.channels, wav.rate);
  // Taken with malloc because the caller owns the result and gives it back through
  // AIL_mem_free_lock, which calls free. The block is a complete WAV image, header included.
  void* block = std::malloc(pcm.size());
  if (!block) return false;
  std::memcpy(block, pcm.data(), pcm.size());
  *image = block;
  *size = static_cast<uint32_t>(pcm.size());
  return true;
}

void AIL_mem_free_lock(void* image) { std::free(image); }

// ---- streams ----

HSTREAM AIL_open_pcm_stream(HDIGDRIVER driver, uint32_t rate, int32_t channels) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!driver || driver != l.driver || channels < 1 || channels > 2 || rate < kWavMinRate || rate > kWavMaxRate)
    return nullptr;
  const int stream = l.device->open_stream(rate, channels);
  if (stream < 0) return nullptr;
  l.streams.push_back(std::make_unique<SoundStream>());
  l.streams.back()->stream = stream;
  return l.streams.back().get();
}

bool AIL_queue_pcm_stream(HSTREAM stream, const int16_t* samples, size_t frames) {
  Library& l = lib();
  Lock lock(l.mutex);
  // Null samples are accepted only with zero frames; that call queues nothing and still returns
  // true.
  if (!owns(l.streams, stream) || (!samples && frames)) return false;
  if (frames) l.device->queue_stream(stream->stream, samples, frames);
  return true;
}

uint32_t AIL_pcm_stream_queued_ms(HSTREAM stream) {
  Library& l = lib();
  Lock lock(l.mutex);
  return owns(l.streams, stream) ? l.device->stream_queued_ms(stream->stream) : 0;
}

void AIL_set_stream_volume(HSTREAM stream, int32_t volume) {
  Library& l = lib();
  Lock lock(l.mutex);
  // Not stored in the handle, unlike a sample's volume: it goes straight to the device.
  if (owns(l.streams, stream)) l.device->set_stream_gain(stream->stream, volume_gain(volume));
}

void AIL_pause_stream(HSTREAM stream, bool paused) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (owns(l.streams, stream)) l.device->pause_stream(stream->stream, paused);
}

void AIL_close_stream(HSTREAM stream) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.streams, stream)) return;
  l.device->close_stream(stream->stream);
  drop(l.streams, stream);
}

// ---- CD audio ----

HREDBOOK AIL_redbook_open_drive(const char* cd_folder) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!l.started) return nullptr;
  auto cd = std::make_unique<Redbook>();
  const std::string folder = cd_folder ? cd_folder : "";
  for (int32_t t = 1; t <= Redbook::kTracks; ++t) {
    char name[32];
    // Tracks are numbered with two digits, as in music\track02.wav. The ordinary path lookup is
    // tried first, and cd_folder only when that gives no readable track.
    std::snprintf(name, sizeof name, "music\\track%02d.wav", t);
    std::optional<std::string> path = resolve_path(name);
    Redbook::Track track;
    bool found = path && read_track(*path, &track);
    if (!found && !folder.empty()) {
      path = resolve_path_in(folder, name);
      found = path && read_track(*path, &track);
    }
    if (!found) continue;
    cd->tracks[t] = track;
    cd->highest = t;
  }
  // A drive without a single readable track is not opened. Gaps are allowed: with only tracks 2
  // and 5 present, `highest` is 5.
  if (cd->highest == 0) return nullptr;
  l.redbooks.push_back(std::move(cd));
  start_feeder();
  return l.redbooks.back().get();
}

void AIL_redbook_close(HREDBOOK cd) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.redbooks, cd)) return;
  // Must come before the drop, since a Redbook does not close its file or its device stream when
  // destroyed.
  stop_cd(*cd);
  drop(l.redbooks, cd);
}

int32_t AIL_redbook_tracks(HREDBOOK cd) {
  Library& l = lib();
  Lock lock(l.mutex);
  return owns(l.redbooks, cd) ? cd->highest : 0;
}

void AIL_redbook_track_info(HREDBOOK cd, int32_t track, uint32_t* start_ms, uint32_t* end_ms) {
  Library& l = lib();
  Lock lock(l.mutex);
  uint32_t start = 0, end = 0;
  // A missing track reports 0 for both ends, while a present one ends where the next begins.
  if (owns(l.redbooks, cd) && track >= 1 && track <= Redbook::kTracks && !cd->tracks[track].path.empty()) {
    start = track_start_ms(*cd, track);
    end = start + cd->tracks[track].length_ms;
  }
  if (start_ms) *start_ms = start;
  if (end_ms) *end_ms = end;
}

void AIL_redbook_play(HREDBOOK cd, uint32_t start_ms, uint32_t end_ms) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.redbooks, cd)) return;
  stop_cd(*cd);
  // Set before open_track, which uses it to decide how many frames of the track belong to the
  // range.
  cd->end_ms = end_ms;
  for (int32_t t = 1; t <= Redbook::kTracks; ++t) {
    const uint32_t start = track_start_ms(*cd, t);
    // Each track covers its start but not its end: if track 2 starts at 2000, then 1999 lies in
    // track 1 and 2000 in track 2. A start beyond the last track matches none, and the drive stays
    // idle.
    if (cd->tracks[t].path.empty() || start_ms < start || start_ms >= start + cd->tracks[t].length_ms) continue;
    if (!open_track(*cd, t, start_ms - start)) return;
    cd->state = Redbook::State::playing;
    // Fills the stream at once instead of leaving it to the feeder's next round.
    feed(*cd);
    return;
  }
}

void AIL_redbook_stop(HREDBOOK cd) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (owns(l.redbooks, cd)) stop_cd(*cd);
}

void AIL_redbook_pause(HREDBOOK cd) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.redbooks, cd) || cd->state != Redbook::State::playing) return;
  // feed() does nothing in this state, so the source keeps its place and the paused stream its
  // queued sound until AIL_redbook_resume.
  cd->state = Redbook::State::paused;
  if (cd->stream >= 0) l.device->pause_stream(cd->stream, true);
}

void AIL_redbook_resume(HREDBOOK cd) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.redbooks, cd) || cd->state != Redbook::State::paused) return;
  cd->state = Redbook::State::playing;
  if (cd->stream >= 0) l.device->pause_stream(cd->stream, false);
  feed(*cd);
}

uint32_t AIL_redbook_status(HREDBOOK cd) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.redbooks, cd)) return SMP_DONE;
  feed(*cd);  // a range that has played out ends here too
  if (cd->state == Redbook::State::playing) return SMP_PLAYING;
  return cd->state == Redbook::State::paused ? SMP_STOPPED : SMP_DONE;
}

int32_t AIL_redbook_track(HREDBOOK cd) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.redbooks, cd) || cd->state == Redbook::State::idle) return 0;
  if (cd->stream < 0 || cd->segments.empty()) return cd->track;
  // The track being heard: the first whose frames have not all been played.
  const uint64_t queued = uint64_t(l.device->stream_queued_ms(cd->stream)) * cd->stream_rate / 1000;
  // Frames heard are those fed less those still queued. With 132300 fed and 1000 ms queued at
  // 44100 Hz, 88200 have been played; segments (1, 80000), (2, 132300) then give track 2. The min
  // keeps the subtraction from wrapping.
  const uint64_t played = cd->fed_frames - std::min(cd->fed_frames, queued);
  for (const auto& [track, end] : cd->segments)
    if (end > played) return track;
  return cd->segments.back().first;
}

int32_t AIL_redbook_volume(HREDBOOK cd) {
  Library& l = lib();
  Lock lock(l.mutex);
  return owns(l.redbooks, cd) ? cd->volume : 0;
}

void AIL_redbook_set_volume(HREDBOOK cd, int32_t volume) {
  Library& l = lib();
  Lock lock(l.mutex);
  if (!owns(l.redbooks, cd)) return;
  cd->volume = std::clamp(volume, 0, 127);
  if (cd->stream >= 0) l.device->set_stream_gain(cd->stream, volume_gain(cd->volume));
}

// ---- backends ----

void sound_use_backend(SoundBackend backend) {
  Library& l = lib();
  Lock lock(l.mutex);
  // Only noted here. AIL_startup reads it when it makes the device, so a running library keeps its
  // backend until it is shut down and started again.
  l.wanted = backend;
}

std::string sound_backend_name() {
  Library& l = lib();
  Lock lock(l.mutex);
  return l.backend_name;
}

bool sound_openal_available() { return sound_internal::openal_built(); }

bool sound_render(int16_t* stereo, size_t frames) {
  Library& l = lib();
  Lock lock(l.mutex);
  // The started test comes first because there is no device before AIL_startup or after
  // AIL_shutdown.
  return l.started && l.device->render(stereo, frames);
}

}  // namespace plat
