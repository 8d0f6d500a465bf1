// The display's hardware path on the real machine's OpenGL device (EGL, Mesa's llvmpipe, device
// slot 2): a flat fan covers the pixels of the software span rasteriser, texture x diffuse, the
// sorted list's fogged alpha entries and unfogged additive ones blended far to near, clockwise
// culling of outdoor faces, indoor faces below z 0 still drawn, and the picture a lock of the
// back buffer returns. Skipped with the reason when the machine cannot render with OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/SpriteArchive.h"
#include "engine/display/hardware_display.h"
#include "engine/engine_fixture.h"
#include "world/PolyWork.h"

namespace {

using hardware_test::flat_entry;
using hardware_test::HardwareDisplay;

class HardwareGL : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    memory_manager.reserve(0);
    std::string why;
    if (!plat::d3d_rendering_available(&why)) GTEST_SKIP() << "no OpenGL rendering: " << why;
  }
  void TearDown() override { ShellTest::TearDown(); }

  // The back buffer as a lock returns it.
  static std::vector<uint16_t> back_picture() {
    uint16_t* p = nullptr;
    int pitch = 0;
    std::vector<uint16_t> out(640 * 480);
    EXPECT_TRUE(screen.LockBackBuffer(&p, &pitch));
    if (!p) return out;
    for (int y = 0; y < 480; ++y) std::copy(p + y * pitch, p + y * pitch + 640, out.begin() + y * 640);
    screen.UnlockBackBuffer();
    return out;
  }
};

int r5(uint16_t p) { return p >> 11; }
int g6(uint16_t p) { return (p >> 5) & 63; }
int b5(uint16_t p) { return p & 31; }

TEST_F(HardwareGL, AFlatFanCoversTheSoftwareRasterisersPixels) {
  HardwareDisplay display({}, {}, HardwareDisplay::Machine::real);
  ASSERT_NE(screen.D3Drend, nullptr);
  ASSERT_EQ(screen.device_slot, 2);
  plat::Direct3DDevice* d = screen.D3Drend->device;
  const std::vector<std::vector<std::pair<int, int>>> polygons = {
      {{100, 50}, {300, 80}, {180, 260}},
      {{20, 20}, {620, 30}, {600, 460}, {40, 440}},
      {{320, 10}, {330, 470}, {310, 200}},
      {{50, 300}, {400, 310}, {420, 420}, {200, 470}, {60, 400}},
  };
  for (const auto& poly : polygons) {
    // The software span rows of the polygon over the whole screen.
    const int n = int(poly.size());
    for (int i = 0; i <= n; ++i) {
      fixed_facet_work.screen_x[i] = poly[size_t(i % n)].first;
      fixed_facet_work.screen_y[i] = poly[size_t(i % n)].second;
      fixed_facet_work.screen_x_fixed[i] = poly[size_t(i % n)].first << 16;
      fixed_facet_work.screen_y_fixed[i] = poly[size_t(i % n)].second << 16;
    }
    fixed_facet_work.facing = 1;
    PortalSpanRows whole, spans;
    whole.set_rect(0, 0, 639, 479);
    ASSERT_EQ(build_portal_span_rows(n, spans, whole), 1);
    // The same polygon as a flat fan.
    std::vector<plat::D3DTLVERTEX> v;
    for (const auto& p : poly) v.push_back({float(p.first), float(p.second), 0.5f, 1.0f, 0xFFFFFFFF, 0, 0, 0});
    screen.Begin3D();
    d->SetRenderState(plat::D3DRENDERSTATE_ZENABLE, 0);
    d->SetRenderState(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE);  // the list leaves it clockwise
    d->SetTexture(0, nullptr);
    d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, v.data(), plat::DWORD(v.size()), 0);
    d->SetRenderState(plat::D3DRENDERSTATE_ZENABLE, 1);
    screen.End3D();
    const std::vector<uint16_t> picture = back_picture();
    int rows = 0;
    for (int y = 0; y < 480; ++y) {
      int left = 640, right = -1;
      for (int x = 0; x < 640; ++x)
        if (picture[size_t(y) * 640 + x] == 0xFFFF) left = std::min(left, x), right = std::max(right, x);
      const bool soft = y >= spans.first_row && y <= spans.last_row && spans.left[y] <= spans.right[y];
      if (!soft) {
        // Outside the software rows the fan may cover at most the row next to them.
        if (right >= 0) {
          EXPECT_TRUE(y == spans.first_row - 1 || y == spans.last_row + 1) << "row " << y;
        }
        continue;
      }
      if (right < 0) {
        // An empty fan row only where the software row is a pixel or two wide, or at its ends
        // (edges within one pixel).
        EXPECT_TRUE(spans.right[y] - spans.left[y] <= 1 || y == spans.first_row || y == spans.last_row)
            << "row " << y;
        continue;
      }
      ++rows;
      EXPECT_NEAR(left, spans.left[y], 1) << "row " << y;
      EXPECT_NEAR(right, spans.right[y], 1) << "row " << y;
    }
    EXPECT_GT(rows, 100);
  }
}

TEST_F(HardwareGL, TexturedFacesListsCullingAndDepth) {
  // A white opaque texture and sprite, a half-transparent one.
  HardwareDisplay display({flat_entry("white", 8, 8, 0xFFFF), flat_entry("rust", 8, 8, 0x8000 | (20 << 10) | (9 << 5) | 3)},
                          {flat_entry("spark", 4, 4, 0xFFFF)}, HardwareDisplay::Machine::real);
  ASSERT_NE(screen.D3Drend, nullptr);
  plat::DirectDrawSurface* surface = nullptr;
  plat::Direct3DTexture* rust = nullptr;
  ASSERT_EQ(screen.LoadTexture("rust", 0, surface, rust), 1);
  surface->Release();  // the texture keeps it
  HardwareSprite spark{};
  char name[20] = "spark";
  spark.name = name;
  ASSERT_EQ(screen.LoadTexture(spark), 1);

  // Vertices: view depth, screen x and y, texels u and v. Texture x diffuse on an indoor face
  // (texels over the texture's size), and a face nearer than z 0 still drawn (indoor faces are not
  // clipped).
  const ProjectedVertex face[4] = {{100, 10, 10, 0, 0}, {100, 90, 10, 8, 0}, {100, 90, 90, 8, 8}, {100, 10, 90, 0, 8}};
  const ProjectedVertex near_face[4] = {{5, 110, 10, 0, 0}, {5, 190, 10, 8, 0}, {5, 190, 90, 8, 8}, {5, 110, 90, 0, 8}};
  // Outdoor faces are culled when clockwise on the screen; a face of z below 0 is clipped.
  const ProjectedVertex clockwise[3] = {{500, 210, 10, 0, 0}, {500, 290, 10, 0, 0}, {500, 210, 90, 0, 0}};
  const ProjectedVertex counter[3] = {{500, 310, 10, 0, 0}, {500, 310, 90, 0, 0}, {500, 390, 10, 0, 0}};
  const ProjectedVertex too_near[3] = {{5, 410, 10, 0, 0}, {5, 410, 90, 0, 0}, {5, 490, 10, 0, 0}};
  // The outdoor faces in the indoor grey of level 0, as white as a face gets.
  const VertexLight white[3] = {{0xF8F8F8, 0xFF000000}, {0xF8F8F8, 0xFF000000}, {0xF8F8F8, 0xFF000000}};
  screen.Begin3D();
  screen.DrawIndoorPolygon(4, face, rust, 8, 8, 6, 0xFF80C040);
  screen.DrawIndoorPolygon(4, near_face, rust, 8, 8, 6, 0xFFFFFFFF);
  screen.DrawOutdoorModelPolygon(3, clockwise, white, nullptr);
  screen.DrawOutdoorModelPolygon(3, counter, white, nullptr);
  screen.DrawOutdoorModelPolygon(3, too_near, white, nullptr);
  screen.End3D();
  std::vector<uint16_t> p = back_picture();
  auto at = [&](int x, int y) { return p[size_t(y) * 640 + x]; };
  // rust = (20, 9, 3) of 31: 165, 74, 24; times (0x80, 0xC0, 0x40) / 255.
  const uint16_t textured = at(50, 50);
  EXPECT_NEAR(r5(textured), (165 * 0x80 / 255) >> 3, 2);
  EXPECT_NEAR(g6(textured), (74 * 0xC0 / 255) >> 2, 2);
  EXPECT_NEAR(b5(textured), (24 * 0x40 / 255) >> 3, 2);
  EXPECT_NEAR(r5(at(150, 50)), 165 >> 3, 1);  // z below 0, drawn
  EXPECT_EQ(at(230, 30), 0);                  // clockwise: culled (the indoor grey of level 0 else)
  EXPECT_NE(at(330, 30), 0);
  EXPECT_EQ(at(430, 30), 0);                  // clipped
  EXPECT_EQ(at(10, 5), 0);                    // the cleared background

  // The sorted list with fog: far an alpha billboard (fogged half towards blue), near an
  // additive light polygon (no fog), drawn far to near.
  screen.fog_colour = 0x0000FF;
  screen.Begin3D(0xFF0000FFu);
  ASSERT_EQ(screen.fog_on, 1);
  const SortedPolygonVertex light[4] = {{300, 100, 50, 0}, {400, 100, 50, 0}, {400, 200, 50, 0}, {300, 200, 50, 0}};
  screen.AddSortedPolygon(4, light, 0x00400000);
  BillboardQuad b;
  b.screen_x = 350, b.screen_y = 220;
  b.x_scale = b.y_scale = 0x190000;  // 25 pixels a texel: 100 x 100
  b.depth = 200 << 16;
  b.index = 0;
  b.outdoor_light = {0x808080, 0x80000000};  // grey 128, half fogged
  screen.AddBillboardOutdoor(b, spark);
  ASSERT_EQ(sorted_polygon_count(), 2);
  EXPECT_EQ(sorted_polygons[1].kind, SORTED_ALPHA);  // the farther
  screen.End3D();
  p = back_picture();
  const uint16_t mixed = at(350, 150);
  // Alpha entry: mix(blue, grey 128, 0.5) = (64, 64, 191); then red 64 added.
  EXPECT_NEAR(r5(mixed), 128 >> 3, 1);
  EXPECT_NEAR(g6(mixed), 64 >> 2, 1);
  EXPECT_NEAR(b5(mixed), 191 >> 3, 1);
  EXPECT_NEAR(r5(at(350, 230)), 0, 1);  // below the billboard: nothing
  spark.texture->Release();
  spark.surface->Release();
  rust->Release();
}

}  // namespace
