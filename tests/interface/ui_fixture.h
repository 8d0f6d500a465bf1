// Shared set-up for the interface tests: a temporary current folder (engine fixture), the memory
// manager on the runtime allocator, an empty window pool and queues, recording hooks, and an icons
// archive built in the test with the few pictures the window kinds load.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/data/archive_fixture.h"
#include "engine/engine_fixture.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/LockSet.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/UiActionQueue.h"
#include "interface/UiWindow.h"
#include "party/StatusLine.h"

namespace ui_test {

using archive_test::Bytes;
using archive_test::icons_lod;
using archive_test::put16;
using archive_test::put32;

// An unpacked 8-bit texture entry with its palette.
inline Bytes texture_entry(const std::string& name, int width, int height, uint8_t fill) {
  Bytes e(48, 0);
  std::memcpy(e.data(), name.data(), std::min<size_t>(name.size(), 15));
  put32(e, 16, int64_t(width) * height);
  put32(e, 20, int64_t(width) * height);
  put16(e, 24, width);
  put16(e, 26, height);
  put16(e, 32, width - 1);
  put16(e, 34, height - 1);
  e.insert(e.end(), size_t(width) * size_t(height), fill);
  for (int i = 0; i < 768; ++i) e.push_back(uint8_t(i * 5 + fill));
  return e;
}

class UiTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    memory_manager.reserve(0);
    reset_ui_windows();
    ui_action_queue.clear();
    ui_action_queue_next.clear();
    delayed_ui_action = {};
    pending_ui_action = {};
    current_window = nullptr;
    confirm_button = cancel_button = nullptr;
    message_box_window = nullptr;
    ui_state = UI_GAME;
    game_timer.paused = 0;
    blocks_before_ = memory_manager.block_count();
    sound_trace = [this](const char* operation, int32_t id) {
      if (std::strcmp(operation, "play") == 0) sounds.push_back(id);
    };
    mouse_x = mouse_y = 0;
    mouse = &test_mouse_;
    game_texts_.number_all();
  }

  void TearDown() override {
    reset_ui_windows();
    status_message_trace = nullptr;
    status_text_expiry = 0;
    sound_trace = {};
    mouse = nullptr;
    for (int kind = 1; kind < 256; ++kind) set_window_kind_handlers(kind, {});
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    EXPECT_EQ(memory_manager.block_count(), blocks_before_) << "blocks left behind";
    game_timer.paused = 0;
    ui_state = UI_TITLE;
    ShellTest::TearDown();
  }

  // The icons archive with the dialog pictures and "pending".
  void open_icons() {
    FILE* f = std::fopen("icons.lod", "wb");
    ASSERT_NE(f, nullptr);
    Bytes lod = icons_lod({{"BUTTESC2", texture_entry("BUTTESC2", 75, 33, 3)},
                           {"BUTTYES2", texture_entry("BUTTYES2", 75, 33, 4)},
                           {"pending", texture_entry("pending", 4, 4, 1)}});
    std::fwrite(lod.data(), 1, lod.size(), f);
    std::fclose(f);
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    icons_archive.set_pixel_format(5, 6, 5);
  }

  std::vector<UiAction> drain() {
    std::vector<UiAction> out;
    UiAction a;
    while (ui_action_queue.pop(a.id, a.param1, a.param2)) out.push_back(a);
    return out;
  }

  // Positions of the stack entries agree with the windows.
  void expect_consistent_stack() {
    for (int i = 0; i <= ui_window_top; ++i) {
      ASSERT_GE(ui_window_stack[i], 1);
      const UiWindow& w = ui_windows[ui_window_stack[i] - 1];
      EXPECT_TRUE(w.in_use()) << i;
      EXPECT_EQ(w.stack_position, i);
    }
    for (int i = ui_window_top + 1; i < kMaxUiWindows; ++i) EXPECT_EQ(ui_window_stack[i], 0) << i;
  }

  std::vector<int> sounds;
  // The pointer the windows read: a mouse object of the test's own.
  CLockSet mouse_locks_;
  CMouse test_mouse_{mouse_locks_};
  std::atomic<int32_t>& mouse_x = test_mouse_.x;
  std::atomic<int32_t>& mouse_y = test_mouse_.y;
  int blocks_before_ = 0;
  engine_test::ScopedGameTexts game_texts_;  // every entry n reads "text n"
};

}  // namespace ui_test
