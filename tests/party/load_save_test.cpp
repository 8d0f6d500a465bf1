// Saved games: the packed entry and the level states written and read back, the working archive's
// entries, injected write failures, the slot copy, the checks on slot files and the load.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/files.h"
#include "datagen/lod.h"
#include "datagen/saved_game.h"
#include "engine/data/LODFile.h"
#include "engine/engine_fixture.h"
#include "engine/system/GameText.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/StatusLine.h"
#include "plat/files.h"
#include "world/ActiveOverlayList.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/ViewThumbnail.h"
#include "world/pending_bitmaps.h"

namespace {

using datagen::Bytes;

Bytes file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class LoadSaveTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    global_text[612] = "Save damaged! Code=%d";
    global_text[583] = "No saving in the arena";
    global_text[656] = "Game saved!";
    indoor_level.release();
    decoration_count = 0;
    actor_count = 0;
    world_object_count = 0;
    chest_count = 0;
    party = Party{};
    save_slots = SaveSlotList{};
    last_drawn_view = {};
    status_text[0] = 0;
    std::filesystem::create_directories(dir_ / "data");
    std::filesystem::create_directories(dir_ / "saves");
    level_ = datagen::make_demo_level();
    const Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    ASSERT_TRUE(decoration_descriptions.load_bin(kinds.data(), kinds.size()));
    std::vector<datagen::LodItem> items = {
        {"d01.blv", datagen::make_packed_entry(datagen::make_blv_body(level_)), 0, 0},
        {"d01.dlv", datagen::make_packed_entry(datagen::make_dlv_body(level_)), 0, 0}};
    datagen::write_file(dir_ / "data" / "games.lod", datagen::make_working_archive(items, "chapter", true));
    games_archive.allocate_buffers(300, 0);
    ASSERT_TRUE(games_archive.open("data\\games.lod", true));
    datagen::write_file(dir_ / "data" / "new.lod", datagen::make_working_archive({}, "chapter", false));
    save_archive.allocate_buffers(300, 100000);
    ASSERT_TRUE(save_archive.open("data\\new.lod", false));
    ASSERT_TRUE(world_test::open_pending_bitmaps());
    std::snprintf(current_map_name, kMapNameSize, "d01.blv");
    map_kind = MAP_KIND_INDOOR;
  }

  void TearDown() override {
    plat::set_write_stage_hook({});
    indoor_level.release();
    world_test::close_pending_bitmaps();
    decoration_descriptions.release();
    games_archive.close_and_free();
    games_archive.free_buffers();
    save_archive.close_and_free();
    save_archive.free_buffers();
    global_text[612] = global_text[583] = global_text[656] = nullptr;
    free_save_slot_thumbnails();
    party = Party{};
    party.init_static();
    ShellTest::TearDown();
  }

  // Loads d01 from its working-archive state when there is one (as a loaded game does).
  void load_level(bool saved) {
    indoor_level.release();
    char name[CIndoorLevel::kFileNameSize] = "d01.blv";
    int32_t fresh = -1;
    if (saved) app_flags |= APP_LOADING_SAVED_LEVEL;
    ASSERT_EQ(indoor_level.load(name, 5, 30, &fresh), CIndoorLevel::kLoaded);
    app_flags &= ~APP_LOADING_SAVED_LEVEL;
    ASSERT_EQ(fresh, saved ? 0 : 1);
  }

  Bytes entry(const char* name) {
    Bytes out;
    save_archive.read_whole(name, out);
    return out;
  }

  std::vector<std::string> box_texts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(b.text);
    return out;
  }

  // Fails the n-th rewrite (counting from 0) of the file whose host name ends in `suffix`.
  void fail_rewrite(int n, const std::string& suffix) {
    auto count = std::make_shared<int>(0);
    plat::set_write_stage_hook([count, n, suffix](plat::WriteStage stage, const std::string& path) {
      if (stage != plat::WriteStage::written) return true;
      if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return true;
      return (*count)++ != n;
    });
  }

  datagen::BlvLevel level_;
};

// ---- the packed entry ----

TEST(PackedLevelState, RawWhenZlibDoesNotShrinkItPackedOtherwise) {
  std::mt19937 rng(7);
  Bytes noise(5000);
  for (uint8_t& b : noise) b = uint8_t(rng());
  const Bytes zeros(5000, 0);
  // A state whose compressed form is exactly as long as itself: random bytes and a run of zeros.
  Bytes tie;
  for (size_t m = 16; m < 200 && tie.empty(); ++m)
    for (size_t k = 1; k < 64 && tie.empty(); ++k) {
      Bytes candidate(noise.begin(), noise.begin() + long(m));
      candidate.resize(m + k, 0);
      uLongf size = compressBound(uLong(candidate.size()));
      Bytes out(size);
      compress(out.data(), &size, candidate.data(), uLong(candidate.size()));
      if (size == candidate.size()) tie = candidate;
    }
  ASSERT_FALSE(tie.empty());
  struct Case {
    const char* what;
    Bytes raw;
    bool packed;
  } cases[] = {{"noise", noise, false}, {"zeros", zeros, true}, {"tie", tie, false}};
  for (const Case& c : cases) {
    const Bytes entry = pack_level_state(c.raw);
    PackedEntryHeader h;
    std::memcpy(&h, entry.data(), sizeof h);
    EXPECT_EQ(h.magic, 91969) << c.what;
    EXPECT_EQ(std::memcmp(h.tag, "orvq", 4), 0) << c.what;
    EXPECT_EQ(h.unpacked_size, c.raw.size()) << c.what;
    EXPECT_EQ(entry.size(), 16 + size_t(h.stored_size)) << c.what;
    EXPECT_EQ(h.stored_size < h.unpacked_size, c.packed) << c.what;
    std::vector<uint8_t> back;
    ASSERT_EQ(read_packed_entry(entry.data(), entry.size(), back), PackedRead::ok) << c.what;
    EXPECT_EQ(back, c.raw) << c.what;
  }
}

TEST(SaveNames, StateEntriesSaveNamesAndSlotNames) {
  EXPECT_EQ(level_state_entry_name("out01.odm"), "out01.ddm");
  EXPECT_EQ(level_state_entry_name("d05.blv"), "d05.dlv");
  char out[20];
  clean_save_name("[my]^ game of twenty-two", out);
  EXPECT_STREQ(out, "my game of twenty-t");
  EXPECT_EQ(std::strlen(out), 19u);
}

// ---- the indoor level state ----

TEST_F(LoadSaveTest, IndoorStateReadsBackByteIdentical) {
  load_level(false);
  ASSERT_GE(actor_count, 1);
  // Change what a visit changes.
  actors[0].hit_points = 3;
  indoor_level.doors[0].state = 2;
  map_variables[7] = 42;
  indoor_level.seen_outline[1] = 0xA5;
  indoor_level.facets[2].attributes |= FACET_OUTLINED;
  chests[0].items[0].id = 15;
  WorldObject& o = world_objects[0];
  o = WorldObject{};
  o.kind = 5;
  o.description_index = 3;  // a spell's object: no item, so its kind stays as saved
  world_object_count = 1;
  indoor_level.location.fog_flags = 0x1234;

  std::vector<uint8_t> first;
  build_indoor_level_state(first);
  const size_t expected = 40 + 875 + 4 * size_t(indoor_level.facet_count) + 2 * size_t(decoration_count) + 4 +
                          836 * size_t(actor_count) + 4 + 112 * size_t(world_object_count) + 4 +
                          5324 * size_t(chest_count) + 16000 + indoor_level.ddata_size() + 200 + 56;
  EXPECT_EQ(first.size(), expected);
  LevelStateHeader h;
  std::memcpy(&h, first.data(), sizeof h);
  EXPECT_EQ(h.facet_count, indoor_level.facet_count);
  EXPECT_EQ(h.decoration_count, decoration_count);
  EXPECT_EQ(h.model_count, 0);

  // Written as the working archive's state, then the level loaded again as a loaded game.
  const Bytes packed = pack_level_state(first);
  LODEntry e;
  std::snprintf(e.name, sizeof e.name, "d01.dlv");
  e.size = int32_t(packed.size());
  ASSERT_EQ(save_archive.write_entry(e, packed.data(), 0), 0);
  actors[0].hit_points = 99;
  map_variables[7] = 0;
  chests[0].items[0].id = 0;
  load_level(true);
  EXPECT_EQ(actors[0].hit_points, 3);
  EXPECT_EQ(map_variables[7], 42);
  EXPECT_EQ(chests[0].items[0].id, 15);
  EXPECT_EQ(world_object_count, 1);
  std::vector<uint8_t> second;
  build_indoor_level_state(second);
  ASSERT_EQ(second.size(), first.size());
  // Everything after the header comes back byte for byte; the header keeps its counts.
  EXPECT_TRUE(std::equal(first.begin() + 40, first.end(), second.begin() + 40));
  EXPECT_EQ(std::memcmp(first.data() + 16, second.data() + 16, 12), 0);
}

// ---- save_game ----

TEST_F(LoadSaveTest, SaveWritesEveryEntryWithItsSizeAndTheViewPosition) {
  load_level(false);
  party.x = 100;
  party.y = 200;
  party.z = 1;
  party.yaw = 512;
  party.game_time = 123456789;
  last_drawn_view = {111, 222, 33, 44, 5, 160};
  ASSERT_TRUE(save_game(0, 0)) << ::testing::PrintToString(box_texts());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(box_texts());
  EXPECT_EQ(entry("header.bin").size(), 100u);
  EXPECT_EQ(entry("party.bin").size(), 90680u);
  EXPECT_EQ(entry("clock.bin").size(), 40u);
  EXPECT_EQ(entry("overlay.bin").size(), 1008u);
  EXPECT_EQ(entry("npcdata.bin").size(), 38076u);
  EXPECT_EQ(entry("npcgroup.bin").size(), 102u);
  {
    const Bytes image = entry("image.pcx");
    PCXImage picture;
    ASSERT_EQ(picture.load_memory(image.data(), image.size(), PCXImage::kModeHeap), PCXImage::kDone);
    EXPECT_EQ(picture.width, 150);
    EXPECT_EQ(picture.height, 112);
  }
  // Zero padding after the clock and the overlays.
  const Bytes clock = entry("clock.bin"), overlay = entry("overlay.bin");
  EXPECT_EQ(std::memcmp(clock.data() + 36, "\0\0\0\0", 4), 0);
  EXPECT_EQ(std::memcmp(overlay.data() + 1004, "\0\0\0\0", 4), 0);
  SaveHeader header;
  std::memcpy(&header, entry("header.bin").data(), 100);
  EXPECT_STREQ(header.map_name, "d01.blv");
  EXPECT_EQ(header.name[0], 0);
  EXPECT_EQ(int64_t(header.game_time), 123456789);
  Party saved;
  std::memcpy(&saved, entry("party.bin").data(), sizeof saved);
  EXPECT_EQ(saved.x, 111);
  EXPECT_EQ(saved.z, 33);
  EXPECT_EQ(saved.fall_start_z, 33);
  EXPECT_EQ(saved.yaw, 44);
  EXPECT_EQ(party.x, 100);  // put back
  EXPECT_EQ(party.yaw, 512);
  // The map state: a packed entry of 16 + stored bytes, time-stamped.
  const Bytes state = entry("d01.dlv");
  PackedEntryHeader ph;
  std::memcpy(&ph, state.data(), 16);
  EXPECT_EQ(state.size(), 16 + size_t(ph.stored_size));
  EXPECT_EQ(int64_t(indoor_level.location.time_stamp), 123456789);
  // The autosave is not written without its flag; with it the file is the archive.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "saves" / "autosave.orv"));
  ASSERT_TRUE(save_game(1, 1));
  EXPECT_EQ(file_bytes(dir_ / "saves" / "autosave.orv"), file_bytes(dir_ / "data" / "new.lod"));
}

TEST_F(LoadSaveTest, EachFailedEntryWriteReportsItsCode) {
  load_level(false);
  // The entries in the order they are written, with their codes.
  const int codes[] = {200, 201, 202, 203, 204, 205, 206, 208};
  for (int n = 0; n < 8; ++n) {
    boxes.clear();
    status_text[0] = 0;
    fail_rewrite(n, "new.lod");
    EXPECT_FALSE(save_game(0, 0)) << n;
    ASSERT_EQ(boxes.size(), 1u) << n;
    EXPECT_EQ(boxes[0].caption, "Fatal Exception");
    EXPECT_NE(boxes[0].text.find("Code=" + std::to_string(codes[n])), std::string::npos) << boxes[0].text;
  }
  // Through a slot: no success text and no slot file.
  boxes.clear();
  status_text[0] = 0;
  fail_rewrite(2, "new.lod");
  EXPECT_FALSE(save_game_to_slot(1));
  EXPECT_STREQ(status_text, "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "saves" / "save001.orv"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Code=202"), std::string::npos);
  // A failed copy to the autosave: code 300 and the old autosave whole.
  plat::set_write_stage_hook({});
  datagen::write_file(dir_ / "saves" / "autosave.orv", Bytes{1, 2, 3});
  boxes.clear();
  fail_rewrite(0, "autosave.orv");
  EXPECT_FALSE(save_game(1, 0));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Code=300"), std::string::npos);
  EXPECT_EQ(file_bytes(dir_ / "saves" / "autosave.orv"), (Bytes{1, 2, 3}));
}

TEST_F(LoadSaveTest, BeaconPicturesMoveIntoTheArchiveOnlyWhenWritten) {
  load_level(false);
  datagen::write_file(dir_ / "data" / "pelgo23.pcx", Bytes{9, 8, 7});
  ASSERT_TRUE(save_game(0, 1));
  EXPECT_EQ(entry("pelgo23.pcx"), (Bytes{9, 8, 7}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "pelgo23.pcx"));
  EXPECT_FALSE(save_archive.exists("d01.dlv"));  // the map state skipped
  // The beacon entry's write fails (the 8th rewrite): the loose file stays, code 207.
  datagen::write_file(dir_ / "data" / "pelgo11.pcx", Bytes{5});
  fail_rewrite(7, "new.lod");
  EXPECT_FALSE(save_game(0, 1));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Code=207"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "data" / "pelgo11.pcx"));
}

TEST_F(LoadSaveTest, NothingIsSavedOnTheArena) {
  std::snprintf(current_map_name, kMapNameSize, "D05.BLV");
  EXPECT_FALSE(save_game(1, 0));
  EXPECT_FALSE(save_archive.exists("header.bin"));
  EXPECT_FALSE(save_game_to_slot(0));
  EXPECT_STREQ(status_text, "No saving in the arena");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "saves" / "save000.orv"));
  EXPECT_STREQ(last_saved_map_name, "D05.BLV");
}

// The save screen shows its notice between the two halves of a save: by then the preview is made
// and the party stands at the view, but nothing is written yet.
TEST_F(LoadSaveTest, BetweenTheTwoHalvesOfASaveNothingIsWrittenYet) {
  load_level(false);
  party.x = 100;
  party.yaw = 512;
  last_drawn_view = {111, 222, 33, 44, 5, 160};
  SaveInProgress save;
  ASSERT_TRUE(begin_save_game_to_slot(3, save));
  EXPECT_FALSE(save.preview.empty());
  EXPECT_EQ(party.x, 111);
  EXPECT_EQ(party.yaw, 44);
  EXPECT_FALSE(save_archive.exists("header.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "saves" / "save003.orv"));
  ASSERT_TRUE(finish_save_game_to_slot(3, save)) << ::testing::PrintToString(box_texts());
  EXPECT_TRUE(save_archive.exists("header.bin"));
  EXPECT_TRUE(save_archive.exists("image.pcx"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "saves" / "save003.orv"));
  EXPECT_EQ(party.x, 100);  // put back
  EXPECT_EQ(party.yaw, 512);
  // On the arena the first half refuses and leaves the party where it is.
  std::snprintf(current_map_name, kMapNameSize, "d05.blv");
  SaveInProgress refused;
  EXPECT_FALSE(begin_save_game_to_slot(4, refused));
  EXPECT_EQ(party.x, 100);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "saves" / "save004.orv"));
}

// ---- slots ----

TEST_F(LoadSaveTest, SlotCopyIsTheArchiveAndAFailedCopyKeepsTheOldSlot) {
  load_level(false);
  std::snprintf(save_slots.slots[3].header.name, 20, "before the door");
  ASSERT_TRUE(save_game_to_slot(3));
  EXPECT_STREQ(status_text, "Game saved!");
  const Bytes slot = file_bytes(dir_ / "saves" / "save003.orv");
  EXPECT_EQ(slot, file_bytes(dir_ / "data" / "new.lod"));
  SaveHeader header;
  ASSERT_TRUE(check_saved_game("saves\\save003.orv", &header));
  EXPECT_STREQ(header.name, "before the door");
  EXPECT_STREQ(header.map_name, "d01.blv");
  EXPECT_TRUE(save_archive.is_open());

  status_text[0] = 0;
  boxes.clear();
  party.gold = 777;
  fail_rewrite(0, "save003.orv");
  EXPECT_FALSE(save_game_to_slot(3));
  EXPECT_EQ(file_bytes(dir_ / "saves" / "save003.orv"), slot);
  EXPECT_STREQ(status_text, "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Code=301"), std::string::npos);
  EXPECT_TRUE(save_archive.is_open());
}

TEST_F(LoadSaveTest, SlotFilesAreCheckedAsOutsideInput) {
  load_level(false);
  ASSERT_TRUE(save_game_to_slot(0));
  const Bytes good = file_bytes(dir_ / "saves" / "save000.orv");
  // A slot archive built with one entry changed.
  auto slot_with = [&](const char* name, const Bytes& data) {
    LODFile copy;
    copy.allocate_buffers(300, 100000);
    datagen::write_file(dir_ / "saves" / "save001.orv", good);
    EXPECT_TRUE(copy.open("saves\\save001.orv", false));
    LODEntry e;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.size = int32_t(data.size());
    EXPECT_EQ(copy.write_entry(e, data.data(), 0), 0);
    copy.close_and_free();
  };
  auto header_with = [](const char* map, bool terminated_name) {
    SaveHeader h = {};
    std::snprintf(h.map_name, sizeof h.map_name, "%s", map);
    if (terminated_name)
      std::snprintf(h.name, sizeof h.name, "ok");
    else
      std::memset(h.name, 'x', sizeof h.name);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&h);
    return Bytes(p, p + sizeof h);
  };
  std::filesystem::create_directories(dir_ / "levels");
  datagen::write_file(dir_ / "levels" / "loose1.blv", Bytes{1});
  struct Case {
    const char* what;
    const char* entry;
    Bytes data;
    bool valid;
  } cases[] = {
      {"as saved", "header.bin", header_with("d01.blv", true), true},
      {"a loose level", "header.bin", header_with("loose1.blv", true), true},
      {"unterminated name", "header.bin", header_with("d01.blv", false), false},
      {"map not shipped", "header.bin", header_with("d02.blv", true), false},
      {"path in the map", "header.bin", header_with("..\\d01.blv", true), false},
      {"other extension", "header.bin", header_with("d01.dlv", true), false},
      {"short header", "header.bin", Bytes(99, 0), false},
      {"party one short", "party.bin", Bytes(90679, 0), false},
      {"party one long", "party.bin", Bytes(90681, 0), false},
  };
  for (const Case& c : cases) {
    slot_with(c.entry, c.data);
    EXPECT_EQ(check_saved_game("saves\\save001.orv", nullptr), c.valid) << c.what;
  }
  EXPECT_FALSE(check_saved_game("saves\\missing.orv", nullptr));
}

// ---- load_game ----

TEST_F(LoadSaveTest, AGeneratedSavedGameLoadsWithItsLevelState) {
  datagen::SavedGame save;
  save.name = "generated";
  save.game_time = 368640;
  save.state_name = "d01.dlv";
  Bytes body = datagen::make_dlv_body(level_);
  const uint32_t visited = 5;  // a visit on the load's day: the state is kept
  std::memcpy(body.data() + 4, &visited, 4);
  save.state = datagen::make_packed_entry(body);
  datagen::write_file(dir_ / "saves" / "save005.orv", datagen::make_saved_game(save));
  SaveHeader header;
  ASSERT_TRUE(check_saved_game("saves\\save005.orv", &header));
  EXPECT_STREQ(header.name, "generated");
  std::snprintf(save_slots.slots[0].file_name, 280, "save005.orv");
  save_slots.slots[0].valid = 1;
  save_slots.count = 1;
  ASSERT_TRUE(load_game(0)) << ::testing::PrintToString(box_texts());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(box_texts());
  EXPECT_STREQ(current_map_name, "d01.blv");
  load_level(true);
  EXPECT_GE(actor_count, 1);
}

TEST_F(LoadSaveTest, LoadGivesTheSavedGameBackAndARefusedLoadKeepsTheRunningOne) {
  load_level(false);
  party.gold = 1234;
  party.game_time = 999;
  active_overlays.overlays[3].remaining = 77;
  game_npcs[10].flags = 0x55;
  npc_group_news[50] = 9;
  game_timer.total = 4444;
  actors[0].hit_points = 7;
  ASSERT_TRUE(save_game_to_slot(2));
  std::snprintf(save_slots.slots[0].file_name, 280, "save002.orv");
  save_slots.slots[0].valid = 1;
  save_slots.count = 1;

  party.gold = 1;
  party.game_time = 5;
  active_overlays.overlays[3].remaining = 0;
  game_npcs[10].flags = 0;
  npc_group_news[50] = 0;
  game_timer.total = 0;
  std::snprintf(current_map_name, kMapNameSize, "out01.odm");
  app_flags = 0;
  ASSERT_TRUE(load_game(0)) << ::testing::PrintToString(box_texts());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(box_texts());
  EXPECT_EQ(party.gold, 1234);
  EXPECT_EQ(int64_t(party.game_time), 999);
  EXPECT_EQ(active_overlays.overlays[3].remaining, 77);
  EXPECT_EQ(game_npcs[10].flags, 0x55);
  EXPECT_EQ(npc_group_news[50], 9);
  EXPECT_EQ(game_timer.total, 4444);
  EXPECT_STREQ(current_map_name, "d01.blv");
  EXPECT_TRUE(app_flags & APP_LOADING_SAVED_LEVEL);
  EXPECT_TRUE(app_flags & APP_SKIP_WORLD_STEP);
  EXPECT_EQ(file_bytes(dir_ / "data" / "new.lod"), file_bytes(dir_ / "saves" / "save002.orv"));
  // The level comes back as saved.
  load_level(true);
  EXPECT_EQ(actors[0].hit_points, 7);

  // Refused: an invalid entry, a slot whose file went bad since the listing, a failed copy.
  const Bytes archive_before = file_bytes(dir_ / "data" / "new.lod");
  party.gold = 55;
  save_slots.slots[0].valid = 0;
  EXPECT_FALSE(load_game(0));
  EXPECT_FALSE(load_game(7));
  save_slots.slots[0].valid = 1;
  datagen::write_file(dir_ / "saves" / "save002.orv", Bytes(300, 0));
  EXPECT_FALSE(load_game(0));
  EXPECT_EQ(party.gold, 55);
  EXPECT_EQ(file_bytes(dir_ / "data" / "new.lod"), archive_before);
  ASSERT_TRUE(save_game_to_slot(2));
  party.gold = 56;
  boxes.clear();
  const Bytes archive_now = file_bytes(dir_ / "data" / "new.lod");
  fail_rewrite(0, "new.lod");
  EXPECT_FALSE(load_game(0));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Code=106"), std::string::npos);
  EXPECT_EQ(party.gold, 56);
  EXPECT_EQ(file_bytes(dir_ / "data" / "new.lod"), archive_now);
  EXPECT_TRUE(save_archive.is_open());
}

TEST_F(LoadSaveTest, ANewGameSavedToASlotPassesTheChecksAndLoads) {
  // A new game appends the shipped states and then "header.bin": with states sorting on both sides
  // of it the working archive's index is not in name order, and every later entry is inserted
  // into that order. The slot copied from it must still read as a saved game.
  std::vector<datagen::LodItem> items = {
      {"d01.blv", datagen::make_packed_entry(datagen::make_blv_body(level_)), 0, 0},
      {"d01.dlv", datagen::make_packed_entry(datagen::make_dlv_body(level_)), 0, 0},
      {"out01.ddm", Bytes(64, 3), 0, 0}};
  games_archive.close();
  datagen::write_file(dir_ / "data" / "games.lod", datagen::make_working_archive(items, "chapter", true));
  ASSERT_TRUE(games_archive.open("data\\games.lod", true));
  party.gold = 321;
  ASSERT_TRUE(start_new_game()) << ::testing::PrintToString(box_texts());
  EXPECT_EQ(last_drawn_view.x, 12552);  // the party saved at the new game's start
  // The level from the new archive's state, so that the slot carries a map state too.
  indoor_level.release();
  char name[CIndoorLevel::kFileNameSize] = "d01.blv";
  int32_t fresh = -1;
  ASSERT_EQ(indoor_level.load(name, 1, 30, &fresh), CIndoorLevel::kLoaded);
  std::snprintf(save_slots.slots[0].header.name, 20, "Hall");
  ASSERT_TRUE(save_game_to_slot(0)) << ::testing::PrintToString(box_texts());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(box_texts());
  SaveHeader header;
  EXPECT_TRUE(check_saved_game("saves\\autosave.orv", &header));
  ASSERT_TRUE(check_saved_game("saves\\save000.orv", &header));
  EXPECT_STREQ(header.name, "Hall");
  EXPECT_STREQ(header.map_name, "d01.blv");
  std::vector<uint8_t> picture;
  LODFile slot;
  slot.allocate_buffers(LODFile::kMaxChapterEntries, 0);
  ASSERT_TRUE(slot.open("saves\\save000.orv", true));
  EXPECT_TRUE(read_saved_entry(slot, "image.pcx", picture));
  EXPECT_FALSE(picture.empty());
  slot.close_and_free();

  std::snprintf(save_slots.slots[0].file_name, 280, "save000.orv");
  save_slots.slots[0].valid = 1;
  save_slots.count = 1;
  party.gold = 1;
  ASSERT_TRUE(load_game(0)) << ::testing::PrintToString(box_texts());
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(box_texts());
  EXPECT_EQ(party.gold, 321);
  EXPECT_STREQ(current_map_name, "d01.blv");
}

TEST_F(LoadSaveTest, FromTheTitleTheLoadOpensTheWorkingArchive) {
  party.gold = 42;
  ASSERT_TRUE(save_game_to_slot(1));
  std::snprintf(save_slots.slots[0].file_name, 280, "save001.orv");
  save_slots.slots[0].valid = 1;
  save_slots.count = 1;
  // The title: no game runs, the working archive is closed (and a failed copy keeps it so).
  save_archive.close();
  party.gold = 0;
  fail_rewrite(0, "new.lod");
  EXPECT_FALSE(load_game(0));
  EXPECT_FALSE(save_archive.is_open());
  EXPECT_EQ(party.gold, 0);
  plat::set_write_stage_hook({});
  ASSERT_TRUE(load_game(0)) << ::testing::PrintToString(box_texts());
  EXPECT_TRUE(save_archive.is_open());
  EXPECT_EQ(party.gold, 42);
}

TEST_F(LoadSaveTest, LoadKeepsTheActivePlayerWhenNobodyCanAct) {
  load_level(false);
  for (int p = 1; p <= 4; ++p) player_slots[p]->conditions[CONDITION_DEAD] = 1;
  ASSERT_TRUE(save_game_to_slot(0));
  std::snprintf(save_slots.slots[0].file_name, 280, "save000.orv");
  save_slots.slots[0].valid = 1;
  save_slots.count = 1;
  active_player = 3;
  ASSERT_TRUE(load_game(0));
  EXPECT_EQ(active_player, 3);
  player_slots[2]->conditions[CONDITION_DEAD] = 0;
  ASSERT_TRUE(save_game_to_slot(0));
  ASSERT_TRUE(load_game(0));
  EXPECT_EQ(active_player, 2);
}

}  // namespace

// A loaded game brings its per-game NPC records and group news back, and their names are linked
// again by record number (the records carry none), as are the names of the hired slots.
TEST_F(LoadSaveTest, LoadRelinksTheNamesOfThePerGameNpcsAndTheHiredSlots) {
  const std::string names = "h\r\nh\r\n1\tAnna\r\n2\tBoris\r\n3\tVera\r\n";
  npc_table.load_npc_data(table_text_copy(names.data(), names.size()), {}, {}, {});
  npc_table.reset_game_records();
  load_level(false);
  game_npcs[2].flags = NPC_IN_PARTY | 2;
  game_npcs[2].profession = 45;
  npc_group_news[7] = 3;
  NPCRecord hired;
  hired.profession = 8;
  party.set_hired_npc(1, hired, "Sailor Sam");
  ASSERT_TRUE(save_game_to_slot(3));
  std::snprintf(save_slots.slots[0].file_name, 280, "save003.orv");
  save_slots.slots[0].valid = 1;
  save_slots.count = 1;

  npc_table.reset_game_records();
  npc_table.game_names[2] = nullptr;
  party.clear_hired_npc(1);
  ASSERT_TRUE(load_game(0)) << ::testing::PrintToString(box_texts());
  EXPECT_EQ(game_npcs[2].flags, NPC_IN_PARTY | 2);
  EXPECT_EQ(game_npcs[2].name_slot, 0u);
  EXPECT_EQ(npc_group_news[7], 3);
  EXPECT_STREQ(npc_name(2), "Boris");
  EXPECT_STREQ(npc_name(3), "Vera");
  EXPECT_EQ(hired_npc_names[1], party.hired_npc_name_buffers[1]);
  EXPECT_STREQ(hired_npc_names[1], "Sailor Sam");
  EXPECT_EQ(party.hired_npcs[1].profession, 8);
  // The strip: the hired slot first, then Boris.
  EXPECT_STREQ(npc_name(-1), "Sailor Sam");
  EXPECT_STREQ(npc_name(-2), "Boris");
  EXPECT_TRUE(party_has_npc_profession(45));
  npc_table.free();
  for (NPCRecord& r : game_npcs) r = NPCRecord();
  npc_group_news[7] = 0;
  party.clear_hired_npc(1);
}

// The level's set-up gives townsfolk of variants B and C without an NPC of the table a street
// person of this level (5000 + n, numbered afresh at every load); other actors of those variants
// lose their NPC, variant A keeps its own.
TEST_F(LoadSaveTest, TownsfolkWithoutATableNpcBecomeStreetPeople) {
  load_level(false);
  ASSERT_GE(actor_count, 3);
  struct Case {
    int monster;
    int16_t npc, expected;
  } cases[] = {
      {116, 0, kStreetNpcBase},          // townsperson B without an NPC
      {117, 12, 12},                     // townsperson C with a table NPC
      {116, -5, kStreetNpcBase + 1},     // B: a negative NPC is none
      {117, -5, -5},                     // C: only 0 is none
      {3, static_cast<int16_t>(kStreetNpcBase), 0},  // not townsfolk
      {115, 7, 7},                       // variant A keeps its own
  };
  for (int round = 0; round < 2; ++round) {
    actor_count = static_cast<int>(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      actors[i].monster.id = static_cast<uint16_t>(cases[i].monster);
      actors[i].npc_id = cases[i].npc;
    }
    prepare_level_actors();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(actors[i].npc_id, cases[i].expected) << i;
    EXPECT_EQ(npc_table.street_npc_count, 2);
    EXPECT_EQ(npc_table.street_npcs[0].spare, 1);
    EXPECT_EQ(npc_table.street_npcs[0].sex, 1);  // the demo townsfolk's kind is female
  }
  npc_table.clear_street_npcs();
}
