/*
 * Composes each frame of the game screen, from the camera and the 3D scene through the interface
 * layer to the cursor and the present. draw_game_frame runs the steps in a fixed order, since
 * later ones draw over earlier ones and the 3D and 2D phases must be opened and closed around
 * their own drawing. Two shared flags decide how much is done: the view-changed bit of view_flags
 * drives the outdoor redraw and the minimap, and redraw_all drives the full repaint of the
 * interface. load_buff_icons has to run before the buff icons can appear. With hardware rendering
 * the scene, the held item's background and the view rectangle take different paths than in
 * software.
 */
#include "interface/GameFrame.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "creatures/TurnBased.h"
#include "engine/data/FrameTables.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/display/screen16blt.h"
#include "engine/input/Mouse.h"
#include "engine/system/GameFlags.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "engine/video/VideoPlayer.h"
#include "interface/Minimap.h"
#include "interface/HudFrame.h"
#include "interface/UiDispatcher.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/Portraits.h"
#include "plat/clock.h"
#include "world/ActiveOverlayList.h"
#include "world/Automap.h"
#include "world/Core3D.h"
#include "world/FacetHighlight.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/LightmapBuilder.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorShade.h"
#include "world/ParticleSystem.h"
#include "world/PolyProjector.h"
#include "world/Snowfall.h"
#include "world/seffects.h"

// Called with a step's name just before that step runs; while it is empty, trace does nothing.
std::function<void(const char* step)> game_frame_trace;

// The row order is tied to the pictures: row 0 shows "isn-01", row 1 "isn-02" and so on, whatever
// buff number the row holds. Moving a row therefore changes its picture too.
const BuffIconPlace kPartyBuffIconPlaces[kPartyBuffIcons] = {
    {5, 477, 247, 14},  {6, 497, 247, 1},  {0, 522, 247, 10}, {17, 542, 247, 4}, {12, 564, 247, 7},
    {4, 581, 247, 2},   {1, 614, 247, 9},  {9, 477, 279, 3},  {8, 497, 279, 6},  {14, 522, 279, 15},
    {15, 542, 279, 8},  {13, 564, 279, 3}, {10, 589, 279, 12}, {2, 612, 279, 0},
};
const int32_t kCharacterColumns[4] = {34, 149, 264, 379};
// Each row pairs a character effect with the y of its icon. The row's index, not the effect, picks
// the skin picture (SKIN_PANEL_1 + index).
const CharacterBuffIconPlace kCharacterBuffIconPlaces[4] = {{6, 427}, {1, 393}, {11, 410}, {10, 444}};

// draw_torch_and_wizard_eye takes entries 2 and 3 by position. A frame of 0 draws nothing until an
// icon table entry is put there.
InterfaceAnimation interface_animations[4] = {
    {"glow03", 0, 479, 329}, {"glow05", 0, 585, 332}, {"torchA", 0, 468, 0}, {"wizeyeA", 0, 606, 0}};

// -1 marks a slot without a picture, which draw_buff_icons skips.
int32_t buff_icon_slots[kPartyBuffIcons] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t buff_animation_spell21 = 0, buff_animation_spell27 = 0;

namespace {

// The portraits' ready markers are the skin's initiative gems; in the turn-based mode the member
// whose turn it is gets the marker.
PortraitDrawContext portrait_draw_context() {
  PortraitDrawContext c;
  const int member = turn_based_combat.member_on_turn();
  // member_on_turn counts from 0 and the context from 1; when no party member is on turn the
  // context keeps its default.
  if (member >= 0 && member < 4) c.turn_member = member + 1;
  c.ready_markers[0] = skin_texture(SKIN_GEM_GREEN);
  c.ready_markers[1] = skin_texture(SKIN_GEM_YELLOW);
  c.ready_markers[2] = skin_texture(SKIN_GEM_RED);
  return c;
}

constexpr int kPartyBuffLightSpell21 = 7;
constexpr int kPartyBuffSpell27 = 18;
constexpr int kPartyBuffTorch = 16;
constexpr int kPartyBuffWizardEye = 19;
constexpr uint32_t kViewChanged = 0x0002;
constexpr uint32_t kViewSpell27Animates = 0x0080;

void trace(const char* step) {
  if (game_frame_trace) game_frame_trace(step);
}

bool hardware() { return screen.use_d3d != 0 && screen.D3Drend != nullptr; }

bool party_buff_active(int buff) { return party.effects[buff].expiry > 0; }

PartyEye party_eye() {
  return PartyEye{party.eye_level, 0};
}

// The eye position of step 2: behind the party by the camera offset, at its eye level.
void eye_position(const PartyEye& eye, int32_t* x, int32_t* y, int32_t* z) {
  // The trigonometric values are 16.16 fixed point: an offset of 100 at a cosine of 65536 gives
  // 6553600, and the shift brings it back to 100. The 64-bit product keeps large offsets from
  // overflowing. party_eye passes an offset of 0, so the eye stands at the party's own position.
  const int64_t offset = eye.camera_offset;
  *x = party.x - static_cast<int32_t>((offset * trig_tables.cos(party.yaw)) >> 16);
  *y = party.y - static_cast<int32_t>((offset * trig_tables.sin(party.yaw)) >> 16);
  *z = party.z + eye.eye_level;
}

// The icon frame table's texture of a frame, when the frame's texture is the one loaded in its slot.
const LODTexture* icon_texture(const IconFrame* frame) {
  if (!frame) return nullptr;
  const int slot = frame->texture_slot;
  if (slot < 0 || slot >= icons_archive.count()) return nullptr;
  const LODTexture& t = icons_archive.texture(slot);
  if (!t.in_use()) return nullptr;
  // One byte longer than the stored name, so a name that fills its field without a terminator
  // still ends in a zero.
  char name[sizeof frame->texture_name + 1] = {};
  std::memcpy(name, frame->texture_name, sizeof frame->texture_name);
  // The slot may by now hold another picture, so the names are compared without regard to case.
  // The loop runs until both names end, so "turn" does not pass for "turn0".
  for (size_t i = 0; name[i] || t.name[i]; ++i) {
    char a = name[i], b = t.name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return nullptr;
  }
  return &t;
}

void draw_icon_animation(int entry, int32_t time, int x, int y, bool opaque) {
  // Entry 0 or below means the animation was not found or not loaded.
  if (entry <= 0) return;
  const LODTexture* t = icon_texture(icon_frame_table.getFrame(entry, time));
  if (!t) return;
  if (opaque)
    screen.DrawTexture(x, y, t);
  else
    screen.DrawTextureTransparent(x, y, t);
}

bool in_states(std::initializer_list<int> states) {
  for (int s : states)
    if (ui_state == s) return true;
  return false;
}

}  // namespace


void render_indoor_view() {
  trace("indoor scene");
  render_game_indoor_scene();
  // Cleared right after the scene, so indoors the minimap step of the same frame normally finds
  // the view unchanged; outdoors the bit lasts until the frame has been presented.
  view_flags &= ~kViewChanged;
  trace("particles");
  draw_particles();
  trace("puffs");
  puffs.update(game_timer.frame_delta);
}

void render_outdoor_view() {
  // Taken once before drawing, so the trace and the renderer agree; either a moved view or the
  // game's redraw flag asks for a full redraw.
  const bool redraw = (view_flags & kViewChanged) != 0 || game_flag(GAME_REDRAW);
  trace(redraw ? "outdoor scene redraw" : "outdoor scene");
  render_outdoor_frame(redraw);
  trace("particles");
  draw_particles();
  trace("snowfall");
  snowfall.update();
  trace("puffs");
  puffs.update(game_timer.frame_delta);
}

void load_buff_icons() {
  for (int i = 0; i < kPartyBuffIcons; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "isn-%02d", i + 1);
    buff_icon_slots[i] = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  }
  buff_animation_spell21 = icon_frame_table.findIcon("spell21");
  // The frames' textures are loaded along with the entry, because icon_texture draws a frame only
  // if its own texture is in its slot.
  icon_frame_table.loadIconTextures(buff_animation_spell21);
  buff_animation_spell27 = icon_frame_table.findIcon("spell27");
  icon_frame_table.loadIconTextures(buff_animation_spell27);
}

void draw_buff_icons() {
  // 50 steps a second (1000 ms * 0.05), taken from the system clock and not the game timer, so the
  // icons keep moving while the game is paused.
  const int32_t t = static_cast<int32_t>(static_cast<double>(plat::GetTickCount()) * 0.05);
  for (int i = 0; i < kPartyBuffIcons; ++i) {
    const BuffIconPlace& place = kPartyBuffIconPlaces[i];
    if (!party_buff_active(place.buff)) continue;
    const int slot = buff_icon_slots[i];
    if (slot < 0 || slot >= icons_archive.count()) continue;
    const LODTexture* icon = &icons_archive.texture(slot);
    // The phase shifts each icon's cycle so that they do not pulse in step: phase 14 runs 280
    // steps ahead of phase 0.
    screen.DrawTextureCycle(place.x, place.y, icon, icon, t + 20 * place.phase, 0, 63);
  }
  if (ui_state == UI_GAME || ui_state == UI_CONVERSATION) {
    const bool opaque = hardware();
    if (party_buff_active(kPartyBuffLightSpell21)) {
      // A time of 0 holds the animation on its first frame when the effect's flags are 0; the
      // second animation does the same by its view flag.
      const int32_t time = party.effects[kPartyBuffLightSpell21].flags != 0 ? t : 0;
      draw_icon_animation(buff_animation_spell21, time, 8, 8, opaque);
    }
    if (party_buff_active(kPartyBuffSpell27)) {
      const int32_t time = (view_flags & kViewSpell27Animates) != 0 ? t : 0;
      draw_icon_animation(buff_animation_spell27, time, 396, 8, opaque);
    }
  }
  for (int c = 0; c < 4; ++c) {
    // player_slots is counted from 1, so column 0 belongs to slot 1.
    const Player* player = player_slots[c + 1];
    for (int k = 0; k < 4; ++k) {
      const CharacterBuffIconPlace& place = kCharacterBuffIconPlaces[k];
      if (player->effects[place.buff].expiry <= 0) continue;
      const LODTexture* icon = skin_texture(static_cast<SkinTexture>(SKIN_PANEL_1 + k));
      if (icon) screen.DrawTextureTransparent(kCharacterColumns[c] + 72, place.y, icon);
    }
  }
}

void draw_active_character_frame() {
  // active_player is counted from 1, and 0 means nobody is selected.
  if (active_player < 1 || active_player > 4) return;
  const LODTexture* frame = skin_texture(SKIN_SELECTION_RING);
  if (frame) screen.DrawTextureTransparent(kCharacterColumns[active_player - 1] - 9, 380, frame);
}

// Picks the animation for the phase and the time at which to show it. Other phases return null and
// leave the time untouched, so the caller must test the name first.
const char* turn_indicator_picture(const TurnBasedIndicator& state, int32_t* time) {
  static constexpr const char* kCountdown[6] = {"turn0", "turn1", "turn2", "turn3", "turn4", "turnstop"};
  switch (state.phase) {
    case 3: {
      // One picture per 26 units of the timer: 130 gives "turn0", 64 gives 5 - 2 = "turn3", and
      // below 26 it is "turnstop". The clamp covers longer timers, such as 156, which would give
      // -1.
      int index = 5 - state.phase_timer / 26;
      if (index < 0) index = 0;
      if (index > 5) index = 5;
      *time = static_cast<int32_t>(game_timer.pause_tick);
      return kCountdown[index];
    }
    case 1:
      *time = state.start_time;
      return state.start_running ? "turnstart" : "turnhour";
    case 2:
      *time = static_cast<int32_t>(game_timer.pause_tick);
      return "turnstop";
    default:
      return nullptr;
  }
}

void draw_turn_based_indicator() {
  if (ui_state != UI_GAME || !party.turn_based) return;
  CTurnBasedCombat& combat = turn_based_combat;
  const TurnBasedIndicator state{1, combat.phase, combat.move_points, combat.indicator_time, combat.indicator_end,
                                 combat.indicator_running};
  int32_t time = 0;
  if (const char* name = turn_indicator_picture(state, &time))
    draw_icon_animation(icon_frame_table.findIcon(name), time, 394, 288, hardware());
  // The start animation advances after it has been drawn, so its first frame shows the initial
  // time. With time 120, end 128 and a frame of 10 it reaches 130 and stops running.
  if (combat.indicator_time < combat.indicator_end) {
    combat.indicator_time += game_timer.frame_delta;
    if (combat.indicator_time >= combat.indicator_end) combat.indicator_running = 0;
  }
}

void draw_torch_and_wizard_eye() {
  // The torch and the eye lie on the interface frame, so they are drawn only in the listed
  // interface states.
  if (!in_states({0, 1, 2, 3, 5, 8, 10, 11, 12, 15, 19})) return;
  const int32_t now = static_cast<int32_t>(game_timer.current_ticks());
  const InterfaceAnimation& torch = interface_animations[2];
  const InterfaceAnimation& eye = interface_animations[3];
  if (party_buff_active(kPartyBuffTorch)) draw_icon_animation(torch.frame, now, torch.x, torch.y, false);
  if (party_buff_active(kPartyBuffWizardEye)) draw_icon_animation(eye.frame, now, eye.x, eye.y, false);
}

void draw_game_frame() {
  // 1. Highlight pulsing.
  trace("highlight");
  facet_highlight.pulsing = party.perception_beats_map(current_map_index);
  // 2. The camera at the party's eyes.
  trace("camera");
  const PartyEye eye = party_eye();
  // The angles and the position must be in the camera before update_angles and the view matrix and
  // frustum planes that follow, or the scene would be drawn from the last frame's view.
  outdoor_camera.pitch = party.pitch;
  outdoor_camera.yaw = party.yaw;
  eye_position(eye, &outdoor_camera.x, &outdoor_camera.y, &outdoor_camera.z);
  outdoor_camera.update_angles();
  if (core3d) {
    core3d->update_view_matrix();
    core3d->update_frustum_planes();
  }
  // 3. The 3D scene.
  const bool movie = video_player.is_open();
  // While a movie plays the scene is skipped and last_drawn_view stays as it was, so a move made
  // meanwhile still counts as a change in the first frame after it.
  if (!movie) {
    const LastDrawnView now{party.x, party.y, party.z, party.yaw, party.pitch, eye.eye_level};
    if (now.x != last_drawn_view.x || now.y != last_drawn_view.y || now.z != last_drawn_view.z ||
        now.yaw != last_drawn_view.yaw || now.pitch != last_drawn_view.pitch ||
        now.eye_level != last_drawn_view.eye_level)
      view_flags |= kViewChanged;
    last_drawn_view = now;
    trace("begin 3d");
    screen.Begin3D(fog_for_3d_phase());
    // In software the background saved under the held item goes back before the scene is drawn;
    // with hardware this waits for the 2D phase below.
    if (!hardware()) {
      trace("restore held item");
      restore_held_item_background();
    }
    // A window covering the view saves the scene's cost. render_view_once overrides that and stays
    // set until a frame with a full redraw clears it.
    if (!ui_covers_view() || render_view_once) {
      if (hardware())
        screen.water_frame = static_cast<int32_t>(std::lrint(((action_timer.total >> 2) & 31) / 31.0 * 6.0));
      if (map_kind == MAP_KIND_INDOOR)
        render_indoor_view();
      else if (map_kind == MAP_KIND_OUTDOOR)
        render_outdoor_view();
      if (hardware()) {
        trace("decals");
        poly_projector.draw();
        trace("lightmap pass 2");
        if (lightmap_builder) lightmap_builder->draw_pass(2);
      }
    }
    trace("end 3d");
    screen.End3D();
  } else if (!hardware()) {
    // No scene is drawn under a movie, but the phase is still opened to put back the held item's
    // background.
    trace("begin 3d");
    screen.Begin3D(fog_for_3d_phase());
    trace("restore held item");
    restore_held_item_background();
    trace("end 3d");
    screen.End3D();
  }
  // 4. The 2D layer.
  trace("begin 2d");
  screen.Begin2D();
  if (hardware()) {
    trace("restore held item");
    restore_held_item_background();
  }
  // 5.
  if (active_overlays.changed) redraw_all = true;
  // Kept in a local because redraw_all is cleared below and set anew in step 8, while later steps
  // still need to know that this frame is a full redraw.
  const bool r = redraw_all;
  // 6. Status line, interface frame.
  trace("status text");
  draw_status_text();
  if (redraw_all) {
    trace("hud frame");
    draw_hud_frame();
    trace("status bar");
    draw_status_bar();
    redraw_all = false;
  } else {
    trace("hud blinkers");
    // The plain right border came back: the followers' portraits sit on it.
    if (draw_hud_blinkers()) draw_hired_npc_portraits();
  }
  // 7. Minimap; the view's colour key.
  if (!video_player.smacker_open()) {
    trace("minimap");
    draw_minimap(488, 16, 625, 133, automap_view.minimap_zoom, (view_flags & kViewChanged) != 0);
  }
  if (r) {
    if (hardware() && !ui_covers_view()) {
      trace("view key fill");
      // The view rectangle is filled with the key colour so that the 3D picture shows through it.
      // The clip bounds are inclusive, hence the + 1: 8 to 467 is 460 columns. Icons and windows
      // over the view must come after this fill.
      screen.FillRect(viewport.clip_x1, viewport.clip_y1, viewport.clip_x2 - viewport.clip_x1 + 1,
                      viewport.clip_y2 - viewport.clip_y1 + 1, screen.key_colour());
    }
    render_view_once = false;
  }
  // 8.
  redraw_all = active_overlays.changed != 0;
  active_overlays.changed = 0;
  // 9.
  trace("buff icons");
  draw_buff_icons();
  // 10. Portraits, bars, the active character, the corner.
  if (r || hired_npc_names[0] || hired_npc_names[1]) {
    trace("hired portraits");
    if (ui_state != UI_GAME_MENU) draw_hired_npc_portraits();
  }
  trace("party portraits");
  draw_party_portraits(r, portrait_draw_context());
  trace("party bars");
  draw_party_bars();
  trace("active character");
  draw_active_character_frame();
  if (ui_state_redraws_frame()) {
    trace("hud corner");
    draw_hud_corner();
  }
  // 11. Overlays and animations.
  if (!movie) {
    trace("spell portrait overlays");
    if (spell_effects) spell_effects->draw_portrait_overlays();
    trace("turn indicator");
    draw_turn_based_indicator();
    trace("torch and wizard eye");
    draw_torch_and_wizard_eye();
  }
  // 12. Windows, expressions, counters.
  trace("windows");
  // Drawn after the panels so that the windows cover them. A window's handler may close its window
  // and run an event script here, in the middle of the frame.
  draw_windows();
  trace("expressions");
  update_portrait_expressions();
  ++drawn_frame_counter;
  // (The event scripts keep no per-frame flag, so there is none to clear here.)
  // 13. The held item and the cursor: after a full redraw a picture cursor takes its position anew.
  if (r) {
    trace("redraw cursor");
    if (mouse) mouse->set_stale(true);
  }
  trace("held item");
  // The held item goes over the windows and the cursor over the item, so both wait until
  // everything else has been drawn.
  draw_held_item();
  trace("cursor");
  if (mouse) {
    mouse->draw_cursor();
    mouse->mark_drawn();
  }
  // 14.
  trace("end 2d");
  screen.End2D();
  trace("present");
  screen.Present();
  view_flags &= ~kViewChanged;
}

