/*
 * Gathers sprites to draw into the shared list `billboards`, lights them and draws them, and runs
 * a separate ring of short-lived puffs. A decoration record is turned into an animation frame,
 * projected through the indoor eye and appended as one entry, or it emits a fire particle instead.
 * Light levels are filled in by a pass over the finished list, so that pass belongs after
 * collecting and before drawing. Drawing then splits by path: quads for the display's list in
 * hardware, scaled blits with a palette row in software.
 */
#include "world/IndoorBillboards.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/Core3D.h"
#include "world/IndoorCamera.h"
#include "world/IndoorLevel.h"
#include "world/MobileLightStack.h"
#include "world/OutdoorCamera.h"
#include "world/ParticleSystem.h"
#include "world/StationaryLightStack.h"
#include "world/seffects.h"

BillboardList billboards;
PuffList puffs;

namespace {

bool viewport_hardware() { return viewport.hardware_path; }
int16_t to16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// The level change of one light at distance (dx, dy, dz) with radius r: 0 out of reach.
int light_change(uint32_t dx, uint32_t dy, uint32_t dz, int32_t r) {
  if (r <= 0) return 0;
  // Testing each axis first drops most far lights before the sort and the distance estimate.
  if (dx > uint32_t(r) || dy > uint32_t(r) || dz > uint32_t(r)) return 0;
  uint32_t a = dx, b = dy, c = dz;
  if (a < b) std::swap(a, b);
  if (a < c) std::swap(a, c);
  if (b < c) std::swap(b, c);
  // With a >= b >= c this estimates the length without a square root: offsets 100, 60, 20 give 100
  // + 5 + 20 = 125, where the exact length is about 118.
  const uint32_t d = a + c / 4 + b * 11 / 32;
  if (d >= uint32_t(r)) return 0;
  // Runs from -30 at the light itself to -1 just inside the radius; d 125 with r 250 gives 15 - 30
  // = -15. Negative means brighter, as level 0 is the brightest.
  return static_cast<int>(((int64_t{d} << 16) / r * 30) >> 16) - 30;
}

// Works in double so the subtraction cannot overflow, drops the fraction (100 against 37.5 gives
// 62) and caps the result so the cast to unsigned stays in range.
uint32_t axis_distance(int32_t light, float at) {
  const double diff = static_cast<double>(light) - static_cast<double>(at);
  return static_cast<uint32_t>(std::min(std::fabs(std::trunc(diff)), 4294967295.0));
}

}  // namespace

void emit_decoration_fire(int32_t x, int32_t y, int32_t z) {
  if (!particle_system) return;
  ParticleParams p;
  p.flags = PARTICLE_BITMAP | PARTICLE_DRIFT | PARTICLE_SPIN;  // 0x40C
  p.colour = 0xFF3C1E;
  p.x = static_cast<float>(x), p.y = static_cast<float>(y), p.z = static_cast<float>(z);
  p.size = 1.0f;
  // The mask keeps a single bit, so the life is either 128 or 256 and nothing between.
  p.life = 128 + (plat::crt_rand() & 0x80);
  p.texture = spell_effects && spell_effects->effpar[0] >= 0
                  ? spell_effects->effpar[0]
                  : bitmaps_archive.load_texture("effpar01", LODTextureArchive::kNoPalette);
  particle_system->add(p);
}

// Appends one entry and returns it, or returns null when the point is out of depth range, fails
// the side test or the list is full. The entry keeps a pointer to `frame`, so the frame must
// outlive it.
Billboard* make_billboard(const SpriteFrame& frame, int32_t x, int32_t y, int32_t z, int32_t facing, int index,
                          int kind, int sector, bool side_test) {
  const IndoorCamera& c = indoor_camera;
  const int32_t t = trig_tables.atan2(x - c.eye_x, y - c.eye_y);
  // Picks one of eight views, each 256 angle units wide; the extra 128 centres each view on its
  // direction. Facing 1024 with t 0 gives 2176 >> 8 = 8, which wraps to view 0.
  const int view = ((facing + 1024 / 8 + 1024 - t) >> 8) & 7;
  uint16_t flags = 0;
  if (frame.flags & 0x2) flags |= BILLBOARD_LUMINOUS;
  if (frame.flags & 0x40000) flags |= BILLBOARD_FLAG_40;
  if (frame.flags & 0x20000) flags |= BILLBOARD_FULL_BRIGHT;
  if (frame.flags & (0x100u << view)) flags |= BILLBOARD_MIRRORED;
  const CCore3D& core = indoor_core();
  int32_t depth, lateral, vertical;
  // The depth check also keeps zero and negative depths away from the divisions below.
  if (!core.transform_point_fixed(x, y, z, &depth, &lateral, &vertical, true)) return nullptr;
  // Drops points more than 45 degrees to either side of the view direction; the 64-bit widening
  // lets abs take the lowest 32-bit value.
  if (side_test && std::abs(int64_t{depth}) < std::abs(int64_t{lateral})) return nullptr;
  int32_t sx, sy;
  core.project_point(depth, lateral, vertical, &sx, &sy);
  if (billboards.count >= BillboardList::kCapacity) return nullptr;
  Billboard& b = billboards.entries[billboards.count++];
  b = Billboard{};
  int64_t s;
  if (viewport_hardware()) {
    s = (int64_t{static_cast<int32_t>(std::lrint(core.width_factor))} << 16) / depth;
    b.width_factor = core.width_factor;
    b.height_factor = core.height_factor;
  } else {
    s = (int64_t{c.focal_length} << 16) / depth;
  }
  // The frame's scale is 16.16, so 0x10000 leaves the size unchanged.
  s = (s * frame.scale) >> 16;
  b.x_scale = b.y_scale = static_cast<int32_t>(std::clamp<int64_t>(s, 0, INT32_MAX));
  // The high half holds whole depth units, the low half says which object this is. Depth 100.5
  // with index 5 and kind 2 gives 0x0064002A. The index must stay below 8192 and the kind below 8,
  // or the low half carries into the depth.
  b.depth_key = static_cast<int32_t>((static_cast<uint32_t>(depth) & 0xFFFF0000u) + uint32_t(index * 8 + kind));
  b.sprite = frame.sprite_index[view];
  b.palette_slot = frame.palette_slot;
  b.sector = static_cast<int16_t>(sector);
  b.flags = flags;
  b.world_x = to16(x), b.world_y = to16(y), b.world_z = to16(z);
  b.screen_x = to16(sx), b.screen_y = to16(sy);
  b.frame = &frame;
  return &b;
}

void collect_decoration_billboard(int decoration, int sector) {
  if (decoration < 0 || decoration >= indoor_level.decoration_count()) return;
  const uint8_t* record = indoor_level.decoration_record(decoration);
  int16_t kind;
  uint16_t flags;
  int32_t at[4];
  std::memcpy(&kind, record, 2);
  std::memcpy(&flags, record + 2, 2);
  // The four integers are x, y, z and the facing angle; copying them avoids relying on the
  // record's alignment.
  std::memcpy(at, record + 4, 16);
  if (flags & 0x20) return;
  const DecorationDescription* look = decoration_descriptions.at(kind);
  if (!look) return;
  // Tested before the invisible flag, so a decoration carrying both still emits fire.
  if (look->flags & DECORATION_KIND_EMIT_FIRE) {
    emit_decoration_fire(at[0], at[1], at[2]);
    return;
  }
  if (look->flags & DECORATION_KIND_INVISIBLE) return;
  // Turn-based combat stops the camera's clock: decorations run on the action timer then.
  int32_t time = party.turn_based ? action_timer.total : indoor_camera.time;
  // Shifts the animation by position so that equal decorations do not move in step: one at (100,
  // 28) runs 128 ticks ahead.
  time += std::abs(at[0] + at[1]);
  const int frame = sprite_frame_table.frame_at(look->sprite_group, time);
  if (frame < 0 || frame >= sprite_frame_table.frame_count || !sprite_frame_table.frames) return;
  make_billboard(sprite_frame_table.frames[frame], at[0], at[1], at[2], at[3], decoration, BILLBOARD_DECORATION,
                 sector, true);
}

// Adds the negative changes of all lights in reach to `base` and clamps once at the end: 20 with
// -15 and -10 ends at 0. Mobile and stationary lights count whatever their sector; the level's own
// lights count only for the given sector, and sector 0 has none.
int point_light_level(int base, int sector, float x, float y, float z) {
  int level = base;
  for (int i = 0; i < mobile_lights.count(); ++i) {
    const MobileLight& l = mobile_lights[i];
    level += light_change(axis_distance(l.x, x), axis_distance(l.y, y), axis_distance(l.z, z), l.radius);
  }
  if (map_kind == MAP_KIND_INDOOR && indoor_level.sectors && sector > 0 && sector < indoor_level.sector_count) {
    const int16_t* ids = indoor_level.sector_lists(sector).lights;
    const int count = indoor_level.sectors[sector].lights.count;
    for (int i = 0; i < count && ids; ++i) {
      if (ids[i] < 0 || ids[i] >= indoor_level.light_count) continue;
      const BLVLight& l = indoor_level.lights[ids[i]];
      if (l.flags & LIGHT_OFF) continue;
      level += light_change(axis_distance(l.x, x), axis_distance(l.y, y), axis_distance(l.z, z), l.radius);
    }
  }
  for (int i = 0; i < stationary_lights.count(); ++i) {
    const StationaryLight& l = stationary_lights[i];
    level += light_change(axis_distance(l.x, x), axis_distance(l.y, y), axis_distance(l.z, z), l.radius);
  }
  return std::clamp(level, 0, 31);
}

// Indoors `base` is ignored in favour of the sector's light; elsewhere -1 means start from the
// level already stored in the entry.
int billboard_light_level(const Billboard& b, int base) {
  int level;
  if (map_kind == MAP_KIND_INDOOR)
    level = indoor_level.sectors && b.sector > 0 && b.sector < indoor_level.sector_count
                ? indoor_level.sectors[b.sector].base_light
                : 0;
  else
    level = base == -1 ? b.light_level : base;
  return point_light_level(level, b.sector, b.world_x, b.world_y, b.world_z);
}

// Run this once per list outside indoor maps: there each result is stored over its own starting
// level, so a second pass would add the lights again. Indoors it restarts from the sector's light.
void billboard_light_levels() {
  for (int i = 0; i < billboards.count; ++i) {
    Billboard& b = billboards.entries[i];
    if ((b.flags & BILLBOARD_LUMINOUS) || (map_kind == MAP_KIND_INDOOR && b.sector == 0))
      b.light_level = 0;
    else
      b.light_level = static_cast<int16_t>(billboard_light_level(b, -1));
  }
}

BillboardQuad billboard_quad(const Billboard& b, int index) {
  BillboardQuad q;
  q.screen_x = b.screen_x, q.screen_y = b.screen_y;
  q.x_scale = b.x_scale, q.y_scale = b.y_scale;
  // Strips the object bits from the key, leaving whole 16.16 depth units: 0x0064002A becomes
  // 100.0.
  q.depth = static_cast<int32_t>(static_cast<uint32_t>(b.depth_key) & 0xFFFF0000u);
  q.light_level = b.light_level;
  q.tint = b.tint;
  q.mirrored = (b.flags & BILLBOARD_MIRRORED) != 0;
  q.index = index;
  return q;
}

void draw_indoor_billboards() {
  const IndoorCamera& c = indoor_camera;
  for (int i = 0; i < billboards.count; ++i) {
    const Billboard& b = billboards.entries[i];
    if (b.sprite < 0 || b.sprite >= sprite_archive.count()) continue;
    if (viewport_hardware()) {
      // Into the display's sorted translucent list, with the sprite's hardware texture.
      const HardwareSprite* hs = sprite_archive.hardware_sprite(b.sprite);
      if (!hs || !hs->texture) continue;
      const BillboardQuad q = billboard_quad(b, i);
      screen.AddBillboardIndoor(q, *hs, static_cast<uint32_t>(b.tint));
      continue;
    }
    if (!c.frame_buffer) continue;
    SpriteDrawRequest r;
    r.target = c.frame_buffer;
    r.pitch = c.screen_width;
    r.target_width = std::min(c.screen_width, 640);
    r.target_height = std::min(c.screen_height, 480);
    r.depth_buffer = c.depth_buffer;
    r.x = b.screen_x, r.y = b.screen_y;
    r.horizontal_scale = b.x_scale, r.vertical_scale = b.y_scale;
    // The software path passes the whole key, object bits included, unlike the quad above.
    r.depth = static_cast<uint32_t>(b.depth_key);
    r.flags = (b.flags & BILLBOARD_MIRRORED) ? SPRITE_DRAW_MIRRORED : 0;
    r.clip_left = c.x1, r.clip_top = c.y1, r.clip_right = c.x2 - 1, r.clip_bottom = c.y2;
    r.palette = palette_shade_row(b.palette_slot, std::clamp<int>(b.light_level, 0, 31), 0);
    sprite_archive.sprite(b.sprite).draw_scaled(r);
  }
}

// Writes into a ring, so a full list loses its oldest puff even if that one is still alive. Life
// starts between 256 and 319.
void PuffList::add(int32_t x, int32_t y, int32_t z, int32_t, int32_t value) {
  if (write_index < 0 || write_index >= kCapacity) write_index = 0;
  Puff& p = records[write_index];
  p.x = static_cast<int16_t>(x), p.y = static_cast<int16_t>(y), p.z = static_cast<int16_t>(z);
  p.value = static_cast<uint16_t>(value);
  p.life = p.start_life = static_cast<int16_t>(256 + plat::crt_rand() % 64);
  write_index = (write_index + 1) % kCapacity;
}

void PuffList::add_burst(int32_t x, int32_t y, int32_t z, int32_t ignored, int32_t value) {
  int added = 0;
  do {
    const int r1 = plat::crt_rand() % 33, r2 = plat::crt_rand() % 33, r3 = plat::crt_rand() % 33;
    add(x + r1 - 16, y + r2 - 16, z + r3, ignored, value);
    // The limit is drawn anew on each pass, so a burst has 5 to 10 puffs: it may stop at five and
    // must stop at ten.
    ++added;
  } while (added < 5 + plat::crt_rand() % 6);
}

// Movement is per call and only life follows `frame_step`. A puff with life 300 and step 16 moves
// 19 times and rises 76 to 152 units. Life stops at exactly 0, which marks the record as idle.
void PuffList::update(int32_t frame_step) {
  for (Puff& p : records) {
    if (p.life <= 0) continue;
    p.z = static_cast<int16_t>(p.z + 4 + plat::crt_rand() % 5);
    p.x = static_cast<int16_t>(p.x + plat::crt_rand() % 5 - 2);
    p.y = static_cast<int16_t>(p.y + plat::crt_rand() % 5 - 2);
    p.life = static_cast<int16_t>(std::max<int32_t>(p.life - frame_step, 0));
  }
}
