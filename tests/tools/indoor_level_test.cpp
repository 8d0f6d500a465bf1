// The generated indoor level read back by the engine: both file forms to the same records, the
// geometry convention, sector lookup, the saved-state and restock rules, and refusal of damaged
// level files and states.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "creatures/Actor.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/events.h"
#include "datagen/files.h"
#include "datagen/game_folder.h"
#include "datagen/lod.h"
#include "engine/data/LODFile.h"
#include "engine/engine_fixture.h"
#include "engine/sound/sound_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/LevelLoad.h"
#include "world/IndoorLevel.h"
#include "world/LoadingScreen.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "datagen/frame_tables.h"
#include "indoor_scene_fixture.h"

namespace {

using datagen::Bytes;

// Copies the raw memory of count records, padding included, so two results compare equal only when
// they agree byte for byte. A count of 0 gives an empty Bytes.
template <class T>
Bytes bytes_of(const T* p, size_t count) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
  return Bytes(b, b + count * sizeof(T));
}

// Everything a load leaves in the level, as bytes.
std::map<std::string, Bytes> snapshot(const CIndoorLevel& l) {
  std::map<std::string, Bytes> s;
  s["vertices"] = bytes_of(l.vertices, size_t(l.vertex_count));
  s["facets"] = bytes_of(l.facets, size_t(l.facet_count));
  s["extras"] = bytes_of(l.facet_extras, size_t(l.facet_extra_count));
  s["sectors"] = bytes_of(l.sectors, size_t(l.sector_count));
  s["lights"] = bytes_of(l.lights, size_t(l.light_count));
  // The whole door array is taken, not just the first door_count, so the unused slots are compared
  // too.
  s["doors"] = bytes_of(l.doors, CIndoorLevel::kMaxDoors);
  s["bsp"] = bytes_of(l.bsp_nodes, size_t(l.bsp_node_count));
  s["spawns"] = bytes_of(l.spawn_points, size_t(l.spawn_count));
  s["outline"] = bytes_of(l.map_outline->records, size_t(l.map_outline->count));
  s["fdata"] = bytes_of(l.fdata, l.fdata_size());
  s["rdata"] = bytes_of(l.rdata, l.rdata_size());
  s["rldata"] = bytes_of(l.rldata, l.rldata_size());
  s["ddata"] = bytes_of(l.ddata, l.ddata_size());
  // Record 0 is asked for only when there is a decoration. The records are 32 bytes apart.
  s["decorations"] = l.decoration_count() ? bytes_of(l.decoration_record(0), size_t(l.decoration_count()) * 32) : Bytes{};
  s["location"] = bytes_of(&l.location, 1);
  s["seen"] = bytes_of(l.seen_outline, sizeof l.seen_outline);
  s["header"] = bytes_of(l.header, sizeof l.header);
  for (int i = 0; i < l.facet_count; ++i) {
    const BLVFacetLists& f = l.facet_lists(i);
    // One entry more than the vertex count, because the lists carry a closing entry; in vertex_ids
    // it repeats the first vertex.
    const size_t n = l.facets[i].vertex_count + 1u;
    for (const int16_t* list : {f.vertex_ids, f.x_displacements, f.texture_u, f.texture_v}) {
      Bytes b = bytes_of(list, n);
      // The four lists of all facets run on under one key, in facet order. Their contents are
      // compared here, wherever the lists lie in memory.
      s["facet lists"].insert(s["facet lists"].end(), b.begin(), b.end());
    }
  }
  return s;
}

// Offsets in the pristine state body of the generated level.
struct StateLayout {
  size_t attributes, decoration_flags, actors, chests, doors, ddata;
  explicit StateLayout(const datagen::BlvLevel& level) {
    // The 40-byte header is followed by 875 bytes of seen bits, one bit per outline: 875 x 8 =
    // 7000, the outline capacity. The mark at byte 40 is thus outline 0.
    attributes = 40 + 875;
    // Each facet saves its 32-bit attributes, and each decoration a 16-bit flag word after them.
    decoration_flags = attributes + 4 * level.facets.size();
    actors = decoration_flags + 2 * level.decorations.size();
    chests = actors + 4 + 836 * level.actors.size() + 4 + 112 * level.items.size();  // actors, world objects
    doors = chests + 4 + 5324 * size_t(level.chests);
    ddata = doors + 16000;
  }
};

// memcpy, because the offsets need not be aligned. The caller keeps at + 4 within the body;
// nothing is checked here.
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// Fixture that builds one generated level, packs it into a games archive under two names and loads
// it through the global indoor_level. The reader works on process-wide objects (archives,
// textures, scripts, descriptions), so SetUp fills them and TearDown empties them, and no test
// sees what an earlier one left. Tests choose the saved state with write_save and then call load.
class IndoorLevelTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The memory manager outlives a single test, so it is reserved only when no earlier test has
    // done so.
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    indoor_level.release();
    indoor_level.state_header = {};
    decoration_count = 0;
    // The body and the state come from the same description, so their counts agree and the layout
    // structs can be computed from level_. write_games packs both, so it has to follow.
    level_ = datagen::make_demo_level();
    body_ = datagen::make_blv_body(level_);
    state_ = datagen::make_dlv_body(level_);
    install_level_data();
    write_games();
    // The demo decoration kinds name the level's decorations.
    const Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    ASSERT_TRUE(decoration_descriptions.load_bin(kinds.data(), kinds.size()));
  }

  // Undoes SetUp and whatever the sound test switched on. The reset is harmless for tests that
  // never touched the sound, and the base class goes last because it was set up first.
  void TearDown() override {
    sound_test::reset_sound_system();
    plat::sound_use_backend(plat::SoundBackend::automatic);
    indoor_level.release();
    // The script is emptied before indexing, so the index is rebuilt from nothing and keeps no
    // entry of the dropped script.
    set_map_event_bytes(nullptr, 0, nullptr, 0, "");
    index_map_events();
    decoration_descriptions.release();
    texture_frame_table.release();
    bitmaps_archive.release_all();
    bitmaps_archive.file().close_and_free();
    palette_manager.reset();
    games_.close_and_free();
    save_.close_and_free();
    ShellTest::TearDown();
  }

  // Puts in place what a load looks names up in. It has to run before any level is parsed, since
  // facets get their texture slots or animation frames during the read.
  void install_level_data() {
    // The level's textures by name, and the demo texture animations.
    indoor_test::write_demo_bitmaps(dir_);
    ASSERT_TRUE(bitmaps_archive.open_bitmaps("bitmaps.lod"));
    palette_manager.reset();
    const Bytes frames = datagen::texture_frame_image(datagen::demo_texture_frames());
    ASSERT_TRUE(texture_frame_table.load_binary(frames.data(), frames.size()));
    // The map's script: event 1 only shows a hint.
    const datagen::EventScript script = datagen::assemble_events("event 1\n0 hint 0\n1 stop\n", datagen::EventFileKind::map);
    // Event 1 is the door's event. As it does nothing but show a hint, the load is expected to
    // mark the door's facets FACET_HINT_ONLY.
    set_map_event_bytes(script.evt.data(), script.evt.size(), script.str.data(), script.str.size(), "t01");
    index_map_events();
    loading_screen.set_steps(255);  // the reads' steps counted by the bar's position
  }

  // Stores the same level and pristine state as d01 and d29. The two differ in name alone, so a
  // different result for d29 comes from a rule about the name.
  void write_games() {
    std::vector<datagen::LodItem> items;
    for (const char* stem : {"d01", "d29"}) {
      items.push_back({std::string(stem) + ".blv", datagen::make_packed_entry(body_), 0, 0});
      items.push_back({std::string(stem) + ".dlv", datagen::make_packed_entry(state_), 0, 0});
    }
    datagen::write_file(dir_ / "games.lod", datagen::make_working_archive(items, "chapter", true));
    games_.close_and_free();
    games_.allocate_buffers(300, 0);
    ASSERT_TRUE(games_.open("games.lod", true));
  }

  // The working archive, holding `entry` under `name` (or nothing).
  void write_save(const std::string& name, const Bytes& entry) {
    std::vector<datagen::LodItem> items;
    // With an empty entry the archive is still written and opened, but holds nothing, which is how
    // a level that was never saved looks to the loader.
    if (!entry.empty()) items.push_back({name, entry, 0, 0});
    datagen::write_file(dir_ / "new.lod", datagen::make_working_archive(items, "chapter", false));
    save_.close_and_free();
    save_.allocate_buffers(300, 0);
    ASSERT_TRUE(save_.open("new.lod", true));
  }

  // Loads by the way the game does and returns the result code. The old level is released first,
  // since a loaded one is refused with kAlreadyLoaded. fresh starts at -1, so a load that leaves
  // it unset is told apart from 0 (saved state kept) and 1 (fresh).
  int load(const char* level_name, uint32_t today, uint32_t interval, int32_t& fresh) {
    indoor_level.release();
    // The loader works on the name in place, so it gets a writable buffer. With 16 bytes a level
    // name may have at most 15 characters.
    std::strcpy(name_, level_name);
    fresh = -1;
    return indoor_level.load(name_, today, interval, &fresh);
  }

  // The description the archives were made from. A test that edits it must build a new body,
  // because body_ and state_ are not updated.
  datagen::BlvLevel level_;
  Bytes body_, state_;
  // The level readers read the two archives of the game.
  LODFile& games_ = games_archive;
  LODFile& save_ = save_archive;
  char name_[16] = {};
};

// Loads the level from the archive, checks the records against what the generator put in, then
// loads the loose file of the same level and compares the two snapshots part by part.
TEST_F(IndoorLevelTest, GeneratedLevelLoadsInBothFormsToTheSameRecords) {
  // The level's footstep sounds are made resident (the recording sound backend plays them).
  plat::registry_use_memory();
  plat::sound_use_backend(plat::SoundBackend::record);
  sound_test::write_demo_sounds();
  sound_system.startup(nullptr);
  // A leftover entry planted before the load; the count of 0 checked below shows that loading
  // clears the list.
  sound_decorations.add(5);
  write_save("", {});
  int32_t fresh = 0;
  ASSERT_EQ(load("d01.blv", 3, 30, fresh), CIndoorLevel::kLoaded);
  EXPECT_EQ(fresh, 1);
  EXPECT_STREQ(name_, "d01.blv");
  EXPECT_STREQ(indoor_level.file_name, "d01.blv");
  EXPECT_EQ(indoor_level.state_header.last_visit_day, 3u);
  EXPECT_EQ(loading_screen.position, 19 + 10);
  EXPECT_EQ(sound_decorations.count, 0);
  for (int id : {64, 103, 63, 102, 50, 89}) EXPECT_NE(sound_list.live[size_t(sound_list.find(id))].data[0], nullptr) << id;
  // The counter-check: a sound the level does not need stays unloaded, so the load picks sounds
  // instead of taking the whole list.
  EXPECT_EQ(sound_list.live[size_t(sound_list.find(300))].data[0], nullptr);
  EXPECT_EQ(chest_count, 2);
  EXPECT_EQ(indoor_level.sector_count, 6);
  EXPECT_EQ(indoor_level.door_count, 1);
  EXPECT_EQ(indoor_level.light_count, 2);
  EXPECT_EQ(indoor_level.bsp_node_count, 2);
  EXPECT_GT(indoor_level.map_outline->count, 20);
  // The door's lists: its two facets, their texture offsets from the facet extras, its vertices.
  const BLVDoorLists& door = indoor_level.door_lists(0);
  EXPECT_EQ(indoor_level.doors[0].facet_count, 2);
  // Sector 2 is the corridor, where the door stands. Vertex 2 of the door's list lies at height
  // 256, and the door's own z list must hold that same height.
  EXPECT_EQ(door.sector_ids[0], 2);
  EXPECT_EQ(indoor_level.vertices[door.vertex_ids[2]].z, 256);
  EXPECT_EQ(door.z[2], 256);
  // Event 1 (the door) only shows a hint; the names became texture slots and decoration kinds.
  EXPECT_NE(indoor_level.facets[door.facet_ids[0]].attributes & FACET_HINT_ONLY, 0u);
  EXPECT_EQ(indoor_level.facets[0].bitmap, bitmaps_archive.find("wood01"));
  int16_t kind;
  // The kind is the first 16-bit value of the raw record, read by memcpy because the record is
  // plain bytes.
  std::memcpy(&kind, indoor_level.decoration_record(0), 2);
  EXPECT_EQ(kind, 10);  // "torch"
  // Must be taken before the release below, which frees the arrays it copies.
  const auto archive = snapshot(indoor_level);

  indoor_level.release();
  // A file of this name in the levels folder is read in place of the archive entry, so the same
  // load call now goes through the loose form.
  datagen::write_file(dir_ / "levels" / "d01.blv", datagen::make_blv_loose(level_));
  loading_screen.set_steps(255);
  ASSERT_EQ(load("d01.blv", 3, 30, fresh), CIndoorLevel::kLoaded);
  EXPECT_EQ(fresh, 1);
  const auto loose = snapshot(indoor_level);
  // The day and interval were the same in both loads, so any difference comes from the file form.
  for (const auto& [what, bytes] : archive) EXPECT_EQ(loose.at(what), bytes) << what;
}

TEST_F(IndoorLevelTest, AnimatedTextureNames) {
  // "lava01" starts the demo's second animation (frame 4, three frames); "wood01" is none.
  level_.facets[0].attributes |= FACET_ANIMATED;
  level_.facets[0].texture = "lava01";
  // This facet keeps a name that starts no animation, so the loader is expected to drop the flag
  // and give it a plain texture slot.
  level_.facets[1].attributes |= FACET_ANIMATED;
  const int lava = texture_frame_table.find("lava01");
  ASSERT_EQ(lava, 4);
  // body_ was made before these edits, so a new body is built and parsed directly, without the
  // archives.
  const Bytes body = datagen::make_blv_body(level_);
  ASSERT_TRUE(indoor_level.parse_body(body.data(), body.size()));
  // The animated facet keeps the animation's frame, not a texture slot; the animation's frames
  // got their textures.
  EXPECT_EQ(indoor_level.facets[0].bitmap, lava);
  EXPECT_NE(indoor_level.facets[0].attributes & FACET_ANIMATED, 0u);
  const int lava_slot = bitmaps_archive.find("lava01");
  ASSERT_GE(lava_slot, 0);
  // If the slot and the frame happened to be the same number, the check on facet 0 could not tell
  // which one was stored.
  ASSERT_NE(lava_slot, lava);
  EXPECT_EQ(texture_frame_table.frames[lava].texture_slot, lava_slot);
  // Frames 5 and 6, the rest of the three-frame animation that starts at 4.
  for (int f = lava + 1; f < lava + 3; ++f) EXPECT_GE(texture_frame_table.frames[f].texture_slot, 0) << f;
  EXPECT_EQ(indoor_level.facets[1].bitmap, bitmaps_archive.find("wood01"));
  EXPECT_EQ(indoor_level.facets[1].attributes & FACET_ANIMATED, 0u);
}

// Checks the conventions other code relies on: outline winding, closed vertex lists, vertices on
// their plane, and normals that point into the front sector and away from the back one.
TEST_F(IndoorLevelTest, GeometryFollowsTheConvention) {
  write_save("", {});
  int32_t fresh;
  ASSERT_EQ(load("d01.blv", 1, 30, fresh), 0);
  const CIndoorLevel& l = indoor_level;
  // The middle of the sector's bounding box stands for a point inside the sector.
  auto centre = [&](int s) {
    const BLVSector& sec = l.sectors[s];
    return std::array<double, 3>{(sec.min_x + sec.max_x) / 2.0, (sec.min_y + sec.max_y) / 2.0,
                                 (sec.min_z + sec.max_z) / 2.0};
  };
  for (int i = 0; i < l.facet_count; ++i) {
    const BLVFacet& f = l.facets[i];
    const int16_t* ids = l.facet_lists(i).vertex_ids;
    // The right-hand normal of the outline is the plane normal.
    double n[3] = {0, 0, 0};
    // Sums over the edges give a normal twice as long as the area. For the unit square (0,0),
    // (1,0), (1,1), (0,1) at z 0, just the third edge adds to n[2]: (1 - 0) x (1 + 1) = 2, so the
    // normal points up. The last step reads ids[vertex_count], the closing entry.
    for (int k = 0; k < f.vertex_count; ++k) {
      const BLVVertex& a = l.vertices[ids[k]];
      const BLVVertex& b = l.vertices[ids[k + 1]];
      n[0] += double(a.y - b.y) * (a.z + b.z);
      n[1] += double(a.z - b.z) * (a.x + b.x);
      n[2] += double(a.x - b.x) * (a.y + b.y);
    }
    // The sum is not of unit length, so only the sign of the dot product is tested: positive means
    // both normals point to the same side.
    EXPECT_GT(n[0] * f.normal_x + n[1] * f.normal_y + n[2] * f.normal_z, 0) << "facet " << i;
    EXPECT_EQ(ids[f.vertex_count], ids[0]);
    for (int k = 0; k < f.vertex_count; ++k) {
      const BLVVertex& v = l.vertices[ids[k]];
      // The plane equation must give about 0 at each corner; the tolerance covers the rounding of
      // the stored normal and distance.
      EXPECT_NEAR(f.normal_x * v.x + f.normal_y * v.y + f.normal_z * v.z + f.distance, 0, 0.01) << "facet " << i;
    }
    // Skips the last two facets: with N facets, i = N - 2 and N - 1 satisfy i + 2 >= N. Adding to
    // i avoids an unsigned subtraction that would wrap for small N.
    if (size_t(i) + 2 >= level_.facets.size()) continue;  // the door's faces stand in the middle of the corridor
    const auto c = centre(f.front_sector);
    EXPECT_GT(f.normal_x * c[0] + f.normal_y * c[1] + f.normal_z * c[2] + f.distance, 0) << "facet " << i;
    if (f.is_portal()) {
      const auto back = centre(f.back_sector);
      EXPECT_LT(f.normal_x * back[0] + f.normal_y * back[1] + f.normal_z * back[2] + f.distance, 0) << i;
    }
  }
}

// Looks points up in one loaded level; sector 0 means that no sector was found.
TEST_F(IndoorLevelTest, FindSectorTable) {
  write_save("", {});
  int32_t fresh;
  ASSERT_EQ(load("d01.blv", 1, 30, fresh), 0);
  struct Case {
    const char* what;
    int32_t x, y, z;
    int sector;
  };
  // Height decides where sectors lie over one another: at (2300, 200) z 100 gives 3 and z 300
  // gives 4, and at (500, 500) z 10 gives 1, -10 gives 5 and -40 gives 0. On the two shared edges
  // the lower sector number wins. The hall takes its edge at y 1024 but not the one at y 0. Its
  // top is at 512, so 576 (512 + 64) is still inside and 577 is not.
  const Case cases[] = {
      {"hall", 200, 800, 100, 1},
      {"corridor", 1500, 500, 50, 2},
      {"lower room", 2300, 200, 100, 3},
      {"upper room", 2300, 200, 400, 4},
      {"pit", 500, 500, -20, 5},
      {"upper room just above its floor, over the lower room", 2300, 200, 300, 4},
      {"above the shaft: the opening's front sector", 2560, 512, 300, 4},
      {"below the shaft", 2560, 512, 100, 3},
      {"over the pit, above the hall's floor", 500, 500, 10, 1},
      {"in the pit, below the hall's floor", 500, 500, -10, 5},
      {"below every floor of the pit and hall", 500, 500, -40, 0},
      {"edge shared by hall and corridor", 1024, 512, 50, 1},
      {"edge shared by corridor and lower room", 2048, 512, 50, 2},
      {"north edge of the hall", 300, 1024, 50, 1},
      {"south edge of the hall", 300, 0, 50, 0},
      {"up to 64 above the hall's box", 200, 800, 576, 1},
      {"beyond that", 200, 800, 577, 0},
      {"outside every box", -5, 500, 50, 0},
      {"far away", 100000, -100000, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(indoor_level.find_sector(c.x, c.y, c.z), c.sector) << c.what;
}

// Each case saves a state, edited or damaged, loads the level on a given day and checks whether
// the saved marks, the seen map and the restock counter came through. The seen map can survive a
// restock, so it is checked apart from the facet marks.
TEST_F(IndoorLevelTest, SavedStateAndRestockRules) {
  const StateLayout at(level_);
  const uint32_t facets = uint32_t(level_.facets.size());
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;  // the saved state body; null: no saved state
    std::string level = "d01.blv";
    uint32_t today = 6, interval = 2;
    bool no_respawn = false;
    Bytes (*pack)(const Bytes&) = nullptr;
    int fresh;
    bool saved_taken;  // the marks of the saved state are in the level
    bool seen_kept;
    int counter;
    bool box = false;
  };
  // Makes an edit for a state last left on the given day, with one outline seen and one facet
  // marked. The marks are what tells a kept state from the pristine one. Bytes 4 to 7 of the
  // header hold the day.
  auto visited = [=](uint32_t day) {
    return [=](Bytes& b) {
      put32(b, 4, day);
      b[40] = 0x80;                                         // outline 0 seen
      put32(b, at.attributes, FACET_HIGHLIGHT | 0x100);      // facet 0 marked
    };
  };
  // The second edit runs last, so it can overwrite what the first wrote.
  auto and_then = [](std::function<void(Bytes&)> first, std::function<void(Bytes&)> second) {
    return [=](Bytes& b) {
      first(b);
      second(b);
    };
  };
  // A state is restocked once today - last day reaches the interval: 6 - 5 = 1 is below 2 and is
  // kept, 6 - 4 = 2 is not, and with interval 0 even 6 - 6 = 0 restocks. A restock keeps the seen
  // map and leaves the counter at 0. An unusable state loses both the marks and the map and raises
  // the counter to 1.
  const Case cases[] = {
      {"never saved", nullptr, "d01.blv", 6, 2, false, nullptr, 1, false, false, 0},
      {"left yesterday, interval 2", visited(5), "d01.blv", 6, 2, false, nullptr, 0, true, true, 0},
      {"left two days ago: restocked, map kept", visited(4), "d01.blv", 6, 2, false, nullptr, 1, false, true, 0},
      {"first visit (day 0)", visited(0), "d01.blv", 6, 2, false, nullptr, 1, false, true, 0},
      {"interval 0 restocks at once", visited(6), "d01.blv", 6, 0, false, nullptr, 1, false, true, 0},
      {"loading a saved game never restocks", visited(1), "d01.blv", 900, 2, true, nullptr, 0, true, true, 0},
      {"d29 is never restocked", visited(1), "d29.blv", 900, 2, false, nullptr, 0, true, true, 0},
      {"no chest: unusable", and_then(visited(5), [=](Bytes& b) { put32(b, at.chests, 0); }), "d01.blv", 6, 2,
       false, nullptr, 1, false, false, 1},
      {"21 chests: unusable", and_then(visited(5), [=](Bytes& b) { put32(b, at.chests, 21); }), "d01.blv", 6, 2,
       false, nullptr, 1, false, false, 1},
      {"another version of the level", and_then(visited(5), [=](Bytes& b) { put32(b, 16, facets + 1); }),
       "d01.blv", 6, 2, false, nullptr, 1, false, false, 1},
      {"no facet count: the test is skipped",
       and_then(visited(5), [=](Bytes& b) { put32(b, 16, 0), put32(b, 20, 9); }), "d01.blv", 6, 2, false,
       nullptr, 0, true, true, 0},
      {"door facet id out of range", and_then(visited(5), [=](Bytes& b) { put16(b, at.ddata + 8, uint16_t(facets)); }),
       "d01.blv", 6, 2, false, nullptr, 1, false, false, 1},
      {"state cut short", and_then(visited(5), [](Bytes& b) { b.resize(b.size() - 1); }), "d01.blv", 6, 2, false,
       nullptr, 1, false, false, 1},
      {"raw body", visited(5), "d01.blv", 6, 2, false,
       [](const Bytes& b) { return datagen::make_packed_entry(b, datagen::Packing::raw); }, 0, true, true, 0},
      {"wrong tag", visited(5), "d01.blv", 6, 2, false,
       [](const Bytes& b) {
         Bytes e = datagen::make_packed_entry(b);
         // Breaks the entry's own header, not the state inside it. Such an entry also brings up a
         // message box, while a bad body behind a good header is replaced without one.
         e[7] = 'x';
         return e;
       },
       1, false, false, 1, true},
      {"stored size above the unpacked size", visited(5), "d01.blv", 6, 2, false,
       [](const Bytes& b) {
         Bytes e = datagen::make_packed_entry(b, datagen::Packing::raw);
         // The word at offset 8 is the stored size. For a raw body it equals the body's size, so
         // one more claims a byte that is not there.
         put32(e, 8, uint32_t(b.size() + 1));
         return e;
       },
       1, false, false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The state goes by the level's first three characters: "d01.blv" gives "d01.dlv".
    const std::string state_name = c.level.substr(0, 3) + ".dlv";
    if (c.edit) {
      // A new copy of the pristine state for each case, so edits do not add up.
      Bytes body = state_;
      c.edit(body);
      write_save(state_name, c.pack ? c.pack(body) : datagen::make_packed_entry(body));
    } else {
      write_save("", {});
    }
    // This flag alone sets apart the case of 900 - 1 days at interval 2, which would otherwise be
    // restocked.
    app_flags = c.no_respawn ? APP_LOADING_SAVED_LEVEL : 0;
    boxes.clear();
    // The header is cleared so that the counter checked below belongs to this case and not to the
    // one before.
    indoor_level.state_header = {};
    int32_t fresh;
    ASSERT_EQ(load(c.level.c_str(), c.today, c.interval, fresh), CIndoorLevel::kLoaded);
    EXPECT_EQ(fresh, c.fresh);
    // The loader uses the name buffer for the state's name as well, so the level's name has to be
    // back in it afterwards.
    EXPECT_EQ(std::string(name_), c.level);
    EXPECT_EQ((indoor_level.facets[0].attributes & FACET_HIGHLIGHT) != 0, c.saved_taken);
    EXPECT_EQ(indoor_level.seen_outline[0] == 0x80, c.seen_kept);
    // The seen bit of the saved state must also reach the outline record, as bit 0 of its flags.
    EXPECT_EQ(indoor_level.map_outline->records[0].flags & 1, c.seen_kept ? 1 : 0);
    EXPECT_EQ(indoor_level.state_header.counter, c.counter);
    // A fresh load records today as the visit day. For a kept state the day is not checked here.
    if (c.fresh) {
      EXPECT_EQ(indoor_level.state_header.last_visit_day, c.today);
    }
    EXPECT_EQ(!boxes.empty(), c.box);
    if (c.box) {
      EXPECT_NE(boxes[0].text.find("Can't load file!"), std::string::npos);
    }
  }
  // app_flags is global, so the last case's value must not reach later tests.
  app_flags = 0;
}

// Goes through the results other than a plain success: a bad name, an absent level, a level
// already loaded and a damaged entry. The order matters, since the later steps need the level
// loaded by the earlier one.
TEST_F(IndoorLevelTest, LoadResults) {
  write_save("", {});
  int32_t fresh;
  // A name shorter than its extension is refused before anything is swapped.
  std::strcpy(name_, "d01");
  EXPECT_EQ(indoor_level.load(name_, 1, 1, &fresh), CIndoorLevel::kNotALevel);
  EXPECT_STREQ(name_, "d01");
  // A level the games archive does not hold ends the program.
  std::strcpy(name_, "d77.blv");
  EXPECT_EQ(engine_test::exit_code_of([&] { indoor_level.load(name_, 1, 1, &fresh); }), 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "Unable to find d77.blv in Games.LOD");
  // A loaded level must be released first.
  ASSERT_EQ(load("d01.blv", 1, 1, fresh), 0);
  std::strcpy(name_, "d01.blv");
  // Called directly, because the load helper would release the level first and never get this
  // answer.
  EXPECT_EQ(indoor_level.load(name_, 1, 1, &fresh), CIndoorLevel::kAlreadyLoaded);
  // A damaged level entry.
  Bytes entry = datagen::make_packed_entry(body_);
  // Flips all bits of one byte in the middle of the packed data, so the archive still lists the
  // entry and the failure comes from reading it.
  entry[entry.size() / 2] ^= 0xFF;
  datagen::write_file(dir_ / "games.lod",
                      datagen::make_working_archive({{"d01.blv", entry, 0, 0}, {"d01.dlv", datagen::make_packed_entry(state_), 0, 0}},
                                                    "chapter", true));
  games_.close_and_free();
  games_.allocate_buffers(300, 0);
  ASSERT_TRUE(games_.open("games.lod", true));
  EXPECT_EQ(load("d01.blv", 1, 1, fresh), CIndoorLevel::kNotALevel);
  // A refused level leaves the object empty, ready for another load without a release.
  EXPECT_EQ(indoor_level.loaded, 0);
  EXPECT_EQ(indoor_level.vertices, nullptr);
}

// Runs the loader on the complete generated game folder, to show that its archive and its
// developer copy both load.
TEST_F(IndoorLevelTest, DemoGameFolderHoldsTheLevel) {
  datagen::write_game_folder(dir_);
  games_.close_and_free();
  games_.allocate_buffers(300, 0);
  ASSERT_TRUE(games_.open("data\\games.lod", true));
  write_save("", {});
  int32_t fresh;
  ASSERT_EQ(load(datagen::kDemoLevelName, 1, 30, fresh), CIndoorLevel::kLoaded);
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(indoor_level.find_sector(200, 800, 100), 1);
  // The developer copy is not named like a map, so the archive entry is what the game reads.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "levels" / datagen::kDemoLevelName));
  std::strcpy(name_, "d01dev.blv");
  // The load above left a level in place, and the direct call does not release it.
  indoor_level.release();
  ASSERT_EQ(indoor_level.load(name_, 1, 30, &fresh), CIndoorLevel::kLoaded);
  EXPECT_EQ(indoor_level.sector_count, 6);
}

// Offsets of the archive body's sections for the generated level.
struct BodyLayout {
  size_t vertices, facets, fdata, facet_names, extras, sectors, rdata, bsp, outline;
  BodyLayout(const datagen::BlvLevel& level, const Bytes& body) {
    const size_t v = level.vertices.size(), f = level.facets.size(), s = level.sectors.size();
    uint32_t fdata_size, rdata_size;
    std::memcpy(&fdata_size, body.data() + 104, 4);
    std::memcpy(&rdata_size, body.data() + 108, 4);
    // 136 bytes of header and the vertex count. A vertex takes 6 bytes, so facets lies 6 x v + 4
    // further on, past the facet count.
    vertices = 136 + 4;
    facets = vertices + 6 * v + 4;
    fdata = facets + 96 * f;
    facet_names = fdata + fdata_size;
    extras = facet_names + 10 * f + 4;
    sectors = extras + 46 * f + 4;
    rdata = sectors + 116 * s;
    outline = body.size() - 12 * level.outlines.size() - 4;
    // Going back from the outline count: the spawn section (a count and 24 bytes per spawn), then
    // 8 bytes per BSP node.
    bsp = outline - (4 + 24 * level.spawns.size()) - 8 * level.bsp_nodes.size();
  }
};

// Feeds the parser shortened and edited bodies; it must refuse them and leave no records or
// buffers behind.
TEST_F(IndoorLevelTest, DamagedLevelBodiesAreRefused) {
  // The untouched body has to pass first, otherwise the refusals below would prove nothing. It
  // also leaves a filled level for the first refusal to clear.
  ASSERT_TRUE(indoor_level.parse_body(body_.data(), body_.size()));
  // Cuts of the body: every one in the header and the first records, then a few hundred more.
  for (size_t cut = 0; cut < body_.size(); cut += (cut < 200 ? 1 : body_.size() / 300)) {
    ASSERT_FALSE(indoor_level.parse_body(body_.data(), cut)) << cut;
    ASSERT_EQ(indoor_level.vertex_count, 0);
    ASSERT_EQ(indoor_level.fdata, nullptr);
  }
  const BodyLayout at(level_, body_);
  const uint16_t facets = uint16_t(level_.facets.size());
  auto u32_at = [&](size_t offset) {
    uint32_t v;
    std::memcpy(&v, body_.data() + offset, 4);
    return v;
  };
  // These confirm the computed offsets against the real body. With a wrong offset a case could
  // damage some other field and still be refused, hiding the mistake.
  ASSERT_EQ(u32_at(at.vertices - 4), level_.vertices.size());
  ASSERT_EQ(u32_at(at.facets - 4), level_.facets.size());
  ASSERT_EQ(u32_at(at.extras - 4), level_.facets.size());
  ASSERT_EQ(u32_at(at.sectors - 4), level_.sectors.size());
  ASSERT_EQ(u32_at(at.outline), level_.outlines.size());
  ASSERT_EQ(u32_at(at.bsp - 4), level_.bsp_nodes.size());
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
  };
  // Most values are the first one past a limit: 15001 vertices for a capacity of 15000, sector 6
  // where the sectors are 0 to 5, BSP child 2 where the nodes are 0 and 1. Records are reached by
  // their stride: sectors + 116 is sector 1, bsp + 8 is node 1. Writing 0 into node 1's first
  // child leads back to the root and closes the loop.
  const Case cases[] = {
      {"vertex count above capacity", [&](Bytes& b) { put32(b, at.vertices - 4, 15001); }},
      {"facet count above capacity", [&](Bytes& b) { put32(b, at.facets - 4, 10001); }},
      {"FData larger than the body", [&](Bytes& b) { put32(b, 104, 0x7FFFFFF0); }},
      {"FData smaller than the facets need", [&](Bytes& b) { put32(b, 104, 12); }},
      {"facet vertex id out of range", [&](Bytes& b) { put16(b, at.fdata, uint16_t(level_.vertices.size())); }},
      {"negative facet vertex id", [&](Bytes& b) { put16(b, at.fdata + 2, 0xFFFF); }},
      {"facet with more vertices than the work lists hold", [&](Bytes& b) { b[at.facets + 93] = 44; }},
      {"facet extra out of range", [&](Bytes& b) { put16(b, at.facets + 72, facets); }},
      {"front sector out of range", [&](Bytes& b) { put16(b, at.facets + 76, 6); }},
      {"back sector negative", [&](Bytes& b) { put16(b, at.facets + 78, 0xFFFF); }},
      {"sector list id out of range", [&](Bytes& b) { put16(b, at.rdata, facets); }},
      {"negative sector list count", [&](Bytes& b) { put16(b, at.sectors + 116 + 4, 0xFFFF); }},
      {"direct count above the total", [&](Bytes& b) { put16(b, at.sectors + 116 + 46, 100); }},
      {"sector count above capacity", [&](Bytes& b) { put32(b, at.sectors - 4, 513); }},
      {"BSP loop", [&](Bytes& b) { put16(b, at.bsp + 8, 0); }},
      {"BSP node with two parents", [&](Bytes& b) { put16(b, at.bsp, 1); }},
      {"BSP child out of range", [&](Bytes& b) { put16(b, at.bsp + 2, 2); }},
      {"BSP facet range beyond the sector's list", [&](Bytes& b) { put16(b, at.bsp + 8 + 6, 3); }},
      {"outline vertex out of range", [&](Bytes& b) { put16(b, at.outline + 4, uint16_t(level_.vertices.size())); }},
      {"outline facet out of range", [&](Bytes& b) { put16(b, at.outline + 4 + 6, facets); }},
      {"outline count above capacity", [&](Bytes& b) { put32(b, at.outline, 7001); }},
      {"bytes missing at the end", [&](Bytes& b) { b.pop_back(); }},
  };
  for (const Case& c : cases) {
    // Each edit works on its own copy, so a refusal is due to that one change.
    Bytes b = body_;
    c.edit(b);
    EXPECT_FALSE(indoor_level.parse_body(b.data(), b.size())) << c.what;
    EXPECT_EQ(indoor_level.facet_count, 0) << c.what;
    EXPECT_EQ(indoor_level.sector_count, 0) << c.what;
  }
}

// The generated level is a chain, so its depth equals its node count. The limit itself must still
// be taken, one more must be refused, and 2000 must be refused without trouble in the check
// itself.
TEST_F(IndoorLevelTest, BspTreesDeeperThanTheTraversalHoldsAreRefused) {
  const int deepest = CIndoorLevel::kMaxBSPDepth;
  for (const auto& [depth, taken] : {std::pair{deepest, true}, std::pair{deepest + 1, false}, std::pair{2000, false}}) {
    const Bytes body = datagen::make_blv_body(datagen::make_bsp_chain_level(depth));
    EXPECT_EQ(indoor_level.parse_body(body.data(), body.size()), taken) << depth;
    EXPECT_EQ(indoor_level.bsp_node_count, taken ? depth : 0) << depth;
    indoor_level.release();
  }
}

// The same for the loose form, which begins with a table of 12-byte entries.
TEST_F(IndoorLevelTest, DamagedLooseFilesAreRefused) {
  const Bytes loose = datagen::make_blv_loose(level_);
  ASSERT_TRUE(indoor_level.parse_loose(loose.data(), loose.size()));
  indoor_level.release();
  // Steps of 7 bytes through the first 500, which take in the table up to the last entry damaged
  // below (28 x 12 + 4 = 340), then steps of a 200th of the file.
  for (size_t cut = 0; cut < loose.size(); cut += (cut < 500 ? 7 : loose.size() / 200))
    ASSERT_FALSE(indoor_level.parse_loose(loose.data(), cut)) << cut;
  for (int entry : {0, 4, 10, 17, 28}) {
    Bytes b = loose;
    // The entry's second word gets the size of the whole file, which cannot fit beside the table.
    // The value 0x80000000 afterwards is negative when read as a signed number, so a check against
    // the upper end alone would let it through.
    put32(b, size_t(entry) * 12 + 4, uint32_t(loose.size()));
    EXPECT_FALSE(indoor_level.parse_loose(b.data(), b.size())) << entry;
    put32(b, size_t(entry) * 12 + 4, 0x80000000u);
    EXPECT_FALSE(indoor_level.parse_loose(b.data(), b.size())) << entry;
  }
}

}  // namespace
