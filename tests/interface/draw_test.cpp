// Window drawing and the interface resources on an icons archive built in the test: framed boxes at
// several widths (checked by hash and by the pixels that matter), popup placement, the message box,
// press feedback pictures, skins and their reload, the main screen's buttons and the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/Font.h"
#include "engine/data/FrameTables.h"
#include "engine/display/PcxWriter.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/display/pixel_hash.h"
#include "engine/input/KeyBindings.h"
#include "engine/system/Viewport.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "party/Party.h"
#include "ui_fixture.h"

namespace {

using ui_test::Bytes;
using ui_test::put32;

constexpr uint16_t kBackground = 0x0841;

// An 8-bit texture entry whose pixel (x, y) is pixel(x, y); palette colour i = (i, 255 - i, 7 * i).
Bytes texture(const std::string& name, int w, int h, const std::function<uint8_t(int, int)>& pixel) {
  Bytes e = ui_test::texture_entry(name, w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) e[48 + size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
  for (int i = 0; i < 256; ++i) {
    e[48 + size_t(w) * size_t(h) + size_t(3 * i)] = uint8_t(i);
    e[48 + size_t(w) * size_t(h) + size_t(3 * i + 1)] = uint8_t(255 - i);
    e[48 + size_t(w) * size_t(h) + size_t(3 * i + 2)] = uint8_t(7 * i);
  }
  return e;
}
Bytes solid(const std::string& name, int w, int h, uint8_t value) {
  return texture(name, w, h, [value](int, int) { return value; });
}

// A font of line height `lh` whose glyphs 33-255 are 4 wide (one pixel either side), a blank 3.
Bytes font_data(int lh) {
  Bytes d(4128, 0);
  d[0] = 32;
  d[1] = 255;
  d[5] = uint8_t(lh);
  Bytes pixels;
  for (int c = 32; c <= 255; ++c) {
    const bool blank = c == ' ';
    const int w = blank ? 3 : 4;
    put32(d, 32 + 12 * size_t(c), blank ? 0 : 1);
    put32(d, 32 + 12 * size_t(c) + 4, w);
    put32(d, 32 + 12 * size_t(c) + 8, blank ? 0 : 1);
    put32(d, 3104 + 4 * size_t(c), int64_t(pixels.size()));
    for (int y = 0; y < lh; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back(!blank && x < 3 && y >= 2 && y < lh - 2 ? 5 : 0);
  }
  d.insert(d.end(), pixels.begin(), pixels.end());
  return d;
}

Bytes plain_entry(const std::string& name, const Bytes& data) {
  Bytes e(48, 0);
  std::memcpy(e.data(), name.data(), std::min<size_t>(name.size(), 15));
  put32(e, 20, int64_t(data.size()));
  e.insert(e.end(), data.begin(), data.end());
  return e;
}

Bytes pcx_entry(const std::string& name, int w, int h, uint16_t colour) {
  std::vector<uint16_t> pixels(size_t(w) * size_t(h), colour);
  Bytes file(pcx_encoded_bound(w, h));
  size_t size = 0;
  EXPECT_TRUE(EncodePcxToMemory(pixels.data(), w, h, file.data(), file.size(), &size, PixelLayout16::rgb565()));
  file.resize(size);
  return plain_entry(name, file);
}

using engine_test::hash_pixels16;

class DrawTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    reset_screen_pixel_format();
    PCXImage::set_pixel_layout(PixelLayout16::rgb565());
    std::vector<std::pair<std::string, Bytes>> entries = {
        {"pending", solid("pending", 4, 4, 1)},
        {"FONTPAL", solid("FONTPAL", 1, 1, 0)},
        {"parchment", texture("parchment", 40, 30, [](int x, int y) { return uint8_t(10 + (x + y) % 5); })},
        // Corners: a solid square with a transparent hole in its inner corner.
        {"cornr_ul", texture("cornr_ul", 32, 32, [](int x, int y) { return uint8_t(x > 24 && y > 24 ? 0 : 40); })},
        {"cornr_ur", texture("cornr_ur", 32, 32, [](int x, int y) { return uint8_t(x < 7 && y > 24 ? 0 : 41); })},
        {"cornr_ll", texture("cornr_ll", 32, 32, [](int x, int y) { return uint8_t(x > 24 && y < 7 ? 0 : 42); })},
        {"cornr_lr", texture("cornr_lr", 32, 32, [](int x, int y) { return uint8_t(x < 7 && y < 7 ? 0 : 43); })},
        {"edge_top", texture("edge_top", 512, 10, [](int x, int) { return uint8_t(60 + x % 3); })},
        {"edge_btm", solid("edge_btm", 512, 10, 64)},
        {"edge_lf", solid("edge_lf", 10, 512, 65)},
        {"edge_rt", solid("edge_rt", 10, 512, 66)},
        {"cornr_ul-b", solid("cornr_ul-b", 32, 32, 90)},
        {"ib-autout-a", solid("ib-autout-a", 24, 20, 70)},
        {"ib-autin-a", solid("ib-autin-a", 22, 18, 71)},
        {"ib-m1d-a", solid("ib-m1d-a", 40, 28, 72)},
        {"ib-m4d-a", solid("ib-m4d-a", 36, 26, 73)},
        {"ib-td1-A", solid("ib-td1-A", 30, 34, 74)},
        {"BUTTESC2", solid("BUTTESC2", 75, 33, 80)},
        {"x_x_u", solid("x_x_u", 75, 33, 81)},
    };
    for (const char* name : {"arrus.fnt", "lucida.fnt", "create.fnt", "smallnum.fnt", "comic.fnt"})
      entries.push_back({name, plain_entry(name, font_data(16))});
    for (int skin : {0, 1}) {
      for (int i = 0; i <= SKIN_STATUS_BACKGROUND; ++i) {
        const char* name = skin_picture_name(skin, SkinPicture(i));
        const bool status = i == SKIN_STATUS_BACKGROUND;
        entries.push_back({name, pcx_entry(name, status ? 470 : 20, status ? 24 : 20, uint16_t(0x1000 * skin + 0x100 + i))});
      }
    }
    FILE* f = std::fopen("icons.lod", "wb");
    ASSERT_NE(f, nullptr);
    const Bytes lod = ui_test::icons_lod(entries);
    std::fwrite(lod.data(), 1, lod.size(), f);
    std::fclose(f);
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    frame.assign(640 * 480, kBackground);
    screen.pixels = frame.data();
    screen.pixels_pitch = 640;
    screen.nest_2d = 1;
    screen.ResetClipRect();
    load_ui_fonts();
  }
  void TearDown() override {
    release_interface_resources();
    screen.pixels = nullptr;
    screen.pixels_pitch = 0;
    screen.nest_2d = 0;
    screen.ResetClipRect();
    status_text[0] = hint_text[0] = 0;
    status_text_expiry = 0;
    status_redraw = false;
    viewport = CViewport{};
    UiTest::TearDown();
  }

  uint16_t at(int x, int y) const { return frame[size_t(y) * 640 + size_t(x)]; }
  // The screen colour of palette index i of the test textures.
  static uint16_t colour(int i) { return rgb_to_pixel16(uint8_t(i), uint8_t(255 - i), uint8_t(7 * i)); }
  void clear() { frame.assign(640 * 480, kBackground); }
  bool untouched_outside(int x, int y, int w, int h) const {
    for (int yy = 0; yy < 480; ++yy)
      for (int xx = 0; xx < 640; ++xx)
        if ((xx < x || xx >= x + w || yy < y || yy >= y + h) && at(xx, yy) != kBackground) return false;
    return true;
  }

  std::vector<uint16_t> frame;
};

TEST_F(DrawTest, FontsAndWindowsAreReadyAfterLoadingTheFonts) {
  for (Font* font : {font_arrus, font_lucida, font_create, font_smallnum, font_comic}) {
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->line_height(), 16);
  }
  EXPECT_EQ(font_arrus->data()[3], 0);
  EXPECT_EQ(font_smallnum->data()[3], 0);
  EXPECT_EQ(pick_row_offsets[479], 479 * 640);
  EXPECT_EQ(ui_window_top, -1);
  EXPECT_GE(icons_archive.find("FONTPAL"), 0);
}

TEST_F(DrawTest, FramedBoxesAtSeveralWidths) {
  load_interface_skin(1, false);
  struct Case {
    int x, y, w, h;
  };
  const Case cases[] = {{40, 50, 64, 64}, {40, 50, 100, 64}, {20, 30, 300, 200}, {8, 8, 600, 150}};
  std::vector<uint64_t> hashes;
  for (const Case& c : cases) {
    clear();
    draw_framed_box(c.x, c.y, c.w, c.h);
    hashes.push_back(hash_pixels16(frame));
    EXPECT_TRUE(untouched_outside(c.x, c.y, c.w, c.h)) << c.w;
    // Corners, with their transparent holes showing the background tiles.
    EXPECT_EQ(at(c.x, c.y), colour(40)) << c.w;
    EXPECT_EQ(at(c.x + c.w - 1, c.y), colour(41)) << c.w;
    EXPECT_EQ(at(c.x, c.y + c.h - 1), colour(42)) << c.w;
    EXPECT_EQ(at(c.x + c.w - 1, c.y + c.h - 1), colour(43)) << c.w;
    EXPECT_EQ(at(c.x + 30, c.y + 30), colour(10 + (30 + 30) % 40 % 5)) << c.w;
    // The clip is reset afterwards.
    EXPECT_EQ(screen.clip_left, 0);
    EXPECT_EQ(screen.clip_right, 640);
  }
  // 64 wide: corners only, no top edge; 100 wide: the top edge between the corners.
  clear();
  draw_framed_box(40, 50, 64, 64);
  EXPECT_NE(at(40 + 32, 50), colour(60 + 0));
  clear();
  draw_framed_box(40, 50, 100, 64);
  EXPECT_EQ(at(40 + 32, 50), colour(60));
  EXPECT_EQ(at(40 + 33, 55), colour(61));
  EXPECT_EQ(at(40 + 40, 50 + 64 - 10), colour(64));
  EXPECT_NE(at(40, 50 + 40), colour(65));  // 64 high: no side edges
  // Wider than 512: the top and bottom edges again 512 pixels further right.
  clear();
  draw_framed_box(8, 8, 600, 150);
  EXPECT_EQ(at(8 + 544 + 5, 8), colour(60 + 5 % 3));
  EXPECT_EQ(at(8 + 544 + 5, 8 + 150 - 1), colour(64));
  EXPECT_EQ(at(8, 8 + 40), colour(65));
  EXPECT_EQ(at(8 + 600 - 1, 8 + 40), colour(66));
  EXPECT_NE(at(8 + 600 - 31, 8), colour(60 + (600 - 31 - 544) % 3));  // clipped before the corner
  // Fixed pictures.
  const uint64_t expected[] = {9426328862138254277ull, 12087878105505375282ull, 13997147629150776466ull,
                               15018747614798736698ull};
  for (size_t i = 0; i < hashes.size(); ++i) EXPECT_EQ(hashes[i], expected[i]) << cases[i].w;
}

TEST_F(DrawTest, PopupNearTheRightEdgeMovesLeftAndBelowTheMouse) {
  load_interface_skin(1, false);
  mouse_x = 620;
  mouse_y = 100;
  UiWindow popup;
  popup.x = 600;
  popup.y = 90;
  popup.width = 200;
  popup.height = 80;
  popup.draw_popup(0);
  EXPECT_EQ(popup.x, 440);
  EXPECT_EQ(popup.y, 130);
  EXPECT_EQ(popup.right, 639);
  EXPECT_EQ(popup.bottom, 209);
  EXPECT_EQ(at(639, 130), colour(41));
  // Near the bottom: above the mouse.
  mouse_y = 460;
  popup.x = 100;
  popup.y = 440;
  popup.draw_popup(0);
  EXPECT_EQ(popup.y, 460 - 80 - 30);
  // Inside the view: bounded by the view rectangle.
  viewport.set_rect(8, 8, 468, 352);
  popup.x = 0;
  popup.y = 20;
  mouse_y = 50;
  popup.draw_popup(1);
  EXPECT_EQ(popup.x, 8);
  EXPECT_EQ(popup.y, 80);
  // The view's corners are inclusive: a popup moved in from the right ends on column 468, and
  // one whose last row is the view's last row (352) stays where it is.
  mouse_x = 460;
  mouse_y = 100;
  popup.x = 400;
  popup.y = 90;
  popup.draw_popup(1);
  EXPECT_EQ(popup.right, 468);
  EXPECT_EQ(popup.x, 468 - 200 + 1);
  EXPECT_EQ(popup.y, 130);  // moved in from the right: below the mouse
  mouse_y = 300;
  popup.x = 100;
  popup.y = 273;
  popup.draw_popup(1);
  EXPECT_EQ(popup.y, 273);
  EXPECT_EQ(popup.bottom, 352);
  popup.y = 274;  // one row further down sticks out: above the mouse
  popup.draw_popup(1);
  EXPECT_EQ(popup.y, 300 - 80 - 30);
}

TEST_F(DrawTest, AShortTextStillGetsABox64High) {
  load_interface_skin(1, false);
  UiWindow popup;
  popup.x = 100;
  popup.y = 100;
  popup.width = 200;
  popup.height = 10;
  popup.text = "a";
  popup.draw_popup(0);
  EXPECT_EQ(at(100, 163), colour(42));  // the lower corners end the 64-pixel box
  EXPECT_EQ(at(100, 164), kBackground);
  // The text is drawn inside the box (glyph body colour of the font palette).
  bool text_drawn = false;
  for (int y = 112; y < 164 && !text_drawn; ++y)
    for (int x = 112; x < 288; ++x)
      if (at(x, y) != at(x + 1, y) && at(x, y) != colour(10 + (x - 100 + y - 100) % 40 % 5)) text_drawn = true;
  EXPECT_TRUE(text_drawn);
}

TEST_F(DrawTest, TheSecondEdgeStartsExactly512PixelsOn) {
  // The top edge picture (512 wide, colour 60 + column % 3) is drawn at x + 32 and again at
  // x + 544: the seam lies between columns 551 and 552 of a box at x 8.
  load_interface_skin(1, false);
  draw_framed_box(8, 8, 600, 150);
  EXPECT_EQ(at(8 + 32, 8), colour(60));         // column 0 of the first picture
  EXPECT_EQ(at(8 + 543, 8), colour(60 + 511 % 3));  // its last column
  for (int k = 0; k < 6; ++k) EXPECT_EQ(at(8 + 544 + k, 8), colour(60 + k % 3)) << k;
  EXPECT_EQ(at(8 + 544, 8 + 150 - 10), colour(64));  // the bottom edge's second picture
}

TEST_F(DrawTest, APopupBoxEndsAboveTheLastScreenRow) {
  // A box that would reach row 480 is cut to end on row 478: 479 - y rows high.
  load_interface_skin(1, false);
  for (const int y : {415, 416, 440}) {
    SCOPED_TRACE(y);
    clear();
    UiWindow popup;
    popup.x = 100;
    popup.y = y;
    popup.width = 200;
    popup.height = 10;  // no text: a box 64 high, unless cut
    mouse_y = y;
    popup.draw_popup(0);
    ASSERT_EQ(popup.y, y);
    EXPECT_EQ(at(100, 478), colour(42));  // the lower left corner's last row
    EXPECT_EQ(at(100, 479), kBackground);
    EXPECT_EQ(at(100, y), colour(40));
    EXPECT_EQ(at(100, y - 1), kBackground);
  }
}

TEST_F(DrawTest, ButtonCaptionsAreCentred) {
  // The test font: every glyph 4 wide with one blank column either side, 16 rows high.
  const int width = font_create->text_width("ab");
  ASSERT_EQ(font_create->line_height(), 16);
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  // The drawn extent of the caption of a button at (x, y) of the given size.
  struct Extent {
    int left = 640, top = 480, right = -1, bottom = -1;
  };
  auto caption = [&](int x, int y, int bw, int bh) {
    clear();
    UiButton* b = add_button(w, x, y, bw, bh, BUTTON_RECTANGLE, 0, 1, 0, 0, "");
    draw_button_caption(b, "ab", font_create, 0xF800, 0);
    Extent e;
    for (int yy = 0; yy < 480; ++yy)
      for (int xx = 0; xx < 640; ++xx)
        if (at(xx, yy) != kBackground) {
          e.left = std::min(e.left, xx);
          e.right = std::max(e.right, xx);
          e.top = std::min(e.top, yy);
          e.bottom = std::max(e.bottom, yy);
        }
    return e;
  };
  // A button exactly as large as the text: the text starts at its corner.
  const Extent exact = caption(100, 200, width, 16);
  ASSERT_LE(exact.left, exact.right);
  struct Case {
    int width, height;
    int shift_x, shift_y;  // (size - text size) / 2, truncated towards zero
  } cases[] = {
      {width + 28, 30, 14, 7},
      {width + 29, 31, 14, 7},
      {width - 5, 13, -2, -1},  // narrower and lower than the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const Extent e = caption(100, 200, c.width, c.height);
    EXPECT_EQ(e.left, exact.left + c.shift_x);
    EXPECT_EQ(e.right, exact.right + c.shift_x);
    EXPECT_EQ(e.top, exact.top + c.shift_y);
    EXPECT_EQ(e.bottom, exact.bottom + c.shift_y);
  }
}

TEST_F(DrawTest, AHouseWindowClosesWhileTheBanRuns) {
  // After a house window has drawn: a ban that lies in the future posts Escape (113) and stays;
  // one that has run out is forgotten; house ids from 53 on have no ban.
  open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);  // the main screen, drawn by the frame itself
  party.game_time = 1000;
  struct Case {
    int house;
    int64_t ban;
    bool escape;
    int64_t ban_after;
  } cases[] = {
      {5, 1001, true, 1001},
      {5, 1000, false, 0},
      {52, 999, false, 0},
      {7, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "house " << c.house << " ban " << c.ban);
    party.ban_time[c.house] = c.ban;
    UiWindow* house = open_window(0, 0, 640, 480, WINDOW_HOUSE, c.house);
    draw_windows();
    const std::vector<UiAction> posted = drain();
    EXPECT_EQ(posted.size(), c.escape ? 1u : 0u);
    if (!posted.empty()) {
      EXPECT_EQ(posted[0].id, ACTION_ESCAPE);
    }
    EXPECT_EQ(int64_t{party.ban_time[c.house]}, c.ban_after);
    close_window(house);
  }
  // House 53 lies beyond the ban table: nothing is read or posted.
  UiWindow* beyond = open_window(0, 0, 640, 480, WINDOW_HOUSE, 53);
  draw_windows();
  EXPECT_TRUE(drain().empty());
  close_window(beyond);
  party.game_time = 0;
}

TEST_F(DrawTest, MessageBoxIsDrawnAsAPopup) {
  load_interface_skin(1, false);
  open_message_box("Done", ACTION_END_GAME_MOVE);
  mouse_x = mouse_y = 0;
  draw_windows();  // the box sits at position 0: the frame composition draws that one
  EXPECT_TRUE(untouched_outside(0, 0, 0, 0));
  draw_message_box();
  EXPECT_EQ(at(120, 140), colour(40));
  EXPECT_EQ(at(519, 140), colour(41));
  EXPECT_TRUE(untouched_outside(120, 140, 400, 340));
}

TEST_F(DrawTest, PressFeedbackDrawsItsPictureOnce) {
  load_interface_skin(1, false);
  UiWindow* screen_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  LODTexture* esc = &icons_archive.texture(icons_archive.load_texture("BUTTESC2", 2));
  LODTexture* x = &icons_archive.texture(icons_archive.load_texture("x_x_u", 2));
  UiButton* button = add_button(screen_window, 300, 200, 75, 33, BUTTON_RECTANGLE, 0, 166, 0, 0, "", {esc, x});
  open_press_feedback(WINDOW_FEEDBACK_CLOSE_SECOND, button);
  draw_windows();
  EXPECT_EQ(at(300, 200), colour(81));  // the second picture
  EXPECT_TRUE(untouched_outside(300, 200, 75, 33));
  EXPECT_EQ(ui_window_top, 0);
  EXPECT_EQ(sounds, std::vector<int>{75});
  ASSERT_EQ(ui_action_queue.count, 1);
  EXPECT_EQ(ui_action_queue.entries[0].id, ACTION_ESCAPE);
  // Kind 90 draws only a button lying on the screen.
  clear();
  UiButton* off = add_button(screen_window, 700, 10, 75, 33, BUTTON_RECTANGLE, 0, 1, 0, 0, "", {esc});
  open_press_feedback(WINDOW_FEEDBACK, off, 1);
  draw_windows();
  EXPECT_TRUE(untouched_outside(0, 0, 0, 0));
}

TEST_F(DrawTest, SkinsLoadByNameAndReloadInPlace) {
  load_interface_skin(1, false);
  EXPECT_EQ(current_skin(), 1);
  LODTexture* corner = skin_texture(SKIN_CORNER_UPPER_LEFT);
  ASSERT_NE(corner, nullptr);
  EXPECT_STREQ(corner->name, "cornr_ul");
  EXPECT_STREQ(skin_texture(SKIN_COMPASS)->name, "pending");  // absent from this archive
  ASSERT_NE(skin_picture(SKIN_STATUS_BACKGROUND), nullptr);
  EXPECT_EQ(skin_picture(SKIN_STATUS_BACKGROUND)->width, 470);
  EXPECT_EQ(status_colour(), rgb_to_pixel16(10, 0, 0));
  EXPECT_EQ(status_shadow_colour(), rgb_to_pixel16(230, 214, 193));
  const int pending = icons_archive.find("pending");

  load_interface_skin(0, true);
  EXPECT_EQ(current_skin(), 0);
  EXPECT_EQ(skin_texture(SKIN_CORNER_UPPER_LEFT), corner);  // same slot, new picture
  EXPECT_STREQ(corner->name, "cornr_ul-b");
  EXPECT_EQ(corner->pixels[0], 90);
  EXPECT_STREQ(icons_archive.texture(pending).name, "pending");  // the placeholder is never re-read
  EXPECT_EQ(status_colour(), rgb_to_pixel16(0, 0, 200));
  EXPECT_EQ(skin_picture(SKIN_BORDER_TOP)->pixels[0], 0x1000 * 0 + 0x100 + SKIN_BORDER_TOP);
  load_interface_skin(3, true);  // no such skin
  EXPECT_EQ(current_skin(), 0);
  EXPECT_STREQ(skin_texture_name(2, SKIN_ZOOM_OUT), "ib-autout-C");
  EXPECT_STREQ(skin_picture_name(1, SKIN_STATUS_BACKGROUND), "IB-Foot-a.pcx");
  EXPECT_STREQ(skin_animation_name(0, 1), "torchB");
}

TEST_F(DrawTest, MainScreenWindowAndButtons) {
  key_bindings.set_defaults();
  key_bindings.set(13, 'P', 1);  // the quest key rebound
  create_game_interface();
  EXPECT_EQ(current_skin(), 1);
  ASSERT_NE(main_screen_window, nullptr);
  EXPECT_EQ(main_screen_window->stack_position, 0);
  EXPECT_EQ(main_screen_window->kind, WINDOW_PLAIN);
  EXPECT_EQ(main_screen_window->button_count, 1 + 4 + 4 + 4 + 5 + 2 + 1 + 2 + 2 + 4 + 2);
  // The three skins' two animations each are loaded.
  for (int skin = 0; skin < 3; ++skin)
    for (int which = 0; which < 2; ++which)
      EXPECT_GE(icon_frame_table.findIcon(skin_animation_name(skin, which)), 0) << skin << which;
  const UiButton* view = main_screen_window->button_at(0);
  EXPECT_EQ(view->click_action, ACTION_VIEW_CLICK);
  EXPECT_EQ(view->right, 7 + 460 - 1);
  const UiButton* portrait = main_screen_window->button_at(2);
  EXPECT_EQ(portrait->x, 177);
  EXPECT_EQ(portrait->height, 40);
  EXPECT_EQ(portrait->hot_key, '2');
  const MainScreenButtons& b = main_screen_buttons;
  EXPECT_EQ(b.books[0]->width, 30);
  EXPECT_EQ(b.books[0]->height, 34);
  EXPECT_EQ(b.books[0]->hot_key, 'P');
  EXPECT_EQ(b.books[1]->hot_key, 'N');  // the autonotes key
  EXPECT_STREQ(b.books[0]->label, "text 174");
  EXPECT_EQ(b.books[4]->hot_key, 'H');
  EXPECT_EQ(b.zoom_out->width, 24);
  EXPECT_EQ(b.zoom_out->hot_key, 0x6B);  // the zoom-in key
  EXPECT_EQ(b.zoom_out->click_action, ACTION_MINIMAP_ZOOM_OUT);
  EXPECT_EQ(b.zoom_in->hot_key, 0x6D);
  EXPECT_EQ(b.zoom_in->shape, BUTTON_ELLIPSE);
  EXPECT_EQ(b.cast->width, 40);
  EXPECT_EQ(b.cast->hot_key, 'C');
  EXPECT_EQ(b.game_menu->width, 36);
  EXPECT_EQ(b.game_menu->hot_key, 0);
  EXPECT_EQ(b.hireling_right->action_param, 1);
  EXPECT_EQ(b.hireling_right->x, 626);
  EXPECT_EQ(main_screen_window->last_button, b.hireling_right);
  // The skin-independent pictures are loaded (those this archive has under their own names).
  EXPECT_EQ(interface_picture_count(), 31);
  for (const char* name : {"ib-td1-A", "BUTTESC2", "x_x_u"}) EXPECT_GE(icons_archive.find(name), 0) << name;
  // Typing "c" presses the cast button.
  EXPECT_EQ(press_button_by_hotkey('c'), b.cast);
}

class StatusLine : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    load_interface_skin(1, false);
  }
};

TEST_F(StatusLine, TestTextAndEmptyTextsAreIgnored) {
  set_status_text("hello");
  EXPECT_STREQ(hint_text, "hello");
  set_status_text("test");
  EXPECT_STREQ(hint_text, "hello");
  set_status_text("");
  EXPECT_STREQ(hint_text, "hello");
  set_status_text(nullptr);
  EXPECT_STREQ(hint_text, "hello");
}

TEST_F(StatusLine, AHintDoesNotReplaceATimedMessage) {
  const std::string long_text(200, 'x');
  show_status_message(long_text.c_str(), 5);
  // The timed message is cut to 450 pixels as it is shown.
  EXPECT_LT(std::strlen(status_text), 199u);
  EXPECT_LE(font_lucida->text_width(status_text), 450);
  EXPECT_GT(font_lucida->text_width((std::string(status_text) + "x").c_str()), 450);
  set_status_text("hover");
  EXPECT_STREQ(hint_text, "");
  expire_status_message(true);
  set_status_text("hover");
  EXPECT_STREQ(hint_text, "hover");
}

TEST_F(StatusLine, ATextWiderThan450LosesCharactersAtItsEnd) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += char('a' + i % 26);
  set_status_text(text.c_str());
  const size_t kept = std::strlen(hint_text);
  EXPECT_LT(kept, text.size());
  EXPECT_EQ(std::string(hint_text), text.substr(0, kept));
  EXPECT_LE(font_lucida->text_width(hint_text), 450);
  EXPECT_GT(font_lucida->text_width(text.substr(0, kept + 1).c_str()), 450);
}

TEST_F(StatusLine, DrawingTheLine) {
  EXPECT_TRUE(status_redraw);  // loading a skin asks for the line
  status_redraw = false;
  draw_status_text();  // nothing to show
  EXPECT_TRUE(untouched_outside(0, 0, 0, 0));
  status_redraw = true;
  draw_status_text();
  EXPECT_EQ(at(0, 352), skin_picture(SKIN_STATUS_BACKGROUND)->pixels[0]);
  EXPECT_FALSE(status_redraw);
  EXPECT_TRUE(untouched_outside(0, 352, 470, 24));
  // A hint is centred within 450 pixels from x 11, in the skin's text colour.
  set_status_text("abc");
  clear();
  draw_status_text();
  const int left = 11 + font_lucida->center_x(450, "abc");
  bool coloured = false;
  for (int x = left; x < left + 20; ++x)
    for (int y = 357; y < 357 + 16; ++y) coloured |= at(x, y) == status_colour();
  EXPECT_TRUE(coloured);
  for (int x = 0; x < left; ++x)
    for (int y = 357; y < 357 + 16; ++y) EXPECT_NE(at(x, y), status_colour()) << x << "," << y;
  // A timed message is shown in its place.
  show_status_message("zz", 10);
  clear();
  draw_status_bar();
  const int timed_left = 11 + font_lucida->center_x(450, "zz");
  EXPECT_GT(timed_left, left);
  // Once the message has ended the line is drawn over one more time, without it; then it is left.
  hint_text[0] = 0;
  draw_status_text();
  expire_status_message(true);
  clear();
  draw_status_text();
  EXPECT_EQ(at(0, 352), skin_picture(SKIN_STATUS_BACKGROUND)->pixels[0]);
  for (int x = 11; x < 11 + 450; ++x)
    for (int y = 357; y < 357 + 16; ++y) EXPECT_NE(at(x, y), status_colour()) << x << "," << y;
  clear();
  draw_status_text();
  EXPECT_TRUE(untouched_outside(0, 0, 0, 0));
}

}  // namespace

TEST(FontWindowOf, ReadsTheInterfaceWindow) {
  UiWindow w;
  w.x = 10, w.y = 20, w.width = 30, w.height = 40, w.right = 39, w.bottom = 59;
  const FontWindow f = font_window(w);
  EXPECT_EQ(f.left, 10);
  EXPECT_EQ(f.top, 20);
  EXPECT_EQ(f.width, 30);
  EXPECT_EQ(f.height, 40);
  EXPECT_EQ(f.right, 39);
}
