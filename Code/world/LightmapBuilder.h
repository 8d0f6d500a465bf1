// Light gathering for indoor facets and the lightmap builder of the hardware path (the light
// module's indoor and lightmap half; the outdoor gathers and the software light routines sit
// beside it).
//
// The gathered light list `gathered_lights` is the one list of the lights that reach the polygon
// being drawn: at most 20, gathered in the order mobile lights, the front sector's static lights
// (indoors), stationary lights. The software facet drawer turns it into its per-pixel light list;
// the hardware path turns each gathered light into a lightmap: a square on the facet's plane
// around the light's foot, cut to the facet, drawn additively over the facet with the texture
// "effpar03". Lightmaps of lights with type bit 0x1 go to the first list and are drawn with their
// facet (the display's lit-face passes call draw through FaceLightmaps); the others go to the
// second list, drawn once after the scene (draw_pass 2).
//
// Owned by the 3D world. The game object creates the one CLightmapBuilder (`lightmap_builder`
// while it exists) and empties both lists each frame; the hardware indoor facet drawer empties the
// first list before each facet and builds its lightmaps; the frame composition draws pass 2. The
// gathers are static: the software path uses them without a builder. Main thread only.
#pragma once
#include <cstdint>

#include "engine/display/screen16_3d.h"
#include "world/Geometry.h"
#include "world/Light.h"
#include "world/PolyProjector.h"

struct BLVFacet;
class CFacePlane;

// A light source as the gathers test it.
struct LightSource {
  int32_t x, y, z;
  int32_t radius;
  uint8_t red, green, blue;
  uint8_t type;
};

// The light type a gathered light of type bit 0x4 takes in outdoor gathers while distance fog is
// on in the hardware path: constant strength, its list kept (5 becomes 9, 6 becomes 10); its colour
// is multiplied by 0.33.
uint8_t fog_time_light_type(uint8_t type);
void apply_fog_time_light(GatheredLight& light);

// A lightmap: words[0] and words[1] hold the light's centre on the plane (s16 x, y, z), words[2]
// its colour 0x00RRGGBB, words[3] its float intensity.
class Lightmap : public ProjectedPolygon {
 public:
  void set_centre(int16_t x, int16_t y, int16_t z);
  void centre(int16_t* x, int16_t* y, int16_t* z) const;
  uint32_t colour() const { return words[2]; }
  float intensity() const;
  void set_intensity(float value);
};

class CLightmapBuilder : public FaceLightmaps {
 public:
  static constexpr int kFirstCapacity = 512;
  static constexpr int kSecondCapacity = 768;
  static constexpr int kScratchVertices = 256;
  static constexpr const char* kTexture = "effpar03";
  // Clip flags of build_for_facet (outdoor polygons only).
  static constexpr int kClip = CPolyProjector::kClip, kClipNear = CPolyProjector::kClipNear,
                       kClipFar = CPolyProjector::kClipFar;

  CLightmapBuilder();
  virtual ~CLightmapBuilder();
  CLightmapBuilder(const CLightmapBuilder&) = delete;
  CLightmapBuilder& operator=(const CLightmapBuilder&) = delete;

  // ---- gathering ----
  // Resets the list with the facet's base level ((front sector's base light + light_offset) << 16)
  // and takes, at most 20 in all: the mobile lights (both sides of the facet), the front sector's
  // static lights that are on and the stationary lights (front side only).
  static void gather_facet_lights(int facet, int32_t light_offset);
  // Takes the light into the list when it has a radius, lies strictly within the facet's box
  // widened by the radius, its signed distance from the facet's plane ((n . p + d) >> 16 with the
  // 16.16 plane) is at most the radius and, unless both sides are allowed, not negative, and the
  // list holds fewer than 20. True when taken.
  static bool test_light_for_facet(const LightSource& light, const BLVFacet& facet, bool both_sides);

  // ---- lightmaps ----
  // The start of a frame: both lists empty.
  void begin_frame();
  // Before a facet is lit: the first list empty.
  void begin_facet() { first_count = 0; }
  // The lightmaps of every gathered light on one polygon (count vertices with world positions),
  // cut first to `planes` when given. False when the polygon has no vertices or the planes cut it
  // away.
  bool build_for_facet(uint32_t facet_key, const CFacePlane& plane, int count, const RenderVertex* polygon,
                       const CPlane3f* planes, int plane_count, int clip_flags);
  // One light's lightmap on the plane of `plane`, cut to the polygon. False on failure.
  bool build_light_polygon(const GatheredLight& light, const CFacePlane& plane, const RenderVertex* polygon,
                           int count, int clip_flags);
  // Lightmaps of the first list, the ones named by `indices` (ended by -1) or all of them.
  void draw(const int* indices = nullptr);
  // Pass 2 draws the second list with culling and depth writes off; other passes do nothing.
  void draw_pass(int pass);
  void draw_second_list(float depth_bias);

  // FaceLightmaps: the display's lit-face passes.
  bool face_has_lightmaps() const override { return first_count > 0; }
  void draw_face_lightmaps() override { draw(nullptr); }

  // Set by the outdoor frame on the hardware path (the frame draws lightmaps there), cleared by the
  // software outdoor frame and by the indoor facets: lightmaps take their depth from the outdoor
  // view distance while it is set, else from the indoor far distance.
  bool outdoor = false;
  // The far distance the depth of a lightmap's vertices is taken against.
  float far_distance() const;

  Lightmap first[kFirstCapacity];
  int32_t first_count = 0;
  Lightmap second[kSecondCapacity];
  int32_t second_count = 0;

 private:
  void draw_lightmap(const Lightmap& lightmap, float depth_bias, float far);
  void set_states(bool second_pass);
  void restore_states(bool second_pass);

  RenderVertex scratch_[kScratchVertices];
};

// The game object's builder while it exists (null otherwise).
extern CLightmapBuilder* lightmap_builder;
