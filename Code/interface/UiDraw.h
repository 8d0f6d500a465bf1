// Window drawing: `draw_windows` draws every open window above the main game screen by its kind,
// finishes the press-feedback windows and redraws the right-click popup; the framed-box primitives
// that every popup and caption uses.
//
// Owned by the interface. Called by the frame composition inside the 2D phase (draw_windows) and
// by the screens and popups of the interface (the primitives). Kinds whose screens live elsewhere
// draw through the `draw` handler they register (set_window_kind_handlers).
#pragma once
#include <cstdint>

#include "engine/data/Font.h"

struct UiButton;
struct UiWindow;

// The area a window's texts are laid out in.
FontWindow font_window(const UiWindow& window);

void draw_windows();

// The skin's tiled background with its corners and edges, clipped to the box.
void draw_framed_box(int x, int y, int width, int height);
// One line of text centred in a button, through the button's window.
void draw_button_caption(const UiButton* button, const char* text, Font* font, uint16_t colour, int height_limit);
// Global text 157 framed across the bottom of the title screen.
void draw_caption_box();
// A titled popup 384 wide near the mouse.
void draw_text_popup(const char* title, const char* text);
// The open message box, as a popup at (120, 140) of 400 x 100.
void draw_message_box();
// A press-feedback window's picture and caption (the frame of finish_press_feedback).
void draw_press_feedback_picture(const UiWindow& window);
