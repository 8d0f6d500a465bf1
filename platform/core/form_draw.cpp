// Drawing a form's client area in software: the face, raised and sunken edges, push buttons,
// the log box with its scroll bar, and text in the form font (coverage blended over what lies
// below). Colours are those of the classic desktop scheme.
#include <algorithm>
#include <cstdio>

#include "form_font.h"
#include "form_internal.h"

namespace plat {

namespace {

// Colours are 0xRRGGBB; blend and write_picture_ppm take them apart by shifts, so the byte order
// must stay the same in all three places.
constexpr uint32_t kFace = 0xD4D0C8;       // button face, the form's background
constexpr uint32_t kHighlight = 0xFFFFFF;  // the lit edge
constexpr uint32_t kShadow = 0x808080;     // the shaded edge, greyed text
constexpr uint32_t kDark = 0x404040;       // the outer shaded edge
constexpr uint32_t kWindow = 0xFFFFFF;     // a text box's background
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kFrame = 0x000000;      // the focused button's frame, the focus dots

// Coordinates are those of the picture, and everything drawn is cut to the current clip. The
// pixels must already have their final size, as the clip starts out as the whole picture when the
// painter is made.
class Painter {
 public:
  explicit Painter(FormPicture& p) : p_(p) {}

  void pixel(int x, int y, uint32_t c) {
    if (x < clip_.left || y < clip_.top || x >= clip_.left + clip_.width || y >= clip_.top + clip_.height) return;
    p_.pixels[static_cast<size_t>(y) * static_cast<size_t>(p_.width) + static_cast<size_t>(x)] = c;
  }
  // The rectangle is cut to the clip before the loops, so an empty or negative size, as inset can
  // give for a tiny control, draws nothing.
  void fill(FormRect r, uint32_t c) {
    const int x0 = std::max(r.left, clip_.left), x1 = std::min(r.left + r.width, clip_.left + clip_.width);
    const int y0 = std::max(r.top, clip_.top), y1 = std::min(r.top + r.height, clip_.top + clip_.height);
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = &p_.pixels[static_cast<size_t>(y) * static_cast<size_t>(p_.width)];
      for (int x = x0; x < x1; ++x) row[x] = c;
    }
  }
  void hline(int x, int y, int w, uint32_t c) {
    for (int i = 0; i < w; ++i) pixel(x + i, y, c);
  }
  void vline(int x, int y, int h, uint32_t c) {
    for (int i = 0; i < h; ++i) pixel(x, y + i, c);
  }
  // A one-pixel frame: top and left in `lit`, bottom and right in `shaded`.
  void frame(FormRect r, uint32_t lit, uint32_t shaded) {
    if (r.width <= 0 || r.height <= 0) return;
    // The lit sides stop one pixel short, which leaves the top right and bottom left corners to
    // the shaded sides. A 1 by 1 frame is a single shaded pixel.
    hline(r.left, r.top, r.width - 1, lit);
    vline(r.left, r.top, r.height - 1, lit);
    hline(r.left, r.top + r.height - 1, r.width, shaded);
    vline(r.left + r.width - 1, r.top, r.height, shaded);
  }
  static FormRect inset(FormRect r, int by) { return {r.left + by, r.top + by, r.width - 2 * by, r.height - 2 * by}; }
  // The raised edge of a button or a scroll bar's part, filled with the face.
  void raised(FormRect r) {
    fill(r, kFace);
    frame(r, kHighlight, kDark);
    // The inner ring's lit half has the face colour and so does not show; what remains is a
    // second, softer shade along the bottom and right.
    frame(inset(r, 1), kFace, kShadow);
  }
  // The sunken edge of a text box.
  void sunken(FormRect r) {
    // Draws just the two rings; the inside is the caller's to fill.
    frame(r, kShadow, kHighlight);
    frame(inset(r, 1), kDark, kFace);
  }
  // Every other pixel of a frame: the focus rectangle.
  void dotted(FormRect r) {
    for (int x = r.left; x < r.left + r.width; ++x) {
      if (((x - r.left) & 1) == 0) {
        pixel(x, r.top, kFrame);
        pixel(x, r.top + r.height - 1, kFrame);
      }
    }
    for (int y = r.top; y < r.top + r.height; ++y) {
      if (((y - r.top) & 1) == 0) {
        pixel(r.left, y, kFrame);
        pixel(r.left + r.width - 1, y, kFrame);
      }
    }
  }
  // y is the top of the line, not the baseline, because glyph tops are measured from there. Glyphs
  // are blended, so the background has to be drawn first.
  void text(int x, int y, std::string_view s, uint32_t colour) {
    for (char ch : s) {
      // The cast keeps codes above 127 from becoming negative indices where char is signed.
      const form_font::Glyph& g = form_font::glyphs[static_cast<unsigned char>(ch)];
      const uint8_t* cov = form_font::coverage + g.offset;
      for (int row = 0; row < g.height; ++row)
        for (int col = 0; col < g.width; ++col) {
          const unsigned a = cov[row * g.width + col];
          if (a) blend(x + g.left + col, y + g.top + row, colour, a);
        }
      x += g.advance;
    }
  }
  // A small triangle pointing up or down, centred in `r`.
  void arrow(FormRect r, bool up, uint32_t c) {
    // Rows are 1, 3, 5 and 7 pixels wide, so an even width has no exact middle column and the left
    // one of the two is taken. In a 16 by 16 part the tip is in column 7 and the rows are 6 to 9.
    const int cx = r.left + r.width / 2 - (r.width % 2 == 0 ? 1 : 0), cy = r.top + r.height / 2 - 2;
    for (int i = 0; i < 4; ++i) {
      const int y = up ? cy + i : cy + 3 - i;
      hline(cx - i, y, 2 * i + 1, c);
    }
  }
  // Replaces the clip instead of narrowing it, so clips do not nest. The rectangle must lie inside
  // the picture, since drawing tests against nothing else.
  void set_clip(FormRect r) { clip_ = r; }
  void clip_all() { clip_ = {0, 0, p_.width, p_.height}; }

 private:
  void blend(int x, int y, uint32_t c, unsigned a) {
    if (x < clip_.left || y < clip_.top || x >= clip_.left + clip_.width || y >= clip_.top + clip_.height) return;
    uint32_t& d = p_.pixels[static_cast<size_t>(y) * static_cast<size_t>(p_.width) + static_cast<size_t>(x)];
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const unsigned fg = (c >> shift) & 0xFF, bg = (d >> shift) & 0xFF;
      // Adding 127 rounds to nearest: black at coverage 128 over white gives (255 * 127 + 127) /
      // 255 = 127. Coverage 255 yields exactly the text colour.
      out |= ((fg * a + bg * (255 - a) + 127) / 255) << shift;
    }
    d = out;
  }

  // Must stay declared before clip_, whose initialiser reads it.
  FormPicture& p_;
  FormRect clip_{0, 0, p_.width, p_.height};
};

void draw_button(Painter& p, const Button& b) {
  FormRect r = b.bounds();
  FormRect face = r;
  if (b.focused()) {
    // The focused button is the default one: a dark frame around its edge.
    p.frame(r, kFrame, kFrame);
    face = Painter::inset(r, 1);
  }
  int shift = 0;
  if (b.pressed()) {
    p.fill(face, kFace);
    p.frame(face, kShadow, kShadow);
    shift = 1;
  } else {
    p.raised(face);
  }
  const int tw = form_text_width(b.caption());
  // Centred in the full bounds, not in the face, so the caption does not move when the button
  // gains focus. A caption wider than the button starts left of it and loses both ends to the
  // clip.
  const int tx = r.left + (r.width - tw) / 2 + shift;
  const int ty = r.top + (r.height - form_line_height()) / 2 + shift;
  // Keeps the caption off the two-pixel edge.
  p.set_clip(Painter::inset(face, 2));
  if (b.enabled()) {
    p.text(tx, ty, b.caption(), kText);
  } else {
    // The light copy goes first, one pixel down and right, so that the grey one covers it where
    // they overlap and the text looks engraved.
    p.text(tx + 1, ty + 1, b.caption(), kHighlight);
    p.text(tx, ty, b.caption(), kShadow);
  }
  p.clip_all();
  // Three pixels in is just inside the edge: one for the focus frame and two for the raised rings.
  // The clip is reset before this.
  if (b.focused()) p.dotted(Painter::inset(r, 3));
}

// The classic track: face and highlight in a checkerboard.
void draw_track(Painter& p, FormRect r) {
  // The parity comes from picture coordinates, not from the track's corner, so the pattern does
  // not shift with the track's position.
  for (int y = r.top; y < r.top + r.height; ++y)
    for (int x = r.left; x < r.left + r.width; ++x) p.pixel(x, y, ((x + y) & 1) ? kFace : kHighlight);
}

void draw_log_box(Painter& p, const LogBox& box) {
  const FormRect r = box.bounds();
  p.fill(Painter::inset(r, 2), kWindow);
  p.sunken(r);
  const FormRect area = box.text_area();
  p.set_clip(area);
  const int lh = form_line_height();
  const auto& rows = box.rows();
  // A row is drawn as long as its top is inside the area; the clip cuts off what hangs below the
  // last one.
  for (int i = box.top_row(), y = area.top; i < static_cast<int>(rows.size()) && y < area.top + area.height; ++i, y += lh)
    p.text(area.left, y, rows[static_cast<size_t>(i)], kText);
  p.clip_all();
  const form_detail::ScrollBarParts s = form_detail::scroll_bar_of(box);
  draw_track(p, s.track);
  p.raised(s.up);
  p.raised(s.down);
  if (s.active) {
    p.arrow(s.up, true, kText);
    p.arrow(s.down, false, kText);
    p.raised(s.thumb);
  } else {
    // With nothing to scroll the arrows are engraved like a disabled caption, the light copy first
    // and one pixel down and right.
    for (auto [part, up] : {std::pair{s.up, true}, std::pair{s.down, false}}) {
      FormRect lit = part;
      lit.left += 1;
      lit.top += 1;
      p.arrow(lit, up, kHighlight);
      p.arrow(part, up, kShadow);
    }
  }
}

}  // namespace

namespace form_detail {

int glyph_advance(unsigned char code) { return form_font::glyphs[code].advance; }

ScrollBarParts scroll_bar_of(const LogBox& box) {
  const FormRect r = box.bounds();
  ScrollBarParts s;
  const int w = LogBox::kScrollBarWidth;
  s.bar = {r.left + r.width - 2 - w, r.top + 2, w, std::max(0, r.height - 4)};
  // In a bar too short for two square buttons they share the height: width 16 and height 20 give
  // two of 10 and an empty track.
  const int arrow = std::min(w, s.bar.height / 2);
  s.up = {s.bar.left, s.bar.top, w, arrow};
  s.down = {s.bar.left, s.bar.top + s.bar.height - arrow, w, arrow};
  s.track = {s.bar.left, s.up.top + arrow, w, std::max(0, s.bar.height - 2 * arrow)};
  const int rows = static_cast<int>(box.rows().size()), visible = box.visible_rows();
  s.active = rows > visible;
  if (s.active && s.track.height > 0) {
    const int max_top = rows - visible;
    // The thumb's share of the track is that of the visible rows, but at least 8 pixels. The lower
    // limit is itself capped by the track, as std::clamp needs its low bound not to exceed the
    // high one.
    const int h = std::clamp(s.track.height * visible / rows, std::min(8, s.track.height), s.track.height);
    const int room = s.track.height - h;
    // Being active makes max_top at least 1, so the division is defined; half of it is added to
    // round. Track 100, 30 rows and 10 visible give h 33 and room 67: top row 10 puts the thumb at
    // 34, and top row 20 at 67, flush with the track's end.
    s.thumb = {s.track.left, s.track.top + (room * box.top_row() + max_top / 2) / max_top, w, h};
  }
  return s;
}

}  // namespace form_detail

// Sums the same advances by which Painter::text moves its pen, so measured and drawn widths agree.
int form_text_width(std::string_view cp1251_text) {
  int w = 0;
  for (char c : cp1251_text) w += form_font::glyphs[static_cast<unsigned char>(c)].advance;
  return w;
}

int form_line_height() { return form_font::line_height; }

void Form::paint() {
  picture_.width = width_;
  picture_.height = height_;
  picture_.pixels.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), kFace);
  // Made only after the size and pixels are set, because its clip copies the width and height.
  Painter p(picture_);  // the face is already there
  for (const auto& box : log_boxes_) draw_log_box(p, *box);
  // Buttons come after the log boxes and so lie on top where they overlap.
  for (const auto& b : buttons_) draw_button(p, *b);
  dirty_ = false;
}

bool write_picture_ppm(const std::string& path, const FormPicture& picture) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fprintf(f, "P6\n%d %d\n255\n", picture.width, picture.height) > 0;
  std::vector<uint8_t> rgb(picture.pixels.size() * 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(picture.pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(picture.pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(picture.pixels[i]);
  }
  ok = ok && std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  // fclose stands first so that the file is closed even after a failed write; its result counts
  // too, as buffered bytes may reach the disk only then.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace plat
