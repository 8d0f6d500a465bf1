// The movie service's library part: handles, the byte range, frame timing, changed rectangles,
// palettes, the conversion into 16-bit buffers and the sound stream, over a decoder
// (core/movie_decoder.h). Also the null decoder.
#include "plat/movie.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/movie_decoder.h"
#include "plat/clock.h"

namespace plat {

namespace detail {

// Plays a movie out of a byte range of an open file, one frame at a time, over a decoder that is
// either ffmpeg or a scripted test pattern. The expected cycle is movie_wait until it returns
// false, movie_do_frame to decode and find what changed, movie_copy_rect for the changed
// rectangles, then movie_next_frame. The Movie object carries the state between these calls: frame
// counters, the current and previous pictures, the palette and the clock base. Sound decoded with
// a frame goes to a stream attached by movie_set_sound_output.
int64_t MovieSource::read(uint64_t position, void* out, uint64_t count) const {
  if (!file || position >= size) return 0;
  // Cannot wrap, since position is below size here; a read never runs past the movie's range into
  // the rest of the file.
  count = std::min(count, size - position);
  if (count == 0) return 0;
  if (fseeko(file, static_cast<off_t>(offset + position), SEEK_SET) != 0) return -1;
  const size_t got = fread(out, 1, static_cast<size_t>(count), file);
  if (got == 0 && ferror(file)) {
    // The sticky error flag is cleared so that this failure does not colour a later read of the
    // same file.
    clearerr(file);
    return -1;
  }
  return static_cast<int64_t>(got);
}

}  // namespace detail

namespace {

using detail::MovieDecoder;
using detail::MovieSource;

MovieBackend chosen_backend = MovieBackend::automatic;
// Copied into each NullDecoder as it opens, so a later change does not alter movies already open.
NullMovieScript null_script;
int open_movies = 0;

// The null decoder: the script's movie, whatever the bytes.
class NullDecoder final : public MovieDecoder {
 public:
  explicit NullDecoder(const NullMovieScript& script) {
    info_.width = script.width;
    info_.height = script.height;
    // At least one frame and a rate of at least 1, because movie_open refuses zeros and period_us
    // divides by the rate.
    info_.frames = std::max<uint32_t>(script.frames, 1);
    info_.rate_num = std::max<uint32_t>(script.rate, 1);
    info_.rate_den = 1;
    info_.paletted = script.paletted;
  }
  const MovieInfo& info() const override { return info_; }
  bool decode(uint8_t* indices, uint16_t* pixels, uint8_t* palette, std::vector<int16_t>*) override {
    if (next_ >= info_.frames) return false;
    ++next_;
    for (int y = 0; y < info_.height; ++y)
      for (int x = 0; x < info_.width; ++x) {
        // A diagonal gradient that moves with each frame: pixel (x, y) of frame n is x + y + n
        // modulo 256, so successive frames differ everywhere.
        const uint8_t v = static_cast<uint8_t>(x + y + static_cast<int>(next_));
        const size_t at = static_cast<size_t>(y) * info_.width + x;
        // In 5-6-5 the same value becomes a grey: 8 gives 1, 2 and 1 in the three fields, 0x0841.
        if (info_.paletted)
          indices[at] = v;
        else
          pixels[at] = static_cast<uint16_t>(((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3));
      }
    if (info_.paletted)
      for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i);
    return true;
  }
  bool rewind() override {
    next_ = 0;
    return true;
  }

 private:
  MovieInfo info_;
  uint32_t next_ = 0;
};

// Asking for ffmpeg where it is not built falls back to the null decoder, exactly as automatic
// does.
bool use_ffmpeg() {
  switch (chosen_backend) {
    case MovieBackend::ffmpeg:
      return detail::ffmpeg_decoder_built();
    case MovieBackend::null:
      return false;
    case MovieBackend::automatic:
    default:
      return detail::ffmpeg_decoder_built();
  }
}

uint64_t now_us() {
  Clock& clock = current_clock();
  if (clock.has_perf_counter()) {
    const int64_t frequency = clock.perf_frequency();
    if (frequency > 0) {
      const int64_t count = clock.perf_counter();
      // Whole seconds and the remainder are converted apart, so a large count is not multiplied by
      // a million. At 10,000,000 ticks a second, 25,000,000 ticks give 2,000,000 + 500,000
      // microseconds.
      return static_cast<uint64_t>(count / frequency) * 1000000u +
             static_cast<uint64_t>((count % frequency) * 1000000 / frequency);
    }
  }
  return static_cast<uint64_t>(clock.tick_ms()) * 1000u;
}

// A colour's 8-bit channels to a pixel of the target: the top bits of each channel.
inline uint16_t pack(uint32_t r, uint32_t g, uint32_t b, bool rgb565) {
  if (rgb565) return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// A 5-6-5 pixel's channels widened to 8 bits (the top bits repeated).
inline void unpack565(uint16_t p, uint32_t* r, uint32_t* g, uint32_t* b) {
  // Repeating the top bits makes full scale map to full scale: 31 becomes 255, where a plain shift
  // would give 248.
  const uint32_t r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
  *r = (r5 << 3) | (r5 >> 2);
  *g = (g6 << 2) | (g6 >> 4);
  *b = (b5 << 3) | (b5 >> 2);
}

}  // namespace

// Three counters drive decoding. When picture_frame equals frame the picture is ready; when
// decoder_next is greater than frame the decoder must rewind; otherwise it decodes forward until
// it has passed frame.
struct Movie {
  std::unique_ptr<MovieDecoder> decoder;
  MovieInfo info;
  uint32_t frame = 1;           // the current frame (1 to frames)
  uint32_t decoder_next = 1;    // the frame the decoder gives next
  uint32_t picture_frame = 0;   // the frame the picture holds, 0 none
  // Each pair is swapped before a decode so that the new picture can be compared with the old.
  // Only the pair for the movie's format is allocated.
  std::vector<uint8_t> indices, previous_indices;
  std::vector<uint16_t> pixels, previous_pixels;
  uint8_t palette[768] = {};
  bool palette_changed = false;
  bool whole_next = true;       // the next decoded picture counts as changed everywhere
  // Until this is true movie_copy_rect draws nothing.
  bool decoded_any = false;
  std::vector<MovieRect> dirty;
  uint64_t base_us = 0;         // when frame `base_frame` is due
  uint32_t base_frame = 1;
  bool paused = false;
  uint64_t paused_at = 0;
  HDIGDRIVER driver = nullptr;
  HSTREAM stream = nullptr;
  bool sound_on = true;
  int32_t volume = 32767;
  std::vector<int16_t> sound;

  uint64_t period_us(uint32_t frames) const {
    // Multiplying before dividing keeps rounding from adding up: at 15 frames a second one frame
    // is 66,666 microseconds, but three are 200,000.
    return static_cast<uint64_t>(frames) * 1000000u * info.rate_den / info.rate_num;
  }
  void restart_clock(uint32_t at_frame) {
    base_us = now_us();
    base_frame = at_frame;
  }
  // Samples are interleaved and the stream wants a count per channel: 1,000 stereo samples are
  // queued as 500. When there is no stream or the sound is off they are discarded, not kept for
  // later.
  void feed_sound() {
    if (!sound.empty() && stream && sound_on && info.sound_channels > 0)
      AIL_queue_pcm_stream(stream, sound.data(), sound.size() / static_cast<size_t>(info.sound_channels));
    sound.clear();
  }
  void apply_volume() {
    // Scales 0 to 32767 down to 0 to 127, rounding down: 16384 becomes 63.
    if (stream) AIL_set_stream_volume(stream, sound_on ? static_cast<int32_t>(int64_t{volume} * 127 / 32767) : 0);
  }
};

// Returns null when the range is empty, no decoder opens or its info is unusable. On success the
// caller owns the handle and must give it to movie_close.
HMOVIE movie_open(FILE* file, uint64_t offset, uint64_t size, const char* name) {
  if (!file || size == 0) return nullptr;
  MovieSource source{file, offset, size};
  std::unique_ptr<MovieDecoder> decoder;
  if (use_ffmpeg())
    decoder = detail::open_ffmpeg_decoder(source, name ? name : "");
  else
    decoder = std::make_unique<NullDecoder>(null_script);
  if (!decoder) return nullptr;
  const MovieInfo& info = decoder->info();
  // Later code relies on these checks: the sizes fix the buffers, period_us divides by the rate,
  // and frame 1 must exist.
  if (info.width <= 0 || info.height <= 0 || info.width > kMovieMaxSide || info.height > kMovieMaxSide ||
      info.frames == 0 || info.rate_num == 0 || info.rate_den == 0)
    return nullptr;
  auto movie = std::make_unique<Movie>();
  movie->info = info;
  movie->decoder = std::move(decoder);
  const size_t area = static_cast<size_t>(info.width) * static_cast<size_t>(info.height);
  if (info.paletted) {
    movie->indices.assign(area, 0);
    movie->previous_indices.assign(area, 0);
  } else {
    movie->pixels.assign(area, 0);
    movie->previous_pixels.assign(area, 0);
  }
  // Makes frame 1 due at once.
  movie->restart_clock(1);
  ++open_movies;
  return movie.release();
}

void movie_close(HMOVIE movie) {
  if (!movie) return;
  // The stream belongs to the movie and is closed with it; the driver belongs to the caller and
  // stays open.
  if (movie->stream) AIL_close_stream(movie->stream);
  --open_movies;
  delete movie;
}

// The handle must not be null here or in the functions below. References and pointers into the
// movie end with movie_close.
const MovieInfo& movie_info(HMOVIE movie) { return movie->info; }
uint32_t movie_frame(HMOVIE movie) { return movie->frame; }

// On true the picture, palette and changed rectangles describe the current frame. On false the
// last picture stands and no rectangle is listed.
bool movie_do_frame(HMOVIE movie) {
  Movie& m = *movie;
  if (m.picture_frame == m.frame) {
    // Decoded already: the same picture again, nothing changed.
    m.dirty.clear();
    // Happens for instance when a movie of one frame wraps: the picture is the same, but the
    // caller is told to draw all of it.
    if (m.whole_next) m.dirty.push_back({0, 0, m.info.width, m.info.height});
    m.whole_next = false;
    m.palette_changed = false;
    return true;
  }
  if (m.decoder_next > m.frame) {
    // The decoder is past this frame: it starts again.
    if (!m.decoder->rewind()) return false;
    m.decoder_next = 1;
  }
  // The shown picture becomes the previous one, and the decoder writes over the older buffer.
  if (m.info.paletted)
    std::swap(m.indices, m.previous_indices);
  else
    std::swap(m.pixels, m.previous_pixels);
  uint8_t palette[768];
  // The decoder works on a copy, so a failed decode leaves the shown palette intact and a new one
  // can be compared with the old.
  std::memcpy(palette, m.palette, sizeof palette);
  m.sound.clear();
  bool ok = true;
  // Frames skipped over are decoded too (the codec needs them); their sound is dropped.
  while (ok && m.decoder_next <= m.frame) {
    if (m.decoder_next < m.frame) m.sound.clear();
    ok = m.decoder->decode(m.info.paletted ? m.indices.data() : nullptr, m.info.paletted ? nullptr : m.pixels.data(),
                           palette, &m.sound);
    if (ok) ++m.decoder_next;
  }
  if (!ok) {
    // Keep the last picture; the decoder starts again at the next try.
    if (m.info.paletted)
      std::swap(m.indices, m.previous_indices);
    else
      std::swap(m.pixels, m.previous_pixels);
    // One past the last frame is greater than any current frame, which forces the rewind above:
    // with 100 frames this is 101.
    m.decoder_next = m.info.frames + 1;
    m.dirty.clear();
    m.palette_changed = false;
    return false;
  }
  m.picture_frame = m.frame;
  m.feed_sound();
  // The first picture always counts as a palette change, since the caller has no palette yet.
  m.palette_changed = m.info.paletted && (!m.decoded_any || std::memcmp(palette, m.palette, sizeof palette) != 0);
  std::memcpy(m.palette, palette, sizeof palette);
  // With a new palette even unchanged indices show other colours, so comparing tiles would miss
  // them.
  const bool whole = m.whole_next || m.palette_changed;
  m.whole_next = false;
  m.decoded_any = true;
  m.dirty.clear();
  if (whole) {
    m.dirty.push_back({0, 0, m.info.width, m.info.height});
    return true;
  }
  const int32_t w = m.info.width, h = m.info.height;
  // Compares the pictures tile by tile and joins neighbouring changed tiles of one row into a
  // single rectangle. If tiles 1 and 2 of a row changed, the result runs from one tile width to
  // three. Rows are not joined with each other.
  for (int32_t ty = 0; ty < h; ty += kMovieTile) {
    const int32_t bottom = std::min(ty + kMovieTile, h);
    int32_t run_left = -1;
    for (int32_t tx = 0; tx < w; tx += kMovieTile) {
      const int32_t right = std::min(tx + kMovieTile, w);
      bool changed = false;
      // One differing line is enough, so the rest of the tile is skipped.
      for (int32_t y = ty; y < bottom && !changed; ++y) {
        const size_t at = static_cast<size_t>(y) * w + tx;
        const size_t n = static_cast<size_t>(right - tx);
        changed = m.info.paletted ? std::memcmp(&m.indices[at], &m.previous_indices[at], n) != 0
                                  : std::memcmp(&m.pixels[at], &m.previous_pixels[at], n * 2) != 0;
      }
      if (changed && run_left < 0) run_left = tx;
      if (!changed && run_left >= 0) {
        m.dirty.push_back({run_left, ty, tx, bottom});
        run_left = -1;
      }
    }
    // A run that reaches the right edge has no unchanged tile after it to close it.
    if (run_left >= 0) m.dirty.push_back({run_left, ty, w, bottom});
  }
  return true;
}

const std::vector<MovieRect>& movie_dirty_rects(HMOVIE movie) { return movie->dirty; }
bool movie_palette_changed(HMOVIE movie) { return movie->palette_changed; }
const uint8_t* movie_palette(HMOVIE movie) { return movie->palette; }
// Null for a movie that is not paletted; movie_pixels is null for one that is.
const uint8_t* movie_indices(HMOVIE movie) { return movie->indices.empty() ? nullptr : movie->indices.data(); }
const uint16_t* movie_pixels(HMOVIE movie) { return movie->pixels.empty() ? nullptr : movie->pixels.data(); }

// Only moves the counter; the picture changes at the next movie_do_frame. After the last frame it
// wraps to 1 and starts the clock afresh.
void movie_next_frame(HMOVIE movie) {
  Movie& m = *movie;
  if (m.frame >= m.info.frames) {
    m.frame = 1;
    m.whole_next = true;
    m.restart_clock(1);
  } else {
    ++m.frame;
  }
}

// True means keep waiting, which is also the answer while paused. The due time is counted from the
// clock base: at 10 frames a second with base frame 1, frame 4 is due 300,000 microseconds after
// it.
bool movie_wait(HMOVIE movie) {
  Movie& m = *movie;
  if (m.paused) return true;
  const uint64_t now = now_us();
  const uint32_t ahead = m.frame >= m.base_frame ? m.frame - m.base_frame : 0;
  const uint64_t due = m.base_us + m.period_us(ahead);
  if (now < due) return true;
  // More than a second late, the schedule restarts at this frame; otherwise the frames that follow
  // would all be overdue and rush past.
  if (now - due > 1000000u) m.restart_clock(m.frame);
  return false;
}

bool movie_goto_first(HMOVIE movie) {
  Movie& m = *movie;
  m.frame = 1;
  m.whole_next = true;
  m.restart_clock(1);
  // Forces a new decode even if the picture already holds frame 1.
  m.picture_frame = 0;
  m.decoder_next = 1;
  if (m.decoder->rewind()) return true;
  m.decoder_next = m.info.frames + 1;  // the next decode tries again
  return false;
}

// The position (x, y) is where the movie's own corner lands, not the corner of source: with x 100,
// source column 10 goes to column 110, or to 120 when doubled. The pitch is in bytes, width and
// height in pixels of the target.
void movie_copy_rect(HMOVIE movie, const MovieRect& source, void* buffer, int32_t pitch, int32_t width,
                     int32_t height, int32_t x, int32_t y, uint32_t flags) {
  const Movie& m = *movie;
  if (!buffer || !(flags & MOVIE_BLIT_16BIT) || !m.decoded_any) return;
  const bool rgb565 = (flags & MOVIE_BLIT_565) != 0;
  const bool twice = (flags & MOVIE_BLIT_DOUBLE) != 0;
  // Smoothing fills the pixels added by doubling, so alone it has no effect.
  const bool smooth = twice && (flags & MOVIE_BLIT_SMOOTH) != 0;
  const int32_t w = m.info.width, h = m.info.height;
  const int32_t left = std::clamp(source.left, 0, w), right = std::clamp(source.right, 0, w);
  const int32_t top = std::clamp(source.top, 0, h), bottom = std::clamp(source.bottom, 0, h);
  if (left >= right || top >= bottom) return;

  // Source pixels to 16 bits of the target, and to 8-bit channels for smoothing.
  uint16_t lut[256];
  // Each palette colour is packed once here, so a paletted pixel costs one lookup.
  if (m.info.paletted)
    for (int i = 0; i < 256; ++i) lut[i] = pack(m.palette[3 * i], m.palette[3 * i + 1], m.palette[3 * i + 2], rgb565);
  auto target = [&](int32_t sx, int32_t sy) -> uint16_t {
    const size_t at = static_cast<size_t>(sy) * w + sx;
    if (m.info.paletted) return lut[m.indices[at]];
    const uint16_t p = m.pixels[at];
    // From 5-6-5 to 5-5-5: the shift drops the lowest bit of green and blue is put back unshifted,
    // so 0xFFFF becomes 0x7FFF.
    return rgb565 ? p : static_cast<uint16_t>(((p >> 1) & 0x7FE0) | (p & 0x1F));
  };
  auto channels = [&](int32_t sx, int32_t sy, uint32_t* r, uint32_t* g, uint32_t* b) {
    // At the right and bottom edges of the movie the last pixel is repeated. Neighbours outside
    // the source rectangle are still read, so a partial copy blends as a full one would.
    sx = std::min(sx, w - 1);
    sy = std::min(sy, h - 1);
    const size_t at = static_cast<size_t>(sy) * w + sx;
    if (m.info.paletted) {
      const uint8_t* c = &m.palette[3 * m.indices[at]];
      *r = c[0];
      *g = c[1];
      *b = c[2];
    } else {
      unpack565(m.pixels[at], r, g, b);
    }
  };
  auto put = [&](int32_t dx, int32_t dy, uint16_t value) {
    if (dx < 0 || dy < 0 || dx >= width || dy >= height) return;
    uint8_t* row = static_cast<uint8_t*>(buffer) + static_cast<ptrdiff_t>(dy) * pitch;
    reinterpret_cast<uint16_t*>(row)[dx] = value;
  };

  if (!twice) {
    for (int32_t sy = top; sy < bottom; ++sy) {
      const int32_t dy = y + sy;
      if (dy < 0 || dy >= height) continue;
      uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(buffer) + static_cast<ptrdiff_t>(dy) * pitch);
      // Clips the columns to the target: x of -5 starts at source column 5, and x of 600 with
      // width 640 stops before column 40.
      const int32_t from = std::max(left, -x), to = std::min(right, width - x);
      // Source and target formats agree here, so the row is copied without conversion.
      if (!m.info.paletted && rgb565 && from < to) {
        std::memcpy(row + x + from, &m.pixels[static_cast<size_t>(sy) * w + from], static_cast<size_t>(to - from) * 2);
        continue;
      }
      for (int32_t sx = from; sx < to; ++sx) row[x + sx] = target(sx, sy);
    }
    return;
  }
  for (int32_t sy = top; sy < bottom; ++sy) {
    for (int32_t sx = left; sx < right; ++sx) {
      const int32_t dx = x + 2 * sx, dy = y + 2 * sy;
      if (!smooth) {
        const uint16_t v = target(sx, sy);
        put(dx, dy, v);
        put(dx + 1, dy, v);
        put(dx, dy + 1, v);
        put(dx + 1, dy + 1, v);
        continue;
      }
      // Index 0 is the pixel itself, 1 its right neighbour, 2 the one below and 3 the diagonal
      // one. Reds of 100 and 200 put 150 between them.
      uint32_t r[4], g[4], b[4];
      channels(sx, sy, &r[0], &g[0], &b[0]);
      channels(sx + 1, sy, &r[1], &g[1], &b[1]);
      channels(sx, sy + 1, &r[2], &g[2], &b[2]);
      channels(sx + 1, sy + 1, &r[3], &g[3], &b[3]);
      put(dx, dy, pack(r[0], g[0], b[0], rgb565));
      put(dx + 1, dy, pack((r[0] + r[1]) / 2, (g[0] + g[1]) / 2, (b[0] + b[1]) / 2, rgb565));
      put(dx, dy + 1, pack((r[0] + r[2]) / 2, (g[0] + g[2]) / 2, (b[0] + b[2]) / 2, rgb565));
      put(dx + 1, dy + 1,
          pack((r[0] + r[1] + r[2] + r[3]) / 4, (g[0] + g[1] + g[2] + g[3]) / 4, (b[0] + b[1] + b[2] + b[3]) / 4,
               rgb565));
    }
  }
}

// Replaces any earlier stream. The new one takes over the current volume and pause state; a null
// driver, or a movie without sound, leaves it silent.
void movie_set_sound_output(HMOVIE movie, HDIGDRIVER driver) {
  Movie& m = *movie;
  if (m.stream) {
    AIL_close_stream(m.stream);
    m.stream = nullptr;
  }
  m.driver = driver;
  if (driver && m.info.has_sound) {
    m.stream = AIL_open_pcm_stream(driver, m.info.sound_rate, m.info.sound_channels);
    m.apply_volume();
    if (m.stream && m.paused) AIL_pause_stream(m.stream, true);
  }
}

void movie_sound_on(HMOVIE movie, bool on) {
  // Switching off mutes the stream but keeps it open; feed_sound then drops the sound of later
  // frames.
  movie->sound_on = on;
  movie->apply_volume();
}

void movie_set_volume(HMOVIE movie, int32_t volume) {
  // The value is remembered while the sound is off and applies when it is switched on again.
  movie->volume = std::clamp(volume, 0, 32767);
  movie->apply_volume();
}

void movie_pause(HMOVIE movie, bool paused) {
  Movie& m = *movie;
  if (paused == m.paused) return;
  if (paused) {
    m.paused_at = now_us();
  } else {
    // Moves the schedule by the length of the pause: after three seconds every due time is three
    // seconds later, so no frame is skipped.
    m.base_us += now_us() - m.paused_at;
  }
  m.paused = paused;
  if (m.stream) AIL_pause_stream(m.stream, paused);
}

// Takes effect at the next movie_open; movies already open keep their decoder.
void movie_use_backend(MovieBackend backend) { chosen_backend = backend; }
bool movie_ffmpeg_available() { return detail::ffmpeg_decoder_built(); }
std::string movie_backend_name() { return use_ffmpeg() ? "ffmpeg" : "null"; }
void movie_null_script(const NullMovieScript& script) { null_script = script; }
int movie_open_count() { return open_movies; }

}  // namespace plat
