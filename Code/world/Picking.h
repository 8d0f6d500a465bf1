// Picking: what lies under a screen point and what lies in front of the party within reach, for
// the hardware path, where no software depth and object-id buffer exists. `CVis` casts rays from
// the eye through screen points and tests them against the facets that can be seen (the portal
// traversal's visible list indoors, the facets of the models in view outdoors), collects the
// billboards of the frame's sorted translucent list (`sorted_polygons`, the display's) that pass a
// selection filter, and orders both by a depth key (integer view depth << 16 | object id).
//
// Owned by the 3D world; the game object creates the one `CVis` and publishes it as `vis` while it
// exists. Called by the game object's pick (the hover pick and clicks in the view), by the
// interaction with what lies in front of the party and by the combat code (the nearest billboard
// of a kind). Main thread only.
//
// Nothing is allocated per pick: every list is a fixed array of 512 entries; candidates and hits
// beyond that are dropped. Entries name facets by index (outdoors (model << 6) | facet), never by
// pointer; every index read from a list, the visible facet list or a key is checked before use.
#pragma once
#include <cstdint>

#include "world/Geometry.h"

// One pick entry: what was hit, its depth key and its type.
struct CObjectInfo {
  uint32_t object = 0;       // billboard index, indoor facet index, or (model << 6) | facet outdoors
  uint32_t depth_key = 0xFFFFFFFFu;  // integer view depth << 16 | object id
  uint32_t type = 0;         // 1 billboard, 2 facet
};
static_assert(sizeof(CObjectInfo) == 12);

constexpr uint32_t VIS_BILLBOARD = 1;
constexpr uint32_t VIS_FACET = 2;

// A list of pick entries in collection order with a view of pointers that sorting orders.
class VisObjectList {
 public:
  static constexpr int kCapacity = 512;
  virtual ~VisObjectList() = default;

  // Empties the list (entries back to {0, -1, 0}).
  void clear();
  // Appends an entry; false (and nothing added) when the list is full.
  bool add(uint32_t object, uint32_t depth_key, uint32_t type);
  // Sorts the view by depth (the key with its low 16 bits cleared, compared signed), with the
  // quicksort whose order of equal depths callers rely on.
  void sort();

  CObjectInfo entries[kCapacity];
  CObjectInfo* view[kCapacity] = {};
  int32_t count = 0;
};

// Fills the view with one pointer per entry in entry order (flag 0 or 1); any other flag is
// reported and leaves the view as it was.
void create_object_pointers(VisObjectList& list, int flag);

struct VisSelectionFilter {
  uint32_t type = 0;  // 1 billboard, 2 facet
  uint32_t kind = 0;
  uint32_t include = 0;
  uint32_t exclude = 0;
  uint32_t flags = 0;
};

constexpr uint32_t VIS_FILTER_ALIVE_ONLY = 0x1;        // actors: only those related to the party
constexpr uint32_t VIS_FILTER_NOT_KIND = 0x2;          // billboards of every other kind pass
constexpr uint32_t VIS_FILTER_EXCLUDE_NO_EVENT = 0x4;  // decorations without an event fail
constexpr uint32_t VIS_FILTER_MONSTER_KIND = 0x8;      // actors: only monsters of kind 1

extern VisSelectionFilter vis_filter_event_decorations;
extern VisSelectionFilter vis_filter_event_facets;
extern VisSelectionFilter vis_filter_all_facets;
extern VisSelectionFilter vis_filter_decorations;
extern VisSelectionFilter vis_filter_hover_decorations;

// A ray from the eye: start (world x, y, z of `start`) and unit direction (world x, y, z of
// `direction`), running for `depth`.
struct PickRay {
  RenderVertex start;
  RenderVertex direction;
  float depth = 0.0f;
};

class CVis {
 public:
  static constexpr int kDefaultRange = 512;

  CVis() = default;
  virtual ~CVis() = default;
  CVis(const CVis&) = delete;
  CVis& operator=(const CVis&) = delete;

  // ---- rays and facets ----
  // The ray from the camera through screen point (x, y), `depth` long.
  PickRay build_pick_ray(float x, float y, float depth) const;
  // Whether the ray meets the facet (indoor facet index with model -1, else facet `facet` of
  // outdoor model `model`) from its front, no farther than *limit, inside its box and polygon.
  // On a hit *limit becomes the distance and *hit the point.
  bool ray_hits_facet(const PickRay& ray, float* limit, CVector3f* hit, int facet, int model) const;
  // Whether the point lies inside the facet's polygon, projected on the plane its attributes name.
  bool point_in_facet(int facet, int16_t x, int16_t y, int16_t z, int model) const;
  // The depth key of a facet hit at `point` with the facet's object id.
  uint32_t facet_depth_key(const CVector3f& point, uint16_t id) const;
  // Sweeps over the frame's visible facets (indoors) or the models in view (outdoors; with
  // `near_only` only those whose surroundings hold the camera), appending {facet, key, 2}.
  void ray_hits_indoor_facets(float depth, const PickRay& ray, VisObjectList& list,
                              const VisSelectionFilter& filter) const;
  void ray_hits_model_facets(float depth, const PickRay& ray, VisObjectList& list,
                             const VisSelectionFilter& filter, bool near_only) const;

  // ---- picks ----
  // Fills the pick list with what lies under (x, y) within `depth`: billboards through the
  // billboard filter, facets through the facet filter. True.
  bool pick_at_point(float depth, float x, float y, const VisSelectionFilter& billboards,
                     const VisSelectionFilter& facets);
  // Fills `list` (null: the pick list) with what lies within `range` in front. True.
  bool pick_in_range(VisObjectList* list, const VisSelectionFilter& billboards, const VisSelectionFilter& facets);
  // Candidate: the sorted-polygon index for billboard filters; the facet index (indoors) or
  // (model << 6) | facet (outdoors) for facet filters.
  bool is_part_of_selection(int candidate, const VisSelectionFilter& filter) const;
  // Whether the billboard of sorted polygon `entry` can be seen within `range`.
  bool is_billboard_visible(float range, int entry) const;
  // The depth key of the nearest billboard passing {1, kind, include, exclude, flags} within
  // `range`, or -1.
  int32_t find_nearest_billboard(uint32_t kind, uint32_t range, uint32_t include, uint32_t exclude,
                                 uint32_t flags) const;
  int32_t get_object_zbuf_val(const CObjectInfo& info) const;
  // -1 for an empty pick list, else the key of the first entry of its sorted view.
  int32_t get_picked_zbuf_val() const;
  // The entry of the facet `facet` (id `id`) when it lies within range and nothing else stands
  // before its centre; false otherwise.
  bool facet_in_range(int facet, int model, uint16_t id, CObjectInfo* out) const;

  VisObjectList pick_list;
  int32_t range = kDefaultRange;

 private:
  // Sweeps one ray into `list` for the map kind (outdoors every model in view, or only the near
  // ones).
  void sweep(const PickRay& ray, VisObjectList& list, const VisSelectionFilter& filter, bool near_only) const;
  // Nearest hit's depth part of the ray through (x, y) (sorted scratch sweep), or -1 for none.
  int32_t nearest_facet_depth(float x, float y, float depth, bool near_only) const;
};

// The game object's picking while it exists (null otherwise).
extern CVis* vis;

// The pick value (integer depth << 16 | object id) of what lies under the mouse pointer in the 3D
// view: on the hardware path the nearest entry of `vis`'s pick list (this frame's hover pick), else
// the depth and object-id buffer at the pointer. -1 when there is nothing to read (no picking
// object, no buffer, no mouse, the pointer off the buffer).
int32_t pick_value_under_cursor();
