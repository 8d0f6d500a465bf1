// The 2D family on small buffers: the clipping rule, the pixel rules of every draw, colour
// cycles, glyphs, fills, the object-id writes, copy_rect16, the view blend and the phase rule.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PcxWriter.h"
#include "engine/display/display_fixture.h"
#include "engine/display/screen16blt.h"

namespace {

using display_test::DisplayTest;

constexpr int W = 16, H = 12, P = 18;  // the small screen: 16 x 12 pixels, rows 18 apart
constexpr uint16_t kUntouched = 0xDEAD;
constexpr uint32_t kEmpty = 0xFFFF0000u;

// A texture over test-owned pixels and palette.
struct TestTexture {
  LODTexture t;
  std::vector<uint8_t> px;
  std::vector<uint16_t> pal;
  TestTexture(int w, int h, std::vector<uint8_t> pixels, std::vector<uint16_t> palette = {})
      : px(std::move(pixels)), pal(std::move(palette)) {
    std::snprintf(t.name, sizeof t.name, "test");
    t.width = int16_t(w);
    t.height = int16_t(h);
    t.width_mask = int16_t(w - 1);
    t.height_mask = int16_t(h - 1);
    t.pixel_count = w * h;
    t.flags = TEXTURE_NOT_OWNED;
    t.pixels = px.data();
    t.palette16 = pal.empty() ? nullptr : pal.data();
  }
  ~TestTexture() { t.pixels = nullptr, t.palette16 = nullptr; }
  const LODTexture* get() const { return &t; }
};

// Palette with colour 0x1000 + index (index 0 gives 0x1000).
std::vector<uint16_t> index_palette() {
  std::vector<uint16_t> p(256);
  for (int i = 0; i < 256; ++i) p[i] = uint16_t(0x1000 + i);
  return p;
}

class BltTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    s = &make_display(0);
    buffer.assign(P * H, kUntouched);
    ids.assign(W * H, kEmpty);
    s->width = W, s->height = H;
    s->pixels = buffer.data();
    s->pixels_pitch = P;
    s->zbuffer = ids.data();
    s->nest_2d = 1;  // inside a 2D phase
    s->SetClipRect(0, 0, W, H);
  }
  void TearDown() override {
    s->zbuffer = nullptr;  // not the memory manager's
    s->pixels = nullptr;
    s->nest_2d = 0;
    DisplayTest::TearDown();
  }
  uint16_t at(int x, int y) const { return buffer[size_t(y) * P + x]; }
  void reset() {
    std::fill(buffer.begin(), buffer.end(), kUntouched);
    std::fill(ids.begin(), ids.end(), kEmpty);
  }
  // Counts pixels of the 16 x 12 screen that are not untouched, and checks the row pads.
  int touched() const {
    int n = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) n += at(x, y) != kUntouched;
      EXPECT_EQ(at(W, y), kUntouched);
      EXPECT_EQ(at(W + 1, y), kUntouched);
    }
    return n;
  }

  HiScreen16* s = nullptr;
  std::vector<uint16_t> buffer;
  std::vector<uint32_t> ids;
};

TEST_F(BltTest, ClippingRule) {
  // A 6 x 4 texture whose every pixel has its own index (1 + column + 6 x row).
  std::vector<uint8_t> px(24);
  for (int i = 0; i < 24; ++i) px[i] = uint8_t(1 + i);
  TestTexture tex(6, 4, px, index_palette());
  struct Case {
    int x, y;
    int left, top, right, bottom;
    bool enabled;
  };
  const Case cases[] = {
      {2, 3, 0, 0, W, H, true},       // inside
      {-4, 0, 0, 0, W, H, true},      // columns from 4 on at x = 0
      {13, 10, 0, 0, W, H, true},     // cut at the right and bottom edges
      {20, 0, 0, 0, W, H, true},      // entirely right: nothing
      {0, -4, 0, 0, W, H, true},      // entirely above: nothing
      {1, 1, 3, 2, 6, 4, true},       // a small clip rectangle
      {1, 1, 3, 2, 3, 4, true},       // an empty one
      {-2, -1, -50, -50, 100, 100, true},  // a rectangle beyond the buffer stays inside it
      {12, 9, 3, 2, 6, 4, false},     // disabled: the buffer's edges only
  };
  for (const Case& c : cases) {
    reset();
    s->SetClipRect(c.left, c.top, c.right, c.bottom);
    s->clip_enabled = c.enabled;
    s->DrawTexture(c.x, c.y, tex.get());
    int want_count = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool in_clip = !c.enabled || (x >= c.left && x < c.right && y >= c.top && y < c.bottom);
        const int sx = x - c.x, sy = y - c.y;
        const bool in_source = sx >= 0 && sx < 6 && sy >= 0 && sy < 4;
        const uint16_t want = in_clip && in_source ? uint16_t(0x1000 + 1 + sx + 6 * sy) : kUntouched;
        want_count += want != kUntouched;
        ASSERT_EQ(at(x, y), want) << "case " << c.x << "," << c.y << " at " << x << "," << y;
      }
    EXPECT_EQ(touched(), want_count);
  }
}

TEST_F(BltTest, PixelRules) {
  // Indices 0, 1, 2, 3 in one row; palette 0 -> 0x1111, 1 -> 0xFFFF, 2 -> 0x1234, 3 -> 0x8410.
  std::vector<uint16_t> pal(256, 0);
  pal[0] = 0x1111, pal[1] = 0xFFFF, pal[2] = 0x1234, pal[3] = 0x8410;
  TestTexture tex(4, 1, {0, 1, 2, 3}, pal);
  struct Case {
    const char* name;
    int draw;  // 0 copy, 1 transparent, 2 half bright, 3 red, 4 green
    bool use_555;
    uint16_t want[4];
  };
  const Case cases[] = {
      {"copy", 0, false, {0x1111, 0xFFFF, 0x1234, 0x8410}},
      {"transparent", 1, false, {kUntouched, 0xFFFF, 0x1234, 0x8410}},
      {"half 565", 2, false, {kUntouched, 0x7BEF, (0x1234 >> 1) & 0x7BEF, 0x4208}},
      {"half 555", 2, true, {kUntouched, 0x3DEF, (0x1234 >> 1) & 0x3DEF, 0x4208 & 0x3DEF}},
      {"red", 3, false, {kUntouched, 0xF800, 0x1000, 0x8000}},
      {"green 565", 4, false, {kUntouched, 0x07E0, 0x0220, 0x0400}},
      {"green 555", 4, true, {kUntouched, 0x03E0, 0x0220, 0x0000}},
  };
  for (const Case& c : cases) {
    reset();
    s->green_bits = c.use_555 ? 5 : 6;
    s->red_mask = c.use_555 ? 0x7C00 : 0xF800;
    s->green_mask = c.use_555 ? 0x03E0 : 0x07E0;
    switch (c.draw) {
      case 0: s->DrawTexture(3, 2, tex.get()); break;
      case 1: s->DrawTextureTransparent(3, 2, tex.get()); break;
      case 2: s->DrawTextureHalfBright(3, 2, tex.get()); break;
      case 3: s->DrawTextureRed(3, 2, tex.get()); break;
      default: s->DrawTextureGreen(3, 2, tex.get()); break;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at(3 + i, 2), c.want[i]) << c.name << " " << i;
    EXPECT_EQ(touched(), 4 - (c.want[0] == kUntouched));
  }
}

TEST_F(BltTest, TextureTopDropsRows) {
  TestTexture tex(2, 3, {1, 1, 2, 2, 3, 3}, index_palette());
  for (int n : {0, 1, 2, 3, 7, -1}) {
    reset();
    s->DrawTextureTop(0, 0, tex.get(), n);
    const int rows = std::max(0, 3 - std::max(n, 0));
    EXPECT_EQ(touched(), 2 * rows) << n;
    if (rows) {
      EXPECT_EQ(at(1, rows - 1), 0x1000 + rows);
    }
  }
}

TEST_F(BltTest, ColourCycles) {
  std::vector<uint16_t> pal(256);
  for (int i = 0; i < 256; ++i) pal[i] = uint16_t(i);
  TestTexture tex(4, 1, {10, 0, 255, 5}, pal);
  TestTexture no_palette(1, 1, {0});
  struct Case {
    int phase, low, high;
    uint16_t want[4];
  };
  const Case cases[] = {
      {300, 0, 255, {200, 210, 45, 205}},  // (300 + 10) mod 510 = 310 is past 255: 510 - 310
      {0, 0, 63, {10, 0, kUntouched, 5}},
      {-7, 0, 63, {3, 7, kUntouched, 2}},  // a negative phase runs backwards through the same cycle
      {9, 5, 5, {kUntouched, kUntouched, kUntouched, 5}},  // one index: its own colour
      {9, 20, 10, {kUntouched, kUntouched, kUntouched, kUntouched}},
  };
  for (const Case& c : cases) {
    reset();
    s->DrawTextureCycle(0, 0, tex.get(), tex.get(), c.phase, c.low, c.high);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at(i, 0), c.want[i]) << c.phase << " " << i;
  }
  reset();
  s->DrawTextureCycle(0, 0, tex.get(), no_palette.get(), 0, 0, 255);  // both need a 16-bit palette
  EXPECT_EQ(touched(), 0);
}

TEST_F(BltTest, MaskedCycleTilesTheTexture) {
  // A 5 x 3 mask (0 leaves the pixel) over a 2 x 2 tile of indices 1 2 / 3 200.
  TestTexture mask(5, 3, {1, 1, 1, 1, 1,  //
                          1, 0, 1, 1, 1,  //
                          1, 1, 1, 1, 0},
                   {});
  std::vector<uint16_t> pal(256);
  for (int i = 0; i < 256; ++i) pal[i] = uint16_t(0x100 + i);
  TestTexture tile(2, 2, {1, 2, 3, 200}, pal);
  s->DrawTextureMaskedCycle(1, 1, mask.get(), tile.get(), 0, 0, 63);
  const uint16_t u = kUntouched, a = 0x101, b = 0x102, c = 0x103;
  const uint16_t want[3][5] = {{a, b, a, b, a}, {c, u, c, u, c}, {a, b, a, b, u}};  // 200 lies outside 0-63
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(1 + x, 1 + y), want[y][x]) << x << "," << y;
  EXPECT_EQ(touched(), 12);
}

TEST_F(BltTest, BitmapsAndGlyphs) {
  const uint8_t px[4] = {0, 1, 2, 7};
  std::vector<uint16_t> pal = index_palette();
  s->DrawBitmap8(0, 0, px, 4, 1, pal.data(), false);
  EXPECT_EQ(at(0, 0), kUntouched);
  EXPECT_EQ(at(3, 0), 0x1007);
  s->DrawBitmap8(0, 1, px, 4, 1, pal.data(), true);
  EXPECT_EQ(at(0, 1), s->key_colour());  // opaque: index 0 as the key colour
  EXPECT_EQ(s->key_colour(), 0x07FF);
  EXPECT_EQ(at(1, 1), 0x1001);
  s->DrawGlyph(0, 2, px, 2, 2, pal.data(), 0xAAAA, 0x5555);
  EXPECT_EQ(at(0, 2), kUntouched);
  EXPECT_EQ(at(1, 2), 0x5555);  // 1: the shadow
  EXPECT_EQ(at(0, 3), 0xAAAA);
  EXPECT_EQ(at(1, 3), 0xAAAA);
  s->DrawGlyph(15, 11, px, 2, 2, pal.data(), 0xAAAA, 0x5555);  // cut at the corner
  EXPECT_EQ(at(15, 11), kUntouched);
  EXPECT_EQ(touched(), 10);
}

TEST_F(BltTest, FillRectStaysInTheBuffer) {
  s->SetClipRect(4, 4, 6, 6);  // FillRect does not use the clip rectangle
  s->FillRect(-3, -3, 5, 5, 0x1111);
  EXPECT_EQ(touched(), 4);
  EXPECT_EQ(at(1, 1), 0x1111);
  s->FillRect(10, 10, 1000, 1000, 0x2222);
  EXPECT_EQ(touched(), 4 + 6 * 2);
  s->FillRect(3, 3, 0, 5, 0x3333);
  s->FillRect(3, 3, 5, -1, 0x3333);
  EXPECT_EQ(touched(), 16);
}

TEST_F(BltTest, NothingOutsideThePhaseOrWithoutASource) {
  TestTexture tex(2, 2, {1, 2, 3, 4}, index_palette());
  TestTexture bare(2, 2, {1, 2, 3, 4});
  const uint8_t px[4] = {1, 1, 1, 1};
  std::vector<uint16_t> pal = index_palette();
  auto draw_all = [&](const LODTexture* t) {
    s->DrawTexture(0, 0, t);
    s->DrawTextureTransparent(0, 0, t);
    s->DrawTextureHalfBright(0, 0, t);
    s->DrawTextureRed(0, 0, t);
    s->DrawTextureGreen(0, 0, t);
    s->DrawTextureTop(0, 0, t, 0);
    s->DrawTextureCycle(0, 0, t, t, 0, 0, 255);
    s->DrawTextureMaskedCycle(0, 0, t, t, 0, 0, 255);
    s->FillIdRect(0, 0, t, 5);
    s->StampIdMask(0, 0, t, 5);
  };
  draw_all(nullptr);
  draw_all(bare.get());  // no 16-bit palette: no colours (the id writes need none)
  EXPECT_EQ(touched(), 0);
  s->DrawImage(0, 0, nullptr);
  s->DrawBitmap8(0, 0, nullptr, 2, 2, pal.data(), true);
  s->DrawBitmap8(0, 0, px, 2, 2, nullptr, true);
  s->DrawGlyph(0, 0, nullptr, 2, 2, nullptr, 1, 1);
  EXPECT_EQ(touched(), 0);

  reset();
  s->nest_2d = 0;
  draw_all(tex.get());
  s->FillRect(0, 0, 4, 4, 1);
  s->DrawBitmap8(0, 0, px, 2, 2, pal.data(), true);
  s->DrawGlyph(0, 0, px, 2, 2, nullptr, 1, 1);
  EXPECT_EQ(touched(), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kEmpty), W * H);
}

TEST_F(BltTest, ObjectIdWrites) {
  TestTexture tex(3, 2, {0, 1, 0, 2, 0, 3}, index_palette());
  s->SetClipRect(0, 0, 4, H);
  s->FillIdRect(2, 1, tex.get(), 0x1234);  // cut at the clip rectangle's right edge
  EXPECT_EQ(ids[1 * W + 2], 0x1234u);
  EXPECT_EQ(ids[2 * W + 3], 0x1234u);
  EXPECT_EQ(ids[1 * W + 4], kEmpty);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x1234u), 4);
  s->ResetClipRect();
  s->StampIdMask(8, 5, tex.get(), 77);
  EXPECT_EQ(ids[5 * W + 8], kEmpty);
  EXPECT_EQ(ids[5 * W + 9], 77u);
  EXPECT_EQ(ids[6 * W + 8], 77u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 77u), 3);
  EXPECT_EQ(touched(), 0);  // the picture is not touched
}

TEST_F(BltTest, StampsAtABufferPosition) {
  // The free stamps work on the display `screen`; give it the small buffer for this test.
  std::vector<uint32_t> z(W * H, kEmpty);
  const int old_w = screen.width, old_h = screen.height;
  uint32_t* old_z = screen.zbuffer;
  screen.width = W, screen.height = H, screen.zbuffer = z.data();
  TestTexture tex(3, 2, {0, 1, 0, 2, 0, 3}, {});
  stamp_texture_mask(&z[0 * W + 14], tex.get(), 9);  // cut at the right edge, no wrap into the next row
  EXPECT_EQ(z[0 * W + 15], 9u);
  EXPECT_EQ(z[1 * W + 14], 9u);
  EXPECT_EQ(z[1 * W + 0], kEmpty);
  EXPECT_EQ(z[2 * W + 0], kEmpty);
  EXPECT_EQ(std::count(z.begin(), z.end(), 9u), 2);
  stamp_texture_box(&z[10 * W + 1], tex.get(), 4);  // cut at the bottom
  EXPECT_EQ(std::count(z.begin(), z.end(), 4u), 6);
  stamp_texture_box(&z[11 * W + 15], tex.get(), 5);
  EXPECT_EQ(std::count(z.begin(), z.end(), 5u), 1);
  uint32_t outside[4] = {};
  stamp_texture_box(outside, tex.get(), 6);  // not a position of the buffer
  stamp_texture_box(z.data() + W * H, tex.get(), 6);
  stamp_icon_mask(&z[0], -1, 6);
  stamp_icon_mask(&z[0], 5000, 6);
  EXPECT_EQ(std::count(z.begin(), z.end(), 6u), 0);
  EXPECT_EQ(outside[0], 0u);
  screen.width = old_w, screen.height = old_h, screen.zbuffer = old_z;
}

TEST(CopyRect16, CutsToBothBuffers) {
  // Source 10 x 5 (value = 100 x row + column), destination 8 x 6.
  std::vector<uint16_t> src(50);
  for (int i = 0; i < 50; ++i) src[i] = uint16_t(100 * (i / 10) + i % 10);
  struct Case {
    plat::POINT point;
    plat::RECT rect;
    int count;
  };
  const Case cases[] = {
      {{1, 1}, {2, 1, 5, 3}, 6},      // inside
      {{6, 4}, {0, 0, 10, 5}, 4},     // cut at the destination's edges
      {{-2, 0}, {0, 0, 4, 1}, 2},     // cut at its left edge
      {{0, 0}, {-3, -1, 2, 2}, 4},    // starting outside the source: its 2 x 2 inside, at (3, 1)
      {{0, 0}, {8, 0, 20, 9}, 10},    // cut at the source's right and bottom
      {{0, 0}, {4, 4, 2, 2}, 0},      // empty
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> dest(48, 0xFFFF);
    copy_rect16(dest.data(), 8, 6, c.point, src.data(), 10, 5, c.rect);
    int n = 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint16_t v = dest[y * 8 + x];
        if (v == 0xFFFF) continue;
        ++n;
        // Every copied pixel is the source pixel at the same offset from the rectangle.
        const int sx = int(c.rect.left) + x - int(c.point.x), sy = int(c.rect.top) + y - int(c.point.y);
        EXPECT_EQ(v, src[sy * 10 + sx]) << x << "," << y;
      }
    EXPECT_EQ(n, c.count) << c.point.x << "," << c.point.y;
  }
}

TEST_F(BltTest, PicturesAndTheKeyColour) {
  // A 5 x 3 picture through the PCX decoder, its middle column the key colour.
  std::vector<uint16_t> pic(15);
  for (int i = 0; i < 15; ++i) pic[i] = i % 5 == 2 ? 0x07FF : uint16_t(0x0841 * (i + 1));
  std::vector<uint8_t> file(pcx_encoded_bound(5, 3));
  size_t size = 0;
  ASSERT_TRUE(::EncodePcxToMemory(pic.data(), 5, 3, file.data(), file.size(), &size, PixelLayout16::rgb565()));
  PCXImage image;
  ASSERT_EQ(image.load_memory(file.data(), size, PCXImage::kModeHeap), PCXImage::kDone);
  s->DrawImage(-1, 0, &image);
  EXPECT_EQ(at(0, 0), pic[1]);
  EXPECT_EQ(at(1, 0), 0x07FF);  // a plain copy keeps the key colour
  EXPECT_EQ(at(3, 2), pic[14]);
  EXPECT_EQ(touched(), 12);
  reset();
  s->DrawImagePartKeyed(10, 10, 1, 1, &image);  // from (1, 1) to the edges, cut at the bottom
  EXPECT_EQ(at(10, 10), pic[6]);
  EXPECT_EQ(at(11, 10), kUntouched);  // the key colour is not copied
  EXPECT_EQ(at(13, 11), pic[14]);
  EXPECT_EQ(touched(), 6);
  reset();
  s->DrawImagePartKeyed(0, 0, 5, 0, &image);  // nothing left of the picture
  s->DrawImagePartKeyed(0, 0, -1, 0, &image);
  EXPECT_EQ(touched(), 0);
}

TEST_F(BltTest, ViewBlend) {
  viewport.set_rect(2, 1, 5, 3);  // 4 x 3 pixels
  struct Case {
    bool use_555;
    uint32_t rgb;
    float amount;
    uint16_t before, after;
  };
  const Case cases[] = {
      {false, 0xFF00FF, 1.0f, 0x1234, 0xF81F},  // amount 1 fills with the colour
      {false, 0x00FF00, 3.0f, 0x1234, 0x07C0},  // clamped; green keeps its upper five bits
      {false, 0xFF00FF, 0.0f, 0x1235, 0x1235 & ~0x0020},  // unchanged but the lowest green bit
      {false, 0xFFFFFF, 0.5f, 0x0000, 0x7BCF},  // halfway to white: 15 in every five-bit channel
      {false, 0x000000, 0.5f, 0xFFFF, 0x7BCF},
      {true, 0xFFFFFF, 0.0f, 0x7FFF, 0x7FFF},   // 5-5-5 keeps every bit
      {true, 0xFF0000, 1.0f, 0x0000, 0x7C00},
  };
  for (const Case& c : cases) {
    if (c.use_555)
      ASSERT_TRUE(set_screen_pixel_format(0x7C00, 0x3E0, 0x1F));
    else
      reset_screen_pixel_format();
    std::fill(buffer.begin(), buffer.end(), c.before);
    s->BlendViewColour(c.rgb, c.amount);
    int changed = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool in_view = x >= 2 && x <= 5 && y >= 1 && y <= 3;
        EXPECT_EQ(at(x, y), in_view ? c.after : c.before) << x << "," << y;
        changed += in_view;
      }
    EXPECT_EQ(changed, 12);
    EXPECT_EQ(at(W, 0), c.before);  // the pad
  }
}

}  // namespace
