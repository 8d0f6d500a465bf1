/*
 * Decides whether the party gets into a house and, if so, builds the visit that the house screens
 * work on. enter_house resets the screen state, applies opening hours and bans, may redirect to
 * the jail, then has collect_house_residents fill `house_state` before the movie and greeting
 * start. Refusals return early, so `house_state` is replaced only once entry is certain, while
 * `house_screen` is already cleared for a valid id that is then refused.
 */
#include "party/HouseEntry.h"

#include <cstdio>
#include <iterator>

#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/UiActionQueue.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "engine/video/VideoPlayer.h"
#include "orvtext/orvtext.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/StatusLine.h"
#include "party/Transport.h"

HouseRequest house_request;

namespace {

// The position is the icon number stored in a house's exit_picture, so reordering or inserting
// names changes the icons of existing exits.
constexpr const char* kIcons[] = {"", "ticon01", "ticon02", "ticon03", "ticon04", "ticon05",
                                  "istairup", "itrap", "outside", "idoor", "isecdoor"};
constexpr int64_t kPrisonTicks = 123863040;  // a year of game time
constexpr int kPrisonAward = 87;
constexpr int kClosedText = 414, kBannedText = 191;
constexpr int kClosedReaction = 3;
// Houses 1-52 are the ones whose ban time is consulted; party.ban_time is indexed by the house id
// itself, not by id - 1.
constexpr int kLastShop = 52;

// The guilds' membership awards by house id 139-172 (the greeting tells members from others).
int guild_membership_award(int house) {
  if (house >= 139 && house <= 166) {
    static constexpr int kByFour[7] = {54, 52, 55, 53, 58, 57, 56};
    // Four consecutive houses share an award: house 150 gives (150 - 139) / 4 = 2, so award 55.
    return kByFour[(house - 139) / 4];
  }
  if (house == 167 || house == 168) return 59;
  if (house == 169 || house == 170) return 60;
  if (house == 171) return 259;
  if (house == 172) return 256;
  return 0;
}

const char* or_empty(const char* text) { return text ? text : ""; }

// Gives null for a missing or empty name, so a portrait slot can be counted and yet hold no
// texture.
LODTexture* load_icon(const char* name) {
  if (!name || !name[0]) return nullptr;
  return &icons_archive.texture(icons_archive.load_texture(name, LODTextureArchive::kPalette16));
}

void show_closed(const House& h) {
  // Hours are shown on a 12-hour clock: a closing hour of 18 prints as 6 with the second suffix,
  // an opening hour of 9 stays 9 with the first.
  const int open = h.open_hour, close = h.close_hour;
  char line[200];
  _snprintfex(line, sizeof line, game_text(kClosedText), open > 12 ? open - 12 : open,
              or_empty(am_pm_suffixes[open > 12 ? 1 : 0]), close > 12 ? close - 12 : close,
              or_empty(am_pm_suffixes[close > 12 ? 1 : 0]));
  show_status_message(line, 2);
}

// The throne room's jail: a year inside, the fine paid by the term.
void serve_prison_term() {
  party.game_time += kPrisonTicks;
  for (int slot = 1; slot <= Party::kMembers; ++slot) {
    Player& p = *player_slots[slot];
    p.recovery = 0;
    p.daily_word = 0;
  }
  ++party.event_counters[2];
  // Clearing the fine ends the sentence; left standing, it would send the party back to jail at
  // the next throne room.
  party.fine = 0;
  for (int slot = 1; slot <= Party::kMembers; ++slot) player_slots[slot]->set_variable(12, kPrisonAward);
}

void play_greeting(int house) {
  if (house >= 139 && house <= 172) {
    const Player* p = active_player >= 1 ? player_slots[active_player] : nullptr;
    const bool member = p && test_bit(p->award_bits, guild_membership_award(house));
    play_house_sound(house, member ? 1 : 3);
  } else if (house >= kFirstTransportHouse && house < kFirstTransportHouse + kTransportHouses) {
    if (transport_available_today(house - kFirstTransportHouse)) play_house_sound(house, 1);
  } else {
    play_house_sound(house, 1);
  }
}

}  // namespace

bool house_open_at(int open_hour, int close_hour, int hour) {
  if (close_hour == 0) return true;
  // The closing hour itself is already closed. Open 6, close 18 gives last = 17, so hours 6-17
  // pass; open 18, close 6 gives last = 5, so the span wraps and 18-23 and 0-5 pass.
  const int last = close_hour - 1;
  if (last > open_hour) return hour >= open_hour && hour <= last;
  return hour >= open_hour || hour <= last;
}

bool enter_house(int house) {
  show_status_message("", 2);
  ui_action_queue.cut();
  redraw_all = true;
  house_screen.house_dialog_state = 0;
  key_bindings.end_text_entry(ENTRY_STATE_CANCELLED);
  key_bindings.flush();
  // Tested before the range check, which would otherwise refuse both ids as being above
  // kHouseCount.
  if (house == 600 || house == 601) {
    house_request = {HOUSE_REQUEST_WIN_SCREEN, house};
    return false;
  }
  if (house < 1 || house > kHouseCount) return false;
  house_screen = {};
  screen.ClearZBuffer();

  const House& h = houses[house - 1];
  const int hour = GameDate::from_ticks(party.game_time).hour;
  if (!house_open_at(h.open_hour, h.close_hour, hour)) {
    show_closed(h);
    if (active_player >= 1) player_slots[active_player]->play_reaction(kClosedReaction);
    return false;
  }
  if (house <= kLastShop) {
    // A ban holds while its end time lies ahead of the game clock; once past, it is reset to 0 and
    // entry goes on.
    const int64_t ban = party.ban_time[house];
    if (ban != 0 && ban > party.game_time) {
      show_status_message(game_text(kBannedText), 2);
      return false;
    }
    party.ban_time[house] = 0;
  }
  // An event resumed at a later step keeps the sounds already playing.
  if (event_start_step == 0) sound_system.stop_all();

  // `visit` is the house actually shown. Hours and bans were checked for the requested house, but
  // from here on everything uses `visit`, which becomes 187 when a fine is due, so the jail's own
  // hours are not consulted.
  int visit = house;
  const HouseMovie* row = house_movie_of(visit);
  if (row && row->kind == HOUSE_THRONE_ROOM && party.fine != 0) {
    visit = kJailHouse;
    row = house_movie_of(visit);
    serve_prison_term();
  }
  // Must come before the residents are collected, as it wipes portraits, counts and selection.
  house_state = {};
  house_state.house = visit;
  house_state.picture = houses[visit - 1].picture;
  house_screen.current_house_kind = row ? int32_t{row->kind} : int32_t{HOUSE_NONE};

  icons_archive.begin_scope();
  collect_house_residents(visit);
  // With a single portrait there is nothing to choose from, so it is selected at once.
  if (house_state.portrait_count == 1) house_state.selected_portrait = 1;

  if (row && row->movie && row->movie[0]) video_player.open_house_movie(row->movie, 1);
  play_greeting(visit);
  house_state.in_house = true;
  return true;
}

void collect_house_residents(int house) {
  if (house < 1 || house > kHouseCount) return;
  const House& h = houses[house - 1];
  HouseState& s = house_state;
  // The icon is settled first because it decides how many portraits the people may take. A
  // positive quest bit the party lacks turns the exit off, and exit_map then stays 0.
  s.exit_icon = h.exit_picture;
  if (h.exit_quest_bit > 0 && !test_bit(party.quest_bits, h.exit_quest_bit)) s.exit_icon = 0;
  s.portrait_count = 0;
  s.resident_count = 0;
  s.exit_map = 0;
  const HouseMovie* row = house_movie_of(house);
  s.owner_portrait = row ? row->owner_portrait : 0;

  char name[16];
  // Keeps the last slot for the exit: five portraits for owner and residents when there is one,
  // six otherwise.
  const int room = HouseState::kMaxPortraits - (s.exit_icon != 0 ? 1 : 0);
  if (s.owner_portrait != 0) {
    std::snprintf(name, sizeof name, "npc%03u", unsigned(s.owner_portrait));
    s.resident_portraits[s.portrait_count++] = load_icon(name);
  }
  for (int n = 1; n <= MAX_DATA && s.portrait_count < room; ++n) {
    NPCRecord& npc = game_npcs[n];
    if (npc.house != house || (npc.flags & NPC_IN_PARTY)) continue;
    // Residents are numbered from 1 but portraits from 0, and an owner takes portrait 0. The first
    // resident is therefore portrait 1 in a house with an owner and portrait 0 in one without.
    s.residents[++s.resident_count] = &npc;
    // Collecting again for the same house counts a further meeting, so a refresh is not free of
    // side effects.
    count_npc_meeting(npc);
    std::snprintf(name, sizeof name, "npc%03u", unsigned(npc.portrait));
    s.resident_portraits[s.portrait_count++] = load_icon(name);
  }
  if (s.exit_icon != 0) {
    s.resident_portraits[s.portrait_count++] = load_icon(transition_icon_name(s.exit_icon));
    s.exit_map = h.exit_map;
  }
}

const char* transition_icon_name(int icon) {
  return icon >= 0 && icon < int(std::size(kIcons)) ? kIcons[icon] : "";
}
