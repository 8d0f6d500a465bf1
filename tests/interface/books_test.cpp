// The book window's beacon and town-portal pages and their actions: the slots by water magic, the
// beacon's time left and expiry, recalling from an empty or damaged slot, a slot's map through the
// games archive's directory, and a town-portal destination not visited yet.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "creatures/SpellQueue.h"
#include "datagen/book_art.h"
#include "datagen/files.h"
#include "datagen/font_entries.h"
#include "datagen/interface_art.h"
#include "datagen/image.h"
#include "datagen/lod.h"
#include "datagen/pcx.h"
#include "datagen/texture.h"
#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/Books.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "ui_art_fixture.h"

namespace {

constexpr int64_t kMinute = 256;  // ticks
constexpr int64_t kHour = 60 * kMinute, kDay = 24 * kHour;

TEST(BeaconRules, TimeLeftCountsWholeHoursThenDays) {
  struct Case {
    int64_t left;
    uint64_t value;
    int text;
  };
  const Case cases[] = {
      {30 * kMinute, 1, 109},               // under an hour: 1 "Час"
      {kHour + 59 * kMinute, 2, 109},       // one whole hour still says "Час"
      {2 * kHour, 3, 110},                  // then "Часов"
      {22 * kHour + 59 * kMinute, 23, 110},
      {23 * kHour + 10 * kMinute, 1, 56},   // 23 hours: 1 "День", not 24 hours
      {kDay + 5 * kHour, 2, 56},            // a day and 5 hours: 2 "День"
      {2 * kDay, 3, 57},
      {3 * kDay, 4, 57},                    // 3 days: 4 "дней"
  };
  const int64_t now = int64_t{1} << 40;  // far past 32 bits
  for (const Case& c : cases) {
    const BeaconTimeLeft left = beacon_time_left(now + c.left, now);
    EXPECT_EQ(left.value, c.value) << c.left;
    EXPECT_EQ(left.text, c.text) << c.left;
  }
  // A beacon's length in ticks is trunc(seconds x 128 / 30) in 64 bits: one week is 2580480
  // ticks (7 days of 256-tick minutes); 7 seconds are 29.87 ticks, so 29.
  EXPECT_EQ(beacon_expiry(now, 604800), now + 7 * kDay);
  EXPECT_EQ(beacon_expiry(now, 7), now + 29);
  EXPECT_EQ(beacon_expiry(0, int64_t{60} * 604800 * 1000), int64_t{60} * 1000 * 7 * kDay);
  // A beacon that expires exactly now is kept; one tick earlier it has run out.
  LocationBeacon b;
  b.expiry = now;
  EXPECT_TRUE(beacon_still_valid(b, now));
  b.expiry = now - 1;
  EXPECT_FALSE(beacon_still_valid(b, now));
}

TEST(BeaconRules, SlotsFollowWaterMagicMastery) {
  EXPECT_EQ(beacon_slots_offered(0), 1);
  EXPECT_EQ(beacon_slots_offered(10), 1);
  EXPECT_EQ(beacon_slots_offered(SKILL_EXPERT | 4), 3);
  EXPECT_EQ(beacon_slots_offered(SKILL_MASTER | 7), 5);
  EXPECT_EQ(beacon_slots_offered(SKILL_GRAND_MASTER | 10), 5);
}

class BooksTest : public ui_test::UiArtTest {
 protected:
  void SetUp() override {
    UiArtTest::SetUp();
    // The book pictures beside the interface art (the fixture's icons archive is rewritten).
    ASSERT_NO_FATAL_FAILURE(open_interface_icons(entries_of(datagen::make_book_pictures())));
    register_books();
    std::filesystem::create_directories(dir_ / "data");
    datagen::write_file(dir_ / "data" / "games.lod",
                        datagen::make_working_archive({{"d01.blv", {1, 2, 3}, 0, 0}, {"OUT01.ODM", {4, 5, 6}, 0, 0},
                                                       {"zz.odm", {7}, 0, 0}},
                                                      "chapter", true));
    games_archive.allocate_buffers(300, 0);
    ASSERT_TRUE(games_archive.open("data\\games.lod", true));
    for (MapInfo& m : map_stats.maps) m = MapInfo();
    map_stats.count = MapStats::kRows;
    for (int r = 1; r < MapStats::kRows; ++r) map_stats.maps[r] = row("Elsewhere", "far.odm");
    map_stats.maps[1] = row("Dungeon", "d01.blv");
    map_stats.maps[2] = row("Valley", "out01.odm");
    map_stats.maps[9] = MapInfo();  // the first row without a file
    std::snprintf(current_map_name, kMapNameSize, "out01.odm");
    party.game_time = 100 * kDay;
    beacon_mode = 0;
    spell_book_request = {};
    spell_book_request.spell = 33;
    spell_book_request.cost = 30;
    spell_book_request.caster = 1;
    spell_book_request.recovery = 100;
    spell_book_request.duration_seconds = 604800;
    Player& caster = party.players[1];
    caster.skills[SKILL_WATER] = SKILL_EXPERT | 6;
    caster.spell_points = 50;
  }
  void TearDown() override {
    reset_ui_windows();
    games_archive.close_and_free();
    for (MapInfo& m : map_stats.maps) m = MapInfo();
    map_stats.count = 0;
    for (PCXImage& p : beacon_pictures) p.release();
    UiArtTest::TearDown();
  }
  static MapInfo row(const char* name, const char* file) {
    MapInfo m;
    m.name = name;
    m.file_name = file;
    return m;
  }
  static int buttons_with_click(const UiWindow* w, int action) {
    int n = 0;
    for (int i = 0; w && w->button_at(i); ++i) n += w->button_at(i)->click_action == action;
    return n;
  }
  // A beacon in slot `slot` of the caster at (x, y, z) on the games archive's entry `map`.
  LocationBeacon& set_beacon(int slot, int64_t expiry, int map) {
    LocationBeacon& b = party.players[1].beacons[slot];
    b.expiry = expiry;
    b.x = 1000 + slot;
    b.y = -2000;
    b.z = 96;
    b.yaw = 512;
    b.map_index = static_cast<int16_t>(map);
    return b;
  }
};

TEST_F(BooksTest, TheBeaconBookOffersSlotsByWaterMagicAndErasesOnlyBeaconsThatRanOut) {
  const int64_t now = party.game_time;
  set_beacon(0, now, 1);      // expires exactly now: kept
  set_beacon(1, now - 1, 1);  // ran out a tick ago: erased
  set_beacon(2, now + kDay, 1);
  // A picture for slot 1 (the caster is character 2): loaded for the kept slots only.
  datagen::Image picture(92, 68);
  picture.fill_rect(0, 0, 92, 68, {200, 40, 40});
  datagen::write_file(dir_ / "data" / "pelgo21.pcx", datagen::make_pcx(picture));
  datagen::write_file(dir_ / "data" / "pelgo22.pcx", datagen::make_pcx(picture));
  press(ACTION_OPEN_BEACON_BOOK);
  ASSERT_NE(current_window, nullptr);
  EXPECT_EQ(current_window->kind, WINDOW_BOOK);
  EXPECT_EQ(current_window->param, kBookBeacon);
  EXPECT_EQ(ui_state, UI_BOOK);
  EXPECT_NE(game_timer.paused, 0);
  // Expert water magic: three slot buttons, the two mode tabs, the close button.
  EXPECT_EQ(buttons_with_click(current_window, ACTION_BEACON_SLOT), 3);
  EXPECT_EQ(buttons_with_click(current_window, ACTION_BEACON_MODE), 2);
  EXPECT_EQ(buttons_with_click(current_window, ACTION_ESCAPE), 1);
  const LocationBeacon* slots = party.players[1].beacons;
  EXPECT_EQ(int64_t{slots[0].expiry}, now);
  EXPECT_EQ(slots[0].x, 1000);
  EXPECT_EQ(int64_t{slots[1].expiry}, 0);
  EXPECT_EQ(slots[1].x, 0);
  EXPECT_EQ(slots[1].map_index, 0);
  EXPECT_EQ(int64_t{slots[2].expiry}, now + kDay);
  EXPECT_EQ(beacon_pictures[0].width, 92);
  EXPECT_EQ(beacon_pictures[1].pixels, nullptr);
  EXPECT_EQ(beacon_pictures[2].pixels, nullptr);  // no file, no archive entry: no picture
  // The page draws; the close button ends mode 3 and the book's loading scope.
  draw_book(current_window->param);
  press(ACTION_ESCAPE);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(current_window, nullptr);
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_EQ(icons_archive.scope_depth(), 0);
  EXPECT_EQ(beacon_pictures[0].pixels, nullptr);
}

TEST_F(BooksTest, RecallingFromAnEmptyOrDamagedSlotDoesNothingAndAKeptOneMovesTheParty) {
  party.x = 5, party.y = 6, party.z = 7;
  set_beacon(1, party.game_time + kDay, 300);  // a map index past the games archive's directory
  set_beacon(2, party.game_time + kDay, 1);    // "OUT01.ODM": the current map
  press(ACTION_OPEN_BEACON_BOOK);
  press(ACTION_BEACON_MODE, 1);
  EXPECT_EQ(beacon_mode, 1);
  for (int slot : {0, 1, 3}) {  // empty; bad map index; not offered (expert: slots 0-2)
    SCOPED_TRACE(slot);
    press(ACTION_BEACON_SLOT, slot);
    EXPECT_EQ(beacon_slot_chosen, 0);
    EXPECT_EQ(party.players[1].spell_points, 50);
    EXPECT_EQ(party.players[1].recovery, 0);
    EXPECT_EQ(party.x, 5);
    EXPECT_EQ(ui_state, UI_BOOK);
  }
  draw_book(kBookBeacon);  // the damaged slot shows no map name and nothing fails
  press(ACTION_BEACON_SLOT, 2);
  EXPECT_EQ(party.players[1].spell_points, 20);
  EXPECT_GT(party.players[1].recovery, 0);
  EXPECT_EQ(party.x, 1002);
  EXPECT_EQ(party.y, -2000);
  EXPECT_EQ(party.z, 96);
  EXPECT_EQ(party.yaw, 512);
  EXPECT_EQ(loop_request, LOOP_NONE);  // the same map: no level change
  EXPECT_EQ(ui_state, UI_GAME);        // 113 closed the book
  EXPECT_EQ(current_window, nullptr);
}

TEST_F(BooksTest, ASlotsMapIsFoundThroughTheGamesArchivesDirectory) {
  EXPECT_EQ(map_row_of_archive_entry(0), 1);  // "d01.blv"
  EXPECT_EQ(map_row_of_archive_entry(1), 2);  // "OUT01.ODM" matches "out01.odm"
  EXPECT_EQ(map_row_of_archive_entry(2), 9);  // no row names "zz.odm": the first row without a file
  for (int bad : {-1, 3, 300, 32767}) EXPECT_EQ(map_row_of_archive_entry(bad), 0) << bad;
  EXPECT_EQ(games_archive_index_of("out01.odm"), 1);
  EXPECT_EQ(games_archive_index_of("nowhere.odm"), -1);
}

TEST_F(BooksTest, SettingABeaconStoresThePlaceTheMapAndTheExpiry) {
  party.x = 300, party.y = 400, party.z = 50, party.yaw = 1024, party.pitch = 3;
  press(ACTION_OPEN_BEACON_BOOK);
  // Two clicks before the book closes: the first slot takes the beacon, the second nothing.
  ui_action_queue.push(ACTION_BEACON_SLOT, 1, 0);
  press(ACTION_BEACON_SLOT, 2);
  EXPECT_EQ(int64_t{party.players[1].beacons[2].expiry}, 0);
  const LocationBeacon& b = party.players[1].beacons[1];
  EXPECT_EQ(int64_t{b.expiry}, party.game_time + 7 * kDay);
  EXPECT_EQ(b.x, 300);
  EXPECT_EQ(b.y, 400);
  EXPECT_EQ(b.z, 50);
  EXPECT_EQ(b.yaw, 1024);
  EXPECT_EQ(b.pitch, 3);
  EXPECT_EQ(b.map_index, 1);
  EXPECT_EQ(party.players[1].spell_points, 20);
  EXPECT_EQ(beacon_slot_chosen, 1);
  // The next drawing posts 181, which closes the book with its feedback already drawn.
  draw_book(current_window->param);
  process_ui_actions();
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(current_window, nullptr);
}

TEST_F(BooksTest, AnUnvisitedDestinationEndsTheDrainAndAVisitedOneTakesTheParty) {
  press(ACTION_OPEN_TOWN_PORTAL_BOOK, 0);
  ASSERT_NE(current_window, nullptr);
  EXPECT_EQ(current_window->param, kBookTownPortal);
  EXPECT_EQ(buttons_with_click(current_window, ACTION_TOWN_PORTAL_DESTINATION), 6);
  town_portal_caster = 1;
  party.x = 5;
  // Destination 0 (row 21, visit bit 206) is not visited: the drain stops there, the action after
  // it waits for the next frame, nothing is spent and the book stays open.
  ui_action_queue.push(ACTION_TOWN_PORTAL_DESTINATION, 0, 0);
  ui_action_queue.push(ACTION_BEACON_MODE, 1, 0);
  process_ui_actions();
  EXPECT_EQ(party.x, 5);
  EXPECT_EQ(party.players[1].spell_points, 50);
  EXPECT_EQ(beacon_mode, 0);
  EXPECT_FALSE(ui_action_queue.empty());
  EXPECT_EQ(ui_state, UI_BOOK);
  process_ui_actions();
  EXPECT_EQ(beacon_mode, 1);
  // Visited, on the current map (row 21 names "out01.odm" here): the party is there at once.
  map_stats.maps[21] = row("River", "out01.odm");
  set_bit(party.quest_bits, 206, true);
  press(ACTION_TOWN_PORTAL_DESTINATION, 0);
  EXPECT_EQ(party.x, -5121);
  EXPECT_EQ(party.y, 2107);
  EXPECT_EQ(party.yaw, 1536);
  EXPECT_EQ(party.players[1].spell_points, 30);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(current_window, nullptr);
  // Opened for a gate master (NPC id 5 as the window's param2): the portal marks its service used
  // and costs the party's casters nothing.
  game_npcs[5] = NPCRecord();
  press(ACTION_OPEN_TOWN_PORTAL_BOOK, 5);
  ASSERT_NE(current_window, nullptr);
  EXPECT_EQ(current_window->param2, 5);
  press(ACTION_TOWN_PORTAL_DESTINATION, 0);
  EXPECT_EQ(game_npcs[5].used_today, 1);
  EXPECT_EQ(party.players[1].spell_points, 30);
  EXPECT_EQ(ui_state, UI_GAME);
  game_npcs[5] = NPCRecord();
}

}  // namespace
