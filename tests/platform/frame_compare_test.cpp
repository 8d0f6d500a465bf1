// The block measure that compares hardware and software pictures: its two limits, on both sides.
#include <gtest/gtest.h>

#include <vector>

#include "support/frame_compare.h"

namespace {

using frame_compare::compare_view_blocks;

// A 80 x 80 view of grey 100; `changed` whole 8 x 8 blocks get `delta` in red.
std::vector<uint8_t> picture(int changed, int delta) {
  std::vector<uint8_t> rgb(80 * 80 * 3, 100);
  for (int k = 0; k < changed; ++k)
    for (int y = (k / 10) * 8; y < (k / 10) * 8 + 8; ++y)
      for (int x = (k % 10) * 8; x < (k % 10) * 8 + 8; ++x) rgb[(size_t(y) * 80 + size_t(x)) * 3] = uint8_t(100 + delta);
  return rgb;
}

TEST(FrameCompare, SharesAndTheWorstBlock) {
  const std::vector<uint8_t> base = picture(0, 0);
  // 100 blocks: 3 may disagree, 4 may not.
  auto c = compare_view_blocks(base, picture(3, 40), 80, 0, 0, 79, 79);
  EXPECT_EQ(c.blocks, 100);
  EXPECT_EQ(c.agreeing, 97);
  EXPECT_TRUE(c.matches()) << c.describe();
  EXPECT_FALSE(compare_view_blocks(base, picture(4, 40), 80, 0, 0, 79, 79).matches());
  // A difference of exactly 16 agrees, 17 does not; one block beyond 64 fails the whole picture.
  EXPECT_EQ(compare_view_blocks(base, picture(100, 16), 80, 0, 0, 79, 79).agreeing, 100);
  EXPECT_EQ(compare_view_blocks(base, picture(100, 17), 80, 0, 0, 79, 79).agreeing, 0);
  EXPECT_TRUE(compare_view_blocks(base, picture(1, 64), 80, 0, 0, 79, 79).matches());
  EXPECT_FALSE(compare_view_blocks(base, picture(1, 65), 80, 0, 0, 79, 79).matches());
  // Means, not pixels: one pixel of 64 in a block moves its mean by 1.
  std::vector<uint8_t> speck = base;
  speck[0] = 164;
  EXPECT_DOUBLE_EQ(compare_view_blocks(base, speck, 80, 0, 0, 79, 79).worst, 1.0);
  // A view that is not a multiple of 8: smaller blocks at its right and bottom.
  EXPECT_EQ(compare_view_blocks(base, base, 80, 3, 3, 76, 76).blocks, 100);
}

}  // namespace
