/*
 * Builds the engine's working parts in a fixed order, publishes pointers to them for the layers
 * below, and takes them down in reverse. After start() has set the pulse clock, update() does the
 * per-frame work: it counts the frame, steps the particles, picks under the mouse, empties the
 * lightmap and decal lists, then refreshes fog and pulse. Picks go through the CVis object, whose
 * pick list outline_selection() reads to flip a bit in the map's own facets. unpublish() serves
 * both the destructor and a failed construction, so the globals are cleared before the parts
 * behind them go.
 */
#include "game/Game.h"

#include <algorithm>
#include <cmath>

#include "engine/data/PaletteManager.h"
#include "engine/display/GammaControl.h"
#include "engine/display/Screen16.h"
#include "engine/input/Keyboard.h"
#include "engine/input/Mouse.h"
#include "engine/system/Errors.h"
#include "engine/system/LockSet.h"
#include "engine/system/OSVersion.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "game/Show.h"
#include "interface/UiWindow.h"
#include "world/Core3D.h"
#include "world/FacetHighlight.h"
#include "world/IndoorDraw.h"
#include "world/IndoorLevel.h"
#include "world/LightmapBuilder.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorShade.h"
#include "world/ParticleSystem.h"
#include "world/Picking.h"
#include "world/seffects.h"
#include "world/StationaryLightStack.h"

// Neither the constructor nor the destructor of CGame touches this pointer; whoever creates and
// deletes the object has to keep it right.
CGame* game = nullptr;
// update() raises it before its other work, so the first update already runs with 1.
uint64_t frame_counter = 0;

std::function<void(const char*)> CGame::part_created;

namespace {

void created(const char* part) {
  // Calling an empty std::function throws, hence the test. The calls sit inside the constructor's
  // try block, so a throw from the hook takes the same path as a failing part.
  if (CGame::part_created) CGame::part_created(part);
}

}  // namespace

CGame::CGame() {
  try {
    // The lock set comes first because the mouse and the keyboard are built with a reference to
    // it.
    lock_set = std::make_unique<CLockSet>();
    created("lock set");
    particles = std::make_unique<CParticleSystem>();
    ::particle_system = particles.get();
    created("particle system");
    mouse = std::make_unique<CMouse>(*lock_set);
    ::mouse = mouse.get();
    created("mouse");
    lightmaps = std::make_unique<CLightmapBuilder>();
    ::lightmap_builder = lightmaps.get();
    created("lightmap builder");
    vis = std::make_unique<CVis>();
    ::vis = vis.get();
    created("vis");
    spell_effects = std::make_unique<CSpellEffects>();
    ::spell_effects = spell_effects.get();
    screen.spell_screen_effects = spell_effects.get();
    created("spell effects");
    core3d = std::make_unique<CCore3D>();
    ::core3d = core3d.get();
    created("3D core");
    show = std::make_unique<CShow>();
    created("show");
    keyboard = std::make_unique<CKeyboard>(*lock_set);
    keyboard_facade = keyboard.get();
    created("keyboard");
    gamma_control = std::make_unique<CGammaControl>();
    ::display_gamma = gamma_control.get();
    created("gamma control");
    options |= GAME_OPTION_800;
    flags = GAME_LIGHTMAP_FLAG | GAME_BLOOD_SPLATS;
    options |= GAME_OPTION_DECAL_SOURCES;
    nt_platform = os_version.is_nt();
    ::game_flags = &flags;
    ::decal_sources = &decal_sources;
    ::light_sources = &light_sources;
  } catch (...) {
    // The parts made so far are deleted with the members; none stays published.
    unpublish();
    // The destructor does not run for an object whose constructor throws; the unique_ptr members
    // free what was made, in reverse order of declaration, which matches the creation order.
    throw;
  }
}

// Clears a global only while it still points into this object, so another CGame's published parts
// stay untouched. A part that was never made is null here and matches only a global that is
// already null.
void CGame::unpublish() {
  if (::game_flags == &flags) ::game_flags = nullptr;
  if (::display_gamma == gamma_control.get()) ::display_gamma = nullptr;
  if (::decal_sources == &decal_sources) ::decal_sources = nullptr;
  if (::light_sources == &light_sources) ::light_sources = nullptr;
  if (screen.spell_screen_effects == spell_effects.get()) screen.spell_screen_effects = nullptr;
  if (::spell_effects == spell_effects.get()) ::spell_effects = nullptr;
  if (::lightmap_builder == lightmaps.get()) ::lightmap_builder = nullptr;
  if (::vis == vis.get()) ::vis = nullptr;
  if (::particle_system == particles.get()) ::particle_system = nullptr;
  if (::core3d == core3d.get()) ::core3d = nullptr;
  if (::mouse == mouse.get()) ::mouse = nullptr;
  if (keyboard_facade == keyboard.get()) keyboard_facade = nullptr;
}

CGame::~CGame() {
  // Must come before the resets: afterwards the members are null and the comparisons would no
  // longer recognise the published pointers.
  unpublish();
  gamma_control.reset();
  keyboard.reset();
  show.reset();
  core3d.reset();
  spell_effects.reset();
  vis.reset();
  lightmaps.reset();
  mouse.reset();
  particles.reset();
  // Last, since the mouse and keyboard hold references to it.
  lock_set.reset();
}

void CGame::start() {
  if (!os_version.is_nt() && gamma_control) gamma_control->attach(screen.front);
  started = true;
  pulse_start = game_timer.current_ticks();
}

bool CGame::update() {
  // 1.
  ++frame_counter;
  if (particles) particles->update();
  // 2. The hover pick (Direct3D only: the software path reads the object-id buffer instead).
  if (mouse && screen.D3Drend) {
    static const VisSelectionFilter own{0, 2, 0xFFFFFFFFu, 0, 0};
    const int x = mouse->x.load(), y = mouse->y.load();
    // Targeting changes only the billboard filter; depth and facet filter stay the same. Both
    // calls pass false for the outline, because the outline is a toggle and a pick in every frame
    // would make it flicker.
    if (flags & GAME_TARGETING)
      Pick(5120.0f, x, y, false, vis_filter_hover_decorations, vis_filter_all_facets);
    else
      Pick(5120.0f, x, y, false, own, vis_filter_all_facets);
  }
  // 3. The lightmap builder's and the decal projector's per-frame lists.
  if (lightmaps) lightmaps->begin_frame();
  poly_projector.begin_frame();
  // 4.
  // Direct3D on an outdoor map: the display's fog takes the outdoor fog colour without its alpha.
  if (viewport.hardware_path && map_kind == MAP_KIND_OUTDOOR) screen.fog_colour = fog_color() & 0x00FFFFFFu;
  update_pulse();
  return true;
}

bool CGame::Pick(float depth, int x, int y, bool outline, const VisSelectionFilter& billboards,
                 const VisSelectionFilter& facets) {
  if (ui_state != 0 || !screen.D3Drend) return false;
  if (!vis) {
    CFatalException::report("The 'Vis' object pointer has not been instatiated, but CGame::Pick() is trying to call through it.",
                            "Game", 230);
    return false;
  }
  // All four edges belong to the view. Outside it the method returns before the picking object is
  // called, so the pick list keeps its earlier result and no outline toggles.
  if (x < viewport.x1 || x > viewport.x2 || y < viewport.y1 || y > viewport.y2) return true;
  vis->pick_at_point(depth, float(x), float(y), billboards, facets);
  if (outline) outline_selection();
  return true;
}

bool CGame::pick_in_view(bool outline, const VisSelectionFilter& billboards, const VisSelectionFilter& facets) {
  // Unlike Pick(), a missing picking object just gives false here, with no error report.
  if (ui_state != 0 || !vis || !screen.D3Drend) return false;
  vis->pick_in_range(nullptr, billboards, facets);
  if (outline) outline_selection();
  return true;
}

// Works on entry 0 of the pick list left by the last pick, and does nothing when that list is
// empty. The bit is flipped, not set, so a second call on the same facet removes the outline.
void CGame::outline_selection() {
  if (!vis || vis->pick_list.count <= 0 || !vis->pick_list.view[0]) return;
  const CObjectInfo& nearest = *vis->pick_list.view[0];
  if (nearest.type == VIS_BILLBOARD) {
    CDebugWarning::report("Sprite outline currently Unsupported", "Game", 293);
  } else if (nearest.type == VIS_FACET) {
    if (map_kind == MAP_KIND_OUTDOOR) {
      // Outdoors the object number packs two indices: the low 6 bits are the facet, the rest the
      // model. For example 197 is 3 * 64 + 5, so model 3, facet 5. Both are checked against the
      // loaded map before use.
      const int model = int(nearest.object >> 6), facet = int(nearest.object & 63);
      if (outdoor_map.models && model < outdoor_map.model_count && outdoor_map.buffers(model).facets &&
          facet < outdoor_map.models[model].facet_count)
        outdoor_map.buffers(model).facets[facet].attributes ^= FACET_OUTLINED;
    } else if (indoor_level.facets && int(nearest.object) < indoor_level.facet_count) {
      // Indoors the object number is the facet index itself.
      indoor_level.facets[nearest.object].attributes ^= FACET_OUTLINED;
    }
  } else {
    CFatalException::report("Undefined CObjectInfo type requested in CGame::outline_selection()", "Game", 302);
  }
}

// Example with a start at tick 1000: at 1064 d is 64 and the value 0.5. At 1130 d is 130, so the
// phase becomes 130, d becomes 2 and the value (130 - 2) / 128 = 1. From there it falls, until d
// again passes 128 and the phase returns to 0.
void CGame::update_pulse() {
  uint64_t now = game_timer.current_ticks();
  int64_t d = static_cast<int64_t>(now) - static_cast<int64_t>(pulse_start);
  if (d > 128) {
    // Zero means rising; any other value means falling and is also the number d is subtracted
    // from.
    pulse_phase = pulse_phase != 0 ? 0 : static_cast<uint64_t>(d);
    d -= 128;
    pulse_start = now;
  }
  // The timer stands before the stored start, so the current half restarts from now.
  if (d < 0) {
    d = 0;
    pulse_start = now;
  }
  double rising = pulse_phase == 0 ? static_cast<double>(d) : static_cast<double>(pulse_phase) - static_cast<double>(d);
  // The clamp is needed because a late frame can leave d far above 128.
  float v = static_cast<float>(std::clamp(rising / 128.0, 0.0, 1.0));
  facet_highlight.pulse = viewport.hardware_path ? v : 0.5f * v + 0.5f;
}

// The leading :: selects the free function; without it the method would call itself.
void CGame::push_decal_sources() { ::push_decal_sources(); }
