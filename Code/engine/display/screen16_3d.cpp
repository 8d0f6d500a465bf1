#include "engine/display/screen16_3d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/data/SpriteArchive.h"
#include "engine/display/D3DRenderer.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Settings.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"

SortedPolygon sorted_polygons[kSortedPolygonCapacity];
int32_t num_sorted_polygons = 0;
bool fog_suspended = false;

namespace {

constexpr const char* kSource = "screen16_3d";
constexpr plat::DWORD kFanFlags = plat::D3DDP_DONOTUPDATEEXTENTS | plat::D3DDP_DONOTLIGHT;
constexpr int kImmediateVertices = 64;

// The one vertex array of the immediate draws.
plat::D3DTLVERTEX immediate[kImmediateVertices];

void check(plat::HRESULT result, int line) { CFatalException::check(result, kSource, line, 0); }

// The display whose device the module draws on now (the member functions set it; the list's
// drawing uses the one that ends its 3D phase).
const HiScreen16* current = &screen;

plat::Direct3DDevice* device() { return current->D3Drend ? current->D3Drend->device : nullptr; }

// A render state whose change the lit-face passes test.
void state(plat::D3DRENDERSTATETYPE s, plat::DWORD value, int line) {
  if (plat::Direct3DDevice* d = device()) check(d->SetRenderState(s, value), line);
}
// One that nobody tests (the list's and the sky's draws).
void state_untested(plat::D3DRENDERSTATETYPE s, plat::DWORD value) {
  if (plat::Direct3DDevice* d = device()) d->SetRenderState(s, value);
}
void stage_state(plat::D3DTEXTURESTAGESTATETYPE s, plat::DWORD value) {
  if (plat::Direct3DDevice* d = device()) d->SetTextureStageState(0, s, value);
}

// Makes `display` the current one for the scope of a member function.
struct On {
  const HiScreen16* previous;
  explicit On(const HiScreen16* display) : previous(current) { current = display; }
  ~On() { current = previous; }
};

uint32_t grey(int g) {
  const uint32_t v = uint32_t(std::clamp(g, 0, 255));
  return (v << 16) | (v << 8) | v;
}

// The parts of a vertex light that the vertex takes: the shade colour and, with fog on, the fog
// factor.
uint32_t shade_of(const VertexLight& light) { return light.shade & 0xFFFFFFu; }
uint32_t fog_of(const VertexLight& light) { return current->fog_on ? light.fog & 0xFF000000u : 0; }

float rhw_of(float depth) { return depth != 0.0f ? 1.0f / depth : 1.0f; }

// The z of the map kind this 3D phase draws.
float frame_z(float depth) { return current->outdoor_3d ? outdoor_depth_to_z(depth) : indoor_depth_to_z(depth); }

// Fills the immediate array from projected vertices; false when there are too few or too many.
bool fill_immediate(int count, const ProjectedVertex* v) {
  if (count < 3 || count > kImmediateVertices || !v) return false;
  for (int i = 0; i < count; ++i) {
    plat::D3DTLVERTEX& o = immediate[i];
    o.sx = v[i].screen_x;
    o.sy = v[i].screen_y;
    o.tu = v[i].u;
    o.tv = v[i].v;
  }
  return true;
}

bool phase_open() { return current->nest_3d > 0 && device(); }

// Sets the list's blend for a kind.
void set_kind_blend(int32_t kind) {
  auto fog_back_on = [] {
    state_untested(plat::D3DRENDERSTATE_FOGENABLE, 1);
    state_untested(plat::D3DRENDERSTATE_FOGCOLOR, current->fog_colour & 0xFFFFFF);
    state_untested(plat::D3DRENDERSTATE_FOGTABLEMODE, plat::D3DFOG_NONE);
    fog_suspended = false;
  };
  if (kind == SORTED_ALPHA) {
    if (fog_suspended) fog_back_on();
    state_untested(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_SRCALPHA);
    state_untested(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_INVSRCALPHA);
    state_untested(plat::D3DRENDERSTATE_DITHERENABLE, 1);
  } else if (kind >= SORTED_PARTICLE && kind <= SORTED_ADDITIVE_BILLBOARD) {
    if (current->fog_on && !fog_suspended) {
      state_untested(plat::D3DRENDERSTATE_FOGENABLE, 0);
      fog_suspended = true;
    }
    state_untested(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE);
    state_untested(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ONE);
    state_untested(plat::D3DRENDERSTATE_DITHERENABLE, 0);
  }
}

SortedPolygon* take_slot(float depth, int32_t kind, int32_t billboard) {
  const int slot = insert_sorted_polygon(depth);
  if (slot < 0) return nullptr;
  SortedPolygon& p = sorted_polygons[slot];
  p.texture = nullptr;
  p.vertex_count = 4;
  p.depth = depth;
  p.kind = kind;
  p.billboard = billboard;
  return &p;
}

void add_particle(const ParticleQuad& particle, plat::Direct3DTexture* texture, uint32_t colour, int angle,
                  bool indoor) {
  if (!phase_open()) return;
  const float depth = float(particle.depth) / 65536.0f;
  if (indoor && particle.depth < 0x10000) return;  // nearer than 1.0
  SortedPolygon* p = take_slot(float(particle.depth >> 16), SORTED_PARTICLE, particle.billboard);
  if (!p) return;
  p->texture = texture;
  const float c = float(trig_tables.cos(angle)) / 65536.0f, s = float(trig_tables.sin(angle)) / 65536.0f;
  const float scale = float(particle.scale) / 65536.0f;
  static const float corners[4][2] = {{-12, -13}, {-12, 12}, {12, 12}, {12, -13}};
  static const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const float z = indoor ? indoor_depth_to_z(depth) : outdoor_depth_to_z(depth);
  for (int i = 0; i < 4; ++i) {
    const float lx = corners[i][0], ly = corners[i][1];
    plat::D3DTLVERTEX& v = p->vertices[i];
    v.sx = particle.screen_x + scale * (c * lx - s * ly);
    v.sy = particle.screen_y + scale * (c * ly + s * lx - 12.0f);
    v.sz = z;
    v.rhw = rhw_of(depth);
    v.color = colour;
    v.specular = 0;
    v.tu = uv[i][0];
    v.tv = uv[i][1];
  }
}

void add_billboard(const BillboardQuad& b, const HardwareSprite& sprite, uint32_t colour, uint32_t specular,
                   bool additive, bool indoor) {
  SortedPolygon* p = take_slot(float(b.depth >> 16), additive ? SORTED_ADDITIVE_BILLBOARD : SORTED_ALPHA, b.index);
  if (!p) return;
  p->texture = sprite.texture;
  const float hs = float(b.x_scale) / 65536.0f, vs = float(b.y_scale) / 65536.0f;
  const float x = float(b.screen_x), y = float(b.screen_y);
  const float fw = float(sprite.frame_width), fh = float(sprite.frame_height);
  const float cl = float(sprite.content_left), ct = float(sprite.content_top);
  const float cw = float(sprite.content_width), ch = float(sprite.content_height);
  float left_offset = fw / 2.0f - cl;             // to the content's left edge, leftwards
  float right_offset = cl + cw - fw + fw / 2.0f;  // to its right edge, rightwards
  float u_left = 0.0f, u_right = 1.0f;
  if (b.mirrored) {
    std::swap(left_offset, right_offset);
    std::swap(u_left, u_right);
  }
  const float left = x - left_offset * hs, right = x + right_offset * hs;
  const float top = y - (fh - ct) * vs, bottom = y - (fh - ct - ch) * vs;
  const float depth = float(b.depth) / 65536.0f;
  const float z = indoor ? indoor_depth_to_z(depth) : outdoor_depth_to_z(depth);
  const float corners[4][4] = {{left, top, u_left, 0}, {right, top, u_right, 0}, {right, bottom, u_right, 1},
                               {left, bottom, u_left, 1}};
  for (int i = 0; i < 4; ++i) {
    plat::D3DTLVERTEX& v = p->vertices[i];
    v.sx = corners[i][0];
    v.sy = corners[i][1];
    v.sz = z;
    v.rhw = rhw_of(depth);
    v.color = colour;
    v.specular = specular;
    v.tu = corners[i][2];
    v.tv = corners[i][3];
  }
}

// The colour of a billboard: the shade colour, tinted; an additive one halved with alpha 0.
uint32_t billboard_colour(uint32_t shade, uint32_t tint, bool tint_applies, bool additive) {
  uint32_t c = shade;
  if (tint_applies && current->tinting) {
    c = modulate_argb(shade, tint);
    if (additive) c = (c >> 1) & 0x7F7F7F;
  }
  return c;
}

// Steps 3.1 to 3.5 of a lit face with light maps, over the vertices in `immediate` (their
// diffuse and specular already the face's): the vertex colours alone with depth writes off, the
// face's light maps added, the frame multiplied by the texture, and outdoors with fog the fog laid
// over. Every state change and draw is tested.
void draw_lightmapped_face(int count, plat::Direct3DTexture* texture, FaceLightmaps& lightmaps, bool outdoor) {
  plat::Direct3DDevice* d = device();
  const bool fog = current->fog_on != 0;
  // Indoor faces are drawn without clipping.
  const plat::DWORD flags = outdoor ? kFanFlags : kFanFlags | plat::D3DDP_DONOTCLIP;
  // 1. The vertex colours.
  state(plat::D3DRENDERSTATE_ZWRITEENABLE, 0, __LINE__);
  check(d->SetTextureStageState(0, plat::D3DTSS_ADDRESS, plat::D3DTADDRESS_WRAP), __LINE__);
  if (fog) state(plat::D3DRENDERSTATE_FOGENABLE, 0, __LINE__);
  check(d->SetTexture(0, nullptr), __LINE__);
  check(d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, immediate, plat::DWORD(count), flags),
        __LINE__);
  // 2. The light maps, additively.
  state(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE, __LINE__);
  lightmaps.draw_face_lightmaps();
  // 3. The texture multiplies the frame.
  for (int i = 0; i < count; ++i) immediate[i].color = 0xFFFFFFu;
  check(d->SetTexture(0, texture), __LINE__);
  check(d->SetTextureStageState(0, plat::D3DTSS_ADDRESS, plat::D3DTADDRESS_WRAP), __LINE__);
  if (!fog) state(plat::D3DRENDERSTATE_ZWRITEENABLE, 1, __LINE__);
  state(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1, __LINE__);
  state(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ZERO, __LINE__);
  state(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_SRCCOLOR, __LINE__);
  check(d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, immediate, plat::DWORD(count), flags),
        __LINE__);
  // 4. Outdoors with fog: the fog colour by each vertex's fog factor.
  if (outdoor && fog) {
    state(plat::D3DRENDERSTATE_ZWRITEENABLE, 1, __LINE__);
    for (int i = 0; i < count; ++i) {
      immediate[i].color = (immediate[i].specular & 0xFF000000u) | (current->fog_colour & 0xFFFFFF);
      immediate[i].specular = 0;
    }
    check(d->SetTexture(0, nullptr), __LINE__);
    state(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_INVSRCALPHA, __LINE__);
    state(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_SRCALPHA, __LINE__);
    check(d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, immediate, plat::DWORD(count), flags),
          __LINE__);
    state(plat::D3DRENDERSTATE_FOGENABLE, 1, __LINE__);
    state(plat::D3DRENDERSTATE_FOGCOLOR, current->fog_colour & 0xFFFFFF, __LINE__);
    state(plat::D3DRENDERSTATE_FOGTABLEMODE, plat::D3DFOG_NONE, __LINE__);
  } else if (fog) {
    state(plat::D3DRENDERSTATE_FOGENABLE, 1, __LINE__);
  }
  // 5.
  state(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE, __LINE__);
  state(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO, __LINE__);
  state(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 0, __LINE__);
}

}  // namespace

// ---- helpers ----

uint32_t modulate_argb(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    out |= uint32_t(std::lrint(double(x) * double(y) / 255.0)) << shift;
  }
  return out;
}

float outdoor_depth_to_z(float depth) {
  const float mist = float(outdoor_render_settings.mist_distance > 0 ? outdoor_render_settings.mist_distance : 8192);
  return 1.0f - 1.0f / (depth * 1000.0f / mist);
}

float indoor_depth_to_z(float depth) { return 1.0f - 1.0f / (depth * 0.061758894f); }

// ---- the sorted list ----

void reset_sorted_polygons() {
  for (SortedPolygon& p : sorted_polygons) {
    p = SortedPolygon{};
    p.vertex_count = 4;
    p.kind = SORTED_ALPHA;
    p.billboard = -1;
  }
  num_sorted_polygons = 0;
  fog_suspended = false;
}

int insert_sorted_polygon(float depth) {
  if (num_sorted_polygons >= kSortedPolygonLimit) {
    CDebugWarning::report("Sorted polygon list is full!", kSource, __LINE__);
    return -1;
  }
  if (num_sorted_polygons <= 0) {
    num_sorted_polygons = 1;
    return 0;
  }
  int lo = 0, hi = num_sorted_polygons, mid = 0;
  while (lo < hi) {
    mid = lo + (hi - lo) / 2;
    if (depth > sorted_polygons[mid].depth)
      lo = mid + 1;
    else
      hi = mid;
  }
  const int slot = depth > sorted_polygons[mid].depth ? mid + 1 : mid;
  std::memmove(&sorted_polygons[slot + 1], &sorted_polygons[slot],
               sizeof(SortedPolygon) * size_t(num_sorted_polygons - slot));
  ++num_sorted_polygons;
  return slot;
}

void draw_sorted_polygons() { draw_sorted_polygons(screen); }

void draw_sorted_polygons(const HiScreen16& display) {
  On on(&display);
  plat::Direct3DDevice* d = device();
  if (!d) return;
  stage_state(plat::D3DTSS_ADDRESS, plat::D3DTADDRESS_CLAMP);
  state_untested(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  state_untested(plat::D3DRENDERSTATE_ZWRITEENABLE, 0);
  state_untested(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE);
  int32_t previous = -1;
  for (int i = num_sorted_polygons - 1; i >= 0; --i) {
    const SortedPolygon& p = sorted_polygons[i];
    d->SetTexture(0, p.texture);
    if (p.kind != previous) set_kind_blend(p.kind);
    previous = p.kind;
    d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, p.vertices, std::min<uint32_t>(p.vertex_count, 4),
                     kFanFlags);
  }
  if (fog_suspended) {
    state_untested(plat::D3DRENDERSTATE_FOGENABLE, 1);
    state_untested(plat::D3DRENDERSTATE_FOGCOLOR, current->fog_colour & 0xFFFFFF);
    state_untested(plat::D3DRENDERSTATE_FOGTABLEMODE, plat::D3DFOG_NONE);
    fog_suspended = false;
  }
  state_untested(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW);
  state_untested(plat::D3DRENDERSTATE_ZWRITEENABLE, 1);
  state_untested(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  state_untested(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE);
  state_untested(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO);
  state_untested(plat::D3DRENDERSTATE_DITHERENABLE, 1);
}

int sorted_polygon_count() { return num_sorted_polygons; }

int sorted_polygon_billboard(int entry) {
  return entry >= 0 && entry < num_sorted_polygons ? sorted_polygons[entry].billboard : -1;
}

// ---- the display's hardware 3D family ----

void HiScreen16::SetInitialStates() {
  On on(this);
  plat::Direct3DDevice* d = device();
  if (!d) return;
  state(plat::D3DRENDERSTATE_ZENABLE, plat::D3DZB_TRUE, __LINE__);
  state(plat::D3DRENDERSTATE_ZWRITEENABLE, 1, __LINE__);
  state(plat::D3DRENDERSTATE_ZFUNC, plat::D3DCMP_LESS, __LINE__);
  state(plat::D3DRENDERSTATE_SPECULARENABLE, 0, __LINE__);
  state(plat::D3DRENDERSTATE_COLORKEYENABLE, 0, __LINE__);
  state(plat::D3DRENDERSTATE_ALPHATESTENABLE, 0, __LINE__);
  state(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE, __LINE__);
  d->SetTextureStageState(0, plat::D3DTSS_MAGFILTER, plat::D3DTFG_LINEAR);
  d->SetTextureStageState(0, plat::D3DTSS_MINFILTER, plat::D3DTFN_LINEAR);
  d->SetTextureStageState(0, plat::D3DTSS_MIPFILTER, plat::D3DTFP_LINEAR);
  d->SetTextureStageState(0, plat::D3DTSS_ALPHAARG1, plat::D3DTA_TEXTURE);
  d->SetTextureStageState(0, plat::D3DTSS_ALPHAARG2, plat::D3DTA_DIFFUSE);
  d->SetTextureStageState(0, plat::D3DTSS_ALPHAOP, plat::D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, plat::D3DTSS_COLORARG1, plat::D3DTA_TEXTURE);
  d->SetTextureStageState(0, plat::D3DTSS_COLORARG2, plat::D3DTA_DIFFUSE);
  d->SetTextureStageState(0, plat::D3DTSS_COLOROP, plat::D3DTOP_MODULATE);
}

void HiScreen16::DrawOutdoorModelPolygon(int count, const ProjectedVertex* v, const VertexLight* light,
                                         plat::Direct3DTexture* texture, FaceLightmaps* lightmaps) {
  On on(this);
  if (!phase_open() || !light || !fill_immediate(count, v)) return;
  for (int i = 0; i < count; ++i) {
    plat::D3DTLVERTEX& o = immediate[i];
    o.sz = outdoor_depth_to_z(v[i].depth);
    o.rhw = 1.0f / (v[i].depth + 0.0000001f);
    o.color = shade_of(light[i]);
    o.specular = fog_of(light[i]);
  }
  plat::Direct3DDevice* d = device();
  if (lightmaps && lightmaps->face_has_lightmaps()) {
    state(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW, __LINE__);
    draw_lightmapped_face(count, texture, *lightmaps, true);
    return;
  }
  check(d->SetTextureStageState(0, plat::D3DTSS_ADDRESS, plat::D3DTADDRESS_WRAP), __LINE__);
  if (fog_on) {
    state(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1, __LINE__);
    state(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE, __LINE__);
    state(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO, __LINE__);
  }
  state(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW, __LINE__);
  check(d->SetTexture(0, texture), __LINE__);
  check(d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, immediate, plat::DWORD(count), kFanFlags),
        __LINE__);
}

void HiScreen16::DrawTerrainPolygon(int count, const ProjectedVertex* v, const VertexLight* light,
                                    plat::Direct3DTexture* texture, bool translucent, bool clamp,
                                    FaceLightmaps* lightmaps) {
  On on(this);
  if (!phase_open() || !light || !fill_immediate(count, v)) return;
  for (int i = 0; i < count; ++i) {
    plat::D3DTLVERTEX& o = immediate[i];
    o.sz = outdoor_depth_to_z(v[i].depth);
    o.rhw = 1.0f / (v[i].depth + 0.0000001f);
    o.color = shade_of(light[i]);
    o.specular = fog_of(light[i]);
  }
  plat::Direct3DDevice* d = device();
  if (!translucent && lightmaps && lightmaps->face_has_lightmaps()) {
    state(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW, __LINE__);
    draw_lightmapped_face(count, texture, *lightmaps, true);
    return;
  }
  check(d->SetTextureStageState(0, plat::D3DTSS_ADDRESS, clamp ? plat::D3DTADDRESS_CLAMP : plat::D3DTADDRESS_WRAP),
        __LINE__);
  if (fog_on || translucent) {
    state(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1, __LINE__);
    state(plat::D3DRENDERSTATE_SRCBLEND, translucent ? plat::D3DBLEND_SRCALPHA : plat::D3DBLEND_ONE, __LINE__);
    state(plat::D3DRENDERSTATE_DESTBLEND, translucent ? plat::D3DBLEND_INVSRCALPHA : plat::D3DBLEND_ZERO, __LINE__);
  }
  state(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW, __LINE__);
  check(d->SetTexture(0, texture), __LINE__);
  check(d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, immediate, plat::DWORD(count), kFanFlags),
        __LINE__);
  if (translucent) state(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 0, __LINE__);
}

void HiScreen16::DrawSkyPolygon(int count, const ProjectedVertex* v, VertexLight light, plat::Direct3DTexture* texture) {
  On on(this);
  if (!phase_open() || !fill_immediate(count, v)) return;
  const uint32_t colour = shade_of(light);
  const uint32_t fog = fog_of(light);
  for (int i = 0; i < count; ++i) {
    plat::D3DTLVERTEX& o = immediate[i];
    o.sz = 0.9999f;
    o.rhw = rhw_of(v[i].depth);
    o.color = colour;
    o.specular = fog;
  }
  plat::Direct3DDevice* d = device();
  d->SetTextureStageState(0, plat::D3DTSS_ADDRESS, plat::D3DTADDRESS_WRAP);
  if (fog_on) {
    state_untested(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    state_untested(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE);
    state_untested(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO);
  }
  d->SetTexture(0, texture);
  d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, immediate, plat::DWORD(count), kFanFlags);
}

void HiScreen16::DrawIndoorSkyPolygon(int count, const ProjectedVertex* v, int face_light, int minimum_level,
                                      plat::Direct3DTexture* texture) {
  On on(this);
  if (!phase_open() || !fill_immediate(count, v)) return;
  const int level = std::max(31 - (face_light & 31), minimum_level);
  for (int i = 0; i < count; ++i) {
    plat::D3DTLVERTEX& o = immediate[i];
    o.sz = indoor_depth_to_z(v[i].depth);
    o.rhw = rhw_of(v[i].depth);
    o.color = grey(level * 8);
    o.specular = 0;
  }
  plat::Direct3DDevice* d = device();
  check(d->SetTextureStageState(0, plat::D3DTSS_ADDRESS, plat::D3DTADDRESS_WRAP), __LINE__);
  check(d->SetTexture(0, texture), __LINE__);
  check(d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, immediate, plat::DWORD(count),
                         kFanFlags | plat::D3DDP_DONOTCLIP),
        __LINE__);
}

void HiScreen16::DrawIndoorPolygon(int count, const ProjectedVertex* v, plat::Direct3DTexture* texture,
                                   int texture_width, int texture_height, uint32_t /*object_id*/, uint32_t colour,
                                   FaceLightmaps* lightmaps) {
  On on(this);
  if (!phase_open() || !fill_immediate(count, v)) return;
  const float tw = texture_width > 0 ? float(texture_width) : 1.0f;
  const float th = texture_height > 0 ? float(texture_height) : 1.0f;
  for (int i = 0; i < count; ++i) {
    plat::D3DTLVERTEX& o = immediate[i];
    o.sz = indoor_depth_to_z(v[i].depth);
    o.rhw = rhw_of(v[i].depth);
    o.color = colour;
    o.specular = 0;
    o.tu = v[i].u / tw;
    o.tv = v[i].v / th;
  }
  plat::Direct3DDevice* d = device();
  if (lightmaps && lightmaps->face_has_lightmaps()) {
    draw_lightmapped_face(count, texture, *lightmaps, false);
    return;
  }
  check(d->SetTextureStageState(0, plat::D3DTSS_ADDRESS, plat::D3DTADDRESS_WRAP), __LINE__);
  if (fog_on) {
    state(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1, __LINE__);
    state(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE, __LINE__);
    state(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO, __LINE__);
  }
  check(d->SetTexture(0, texture), __LINE__);
  check(d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, immediate, plat::DWORD(count),
                         kFanFlags | plat::D3DDP_DONOTCLIP),
        __LINE__);
}

void HiScreen16::AddParticleIndoor(const ParticleQuad& particle, plat::Direct3DTexture* texture, uint32_t colour,
                                   int angle) {
  On on(this);
  add_particle(particle, texture, colour, angle, true);
}

void HiScreen16::AddParticleOutdoor(const ParticleQuad& particle, plat::Direct3DTexture* texture, uint32_t colour,
                                    int angle) {
  On on(this);
  add_particle(particle, texture, colour, angle, false);
}

void HiScreen16::AddBillboardIndoor(const BillboardQuad& b, const HardwareSprite& sprite, uint32_t colour) {
  On on(this);
  if (!phase_open()) return;
  const bool additive = (colour >> 24) != 0;
  const uint32_t shade = grey((31 - std::clamp(b.light_level, 0, 31)) * 8);
  add_billboard(b, sprite, billboard_colour(shade, colour, colour != 0, additive), 0, additive, true);
}

void HiScreen16::AddBillboardOutdoor(const BillboardQuad& b, const HardwareSprite& sprite) {
  On on(this);
  if (!phase_open()) return;
  const uint32_t tint = uint32_t(b.tint);
  const bool additive = (tint >> 24) != 0;
  const uint32_t shade = shade_of(b.outdoor_light);
  const uint32_t specular = fog_of(b.outdoor_light);
  add_billboard(b, sprite, billboard_colour(shade, tint, (tint & 0xFFFFFF) != 0, additive), specular, additive,
                false);
}

void HiScreen16::AddSortedPolygon(int count, const SortedPolygonVertex* v, uint32_t colour) {
  On on(this);
  if (count < 3 || !v) return;
  float depth = 1000000.0f;
  for (int i = 0; i < count; ++i) depth = std::min(depth, v[i].depth);
  // An entry holds four vertices: a larger polygon is filed as fan pieces of at most four, each
  // at the polygon's depth.
  for (int first = 1; first + 1 < count; first += 2) {
    const int pieces = std::min(3, count - first);  // vertices after the fan's centre
    SortedPolygon* p = take_slot(depth, SORTED_LIGHT_POLYGON, -1);
    if (!p) return;
    p->vertex_count = uint32_t(pieces + 1);
    const int index[4] = {0, first, first + 1, first + 2};
    for (int k = 0; k <= pieces; ++k) {
      const SortedPolygonVertex& in = v[index[k]];
      plat::D3DTLVERTEX& o = p->vertices[k];
      o.sx = in.screen_x;
      o.sy = in.screen_y;
      o.sz = frame_z(in.depth);
      o.rhw = rhw_of(in.depth);
      o.color = (colour >> 24) == 0 ? colour : in.colour;
      o.specular = 0;
      o.tu = o.tv = 0.0f;
    }
  }
}

void HiScreen16::DrawTrail(float x1, float y1, float depth1, float half1, float x2, float y2, float depth2,
                           float half2, plat::Direct3DTexture* texture) {
  On on(this);
  plat::Direct3DDevice* d = device();
  if (!d) return;
  const int32_t dx = int32_t(std::lrint(x2 - x1)), dy = int32_t(std::lrint(y2 - y1));
  const int32_t length = approx_distance(std::abs(dx), std::abs(dy), 0);
  if (length <= 0) return;
  const float px = -float(dy) / float(length), py = float(dx) / float(length);
  plat::D3DTLVERTEX v[4];
  const float points[4][3] = {{x1 + px * half1, y1 + py * half1, depth1},
                              {x1 - px * half1, y1 - py * half1, depth1},
                              {x2 - px * half2, y2 - py * half2, depth2},
                              {x2 + px * half2, y2 + py * half2, depth2}};
  static const float uv[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    v[i].sx = points[i][0];
    v[i].sy = points[i][1];
    v[i].sz = frame_z(points[i][2]);
    v[i].rhw = rhw_of(points[i][2]);
    v[i].color = i == 2 ? 0xFF00FF00u : 0xFFFFFFFFu;
    v[i].specular = 0;
    v[i].tu = uv[i][0];
    v[i].tv = uv[i][1];
  }
  state_untested(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  state_untested(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE);
  state_untested(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ONE);
  state_untested(plat::D3DRENDERSTATE_DITHERENABLE, 0);
  state_untested(plat::D3DRENDERSTATE_ZWRITEENABLE, 0);
  state_untested(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE);
  d->SetTexture(0, texture);
  d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, v, 4, kFanFlags);
  state_untested(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  state_untested(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE);
  state_untested(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO);
  state_untested(plat::D3DRENDERSTATE_DITHERENABLE, 1);
  state_untested(plat::D3DRENDERSTATE_ZWRITEENABLE, 1);
  state_untested(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_CW);
}

void HiScreen16::BlendSpan(int x, int y, int32_t depth, int length, uint32_t colour) {
  On on(this);
  if (!pixels || pixels_pitch <= 0 || !zbuffer || length <= 0) return;
  const int64_t left = std::max<int64_t>(viewport.clip_x1, 0), right = std::min<int64_t>(viewport.clip_x2, width - 1);
  const int64_t top = std::max<int64_t>(viewport.clip_y1, 0), bottom = std::min<int64_t>(viewport.clip_y2, height - 1);
  const int64_t first = x, last = int64_t(x) + length - 1;
  if (last < left || first > right || y < top || y > bottom) return;
  const int64_t from = std::max(first, left), to = std::min(last, right);
  const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  const bool wide_green = green_bits == 6;
  uint16_t half;
  uint16_t mask;
  if (wide_green) {
    half = uint16_t(((r >> 4) << 11) | ((g >> 3) << 5) | (b >> 4));
    mask = 0x7BEF;
  } else {
    half = uint16_t(((r >> 4) << 10) | ((g >> 4) << 5) | (b >> 4));
    mask = 0x3DEF;
  }
  const uint32_t span_depth = uint32_t(depth) >> 16;
  uint16_t* row = pixels + int64_t(y) * pixels_pitch;
  const uint32_t* depths = zbuffer + int64_t(y) * kWidth;
  for (int64_t px = from; px <= to; ++px)
    if ((depths[px] >> 16) > span_depth) row[px] = uint16_t(((row[px] >> 1) & mask) + half);
}

void HiScreen16::BlendDisc(int x, int y, int32_t depth, uint32_t colour, int diameter) {
  On on(this);
  if (diameter <= 0 || diameter > 2 * kWidth) return;
  const int r = diameter / 2;
  const int cx = x + r, cy = y + r;
  // The half width of each row by the midpoint circle method; each row is blended once.
  std::vector<int> half(size_t(r) + 1, -1);
  int px = 0, py = r, d = 1 - r;
  while (px <= py) {
    half[size_t(px)] = std::max(half[size_t(px)], py);
    half[size_t(py)] = std::max(half[size_t(py)], px);
    if (d < 0) {
      d += 2 * px + 3;
    } else {
      d += 2 * (px - py) + 5;
      --py;
    }
    ++px;
  }
  for (int row = 0; row <= r; ++row) {
    if (half[size_t(row)] < 0) continue;
    const int w = half[size_t(row)];
    BlendSpan(cx - w, cy + row, depth, 2 * w + 1, colour);
    if (row) BlendSpan(cx - w, cy - row, depth, 2 * w + 1, colour);
  }
}

void HiScreen16::DrawBlendQuad(int left, int top, int right, int bottom, uint32_t rgb, int alpha) {
  On on(this);
  plat::Direct3DDevice* d = device();
  if (!d || !hw_ready) return;
  const uint32_t colour = (uint32_t(std::clamp(alpha, 0, 255)) << 24) | (rgb & 0xFFFFFF);
  const float corners[4][2] = {{float(left), float(top)}, {float(right), float(top)},
                               {float(right), float(bottom)}, {float(left), float(bottom)}};
  plat::D3DTLVERTEX v[4];
  for (int i = 0; i < 4; ++i) v[i] = plat::D3DTLVERTEX{corners[i][0], corners[i][1], 0.0f, 1.0f, colour, 0, 0, 0};
  d->SetRenderState(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  d->SetRenderState(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_SRCALPHA);
  d->SetRenderState(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_INVSRCALPHA);
  d->SetRenderState(plat::D3DRENDERSTATE_ZENABLE, plat::D3DZB_FALSE);
  d->SetTexture(0, nullptr);
  d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, v, 4, kFanFlags | plat::D3DDP_DONOTCLIP);
  d->SetRenderState(plat::D3DRENDERSTATE_ZENABLE, plat::D3DZB_TRUE);
  d->SetRenderState(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  d->SetRenderState(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE);
  d->SetRenderState(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO);
}

// ---- hardware textures ----

namespace {

[[noreturn]] void texture_failed(int result) {
  fatal_error("HiScreen16::LoadTexture - D3Drend->CreateTexture() failed: %x", static_cast<unsigned>(result));
}

}  // namespace

int HiScreen16::LoadTexture(const char* name, int /*palette_id*/, plat::DirectDrawSurface*& surface,
                            plat::Direct3DTexture*& texture, bool world_mips) {
  On on(this);
  if (!D3Drend) return 0;
  std::unique_ptr<HardwareTextureEntry> e = bitmap_textures.find(name);
  if (!e) return 0;
  const bool mips = world_mips || std::strncmp(name, "HDWTR", 5) == 0;
  const int w = int(e->texture_width), h = int(e->texture_height);
  const int made = D3Drend->CreateTexture(w, h, &surface, &texture, mips, min_texture_size);
  if (!made) texture_failed(made);
  if (!mips) {
    plat::DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (LockSurface(surface, &d, plat::DDLOCK_WAIT | plat::DDLOCK_WRITEONLY)) {
      for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(d.lpSurface) + ptrdiff_t(y) * d.lPitch, &e->pixels[size_t(y) * size_t(w)],
                    size_t(w) * 2);
      check(surface->Unlock(nullptr), __LINE__);
    }
    return 1;
  }
  PixelFormatConverter converter;
  converter.set_formats(pixel_format_argb1555, pixel_format_argb1555);
  plat::DirectDrawSurface* level = surface;
  level->AddRef();
  while (level) {
    plat::DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (LockSurface(level, &d, plat::DDLOCK_WAIT | plat::DDLOCK_WRITEONLY)) {
      converter.resample(e->pixels.data(), w, h, w, static_cast<uint16_t*>(d.lpSurface), int(d.dwWidth),
                         int(d.dwHeight), int(d.lPitch / 2));
      check(level->Unlock(nullptr), __LINE__);
    }
    plat::DDSCAPS2 caps{plat::DDSCAPS_MIPMAP, 0, 0, 0};
    plat::DirectDrawSurface* next = nullptr;
    if (level->GetAttachedSurface(&caps, &next) != plat::DD_OK) next = nullptr;
    level->Release();
    level = next;
  }
  return 1;
}

int HiScreen16::LoadTexture(HardwareSprite& sprite) {
  On on(this);
  if (!D3Drend || !sprite.name) return 0;
  std::unique_ptr<HardwareTextureEntry> e = sprite_textures.find(sprite.name);
  if (!e) return 0;
  sprite.content_left = int32_t(e->content_left);
  sprite.content_top = int32_t(e->content_top);
  sprite.frame_width = int32_t(e->frame_width);
  sprite.frame_height = int32_t(e->frame_height);
  sprite.content_width = int32_t(e->content_width);
  sprite.content_height = int32_t(e->content_height);
  const int w = int(e->texture_width), h = int(e->texture_height);
  const int made = D3Drend->CreateTexture(w, h, &sprite.surface, &sprite.texture, false, min_texture_size);
  if (!made) texture_failed(made);
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  if (LockSurface(sprite.surface, &d, plat::DDLOCK_WAIT | plat::DDLOCK_WRITEONLY)) {
    // Whole rows (an odd width keeps its last column).
    for (int y = 0; y < h; ++y)
      std::memcpy(static_cast<uint8_t*>(d.lpSurface) + ptrdiff_t(y) * d.lPitch, &e->pixels[size_t(y) * size_t(w)],
                  size_t(w) * 2);
    check(sprite.surface->Unlock(nullptr), __LINE__);
  }
  return 1;
}
