// The status line's messages and the event hints; the event commands' actions on the world
// (facets, decorations, lights, doors), the map change and the party's placement at a start point.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "datagen/description_lists.h"
#include "datagen/events.h"
#include "datagen/files.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/TextureArchive.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "party/DescriptionLists.h"
#include "party/EventWorld.h"
#include "party/Events.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/clock.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

class EventWorldTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    plat::set_clock(&clock_);
    clock_.set_ms(1000);
    party = Party{};
    event_dialog_request = {};
    clear_teleport_target();
    status_text[0] = 0;
    status_text_expiry = 0;
    loop_request = LOOP_NONE;
    pending_start_kind = 0;
    set_current_map_name("d01.blv");
    // An indoor level of local records.
    saved_ = {indoor_level.loaded,      indoor_level.facet_count, indoor_level.facets,
              indoor_level.facet_extra_count, indoor_level.facet_extras, indoor_level.light_count,
              indoor_level.lights,      indoor_level.door_count,  indoor_level.doors};
    indoor_level.loaded = 1;
    indoor_level.facet_count = 3;
    indoor_level.facets = facets_;
    indoor_level.facet_extra_count = 3;
    indoor_level.facet_extras = extras_;
    indoor_level.light_count = 2;
    indoor_level.lights = lights_;
    indoor_level.door_count = 0;
    indoor_level.doors = nullptr;
    for (int i = 0; i < 3; ++i) facets_[i].extra = int16_t(i);  // facet 0 has extra 0: never addressed
    extras_[0].group = 5;
    extras_[1].group = 5;
    extras_[2].group = 6;
    map_kind = MAP_KIND_INDOOR;
  }
  void TearDown() override {
    indoor_level.loaded = saved_.loaded;
    indoor_level.facet_count = saved_.facet_count;
    indoor_level.facets = saved_.facets;
    indoor_level.facet_extra_count = saved_.extra_count;
    indoor_level.facet_extras = saved_.extras;
    indoor_level.light_count = saved_.light_count;
    indoor_level.lights = saved_.lights;
    indoor_level.door_count = saved_.door_count;
    indoor_level.doors = saved_.doors;
    decoration_count = 0;
    map_kind = 0;
    decoration_descriptions.release();
    bitmaps_archive.release_all();
    bitmaps_archive.file().close_and_free();
    set_map_event_bytes(nullptr, 0, nullptr, 0, "none");
    index_map_events();
    status_text_expiry = 0;
    loop_request = LOOP_NONE;
    pending_start_kind = 0;
    plat::set_clock(nullptr);
    ShellTest::TearDown();
  }

  void load_map(const std::string& source) {
    const datagen::EventScript s = datagen::assemble_events(source, datagen::EventFileKind::map);
    set_map_event_bytes(s.evt.data(), s.evt.size(), s.str.data(), s.str.size(), "t01");
    index_map_events();
  }
  // The demo decoration kinds, optionally without one of them.
  void load_decoration_kinds(const char* without = nullptr) {
    std::vector<datagen::DecorationKindRow> rows = datagen::demo_decoration_kinds();
    if (without) std::erase_if(rows, [&](const datagen::DecorationKindRow& r) { return r.name == without; });
    const datagen::Bytes image = datagen::decoration_list_image(rows);
    ASSERT_TRUE(decoration_descriptions.load_bin(image.data(), image.size()));
  }
  // A decoration of the level: kind, flags, position, yaw, group, direction in degrees.
  void add_decoration(const char* kind, uint16_t flags, int32_t x, int32_t y, int32_t z, int32_t yaw, int16_t group,
                      int16_t degrees = 0) {
    Decoration& d = decorations[decoration_count++];
    d = Decoration();
    d.kind = int16_t(decoration_descriptions.find_by_name(kind));
    d.flags = flags;
    d.x = x, d.y = y, d.z = z;
    d.yaw = yaw;
    d.event_id2 = group;
    d.direction_degrees = degrees;
  }
  static int16_t decoration_kind(int i) { return decorations[i].kind; }
  static uint16_t decoration_flags(int i) { return decorations[i].flags; }

  plat::VirtualClock clock_;
  BLVFacet facets_[3] = {};
  BLVFacetExtra extras_[3] = {};
  BLVLight lights_[2] = {};
  struct Saved {
    int32_t loaded, facet_count;
    BLVFacet* facets;
    int32_t extra_count;
    BLVFacetExtra* extras;
    int32_t light_count;
    BLVLight* lights;
    int32_t door_count;
    BLVDoor* doors;
  } saved_{};
};

// ---- the status line ----

TEST_F(EventWorldTest, StatusMessagesReplaceEachOtherAndExpire) {
  show_status_message("first", 5);
  EXPECT_EQ(status_text_expiry, 6000);
  // The second message replaces the first, its text and its expiry.
  clock_.advance_ms(1000);
  show_status_message("second", 2);
  EXPECT_STREQ(status_text, "second");
  EXPECT_EQ(status_text_expiry, 4000);
  // The default message does not replace a timed one.
  show_default_status_message();
  EXPECT_STREQ(status_text, "second");
  // It ends at its expiry, not a millisecond before.
  clock_.set_ms(3999);
  expire_status_message(false);
  EXPECT_TRUE(status_message_showing());
  clock_.set_ms(4000);
  expire_status_message(false);
  EXPECT_FALSE(status_message_showing());
  // Now the default message shows: game text 521 for 2 seconds.
  engine_test::ScopedGameTexts texts{{521, "nothing"}};
  show_default_status_message();
  EXPECT_STREQ(status_text, "nothing");
  EXPECT_EQ(status_text_expiry, 6000);
  expire_status_message(true);
  EXPECT_FALSE(status_message_showing());
  // A text longer than the line's 200 bytes keeps 199 characters.
  const std::string long_text(300, 'x');
  show_status_message(long_text.c_str(), 1);
  EXPECT_EQ(std::strlen(status_text), 199u);
}

TEST_F(EventWorldTest, EventHints) {
  const char* saved_names[2] = {houses[11].name, houses[524].name};
  houses[11].name = "Smithy";
  houses[524].name = "Last";
  load_map(R"(str 0 "own text"
str 1 "other text"
event 1          # a hint before enter_house 12: the house's name
0 hint 0
1 enter_house 12
event 2          # a hint alone: its text
0 hint 1
1 stop
event 3          # the first enter_house of the event below 526 names it
0 hint 0
1 set_variable 123 1
2 enter_house 526
3 enter_house 525
event 4          # no hint record
0 enter_house 12
event 5          # only houses outside the table: the hint's own text
0 hint 0
1 enter_house 600
)");
  const struct {
    int event;
    const char* hint;
  } cases[] = {{1, "Smithy"}, {2, "other text"}, {3, "Last"}, {4, nullptr}, {5, "own text"}, {77, nullptr}};
  for (const auto& c : cases) {
    const char* hint = get_event_hint(c.event);
    if (!c.hint)
      EXPECT_EQ(hint, nullptr) << c.event;
    else
      EXPECT_STREQ(hint ? hint : "(none)", c.hint) << c.event;
  }
  houses[11].name = saved_names[0];
  houses[524].name = saved_names[1];
}

TEST_F(EventWorldTest, MinimapAndAutomapHints) {
  load_map(R"(str 0 "Mill"
str 1 "Tower"
str 2 "hidden"
event 1
0 hint 0
event 2
0 hint 1
event 3
0 hint 2
)");
  // The map table lists "out01.odm" as "Green Vale"; "d01.blv" is not listed.
  MapInfo& row = map_stats.maps[1];
  const MapInfo saved_row = row;
  const int32_t saved_count = map_stats.count;
  row.name = "Green Vale";
  row.file_name = "out01.odm";
  map_stats.count = 2;
  // Three building models: A at (3200, 0) radius 800 with a hint-only facet last; B far east and
  // south; C by the walkable square's east edge.
  ODMFacet facets[3][3] = {};
  facets[0][0].event_id = 1;
  facets[0][1].event_id = 2;
  facets[0][2].event_id = 3;
  facets[0][2].attributes = FACET_HINT_ONLY;
  facets[1][0].event_id = 1;
  facets[2][0].event_id = 2;
  ODMModel models[3] = {};
  const int32_t placement[3][3] = {{3200, 0, 800}, {10000, -5000, 500}, {22600, 0, 400}};
  ODMModel* const saved_models = outdoor_map.models;
  const int32_t saved_model_count = outdoor_map.model_count;
  ODMFacet* saved_facets[3];
  for (int m = 0; m < 3; ++m) {
    models[m].centre_x = placement[m][0], models[m].centre_y = placement[m][1], models[m].radius = placement[m][2];
    models[m].facet_count = m == 0 ? 3 : 1;
    saved_facets[m] = outdoor_map.buffers(m).facets;
    outdoor_map.buffers(m).facets = facets[m];
  }
  outdoor_map.models = models;
  outdoor_map.model_count = 3;

  // The minimap at zoom 2048 (32 units a pixel) centred at (557, 74) on the party at (0, 0).
  const struct {
    int32_t kind;
    const char* map;
    int mouse_x, mouse_y;
    const char* hint;
  } minimap[] = {
      {MAP_KIND_INDOOR, "out01.odm", 557 + 100, 74, "Green Vale"},  // indoors always the map's name
      {MAP_KIND_INDOOR, "d01.blv", 557 + 100, 74, "No Maze Info for this maze on file!"},
      {MAP_KIND_OUTDOOR, "out01.odm", 557 + 100, 74, "Tower"},      // on A: its last hint, not the hint-only one
      {MAP_KIND_OUTDOOR, "out01.odm", 557 + 51, 74, "Tower"},       // 1568 from A: within twice its radius
      {MAP_KIND_OUTDOOR, "out01.odm", 557 + 50, 74, "Green Vale"},  // 1600: not closer than twice
      {MAP_KIND_OUTDOOR, "out01.odm", 557 + 100, 74 - 60, "Green Vale"},  // 1920 north of A: the map's name
      {MAP_KIND_OUTDOOR, "d01.blv", 557, 74, "No Maze Info for this maze on file!"},
  };
  for (const auto& c : minimap) {
    map_kind = c.kind;
    set_current_map_name(c.map);
    EXPECT_STREQ(minimap_hint_text(c.mouse_x, c.mouse_y, 2048), c.hint) << c.kind << " " << c.mouse_x << "," << c.mouse_y;
  }

  // The automap: its point from the given centre (the party's at zoom 384) at screen (229, 181).
  map_kind = MAP_KIND_OUTDOOR;
  set_current_map_name("out01.odm");
  party.x = 3200, party.y = 0;
  const struct {
    int mouse_x, mouse_y;
    int32_t zoom, centre_x, centre_y;
    const char* hint;
  } automap[] = {
      {229, 181, 384, 10000, -5000, "Tower"},   // zoom 384: the party's position, on A
      {229, 181, 1536, 10000, -5000, "Mill"},   // on B
      {229 + 11, 181, 1536, 10000, -5000, "Mill"},     // 469 from B: within its radius
      {229 + 12, 181, 1536, 10000, -5000, nullptr},    // 512 from B: within twice it, but not once
      {229, 181 - 7, 1536, 10000, -5300, "Mill"},      // 299 north of the centre (up): by B
      {229, 181, 1536, 22500, 0, "Tower"},      // C, inside the walkable square
      {231, 181, 1536, 22500, 0, nullptr},      // 22585: beside C but off the square
      {229, 181, 1536, 0, 0, nullptr},          // nothing near
  };
  for (const auto& c : automap) {
    const char* hint = automap_hint_text(c.mouse_x, c.mouse_y, c.zoom, c.centre_x, c.centre_y);
    if (!c.hint)
      EXPECT_EQ(hint, nullptr) << c.mouse_x << "," << c.mouse_y << " " << c.zoom;
    else
      EXPECT_STREQ(hint ? hint : "(none)", c.hint) << c.mouse_x << "," << c.mouse_y << " " << c.zoom;
  }
  map_kind = MAP_KIND_INDOOR;  // indoors the automap gives none
  EXPECT_EQ(automap_hint_text(229, 181, 384, 0, 0), nullptr);

  for (int m = 0; m < 3; ++m) outdoor_map.buffers(m).facets = saved_facets[m];
  outdoor_map.models = saved_models;
  outdoor_map.model_count = saved_model_count;
  row = saved_row;
  map_stats.count = saved_count;
}

// ---- facets, decorations, lights ----

TEST_F(EventWorldTest, FacetFlagsAndLightsChangeTheirGroupAndMarkTheWorld) {
  facets_[2].attributes = 0x10;
  set_facet_flags(5, 0x6, 1);
  EXPECT_EQ(facets_[0].attributes, 0u);  // extra record 0 is no facet's
  EXPECT_EQ(facets_[1].attributes, 0x6u);
  EXPECT_EQ(facets_[2].attributes, 0x10u);
  EXPECT_NE(party.flags & PARTY_FLAG_WORLD_CHANGED, 0u);
  set_facet_flags(5, 0x2, 0);
  EXPECT_EQ(facets_[1].attributes, 0x4u);
  // Group 0 addresses nothing (extra 0's group is 5, facet 0 stays alone anyway).
  extras_[2].group = 0;
  party.flags = 0;
  set_facet_flags(0, 0x1, 1);
  EXPECT_EQ(facets_[2].attributes, 0x10u);
  EXPECT_EQ(party.flags, 0u);

  // Lights: on clears the off bit, off sets it; an index outside the list or an outdoor map does
  // nothing.
  lights_[1].flags = 0x1;
  set_light_state(1, 0);
  EXPECT_EQ(lights_[1].flags, 0x9);
  set_light_state(1, 1);
  EXPECT_EQ(lights_[1].flags, 0x1);
  set_light_state(2, 0);
  set_light_state(-1, 0);
  map_kind = MAP_KIND_OUTDOOR;
  set_light_state(1, 0);
  EXPECT_EQ(lights_[0].flags, 0);
  EXPECT_EQ(lights_[1].flags, 0x1);
}

TEST_F(EventWorldTest, AnAnimatedFacetGivenAnUnknownNameBecomesPlain) {
  datagen::LodDirectory dir{"bitmaps",
                            {{"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture()), 0, 0},
                             {"stone", datagen::make_texture_entry(
                                           "stone", datagen::make_pattern_texture(datagen::TexturePattern::stone, 0, 8)),
                              0, 0}}};
  datagen::write_file("bitmaps.lod", datagen::make_data_archive({dir}));
  ASSERT_TRUE(bitmaps_archive.open_bitmaps("bitmaps.lod"));
  facets_[1].attributes = FACET_ANIMATED | 0x1;
  facets_[1].bitmap = 3;
  facets_[2].bitmap = 7;
  set_facet_texture(5, "stone");
  const int stone = bitmaps_archive.find("stone");
  ASSERT_GE(stone, 0);
  EXPECT_EQ(facets_[1].bitmap, stone);
  EXPECT_EQ(facets_[1].attributes, 0x1u);
  EXPECT_EQ(facets_[2].bitmap, 7);
  // A name the archive lacks gives its placeholder.
  set_facet_texture(6, "nosuch");
  EXPECT_EQ(facets_[2].bitmap, bitmaps_archive.find("pending"));
  // Group 0 does nothing.
  extras_[2].group = 0;
  set_facet_texture(0, "stone");
  EXPECT_EQ(facets_[2].bitmap, bitmaps_archive.find("pending"));
}

TEST_F(EventWorldTest, DecorationStateShowsHidesAndChangesKind) {
  load_decoration_kinds();
  add_decoration("barrel", DECORATION_FLAG_HIDDEN | 0x1, 0, 0, 0, 0, 4);
  add_decoration("keg", 0x1, 0, 0, 0, 0, 4);
  add_decoration("crate", DECORATION_FLAG_HIDDEN, 0, 0, 0, 0, 9);
  const int barrel = decoration_descriptions.find_by_name("barrel");
  const int keg = decoration_descriptions.find_by_name("keg");
  const int torch = decoration_descriptions.find_by_name("torch");
  // (g, 1, "0"): shown, the kinds stay.
  set_decoration_state(4, 1, "0");
  EXPECT_EQ(decoration_kind(0), barrel);
  EXPECT_EQ(decoration_kind(1), keg);
  EXPECT_EQ(decoration_flags(0), 0x1);
  EXPECT_EQ(decoration_flags(1), 0x1);
  EXPECT_EQ(decoration_flags(2), DECORATION_FLAG_HIDDEN);
  EXPECT_NE(party.flags & PARTY_FLAG_WORLD_CHANGED, 0u);
  // A name: every decoration of the group takes that kind, and hidden.
  set_decoration_state(4, 0, "torch");
  EXPECT_EQ(decoration_kind(0), torch);
  EXPECT_EQ(decoration_kind(1), torch);
  EXPECT_EQ(decoration_flags(1), 0x1 | DECORATION_FLAG_HIDDEN);
  // An unknown name gives kind 0.
  set_decoration_state(9, 1, "nosuch");
  EXPECT_EQ(decoration_kind(2), 0);
  EXPECT_EQ(decoration_flags(2), 0);
}

// ---- doors ----

TEST_F(EventWorldTest, DoorStates) {
  BLVDoor doors[2] = {};
  indoor_level.doors = doors;
  indoor_level.door_count = 2;
  doors[1].door_id = 7;
  doors[1].move_length = 256;
  doors[1].speed_out = 64;   // towards state 2
  doors[1].speed_back = 32;  // towards state 0
  const struct {
    uint16_t state;
    int32_t time;
    int action;
    uint16_t new_state;
    int32_t new_time;
  } cases[] = {
      {0, 99, 1, 1, 0},      // opens from rest
      {0, 99, 2, 1, 0},      // toggle at state 0 acts as 1
      {2, 99, 2, 3, 0},      // toggle at state 2 acts as 0
      {3, 99, 2, 3, 99},     // toggle on a closing door: nothing
      {1, 99, 2, 1, 99},     // nor on an opening one
      {1, 99, 1, 1, 99},     // already on its way
      {2, 99, 1, 2, 99},     // already there
      {0, 99, 0, 0, 99},
      {3, 99, 0, 3, 99},
      // Reversed halfway: 256 x 128 / 64 - (32 x 256 / 128) x 128 / 64 = 512 - 128.
      {3, 256, 1, 1, 384},
      // 256 x 128 / 32 - (64 x 128 / 128) x 128 / 32 = 1024 - 256.
      {1, 128, 0, 3, 768},
      {3, 15360, 1, 1, 15360},  // a finished travel's time stays
      {1, 15360, 0, 3, 15360},
      {1, 99, 5, 1, 99},        // no such action
  };
  for (const auto& c : cases) {
    doors[1].state = c.state;
    doors[1].time = c.time;
    set_door_state(7, c.action);
    EXPECT_EQ(doors[1].state, c.new_state) << c.state << " " << c.time << " " << c.action;
    EXPECT_EQ(doors[1].time, c.new_time) << c.state << " " << c.time << " " << c.action;
  }
  // A speed of 0 keeps the time instead of dividing by it.
  doors[1].speed_out = 0;
  doors[1].state = 3;
  doors[1].time = 200;
  set_door_state(7, 1);
  EXPECT_EQ(doors[1].state, 1);
  EXPECT_EQ(doors[1].time, 200);
  // An unknown id ends the program.
  const std::optional<int> code = engine_test::exit_code_of([] { set_door_state(8, 1); });
  ASSERT_TRUE(code.has_value());
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().text.find("Unable to find Door ID: 8!"), std::string::npos);
  // A level without doors: nothing.
  indoor_level.doors = nullptr;
  indoor_level.door_count = 0;
  set_door_state(8, 1);
}

TEST_F(EventWorldTest, ScriptCommandsActOnTheLevel) {
  load_decoration_kinds();
  add_decoration("barrel", DECORATION_FLAG_HIDDEN, 0, 0, 0, 0, 2);
  BLVDoor door{};
  door.door_id = 4;
  indoor_level.doors = &door;
  indoor_level.door_count = 1;
  lights_[1].flags = LIGHT_OFF;
  load_map(R"(event 1
0 set_door_state 4 1
1 set_light_state 1 1
2 set_facet_flags 6 8 1
3 set_decoration_state 2 1 "0"
)");
  run_event(1, 0, 1);
  EXPECT_EQ(door.state, 1);
  EXPECT_EQ(lights_[1].flags, 0);
  EXPECT_EQ(facets_[2].attributes, 8u);
  EXPECT_EQ(decoration_flags(0), 0);
  indoor_level.doors = nullptr;
  indoor_level.door_count = 0;
}

// ---- map change and start points ----

TEST_F(EventWorldTest, MapChangeSavesOnlyForAnotherMap) {
  std::vector<std::string> saves;
  save_game_trace = [&](int autosave, int skip_state) {
    saves.push_back(std::to_string(autosave) + " " + std::to_string(skip_state) + " " + current_map_name);
  };
  request_map_change("D01.BLV", 3);  // the same map in other letters
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(loop_request, LOOP_CHANGE_MAP);
  EXPECT_EQ(pending_start_kind, 3);
  loop_request = LOOP_NONE;
  request_map_change("out01.odm", 1);
  EXPECT_EQ(saves, std::vector<std::string>{"1 0 D01.BLV"});  // saved before the name changes
  EXPECT_STREQ(current_map_name, "out01.odm");
  EXPECT_EQ(loop_request, LOOP_CHANGE_MAP);
  EXPECT_EQ(pending_start_kind, 1);
  // The move to "dqx.blv": not from there.
  set_teleport_target(1, 2, 3, 4, 0, 0);
  EXPECT_EQ(enter_dqx_map(), 1);
  EXPECT_STREQ(current_map_name, "dqx.blv");
  EXPECT_EQ(teleport_target.pending, 0);
  EXPECT_EQ(pending_start_kind, 0);
  EXPECT_EQ(enter_dqx_map(), 0);
  save_game_trace = nullptr;
}

TEST_F(EventWorldTest, PartyAtStartPoints) {
  load_decoration_kinds("North Start");
  add_decoration("barrel", 0, 1, 1, 1, 0, 0);
  add_decoration("Party Start", 0, 100, 200, 30, 0, 0, 90);  // no yaw: 90 degrees face 512
  add_decoration("Party Start", 0, 900, 900, 900, 700, 0);   // not the first
  add_decoration("South Start", 0, -5, -6, -7, 1000, 0);
  party.pitch = 9;
  party.speed_z = 4;
  place_party_at_start(0);
  EXPECT_EQ(party.x, 100);
  EXPECT_EQ(party.y, 200);
  EXPECT_EQ(party.z, 30);
  EXPECT_EQ(party.fall_start_z, 30);
  EXPECT_EQ(party.yaw, 512);
  EXPECT_EQ(party.pitch, 0);
  EXPECT_EQ(party.speed_z, 0);
  // The pending move's non-zero values win; a yaw of -1 keeps the start's facing.
  set_teleport_target(0, 77, 0, -1, 5, 0);
  place_party_at_start(2);
  EXPECT_EQ(party.x, -5);
  EXPECT_EQ(party.y, 77);
  EXPECT_EQ(party.z, -7);
  EXPECT_EQ(party.yaw, 1000);
  EXPECT_EQ(party.pitch, 5);
  EXPECT_EQ(teleport_target.pending, 0);
  EXPECT_EQ(teleport_target.yaw, -1);
  // A kind the list lacks ("North Start") or an unknown kind: nothing, the move stays pending.
  set_teleport_target(1, 1, 1, 0, 0, 0);
  place_party_at_start(1);
  place_party_at_start(5);
  EXPECT_EQ(party.x, -5);
  EXPECT_NE(teleport_target.pending, 0);
  // A kind the list has but the level does not place: only the pending move.
  place_party_at_start(3);
  EXPECT_EQ(party.x, 1);
  EXPECT_EQ(party.y, 1);
  EXPECT_EQ(party.yaw, 1000);
  EXPECT_EQ(teleport_target.pending, 0);
}

}  // namespace
