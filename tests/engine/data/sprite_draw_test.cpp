// Software sprite drawing: placement and size at given scales, the exact pixels of small cases
// (scaled, mirrored, upside down, with transparent margins), clipping, the "no clip" and
// "lowered" flags, the depth test, refused scales and the unscaled draw. Sprites are built in
// memory; their palette maps index i to colour i, so the frame shows source indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/SpriteArchive.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr uint16_t kEmpty = 0;

// A sprite whose buffers the test owns (SPRITE_NOT_OWNED); pixel(x, y) gives each index.
class TestSprite {
 public:
  TestSprite(int w, int h, const std::function<uint8_t(int, int)>& pixel) {
    records_.resize(size_t(h));
    pointers_.resize(size_t(h));
    for (int y = 0; y < h; ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < w; ++x)
        if (pixel(x, y)) {
          if (first < 0) first = x;
          last = x;
        }
      records_[size_t(y)] = {int16_t(first), int16_t(last), uint32_t(data_.size())};
      if (first >= 0)
        for (int x = first; x <= last; ++x) data_.push_back(pixel(x, y));
    }
    for (int y = 0; y < h; ++y)
      pointers_[size_t(y)] = records_[size_t(y)].first_x < 0 ? nullptr : data_.data() + records_[size_t(y)].offset;
    sprite.width = int16_t(w);
    sprite.height = int16_t(h);
    sprite.flags = SPRITE_NOT_OWNED;
    sprite.rows = records_.data();
    sprite.row_pixels = pointers_.data();
    sprite.pixels = data_.data();
    sprite.pixel_bytes = int32_t(data_.size());
    std::snprintf(sprite.name, sizeof sprite.name, "test");
  }
  // Every pixel opaque: index 1 + (x + w * y) % 250.
  static TestSprite solid(int w, int h) {
    return TestSprite(w, h, [w](int x, int y) { return uint8_t(1 + (x + w * y) % 250); });
  }

  LODSprite sprite;

 private:
  std::vector<SpriteRowRecord> records_;
  std::vector<const uint8_t*> pointers_;
  std::vector<uint8_t> data_;
};

class SpriteDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.assign(size_t(kW) * kH, kEmpty);
    depth.assign(size_t(kW) * kH, 0xFFFF0000u);
    for (int i = 0; i < 256; ++i) palette[i] = uint16_t(i);
  }

  SpriteDrawRequest request(int x, int y, int32_t hs = 0x10000, int32_t vs = 0x10000, uint32_t flags = 0) {
    SpriteDrawRequest q;
    q.target = frame.data();
    q.pitch = kW;
    q.depth_buffer = depth.data();
    q.x = x;
    q.y = y;
    q.horizontal_scale = hs;
    q.vertical_scale = vs;
    q.palette = palette;
    q.flags = flags;
    return q;
  }

  uint16_t at(int x, int y) const { return frame[size_t(y) * kW + size_t(x)]; }

  struct Box {
    int left = kW, top = kH, right = -1, bottom = -1, count = 0;
    bool operator==(const Box&) const = default;
  };
  Box drawn() const {
    Box b;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (at(x, y) != kEmpty) {
          b.left = std::min(b.left, x), b.right = std::max(b.right, x);
          b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
          ++b.count;
        }
    return b;
  }
  // The rows of a small area as text, "." for untouched pixels.
  std::vector<std::string> area(int x0, int y0, int w, int h) const {
    std::vector<std::string> out;
    for (int y = y0; y < y0 + h; ++y) {
      std::string row;
      for (int x = x0; x < x0 + w; ++x) row += at(x, y) == kEmpty ? '.' : char('0' + at(x, y));
      out.push_back(row);
    }
    return out;
  }

  std::vector<uint16_t> frame;
  std::vector<uint32_t> depth;
  uint16_t palette[256];
};

TEST_F(SpriteDrawTest, PlacementAndSizeAtGivenScales) {
  struct Case {
    int w, h;
    int32_t hs, vs;
    uint32_t flags;
    Box box;  // left, top, right, bottom, pixel count
  };
  // Centre column 100, bottom row 200.
  const Case cases[] = {
      {64, 64, 0x8000, 0x8000, 0, {85, 169, 116, 200, 32 * 32}},    // half: 32 x 32, left x - 15, top y - 31
      {64, 64, 0x10000, 0x10000, 0, {69, 137, 132, 200, 64 * 64}},  // unscaled
      // Twice as wide: 128 columns from 37, of which the spans (round(63 x 2) = 126) cover 127.
      {64, 64, 0x20000, 0x10000, 0, {37, 137, 163, 200, 127 * 64}},
      {64, 32, 0x10000, 0x18000, 0, {69, 153, 132, 200, 64 * 48}},   // one and a half as high
      {64, 64, 0x8000, 0x8000, SPRITE_DRAW_LOWERED, {85, 201, 116, 232, 32 * 32}},  // h / 2 lower
      {10, 10, 0x1000, 0x1000, 0, {101, 200, 101, 200, 1}},           // one pixel
      {10, 10, 0x800, 0x800, 0, {}},                                  // rounds to nothing
  };
  for (const Case& c : cases) {
    SetUp();
    TestSprite s = TestSprite::solid(c.w, c.h);
    s.sprite.draw_scaled(request(100, 200, c.hs, c.vs, c.flags));
    EXPECT_EQ(drawn(), c.box) << c.w << "x" << c.h << " " << c.hs << " " << c.vs;
  }
}

TEST_F(SpriteDrawTest, UnscaledCopiesThePicturePixelForPixel) {
  TestSprite s = TestSprite::solid(64, 64);
  s.sprite.draw_scaled(request(320, 240));
  // left = x - 32 + 1, top = y - 63.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(at(289 + x, 177 + y), 1 + (x + 64 * y) % 250) << x << "," << y;
}

TEST_F(SpriteDrawTest, SmallCasesPixelByPixel) {
  // Rows 1 2 3 / 4 5 6, drawn at twice the size: six columns wide, the last source column once.
  const auto pixel = [](int x, int y) { return uint8_t(1 + x + 3 * y); };
  // A row with transparent margins: 0 7 8 0.
  const auto margins = [](int x, int) { return uint8_t(x == 1 ? 7 : x == 2 ? 8 : 0); };
  struct Case {
    const char* what;
    int w, h;
    std::function<uint8_t(int, int)> pixel;
    int32_t scale;
    uint32_t flags;
    std::vector<std::string> expected;  // the area from (8, 17), 6 wide
  };
  const Case cases[] = {
      {"upright", 3, 2, pixel, 0x20000, 0, {"11223.", "11223.", "44556.", "44556."}},
      {"mirrored", 3, 2, pixel, 0x20000, SPRITE_DRAW_MIRRORED, {"33221.", "33221.", "66554.", "66554."}},
      {"upside down", 3, 2, pixel, 0x20000, SPRITE_DRAW_UPSIDE_DOWN, {"44556.", "44556.", "11223.", "11223."}},
      {"both", 3, 2, pixel, 0x20000, SPRITE_DRAW_UPSIDE_DOWN | SPRITE_DRAW_MIRRORED,
       {"66554.", "66554.", "33221.", "33221."}},
      {"unscaled", 3, 2, pixel, 0x10000, 0, {"......", "......", "..123.", "..456."}},
      {"margins", 4, 1, margins, 0x10000, 0, {"......", "......", "......", "..78.."}},
      {"margins mirrored", 4, 1, margins, 0x10000, SPRITE_DRAW_MIRRORED, {"......", "......", "......", "..87.."}},
  };
  for (const Case& c : cases) {
    SetUp();
    TestSprite s(c.w, c.h, c.pixel);
    s.sprite.draw_scaled(request(10, 20, c.scale, c.scale, c.flags));
    EXPECT_EQ(area(8, 17, 6, 4), c.expected) << c.what;
    int opaque = 0;
    for (const std::string& row : c.expected) opaque += int(std::count_if(row.begin(), row.end(), [](char ch) { return ch != '.'; }));
    EXPECT_EQ(drawn().count, opaque)
        << c.what << ": nothing outside the area";
  }
}

TEST_F(SpriteDrawTest, MirroredIsTheMirrorImageAtFullSize) {
  // An asymmetric picture with an uneven outline.
  TestSprite s(20, 12, [](int x, int y) { return uint8_t(x >= y / 2 && x < 20 - y ? 1 + (x * 7 + y) % 200 : 0); });
  s.sprite.draw_scaled(request(100, 100));
  const std::vector<uint16_t> upright = frame;
  frame.assign(frame.size(), kEmpty);
  s.sprite.draw_scaled(request(100, 100, 0x10000, 0x10000, SPRITE_DRAW_MIRRORED));
  // left = 91; the mirror image swaps columns 91 + i and 110 - i.
  for (int y = 89; y <= 100; ++y)
    for (int i = 0; i < 20; ++i)
      ASSERT_EQ(at(91 + i, y), upright[size_t(y) * kW + size_t(110 - i)]) << i << "," << y;
}

TEST_F(SpriteDrawTest, ClipRectangleCutsAndKeepsTheMapping) {
  TestSprite s = TestSprite::solid(64, 64);
  struct Case {
    int left, top, right, bottom;
  };
  // Inside, across the top-left corner, across the bottom-right corner, outside.
  const Case clips[] = {{300, 200, 310, 220}, {250, 150, 295, 180}, {340, 230, 400, 300}, {0, 0, 100, 100}};
  for (const Case& c : clips) {
    SetUp();
    SpriteDrawRequest q = request(320, 240);
    q.clip_left = c.left, q.clip_top = c.top, q.clip_right = c.right, q.clip_bottom = c.bottom;
    s.sprite.draw_scaled(q);
    const int l = std::max(c.left, 289), t = std::max(c.top, 177), r = std::min(c.right, 352), b = std::min(c.bottom, 240);
    const Box expected = l > r || t > b ? Box{} : Box{l, t, r, b, (r - l + 1) * (b - t + 1)};
    EXPECT_EQ(drawn(), expected) << c.left << "," << c.top;
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) ASSERT_EQ(at(x, y), 1 + ((x - 289) + 64 * (y - 177)) % 250) << x << "," << y;
  }
}

TEST_F(SpriteDrawTest, NoClipFlagIgnoresTheRectangleButNeverLeavesTheBuffer) {
  TestSprite s = TestSprite::solid(64, 64);
  SpriteDrawRequest q = request(10, 20, 0x10000, 0x10000, SPRITE_DRAW_NO_CLIP);
  q.clip_left = 100, q.clip_top = 100, q.clip_right = 200, q.clip_bottom = 200;
  s.sprite.draw_scaled(q);
  // Columns -21..42 and rows -43..20 of which the buffer holds 0..42 and 0..20.
  EXPECT_EQ(drawn(), (Box{0, 0, 42, 20, 43 * 21}));
  // At every corner of the buffer, huge, and in a buffer smaller than the screen.
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {700, 600}, {-50, -50}}) {
    s.sprite.draw_scaled(request(x, y, 0x10000, 0x10000, SPRITE_DRAW_NO_CLIP));
    s.sprite.draw_scaled(request(x, y, 0x7FFFFFFF, 0x7FFFFFFF, SPRITE_DRAW_NO_CLIP | SPRITE_DRAW_MIRRORED));
  }
  std::vector<uint16_t> small(10 * 5, kEmpty);
  SpriteDrawRequest tiny = request(5, 4, 0x10000, 0x10000, SPRITE_DRAW_NO_CLIP);
  tiny.target = small.data();
  tiny.pitch = 10;
  tiny.target_width = 10;
  tiny.target_height = 5;
  tiny.depth = 0;
  s.sprite.draw_scaled(tiny);
  EXPECT_TRUE(std::none_of(small.begin(), small.end(), [](uint16_t v) { return v == kEmpty; }));
}

TEST_F(SpriteDrawTest, DepthTestDrawsWhereTheBufferIsAtLeastTheValue) {
  TestSprite s = TestSprite::solid(4, 1);
  const uint32_t d = 0x00400007;
  // Columns 9..12 hold d - 1, d, d + 1 and the empty value.
  depth[size_t(20) * kW + 9] = d - 1;
  depth[size_t(20) * kW + 10] = d;
  depth[size_t(20) * kW + 11] = d + 1;
  SpriteDrawRequest q = request(10, 20);
  q.depth = d;
  s.sprite.draw_scaled(q);
  EXPECT_EQ(area(9, 20, 4, 1), std::vector<std::string>{".234"});
  EXPECT_EQ(depth[size_t(20) * kW + 9], d - 1);
  for (int x = 10; x <= 12; ++x) EXPECT_EQ(depth[size_t(20) * kW + size_t(x)], d) << x;
  // Depth 0 means no test: the nearer value stays and the sprite draws over it.
  frame.assign(frame.size(), kEmpty);
  q.depth = 0;
  s.sprite.draw_scaled(q);
  EXPECT_EQ(area(9, 20, 4, 1), std::vector<std::string>{"1234"});
  EXPECT_EQ(depth[size_t(20) * kW + 9], d - 1);
  // Transparent pixels leave the buffer alone.
  TestSprite holes(4, 1, [](int x, int) { return uint8_t(x % 2 ? 5 : 0); });
  q.depth = 0x00100001;
  q.y = 30;
  holes.sprite.draw_scaled(q);
  EXPECT_EQ(depth[size_t(30) * kW + 9], 0xFFFF0000u);
  EXPECT_EQ(depth[size_t(30) * kW + 10], 0x00100001u);
}

TEST_F(SpriteDrawTest, ScalesOfZeroOrLessDrawNothing) {
  TestSprite s = TestSprite::solid(8, 8);
  for (auto [hs, vs] : {std::pair{0, 0x10000}, {0x10000, 0}, {-0x10000, 0x10000}, {0x10000, -1}}) {
    s.sprite.draw_scaled(request(100, 100, hs, vs));
    EXPECT_EQ(drawn().count, 0) << hs << " " << vs;
  }
  // Nor does a request without target or palette, or an empty sprite.
  SpriteDrawRequest q = request(100, 100);
  q.palette = nullptr;
  s.sprite.draw_scaled(q);
  s.sprite.draw(q);
  LODSprite empty;
  empty.draw_scaled(request(100, 100));
  empty.draw(request(100, 100));
  EXPECT_EQ(drawn().count, 0);
}

TEST_F(SpriteDrawTest, UnscaledDrawCentresOnXWithTheBottomRowAtY) {
  const auto pixel = [](int x, int y) { return uint8_t(x == 1 && y == 0 ? 0 : 1 + x + 3 * y); };
  TestSprite s(3, 2, pixel);
  // Ignores the clip rectangle and the depth buffer.
  SpriteDrawRequest q = request(10, 20);
  q.clip_left = q.clip_right = 500;
  q.depth = 1;
  s.sprite.draw(q);
  EXPECT_EQ(area(8, 18, 6, 3), (std::vector<std::string>{"......", "..1.3.", "..456."}));
  EXPECT_EQ(depth[size_t(20) * kW + 10], 0xFFFF0000u);
  // Cut to the buffer at its edges.
  TestSprite big = TestSprite::solid(64, 64);
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {-40, 500}, {900, 10}}) big.sprite.draw(request(x, y));
  EXPECT_EQ(at(0, 0), 1 + (31 + 64 * 63) % 250);  // drawn at (0, 0): its column 31, bottom row
}

}  // namespace
