/*
 * Loads bitmap fonts from an archive, then measures, wraps and draws text that carries inline
 * codes: FF and five digits set the colour, TAB and three digits the indent, CR and three digits
 * right-align. The loader checks the glyph table once, so later code can index the pixels without
 * bounds checks. Wrapping works in one shared buffer, so a wrapped text lasts only until the next
 * wrap. The measuring functions must advance exactly as the drawing loops do, or centred and
 * right-aligned text shifts.
 */
#include "engine/data/Font.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/ByteReader.h"
#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"

Font* font_arrus = nullptr;
Font* font_lucida = nullptr;
Font* font_create = nullptr;
Font* font_smallnum = nullptr;
Font* font_comic = nullptr;

namespace {

constexpr int kMaxGlyphSide = 4096;  // no glyph comes near this
constexpr uint16_t kWhite = 0xFFFF;

// The font module's shared state: the wrap buffer and the colour last set by an FF code.
char wrap_buffer[Font::kWrapBufferSize];
// Outlives a single draw: an FF code in one line still colours the next draw_line or
// draw_buffer_line call that passes colour 0. The value 0 itself is drawn as white.
uint16_t text_colour = 0;

// Reads up to n characters at text[i] (stopping at the terminator) and moves i past them; the
// value of their leading digits.
int read_digits(const char* text, size_t& i, int n) {
  // The field has a fixed width, so a non-digit ends the value but not the reading: "12a45" with n
  // = 5 gives 12 and still moves i by 5.
  int value = 0;
  bool digits = true;
  for (int k = 0; k < n && text[i]; ++k, ++i) {
    const char c = text[i];
    if (digits && c >= '0' && c <= '9')
      value = value * 10 + (c - '0');
    else
      digits = false;
  }
  return value;
}

// Looking at text[i + 1] can't pass the terminator, because it is read only when text[i] is a
// quote.
bool is_quote_pair(const char* text, size_t i) { return text[i] == '"' && text[i + 1] == '"'; }

// Copies a clipped glyph into a 16-bit picture of `pitch` x `rows` pixels at (x, y).
void blit_glyph_clipped(uint16_t* picture, int pitch, int rows, int x, int y, const uint8_t* glyph, int w, int h,
                        const uint16_t* palette, uint16_t colour) {
  if (!picture || !glyph || w <= 0 || h <= 0) return;
  // The loop bounds are cut to the picture: x = -3 with w = 8 starts at column 3, and x = 12 in a
  // pitch of 10 gives x1 = -2, so nothing is drawn.
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int x1 = std::min(w, pitch - x), y1 = std::min(h, rows - y);
  // Glyph pixels have three meanings: 0 leaves the picture as it is, 1 is the shadow (palette
  // entry 1, or black without a palette), and other values take the text colour.
  const uint16_t shadow = palette ? palette[1] : 0;
  for (int gy = y0; gy < y1; ++gy) {
    uint16_t* out = picture + ptrdiff_t(y + gy) * pitch + x;
    const uint8_t* in = glyph + ptrdiff_t(gy) * w;
    for (int gx = x0; gx < x1; ++gx) {
      const uint8_t v = in[gx];
      if (v == 1)
        out[gx] = shadow;
      else if (v)
        out[gx] = colour;
    }
  }
}

void report_invalid(const char* message, int line) { CFatalException::report(message, "Font", line); }

}  // namespace

void blit_glyph16(uint16_t* dest, const uint8_t* glyph, int width, int height, const uint16_t* palette, uint16_t colour,
                  int pitch) {
  // Nothing is clipped here: dest needs room for the full width and height, and pitch counts
  // pixels, not bytes.
  if (!dest || !glyph) return;
  const uint16_t shadow = palette ? palette[1] : 0;
  for (int y = 0; y < height; ++y, dest += pitch, glyph += width)
    for (int x = 0; x < width; ++x) {
      const uint8_t v = glyph[x];
      if (v == 1)
        dest[x] = shadow;
      else if (v)
        dest[x] = colour;
    }
}

// ---- loading ----

Font* Font::load(const char* name, std::initializer_list<const char*> palette_names) {
  return load(icons_archive, name, palette_names);
}

Font* Font::load(LODTextureArchive& archive, const char* name, std::initializer_list<const char*> palette_names) {
  int32_t size = 0;
  auto* data = static_cast<uint8_t*>(archive.load_raw(name, false, &size));
  std::unique_ptr<Font> font(new Font);
  // The font takes over the data at once, so deleting the font on a later failure also frees it.
  font->data_ = data;
  font->size_ = size;
  font->archive_ = &archive;
  bool ok = size >= int32_t(kPixelsAt);
  if (ok) {
    ByteReader r(data, size_t(size));
    font->first_ = r.u8();
    font->last_ = r.u8();
    // The first two bytes give the character range and byte 5 the line height, which is therefore
    // 1 to 255 once zero is refused.
    r.seek(5);
    font->line_height_ = r.u8();
    ok = font->line_height_ > 0;
    r.seek(kMetricsAt);
    for (Glyph& g : font->glyphs_) {
      g.left = r.s32();
      g.width = r.s32();
      g.right = r.s32();
    }
    for (int32_t& offset : font->offsets_) offset = r.s32();
    const int64_t pixels = int64_t(size) - int64_t(kPixelsAt);
    for (int c = 0; c < 256 && ok; ++c) {
      Glyph& g = font->glyphs_[c];
      // Entries outside the font's range are cleared rather than checked, so whatever the file
      // holds there is neither a reason to refuse it nor ever used.
      if (c < font->first_ || c > font->last_) {
        g = {};
        font->offsets_[c] = 0;
        continue;
      }
      // A glyph's pixels must lie wholly inside the data. With width 10, line height 20 and offset
      // 4900 the end is 5100, which is refused if there are only 5000 pixel bytes. The 64-bit sum
      // keeps a large offset from wrapping round.
      ok = r.ok() && g.width >= 0 && g.width <= kMaxGlyphSide && std::abs(g.left) <= kMaxGlyphSide &&
           std::abs(g.right) <= kMaxGlyphSide && font->offsets_[c] >= 0 &&
           int64_t(font->offsets_[c]) + int64_t(g.width) * font->line_height_ <= pixels;
    }
  }
  if (!ok) {
    char text[96];
    std::snprintf(text, sizeof text, "Font %s: damaged glyph table", name);
    write_error_log(text);
    font.reset();
    fatal_error("Unable to load %s", name);
  }
  for (const char* palette_name : palette_names) {
    // The first empty name ends the list, so names after it are ignored, as are those beyond
    // kMaxPalettes.
    if (!palette_name || !palette_name[0] || font->palette_count_ == kMaxPalettes) break;
    const int slot = archive.load_texture(palette_name, LODTextureArchive::kPalette16);
    const LODTexture& t = archive.texture(slot);
    // A slot holding a texture of another name counts as a failed load, as does one without a
    // 16-bit palette.
    if (lod_name_compare(t.name, palette_name) != 0 || !t.palette16) {
      font.reset();
      fatal_error("Unable to open %s", palette_name);
    }
    const int i = font->palette_count_++;
    // Both slot and name are kept because the slot may later hold another texture; palette() then
    // looks the name up again.
    font->palette_slots_[i] = slot;
    std::strncpy(font->palette_names_[i], palette_name, sizeof font->palette_names_[i] - 1);
  }
  // The file's own count field; its palette reference slots stay 0.
  for (int k = 0; k < 4; ++k) data[8 + k] = uint8_t(uint32_t(font->palette_count_) >> (8 * k));
  return font.release();
}

Font::~Font() { memory_manager.free(data_); }

const uint16_t* Font::palette(int i) const {
  if (i < 0 || i >= palette_count_ || !archive_) return nullptr;
  const LODTexture& t = archive_->texture(palette_slots_[i]);
  // The remembered slot is used only while it still holds the named texture. Otherwise each call
  // searches by name, and null comes back when the palette is no longer loaded, which the drawing
  // code accepts.
  if (t.in_use() && lod_name_compare(t.name, palette_names_[i]) == 0) return t.palette16;
  const int slot = archive_->find(palette_names_[i]);
  return slot >= 0 ? archive_->texture(slot).palette16 : nullptr;
}

const uint8_t* Font::glyph_pixels(uint8_t c) const {
  // A control code outside the font's range passes has_char but has a cleared glyph: it gets the
  // start of the pixels with width 0, and draw_glyph_screen drops it for that width.
  if (!has_char(c) || !data_) return nullptr;
  return data_ + kPixelsAt + offsets_[c];
}

// ---- measuring ----

bool Font::has_char(uint8_t c) const {
  return (c >= first_ && c <= last_) || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

int Font::advance(uint8_t c, bool first) const {
  if (c < first_ || c > last_) return 0;
  const Glyph& g = glyphs_[c];
  if (c == ' ') return g.width;
  // With left 1, width 8 and right 2 a character advances 11, or 10 when it opens the text, since
  // the drawing puts a first glyph straight at the pen.
  return (first ? 0 : g.left) + g.width + g.right;
}

namespace {

// Width of text[from, to) as the drawing advances the pen (stops at TAB, LF or CR; FF skips its
// digits; a doubled quote is one); `text_start` tells whether text[from] is the text's first
// character.
int span_width(const Font& font, const char* text, size_t from, size_t to, bool text_start,
               int (*advance)(const Font&, uint8_t, bool)) {
  int width = 0;
  for (size_t i = from; i < to && text[i];) {
    const uint8_t c = uint8_t(text[i]);
    if (c == '\t' || c == '\n' || c == '\r') break;
    if (c == '\f') {
      ++i;
      read_digits(text, i, 5);
      continue;
    }
    // An FF code at the front makes i nonzero, so the glyph after it counts its left spacing.
    // draw_text and walk_line test i in the same way.
    width += advance(font, c, text_start && i == 0);
    i += is_quote_pair(text, i) ? 2 : 1;
  }
  return width;
}

}  // namespace

int Font::text_width(const char* text) const {
  if (!text) return 0;
  return span_width(*this, text, 0, SIZE_MAX, true, [](const Font& f, uint8_t c, bool first) { return f.advance(c, first); });
}

int Font::center_x(int width, const char* text) const {
  const int w = text_width(text);
  // Text wider than the space starts at 0 instead of a negative x; a width of 100 and a text of 61
  // give 19.
  return w > width ? 0 : (width - w) / 2;
}

// ---- wrapping ----

namespace {

// The wrap's measure of one character: left spacing, width and right spacing (a blank: its width).
int wrap_advance(const Font& font, uint8_t c) {
  // The range test is needed besides has_char, which also accepts control codes. Unlike advance, a
  // line's first character keeps its left spacing here, so a line can measure slightly differently
  // from how it is drawn.
  if (!font.has_char(c) || c < font.first_char() || c > font.last_char()) return 0;
  const Font::Glyph& g = font.glyph(c);
  return c == ' ' ? g.width : g.left + g.width + g.right;
}

int wrap_measure(const Font& font, const char* text, size_t from, size_t to) {
  int width = 0;
  for (size_t i = from; i < to && text[i];) {
    const uint8_t c = uint8_t(text[i]);
    // TAB and CR are stepped over with their digits here, whereas span_width stops at them.
    if (c == '\f' || c == '\t' || c == '\r') {
      ++i;
      read_digits(text, i, c == '\f' ? 5 : 3);
      continue;
    }
    width += wrap_advance(font, c);
    i += is_quote_pair(text, i) ? 2 : 1;
  }
  return width;
}

// Wraps `buffer` in place (its capacity is the wrap buffer's).
void wrap_in_place(char* buffer, const Font& first, const Font* second, const FontWindow& window, int margin) {
  // Walks the text once, with pen as the x of the next glyph and last_break as the index of the
  // latest blank or LF. When a character doesn't fit, that blank becomes an LF and the pen is
  // measured again from behind it, so the walk needn't go back.
  size_t length = std::strlen(buffer);
  int pen = margin, line_start = margin;
  long last_break = -1;
  bool second_line = false, at_line_start = true;
  for (size_t i = 0; buffer[i];) {
    const uint8_t c = uint8_t(buffer[i]);
    const Font& font = second_line ? *second : first;
    if (c == '\t') {
      ++i;
      // The indent also holds for the lines that follow, until another TAB: with margin 10, a TAB
      // and "050" put this line and later ones at 60.
      pen = line_start = margin + read_digits(buffer, i, 3);
      at_line_start = false;
      continue;
    }
    if (c == '\f') {
      ++i;
      read_digits(buffer, i, 5);
      continue;
    }
    if (c == '\r') break;
    if (c == '\n') {
      pen = line_start;
      last_break = long(i);
      ++i;
      second_line = false;
      at_line_start = true;
      continue;
    }
    if (second && at_line_start && c == '_') {
      // The marker selects the second font up to the next LF in the text and takes no width, as it
      // isn't drawn as a glyph.
      second_line = true;
      at_line_start = false;
      ++i;
      continue;
    }
    at_line_start = false;
    if (c == ' ') {
      // A blank is never the reason to wrap, so it may pass the window's edge; the next word then
      // breaks at it.
      pen += wrap_advance(font, c);
      last_break = long(i);
      ++i;
      continue;
    }
    size_t step = is_quote_pair(buffer, i) ? 2 : 1;
    const int w = wrap_advance(font, c);
    // The edge itself is outside: in a window 100 wide, a pen at 92 and a width of 8 reach 100 and
    // wrap. An LF as last break means that no blank has come since, and it must not be used twice.
    if (pen + w < window.width || last_break < 0 || buffer[last_break] == '\n') {
      // Fits, or no blank on this line to break at: a word wider than the window runs over.
      pen += w;
    } else {
      buffer[last_break] = '\n';
      size_t after = size_t(last_break) + 1;
      if (second_line) {
        // The continuation of a second-font line starts with its own "_". In a full buffer the
        // last character gives way to it.
        if (length + 1 >= size_t(Font::kWrapBufferSize)) buffer[--length] = 0;
        // The count takes the terminator along, and last_break lies before i, so the character
        // being placed moves up by one and i must follow it.
        std::memmove(buffer + after + 1, buffer + after, length - after + 1);
        buffer[after] = '_';
        ++length;
        ++after;
        ++i;
        // The character being placed may have been the one that gave way (or the second half
        // of its doubled quote): the text ends here, or the step is one character.
        if (i >= length) break;
        step = is_quote_pair(buffer, i) ? 2 : 1;
      }
      // The new line already holds the part of the word before i, so the pen covers that part and
      // the current character. The walk is past the new LF, so second_line keeps its value for the
      // continuation.
      pen = line_start + wrap_measure(font, buffer, after, i + step);
      last_break = -1;
    }
    i += step;
  }
}

}  // namespace

char* Font::wrap_text(const char* text, const FontWindow& window, int margin, bool keep_right_aligned) {
  return wrap_text_two_fonts(text, nullptr, window, margin, keep_right_aligned);
}

char* Font::wrap_text_two_fonts(const char* text, Font* second, const FontWindow& window, int margin,
                                bool keep_right_aligned) {
  if (!text) {
    report_invalid("Invalid string passed !", __LINE__);
    return nullptr;
  }
  // Longer text is cut to the buffer without notice. The text must not lie in the wrap buffer
  // itself, because memcpy needs separate ranges.
  const size_t length = std::min(std::strlen(text), size_t(kWrapBufferSize - 1));
  std::memcpy(wrap_buffer, text, length);
  wrap_buffer[length] = 0;
  // Text with a CR code comes back unwrapped unless the caller asks otherwise, so its lines break
  // only at its own LFs.
  if (!keep_right_aligned && std::memchr(wrap_buffer, '\r', length)) return wrap_buffer;
  wrap_in_place(wrap_buffer, *this, second, window, margin);
  return wrap_buffer;
}

int Font::text_height(const char* text, const FontWindow& window, int margin) {
  const char* wrapped = wrap_text(text, window, margin, false);
  if (!wrapped) return 0;
  int lines = 1;
  for (const char* p = wrapped; *p; ++p) lines += *p == '\n';
  // Lines overlap by 3 pixels, as in draw_text: line height 20 and two LFs give 3 * 17 = 51. An
  // empty text counts as one line.
  return lines * (line_height_ - 3);
}

int Font::text_height_two_fonts(const char* text, Font* second, const FontWindow& window, int margin) {
  const char* wrapped = wrap_text_two_fonts(text, second, window, margin, false);
  if (!wrapped) return 0;
  int height = 0;
  for (const char* line = wrapped;;) {
    // The wrap starts continuation lines with "_" too, so each is counted with the height of the
    // font that draws it.
    const Font* f = second && line[0] == '_' ? second : this;
    height += f->line_height_ - 3;
    line = std::strchr(line, '\n');
    if (!line) break;
    ++line;
  }
  return height;
}

const char* Font::skip_lines(const char* text, const FontWindow& window, int margin, int pages) {
  const char* wrapped = wrap_text(text, window, margin, false);
  if (!wrapped) return nullptr;
  // The minimum of 1 keeps the division below valid for a line height of 3 or less.
  const int advance = std::max(1, line_height_ - 3);
  // Multiplying first keeps the part lines of several pages: height 110 and advance 20 skip 5
  // lines for one page but 11 for two. Running out of lines gives a pointer to the terminator, an
  // empty text.
  int lines = pages > 0 ? int(int64_t(pages) * window.height / advance) : 0;
  const char* p = wrapped;
  while (lines-- > 0) {
    const char* next = std::strchr(p, '\n');
    if (!next) return p + std::strlen(p);
    p = next + 1;
  }
  return p;
}

// ---- drawing ----

void Font::draw_glyph_screen(int x, int y, uint8_t c, uint16_t colour, uint16_t shadow, bool opaque) const {
  const uint8_t* pixels = glyph_pixels(c);
  const Glyph& g = glyphs_[c];
  if (!pixels || g.width <= 0) return;
  const uint16_t* pal = palette(0);
  // Colour 0 means the palette's own colours; only without a palette does it become white. The
  // opaque flag has an effect just on the palette path.
  if (colour == 0 && pal)
    screen.DrawBitmap8(x, y, pixels, g.width, line_height_, pal, opaque);
  else
    screen.DrawGlyph(x, y, pixels, g.width, line_height_, pal, colour ? colour : kWhite, shadow);
}

int Font::draw_text(const FontWindow& window, int x, int y, uint16_t colour, const char* text, bool opaque,
                    int bottom_limit, uint16_t shadow_colour) {
  if (!text) {
    report_invalid("Invalid string passed!", __LINE__);
    return 0;
  }
  if (std::strcmp(text, "null") == 0) return 0;
  if (x == 0) x = kDefaultMargin;
  // With a bottom limit the text is drawn as it stands and must already be wrapped. That also lets
  // a skip_lines result be passed in, though it lies in the wrap buffer.
  const char* t = bottom_limit ? text : wrap_text(text, window, x, false);
  if (!t) return 0;
  int indent = window.left + x, pen = indent, top = window.top + y;
  // A line that would cross the limit is not begun, and its bottom edge is returned: top 185,
  // height 20 and limit 200 give 205. A text drawn to its end returns 0.
  if (bottom_limit && top + line_height_ > bottom_limit) return top + line_height_;
  uint16_t current = colour;
  for (size_t i = 0; t[i];) {
    const uint8_t c = uint8_t(t[i]);
    switch (c) {
      case '\t':
        ++i;
        indent = pen = window.left + x + read_digits(t, i, 3);
        continue;
      case '\n':
        ++i;
        top += line_height_ - 3;
        pen = indent;
        if (bottom_limit && top + line_height_ > bottom_limit) return top + line_height_;
        continue;
      case '\f':
        ++i;
        current = uint16_t(read_digits(t, i, 5));
        continue;
      case '\r': {
        ++i;
        const int digits = read_digits(t, i, 3);
        // The rest of the line is measured first so that it ends the given digits short of the
        // right edge: right 400, width 60 and "010" put the pen at 330.
        pen = window.right - span_width(*this, t, i, SIZE_MAX, false,
                                        [](const Font& f, uint8_t ch, bool first) { return f.advance(ch, first); }) -
              digits;
        continue;
      }
      default:
        break;
    }
    const bool first = i == 0;
    if (c >= first_ && c <= last_) {
      if (c == ' ') {
        pen += glyphs_[c].width;
      } else {
        const Glyph& g = glyphs_[c];
        // Has to match advance, which leaves out the left spacing of the first character only.
        if (!first) pen += g.left;
        draw_glyph_screen(pen, top, c, current, shadow_colour, opaque);
        pen += g.width + g.right;
      }
    }
    i += is_quote_pair(t, i) ? 2 : 1;
  }
  return 0;
}

template <typename Draw>
int Font::walk_line(int x, const char* text, Draw draw) {
  // Handles one line, up to an LF, and returns the pen behind it. TAB and CR codes are skipped
  // without moving the pen, and the callback reads text_colour for each glyph, so an FF code works
  // from the next glyph on.
  int pen = x;
  for (size_t i = 0; text[i] && text[i] != '\n';) {
    const uint8_t c = uint8_t(text[i]);
    if (c == '\f') {
      ++i;
      text_colour = uint16_t(read_digits(text, i, 5));
      continue;
    }
    if (c == '\t' || c == '\r') {
      ++i;
      read_digits(text, i, 3);
      continue;
    }
    if (c >= first_ && c <= last_) {
      const Glyph& g = glyphs_[c];
      if (c == ' ') {
        pen += g.width;
      } else {
        if (i != 0) pen += g.left;
        draw(pen, c, g);
        pen += g.width + g.right;
      }
    }
    i += is_quote_pair(text, i) ? 2 : 1;
  }
  return pen;
}

void Font::draw_line(int x, int y, uint16_t colour, const char* text) {
  if (!text) {
    report_invalid("Invalid string passed!", __LINE__);
    return;
  }
  // Colour 0 keeps the colour of the previous drawing; draw_centered relies on this when it sets
  // text_colour itself and passes 0.
  if (colour) text_colour = colour;
  walk_line(x, text, [&](int pen, uint8_t c, const Glyph& g) {
    screen.DrawGlyph(pen, y, glyph_pixels(c), g.width, line_height_, palette(0), text_colour ? text_colour : kWhite, 0);
  });
}

int Font::draw_text_clipped(const FontWindow& window, int x, int y, uint16_t colour, const char* text, int max_width,
                            bool keep_end) {
  if (!text) {
    report_invalid("Invalid string passed!", __LINE__);
    return 0;
  }
  auto adv = [](const Font& f, uint8_t c, bool first) { return f.advance(c, first); };
  // The line: up to the first TAB, LF or CR.
  size_t end = 0;
  while (text[end] && text[end] != '\t' && text[end] != '\n' && text[end] != '\r') ++end;
  // Character starts (an FF with its digits and a doubled quote are one step each).
  std::vector<size_t> starts;
  for (size_t i = 0; i < end;) {
    starts.push_back(i);
    if (text[i] == '\f') {
      ++i;
      read_digits(text, i, 5);
      // The five characters of a colour code may run over the TAB, LF or CR that ends the line, so
      // the index is brought back to end.
      i = std::min(i, end);
    } else {
      i += is_quote_pair(text, i) ? 2 : 1;
    }
  }
  // The end is a cut position too, so the whole line can be kept or dropped, and an empty line
  // still has one entry.
  starts.push_back(end);
  size_t from = 0, to = end;
  if (span_width(*this, text, 0, end, true, adv) > max_width) {
    if (!keep_end) {
      size_t k = 0;
      while (k + 1 < starts.size() && span_width(*this, text, 0, starts[k + 1], true, adv) <= max_width) ++k;
      // The longest beginning that fits is kept: if one, two and three characters measure 10, 20
      // and 30, a maximum of 25 keeps two.
      to = starts[k];
    } else {
      size_t k = 0;
      // The first character drawn counts without its left spacing.
      while (k < starts.size() - 1 &&
             span_width(*this, text + starts[k], 0, end - starts[k], true, adv) > max_width)
        ++k;
      // Characters are dropped from the front until the rest fits; if not even the last one does,
      // from equals end and nothing is drawn.
      from = starts[k];
    }
  }
  uint16_t current = colour;
  // FF codes cut off at the start still set the colour.
  for (size_t i = 0; i < from;) {
    if (text[i] == '\f') {
      ++i;
      current = uint16_t(read_digits(text, i, 5));
    } else {
      ++i;
    }
  }
  int pen = window.left + x;
  const int start = pen;
  const int top = window.top + y;
  for (size_t i = from; i < to;) {
    const uint8_t c = uint8_t(text[i]);
    if (c == '\f') {
      ++i;
      current = uint16_t(read_digits(text, i, 5));
      continue;
    }
    if (c >= first_ && c <= last_) {
      const Glyph& g = glyphs_[c];
      if (c == ' ') {
        pen += g.width;
      } else {
        // The test is against from, not 0, because the measuring above treated the first character
        // kept as the start of the text.
        if (i != from) pen += g.left;
        draw_glyph_screen(pen, top, c, current, 0, false);
        pen += g.width + g.right;
      }
    }
    i += is_quote_pair(text, i) ? 2 : 1;
  }
  return pen - start;
}

int Font::draw_buffer_line(uint16_t colour, uint16_t* picture, int pitch, int rows, int x, const char* text) {
  if (colour) text_colour = colour;
  const uint16_t* pal = palette(0);
  const int end = walk_line(x, text, [&](int pen, uint8_t c, const Glyph& g) {
    blit_glyph_clipped(picture, pitch, rows, pen, 0, glyph_pixels(c), g.width, line_height_, pal,
                       text_colour ? text_colour : kWhite);
  });
  return end - x;
}

void Font::draw_to_buffer(uint16_t colour, uint16_t* buffer, const char* text, int pitch, int rows) {
  if (!text) {
    report_invalid("Invalid string passed!", __LINE__);
    return;
  }
  if (!buffer || pitch <= 0 || rows <= 0) return;
  // Only the text up to its first LF is drawn, in the top left corner; the rest is left out.
  draw_buffer_line(colour, buffer, pitch, rows, 0, text);
}

void Font::draw_centered(const FontWindow& window, int x, int y, uint16_t colour, const char* text,
                         int spacing_reduction) {
  const char* wrapped = wrap_text(text, window, x, false);
  if (!wrapped) return;
  int top = window.top + y;
  for (const char* line = wrapped;;) {
    // Set again for each line, so an FF code in one line does not colour the next.
    text_colour = colour;
    // Centres in the width left after x: window width 300, x = 20 and a line of 100 give 20 + 90
    // from the window's left. The measuring stops at the LF, so the line needn't be cut out.
    draw_line(window.left + x + center_x(window.width - x, line), top, 0, line);
    top += line_height_ - spacing_reduction;
    line = std::strchr(line, '\n');
    if (!line) break;
    ++line;
  }
}

void Font::draw_centered_to_buffer(Font* font, Font* second, int x, int y, int width, int height, uint16_t colour,
                                   uint16_t second_colour, const char* text, uint16_t* buffer, int pitch,
                                   int buffer_rows) {
  if (!font) return;
  const char* wrapped = font->wrap_text_two_fonts(text, second, FontWindow::of(0, 0, width, height), 0, false);
  if (!wrapped || !buffer || pitch <= 0 || buffer_rows <= 0) return;
  int top = y;
  for (const char* line = wrapped;;) {
    const bool use_second = second && line[0] == '_';
    Font* f = use_second ? second : font;
    // The "_" marker is passed over before measuring and drawing, so it neither shows nor shifts
    // the centring.
    const char* start = use_second ? line + 1 : line;
    text_colour = use_second ? second_colour : colour;
    const int left = x + f->center_x(width, start);
    // Lines that begin above the picture or below its last row are not drawn.
    if (top >= 0 && top < buffer_rows)
      f->draw_buffer_line(0, buffer + ptrdiff_t(top) * pitch, pitch, buffer_rows - top, left, start);
    top += f->line_height_ - 3;
    line = std::strchr(line, '\n');
    if (!line) break;
    ++line;
  }
}
