// The character-rule fixture (party/character_fixture.h) with an icons archive, the 640 x 480
// 5-6-5 popup screen filled with kUntouched (frame565_fixture.h) and a test mouse: the set-up of
// the tests of the popups, the held-item use and the character sheet.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "frame565_fixture.h"
#include "icons_fixture.h"
#include "party/character_fixture.h"

namespace ui_test {

class PopupScreenTest : public character_test::CharacterTest {
 protected:
  static constexpr uint16_t kUntouched = 0x0841;

  // The icons archive's pictures: the item pictures with their icons unless a test needs more.
  virtual std::vector<datagen::LodItem> icon_pictures() { return icons_test::item_pictures(true, true); }

  void SetUp() override {
    CharacterTest::SetUp();
    ASSERT_TRUE(icons_test::open_icons(dir_, icon_pictures()));
    attach_popup_screen(frame, kUntouched);
    mouse = &test_mouse_;
    test_mouse_.initialised = true;
  }
  void TearDown() override {
    detach_popup_screen();
    mouse = nullptr;
    CharacterTest::TearDown();
  }

  void point(int x, int y) {
    test_mouse_.x = x;
    test_mouse_.y = y;
  }

  std::vector<uint16_t> frame;
  CLockSet locks_;
  CMouse test_mouse_{locks_};
};

}  // namespace ui_test
