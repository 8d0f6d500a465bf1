// Picking on the generated level "d01": pick rays against facets (front only, box borders, the
// in-plane polygon test on each plane kind, portals never stopping a ray), the pick of the
// sweeps against the id the software renderer leaves at the same pixel, and the picking object's
// lists, filters and order on hand-filled sorted polygons and billboards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/CombatRules.h"
#include "datagen/blv.h"
#include "datagen/files.h"
#include "datagen/indoor_textures.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/screen16_3d.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Viewport.h"
#include "game/Game.h"
#include "indoor_scene_fixture.h"
#include "world/Core3D.h"
#include "world/FacetHighlight.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/IndoorDraw.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/Picking.h"

namespace {

class PickingTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    indoor_test::reset_indoor_scene();
    indoor_test::write_demo_bitmaps(dir_);
    ASSERT_TRUE(bitmaps_archive.open_bitmaps("bitmaps.lod"));
    palette_manager.reset();
    ASSERT_TRUE(indoor_test::load_demo_level());
    frame_.assign(640 * 480, 0);
    depth_.assign(640 * 480, 0xFFFF0000u);
    reset_sorted_polygons();
    billboards.count = 0;
    actor_count = 0;
    decoration_count = 0;
  }
  void TearDown() override {
    indoor_level.release();
    bitmaps_archive.release_all();
    palette_manager.reset();
    reset_sorted_polygons();
    billboards.count = 0;
    map_kind = MAP_KIND_NONE;
    outdoor_camera = OutdoorCamera{};
    indoor_view_list.facet_count = 0;
    ShellTest::TearDown();
  }

  // Draws the view from the pose in software (filling the visible list and the id buffer) and
  // points the picking camera the same way.
  void look(int32_t x, int32_t y, int32_t z, int32_t yaw, int32_t pitch = 0) {
    IndoorViewParams p;
    p.eye_x = x, p.eye_y = y, p.eye_z = z, p.yaw = yaw, p.pitch = pitch;
    p.frame_buffer = frame_.data();
    p.depth_buffer = depth_.data();
    frame_.assign(640 * 480, 0);
    depth_.assign(640 * 480, 0xFFFF0000u);
    render_indoor_scene(p);
    outdoor_camera.x = x, outdoor_camera.y = y, outdoor_camera.z = z;
    outdoor_camera.yaw = yaw, outdoor_camera.pitch = pitch;
    outdoor_camera.update_angles();
  }

  // The facet with this event whose normal points along (nx, ny).
  int facet_with_event(int event, float nx, float ny) const {
    for (int i = 0; i < indoor_level.facet_count; ++i) {
      const BLVFacet& f = indoor_level.facets[i];
      if (f.extra < 0 || indoor_level.facet_extras[f.extra].event_id != event) continue;
      if (f.normal_x == nx && f.normal_y == ny) return i;
    }
    return -1;
  }
  // The first non-portal facet whose box is exactly the given one.
  int facet_with_box(int x0, int x1, int y0, int y1, int z0, int z1) const {
    for (int i = 0; i < indoor_level.facet_count; ++i) {
      const BLVFacet& f = indoor_level.facets[i];
      if (!f.is_portal() && f.min_x == x0 && f.max_x == x1 && f.min_y == y0 && f.max_y == y1 && f.min_z == z0 &&
          f.max_z == z1)
        return i;
    }
    return -1;
  }

  static PickRay ray(float sx, float sy, float sz, float ux, float uy, float uz, float depth = 4000.0f) {
    PickRay r;
    r.start.world_x = sx, r.start.world_y = sy, r.start.world_z = sz;
    r.direction.world_x = ux, r.direction.world_y = uy, r.direction.world_z = uz;
    r.depth = depth;
    return r;
  }

  CVis vis_;
  indoor_test::StillClock clock_;  // the facet drawer on tick 0
  std::vector<uint16_t> frame_;
  std::vector<uint32_t> depth_;
};

TEST_F(PickingTest, PointInFacetOnEachPlaneKind) {
  // The hall's south floor piece (x 0..1024, y 0..384, plane x-y), the way out (x = 0, y 0..1024,
  // z 0..512, plane y-z) and the wall panel (y = 0, x 0..1024, plane x-z).
  const int floor = facet_with_box(0, 1024, 0, 384, 0, 0);
  const int way_out = facet_with_event(8, 1.0f, 0.0f);
  const int panel = facet_with_event(2, 0.0f, 1.0f);
  ASSERT_GE(floor, 0);
  ASSERT_GE(way_out, 0);
  ASSERT_GE(panel, 0);
  ASSERT_TRUE(indoor_level.facets[floor].attributes & FACET_PLANE_XY);
  ASSERT_TRUE(indoor_level.facets[panel].attributes & FACET_PLANE_XZ);
  ASSERT_FALSE(indoor_level.facets[way_out].attributes & (FACET_PLANE_XY | FACET_PLANE_XZ));
  struct Case {
    int facet;
    int16_t x, y, z;
    bool inside;
    const char* what;
  };
  const Case cases[] = {
      {floor, 500, 200, 0, true, "floor, inside"},
      {floor, 1023, 383, 0, true, "floor, by the far corner"},
      {floor, 500, 384, 0, true, "floor, on its far edge"},
      {floor, 500, 385, 0, false, "floor, just past its far edge"},
      {floor, 1025, 200, 0, false, "floor, just outside"},
      {floor, -1, 200, 0, false, "floor, just outside the near side"},
      {way_out, 0, 512, 256, true, "way out, inside"},
      {way_out, 0, 1024, 256, true, "way out, on its far end"},
      {way_out, 0, 1025, 256, false, "way out, past its end"},
      {way_out, 0, 1023, 511, true, "way out, by its top corner"},
      {way_out, 0, 512, 513, false, "way out, above"},
      {panel, 512, 0, 256, true, "panel, inside"},
      {panel, 1030, 0, 256, false, "panel, beside it"},
      {panel, 512, 0, -1, false, "panel, below"},
  };
  for (const Case& c : cases) EXPECT_EQ(vis_.point_in_facet(c.facet, c.x, c.y, c.z, -1), c.inside) << c.what;
  // The crossing rule takes the far sides and leaves the near ones: a vertex and an edge on the
  // near sides lie outside, the far corner inside.
  EXPECT_FALSE(vis_.point_in_facet(floor, 0, 0, 0, -1));
  EXPECT_FALSE(vis_.point_in_facet(floor, 0, 200, 0, -1));
  EXPECT_FALSE(vis_.point_in_facet(floor, 500, 0, 0, -1));
  EXPECT_TRUE(vis_.point_in_facet(floor, 1024, 384, 0, -1));
  // Displacements move the polygon: the floor shifted 100 east no longer holds x 50, and does
  // hold x 1100.
  int16_t* dx = indoor_level.facet_lists(floor).x_displacements;
  ASSERT_NE(dx, nullptr);
  for (int i = 0; i < indoor_level.facets[floor].vertex_count; ++i) dx[i] = 100;
  EXPECT_FALSE(vis_.point_in_facet(floor, 50, 200, 0, -1));
  EXPECT_TRUE(vis_.point_in_facet(floor, 1100, 200, 0, -1));
}

TEST_F(PickingTest, RayAgainstOneFacet) {
  const int way_out = facet_with_event(8, 1.0f, 0.0f);  // x = 0, facing east into the hall
  ASSERT_GE(way_out, 0);
  CVector3f hit;
  struct Case {
    PickRay r;
    float limit;
    bool hits;
    const char* what;
  };
  const float d = 0.70710678f;
  const Case cases[] = {
      {ray(300, 512, 200, -1, 0, 0), 4000, true, "straight at its front"},
      {ray(300, 512, 200, -1, 0, 0), 299, false, "beyond the limit"},
      {ray(300, 512, 200, -1, 0, 0), 300, true, "exactly at the limit"},
      {ray(300, 512, 200, 0, 1, 0), 4000, false, "parallel to it"},
      {ray(-100, 512, 200, 1, 0, 0), 4000, false, "from behind"},
      {ray(300, 512, 200, 1, 0, 0), 4000, false, "facing away"},
      {ray(300, 1324, 200, -d, -d, 0), 4000, true, "onto its box border (y 1024)"},
      {ray(300, 1330, 200, -d, -d, 0), 4000, false, "past its box border"},
      {ray(300, 512, 712, -d, 0, -d), 4000, true, "onto its top edge (z 512)"},
  };
  for (const Case& c : cases) {
    float limit = c.limit;
    EXPECT_EQ(vis_.ray_hits_facet(c.r, &limit, &hit, way_out, -1), c.hits) << c.what;
    if (c.hits) {
      EXPECT_NEAR(hit.x, 0.0f, 0.01f) << c.what;
    }
  }
  // A hit shortens the limit to its distance.
  float limit = 4000;
  ASSERT_TRUE(vis_.ray_hits_facet(ray(300, 512, 200, -1, 0, 0), &limit, &hit, way_out, -1));
  EXPECT_FLOAT_EQ(limit, 300.0f);
  // Portals never stop a ray.
  for (int i = 0; i < indoor_level.facet_count; ++i) {
    if (!indoor_level.facets[i].is_portal()) continue;
    const BLVFacet& f = indoor_level.facets[i];
    const float cx = (f.min_x + f.max_x) / 2.0f, cy = (f.min_y + f.max_y) / 2.0f, cz = (f.min_z + f.max_z) / 2.0f;
    float l = 4000;
    EXPECT_FALSE(vis_.ray_hits_facet(ray(cx + 100 * f.normal_x, cy + 100 * f.normal_y, cz + 100 * f.normal_z,
                                         -f.normal_x, -f.normal_y, -f.normal_z),
                                     &l, &hit, i, -1))
        << "portal " << i;
  }
}

TEST_F(PickingTest, ADownTheCorridorRayPassesThePortalAndHitsTheDoor) {
  const int door_west = facet_with_event(1, -1.0f, 0.0f);
  ASSERT_GE(door_west, 0);
  look(512, 512, 128, 0);
  const PickRay r = vis_.build_pick_ray(float(viewport.centre_x), float(viewport.centre_y), 4000.0f);
  EXPECT_NEAR(r.direction.world_x, 1.0f, 0.01f);
  VisObjectList list;
  list.clear();
  vis_.ray_hits_indoor_facets(4000.0f, r, list, vis_filter_all_facets);
  ASSERT_GE(list.count, 1);
  const CObjectInfo& last = list.entries[list.count - 1];  // the running limit makes the last the nearest
  EXPECT_EQ(last.object, uint32_t(door_west));
  EXPECT_EQ(last.type, VIS_FACET);
  EXPECT_EQ(last.depth_key, (1024u << 16) | uint32_t((door_west << 3) | 6));
  // What the renderer wrote at the centre pixel is the same facet at the same depth.
  const uint32_t pixel = depth_[size_t(viewport.centre_y) * 640 + size_t(viewport.centre_x)];
  EXPECT_EQ(pixel & 0xFFFF, uint32_t((door_west << 3) | 6));
  EXPECT_NEAR(double(pixel >> 16), 1024.0, 2.0);
  // Only facets with an event pass the event filter: the door still; from 600 away it is out of a
  // 512-deep ray.
  list.clear();
  vis_.ray_hits_indoor_facets(512.0f, r, list, vis_filter_event_facets);
  EXPECT_EQ(list.count, 0);
  look(1236, 512, 128, 0);
  list.clear();
  vis_.ray_hits_indoor_facets(512.0f, vis_.build_pick_ray(float(viewport.centre_x), float(viewport.centre_y), 512.0f),
                              list, vis_filter_event_facets);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.entries[0].depth_key, (300u << 16) | uint32_t((door_west << 3) | 6));
}

TEST_F(PickingTest, TwoHitsAtTheSameDistanceAreBothKept) {
  const int way_out = facet_with_event(8, 1.0f, 0.0f);
  look(300, 512, 200, 1024);
  indoor_view_list.facet_count = 2;
  indoor_view_list.facets[0] = {int16_t(way_out), 0};
  indoor_view_list.facets[1] = {int16_t(way_out), 0};
  VisObjectList list;
  list.clear();
  vis_.ray_hits_indoor_facets(4000.0f, ray(300, 512, 200, -1, 0, 0), list, vis_filter_all_facets);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.entries[0].depth_key, list.entries[1].depth_key);
}

// Over poses around the level, the pick at a pixel names the facet the renderer drew there,
// except near edges, where a pixel's centre and the angle-built ray may fall either side.
TEST_F(PickingTest, PicksAgreeWithTheRenderersIdBuffer) {
  struct Pose {
    int32_t x, y, z, yaw, pitch;
  };
  const Pose poses[] = {{512, 512, 160, 0, 0},   {600, 300, 160, 1024, 0}, {200, 800, 200, 256, 0},
                        {900, 512, 100, 1536, 0}, {1300, 512, 128, 1024, 0}, {2500, 500, 128, 512, 0},
                        {512, 512, 300, 300, 0},  {700, 700, 160, 1800, 0}};
  int agree = 0, total = 0;
  for (const Pose& p : poses) {
    look(p.x, p.y, p.z, p.yaw, p.pitch);
    for (int y = 20; y < 470; y += 23) {
      for (int x = 20; x < 630; x += 29) {
        const uint32_t id = depth_[size_t(y) * 640 + size_t(x)] & 0xFFFF;
        if ((id & 7) != 6) continue;
        // Only pixels whose neighbourhood shows one facet.
        bool uniform = true;
        for (int dy = -3; dy <= 3 && uniform; ++dy)
          for (int dx = -3; dx <= 3 && uniform; ++dx)
            uniform = (depth_[size_t(y + dy) * 640 + size_t(x + dx)] & 0xFFFF) == id;
        if (!uniform) continue;
        ++total;
        vis_.pick_at_point(8000.0f, float(x), float(y), vis_filter_decorations, vis_filter_all_facets);
        if (vis_.pick_list.count > 0 && (vis_.get_picked_zbuf_val() & 0xFFFF) == int32_t(id)) ++agree;
      }
    }
  }
  ASSERT_GT(total, 300);
  EXPECT_GE(agree * 100, total * 97) << agree << " of " << total;
}

// ORV_PICK_SHOTS=DIR writes the highlight's frames there as PPM pictures, to look at.
void shot(const char* name, const std::vector<uint16_t>& frame) {
  const char* dir = std::getenv("ORV_PICK_SHOTS");
  if (!dir) return;
  FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n640 480\n255\n");
  for (uint16_t c : frame) {
    const unsigned char rgb[3] = {static_cast<unsigned char>((c >> 11) << 3), static_cast<unsigned char>(((c >> 5) & 63) << 2),
                                  static_cast<unsigned char>((c & 31) << 3)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

int brightness(uint16_t c) { return (c >> 11) * 2 + ((c >> 5) & 63) + (c & 31) * 2; }

TEST_F(PickingTest, AHighlightedFacetPulses) {
  const int door = facet_with_event(1, -1.0f, 0.0f);
  ASSERT_GE(door, 0);
  facet_highlight.pulsing = true;
  look(1236, 512, 128, 0);  // 300 before the door
  const std::vector<uint16_t> plain = frame_;
  const std::vector<uint32_t> ids = depth_;
  shot("highlight_off", plain);
  indoor_level.facets[door].attributes |= FACET_HIGHLIGHT;
  facet_highlight.pulse = 1.0f;  // the top of the pulse: full light
  look(1236, 512, 128, 0);
  const std::vector<uint16_t> bright = frame_;
  shot("highlight_top", bright);
  facet_highlight.pulse = 0.5f;  // the software path's low point: level 16
  look(1236, 512, 128, 0);
  const std::vector<uint16_t> low = frame_;
  shot("highlight_low", low);
  EXPECT_EQ(depth_, ids);
  // Only the door changes; it covers the middle of the view.
  int door_pixels = 0;
  int64_t sum_plain = 0, sum_bright = 0, sum_low = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    if ((ids[i] & 0xFFFF) != uint32_t(door) * 8 + 6) {
      ASSERT_EQ(bright[i], plain[i]) << i;
      ASSERT_EQ(low[i], plain[i]) << i;
      continue;
    }
    ++door_pixels;
    sum_plain += brightness(plain[i]), sum_bright += brightness(bright[i]), sum_low += brightness(low[i]);
  }
  ASSERT_GT(door_pixels, 640 * 480 / 10);
  // Unlit in this frame the door already shows at full light, which the top of the pulse keeps;
  // the low point draws it at level 16.
  EXPECT_GE(sum_bright, sum_plain);
  EXPECT_GT(sum_bright, sum_low * 3 / 2);
  // No highlight once the pulsing stops.
  facet_highlight.pulsing = false;
  look(1236, 512, 128, 0);
  EXPECT_EQ(frame_, plain);
  facet_highlight = FacetHighlight{};
}

// ---- the picking object's lists and filters on hand-filled frames ----

class VisListTest : public PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    indoor_view_list.facet_count = 0;  // no facet stands in the way
    outdoor_camera = OutdoorCamera{};
    outdoor_camera.update_angles();
  }
  // A billboard of the object id over the screen box, at the depth, filed as a sorted polygon.
  int add_billboard(int id, int depth, float x0, float y0, float x1, float y1) {
    const int b = billboards.count++;
    billboards.entries[b] = Billboard{};
    billboards.entries[b].depth_key = (depth << 16) | id;
    const int slot = insert_sorted_polygon(float(depth));
    SortedPolygon& p = sorted_polygons[slot];
    p.billboard = b;
    p.vertex_count = 4;
    // Vertex 0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right.
    p.vertices[0].sx = x0, p.vertices[0].sy = y0;
    p.vertices[1].sx = x0, p.vertices[1].sy = y1;
    p.vertices[2].sx = x1, p.vertices[2].sy = y1;
    p.vertices[3].sx = x1, p.vertices[3].sy = y0;
    return slot;
  }
};

TEST_F(VisListTest, OnePixelOutsideASpritePicksItTwoDoNot) {
  decoration_count = 1;
  decorations[0] = Decoration{};
  decorations[0].event_id = 3;
  add_billboard(make_object_id(OBJECT_ID_DECORATION, 0), 300, 100, 100, 140, 200);
  struct Case {
    float x, y;
    bool picked;
  };
  const Case cases[] = {{120, 150, true}, {99, 150, true}, {98, 150, false}, {141, 150, true}, {142, 150, false},
                        {120, 99, true},  {120, 98, false}, {120, 201, true}, {120, 202, false}};
  for (const Case& c : cases) {
    vis_.pick_at_point(512.0f, c.x, c.y, vis_filter_event_decorations, vis_filter_event_facets);
    EXPECT_EQ(vis_.pick_list.count, c.picked ? 1 : 0) << c.x << "," << c.y;
  }
  // The display files billboards clockwise from the top left (1 top-right, 3 bottom-left): the
  // same box.
  SortedPolygon& p = sorted_polygons[0];
  p.vertices[1].sx = 140, p.vertices[1].sy = 100;
  p.vertices[3].sx = 100, p.vertices[3].sy = 200;
  for (const Case& c : cases) {
    vis_.pick_at_point(512.0f, c.x, c.y, vis_filter_event_decorations, vis_filter_event_facets);
    EXPECT_EQ(vis_.pick_list.count, c.picked ? 1 : 0) << "clockwise " << c.x << "," << c.y;
  }
  // Deeper than the pick's depth: not visible.
  // Its key read as 16.16 (300 and the id's fraction) must not pass the range.
  EXPECT_FALSE(vis_.is_billboard_visible(300.0f, 0));
  EXPECT_TRUE(vis_.is_billboard_visible(301.0f, 0));
}

TEST_F(VisListTest, SelectionFilters) {
  decoration_count = 3;
  for (Decoration& d : decorations) d = Decoration{};
  decorations[0].event_id = 5;   // with an event
  decorations[1].event_id2 = 6;  // with its second event
  // decoration 2: neither (its kind is not interactive without an event table)
  const int d0 = add_billboard(make_object_id(OBJECT_ID_DECORATION, 0), 100, 0, 0, 10, 10);
  const int d2 = add_billboard(make_object_id(OBJECT_ID_DECORATION, 2), 101, 0, 0, 10, 10);
  const int d1 = add_billboard(make_object_id(OBJECT_ID_DECORATION, 1), 102, 0, 0, 10, 10);
  actor_count = 2;
  actors[0] = Actor{};
  actors[0].ai_state = ACTOR_STANDING;
  actors[1] = Actor{};
  actors[1].ai_state = ACTOR_DEAD;
  const int a0 = add_billboard(make_object_id(OBJECT_ID_ACTOR, 0), 103, 0, 0, 10, 10);
  const int a1 = add_billboard(make_object_id(OBJECT_ID_ACTOR, 1), 104, 0, 0, 10, 10);
  const int o0 = add_billboard(make_object_id(OBJECT_ID_WORLD_OBJECT, 0), 105, 0, 0, 10, 10);
  struct Case {
    int candidate;
    VisSelectionFilter filter;
    bool passes;
    const char* what;
  };
  const VisSelectionFilter living{1, 3, 0xFFFFFFFFu, 1u << ACTOR_DEAD, 0};
  const VisSelectionFilter only_dead{1, 3, 1u << ACTOR_DEAD, 0, 0};
  const Case cases[] = {
      {d0, vis_filter_event_decorations, true, "decoration with event, event filter"},
      {d1, vis_filter_event_decorations, true, "decoration with second event, event filter"},
      {d2, vis_filter_event_decorations, false, "decoration without event, event filter"},
      {a0, vis_filter_event_decorations, true, "actor, event filter"},
      {o0, vis_filter_event_decorations, true, "object, event filter"},
      {d0, vis_filter_decorations, false, "decoration, decoration filter"},
      {d2, vis_filter_hover_decorations, false, "decoration, hover filter"},
      {a0, vis_filter_decorations, true, "actor, decoration filter"},
      {o0, vis_filter_hover_decorations, true, "object, hover filter"},
      {a0, living, true, "standing actor, dead excluded"},
      {a1, living, false, "dead actor, dead excluded"},
      {a0, only_dead, false, "standing actor, dead only"},
      {a1, only_dead, true, "dead actor, dead only"},
      {d0, living, false, "decoration, actor filter"},
  };
  for (const Case& c : cases) EXPECT_EQ(vis_.is_part_of_selection(c.candidate, c.filter), c.passes) << c.what;
  // Facet filters: every facet passes the all-facets filter; the event filter wants an event and
  // no hint-only bit.
  const int door_west = facet_with_event(1, -1.0f, 0.0f);
  const int plain = facet_with_box(0, 1024, 0, 384, 0, 0);
  EXPECT_TRUE(vis_.is_part_of_selection(plain, vis_filter_all_facets));
  EXPECT_FALSE(vis_.is_part_of_selection(plain, vis_filter_event_facets));
  EXPECT_TRUE(vis_.is_part_of_selection(door_west, vis_filter_event_facets));
  indoor_level.facets[door_west].attributes |= FACET_HINT_ONLY;
  EXPECT_FALSE(vis_.is_part_of_selection(door_west, vis_filter_event_facets));
}

TEST_F(VisListTest, ListsOrderByDepthAndKeepTheSortsOrderOfEqualDepths) {
  VisObjectList list;
  list.clear();
  EXPECT_EQ(vis_.get_picked_zbuf_val(), -1);
  // Keys: depth in the high half; equal depths with different ids.
  const uint32_t keys[] = {(7u << 16) | 0x16, (3u << 16) | 0x0E, (7u << 16) | 0x1E, (3u << 16) | 0x26,
                           (1u << 16) | 0x2E, (7u << 16) | 0x36};
  for (uint32_t k : keys) list.add(0, k, VIS_FACET);
  create_object_pointers(list, 0);
  list.sort();
  std::vector<uint32_t> sorted;
  for (int i = 0; i < list.count; ++i) sorted.push_back(list.view[i]->depth_key);
  // The quicksort's own order of the equal depths (not the collection order).
  const std::vector<uint32_t> expected = {(1u << 16) | 0x2E, (3u << 16) | 0x26, (3u << 16) | 0x0E,
                                          (7u << 16) | 0x36, (7u << 16) | 0x1E, (7u << 16) | 0x16};
  EXPECT_EQ(sorted, expected);
  // A bad pointer flag leaves the view.
  CObjectInfo* first = list.view[0];
  create_object_pointers(list, 2);
  EXPECT_EQ(list.view[0], first);
  // The list holds 512 entries; the 513th is dropped.
  list.clear();
  for (int i = 0; i < VisObjectList::kCapacity; ++i) ASSERT_TRUE(list.add(uint32_t(i), uint32_t(i) << 16, VIS_FACET));
  EXPECT_FALSE(list.add(999, 0, VIS_FACET));
  EXPECT_EQ(list.count, VisObjectList::kCapacity);
  // Unknown entry types give -1.
  EXPECT_EQ(vis_.get_object_zbuf_val(CObjectInfo{0, 5, 3}), -1);
}

TEST_F(VisListTest, ABillboardBehindAClosedDoorIsHidden) {
  const int door_west = facet_with_event(1, -1.0f, 0.0f);
  ASSERT_GE(door_west, 0);
  look(1236, 512, 128, 0);  // 300 before the door
  decoration_count = 2;
  decorations[0] = Decoration{};
  decorations[1] = Decoration{};
  const float cx = float(viewport.centre_x), cy = float(viewport.centre_y);
  // One 500 deep (behind the door at 300), one 200 deep (before it).
  const int behind = add_billboard(make_object_id(OBJECT_ID_DECORATION, 0), 500, cx - 5, cy - 5, cx + 5, cy + 5);
  const int before = add_billboard(make_object_id(OBJECT_ID_DECORATION, 1), 200, cx - 5, cy - 5, cx + 5, cy + 5);
  EXPECT_FALSE(vis_.is_billboard_visible(4000.0f, behind));
  EXPECT_TRUE(vis_.is_billboard_visible(4000.0f, before));
}

TEST_F(VisListTest, TheCombatSearchOnTheHardwarePathTakesTheNearestBillboardThatPasses) {
  // Actors as the hardware frame files them: dead at 100, calm at 300, hostile at 600.
  actor_count = 3;
  for (int i = 0; i < 3; ++i) actors[i] = Actor{};
  actors[0].ai_state = ACTOR_DEAD;
  actors[2].flags |= ACTOR_HOSTILE;
  add_billboard(make_object_id(OBJECT_ID_ACTOR, 0), 100, 300, 200, 340, 280);
  add_billboard(make_object_id(OBJECT_ID_ACTOR, 1), 300, 200, 200, 240, 280);
  add_billboard(make_object_id(OBJECT_ID_ACTOR, 2), 600, 400, 200, 440, 280);
  viewport.hardware_path = true;
  vis = &vis_;
  struct Case {
    int32_t range;
    bool hostile;
    int32_t found;
  };
  const Case cases[] = {
      {5120, false, make_object_id(OBJECT_ID_ACTOR, 1)},  // the dead one is passed over
      {300, false, 0},                                    // a key of 300 and its id lies beyond 300
      {301, false, make_object_id(OBJECT_ID_ACTOR, 1)},
      {5120, true, make_object_id(OBJECT_ID_ACTOR, 2)},  // only the hostile one
      {600, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(combat_state.find_visible_actors(c.range, c.hostile, false), c.found) << c.range << " " << c.hostile;
  vis = nullptr;
  viewport.hardware_path = false;
}

}  // namespace
