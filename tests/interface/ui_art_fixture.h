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
#include "datagen/texture.h"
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
    ASSERT_NO_FATAL_FAILURE(open_interface_icons({}));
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

  // Writes the archive `name` (the placeholder "pending", the interface art, the fonts and
  // `extra`) and opens it as the icons archive in place of the one open, its pictures in 5-6-5.
  void open_interface_icons(std::vector<std::pair<std::string, Bytes>> extra, const char* name = "icons.lod") {
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    std::vector<std::pair<std::string, Bytes>> entries = {{"pending", texture_entry("pending", 4, 4, 1)}};
    for (datagen::NamedEntry& e : datagen::make_interface_art()) entries.push_back({e.name, std::move(e.entry)});
    for (datagen::NamedEntry& e : datagen::make_font_entries()) entries.push_back({e.name, std::move(e.entry)});
    for (auto& e : extra) entries.push_back(std::move(e));
    datagen::write_file(dir_ / name, icons_lod(entries));
    ASSERT_TRUE(icons_archive.open_icons(name));
    icons_archive.set_pixel_format(5, 6, 5);
  }
  static std::vector<std::pair<std::string, Bytes>> entries_of(const std::vector<datagen::NamedTexture>& pictures) {
    std::vector<std::pair<std::string, Bytes>> out;
    for (const datagen::NamedTexture& t : pictures) out.push_back({t.name, datagen::make_texture_entry(t.name, t.texture)});
    return out;
  }

  void press(int id, int param1 = 0) {
    ui_action_queue.push(id, param1, 0);
    process_ui_actions();
  }

  std::vector<uint16_t> frame;
};

}  // namespace ui_test
