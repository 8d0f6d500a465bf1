// Start-up and the title menu in-process on a generated game folder: the definition tables in
// their order (binary images, or text sources with "-usedefs"), a missing text source, the title
// menu driven by a script (hover, Exit), and the front end's Escape and load screen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "datagen/description_lists.h"
#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/game_folder.h"
#include "datagen/game_tables.h"
#include "datagen/saved_game.h"
#include "datagen/sounds.h"
#include "datagen/tiles.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/video/VideoPlayer.h"
#include "game/FrontEnd.h"
#include "game/Game.h"
#include "game/GameLoop.h"
#include "game/InitGame.h"
#include "game/Show.h"
#include "game/TitleMenu.h"
#include "game/WinMain.h"
#include "game/game_folder_fixture.h"
#include "interface/GameFrame.h"
#include "interface/SaveLoadScreens.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/msgbox.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/script.h"
#include "plat/window.h"
#include "world/TileTable.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TitleTest : public game_test::GameFolderTest {
 protected:
  TitleTest() : GameFolderTest("title") {}
};

TEST_F(TitleTest, StartUpReadsTheDefinitionImagesInTheirOrder) {
  start_up();
  EXPECT_TRUE(boxes.empty());
  // Every definition table comes from its image in the events archive; the description lists
  // hold the demo kinds.
  EXPECT_GT(tile_table.count, 0);
  // The sound list from its image; the sound system started with the system sounds at hand.
  ASSERT_GT(sound_list.count, 1u);
  EXPECT_EQ(sound_system.started, 1);
  EXPECT_NE(sound_system.driver, nullptr);
  EXPECT_GT(sound_system.archive.count, 0);
  EXPECT_NE(sound_list.live[size_t(sound_list.find(75))].data[0], nullptr);
  EXPECT_EQ(decoration_descriptions.count, int(datagen::demo_decoration_kinds().size()));
  EXPECT_EQ(object_descriptions.count, int(datagen::demo_object_kinds().size()));
  EXPECT_EQ(monster_races.count, int(datagen::demo_monster_races().size()));
  EXPECT_EQ(chest_descriptions.count, 8);
  EXPECT_EQ(overlay_descriptions.count, int(datagen::demo_overlay_kinds().size()));
  // The game texts and every game text table of the events archive.
  EXPECT_STREQ(global_text[63], datagen::cp1251_text(datagen::demo_game_text(63)).c_str());
  EXPECT_EQ(map_stats.find_by_file_name("d01.blv"), 1);
  // The global event script and its index.
  EXPECT_STREQ(global_events.name, "global.evt");
  EXPECT_GT(global_events.count, 0);
  EXPECT_EQ(global_events.index[0].event_id, 381);
  EXPECT_EQ(item_table.count, ItemTable::kItems);
  EXPECT_NE(item_table.items[1].name, nullptr);
  EXPECT_EQ(object_descriptions.packed_colours.size(), size_t(object_descriptions.count));
  EXPECT_GT(sprite_frame_table.frame_count, 0);
  EXPECT_GT(icon_frame_table.count, 0);
  // What init_resources loaded and made.
  for (int i = 0; i < 7; ++i) {
    ASSERT_GE(screen.water_textures[i], 0);
    char name[16];
    std::snprintf(name, sizeof name, "HDWTR%03d", i);
    EXPECT_STREQ(bitmaps_archive.texture(screen.water_textures[i]).name, name);
  }
  EXPECT_GT(interface_animations[2].frame, 0);  // "torchA"
  EXPECT_TRUE(fs::is_directory(folder_ / "Saves"));
  EXPECT_EQ(bitmaps_archive.permanent_mark(), bitmaps_archive.count());
  EXPECT_NE(main_screen_window, nullptr);
  EXPECT_NE(app_flags & APP_STARTED, 0u);
}

TEST_F(TitleTest, UsedefsParsesTheTextSourcesThenWritesTheImages) {
  use_definition_texts = true;
  fs::remove(folder_ / "data" / "dsft.bin");
  ASSERT_TRUE(init_game(nullptr, ""));
  EXPECT_TRUE(fs::exists(folder_ / "data" / "dsft.bin"));
  // The sound list parsed from "sounds.def" writes the image the demo folder ships.
  const datagen::Bytes shipped = datagen::make_dsounds_bin(datagen::demo_sound_list());
  std::ifstream in(folder_ / "data" / "dsounds.bin", std::ios::binary);
  const std::string written_sounds((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written_sounds, std::string(shipped.begin(), shipped.end()));
  // The tile table's image written from its text source is the one the data generator ships.
  const std::vector<uint8_t> written = read_file(folder_ / "data" / "dtile.bin");
  EXPECT_GT(written.size(), 4u);
  EXPECT_EQ(written, datagen::tile_table_image(datagen::demo_tile_rows()));
  // The description lists' images written from their text forms are datagen's.
  const std::pair<const char*, datagen::Bytes> images[] = {
      {"ddeclist.bin", datagen::decoration_list_image(datagen::demo_decoration_kinds())},
      {"dobjlist.bin", datagen::object_list_image(datagen::demo_object_kinds())},
      {"dmonlist.bin", datagen::monster_race_list_image(datagen::demo_monster_races())},
      {"dchest.bin", datagen::chest_list_image(datagen::demo_chest_kinds())},
      {"doverlay.bin", datagen::overlay_list_image(datagen::demo_overlay_kinds())}};
  for (const auto& [name, image] : images) {
    std::ifstream in(folder_ / "data" / name, std::ios::binary);
    const datagen::Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, image) << name;
  }
  EXPECT_GT(sprite_frame_table.frame_count, 0);
}

// A description list's image must hold exactly its records.
TEST_F(TitleTest, ADamagedListImageEndsStartUp) {
  std::vector<datagen::LodItem> items = datagen::events_entries();
  for (datagen::LodItem& item : items)
    if (item.name == "dchest.bin") {
      datagen::Bytes image = datagen::chest_list_image(datagen::demo_chest_kinds());
      image.pop_back();
      item.data = datagen::make_plain_entry(item.name, image);
    }
  datagen::write_file(folder_ / "data" / "events.lod", datagen::make_events_archive(items));
  int code = -1;
  try {
    init_game(nullptr, "");
  } catch (const plat::ExitRequested& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Error: dchest.bin is damaged");
}

TEST_F(TitleTest, UsedefsWithAMissingSourceEndsTheProgram) {
  use_definition_texts = true;
  fs::remove(folder_ / "data" / "tile.def");
  int code = -1;
  try {
    init_game(nullptr, "");
  } catch (const plat::ExitRequested& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Error: Unable to open tile.def");
}

TEST_F(TitleTest, StartUpCarriesTheSettingsToTheirStores) {
  // teq.ini's party figures and outdoor values, and the registry's "Tinting", each where its
  // readers look: the party record, the outdoor renderer's settings, the display.
  std::string ini;
  {
    std::ifstream in("teq.ini", std::ios::binary);
    ini.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (auto [from, to] : std::initializer_list<std::pair<const char*, const char*>>{
           {"eyelevel=160", "eyelevel=100"}, {"height=192", "height=150"},   {"walkspeed=384", "walkspeed=500"},
           {"gridband1=10", "gridband1=4"},  {"gridband2=15", "gridband2=8"}, {"gridband3=25", "gridband3=12"},
           {"dist_mist=8192", "dist_mist=4096"}, {"nosky=0", "nosky=1"}}) {
    const size_t at = ini.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ini.replace(at, std::strlen(from), to);
  }
  std::ofstream("teq.ini", std::ios::binary) << ini;
  registry_write_dword("Tinting", 0);
  screen.tinting = 1;
  party.init_static();
  outdoor_render_settings = OutdoorRenderSettings{};

  ASSERT_TRUE(init_game(nullptr, "")) << (boxes.empty() ? "" : boxes.back());
  EXPECT_EQ(party.eye_level, 100);
  EXPECT_EQ(party.eye_level_copy, 100);
  EXPECT_EQ(party.height, 150);
  EXPECT_EQ(party.height_copy, 150);
  EXPECT_EQ(party.walk_speed, 500);
  EXPECT_EQ(screen.tinting, 0);
  EXPECT_EQ(outdoor_render_settings.grid_band1, 4);
  EXPECT_EQ(outdoor_render_settings.grid_band2, 8);
  EXPECT_EQ(outdoor_render_settings.grid_band3, 12);
  EXPECT_EQ(outdoor_render_settings.mist_distance, 4096);
  EXPECT_FALSE(outdoor_render_settings.sky);
  screen.tinting = 1;
  party.init_static();
  outdoor_render_settings = OutdoorRenderSettings{};
}

TEST_F(TitleTest, TitleMenuHoverAndExit) {
  start_up();
  plat::VirtualClock clock;
  plat::set_clock(&clock);
  clock.set_read_step_us(10);
  const plat::ScriptParseResult script =
      plat::parse_script("wait 3\nmove 560 356\nwait 3\nclick 560 356\nwait 50\n");
  ASSERT_TRUE(script.ok);
  plat::start_scripted_run(std::make_unique<plat::ScriptRunner>(script.commands), false);
  run_title_menu();
  EXPECT_EQ(main_state, MAIN_STATE_EXIT);
  EXPECT_EQ(title_window, nullptr);
  EXPECT_EQ(icons_archive.scope_depth(), 0);
  EXPECT_EQ(front_end_background().pixels, nullptr);
  // The last frame shows the pressed Exit button (its picture) over the title.
  plat::Frame frame;
  ASSERT_TRUE(plat::last_presented_frame(&frame));
  const int slot = icons_archive.find("title_exit");
  EXPECT_EQ(slot, -1);  // released with the title's scope
  // The exit plate's lit frame colour sits at its top-left corner.
  const uint16_t corner = frame.pixels[size_t(337) * 640 + 495];
  uint8_t r, g, b;
  PCXImage::pixel_layout().unpack(corner, r, g, b);
  EXPECT_GE(r, 240);
  EXPECT_GE(g, 200);
  // The Exit button posted its action, whose press feedback ran; the queue is empty.
  EXPECT_TRUE(ui_action_queue.empty());
}

TEST_F(TitleTest, LeavingTheLoadScreenClosesOnlyItsOwnScope) {
  // The load screen shown from the title opens an icons scope of its own; left by choosing a slot
  // (its row clicked twice) or by Escape, it closes only that scope and keeps the title's (and the
  // buttons' pictures in it) until the title menu ends.
  start_up();
  plat::VirtualClock clock;
  plat::set_clock(&clock);
  clock.set_read_step_us(10);
  datagen::SavedGame save;
  save.name = "first";
  datagen::write_file(folder_ / "Saves" / "save000.orv", datagen::make_saved_game(save));
  for (const bool by_escape : {false, true}) {
    SCOPED_TRACE(by_escape ? "Escape" : "slot");
    int depth_with_load_screen = -1, depth_after = -1;
    bool title_pictures_kept = false;
    save_load_screen_trace = [&](const char* step) {
      if (std::strcmp(step, "open") == 0) {
        depth_with_load_screen = icons_archive.scope_depth();
      } else {
        depth_after = icons_archive.scope_depth();
        title_pictures_kept = icons_archive.find("title_new") >= 0 && icons_archive.find("title_exit") >= 0;
      }
    };
    last_confirm_click = -1;
    const std::string script =
        by_escape ? "wait 3\nclick 560 240\nwait 5\nkey ESCAPE\nwait 5\nclick 560 356\nwait 50\n"
                  : "wait 3\nclick 560 240\nwait 5\nclick 190 266\nwait 5\nclick 190 266\nwait 50\n";
    const plat::ScriptParseResult parsed = plat::parse_script(script);
    ASSERT_TRUE(parsed.ok);
    plat::start_scripted_run(std::make_unique<plat::ScriptRunner>(parsed.commands), false);
    run_title_menu();
    save_load_screen_trace = nullptr;
    EXPECT_EQ(main_state, by_escape ? MAIN_STATE_EXIT : MAIN_STATE_LOAD_SLOT);
    EXPECT_EQ(depth_with_load_screen, 2);
    EXPECT_EQ(depth_after, 1);
    EXPECT_TRUE(title_pictures_kept);
    if (!by_escape) {
      EXPECT_STREQ(save_slots.slots[save_slots.selected].header.name, "first");
      EXPECT_EQ(save_slots.slots[save_slots.selected].valid, 1);
    }
    // The title menu closed its own scope when it ended.
    EXPECT_EQ(icons_archive.scope_depth(), 0);
    EXPECT_EQ(icons_archive.find("title_new"), -1);
    plat::start_scripted_run(nullptr, false);
    ui_action_queue.clear();
    reset_ui_windows();
    current_window = nullptr;
    ui_state = UI_GAME;
  }
}

TEST_F(TitleTest, EscapeAndTheLoadScreenFromTheTitle) {
  start_up();
  reload_front_end_background("title.pcx");
  set_main_state(MAIN_STATE_TITLE);
  // Escape on the title posts "leave", which asks the loop to quit (the title itself ignores it).
  loop_request = LOOP_NONE;
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
  process_front_end_actions();
  EXPECT_EQ(loop_request, LOOP_QUIT);
  EXPECT_EQ(main_state, MAIN_STATE_TITLE);

  // Escape closes an open message box first, and nothing else.
  loop_request = LOOP_NONE;
  open_message_box("box", 0);
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
  process_front_end_actions();
  EXPECT_EQ(message_box_window, nullptr);
  EXPECT_EQ(loop_request, LOOP_NONE);

  // Before start-up has finished Escape is ignored.
  app_flags &= ~APP_STARTED;
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
  process_front_end_actions();
  EXPECT_EQ(loop_request, LOOP_NONE);
  app_flags |= APP_STARTED;

  // The load screen shown from the title: Escape returns to the title picture.
  set_main_state(MAIN_STATE_LOAD_SCREEN);
  reload_front_end_background("lsave640.pcx");
  current_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  ui_state = UI_LOAD;
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
  process_front_end_actions();
  EXPECT_EQ(main_state, MAIN_STATE_TITLE);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(current_window, nullptr);
  EXPECT_EQ(game_timer.paused, 0);
  LODFile& icons = icons_archive.file();
  PCXImage title;
  ASSERT_EQ(title.load_from_lod(icons, "title.pcx", PCXImage::kModeHeap), PCXImage::kDone);
  ASSERT_NE(front_end_background().pixels, nullptr);
  EXPECT_TRUE(std::equal(title.pixels, title.pixels + 640 * 480, front_end_background().pixels));
  title.release();

  // The title buttons: press feedback on the button, then the state.
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  UiButton* credits = add_button(w, 495, 282, 128, 40, BUTTON_RECTANGLE, 0, ACTION_TITLE_CREDITS, 2, 'C', "");
  ui_action_queue.push(ACTION_TITLE_CREDITS, 2, 0);
  process_front_end_actions();
  EXPECT_EQ(main_state, MAIN_STATE_CREDITS);
  ASSERT_GE(ui_window_top, 0);
  const UiWindow& top = ui_windows[ui_window_stack[ui_window_top] - 1];
  EXPECT_EQ(top.kind, WINDOW_FEEDBACK);
  EXPECT_EQ(top.feedback_button, credits);
}

// The play time and score of a finished game: ticks from 9:00 of the first day, 368640 ticks a
// day; the score divides the experience by the play days, at least one.
TEST(WinScreenSummary, PlayTimeAndScore) {
  struct Case {
    int64_t ticks, experience;
    uint64_t days, years, months, days_of_month, score;
  };
  constexpr int64_t kDay = 368640, kStart = 138240;
  for (const Case& c : {Case{kStart + 300 * kDay, 3000000, 300, 0, 10, 20, 10000},
                        Case{kStart + 300 * kDay - 1, 3000000, 299, 0, 10, 19, 10033},
                        Case{kStart, 1234, 0, 0, 0, 0, 1234}, Case{kStart + kDay, 1234, 1, 0, 0, 1, 1234},
                        Case{kStart + 336 * kDay, 8000000000, 336, 1, 0, 0, 23809523}}) {
    const int64_t experience[4] = {c.experience / 4, c.experience / 4, c.experience / 4, c.experience - 3 * (c.experience / 4)};
    const ::WinScreenSummary s = summarise_game(c.ticks, experience);
    EXPECT_EQ(s.days, c.days) << c.ticks;
    EXPECT_EQ(s.years, c.years) << c.ticks;
    EXPECT_EQ(s.months, c.months) << c.ticks;
    EXPECT_EQ(s.days_of_month, c.days_of_month) << c.ticks;
    EXPECT_EQ(s.score, c.score) << c.ticks;
  }
}

// The end screen in-process: drawn, saved as "ORV_Win.Pcx", and left by a typed character, which
// posts action 197.
TEST_F(TitleTest, TheWinScreenSumsUpTheGameAndWaitsForAKey) {
  start_up();
  party.quest_bits[(99 - 1) / 8] |= 0x80 >> ((99 - 1) % 8);
  party.game_time = 138240 + int64_t{300} * 368640;
  const char* names[4] = {"Ariel", "Borin", "Cass", "Dorn"};
  for (int i = 0; i < 4; ++i) {
    std::snprintf(party.players[i].name, sizeof party.players[i].name, "%s", names[i]);
    party.players[i].level = static_cast<int16_t>(10 + i);
    party.players[i].experience = 750000;
  }
  ui_action_queue.clear();
  const fs::path shot = folder_ / "win.ppm";
  const plat::ScriptParseResult script = plat::parse_script("wait 2\nshot " + shot.string() + "\nwait 4\nkey A\nwait 1000\n");
  ASSERT_TRUE(script.ok);
  plat::start_scripted_run(std::make_unique<plat::ScriptRunner>(script.commands), true);
  CShow().show_win_screen();
  plat::start_scripted_run(nullptr, false);
  ASSERT_EQ(ui_action_queue.count, 1);
  EXPECT_EQ(ui_action_queue.entries[0].id, 197);
  EXPECT_TRUE(app_flags & APP_STARTED);
  EXPECT_FALSE(video_player.keep_cd_paused);
  ASSERT_TRUE(fs::exists(folder_ / "ORV_Win.Pcx"));
  // The saved screen is the shown one: a picture with the texts over it.
  PCXImage saved;
  const std::vector<uint8_t> pcx = read_file(folder_ / "ORV_Win.Pcx");
  ASSERT_EQ(saved.load_memory(pcx.data(), pcx.size(), PCXImage::kModeHeap), PCXImage::kDone);
  EXPECT_EQ(saved.width, 640);
  EXPECT_EQ(saved.height, 480);
  saved.release();
  const std::vector<uint8_t> frame = read_file(shot);
  ASSERT_EQ(frame.size(), size_t{640 * 480 * 3 + 15});
  // The score line at y 60 + 338 in the text area (x 75 to 543) holds bright text pixels.
  int bright = 0;
  for (int y = 398; y < 412; ++y)
    for (int x = 75; x < 544; ++x) bright += frame[15 + (size_t(y) * 640 + x) * 3] > 0xE0;
  EXPECT_GT(bright, 20);
}

}  // namespace
