// The interface's resources: the five bitmap fonts, the pictures of the game screen in its three
// interchangeable skins, the main screen window with its buttons, the name tables the screens
// share, and the status line at the bottom of the game screen (its timed message and hover hint).
//
// Owned by the interface. The start-up calls load_ui_fonts (before the title screen), then
// create_game_interface and load_interface_skin(1, false); a loaded game, a new game, the event
// scripts and a display-mode change load a skin again in place. The frame composition draws the
// status line (draw_status_text each frame, draw_status_bar on a full redraw); the hover code sets
// the hint (set_status_text); the timed messages come from the event code's show_status_message.
#pragma once
#include <cstdint>

#include "party/StatusLine.h"

struct LODTexture;
class PCXImage;
struct UiButton;
struct UiWindow;

// ---- fonts and start-up ----
void load_ui_fonts();
void create_game_interface();
// Skin 0-2; any other number is ignored. With `reload` the pictures are re-read in place under the
// new names (the texture slots stay, so buttons holding them show the new pictures).
void load_interface_skin(int skin, bool reload);
// The loaded fonts, textures and pictures are released (shutdown and tests).
void release_interface_resources();

extern int32_t pick_row_offsets[480];  // y x 640: the row starts of the object-id buffer
extern UiWindow* main_screen_window;

// The main screen's buttons that press feedback draws.
struct MainScreenButtons {
  UiButton* books[5] = {};  // quests, autonotes, maps, calendar, history
  UiButton* zoom_out = nullptr;
  UiButton* zoom_in = nullptr;
  UiButton* cast = nullptr;
  UiButton* rest = nullptr;
  UiButton* quick_reference = nullptr;
  UiButton* game_menu = nullptr;
  UiButton* hireling_left = nullptr;
  UiButton* hireling_right = nullptr;
};
extern MainScreenButtons main_screen_buttons;
// The new-entry blinkers of the quest, autonote and history buttons.
extern int32_t book_blinkers[3];

// ---- skins ----
enum SkinTexture : int {
  SKIN_MINIMAP_FRAME,
  SKIN_AUTOMAP_MASK,
  SKIN_COMPASS,
  SKIN_GEM_GREEN,
  SKIN_GEM_YELLOW,
  SKIN_GEM_RED,
  SKIN_HIRELING_LEFT,
  SKIN_HIRELING_RIGHT,
  SKIN_ZOOM_OUT,
  SKIN_ZOOM_IN,
  SKIN_SELECTION_RING,
  SKIN_BUTTON_CAST,
  SKIN_BUTTON_REST,
  SKIN_BUTTON_QUICK_REFERENCE,
  SKIN_BUTTON_GAME_MENU,
  SKIN_PANEL_1,
  SKIN_PANEL_2,
  SKIN_PANEL_3,
  SKIN_PANEL_4,
  SKIN_CLOSE_BUTTON,
  SKIN_PORTRAIT_FRAME,
  SKIN_INVENTORY_FRAME,
  SKIN_POPUP_BACKGROUND,
  SKIN_CORNER_LOWER_LEFT,
  SKIN_CORNER_LOWER_RIGHT,
  SKIN_CORNER_UPPER_LEFT,
  SKIN_CORNER_UPPER_RIGHT,
  SKIN_EDGE_BOTTOM,
  SKIN_EDGE_LEFT,
  SKIN_EDGE_RIGHT,
  SKIN_EDGE_TOP,
  SKIN_END_CAP,
  SKIN_TEXTURE_COUNT,
};
enum SkinPicture : int {
  SKIN_BORDER_RIGHT,
  SKIN_BORDER_BOTTOM,
  SKIN_BORDER_TOP,
  SKIN_BORDER_LEFT,
  SKIN_STATUS_BACKGROUND,
  SKIN_PICTURE_COUNT = 6,  // six holders; the last one is spare
};
// The entry names of a skin's textures and pictures (null past the table).
const char* skin_texture_name(int skin, SkinTexture which);
const char* skin_picture_name(int skin, SkinPicture which);
// The two animations of a skin ("wizeyeA", "torchA"...).
const char* skin_animation_name(int skin, int which);
// The names of the skin-independent pictures that create_game_interface loads.
int interface_picture_count();
const char* interface_picture_name(int index);

int current_skin();
// The loaded texture or picture of the current skin; null before the skin is loaded.
LODTexture* skin_texture(SkinTexture which);
PCXImage* skin_picture(SkinPicture which);
// The status-line colours of the current skin (text, shadow) in the screen's format.
uint16_t status_colour();
uint16_t status_shadow_colour();

// ---- status line ----
// The timed message (status_text, status_text_expiry) is the event code's (party/StatusLine.h).
extern char hint_text[kStatusTextSize];    // the hover hint
extern bool status_redraw;                 // redraw the line even with both texts empty

// The hover hint: ignored for null, "test", or an empty text while no timed message runs; while a
// timed message runs only that message is cut to 450 pixels; otherwise the text (at most 199
// characters) becomes the hint, cut from its end to 450 pixels.
void set_status_text(const char* text);
void draw_status_text();
void draw_status_bar();
