/*
 * Draws short test movies as raw frames with a tone, encodes them through FFmpeg as ZMBV video and
 * PCM sound in a NUT container, and packs them into two archive files. write_movie_archives drives
 * it all: the demo lists call the ring and bar painters, make_movie encodes each result in memory,
 * and make_movie_archive puts a table of names and offsets in front of the data. Encoding errors
 * come back as empty Bytes, not exceptions. Without DATAGEN_HAS_FFMPEG the painting and packing
 * still build, but no archive is written.
 */
#include "datagen/movies.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "datagen/files.h"

#ifdef DATAGEN_HAS_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}
#endif

namespace datagen {

namespace {

// The name field plus the 4-byte offset that make_movie_archive writes after it.
constexpr int kEntrySize = 44;
constexpr int kNameSize = 40;

#ifdef DATAGEN_HAS_FFMPEG

// Owns what one encoding allocates.
struct Encoding {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // encode returns early from many places and relies on this to release whatever exists by then.
  // The FFmpeg free functions used here accept pointers that are still null.
  ~Encoding() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&video);
    if (format) {
      // avformat_free_context doesn't release a custom output buffer, so it is closed and freed
      // first. On success encode has already taken the buffer and set pb to null, which skips
      // this.
      if (format->pb) {
        uint8_t* rest = nullptr;
        avio_close_dyn_buf(format->pb, &rest);
        av_free(rest);
        format->pb = nullptr;
      }
      avformat_free_context(format);
    }
  }
};

// Sends the encoder's packets to the muxer; false on an error.
bool drain(Encoding& e, AVStream* stream) {
  for (;;) {
    const int r = avcodec_receive_packet(e.video, e.packet);
    // Neither code is a failure: EAGAIN means the encoder wants another frame, EOF that it is
    // fully flushed. One frame may yield no packet or several, hence the loop.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    // Encoder times are in frames, but the muxer may choose another time base for the stream when
    // the header is written.
    av_packet_rescale_ts(e.packet, e.video->time_base, stream->time_base);
    e.packet->stream_index = stream->index;
    // The call takes over the packet's data and leaves the packet blank, so the same one can be
    // filled again.
    if (av_interleaved_write_frame(e.format, e.packet) < 0) return false;
  }
}

// The sound of video frame n: the samples from frame n's start to frame n + 1's.
bool write_sound(Encoding& e, AVStream* stream, const MovieFrames& m, size_t n) {
  const size_t frames = m.sound.frames();
  // At 22050 Hz and 15 frames a second, frame 0 covers samples 0 to 1469 and frame 1 covers 1470
  // to 2939. Multiplying before dividing keeps rounding from adding up, and each start equals the
  // previous end, so no sample is lost or repeated.
  const size_t from = std::min(frames, n * m.sound.rate / m.rate);
  // The last frame takes all remaining samples, so sound a little longer than the picture is kept.
  const size_t to = n + 1 == m.frame_count() ? frames : std::min(frames, (n + 1) * m.sound.rate / m.rate);
  // Sound shorter than the picture has simply run out; that counts as success.
  if (from >= to) return true;
  const size_t bytes = (to - from) * static_cast<size_t>(m.sound.channels) * 2;
  AVPacket* packet = av_packet_alloc();
  if (!packet) return false;
  bool ok = av_new_packet(packet, static_cast<int>(bytes)) == 0;
  if (ok) {
    std::memcpy(packet->data, &m.sound.samples[from * static_cast<size_t>(m.sound.channels)], bytes);
    // Raw PCM skips the encoder, so the times are set by hand, counted in samples and then
    // rescaled to the stream's units.
    packet->pts = packet->dts = static_cast<int64_t>(from);
    packet->duration = static_cast<int64_t>(to - from);
    av_packet_rescale_ts(packet, AVRational{1, static_cast<int>(m.sound.rate)}, stream->time_base);
    packet->stream_index = stream->index;
    ok = av_interleaved_write_frame(e.format, packet) >= 0;
  }
  av_packet_free(&packet);
  return ok;
}

Bytes encode(const MovieFrames& m) {
  const size_t count = m.frame_count();
  if (m.width <= 0 || m.height <= 0 || count == 0 || m.rate == 0) return {};
  if (m.paletted && m.palettes.size() != count) return {};
  const size_t area = static_cast<size_t>(m.width) * static_cast<size_t>(m.height);
  // The row copies below trust the picture size, so a frame with too few or too many pixels is
  // refused before any copying starts.
  for (size_t n = 0; n < count; ++n)
    if ((m.paletted ? m.indices[n].size() : m.pixels[n].size()) != area) return {};

  Encoding e;
  if (avformat_alloc_output_context2(&e.format, nullptr, "nut", nullptr) < 0 || !e.format) return {};
  // Asks the muxer to leave out varying data such as library version strings, so equal input can
  // give equal bytes.
  e.format->flags |= AVFMT_FLAG_BITEXACT;
  if (avio_open_dyn_buf(&e.format->pb) < 0) return {};

  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ZMBV);
  if (!codec) return {};
  e.video = avcodec_alloc_context3(codec);
  if (!e.video) return {};
  e.video->width = m.width;
  e.video->height = m.height;
  e.video->pix_fmt = m.paletted ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_RGB565LE;
  e.video->time_base = AVRational{1, static_cast<int>(m.rate)};
  e.video->framerate = AVRational{static_cast<int>(m.rate), 1};
  e.video->keyint_min = static_cast<int>(count);  // one key frame: the player starts over from the start
  e.video->gop_size = static_cast<int>(count);
  e.video->flags |= AV_CODEC_FLAG_BITEXACT;
  // Some containers keep codec headers in the file header. The encoder has to know this before it
  // is opened.
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e.video, codec, nullptr) < 0) return {};
  AVStream* video = avformat_new_stream(e.format, nullptr);
  if (!video || avcodec_parameters_from_context(video->codecpar, e.video) < 0) return {};
  // Only a request: avformat_write_header may replace it, which is why packets are rescaled with
  // the stream's own value.
  video->time_base = e.video->time_base;
  video->avg_frame_rate = e.video->framerate;

  AVStream* audio = nullptr;
  // A silent movie gets no sound stream at all. PCM needs no encoder, so the parameters an encoder
  // would supply are filled in here.
  if (!m.sound.samples.empty()) {
    audio = avformat_new_stream(e.format, nullptr);
    if (!audio) return {};
    AVCodecParameters* p = audio->codecpar;
    p->codec_type = AVMEDIA_TYPE_AUDIO;
    p->codec_id = AV_CODEC_ID_PCM_S16LE;
    p->format = AV_SAMPLE_FMT_S16;
    p->sample_rate = static_cast<int>(m.sound.rate);
    av_channel_layout_default(&p->ch_layout, m.sound.channels);
    p->bits_per_coded_sample = 16;
    p->block_align = 2 * m.sound.channels;
    p->bit_rate = int64_t{16} * m.sound.channels * m.sound.rate;
    audio->time_base = AVRational{1, static_cast<int>(m.sound.rate)};
  }
  // Both streams have to exist by now, since the header describes them.
  if (avformat_write_header(e.format, nullptr) < 0) return {};

  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  if (!e.frame || !e.packet) return {};
  e.frame->format = e.video->pix_fmt;
  e.frame->width = m.width;
  e.frame->height = m.height;
  if (av_frame_get_buffer(e.frame, 0) < 0) return {};
  for (size_t n = 0; n < count; ++n) {
    if (audio && !write_sound(e, audio, m, n)) return {};
    // The encoder may still hold a reference to the last picture; this gives the frame its own
    // buffer before it is overwritten.
    if (av_frame_make_writable(e.frame) < 0) return {};
    for (int y = 0; y < m.height; ++y) {
      // FFmpeg may pad rows for alignment, so linesize can exceed the picture's width and one copy
      // of the whole picture would skew it.
      uint8_t* row = e.frame->data[0] + static_cast<ptrdiff_t>(y) * e.frame->linesize[0];
      if (m.paletted)
        std::memcpy(row, &m.indices[n][static_cast<size_t>(y) * m.width], static_cast<size_t>(m.width));
      else
        std::memcpy(row, &m.pixels[n][static_cast<size_t>(y) * m.width], static_cast<size_t>(m.width) * 2);
    }
    if (m.paletted) {
      // PAL8 keeps its palette in the second plane as 256 opaque 32-bit ARGB values: the bytes
      // 0x30, 0x70, 0xC0 become 0xFF3070C0.
      auto* palette = reinterpret_cast<uint32_t*>(e.frame->data[1]);
      for (int i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | uint32_t{m.palettes[n][3 * i]} << 16 | uint32_t{m.palettes[n][3 * i + 1]} << 8 |
                     m.palettes[n][3 * i + 2];
    }
    e.frame->pts = static_cast<int64_t>(n);
    if (avcodec_send_frame(e.video, e.frame) < 0 || !drain(e, video)) return {};
  }
  // A null frame tells the encoder that input has ended, so packets it held back come out before
  // the trailer.
  if (avcodec_send_frame(e.video, nullptr) < 0 || !drain(e, video)) return {};
  if (av_write_trailer(e.format) < 0) return {};
  uint8_t* buffer = nullptr;
  const int size = avio_close_dyn_buf(e.format->pb, &buffer);
  // The buffer now belongs to this function; clearing pb stops the destructor from closing it
  // again.
  e.format->pb = nullptr;
  Bytes out;
  if (buffer && size > 0) out.assign(buffer, buffer + size);
  av_free(buffer);
  return out;
}

#endif

// A ramp from black through the hue's colour to near white.
std::array<uint8_t, 768> ramp(uint32_t hue) {
  const double r = ((hue >> 16) & 255) / 255.0, g = ((hue >> 8) & 255) / 255.0, b = (hue & 255) / 255.0;
  std::array<uint8_t, 768> p{};
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0;
    // Up to 0.7 the hue brightens to full strength, above that it blends into white. For a channel
    // of 192, index 128 gives 138 and index 255 gives 255.
    const double lift = t > 0.7 ? (t - 0.7) / 0.3 : 0.0;
    auto channel = [&](double c) {
      const double v = std::min(1.0, t / 0.7) * c * (1.0 - lift) + lift;
      return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    p[3 * i] = channel(r);
    p[3 * i + 1] = channel(g);
    p[3 * i + 2] = channel(b);
  }
  return p;
}

SoundClip movie_tone(double hz, double seconds) {
  // An empty clip makes encode leave out the sound stream, so a tone of 0 means a silent movie.
  if (hz <= 0) return {};
  return make_tone(22050, hz, seconds, 6000);
}

}  // namespace

bool movie_encoder_available() {
#ifdef DATAGEN_HAS_FFMPEG
  // An FFmpeg build may lack either part, so having the library isn't enough.
  return avcodec_find_encoder(AV_CODEC_ID_ZMBV) != nullptr && av_guess_format("nut", nullptr, nullptr) != nullptr;
#else
  return false;
#endif
}

Bytes make_movie(const MovieFrames& movie) {
#ifdef DATAGEN_HAS_FFMPEG
  return encode(movie);
#else
  (void)movie;
  return {};
#endif
}

Bytes make_movie_archive(const std::vector<MovieArchiveItem>& items) {
  ByteWriter w;
  w.u32(static_cast<uint32_t>(items.size()));
  // Offsets count from the start of the file, past the count word and the whole table: with two
  // movies the first begins at 4 + 2 * 44 = 92.
  uint32_t offset = 4 + static_cast<uint32_t>(items.size()) * kEntrySize;
  for (const MovieArchiveItem& item : items) {
    w.text(item.name, kNameSize);
    w.u32(offset);
    offset += static_cast<uint32_t>(item.data.size());
  }
  // Has to follow the table's order, since the offsets were summed in that order.
  for (const MovieArchiveItem& item : items) w.bytes(item.data);
  return w.take();
}

MovieFrames make_ring_movie(int width, int height, uint32_t frames, uint32_t rate, uint32_t hue, uint32_t second_hue,
                            uint32_t palette_change_at, double tone_hz) {
  MovieFrames m;
  m.width = width;
  m.height = height;
  m.rate = rate;
  m.paletted = true;
  const std::array<uint8_t, 768> first = ramp(hue), second = ramp(second_hue);
  // Rings around the centre that fade out with distance, over a faint weave.
  std::vector<uint8_t> rings(static_cast<size_t>(width) * height);
  const double cx = width / 2.0, cy = height / 2.0, spacing = height / 24.0 + 1.0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      // Odd rings are bright and fade: at height 240 the spacing is 11, so a point 100 away lies
      // in ring 9 and gets 255 - 83 = 172. Even rings alternate between 40 and 52 in 8-pixel
      // squares.
      const int v = (static_cast<int>(d / spacing) & 1) ? 255 - std::min(200, static_cast<int>(d * 200.0 / height))
                                                        : 40 + ((x / 8 + y / 8) & 1) * 12;
      rings[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v);
    }
  // A bright square crosses the picture, one step a frame.
  const int side = std::max(2, std::min(width, height) / 8);
  for (uint32_t n = 0; n < frames; ++n) {
    std::vector<uint8_t> picture = rings;
    // The steps end exactly at the right edge, so x needs no clipping: 320 wide with a side of 30
    // and 15 frames runs from 0 to 290, at 145 for n = 7. A single frame stays at 0 and avoids
    // dividing by zero.
    const int left = frames > 1 ? static_cast<int>(int64_t{width - side} * n / (frames - 1)) : 0;
    // The square also bobs by up to a sixth of the height, and the loop below clips its rows to
    // the picture.
    const int top = (height - side) / 2 + static_cast<int>((height / 6) * std::sin(n * 0.7));
    for (int y = std::max(0, top); y < std::min(height, top + side); ++y)
      for (int x = left; x < left + side; ++x) picture[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(250 - (x - left));
    m.indices.push_back(std::move(picture));
    // Only the palette switches, the indices carry on as before. With a change at 8, frames 0 to 7
    // use the first hue; 0 means no change, so the second hue is then unused.
    m.palettes.push_back(palette_change_at != 0 && n >= palette_change_at ? second : first);
  }
  m.sound = movie_tone(tone_hz, double(frames) / rate);
  return m;
}

MovieFrames make_bar_movie(int width, int height, uint32_t frames, uint32_t rate, double tone_hz) {
  MovieFrames m;
  m.width = width;
  m.height = height;
  m.rate = rate;
  m.paletted = false;
  static constexpr uint16_t kBars[8] = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0, 0xF81F, 0xF800, 0x001F, 0x0000};
  // Colour bars over a grey ramp in all 64 green steps along the lower quarter; a band across the
  // middle scrolls the bars a step a frame.
  std::vector<uint16_t> still(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Scales x to 0 to 7; at width 320 each bar is 40 pixels wide.
      uint16_t v = kBars[x * 8 / width];
      if (y >= height * 3 / 4) {
        const uint32_t g = static_cast<uint32_t>(x) * 64 / static_cast<uint32_t>(width);
        // Green has six bits, red and blue five, so those two take half the step: g = 63 gives 31,
        // 63, 31, which is 0xFFFF.
        v = static_cast<uint16_t>(((g >> 1) << 11) | (g << 5) | (g >> 1));
      }
      still[static_cast<size_t>(y) * width + x] = v;
    }
  const int band_top = height / 2 - height / 16, band_bottom = height / 2 + height / 16;
  for (uint32_t n = 0; n < frames; ++n) {
    std::vector<uint16_t> picture = still;
    // At width 320 the bars move 10 pixels a frame; the & 7 below wraps them round, so the pattern
    // repeats after 32 frames.
    const int shift = static_cast<int>(n) * std::max(1, width / 32);
    for (int y = band_top; y < band_bottom; ++y)
      for (int x = 0; x < width; ++x) picture[static_cast<size_t>(y) * width + x] = kBars[((x + shift) * 8 / width) & 7];
    m.pixels.push_back(std::move(picture));
  }
  m.sound = movie_tone(tone_hz, double(frames) / rate);
  return m;
}

// Names ending in .smk and .bik get the same NUT encoding in write_movie_archives. Ring movies are
// paletted and bar movies 16-bit, so the set covers both pixel formats.
std::vector<DemoMovie> make_demo_fullscreen_movies() {
  // The logos about a second each, the intro three; the doubled movies are half the screen.
  return {
      {"pexwoodlogo.smk", make_ring_movie(640, 480, 15, 15, 0x3070C0, 0, 0, 440)},
      {"quillmark logo.bik", make_bar_movie(320, 240, 15, 15, 523.25)},
      {"ferrow.smk", make_ring_movie(320, 240, 15, 15, 0xC04020, 0x20A040, 8, 659.25)},
      {"Intro Post.bik", make_bar_movie(320, 240, 20, 15, 392)},
      {"Intro.bik", make_bar_movie(320, 240, 45, 15, 329.63)},
      {"losegame.smk", make_ring_movie(320, 240, 20, 15, 0x802020, 0x202020, 12, 220)},
      {"end_seq1.smk", make_ring_movie(320, 200, 20, 15, 0xD0B040, 0, 0, 587.33)},
  };
}

// Both pass a tone of 0 and so carry no sound stream.
std::vector<DemoMovie> make_demo_house_movies() {
  // The house screens' movie area starts at (8, 8).
  return {
      {"tavern.smk", make_ring_movie(460, 344, 16, 15, 0xB08040, 0x4080B0, 8, 0)},
      {"temple.smk", make_ring_movie(460, 344, 12, 15, 0xE0E0A0, 0, 0, 0)},
  };
}

bool write_movie_archives(const std::filesystem::path& game_folder) {
  // Checked before any painting or writing, so a build without the encoder leaves the game folder
  // untouched.
  if (!movie_encoder_available()) return false;
  auto archive = [](const std::vector<DemoMovie>& movies) {
    std::vector<MovieArchiveItem> items;
    for (const DemoMovie& m : movies) items.push_back({m.name, make_movie(m.frames)});
    return make_movie_archive(items);
  };
  write_file(game_folder / "anims" / "velcor7.vid", archive(make_demo_fullscreen_movies()));
  write_file(game_folder / "anims" / "tarnis7.vid", archive(make_demo_house_movies()));
  return true;
}

}  // namespace datagen
