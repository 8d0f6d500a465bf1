#include "datagen/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/portrait_art.h"
#include "engine/data/LODFile.h"

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct ImaEncoder {
  int predictor = 0;
  int index = 0;
  unsigned encode(int sample) {
    const int step = kStepTable[index];
    int diff = sample - predictor;
    unsigned nibble = 0;
    if (diff < 0) {
      nibble = 8;
      diff = -diff;
    }
    int s = step;
    if (diff >= s) {
      nibble |= 4;
      diff -= s;
    }
    s >>= 1;
    if (diff >= s) {
      nibble |= 2;
      diff -= s;
    }
    s >>= 1;
    if (diff >= s) nibble |= 1;
    // The decoder's own step.
    int delta = step >> 3;
    if (nibble & 4) delta += step;
    if (nibble & 2) delta += step >> 1;
    if (nibble & 1) delta += step >> 2;
    predictor = std::clamp(predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
    index = std::clamp(index + kIndexTable[nibble], 0, 88);
    return nibble;
  }
};

// A small deterministic generator for the noises.
struct Noise {
  uint32_t state;
  double next() {  // -1..1
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / double(1u << 23) - 1.0;
  }
};

int16_t clip16(double v) { return static_cast<int16_t>(std::clamp(std::lrint(v), -32768L, 32767L)); }

SoundClip clip_of(uint32_t rate, double seconds, int channels = 1) {
  SoundClip c;
  c.rate = rate;
  c.channels = channels;
  c.samples.assign(size_t(std::max(1.0, seconds * rate)) * size_t(channels), 0);
  return c;
}

// A door: a creak that rises and wavers (opening), or a low thud (closing).
SoundClip make_door(uint32_t rate, double pitch, bool creak) {
  SoundClip c = clip_of(rate, creak ? 0.9 : 0.35);
  Noise n{static_cast<uint32_t>(pitch * 1000)};
  double phase = 0;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    const double t = double(i) / rate;
    double v;
    if (creak) {
      const double f = pitch * (1.0 + 0.4 * t) * (1.0 + 0.05 * std::sin(2 * kPi * 7 * t));
      phase += 2 * kPi * f / rate;
      const double saw = 2.0 * (phase / (2 * kPi) - std::floor(phase / (2 * kPi))) - 1.0;
      v = (0.5 * saw + 0.1 * n.next()) * std::min(1.0, t * 20) * std::min(1.0, (0.9 - t) * 8);
    } else {
      v = (std::sin(2 * kPi * pitch * 0.3 * t) * 0.8 + 0.3 * n.next()) * std::exp(-t * 14);
    }
    c.samples[i] = clip16(v * 16000);
  }
  return c;
}

// A footstep: a short filtered noise burst (a splash on water).
SoundClip make_step(uint32_t rate, bool water, bool running, uint32_t seed) {
  SoundClip c = clip_of(rate, running ? 0.18 : 0.25);
  Noise n{seed};
  double low = 0;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    const double t = double(i) / rate;
    low += (n.next() - low) * (water ? 0.5 : 0.15);
    const double v = water ? n.next() * 0.5 * std::exp(-t * 10) + low * 0.5 * std::exp(-t * 20)
                           : low * std::exp(-t * (running ? 35 : 25));
    c.samples[i] = clip16(v * 22000);
  }
  return c;
}

// A monster's growl or cry.
SoundClip make_growl(uint32_t rate, double pitch, double seconds, uint32_t seed, int channels) {
  SoundClip c = clip_of(rate, seconds, channels);
  Noise n{seed};
  double phase = 0;
  for (size_t f = 0; f < c.frames(); ++f) {
    const double t = double(f) / rate;
    phase += 2 * kPi * pitch * (1.0 + 0.2 * std::sin(2 * kPi * 3 * t)) / rate;
    const double v = (0.6 * std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.2 * n.next()) *
                     std::min(1.0, t * 10) * std::min(1.0, (seconds - t) * 6);
    for (int ch = 0; ch < channels; ++ch)
      c.samples[f * size_t(channels) + size_t(ch)] = clip16(v * 15000 * (ch == 0 ? 1.0 : 0.8));
  }
  return c;
}

void put_fmt(ByteWriter& w, uint16_t format, int channels, uint32_t rate, uint32_t bytes_per_second,
             uint16_t block_align, uint16_t bits) {
  w.u16(format);
  w.u16(uint32_t(channels));
  w.u32(rate);
  w.u32(bytes_per_second);
  w.u16(block_align);
  w.u16(bits);
}

}  // namespace

Bytes make_pcm_wav(const SoundClip& clip, int bits) {
  if (bits != 8 && bits != 16) throw std::invalid_argument("PCM WAV images are 8 or 16 bits");
  const uint32_t block = uint32_t(clip.channels) * uint32_t(bits / 8);
  const uint32_t data_size = static_cast<uint32_t>(clip.frames() * block);
  ByteWriter w;
  w.bytes(reinterpret_cast<const uint8_t*>("RIFF"), 4);
  w.u32(36 + data_size + (data_size & 1));
  w.bytes(reinterpret_cast<const uint8_t*>("WAVEfmt "), 8);
  w.u32(16);
  put_fmt(w, 1, clip.channels, clip.rate, clip.rate * block, uint16_t(block), uint16_t(bits));
  w.bytes(reinterpret_cast<const uint8_t*>("data"), 4);
  w.u32(data_size);
  for (size_t i = 0; i < clip.frames() * size_t(clip.channels); ++i) {
    if (bits == 16)
      w.s16(clip.samples[i]);
    else
      w.u8(uint32_t((clip.samples[i] >> 8) + 128));
  }
  if (data_size & 1) w.u8(0);
  return w.take();
}

namespace {

// One block; `enc` carries each channel's step index from block to block (the header gives the
// decoder the block's first sample and that index).
Bytes encode_block(const int16_t* samples, size_t frames, int channels, uint32_t block_align, ImaEncoder* enc) {
  const size_t per_block = (block_align - 4u * unsigned(channels)) * 2u / unsigned(channels) + 1u;
  frames = std::min(frames, per_block);
  ByteWriter w;
  for (int c = 0; c < channels; ++c) {
    enc[c].predictor = frames ? samples[c] : 0;
    w.s16(enc[c].predictor);
    w.u8(uint32_t(enc[c].index));
    w.u8(0);
  }
  // Whole groups of 8 frames after the header frame; the last group repeats its last frame.
  const size_t groups = frames > 1 ? (frames - 1 + 7) / 8 : 0;
  for (size_t g = 0; g < groups; ++g) {
    for (int c = 0; c < channels; ++c) {
      uint8_t word[4] = {};
      for (size_t i = 0; i < 8; ++i) {
        const size_t f = std::min(1 + g * 8 + i, frames - 1);
        const unsigned nibble = enc[c].encode(samples[f * size_t(channels) + size_t(c)]);
        word[i / 2] |= static_cast<uint8_t>(nibble << ((i & 1) * 4));
      }
      w.bytes(word, 4);
    }
  }
  return w.take();
}

}  // namespace

Bytes encode_adpcm_block(const int16_t* samples, size_t frames, int channels, uint32_t block_align) {
  ImaEncoder enc[2];
  return encode_block(samples, frames, channels, block_align, enc);
}

Bytes make_adpcm_wav(const SoundClip& clip, uint32_t block_align) {
  const int channels = clip.channels;
  if (block_align == 0) block_align = 256u * unsigned(channels);
  const uint32_t per_block = (block_align - 4u * unsigned(channels)) * 2u / unsigned(channels) + 1u;
  ByteWriter data;
  ImaEncoder enc[2];
  for (size_t f = 0; f < clip.frames(); f += per_block) {
    const size_t n = std::min<size_t>(per_block, clip.frames() - f);
    Bytes block = encode_block(clip.samples.data() + f * size_t(channels), n, channels, block_align, enc);
    // Full blocks are padded to the block size; the last one stays short.
    if (n == per_block) block.resize(block_align, 0);
    data.bytes(block);
  }
  const uint32_t data_size = static_cast<uint32_t>(data.size());
  ByteWriter w;
  w.bytes(reinterpret_cast<const uint8_t*>("RIFF"), 4);
  w.u32(4 + (8 + 20) + (8 + 4) + 8 + data_size + (data_size & 1));
  w.bytes(reinterpret_cast<const uint8_t*>("WAVEfmt "), 8);
  w.u32(20);
  put_fmt(w, 0x11, channels, clip.rate, clip.rate * block_align / per_block, uint16_t(block_align), 4);
  w.u16(2);
  w.u16(per_block);
  w.bytes(reinterpret_cast<const uint8_t*>("fact"), 4);
  w.u32(4);
  w.u32(static_cast<uint32_t>(clip.frames()));
  w.bytes(reinterpret_cast<const uint8_t*>("data"), 4);
  w.u32(data_size);
  w.bytes(data.data());
  if (data_size & 1) w.u8(0);
  return w.take();
}

Bytes make_sound_archive(std::vector<SoundArchiveItem> items) {
  std::sort(items.begin(), items.end(),
            [](const SoundArchiveItem& a, const SoundArchiveItem& b) { return lod_name_compare(a.name.c_str(), b.name.c_str()) < 0; });
  for (size_t i = 1; i < items.size(); ++i)
    if (lod_name_compare(items[i - 1].name.c_str(), items[i].name.c_str()) == 0)
      throw std::invalid_argument("two sounds named " + items[i].name);
  std::vector<Bytes> stored;
  for (const SoundArchiveItem& item : items) {
    if (item.name.size() >= 40) throw std::invalid_argument("sound name too long: " + item.name);
    Bytes packed = item.raw ? Bytes{} : zlib_compress(item.data);
    stored.push_back(!item.raw && packed.size() < item.data.size() ? std::move(packed) : item.data);
  }
  ByteWriter w;
  w.u32(static_cast<uint32_t>(items.size()));
  uint32_t offset = 4 + 52 * static_cast<uint32_t>(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    w.text(items[i].name, 40);
    w.u32(offset);
    w.u32(static_cast<uint32_t>(stored[i].size()));
    w.u32(static_cast<uint32_t>(items[i].data.size()));
    offset += static_cast<uint32_t>(stored[i].size());
  }
  for (const Bytes& b : stored) w.bytes(b);
  return w.take();
}

std::string make_sounds_def(const std::vector<SoundListEntry>& list) {
  std::string text = "/ Sound list: name, id, kind (system, swap, lock), 3D\r\n";
  for (const SoundListEntry& e : list) {
    text += e.name + "\t" + std::to_string(e.id);
    if (!e.kind.empty() || e.is_3d) text += "\t" + (e.kind.empty() ? std::string("normal") : e.kind);
    if (e.is_3d) text += "\t3D";
    text += "\r\n";
  }
  return text;
}

Bytes make_dsounds_bin(const std::vector<SoundListEntry>& list) {
  ByteWriter w;
  w.u32(static_cast<uint32_t>(list.size()));
  for (const SoundListEntry& e : list) {
    w.text(e.name, 32);
    w.u32(e.id);
    uint32_t kind = 0;
    if (e.kind == "system") kind = 1;
    if (e.kind == "swap") kind = 2;
    if (e.kind == "lock") kind = 4;
    w.u32(kind);
    w.u32(e.is_3d ? 2 : 0);
    w.zeros(120 - 44);
  }
  return w.take();
}

SoundClip make_click(uint32_t rate, double frequency, double seconds) {
  SoundClip c = clip_of(rate, seconds);
  for (size_t i = 0; i < c.samples.size(); ++i) {
    const double t = double(i) / rate;
    c.samples[i] = clip16(std::sin(2 * kPi * frequency * t) * std::exp(-t * 60) * 24000);
  }
  return c;
}

SoundClip make_tone(uint32_t rate, double frequency, double seconds, double amplitude, int channels) {
  SoundClip c = clip_of(rate, seconds, channels);
  for (size_t f = 0; f < c.frames(); ++f)
    for (int ch = 0; ch < channels; ++ch)
      c.samples[f * size_t(channels) + size_t(ch)] = clip16(std::sin(2 * kPi * frequency * double(f) / rate) * amplitude);
  return c;
}

SoundClip make_crackle(uint32_t rate, double seconds, uint32_t seed) {
  SoundClip c = clip_of(rate, seconds);
  Noise n{seed};
  double low = 0;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    low += (n.next() - low) * 0.02;  // the fire's rumble
    double v = low * 0.6;
    if (n.next() > 0.995) v += n.next() * 1.5;  // a pop
    c.samples[i] = clip16(v * 12000);
  }
  // Let each pop ring a little.
  for (size_t i = 1; i < c.samples.size(); ++i)
    c.samples[i] = clip16(c.samples[i] + 0.6 * c.samples[i - 1] * 0.5);
  return c;
}

SoundClip make_melody(uint32_t rate, const std::vector<int>& notes, double beat, int channels) {
  SoundClip c = clip_of(rate, beat * double(notes.size()), channels);
  const size_t per_note = static_cast<size_t>(beat * rate);
  for (size_t n = 0; n < notes.size(); ++n) {
    if (notes[n] < 0) continue;
    const double f = 220.0 * std::pow(2.0, notes[n] / 12.0);
    for (size_t i = 0; i < per_note && (n * per_note + i) < c.frames(); ++i) {
      const double t = double(i) / rate;
      const double envelope = std::min(1.0, t * 40) * std::exp(-t * 2.5);
      const double v = (std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t) + 0.1 * std::sin(6 * kPi * f * t)) *
                       envelope * 9000;
      for (int ch = 0; ch < channels; ++ch) {
        // A slight spread between the channels of a stereo track.
        const double pan = channels == 2 ? (ch == 0 ? 1.0 - 0.3 * (n % 2) : 0.7 + 0.3 * (n % 2)) : 1.0;
        c.samples[(n * per_note + i) * size_t(channels) + size_t(ch)] = clip16(v * pan);
      }
    }
  }
  return c;
}

std::vector<DemoSound> make_demo_sounds() {
  constexpr uint32_t kRate = 22050;
  std::vector<DemoSound> s;
  auto add = [&](const char* name, uint32_t id, const char* kind, bool is_3d, Bytes image, bool raw = false) {
    s.push_back({{name, id, kind, is_3d}, std::move(image), raw});
  };
  // The interface: the button click (stored raw) and the navigation step (8-bit).
  add("click", 75, "system", false, make_pcm_wav(make_click(kRate, 2200, 0.05)), true);
  add("navigate", 66, "system", false, make_pcm_wav(make_tone(kRate, 880, 0.06, 9000), 8));
  // Footsteps: running 63 (water), 50, 64; walking 102 (water), 89, 103.
  add("step_run_water", 63, "", false, make_adpcm_wav(make_step(kRate, true, true, 63)));
  add("step_run_soft", 50, "", false, make_adpcm_wav(make_step(kRate, false, true, 50)));
  add("step_run", 64, "", false, make_adpcm_wav(make_step(kRate, false, true, 64)));
  add("step_walk_water", 102, "", false, make_adpcm_wav(make_step(kRate, true, false, 102)));
  add("step_walk_soft", 89, "", false, make_adpcm_wav(make_step(kRate, false, false, 89)));
  add("step_walk", 103, "", false, make_adpcm_wav(make_step(kRate, false, false, 103)));
  // Doors: each base id opens (a creak), the next one closes (a thud).
  const uint32_t door_bases[] = {300, 302, 304, 306, 308, 400, 404, 406, 408};
  for (size_t i = 0; i < std::size(door_bases); ++i) {
    const uint32_t base = door_bases[i];
    const double pitch = 180.0 + 25.0 * double(i);
    const std::string open_name = "door" + std::to_string(base);
    const std::string shut_name = "door" + std::to_string(base + 1);
    Bytes open = i % 2 ? make_adpcm_wav(make_door(kRate, pitch, true)) : make_pcm_wav(make_door(kRate, pitch, true));
    s.push_back({{open_name, base, "", false}, std::move(open), false});
    s.push_back({{shut_name, base + 1, "", false}, make_pcm_wav(make_door(kRate, pitch, false)), false});
  }
  // A monster: attack, death, hit and fidget, played while they play (swapped out after).
  add("monster_attack", 1000, "swap", false, make_adpcm_wav(make_growl(kRate, 110, 0.6, 1000, 2)));
  add("monster_death", 1001, "swap", false, make_pcm_wav(make_growl(kRate, 80, 1.0, 1001, 2)));
  add("monster_hit", 1002, "swap", false, make_adpcm_wav(make_growl(kRate, 140, 0.3, 1002, 1)));
  add("monster_fidget", 1003, "swap", false, make_pcm_wav(make_growl(kRate, 95, 0.8, 1003, 1), 8));
  // The torch's crackle, positional and looping.
  add("torch_crackle", 1200, "", true, make_adpcm_wav(make_crackle(kRate, 2.0, 1200)));
  // The card game's 13 sounds, 120-132: resources fell and rose, damage, a card moves, producers
  // fell and rose, the reshuffle, a tower rose, a wall rose, and the ones between.
  for (uint32_t id = 120; id <= 132; ++id)
    add(("card" + std::to_string(id)).c_str(), id, "", false,
        id == 127 ? make_pcm_wav(make_crackle(kRate, 0.3, id)) : make_pcm_wav(make_tone(kRate, 300.0 + 40.0 * (id - 120), 0.08, 7000)));
  // The house owners' greetings (voice line 1 of voice sets 1 and 2: the tavern's hostess, the
  // temple's priestess), played when their house is entered or a door leads into it.
  add("house_greeting_1", 30101, "", false, make_pcm_wav(make_tone(kRate, 330, 0.4, 8000)));
  add("house_greeting_2", 30201, "", false, make_pcm_wav(make_tone(kRate, 392, 0.4, 8000)));
  // The four shopkeepers' voices (sets 3-6: weapons, armour, magic, alchemist), lines 1-4: the
  // greeting, too little gold, the farewell to a rich party that bought nothing, the farewell
  // after a purchase. Each keeper's lines share a pitch; the lines rise a little one by one.
  for (uint32_t set = 3; set <= 6; ++set)
    for (uint32_t line = 1; line <= 4; ++line) {
      const uint32_t id = 30000 + 100 * set + line;
      add(("house_voice_" + std::to_string(id)).c_str(), id, "", false,
          make_pcm_wav(make_tone(kRate, 180.0 + 40.0 * set + 12.0 * line, 0.3, 7000)));
    }
  // The service houses' owners: the tavern's hostess and the temple's priestess (sets 1 and 2,
  // lines 2-4 after their greetings), the guild masters (7), the bankers (9) and the trainers
  // (11), lines 1-4: the greeting, too little gold or a paid service, the farewell or a refusal,
  // too little gold for a room, food or training.
  for (const uint32_t set : {1u, 2u, 7u, 9u, 11u})
    for (uint32_t line = set <= 2 ? 2 : 1; line <= 4; ++line) {
      const uint32_t id = 30000 + 100 * set + line;
      add(("house_voice_" + std::to_string(id)).c_str(), id, "", false,
          make_pcm_wav(make_tone(kRate, 200.0 + 25.0 * set + 15.0 * line, 0.3, 7000)));
    }
  return s;
}

namespace {

// The party's voices: every take of every line a reaction says (portrait_art.cpp), listed
// without synthesising them (the list is read more often than the archive is built).
std::string voice_take_name(const VoiceTake& v) {
  char name[24];
  std::snprintf(name, sizeof name, "voice%02d_%02d%c", v.voice, v.line, char('a' + v.variant));
  return name;
}

}  // namespace

std::vector<SoundListEntry> demo_sound_list() {
  // Entry 0 is never played: a placeholder row first.
  std::vector<SoundListEntry> list = {{"none", 0, "", false}};
  for (const DemoSound& d : make_demo_sounds()) list.push_back(d.entry);
  for (const VoiceTake& v : voice_takes()) list.push_back({voice_take_name(v), v.sound_id, "", false});
  return list;
}

Bytes make_demo_sound_archive() {
  std::vector<SoundArchiveItem> items;
  for (DemoSound& d : make_demo_sounds()) items.push_back({d.entry.name, std::move(d.image), d.raw});
  // The voice takes are the same every time: synthesised once per process.
  static const std::vector<SoundArchiveItem> voices = [] {
    std::vector<SoundArchiveItem> out;
    for (const VoiceTake& v : voice_takes())
      out.push_back({voice_take_name(v), make_pcm_wav(make_voice_line(v.voice, v.line, v.variant), 8), false});
    return out;
  }();
  items.insert(items.end(), voices.begin(), voices.end());
  return make_sound_archive(std::move(items));
}

std::vector<MusicTrack> make_demo_music() {
  constexpr uint32_t kRate = 22050;
  // The title: a slow theme in a minor key; the valley (out01's track): a light figure in a major
  // key; the dungeon (d01's): a sparse low figure.
  const std::vector<int> title = {12, 15, 19, 24, 22, 19, 15, 17, 19, 15, 12, -1,
                                  10, 14, 17, 22, 20, 17, 14, 15, 17, 14, 12, -1};
  const std::vector<int> valley = {7, 11, 14, 19, 14, 11, 12, 16, 19, 16, 14, -1};
  const std::vector<int> dungeon = {0, -1, 3, -1, 7, 5, 3, -1, 0, -1, -2, -1, 0, -1, -1, -1};
  // The credits (track 15): the title's theme lifted a fourth, slower.
  std::vector<int> credits;
  for (int note : title) credits.push_back(note < 0 ? note : note + 5);
  return {{1, make_melody(kRate, valley, 0.35, 1)},
          {14, make_melody(kRate, title, 0.4, 2)},
          {15, make_melody(kRate, credits, 0.5, 2)},
          {20, make_melody(kRate, dungeon, 0.5, 1)}};
}

void write_music(const std::filesystem::path& game_folder) {
  for (const MusicTrack& t : make_demo_music()) {
    char name[32];
    std::snprintf(name, sizeof name, "track%02d.wav", t.number);
    write_file(game_folder / "music" / name, make_pcm_wav(t.clip));
  }
}

}  // namespace datagen
