/*
 * Draws 2D content in software into a 16-bit pixel buffer and stamps object ids into a 32-bit
 * buffer of the same size. A texture draw wraps its input in a Source8, cuts it with place against
 * the area from draw_area, and runs a small rule on each remaining pixel. Begin2D has to come
 * first, because the draws write through the pixels and pixels_pitch it makes ready. On the
 * hardware path the drawing goes to a separate layer, which ComposeLayerBlt or ComposeLayerCopy
 * then lays over the back buffer, leaving key-coloured pixels out inside the view.
 */
#include "engine/display/screen16blt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/system/Errors.h"
#include "engine/system/Viewport.h"

namespace {

constexpr const char* kSource = "screen16blt";

void check(plat::HRESULT result, int line) { CFatalException::check(result, kSource, line, 0); }

// An 8-bit source: rows of `pitch` bytes.
struct Source8 {
  // Borrowed from the texture or the caller. Null marks an empty source, which draw8, stamp8 and
  // stamp_at take as nothing to draw.
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;
  // Null for glyphs, whose rule needs no palette.
  const uint16_t* palette = nullptr;
};

// A texture's top level, or an empty source.
Source8 source_of(const LODTexture* t) {
  Source8 s;
  if (!t || !t->pixels || t->width <= 0 || t->height <= 0) return s;
  s.pixels = t->pixels;
  s.width = t->width;
  s.height = t->height;
  s.pitch = t->width;
  // May still be null here, so each palette draw tests it before its rule looks up a colour.
  s.palette = t->palette16;
  return s;
}

// Where a w x h source drawn at (x, y) lands: skipped source columns and rows, the first
// destination pixel and the counts drawn.
struct Placement {
  int src_x, src_y, dst_x, dst_y, cols, rows;
};

// The clipping rule, inside [left, right) x [top, bottom); false when nothing is left.
bool place(int64_t x, int64_t y, int64_t w, int64_t h, int64_t left, int64_t top, int64_t right, int64_t bottom,
           Placement* p) {
  // In 64 bits, so extreme int coordinates cannot overflow. With the area [0, 640), a source 20
  // wide at x = -5 skips 5 columns and draws 15 from destination 0; at x = 630 it skips none and
  // draws 10.
  const int64_t skip_x = std::max<int64_t>(0, left - x), skip_y = std::max<int64_t>(0, top - y);
  const int64_t cols = std::min(w - skip_x, right - std::max(x, left));
  const int64_t rows = std::min(h - skip_y, bottom - std::max(y, top));
  // A source wholly outside gives a count of zero or less, and so does an empty or inverted clip
  // rectangle.
  if (cols <= 0 || rows <= 0) return false;
  *p = {int(skip_x), int(skip_y), int(std::max(x, left)), int(std::max(y, top)), int(cols), int(rows)};
  return true;
}

// The colour of index v in a cycle from low to high (low <= v <= high) at `phase`: up the range
// and back down. A range of one index gives its colour.
inline uint16_t cycle_colour(const uint16_t* palette, int64_t phase, int v, int low, int high) {
  // With low 10, high 14 and phase 0 the span is 4 and the period 8. Index 10 gives m = 2 and
  // colour 12 on the way up; index 13 gives m = 5 and colour 28 - 10 - 5 = 13 on the way down.
  // Neither end of the range is shown twice in a row.
  const int span = high - low;
  if (span <= 0) return palette[low];
  const int64_t period = 2 * int64_t(span);
  int64_t m = (phase + v) % period;
  // The remainder keeps the sign of a negative phase, which would index below the range.
  if (m < 0) m += period;
  return m < span ? palette[low + m] : palette[2 * high - low - m];
}

// Clamped cycle range; false when no index can cycle.
bool cycle_range(int* low, int* high) {
  *low = std::max(*low, 0);
  *high = std::min(*high, 255);
  // Once this holds, both ends lie in 0 to 255, so they can index a 256-colour palette and
  // CycleTable.
  return *low <= *high;
}

// The colours of all indices from low to high at `phase` (one lookup per pixel afterwards).
struct CycleTable {
  // Entries outside low to high stay unset, so a rule must test the index against the range before
  // reading.
  uint16_t colour[256];
  CycleTable(const uint16_t* palette, int phase, int low, int high) {
    for (int v = low; v <= high; ++v) colour[v] = cycle_colour(palette, phase, v, low, high);
  }
};

}  // namespace

// ---- phase and clip ----

bool HiScreen16::LockDrawingSurface(plat::DirectDrawSurface* surface) {
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  // On failure pixels and pixels_pitch keep their old values; Begin2D clears them where needed.
  if (!surface || !LockSurface(surface, &d, plat::DDLOCK_WAIT)) return false;
  pixels = static_cast<uint16_t*>(d.lpSurface);
  // lPitch counts bytes and pixels_pitch counts 16-bit pixels: 1280 bytes become 640.
  pixels_pitch = static_cast<int32_t>(d.lPitch / 2);
  return true;
}

// Phases nest by counting: the outermost call alone gets the buffer, and the flags layer_locked_
// and back_locked_ tell End2D what it has to unlock.
void HiScreen16::Begin2D() {
  if (nest_2d++ > 0) return;
  bool open;
  if (use_d3d) {
    if (layer_in_system_memory) {
      open = LockDrawingSurface(layer_surface);
      layer_locked_ = open;
    } else {
      open = pixels != nullptr;  // the layer block needs no lock
    }
  } else if (back_locked_) {
    open = true;  // the 3D phase left the back buffer locked for this phase
  } else {
    open = LockDrawingSurface(back);
    back_locked_ = open;
  }
  if (!open) {
    // With the count back at 0 the draws refuse to run, and the matching End2D returns early
    // without unlocking anything.
    nest_2d = 0;
    if (!use_d3d || layer_in_system_memory) pixels = nullptr, pixels_pitch = 0;
  }
}

void HiScreen16::End2D() {
  // Reached by an End2D without an open phase, such as the one that follows a failed Begin2D.
  if (nest_2d <= 0) {
    nest_2d = 0;
    return;
  }
  if (--nest_2d > 0) return;
  if (use_d3d) {
    if (layer_locked_) {
      layer_locked_ = false;
      Unlock(layer_surface, __LINE__);
      pixels = nullptr;
      pixels_pitch = 0;
    }
    // Without a lock the layer is a plain memory block. Its pixels pointer stays set, since the
    // next Begin2D tests it and ComposeLayerCopy reads through it.
    return;
  }
  if (back_locked_) {
    back_locked_ = false;
    UnlockBackBuffer();
  }
  // The pointer is valid only while the surface is locked, so it must not outlive the phase.
  pixels = nullptr;
  pixels_pitch = 0;
}

void HiScreen16::SetClipRect(int left, int top, int right, int bottom) {
  // Stored as given, even when it reaches past the buffer; draw_area cuts it to the buffer at each
  // draw.
  clip_left = left, clip_top = top, clip_right = right, clip_bottom = bottom;
  clip_enabled = 1;
}

void HiScreen16::ResetClipRect() { SetClipRect(0, 0, kWidth, kHeight); }

namespace {

// The drawing area of the display: the clip rectangle (when enabled) inside the buffer.
struct Area {
  // Right and bottom are exclusive, as place expects.
  int64_t left, top, right, bottom;
};

Area draw_area(const HiScreen16& s, bool clipped) {
  Area a{0, 0, s.width, s.height};
  if (clipped && s.clip_enabled) {
    a.left = std::max<int64_t>(a.left, s.clip_left);
    a.top = std::max<int64_t>(a.top, s.clip_top);
    a.right = std::min<int64_t>(a.right, s.clip_right);
    a.bottom = std::min<int64_t>(a.bottom, s.clip_bottom);
  }
  return a;
}

// The common gate of the draws: an open phase and a buffer to write to.
bool drawing(const HiScreen16& s) { return s.nest_2d > 0 && s.pixels && s.pixels_pitch > 0; }

// Runs rule(dest pixel, source index) over the clipped placement of an 8-bit source.
template <class Rule>
void draw8(HiScreen16& s, int x, int y, const Source8& src, Rule rule) {
  // The rule gets the destination by reference, so a rule that assigns nothing leaves the pixel as
  // it was. That is how index 0 becomes transparent.
  if (!drawing(s) || !src.pixels) return;
  const Area a = draw_area(s, true);
  Placement p;
  if (!place(x, y, src.width, src.height, a.left, a.top, a.right, a.bottom, &p)) return;
  const uint8_t* in = src.pixels + ptrdiff_t(p.src_y) * src.pitch + p.src_x;
  uint16_t* out = s.pixels + ptrdiff_t(p.dst_y) * s.pixels_pitch + p.dst_x;
  for (int r = 0; r < p.rows; ++r, in += src.pitch, out += s.pixels_pitch)
    for (int c = 0; c < p.cols; ++c) rule(out[c], in[c]);
}

// Runs rule(id value, source index) over the clipped placement of an 8-bit source in the id buffer.
template <class Rule>
void stamp8(HiScreen16& s, int x, int y, const Source8& src, Rule rule) {
  if (!drawing(s) || !s.zbuffer || !src.pixels) return;
  const Area a = draw_area(s, true);
  Placement p;
  if (!place(x, y, src.width, src.height, a.left, a.top, a.right, a.bottom, &p)) return;
  const uint8_t* in = src.pixels + ptrdiff_t(p.src_y) * src.pitch + p.src_x;
  // Rows of the id buffer are width values apart, whatever pitch the locked surface has.
  uint32_t* out = s.zbuffer + ptrdiff_t(p.dst_y) * s.width + p.dst_x;
  for (int r = 0; r < p.rows; ++r, in += src.pitch, out += s.width)
    for (int c = 0; c < p.cols; ++c) rule(out[c], in[c]);
}

}  // namespace

// ---- pictures ----

void HiScreen16::DrawImage(int x, int y, const PCXImage* picture) {
  if (!picture || !drawing(*this) || !picture->pixels || picture->width <= 0 || picture->height <= 0) return;
  const int w = picture->width, h = picture->height;
  // A buffer smaller than the stated size would be read past its end, so such a picture is not
  // drawn.
  if (picture->buffer_pixels() < size_t(w) * size_t(h)) return;
  const Area a = draw_area(*this, true);
  Placement p;
  if (!place(x, y, w, h, a.left, a.top, a.right, a.bottom, &p)) return;
  const uint16_t* in = picture->pixels + ptrdiff_t(p.src_y) * w + p.src_x;
  uint16_t* out = pixels + ptrdiff_t(p.dst_y) * pixels_pitch + p.dst_x;
  // Pixels are copied unconverted, so the picture must already be in the screen's format.
  // Key-coloured pixels are copied too.
  for (int r = 0; r < p.rows; ++r, in += w, out += pixels_pitch) std::memcpy(out, in, size_t(p.cols) * 2);
}

void HiScreen16::DrawImagePartKeyed(int x, int y, int sx, int sy, const PCXImage* picture) {
  if (!picture || !drawing(*this) || !picture->pixels) return;
  const int w = picture->width, h = picture->height;
  if (w <= 0 || h <= 0 || sx < 0 || sy < 0 || sx >= w || sy >= h) return;
  if (picture->buffer_pixels() < size_t(w) * size_t(h)) return;
  const Area a = draw_area(*this, true);
  Placement p;
  // The part from (sx, sy) to the picture's far corner is placed as if it were a picture of its
  // own. Columns cut by clipping therefore add to sx: with sx = 10 and x = -3 on an area starting
  // at 0, reading starts at column 13.
  if (!place(x, y, w - sx, h - sy, a.left, a.top, a.right, a.bottom, &p)) return;
  const uint16_t key = key_colour();
  const uint16_t* in = picture->pixels + ptrdiff_t(sy + p.src_y) * w + sx + p.src_x;
  uint16_t* out = pixels + ptrdiff_t(p.dst_y) * pixels_pitch + p.dst_x;
  for (int r = 0; r < p.rows; ++r, in += w, out += pixels_pitch)
    for (int c = 0; c < p.cols; ++c)
      if (in[c] != key) out[c] = in[c];
}

// ---- palette textures ----

void HiScreen16::DrawTexture(int x, int y, const LODTexture* texture) {
  const Source8 s = source_of(texture);
  if (!s.palette) return;
  draw8(*this, x, y, s, [pal = s.palette](uint16_t& d, uint8_t i) { d = pal[i]; });
}

void HiScreen16::DrawTextureTransparent(int x, int y, const LODTexture* texture) {
  const Source8 s = source_of(texture);
  if (!s.palette) return;
  draw8(*this, x, y, s, [pal = s.palette](uint16_t& d, uint8_t i) {
    if (i) d = pal[i];
  });
}

void HiScreen16::DrawTextureHalfBright(int x, int y, const LODTexture* texture) {
  const Source8 s = source_of(texture);
  if (!s.palette) return;
  // The shift drops each channel's low bit into the top of the channel below, and the mask clears
  // those strays. In 5-6-5, white 0xFFFF becomes 0x7FFF and then 0x7BEF: red 15, green 31, blue
  // 15.
  const uint16_t keep = green_bits == 5 ? 0x3DEF : 0x7BEF;
  draw8(*this, x, y, s, [pal = s.palette, keep](uint16_t& d, uint8_t i) {
    if (i) d = static_cast<uint16_t>((pal[i] >> 1) & keep);
  });
}

void HiScreen16::DrawTextureRed(int x, int y, const LODTexture* texture) {
  const Source8 s = source_of(texture);
  if (!s.palette) return;
  const uint16_t mask = static_cast<uint16_t>(red_mask);
  draw8(*this, x, y, s, [pal = s.palette, mask](uint16_t& d, uint8_t i) {
    // Keeps the red part of the palette colour and drops the rest, so a colour without red comes
    // out black, not transparent.
    if (i) d = pal[i] & mask;
  });
}

void HiScreen16::DrawTextureGreen(int x, int y, const LODTexture* texture) {
  const Source8 s = source_of(texture);
  if (!s.palette) return;
  const uint16_t mask = static_cast<uint16_t>(green_mask);
  draw8(*this, x, y, s, [pal = s.palette, mask](uint16_t& d, uint8_t i) {
    if (i) d = pal[i] & mask;
  });
}

void HiScreen16::DrawTextureTop(int x, int y, const LODTexture* texture, int n) {
  Source8 s = source_of(texture);
  if (!s.palette) return;
  // Cuts n rows off the bottom: a height of 20 with n = 5 draws the top 15. An n of at least the
  // height draws nothing, and a negative n cuts nothing.
  if (n > 0) s.height -= std::min(n, s.height);
  if (s.height <= 0) return;
  draw8(*this, x, y, s, [pal = s.palette](uint16_t& d, uint8_t i) { d = pal[i]; });
}

void HiScreen16::DrawTextureCycle(int x, int y, const LODTexture* texture, const LODTexture* palette_texture,
                                  int phase, int low, int high) {
  const Source8 s = source_of(texture);
  if (!s.palette || !palette_texture || !palette_texture->palette16) return;
  if (!cycle_range(&low, &high)) return;
  const CycleTable table(s.palette, phase, low, high);
  draw8(*this, x, y, s, [&table, low, high](uint16_t& d, uint8_t i) {
    // Indices outside the range leave the destination alone, and the test also keeps the table's
    // unset entries from being read.
    if (i >= low && i <= high) d = table.colour[i];
  });
}

void HiScreen16::DrawTextureMaskedCycle(int x, int y, const LODTexture* mask, const LODTexture* texture, int phase,
                                        int low, int high) {
  // The mask gives the shape, size and position; the texture is repeated beneath it and supplies
  // the cycling indices.
  const Source8 m = source_of(mask);
  const Source8 t = source_of(texture);
  if (!m.pixels || !t.pixels || !t.palette || !drawing(*this)) return;
  if (!cycle_range(&low, &high)) return;
  const Area a = draw_area(*this, true);
  Placement p;
  if (!place(x, y, m.width, m.height, a.left, a.top, a.right, a.bottom, &p)) return;
  const CycleTable table(t.palette, phase, low, high);
  // The tiled texture is addressed by its masks; a mask that does not fit the size wraps by it.
  const int wmask = texture->width_mask, hmask = texture->height_mask;
  // With mask 63 and size 64, column 70 wraps to 6. With mask 127 and size 100, column 120 passes
  // the mask and the remainder makes it 20. A negative mask value leaves the wrapping to the
  // remainder alone.
  auto wrap = [](int v, int mask_value, int size) {
    const int masked = mask_value >= 0 ? (v & mask_value) : v;
    return masked < size ? masked : masked % size;
  };
  for (int r = 0; r < p.rows; ++r) {
    // Tile coordinates count from the mask's own corner, clipped rows included, so the pattern
    // does not shift when the mask is cut at an edge.
    const int sy = p.src_y + r;
    const uint8_t* in = m.pixels + ptrdiff_t(sy) * m.pitch + p.src_x;
    const uint8_t* tile_row = t.pixels + ptrdiff_t(wrap(sy, hmask, t.height)) * t.pitch;
    uint16_t* out = pixels + ptrdiff_t(p.dst_y + r) * pixels_pitch + p.dst_x;
    for (int c = 0; c < p.cols; ++c) {
      if (!in[c]) continue;
      const int v = tile_row[wrap(p.src_x + c, wmask, t.width)];
      if (v >= low && v <= high) out[c] = table.colour[v];
    }
  }
}

void HiScreen16::DrawBitmap8(int x, int y, const uint8_t* src, int w, int h, const uint16_t* palette, bool opaque) {
  if (!src || !palette || w <= 0 || h <= 0) return;
  const Source8 s{src, w, h, w, palette};
  if (opaque) {
    // Index 0 is written as the key colour instead of being skipped. On the hardware path this
    // makes those pixels show the 3D picture inside the view.
    const uint16_t key = key_colour();
    draw8(*this, x, y, s, [palette, key](uint16_t& d, uint8_t i) { d = i ? palette[i] : key; });
  } else {
    draw8(*this, x, y, s, [palette](uint16_t& d, uint8_t i) {
      if (i) d = palette[i];
    });
  }
}

void HiScreen16::DrawGlyph(int x, int y, const uint8_t* glyph, int w, int h, const uint16_t* /*palette*/,
                           uint16_t colour, uint16_t shadow) {
  if (!glyph || w <= 0 || h <= 0) return;
  const Source8 s{glyph, w, h, w, nullptr};
  // Glyph value 0 leaves the pixel, 1 draws the shadow and any other value the text colour.
  draw8(*this, x, y, s, [colour, shadow](uint16_t& d, uint8_t v) {
    if (v == 1)
      d = shadow;
    else if (v)
      d = colour;
  });
}

void HiScreen16::FillRect(int x, int y, int w, int h, uint16_t colour) {
  if (!drawing(*this)) return;
  // The clip rectangle is ignored here; the buffer's edges alone cut the fill.
  const Area a = draw_area(*this, false);
  Placement p;
  if (!place(x, y, w, h, a.left, a.top, a.right, a.bottom, &p)) return;
  uint16_t* out = pixels + ptrdiff_t(p.dst_y) * pixels_pitch + p.dst_x;
  for (int r = 0; r < p.rows; ++r, out += pixels_pitch) std::fill(out, out + p.cols, colour);
}

// ---- object ids ----

void HiScreen16::FillIdRect(int x, int y, const LODTexture* texture, uint32_t id) {
  Source8 s = source_of(texture);
  // The rule ignores the pixel value, so the texture serves for its size and the whole rectangle
  // takes the id.
  stamp8(*this, x, y, s, [id](uint32_t& d, uint8_t) { d = id; });
}

void HiScreen16::StampIdMask(int x, int y, const LODTexture* texture, uint32_t id) {
  Source8 s = source_of(texture);
  // Under zero pixels the earlier id stays, so what was stamped there before can still be found.
  stamp8(*this, x, y, s, [id](uint32_t& d, uint8_t i) {
    if (i) d = id;
  });
}

namespace {

// A position of the display's id buffer as (x, y); false when it is not inside the buffer.
bool id_position(const uint32_t* position, int* x, int* y) {
  if (!position || !screen.zbuffer || screen.width <= 0) return false;
  const uint32_t* base = screen.zbuffer;
  const ptrdiff_t total = ptrdiff_t(screen.width) * screen.height;
  if (position < base || position >= base + total) return false;
  // In a buffer 640 wide, offset 1290 is x = 10, y = 2.
  const ptrdiff_t offset = position - base;
  *x = int(offset % screen.width);
  *y = int(offset / screen.width);
  return true;
}

// Works on the global screen's id buffer and, unlike stamp8, asks for neither an open 2D phase nor
// the clip rectangle.
template <class Rule>
void stamp_at(uint32_t* position, const Source8& src, Rule rule) {
  int x, y;
  if (!src.pixels || !id_position(position, &x, &y)) return;
  Placement p;
  if (!place(x, y, src.width, src.height, 0, 0, screen.width, screen.height, &p)) return;
  // A position inside the buffer has no negative coordinate, so place skips no source rows or
  // columns and both pointers can start unshifted.
  const uint8_t* in = src.pixels;
  uint32_t* out = position;
  for (int r = 0; r < p.rows; ++r, in += src.pitch, out += screen.width)
    for (int c = 0; c < p.cols; ++c) rule(out[c], in[c]);
}

}  // namespace

void stamp_texture_mask(uint32_t* position, const LODTexture* texture, uint32_t id) {
  stamp_at(position, source_of(texture), [id](uint32_t& d, uint8_t i) {
    if (i) d = id;
  });
}

void stamp_icon_mask(uint32_t* position, int slot, uint32_t id) {
  if (slot < 0 || slot >= icons_archive.count()) return;
  const LODTexture& t = icons_archive.texture(slot);
  // A slot number within the count can still be one that holds no texture.
  if (!t.in_use()) return;
  stamp_texture_mask(position, &t, id);
}

void stamp_texture_box(uint32_t* position, const LODTexture* texture, uint32_t id) {
  stamp_at(position, source_of(texture), [id](uint32_t& d, uint8_t) { d = id; });
}

void copy_rect16(uint16_t* dest, int dest_pitch, int dest_height, plat::POINT point, const uint16_t* src,
                 int src_pitch, int src_height, plat::RECT rect) {
  if (!dest || !src || dest_pitch <= 0 || src_pitch <= 0 || dest_height <= 0 || src_height <= 0) return;
  // The rectangle inside the source, moving the point with a cut left or top edge.
  int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  int64_t px = point.x, py = point.y;
  // Moving the point by the same amount keeps the remaining pixels where they would have landed:
  // left = -4 with point x = 10 becomes left = 0 with x = 14.
  if (left < 0) px -= left, left = 0;
  if (top < 0) py -= top, top = 0;
  right = std::min<int64_t>(right, src_pitch);
  bottom = std::min<int64_t>(bottom, src_height);
  Placement p;
  // An empty or inverted rectangle has a width or height of zero or less here, which place
  // rejects.
  if (!place(px, py, right - left, bottom - top, 0, 0, dest_pitch, dest_height, &p)) return;
  const uint16_t* in = src + ptrdiff_t(top + p.src_y) * src_pitch + left + p.src_x;
  uint16_t* out = dest + ptrdiff_t(p.dst_y) * dest_pitch + p.dst_x;
  // memmove allows the source and destination of a row to overlap, as they can when both lie in
  // one buffer.
  for (int r = 0; r < p.rows; ++r, in += src_pitch, out += dest_pitch) std::memmove(out, in, size_t(p.cols) * 2);
}

// ---- view blend ----

void HiScreen16::BlendViewColour(uint32_t rgb, float amount) {
  // 0 leaves the view as it is and 1 replaces it with the colour.
  amount = std::clamp(amount, 0.0f, 1.0f);
  const int64_t left = std::max<int64_t>(viewport.x1, 0), top = std::max<int64_t>(viewport.y1, 0);
  // The viewport's right and bottom are inclusive, hence the + 1 for an exclusive edge.
  const int64_t right = std::min<int64_t>(int64_t(viewport.x2) + 1, width);
  const int64_t bottom = std::min<int64_t>(int64_t(viewport.y2) + 1, height);
  if (right <= left || bottom <= top) return;
  if (use_d3d) {
    // The amount becomes an alpha from 0 to 255: 0.5 gives 128.
    DrawBlendQuad(int(left), int(top), int(right), int(bottom), rgb & 0xFFFFFF, int(std::lrintf(amount * 255.0f)));
    return;
  }
  if (!pixels || pixels_pitch <= 0) return;
  const ScreenPixelFormat& fmt = screen_pixel_format();
  if (fmt.red_bits < 5 || fmt.green_bits < 5 || fmt.blue_bits < 5) return;
  // Each channel works on its top five bits; bits below them (green's sixth) become 0.
  const int pos[3] = {fmt.red_shift + fmt.red_bits - 5, fmt.green_shift + fmt.green_bits - 5,
                      fmt.blue_shift + fmt.blue_bits - 5};
  // f is the share of the old picture in 16.16. With amount 0.25 it is 49152: an old channel of 20
  // keeps 15, a colour channel of 31 adds 7, and the result is 22.
  const int32_t f = int32_t(std::lrintf((1.0f - amount) * 65536.0f));
  const uint32_t uf = uint32_t(f);  // 0 to 65536: c x f fits 32 bits
  const uint32_t c = rgb_to_pixel16((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  uint32_t add = 0;
  // The colour's share is the same for every pixel, so it is worked out once before the loops.
  for (int k = 0; k < 3; ++k) add |= uint32_t((int64_t((c >> pos[k]) & 31) * (65536 - f)) >> 16) << pos[k];
  for (int64_t y = top; y < bottom; ++y) {
    uint16_t* row = pixels + y * pixels_pitch;
    for (int64_t x = left; x < right; ++x) {
      const uint32_t p = row[x];
      // Per channel t[c] + the scaled colour stays within five bits, so the sum never carries.
      // t[c] = (c x f) >> 16 for each five-bit channel c.
      row[x] = uint16_t(((((p >> pos[0]) & 31) * uf >> 16) << pos[0]) + ((((p >> pos[1]) & 31) * uf >> 16) << pos[1]) +
                        ((((p >> pos[2]) & 31) * uf >> 16) << pos[2]) + add);
    }
  }
}

// ---- layer composition (hardware path) ----

void HiScreen16::ComposeLayerBlt() {
  if (!back || !layer_surface) return;
  using plat::LONG;
  // The lower bound x1 or y1 for the far edges keeps the view from turning inside out when the
  // viewport is empty or off the screen.
  const LONG x1 = std::clamp<LONG>(viewport.x1, 0, kWidth), y1 = std::clamp<LONG>(viewport.y1, 0, kHeight);
  const LONG x2 = std::clamp<LONG>(viewport.x2 + 1, x1, kWidth), y2 = std::clamp<LONG>(viewport.y2 + 1, y1, kHeight);
  // Above, below, left and right of the view, without overlap. A viewport of 8, 8 to 467, 351
  // gives bands of 640 x 8, 640 x 128, 8 x 344 and 172 x 344.
  const plat::RECT bands[4] = {
      {0, 0, kWidth, y1}, {0, y2, kWidth, kHeight}, {0, y1, x1, y2}, {x2, y1, kWidth, y2}};
  for (const plat::RECT& r : bands) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    check(back->BltFast(plat::DWORD(r.left), plat::DWORD(r.top), layer_surface, &r, plat::DDBLTFAST_WAIT), __LINE__);
  }
  const plat::RECT view{x1, y1, x2, y2};
  // The opaque bands leave the view out, so here the layer surface's own colour key decides which
  // pixels cover the 3D picture.
  if (x2 > x1 && y2 > y1)
    check(back->BltFast(plat::DWORD(x1), plat::DWORD(y1), layer_surface, &view,
                        plat::DDBLTFAST_SRCCOLORKEY | plat::DDBLTFAST_WAIT),
          __LINE__);
}

void HiScreen16::ComposeLayerCopy() {
  if (!back || !layer_block || !pixels) return;
  uint16_t* out = nullptr;
  int out_pitch = 0;
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  // If the back buffer cannot be locked, it is left as it is without the layer.
  if (!LockSurface(back, &d, plat::DDLOCK_WAIT)) return;
  out = static_cast<uint16_t*>(d.lpSurface);
  out_pitch = int(d.lPitch / 2);
  const uint16_t* in = pixels;
  const int x1 = std::clamp(viewport.x1, 0, kWidth), y1 = std::clamp(viewport.y1, 0, kHeight);
  const int x2 = std::clamp(viewport.x2 + 1, x1, kWidth), y2 = std::clamp(viewport.y2 + 1, y1, kHeight);
  // Copies [a, b) of a row, leaving out what lies in the view (the view pass below decides there).
  auto copy = [&](int row, int a, int b) {
    auto move = [&](int from, int to) {
      if (to > from)
        std::memcpy(out + ptrdiff_t(row) * out_pitch + from, in + ptrdiff_t(row) * pixels_pitch + from,
                    size_t(to - from) * 2);
    };
    // Rows outside the view go over whole. In the others only the pieces left and right of it are
    // copied, and move drops a piece that comes out empty. For a view from 8 to 468, the range 468
    // to 640 gives an empty left piece and a right piece of 172 pixels.
    if (row < y1 || row >= y2) return move(a, b);
    move(a, std::min(b, x1));
    move(std::max(a, x2), b);
  };
  // The fixed interface frame around the standard view.
  for (int row = 0; row < 8; ++row) copy(row, 0, kWidth);
  for (int row = 8; row < 352; ++row) copy(row, 0, 8), copy(row, 468, kWidth);
  for (int row = 352; row < kHeight; ++row) copy(row, 0, kWidth);
  // The view: interface pixels over the 3D picture, key-coloured ones leave it visible.
  const uint16_t key = key_colour();
  for (int row = y1; row < y2; ++row) {
    const uint16_t* s = in + ptrdiff_t(row) * pixels_pitch;
    uint16_t* t = out + ptrdiff_t(row) * out_pitch;
    int x = x1;
    // Pixels are taken in pairs, so a pair that is all key colour is passed over with one test.
    for (; x + 1 < x2; x += 2) {
      const uint16_t a = s[x], b = s[x + 1];
      if (a == key && b == key) continue;
      if (a != key) t[x] = a;
      if (b != key) t[x + 1] = b;
    }
    // The last column of a view with an odd width has no partner in the loop above.
    if (x < x2 && s[x] != key) t[x] = s[x];
  }
  Unlock(back, __LINE__);
}
