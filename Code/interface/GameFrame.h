// The game-view frame: `draw_game_frame` draws one whole frame of the game. It puts the camera at
// the party's eyes, draws the 3D scene of the current level between the display's 3D begin and
// end, then the 2D layer in its fixed order (status line, interface frame, minimap, buff icons,
// portraits, bars, overlays, windows, cursor) and presents once.
//
// Owned by the interface. The game loop calls draw_game_frame whenever no other frame action is
// pending; the question window (after a world change) and the arena's wait call it to refresh the
// screen; the save code calls render_indoor_view and render_outdoor_view for its thumbnails;
// init_resources calls load_buff_icons when the game interface is created.
//
// Also here: the party-buff and character-buff icons, the turn-based indicator and the torch and
// wizard-eye animations of the interface.
//
// Every piece is called directly: the renderers, the minimap (interface/Minimap.h), the portraits
// (party/Portraits.h), the skin's character-buff icons and the mouse. Main thread only.
#pragma once
#include <cstdint>
#include <functional>

#include "world/ViewThumbnail.h"

struct LODTexture;

// What the indicator shows, taken from the turn-based combat each frame (the frame advances the
// combat's start animation).
struct TurnBasedIndicator {
  int32_t on = 0;            // turn-based mode
  int32_t phase = 0;         // 1, 2 or 3
  int32_t phase_timer = 0;   // phase 3: the party's movement points pick the countdown picture (26 a step)
  int32_t start_time = 0;    // the start animation's time
  int32_t start_end = 0;     // and its end
  int32_t start_running = 0; // the start animation runs
};

// Where the party's eye is: its eye level and the camera's offset behind it (party values).
struct PartyEye {
  int32_t eye_level = 0;
  int32_t camera_offset = 0;
};


// The party's camera when it was last drawn (last_drawn_view) lives with the view thumbnails.

// The 3D scene is drawn once even while a screen covers the view when the dispatcher sets
// render_view_once (interface/UiDispatcher.h); a full redraw clears it.
// Frames drawn: drawn_frame_counter (party/Portraits.h; the portrait expressions read it).

void draw_game_frame();
// The 3D scene of the current level (also the save thumbnails').
void render_indoor_view();
void render_outdoor_view();
// UI states 4, 7, 13, 14, 17, 18 and 23 (ui_state_redraws_frame) are the interface's: HudFrame.h.

// The four interface animations that init_resources loads from the icon frame table and places.
struct InterfaceAnimation {
  const char* name;
  int32_t frame;  // first frame in the icon frame table (0 when absent)
  int32_t x, y;
};
extern InterfaceAnimation interface_animations[4];

// ---- buff icons ----
constexpr int kPartyBuffIcons = 14;
struct BuffIconPlace {
  int32_t buff, x, y, phase;
};
extern const BuffIconPlace kPartyBuffIconPlaces[kPartyBuffIcons];
// Character columns of the portraits (x of characters 1-4).
extern const int32_t kCharacterColumns[4];
// The character buffs with interface icons and the rows they sit in (x is the column + 72). Entry
// k shows the skin's panel picture k + 1 ("isg-01" to "isg-04" with the skin's suffix).
struct CharacterBuffIconPlace {
  int32_t buff, y;
};
extern const CharacterBuffIconPlace kCharacterBuffIconPlaces[4];

// Loads "isn-01" to "isn-14" from the icons archive and the "spell21" and "spell27" animations.
void load_buff_icons();
// The texture slots of the 14 icons (-1 before loading) and the two animations' first frames.
extern int32_t buff_icon_slots[kPartyBuffIcons];
extern int32_t buff_animation_spell21, buff_animation_spell27;
void draw_buff_icons();
void draw_active_character_frame();
// The turn-based indicator at (394, 288), then the start animation's advance.
void draw_turn_based_indicator();
// The torch (party buff 16) and wizard-eye (party buff 19) animations.
void draw_torch_and_wizard_eye();
// The name of the indicator picture shown now (null: none), and the time it is shown at.
const char* turn_indicator_picture(const TurnBasedIndicator& state, int32_t* time);


// Test support: called with the name of each step of draw_game_frame, in order.
extern std::function<void(const char* step)> game_frame_trace;
