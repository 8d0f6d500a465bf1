/*
 * Renders the credits once into a tall picture, with an empty view above and below the text, and
 * then shows one view of it from a given row. build has to succeed before draw shows anything, and
 * release empties the object again. The redraw request is a separate flag shared by the three
 * functions at the end.
 */
#include "interface/Credits.h"

#include <algorithm>
#include <cstdio>

#include "engine/data/Font.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"

namespace {

bool redraw_requested = false;

}  // namespace

// A negative height counts as 0, and a text above the limit is reduced to it and reported through
// cut, which may be null.
int credits_scroll_rows(int text_rows, bool* cut) {
  const int kept = std::clamp(text_rows, 0, kCreditsMaxTextRows);
  if (cut) *cut = text_rows > kCreditsMaxTextRows;
  return kept + 2 * kCreditsViewHeight;
}

bool CreditsScroll::build(Font* body, Font* heading, const char* text) {
  // Releasing first means that a build refused for a missing font or text leaves no old picture
  // behind.
  release();
  if (!body || !heading || !text) return false;
  const FontWindow box = FontWindow::of(0, 0, kCreditsViewWidth, kCreditsViewHeight);
  const int measured = body->text_height_two_fonts(text, heading, box, 0);
  const int rows = credits_scroll_rows(measured, &cut_);
  text_rows_ = rows - 2 * kCreditsViewHeight;
  if (cut_) {
    char line[128];
    std::snprintf(line, sizeof line, "credits.txt: the text is %d rows high; the scroll keeps its first %d", measured,
                  text_rows_);
    write_error_log(line);
  }
  if (picture_.make_blank(kCreditsViewWidth, rows, "scrollermap") != PCXImage::kDone) return false;
  // Pixels the text does not touch keep the key colour, which the keyed drawing leaves
  // transparent.
  std::fill_n(picture_.pixels, size_t(kCreditsViewWidth) * size_t(rows), screen.key_colour());
  // Text and shadow are drawn only above the last empty view (a cut text stops there), so the
  // scroll always ends on an empty view.
  const int text_limit = kCreditsViewHeight + text_rows_;
  // The shadow, one pixel right and down, goes first so that the coloured text covers it.
  Font::draw_centered_to_buffer(body, heading, 1, kCreditsViewHeight + 1, kCreditsViewWidth, kCreditsViewHeight, 1, 1,
                                text, picture_.pixels, kCreditsViewWidth, text_limit);
  Font::draw_centered_to_buffer(body, heading, 0, kCreditsViewHeight, kCreditsViewWidth, kCreditsViewHeight,
                                rgb_to_pixel16(112, 143, 254), rgb_to_pixel16(236, 230, 156), text, picture_.pixels,
                                kCreditsViewWidth, text_limit);
  return true;
}

void CreditsScroll::release() {
  picture_.release();
  text_rows_ = 0;
  cut_ = false;
}

void CreditsScroll::draw(int first_row) const {
  if (!picture_.pixels || first_row < 0 || first_row >= picture_.height) return;
  // The picture is taller than the view, so the clip keeps the remaining rows off the screen below
  // it.
  screen.SetClipRect(kCreditsViewX, kCreditsViewY, kCreditsViewX + kCreditsViewWidth,
                     kCreditsViewY + kCreditsViewHeight);
  screen.DrawImagePartKeyed(kCreditsViewX, kCreditsViewY, 0, first_row, &picture_);
  screen.ResetClipRect();
}

void request_credits_redraw() { redraw_requested = true; }
bool credits_redraw_requested() { return redraw_requested; }
void clear_credits_redraw_request() { redraw_requested = false; }
