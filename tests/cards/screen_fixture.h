// The card table on the headless display: an icons archive with the generated "layout.pcx",
// "sprites.pcx" and fonts, a shown window with the software display, the game started in a
// tavern, and helpers to read the presented frame and to write it as a PNG (into the folder named
// by ORV_CARD_SHOTS when it is set) to look at.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/CardGame.h"
#include "cards/am_dq.h"
#include "cards/cards_fixture.h"
#include "datagen/card_art.h"
#include "datagen/entry.h"
#include "datagen/font_entries.h"
#include "datagen/lod.h"
#include "datagen/pcx.h"
#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/display/display_fixture.h"
#include "engine/display/pixel_hash.h"
#include "engine/sound/Sound.h"
#include "engine/system/Timer.h"
#include "party/Party.h"
#include "plat/backend.h"
#include "plat/random.h"
#include "support/png_writer.h"

namespace cards_test {

// Writes the frame as NAME.png into ORV_CARD_SHOTS (when set).
inline void save_shot(const plat::Frame& f, const std::string& name) {
  const char* folder = std::getenv("ORV_CARD_SHOTS");
  if (!folder || !*folder) return;
  std::filesystem::create_directories(folder);
  test_png::write_png_565((std::filesystem::path(folder) / (name + ".png")).string(), f.pixels.data(), 640, 480, 640);
}

class CardScreenTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    plat::crt_srand(1);
    card_turn = CardTurnState{};
    card_game_input = CardGameInput{};
    card_game_autoplay = false;
    card_game_forced_mode = -1;
    party = Party{};
    sound_trace = [this](const char* operation, int32_t id) {
      if (std::string(operation) == "play") sounds.push_back(id);
    };
    std::vector<datagen::LodItem> items;
    items.push_back({"layout.pcx", datagen::make_plain_entry("layout.pcx", datagen::make_pcx(datagen::make_card_layout())), 0, 0});
    items.push_back({"sprites.pcx", datagen::make_plain_entry("sprites.pcx", datagen::make_pcx(datagen::make_card_sprites())), 0, 0});
    for (datagen::NamedEntry& e : datagen::make_font_entries()) items.push_back({e.name, std::move(e.entry), 0, 0});
    write_icons(items);
    screen.use_d3d = 0;
    window_ = make_window();
    ASSERT_TRUE(screen.InitWindowed(window_));
    font_comic = Font::load(icons_archive, "comic.fnt", {"FONTPAL"});
    font_arrus = Font::load(icons_archive, "arrus.fnt", {"FONTPAL"});
  }
  void TearDown() override {
    sound_trace = {};
    card_bursts_free();
    am_release_pictures();
    card_game_active = 0;
    card_game_autoplay = false;
    delete font_comic;
    delete font_arrus;
    font_comic = font_arrus = nullptr;
    game_timer.paused = 0;
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    screen.ReleaseDevices();
    screen.windowed = 1;
    DisplayTest::TearDown();
  }

  void write_icons(const std::vector<datagen::LodItem>& items) {
    const datagen::Bytes lod = datagen::make_data_archive({{"icons", items}});
    FILE* f = std::fopen("icons.lod", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(lod.data(), 1, lod.size(), f);
    std::fclose(f);
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    icons_archive.set_pixel_format(5, 6, 5);
  }

  // The game started in a tavern, the human to move.
  void start(int house = 108) {
    card_game_active = 1;
    card_game_start(house);
    card_turn.current = 0;
    card_turn.acted = false;
    card_turn.newest_slot = -1;  // the dealt cards are in place
    card_turn.fly_in = 0;
    sounds.clear();
  }

  // One frame of the turn with the given event (cleared afterwards, as the message pump does).
  bool frame(int32_t event = CARD_EVENT_NONE) {
    card_game_input.event = event;
    bool again = false;
    const bool done = card_game_turn_frame(&again);
    card_game_input.event = CARD_EVENT_NONE;
    return done;
  }
  // Points the mouse at hand position `position` of the current player and lets a frame see it.
  void hover(int position) {
    int x, y;
    card_hand_place(position, card_game_hand_count(card_turn.current), &x, &y);
    card_game_set_mouse_position(x + 48, y + 64);
    frame();
  }

  static void give_hand(std::vector<int> cards) { give(0, std::move(cards)); }
  // Player k's tower, wall and resources; producers at level 2.
  static void set_side(int k, int tower, int wall, int bricks, int gems, int beasts) {
    cards_test::set_side(k, tower, wall, 1, 1, 1, bricks, gems, beasts);
  }
  bool played_sound(int id) const { return std::find(sounds.begin(), sounds.end(), id) != sounds.end(); }

  static uint16_t at(const plat::Frame& f, int x, int y) { return f.pixels[size_t(y) * 640 + size_t(x)]; }

  std::vector<int32_t> sounds;
  plat::HWND window_ = nullptr;  // the shown window the display draws into
};

}  // namespace cards_test
