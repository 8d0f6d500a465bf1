// The game loop: one frame iteration in the order of its steps, messages before game work, the
// frame actions by loop request, the level load and change, the defeat handling in its branches,
// and a whole game loop run with no level loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cards/CardGame.h"
#include "creatures/Actor.h"
#include "creatures/Generate.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/game_folder.h"
#include "datagen/lod.h"
#include "datagen/odm.h"
#include "datagen/outdoor_demo.h"
#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/engine_fixture.h"
#include "engine/sound/Sound.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "interface/GameFrame.h"
#include "game/GameLoop.h"
#include "game/GameVideoShell.h"
#include "game/WinMain.h"
#include "interface/UiActionQueue.h"
#include "interface/UiWindow.h"
#include "party/NPCTable.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/EventWorld.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "party/Portraits.h"
#include "party/StatusLine.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "plat/random.h"
#include "plat/registry.h"
#include "plat/window.h"
#include "world/ActiveOverlayList.h"
#include "world/IndoorLevel.h"
#include "world/LoadingScreen.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorSettings.h"
#include "world/OutdoorTerrain.h"
#include "world/StationaryLightStack.h"

namespace {

std::vector<std::string>* proc_log = nullptr;

plat::LRESULT recording_proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  if (m == plat::WM_USER && proc_log) proc_log->push_back("proc " + std::to_string(w));
  return plat::DefWindowProc(h, m, w, l);
}

class LoopTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    plat::registry_use_memory();
    plat::reset_window_system();
    plat::set_clock(&clock_);
    clock_.set_read_step_us(100);
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    // The game folder: the loading screen's pictures, the maps and their textures.
    std::filesystem::current_path(game_folder());
    ASSERT_TRUE(icons_archive.open_icons("data\\icons.lod"));
    ASSERT_TRUE(bitmaps_archive.open_bitmaps("data\\bitmaps.lod"));
    ASSERT_TRUE(events_archive.open_icons("data\\events.lod"));
    reset_ui_windows();
    ui_action_queue.clear();
    party = Party{};
    // A living party: members without hit points would die in the frame's party step.
    for (Player& p : party.players) p.hit_points = 10;
    loop_request = LOOP_NONE;
    main_state = MAIN_STATE_TITLE;
    map_kind = MAP_KIND_NONE;
    view_flags = 0;
    redraw_all = false;
    card_game_active = 0;
    game_timer = CTimer{};
    action_timer = CTimer{};
    game_timer.start();
    action_timer.start();
    set_current_map_name("out01.odm");
    // The level loads read the maps of this folder.
    games_archive.close_and_free();
    open_games_archive();
    game_loop_trace = [this](const char* step) { trace.push_back(step); };
    // The frame composition is one entry; a full redraw shows as its interface frame.
    game_frame_trace = [this](const char* step) {
      if (std::string(step) == "begin 3d" || (std::string(step) == "begin 2d" && trace.back() != "draw game frame"))
        trace.push_back("draw game frame");
      if (std::string(step) == "hud frame") frame_redrawn_whole = true;
    };
    proc_log = &trace;
    sound_trace = [this](const char* operation, int32_t) {
      if (std::strcmp(operation, "play") != 0) trace.push_back(operation);
    };
  }
  void TearDown() override {
    game_loop_trace = nullptr;  // a test's own trace may hold its locals: none runs past the test
    unload_level();
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    bitmaps_archive.release_all();
    bitmaps_archive.file().close_and_free();
    events_archive.release_all();
    events_archive.file().close_and_free();
    sound_trace = nullptr;
    game_loop_trace = nullptr;
    game_frame_trace = nullptr;
    proc_log = nullptr;
    plat::reset_window_system();
    plat::clear_message_queue();
    plat::set_clock(nullptr);
    ShellTest::TearDown();
  }

  // One generated game folder for every test here. The shipped maps hold the demo level a second
  // time as "d10.blv", a map with its own rule.
  static const std::filesystem::path& game_folder() {
    static const std::filesystem::path folder = [] {
      const std::filesystem::path dir =
          std::filesystem::temp_directory_path() / ("orv-loop-test-" + std::to_string(std::random_device{}()));
      datagen::write_game_folder(dir);
      add_second_level(dir);
      return dir;
    }();
    static const bool removed_at_exit = [] {
      std::atexit([] { std::filesystem::remove_all(game_folder()); });
      return true;
    }();
    (void)removed_at_exit;
    return folder;
  }

  static void add_second_level(const std::filesystem::path& dir) {
    const datagen::BlvLevel level = datagen::make_demo_level();
    std::vector<datagen::LodItem> maps;
    for (const char* name : {"d01", "d10"}) {
      maps.push_back({std::string(name) + ".blv", datagen::make_packed_entry(datagen::make_blv_body(level)), 0, 0});
      maps.push_back({std::string(name) + ".dlv", datagen::make_packed_entry(datagen::make_dlv_body(level)), 0, 0});
    }
    // The demo's outdoor map, again as "out02.odm" (where a defeat may send the party) and as
    // "out15.odm", a map with its own rule.
    const datagen::OdmMap outdoor = datagen::make_demo_map();
    for (const char* name : {"out01", "out02", "out15"}) {
      maps.push_back({std::string(name) + ".odm", datagen::make_packed_entry(datagen::make_odm_body(outdoor)), 0, 0});
      maps.push_back({std::string(name) + ".ddm", datagen::make_packed_entry(datagen::make_ddm_body(outdoor)), 0, 0});
    }
    datagen::write_file(dir / "data" / "games.lod",
                        datagen::make_working_archive(maps, "chapter", true));
    // Every map a test loads has its (empty) event script and texts.
    std::vector<datagen::LodItem> events = datagen::events_entries();
    for (const char* name : {"d10", "out02", "out15"})
      for (const char* extension : {".evt", ".str"}) {
        const std::string entry = std::string(name) + extension;
        events.push_back({entry, datagen::make_plain_entry(entry, {}), 0, 0});
      }
    datagen::write_file(dir / "data" / "events.lod", datagen::make_events_archive(events));
  }

  std::vector<std::string> one_frame() {
    trace.clear();
    bool first = true;
    last_frame_continues = run_frame(first);
    return trace;
  }

  static bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }

  plat::VirtualClock clock_{5000};
  std::vector<std::string> trace;
  bool last_frame_continues = false;
  bool frame_redrawn_whole = false;
};

TEST_F(LoopTest, OneFrameRunsItsStepsInOrder) {
  bool first = true;
  EXPECT_TRUE(run_frame(first));
  EXPECT_FALSE(first);
  const std::vector<std::string> expected = {
      "game update", "mouse hover", "key actions", "ui actions",
      "mouse clicks", "game timer", "action timer", "event timers",
      "status message", "game time", "actors", "world",
      "sound", "update sound", "draw", "draw game frame"};
  EXPECT_EQ(trace, expected);
  EXPECT_TRUE(frame_redrawn_whole);  // the first frame of a level
}

TEST_F(LoopTest, EveryWaitingMessageIsHandledBeforeTheUpdate) {
  plat::WNDCLASS wc{};
  wc.lpfnWndProc = recording_proc;
  wc.lpszClassName = "LoopTest";
  plat::RegisterClass(&wc);
  plat::HWND w = plat::CreateWindow("LoopTest", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  plat::PostMessage(w, plat::WM_USER, 1, 0);
  plat::PostMessage(w, plat::WM_USER, 2, 0);
  const std::vector<std::string> t = one_frame();
  ASSERT_GE(t.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 5),
            (std::vector<std::string>{"message", "proc 1", "message", "proc 2", "game update"}));
}

TEST_F(LoopTest, InactiveProgramOnlyWaits) {
  app_flags |= APP_INACTIVE;
  EXPECT_EQ(one_frame(), std::vector<std::string>{"wait"});
  EXPECT_TRUE(last_frame_continues);
}

TEST_F(LoopTest, FrameActionByLoopRequest) {
  struct Case {
    int32_t request;
    bool continues;
    const char* action;   // the last step of the frame
    int32_t after;        // the request afterwards
  };
  const Case cases[] = {
      {LOOP_NONE, true, "draw game frame", LOOP_NONE}, {6, true, "draw game frame", 6},
      {10, true, "draw game frame", 10},               {-1, true, "draw game frame", -1},
      {LOOP_QUIT, false, "leave", LOOP_QUIT},          {LOOP_RELOAD_SAVED, false, "leave", LOOP_RELOAD_SAVED},
      {LOOP_NEW_GAME, false, "leave", LOOP_NEW_GAME},  {LOOP_TITLE, false, "leave", LOOP_TITLE},
      {LOOP_REDRAW_2D, true, "redraw 2d", LOOP_REDRAW_2D},
  };
  for (const Case& c : cases) {
    loop_request = c.request;
    const std::vector<std::string> t = one_frame();
    EXPECT_EQ(last_frame_continues, c.continues) << c.request;
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), c.action) << c.request;
    EXPECT_EQ(loop_request, c.after) << c.request;
    // The party's time and the world move only while nothing is requested.
    EXPECT_EQ(contains(t, "game time"), c.request == LOOP_NONE) << c.request;
  }
  // A pending map change changes the level in place and clears the request.
  loop_request = LOOP_CHANGE_MAP;
  const std::vector<std::string> t = one_frame();
  EXPECT_TRUE(contains(t, "change level"));
  EXPECT_TRUE(contains(t, "stop sounds"));
  EXPECT_TRUE(contains(t, "load level"));
  EXPECT_FALSE(contains(t, "draw game frame"));
  EXPECT_EQ(loop_request, LOOP_NONE);
}

TEST_F(LoopTest, ALevelChangeEndsTurnBasedCombatWithoutSound) {
  std::vector<int32_t> played;
  sound_trace = [&played](const char* operation, int32_t id) {
    if (std::strcmp(operation, "play") == 0) played.push_back(id);
  };
  party.turn_based = 1;
  turn_based_combat.phase = 2;
  game_timer.pause2();
  loop_request = LOOP_CHANGE_MAP;
  one_frame();
  EXPECT_EQ(party.turn_based, 0);
  EXPECT_EQ(turn_based_combat.phase, 0);
  EXPECT_EQ(game_timer.paused2, 0);
  EXPECT_EQ(std::count(played.begin(), played.end(), 206), 0);
  turn_based_combat = {};
}

TEST_F(LoopTest, PausedTimerAndStandstillFrame) {
  game_timer.pause();
  std::vector<std::string> t = one_frame();
  EXPECT_FALSE(contains(t, "game time"));
  EXPECT_FALSE(contains(t, "actors"));
  EXPECT_EQ(t.back(), "draw game frame");
  // The action timer follows the game timer back.
  game_timer.resume();
  action_timer.pause();
  one_frame();
  EXPECT_EQ(action_timer.paused, 0);

  app_flags |= APP_SKIP_WORLD_STEP;
  t = one_frame();
  EXPECT_TRUE(contains(t, "game time"));
  EXPECT_FALSE(contains(t, "actors"));
  EXPECT_FALSE(contains(t, "world"));
  EXPECT_EQ(app_flags & APP_SKIP_WORLD_STEP, 0u);
}

TEST_F(LoopTest, CardGameReplacesTheRestOfTheFrame) {
  // A game the computer plays against itself, to its end within the one frame.
  card_game_autoplay = true;
  card_turn = CardTurnState{};
  card_turn.house = 108;
  card_game_new_game();
  card_game_active = 1;
  const std::vector<std::string> t = one_frame();
  card_game_autoplay = false;
  EXPECT_EQ(t.back(), "card game");
  EXPECT_FALSE(contains(t, "game timer"));
  EXPECT_EQ(card_game_active, 0);
  EXPECT_TRUE(redraw_all);
  EXPECT_NE(card_game_result(), CARD_WINNER_NONE);
}

TEST_F(LoopTest, MapNameIsBoundedByItsField) {
  EXPECT_TRUE(set_current_map_name("abcdefghijklmno.blv"));  // 19 characters
  EXPECT_STREQ(current_map_name, "abcdefghijklmno.blv");
  EXPECT_FALSE(set_current_map_name("abcdefghijklmnop.blv"));  // 20: no room for the end
  EXPECT_STREQ(current_map_name, "abcdefghijklmno.blv");
  EXPECT_FALSE(set_current_map_name(nullptr));
}

TEST_F(LoopTest, LevelLoadPicksTheLoaderByExtension) {
  open_games_archive();

  // "d10.blv" clears fields of every actor slot, the used ones and the rest.
  actors[kMaxActors - 1].monster.hostility = 4;
  set_current_map_name("D10.BLV");
  load_level(true, 1);
  auto steps_of_the_load = [this] {
    std::vector<std::string> steps;
    for (const std::string& s : trace)
      if (s.rfind("loading", 0) == 0 || s.rfind("events", 0) == 0 || s.rfind("outdoor", 0) == 0 ||
          s.find("level") != std::string::npos)
        steps.push_back(s);
    return steps;
  };
  EXPECT_EQ(steps_of_the_load(), (std::vector<std::string>{"unload level", "load level", "loading screen",
                                                           "indoor level from a saved game"}));
  EXPECT_STREQ(map_events.name, "D10.evt");  // the map's script, by its base name
  EXPECT_EQ(loading_screen.kind, 1);
  EXPECT_EQ(map_kind, MAP_KIND_INDOOR);
  EXPECT_EQ(actors[kMaxActors - 1].monster.hostility, 0);
  EXPECT_FALSE(map_is_out15);

  trace.clear();
  actors[kMaxActors - 1].monster.hostility = 4;
  set_current_map_name("out15.odm");
  load_level(false, 2);
  EXPECT_EQ(steps_of_the_load(),
            (std::vector<std::string>{"unload level", "load level", "loading screen", "outdoor level"}));
  EXPECT_EQ(map_kind, MAP_KIND_OUTDOOR);
  EXPECT_STREQ(map_events.name, "out15.evt");
  EXPECT_EQ(loading_screen.kind, 2);
  EXPECT_EQ(actors[kMaxActors - 1].monster.hostility, 4);
  actors[kMaxActors - 1] = Actor();
  EXPECT_TRUE(map_is_out15);
  EXPECT_TRUE(current_map_is_out15());
  // The level is unloaded before the load.
  EXPECT_EQ(trace.front(), "unload level");

  // A level change pauses both timers around the reload and asks for the small loading screen.
  trace.clear();
  loading_screen.kind = 0;
  spell_queue.add(2, 0, 0, SPELL_FLAG_WAIT_MONSTER, 0);
  change_level(1);
  EXPECT_EQ(view_flags, 2u);
  EXPECT_TRUE(contains(trace, "loading screen"));
  EXPECT_EQ(loading_screen.kind, 2);
  EXPECT_FALSE(spell_queue.awaiting_target());  // a spell waiting for its target is dropped
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_EQ(action_timer.paused, 0);
}

TEST_F(LoopTest, NewGameCopiesEveryLevelStateIntoAFreshWorkingArchive) {
  // An odd number of entries whose sorted index takes levels and states in turns: the states are
  // found by their extensions, not by their place in the index.
  const std::vector<std::string> names = {"a.blv", "a.dlv", "b.ddm", "b.odm", "c.DLV", "c.blv", "d.blv"};
  std::vector<datagen::LodItem> maps;
  for (const std::string& name : names)
    maps.push_back({name, datagen::Bytes(5 + name.size(), uint8_t(name[0])), 0, 0});
  datagen::write_file("data/mixed.lod", datagen::make_working_archive(maps, "chapter", true));
  games_archive.close_and_free();
  games_archive.allocate_buffers(LODFile::kMaxChapterEntries, 0);
  ASSERT_TRUE(games_archive.open("data\\mixed.lod", true));
  // A working archive of an earlier game is replaced whole.
  datagen::write_file("data/new.lod", datagen::make_working_archive({{"z.dlv", datagen::Bytes(3, 1), 0, 0}}));
  std::filesystem::create_directories("Saves");
  set_current_map_name("d01.blv");
  party.x = party.y = 7;

  ASSERT_TRUE(start_new_game());
  ASSERT_TRUE(save_archive.is_open());
  EXPECT_STREQ(save_archive.header().version, "ORVEN");
  EXPECT_STREQ(save_archive.header().description, "newmaps for ORVEN");
  // The three states, the header and the six entries of the save that follows (no map state).
  EXPECT_EQ(save_archive.entry_count(), 10);
  for (const char* name : {"a.dlv", "b.ddm", "c.DLV"}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(read_saved_entry(save_archive, name, bytes)) << name;
    EXPECT_EQ(bytes, std::vector<uint8_t>(5 + std::strlen(name), uint8_t(name[0]))) << name;
  }
  for (const char* name : {"a.blv", "b.odm", "d.blv", "z.dlv", "d01.dlv"}) EXPECT_FALSE(save_archive.exists(name)) << name;
  std::vector<uint8_t> header;
  ASSERT_TRUE(read_saved_entry(save_archive, "header.bin", header));
  ASSERT_EQ(header.size(), 100u);
  EXPECT_STREQ(reinterpret_cast<const char*>(header.data() + 20), "d01.blv");
  EXPECT_EQ(header[0], 0);
  // The party at the new game's start, saved there (the drawn view's record too), as the autosave.
  EXPECT_EQ(party.x, 12552);
  EXPECT_EQ(party.y, 1816);
  EXPECT_EQ(party.yaw, 512);
  EXPECT_EQ(last_drawn_view.x, 12552);
  EXPECT_EQ(last_drawn_view.yaw, 512);
  std::vector<uint8_t> saved_party;
  ASSERT_TRUE(read_saved_entry(save_archive, "party.bin", saved_party));
  Party saved;
  ASSERT_EQ(saved_party.size(), sizeof saved);
  std::memcpy(&saved, saved_party.data(), sizeof saved);
  EXPECT_EQ(saved.x, 12552);
  EXPECT_EQ(saved.y, 1816);
  EXPECT_EQ(saved.yaw, 512);
  EXPECT_TRUE(std::filesystem::exists("Saves/autosave.orv"));

  save_archive.close_and_free();
  games_archive.close_and_free();
  std::filesystem::remove("data/new.lod");
  std::filesystem::remove("data/mixed.lod");
  std::filesystem::remove_all("Saves");
}

TEST_F(LoopTest, AFreshLevelFillsItsChestAndTheDeveloperSwitchEmptiesIt) {
  const datagen::Bytes races = datagen::monster_race_list_image(datagen::demo_monster_races());
  ASSERT_TRUE(monster_races.load_bin(races.data(), races.size()));
  open_games_archive();
  // The level file's chest holds placeholders of treasure levels 1-3; entering the level draws them.
  set_current_map_name("d01.blv");
  load_level(false, 1);
  ASSERT_EQ(map_kind, MAP_KIND_INDOOR);
  EXPECT_EQ(chest_count, 2);
  for (const Item& item : chests[0].items) EXPECT_GE(item.id, 0);
  EXPECT_EQ(dev_actor_append, 1);
  EXPECT_EQ(pending_start_kind, 0);
  const int placed = actor_count;
  EXPECT_GT(placed, 0);
  // The no-monsters switch: the level has no actors once prepared, their sounds were loaded first.
  std::vector<int32_t> loaded;
  sound_trace = [&](const char* operation, int32_t id) {
    if (std::strcmp(operation, "load") == 0) loaded.push_back(id);
  };
  dev_options |= DEV_NO_MONSTERS;
  load_level(false, 1);
  dev_options &= ~DEV_NO_MONSTERS;
  sound_trace = nullptr;
  EXPECT_EQ(actor_count, 0);
  const MonsterRace* race = monster_races.at(actors[0].monster.id - 1);
  ASSERT_NE(race, nullptr);
  for (uint16_t sound : race->sounds)
    if (sound != 0) {
      EXPECT_NE(std::find(loaded.begin(), loaded.end(), int32_t(sound)), loaded.end()) << sound;
    }
}

TEST_F(LoopTest, AnIndoorLoadLightsItsTorchesQueuesTheArrivalReactionAndFillsItsBar) {
  const datagen::Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
  ASSERT_TRUE(decoration_descriptions.load_bin(kinds.data(), kinds.size()));
  stationary_lights.add(1, 2, 3, 99, 1, 1, 1, 5);  // the last level's light
  pending_party_reaction = {77, 12, 4};
  player_slots[1]->conditions[CONDITION_DEAD] = 1;  // only members 2-4 can react
  map_stats.load();  // a listed map: entered fresh
  ASSERT_NE(map_stats.find_by_file_name("d01.blv"), 0);
  set_current_map_name("d01.blv");
  load_level(false, 1);
  ASSERT_EQ(map_kind, MAP_KIND_INDOOR);
  // Every torch standing in the level lights it from half its height, white in software.
  int torches = 0;
  for (int i = 0; i < decoration_count; ++i) {
    const DecorationDescription* kind = decoration_descriptions.at(decorations[i].kind);
    if (!kind || std::strcmp(kind->name, "torch") != 0 || (decorations[i].flags & 0x20)) continue;
    ASSERT_LT(torches, stationary_lights.count());
    const StationaryLight& light = stationary_lights[torches++];
    EXPECT_EQ(light.x, decorations[i].x);
    EXPECT_EQ(light.y, decorations[i].y);
    EXPECT_EQ(light.z, decorations[i].z + 48);
    EXPECT_EQ(light.radius, 512);
    EXPECT_EQ(light.red + light.green + light.blue, 3 * 255);
    EXPECT_EQ(light.type, 5);
  }
  EXPECT_GT(torches, 0);
  EXPECT_EQ(stationary_lights.count(), torches);
  // Entered fresh: a member able to act reacts after 256 ticks.
  EXPECT_EQ(pending_party_reaction.countdown, 256);
  EXPECT_EQ(pending_party_reaction.reaction, 46);
  EXPECT_GE(pending_party_reaction.member, 2);
  EXPECT_LE(pending_party_reaction.member, 4);
  // The bar has 32 steps indoors.
  EXPECT_EQ(loading_screen.steps, kIndoorLoadSteps);
  // Back from a saved game: nothing is queued, and the countdown of the last one is cleared.
  pending_party_reaction = {77, 12, 4};
  app_flags |= APP_LOADING_SAVED_LEVEL;
  load_level(true, 1);
  EXPECT_EQ(pending_party_reaction.countdown, 0);
  EXPECT_EQ(pending_party_reaction.reaction, 12);
  // Outdoors the bar has 27 steps.
  set_current_map_name("out01.odm");
  load_level(false, 1);
  EXPECT_EQ(loading_screen.steps, kOutdoorLoadSteps);
  decoration_descriptions.release();
  map_stats.count = 0;
}

TEST_F(LoopTest, ARevisitedLevelKeepsItsSavedState) {
  // The working archive holds the state of "d01" as the party left it on day 1: a facet it
  // changed (a marker bit in its attribute word). Revisiting on the same day and 40 days later
  // keeps that state: until the map statistics give restock intervals, no map is restocked.
  const datagen::BlvLevel level = datagen::make_demo_level();
  datagen::Bytes state = datagen::make_dlv_body(level);
  constexpr uint32_t kMarker = 0x00010000;  // the outline bit
  state[4] = 1;  // last visit: day 1
  const size_t first_facet = 40 + 875;
  ASSERT_EQ(state[first_facet + 2] & 0x01, 0);
  state[first_facet + 2] |= 0x01;  // kMarker in the little-endian word
  datagen::write_file("new.lod", datagen::make_working_archive(
                                     {{"d01.dlv", datagen::make_packed_entry(state), 0, 0}}, "chapter", true));
  LODFile& saved = save_archive;
  saved.close_and_free();
  saved.allocate_buffers(LODFile::kMaxChapterEntries, 0);
  ASSERT_TRUE(saved.open("new.lod", true));
  open_games_archive();
  for (const int64_t days_later : {0, 40}) {
    party.game_time = days_later * 24 * 60 * 256;
    set_current_map_name("d01.blv");
    load_level(false, 1);
    ASSERT_EQ(map_kind, MAP_KIND_INDOOR);
    EXPECT_NE(indoor_level.facets[0].attributes & kMarker, 0u) << days_later << " days later";
    unload_level();
  }
  saved.close_and_free();
  std::filesystem::remove("new.lod");
}

TEST_F(LoopTest, ViewSetUpFromTheIniCorners) {
  // The default view, 461 pixels wide: focal length 230.5 / tan(32 degrees) = 368.9, rounded 369.
  view_settings = {8, 8, 468, 351};
  init_view_settings();
  EXPECT_EQ(outdoor_camera.focal_length, 369.0f);
  EXPECT_EQ(viewport.width, 461);
  // Corners as far apart as the ini file can put them: the size is computed in 64 bits.
  for (const ViewSettings corners : {ViewSettings{INT32_MIN, 8, 468, 351}, ViewSettings{0, INT32_MIN, 639, INT32_MAX},
                                     ViewSettings{INT32_MAX, 0, INT32_MIN, 479}}) {
    view_settings = corners;
    init_view_settings();
    EXPECT_GE(outdoor_camera.focal_length, 1.0f);
  }
  view_settings = {};
  viewport = CViewport{};
}

// "gridband3" 30 reaches the terrain's rings: a view distance of 30 x 512 in graphics mode 1, the
// fixed 20 x 512 in mode 0; the renderer's view is set up from the view rectangle.
TEST_F(LoopTest, OutdoorSettingsReachTheTerrainRingsAndTheView) {
  const IniSettings saved_ini = ini_settings;
  const UserOptions saved_options = user_options;
  ini_settings.grid_band1 = 10;
  ini_settings.grid_band2 = 15;
  ini_settings.grid_band3 = 30;
  map_kind = MAP_KIND_OUTDOOR;
  user_options.graphics_mode = 1;
  apply_outdoor_settings();
  EXPECT_EQ(outdoor_renderer.view_distance, 15360);
  EXPECT_EQ(terrain_band3(), 30);
  EXPECT_EQ(outdoor_renderer.field_of_view, 75);
  EXPECT_GT(outdoor_renderer.focal_length, 0);
  EXPECT_EQ(outdoor_renderer.reciprocal_focal_length, 0x10000 / outdoor_renderer.focal_length);
  user_options.graphics_mode = 0;
  apply_outdoor_settings();
  EXPECT_EQ(outdoor_renderer.view_distance, 10240);
  map_kind = MAP_KIND_NONE;
  ini_settings = saved_ini;
  user_options = saved_options;
  outdoor_render_settings = OutdoorRenderSettings{};
}

TEST_F(LoopTest, OutdoorSettingsFromTheIniByGraphicsMode) {
  const IniSettings saved_ini = ini_settings;
  const UserOptions saved_options = user_options;
  ini_settings.grid_band1 = 4;
  ini_settings.grid_band2 = 8;
  ini_settings.grid_band3 = 12;
  ini_settings.dist_mist = 4096;
  ini_settings.no_sky = 1;
  auto expect = [](int b1, int b2, int b3, int mist, bool sky) {
    const OutdoorRenderSettings& s = outdoor_render_settings;
    EXPECT_EQ(s.grid_band1, b1);
    EXPECT_EQ(s.grid_band2, b2);
    EXPECT_EQ(s.grid_band3, b3);
    EXPECT_EQ(s.mist_distance, mist);
    EXPECT_EQ(s.sky, sky);
  };
  // Modes 1 and 2: the ini values, on any map (the ini file is read before any map is loaded).
  for (const int32_t kind : {MAP_KIND_NONE, MAP_KIND_INDOOR, MAP_KIND_OUTDOOR})
    for (const int32_t mode : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "map kind " << kind << ", mode " << mode);
      outdoor_render_settings = OutdoorRenderSettings{};
      map_kind = kind;
      user_options.graphics_mode = mode;
      apply_outdoor_settings();
      expect(4, 8, 12, 4096, false);
    }
  // Mode 0 on an outdoor map forces its fixed values; elsewhere it leaves the values as they are.
  user_options.graphics_mode = 0;
  map_kind = MAP_KIND_OUTDOOR;
  apply_outdoor_settings();
  expect(10, 15, 20, 8192, true);
  outdoor_render_settings.mist_distance = 1234;
  map_kind = MAP_KIND_INDOOR;
  apply_outdoor_settings();
  EXPECT_EQ(outdoor_render_settings.mist_distance, 1234);
  // Back to mode 1 (the options screen applies the settings again): the ini values return.
  user_options.graphics_mode = 1;
  map_kind = MAP_KIND_OUTDOOR;
  apply_outdoor_settings();
  expect(4, 8, 12, 4096, false);
  map_kind = MAP_KIND_NONE;
  ini_settings = saved_ini;
  user_options = saved_options;
  outdoor_render_settings = OutdoorRenderSettings{};
}

class DefeatTest : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    party.game_time = 1000000;
    party.gold = 500;
    party.x = party.y = party.z = 77;
    party.yaw = 300;
    party.pitch = 20;
    party.fall_start_z = 900;
    party.speed_x = 11;
    party.speed_y = -12;
    party.speed_z = -300;
    for (Player& p : party.players) {
      p.conditions[3] = 12345;
      p.hit_points = 0;
      p.effects[5].expiry = 999;
    }
    party.effects[2].expiry = 999;
    // A running overlay (a spell's sparkle over a portrait): the defeat empties the list.
    active_overlays.overlays[7].remaining = 40;
    active_overlays.overlays[7].target_code = 311;
    active_overlays.changed = 1;
    view_flags = 0x0204 | 0x0001;
    loop_request = LOOP_DEFEAT;
    plat::crt_srand(7);
    boxes.clear();
    reaction_trace = [this](Player& player, int reaction) {
      trace.push_back("reaction " + std::to_string(player.slot_number()) + " " + std::to_string(reaction));
    };
    status_message_trace = [this](const char* text, int seconds) {
      trace.push_back(std::string("status ") + text + " " + std::to_string(seconds));
    };
    clear_teleport_target();
    // One actor away from its start: the defeat puts it back.
    actor_count = 1;
    actors[0] = Actor();
    actors[0].monster.hit_points = 10;
    actors[0].start_x = 100, actors[0].start_y = 200;
    actors[0].x = 900, actors[0].y = 900;
  }
  void TearDown() override {
    actor_count = 0;
    reaction_trace = nullptr;
    status_message_trace = nullptr;
    LoopTest::TearDown();
  }
  engine_test::ScopedGameTexts texts_{{524, "defeated"}};

  static void expect_pending_move(int32_t x, int32_t y, int32_t z, int32_t yaw) {
    EXPECT_EQ(teleport_target.x, x);
    EXPECT_EQ(teleport_target.y, y);
    EXPECT_EQ(teleport_target.z, z);
    EXPECT_EQ(teleport_target.yaw, yaw);
    EXPECT_EQ(teleport_target.pitch, 0);
    EXPECT_NE(teleport_target.pending, 0);
  }

  // `changed`: the map was changed, which sets the view flags to 2.
  void expect_revived(const RevivalPoint& at, bool changed) {
    EXPECT_EQ(party.x, at.x);
    EXPECT_EQ(party.y, at.y);
    EXPECT_EQ(party.z, at.z);
    EXPECT_EQ(party.yaw, at.yaw);
    EXPECT_EQ(party.pitch, 0);
    EXPECT_EQ(party.fall_start_z, at.z);  // no fall from where the party was struck down
    EXPECT_EQ(party.speed_x, 0);
    EXPECT_EQ(party.speed_y, 0);
    EXPECT_EQ(party.speed_z, 0);
    EXPECT_EQ(int64_t{party.game_time}, 1000000 + kDefeatDays);  // packed fields are copied out
    EXPECT_EQ(kDefeatDays, 7 * 24 * 60 * 256);
    EXPECT_EQ(party.gold, 0);
    EXPECT_EQ(view_flags, changed ? 2u : 0x0001u);  // bits 0x0004 and 0x0200 cleared
    EXPECT_EQ(int64_t{party.effects[2].expiry}, 0);
    for (const ActiveOverlay& o : active_overlays.overlays) EXPECT_LE(o.remaining, 0);
    EXPECT_EQ(active_overlays.changed, 0);
    for (const Player& p : party.players) {
      EXPECT_EQ(int64_t{p.conditions[3]}, 0);
      EXPECT_EQ(p.hit_points, 1);
      EXPECT_EQ(int64_t{p.effects[5].expiry}, 0);
    }
    EXPECT_EQ(active_player, 1);
    EXPECT_EQ(loop_request, LOOP_NONE);
    EXPECT_STREQ(current_map_name, at.map);
    // The defeat movie was asked for (no movie archive is open here, so the player says so).
    bool lose_movie = false;
    for (const auto& b : boxes) lose_movie = lose_movie || b.text == "Can't load file - anims\\losegame.smk";
    EXPECT_TRUE(lose_movie);
    for (int i = 0; i < actor_count; ++i) {
      if (actors[i].can_act()) {
        EXPECT_EQ(actors[i].x, actors[i].start_x) << i;
      }
    }
    EXPECT_TRUE(contains(trace, "status defeated 2"));
    // Every condition is gone, so each member can act: one of them, at random, speaks.
    int reactions = 0;
    for (const std::string& line : trace) reactions += line.size() == 13 && line.rfind("reaction ", 0) == 0 &&
                                                       line[9] >= '1' && line[9] <= '4' && line.substr(10) == " 99";
    EXPECT_EQ(reactions, 1);
  }
};

TEST_F(DefeatTest, OnTheFirstMapThePartyIsMovedInPlace) {
  set_current_map_name("OUT01.ODM");
  bool first = false;
  run_frame(first);
  expect_revived({"OUT01.ODM", kRevivalDefault.x, kRevivalDefault.y, kRevivalDefault.z, kRevivalDefault.yaw}, false);
  EXPECT_FALSE(contains(trace, "unload level"));
  EXPECT_EQ(teleport_target.pending, 0);
}

TEST_F(DefeatTest, ElsewhereTheFirstMapIsLoaded) {
  set_current_map_name("d01.blv");
  bool first = false;
  run_frame(first);
  expect_revived(kRevivalDefault, true);
  expect_pending_move(12552, 1816, 0, 512);
  EXPECT_TRUE(contains(trace, "loading screen"));
  EXPECT_EQ(loading_screen.kind, 2);
}

TEST_F(DefeatTest, QuestBit136ChoosesTheSecondMap) {
  party.quest_bits[(136 - 1) / 8] |= uint8_t(0x80 >> ((136 - 1) % 8));
  set_current_map_name("out01.odm");
  bool first = false;
  run_frame(first);
  expect_revived(kRevivalWithQuest136, true);
  expect_pending_move(-17331, 12547, 465, 0);
  EXPECT_TRUE(contains(trace, "unload level"));
  EXPECT_TRUE(contains(trace, "loading screen"));
  EXPECT_EQ(loading_screen.kind, 2);
}

TEST_F(LoopTest, GameLoopRunsWithNoLevelLoaded) {
  int frames = 0;
  int level_loads = 0;
  game_loop_trace = [&](const char* step) {
    level_loads += std::string(step) == "loading screen";
    if (std::string(step) != "ui actions") return;
    ++frames;
    // The second frame of the first level asks for a reload from a saved game; the third frame of
    // the reloaded level goes back to the title.
    if (level_loads == 1 && frames == 2) loop_request = LOOP_RELOAD_SAVED;
    if (level_loads == 2 && frames == 5) loop_request = LOOP_TITLE;
  };
  ui_action_queue.push(10, 0, 0);
  ui_action_queue.push(11, 0, 1);
  main_state = MAIN_STATE_NEW_GAME;
  game_loop();
  EXPECT_EQ(main_state, MAIN_STATE_IN_GAME);
  EXPECT_EQ(level_loads, 2);
  EXPECT_EQ(frames, 5);
  // Leaving released the voices and every icon loaded after the mark.
  EXPECT_EQ(icons_archive.count(), icons_archive.permanent_mark());
  EXPECT_EQ(loop_request, LOOP_TITLE);
  EXPECT_EQ(ui_state, UI_TITLE);
  EXPECT_EQ(map_kind, MAP_KIND_NONE);
  EXPECT_NE(game_timer.paused, 0);
  // The queued actions were cut to their head (kept only with a second parameter): none is left.
  EXPECT_TRUE(ui_action_queue.empty());
}

}  // namespace
