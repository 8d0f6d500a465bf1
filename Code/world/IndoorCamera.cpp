/*
 * Prepares and draws an indoor frame by walking outward from the eye's sector through the portals
 * in view. prepare_indoor_scene sets the camera, then the traversal recurses: a sector node hands
 * its facets to the software or hardware facet step, which lists the solid ones and turns an open
 * portal into a new node that is walked at once. The results stay in the global indoor_view_list,
 * which the decoration collection and the facet drawing read afterwards, so the traversal has to
 * come first. Node slots are claimed in order and kept for the frame, and a shared work budget
 * ends the nested walks together.
 */
#include "world/IndoorCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "creatures/ActorAI.h"
#include "creatures/WorldObject.h"
#include "engine/display/Screen16.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "party/Party.h"
#include "world/Core3D.h"
#include "world/IndoorBillboards.h"
#include "world/LightmapBuilder.h"
#include "world/IndoorDraw.h"
#include "world/IndoorDrawD3D.h"
#include "world/IndoorLevel.h"
#include "world/MobileLightStack.h"
#include "world/OutdoorCamera.h"
#include "world/PolyProjector.h"
#include "world/PortalFrustum.h"

IndoorCamera indoor_camera;
IndoorViewList indoor_view_list;

namespace {

CCore3D own_core;
const CPortalFrustum portal_frustum;

// The BSP walks' explicit stack: room for a tree of the deepest kind the loader takes for each of
// the nested walks (one per portal view node).
constexpr int kBspStackSize = IndoorViewList::kMaxNodes * CIndoorLevel::kMaxBSPDepth;
int16_t bsp_stack[kBspStackSize];
// Shared by the nested walks: each one notes its value on entry and puts it back at its end.
int bsp_stack_top = 0;

// One step of the frame's work (a facet processed or a BSP node visited); false when the frame's
// budget is spent, which ends every walk.
bool spend_work() {
  if (indoor_view_list.work_left <= 0) return false;
  --indoor_view_list.work_left;
  return true;
}

bool hardware_path() { return viewport.hardware_path; }

bool facet_ok(int f) { return indoor_level.facets && f >= 0 && f < indoor_level.facet_count; }
// Sector 0 stands for "no sector", so valid ids start at 1.
bool sector_ok(int s) { return indoor_level.sectors && s > 0 && s < indoor_level.sector_count; }

// n . eye + distance in 16.16 (eye in world units).
int64_t plane_side(const BLVFacet& f, const IndoorCamera& c) {
  return int64_t{f.normal_x_fixed} * c.eye_x + int64_t{f.normal_y_fixed} * c.eye_y +
         int64_t{f.normal_z_fixed} * c.eye_z + f.distance_fixed;
}

void process(int node, int facet) {
  if (hardware_path())
    process_portal_facet_d3d(node, facet);
  else
    process_portal_facet_software(node, facet);
}

// The sector on the other side of portal f seen from sector s.
int16_t far_sector(const BLVFacet& f, int s) { return f.front_sector == s ? f.back_sector : f.front_sector; }

// Steps 1 to 5 of both facet steps. Returns the projected vertex count (0: nothing opens), or -1
// when the facet was handled (appended, ignored, or a near portal opened).
int portal_common(int n, int facet) {
  IndoorViewList& list = indoor_view_list;
  if (!facet_ok(facet)) return -1;
  const BLVFacet& f = indoor_level.facets[facet];
  PortalViewNode& node = list.nodes[n];
  // A solid facet is listed with the node it is seen through, so one facet seen through two
  // portals can have two entries. Beyond kMaxFacets further facets are dropped.
  if (!f.is_portal()) {
    if (list.facet_count < IndoorViewList::kMaxFacets)
      list.facets[list.facet_count++] = {static_cast<int16_t>(facet), static_cast<int16_t>(n)};
    return -1;
  }
  // Without this the walk would go straight back through the portal it came in by.
  if (facet == node.entry_portal) return -1;
  const IndoorCamera& c = indoor_camera;
  // The eye stands in or almost in the portal: within 16 units of its box and 9 units of its plane
  // (0x90000 in 16.16). Such a portal skips the facing and projection tests and opens on the whole
  // view. This applies to the root node alone.
  if (n == 0 && c.eye_x > f.min_x - 16 && c.eye_x < f.max_x + 16 && c.eye_y > f.min_y - 16 &&
      c.eye_y < f.max_y + 16 && c.eye_z > f.min_z - 16 && c.eye_z < f.max_z + 16 &&
      std::llabs(plane_side(f, c)) <= 0x90000) {
    if (list.node_count >= IndoorViewList::kMaxNodes) return -1;
    const int16_t sector = far_sector(f, node.sector);
    if (!sector_ok(sector)) return -1;
    PortalViewNode& next = list.nodes[list.node_count];
    next.sector = sector;
    next.entry_portal = static_cast<int16_t>(facet);
    next.frustum_source = -1;
    next.box_min_x = static_cast<int16_t>(c.x1), next.box_min_y = static_cast<int16_t>(c.y1);
    next.box_max_x = static_cast<int16_t>(c.x2), next.box_max_y = static_cast<int16_t>(c.y2);
    next.set_span_rows(c.x1, c.y1, c.x2, c.y2);
    // The count goes up before the call runs, so the new node passes the range check there and
    // deeper nodes take later slots.
    traverse_portal_node(list.node_count++);
    return -1;
  }
  const int16_t* ids = indoor_level.facet_lists(facet).vertex_ids;
  if (!ids || f.vertex_count < 1) return -1;
  const BLVVertex& v0 = indoor_level.vertices[ids[0]];
  int64_t d = (int64_t{v0.x} - c.eye_x) * f.normal_x_fixed + (int64_t{v0.y} - c.eye_y) * f.normal_y_fixed +
              (int64_t{v0.z} - c.eye_z) * f.normal_z_fixed;
  // The portal must face the viewer. Seen from its front sector d has to be negative: with the
  // normal along +x, a vertex at x = 100 and the eye at x = 300, d is -200 in 16.16 and the portal
  // stays. From the back sector the sign is turned round first.
  if (node.sector != f.front_sector) d = -d;
  if (d >= 0) return -1;
  const int count = project_indoor_facet_fixed(indoor_core(), indoor_level, facet);
  if (count == 0) return 0;
  // The projection leaves its screen points in this shared work area, so they must be read before
  // another facet is projected.
  const FixedFacetWork& w = fixed_facet_work;
  int32_t min_x = w.screen_x[0], max_x = min_x, min_y = w.screen_y[0], max_y = min_y;
  for (int i = 1; i < count; ++i) {
    min_x = std::min(min_x, w.screen_x[i]), max_x = std::max(max_x, w.screen_x[i]);
    min_y = std::min(min_y, w.screen_y[i]), max_y = std::max(max_y, w.screen_y[i]);
  }
  if (max_x < node.box_min_x || min_x > node.box_max_x || max_y < node.box_min_y || min_y > node.box_max_y) return 0;
  if (list.node_count >= IndoorViewList::kMaxNodes) return 0;
  return count;
}

// Fills the new node's sector, entry portal and screen box; false when the sector is not valid.
bool init_node(PortalViewNode& next, int n, int facet) {
  const BLVFacet& f = indoor_level.facets[facet];
  const int16_t sector = far_sector(f, indoor_view_list.nodes[n].sector);
  if (!sector_ok(sector)) return false;
  const IndoorCamera& c = indoor_camera;
  next.sector = sector;
  next.entry_portal = static_cast<int16_t>(facet);
  // The box is the whole view, not the portal's outline; the narrowing is done by the span rows.
  // The caller fills those and frustum_source itself.
  next.box_min_x = static_cast<int16_t>(c.x1), next.box_min_y = static_cast<int16_t>(c.y1);
  next.box_max_x = static_cast<int16_t>(c.x2), next.box_max_y = static_cast<int16_t>(c.y2);
  return true;
}

}  // namespace

const CCore3D& indoor_core() { return core3d ? *core3d : own_core; }

void IndoorCamera::setup(const IndoorViewParams& p, bool hardware) {
  time = p.time;
  flags = p.flags;
  eye_x = p.eye_x, eye_y = p.eye_y, eye_z = p.eye_z;
  yaw = p.yaw, pitch = p.pitch;
  // A result of 0 means the eye is in no sector. The search is then repeated at the party's x and
  // y with the eye's own z, and the moved eye is kept for the rest of the frame.
  sector = indoor_level.sectors ? indoor_level.find_sector(eye_x, eye_y, eye_z) : 0;
  if (sector == 0) {
    eye_x = party.x;
    eye_y = party.y;
    sector = indoor_level.sectors ? indoor_level.find_sector(eye_x, eye_y, eye_z) : 0;
  }
  // The software path turns by the negated yaw, so code using these sines must pick its signs by
  // path, as to_view in IndoorDraw.cpp does.
  const int32_t y = hardware ? yaw : -yaw;
  cos_yaw = trig_tables.cos(y);
  // A full turn is 2048, so the cosine taken 512 steps earlier is the sine.
  sin_yaw = trig_tables.cos((y - 512) & 2047);
  cos_pitch = trig_tables.cos(-pitch & 2047);
  sin_pitch = trig_tables.cos((-pitch - 512) & 2047);
  const double k = hardware ? 3.14159265358979323846 / 1024.0 : 0.0030664064;
  cos_yaw_f = static_cast<float>(std::cos(y * k));
  sin_yaw_f = static_cast<float>(std::sin(y * k));
  cos_pitch_f = static_cast<float>(std::cos(-pitch * k));
  sin_pitch_f = static_cast<float>(std::sin(-pitch * k));
  frame_buffer = p.frame_buffer;
  screen_width = p.screen_width, screen_height = p.screen_height;
  x1 = p.x1, y1 = p.y1, x2 = p.x2, y2 = p.y2;
  horizon = p.horizon;
  depth_buffer = p.depth_buffer;
  view_width = x2 - x1 + 1;
  view_height = y2 - y1 + 1;
  centre_x = (x1 + x2) >> 1;
  // The software horizon is counted up from the bottom row: with rows 0 to 479 and a horizon of
  // 0x8000, 479 - 240 = 239.
  centre_y = hardware ? (y1 + y2) >> 1 : y2 - static_cast<int32_t>((int64_t{view_height} * horizon) >> 16);
  // The clamp keeps the half angle between 1 and 89 degrees, where the tangent is finite and not
  // zero. A field of view of 65 gives half = 32, and a width of 640 then gives f = 512.
  const int half = std::clamp(p.field_of_view, 2, 178) / 2;
  const int32_t f = static_cast<int32_t>(view_width * 0.5 / std::tan(half * 0.01745329) + 0.5);
  focal_length = std::max(f, 1) << 16;
  // For f = 512 this is 128, which is 1/512 in 16.16. The lower limit of 1 on f keeps the division
  // valid.
  reciprocal_focal_length = static_cast<int32_t>((int64_t{65536} * 65536) / focal_length);
  spans = nullptr;

  // Copied after the sector search, so the shared eye holds the position that was finally chosen.
  IndoorEye& e = core3d_indoor_eye;
  e.x = eye_x, e.y = eye_y, e.z = eye_z;
  e.pitch = pitch;
  e.cos_yaw = cos_yaw, e.sin_yaw = sin_yaw, e.cos_pitch = cos_pitch, e.sin_pitch = sin_pitch;
  e.focal_length = focal_length;
  e.centre_x = centre_x, e.centre_y = centre_y;
}

void IndoorViewList::collect_visible_sectors() {
  sector_count = 0;
  for (int i = 0; i < node_count && sector_count < kMaxSectors; ++i) {
    const int16_t s = nodes[i].sector;
    // sector_visible searches the part collected so far, which is why the count is reset first. A
    // sector reached through several portals is entered once.
    if (!sector_visible(s)) sectors[sector_count++] = s;
  }
}

bool IndoorViewList::sector_visible(int sector) const {
  for (int i = 0; i < sector_count; ++i)
    if (sectors[i] == sector) return true;
  return false;
}

void begin_portal_traversal() {
  IndoorViewList& list = indoor_view_list;
  list.facet_count = 0;
  list.node_count = 0;
  list.sector_count = 0;
  list.work_left = IndoorViewList::kFrameWork;
  bsp_stack_top = 0;
  const IndoorCamera& c = indoor_camera;
  // With the eye in no sector there is no root node, and the facet and sector lists stay empty.
  if (c.sector != 0 && sector_ok(c.sector)) {
    PortalViewNode& root = list.nodes[0];
    root.sector = static_cast<int16_t>(c.sector);
    root.box_min_x = static_cast<int16_t>(c.x1), root.box_min_y = static_cast<int16_t>(c.y1);
    root.box_max_x = static_cast<int16_t>(c.x2), root.box_max_y = static_cast<int16_t>(c.y2);
    root.set_span_rows(c.x1, c.y1, c.x2, c.y2);
    root.entry_portal = -1;
    root.frustum_source = -1;
    list.node_count = 1;
    traverse_portal_node(0);
  }
  list.collect_visible_sectors();
}

// The first `second` facets of the sector's list are processed unconditionally, then the BSP tree
// supplies its facets in far to near order. Both paths may come back here through a portal.
void traverse_portal_node(int n) {
  if (n < 0 || n >= indoor_view_list.node_count) return;
  const int s = indoor_view_list.nodes[n].sector;
  if (!sector_ok(s)) return;
  const BLVSector& sector = indoor_level.sectors[s];
  const int16_t* facets = indoor_level.sector_lists(s).facets;
  const int total = sector.facets.count;
  const int direct = std::clamp<int>(sector.facets.second, 0, total);
  // spend_work stands last in the condition, so the budget is charged just for facets that exist.
  for (int i = 0; i < direct && facets && spend_work(); ++i) process(n, facets[i]);
  if (sector.flags & SECTOR_BSP) traverse_sector_bsp(n, sector.first_bsp_node);
}

void traverse_sector_bsp(int n, int b) {
  const int s = indoor_view_list.nodes[n].sector;
  if (!sector_ok(s)) return;
  const BLVSector& sector = indoor_level.sectors[s];
  const int16_t* facets = indoor_level.sector_lists(s).facets;
  const int total = sector.facets.count;
  if (!facets) return;
  // The splitting facet of BSP node b, and the child to visit first (the far side of its plane);
  // false when the node cannot be walked.
  auto far_child_first = [&](int node_index, bool* back_first) {
    if (node_index < 0 || node_index >= indoor_level.bsp_node_count) return false;
    const BSPNode& node = indoor_level.bsp_nodes[node_index];
    if (node.first < 0 || node.first >= total) return false;
    const int split = facets[node.first];
    if (!facet_ok(split)) return false;
    const BLVFacet& f = indoor_level.facets[split];
    int64_t side = plane_side(f, indoor_camera);
    // A portal's normal is stored relative to its front sector; seen from the other sector the
    // side is reversed.
    if (f.is_portal() && f.front_sector != s) side = -side;
    *back_first = side > 0;
    return true;
  };
  // Far to near without recursion: a node waits on the stack while the subtree on its far side is
  // walked, then its facets are processed and the walk goes on with its near side. The nodes of
  // walks opened through portals meanwhile stack above this walk's.
  const int base = bsp_stack_top;
  bool stop = false;
  while (!stop) {
    while (b != -1) {
      if (!spend_work()) {
        stop = true;
        break;
      }
      // A node that cannot be walked (only a tree damaged in memory has one) ends its subtree.
      bool back_first;
      if (!far_child_first(b, &back_first) || bsp_stack_top >= kBspStackSize) break;
      bsp_stack[bsp_stack_top++] = static_cast<int16_t>(b);
      const BSPNode& node = indoor_level.bsp_nodes[b];
      b = back_first ? node.back : node.front;
    }
    // Stopping at base keeps this walk from taking nodes that belong to the walk that opened it.
    if (stop || bsp_stack_top == base) break;
    b = bsp_stack[--bsp_stack_top];
    const BSPNode& node = indoor_level.bsp_nodes[b];
    // node.first was checked before the node was pushed; the end is cut here so that a bad count
    // cannot read past the sector's list.
    const int end = std::min<int>(node.first + std::max<int>(node.count, 0), total);
    for (int i = node.first; i < end; ++i) {
      if (!spend_work()) {
        stop = true;
        break;
      }
      // This may open a portal and run a complete nested walk. The current node is already popped,
      // and the nested walk restores the stack top before it returns.
      process(n, facets[i]);
    }
    bool back_first = false;
    // Just the index was stacked, so the side is worked out again. The eye has not moved, so the
    // answer is the same and the near child follows.
    far_child_first(b, &back_first);
    b = back_first ? node.front : node.back;
  }
  // Also needed after a stop, when nodes of this walk can still be on the stack.
  bsp_stack_top = base;
}

void process_portal_facet_software(int n, int facet) {
  const int count = portal_common(n, facet);
  if (count <= 0) return;
  IndoorViewList& list = indoor_view_list;
  PortalViewNode& next = list.nodes[list.node_count];
  // The new rows are the portal's outline cut by the parent's rows. On failure the slot is not
  // claimed, and the next portal overwrites it.
  if (!build_portal_span_rows(count, next.spans, list.nodes[n].spans)) return;
  if (!init_node(next, n, facet)) return;
  next.frustum_source = -1;
  traverse_portal_node(list.node_count++);
}

void process_portal_facet_d3d(int n, int facet) {
  const int count = portal_common(n, facet);
  if (count <= 0) return;
  IndoorViewList& list = indoor_view_list;
  PortalViewNode& next = list.nodes[list.node_count];
  next.frustum_source = -1;
  if (!build_portal_span_rows(count, next.spans, list.nodes[n].spans)) return;
  if (!init_node(next, n, facet)) return;
  const PortalViewNode& parent = list.nodes[n];
  bool built;
  // A parent without planes sees the whole view (the root or a near portal), so the portal's full
  // polygon gives the frustum. Otherwise the polygon is first clipped to the parent's four planes,
  // so that a view through two portals is no wider than both allow.
  if (parent.frustum_source == -1) {
    built = portal_frustum.build_from_facet(indoor_level, facet, next.planes, next.corners);
  } else {
    const BLVFacet& f = indoor_level.facets[facet];
    const int16_t* ids = indoor_level.facet_lists(facet).vertex_ids;
    // One static buffer serves the whole recursion because its contents are used up before the
    // next node is walked.
    static RenderVertex polygon[CCore3D::kWorkListSize];
    int vertices = std::min<int>(f.vertex_count, CCore3D::kWorkListSize);
    for (int i = 0; i < vertices; ++i) {
      const BLVVertex& v = indoor_level.vertices[ids[i]];
      polygon[i] = RenderVertex{};
      polygon[i].world_x = v.x, polygon[i].world_y = v.y, polygon[i].world_z = v.z;
    }
    indoor_core().clip_to_frustum(polygon, &vertices, polygon, parent.planes, 4, false);
    built = vertices > 0 &&
            portal_frustum.build_from_polygon(indoor_level, facet, polygon, vertices, next.planes, next.corners);
  }
  if (!built) return;
  // Marks the planes and corners as valid; child portals and draw_visible_facets test this value
  // against -1.
  next.frustum_source = facet;
  traverse_portal_node(list.node_count++);
}

void draw_visible_facets(bool hardware) {
  const IndoorViewList& list = indoor_view_list;
  if (lightmap_builder) lightmap_builder->outdoor = false;
  // The list order is kept, which within a BSP tree means far facets before near ones.
  for (int i = 0; i < list.facet_count; ++i) {
    const IndoorViewList::Entry& e = list.facets[i];
    const PortalViewNode& node = list.nodes[e.node];
    if (hardware) {
      const bool planes = node.frustum_source != -1;
      draw_facet_d3d(e.facet, planes ? node.planes : nullptr, 4, planes ? node.corners : nullptr);
    } else {
      // begin_facet and the sky drawer cut the facet to these rows, so it shows just inside the
      // portal it was seen through.
      indoor_camera.spans = &node.spans;
      draw_facet_software(e.facet);
    }
  }
  indoor_camera.spans = nullptr;
}

void prepare_indoor_scene(const IndoorViewParams& params) {
  indoor_camera.setup(params, hardware_path());
  // Must come before the party's light is added below.
  mobile_lights.clear();
  billboards.count = 0;
  // The party's light: wider while its light effect lasts.
  const TimedEffect& light = party.effects[PARTY_BUFF_TORCHLIGHT];
  const int32_t power = light.expiry > 0 ? int32_t{light.power} : 0;
  const IndoorCamera& c = indoor_camera;
  // A power of 0 or 1 gives 800, a power of 2 gives 1600.
  mobile_lights.add(c.eye_x, c.eye_y, c.eye_z, c.sector, power > 0 ? 800 * power : 800, 0, 0, 0, 5);
  begin_portal_traversal();
  collect_object_billboards();
  collect_actor_billboards();
  const IndoorViewList& list = indoor_view_list;
  for (int i = 0; i < list.sector_count; ++i) {
    const int s = list.sectors[i];
    const BLVSectorLists& lists = indoor_level.sector_lists(s);
    const int count = indoor_level.sectors[s].decorations.count;
    // The sector list holds no duplicates, so a sector seen through two portals submits its
    // decorations once.
    for (int k = 0; k < count && lists.decorations; ++k) collect_decoration_billboard(lists.decorations[k], s);
  }
  // Runs after the collectors because it works on the billboards they put in the list.
  billboard_light_levels();
  push_decal_sources();
}

void render_indoor_scene(const IndoorViewParams& params) {
  prepare_indoor_scene(params);
  if (indoor_camera.sector != 0) draw_visible_facets(hardware_path());
  draw_indoor_billboards();
}

IndoorViewParams game_indoor_view_params() {
  IndoorViewParams p;
  p.time = game_timer.total;
  p.flags = 0;
  p.eye_x = outdoor_camera.x, p.eye_y = outdoor_camera.y, p.eye_z = outdoor_camera.z;
  p.yaw = outdoor_camera.yaw, p.pitch = outdoor_camera.pitch;
  p.field_of_view = 65;
  p.frame_buffer = screen.pixels;
  // The software drawers use this width as the row stride of the frame buffer, so it follows the
  // display's pitch and is at least 640.
  p.screen_width = screen.pixels_pitch >= 640 ? screen.pixels_pitch : 640;
  p.screen_height = 480;
  p.x1 = viewport.x1, p.y1 = viewport.y1, p.x2 = viewport.x2, p.y2 = viewport.y2;
  p.horizon = viewport.horizon;
  p.depth_buffer = screen.zbuffer;
  return p;
}

void render_game_indoor_scene() {
  const IndoorViewParams params = game_indoor_view_params();
  // The software path writes pixels directly and needs the buffer; the hardware path goes on
  // without it.
  if (!viewport.hardware_path && !params.frame_buffer) return;
  render_indoor_scene(params);
}
