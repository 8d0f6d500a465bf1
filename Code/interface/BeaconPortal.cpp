// The dispatcher's handlers of the two spells that end in a book: the location beacon (177-181)
// and the town portal (182, 183, 195).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "creatures/ActorAI.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/sound/Sound.h"
#include "engine/system/FormatCheck.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/Books.h"
#include "interface/UiActionQueue.h"
#include "interface/UiDispatcher.h"
#include "interface/UiActions.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/Party.h"

namespace {

constexpr int kTownPortalCost = 20;

// A game text used as a format: the text when its conversions are exactly `kinds`, else the text
// printed as it stands (texts are data).
std::string text_format(int index, const char* kinds) { return format_or_literal(shell_game_text(index), kinds); }

const char* map_name_of_row(int row) {
  return row > 0 && row < MapStats::kRows ? map_stats.maps[row].name : nullptr;
}

Player* beacon_caster_record() {
  return beacon_caster >= 0 && beacon_caster < Party::kMembers ? &party.players[beacon_caster] : nullptr;
}

// The open book window of that page, or null (a stray action finds no book and does nothing).
UiWindow* open_book_page(int page) {
  return current_window && current_window->in_use() && current_window->kind == WINDOW_BOOK &&
                 current_window->param == page
             ? current_window
             : nullptr;
}

UiWindow* open_book_window(int page, int32_t npc) {
  sound_system.stop_all();
  game_timer.pause();
  UiWindow* window = open_window(0, 0, 640, 480, WINDOW_BOOK, page, npc);
  if (!window) {
    game_timer.resume();
    return nullptr;
  }
  current_window = window;
  redraw_all = true;
  return window;
}

// The book closes: 113 follows, which ends mode 3.
void close_book_now() {
  ui_action_queue.push(ACTION_ESCAPE, 1, 0);
  free_save_slot_thumbnails();
  if (book_feedback_window && book_feedback_window->in_use()) close_window(book_feedback_window);
  book_feedback_window = nullptr;
  if (current_window && current_window->in_use()) close_window(current_window);
  current_window = nullptr;
}

// The cast that waited for the book completes: points, recovery and the spell's sound.
void complete_beacon_cast(Player& caster) {
  const SpellBookRequest& r = spell_book_request;
  caster.spell_points -= r.cost;
  const int recovery = std::max(r.recovery, 0);
  if (party.turn_based) {
    party.turn_recovery[beacon_caster] = recovery;
    caster.set_recovery(recovery);
    turn_based_party_member_acted();
  } else {
    caster.set_recovery(static_cast<int32_t>(ini_settings.party_recovery_factor * recovery * 2.1333f));
  }
  if (r.spell >= 1 && r.spell <= 99)
    sound_system.play_sound(spell_sound_ids[r.spell], 0, 0, -1, 0, r.sound_slot, 0, 0);
}

void place_party(int32_t x, int32_t y, int32_t z, int yaw, int pitch) {
  party.x = x;
  party.y = y;
  party.z = party.fall_start_z = z;
  party.yaw = yaw & 2047;
  party.pitch = pitch;
  party.speed_z = 0;
  party.flags |= PARTY_FLAG_WORLD_CHANGED;
}

// Leaves the current map for `file` (an entry of the games archive): the running game is already
// saved; the map's leave events run and the loop changes the level, landing at the target.
void change_map_to(const char* file, int32_t x, int32_t y, int32_t z, int yaw, int pitch) {
  run_leave_map_events();
  set_current_map_name(file);
  app_flags |= APP_SKIP_WORLD_STEP;
  loop_request = LOOP_CHANGE_MAP;
  set_teleport_target(x, y, z, yaw, pitch, 0);
}

}  // namespace

void open_beacon_book() {
  if (ui_state == UI_BOOK) return;
  beacon_caster = spell_book_request.caster;
  if (!beacon_caster_record()) return;
  open_book_window(kBookBeacon, 0);
}

void open_town_portal_book(int32_t npc) {
  if (ui_state == UI_BOOK) return;
  open_book_window(kBookTownPortal, npc);
}

void set_beacon_mode(int mode) {
  if (mode != 0 && mode != 1) return;
  beacon_mode = mode;
  sound_system.play_sound(204 + mode, 0, 0, -1, 0, 0, 0, 0);
}

void choose_beacon_slot(int slot) {
  Player* caster = beacon_caster_record();
  if (!caster || !open_book_page(kBookBeacon) || slot < 0 || slot >= beacon_slots_offered(caster->skills[SKILL_WATER]))
    return;
  // A second click before the book closes chooses nothing more (the cast is paid once).
  if (beacon_slot_chosen) return;
  LocationBeacon& beacon = caster->beacons[slot];
  const bool recall = beacon_mode == 1;
  // An empty slot recalls nothing and costs nothing; nor does one whose map index names no entry
  // of the games archive (a damaged save).
  const char* map = recall ? games_archive_entry_name(beacon.map_index) : nullptr;
  if (recall && (beacon.expiry == 0 || !map)) return;
  beacon_slot_chosen = 1;
  complete_beacon_cast(*caster);
  if (recall) {
    if (lod_name_compare(map, current_map_name) != 0) {
      save_game(0, 0);
      change_map_to(map, beacon.x, beacon.y, beacon.z, beacon.yaw, beacon.pitch);
    } else {
      place_party(beacon.x, beacon.y, beacon.z, beacon.yaw, beacon.pitch);
    }
    close_book_now();
    return;
  }
  char path[48];
  std::snprintf(path, sizeof path, "data\\pelgo%d%d.pcx", beacon_caster + 1, slot + 1);
  // The picture goes to a temporary file renamed over the old one: a failed write keeps the old.
  save_view_thumbnail(path);
  load_beacon_picture(slot, beacon_caster + 1);
  beacon.expiry = beacon_expiry(party.game_time, spell_book_request.duration_seconds);
  beacon.x = party.x;
  beacon.y = party.y;
  beacon.z = party.z;
  beacon.yaw = static_cast<int16_t>(party.yaw);
  beacon.pitch = static_cast<int16_t>(party.pitch);
  const int index = games_archive_index_of(current_map_name);
  if (index >= 0 && index <= INT16_MAX) beacon.map_index = static_cast<int16_t>(index);
}

void hint_beacon_slot(int slot) {
  const Player* caster = beacon_caster_record();
  if (!current_window || !caster || slot < 0 || slot >= kBeaconSlots) return;
  const bool has_picture = beacon_pictures[slot].pixels != nullptr;
  const char* slot_map = map_name_of_row(map_row_of_archive_entry(caster->beacons[slot].map_index));
  char line[300];
  if (beacon_mode == 1) {
    if (!has_picture) return;
    _snprintfex(line, sizeof line, text_format(474, "s").c_str(), slot_map ? slot_map : "");
  } else {
    const char* here = map_name_of_row(map_stats.find_by_file_name(current_map_name));
    if (has_picture && here)
      _snprintfex(line, sizeof line, text_format(475, "ss").c_str(), here, slot_map ? slot_map : "");
    else
      _snprintfex(line, sizeof line, text_format(476, "s").c_str(), here ? here : "Not in Map Stats");
  }
  set_status_text(line);
}

void close_book_drawn() {
  close_feedback_drawn = true;
  ui_action_queue.push(ACTION_ESCAPE, 0, 0);
}

void hint_town_portal(int destination) {
  if (destination < 0 || destination >= kTownPortalDestinations) return;
  const TownPortalDestination& t = town_portal_destinations[destination];
  if (test_bit(party.quest_bits, t.visit_bit)) {
    char line[300];
    const char* name = map_name_of_row(t.map_row);
    _snprintfex(line, sizeof line, text_format(35, "s").c_str(), name ? name : "");
    set_status_text(line);
  } else {
    hint_text[0] = 0;
    status_redraw = true;
  }
}

bool town_portal_to(int destination) {
  UiWindow* book = open_book_page(kBookTownPortal);
  if (!book || destination < 0 || destination >= kTownPortalDestinations) return true;
  const TownPortalDestination& t = town_portal_destinations[destination];
  if (!test_bit(party.quest_bits, t.visit_bit)) return false;
  // The row must name a map the games archive holds; otherwise the portal leads nowhere.
  const char* file = t.map_row < MapStats::kRows ? map_stats.maps[t.map_row].file_name : nullptr;
  if (!file || games_archive_index_of(file) < 0) return true;
  save_game(0, 0);
  if (lod_name_compare(file, current_map_name) == 0) {
    place_party(t.tx, t.ty, t.tz, t.yaw, t.pitch);
  } else {
    change_map_to(file, t.tx, t.ty, t.tz, t.yaw, t.pitch);
    reset_actors_to_start();
  }
  const int32_t npc = book->param2;
  if (npc != 0) {
    if (NPCRecord* record = get_npc(npc)) record->used_today = 1;
  } else if (town_portal_caster < Party::kMembers) {
    party.players[town_portal_caster].spell_points -= kTownPortalCost;
  }
  ui_action_queue.push(ACTION_ESCAPE, 1, 0);
  return true;
}

void close_book_window_state() {
  if (book_feedback_window && book_feedback_window->in_use()) close_window(book_feedback_window);
  book_feedback_window = nullptr;
  free_save_slot_thumbnails();
  game_timer.resume();
}
