// Highlighted faces: the pulsed light level of an indoor facet and of an outdoor building face, and
// the hardware path's recolouring, as the pulse and the pulsing switch stand.
#include <gtest/gtest.h>

#include "world/FacetHighlight.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"

namespace {

class FacetHighlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_ = indoor_level.facets;
    kept_count_ = indoor_level.facet_count;
    faces_[1].attributes = FACET_HIGHLIGHT;
    indoor_level.facets = faces_;
    indoor_level.facet_count = 2;
  }
  void TearDown() override {
    indoor_level.facets = kept_;
    indoor_level.facet_count = kept_count_;
    facet_highlight = FacetHighlight{};
  }
  BLVFacet faces_[2] = {};
  BLVFacet* kept_ = nullptr;
  int32_t kept_count_ = 0;
};

TEST_F(FacetHighlightTest, PulsedLevelIndoorsAndOnBuildingFaces) {
  ODMFacet building{};
  OutdoorPolygon face;
  face.kind = OUTDOOR_POLYGON_FACE;
  face.facet = &building;
  struct Case {
    bool pulsing;
    int facet;
    float pulse;
    int32_t light, level;
  };
  const Case cases[] = {
      {false, 1, 0.5f, 31, -1},  // not pulsing
      {true, 0, 0.5f, 31, -1},   // no highlight attribute
      {true, 1, 0.5f, 31, 16},   // the software path's low point: 15.5 rounds up
      {true, 1, 1.0f, 31, 0},    // the top: full light
      {true, 1, 0.0f, 31, 31},   // the hardware path's low point
      {true, 1, 0.75f, 10, 3},   // 2.5 rounds up
      {true, 1, 0.76f, 10, 2},
      {true, 2, 0.5f, 31, -1},   // no such facet
      {true, -1, 0.5f, 31, -1},
  };
  for (const Case& c : cases) {
    facet_highlight.pulsing = c.pulsing;
    facet_highlight.pulse = c.pulse;
    int32_t mark = 0x100;
    EXPECT_EQ(facet_highlight_light(c.facet, &mark, c.light), c.level) << c.facet << " " << c.pulse;
    EXPECT_EQ(mark, c.level >= 0 ? 0x102 : 0x100);
    // The building-face form of the same.
    building.attributes = c.facet == 1 ? FACET_HIGHLIGHT : 0;
    mark = 0;
    EXPECT_EQ(facet_highlight_light_outdoor(face, &mark, c.light), c.facet == 2 || c.facet < 0 ? -1 : c.level);
  }
  // Only building faces: terrain never pulses.
  facet_highlight.pulsing = true;
  building.attributes = FACET_HIGHLIGHT;
  face.kind = OUTDOOR_POLYGON_TERRAIN;
  EXPECT_EQ(facet_highlight_light_outdoor(face, nullptr, 31), -1);
}

TEST_F(FacetHighlightTest, HardwareRecolouring) {
  // Hue 1, the pulse as saturation, the value kept.
  ODMFacet building{};
  building.attributes = FACET_HIGHLIGHT;
  facet_highlight.pulsing = true;
  facet_highlight.pulse = 1.0f;
  uint32_t colour = 0xFF808080u;
  EXPECT_TRUE(recolor_highlighted(1, &colour));
  EXPECT_EQ(colour, 0xFF800200u);  // 128 red, 128 x 1/60 green
  colour = 0x40808080u;
  facet_highlight.pulse = 0.0f;
  EXPECT_TRUE(recolor_highlighted(building, &colour));
  EXPECT_EQ(colour, 0x40808080u);  // no saturation at the low point: grey stays grey
  colour = 0xFF808080u;
  facet_highlight.pulse = 1.0f;
  EXPECT_FALSE(recolor_highlighted(0, &colour));
  facet_highlight.pulsing = false;
  EXPECT_FALSE(recolor_highlighted(building, &colour));
  EXPECT_FALSE(recolor_highlighted(1, &colour));
  EXPECT_EQ(colour, 0xFF808080u);
}

}  // namespace
