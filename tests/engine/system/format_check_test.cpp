// The checks of format texts that come from data: their conversions, the dropped "l" lengths and
// the literal form.
#include <gtest/gtest.h>

#include <string>

#include "engine/system/FormatCheck.h"

namespace {

TEST(FormatCheck, ConversionKinds) {
  struct Case {
    const char* format;
    bool readable;
    const char* kinds;
  };
  // Each argument taken gives one letter. A star takes an integer of its own, so "%*d" yields
  // "ii"; "%%" takes nothing, and "%c" counts as an integer.
  const Case cases[] = {
      {"plain", true, ""},
      {"%s %d, %d", true, "sii"},
      {"^I[%lu] золот^L[ой;ых;ых] (%s)", true, "is"},
      {"100%% %5.2f %-08x %c", true, "fii"},
      {"%*d %.*s %p", true, "iiisp"},
      {"%hhu %lld %zu %Lf", true, "iiif"},
      {"%n", false, ""},
      {"%y", false, ""},
      {"ends in %", false, ""},
      {"%5", false, ""},
  };
  for (const Case& c : cases) {
    // The old content must be replaced, not added to.
    std::string kinds = "junk";
    EXPECT_EQ(format_conversions(c.format, kinds), c.readable) << c.format;
    if (c.readable) {
      EXPECT_EQ(kinds, c.kinds) << c.format;
    }
  }
  std::string none;
  EXPECT_TRUE(format_conversions(nullptr, none));
  EXPECT_EQ(none, "");
}

TEST(FormatCheck, LongLengthsDroppedBeforeIntegersOnly) {
  // "%ls" keeps its l because there it changes the argument to wide text. In "%%lu" the percent is
  // escaped, so "lu" is plain text.
  EXPECT_EQ(without_long_lengths("%lu of %ld, %lx %s %ls %lld %%lu %5lu"), "%u of %d, %x %s %ls %lld %%lu %5u");
  EXPECT_EQ(without_long_lengths("%l"), "%l");
  EXPECT_EQ(without_long_lengths(nullptr), "");
  EXPECT_EQ(literal_format("50% of %s"), "50%% of %%s");
  EXPECT_EQ(literal_format(nullptr), "");
}

}  // namespace
