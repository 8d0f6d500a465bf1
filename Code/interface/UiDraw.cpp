/*
 * Paints the open windows from the bottom of the stack upward, then food and gold and the
 * right-click popup over them. A window's kind selects either a fixed drawing here or a registered
 * handler, and a window may close while it is being drawn. The caption, titled popup and message
 * box fill a temporary UiWindow that never joins the stack; draw_popup places it, fits its height
 * to its text and passes the final rectangle to draw_framed_box. Since draw_popup may move the
 * box, callers that add their own text read its position afterwards.
 */
#include "interface/UiDraw.h"
#include "interface/HudFrame.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/system/Shell.h"
#include "engine/system/Viewport.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/RightClickPopup.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Party.h"
#include "plat/keys.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kCorner = 32;
constexpr int kEdge = 10;
constexpr int kEdgeRepeat = 512;
constexpr int kMinPopupHeight = 64;

void run_registered_draw(UiWindow& window) {
  if (const auto* draw = window_kind_draw(window.kind)) (*draw)(window);
}

// After a house window has drawn: a ban on the house that still runs closes it again; one that
// has passed is forgotten.
void check_house_ban(const UiWindow& window) {
  // The param of a house window is the house's index; the range test keeps other values out of
  // ban_time, where 0 means no ban.
  if (window.param < 0 || window.param >= Party::kHouses) return;
  const int64_t ban = party.ban_time[window.param];
  if (ban == 0) return;
  if (ban > party.game_time) {
    // Closing goes through the action queue, so the window stays on the stack until the queue is
    // drained. With a ban until 500, time 499 posts the close and time 500 clears the ban.
    ui_action_queue.push(ACTION_ESCAPE, 0, 0);
  } else {
    party.ban_time[window.param] = 0;
  }
}

void draw_window(UiWindow& window) {
  switch (window.kind) {
    case WINDOW_CHEST:
      // With the inventory over the chest, the chest's own handler is skipped and just the close
      // button is put back; in other interface states the chest draws nothing.
      if (ui_state == UI_CHEST_INVENTORY) {
        screen.ClearZBuffer();
        if (cancel_button) screen.DrawTexture(cancel_button->x, cancel_button->y, skin_texture(SKIN_CLOSE_BUTTON));
      } else if (ui_state == UI_CHEST) {
        run_registered_draw(window);
      }
      return;
    case WINDOW_ITEM_TARGETING: {
      screen.ClearZBuffer();
      run_registered_draw(window);
      const int slot = icons_archive.find("x_x_u");
      if (cancel_button && slot >= 0)
        screen.DrawTextureTransparent(cancel_button->x, cancel_button->y, &icons_archive.texture(slot));
      return;
    }
    case WINDOW_HOUSE:
      run_registered_draw(window);
      // The handler may have closed the window, and its param must not be read as a house then.
      if (window.in_use()) check_house_ban(window);
      return;
    case WINDOW_MESSAGE_BOX:
      draw_message_box();
      return;
    default:
      if (is_feedback_kind(window.kind)) {
        finish_press_feedback(&window);
      } else {
        run_registered_draw(window);
      }
      return;
  }
}

}  // namespace

FontWindow font_window(const UiWindow& w) { return FontWindow::of(w.x, w.y, w.width, w.height); }

void draw_windows() {
  if (!(main_state == MAIN_STATE_PARTY_CREATION)) navigate_buttons(plat::VK_NEXT);
  // Position 0, the main game screen, is drawn by the frame composition itself. A window that
  // closes while it draws lets the next one move down into its place.
  for (int position = 1; position <= ui_window_top;) {
    const int32_t id = ui_window_stack[position];
    draw_window(ui_windows[id - 1]);
    // With ids 1, 4, 7 on the stack, drawing 4 at position 1 normally moves on to position 2. If 4
    // closes, 7 drops to position 1, the ids differ, and the unchanged position draws 7 in this
    // same frame.
    if (position <= ui_window_top && ui_window_stack[position] == id) ++position;
  }
  if (main_state == MAIN_STATE_IN_GAME) draw_food_and_gold();
  draw_right_click_popup();
}

void draw_framed_box(int x, int y, int width, int height) {
  screen.SetClipRect(x, y, x + width, y + height);
  const LODTexture* tile = skin_texture(SKIN_POPUP_BACKGROUND);
  if (tile && tile->width > 0 && tile->height > 0) {
    const int rows = height / tile->height + 1;
    // Counts are rounded up so that the tiles reach past the box, and the clip rectangle cuts the
    // excess. With tiles 100 wide, a box of 250 takes 2 + 1 + 1 = 4 columns.
    const int columns = width / tile->width + 1 + (width % tile->width ? 1 : 0);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) screen.DrawTexture(x + c * tile->width, y + r * tile->height, tile);
  }
  screen.DrawTextureTransparent(x, y, skin_texture(SKIN_CORNER_UPPER_LEFT));
  screen.DrawTextureTransparent(x, y + height - kCorner, skin_texture(SKIN_CORNER_LOWER_LEFT));
  screen.DrawTextureTransparent(x + width - kCorner, y, skin_texture(SKIN_CORNER_UPPER_RIGHT));
  screen.DrawTextureTransparent(x + width - kCorner, y + height - kCorner, skin_texture(SKIN_CORNER_LOWER_RIGHT));
  // Edges are clipped to the span between the corners, so they cannot paint over them; a box of 64
  // or less has no such span.
  if (width > 2 * kCorner) {
    screen.SetClipRect(x + kCorner, y, x + width - kCorner, y + height);
    screen.DrawTexture(x + kCorner, y, skin_texture(SKIN_EDGE_TOP));
    screen.DrawTexture(x + kCorner, y + height - kEdge, skin_texture(SKIN_EDGE_BOTTOM));
    // A second piece continues the edge after 512 pixels. For the 624 wide caption box the span is
    // 560, so it supplies the last 48.
    if (width > kEdgeRepeat) {
      screen.DrawTexture(x + kCorner + kEdgeRepeat, y, skin_texture(SKIN_EDGE_TOP));
      screen.DrawTexture(x + kCorner + kEdgeRepeat, y + height - kEdge, skin_texture(SKIN_EDGE_BOTTOM));
    }
  }
  if (height > 2 * kCorner) {
    screen.SetClipRect(x, y + kCorner, x + width, y + height - kCorner);
    screen.DrawTexture(x, y + kCorner, skin_texture(SKIN_EDGE_LEFT));
    screen.DrawTexture(x + width - kEdge, y + kCorner, skin_texture(SKIN_EDGE_RIGHT));
  }
  screen.ResetClipRect();
}

// Settles x and y against the screen or the 3D view and stores them in the window with right and
// bottom. A box pushed in from the left or right is also placed 30 below the mouse, so it does not
// slide under the pointer.
void UiWindow::draw_popup(int inside_view) {
  // Bounds with the right and bottom ones just past the last column and row: (0, 0)-(640, 480)
  // for the screen; for the 3D view its inclusive corners, so a popup may reach column x2 and
  // row y2 (held inside the 32-bit range, the corners come from the ini file).
  int left = 0, top = 0, right_bound = kScreenWidth, bottom_bound = kScreenHeight;
  if (inside_view) {
    left = viewport.x1;
    top = viewport.y1;
    right_bound = static_cast<int>(std::min<int64_t>(int64_t{viewport.x2} + 1, INT32_MAX));
    bottom_bound = static_cast<int>(std::min<int64_t>(int64_t{viewport.y2} + 1, INT32_MAX));
  }
  int mx, my;
  mouse_position(mx, my);
  if (x < left) {
    x = left;
    y = my + 30;
  }
  if (x + width > right_bound) {
    x = right_bound - width;
    y = my + 30;
  }
  if (y < top) y = my + 30;
  // A box that would run off the bottom flips above the mouse: height 100 with the mouse at 400
  // gives 430, then 270.
  if (y + height > bottom_bound) y = my - height - 30;
  // Applied last, so a box too large for the area keeps its top left corner visible and overruns
  // at the other end.
  y = std::max(y, top);
  x = std::max(x, left);
  right = x + width - 1;
  bottom = y + height - 1;

  const FontWindow area = FontWindow::of(x + 12, y + 12, width - 24, height - 12);
  int box_height = height;
  int text_height = 0;
  if (!text.empty() && font_lucida) {
    text_height = font_lucida->text_height(text.c_str(), area, 0);
    // Text overrides the window's own height, which has only served for placement up to here;
    // without text that height is kept.
    box_height = text_height + 24;
  }
  box_height = std::max(box_height, kMinPopupHeight);
  // The drawn box is shortened to end above the last screen row, even for a popup held in the
  // view. At y 450 a height of 64 becomes 29.
  if (y + box_height >= kScreenHeight) box_height = kScreenHeight - 1 - y;
  draw_framed_box(x, y, width, box_height);
  if (!text.empty() && font_lucida)
    font_lucida->draw_centered(area, 0, (box_height - text_height) / 2 - 14, 0, text.c_str(), 3);
}

void draw_button_caption(const UiButton* button, const char* text, Font* font, uint16_t colour, int height_limit) {
  if (!button || !text || !font) return;
  const UiWindow* owner = button->window;
  const FontWindow window = owner ? font_window(*owner) : FontWindow::of(0, 0, kScreenWidth, kScreenHeight);
  // Button positions are on the screen while the text is placed inside its window, hence the
  // subtraction. A button at 120, 80 wide, in a window at 100 puts a 50 wide text at 20 + 15 = 35.
  const int x = button->x - window.left + (button->width - font->text_width(text)) / 2;
  const int y = button->y - window.top + (button->height - font->line_height()) / 2;
  font->draw_text(window, x, y, colour, text, false, height_limit);
}

void draw_caption_box() {
  if (!font_smallnum) return;
  const char* text = shell_game_text(157);
  const int line = font_smallnum->line_height();
  const int text_height = font_smallnum->text_height(text, FontWindow::of(8, 0, 624, 0), 24);
  UiWindow box;
  box.x = 8;
  box.width = 624;
  box.height = text_height + 2 * line + 24;
  box.y = 470 - box.height;
  // The box has no text of its own, so this draws just the frame; draw_popup would use "lucida",
  // and the caption needs "smallnum".
  box.draw_popup(0);
  font_smallnum->draw_centered(FontWindow::of(box.x + 12, box.y + 12, box.width - 24, box.height - 12), 0, 12, 0,
                               text, 0);
}

void draw_text_popup(const char* title, const char* text) {
  if (!font_smallnum || !font_lucida || !font_create) return;
  int mx, my;
  mouse_position(mx, my);
  UiWindow box;
  box.x = 128;
  box.y = my + 30;
  box.width = 384;
  const int text_height = font_smallnum->text_height(text ? text : "", FontWindow::of(box.x, 0, 384, 0), 24);
  box.height = text_height + 2 * font_lucida->line_height() + 24;
  box.draw_popup(0);
  // Taken after draw_popup, which may have flipped the box above the mouse.
  const FontWindow area = FontWindow::of(box.x + 12, box.y + 12, box.width - 24, box.height - 12);
  char heading[256];
  _snprintfex(heading, sizeof heading, "\f%05d%s\f00000", int(rgb_to_pixel16(255, 255, 155)), title ? title : "");
  font_create->draw_text(area, font_create->center_x(area.width, heading), 0, 0, heading);
  if (text) font_smallnum->draw_text(area, 0, font_lucida->line_height(), 0, text);
}

void draw_message_box() {
  UiWindow* window = message_box_window;
  if (!window || window->kind != WINDOW_MESSAGE_BOX) return;
  std::string joined(window->text.size() + 512, '\0');
  const int length = _snprintfex(joined.data(), joined.size(), "%s\n \n%s", window->text.c_str(), shell_game_text(61));
  // A failed format counts as empty, and a reported length beyond the buffer is held to its last
  // usable byte: 700 becomes 611 for a 612 byte buffer.
  joined.resize(std::clamp(length, 0, int(joined.size()) - 1));
  UiWindow box;
  box.x = 120;
  box.y = 140;
  box.width = 400;
  box.height = 100;
  box.text = joined;
  box.draw_popup(0);
}

void draw_press_feedback_picture(const UiWindow& window) {
  const UiButton* button = window.feedback_button;
  if (!button) return;
  const LODTexture* first = button->texture_count > 0 ? button->textures[0] : nullptr;
  const LODTexture* second = button->texture_count > 1 ? button->textures[1] : nullptr;
  switch (window.kind) {
    case WINDOW_FEEDBACK:
      if (button->x >= 0 && button->y >= 0 && button->x < kScreenWidth && button->y < kScreenHeight)
        screen.DrawTexture(window.x, window.y, first);
      break;
    case WINDOW_FEEDBACK_SECOND:
    case WINDOW_FEEDBACK_CLOSE_SECOND:
      screen.DrawTexture(window.x, window.y, second);
      break;
    case WINDOW_FEEDBACK_TRANSPARENT:
    case WINDOW_FEEDBACK_CLOSE_TRANSPARENT:
      screen.DrawTextureTransparent(window.x, window.y, first);
      break;
    default:
      screen.DrawTexture(window.x, window.y, first);
      break;
  }
  // A param2 of 0 or 1 suppresses the caption. Otherwise it is centred on the button itself, not
  // on the feedback window's position.
  if (window.param2 != 0 && window.param2 != 1 && !window.text.empty())
    draw_button_caption(button, window.text.c_str(), font_create, 0, 0);
}
