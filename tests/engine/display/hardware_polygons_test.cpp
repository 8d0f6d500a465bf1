// Hardware polygon drawing and the sorted translucent list on a described machine (the recorded
// device calls): the list's order and ties, its capacity, its states with and without entries, the
// blend of each kind with fog switched off for additive entries, particles, billboards, light
// polygons, trails, the opaque face draws, and the two software blends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/SpriteArchive.h"
#include "engine/display/display_fixture.h"
#include "engine/display/screen16_3d.h"
#include "engine/system/TrigTables.h"

namespace {

using display_test::machine_with;

class HardwarePolygons : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    install_machine(machine_with({true, true, true, true}));
    s = &make_display(1, 0);
    ASSERT_TRUE(s->InitWindowed(make_window()));
    ASSERT_NE(s->D3Drend, nullptr);
    reset_sorted_polygons();
  }
  void TearDown() override {
    reset_sorted_polygons();
    DisplayTest::TearDown();
  }

  // The recorded render states (state, value) from the `first` call on.
  static std::vector<std::pair<plat::DWORD, plat::DWORD>> states(size_t first = 0) {
    std::vector<std::pair<plat::DWORD, plat::DWORD>> out;
    const auto& calls = plat::d3d_calls();
    for (size_t i = first; i < calls.size(); ++i)
      if (calls[i].name == "SetRenderState") out.push_back({calls[i].a, calls[i].b});
    return out;
  }
  static std::vector<const plat::D3DCall*> draws() {
    std::vector<const plat::D3DCall*> out;
    for (const plat::D3DCall& c : plat::d3d_calls())
      if (c.name == "DrawPrimitive") out.push_back(&c);
    return out;
  }

  HiScreen16* s = nullptr;
};

using plat::D3DRENDERSTATE_ALPHABLENDENABLE;
using plat::D3DRENDERSTATE_CULLMODE;
using plat::D3DRENDERSTATE_DESTBLEND;
using plat::D3DRENDERSTATE_DITHERENABLE;
using plat::D3DRENDERSTATE_FOGCOLOR;
using plat::D3DRENDERSTATE_FOGENABLE;
using plat::D3DRENDERSTATE_FOGTABLEMODE;
using plat::D3DRENDERSTATE_SRCBLEND;
using plat::D3DRENDERSTATE_ZWRITEENABLE;
using State = std::pair<plat::DWORD, plat::DWORD>;

TEST_F(HardwarePolygons, InsertionKeepsDepthOrderAndNewerEntriesOfEqualDepthLower) {
  struct Step {
    float depth;
    int want_slot;
  };
  const Step steps[] = {{50, 0}, {20, 0}, {80, 2}, {50, 1}, {50, 1}, {10, 0}, {90, 6}};
  for (const Step& st : steps) {
    const int slot = insert_sorted_polygon(st.depth);
    EXPECT_EQ(slot, st.want_slot) << st.depth;
    sorted_polygons[slot].depth = st.depth;
    sorted_polygons[slot].billboard = int32_t(&st - steps);  // which insertion made it
  }
  ASSERT_EQ(sorted_polygon_count(), 7);
  std::vector<int> order;
  for (int i = 0; i < 7; ++i) order.push_back(sorted_polygon_billboard(i));
  // 10, 20, the third 50, the second 50, the first 50, 80, 90.
  EXPECT_EQ(order, (std::vector<int>{5, 1, 4, 3, 0, 2, 6}));
  EXPECT_EQ(sorted_polygon_billboard(7), -1);
  EXPECT_EQ(sorted_polygon_billboard(-1), -1);

  // Drawn far to near: the older of two equal entries before the newer.
  for (int i = 0; i < 7; ++i) {
    sorted_polygons[i].vertex_count = 3;
    sorted_polygons[i].vertices[0].sx = float(sorted_polygons[i].billboard);
  }
  s->Begin3D();
  num_sorted_polygons = 7;  // the begin emptied it; the entries above are kept for the draw
  plat::d3d_clear_calls();
  draw_sorted_polygons(*s);
  std::vector<int> drawn;
  for (const plat::D3DCall* d : draws()) drawn.push_back(int(d->vertices[0].sx));
  EXPECT_EQ(drawn, (std::vector<int>{6, 2, 0, 3, 4, 1, 5}));
  s->End3D();
}

TEST_F(HardwarePolygons, AFullListDropsFurtherPolygons) {
  std::vector<std::string> warnings;
  plat::set_debug_output_hook([&](const std::string& text) { warnings.push_back(text); });
  for (int i = 0; i < kSortedPolygonLimit; ++i) ASSERT_GE(insert_sorted_polygon(float(i)), 0) << i;
  EXPECT_EQ(sorted_polygon_count(), kSortedPolygonLimit);
  sorted_polygons[0].depth = -7.0f;
  EXPECT_EQ(insert_sorted_polygon(5.0f), -1);  // refused, slot 0 untouched
  EXPECT_EQ(sorted_polygons[0].depth, -7.0f);
  EXPECT_EQ(sorted_polygon_count(), kSortedPolygonLimit);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Sorted polygon list is full!"), std::string::npos);
  plat::set_debug_output_hook({});
}

TEST_F(HardwarePolygons, AnEmptyListStillSetsAndRestoresTheStates) {
  s->Begin3D();
  plat::d3d_clear_calls();
  draw_sorted_polygons(*s);
  const auto& calls = plat::d3d_calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].name, "SetTextureStageState");
  EXPECT_EQ(calls[0].b, plat::D3DTSS_ADDRESS);
  EXPECT_EQ(calls[0].c, plat::DWORD(plat::D3DTADDRESS_CLAMP));
  EXPECT_TRUE(draws().empty());
  EXPECT_EQ(states(), (std::vector<State>{{D3DRENDERSTATE_ALPHABLENDENABLE, 1},
                                          {D3DRENDERSTATE_ZWRITEENABLE, 0},
                                          {D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE},
                                          {D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW},
                                          {D3DRENDERSTATE_ZWRITEENABLE, 1},
                                          {D3DRENDERSTATE_ALPHABLENDENABLE, 0},
                                          {D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE},
                                          {D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO},
                                          {D3DRENDERSTATE_DITHERENABLE, 1}}));
  s->End3D();
}

TEST_F(HardwarePolygons, KindsSetTheirBlendAndAdditiveEntriesSuspendFog) {
  s->fog_colour = 0x405060;
  s->Begin3D(0xFF405060u);  // an outdoor map's fog
  ASSERT_EQ(s->fog_on, 1);
  // Far to near: alpha, particle, light polygon, alpha.
  const float depths[4] = {90, 70, 50, 30};
  const int32_t kinds[4] = {SORTED_ALPHA, SORTED_PARTICLE, SORTED_LIGHT_POLYGON, SORTED_ALPHA};
  for (int i = 0; i < 4; ++i) {
    const int slot = insert_sorted_polygon(depths[i]);
    sorted_polygons[slot].depth = depths[i];
    sorted_polygons[slot].kind = kinds[i];
    sorted_polygons[slot].vertex_count = 3;
  }
  plat::d3d_clear_calls();
  draw_sorted_polygons(*s);
  const std::vector<State> alpha = {{D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_SRCALPHA},
                                    {D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_INVSRCALPHA},
                                    {D3DRENDERSTATE_DITHERENABLE, 1}};
  std::vector<State> want = {{D3DRENDERSTATE_ALPHABLENDENABLE, 1},
                             {D3DRENDERSTATE_ZWRITEENABLE, 0},
                             {D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE}};
  want.insert(want.end(), alpha.begin(), alpha.end());
  // The particle: fog off, additive; the light polygon, another kind, sets its blend again (fog
  // stays off).
  want.insert(want.end(), {{D3DRENDERSTATE_FOGENABLE, 0},
                           {D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE},
                           {D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ONE},
                           {D3DRENDERSTATE_DITHERENABLE, 0},
                           {D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE},
                           {D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ONE},
                           {D3DRENDERSTATE_DITHERENABLE, 0}});
  want.insert(want.end(), {{D3DRENDERSTATE_FOGENABLE, 1},
                           {D3DRENDERSTATE_FOGCOLOR, 0x405060},
                           {D3DRENDERSTATE_FOGTABLEMODE, plat::D3DFOG_NONE}});
  want.insert(want.end(), alpha.begin(), alpha.end());
  want.insert(want.end(), {{D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW},
                           {D3DRENDERSTATE_ZWRITEENABLE, 1},
                           {D3DRENDERSTATE_ALPHABLENDENABLE, 0},
                           {D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE},
                           {D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO},
                           {D3DRENDERSTATE_DITHERENABLE, 1}});
  EXPECT_EQ(states(), want);
  EXPECT_EQ(draws().size(), 4u);
  for (const plat::D3DCall* d : draws()) {
    EXPECT_EQ(d->a, plat::DWORD(plat::D3DPT_TRIANGLEFAN));
    EXPECT_EQ(d->b, plat::D3DDP_DONOTUPDATEEXTENTS | plat::D3DDP_DONOTLIGHT);
  }
  // An additive entry last: fog comes back on after the list.
  plat::d3d_clear_calls();
  sorted_polygons[0].kind = SORTED_ADDITIVE_BILLBOARD;
  num_sorted_polygons = 1;
  draw_sorted_polygons(*s);
  const std::vector<State> after = states();
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[3], (State{D3DRENDERSTATE_FOGENABLE, 0}));
  EXPECT_NE(std::find(after.begin(), after.end(), State{D3DRENDERSTATE_FOGENABLE, 1}), after.end());
  EXPECT_FALSE(fog_suspended);
  s->End3D();
}

TEST_F(HardwarePolygons, ParticlesAndLightPolygons) {
  ParticleQuad p;
  p.screen_x = 100, p.screen_y = 200;
  p.scale = 0x20000;  // 2.0
  p.depth = 0xFFFF;   // nearer than 1.0
  p.billboard = 7;
  s->AddParticleIndoor(p, nullptr, 0xFF112233, 0);  // outside the 3D phase: nothing
  EXPECT_EQ(sorted_polygon_count(), 0);
  s->Begin3D();
  s->AddParticleIndoor(p, nullptr, 0xFF112233, 0);
  EXPECT_EQ(sorted_polygon_count(), 0);  // dropped indoors
  s->AddParticleOutdoor(p, nullptr, 0xFF112233, 0);
  ASSERT_EQ(sorted_polygon_count(), 1);  // kept outdoors
  p.depth = 0x50000;
  s->AddParticleIndoor(p, nullptr, 0xFF112233, 512);  // a quarter turn
  ASSERT_EQ(sorted_polygon_count(), 2);
  const SortedPolygon& q = sorted_polygons[1];
  EXPECT_EQ(q.kind, SORTED_PARTICLE);
  EXPECT_EQ(q.billboard, 7);
  EXPECT_EQ(q.depth, 5.0f);
  // Corner (-12, -13) turned a quarter: x = 100 + 2 (0 x -12 - 1 x -13), y = 200 + 2 (0 x -13 + 1 x -12 - 12).
  EXPECT_FLOAT_EQ(q.vertices[0].sx, 126.0f);
  EXPECT_FLOAT_EQ(q.vertices[0].sy, 152.0f);
  EXPECT_FLOAT_EQ(q.vertices[2].tu, 1.0f);
  EXPECT_FLOAT_EQ(q.vertices[2].tv, 1.0f);
  EXPECT_EQ(q.vertices[3].color, 0xFF112233u);
  EXPECT_FLOAT_EQ(q.vertices[0].sz, indoor_depth_to_z(5.0f));
  EXPECT_FLOAT_EQ(q.vertices[0].rhw, 0.2f);

  // Light polygons: the smallest depth is the key; a colour with alpha 0 colours every vertex.
  num_sorted_polygons = 0;
  const SortedPolygonVertex tri[3] = {{0, 0, 40, 0xFF0000FF}, {10, 0, 25, 0xFF00FF00}, {10, 10, 60, 0xFFFF0000}};
  s->AddSortedPolygon(2, tri, 0x00ABCDEF);  // fewer than 3 vertices: nothing
  EXPECT_EQ(sorted_polygon_count(), 0);
  s->AddSortedPolygon(3, tri, 0x00ABCDEF);
  s->AddSortedPolygon(3, tri, 0x80ABCDEF);
  ASSERT_EQ(sorted_polygon_count(), 2);
  const SortedPolygon& own = sorted_polygons[0];   // the newer, at the same depth
  const SortedPolygon& given = sorted_polygons[1];
  EXPECT_EQ(given.depth, 25.0f);
  EXPECT_EQ(given.kind, SORTED_LIGHT_POLYGON);
  EXPECT_EQ(given.billboard, -1);
  EXPECT_EQ(given.texture, nullptr);
  EXPECT_EQ(given.vertex_count, 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(given.vertices[i].color, 0x00ABCDEFu);
  EXPECT_EQ(own.vertices[0].color, 0xFF0000FFu);
  EXPECT_EQ(own.vertices[2].color, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(own.vertices[1].rhw, 1.0f / 25.0f);
  // More than four vertices: fan pieces of at most four at the polygon's depth.
  num_sorted_polygons = 0;
  SortedPolygonVertex six[6];
  for (int i = 0; i < 6; ++i) six[i] = {float(i), float(i * i), 100.0f - float(i), 0x00102030};
  s->AddSortedPolygon(6, six, 0);
  ASSERT_EQ(sorted_polygon_count(), 2);
  for (int e = 0; e < 2; ++e) {
    EXPECT_EQ(sorted_polygons[e].depth, 95.0f);
    EXPECT_EQ(sorted_polygons[e].vertex_count, 4u);
    EXPECT_EQ(sorted_polygons[e].vertices[0].sx, 0.0f);  // every piece fans from the first vertex
  }
  std::vector<float> second;
  for (int k = 1; k < 4; ++k) second.push_back(sorted_polygons[0].vertices[k].sx + sorted_polygons[1].vertices[k].sx);
  EXPECT_EQ(second, (std::vector<float>{4.0f, 6.0f, 8.0f}));  // pieces 1-2-3 and 3-4-5
  s->End3D();
}

TEST_F(HardwarePolygons, BillboardsPlaceTheirContentAroundTheAnchor) {
  HardwareSprite sprite{};
  sprite.frame_width = 20, sprite.frame_height = 30;
  sprite.content_left = 4, sprite.content_top = 6;
  sprite.content_width = 10, sprite.content_height = 20;
  BillboardQuad b;
  b.screen_x = 300, b.screen_y = 400;
  b.x_scale = 0x20000, b.y_scale = 0x10000;
  b.depth = 0x400000;  // 64.0
  b.light_level = 11;
  b.index = 3;
  s->Begin3D();
  s->AddBillboardIndoor(b, sprite, 0);
  b.mirrored = true;
  s->AddBillboardIndoor(b, sprite, 0);
  ASSERT_EQ(sorted_polygon_count(), 2);
  const SortedPolygon& plain = sorted_polygons[1];
  const SortedPolygon& mirrored = sorted_polygons[0];
  EXPECT_EQ(plain.kind, SORTED_ALPHA);
  EXPECT_EQ(plain.billboard, 3);
  EXPECT_EQ(plain.depth, 64.0f);
  // left = 300 - (10 - 4) x 2, right = 300 + (4 + 10 - 20 + 10) x 2, top = 400 - (30 - 6), bottom = 400 - (30 - 6 - 20).
  EXPECT_FLOAT_EQ(plain.vertices[0].sx, 288.0f);
  EXPECT_FLOAT_EQ(plain.vertices[1].sx, 308.0f);
  EXPECT_FLOAT_EQ(plain.vertices[0].sy, 376.0f);
  EXPECT_FLOAT_EQ(plain.vertices[2].sy, 396.0f);
  EXPECT_FLOAT_EQ(plain.vertices[0].tu, 0.0f);
  EXPECT_FLOAT_EQ(plain.vertices[1].tu, 1.0f);
  EXPECT_EQ(plain.vertices[0].color, 0x00A0A0A0u);  // (31 - 11) x 8 grey
  // Mirrored: the offsets and the texture run the other way.
  EXPECT_FLOAT_EQ(mirrored.vertices[0].sx, 292.0f);
  EXPECT_FLOAT_EQ(mirrored.vertices[1].sx, 312.0f);
  EXPECT_FLOAT_EQ(mirrored.vertices[0].tu, 1.0f);

  // Tints: indoors the whole value counts, its top byte makes the billboard additive (halved
  // colour, alpha 0); nothing changes with tinting off.
  struct Case {
    uint32_t tint;
    int tinting;
    int32_t kind;
    uint32_t colour;
  };
  const uint32_t shade = 0x00A0A0A0;
  const Case cases[] = {
      {0x00FF8000, 1, SORTED_ALPHA, modulate_argb(shade, 0x00FF8000)},
      {0x80FF8000, 1, SORTED_ADDITIVE_BILLBOARD, (modulate_argb(shade, 0x80FF8000) >> 1) & 0x7F7F7F},
      {0x80FF8000, 0, SORTED_ADDITIVE_BILLBOARD, shade},
      {0x01000000, 1, SORTED_ADDITIVE_BILLBOARD, (modulate_argb(shade, 0x01000000) >> 1) & 0x7F7F7F},
  };
  for (const Case& c : cases) {
    num_sorted_polygons = 0;
    s->tinting = c.tinting;
    b.mirrored = false;
    s->AddBillboardIndoor(b, sprite, c.tint);
    EXPECT_EQ(sorted_polygons[0].kind, c.kind) << std::hex << c.tint;
    EXPECT_EQ(sorted_polygons[0].vertices[0].color, c.colour) << std::hex << c.tint;
    EXPECT_EQ(sorted_polygons[0].vertices[0].color >> 24, 0u);
  }
  s->tinting = 1;
  // Outdoors: the light the world's light model gave the billboard, its shade colour and fog
  // factor (the bytes that are not theirs dropped); the tint's colour part must be set.
  b.outdoor_light = {0xAB010203u, 0x7F123456u};
  s->End3D();
  s->Begin3D(0xFF808080u);
  b.tint = 0x01000000;  // no colour part: untinted
  s->AddBillboardOutdoor(b, sprite);
  EXPECT_EQ(sorted_polygons[0].vertices[0].color, 0x00010203u);
  EXPECT_EQ(sorted_polygons[0].vertices[0].specular, 0x7F000000u);
  EXPECT_EQ(sorted_polygons[0].kind, SORTED_ADDITIVE_BILLBOARD);
  EXPECT_FLOAT_EQ(sorted_polygons[0].vertices[0].sz, outdoor_depth_to_z(64.0f));
  s->End3D();
  // An outdoor map without fog (alpha 0): the fog factor does not count.
  s->Begin3D(0x00808080u);
  s->AddBillboardOutdoor(b, sprite);
  EXPECT_EQ(sorted_polygons[0].vertices[0].color, 0x00010203u);
  EXPECT_EQ(sorted_polygons[0].vertices[0].specular, 0u);
  s->End3D();
}

TEST_F(HardwarePolygons, TrailsAreDrawnAtOnceAdditively) {
  s->Begin3D();
  plat::d3d_clear_calls();
  s->DrawTrail(10, 10, 100, 2, 40, 50, 200, 4, nullptr);
  ASSERT_EQ(draws().size(), 1u);
  const plat::D3DCall& d = *draws()[0];
  ASSERT_EQ(d.vertices.size(), 4u);
  // Direction (30, 40); length 40 + 30 x 11 / 32 = 50; perpendicular (-0.8, 0.6).
  EXPECT_FLOAT_EQ(d.vertices[0].sx, 10.0f - 0.8f * 2);
  EXPECT_FLOAT_EQ(d.vertices[0].sy, 10.0f + 0.6f * 2);
  EXPECT_FLOAT_EQ(d.vertices[2].sx, 40.0f + 0.8f * 4);
  EXPECT_FLOAT_EQ(d.vertices[2].sy, 50.0f - 0.6f * 4);
  EXPECT_EQ(d.vertices[2].color, 0xFF00FF00u);
  EXPECT_EQ(d.vertices[0].color, 0xFFFFFFFFu);
  EXPECT_EQ(d.vertices[0].tu, 1.0f);
  EXPECT_EQ(d.vertices[3].tu, 0.0f);
  const std::vector<State> st = states();
  ASSERT_EQ(st.size(), 12u);
  EXPECT_EQ(st[0], (State{D3DRENDERSTATE_ALPHABLENDENABLE, 1}));
  EXPECT_EQ(st[2], (State{D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ONE}));
  EXPECT_EQ(st[11], (State{D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW}));
  // Backwards: the same length from the differences' sizes.
  plat::d3d_clear_calls();
  s->DrawTrail(40, 50, 200, 4, 10, 10, 100, 2, nullptr);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_FLOAT_EQ(draws()[0]->vertices[0].sx, 40.0f + 0.8f * 4);
  EXPECT_FLOAT_EQ(draws()[0]->vertices[0].sy, 50.0f - 0.6f * 4);
  // A trail of no length draws nothing.
  plat::d3d_clear_calls();
  s->DrawTrail(10, 10, 100, 2, 10.2f, 10.3f, 200, 4, nullptr);
  EXPECT_TRUE(draws().empty());
  s->End3D();
}

TEST_F(HardwarePolygons, OpaqueFaces) {
  const ProjectedVertex quad[4] = {{100, 10, 20, 0, 0}, {100, 50, 20, 64, 0}, {200, 50, 60, 64, 32},
                                   {200, 10, 60, 0, 32}};
  s->DrawIndoorPolygon(4, quad, nullptr, 64, 32, 6, 0xFF808080);  // outside the phase: nothing
  s->Begin3D();
  plat::d3d_clear_calls();
  s->DrawIndoorPolygon(2, quad, nullptr, 64, 32, 6, 0xFF808080);  // too few vertices: nothing
  s->DrawIndoorPolygon(4, quad, nullptr, 64, 32, 6, 0xFF808080);
  ASSERT_EQ(draws().size(), 1u);
  const plat::D3DCall& d = *draws()[0];
  EXPECT_EQ(d.b, plat::D3DDP_DONOTUPDATEEXTENTS | plat::D3DDP_DONOTLIGHT | plat::D3DDP_DONOTCLIP);
  EXPECT_FLOAT_EQ(d.vertices[1].tu, 1.0f);  // texels over the texture's size
  EXPECT_FLOAT_EQ(d.vertices[2].tv, 1.0f);
  EXPECT_FLOAT_EQ(d.vertices[0].sz, indoor_depth_to_z(100));
  EXPECT_FLOAT_EQ(d.vertices[0].rhw, 0.01f);
  EXPECT_EQ(d.vertices[0].color, 0xFF808080u);

  plat::d3d_clear_calls();
  s->DrawIndoorSkyPolygon(4, quad, 0x1F - 3, 12, nullptr);  // level 3, raised to 12
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0]->vertices[0].color, 0x00606060u);
  EXPECT_EQ(draws()[0]->vertices[0].specular, 0u);
  s->End3D();

  // Outdoors with fog: each vertex's light from the world's light model (here level 9 in the red
  // byte and the depth in the blue one, the depth as the fog's alpha), blending one/zero,
  // clockwise culling.
  VertexLight light[4];
  for (int i = 0; i < 4; ++i) light[i] = {9u << 16 | uint32_t(quad[i].depth), uint32_t(quad[i].depth) << 24};
  s->Begin3D(0xFF102030u);
  plat::d3d_clear_calls();
  s->DrawOutdoorModelPolygon(4, quad, nullptr, nullptr);  // no light: nothing
  EXPECT_TRUE(draws().empty());
  s->DrawOutdoorModelPolygon(4, quad, light, nullptr);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0]->vertices[0].color, 0x00090000u | 100u);
  EXPECT_EQ(draws()[0]->vertices[2].color, 0x00090000u | 200u);
  EXPECT_EQ(draws()[0]->vertices[0].specular, 100u << 24);
  EXPECT_EQ(draws()[0]->vertices[2].specular, 200u << 24);
  EXPECT_FLOAT_EQ(draws()[0]->vertices[0].sz, outdoor_depth_to_z(100));
  EXPECT_EQ(states(), (std::vector<State>{{D3DRENDERSTATE_ALPHABLENDENABLE, 1},
                                          {D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE},
                                          {D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO},
                                          {D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW}}));
  plat::d3d_clear_calls();
  s->DrawTerrainPolygon(4, quad, light, nullptr, true, true);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0]->vertices[3].color, 0x00090000u | 200u);
  EXPECT_EQ(draws()[0]->vertices[1].specular, 100u << 24);
  EXPECT_EQ(states(), (std::vector<State>{{D3DRENDERSTATE_ALPHABLENDENABLE, 1},
                                          {D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_SRCALPHA},
                                          {D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_INVSRCALPHA},
                                          {D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW},
                                          {D3DRENDERSTATE_ALPHABLENDENABLE, 0}}));
  EXPECT_EQ(plat::d3d_calls()[0].c, plat::DWORD(plat::D3DTADDRESS_CLAMP));
  plat::d3d_clear_calls();
  s->DrawSkyPolygon(4, quad, VertexLight{0x00FFFFFFu, 0x11000000u}, nullptr);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_FLOAT_EQ(draws()[0]->vertices[3].sz, 0.9999f);
  EXPECT_EQ(draws()[0]->vertices[3].color, 0x00FFFFFFu);
  EXPECT_EQ(draws()[0]->vertices[3].specular, 0x11000000u);
  s->End3D();
}

TEST(HardwareColours, ModulateAndDepthRules) {
  EXPECT_EQ(modulate_argb(0xFFFFFFFF, 0x80402010), 0x80402010u);
  EXPECT_EQ(modulate_argb(0x80808080, 0x80808080), 0x40404040u);  // 128 x 128 / 255 = 64.25
  EXPECT_EQ(modulate_argb(0x00FF00FF, 0xFF7F00FF), 0x007F00FFu);
  EXPECT_EQ(modulate_argb(0x03030303, 0xC0C0C0C0), 0x02020202u);   // 2.26 rounds down, 576/255
  EXPECT_FLOAT_EQ(indoor_depth_to_z(1.0f / 0.061758894f), 0.0f);
  EXPECT_LT(indoor_depth_to_z(10.0f), 0.0f);
  EXPECT_NEAR(outdoor_depth_to_z(8192.0f), 0.999f, 1e-6);
}

// ---- the software blends ----

class SoftwareBlends : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    s = &make_display(0);
    s->AllocZBuffer();
    pixels.assign(640 * 480, 0xFFFF);
    s->pixels = pixels.data();
    s->pixels_pitch = 640;
    viewport.set_rect(8, 8, 468, 351);
  }
  void TearDown() override {
    s->pixels = nullptr;
    s->pixels_pitch = 0;
    DisplayTest::TearDown();
  }
  HiScreen16* s = nullptr;
  std::vector<uint16_t> pixels;
};

TEST_F(SoftwareBlends, SpansBlendHalfWhereTheDepthLiesFarther) {
  s->zbuffer[20 * 640 + 12] = 0x00050000;  // nearer than the span: kept
  s->BlendSpan(5, 20, 0x00100000, 10, 0xFF8040);
  auto at = [&](int x, int y) { return pixels[size_t(y) * 640 + x]; };
  EXPECT_EQ(at(7, 20), 0xFFFF);  // left of the view
  // (0xFFFF >> 1) & 0x7BEF + (red 0xF >> ... ): 0x7BEF + (15 << 11 | 16 << 5 | 4)
  EXPECT_EQ(at(8, 20), uint16_t(0x7BEF + ((0xFF >> 4) << 11 | (0x80 >> 3) << 5 | (0x40 >> 4))));
  EXPECT_EQ(at(12, 20), 0xFFFF);
  EXPECT_EQ(at(14, 20), at(8, 20));
  EXPECT_EQ(at(15, 20), 0xFFFF);
  // Rows outside the view and spans right of it: nothing.
  s->BlendSpan(20, 7, 0x00100000, 10, 0xFF8040);
  s->BlendSpan(469, 30, 0x00100000, 10, 0xFF8040);
  EXPECT_EQ(at(25, 7), 0xFFFF);
  EXPECT_EQ(at(469, 30), 0xFFFF);
  // 5-5-5: four bits of each channel.
  s->green_bits = 5;
  s->BlendSpan(100, 40, 0x00100000, 1, 0xFF8040);
  EXPECT_EQ(at(100, 40), uint16_t(0x3DEF + ((0xFF >> 4) << 10 | (0x80 >> 4) << 5 | (0x40 >> 4))));
}

TEST_F(SoftwareBlends, DiscsBlendEachPixelOnce) {
  s->BlendDisc(100, 100, 0x00100000, 0x000000, 9);
  int blended = 0, twice = 0;
  for (int y = 95; y < 115; ++y)
    for (int x = 95; x < 115; ++x) {
      const uint16_t p = pixels[size_t(y) * 640 + x];
      blended += p == 0x7BEF;
      twice += p == ((0x7BEF >> 1) & 0x7BEF);
    }
  EXPECT_EQ(twice, 0);
  EXPECT_GT(blended, 50);  // about pi x 4.5^2
  EXPECT_LT(blended, 90);
  EXPECT_EQ(pixels[104 * 640 + 104], 0x7BEF);  // the centre
  EXPECT_EQ(pixels[100 * 640 + 100], 0xFFFF);  // the top-left corner of the box
}

}  // namespace
