// The sound service: what the game expects of its sound library. One digital output driver with
// 2D sample handles (a WAV image each, PCM or IMA ADPCM, volume and pan 0-127, loop count,
// playback rate, status, length), PCM streams (the movies' sound), 3D sample providers with 3D
// sample handles, provider attributes and preferences, environment rooms 0-25, the CD-audio
// player, and the file queries on WAV images. Owned by the platform; the game's sound system
// (engine/sound) and the video player call it.
//
// CD audio: the music tracks are files. Track N is "music\track%02d.wav" in the game folder, else
// in the CD folder that AIL_redbook_open_drive names (a host path; empty: the game folder only).
// The tracks laid end to end give each track's start and end in milliseconds, as a CD's table of
// contents does; playing a range streams the files that cover it.
//
// Backends (chosen at AIL_startup, and only then):
//  - "openal": OpenAL Soft (the default device, or its loopback device for tests). 2D samples are
//    listener-relative sources placed by their pan; 3D samples are listener-relative sources at
//    their library positions (+X right, +Y up, +Z ahead, 100 units per 8192 world units); rooms
//    are the 26 classic reverb presets on one effect slot, fed by the 3D samples. It offers one
//    3D provider, "OpenAL Soft".
//  - "record": a recording backend for tests: nothing is heard; every call that reaches the
//    output is written to a log, samples end when the installed clock (plat/clock.h) passes their
//    length, and a script sets which outputs open, their configuration texts, the providers and
//    the number of sample handles.
// ORV_SOUND=openal or record chooses; unset, "record" with the headless window backend (and when
// OpenAL Soft was not built in), else "openal". sound_use_backend overrides both (tests).
//
// Deviations from the library the game was written for, for safety: every WAV image is passed
// with its size (the image is outside input and is parsed within it), and the configuration text
// is written into a buffer of a given size.
//
// All calls are thread-safe; the game calls them from its main thread only. Threads of the
// service's own keep the CD music and the streams fed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

struct SoundDriver;
struct SoundSample;
struct SoundSample3D;
struct SoundStream;
struct Redbook;
using HDIGDRIVER = SoundDriver*;
using HSAMPLE = SoundSample*;
using H3DSAMPLE = SoundSample3D*;
using HSTREAM = SoundStream*;
using HREDBOOK = Redbook*;
using HPROVIDER = uint32_t;  // 0: none
using HPROENUM = uint32_t;
constexpr HPROENUM HPROENUM_FIRST = 0;

// Sample status.
constexpr uint32_t SMP_FREE = 0x0001;     // not allocated
constexpr uint32_t SMP_DONE = 0x0002;     // finished, ended or never started
constexpr uint32_t SMP_PLAYING = 0x0004;
constexpr uint32_t SMP_STOPPED = 0x0008;  // paused

// Preferences (AIL_set_preference). 15: open the output through waveOut rather than DirectSound;
// both kinds open the same device here. 33 is kept as set and has no effect here.
constexpr uint32_t DIG_USE_WAVEOUT = 15;
constexpr uint32_t DIG_PREFERENCE_33 = 33;
constexpr uint32_t kSoundPreferenceCount = 64;

// Results.
constexpr int32_t AIL_NO_ERROR = 0;
constexpr int32_t AIL_OPEN_FAILED = 4;  // the output could not be opened with the format
constexpr int32_t M3D_NOERR = 0;
constexpr int32_t M3D_INTERNAL_ERR = 3;

// The output's format (a PCM wave format).
constexpr int32_t WAVE_MAPPER = -1;
struct PCMWAVEFORMAT {
  uint16_t wFormatTag = 1;  // PCM
  uint16_t nChannels = 2;
  uint32_t nSamplesPerSec = 22050;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 16;
};

// File types (AIL_file_type).
constexpr int32_t AILFILETYPE_UNKNOWN = 0;
constexpr int32_t AILFILETYPE_PCM_WAV = 1;
constexpr int32_t AILFILETYPE_ADPCM_WAV = 2;

struct AILSOUNDINFO {
  int32_t format = 0;  // WAVE_FORMAT_PCM or WAVE_FORMAT_IMA_ADPCM
  const void* data_ptr = nullptr;
  uint32_t data_len = 0;
  uint32_t rate = 0;
  int32_t bits = 0;
  int32_t channels = 0;
  uint32_t samples = 0;     // frames
  uint32_t block_size = 0;  // ADPCM block
  const void* initial_ptr = nullptr;  // the image
  size_t image_size = 0;
};

// The provider attributes and preferences the game names.
constexpr const char* kProviderMaxSamples = "Maximum supported samples";   // attribute, int32
constexpr const char* kEaxEnvironment = "EAX environment selection";      // attribute and preference, int32
constexpr const char* kEaxEffectVolume = "EAX effect volume";            // preference, float
constexpr const char* kEaxDamping = "EAX damping";                       // preference, float
constexpr int32_t kRoomCount = 26;  // environments 0-25

// ---- library ----
int32_t AIL_startup();
void AIL_shutdown();
// Sets a preference (0..63), returning its previous value.
int32_t AIL_set_preference(uint32_t number, int32_t value);
int32_t AIL_preference(uint32_t number);

// ---- output ----
// AIL_NO_ERROR and *driver, or AIL_OPEN_FAILED and null. One output at a time.
int32_t AIL_waveOutOpen(HDIGDRIVER* driver, void* wave_out, int32_t device, const PCMWAVEFORMAT* format);
void AIL_waveOutClose(HDIGDRIVER driver);
// The rate, the format (bits | channels << 8... the game only copies it) and the output's
// configuration text (cut to `size` - 1 characters).
void AIL_digital_configuration(HDIGDRIVER driver, int32_t* rate, int32_t* format, char* text, size_t size);
void AIL_set_digital_master_volume(HDIGDRIVER driver, int32_t volume);  // 0-127
int32_t AIL_digital_master_volume(HDIGDRIVER driver);

// ---- 2D samples ----
HSAMPLE AIL_allocate_sample_handle(HDIGDRIVER driver);  // null when none is left
void AIL_release_sample_handle(HSAMPLE sample);
void AIL_init_sample(HSAMPLE sample);  // ends it and resets volume 127, pan 64, one loop, own rate
// A WAV image; 0 when it is refused (the sample then has no data).
int32_t AIL_set_sample_file(HSAMPLE sample, const void* image, size_t size);
void AIL_set_sample_volume(HSAMPLE sample, int32_t volume);  // 0-127
int32_t AIL_sample_volume(HSAMPLE sample);
void AIL_set_sample_pan(HSAMPLE sample, int32_t pan);  // 0 left, 64 centre, 127 right
int32_t AIL_sample_pan(HSAMPLE sample);
void AIL_set_sample_loop_count(HSAMPLE sample, int32_t count);  // 0 endless, n: n times
void AIL_set_sample_playback_rate(HSAMPLE sample, int32_t rate);
int32_t AIL_sample_playback_rate(HSAMPLE sample);
void AIL_start_sample(HSAMPLE sample);
void AIL_end_sample(HSAMPLE sample);
uint32_t AIL_sample_status(HSAMPLE sample);
// Length of one pass and the position, in milliseconds, at the playback rate.
void AIL_sample_ms_position(HSAMPLE sample, int32_t* total_ms, int32_t* current_ms);

// ---- 3D providers and samples ----
// Steps through the providers: true with the next one's handle and name.
bool AIL_enumerate_3D_providers(HPROENUM* next, HPROVIDER* provider, const char** name);
int32_t AIL_open_3D_provider(HPROVIDER provider);  // M3D_NOERR when opened
void AIL_close_3D_provider(HPROVIDER provider);
// An attribute of an open provider: "Maximum supported samples", "EAX environment selection"
// (the room in force, -1 without rooms). Unknown names give 0.
void AIL_3D_provider_attribute(HPROVIDER provider, const char* name, int32_t* value);
// Preferences: "EAX environment selection" (0-25; also restores the room's own effect volume and
// damping), "EAX effect volume" (0.0-1.0), "EAX damping" (0.0-2.0, 1.0 the room's own).
void AIL_set_3D_provider_preference(HPROVIDER provider, const char* name, int32_t value);
void AIL_set_3D_provider_preference(HPROVIDER provider, const char* name, float value);
H3DSAMPLE AIL_allocate_3D_sample_handle(HPROVIDER provider);  // null when none is left
void AIL_release_3D_sample_handle(H3DSAMPLE sample);
// A PCM WAV image (mono); 0 when refused.
int32_t AIL_set_3D_sample_file(H3DSAMPLE sample, const void* image, size_t size);
void AIL_set_3D_sample_volume(H3DSAMPLE sample, int32_t volume);  // 0-127
int32_t AIL_3D_sample_volume(H3DSAMPLE sample);
void AIL_set_3D_sample_float_distances(H3DSAMPLE sample, float max_front, float min_front, float max_back,
                                       float min_back);
void AIL_set_3D_sample_loop_count(H3DSAMPLE sample, uint32_t count);  // 0 endless
void AIL_start_3D_sample(H3DSAMPLE sample);
void AIL_end_3D_sample(H3DSAMPLE sample);
uint32_t AIL_3D_sample_status(H3DSAMPLE sample);
void AIL_set_3D_position(H3DSAMPLE sample, float x, float y, float z);
void AIL_3D_position(H3DSAMPLE sample, float* x, float* y, float* z);
void AIL_set_3D_orientation(H3DSAMPLE sample, float face_x, float face_y, float face_z, float up_x, float up_y,
                            float up_z);

// ---- files ----
int32_t AIL_file_type(const void* image, size_t size);
// False when the image is no WAV image the service reads.
bool AIL_WAV_info(const void* image, size_t size, AILSOUNDINFO* info);
// Decodes an ADPCM image into a 16-bit PCM WAV image allocated by the service (free it with
// AIL_mem_free_lock). False, with nothing allocated, when the data fail their checks.
bool AIL_decompress_ADPCM(const AILSOUNDINFO* info, void** image, uint32_t* size);
void AIL_mem_free_lock(void* image);

// ---- PCM streams (the movies' sound) ----
HSTREAM AIL_open_pcm_stream(HDIGDRIVER driver, uint32_t rate, int32_t channels);
// Appends interleaved 16-bit frames; playback starts with the first and pauses when it runs dry.
bool AIL_queue_pcm_stream(HSTREAM stream, const int16_t* samples, size_t frames);
uint32_t AIL_pcm_stream_queued_ms(HSTREAM stream);  // queued and not yet played
void AIL_set_stream_volume(HSTREAM stream, int32_t volume);  // 0-127
void AIL_pause_stream(HSTREAM stream, bool paused);
void AIL_close_stream(HSTREAM stream);

// ---- CD audio ----
// Null when no track file exists in either folder.
HREDBOOK AIL_redbook_open_drive(const char* cd_folder);
void AIL_redbook_close(HREDBOOK cd);
int32_t AIL_redbook_tracks(HREDBOOK cd);  // the highest track number with a file
// Start and end of a track in milliseconds (0 and 0 for a track without a file).
void AIL_redbook_track_info(HREDBOOK cd, int32_t track, uint32_t* start_ms, uint32_t* end_ms);
// Plays from `start_ms` to `end_ms` on the tracks' time line.
void AIL_redbook_play(HREDBOOK cd, uint32_t start_ms, uint32_t end_ms);
void AIL_redbook_stop(HREDBOOK cd);
void AIL_redbook_pause(HREDBOOK cd);
void AIL_redbook_resume(HREDBOOK cd);
uint32_t AIL_redbook_status(HREDBOOK cd);  // SMP_PLAYING, SMP_STOPPED (paused) or SMP_DONE
int32_t AIL_redbook_track(HREDBOOK cd);    // the track playing, 0 none
int32_t AIL_redbook_volume(HREDBOOK cd);   // 0-127
void AIL_redbook_set_volume(HREDBOOK cd, int32_t volume);

// ---- backends ----
enum class SoundBackend { automatic, record, openal, openal_loopback };
// Chooses the backend for the next AIL_startup. openal_loopback renders into memory
// (sound_render); it and openal fall back to record when OpenAL Soft was not built in.
void sound_use_backend(SoundBackend backend);
// The backend of the running library ("record", "openal", "openal loopback"); "" when not started.
std::string sound_backend_name();
bool sound_openal_available();
// The loopback device: renders `frames` stereo 16-bit frames at the output's rate. False when
// the loopback device is not open.
bool sound_render(int16_t* stereo, size_t frames);

// The recording backend's script (set before AIL_startup; kept until changed).
struct SoundRecordProvider {
  std::string name;
  int32_t max_samples = 16;
  bool eax = true;
  bool opens = true;
};
struct SoundRecordScript {
  // Whether an output opens with this rate, bit depth and kind. Unset: every one opens.
  std::function<bool(uint32_t rate, int bits, bool waveout)> opens;
  // The configuration text of an opened output. Unset: "Recording output (waveOut)" or
  // "Recording output (DirectSound)".
  std::function<std::string(uint32_t rate, int bits, bool waveout)> configuration;
  int32_t sample_handles = 32;     // 2D sample handles the output gives
  std::vector<SoundRecordProvider> providers;
};
void sound_record_script(const SoundRecordScript& script);
// What reached the recording backend, one line per call ("open 22050 16 2 waveout 0", ...).
std::vector<std::string> sound_record_log();
void sound_record_clear_log();

}  // namespace plat
