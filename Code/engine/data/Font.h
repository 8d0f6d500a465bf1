// Bitmap fonts and text drawing.
//
// Owned by the engine shell. Users: the interface (windows, buttons, status line, books, party
// creation, credits), the text-entry line, the mouse object, the end screens and the item use.
// Fonts are ".fnt" entries of the icons archive ("arrus.fnt", "lucida.fnt", "create.fnt",
// "smallnum.fnt", "comic.fnt" and others), loaded once with the palette of the picture "FONTPAL".
//
// Texts are cp1251 bytes. Control codes inside texts: TAB + 3 digits (indent: the text continues,
// also on later lines, at the window's left + margin + that many pixels), LF (next line, line
// height - 3 lower), FF + 5 digits (draw in that 16-bit colour; 0 goes back to the palette), CR +
// 3 digits (the rest of the line ends that many pixels left of the window's right edge), "_" at a
// line's start (the second font in the two-font operations), and two double quotes (one is drawn).
// Digit reads stop at the text's end.
//
// Every load checks the entry: the glyph table must lie inside the data and every glyph of the
// drawable range inside the pixels; a damaged font ends the program like a missing one. The file's
// palette slots keep their 4 bytes; the live palettes sit beside the image in the Font object and
// follow the archive slot they come from.
//
// Drawing on the screen goes through the display's 2D family (HiScreen16::DrawBitmap8 and
// DrawGlyph, clipped to its clip rectangle); drawing into a caller's buffer is clipped to the
// buffer's extent. Wrapping writes into the font module's wrap buffer of 6144 bytes; longer texts
// are cut to it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

class LODTextureArchive;

// The area a text is laid out in (an interface window's, for example): left, top, width, height
// and right edge (left + width - 1), in screen pixels.
struct FontWindow {
  int32_t left = 0, top = 0, width = 0, height = 0, right = -1;

  static FontWindow of(int32_t x, int32_t y, int32_t w, int32_t h) { return {x, y, w, h, x + w - 1}; }
};

class Font {
 public:
  static constexpr size_t kMetricsAt = 32;
  static constexpr size_t kOffsetsAt = 3104;
  static constexpr size_t kPixelsAt = 4128;
  static constexpr int kMaxPalettes = 5;
  static constexpr int kWrapBufferSize = 6144;
  static constexpr int kDefaultMargin = 12;

  struct Glyph {
    int32_t left, width, right;
  };

  // Reads the font entry `name` of the archive (the icons archive by default) and attaches the
  // 16-bit palettes of the named pictures (at most 5; the game passes "FONTPAL"). A missing or
  // damaged font ends the program with "Unable to load %s", a missing picture with
  // "Unable to open %s". The caller owns the font.
  static Font* load(const char* name, std::initializer_list<const char*> palette_names);
  static Font* load(LODTextureArchive& archive, const char* name, std::initializer_list<const char*> palette_names);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool has_char(uint8_t c) const;
  // Width of the text up to its first TAB, LF or CR (an FF skips its digits); 0 for no text.
  int text_width(const char* text) const;
  // (width - text width) / 2, 0 when the text is wider.
  int center_x(int width, const char* text) const;

  // The text copied into the wrap buffer with blanks turned into LF so that each line fits the
  // window's width; a text holding CR is returned unwrapped unless keep_right_aligned is set.
  // Null for no text (reported).
  char* wrap_text(const char* text, const FontWindow& window, int margin, bool keep_right_aligned);
  // The same where lines beginning with "_" are measured in the second font; a broken line of the
  // second font gets a "_" of its own.
  char* wrap_text_two_fonts(const char* text, Font* second, const FontWindow& window, int margin,
                            bool keep_right_aligned);
  // Lines of the wrapped text x (line height - 3).
  int text_height(const char* text, const FontWindow& window, int margin);
  int text_height_two_fonts(const char* text, Font* second, const FontWindow& window, int margin);
  // The position in the wrapped text after the lines that fill `pages` window heights.
  const char* skip_lines(const char* text, const FontWindow& window, int margin, int pages);

  // Draws the text at (window left + x, window top + y); x 0 means the margin 12. Colour 0 draws
  // through the font's palette (opaque: its 0 pixels as the key colour), any other colour in that
  // colour with shadow pixels in shadow_colour. Without a bottom limit (0) the text is wrapped
  // first; with one it is drawn as given and drawing stops before the first line whose bottom
  // would pass the limit, whose bottom is returned. Otherwise 0.
  int draw_text(const FontWindow& window, int x, int y, uint16_t colour, const char* text, bool opaque = false,
                int bottom_limit = 0, uint16_t shadow_colour = 0);
  // One line on the screen, stopping at LF; shadows black; FF sets the colour; colour 0 keeps the
  // last one set (white at first).
  void draw_line(int x, int y, uint16_t colour, const char* text);
  // One line cut to max_width pixels, keeping its start (or its end with keep_end); the width
  // drawn.
  int draw_text_clipped(const FontWindow& window, int x, int y, uint16_t colour, const char* text, int max_width,
                        bool keep_end);
  // One line into a 16-bit buffer at `buffer` (rows `pitch` pixels apart; `rows` rows and `pitch`
  // columns from `buffer` may be written); FF sets the colour; colour 0 keeps the last one set.
  void draw_to_buffer(uint16_t colour, uint16_t* buffer, const char* text, int pitch, int rows);
  // Wraps the text and draws each line centred in the window's width from x, lines
  // (line height - spacing_reduction) apart.
  void draw_centered(const FontWindow& window, int x, int y, uint16_t colour, const char* text, int spacing_reduction);
  // Wraps with two fonts into a width x height box and draws each line centred into a 16-bit
  // picture of `pitch` x `buffer_rows` pixels at (x, y); lines beginning with "_" use the second
  // font and colour.
  static void draw_centered_to_buffer(Font* font, Font* second, int x, int y, int width, int height, uint16_t colour,
                                      uint16_t second_colour, const char* text, uint16_t* buffer, int pitch,
                                      int buffer_rows);

  // State.
  int first_char() const { return first_; }
  int last_char() const { return last_; }
  int line_height() const { return line_height_; }
  const Glyph& glyph(uint8_t c) const { return glyphs_[c]; }
  const uint8_t* glyph_pixels(uint8_t c) const;
  int palette_count() const { return palette_count_; }
  // The 16-bit palette i (null when its picture is no longer loaded).
  const uint16_t* palette(int i) const;
  const uint8_t* data() const { return data_; }
  int32_t data_size() const { return size_; }

 private:
  Font() = default;
  // Pen advance of character c; `first` is true for the text's very first character.
  int advance(uint8_t c, bool first) const;
  void draw_glyph_screen(int x, int y, uint8_t c, uint16_t colour, uint16_t shadow, bool opaque) const;
  int draw_buffer_line(uint16_t colour, uint16_t* picture, int pitch, int rows, int x, const char* text);
  // Walks one line of `text` from pen position x: FF codes set text_colour, TAB and CR skip their
  // digits, and each glyph is handed to draw(pen, c, glyph) at its place. Gives the pen at the end.
  template <typename Draw>
  int walk_line(int x, const char* text, Draw draw);

  uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int first_ = 0, last_ = -1;
  int line_height_ = 0;
  Glyph glyphs_[256] = {};
  int32_t offsets_[256] = {};
  LODTextureArchive* archive_ = nullptr;
  int palette_count_ = 0;
  int palette_slots_[kMaxPalettes] = {};
  char palette_names_[kMaxPalettes][16] = {};
};

// Copies an 8-bit glyph into a 16-bit buffer (rows `pitch` pixels apart): value 1 takes entry 1 of
// the palette, other non-zero values take the colour, 0 leaves the destination.
void blit_glyph16(uint16_t* dest, const uint8_t* glyph, int width, int height, const uint16_t* palette, uint16_t colour,
                  int pitch);

// The interface fonts (null until loaded).
extern Font* font_arrus;
extern Font* font_lucida;
extern Font* font_create;
extern Font* font_smallnum;
extern Font* font_comic;
