// The particle system: the short-lived glowing points of the 3D view (sparks of spells and
// projectiles, fire of decorations, dust and splashes). 500 particles fly, fall, drift, fade and
// vanish; they never touch the world. Drawn after the scene: in software as 50% blended discs
// (HiScreen16::BlendDisc), on the hardware path as rotated quads in the sorted list and one batch
// of trail lines.
//
// Owned by the game object, which creates the one CParticleSystem (`particle_system` while it
// exists) and updates it once per frame (CGame::update). The spell effects, the decoration
// renderers (a fire-emitting decoration starts one spark a frame) and the world objects add
// particles; the frame composition calls draw_particles after the indoor or outdoor scene. Loops
// run over the used index range only; nothing is allocated per frame. Main thread only.
#pragma once
#include <cstdint>

#include "plat/d3d.h"

// Particle flags.
constexpr uint32_t PARTICLE_GRAVITY = 0x1;
constexpr uint32_t PARTICLE_SPIN = 0x4;
constexpr uint32_t PARTICLE_DRIFT = 0x8;
constexpr uint32_t PARTICLE_TRAIL = 0x200;    // a line from the previous position
constexpr uint32_t PARTICLE_BITMAP = 0x400;   // textured by a bitmap of the bitmaps archive
constexpr uint32_t PARTICLE_SPRITE = 0x800;   // textured by a sprite

struct ParticleParams {
  uint32_t flags = 0;
  float x = 0, y = 0, z = 0;
  float speed_x = 0, speed_y = 0, speed_z = 0;  // world units per 128 ticks
  uint32_t colour = 0;                          // 0x00RRGGBB
  int32_t life = 0;                             // ticks
  int32_t texture = 0;                          // bitmap slot (0x400) or sprite slot (0x800)
  float size = 1.0f;
};

struct Particle {
  uint32_t flags;  // 0: free
  float x, y, z;
  float speed_x, speed_y, speed_z;
  uint32_t colour;
  int32_t life;
  int32_t texture;
  float size;
  float previous_x, previous_y, previous_z;
  int32_t spin, angle;
  int32_t screen_x, screen_y, previous_screen_x, previous_screen_y;
  int32_t depth, previous_depth;  // 16.16
  int32_t screen_size;            // 16.16
  float hardware_depth[2];        // the 3D core's depth terms
  uint32_t current_colour;        // the colour faded by the remaining life
};

class CParticleSystem {
 public:
  static constexpr int kCapacity = 500;
  static constexpr int kMaxLines = 100;

  CParticleSystem();
  ~CParticleSystem();

  // Every record free, the used range empty.
  void clear();
  // The first free record takes the parameters; nothing while the action timer is paused or when
  // all 500 are in use.
  void add(const ParticleParams& params);
  // Once per frame: life, gravity, drift, motion and spin by the game timer's frame ticks (none
  // while the action timer is paused), the faded colour, the used range shrunk.
  void update();
  // 1 when record i is in view, with its screen fields filled.
  int project_indoor(int i);
  int project_outdoor(int i);
  void draw_indoor();
  void draw_outdoor();

  int live_count() const;
  int first_used() const { return first_; }
  int last_used() const { return last_; }
  int line_count() const { return line_count_; }
  const plat::D3DTLVERTEX* lines() const { return &lines_[0][0]; }
  // The running total of frame ticks given to drawing.
  int32_t drawn_ticks = 0;

  Particle records[kCapacity];

 private:
  friend void draw_particles();
  void draw_record(int i, bool indoor);
  void add_line(const Particle& p, bool indoor);

  plat::D3DTLVERTEX lines_[kMaxLines][2];
  int32_t line_count_ = 0;
  int32_t first_ = kCapacity;
  int32_t last_ = 0;
};

// The game object's particle system while it exists (null otherwise).
extern CParticleSystem* particle_system;

// Adds the frame's ticks to the running total, empties the line batch, draws the particles of the
// current map kind and, on the hardware path, the batch of trail lines in one line list.
void draw_particles();

// The 16.16 value of a float: integer part round(x - 0.5), fraction round((x - integer) x 65536).
int32_t float_to_fixed(float x);
