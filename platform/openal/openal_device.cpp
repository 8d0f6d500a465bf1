// The sound device over OpenAL Soft: the default device, or the loopback device that renders into
// memory (tests). One context; voices and streams are sources; rooms are the classic reverb
// presets on one auxiliary effect slot that the positional voices feed.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "core/sound_device.h"

namespace plat::sound_internal {

namespace {

// create_voice refuses to go past this count, and voice_limit() reports the same number. Streams
// are not counted against it.
constexpr int32_t kMaxVoices = 128;
constexpr int32_t kProviderSamples = 32;
// Caps how many times start_voice queues the buffer for a finite loop count: 3 loops queue 3
// entries, 10000 loops queue 4096.
constexpr uint32_t kMaxQueuedLoops = 4096;

// set_room uses the room number as the index, so the order of the presets is part of the
// interface, and the bound 26 is repeated in its range check.
const EFXEAXREVERBPROPERTIES kRooms[26] = {
    EFX_REVERB_PRESET_GENERIC,       EFX_REVERB_PRESET_PADDEDCELL,   EFX_REVERB_PRESET_ROOM,
    EFX_REVERB_PRESET_BATHROOM,      EFX_REVERB_PRESET_LIVINGROOM,   EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM,    EFX_REVERB_PRESET_CONCERTHALL,  EFX_REVERB_PRESET_CAVE,
    EFX_REVERB_PRESET_ARENA,         EFX_REVERB_PRESET_HANGAR,       EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,       EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,
    EFX_REVERB_PRESET_FOREST,        EFX_REVERB_PRESET_CITY,         EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,        EFX_REVERB_PRESET_PLAIN,        EFX_REVERB_PRESET_PARKINGLOT,
    EFX_REVERB_PRESET_SEWERPIPE,     EFX_REVERB_PRESET_UNDERWATER,   EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,         EFX_REVERB_PRESET_PSYCHOTIC};

// A channel count other than 2 is treated as mono. Both formats are 16-bit, which is why buffer
// sizes are computed with sizeof(int16_t).
ALenum format_of(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// Maps integer ids to OpenAL sources and shares one context between voices and streams. The
// context is opened on demand by open_output or open_stream and closed when the output is closed
// and no stream is left; voices do not keep it alive and are deleted with it. Voice parameters are
// stored and pushed to the source by apply(), while streams set their source directly. Calls with
// an unknown id do nothing or return zero or false, so ids left over from a closed context are
// harmless to pass.
class OpenALDevice : public Device {
 public:
  explicit OpenALDevice(bool loopback) : loopback_(loopback) {}
  ~OpenALDevice() override { close_context(true); }
  const char* name() const override { return loopback_ ? "openal loopback" : "openal"; }

  // An already open context keeps its own rate: if a stream opened it at 22050, a later request
  // for 44100 changes nothing. The text reports the frequency read back from the device, not the
  // requested one.
  bool open_output(uint32_t rate, int bits, int channels, bool, std::string* configuration) override {
    // Both kinds of output open the one device; the mixer works in 16 bits whatever is asked.
    if (!context_ && !open_context(rate)) return false;
    (void)bits;
    (void)channels;
    output_open_ = true;
    const ALCchar* device_name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    ALCint frequency = 0;
    alcGetIntegerv(device_, ALC_FREQUENCY, 1, &frequency);
    *configuration = std::string("OpenAL Soft ") + (device_name ? device_name : "") + ", " +
                     std::to_string(frequency) + " Hz";
    return true;
  }
  void close_output() override {
    // Cleared before the call below, because close_context(false) refuses while the output counts
    // as open. With streams still open the context stays, and close_stream closes it after the
    // last one.
    output_open_ = false;
    if (streams_.empty()) close_context(false);
  }
  void set_master_gain(float gain) override {
    master_ = gain;
    // The master gain is multiplied in by apply(), so the voices must be reapplied from their
    // stored parameters. Streams are not scaled by it.
    for (auto& [id, v] : voices_) apply(v);
  }
  int32_t voice_limit() const override { return kMaxVoices; }

  int create_voice() override {
    if (!context_ || static_cast<int32_t>(voices_.size()) >= kMaxVoices) return -1;
    Voice v;
    // OpenAL keeps an error until it is read, so an old one is dropped here; otherwise it would be
    // taken for a failure of alGenSources.
    alGetError();
    alGenSources(1, &v.source);
    if (alGetError() != AL_NO_ERROR) return -1;
    // Voices and streams draw from the same counter, which is not reset when the context closes,
    // so an old id does not come to mean a newer object.
    const int id = next_id_++;
    voices_[id] = v;
    return id;
  }
  void destroy_voice(int voice) override {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    detach(it->second);
    alDeleteSources(1, &it->second.source);
    voices_.erase(it);
  }
  void start_voice(int voice, std::shared_ptr<const Pcm> pcm, uint32_t loops, const VoiceParams& params) override {
    auto it = voices_.find(voice);
    // An unknown voice or empty sound returns before detach, so whatever the voice was playing
    // goes on.
    if (it == voices_.end() || !pcm || pcm->frames() == 0) return;
    Voice& v = it->second;
    // The source must be emptied first: OpenAL does not let a source mix a directly attached
    // buffer with queued ones, and the two branches below use one way each.
    detach(v);
    alGenBuffers(1, &v.buffer);
    // alBufferData copies the samples, so the voice need not hold on to pcm after this call.
    alBufferData(v.buffer, format_of(pcm->channels), pcm->samples.data(),
                 static_cast<ALsizei>(pcm->samples.size() * sizeof(int16_t)), static_cast<ALsizei>(pcm->rate));
    // Zero loops means endless. That case attaches the buffer directly and lets the source repeat
    // it; a finite count goes through the queue instead.
    if (loops == 0) {
      alSourcei(v.source, AL_BUFFER, static_cast<ALint>(v.buffer));
      alSourcei(v.source, AL_LOOPING, AL_TRUE);
    } else {
      // Each pass is the same buffer queued once more.
      const std::vector<ALuint> passes(std::min(loops, kMaxQueuedLoops), v.buffer);
      // Looping on a queued source would repeat the whole queue, so it must be off for the voice
      // to end after the last pass. It may still be on from an earlier endless start.
      alSourcei(v.source, AL_LOOPING, AL_FALSE);
      alSourceQueueBuffers(v.source, static_cast<ALsizei>(passes.size()), passes.data());
    }
    v.params = params;
    // Applied before playing, so the first samples already have the right gain, pitch and
    // position.
    apply(v);
    alSourcePlay(v.source);
  }
  void update_voice(int voice, const VoiceParams& params) override {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.params = params;
    apply(it->second);
  }
  void stop_voice(int voice) override {
    auto it = voices_.find(voice);
    if (it != voices_.end()) detach(it->second);
  }
  // A voice that has played to its end reports false although it still holds its buffer; the
  // buffer is freed by the next detach.
  bool voice_playing(int voice) override {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second.buffer) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }
  uint32_t voice_position_ms(int voice) override {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return 0;
    ALfloat seconds = 0;
    // For queued passes the offset counts from the start of the queue: halfway through the third
    // pass of a one-second sound the result is 2500. An endless voice starts again from 0 on each
    // repeat.
    alGetSourcef(it->second.source, AL_SEC_OFFSET, &seconds);
    return static_cast<uint32_t>(seconds * 1000.0f);
  }

  std::vector<ProviderInfo> providers() override { return {{"OpenAL Soft", kProviderSamples, true, true}}; }
  bool open_provider(size_t index) override {
    if (index != 0 || !context_) return false;
    provider_open_ = true;
    return true;
  }
  void close_provider() override { provider_open_ = false; }
  // A room from 0 to 25 loads its preset, a negative room silences the reverb, and a number above
  // 25 keeps the loaded preset but still takes the new volume. Without an effect slot the call
  // does nothing.
  void set_room(int32_t room, float volume, float damping) override {
    if (!slot_) return;
    if (room >= 0 && room < 26) {
      const EFXEAXREVERBPROPERTIES& r = kRooms[room];
      // Damping scales how fast high frequencies decay: a preset ratio of 0.8 with damping 0.5
      // gives 0.4. The clamp matters because OpenAL rejects an out-of-range value and would keep
      // the previous room's ratio.
      const float hf_ratio = std::clamp(r.flDecayHFRatio * damping, AL_EAXREVERB_MIN_DECAY_HFRATIO,
                                        AL_EAXREVERB_MAX_DECAY_HFRATIO);
      if (eax_reverb_) {
        alEffectf(effect_, AL_EAXREVERB_DENSITY, r.flDensity);
        alEffectf(effect_, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
        alEffectf(effect_, AL_EAXREVERB_GAIN, r.flGain);
        alEffectf(effect_, AL_EAXREVERB_GAINHF, r.flGainHF);
        alEffectf(effect_, AL_EAXREVERB_GAINLF, r.flGainLF);
        alEffectf(effect_, AL_EAXREVERB_DECAY_TIME, r.flDecayTime);
        alEffectf(effect_, AL_EAXREVERB_DECAY_HFRATIO, hf_ratio);
        alEffectf(effect_, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
        alEffectf(effect_, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
        alEffectf(effect_, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
        alEffectfv(effect_, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
        alEffectf(effect_, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
        alEffectf(effect_, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
        alEffectfv(effect_, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
        alEffectf(effect_, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
        alEffectf(effect_, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
        alEffectf(effect_, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
        alEffectf(effect_, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
        alEffectf(effect_, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
        alEffectf(effect_, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
        alEffectf(effect_, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
        alEffectf(effect_, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
        alEffecti(effect_, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
      } else {
        // The standard reverb has no counterpart for the low-frequency, pan, echo and modulation
        // fields, so those parts of the preset are dropped.
        alEffectf(effect_, AL_REVERB_DENSITY, r.flDensity);
        alEffectf(effect_, AL_REVERB_DIFFUSION, r.flDiffusion);
        alEffectf(effect_, AL_REVERB_GAIN, r.flGain);
        alEffectf(effect_, AL_REVERB_GAINHF, r.flGainHF);
        alEffectf(effect_, AL_REVERB_DECAY_TIME, r.flDecayTime);
        alEffectf(effect_, AL_REVERB_DECAY_HFRATIO, std::clamp(hf_ratio, AL_REVERB_MIN_DECAY_HFRATIO,
                                                               AL_REVERB_MAX_DECAY_HFRATIO));
        alEffectf(effect_, AL_REVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
        alEffectf(effect_, AL_REVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
        alEffectf(effect_, AL_REVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
        alEffectf(effect_, AL_REVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
        alEffectf(effect_, AL_REVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
        alEffectf(effect_, AL_REVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
        alEffecti(effect_, AL_REVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
      }
      // Attaching copies the effect's parameters into the slot. It must come after the writes
      // above and be repeated for each change, or the slot keeps sounding like the old room.
      alAuxiliaryEffectSloti(slot_, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect_));
    }
    alAuxiliaryEffectSlotf(slot_, AL_EFFECTSLOT_GAIN, room >= 0 ? std::clamp(volume, 0.0f, 1.0f) : 0.0f);
  }

  int open_stream(uint32_t rate, int channels) override {
    // A stream can be opened without open_output; it then opens the context itself at 22050 Hz.
    // The stream's own rate may differ, since it is given with each buffer.
    if (!context_ && !open_context(22050)) return -1;
    Stream s;
    alGetError();
    alGenSources(1, &s.source);
    if (alGetError() != AL_NO_ERROR) return -1;
    s.rate = rate;
    s.channels = channels;
    // Placed at the listener with no rolloff, so distance never weakens a stream. No auxiliary
    // send is set either, which keeps the room reverb off it.
    alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(s.source, AL_ROLLOFF_FACTOR, 0.0f);
    const int id = next_id_++;
    streams_[id] = std::move(s);
    return id;
  }
  void queue_stream(int stream, const int16_t* samples, size_t frames) override {
    auto it = streams_.find(stream);
    if (it == streams_.end() || frames == 0) return;
    Stream& s = it->second;
    // Must come before the new buffer is queued. A source that ran dry has stopped with its old
    // buffers still attached, and playing it again would repeat them.
    reclaim(s);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, format_of(s.channels), samples,
                 static_cast<ALsizei>(frames * size_t(s.channels) * sizeof(int16_t)), static_cast<ALsizei>(s.rate));
    alSourceQueueBuffers(s.source, 1, &buffer);
    s.queued.push_back({buffer, frames});
    if (!s.paused) {
      ALint state = AL_STOPPED;
      alGetSourcei(s.source, AL_SOURCE_STATE, &state);
      // Starts the first buffer and restarts a source that ran dry. A paused stream just collects
      // buffers until pause_stream resumes it.
      if (state != AL_PLAYING) alSourcePlay(s.source);
    }
  }
  uint32_t stream_queued_ms(int stream) override {
    auto it = streams_.find(stream);
    if (it == streams_.end()) return 0;
    Stream& s = it->second;
    reclaim(s);
    uint64_t frames = 0;
    for (const auto& q : s.queued) frames += q.frames;
    ALint offset = 0;
    alGetSourcei(s.source, AL_SAMPLE_OFFSET, &offset);
    // After reclaim the offset counts from the oldest buffer still queued, so subtracting it
    // leaves what is yet to be heard. At 22050 Hz, 22050 queued frames with offset 5512 leave
    // 16538, which is 750 ms. The min keeps the unsigned value from wrapping.
    frames -= std::min<uint64_t>(frames, static_cast<uint64_t>(std::max(offset, 0)));
    return static_cast<uint32_t>(frames * 1000 / s.rate);
  }
  void set_stream_gain(int stream, float gain) override {
    auto it = streams_.find(stream);
    if (it != streams_.end()) alSourcef(it->second.source, AL_GAIN, gain);
  }
  void pause_stream(int stream, bool paused) override {
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    // The flag is needed besides the source state, because queue_stream checks it. Resuming with
    // an empty queue only clears it, and the next queue_stream starts the source.
    it->second.paused = paused;
    if (paused)
      alSourcePause(it->second.source);
    else if (!it->second.queued.empty())
      alSourcePlay(it->second.source);
  }
  void close_stream(int stream) override {
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    Stream& s = it->second;
    alSourceStop(s.source);
    // Detaches the whole queue, played or not; OpenAL refuses to delete a buffer that a source
    // still uses.
    alSourcei(s.source, AL_BUFFER, 0);
    for (const auto& q : s.queued) alDeleteBuffers(1, &q.buffer);
    alDeleteSources(1, &s.source);
    streams_.erase(it);
    if (streams_.empty() && !output_open_) close_context(false);
  }

  // Mixes the next frames into memory, two 16-bit samples per frame, so stereo must have room for
  // frames * 2 values. A loopback device advances only through this call. False leaves the memory
  // untouched.
  bool render(int16_t* stereo, size_t frames) override {
    if (!loopback_ || !device_ || !context_) return false;
    alcRenderSamplesSOFT(device_, stereo, static_cast<ALCsizei>(frames));
    return true;
  }

 private:
  // A buffer of 0 means nothing is loaded. One buffer name is enough even for many passes, since
  // they queue the same buffer.
  struct Voice {
    ALuint source = 0;
    ALuint buffer = 0;
    VoiceParams params;
  };
  // Mirrors one entry of the source's own queue, in the same order, and keeps the frame count for
  // stream_queued_ms.
  struct Queued {
    ALuint buffer;
    size_t frames;
  };
  struct Stream {
    ALuint source = 0;
    uint32_t rate = 22050;
    int channels = 2;
    bool paused = false;
    std::deque<Queued> queued;
  };

  // On failure both handles are null again, so the context_ tests elsewhere hold and a later call
  // can retry.
  bool open_context(uint32_t rate) {
    if (loopback_) {
      device_ = alcLoopbackOpenDeviceSOFT(nullptr);
      if (!device_) return false;
      if (!alcIsRenderFormatSupportedSOFT(device_, static_cast<ALCsizei>(rate), ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
        alcCloseDevice(device_);
        device_ = nullptr;
        return false;
      }
      // The format must match what render() hands out: stereo, 16-bit. HRTF is switched off, and
      // one auxiliary send per source is requested for the room reverb.
      const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                   ALC_FREQUENCY, static_cast<ALCint>(rate), ALC_HRTF_SOFT, ALC_FALSE,
                                   ALC_MAX_AUXILIARY_SENDS, 1, 0};
      context_ = alcCreateContext(device_, attributes);
    } else {
      device_ = alcOpenDevice(nullptr);
      if (!device_) return false;
      const ALCint attributes[] = {ALC_FREQUENCY, static_cast<ALCint>(rate), ALC_MAX_AUXILIARY_SENDS, 1, 0};
      context_ = alcCreateContext(device_, attributes);
    }
    if (!context_ || !alcMakeContextCurrent(context_)) {
      if (context_) alcDestroyContext(context_);
      alcCloseDevice(device_);
      context_ = nullptr;
      device_ = nullptr;
      return false;
    }
    // Gain falls as reference distance over distance and stops changing outside the two limits.
    // With minimum 5 and maximum 50, a source at 10 plays at 0.5, and one beyond 50 stays at 0.1.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    if (alcIsExtensionPresent(device_, "ALC_EXT_EFX")) {
      alGetError();
      alGenAuxiliaryEffectSlots(1, &slot_);
      alGenEffects(1, &effect_);
      if (alGetError() != AL_NO_ERROR) {
        // A zero slot is the sign for no reverb: set_room returns early and apply() sets no send.
        // Playback works without it.
        slot_ = 0;
        effect_ = 0;
      } else {
        alGetError();
        // Setting the type is the test for EAX reverb support. If it raises an error the standard
        // reverb is used, and eax_reverb_ tells set_room which parameter set to write.
        alEffecti(effect_, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        eax_reverb_ = alGetError() == AL_NO_ERROR;
        if (!eax_reverb_) alEffecti(effect_, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        // The slot stays silent until set_room gives it a volume.
        alAuxiliaryEffectSlotf(slot_, AL_EFFECTSLOT_GAIN, 0.0f);
      }
    }
    return true;
  }

  // With everything false the context closes only if the output is closed and no streams remain;
  // the destructor passes true to close regardless.
  void close_context(bool everything) {
    if (!context_) return;
    if (!everything && (output_open_ || !streams_.empty())) return;
    // Sources go before the slot, because OpenAL will not delete an effect slot that a source
    // still feeds.
    for (auto& [id, v] : voices_) {
      detach(v);
      alDeleteSources(1, &v.source);
    }
    voices_.clear();
    for (auto& [id, s] : streams_) {
      alSourceStop(s.source);
      alSourcei(s.source, AL_BUFFER, 0);
      for (const auto& q : s.queued) alDeleteBuffers(1, &q.buffer);
      alDeleteSources(1, &s.source);
    }
    streams_.clear();
    if (slot_) alDeleteAuxiliaryEffectSlots(1, &slot_);
    if (effect_) alDeleteEffects(1, &effect_);
    slot_ = effect_ = 0;
    // The context must stop being current before it is destroyed, and must be destroyed before its
    // device is closed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
  }

  // Stops the voice and frees its buffer.
  void detach(Voice& v) {
    // The order is fixed: a playing source does not accept a buffer change, and an attached buffer
    // cannot be deleted. Setting buffer 0 also empties a queue. On a voice with nothing loaded
    // this is harmless.
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    if (v.buffer) alDeleteBuffers(1, &v.buffer);
    v.buffer = 0;
  }

  // Pushes all stored parameters to the source. Both branches set position, rolloff and send,
  // because a voice may switch between positional and panned and would otherwise keep the other
  // mode's values.
  void apply(Voice& v) {
    const VoiceParams& p = v.params;
    // Positions are relative to the listener, so the listener itself is never moved.
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(v.source, AL_GAIN, std::max(p.gain * master_, 0.0f));
    // Gain and pitch are limited because OpenAL rejects a negative gain or a pitch that is not
    // positive, leaving the old value in force.
    alSourcef(v.source, AL_PITCH, std::clamp(p.pitch, 0.05f, 16.0f));
    if (p.positional) {
      // Library frame: +z ahead; OpenAL's listener looks down -z.
      alSource3f(v.source, AL_POSITION, p.x, p.y, -p.z);
      alSourcef(v.source, AL_REFERENCE_DISTANCE, p.min_distance);
      alSourcef(v.source, AL_MAX_DISTANCE, p.max_distance);
      alSourcef(v.source, AL_ROLLOFF_FACTOR, 1.0f);
      if (slot_) alSource3i(v.source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot_), 0, AL_FILTER_NULL);
    } else {
      // The pan turns the source round the listener's front: 0 full left, 1 full right.
      const float angle = (std::clamp(p.pan, 0.0f, 1.0f) - 0.5f) * 3.14159265f;
      // The source lies on a unit circle: pan 0 gives x = -1, 0.5 gives straight ahead at z = -1,
      // and 0.75 gives about (0.71, 0, -0.71). OpenAL positions mono buffers this way; stereo ones
      // keep their own channels.
      alSource3f(v.source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
      alSourcef(v.source, AL_ROLLOFF_FACTOR, 0.0f);
      if (slot_) alSource3i(v.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    }
  }

  // Frees the buffers a stream has played.
  void reclaim(Stream& s) {
    ALint processed = 0;
    alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
    // OpenAL returns played buffers oldest first, so popping the front keeps the deque in step
    // with the source's queue.
    while (processed-- > 0 && !s.queued.empty()) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(s.source, 1, &buffer);
      alDeleteBuffers(1, &buffer);
      s.queued.pop_front();
    }
  }

  bool loopback_;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALuint slot_ = 0;
  ALuint effect_ = 0;
  bool eax_reverb_ = false;
  bool output_open_ = false;
  bool provider_open_ = false;
  float master_ = 1.0f;
  int next_id_ = 1;
  std::map<int, Voice> voices_;
  std::map<int, Stream> streams_;
};

}  // namespace

std::unique_ptr<Device> make_openal_device(bool loopback) {
  // Loopback support is asked of the library itself, before a device exists. The device object
  // opens nothing when constructed, so a non-null result does not yet mean that sound output
  // works.
  if (loopback && !alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
  return std::make_unique<OpenALDevice>(loopback);
}

bool openal_built() { return true; }

}  // namespace plat::sound_internal
