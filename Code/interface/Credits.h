// The credits screen's scroll: the credits text ("credits.txt" of the events archive) laid out once
// into a 16-bit picture 250 pixels wide, with 440 empty rows above and below the text so that it
// enters from the bottom of the view and leaves through its top, and each frame's window of it
// copied into the view rectangle (389, 19, 250 x 440) over the title picture with the key colour
// transparent.
//
// Owned by the interface. The shell's credits loop (game/Credits.h) builds the scroll, draws a
// frame per row and rebuilds it after a switch between full screen and window, which the window
// procedure announces through request_credits_redraw. Main thread only.
#pragma once
#include <cstdint>

#include "engine/data/PCXImage.h"

class Font;

constexpr int kCreditsViewX = 389;
constexpr int kCreditsViewY = 19;
constexpr int kCreditsViewWidth = 250;
constexpr int kCreditsViewHeight = 440;
// The scroll picture's height is capped, which keeps its block within the memory pool: a text
// taller than kCreditsMaxTextRows is cut there (and the error log says so).
constexpr int kCreditsMaxScrollRows = 8192;
constexpr int kCreditsMaxTextRows = kCreditsMaxScrollRows - 2 * kCreditsViewHeight;

// The rows of the scroll picture for a text `text_rows` high: the text (capped) and the two empty
// views. `cut` tells whether the cap took effect.
int credits_scroll_rows(int text_rows, bool* cut = nullptr);

class CreditsScroll {
 public:
  CreditsScroll() = default;
  ~CreditsScroll() { release(); }
  CreditsScroll(const CreditsScroll&) = delete;
  CreditsScroll& operator=(const CreditsScroll&) = delete;

  // Lays the text out with the body font and the heading font (lines beginning with "_"): the
  // picture filled with the key colour, the text centred line by line, first its shadow one pixel
  // right and down in colour 1, then the body lines in (112, 143, 254) and the headings in
  // (236, 230, 156). False when a font or the text is missing or the picture cannot be had.
  bool build(Font* body, Font* heading, const char* text);
  void release();

  // Rows f onward of the picture into the view, clipped to it, key colour transparent (inside the
  // display's open 2D phase).
  void draw(int first_row) const;

  int rows() const { return picture_.pixels ? picture_.height : 0; }
  int text_rows() const { return text_rows_; }
  bool was_cut() const { return cut_; }
  const PCXImage& picture() const { return picture_; }

 private:
  PCXImage picture_;
  int text_rows_ = 0;
  bool cut_ = false;
};

// Set by the switch between full screen and window while the credits run: the loop reloads the
// title picture and rebuilds the scroll at its next frame.
void request_credits_redraw();
bool credits_redraw_requested();
void clear_credits_redraw_request();
