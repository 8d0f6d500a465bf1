// A shell with the memory pool and an empty window stack and action queue, in the game view: the
// set-up of the tests that route clicks through the interface's windows.
#pragma once
#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "interface/RightClickPopup.h"
#include "interface/UiActionQueue.h"
#include "interface/UiWindow.h"

namespace game_test {

class WindowsTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    reset_ui_windows();
    ui_action_queue.clear();
    ui_state = UI_GAME;
    right_click_popup_state = 0;
  }
  void TearDown() override {
    reset_ui_windows();
    ui_action_queue.clear();
    right_click_popup_state = 0;
    ShellTest::TearDown();
  }
};

}  // namespace game_test
