// CGame: the game object. It creates and owns the engine's main working parts, runs the
// per-frame update (frame counter, display fog, highlight pulse) and keeps the two small source
// lists that the renderers push into the light stack and the decal ring.
//
// Owned by the shell: created during start-up after the memory pool and the timers, started after
// the intro, deleted at shutdown; `game` points to it while it exists. Main thread only; the lock
// set it owns is shared with the input threads.
//
// Owned parts, in creation order (deleted in the reverse order): the lock set, the particle system,
// the mouse object, the lightmap builder, the picking object CVis, the spell visual effects, the 3D core, the movie-sequence
// player CShow, the keyboard facade and the gamma control. The other parts of the game object
// (the polygon clipper, the portal frustum builder) join this list, in their places, as
// they are built.
//
// While it exists its particle system, mouse, lightmap builder, picking (`vis`), spell effects, 3D core, keyboard
// facade, decal and light sources are published as `particle_system`, `mouse`, `lightmap_builder`,
// `spell_effects`, `core3d`, `keyboard_facade`, `decal_sources` and `light_sources` for the layers
// below, its flags word and gamma control as `game_flags` and `display_gamma` (the display draws
// the spell screen effects through `screen.spell_screen_effects`); the error reports suspend its
// input threads and hide its cursor through those pointers.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/system/GameFlags.h"
#include "world/PolyProjector.h"

class CLockSet;
class CParticleSystem;
class CLightmapBuilder;
class CSpellEffects;
class CMouse;
class CCore3D;
class CShow;
class CKeyboard;
class CGammaControl;
class CVis;
struct VisSelectionFilter;
struct OutdoorPolygon;
struct ODMFacet;


// options bits (the flags bits are engine/system/GameFlags.h's).
constexpr uint32_t GAME_OPTION_DECAL_SOURCES = 0x40;
constexpr uint32_t GAME_OPTION_800 = 0x800;

class CGame {
 public:
  static constexpr int kMaxSources = 64;

  // Creates the owned parts in order; a part's constructor may throw a text (the shell shows it
  // as "Initialization Error"), and the parts made before it are deleted again.
  CGame();
  virtual ~CGame();
  CGame(const CGame&) = delete;
  CGame& operator=(const CGame&) = delete;

  // Attaches the gamma control to the display's primary surface (not on Windows NT), sets the
  // started flag and starts the pulse at the game timer's current tick.
  void start();
  // The per-frame step: the frame counter, the particles, the lightmap and decal lists emptied,
  // the display's fog colour, the highlight pulse; true.
  bool update();
  // Every decal source into the splat ring (position, radius, colour bytes).
  void push_decal_sources();
  // The highlight pulse (`facet_highlight.pulse`, world/FacetHighlight.h): rises from 0 to 1 over
  // one second of the game timer and falls back over the next; with Direct3D that value, else
  // 0.5 + half of it.
  void update_pulse();

  // Picks what lies under the screen point (x, y) up to `depth` through the picking object, with
  // a billboard and a facet filter; false unless the game view is up and Direct3D runs. A point
  // outside the view rectangle picks nothing (true). With `outline` the nearest pick's outline
  // toggles.
  bool Pick(float depth, int x, int y, bool outline, const VisSelectionFilter& billboards,
            const VisSelectionFilter& facets);
  // Picks everything within the picking object's range in the view (same conditions).
  bool pick_in_view(bool outline, const VisSelectionFilter& billboards, const VisSelectionFilter& facets);
  // Toggles the outline bit of the nearest picked facet.
  void outline_selection();

  // Test support: called after each owned part is made, with its name ("lock set", "particle
  // system", "mouse", "lightmap builder", "spell effects", "3D core", "show", "keyboard", "gamma
  // control"); it may throw, as a failing part would.
  static std::function<void(const char* part)> part_created;

  SourceList light_sources;
  SourceList decal_sources;
  uint64_t redraw_snapshot = 0;
  int32_t last_stationary_light_count = 0;
  bool started = false;
  uint32_t options = 0;
  uint32_t flags = 0;  // published as `game_flags`
  uint64_t pulse_start = 0;
  uint64_t pulse_phase = 0;
  bool nt_platform = false;  // recorded at construction for the display

  std::unique_ptr<CLockSet> lock_set;
  std::unique_ptr<CParticleSystem> particles;
  std::unique_ptr<CMouse> mouse;
  std::unique_ptr<CLightmapBuilder> lightmaps;
  std::unique_ptr<CVis> vis;
  std::unique_ptr<CSpellEffects> spell_effects;
  std::unique_ptr<CCore3D> core3d;
  std::unique_ptr<CShow> show;
  std::unique_ptr<CKeyboard> keyboard;
  std::unique_ptr<CGammaControl> gamma_control;

 private:
  // Withdraws every published part of this object.
  void unpublish();
};

extern CGame* game;
// Frames updated since start.
extern uint64_t frame_counter;
