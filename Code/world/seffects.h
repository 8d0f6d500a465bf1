// The spell visual effects `CSpellEffects`: each frame the world objects that represent spells
// become sparks, bursts, rings, lights, trails and expanding spheres (update_object_effect, by the
// object's kind); short icon animations play over the party portraits when a spell touches a
// character; and at the end of every 3D frame the queued trails, a full-view colour flash and a
// full-view sprite animation ("spell84") are drawn (draw_screen_effects). Also `actor_pulse_scale`
// (an actor's picture height while its size effect pulses) and `scale_colour`.
//
// Owned by the game object, which creates the one instance (`spell_effects` while it exists); the
// start-up preloads its textures and sprite groups (preload). The object billboard collectors and
// the spell code call update_object_effect for each visible spell object with a SpellEffectObject
// view of it; the display's end of the 3D phase calls draw_screen_effects; the frame composition
// calls draw_portrait_overlays in the 2D layer; spells, events and character rules start portrait
// overlays, flashes and the full-view animation. Particles go to `particle_system`, lights to
// `mobile_lights`, spheres to the display's sorted list. Main thread only.
#pragma once
#include <cstdint>

#include "engine/display/screen16_3d.h"
#include "world/SphereMesh.h"

struct TimedEffect;

// What the effects read of a world object that represents a spell: the world simulation's record
// fills one of these for each of its spell objects.
struct SpellEffectObject {
  int32_t kind = 0;          // the object kind id
  float x = 0, y = 0, z = 0;
  int32_t sector = 0;
  int32_t age = 0;           // ticks since it was made
  int32_t lifetime = 1;      // ticks its kind lives
  int32_t owner_kind = 0;    // the owner's object id kind (2 world object, 3 actor, 4 party ...)
  int16_t* trail_slot = nullptr;  // the object's trail-slot field: 0 none, else a slot number
  int32_t sprite_group = 0;  // the first frame of its kind's sprite group
};

// Object id kinds of an owner.
constexpr int32_t EFFECT_OWNER_WORLD_OBJECT = 2;
constexpr int32_t EFFECT_OWNER_ACTOR = 3;

class CSpellEffects : public ScreenEffects {
 public:
  static constexpr int kSlots = 32;
  static constexpr int kMaxSpheres = 4;
  static constexpr int kMaxTrailSegments = 32;
  static constexpr uint32_t kSphereColour = 0xFF3C1E;

  struct PortraitOverlay {
    int16_t spell = 0;  // 0: none
    int32_t elapsed = 0;
    int32_t duration = 0;
    int32_t animation = 0;
  };
  struct TrailSegment {
    float x1, y1, z1, x2, y2, z2;
    int32_t texture;  // bitmap slot, -1 none
  };

  CSpellEffects();
  virtual ~CSpellEffects();

  // Bitmaps "effpar01" to "effpar03", the sprite "sp57c", the icon animations and sprite groups of
  // the spells.
  void preload();

  // The effect of one spell object; 1 when its own sprite is to be drawn as well, else 0.
  int update_object_effect(SpellEffectObject& object);
  // 50 drifting sparks around an actor's position (colour 0: random colours).
  void add_sparkle_burst(float x, float y, float z, uint32_t colour);
  // The icon animation of a spell over party slot 0..3; a spell without one clears the slot.
  void start_portrait_overlay(int spell, int party_slot);
  void flash_screen(uint32_t colour, int32_t ticks);
  void start_fullscreen_overlay();
  // The end of a 3D frame: trails, the flash, the full-view animation.
  void draw_screen_effects() override;
  void draw_portrait_overlays();
  // The blend factor of the flash now (0 when none runs): with t = time left / duration,
  // f = 1 - t^2 rising to 0.9, then (1 - f) x 9 falling back to 0 at the end.
  float flash_factor() const;

  // Emitters (at the object's position).
  void emit_trail_sparks(SpellEffectObject& object, uint32_t colour, int32_t texture);
  void emit_burst(const SpellEffectObject& object, uint32_t colour, int32_t texture);
  void emit_ring(const SpellEffectObject& object, uint32_t colour, int32_t texture, float speed);
  void emit_expanding_sphere(const SpellEffectObject& object);
  void draw_imploding_sphere(const SpellEffectObject& object);
  void emit_object_sprite(const SpellEffectObject& object);
  void emit_sprite_burst(const SpellEffectObject& object);
  void emit_sprite_trail(SpellEffectObject& object);
  void extend_trail(SpellEffectObject& object, int32_t texture);
  void emit_spray_at(float x, float y, float z);
  void emit_spray(const SpellEffectObject& object);
  void add_effect_light(const SpellEffectObject& object, uint32_t colour, int32_t radius);
  // A trail segment of this frame; the 33rd is dropped.
  void add_trail_segment(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture);
  void draw_trails();

  int32_t slot_counter = 0;
  float slots[kSlots][3] = {};
  int32_t sphere_count = 0;
  PortraitOverlay overlays[4];
  TrailSegment trails[kMaxTrailSegments] = {};
  int32_t trail_count = 0;
  CSphereMesh sphere;
  int32_t fullscreen_left = 0;
  int32_t flash_left = 0, flash_duration = 0;
  uint32_t flash_colour = 0;
  int32_t effpar[3] = {-1, -1, -1};  // bitmap slots of "effpar01" to "effpar03"
  int32_t sprite_sp57c = -1;
  // Set when an overlay was drawn over the portraits: their area is to be drawn again.
  bool portraits_need_redraw = false;

 private:
  // The next slot number (never 0), its position stored.
  int16_t take_slot(float x, float y, float z);
  void draw_fullscreen_overlay();
};

// The game object's spell effects while they exist (null otherwise).
extern CSpellEffects* spell_effects;

// Each of the four bytes x factor, rounded, clamped to 0..255.
uint32_t scale_colour(uint32_t colour, float factor);
// The 16.16 height factor of an actor whose size effect (its timed effect slot 10) pulses: with a
// = the effect's expiry - the action timer's total, 0.2 + (a - 64)^2 / 5120 above 64,
// 1 - a^2 / 5120 from 0 to 64; below 0 the expiry becomes 0 and the scale 1.0.
int32_t actor_pulse_scale(TimedEffect& size_effect);
