// The generated outdoor map read back by the engine: both file forms to the same records, the
// building and terrain conventions, refusal of damaged map files (and the blank map in their
// place), the saved-state and respawn rules, the level entry's order, the decorations' fix-ups,
// the sky of the day, and the memory given back by the release.
//
// With ORV_MAP_PREVIEW=FOLDER the map's overview and a shaded height preview are also written
// there as PPM pictures, to look at.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/events.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "datagen/lod.h"
#include "datagen/odm.h"
#include "datagen/outdoor_demo.h"
#include "datagen/texture.h"
#include "datagen/tiles.h"
#include "engine/data/FrameTables.h"
#include "engine/data/LODFile.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/engine_fixture.h"
#include "engine/sound/Sound.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "party/Chest.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/LevelImage.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorSettings.h"
#include "world/TileTable.h"

namespace {

using datagen::Bytes;

// Copies an array's raw storage so that two maps can be compared with a plain ==. The count is in
// elements, not bytes. A null pointer or a count of zero gives an empty result, so a map with no
// spawn points, say, still gets its entry in the snapshot.
template <class T>
Bytes bytes_of(const T* p, size_t count) {
  if (!p || count == 0) return {};
  const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
  return Bytes(b, b + count * sizeof(T));
}

// Everything a map file leaves in the map, as bytes.
std::map<std::string, Bytes> snapshot(const COutdoorMap& m) {
  // The copy owns its bytes. A test can therefore take it, load another map into the same global
  // and compare afterwards. Text keys make a failed comparison name the part that differs.
  std::map<std::string, Bytes> s;
  // The grids are 128 x 128 cells, which gives 16384 entries; the shade map has two entries for a
  // cell, hence 32768.
  s["heights"] = bytes_of(m.terrain.height_map, 16384);
  s["tiles"] = bytes_of(m.terrain.tile_map, 16384);
  s["attributes"] = bytes_of(m.terrain.attribute_map, 16384);
  s["shades"] = bytes_of(m.terrain.shade_map, 32768);
  s["tile sets"] = bytes_of(m.tile_sets, 4);
  s["models"] = bytes_of(m.models, size_t(m.model_count));
  // A model's arrays lie outside its record, in buffers(i), and their lengths come from the
  // record's counts. The byte copy of the records alone would miss a difference in vertices,
  // facets, facet order or nodes.
  for (int i = 0; i < m.model_count; ++i) {
    const ODMModelBuffers& b = m.buffers(i);
    const std::string k = "model " + std::to_string(i);
    s[k + " vertices"] = bytes_of(b.vertices, size_t(m.models[i].vertex_count));
    s[k + " facets"] = bytes_of(b.facets, size_t(m.models[i].facet_count));
    s[k + " order"] = bytes_of(b.facet_order, size_t(m.models[i].facet_count));
    s[k + " nodes"] = bytes_of(b.nodes, size_t(m.models[i].node_count));
  }
  // Decoration records are handled as raw blocks of 32 bytes, so the count is scaled by hand here
  // instead of by the element type.
  s["decorations"] = bytes_of(m.decoration_record(0), size_t(m.decoration_count()) * 32);
  // The names are run together under one key, in decoration order, so a swapped pair of names
  // shows up as a difference.
  for (const auto& n : m.decoration_names) s["decoration names"].insert(s["decoration names"].end(), n.begin(), n.end());
  s["ids"] = bytes_of(m.id_list, size_t(m.id_count));
  s["object map"] = bytes_of(m.object_map, 16384);
  s["spawns"] = bytes_of(m.spawn_points, size_t(m.spawn_count));
  // A normal is three floats. The map that refers to them holds 16384 pairs of indices, one index
  // for either triangle of a cell, read here from its first element as one flat run of 32768.
  s["normals"] = bytes_of(terrain_normals, size_t(terrain_normal_count) * 3);
  s["normal map"] = bytes_of(&terrain_normal_map[0][0], 32768);
  // This is the one part that depends on which file was loaded, so the test comparing the two file
  // forms leaves this key out.
  s["names"] = Bytes(m.file_name, m.file_name + 32);
  return s;
}

// Overwrites bytes in place and does not grow the buffer, so the position plus the width must
// already lie inside it. The copy through memcpy allows an odd position, which a cast pointer
// would not.
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
uint32_t get32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Offsets in the archive body of a map made by the writer.
struct BodyLayout {
  // Positions are counted in the unpacked body, before packing puts its header in front. The
  // members follow the order of the body, and the constructor works out each from the one before,
  // so a change in the writer's record sizes has to be repeated here.
  size_t model_count, model_records, model_data, decoration_count, decoration_names, id_count, object_map;
  std::vector<size_t> facets;  // of each model
  explicit BodyLayout(const datagen::OdmMap& map) {
    // The writer's own normal list is asked for its length, because the number of normals depends
    // on the terrain and shifts what follows them. The list is flat, three floats to a normal.
    const size_t normals = datagen::odm_terrain_normals(map).normals.size() / 3;
    // A normal takes 12 bytes in the body. Since only its count varies in this stretch, the model
    // count is found at a fixed distance plus 12 for each normal.
    model_count = 245940 + 12 * normals;
    model_records = model_count + 4;
    // The 188-byte model records stand together first; the vertices and facets of the models come
    // after the last record, not between them.
    model_data = model_records + 188 * map.models.size();
    size_t at = model_data;
    for (const datagen::OdmModel& m : map.models) {
      // A model's vertices come first at 12 bytes each, then the facets at 308, the facet order at
      // 2, 8 more bytes, and the texture names at 10. The small map's box, with 8 vertices and 5
      // facets, has its facets 96 bytes in and takes 96 + 5 x 320 + 8 = 1704 bytes.
      facets.push_back(at + 12 * m.vertices.size());
      at += 12 * m.vertices.size() + m.facets.size() * (308 + 2 + 10) + 8;
    }
    decoration_count = at;
    // The 32-byte records of the decorations come first and then their 32-byte names, in two
    // separate runs, so the names start 32 bytes per decoration past the count's 4 bytes.
    decoration_names = at + 4 + 32 * map.decorations.size();
    id_count = decoration_names + 32 * map.decorations.size();
    // The ids are 16-bit and sit behind a 32-bit count; the object map begins directly after the
    // last of them.
    object_map = id_count + 4 + 2 * datagen::odm_object_map(map).ids.size();
  }
};

// A small test map: flat grass with a hill, one box of a building and the start markers.
datagen::OdmMap small_map(const std::string& name = "out05.odm") {
  // The plain map supplies the terrain and the decorations; what is added below is just enough to
  // give the damage cases a model, facets and texture names to spoil.
  datagen::OdmMap map = datagen::make_plain_map(name, 2);
  datagen::OdmModel box;
  box.name = "box";
  // Corners 0 to 3 are the base and 4 to 7 the same corners 256 higher. With eight of them, index
  // 8 is the first that points past the model, which one of the damage cases uses.
  box.vertices = {{0, 0, 0}, {512, 0, 0}, {512, 512, 0}, {0, 512, 0}, {0, 0, 256}, {512, 0, 256}, {512, 512, 256}, {0, 512, 256}};
  auto facet = [](std::vector<int> v, uint8_t kind) {
    datagen::OdmFacet f;
    f.vertices = std::move(v);
    f.kind = kind;
    f.texture = "stone01";
    return f;
  };
  // Each face lists its corners counter-clockwise as seen from outside, which makes the normal
  // point outward. The first wall, 0-1-5-4, lies at y = 0 and gets a normal towards -y; the top,
  // 4-5-6-7, gets one straight up. The box has no underside.
  box.facets = {facet({0, 1, 5, 4}, 1), facet({1, 2, 6, 5}, 1), facet({2, 3, 7, 6}, 1), facet({3, 0, 4, 7}, 1),
                facet({4, 5, 6, 7}, 3)};
  map.models = {box};
  map.spawns.push_back({{1000, 1000, 0}, 256, 3, 1});
  map.spawns.push_back({{-1000, 1000, 0}, 256, 2, 1});
  return map;
}

// Builds a small game folder for each test: a bitmap archive, an icon archive, a games archive
// with three maps, and a loose copy of the demo map. The map, the archives and the tables are
// engine globals, so SetUp fills them and TearDown empties them again. A test normally calls
// write_save first, as that decides whether a saved state is found, and then load.
class OutdoorMapTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A pool of its own (run alone, as the test runner runs it), so that blocks keep their tags.
    if (!memory_manager.initialised()) memory_manager.reserve(96 * 1024);
    // The demo map has to exist before the archives are written, since its body, its state and its
    // overview picture are packed into them.
    demo_ = datagen::make_demo_map();
    write_archives();
    outdoor_map.reset();
    install_level_data();
    const Bytes tiles = datagen::tile_table_image(datagen::demo_tile_rows());
    // Tiles and texture frames are needed before the first load: the map takes tile attributes
    // from one and resolves animated facets through the other.
    tile_table.read_bin(tiles.data(), tiles.size());
    const Bytes frames = datagen::texture_frame_image(datagen::demo_texture_frames());
    ASSERT_TRUE(texture_frame_table.load_binary(frames.data(), frames.size()));
    party = Party{};
    // A saved-level flag left standing by an earlier test would switch off the respawn rule, and
    // the visit-day cases would then give other results.
    app_flags = 0;
  }

  void TearDown() override {
    // The map goes first, while the tables and archives it was loaded from are still in place.
    outdoor_map.reset();
    // Installing an empty script is not enough by itself; the index built from the earlier script
    // has to be rebuilt to match.
    set_map_event_bytes(nullptr, 0, nullptr, 0, "");
    index_map_events();
    decoration_descriptions.release();
    monster_races.release();
    map_stats = MapStats{};
    // The trace function captures this fixture, so it must be gone before the fixture is
    // destroyed, or a later sound load would call into a dead object.
    sound_trace = nullptr;
    sound_decorations.count = 0;
    tile_table.release();
    texture_frame_table.release();
    bitmaps_archive.release_all();
    bitmaps_archive.file().close_and_free();
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    palette_manager.reset();
    games_.close_and_free();
    save_.close_and_free();
    ShellTest::TearDown();
  }

  void write_archives() {
    // The three texture lists go into one directory named bitmaps, because the map's facets,
    // ground tiles and sky are looked up in a single archive.
    std::vector<datagen::LodItem> bitmaps;
    for (datagen::NamedEntry& e : datagen::make_demo_bitmaps()) bitmaps.push_back({e.name, std::move(e.entry), 0, 0});
    for (datagen::NamedEntry& e : datagen::make_tile_textures()) bitmaps.push_back({e.name, e.entry, 0, 0});
    for (datagen::NamedEntry& e : datagen::make_outdoor_textures()) bitmaps.push_back({e.name, e.entry, 0, 0});
    datagen::write_file(dir_ / "bitmaps.lod", datagen::make_data_archive({{"bitmaps", bitmaps}}));
    ASSERT_TRUE(bitmaps_archive.open_bitmaps("bitmaps.lod"));
    std::vector<datagen::LodItem> icons = {
        {"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture(), {true}), 0, 0},
        {"out01", datagen::make_texture_entry("out01", datagen::make_map_overview(demo_)), 0, 0}};
    // The overview is stored under the map's name without its extension, which is how the load
    // finds the picture for out01. The neighbours have none.
    datagen::write_file(dir_ / "icons.lod", datagen::make_data_archive({{"icons", icons}}));
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    write_games({});
    // The loose form is stored under another name, so loading out01dev.odm cannot be answered from
    // the archive's out01.odm.
    datagen::write_file(dir_ / "levels" / "out01dev.odm", datagen::make_odm_loose(demo_));
  }

  // The games archive: out01 and its neighbours out02 and out03 with their states, and `extra`.
  void write_games(const std::vector<datagen::LodItem>& extra) {
    // The body and the state of a map are separate entries with the same stem: .odm for the map
    // and .ddm for the state as shipped.
    std::vector<datagen::LodItem> items = {
        {"out01.odm", datagen::make_packed_entry(datagen::make_odm_body(demo_)), 0, 0},
        {"out01.ddm", datagen::make_packed_entry(datagen::make_ddm_body(demo_)), 0, 0}};
    // The neighbours get different numbers, 6 and 9, for their plain maps and come with their own
    // shipped states, so they can be entered like out01.
    for (int n : {2, 3}) {
      const std::string name = "out0" + std::to_string(n);
      const datagen::OdmMap map = datagen::make_plain_map(name + ".odm", 3 * n);
      items.push_back({name + ".odm", datagen::make_packed_entry(datagen::make_odm_body(map)), 0, 0});
      items.push_back({name + ".ddm", datagen::make_packed_entry(datagen::make_ddm_body(map)), 0, 0});
    }
    for (const datagen::LodItem& e : extra) items.push_back(e);
    datagen::write_file(dir_ / "games.lod", datagen::make_working_archive(items, "chapter", true));
    // A test may call this again after SetUp, so the archive opened earlier is closed before the
    // buffers are set up and the new file is opened. Other places that reopen an archive keep the
    // same order.
    games_.close_and_free();
    games_.allocate_buffers(300, 0);
    ASSERT_TRUE(games_.open("games.lod", true));
  }

  // The working archive holding `entry` under `name` (or nothing).
  void write_save(const std::string& name, const Bytes& entry) {
    std::vector<datagen::LodItem> items;
    // An empty entry makes an archive without entries, not an entry of length zero. The load then
    // finds no saved state and takes the shipped one.
    if (!entry.empty()) items.push_back({name, entry, 0, 0});
    datagen::write_file(dir_ / "new.lod", datagen::make_working_archive(items, "chapter", false));
    save_.close_and_free();
    save_.allocate_buffers(300, 0);
    ASSERT_TRUE(save_.open("new.lod", true));
  }

  void install_level_data() {
    // The demo decoration kinds: a map's decorations take theirs by name.
    const Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    // Without the kinds, a decoration's name would resolve to kind 0, as the test with unknown
    // names shows, and the start markers would lose their kind 1.
    ASSERT_TRUE(decoration_descriptions.load_bin(kinds.data(), kinds.size()));
    // The map's script: event 1 only shows a hint.
    const datagen::EventScript script = datagen::assemble_events("event 1\n0 hint 0\n1 stop\n", datagen::EventFileKind::map);
    set_map_event_bytes(script.evt.data(), script.evt.size(), script.str.data(), script.str.size(), "t01");
    index_map_events();
    // Only load operations are kept, in the order they happen, so a test can check both which
    // sounds a map asks for and their sequence. The list is not cleared between loads.
    sound_trace = [this](const char* operation, int32_t id) {
      if (std::string(operation) == "load") sounds_.push_back(id);
    };
  }

  int load(const char* name, uint32_t today, uint32_t interval, int32_t& respawned) {
    // Starting from a reset map keeps one load's leftovers from passing for another's result. The
    // -1 is neither of the two answers a load gives, so an untouched result is noticed.
    outdoor_map.reset();
    respawned = -1;
    return outdoor_map.load(name, today, interval, &respawned);
  }

  // The demo map's shipped state with its body changed by `edit`.
  Bytes state_with(const std::function<void(Bytes&)>& edit, datagen::Packing packing = datagen::Packing::raw) {
    // The edit works on the unpacked body and may change its length; packing afterwards writes a
    // header that fits the edited body. Damage to the header itself has to be done on the returned
    // bytes.
    Bytes body = datagen::make_ddm_body(demo_);
    edit(body);
    return datagen::make_packed_entry(body, packing);
  }
  // Offsets in the demo map's state body.
  size_t state_facets() const { return 40 + 2 * 968; }
  size_t state_decorations() const {
    // The state keeps 4 bytes of attributes for each facet of the whole map, so the facets of all
    // models are added up to find where the decoration flags begin.
    size_t facets = 0;
    for (const auto& m : demo_.models) facets += m.facets.size();
    return state_facets() + 4 * facets;
  }
  // A decoration takes two bytes of flags in the state, and the actor count follows the last of
  // them.
  size_t state_actors() const { return state_decorations() + 2 * demo_.decorations.size(); }
  // The 8 bytes are the actor count and the world object count. This position is right only while
  // both lists are empty in the demo map's state; an actor would push the chests 836 bytes further
  // and an object 112.
  size_t state_chests() const { return state_actors() + 8; }

  std::vector<std::string> box_texts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(b.caption + ": " + b.text);
    return out;
  }

  datagen::OdmMap demo_;
  // The level readers read the two archives of the game.
  LODFile& games_ = games_archive;
  LODFile& save_ = save_archive;
  std::vector<int> sounds_;
};

// The archive form is loaded first and copied into a snapshot, then the loose form is loaded into
// the same global map and compared part by part. Both loads use the same day and interval, so a
// difference can come only from the reader.
TEST_F(OutdoorMapTest, GeneratedMapLoadsInBothFormsToTheSameRecords) {
  write_save("", {});
  int32_t respawned = 0;
  // A refused load reports itself in a message box, so the last box is added to the failure
  // message.
  ASSERT_EQ(load("out01.odm", 3, 30, respawned), 1) << (box_texts().empty() ? "" : box_texts().back());
  EXPECT_EQ(respawned, 1);  // no state in the working archive: the state as shipped
  EXPECT_EQ(chest_count, 1);
  const auto archive = snapshot(outdoor_map);
  EXPECT_STREQ(outdoor_map.name, "out01");
  EXPECT_STREQ(outdoor_map.version, "TEQ Outdoor v1.00");
  EXPECT_STREQ(outdoor_map.ground_texture_name, "grastyl");
  EXPECT_STREQ(outdoor_map.sky_texture_name, "plansky3");
  ASSERT_GE(outdoor_map.sky_texture, 0);
  EXPECT_STREQ(bitmaps_archive.texture(outdoor_map.sky_texture).name, "plansky3");
  EXPECT_STREQ(bitmaps_archive.texture(outdoor_map.ground_texture).name, "grastyl");
  EXPECT_EQ(map_picture, icons_archive.find("out01"));
  EXPECT_GE(map_picture, 0);
  // A respawned state takes the day of the load as its visit day; the shipped day would make the
  // next visit look overdue.
  EXPECT_EQ(outdoor_map.state_header.last_visit_day, 3u);
  // The house's facets, as the state gives them, carry the plane their point tests project to:
  // the door in the south wall x-z, the west wall y-z, the floor x-y.
  ASSERT_GE(outdoor_map.model_count, 1);
  EXPECT_STREQ(outdoor_map.models[0].name, "house01");
  const ODMFacet* house = outdoor_map.buffers(0).facets;
  ASSERT_NE(house, nullptr);
  constexpr uint32_t kPlanes = FACET_PLANE_XY | FACET_PLANE_XZ | FACET_PLANE_YZ;
  // Masking with all three plane flags checks two things at once: the expected flag is set and the
  // other two are clear.
  EXPECT_EQ(house[3].attributes & kPlanes, FACET_PLANE_XZ);
  EXPECT_EQ(house[6].attributes & kPlanes, FACET_PLANE_YZ);
  EXPECT_EQ(house[11].attributes & kPlanes, FACET_PLANE_XY);

  const int32_t decorations = outdoor_map.decoration_count();
  // The first load already left a 1 here, so the count is spoiled to prove that the second load
  // writes it too.
  chest_count = -1;
  ASSERT_EQ(load("out01dev.odm", 3, 30, respawned), 1);
  EXPECT_EQ(respawned, 1);
  EXPECT_EQ(chest_count, 1);
  const auto loose = snapshot(outdoor_map);
  for (const auto& [key, value] : archive) {
    // The two loads were given different file names, so this part has to differ.
    if (key == "names") continue;
    EXPECT_TRUE(loose.at(key) == value) << key;
  }
  EXPECT_EQ(outdoor_map.decoration_count(), decorations);
  EXPECT_STREQ(outdoor_map.sky_texture_name, "plansky3");  // the sky of the day replaces the header's
}

// Checks the generated map against its description. Terrain features are compared with lower
// bounds, while the special facets and the spawn points are counted exactly because other tests
// and the map's script rely on them.
TEST_F(OutdoorMapTest, TheDemoMapHoldsWhatItsDescriptionPromises) {
  write_save("", {});
  int32_t respawned = 0;
  ASSERT_EQ(load("out01.odm", 1, 0, respawned), 1);
  const COutdoorMap& m = outdoor_map;
  // The start at the defeat's revival point, on ground of height 0.
  const int start = m.find_decoration("PARTY START");
  // The marker is asked for in capitals here and as Party Start in another test, so the search has
  // to ignore case. A negative index means not found and must not reach decoration_record.
  ASSERT_GE(start, 0);
  int32_t at[3];
  // In the raw record the kind is a 16-bit value at 0 and the position is three 32-bit values from
  // 4 on. They are copied out because the record is plain bytes.
  std::memcpy(at, m.decoration_record(start) + 4, 12);
  EXPECT_EQ(at[0], 12552);
  EXPECT_EQ(at[1], 1816);
  EXPECT_EQ(at[2], 0);
  EXPECT_EQ(terrain_height_at(12552, 1816, nullptr, 0), 0);
  for (const char* side : {"North Start", "South Start", "East Start", "West Start", "torch", "tree01"})
    EXPECT_GE(m.find_decoration(side), 0) << side;
  int16_t kind;
  std::memcpy(&kind, m.decoration_record(start), 2);
  EXPECT_EQ(kind, 1);
  // Hills, a cliff too steep to walk, level water with Water2 shores, roads and transitions.
  int steep = 0, sloped = 0, water = 0, shores = 0, roads = 0, transitions = 0;
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 128; ++c) {
      // Rows run south while world y grows north, hence the minus. The point lies 200 east and 300
      // south of the cell's north-west corner; as 200 is less than 300 it falls inside the
      // south-west triangle, clear of the diagonal and of the cell's edges.
      const int32_t x = COutdoorMap::cell_to_world_x(c) + 200, y = COutdoorMap::cell_to_world_y(r) - 300;
      steep += terrain_is_steep(x, y);
      // Compares a corner with its eastern neighbour, so ground that rises purely north to south
      // is not counted.
      sloped += m.height_at_cell(c, r) != m.height_at_cell(c + 1, r);
      const int attributes = m.tile_attributes_at_cell(c, r);
      water += (attributes & TILE_WATER) != 0;
      shores += (attributes & TILE_WATER2) != 0;
      transitions += (attributes & TILE_TRANSITION) != 0;
      roads += m.tile_byte_at_cell(c, r) >= 198;
    }
  EXPECT_GT(steep, 10);
  EXPECT_GT(sloped, 1000);
  EXPECT_GT(water, 60);
  EXPECT_GT(shores, 20);
  EXPECT_GT(roads, 100);
  // A shore tile carries the transition flag as well as Water2, so it is counted on both sides.
  // The bound therefore asks for further transition tiles besides the shores.
  EXPECT_GT(transitions, shores + roads);
  int is_water = 0;
  // Cells are 512 units wide and cell 64 begins at 0, so row 80 lies at (64 - 80) x 512 = -8192.
  const int lake = terrain_height_at(0, -8192, &is_water, 0);  // cell (64, 80)
  EXPECT_EQ(is_water, 1);
  EXPECT_EQ(lake, 64 - 60);
  // Three buildings with the facets the description names, then one on the street per town house,
  // whose door alone carries its event and the party's touch.
  const std::vector<datagen::TownHouse>& town = datagen::town_houses();
  ASSERT_EQ(m.model_count, 3 + int(town.size()));
  for (size_t i = 0; i < town.size(); ++i) {
    const int model = 3 + int(i);
    std::vector<int> doors;
    for (int f = 0; f < m.models[model].facet_count; ++f)
      if (m.buffers(model).facets[f].event_id != 0) doors.push_back(f);
    // Exactly one facet with an event must exist before doors[0] is read; an empty list would
    // otherwise be indexed.
    ASSERT_EQ(doors.size(), 1u) << "house " << town[i].house;
    const ODMFacet& d = m.buffers(model).facets[doors[0]];
    EXPECT_EQ(d.event_id, town[i].event);
    EXPECT_NE(d.attributes & FACET_PARTY_TOUCH_EVENT, 0u);
    // The door faces the street: its normal points from the lot's side across the street.
    const datagen::TownDoor at = datagen::town_door(town[i].lot);
    // A door with yaw 1536 has its normal towards +y, one with 512 towards -y. The ground check
    // below steps 256 units the same way, so it lands in front of the door and not inside the
    // house.
    EXPECT_EQ(d.normal_y > 0, at.yaw == 1536) << "house " << town[i].house;
    EXPECT_EQ(d.normal_x, 0);
    EXPECT_EQ(m.buffers(model).vertices[d.vertex_ids[0]].y, at.y);
    // The street's ground is level with the square at each door.
    EXPECT_EQ(terrain_height_at(at.x, at.y + (at.yaw == 512 ? -256 : 256), nullptr, 0), 0);
  }
  std::set<uint32_t> kinds_of_facets;
  int door = 0, water_facets = 0, scrolling = 0, animated = 0, invisible = 0, ceilings = 0, floors = 0, roofs = 0;
  for (int i = 0; i < m.model_count; ++i)
    for (int f = 0; f < m.models[i].facet_count; ++f) {
      const ODMFacet& facet = m.buffers(i).facets[f];
      // Event 1 is the one event in the script installed by the fixture, and it does nothing but
      // show a hint, so its facet must carry the hint-only flag.
      door += facet.event_id == 1 && (facet.attributes & FACET_HINT_ONLY);
      water_facets += (facet.attributes & FACET_FLUID) != 0;
      scrolling += (facet.attributes & (FACET_SCROLL_U_UP | FACET_SCROLL_V_UP)) != 0;
      invisible += (facet.attributes & FACET_INVISIBLE) != 0;
      // The meaning of the bitmap field depends on this flag: with it, the number is a row of the
      // texture frame table; without it, a texture in the bitmap archive. Looking up one kind in
      // the other table would give an unrelated picture.
      if (facet.attributes & FACET_ANIMATED) {
        ++animated;
        EXPECT_EQ(facet.bitmap, texture_frame_table.find("wtrtyla"));
      } else {
        ASSERT_GE(facet.bitmap, 0);
        // A texture name that cannot be found resolves to the texture called pending instead of
        // failing, so this name is how a misspelt texture in the generated map shows itself.
        EXPECT_NE(std::string(bitmaps_archive.texture(facet.bitmap).name), "pending");
      }
      ceilings += facet.kind == 5;
      floors += facet.kind == 3;
      roofs += facet.kind == 4;
    }
  EXPECT_EQ(door, 1);
  EXPECT_EQ(water_facets, 1);
  EXPECT_EQ(scrolling, 2);
  EXPECT_EQ(animated, 1);
  EXPECT_EQ(invisible, 1);
  EXPECT_EQ(ceilings, 1);
  EXPECT_GE(floors, 3);
  // Two roof facets belong to the buildings and two to each house on the street, so the sum
  // follows the town list when that grows.
  EXPECT_EQ(roofs, 2 + 2 * int(town.size()));
  // A monster and a treasure spawn point.
  ASSERT_EQ(m.spawn_count, 2);
  EXPECT_EQ(m.spawn_points[0].kind, 3);
  EXPECT_NE(m.spawn_points[1].kind, 3);
  // The map's sounds, then the footstep pairs of grass, water and (none for) dirt.
  EXPECT_EQ(sounds_, (std::vector<int>{53, 92, 57, 96, 64, 103, 54, 93, 62, 101}));
}

// Recomputes normals, planes, floor functions and terrain normals from the bare vertices and
// heights and compares them with what the loaded map holds, so the two sides do not share a
// calculation.
TEST_F(OutdoorMapTest, GeometryFollowsTheConvention) {
  write_save("", {});
  int32_t respawned = 0;
  ASSERT_EQ(load("out01.odm", 1, 0, respawned), 1);
  const COutdoorMap& m = outdoor_map;
  for (int i = 0; i < m.model_count; ++i) {
    const ODMModel& model = m.models[i];
    const ODMModelBuffers& b = m.buffers(i);
    // The OR of the four slots is zero only if every one is. The arrays are reached through
    // buffers(i), and nothing may be left in the record.
    EXPECT_EQ(model.vertices_slot | model.facets_slot | model.facet_order_slot | model.nodes_slot, 0u);
    for (int f = 0; f < model.facet_count; ++f) {
      const ODMFacet& facet = b.facets[f];
      // Newell's normal of the vertices in their order points where the stored normal points.
      double nx = 0, ny = 0, nz = 0;
      // Summing over the edges gives the direction of the whole polygon even when its first three
      // corners lie on a line. The modulo closes the loop from the last corner back to the first.
      for (int k = 0; k < facet.vertex_count; ++k) {
        const ODMVertex& p = b.vertices[facet.vertex_ids[k]];
        const ODMVertex& q = b.vertices[facet.vertex_ids[(k + 1) % facet.vertex_count]];
        nx += double(p.y - q.y) * (p.z + q.z);
        ny += double(p.z - q.z) * (p.x + q.x);
        nz += double(p.x - q.x) * (p.y + q.y);
      }
      const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
      // Stored normals are fixed point with 65536 for 1.0, so a wall facing south is (0, -65536,
      // 0). The tolerance of 2 covers rounding to whole numbers.
      EXPECT_NEAR(nx / length * 65536, facet.normal_x, 2) << i << "/" << f;
      EXPECT_NEAR(ny / length * 65536, facet.normal_y, 2) << i << "/" << f;
      EXPECT_NEAR(nz / length * 65536, facet.normal_z, 2) << i << "/" << f;
      for (int k = 0; k < facet.vertex_count; ++k) {
        const ODMVertex& p = b.vertices[facet.vertex_ids[k]];
        // The plane is normal x point + distance = 0 with both parts scaled by 65536. Dividing
        // once gives the corner's distance from the plane in world units, which may be off by half
        // a unit through rounding. Doubles keep the products from overflowing.
        const double d = (double(facet.normal_x) * p.x + double(facet.normal_y) * p.y + double(facet.normal_z) * p.z +
                          facet.distance) / 65536.0;
        EXPECT_NEAR(d, 0.0, 0.5) << i << "/" << f;
        EXPECT_GE(p.x, facet.min_x);
        EXPECT_LE(p.z, facet.max_z);
      }
      if (facet.kind == 3 || facet.kind == 4) {
        EXPECT_GT(facet.normal_z, 0) << i << "/" << f;
        // The floor function gives the height of every vertex.
        for (int k = 0; k < facet.vertex_count; ++k) {
          const ODMVertex& p = b.vertices[facet.vertex_ids[k]];
          // A slope in 16.16 times a coordinate can pass 32 bits: 65536 x 32768 is already 2^31.
          // The shift rounds down, so the height may come out one unit low.
          const int64_t z = (int64_t{facet.floor_a} * p.x + int64_t{facet.floor_b} * p.y + facet.floor_c) >> 16;
          EXPECT_NEAR(double(z), double(p.z), 1.0);
        }
      }
      if (facet.kind == 5) {
        EXPECT_LT(facet.normal_z, 0);
      }
      if (facet.kind == 1 && i == 0) {
        // The house is closed: its walls face away from its centre.
        const ODMVertex& p = b.vertices[facet.vertex_ids[0]];
        // The horizontal way from the centre to a corner of the wall, multiplied with the wall's
        // normal, is positive when the normal points out of the house. This check is meant for
        // model 0, whose walls surround its centre.
        EXPECT_GT(double(facet.normal_x) * (p.x - model.centre_x) + double(facet.normal_y) * (p.y - model.centre_y), 0.0);
      }
    }
  }
  // Terrain normals: unit vectors pointing up, the pair of cell (c, r) at c x 128 + r + 1, the
  // north-east triangle's first.
  ASSERT_GT(terrain_normal_count, 0);
  for (int c = 0; c < 128; c += 3)
    for (int r = 0; r < 128; r += 5) {
      // The table runs down the columns and is shifted by one: cell (0, 0) uses pair 1 and cell
      // (3, 5) uses 3 x 128 + 5 + 1 = 390. The object map further down is indexed by row instead,
      // as r x 128 + c.
      const int pair = c * 128 + r + 1;
      // Because of the shift, the last cell, (127, 127), would come to 16384, one past the end of
      // the table.
      if (pair >= 16384) continue;
      const double h00 = m.height_at_cell(c, r), h01 = m.height_at_cell(c + 1, r);
      const double h10 = m.height_at_cell(c, r + 1), h11 = m.height_at_cell(c + 1, r + 1);
      if (c == 127 || r == 127) continue;  // past the edge the heights are held to the grid
      // Each triangle has one edge running east and one running north, both 512 long. Their cross
      // product gives 512 times the fall along either axis and 512 x 512 upwards. Flat ground
      // gives (0, 0, 1) after scaling; a rise of 512 to the east alone gives (-0.707, 0, 0.707).
      const double first[3] = {512 * (h00 - h01), 512 * (h11 - h01), 262144};
      const double second[3] = {-512 * (h11 - h10), -512 * (h00 - h10), 262144};
      for (int t = 0; t < 2; ++t) {
        // Cells refer to normals by index, and the range is checked before the index is turned
        // into a position in the flat float array.
        const int index = terrain_normal_map[pair][t];
        ASSERT_LT(index, terrain_normal_count);
        const float* n = terrain_normals + 3 * index;
        const double* e = t == 0 ? first : second;
        const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], e[k] / length, 1e-6) << c << "," << r;
        EXPECT_GT(n[2], 0.0f);
      }
    }
  // Each decoration stands in the run of its own cell.
  for (int i = 0; i < m.decoration_count(); ++i) {
    int32_t x, y;
    std::memcpy(&x, m.decoration_record(i) + 4, 4);
    std::memcpy(&y, m.decoration_record(i) + 8, 4);
    const int c = COutdoorMap::world_to_cell_x(x);
    bool found = false;
    // A decoration has to be listed in two runs, that of its own row and that of the row above it,
    // in the same column.
    for (int r : {COutdoorMap::world_to_cell_y(y), COutdoorMap::world_to_cell_y(y) - 1}) {
      bool here = false;
      // A run starts where the object map points and goes on until a zero id. A decoration's id is
      // its index shifted by three with 5 in the low bits, so decoration 2 is 21, and decoration 0
      // is 5 and cannot be mistaken for the end.
      for (uint32_t k = m.object_map[r * 128 + c]; m.id_list[k] != 0; ++k) here |= m.id_list[k] == uint16_t(i << 3 | 5);
      found = here || found;
      EXPECT_TRUE(here) << i;
    }
    EXPECT_TRUE(found);
  }
}

// Each case puts one altered out05.odm into the games archive beside a good state and loads it.
// The result must be either the map without a message, or two messages and the blank map. Both
// ways have to give back the same number of memory blocks.
TEST_F(OutdoorMapTest, DamagedMapFilesAreRefusedAndTheBlankMapTakesTheirPlace) {
  const datagen::OdmMap map = small_map();
  const Bytes body = datagen::make_odm_body(map);
  const BodyLayout at(map);
  struct Case {
    const char* what;
    std::function<Bytes()> entry;
    bool loads;
  };
  // Returns a function that edits a fresh copy of the good body, so damage from one case does not
  // carry over to the next. The body is stored raw, and the header is made after the edit, so the
  // reader meets the intended damage and not a size that disagrees.
  auto edited = [&](std::function<void(Bytes&)> edit) {
    return [body, edit] {
      Bytes b = body;
      edit(b);
      return datagen::make_packed_entry(b, datagen::Packing::raw);
    };
  };
  // Leaves the body intact and alters only the entry header: the tag at 4 and the stored size at
  // 8. The unpacked size at 12 stays as written.
  auto header = [&](uint32_t stored_delta, const char* tag) {
    return [body, stored_delta, tag] {
      Bytes e = datagen::make_packed_entry(body, datagen::Packing::raw);
      put32(e, 8, get32(e, 8) + stored_delta);
      std::memcpy(e.data() + 4, tag, 4);
      return e;
    };
  };
  // The refused counts lie just past what is accepted: another test loads 127 models and 3000
  // decorations, and here 128 and 3001 fail. For the corners of a facet both ends are tried, 2 and
  // 21. Offsets come from the layout worked out above.
  const Case cases[] = {
      {"zlib body", [&] { return datagen::make_packed_entry(body); }, true},
      {"raw body, stored = unpacked", header(0, "orvq"), true},
      {"stored above unpacked: read raw", header(100, "orvq"), true},
      {"wrong tag", header(0, "orvx"), false},
      {"damaged zlib stream",
       [&] {
         // The two XOR values are not zero, so both bytes are certain to change, and the middle of
         // the entry lies well past its header.
         Bytes e = datagen::make_packed_entry(body);
         e[e.size() / 2] ^= 0x5A;
         e[e.size() / 2 + 1] ^= 0x33;
         return e;
       },
       false},
      {"zlib stream short of the stated size",
       [&] {
         Bytes e = datagen::make_packed_entry(body);
         // The stream itself is intact but unpacks to one byte fewer than the header now claims.
         put32(e, 12, get32(e, 12) + 1);
         return e;
       },
       false},
      {"body cut short", edited([](Bytes& b) { b.resize(b.size() - 30); }), false},
      {"unterminated name in the header", edited([](Bytes& b) { std::memset(b.data() + 32, 'x', 32); }), false},
      {"128 models", edited([&](Bytes& b) { put32(b, at.model_count, 128); }), false},
      {"65 facets in a model", edited([&](Bytes& b) { put32(b, at.model_records + 76, 65); }), false},
      {"a facet of 2 vertices", edited([&](Bytes& b) { b[at.facets[0] + 302] = 2; }), false},
      {"a facet of 21 vertices", edited([&](Bytes& b) { b[at.facets[0] + 302] = 21; }), false},
      {"a vertex index past the model's vertices", edited([&](Bytes& b) { put16(b, at.facets[0] + 32 + 2, 8); }), false},
      {"an unterminated texture name",
       edited([&](Bytes& b) { std::memset(b.data() + at.facets[0] + 5 * 308 + 5 * 2 + 8, 'q', 10); }), false},
      {"3001 decorations", edited([&](Bytes& b) { put32(b, at.decoration_count, 3001); }), false},
      {"an unterminated decoration name", edited([&](Bytes& b) { std::memset(b.data() + at.decoration_names, 'd', 32); }),
       false},
      {"an object-map run starting past the id list",
       edited([&](Bytes& b) { put32(b, at.object_map + 4 * 77, get32(b, at.id_count)); }), false},
      {"an id list whose last run has no end",
       edited([&](Bytes& b) {
         // The list ends with the zero that closes its last run. Putting 7 over that entry would
         // let a walk along the run continue past the list.
         const uint32_t n = get32(b, at.id_count);
         put16(b, at.id_count + 4 + 2 * (n - 1), 7);
       }),
       false},
      {"a decoration id past the decorations",
       edited([&](Bytes& b) { put16(b, at.id_count + 4 + 2 * 1, uint16_t(40 << 3 | 5)); }), false},
  };
  for (const Case& c : cases) {
    write_games({{"out05.odm", c.entry(), 0, 0}, {"out05.ddm", datagen::make_packed_entry(datagen::make_ddm_body(map)), 0, 0}});
    write_save("", {});
    boxes.clear();
    int32_t respawned = 0;
    // Counted before the load and compared after the release below, so a refused load that drops a
    // half-read map without freeing it is caught.
    const int blocks = memory_manager.block_count();
    outdoor_map.load_for_day("out05.odm", 1, 0, &respawned);
    if (c.loads) {
      EXPECT_TRUE(boxes.empty()) << c.what;
      EXPECT_EQ(outdoor_map.model_count, 1) << c.what;
      EXPECT_STREQ(outdoor_map.file_name, "out05.odm") << c.what;
    } else {
      // The reader reports the damaged file first and the loader then reports that the map could
      // not be loaded. The asserted count protects the two accesses that follow.
      ASSERT_EQ(boxes.size(), 2u) << c.what;
      EXPECT_EQ(boxes[0].caption, "Fatal Exception") << c.what;
      // A search backwards that may start no later than 0 can match only at the front, so this
      // tests the beginning of the text and leaves its remainder free.
      EXPECT_EQ(boxes[0].text.rfind("Can't load file! in file: Odmap", 0), 0u) << boxes[0].text;
      EXPECT_EQ(boxes[1].caption, "Couldn't Load Map!");
      EXPECT_EQ(boxes[1].text, "Error!");
      // The blank map.
      EXPECT_STREQ(outdoor_map.name, "blank") << c.what;
      EXPECT_STREQ(outdoor_map.file_name, "i6.odm") << c.what;
      EXPECT_EQ(outdoor_map.model_count, 0) << c.what;
      EXPECT_EQ(outdoor_map.id_count, 0);
      ASSERT_NE(outdoor_map.id_list, nullptr);
      // Every cell of the object map may point at entry 0, so even a map without objects needs a
      // list whose first id is the closing zero. A null list would be read by the first walk along
      // a cell.
      EXPECT_EQ(outdoor_map.id_list[0], 0);
      EXPECT_EQ(outdoor_map.object_map[5000], 0u);
      EXPECT_EQ(outdoor_map.tile_byte_at_cell(3, 3), 90);
      EXPECT_STREQ(bitmaps_archive.texture(outdoor_map.sky_texture).name, "plansky1");
      EXPECT_STREQ(bitmaps_archive.texture(outdoor_map.ground_texture).name, "grastyl");
    }
    outdoor_map.release();
    // Textures taken for a level are released by their archives and not by the map, so the block
    // count returns to its start only after all three calls.
    bitmaps_archive.release_level_textures();
    icons_archive.release_level_textures();
    EXPECT_EQ(memory_manager.block_count(), blocks) << c.what;
  }
}

// Runs one saved state after another through a load of out01 and reads from the visit counter, the
// reveal bytes, the chests and a marked facet which of three outcomes took place: kept, respawned
// with the map knowledge carried over, or thrown away as unusable.
TEST_F(OutdoorMapTest, SavedStateRespawnRules) {
  constexpr int kFirstHouseFacet = 0;
  struct Case {
    const char* what;
    std::function<Bytes()> saved;  // the working archive's "out01.ddm"; empty: none
    uint32_t today, interval;
    bool loading_saved_game;
    int respawned;
    int counter;       // the header's visit counter afterwards
    int bits;          // the first reveal byte afterwards
    int chests;
  };
  // A saved state: visited by the party on `day`, a reveal byte 0x5A, a marker in the first
  // facet's attributes, 3 chests, the visit counter at 7.
  auto saved_state = [this](uint32_t day, std::function<void(Bytes&)> more = {}, datagen::Packing packing = datagen::Packing::zlib) {
    // The returned function runs later, in the loop over the cases, so it holds copies of the day,
    // the extra edit and the packing.
    return [=, this] {
      return state_with(
          [&](Bytes& b) {
            // The header starts with the visit counter at 0 and the day of the last visit at 4.
            // The facet total stands at 16, which some of the cases overwrite.
            put32(b, 0, 7);
            put32(b, 4, day);
            b[40] = 0x5A;
            b[40 + 968] = 0x5A;
            put32(b, state_facets() + 4 * kFirstHouseFacet, 0x00000800);
            put32(b, state_chests(), 3);
            // The shipped state has one chest record, so two more of 5324 bytes are inserted to
            // agree with the count of 3. Without them the body would be too short for its own
            // count.
            b.insert(b.begin() + long(state_chests() + 4), 2 * 5324, uint8_t(0));
            // The extra edit comes last so that it can overwrite what was set above, as the cases
            // with 0 and 21 chests do.
            if (more) more(b);
          },
          packing);
    };
  };
  const size_t dec_flags = state_decorations();
  // The age decides with a day equal to the interval counting as due: 10 - 9 = 1 is under 2 and
  // the state is kept, 10 - 8 = 2 is not and it respawns. A respawn raises the counter from 7 to 8
  // and keeps the reveal bytes; an unusable state leaves the counter at 7 and clears them.
  // Decoration 0 is the start marker and decoration 5 a torch.
  const Case cases[] = {
      {"no state in the working archive", {}, 10, 5, false, 1, 0, 0, 1},
      {"left yesterday, interval 2: kept", saved_state(9), 10, 2, false, 0, 7, 0x5A, 3},
      {"left 2 days ago, interval 2: respawned, the map knowledge kept", saved_state(8), 10, 2, false, 1, 8, 0x5A, 1},
      {"never visited (day 0): respawned", saved_state(0), 10, 100, false, 1, 8, 0x5A, 1},
      {"a saved game's load never respawns", saved_state(1), 500, 1, true, 0, 7, 0x5A, 3},
      {"stored raw", saved_state(9, {}, datagen::Packing::raw), 10, 2, false, 0, 7, 0x5A, 3},
      {"header counts 0 skip the count test", saved_state(9, [](Bytes& b) { put32(b, 16, 0); }), 10, 2, false, 0, 7, 0x5A, 3},
      {"a facet total of another map: unusable", saved_state(9, [](Bytes& b) { put32(b, 16, 999); }), 10, 2, false, 1, 7, 0, 1},
      {"no chests: unusable", saved_state(9, [this](Bytes& b) { put32(b, state_chests(), 0); }), 10, 2, false, 1, 7, 0, 1},
      {"21 chests: unusable", saved_state(9, [this](Bytes& b) { put32(b, state_chests(), 21); }), 10, 2, false, 1, 7, 0, 1},
      {"501 actors: unusable", saved_state(9, [this](Bytes& b) { put32(b, state_actors(), 501); }), 10, 2, false, 1, 7, 0, 1},
      {"a triggered start marker: unusable",
       saved_state(9, [dec_flags](Bytes& b) { put16(b, dec_flags, 0x0008); }), 10, 2, false, 1, 7, 0, 1},
      {"a triggered torch is fine",
       saved_state(9, [dec_flags](Bytes& b) { put16(b, dec_flags + 2 * 5, 0x0008); }), 10, 2, false, 0, 7, 0x5A, 3},
      {"a state cut short: unusable", saved_state(9, [](Bytes& b) { b.resize(b.size() - 1); }), 10, 2, false, 1, 7, 0, 1},
  };
  for (const Case& c : cases) {
    // A case without a function yields an empty entry, which write_save turns into an archive
    // holding no state at all.
    write_save("out01.ddm", c.saved ? c.saved() : Bytes{});
    app_flags = c.loading_saved_game ? APP_LOADING_SAVED_LEVEL : 0;
    chest_count = -1;
    int32_t respawned = -1;
    // The first case expects the counter to be 0, so nothing may remain from a header read before.
    outdoor_map.state_header = {};
    ASSERT_EQ(load("out01.odm", c.today, c.interval, respawned), 1) << c.what;
    EXPECT_EQ(respawned, c.respawned) << c.what;
    EXPECT_EQ(outdoor_map.state_header.counter, c.counter) << c.what;
    EXPECT_EQ(outdoor_map.visited_bits[0], c.bits) << c.what;
    EXPECT_EQ(outdoor_map.seen_bits[0], c.bits) << c.what;
    EXPECT_EQ(chest_count, c.chests) << c.what;
    // The shipped facet does not have this bit, so finding it proves that the facet attributes
    // came from the saved state. It must be there exactly when the state was kept.
    const uint32_t marker = outdoor_map.buffers(0).facets[kFirstHouseFacet].attributes & 0x800;
    EXPECT_EQ(marker != 0, c.respawned == 0) << c.what;
    if (c.respawned) {
      EXPECT_EQ(outdoor_map.state_header.last_visit_day, c.today) << c.what;
    }
  }
  app_flags = 0;

  // A damaged header is reported and the state counts as unusable.
  for (const char* tag : std::initializer_list<const char*>{"orvx", nullptr}) {
    // The entry is a good one that would be kept on day 10. A tag in the loop spoils the tag
    // field, and the null entry selects the damage to the stored size.
    Bytes e = saved_state(9)();
    if (tag)
      std::memcpy(e.data() + 4, tag, 4);
    else
      put32(e, 8, get32(e, 12) + 1);  // stored above unpacked
    write_save("out01.ddm", e);
    boxes.clear();
    int32_t respawned = -1;
    ASSERT_EQ(load("out01.odm", 10, 2, respawned), 1);
    EXPECT_EQ(respawned, 1);
    // One box and not two: a damaged state does not cost the map, which loads with its shipped
    // state. Note that a stored size above the unpacked one is an error here, while a map file
    // with the same header is read as raw.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Can't load file!", 0), 0u);
    EXPECT_EQ(outdoor_map.visited_bits[0], 0);
  }
}

// Changes something in several sections of the state, writes it out, loads it again and writes it
// a second time. Comparing the two outputs covers the sections that have no check of their own.
TEST_F(OutdoorMapTest, ASavedStateReadsBackByteIdentical) {
  write_save("", {});
  int32_t respawned = -1;
  ASSERT_EQ(load("out01.odm", 3, 30, respawned), 1);
  outdoor_map.visited_bits[3] = 0xC3;
  outdoor_map.seen_bits[5] = 0x11;
  outdoor_map.buffers(0).facets[0].attributes |= 0x800;
  map_variables[9] = 17;
  outdoor_map.location.fog_flags = 3;
  std::vector<uint8_t> first;
  build_outdoor_level_state(first);
  // The writer stores at least one and at most 20 chests, the range in which the loader accepts a
  // state, so the expected size uses the same limits.
  const size_t chests = size_t(std::clamp(chest_count, 1, 20));
  // The terms follow the order of the body: header, two reveal maps, facet attributes, decoration
  // flags, then actors, objects and chests each behind a 4-byte count, and at the end the 200 map
  // variables and the 56-byte location.
  EXPECT_EQ(first.size(), 40 + 2 * 968 + 4 * size_t(outdoor_map.facet_total()) + 2 * size_t(decoration_count) + 4 +
                              836 * size_t(actor_count) + 4 + 112 * size_t(world_object_count) + 4 + 5324 * chests +
                              200 + 56);
  LevelStateHeader h;
  std::memcpy(&h, first.data(), sizeof h);
  EXPECT_EQ(h.facet_count, outdoor_map.facet_total());
  EXPECT_EQ(h.model_count, outdoor_map.model_count);
  EXPECT_EQ(h.decoration_count, decoration_count);
  EXPECT_EQ(h.last_visit_day, 3u);
  write_save("out01.ddm", pack_level_state(first));
  // Cleared so that the 17 checked below can only have come from the file.
  map_variables[9] = 0;
  // Day 200 is far past the interval of 1, and only this flag keeps the state from being
  // respawned.
  app_flags = APP_LOADING_SAVED_LEVEL;
  ASSERT_EQ(load("out01.odm", 200, 1, respawned), 1);
  app_flags = 0;
  EXPECT_EQ(respawned, 0);
  EXPECT_EQ(map_variables[9], 17);
  EXPECT_EQ(outdoor_map.visited_bits[3], 0xC3);
  std::vector<uint8_t> second;
  build_outdoor_level_state(second);
  ASSERT_EQ(second.size(), first.size());
  // The comparison starts behind the 40-byte header; its fields were checked one by one above.
  EXPECT_TRUE(std::equal(first.begin() + 40, first.end(), second.begin() + 40));
}

// When the shipped state is refused as well, there is no further state to fall back on. The map
// must still load, with its lists empty, and the log must name the file.
TEST_F(OutdoorMapTest, AnUnusableShippedStateEntersTheMapEmpty) {
  Bytes shipped = datagen::make_ddm_body(demo_);
  // Zero chests makes a state unusable. The body is then shortened to what a state without chest
  // records would measure, so the length agrees with the count and the count alone is the reason
  // for the refusal.
  put32(shipped, state_chests(), 0);
  shipped.resize(state_chests() + 4 + 200 + 56);
  write_games({});
  // Replace the shipped state of out01 by one without chests.
  std::vector<datagen::LodItem> items = {
      {"out01.odm", datagen::make_packed_entry(datagen::make_odm_body(demo_)), 0, 0},
      {"out01.ddm", datagen::make_packed_entry(shipped), 0, 0}};
  datagen::write_file(dir_ / "games.lod", datagen::make_working_archive(items, "chapter", true));
  games_.close_and_free();
  games_.allocate_buffers(300, 0);
  ASSERT_TRUE(games_.open("games.lod", true));
  write_save("", {});
  int32_t respawned = -1;
  ASSERT_EQ(load("out01.odm", 4, 2, respawned), 1);
  EXPECT_EQ(respawned, 1);
  EXPECT_EQ(chest_count, 0);
  EXPECT_EQ(actor_count, 0);
  EXPECT_EQ(outdoor_map.seen_bits[0], 0);
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("out01.ddm"), std::string::npos);
  EXPECT_EQ(outdoor_map.model_count, 3 + int(datagen::town_houses().size()));  // the map itself is there
}

// Enters a level through the full entry routine instead of the bare load and checks what has
// happened by the time the outdoor settings are made. The trace records the actor count at that
// moment, which proves the order without looking into the routine.
TEST_F(OutdoorMapTest, LevelEntryInItsOrder) {
  std::vector<std::string> steps;
  // A member's comment due after the last level is dropped at once.
  pending_party_reaction = {500, 46, 2};
  // The map statistics list out01 in row 12, restocked every 30 days.
  map_stats.count = 13;
  map_stats.maps[12].file_name = "out01.odm";
  map_stats.maps[12].refill_days = 30;
  // Row 12's first monster kind: groups of one skeleton, made at out01's first spawn point
  // (-6144) between the level's archive and the settings.
  map_stats.maps[12].monster_pictures[0] = "Skeleton";
  // With minimum and maximum both 1 the group size is not left to chance.
  map_stats.maps[12].group_minimum[0] = map_stats.maps[12].group_maximum[0] = 1;
  map_stats.maps[12].monster_difficulties[0] = 1;
  const std::string races = datagen::monster_race_list_text(datagen::demo_monster_races());
  ASSERT_TRUE(monster_races.load_text(races.data(), races.size()));
  // The first actor's start position is added only when an actor exists, so the text tells both
  // how many there are and at which spawn point they were made.
  auto actors_now = [](const std::string& s) {
    return s + " " + std::to_string(actor_count) + (actor_count ? " " + std::to_string(actors[0].start_x) : "");
  };
  // out01's own archive image, read whole on entry (out02 has none).
  const Bytes image = {'L', 'O', 'D', 0, 1, 2, 3, 0xFF};
  datagen::write_file(dir_ / "levels" / "out01.lod", image);
  // The hook refers to local variables of this test and is therefore removed again at its end.
  outdoor_settings_trace = [&] { steps.push_back(actors_now("outdoor settings")); };
  actor_count = 0;
  // A filling that is not zero shows that the entry really wrote the last byte, which is expected
  // to be 0.
  std::memset(map_variables, 0xEE, sizeof map_variables);
  write_save("", {});
  party.yaw = 700;
  party.pitch = 30;
  // Two full days of 368640 ticks have passed, so the clock stands early on the third.
  party.game_time = 2 * 368640 + 1000;  // some time on day 3
  map_kind = MAP_KIND_OUTDOOR;
  enter_outdoor_level("out01.odm", 0);
  const std::vector<std::string> expected = {"outdoor settings 1 -6144"};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(pending_party_reaction.countdown, 0);
  EXPECT_EQ(level_lod_image, image);
  // The interactive decorations' bytes were drawn (the last is never given), and the map keeps them.
  EXPECT_EQ(map_variables[199], 0);
  EXPECT_EQ(outdoor_map.map_variables[199], 0);
  // The entry routine leaves the name with its extension, while a bare load leaves out01.
  EXPECT_STREQ(outdoor_map.name, "out01.odm");
  EXPECT_EQ(outdoor_map.map_stats_row, 12);
  EXPECT_EQ(outdoor_camera.yaw, 700);
  EXPECT_EQ(outdoor_camera.pitch, 30);

  // A map that the statistics do not list places nothing; a saved game's load keeps the actors.
  steps.clear();
  app_flags = APP_LOADING_SAVED_LEVEL;
  enter_outdoor_level("out02.odm", 0);
  // (The actors are out02's stored ones: none; its spawn point at 2048 makes none.)
  EXPECT_EQ(steps, (std::vector<std::string>{"outdoor settings 0"}));
  EXPECT_TRUE(level_lod_image.empty());  // out01's image freed, out02 has none
  // The flag is used up by the entry. If it stayed set, the next ordinary level change would be
  // treated as a saved game too.
  EXPECT_EQ(app_flags & APP_LOADING_SAVED_LEVEL, 0u);
  // The fixture's TearDown does not restore these, so the test does.
  map_kind = MAP_KIND_NONE;
  actor_count = 0;
  outdoor_settings_trace = nullptr;
}

// Runs the fix-up on a map whose decoration kinds were exchanged after loading, so the positions
// and the number of interactive decorations are known, and then reads the results from the raw
// records.
TEST_F(OutdoorMapTest, DecorationFixUps) {
  write_save("", {});
  int32_t respawned = 0;
  ASSERT_EQ(load("out01.odm", 1, 0, respawned), 1);
  // Torches crackle (sound 1200); trees are interactive.
  const int tree = decoration_descriptions.find_by_name("tree01");
  int torches = 0;
  for (int i = 0; i < outdoor_map.decoration_count(); ++i) {
    int16_t kind = 0;
    std::memcpy(&kind, outdoor_map.decoration_record(i) + DECORATION_KIND, 2);
    torches += kind == decoration_descriptions.find_by_name("torch");
  }
  ASSERT_GT(torches, 0);
  std::vector<int> sounds;
  // The load has already registered sounds, so the count is cleared and a fresh list put in place;
  // what is found afterwards comes from the fix-up called here.
  sound_decorations.count = 0;
  sound_trace = [&](const char* operation, int32_t id) {
    if (std::string(operation) == "load") sounds.push_back(id);
  };
  // The trees become barrels (an interactive kind) and whatever else was interactive becomes a
  // tree, so the event bytes go to the former trees in order.
  const int barrel = decoration_descriptions.find_by_name("barrel");
  ASSERT_TRUE(is_interactive_decoration(barrel));
  ASSERT_FALSE(is_interactive_decoration(tree));
  const int first_tree = outdoor_map.find_decoration("tree01");
  ASSERT_GE(first_tree, 0);
  for (int i = 0; i < outdoor_map.decoration_count(); ++i) {
    uint8_t* record = outdoor_map.decoration_record(i);
    int16_t kind = 0;
    std::memcpy(&kind, record + DECORATION_KIND, 2);
    if (kind == tree || is_interactive_decoration(kind)) {
      // Exchanging the two groups in one pass is possible because each record is visited once and
      // judged by the kind it had before.
      const int16_t now = int16_t(kind == tree ? barrel : tree);
      std::memcpy(record + DECORATION_KIND, &now, 2);
    }
  }
  // The first tree's own byte is set, the second's is not.
  outdoor_map.map_variables[75] = 1;
  outdoor_map.map_variables[76] = 0;
  outdoor_map.map_variables[77] = 1;
  fix_up_outdoor_decorations();
  // At most nine decorations are given a sound, however many torches the map has.
  EXPECT_EQ(sound_decorations.count, std::min(torches, 9));
  EXPECT_EQ(sounds, std::vector<int>(size_t(std::min(torches, 9)), 1200));
  auto field16 = [](int index, size_t at) {
    int16_t v;
    std::memcpy(&v, outdoor_map.decoration_record(index) + at, 2);
    return v;
  };
  EXPECT_EQ(field16(first_tree, DECORATION_EVENT_SLOT), 75);
  EXPECT_EQ(field16(first_tree + 1, DECORATION_EVENT_SLOT), 76);
  EXPECT_EQ(field16(first_tree, DECORATION_FLAGS) & DECORATION_FLAG_HIDDEN, 0);
  EXPECT_EQ(field16(first_tree + 1, DECORATION_FLAGS) & DECORATION_FLAG_HIDDEN, DECORATION_FLAG_HIDDEN);
  EXPECT_EQ(field16(first_tree + 2, DECORATION_FLAGS) & DECORATION_FLAG_HIDDEN, 0);
  EXPECT_EQ(field16(0, DECORATION_EVENT_SLOT), 0);  // the start is not interactive

  // On "out09.odm" a decoration of cog 20 is shown only under the quest condition.
  std::memcpy(outdoor_map.name, "out09.odm", 10);
  const int16_t cog = 20;
  std::memcpy(outdoor_map.decoration_record(2) + DECORATION_COG, &cog, 2);
  fix_up_outdoor_decorations();
  EXPECT_EQ(field16(2, DECORATION_FLAGS) & DECORATION_QUEST_ONLY, DECORATION_QUEST_ONLY);
  // The next record has not been given the cog, so it shows that the rule does not mark the whole
  // map.
  EXPECT_EQ(field16(3, DECORATION_FLAGS) & DECORATION_QUEST_ONLY, 0);
}

// Stores a time stamp and a sky name in the saved location and loads at another time. The stored
// sky survives if both times fall on the same day of the month; otherwise a new one is chosen.
TEST_F(OutdoorMapTest, SkyOfTheDay) {
  // The state's location: its time stamp and sky name.
  auto with_location = [this](int64_t stamp, const char* sky) {
    return state_with([&](Bytes& b) {
      // The load below is for day 10 with an interval of 5, so the state is one day old and kept.
      // A respawn would replace the location this test depends on.
      put32(b, 4, 9);  // visited on day 9
      const size_t location = b.size() - 56;
      std::memcpy(b.data() + location, &stamp, 8);
      // The name field is cleared over its full 12 bytes first, because the copy that follows
      // brings no closing zero.
      std::memset(b.data() + location + 8, 0, 12);
      std::memcpy(b.data() + location + 8, sky, std::strlen(sky));
    });
  };
  const int64_t day = 368640;  // ticks of one game day: 86400 / 0.234375
  struct Case {
    int64_t stamp, now;
    const char* stored;
    const char* sky;
  };
  // Only the day within the month is compared: day 5 and day 33 are 28 days apart and count as the
  // same, so the last case keeps its sky, while days 4 and 5 differ.
  const Case cases[] = {
      {0, 5 * day, "plansky1", "plansky3"},            // never stamped
      {5 * day + 10, 5 * day + 20, "plansky1", "plansky1"},  // the same day keeps the stored sky
      {4 * day, 5 * day, "plansky1", "plansky3"},      // a new day rolls (and every roll gives 3)
      {5 * day, 33 * day, "plansky1", "plansky1"},     // the same day of the month
  };
  for (const Case& c : cases) {
    write_save("out01.ddm", with_location(c.stamp, c.stored));
    party.game_time = c.now;
    int32_t respawned = -1;
    ASSERT_EQ(load("out01.odm", 10, 5, respawned), 1);
    EXPECT_EQ(respawned, 0);
    // The chosen name has to arrive in three places: the map's header, the texture actually loaded
    // and the location that goes into the next saved state.
    EXPECT_STREQ(outdoor_map.sky_texture_name, c.sky) << c.stamp;
    EXPECT_STREQ(bitmaps_archive.texture(outdoor_map.sky_texture).name, c.sky) << c.stamp;
    EXPECT_STREQ(outdoor_map.location.sky_texture, c.sky) << c.stamp;
  }
}

// Loads maps one after another with no reset between them, so each load has to clear away the one
// before. The block count at the end then covers all four.
TEST_F(OutdoorMapTest, NeighboursLoadInTurnAndTheReleaseGivesEverythingBack) {
  write_save("", {});
  const int blocks = memory_manager.block_count();
  int32_t respawned = 0;
  for (const char* name : {"out01.odm", "out02.odm", "out03.odm", "out01.odm"}) {
    // out01 comes first and last, which also shows that a map can be loaded again after others.
    ASSERT_EQ(outdoor_map.load_for_day(name, 2, 5, &respawned), 1) << name;
    EXPECT_STREQ(outdoor_map.file_name, name);
    EXPECT_TRUE(boxes.empty()) << name;
    const int start = outdoor_map.find_decoration("Party Start");
    ASSERT_GE(start, 0) << name;
  }
  EXPECT_EQ(outdoor_map.model_count, 3 + int(datagen::town_houses().size()));
  EXPECT_EQ(outdoor_map.release(), 1);
  // A released map goes back to its default names and null pointers instead of keeping what it
  // last held.
  EXPECT_STREQ(outdoor_map.file_name, "default.odm");
  EXPECT_STREQ(outdoor_map.sky_texture_name, "sky043");
  EXPECT_EQ(outdoor_map.models, nullptr);
  EXPECT_EQ(outdoor_map.terrain.height_map, nullptr);
  EXPECT_EQ(terrain_normals, nullptr);
  bitmaps_archive.release_level_textures();
  icons_archive.release_level_textures();
  EXPECT_EQ(memory_manager.block_count(), blocks);
  // Names that do not make plain paths are not maps.
  for (const char* name : {"..\\out01.odm", "levels/out01.odm", "out01.blv", "a_name_of_twenty.odm", ".odm", "out 1.odm"}) {
    boxes.clear();
    // These names are turned away quietly: the result is 0 and no box appears. The one with 20
    // characters fails on length, while the 19 characters of nineteen_chars1.odm below are
    // accepted as a name and looked up.
    EXPECT_EQ(load(name, 1, 0, respawned), 0) << name;
    EXPECT_TRUE(boxes.empty()) << name;
  }
  // A plain name that the games archive does not hold ends the program.
  boxes.clear();
  // Ends with exit code 1, unlike a damaged map file, which leads to the blank map.
  EXPECT_EQ(engine_test::exit_code_of([&] { load("nineteen_chars1.odm", 1, 0, respawned); }), 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "Unable to find nineteen_chars1.odm in Games.LOD");
}

// Fills a map to its accepted size and mixes in names that do not exist, to see that the load goes
// through and that unknown names fall back to fixed values.
TEST_F(OutdoorMapTest, ModelTagsCapacitiesAndUnknownNames) {
  datagen::OdmMap map = small_map();
  // 127 models (each a copy of the box under another name), 3000 decorations.
  datagen::OdmModel box = map.models[0];
  map.models.clear();
  for (int i = 0; i < 127; ++i) {
    // Model 0 has a name longer than a block tag holds, the others have short ones, so cutting and
    // leaving whole are both seen.
    box.name = i == 0 ? "a_long_model_name" : "m" + std::to_string(i);
    map.models.push_back(box);
  }
  // Three facets of model 1 cover the combinations: an unknown texture, an unknown name marked as
  // animated, and a known animation.
  map.models[1].facets[0].texture = "nosuchtex";
  map.models[1].facets[1].texture = "nosuchani";
  map.models[1].facets[1].attributes = FACET_ANIMATED;
  map.models[1].facets[2].texture = "wtrtyla";
  map.models[1].facets[2].attributes = FACET_ANIMATED;
  while (map.decorations.size() < 3000) map.decorations.push_back({"no such kind", {100, 100, 0}, 0, 0, 0, 0, 0});
  write_games({{"out05.odm", datagen::make_packed_entry(datagen::make_odm_body(map)), 0, 0},
               {"out05.ddm", datagen::make_packed_entry(datagen::make_ddm_body(map)), 0, 0}});
  write_save("", {});
  int32_t respawned = 0;
  ASSERT_EQ(load("out05.odm", 1, 0, respawned), 1);
  EXPECT_EQ(outdoor_map.model_count, 127);
  EXPECT_EQ(outdoor_map.decoration_count(), 3000);
  // A model's buffers carry the first 8 characters of its name; shorter names whole. (Only a
  // pool keeps tags.)
  if (memory_manager.pool_mode()) {
    std::set<std::string> tags;
    // Unused places in the block table are null and have no tag to read.
    for (int b = 0; b < CMemoryManager::kMaxBlocks; ++b)
      if (memory_manager.block(b)) tags.insert(memory_manager.block_tag(b));
    EXPECT_TRUE(tags.count("a_long_m"));
    EXPECT_FALSE(tags.count("a_long_model_name"));
    EXPECT_TRUE(tags.count("m1"));
    for (const char* tag : {"HMAP", "TMAP", "AMAP", "DMAP", "CMAP", "BDdata", "IDLIST", "OMAP", "Spawn", "TerNorm"})
      EXPECT_TRUE(tags.count(tag)) << tag;
  }
  // Unknown texture and animation names.
  const ODMFacet* f = outdoor_map.buffers(1).facets;
  EXPECT_STREQ(bitmaps_archive.texture(f[0].bitmap).name, "pending");
  EXPECT_EQ(f[1].attributes & FACET_ANIMATED, 0u);  // not an animation: a plain texture (whatever the state says)
  EXPECT_STREQ(bitmaps_archive.texture(f[1].bitmap).name, "pending");
  EXPECT_EQ(f[2].attributes & FACET_ANIMATED, FACET_ANIMATED);
  EXPECT_EQ(f[2].bitmap, texture_frame_table.find("wtrtyla"));
  // An unknown decoration name gives kind 0; the start markers are known.
  int16_t kind;
  // Record 2999 is one of those added with the unknown name; the additions stand behind the plain
  // map's own decorations, so record 0 is still the start marker.
  std::memcpy(&kind, outdoor_map.decoration_record(2999), 2);
  EXPECT_EQ(kind, 0);
  std::memcpy(&kind, outdoor_map.decoration_record(0), 2);
  EXPECT_EQ(kind, 1);
}

// Reads the tile table from its text form and compares the resulting binary image with the one the
// fixture loads, so both forms lead to the same tiles. The lookups after it check that the types
// and attributes land on the expected rows.
TEST_F(OutdoorMapTest, TheTextTileTableGivesTheShippedImage) {
  datagen::write_file(dir_ / "tile.def", [] {
    const std::string t = datagen::tile_table_text(datagen::demo_tile_rows());
    return Bytes(t.begin(), t.end());
  }());
  TileTable table;
  ASSERT_TRUE(table.load("tile.def"));
  EXPECT_EQ(table.binary_image(), datagen::tile_table_image(datagen::demo_tile_rows()));
  EXPECT_EQ(table.find(TILE_TYPE_GRASS, 0), datagen::kTileGrassFirst);
  EXPECT_EQ(table.find(TILE_TYPE_WATER, 0), datagen::kTileWaterFirst);
  EXPECT_EQ(table.find(TILE_TYPE_ROAD_GRASS_COBBLE, 0), datagen::kTileRoadFirst);
  // A shore tile carries both flags, which is why the count of transitions in the demo map test
  // includes the shores.
  EXPECT_EQ(table.record(datagen::kTileGrassFirst + datagen::kTileToSecondOther).attributes, TILE_WATER2 | TILE_TRANSITION);
  table.release();
}

// With ORV_MAP_PREVIEW set: the overview as the game loads it, and the terrain lit through its
// normals, as PPM pictures.
TEST_F(OutdoorMapTest, PreviewPictures) {
  const char* folder = std::getenv("ORV_MAP_PREVIEW");
  // The test is reported as skipped, not as passed, when there is no folder to write to.
  if (!folder) GTEST_SKIP() << "set ORV_MAP_PREVIEW=FOLDER to write the pictures";
  // The format is set before the load because the 16-bit palettes are read below with shifts for
  // 5, 6 and 5 bits.
  icons_archive.set_pixel_format(5, 6, 5);
  write_save("", {});
  int32_t respawned = 0;
  ASSERT_EQ(load("out01.odm", 1, 0, respawned), 1);
  auto write_ppm = [](const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    // The pixels follow the text header as raw bytes, so the stream must not translate line ends.
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  };
  const LODTexture& overview = icons_archive.texture(map_picture);
  std::vector<uint8_t> rgb;
  for (int i = 0; i < overview.width * overview.height; ++i) {
    // The 24-bit palette is used when there is one. Otherwise the 16-bit colour is widened by
    // shifting, which leaves the low bits empty: full white becomes 248, 252, 248.
    const uint8_t* c = overview.palette24 ? overview.palette24 + 3 * overview.pixels[i] : nullptr;
    const uint16_t p = overview.palette16[overview.pixels[i]];
    rgb.push_back(c ? c[0] : uint8_t((p >> 11) << 3));
    rgb.push_back(c ? c[1] : uint8_t(((p >> 5) & 63) << 2));
    rgb.push_back(c ? c[2] : uint8_t((p & 31) << 3));
  }
  write_ppm(std::string(folder) + "/out01-overview.ppm", overview.width, overview.height, rgb);
  rgb.clear();
  // Lit from the north-west through the map's own terrain normals (so a pair in the wrong place
  // shows), water tinted.
  const double light[3] = {-0.5773502691896258, 0.5773502691896258, 0.5773502691896258};
  for (int py = 0; py < 512; ++py)
    for (int px = 0; px < 512; ++px) {
      // The picture is 512 pixels wide for 128 cells, so a cell covers 4 x 4 pixels.
      const int c = px / 4, r = py / 4;
      // Above the diagonal from north-west to south-east the pixel belongs to the north-east
      // triangle, whose normal is the first of the pair. Pixels on the diagonal go to the other
      // one.
      const bool north_east = (px % 4) > (py % 4);
      const int pair = c * 128 + r + 1;
      // Used where no normal can be looked up, as for the last cell, whose pair number lies past
      // the table.
      double lit = 0.3;
      if (pair < 16384) {
        const int index = terrain_normal_map[pair][north_east ? 0 : 1];
        if (index < terrain_normal_count) {
          const float* n = terrain_normals + 3 * index;
          lit = std::max(0.0, n[0] * light[0] + n[1] * light[1] + n[2] * light[2]);
        }
      }
      // Squaring strengthens the contrast. Level ground has 0.577 of the light and comes to 20 +
      // 235 / 3 = 98; if it is water the three colours are 32, 49 and 98.
      const int v = std::clamp(int(20 + 235 * lit * lit), 0, 255);
      const bool water = (outdoor_map.tile_attributes_at_cell(c, r) & TILE_WATER) != 0;
      rgb.push_back(uint8_t(water ? v / 3 : v));
      rgb.push_back(uint8_t(water ? v / 2 : v));
      rgb.push_back(uint8_t(v));
    }
  write_ppm(std::string(folder) + "/out01-heights.ppm", 512, 512, rgb);
}

}  // namespace
