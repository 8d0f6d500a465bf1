/*
 * Answers what lies under a screen point or within reach of the camera, for billboards and facets
 * on both map kinds. Candidates come from the display's sorted polygons, the indoor view list and
 * the outdoor models in view, so those must be filled first. A filter narrows them, rays cast from
 * the camera through screen points test what hides what, and survivors go into a list under a key
 * with the view depth in the high 16 bits and an object id in the low 16. A list is then used in a
 * fixed order: clear, add, create_object_pointers, sort, after which view[0] is the nearest. The
 * picks leave their result in pick_list, which the later value queries read.
 */
#include "world/Picking.h"

#include <algorithm>
#include <cmath>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Damage.h"
#include "engine/display/Screen16.h"
#include "engine/display/screen16_3d.h"
#include "engine/input/Mouse.h"
#include "engine/system/Errors.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "party/Events.h"
#include "world/Core3D.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorBuildings.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/ScreenAngles.h"

// The fields of these filters run type, kind, include mask, exclude mask, flags;
// is_part_of_selection gives them their meaning.
VisSelectionFilter vis_filter_event_decorations{1, 5, 0xFFFFFFFFu, 0, 4};
VisSelectionFilter vis_filter_event_facets{2, 1, 0xFFFFFFFFu, 0x100000, 0};
// Kind 0 skips the event and attribute tests, so plain walls pass too. The hiding tests need that,
// since a wall without an event still blocks the view.
VisSelectionFilter vis_filter_all_facets{2, 0, 0xFFFFFFFFu, 0, 0};
VisSelectionFilter vis_filter_decorations{1, 5, 0, 0, 2};
VisSelectionFilter vis_filter_hover_decorations{1, 5, 0, 0, 2};

// Null at start; pick_value_under_cursor answers -1 on the hardware path while it is null.
CVis* vis = nullptr;

// ---- lists ----

void VisObjectList::clear() {
  // The view pointers are left as they were, so after a clear they mean nothing until
  // create_object_pointers runs again; readers check count first.
  for (CObjectInfo& e : entries) e = CObjectInfo{};
  count = 0;
}

// A full list refuses the entry and returns false. The callers here ignore that, so what was added
// first stays and later finds are dropped.
bool VisObjectList::add(uint32_t object, uint32_t depth_key, uint32_t type) {
  if (count < 0) count = 0;
  if (count >= kCapacity) return false;
  entries[count] = {object, depth_key, type};
  ++count;
  return true;
}

namespace {

// Masks out the object id, so two things at the same whole depth compare as equal whatever their
// ids.
int32_t depth_part(const CObjectInfo* e) { return static_cast<int32_t>(e->depth_key & 0xFFFF0000u); }

// The quicksort that fixes the order of equal depths.
void quicksort(CObjectInfo** v, int lo, int hi) {
  // Recurses into the left part and loops on the right one. The sort is not stable: with two
  // entries A, B of equal depth, both scans stop at index 0 and the final swap puts B before A.
  while (lo < hi) {
    const int32_t pivot = depth_part(v[hi]);
    int i = lo - 1, j = hi;
    for (;;) {
      // Needs no bound check, because the pivot itself at v[hi] stops the scan.
      do ++i;
      while (depth_part(v[i]) < pivot);
      // The bound is index 0, not lo. In a right-hand part the entry just before lo is an earlier
      // pivot no deeper than this one, so the scan stops there at the latest.
      do --j;
      while (j > 0 && depth_part(v[j]) > pivot);
      if (j < 0) j = 0;
      if (i >= j) break;
      std::swap(v[i], v[j]);
    }
    std::swap(v[i], v[hi]);
    quicksort(v, lo, i - 1);
    lo = i + 1;
  }
}

}  // namespace

// Orders the pointers and leaves the entries in place. The view must have been filled after the
// last add, or the sort would follow stale pointers.
void VisObjectList::sort() {
  if (count > 1) quicksort(view, 0, std::min(count, kCapacity) - 1);
}

// Both accepted flags do the same work; another value is reported and leaves the view unchanged.
// The pointers lead into this very list, so a copied list needs its own call.
void create_object_pointers(VisObjectList& list, int flag) {
  if (flag != 0 && flag != 1) {
    CFatalException::report("Unknown pointer creation flag passed to ::create_object_pointers()", __FILE__, __LINE__);
    return;
  }
  const int n = std::clamp(list.count, 0, VisObjectList::kCapacity);
  for (int i = 0; i < n; ++i) list.view[i] = &list.entries[i];
}

// ---- facets as the ray tests see them ----

namespace {

// The plane, box and polygon of one facet, indoors or outdoors.
struct FacetCopy {
  // The plane is nx*x + ny*y + nz*z + d = 0 in world units, positive on the side the normal points
  // to.
  float nx = 0, ny = 0, nz = 0, d = 0;
  uint32_t attributes = 0;
  int16_t min_x = 0, max_x = 0, min_y = 0, max_y = 0, min_z = 0, max_z = 0;
  // Stays 0 when the copy was made without vertices; the polygon tests then answer false.
  int vertex_count = 0;
  // The polygon's corners with their displacements.
  int32_t x[64] = {}, y[64] = {}, z[64] = {};
};

// False for a facet index, vertex list or vertex id that is out of range or absent. Without
// vertices the copy is cheap and serves the attribute test alone.
bool indoor_facet_copy(int facet, FacetCopy& c, bool with_vertices) {
  const CIndoorLevel& level = indoor_level;
  if (!level.facets || facet < 0 || facet >= level.facet_count) return false;
  const BLVFacet& f = level.facets[facet];
  c.nx = f.normal_x, c.ny = f.normal_y, c.nz = f.normal_z, c.d = f.distance;
  c.attributes = f.attributes;
  c.min_x = f.min_x, c.max_x = f.max_x, c.min_y = f.min_y, c.max_y = f.max_y, c.min_z = f.min_z, c.max_z = f.max_z;
  c.vertex_count = 0;
  if (!with_vertices) return true;
  const BLVFacetLists& lists = level.facet_lists(facet);
  if (!lists.vertex_ids || !level.vertices) return false;
  // Corners past the 64th are dropped, as the arrays of FacetCopy hold no more.
  const int n = std::min<int>(f.vertex_count, 64);
  for (int i = 0; i < n; ++i) {
    const int id = lists.vertex_ids[i];
    if (id < 0 || id >= level.vertex_count) return false;
    const BLVVertex& v = level.vertices[id];
    // Each displacement list may be absent on its own and then counts as 0.
    c.x[i] = v.x + (lists.x_displacements ? lists.x_displacements[i] : 0);
    c.y[i] = v.y + (lists.y_displacements ? lists.y_displacements[i] : 0);
    c.z[i] = v.z + (lists.z_displacements ? lists.z_displacements[i] : 0);
  }
  c.vertex_count = n;
  return true;
}

const ODMFacet* model_facet(int model, int facet) {
  const COutdoorMap& map = outdoor_map;
  if (!map.models || model < 0 || model >= map.model_count) return nullptr;
  const ODMModelBuffers& b = map.buffers(model);
  if (!b.facets || facet < 0 || facet >= map.models[model].facet_count) return nullptr;
  return &b.facets[facet];
}

bool model_facet_copy(int model, int facet, FacetCopy& c, bool with_vertices) {
  const ODMFacet* f = model_facet(model, facet);
  if (!f) return false;
  // Model planes are stored in 16.16 fixed point, so 65536 becomes 1.0; indoor planes are floats
  // already. After this both kinds go through the same ray test.
  c.nx = float(f->normal_x) / 65536.0f, c.ny = float(f->normal_y) / 65536.0f, c.nz = float(f->normal_z) / 65536.0f;
  c.d = float(f->distance) / 65536.0f;
  c.attributes = f->attributes;
  c.min_x = f->min_x, c.max_x = f->max_x, c.min_y = f->min_y, c.max_y = f->max_y, c.min_z = f->min_z, c.max_z = f->max_z;
  c.vertex_count = 0;
  if (!with_vertices) return true;
  const ODMModelBuffers& b = outdoor_map.buffers(model);
  const int vertices = outdoor_map.models[model].vertex_count;
  if (!b.vertices) return false;
  const int n = std::min<int>(f->vertex_count, ODMFacet::kMaxVertices);
  for (int i = 0; i < n; ++i) {
    const int id = f->vertex_ids[i];
    if (id >= vertices) return false;
    c.x[i] = b.vertices[id].x + f->x_displacements[i];
    c.y[i] = b.vertices[id].y + f->y_displacements[i];
    c.z[i] = b.vertices[id].z + f->z_displacements[i];
  }
  c.vertex_count = n;
  return true;
}

// A negative model number means an indoor facet, here and in the methods that pass the pair on.
bool facet_copy(int facet, int model, FacetCopy& c, bool with_vertices) {
  return model < 0 ? indoor_facet_copy(facet, c, with_vertices) : model_facet_copy(model, facet, c, with_vertices);
}

// The crossing count of the point (a, b) against the polygon's edges.
bool point_in_polygon(const FacetCopy& c, int32_t pa, int32_t pb, const int32_t* as, const int32_t* bs) {
  // Follows a half line from the point towards growing a and counts the edges it crosses. Exactly
  // one crossing means inside, which suits convex polygons; the loop stops at two, since the
  // answer is then settled.
  const int n = c.vertex_count;
  if (n < 3) return false;
  int crossings = 0;
  int32_t prev_a = as[0], prev_b = bs[0];
  // A corner level with the point counts as the upper side, so an edge meeting another at that
  // height is not counted twice and a level edge is not counted at all.
  bool prev_side = prev_b >= pb;
  for (int k = 1; k <= n && crossings < 2; ++k) {
    // The index wraps at k = n, so the last edge closes the polygon back to corner 0.
    const int32_t cur_a = as[k % n], cur_b = bs[k % n];
    const bool cur_side = cur_b >= pb;
    if (cur_side != prev_side) {
      const bool prev_right = prev_a >= pa, cur_right = cur_a >= pa;
      if (prev_right && cur_right) {
        ++crossings;
      } else if (prev_right || cur_right) {
        // The divisor can't be 0, because the two ends lie on different sides. For the edge (0,0)
        // to (10,20) and the point (3,10) the slope is 32768, the crossing lies at a = 5, and 5 >=
        // 3 counts it.
        const int64_t slope = (int64_t{cur_a - prev_a} * 65536) / (cur_b - prev_b);
        const int64_t cross = prev_a + ((slope * (pb - prev_b) + 0x8000) >> 16);
        if (cross >= pa) ++crossings;
      }
    }
    prev_a = cur_a, prev_b = cur_b, prev_side = cur_side;
  }
  return crossings == 1;
}

bool point_in_copy(const FacetCopy& c, int16_t x, int16_t y, int16_t z) {
  // Flattens the facet onto the two axes its plane flag names and ignores the third coordinate.
  // Facets with neither flag are tested in y and z.
  if (c.attributes & FACET_PLANE_XY) return point_in_polygon(c, x, y, c.x, c.y);
  if (c.attributes & FACET_PLANE_XZ) return point_in_polygon(c, x, z, c.x, c.z);
  return point_in_polygon(c, y, z, c.y, c.z);
}

bool ray_meets_copy(const FacetCopy& c, const PickRay& ray, float* limit, CVector3f* hit) {
  if (c.attributes & (FACET_PORTAL | FACET_INVISIBLE)) return false;
  const float ux = ray.direction.world_x, uy = ray.direction.world_y, uz = ray.direction.world_z;
  const float sx = ray.start.world_x, sy = ray.start.world_y, sz = ray.start.world_z;
  const float f = c.nx * ux + c.ny * uy + c.nz * uz;
  // The ray must run against the normal; one that is parallel to the plane or comes from behind is
  // no hit. This also keeps the division below away from 0.
  if (f >= 0.0f) return false;
  // A positive g puts the start behind the plane. Example: the floor z = 0 with normal (0,0,1),
  // start at z = 100, direction (0,0,-1) gives f = -1, g = -100 and t = 100.
  const float g = -(c.nx * sx + c.ny * sy + c.nz * sz + c.d);
  if (g > 0.0f) return false;
  const float t = g / f;
  // The direction has about unit length, so t is a distance in world units. A hit lowers the
  // caller's limit to t, and a farther facet tested later fails here; a miss leaves the limit
  // alone.
  if (t > *limit) return false;
  const float px = sx + t * ux, py = sy + t * uy, pz = sz + t * uz;
  // Clamps before the cast, as converting a float outside the 16-bit range is undefined. The
  // fraction is cut towards zero, so the box and polygon tests work on whole units.
  const auto trunc16 = [](float v) { return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f)); };
  const int16_t ix = trunc16(px), iy = trunc16(py), iz = trunc16(pz);
  if (ix < c.min_x || ix > c.max_x || iy < c.min_y || iy > c.max_y || iz < c.min_z || iz > c.max_z) return false;
  if (!point_in_copy(c, ix, iy, iz)) return false;
  *limit = t;
  if (hit) *hit = CVector3f(px, py, pz);
  return true;
}

// Outdoor facets are projected with this core as well.
const CCore3D& pick_core() { return indoor_core(); }

// The screen rectangle of a sorted polygon's four corners, whichever way round the display
// listed them (billboards run clockwise from the top left, particles the other way).
struct ScreenBox {
  float x0, x1, y0, y1;
};
ScreenBox sorted_box(const SortedPolygon& p) {
  const plat::D3DTLVERTEX* v = p.vertices;
  ScreenBox b{v[0].sx, v[0].sx, v[0].sy, v[0].sy};
  for (int k = 1; k < 4; ++k) {
    b.x0 = std::min(b.x0, v[k].sx), b.x1 = std::max(b.x1, v[k].sx);
    b.y0 = std::min(b.y0, v[k].sy), b.y1 = std::max(b.y1, v[k].sy);
  }
  return b;
}

int sorted_entry_count() { return std::clamp<int>(num_sorted_polygons, 0, kSortedPolygonCapacity); }

// The billboard a sorted polygon was made from, or null.
const Billboard* sorted_billboard(int entry) {
  if (entry < 0 || entry >= sorted_entry_count()) return nullptr;
  // Entries of the sorted list whose billboard index is outside the billboard list yield null, and
  // the loops over the list skip them.
  const int b = sorted_polygons[entry].billboard;
  if (b < 0 || b >= billboards.count || b >= BillboardList::kCapacity) return nullptr;
  return &billboards.entries[b];
}

bool in_view_rect(float x, float y) {
  // All four borders belong to the view.
  return x >= float(viewport.x1) && x <= float(viewport.x2) && y >= float(viewport.y1) && y <= float(viewport.y2);
}

}  // namespace

// ---- rays ----

PickRay CVis::build_pick_ray(float x, float y, float depth) const {
  PickRay ray;
  // The pixel's angle offsets are added to the camera's yaw and pitch, and x and y are cut to
  // whole pixels first. The camera object read here serves indoor maps too.
  const int32_t yaw = outdoor_camera.yaw + screen_x_to_yaw_offset(static_cast<int32_t>(x));
  const int32_t pitch = outdoor_camera.pitch + screen_y_to_pitch_offset(static_cast<int32_t>(y));
  const float cos_pitch = float(trig_tables.cos(pitch)) / 65536.0f;
  // The table values are 16.16, so each is divided by 65536; scaling yaw by the cosine of the
  // pitch keeps the direction at unit length.
  ray.direction.world_x = cos_pitch * float(trig_tables.cos(yaw)) / 65536.0f;
  ray.direction.world_y = cos_pitch * float(trig_tables.sin(yaw)) / 65536.0f;
  ray.direction.world_z = float(trig_tables.sin(pitch)) / 65536.0f;
  ray.start.world_x = float(outdoor_camera.x);
  ray.start.world_y = float(outdoor_camera.y);
  ray.start.world_z = float(outdoor_camera.z);
  ray.depth = depth;
  return ray;
}

// The limit goes in as the farthest distance allowed and comes out as the hit distance. Limit and
// hit are untouched when the answer is false.
bool CVis::ray_hits_facet(const PickRay& ray, float* limit, CVector3f* hit, int facet, int model) const {
  FacetCopy c;
  if (!facet_copy(facet, model, c, false)) return false;
  // The polygon is read only when the plane and box let the ray through.
  if (c.attributes & (FACET_PORTAL | FACET_INVISIBLE)) return false;
  if (!facet_copy(facet, model, c, true)) return false;
  return ray_meets_copy(c, ray, limit, hit);
}

// Tests the flattened outline only, not the distance from the plane, so a point far in front of
// the facet can still answer true.
bool CVis::point_in_facet(int facet, int16_t x, int16_t y, int16_t z, int model) const {
  FacetCopy c;
  if (!facet_copy(facet, model, c, true)) return false;
  return point_in_copy(c, x, y, z);
}

// Uses depth along the camera's axis rather than distance along the ray, so that keys of facets
// and billboards can be compared. A depth of 300.7 with id 46 gives 0x012C002E.
uint32_t CVis::facet_depth_key(const CVector3f& point, uint16_t id) const {
  // The view depth: the distance along the camera's axis (the same on both paths and map kinds).
  const float cos_pitch = float(trig_tables.cos(outdoor_camera.pitch)) / 65536.0f;
  const float fx = cos_pitch * float(trig_tables.cos(outdoor_camera.yaw)) / 65536.0f;
  const float fy = cos_pitch * float(trig_tables.sin(outdoor_camera.yaw)) / 65536.0f;
  const float fz = float(trig_tables.sin(outdoor_camera.pitch)) / 65536.0f;
  const float depth = (point.x - float(outdoor_camera.x)) * fx + (point.y - float(outdoor_camera.y)) * fy +
                      (point.z - float(outdoor_camera.z)) * fz;
  // Points behind the camera get depth 0, and far ones stop at 65535 so the shift can't overflow.
  const int32_t whole = std::clamp(static_cast<int32_t>(depth), 0, 0xFFFF);
  return (static_cast<uint32_t>(whole) << 16) | id;
}

void CVis::ray_hits_indoor_facets(float depth, const PickRay& ray, VisObjectList& list,
                                  const VisSelectionFilter& filter) const {
  // Shared by the whole loop and lowered by each hit. With facets at 900, 400 and 600 in that
  // order, the first two are added and the third is refused; the list is no full record of what
  // the ray crosses.
  float limit = depth;
  const CIndoorLevel& level = indoor_level;
  const int n = std::clamp<int>(indoor_view_list.facet_count, 0, IndoorViewList::kMaxFacets);
  for (int i = 0; i < n; ++i) {
    const int f = indoor_view_list.facets[i].facet;
    if (f < 0 || f >= level.facet_count) continue;
    if (!is_part_of_selection(f, filter)) continue;
    if (pick_core().is_facet_back_facing(level, f)) continue;
    CVector3f p;
    if (!ray_hits_facet(ray, &limit, &p, f, -1)) continue;
    // The low three bits of the id hold the tag 6 and the facet index sits above them: facet 5 has
    // id 46.
    list.add(static_cast<uint32_t>(f), facet_depth_key(p, static_cast<uint16_t>((f << 3) | 6)), VIS_FACET);
  }
}

void CVis::ray_hits_model_facets(float depth, const PickRay& ray, VisObjectList& list,
                                 const VisSelectionFilter& filter, bool near_only) const {
  float limit = depth;
  const COutdoorMap& map = outdoor_map;
  if (!map.models) return;
  for (int m = 0; m < map.model_count && m < 128; ++m) {
    // Receives the model's nearness from is_model_in_view; it matters only when the caller asked
    // for near models.
    int near = 0;
    if (!is_model_in_view(m, &near)) continue;
    if (near_only && !near) continue;
    // A facet number must fit the low six bits of the packed candidate, hence the cap of 64. Model
    // 3, facet 5 is packed as 197.
    const int facets = std::min(map.models[m].facet_count, 64);
    for (int f = 0; f < facets; ++f) {
      if (!is_part_of_selection((m << 6) | f, filter)) continue;
      CVector3f p;
      if (!ray_hits_facet(ray, &limit, &p, f, m)) continue;
      list.add(static_cast<uint32_t>((m << 6) | f), facet_depth_key(p, building_object_id(m, f)), VIS_FACET);
    }
  }
}

// Nearness narrows the outdoor sweep only; indoors the argument has no effect.
void CVis::sweep(const PickRay& ray, VisObjectList& list, const VisSelectionFilter& filter, bool near_only) const {
  if (map_kind == MAP_KIND_OUTDOOR)
    ray_hits_model_facets(ray.depth, ray, list, filter, near_only);
  else
    ray_hits_indoor_facets(ray.depth, ray, list, filter);
}

// ---- selection ----

bool CVis::is_part_of_selection(int candidate, const VisSelectionFilter& filter) const {
  // For a billboard the candidate is an index into the sorted polygons, not into the billboard
  // list. For a facet it is the facet index indoors and the packed model and facet outdoors.
  if (filter.type == VIS_BILLBOARD) {
    const Billboard* b = sorted_billboard(candidate);
    if (!b) return false;
    const uint16_t id = static_cast<uint16_t>(b->depth_key & 0xFFFF);
    const uint32_t kind = id & 7u;
    const int index = id >> 3;
    // This flag settles the answer alone: the masks and the remaining flags are not looked at.
    if (filter.flags & VIS_FILTER_NOT_KIND) return kind != filter.kind;
    // Other kinds pass freely here. A decoration passes only with one of its two events set or
    // when its kind is interactive.
    if (filter.flags & VIS_FILTER_EXCLUDE_NO_EVENT) {
      if (kind != filter.kind) return true;
      if (filter.kind != 5) {
        CFatalException::report("Unsupported \"exclusion if no event\" type in CVis::is_part_of_selection", __FILE__,
                                __LINE__);
        return true;
      }
      if (index >= decoration_count || index >= kDecorationSlots) return false;
      const Decoration& d = decorations[index];
      if (d.event_id != 0 || d.event_id2 != 0) return true;
      return is_interactive_decoration(d.kind);
    }
    if (kind != filter.kind) return false;
    if (kind != 3) {
      CFatalException::report("Default case reached in VIS", __FILE__, __LINE__);
      return true;
    }
    if (index >= actor_count || index >= kMaxActors) return false;
    const Actor& a = actors[index];
    // The masks hold one bit per AI state, so state 4 tests bit 0x10. Exclusion wins when a state
    // is in both masks.
    const uint32_t bit = 1u << (a.ai_state & 31);
    if ((bit & filter.exclude) || !(bit & filter.include)) return false;
    if ((filter.flags & VIS_FILTER_MONSTER_KIND) && !monster_is_of_kind(a.monster.id, 1)) return false;
    if (filter.flags & VIS_FILTER_ALIVE_ONLY) return actor_relation(&a, nullptr) != 0;
    return true;
  }
  if (filter.type == VIS_FACET) {
    // Only kind 1 asks for an event and checks the attributes.
    if (filter.kind != 1) return true;
    uint32_t attributes = 0;
    int event = 0;
    if (map_kind == MAP_KIND_OUTDOOR) {
      const ODMFacet* f = model_facet(candidate >> 6, candidate & 63);
      if (!f) return false;
      attributes = f->attributes, event = f->event_id;
    } else {
      const CIndoorLevel& level = indoor_level;
      if (!level.facets || candidate < 0 || candidate >= level.facet_count) return false;
      const BLVFacet& f = level.facets[candidate];
      attributes = f.attributes;
      // A facet without a valid extra record keeps event 0 and is refused below.
      if (level.facet_extras && f.extra >= 0 && f.extra < level.facet_extra_count) event = level.facet_extras[f.extra].event_id;
    }
    // Wants an event, no excluded attribute and at least one included one. Even with a full
    // include mask, a facet with no attribute bits set fails.
    if (event == 0 || (attributes & filter.exclude)) return false;
    return (attributes & filter.include) != 0;
  }
  return true;
}

// ---- billboards ----

int32_t CVis::nearest_facet_depth(float x, float y, float depth, bool near_only) const {
  // Static storage that the next call overwrites. find_nearest_billboard keeps a separate list
  // because its loop reaches this method while its own results are still being collected.
  static VisObjectList scratch;
  scratch.clear();
  sweep(build_pick_ray(x, y, depth), scratch, vis_filter_all_facets, near_only);
  // -1 says the ray met nothing within depth, which callers must keep apart from depth 0.
  if (scratch.count == 0) return -1;
  create_object_pointers(scratch, 0);
  scratch.sort();
  return static_cast<int32_t>(scratch.view[0]->depth_key >> 16);
}

bool CVis::is_billboard_visible(float range, int entry) const {
  const Billboard* b = sorted_billboard(entry);
  if (!b) return false;
  const uint32_t key = static_cast<uint32_t>(b->depth_key);
  // The id bits act as a small fraction of the depth, so a billboard at depth 512 with a nonzero
  // id is already beyond a range of 512.
  if (float(key) / 65536.0f > range) return false;
  const int32_t d = static_cast<int32_t>(key >> 16);
  const auto clear_before = [&](float x, float y) {
    const int32_t nearest = nearest_facet_depth(x, y, range, false);
    // A facet at the same whole depth hides the billboard: at depth 500, a facet at 500 blocks the
    // point and one at 501 does not.
    return nearest < 0 || nearest > d;
  };
  const plat::D3DTLVERTEX* v = sorted_polygons[entry].vertices;
  const ScreenBox box = sorted_box(sorted_polygons[entry]);
  const float cx = (box.x0 + box.x1) / 2.0f, cy = (box.y0 + box.y1) / 2.0f;
  // One clear point is enough. The centre goes first since each point costs a full sweep over the
  // facets; points outside the view are not tried.
  if (in_view_rect(cx, cy) && clear_before(cx, cy)) return true;
  for (int k = 0; k < 4; ++k)
    if (in_view_rect(v[k].sx, v[k].sy) && clear_before(v[k].sx, v[k].sy)) return true;
  if (map_kind == MAP_KIND_OUTDOOR) {
    // The middle of the bottom edge, where the thing stands on the ground.
    const float bx = cx, by = box.y1;
    if (in_view_rect(bx, by) && clear_before(bx, by)) return true;
  }
  return false;
}

int32_t CVis::find_nearest_billboard(uint32_t kind, uint32_t reach, uint32_t include, uint32_t exclude,
                                     uint32_t flags) const {
  static VisObjectList scratch;
  scratch.clear();
  const VisSelectionFilter filter{VIS_BILLBOARD, kind, include, exclude, flags};
  const int n = sorted_entry_count();
  for (int i = 0; i < n; ++i) {
    const Billboard* b = sorted_billboard(i);
    // The filter runs before the visibility test, which may cast several rays.
    if (!b || !is_part_of_selection(i, filter) || !is_billboard_visible(float(reach), i)) continue;
    scratch.add(static_cast<uint32_t>(sorted_polygons[i].billboard), static_cast<uint32_t>(b->depth_key), VIS_BILLBOARD);
  }
  if (scratch.count == 0) return -1;
  create_object_pointers(scratch, 1);
  scratch.sort();
  // Returns the whole key, depth and id together, or -1 when nothing qualifies; shift right by 16
  // for the depth.
  return static_cast<int32_t>(scratch.view[0]->depth_key);
}

int32_t CVis::get_object_zbuf_val(const CObjectInfo& info) const {
  if (info.type == VIS_BILLBOARD || info.type == VIS_FACET) return static_cast<int32_t>(info.depth_key);
  CFatalException::report("Undefined type requested for: CVis::get_object_zbuf_val()", __FILE__, __LINE__);
  return -1;
}

// Reads the front of pick_list as the last pick left it, so the answer is only as fresh as that
// pick.
int32_t CVis::get_picked_zbuf_val() const {
  if (pick_list.count <= 0 || !pick_list.view[0]) return -1;
  return get_object_zbuf_val(*pick_list.view[0]);
}

// ---- picks ----

bool CVis::pick_at_point(float depth, float x, float y, const VisSelectionFilter& billboard_filter,
                         const VisSelectionFilter& facet_filter) {
  // Emptied at once, so a pick that finds nothing leaves no earlier result behind. The method
  // returns true even then; callers must look at the count.
  pick_list.clear();
  const PickRay ray = build_pick_ray(x, y, depth);
  const int n = sorted_entry_count();
  for (int i = 0; i < n; ++i) {
    const Billboard* b = sorted_billboard(i);
    if (!b || !is_part_of_selection(i, billboard_filter)) continue;
    const ScreenBox box = sorted_box(sorted_polygons[i]);
    // One pixel of margin on each side makes thin billboards easier to hit.
    if (x < box.x0 - 1.0f || x > box.x1 + 1.0f || y < box.y0 - 1.0f || y > box.y1 + 1.0f) continue;
    if (!is_billboard_visible(depth, i)) continue;
    // The filter was given the sorted index i, but the stored object is the billboard's own index.
    pick_list.add(static_cast<uint32_t>(sorted_polygons[i].billboard), static_cast<uint32_t>(b->depth_key), VIS_BILLBOARD);
  }
  sweep(ray, pick_list, facet_filter, false);
  create_object_pointers(pick_list, 0);
  pick_list.sort();
  return true;
}

// Accepts a facet when its nearest corner is within range and a ray through the centre of its
// screen box meets it first. The result is written only on success.
bool CVis::facet_in_range(int facet, int model, uint16_t id, CObjectInfo* out) const {
  FacetCopy c;
  if (!facet_copy(facet, model, c, true) || c.vertex_count < 3) return false;
  static RenderVertex work[64];
  for (int i = 0; i < c.vertex_count; ++i) {
    work[i] = RenderVertex{};
    work[i].world_x = float(c.x[i]), work[i].world_y = float(c.y[i]), work[i].world_z = float(c.z[i]);
  }
  const CCore3D& core = pick_core();
  // Projection works on the view coordinates, so the transform has to come first.
  core.transform_to_view(work, c.vertex_count);
  core.project(work, c.vertex_count, true);
  float nearest = work[0].depth;
  float min_x = work[0].screen_x, max_x = min_x, min_y = work[0].screen_y, max_y = min_y;
  for (int i = 1; i < c.vertex_count; ++i) {
    nearest = std::min(nearest, work[i].depth);
    min_x = std::min(min_x, work[i].screen_x), max_x = std::max(max_x, work[i].screen_x);
    min_y = std::min(min_y, work[i].screen_y), max_y = std::max(max_y, work[i].screen_y);
  }
  if (nearest > float(range)) return false;
  const float cx = (min_x + max_x) / 2.0f, cy = (min_y + max_y) / 2.0f;
  // Hidden when the nearest billboard over its centre covers its whole screen box.
  int cover = -1;
  uint32_t cover_key = 0xFFFFFFFFu;
  const int n = sorted_entry_count();
  for (int i = 0; i < n; ++i) {
    const Billboard* b = sorted_billboard(i);
    if (!b) continue;
    const ScreenBox box = sorted_box(sorted_polygons[i]);
    if (cx < box.x0 - 1.0f || cx > box.x1 + 1.0f || cy < box.y0 - 1.0f || cy > box.y1 + 1.0f) continue;
    // Keeps the smallest key among the billboards over the centre, which is the nearest of them.
    if (static_cast<uint32_t>(b->depth_key) < cover_key) cover_key = static_cast<uint32_t>(b->depth_key), cover = i;
  }
  if (cover >= 0) {
    const plat::D3DTLVERTEX* v = sorted_polygons[cover].vertices;
    if (v[0].sx <= min_x && v[0].sy <= min_y && max_x <= v[3].sx && max_y <= v[1].sy) return false;
  }
  static VisObjectList scratch;
  scratch.clear();
  // The filter takes in all facets, so walls that are no candidates themselves can still stand in
  // the way.
  sweep(build_pick_ray(cx, cy, float(range)), scratch, vis_filter_all_facets, true);
  if (scratch.count == 0) return false;
  create_object_pointers(scratch, 0);
  scratch.sort();
  for (int i = 0; i < scratch.count; ++i) {
    const CObjectInfo& e = *scratch.view[i];
    // Facets are matched by the id in the low half of the key, so the id passed in must be built
    // the same way as in the sweep.
    if (e.type != VIS_FACET || (e.depth_key & 0xFFFF) != id) continue;
    // Another facet sorted in front means this one is hidden at its centre.
    if (scratch.count != 1 && i != 0) return false;
    if (out) *out = e;
    return true;
  }
  return false;
}

bool CVis::pick_in_range(VisObjectList* target, const VisSelectionFilter& billboard_filter,
                         const VisSelectionFilter& facet_filter) {
  // With a target given, pick_list keeps its earlier contents and the queries on it still answer
  // for the earlier pick.
  VisObjectList& list = target ? *target : pick_list;
  list.clear();
  const float reach = float(range);
  const int n = sorted_entry_count();
  for (int i = 0; i < n; ++i) {
    const Billboard* b = sorted_billboard(i);
    if (!b || !is_part_of_selection(i, billboard_filter) || !is_billboard_visible(reach, i)) continue;
    list.add(static_cast<uint32_t>(sorted_polygons[i].billboard), static_cast<uint32_t>(b->depth_key), VIS_BILLBOARD);
  }
  CObjectInfo found;
  if (map_kind == MAP_KIND_OUTDOOR) {
    const COutdoorMap& map = outdoor_map;
    for (int m = 0; map.models && m < map.model_count && m < 128; ++m) {
      int near = 0;
      // Must agree with the near-only sweep inside facet_in_range, which would not find facets of
      // a model that is not near.
      if (!is_model_in_view(m, &near) || !near) continue;
      const int facets = std::min(map.models[m].facet_count, 64);
      for (int f = 0; f < facets; ++f) {
        if (!is_part_of_selection((m << 6) | f, facet_filter)) continue;
        if (facet_in_range(f, m, building_object_id(m, f), &found)) list.add(found.object, found.depth_key, found.type);
      }
    }
  } else {
    const CIndoorLevel& level = indoor_level;
    const int count = std::clamp<int>(indoor_view_list.facet_count, 0, IndoorViewList::kMaxFacets);
    for (int i = 0; i < count; ++i) {
      const int f = indoor_view_list.facets[i].facet;
      if (f < 0 || f >= level.facet_count) continue;
      if (pick_core().is_facet_back_facing(level, f) || !is_part_of_selection(f, facet_filter)) continue;
      // The entry is copied out through found, because the list it came from is reused by the next
      // call.
      if (facet_in_range(f, -1, static_cast<uint16_t>((f << 3) | 6), &found)) list.add(found.object, found.depth_key, found.type);
    }
  }
  create_object_pointers(list, 1);
  list.sort();
  return true;
}

int32_t pick_value_under_cursor() {
  // On the hardware path the value comes from the last pick, not from the present cursor position;
  // the software path reads the depth buffer at the cursor's pixel. Both answer -1 when there is
  // nothing to read.
  if (viewport.hardware_path) return vis ? vis->get_picked_zbuf_val() : -1;
  if (!screen.zbuffer || !mouse) return -1;
  int32_t x = 0, y = 0;
  mouse->get_xy(&x, &y);
  if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return -1;
  return static_cast<int32_t>(screen.zbuffer[static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)]);
}
