// The indoor camera `indoor_camera`, the frame's visible lists `indoor_view_list` (visible facets
// with the portal view node each is seen through, the portal view nodes with their span rows and
// frustum planes, the visible sectors) and the portal traversal that fills them, walking outward
// from the eye's sector through the portals that can be seen. Also the indoor frame itself
// (`render_indoor_scene`, `prepare_indoor_scene`) and the drawing dispatch.
//
// Owned by the 3D world. The game-view frame composition calls render_indoor_scene once per indoor
// frame; the facet drawers read the camera (and its current span rows), the billboard collectors
// read the visible sectors, the 3D core reads the eye the camera leaves in `core3d_indoor_eye`.
//
// The traversal is bounded: at most 150 nodes (so the portal recursion is at most 150 deep), at
// most 1000 visible facets, facet list indices checked against the sector's lists, and one budget
// of work for the whole frame (IndoorViewList::kFrameWork facet steps and BSP node visits, shared
// by every nested walk). The BSP walks do not recurse: they keep their nodes on an explicit stack
// with room for a tree of CIndoorLevel::kMaxBSPDepth for each of the nested walks (the loader
// refuses deeper trees), so a damaged or hostile level cannot overflow the call stack or loop.
#pragma once
#include <cstdint>
#include <functional>

#include "world/Geometry.h"
#include "world/PolyWork.h"

class CIndoorLevel;
class CCore3D;

struct IndoorViewParams {
  int32_t time = 0;
  int32_t flags = 0;
  int32_t eye_x = 0, eye_y = 0, eye_z = 0;
  int32_t yaw = 0, pitch = 0;
  int32_t field_of_view = 65;  // degrees
  uint16_t* frame_buffer = nullptr;
  int32_t screen_width = 640, screen_height = 480;
  int32_t x1 = 0, y1 = 0, x2 = 639, y2 = 479;  // inclusive
  int32_t horizon = 0x8000;                     // 16.16 share of the view height above the horizon
  uint32_t* depth_buffer = nullptr;
};

struct IndoorCamera {
  int32_t time = 0, flags = 0;
  int32_t eye_x = 0, eye_y = 0, eye_z = 0, yaw = 0, pitch = 0;
  int32_t sector = 0;
  int32_t cos_yaw = 0x10000, sin_yaw = 0, cos_pitch = 0x10000, sin_pitch = 0;  // 16.16
  float cos_yaw_f = 1.0f, sin_yaw_f = 0.0f, cos_pitch_f = 1.0f, sin_pitch_f = 0.0f;
  int32_t focal_length = 0;             // 16.16
  int32_t reciprocal_focal_length = 0;  // 16.16
  uint16_t* frame_buffer = nullptr;
  int32_t screen_width = 640, screen_height = 480;
  int32_t x1 = 0, y1 = 0, x2 = 639, y2 = 479, horizon = 0x8000;
  uint32_t* depth_buffer = nullptr;
  int32_t view_height = 480, view_width = 640, centre_x = 319, centre_y = 239;
  const PortalSpanRows* spans = nullptr;  // the node being drawn (software path)

  // Copies the parameters, finds the eye's sector, derives the sines, cosines, focal length and
  // centre, and fills `core3d_indoor_eye`. `hardware` selects the hardware path's conventions.
  void setup(const IndoorViewParams& params, bool hardware);
};
extern IndoorCamera indoor_camera;

struct PortalViewNode {
  int16_t sector = 0;
  int16_t box_min_x = 0, box_min_y = 0, box_max_x = 0, box_max_y = 0;
  PortalSpanRows spans;
  int16_t entry_portal = -1;
  int32_t frustum_source = -1;
  CPlane3f planes[4];
  RenderVertex corners[4];

  // Rows y1 to y2 get left x1 and right x2; every other row is empty.
  void set_span_rows(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { spans.set_rect(x1, y1, x2, y2); }
};

struct IndoorViewList {
  static constexpr int kMaxFacets = 1000;
  static constexpr int kMaxNodes = 150;
  static constexpr int kMaxSectors = 150;
  // Facet steps and BSP node visits of one frame, all walks together. A frame that needs more
  // already overflows the visible facet list many times over; the budget only bounds the work a
  // hostile level can ask for (nested walks through facing portals over deep trees).
  static constexpr int32_t kFrameWork = 65536;

  struct Entry {
    int16_t facet, node;
  };
  int32_t facet_count = 0;
  Entry facets[kMaxFacets] = {};
  int32_t node_count = 0;
  PortalViewNode nodes[kMaxNodes];
  int32_t sector_count = 0;
  int16_t sectors[kMaxSectors] = {};
  // What is left of the frame's work budget (reset by begin_portal_traversal).
  int32_t work_left = 0;

  // The distinct sector ids of the nodes, in node order.
  void collect_visible_sectors();
  bool sector_visible(int sector) const;
};
extern IndoorViewList indoor_view_list;

// The 3D core the indoor routines use: the game object's, else one of this module's own.
const CCore3D& indoor_core();

void render_indoor_scene(const IndoorViewParams& params);
// The parameters of the game's indoor frame: the camera (`outdoor_camera`, which the frame
// composition puts at the party's eyes), field of view 65, the display's drawing and depth
// buffers, the viewport and the game timer's total.
IndoorViewParams game_indoor_view_params();
// The game's indoor frame (game_indoor_view_params), when there is something to draw into.
void render_game_indoor_scene();
void prepare_indoor_scene(const IndoorViewParams& params);
void begin_portal_traversal();
void traverse_portal_node(int node);
void traverse_sector_bsp(int node, int bsp_node);
void process_portal_facet_software(int node, int facet);
void process_portal_facet_d3d(int node, int facet);
void draw_visible_facets(bool hardware);
