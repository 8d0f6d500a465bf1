// The interface tests that draw whole screens: the interface fixture with the demo interface
// pictures (datagen's art) and the fonts in the icons archive, a 640 x 480 5-6-5 frame the screen draws into
// (filled with 0x0841, so untouched pixels show), the in-game dispatcher registered and a fresh
// party; `press` posts one action and drains the queue.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "datagen/files.h"
#include "datagen/font_entries.h"
#include "datagen/interface_art.h"
#include "engine/data/PCXImage.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "interface/UiDispatcher.h"
#include "party/Party.h"
#include "frame565_fixture.h"
#include "ui_fixture.h"

namespace ui_test {

class UiArtTest : public UiTest {
 protected:
  static constexpr uint16_t kUntouched = 0x0841;

  void SetUp() override {
    UiTest::SetUp();
    std::vector<std::pair<std::string, Bytes>> entries = {{"pending", texture_entry("pending", 4, 4, 1)}};
    for (datagen::NamedEntry& e : datagen::make_interface_art()) entries.push_back({e.name, std::move(e.entry)});
    for (datagen::NamedEntry& e : datagen::make_font_entries()) entries.push_back({e.name, std::move(e.entry)});
    datagen::write_file(dir_ / "icons.lod", icons_lod(entries));
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    attach_frame_565(frame, kUntouched);
    register_ui_dispatcher();
    party = Party{};
    active_player = 1;
    loop_request = LOOP_NONE;
    status_text[0] = 0;
  }

  void TearDown() override {
    reset_ui_windows();
    detach_frame();
    status_text[0] = 0;
    loop_request = LOOP_NONE;
    UiTest::TearDown();
  }

  void press(int id, int param1 = 0) {
    ui_action_queue.push(id, param1, 0);
    process_ui_actions();
  }

  std::vector<uint16_t> frame;
};

}  // namespace ui_test
