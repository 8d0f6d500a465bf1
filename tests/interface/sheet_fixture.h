// The character sheet and info popup tests: the character-rule fixture (demo tables, global texts,
// a clean party, reactions and status messages recorded in `trace`) with an icons archive of the
// item pictures, the interface art, the fonts and the panel frames, a 640 x 480 5-6-5 frame the
// screen draws into (filled with kUntouched), the four interface fonts, skin 1 and a test mouse
// (popup_fixture.h).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "datagen/panel_art.h"
#include "engine/data/Font.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "engine/system/Timer.h"
#include "interface/CharacterScreen.h"
#include "interface/UiActionQueue.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "popup_fixture.h"

namespace sheet_test {

class SheetTest : public ui_test::PopupScreenTest {
 protected:
  std::vector<datagen::LodItem> icon_pictures() override {
    std::vector<datagen::LodItem> icons = icons_test::item_pictures(true, true);
    for (const datagen::NamedTexture& t : datagen::make_panel_pictures()) icons.push_back(icons_test::texture_item(t));
    icons.push_back({"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture()), 0, 0});
    return icons;
  }

  void SetUp() override {
    PopupScreenTest::SetUp();
    register_ui_dispatcher();
    register_character_screen();
    ui_state = UI_GAME;
    active_player = 1;
    character_panel = UI_CHARACTER_STATS;
    ui_action_queue.clear();
    game_timer.paused = 0;
  }

  void TearDown() override {
    reset_ui_windows();
    current_window = nullptr;
    character_window = nullptr;
    ui_action_queue.clear();
    ui_state = UI_TITLE;
    game_timer.paused = 0;
    for (int kind = 1; kind < 256; ++kind) set_window_kind_handlers(kind, {});
    PopupScreenTest::TearDown();
  }

  uint16_t at(int x, int y) const { return frame[size_t(y) * 640 + size_t(x)]; }
  void clear() { std::fill(frame.begin(), frame.end(), kUntouched); }
  // The pixels of colour `c` inside the rectangle (right and bottom exclusive).
  int count(uint16_t c, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y) == c;
    return n;
  }
  // The rows and columns (inclusive) that hold pixels of colour `c`; false when none.
  bool bounds(uint16_t c, int& left, int& top, int& right, int& bottom) const {
    left = 640, top = 480, right = -1, bottom = -1;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (at(x, y) == c) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return right >= 0;
  }
};

}  // namespace sheet_test
