/*
 * Keeps the particles in a fixed array in which a record with zero flags is a free slot. New
 * particles take the lowest free slot, an update ages, moves and fades them, and drawing projects
 * each live one with the outdoor or indoor camera. The software path blends a disc for each; the
 * hardware path queues quads and gathers the trails as lines, drawn together at the end. A window
 * of first and last slot limits the update and draw loops: adding widens it and each update
 * shrinks it to the survivors.
 */
#include "world/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "plat/random.h"
#include "world/Core3D.h"
#include "world/IndoorCamera.h"
#include "world/OutdoorCamera.h"

CParticleSystem* particle_system = nullptr;

namespace {

constexpr int32_t kNearDepth = 0x40000;        // 4.0

// Also guards the pointer: draw_particles uses screen.D3Drend only after this has returned true.
bool hardware() { return viewport.hardware_path && screen.D3Drend; }

int64_t mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

// Points far off the screen stick at the 32-bit limits instead of wrapping round to a position
// that looks visible.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The outdoor projection of one point: screen point, 16.16 depth and 16.16 scale; false when the
// point lies nearer than 4.0 or outside the 90-degree wedge ahead.
bool outdoor_point(float fx, float fy, float fz, int32_t* sx, int32_t* sy, int32_t* depth, int64_t* scale) {
  // The outputs are written only on success, so after false the caller's fields keep their old
  // values.
  const OutdoorCamera& cam = outdoor_camera;
  const int64_t dx = static_cast<int64_t>(std::lrint(fx)) - cam.x;
  const int64_t dy = static_cast<int64_t>(std::lrint(fy)) - cam.y;
  const int64_t dz = static_cast<int64_t>(std::lrint(fz)) - cam.z;
  const int64_t s = cam.sin_yaw_fixed, c = cam.cos_yaw_fixed, sp = cam.sin_pitch_fixed, cp = cam.cos_pitch_fixed;
  // Whole units times a 16.16 sine are already 16.16, so the yaw step needs no shift. The pitch
  // step multiplies `u`, itself 16.16, and therefore goes through mul16.
  const int64_t u = c * dx + s * dy;  // 16.16
  const int64_t d = mul16(cp, u) + sp * dz;
  if (d < kNearDepth) return false;
  const int64_t vertical = cp * dz - mul16(sp, u);
  const int64_t lateral = c * dy - s * dx;
  if (std::llabs(lateral) > std::llabs(d)) return false;
  // The near test above keeps d from being zero. A focal length of 400 at depth 100.0 gives a
  // scale of 4.0, so a point 10.0 to the side lands 40 pixels from the centre.
  const int64_t k = (int64_t{core3d_outdoor_view.focal_length} << 32) / d;  // 16.16
  *sx = saturate(viewport.centre_x - mul16(k, lateral) / 65536);
  *sy = saturate(viewport.centre_y - mul16(k, vertical) / 65536);
  *depth = saturate(d);
  *scale = k;
  return true;
}

// The indoor projection: software by the indoor camera in 16.16, hardware through the 3D core.
bool indoor_point(float fx, float fy, float fz, int32_t* sx, int32_t* sy, int32_t* depth, int64_t* scale) {
  const CCore3D& core = indoor_core();
  int32_t d, lateral, vertical;
  const int32_t x = static_cast<int32_t>(std::lrint(fx)), y = static_cast<int32_t>(std::lrint(fy)),
                z = static_cast<int32_t>(std::lrint(fz));
  if (!core.transform_point_fixed(x, y, z, &d, &lateral, &vertical, true)) return false;
  // Only the software branch applies the 90-degree wedge. Its shift of 16 gives a 16.16 scale for
  // a focal length already in 16.16, while the hardware branch shifts a whole number by 32.
  if (viewport.hardware_path) {
    core.project_point(d, lateral, vertical, sx, sy);
    *scale = (static_cast<int64_t>(std::lrint(core.width_factor)) << 32) / d;
  } else {
    if (std::llabs(int64_t{lateral}) > std::llabs(int64_t{d})) return false;
    core.project_point(d, lateral, vertical, sx, sy);
    *scale = (int64_t{indoor_camera.focal_length} << 16) / d;
  }
  *depth = d;
  return true;
}

}  // namespace

// Subtracting a half before rounding gives the whole part below x, so the fraction is not
// negative: -1.25 becomes -2 and 0.75, together -81920. A whole number may split into one less
// plus a full 65536, which adds up the same. The result fits only for x within about -32768 to
// 32768.
int32_t float_to_fixed(float x) {
  const double whole = std::nearbyint(static_cast<double>(x) - 0.5);
  const double fraction = std::nearbyint((static_cast<double>(x) - whole) * 65536.0);
  return static_cast<int32_t>(static_cast<int64_t>(whole) * 65536 + static_cast<int64_t>(fraction));
}

CParticleSystem::CParticleSystem() { clear(); }
CParticleSystem::~CParticleSystem() { clear(); }

// First beyond last is the empty window: the loops do not run, and the first particle added sets
// both ends through min and max.
void CParticleSystem::clear() {
  std::memset(records, 0, sizeof records);
  std::memset(lines_, 0, sizeof lines_);
  line_count_ = 0;
  first_ = kCapacity;
  last_ = 0;
  drawn_ticks = 0;
}

int CParticleSystem::live_count() const {
  int n = 0;
  for (const Particle& p : records) n += p.flags != 0;
  return n;
}

// A particle is dropped without notice while the action timer is paused or when no slot is free.
void CParticleSystem::add(const ParticleParams& params) {
  if (action_timer.paused) return;
  int i = 0;
  while (i < kCapacity && records[i].flags != 0) ++i;
  if (i == kCapacity) return;
  Particle& p = records[i];
  std::memset(&p, 0, sizeof p);
  p.flags = params.flags;
  p.x = params.x, p.y = params.y, p.z = params.z;
  p.speed_x = params.speed_x, p.speed_y = params.speed_y, p.speed_z = params.speed_z;
  p.colour = params.colour;
  p.life = params.life;
  p.texture = params.texture;
  p.size = params.size;
  // A trail starts with no length, because the previous position is the starting one until the
  // first update.
  p.previous_x = p.x, p.previous_y = p.y, p.previous_z = p.z;
  p.current_colour = p.colour;
  if (p.flags & PARTICLE_SPIN) {
    // Gives -128 to 127, so particles turn either way; the starting angle is random as well.
    p.spin = (plat::crt_rand() & 0xFF) - 128;
    p.angle = plat::crt_rand();
  }
  first_ = std::min(first_, i);
  last_ = std::max(last_, i);
}

// While paused the time step is 0: nothing ages or moves, but the window is still rebuilt.
void CParticleSystem::update() {
  const int32_t t = action_timer.paused ? 0 : game_timer.frame_delta;
  int lowest = kCapacity, highest = 0;
  for (int i = first_; i <= last_ && i < kCapacity; ++i) {
    Particle& p = records[i];
    if (p.flags == 0) continue;
    p.life -= t;
    // A life of exactly 0 survives this update; only a negative one frees the slot.
    if (p.life < 0) {
      p.flags = 0;
      continue;
    }
    // Must come before any movement, so that the trail spans the step made in this update.
    if (p.flags & PARTICLE_TRAIL) p.previous_x = p.x, p.previous_y = p.y, p.previous_z = p.z;
    if (p.flags & PARTICLE_GRAVITY) p.speed_z -= 5.0f * static_cast<float>(t);
    // Sideways the random step is -2 to 2, upwards 4 to 8, in sixteenths of a unit per tick, so
    // the particle always rises. With 8 ticks it climbs 2 to 4 units and strays at most 1.
    if (p.flags & PARTICLE_DRIFT) {
      p.x += static_cast<float>((plat::crt_rand() % 5 - 2) * t) * 0.0625f;
      p.y += static_cast<float>((plat::crt_rand() % 5 - 2) * t) * 0.0625f;
      p.z += static_cast<float>((plat::crt_rand() % 5 + 4) * t) * 0.0625f;
    }
    // Speeds are in units per 128 ticks.
    p.x += p.speed_x * static_cast<float>(t) / 128.0f;
    p.y += p.speed_y * static_cast<float>(t) / 128.0f;
    p.z += p.speed_z * static_cast<float>(t) / 128.0f;
    p.angle += p.spin * t / 16;
    // Full colour until the life falls below 128, then a straight fade to black. At life 64 the
    // factor is 128 / 255, and a channel of 200 becomes 100.
    const double f = std::min(2 * p.life, 255) / 255.0;
    uint32_t c = 0;
    for (int shift = 0; shift < 24; shift += 8)
      c |= static_cast<uint32_t>(std::lrint(((p.colour >> shift) & 0xFF) * f)) << shift;
    p.current_colour = c;
    lowest = std::min(lowest, i);
    highest = std::max(highest, i);
  }
  first_ = lowest;
  last_ = lowest == kCapacity ? 0 : highest;
}

int CParticleSystem::project_outdoor(int i) {
  Particle& p = records[i];
  int64_t scale;
  if (!outdoor_point(p.x, p.y, p.z, &p.screen_x, &p.screen_y, &p.depth, &scale)) return 0;
  p.screen_size = saturate(static_cast<int64_t>(static_cast<double>(scale) * p.size));
  // Goes by the centre alone: a particle whose centre leaves the view vanishes even if part of it
  // would still show.
  if (p.screen_x < viewport.clip_x1 || p.screen_x >= viewport.clip_x2 || p.screen_y < viewport.clip_y1 ||
      p.screen_y >= viewport.clip_y2)
    return 0;
  if (p.flags & PARTICLE_TRAIL) {
    int64_t unused;
    if (!outdoor_point(p.previous_x, p.previous_y, p.previous_z, &p.previous_screen_x, &p.previous_screen_y,
                       &p.previous_depth, &unused)) {
      // When the trail's start cannot be projected, the trail shrinks to a point instead of using
      // stale coordinates.
      p.previous_screen_x = p.screen_x, p.previous_screen_y = p.screen_y, p.previous_depth = p.depth;
    }
  }
  return 1;
}

// Does no clipping to the view itself; draw_indoor tests the result against the camera's
// rectangle.
int CParticleSystem::project_indoor(int i) {
  Particle& p = records[i];
  int64_t scale;
  if (!indoor_point(p.x, p.y, p.z, &p.screen_x, &p.screen_y, &p.depth, &scale)) return 0;
  p.screen_size = saturate(static_cast<int64_t>(static_cast<double>(scale) * p.size));
  if (p.flags & PARTICLE_TRAIL) {
    int64_t unused;
    if (!indoor_point(p.previous_x, p.previous_y, p.previous_z, &p.previous_screen_x, &p.previous_screen_y,
                      &p.previous_depth, &unused)) {
      p.previous_screen_x = p.screen_x, p.previous_screen_y = p.screen_y, p.previous_depth = p.depth;
    }
  }
  return 1;
}

// Once the line array is full, further trails are left out for the frame.
void CParticleSystem::add_line(const Particle& p, bool indoor) {
  if (line_count_ >= kMaxLines) return;
  const float mist = static_cast<float>(indoor_core().mist_distance());
  auto z_of = [&](int32_t depth) {
    const float world = static_cast<float>(depth) / 65536.0f;
    // Depth runs towards 1 with distance. Outdoors, a mist distance of 5000 and a depth of 50 give
    // 1 - 5000 / 50000 = 0.9.
    return indoor ? 1.0f - 1.0f / (world * 0.061758894f) : 1.0f - 1.0f / (world * 1000.0f / mist);
  };
  plat::D3DTLVERTEX* v = lines_[line_count_++];
  v[0] = plat::D3DTLVERTEX{static_cast<float>(p.screen_x), static_cast<float>(p.screen_y), z_of(p.depth), 1.0f,
                           p.current_colour, 0, 0, 0};
  v[1] = plat::D3DTLVERTEX{static_cast<float>(p.previous_screen_x), static_cast<float>(p.previous_screen_y),
                           z_of(p.previous_depth), 1.0f, p.current_colour, 0, 0, 0};
}

void CParticleSystem::draw_record(int i, bool indoor) {
  const Particle& p = records[i];
  if (!hardware()) {
    // The diameter follows the projected size and stops at 30 pixels; a size of 2.0 gives 26. The
    // disc is centred across the point but stands on it, its lower edge at screen_y.
    const int d = std::min(static_cast<int>((int64_t{p.screen_size} * 13) >> 16), 30);
    const int left = p.screen_x - d / 2, top = p.screen_y - d;
    if (left + d >= viewport.clip_x1 && left < viewport.clip_x2 && p.screen_y >= viewport.clip_y1 &&
        top < viewport.clip_y2)
      screen.BlendDisc(left, top, p.depth, p.current_colour, d);
    return;
  }
  if (p.flags & PARTICLE_TRAIL) add_line(p, indoor);
  ParticleQuad q;
  q.screen_x = static_cast<float>(p.screen_x), q.screen_y = static_cast<float>(p.screen_y);
  q.scale = p.screen_size;
  q.depth = p.depth;
  // The bitmap and sprite flags are tested separately, so a record with both gets two quads.
  if (p.flags & PARTICLE_BITMAP) {
    plat::Direct3DTexture* texture = bitmaps_archive.hw_texture(p.texture);
    if (indoor)
      screen.AddParticleIndoor(q, texture, p.current_colour, p.angle & 2047);
    else
      screen.AddParticleOutdoor(q, texture, p.current_colour, p.angle & 2047);
  }
  if (p.flags & PARTICLE_SPRITE) {
    // An index outside the sprite archive, or a missing sprite, leaves the texture null, and the
    // quad is still queued.
    const HardwareSprite* sprite =
        p.texture >= 0 && p.texture < sprite_archive.count() ? sprite_archive.hardware_sprite(p.texture) : nullptr;
    plat::Direct3DTexture* texture = sprite ? sprite->texture : nullptr;
    if (indoor)
      screen.AddParticleIndoor(q, texture, p.current_colour, p.angle & 2047);
    else
      screen.AddParticleOutdoor(q, texture, p.current_colour, p.angle & 2047);
  }
}

void CParticleSystem::draw_indoor() {
  const IndoorCamera& c = indoor_camera;
  for (int i = first_; i <= last_ && i < kCapacity; ++i) {
    if (records[i].flags == 0 || !project_indoor(i)) continue;
    const Particle& p = records[i];
    if (p.screen_x < c.x1 || p.screen_x >= c.x2 || p.screen_y < c.y1 || p.screen_y >= c.y2) continue;
    draw_record(i, true);
  }
}

void CParticleSystem::draw_outdoor() {
  for (int i = first_; i <= last_ && i < kCapacity; ++i) {
    if (records[i].flags == 0 || !project_outdoor(i)) continue;
    draw_record(i, false);
  }
}

void draw_particles() {
  CParticleSystem* s = particle_system;
  if (!s) return;
  s->drawn_ticks += game_timer.frame_delta;
  // The lines are gathered anew in each frame; without this the last frame's trails would be drawn
  // again.
  s->line_count_ = 0;
  if (map_kind == MAP_KIND_INDOOR)
    s->draw_indoor();
  else
    s->draw_outdoor();
  if (!hardware() || s->line_count_ == 0) return;
  plat::Direct3DDevice* d = screen.D3Drend->device;
  if (!d) return;
  // With no texture bound, the lines show their vertex colour alone.
  d->SetTexture(0, nullptr);
  d->DrawPrimitive(plat::D3DPT_LINELIST,
                   plat::D3DFVF_XYZRHW | plat::D3DFVF_DIFFUSE | plat::D3DFVF_SPECULAR | plat::D3DFVF_TEX1,
                   s->lines_, plat::DWORD(s->line_count_ * 2), plat::D3DDP_DONOTLIGHT);
}
