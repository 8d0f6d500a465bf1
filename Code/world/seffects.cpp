/*
 * Turns spell objects into particles, lights, trail segments and spheres, and times the flash,
 * full-view and portrait animations. update_object_effect picks emitters by the object's kind;
 * particles and lights are handed on at once, while trail segments wait in a queue until
 * draw_screen_effects draws and empties it. Between frames an object keeps an earlier position
 * through a slot number into the shared slots array. draw_screen_effects also resets the sphere
 * count and runs the countdowns, so it belongs once per frame, after the object updates. preload
 * must come before them, as it fills the texture slots the emitters use.
 */
#include "world/seffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"
#include "engine/system/Random.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/Core3D.h"
#include "world/IndoorCamera.h"
#include "world/MobileLightStack.h"
#include "world/ParticleSystem.h"
#include "world/PolyWork.h"

CSpellEffects* spell_effects = nullptr;

namespace {

constexpr const char* kSource = "seffects";
constexpr uint32_t kBurstFlags = PARTICLE_BITMAP | PARTICLE_SPIN | PARTICLE_GRAVITY;  // 1029
constexpr uint32_t kSparkFlags = PARTICLE_BITMAP | PARTICLE_SPIN | PARTICLE_DRIFT;    // 1036
constexpr uint32_t kSpriteFlags = PARTICLE_SPRITE;                                     // 2048
constexpr uint32_t kSpriteBurstFlags = PARTICLE_SPRITE | PARTICLE_SPIN | PARTICLE_GRAVITY;  // 2053
// Indexed by party slot, 115 pixels apart, so the order must match the slot numbers
// start_portrait_overlay takes.
constexpr int kPortraitX[4] = {34, 149, 264, 379};
constexpr int kPortraitY = 385;

// Both conditions must hold. The renderer pointer is part of the test, so code behind a true
// result may dereference screen.D3Drend, as draw_fullscreen_overlay does.
bool hardware() { return viewport.hardware_path && screen.D3Drend; }

// Gives 128 to 255: the mask keeps seven random bits and the OR sets the eighth, so no particle
// gets a very short life.
int random_life() { return (plat::crt_rand() & 0x7F) | 0x80; }
// Gives whole numbers from -255 to 256, one axis at a time.
float random_speed() { return static_cast<float>((plat::crt_rand() & 0x1FF) - 255); }

// Does nothing while there is no particle system, so the emitters need no test of their own; their
// slot bookkeeping and random draws go on regardless.
void add_particle(uint32_t flags, float x, float y, float z, float sx, float sy, float sz, uint32_t colour, int life,
                  int32_t texture, float size) {
  if (!particle_system) return;
  ParticleParams p;
  p.flags = flags;
  p.x = x, p.y = y, p.z = z;
  p.speed_x = sx, p.speed_y = sy, p.speed_z = sz;
  p.colour = colour;
  p.life = life;
  p.texture = texture;
  p.size = size;
  particle_system->add(p);
}

// The sprite slot of the frame of a sprite group at a time (the first view's picture).
int32_t group_sprite(int32_t group, int32_t time) {
  // Group 0 counts as "no group", like an index outside the table. The result -1 means no picture,
  // and draw_fullscreen_overlay tests for it before it indexes the archive.
  if (!sprite_frame_table.frames || group <= 0 || group >= sprite_frame_table.frame_count) return -1;
  const int frame = sprite_frame_table.frame_at(group, time);
  if (frame < 0 || frame >= sprite_frame_table.frame_count) return -1;
  return sprite_frame_table.frames[frame].sprite_index[0];
}

// The animation of a spell's portrait overlay; null for a spell without one.
const char* portrait_animation(int spell) {
  // Several spells share one animation. A name returned here also belongs in kIconAnimations,
  // which is the list preload loads textures from.
  switch (spell) {
    case 3: case 8: return "spell03";
    case 5: return "spell05";
    case 13: case 45: case 47: case 150: return "spboost1";
    case 14: return "spell14";
    case 17: return "spell17";
    case 19: case 27: case 50: case 151: return "spboost2";
    case 25: return "spell25";
    case 36: return "spell36";
    case 38: return "spell38";
    case 46: return "spell46";
    case 49: case 56: case 67: return "spheal1";
    case 51: return "spell51";
    case 54: case 61: case 64: case 68: case 72: case 74: case 96: return "spheal2";
    case 55: return "spell55";
    case 58: return "spell58";
    case 69: return "spell69";
    case 71: return "spell71";
    case 73: return "spell73";
    case 75: return "spell75";
    case 77: case 99: return "spheal3";
    case 83: case 85: case 86: case 88: case 152: return "spboost3";
    case 153: return "zapp";
    default: return nullptr;
  }
}

constexpr const char* kIconAnimations[] = {
    "zapp",    "spheal1", "spheal2", "spheal3", "spboost1", "spboost2", "spboost3", "spell03", "spell05",
    "spell14", "spell17", "spell21", "spell25", "spell27",  "spell36",  "spell38",  "spell46", "spell51",
    "spell55", "spell58", "spell69", "spell71", "spell73",  "spell75",  "spell96"};
constexpr const char* kSpriteGroups[] = {
    "spell01", "spell02", "spell03", "spell09", "spell11",  "spell18", "spell22", "spell26",
    "spell29", "spell39", "spell39c", "spell41", "spell57c", "spell62", "spell65", "spell66",
    "spell70", "spell76", "spell84", "spell90", "spell92",  "spell93", "spell97", "spell97c"};

// The first frame's total time of a sprite group, in ticks.
int32_t group_ticks(const char* name) {
  // An unknown group gives 0 ticks, so start_fullscreen_overlay then starts nothing.
  const int group = sprite_frame_table.find(name);
  if (group <= 0 || !sprite_frame_table.frames || group >= sprite_frame_table.frame_count) return 0;
  return sprite_frame_table.frames[group].total * 8;
}

}  // namespace

// For example 0xFF3C1E at 0.5: 255 becomes 127.5 and rounds to 128, 60 becomes 30 and 30 becomes
// 15, giving 0x801E0F. The top byte is scaled like the others.
uint32_t scale_colour(uint32_t colour, float factor) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const long c = std::lrint(static_cast<double>((colour >> shift) & 0xFF) * factor);
    // The clamp comes before the shift: a byte above 255 would spill into its neighbour, and a
    // negative one, from a negative factor, would set the higher bits.
    out |= static_cast<uint32_t>(std::clamp<long>(c, 0, 255)) << shift;
  }
  return out;
}

// The two curves meet: at a = 128 the scale is 0.2 + 4096 / 5120 = 1.0, at 64 both give 0.2, and
// at 0 it is 1.0 again. Over the last 128 ticks the actor therefore shrinks to a fifth and grows
// back. Further from the expiry the scale exceeds 1.0, for example 3.4 at a = 192.
int32_t actor_pulse_scale(TimedEffect& effect) {
  const int64_t a = effect.expiry - action_timer.total;
  double scale;
  if (a > 64) {
    scale = 0.2 + static_cast<double>((a - 64) * (a - 64)) / 5120.0;
  } else if (a >= 0) {
    scale = 1.0 - static_cast<double>(a * a) / 5120.0;
  } else {
    // The caller's effect is changed here, not just read: the expiry is cleared once its time has
    // passed.
    effect.expiry = 0;
    scale = 1.0;
  }
  return float_to_fixed(static_cast<float>(scale));
}

// The mesh lives as long as this object: created here, released in the destructor. Each draw
// passes its own scaled colour.
CSpellEffects::CSpellEffects() { sphere.create(kSphereColour); }

CSpellEffects::~CSpellEffects() { sphere.release(); }

void CSpellEffects::preload() {
  static const char* const kBitmaps[3] = {"effpar01", "effpar02", "effpar03"};
  // Until this has run the three slots hold -1, and the emitters would pass that on as their
  // texture. The order matters, because update_object_effect picks them by index.
  for (int i = 0; i < 3; ++i) effpar[i] = bitmaps_archive.load_texture(kBitmaps[i], LODTextureArchive::kNoPalette);
  sprite_sp57c = sprite_archive.load_sprite("sp57c", 6);
  for (const char* name : kIconAnimations) icon_frame_table.loadIconTextures(icon_frame_table.findIcon(name));
  for (const char* name : kSpriteGroups) {
    const int group = sprite_frame_table.find(name);
    // A name that is not in the frame table is skipped, so a missing group does not stop the rest
    // from loading.
    if (group > 0) sprite_frame_table.load_group_sprites(group);
  }
}

int16_t CSpellEffects::take_slot(float x, float y, float z) {
  ++slot_counter;
  // Slot numbers start at 1; 0 means "no slot", so the counter skips it when it wraps.
  if (static_cast<int16_t>(slot_counter) == 0) ++slot_counter;
  // The number is the counter cut to 16 bits, so it turns negative after 32767; the mask still
  // gives an index from 0 to 31, for example -1 gives 31. Positions are reused after 32 numbers: 1
  // and 33 both map to entry 1, so a newer trail overwrites the position of one that old.
  const int16_t number = static_cast<int16_t>(slot_counter);
  float* s = slots[number & (kSlots - 1)];
  s[0] = x, s[1] = y, s[2] = z;
  return number;
}

// The first call for an object takes a slot and emits one pair of sparks. Later calls emit two
// pairs, one at the object and one halfway back to its last position, which closes the gap a fast
// object leaves between frames.
void CSpellEffects::emit_trail_sparks(SpellEffectObject& o, uint32_t colour, int32_t texture) {
  // An object without a trail-slot field is treated as new on each call: it uses up a slot number
  // that cannot be stored and never gets the halfway pair.
  const int16_t number = o.trail_slot ? *o.trail_slot : 0;
  if (number != 0) {
    float* s = slots[number & (kSlots - 1)];
    // Only one random bit is used, so the life is either 96 or 160.
    const int life = (plat::crt_rand() & 0x40) + 96;
    const float mx = (s[0] + o.x) / 2, my = (s[1] + o.y) / 2, mz = (s[2] + o.z) / 2;
    add_particle(kSparkFlags, mx + 4, my, mz, 0, 0, 0, colour, life, texture, 1.0f);
    add_particle(kSparkFlags, mx - 4, my, mz, 0, 0, 0, colour, life, texture, 1.0f);
    add_particle(kSparkFlags, o.x + 4, o.y, o.z, 0, 0, 0, colour, life, texture, 1.0f);
    add_particle(kSparkFlags, o.x - 4, o.y, o.z, 0, 0, 0, colour, life, texture, 1.0f);
    // Must follow the midpoint calculation, which needs the old position; the next call measures
    // from here.
    s[0] = o.x, s[1] = o.y, s[2] = o.z;
    return;
  }
  const int16_t taken = take_slot(o.x, o.y, o.z);
  if (o.trail_slot) *o.trail_slot = taken;
  const int life = random_life();
  add_particle(kSparkFlags, o.x + 4, o.y, o.z, 0, 0, 0, colour, life, texture, 1.0f);
  add_particle(kSparkFlags, o.x - 4, o.y, o.z, 0, 0, 0, colour, life, texture, 1.0f);
}

// The ten particles share one life and so run out together, while each gets its own random speed
// on the three axes.
void CSpellEffects::emit_burst(const SpellEffectObject& o, uint32_t colour, int32_t texture) {
  const int life = random_life();
  for (int i = 0; i < 10; ++i) {
    const float sx = random_speed(), sy = random_speed(), sz = random_speed();
    add_particle(kBurstFlags, o.x, o.y, o.z, sx, sy, sz, colour, life, texture, 1.0f);
  }
}

// Eight particles leave 45 degrees apart. The factor 0.7071, the cosine of 45 degrees, gives the
// diagonals the same horizontal speed as the straight ones: at v = 200 each part is about 141.4.
// The upward speed is also v, and the start lies 32 above the object.
void CSpellEffects::emit_ring(const SpellEffectObject& o, uint32_t colour, int32_t texture, float v) {
  const int life = random_life();
  const float d = 0.7071f * v;
  const float speeds[8][2] = {{0, v}, {d, d}, {v, 0}, {d, -d}, {0, -v}, {-d, -d}, {-v, 0}, {-d, d}};
  for (const auto& s : speeds) add_particle(kBurstFlags, o.x, o.y, o.z + 32, s[0], s[1], v, colour, life, texture, 1.0f);
}

void CSpellEffects::emit_expanding_sphere(const SpellEffectObject& o) {
  // The lower limit of 1 keeps a lifetime of 0 from dividing by zero.
  const float p = static_cast<float>(o.age) / static_cast<float>(std::max(o.lifetime, 1));
  const int life = random_life();
  for (int i = 0; i < 10; ++i) {
    const float sx = random_speed(), sy = random_speed(), sz = random_speed();
    add_particle(kBurstFlags, o.x, o.y, o.z, sx, sy, sz, kSphereColour, life, effpar[0], 1.0f);
  }
  // Brightness climbs to full at three quarters of the lifetime and then drops to black: p = 0.375
  // gives 0.5, p = 0.75 gives 1 in both branches, p = 0.9 gives 0.4. Past the lifetime the factor
  // is negative and scale_colour clamps it to black.
  const float factor = p < 0.75f ? p * 4.0f / 3.0f : (1.0f - p) * 4.0f;
  // The size grows in step with age, from 0 to 512 at the end of the lifetime.
  sphere.draw(o.x, o.y, o.z, static_cast<float>(std::lrint(512.0f * p)), scale_colour(kSphereColour, factor));
}

void CSpellEffects::draw_imploding_sphere(const SpellEffectObject& o) {
  const float p = static_cast<float>(o.age) / static_cast<float>(std::max(o.lifetime, 1));
  const float factor = p < 0.75f ? p * 4.0f / 3.0f : p * 4.0f;
  // The size runs the opposite way to emit_expanding_sphere: 512 at age 0, 256 at half the
  // lifetime, 0 at its end.
  sphere.draw(o.x, o.y, o.z, static_cast<float>(std::lrint(512.0f - 512.0f * p)), scale_colour(0x7E7E7E, factor));
}

void CSpellEffects::emit_object_sprite(const SpellEffectObject& o) {
  // A life of 1 makes this a picture for the moment only; the object has to emit it again each
  // frame, which also lets the animation follow its age.
  add_particle(kSpriteFlags, o.x, o.y, o.z, 0, 0, 0, 0x7F7F7F, 1, group_sprite(o.sprite_group, o.age), 2.0f);
}

void CSpellEffects::emit_sprite_burst(const SpellEffectObject& o) {
  // Looked up once, so the ten particles show the same animation frame, the one for the object's
  // age at emission.
  const int32_t sprite = group_sprite(o.sprite_group, o.age);
  const int life = random_life();
  for (int i = 0; i < 10; ++i) {
    const float sx = random_speed(), sy = random_speed(), sz = random_speed();
    add_particle(kSpriteBurstFlags, o.x, o.y, o.z, sx, sy, sz, 0x7F7F7F, life, sprite, 1.0f);
  }
}

// Works like emit_trail_sparks with sprites: a first call stores the position and emits one sprite
// of size 2, later calls put size 3 at the midpoint and size 4 at the object, then move the stored
// position. Each sprite draws its own life, from 64 to 127.
void CSpellEffects::emit_sprite_trail(SpellEffectObject& o) {
  const int32_t sprite = group_sprite(o.sprite_group, o.age);
  const int16_t number = o.trail_slot ? *o.trail_slot : 0;
  if (number != 0) {
    float* s = slots[number & (kSlots - 1)];
    add_particle(kSpriteFlags, (s[0] + o.x) / 2, (s[1] + o.y) / 2, (s[2] + o.z) / 2, 0, 0, 0, 0xFFFFFF,
                 (plat::crt_rand() & 0x3F) | 0x40, sprite, 3.0f);
    add_particle(kSpriteFlags, o.x, o.y, o.z, 0, 0, 0, 0xFFFFFF, (plat::crt_rand() & 0x3F) | 0x40, sprite, 4.0f);
    s[0] = o.x, s[1] = o.y, s[2] = o.z;
    return;
  }
  const int16_t taken = take_slot(o.x, o.y, o.z);
  if (o.trail_slot) *o.trail_slot = taken;
  add_particle(kSpriteFlags, o.x, o.y, o.z, 0, 0, 0, 0xFFFFFF, (plat::crt_rand() & 0x3F) | 0x40, sprite, 2.0f);
}

// Unlike the spark and sprite trails, this leaves the stored position alone, so each segment runs
// from where the object was first handled to where it is now. The first call has no second point
// yet and queues nothing.
void CSpellEffects::extend_trail(SpellEffectObject& o, int32_t texture) {
  const int16_t number = o.trail_slot ? *o.trail_slot : 0;
  if (number != 0) {
    const float* s = slots[number & (kSlots - 1)];
    add_trail_segment(s[0], s[1], s[2], o.x, o.y, o.z, texture);
    return;
  }
  const int16_t taken = take_slot(o.x, o.y, o.z);
  if (o.trail_slot) *o.trail_slot = taken;
}

void CSpellEffects::emit_spray_at(float x, float y, float z) {
  const int life = random_life();
  for (int i = 0; i < 8; ++i) {
    // A draw of 0.5 is the middle of each sideways range: no offset and no sideways speed, with an
    // upward speed of 50 + 75 = 125. The upward speed starts from 50, so the spray rises.
    const float px = x + static_cast<float>(random_generator.next_double() * 40.0 - 20.0);
    const float py = y + static_cast<float>(random_generator.next_double() * 40.0 - 20.0);
    const float sx = static_cast<float>(random_generator.next_double() * 400.0 - 200.0);
    const float sy = static_cast<float>(random_generator.next_double() * 400.0 - 200.0);
    const float sz = static_cast<float>(50.0 + 150.0 * random_generator.next_double());
    add_particle(kBurstFlags, px, py, z, sx, sy, sz, 0x7E7E7E, life, effpar[0], 1.0f);
  }
}

// Same pattern as emit_spray_at, but with twice the sideways speed range and a stronger upward
// part: a draw of 0.5 gives 50 + 175 = 225.
void CSpellEffects::emit_spray(const SpellEffectObject& o) {
  const int life = random_life();
  for (int i = 0; i < 8; ++i) {
    const float px = o.x + static_cast<float>(random_generator.next_double() * 40.0 - 20.0);
    const float py = o.y + static_cast<float>(random_generator.next_double() * 40.0 - 20.0);
    const float sx = static_cast<float>(random_generator.next_double() * 800.0 - 400.0);
    const float sy = static_cast<float>(random_generator.next_double() * 800.0 - 400.0);
    const float sz = static_cast<float>(50.0 + 350.0 * random_generator.next_double());
    add_particle(kBurstFlags, px, py, o.z, sx, sy, sz, 0x7E7E7E, life, effpar[0], 1.0f);
  }
}

// The colour must keep its top byte 0, because the first component is shifted down without a mask:
// 0xFF3C1E gives 255, 60 and 30. The position loses its fraction.
void CSpellEffects::add_effect_light(const SpellEffectObject& o, uint32_t colour, int32_t radius) {
  mobile_lights.add(static_cast<int32_t>(o.x), static_cast<int32_t>(o.y), static_cast<int32_t>(o.z), o.sector, radius,
                    static_cast<int32_t>(colour >> 16), static_cast<int32_t>((colour >> 8) & 0xFF),
                    static_cast<int32_t>(colour & 0xFF), 10);
}

void CSpellEffects::add_trail_segment(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture) {
  // When the queue is full the segment is dropped silently, which keeps the write below inside the
  // array.
  if (trail_count >= kMaxTrailSegments) return;
  trails[trail_count++] = {x1, y1, z1, x2, y2, z2, texture};
}

void CSpellEffects::add_sparkle_burst(float x, float y, float z, uint32_t colour) {
  const int life = random_life();
  for (int i = 0; i < 50; ++i) {
    uint32_t c = colour;
    // Drawn inside the loop, so a colour of 0 gives each particle its own random colour rather
    // than one for the burst.
    if (c == 0) c = static_cast<uint32_t>(plat::crt_rand()) << 16 | static_cast<uint32_t>(plat::crt_rand());
    // Sideways the offsets run from -127 to 128; upward from 0 to 255, so the sparkles start at or
    // above z.
    const float px = x + static_cast<float>((plat::crt_rand() & 0xFF) - 127);
    const float py = y + static_cast<float>((plat::crt_rand() & 0xFF) - 127);
    const float pz = z + static_cast<float>(plat::crt_rand() & 0xFF);
    add_particle(kSparkFlags, px, py, pz, 0, 0, 0, c, life, effpar[1], 1.0f);
  }
}

// Returns 1 where the caller should draw the object's own sprite too. Several kinds do so only
// without hardware rendering, where the sprite stands in for an effect that is not emitted.
int CSpellEffects::update_object_effect(SpellEffectObject& o) {
  const int32_t p1 = effpar[0], p2 = effpar[1], p3 = effpar[2];
  const bool hw = hardware();
  auto sparks = [&](uint32_t c, int32_t t) { emit_trail_sparks(o, c, t); };
  auto burst = [&](uint32_t c, int32_t t) { emit_burst(o, c, t); };
  auto light = [&](uint32_t c, int32_t r) { add_effect_light(o, c, r); };
  switch (o.kind) {
    case 500: case 530: sparks(0x0AAAFF, p1); return 0;
    case 501: case 531: burst(0x0AAAFF, p1); return 0;
    case 505: sparks(0x5C310E, p1); return 0;
    case 506: case 4071: burst(0x5C310E, p1); return 0;
    case 510: sparks(0xFF3C1E, p1); return 0;
    case 511: case 551: case 1070: burst(0xFF3C1E, p1); return 0;
    case 515: sparks(0x0062D0, p1); return 0;
    case 516: burst(0x0062D0, p1); return 0;
    case 520: sparks(0x0AB450, p1); return 0;
    case 521: burst(0x0AB450, p1); return 0;
    case 525: sparks(0xC8C805, p1); return 0;
    case 526: burst(0xC8C805, p1); return 0;
    case 535: sparks(0xFFFFFF, p1); return 0;
    case 536: burst(0xFFFFFF, p1); return 0;
    case 540: case 4092: sparks(0x7E7E7E, p1); return 0;
    case 541: case 9041: burst(0x7E7E7E, p1); return 0;
    case 556: light(0xFF0000, 256); return 0;
    case 600: light(0xFF3C1E, 256); return 1;
    case 1010: case 1050: sparks(0xFF3C1E, p1); light(0xFF3C1E, 256); return 0;
    case 1011: burst(0xFF3C1E, p1); light(0xFF3C1E, 256); return 0;
    case 1051:
      // The light is added on either path. The sphere needs hardware rendering and an owner that
      // is neither an actor nor a world object; otherwise the object's own sprite is used.
      light(0xFF3C1E, 256);
      if (hw && o.owner_kind != EFFECT_OWNER_ACTOR && o.owner_kind != EFFECT_OWNER_WORLD_OBJECT) {
        // Counts the spheres since draw_screen_effects last reset it. From the fifth on neither
        // sphere nor particles appear, and the result is still 0, so no sprite replaces them.
        if (sphere_count < kMaxSpheres) {
          ++sphere_count;
          emit_expanding_sphere(o);
        }
        return 0;
      }
      return 1;
    case 1061: emit_ring(o, 0xFF3C1E, p1, 250); light(0xFF3C1E, 256); return 0;
    case 1081:
      // Three rings with different speeds spread apart into nested circles; each draws its own
      // life.
      emit_ring(o, 0xFF3C1E, p1, 300);
      emit_ring(o, 0xFF3C1E, p1, 250);
      emit_ring(o, 0xFF3C1E, p1, 200);
      light(0xFF3C1E, 256);
      return 0;
    case 1090: emit_ring(o, 0xFF3C1E, p1, 250); return 0;
    case 1101: burst(0xFF3C1E, p1); burst(0xFF3C1E, p1); light(0xFF3C1E, 256); return 0;
    case 2030: case 7030:
      if (!hw) return 1;
      emit_object_sprite(o);
      light(0x64640F, 128);
      return 0;
    case 2031: case 2061: emit_ring(o, 0xC8C814, p2, 200); light(0xC8C814, 256); return 0;
    case 2060: {
      if (!hw) return 1;
      char name[] = "sp18h1";
      // Replaces the final digit, giving "sp18h1" to "sp18h6" at random on each call, so the beam
      // flickers between pictures. The name is a local array because it is written to.
      name[5] = static_cast<char>('1' + plat::crt_rand() % 6);
      extend_trail(o, bitmaps_archive.load_texture(name, LODTextureArchive::kNoPalette));
      return 0;
    }
    case 2080: case 2081:
      if (hw)
        draw_imploding_sphere(o);
      else
        emit_spray(o);
      return 0;
    case 2101: emit_ring(o, 0xC8C814, p1, 200); light(0xC8C814, 256); return 0;
    case 3010: case 3060: sparks(0x0AB450, p1); light(0x0AB450, 256); return 0;
    case 3011: burst(0x0AB450, p1); light(0x0AB450, 256); return 0;
    case 3031: case 3091: burst(0x9EB9F1, p1); light(0x9EB9F1, 256); return 0;
    case 3092: sparks(0x9EB9F1, p1); return 0;
    case 4000:
      if (!hw) return 1;
      emit_sprite_trail(o);
      return 0;
    case 4051: case 6011: case 6091: emit_sprite_burst(o); return 0;
    case 4090: sparks(0x7E7E7E, p1); return 1;
    case 4091: emit_ring(o, 0x7E7E7E, p1, 200); return 0;
    case 7031: burst(0xF00000, p1); return 0;
    case 7091: burst(0xF00000, p1); light(0xF00000, 256); return 0;
    case 8000: sparks(0xFFFFFF, p3); light(0xFFFFFF, 128); return 0;
    case 8001: burst(0xFFFFFF, p2); light(0xFFFFFF, 256); return 0;
    case 8010: light(0xFFFFFF, 64); return 0;
    case 8090:
      // Added before the hardware test, so the light appears on both paths, unlike kinds 2030 and
      // 7030, which return before theirs.
      light(0xFFFFFF, 128);
      if (!hw) return 1;
      extend_trail(o, -1);
      return 0;
    case 8091: burst(0xFFFFFF, p3); return 0;
    // These kinds have no extra effect and show just their sprite. A kind missing from the whole
    // switch falls to the default and gets neither, so a new kind that needs its sprite has to be
    // listed.
    case 545: case 550: case 555: case 811: case 812: case 813: case 814: case 1060: case 1100: case 3030:
    case 3061: case 3090: case 4030: case 4031: case 4070: case 4080: case 6010: case 6030: case 6040:
    case 6060: case 6070: case 6100: case 7090: case 8030: case 8040: case 8060: case 9000: case 9010:
    case 9030: case 9040: case 9050: case 9070: case 9080: case 9081:
    case 1080: case 2100: case 4050: case 6090:
      return 1;
    default:
      return 0;
  }
}

// A new overlay replaces whatever runs in the slot. If the spell has no animation, or its icon is
// not found, the running overlay is cleared rather than left to finish.
void CSpellEffects::start_portrait_overlay(int spell, int party_slot) {
  if (party_slot < 0 || party_slot > 3) return;
  PortraitOverlay& o = overlays[party_slot];
  const char* name = portrait_animation(spell);
  const int animation = name ? icon_frame_table.findIcon(name) : 0;
  if (!name || animation <= 0 || !icon_frame_table.frames || animation >= icon_frame_table.count) {
    o = PortraitOverlay{};
    return;
  }
  o.spell = static_cast<int16_t>(spell);
  o.animation = animation;
  o.elapsed = 0;
  o.duration = icon_frame_table.frames[animation].total * 8;
}

// A new flash replaces a running one and starts its curve afresh; a tick count of 0 or less shows
// none.
void CSpellEffects::flash_screen(uint32_t colour, int32_t ticks) {
  flash_colour = colour;
  flash_left = flash_duration = ticks;
}

void CSpellEffects::start_fullscreen_overlay() { fullscreen_left = group_ticks("spell84"); }

// With a duration of 100: 100 left gives 0, 50 left gives 0.75, 30 left gives 0.91 and so (1 -
// 0.91) x 9 = 0.81, and 10 left gives 0.09. The peak comes with about 32 left.
float CSpellEffects::flash_factor() const {
  if (flash_left <= 0 || flash_duration <= 0) return 0.0f;
  const float t = static_cast<float>(flash_left) / static_cast<float>(flash_duration);
  float f = 1.0f - t * t;
  // Past 0.9 the factor falls back to 0 as the time runs out: (1 - f) x 9 meets 0.9 there, so the
  // flash peaks at 0.9 without a jump.
  if (f > 0.9f) f = (1.0f - f) * 9.0f;
  return f;
}

void CSpellEffects::draw_trails() {
  const CCore3D& core = indoor_core();
  // The focal length must come from the view in use, since it sets the trail widths below;
  // outdoors and indoors keep it in different places.
  const float focal = map_kind == MAP_KIND_OUTDOOR ? static_cast<float>(core3d_outdoor_view.focal_length)
                                                   : core.projection_scale;
  for (int i = 0; i < trail_count; ++i) {
    const TrailSegment& s = trails[i];
    RenderVertex v[2];
    v[0].world_x = s.x1, v[0].world_y = s.y1, v[0].world_z = s.z1;
    v[1].world_x = s.x2, v[1].world_y = s.y2, v[1].world_z = s.z2;
    core.transform_to_view(v, 2);
    // Clipping has to come before project and the divisions by depth below; a segment it rejects
    // is skipped.
    if (!clip_segment_near300(v[0], v[1])) continue;
    core.project(v, 2, false);
    plat::Direct3DTexture* texture = s.texture >= 0 ? bitmaps_archive.hw_texture(s.texture) : nullptr;
    // The width is worked out per end, so a trail narrows with distance: with a focal length of
    // 400, an end at depth 800 is 20 x 400 / 800 = 10 wide. A negative texture slot passes a null
    // texture.
    screen.DrawTrail(v[0].screen_x, v[0].screen_y, v[0].depth, 20.0f * focal / v[0].depth, v[1].screen_x,
                     v[1].screen_y, v[1].depth, 20.0f * focal / v[1].depth, texture);
  }
  // Segments last one frame, so update_object_effect has to queue a beam again each frame to keep
  // it visible.
  trail_count = 0;
}

// The order sets the layering: trails first, the flash blended over them, the full-view animation
// on top. The sphere count is cleared here so that the next frame's objects get a fresh allowance.
void CSpellEffects::draw_screen_effects() {
  // 1.
  if (trail_count > 0) draw_trails();
  // 2.
  sphere_count = 0;
  // 3.
  if (flash_left > 0) {
    // The factor is taken before the time is subtracted, so a flash starts from 0. The remaining
    // time may end below 0, which counts as finished.
    screen.BlendViewColour(flash_colour, flash_factor());
    flash_left -= game_timer.frame_delta;
  }
  // 4.
  if (fullscreen_left > 0) draw_fullscreen_overlay();
}

void CSpellEffects::draw_fullscreen_overlay() {
  const int group = sprite_frame_table.find("spell84");
  const int32_t length = group_ticks("spell84");
  // Time already played is the full length less what is left, so the animation starts at its first
  // frame.
  const int32_t sprite = group_sprite(group, length - fullscreen_left);
  // Counted down before the early returns below, so the animation still ends on time when its
  // picture cannot be drawn.
  fullscreen_left -= game_timer.frame_delta;
  if (sprite < 0 || sprite >= sprite_archive.count()) return;
  const LODSprite& picture = sprite_archive.sprite(sprite);
  if (picture.width <= 0 || picture.height <= 0) return;
  const int left = viewport.x1, top = viewport.y1, right = viewport.x2, bottom = viewport.y2;
  if (!hardware()) {
    if (!screen.pixels) return;
    SpriteDrawRequest r;
    r.target = screen.pixels;
    r.pitch = screen.pixels_pitch;
    r.x = (left + right + 1) / 2;
    r.y = bottom;
    // 16.16 scale that stretches the picture over the whole view; the edges are inclusive, hence
    // the + 1. A view 640 wide and a picture 320 wide give 2.0, or 131072. The 64-bit operand
    // gives the shift room before the division.
    r.horizontal_scale = static_cast<int32_t>((int64_t{right - left + 1} << 16) / picture.width);
    r.vertical_scale = static_cast<int32_t>((int64_t{bottom - top + 1} << 16) / picture.height);
    r.palette = palette_shade_row(picture.palette_id, 0, 0);
    r.clip_left = left, r.clip_top = top, r.clip_right = right, r.clip_bottom = bottom;
    picture.draw_scaled(r);
    return;
  }
  const HardwareSprite* hs = sprite_archive.hardware_sprite(sprite);
  plat::Direct3DDevice* d = screen.D3Drend->device;
  if (!d || !hs) return;
  // The view's right and bottom edges are inclusive pixels, while the quad needs the edge just
  // past them.
  const float l = static_cast<float>(left), t = static_cast<float>(top), r = static_cast<float>(right + 1),
              b = static_cast<float>(bottom + 1);
  const plat::D3DTLVERTEX v[4] = {{l, t, 0.0f, 1.0f, 0x7F7F7F, 0, 0, 0},
                                  {r, t, 0.0f, 1.0f, 0x7F7F7F, 0, 1, 0},
                                  {r, b, 0.0f, 1.0f, 0x7F7F7F, 0, 1, 1},
                                  {l, b, 0.0f, 1.0f, 0x7F7F7F, 0, 0, 1}};
  d->SetRenderState(plat::D3DRENDERSTATE_FOGENABLE, 0);
  d->SetRenderState(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  d->SetRenderState(plat::D3DRENDERSTATE_ZWRITEENABLE, 0);
  // One plus one adds the picture to the view, so its black parts leave the scene unchanged. With
  // depth writes off and the test set to pass, it covers everything without altering the depth
  // buffer.
  d->SetRenderState(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE);
  d->SetRenderState(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ONE);
  d->SetRenderState(plat::D3DRENDERSTATE_DITHERENABLE, 0);
  d->SetRenderState(plat::D3DRENDERSTATE_ZFUNC, plat::D3DCMP_ALWAYS);
  d->SetTexture(0, hs->texture);
  d->DrawPrimitive(plat::D3DPT_TRIANGLEFAN, plat::D3DFVF_TLVERTEX, v, 4,
                   plat::D3DDP_DONOTUPDATEEXTENTS | plat::D3DDP_DONOTLIGHT);
  // Device states persist between draws, so blending, depth and dithering are set again here for
  // the drawing that follows.
  CFatalException::check(d->SetRenderState(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_ONE), kSource, 1348, 0);
  CFatalException::check(d->SetRenderState(plat::D3DRENDERSTATE_DESTBLEND, plat::D3DBLEND_ZERO), kSource, 1349, 0);
  d->SetRenderState(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  d->SetRenderState(plat::D3DRENDERSTATE_ZWRITEENABLE, 1);
  d->SetRenderState(plat::D3DRENDERSTATE_DITHERENABLE, 1);
  d->SetRenderState(plat::D3DRENDERSTATE_ZFUNC, plat::D3DCMP_LESS);
}

// Advances the overlays as well as drawing them, so a second call in one frame would play them at
// double speed.
void CSpellEffects::draw_portrait_overlays() {
  for (int slot = 0; slot < 4; ++slot) {
    PortraitOverlay& o = overlays[slot];
    if (o.spell == 0) continue;
    o.elapsed += game_timer.frame_delta;
    // Resetting the slot sets its spell to 0, which is what marks it as free above.
    if (o.elapsed > o.duration) {
      o = PortraitOverlay{};
      continue;
    }
    const IconFrame* frame = icon_frame_table.getFrame(o.animation, o.elapsed);
    // Without a frame or a valid texture nothing is drawn this time, but the elapsed time has
    // already advanced, so the overlay still expires.
    if (!frame) continue;
    const int texture = frame->texture_slot;
    if (texture < 0 || texture >= icons_archive.count()) continue;
    screen.DrawTextureTransparent(kPortraitX[slot], kPortraitY, &icons_archive.texture(texture));
    // Only raised here; whoever redraws the portrait area has to lower it again.
    portraits_need_redraw = true;
  }
}
