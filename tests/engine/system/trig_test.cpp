/*
 * Checks the fixed-point trigonometry tables and the functions built on them. A full turn is 2048
 * units and 65536 stands for 1.0; the tables hold the first quarter turn, and cos, sin and atan2
 * extend it to the other quadrants. Known values come first, then sweeps over the whole turn.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine/system/TrigTables.h"

namespace {

TEST(TrigTables, TableValuesAtKeyAngles) {
  const TrigTables& t = trig_tables;
  EXPECT_EQ(t.tangent[0], 0);
  EXPECT_EQ(t.tangent[256], 65536);
  EXPECT_EQ(t.cosine[0], 65536);
  EXPECT_EQ(t.cosine[256], 46341);
  EXPECT_EQ(t.cosine[511], 201);
  EXPECT_EQ(t.tangent[511], 21361348);
  EXPECT_EQ(t.secant[0], 65536);
  EXPECT_EQ(t.secant[256], 92682);
  // Tangent and secant have no finite value at a quarter turn, so the entries from 512 on hold a
  // fixed marker, while cosine is simply 0.
  for (int i = 512; i < 520; ++i) {
    EXPECT_EQ(static_cast<uint32_t>(t.tangent[i]), 0xEFFFFFFFu) << i;
    EXPECT_EQ(static_cast<uint32_t>(t.secant[i]), 0xEFFFFFFFu) << i;
    EXPECT_EQ(t.cosine[i], 0) << i;
  }
}

// The compile-time tables agree with the library's functions everywhere.
TEST(TrigTables, EveryEntryMatchesLibraryRounding) {
  for (int i = 0; i < 512; ++i) {
    double a = i * M_PI / 1024;
    // The values are not negative, so adding 0.5 and cutting the fraction rounds to nearest.
    EXPECT_EQ(trig_tables.tangent[i], static_cast<int32_t>(std::tan(a) * 65536 + 0.5)) << i;
    EXPECT_EQ(trig_tables.cosine[i], static_cast<int32_t>(std::cos(a) * 65536 + 0.5)) << i;
    EXPECT_EQ(trig_tables.secant[i], static_cast<int32_t>(65536 / std::cos(a) + 0.5)) << i;
  }
}

TEST(TrigTables, Cos) {
  struct { int32_t angle, expected; } cases[] = {
      {0, 65536}, {512, 0}, {1024, -65536}, {1536, 0}, {2048, 65536}, {256, 46341},
      {768, -46341}, {1280, -46341}, {1792, 46341}, {-256, 46341}, {INT_MIN, 65536},
  };
  for (auto c : cases) EXPECT_EQ(trig_tables.cos(c.angle), c.expected) << c.angle;
  for (int a = 0; a < 2048; ++a) {
    EXPECT_EQ(trig_tables.cos(a + 2048), trig_tables.cos(a)) << a;
    EXPECT_EQ(trig_tables.cos(a), trig_tables.cos(2048 - a)) << a;
    EXPECT_EQ(trig_tables.sin(a), trig_tables.cos(a - 512)) << a;
  }
  EXPECT_EQ(trig_tables.sin(512), 65536);
  // INT_MIN is a multiple of 2048, so this is again a quarter turn, reached without overflow when
  // 512 is subtracted.
  EXPECT_EQ(trig_tables.sin(INT_MIN + 512), 65536);
}

TEST(TrigTables, Atan2) {
  // Diagonals land one unit off the exact angle, so 1,1 gives 255 and not 256. For 1,40000 the
  // ratio times 65536 no longer fits in 31 bits and the result is straight up, 512; 3,98303 stays
  // just below that limit and gives 511.
  struct { int32_t dx, dy, expected; } cases[] = {
      {0, 0, 1536},     {5, 0, 0},         {-5, 0, 1024},      {0, 7, 512},
      {0, -7, 1536},    {1, 1, 255},       {1, -1, 1793},      {-1, -1, 1279},
      {-1, 1, 769},     {1, 40000, 512},   {1, -40000, 1536},  {INT_MIN, 0, 1024},
      {0, INT_MIN, 1536}, {INT_MIN, INT_MIN, 1279}, {65536, INT_MIN, 1537},
      {3, 98303, 511},
  };
  for (auto c : cases) EXPECT_EQ(trig_tables.atan2(c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
}

// Every angle comes back from its own cosine and sine within one unit.
TEST(TrigTables, Atan2InvertsTheTables) {
  for (int a = 0; a < 2048; ++a) {
    int32_t back = trig_tables.atan2(trig_tables.cos(a) * 16, trig_tables.sin(a) * 16);
    // Brings the difference into -1024..1023, so neighbours across the wrap count as close: angle
    // 2047 coming back as 0 gives 1, not -2047.
    int32_t diff = ((back - a + 1024) & 2047) - 1024;
    EXPECT_LE(std::abs(diff), 1) << a << " -> " << back;
  }
}

}  // namespace
