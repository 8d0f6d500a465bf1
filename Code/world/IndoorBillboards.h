// Indoor billboards: the frame's list `billboards` of at most 500 camera-facing sprites (world
// objects, actors and the decorations of the visible sectors), their light levels from the sector's
// base light and every light in reach (`point_light_level`, shared with the outdoor billboards and
// the decals), their drawing after the facets, and the puff list `puffs`.
//
// Owned by the 3D world. The indoor scene preparation (IndoorCamera.h) empties the list, calls the
// collectors and billboard_light_levels; render_indoor_scene calls draw_indoor_billboards. The
// world object and actor collectors belong to their owners (they call make_billboard); the
// decoration kinds are the decoration description list's (party/DescriptionLists.h).
#pragma once
#include <cstdint>
#include <functional>

struct SpriteFrame;

// Billboard flags.
constexpr uint16_t BILLBOARD_LUMINOUS = 0x2;
constexpr uint16_t BILLBOARD_MIRRORED = 0x4;
constexpr uint16_t BILLBOARD_FLAG_40 = 0x40;
constexpr uint16_t BILLBOARD_FULL_BRIGHT = 0x80;
constexpr uint16_t BILLBOARD_FROZEN = 0x100;

// Kinds in the depth key's low bits.
constexpr int BILLBOARD_OBJECT = 2;
constexpr int BILLBOARD_ACTOR = 3;
constexpr int BILLBOARD_DECORATION = 5;

struct Billboard {
  int32_t x_scale = 0, y_scale = 0;  // 16.16
  float width_factor = 0.0f, height_factor = 0.0f;
  int32_t depth_key = 0;
  int32_t unset = 0;
  int16_t sprite = -1, palette_slot = 0;
  int16_t sector = 0;
  uint16_t flags = 0;
  int16_t world_x = 0, world_y = 0, world_z = 0;
  int16_t screen_x = 0, screen_y = 0;
  int16_t light_level = 0;
  int32_t tint = 0;
  const SpriteFrame* frame = nullptr;
};

struct BillboardList {
  static constexpr int kCapacity = 500;
  int32_t count = 0;
  Billboard entries[kCapacity];
};
extern BillboardList billboards;


// The common steps of every billboard: frame flags and view direction (facing in 2048ths), the
// transform and side test (`side_test` for actors and decorations), projection, scale and depth
// key. Null when the billboard is not visible or the list is full.
Billboard* make_billboard(const SpriteFrame& frame, int32_t x, int32_t y, int32_t z, int32_t facing, int index,
                          int kind, int sector, bool side_test);

void collect_decoration_billboard(int decoration, int sector);
// The spark a fire-emitting decoration starts every frame it is in a visible sector: a drifting,
// spinning "effpar01" particle of colour 0xFF3C1E living 128 or 256 ticks.
void emit_decoration_fire(int32_t x, int32_t y, int32_t z);
void billboard_light_levels();
int billboard_light_level(const Billboard& billboard, int base);
// Billboard i of the list as a quad for the display's sorted translucent list (hardware path).
struct BillboardQuad;
BillboardQuad billboard_quad(const Billboard& billboard, int index);
// Light level 0 (brightest) .. 31 at a point: the base plus every mobile light, the sector's
// static lights (indoors) that are on, and the stationary lights in reach.
int point_light_level(int base, int sector, float x, float y, float z);
void draw_indoor_billboards();

struct PuffList {
  static constexpr int kCapacity = 100;
  struct Puff {
    int16_t x, y, z;
    int16_t life, start_life;
    uint16_t value;
  };
  Puff records[kCapacity] = {};
  int32_t write_index = 0;

  void add(int32_t x, int32_t y, int32_t z, int32_t ignored, int32_t value);
  void add_burst(int32_t x, int32_t y, int32_t z, int32_t ignored, int32_t value);
  // Every live puff rises 4..8, drifts -2..2 in x and y and loses `frame_step` ticks of life.
  void update(int32_t frame_step);
};
extern PuffList puffs;
