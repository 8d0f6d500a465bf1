/*
 * Carries the book window from opening to clean-up, with the page chosen by the window's param at
 * each stage. Opening loads the common art first and then the page's own pictures and buttons;
 * drawing works from those slots and fonts, and clean-up drops them. The journal pages are handed
 * on, while the beacon and town-portal pages are done here. The beacon page ties a member's stored
 * beacons to picture files and map rows. The town-portal page uses the z-buffer as a map of
 * picture numbers to find what lies under the cursor.
 */
#include "interface/Books.h"

#include "interface/BookPages.h"

#include <cstdio>
#include <strings.h>

#include "engine/data/Font.h"
#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/Party.h"
#include "plat/files.h"

// Entries 0 and 1 ask a list page to turn forward and back. Only these two are cleared when a book
// opens.
int32_t book_requests[8] = {};
int32_t map_book_open = 0;
Font* book_font = nullptr;
Font* book2_font = nullptr;
Font* autonote_font = nullptr;
Font* spell_font = nullptr;
UiWindow* book_feedback_window = nullptr;

int32_t beacon_mode = 0;
int32_t beacon_caster = 0;
int32_t beacon_slot_chosen = 0;
PCXImage beacon_pictures[kBeaconSlots];

// The destinations' landing points: the same spots the town portal has always used, each on the
// map its MapStats row names.
const TownPortalDestination town_portal_destinations[kTownPortalDestinations] = {
    {"tpbrindly", 260, 206, 80, 55, 206, -5121, 2107, 1, 1536, 0, 21},
    {"tpelf", 324, 84, 66, 56, 208, -15148, -10240, 1473, 0, 0, 4},
    {"tpwarlock", 147, 182, 68, 65, 207, -10519, 5375, 753, 512, 0, 3},
    {"tpisland", 385, 239, 72, 67, 211, 3114, -11055, 513, 0, 0, 10},
    {"tpheaven", 390, 17, 67, 67, 209, -158, 7624, 1, 512, 0, 7},
    {"tphell", 19, 283, 74, 59, 210, -1837, -4247, 65, 65, 0, 8},
};

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kPageTurnSound = 230, kBookCloseSound = 231;
constexpr int kCloseText = 79;
constexpr int kSlotWidth = 92, kSlotHeight = 68;
// The first four slots are the corners and the fifth sits in the middle at (171, 155). Offering 1,
// 3 or 5 slots takes that many from the front of these arrays.
constexpr int kSlotX[kBeaconSlots] = {61, 281, 61, 281, 171};
constexpr int kSlotY[kBeaconSlots] = {84, 84, 228, 228, 155};
constexpr int kTabX = 415, kSetTabY = 13, kRecallTabY = 48, kTabWidth = 39, kTabHeight = 36;

// The pictures of the open page, as slots of the icons archive (-1 none).
struct BookPictures {
  int map_frame = -1;                  // "mapbordr"
  int slot_frame = -1;                 // "lb_bordr"
  int background = -1;                 // "sbmap" or "townport"
  int tab_up = -1, tab_down = -1;      // "tab-an-6a", "tab-an-6b"
  int destinations[kTownPortalDestinations] = {-1, -1, -1, -1, -1, -1};
};
// The slot numbers hold only inside the icons scope opened by load_book_art, so both the loading
// and the clean-up reset them to -1.
BookPictures pictures;

void play(int id) { sound_system.play_sound(id, 0, 0, -1, 0, 0, 0, 0); }

int load(const char* name) { return icons_archive.load_texture(name, LODTextureArchive::kPalette16); }

// A slot of -1 gives null, and the draw helpers then skip the picture, so art that did not load
// leaves a gap and nothing else.
const LODTexture* texture(int slot) { return slot >= 0 ? &icons_archive.texture(slot) : nullptr; }

void draw_opaque(int x, int y, int slot) {
  if (const LODTexture* t = texture(slot)) screen.DrawTexture(x, y, t);
}

void draw_transparent(int x, int y, int slot) {
  if (const LODTexture* t = texture(slot)) screen.DrawTextureTransparent(x, y, t);
}

bool has_picture(const PCXImage& image) { return image.pixels != nullptr && image.width > 0 && image.height > 0; }

// Page titles: centred at row 22 of the box from (8, 8), lines 3 pixels closer.
void draw_title(int box_width, const char* text) {
  if (book2_font && text) book2_font->draw_centered(FontWindow::of(8, 8, box_width, 344), 0, 22, 0, text, 3);
}

const Player* caster_record() {
  return beacon_caster >= 0 && beacon_caster < Party::kMembers ? &party.players[beacon_caster] : nullptr;
}

// Without a valid caster the page still offers one slot.
int offered_slots() {
  const Player* p = caster_record();
  return p ? beacon_slots_offered(p->skills[SKILL_WATER]) : 1;
}

void load_book_art() {
  // Sounds are stopped before the page-turn sound starts; the other way round it would be cut off
  // at once. The scope likewise has to begin before the first load, so that end_scope releases
  // everything the book loaded.
  sound_system.stop_all();
  icons_archive.begin_scope();
  play(kPageTurnSound);
  pictures = BookPictures{};
  pictures.map_frame = load("mapbordr");
  book_font = Font::load("book.fnt", {"FONTPAL"});
  book2_font = Font::load("book2.fnt", {"FONTPAL"});
  autonote_font = Font::load("autonote.fnt", {"FONTPAL"});
  spell_font = Font::load("spell.fnt", {"FONTPAL"});
}

// Buttons are made only for the offered slots, but all five stored beacons are checked for expiry.
// An expert gets three buttons, yet a beacon left in slot 4 or 5 is still loaded or wiped here.
void open_beacon_page(UiWindow& window) {
  beacon_slot_chosen = 0;
  pictures.slot_frame = load("lb_bordr");
  pictures.background = load("sbmap");
  pictures.tab_down = load("tab-an-6b");
  pictures.tab_up = load("tab-an-6a");
  add_button(&window, kTabX, kSetTabY, kTabWidth, kTabHeight, BUTTON_RECTANGLE, 0, ACTION_BEACON_MODE, 0, 0,
             shell_game_text(375));
  add_button(&window, kTabX, kRecallTabY, kTabWidth, kTabHeight, BUTTON_RECTANGLE, 0, ACTION_BEACON_MODE, 1, 0,
             shell_game_text(523));
  const int offered = offered_slots();
  for (int i = 0; i < offered; ++i)
    add_button(&window, kSlotX[i], kSlotY[i], kSlotWidth, kSlotHeight, BUTTON_RECTANGLE, ACTION_HINT_BEACON_SLOT,
               ACTION_BEACON_SLOT, i, 0, "");
  if (beacon_caster < 0 || beacon_caster >= Party::kMembers) return;
  Player& caster = party.players[beacon_caster];
  for (int i = 0; i < kBeaconSlots; ++i) {
    // Released before the expiry test, because the drawing takes a slot without a picture as empty
    // and an expired beacon must look that way.
    beacon_pictures[i].release();
    if (beacon_still_valid(caster.beacons[i], party.game_time))
      load_beacon_picture(i, beacon_caster + 1);
    else
      caster.beacons[i] = LocationBeacon{};  // run out
  }
}

// Every destination gets a button, visited or not. Whether one shows up on the page is decided at
// drawing time by its quest bit.
void open_town_portal_page(UiWindow& window) {
  pictures.background = load("townport");
  for (int d = 0; d < kTownPortalDestinations; ++d) {
    const TownPortalDestination& t = town_portal_destinations[d];
    pictures.destinations[d] = load(t.picture);
    add_button(&window, t.x, t.y, t.width, t.height, BUTTON_RECTANGLE, ACTION_HINT_TOWN_PORTAL,
               ACTION_TOWN_PORTAL_DESTINATION, d, 0, "");
  }
}

uint32_t id_under_cursor() {
  int x = 0, y = 0;
  // The cursor is checked against the screen before it indexes the buffer; outside it the answer
  // is 0, which stands for no picture.
  if (!mouse_position(x, y) || !screen.zbuffer || x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  return screen.zbuffer[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)] & 0xFFFF;
}

}  // namespace

int beacon_slots_offered(uint16_t water_skill_word) {
  switch (skill_mastery(water_skill_word)) {
    case 4:
    case 3:
      return 5;
    case 2:
      return 3;
    default:
      return 1;
  }
}

// The multiplication comes first so that the fraction is lost only once: 1 second gives 128 / 30 =
// 4 ticks, and 3600 seconds give 15360.
int64_t beacon_expiry(int64_t now, int64_t duration_seconds) { return now + duration_seconds * 128 / 30; }

bool beacon_still_valid(const LocationBeacon& beacon, int64_t now) { return beacon.expiry >= now; }

BeaconTimeLeft beacon_time_left(int64_t expiry, int64_t now) {
  const int64_t left = expiry > now ? expiry - now : 0;
  // Whole game seconds (30 per 128 ticks), then whole minutes, then whole hours.
  const uint64_t ticks = static_cast<uint64_t>(left);
  // Whole groups of 128 ticks and the remainder are converted apart, so a huge tick count is not
  // multiplied by 30 in full. For 300 ticks that is 2 * 30 + 44 * 30 / 128 = 60 + 10 = 70 seconds.
  const uint64_t seconds = ticks / 128 * 30 + ticks % 128 * 30 / 128;
  const uint64_t hours = seconds / 60 / 60;
  const uint64_t days = hours / 24;
  // The started hour or day counts as a full one, so the number is at least 1. With 5 full hours
  // left the value is 6; with 23 it would reach 24 and becomes 1 day; with 25 hours it is 2 days.
  if (days == 0) {
    if (hours + 1 < 24) return {hours + 1, hours <= 1 ? 109 : 110};
    return {1, 56};
  }
  return {days + 1, days < 2 ? 56 : 57};
}

const char* games_archive_entry_name(int index) {
  if (!games_archive.is_open() || index < 0 || index >= games_archive.entry_count()) return nullptr;
  return games_archive.entry(index).name;
}

int games_archive_index_of(const char* name) {
  if (!name || !games_archive.is_open()) return -1;
  for (int i = 0; i < games_archive.entry_count(); ++i)
    if (strcasecmp(games_archive.entry(i).name, name) == 0) return i;
  return -1;
}

int map_row_of_archive_entry(int index) {
  const char* name = games_archive_entry_name(index);
  if (!name) return 0;
  // One pass serves both answers: a match returns at once, while the first row without a file name
  // is kept as the fallback. If there is neither, the result is 0, which callers take as no row
  // because the search starts at 1.
  int first_empty = 0;
  for (int row = 1; row < MapStats::kRows; ++row) {
    const char* file = map_stats.maps[row].file_name;
    if (file && strcasecmp(file, name) == 0) return row;
    if (!file && first_empty == 0) first_empty = row;
  }
  return first_empty;
}

void load_beacon_picture(int slot, int character) {
  if (slot < 0 || slot >= kBeaconSlots || character < 1 || character > Party::kMembers) return;
  PCXImage& image = beacon_pictures[slot];
  image.release();
  char path[48];
  // The slot is counted from 0 but the file names count from 1, so character 2 with slot 0 reads
  // pelgo21.pcx.
  std::snprintf(path, sizeof path, "data\\pelgo%d%d.pcx", character, slot + 1);
  if (FILE* file = plat::fopen(path, "rb")) {
    if (image.load_stream(file, PCXImage::kModeHeap, true) != PCXImage::kDone) image.release();
    // A loose file that opens ends the search even when it fails to load, so the archive's entry
    // does not stand in for a damaged one.
    return;
  }
  char entry[48];
  std::snprintf(entry, sizeof entry, "pelgo%d%d.pcx", character, slot + 1);
  if (!save_archive.is_open()) return;
  // The working archive stays open: the picture is read from where its entry begins.
  if (FILE* file = save_archive.find(entry, false)) {
    if (image.load_stream(file, PCXImage::kModeHeap, false) != PCXImage::kDone) image.release();
  }
}

// The requests are cleared before the page is set up, so a page turn asked for in an earlier book
// does not move the new one.
void open_book(UiWindow& window) {
  load_book_art();
  add_button(&window, 475, 445, 158, 34, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0, shell_game_text(kCloseText));
  ui_state = UI_BOOK;
  book_requests[0] = book_requests[1] = 0;
  switch (window.param) {
    case kBookBeacon:
      open_beacon_page(window);
      break;
    case kBookTownPortal:
      open_town_portal_page(window);
      break;
    case kBookQuests:
    case kBookAutonotes:
    case kBookMap:
    case kBookCalendar:
    case kBookHistory:
      open_book_page(window);
      break;
    default:
      break;
  }
}

void release_book_art() {
  // Each font pointer is nulled after its delete, since the drawing tests these pointers and a
  // later book loads them anew.
  for (Font** font : {&book_font, &book2_font, &autonote_font, &spell_font}) {
    delete *font;
    *font = nullptr;
  }
  for (PCXImage& image : beacon_pictures) image.release();
  play(kBookCloseSound);
  pictures = BookPictures{};
  icons_archive.end_scope();
  map_book_open = 0;
}

void draw_book(int param) {
  // Drawn ahead of the page. The town-portal page draws this button a second time after its own
  // background.
  if (const LODTexture* close = skin_texture(SKIN_CLOSE_BUTTON)) screen.DrawTexture(471, 445, close);
  switch (param) {
    case kBookBeacon:
      draw_beacon_book();
      break;
    case kBookTownPortal:
      draw_town_portal_book();
      break;
    case kBookQuests:
      draw_quest_book();
      break;
    case kBookAutonotes:
      draw_autonote_book();
      break;
    case kBookMap:
      draw_map_book();
      break;
    case kBookCalendar:
      draw_calendar_book();
      break;
    case kBookHistory:
      draw_history_book();
      break;
    default:
      break;
  }
}

void draw_beacon_book() {
  const bool recall = beacon_mode == 1;
  draw_opaque(8, 8, pictures.background);
  draw_title(428, shell_game_text(recall ? 523 : 375));
  // The tab of the current mode takes tab_up and the other takes tab_down, so the two lines pick
  // opposite pictures.
  draw_transparent(kTabX, kSetTabY, recall ? pictures.tab_down : pictures.tab_up);
  draw_transparent(kTabX, kRecallTabY, recall ? pictures.tab_up : pictures.tab_down);
  const Player* caster = caster_record();
  const int offered = offered_slots();
  for (int i = 0; i < offered; ++i) {
    const int x = kSlotX[i], y = kSlotY[i];
    const int frame_x = x - 2, frame_y = y - 2;
    const int line = spell_font ? spell_font->line_height() : 0;
    // The picture, not the beacon record, decides whether a slot counts as filled. An empty slot
    // is left out when recalling, as there is nothing to go to, and shows a frame with a text when
    // setting.
    if (!has_picture(beacon_pictures[i])) {
      if (recall) continue;
      draw_transparent(frame_x, frame_y, pictures.slot_frame);
      if (spell_font)
        spell_font->draw_centered(FontWindow::of(x, y, kSlotWidth, kSlotHeight), 0, kSlotHeight / 2 - line / 2, 1,
                                  shell_game_text(19), 3);
      continue;
    }
    draw_transparent(frame_x, frame_y, pictures.slot_frame);
    screen.DrawImage(x, y, &beacon_pictures[i]);
    if (!spell_font || !caster) continue;
    const LocationBeacon& b = caster->beacons[i];
    // The texts get a window wider than the slot, centred on it, so that a long name stays on
    // one line.
    const int text_x = x + kSlotWidth / 2 - 100;
    // Row 0 means the map index could not be matched; the name is then left out but the time is
    // still drawn.
    const int row = map_row_of_archive_entry(b.map_index);
    const char* name = row > 0 ? map_stats.maps[row].name : nullptr;
    if (name) spell_font->draw_centered(FontWindow::of(text_x, y - 6 - line, 200, line), 0, 0, 1, name, 3);
    const BeaconTimeLeft left = beacon_time_left(b.expiry, party.game_time);
    const char* word = shell_game_text(left.text);
    char text[64];
    std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(left.value), word ? word : "");
    spell_font->draw_centered(FontWindow::of(text_x, y + kSlotHeight + 4, 200, line), 0, 0, 1, text, 3);
  }
  // Queued instead of closed here, because closing would free the fonts and pictures in the middle
  // of their own drawing.
  if (beacon_slot_chosen) ui_action_queue.push(ACTION_BOOK_CLOSE_DRAWN, 0, 0);
}

void draw_town_portal_book() {
  // The buffer must be empty before the pictures are stamped, or old depth values under the cursor
  // could be read as destination numbers.
  screen.ClearZBuffer();
  draw_transparent(8, 8, pictures.background);
  if (const LODTexture* close = skin_texture(SKIN_CLOSE_BUTTON)) screen.DrawTexture(471, 445, close);
  for (int d = 0; d < kTownPortalDestinations; ++d) {
    const TownPortalDestination& t = town_portal_destinations[d];
    // Unvisited destinations are not stamped, so the cursor finds nothing there. The others are
    // stamped as d + 1, which keeps 0 free for the bare page.
    if (!test_bit(party.quest_bits, t.visit_bit)) continue;
    if (const LODTexture* picture = texture(pictures.destinations[d]))
      screen.StampIdMask(t.x, t.y, picture, static_cast<uint32_t>(d + 1));
  }
  // Read after all stamps are in place. Only the picture under the cursor is then drawn visibly,
  // for example id 3 draws destination 2.
  const uint32_t id = id_under_cursor();
  if (id >= 1 && id <= kTownPortalDestinations) {
    const TownPortalDestination& t = town_portal_destinations[id - 1];
    if (test_bit(party.quest_bits, t.visit_bit)) draw_opaque(t.x, t.y, pictures.destinations[id - 1]);
  }
  draw_title(460, shell_game_text(10));
}

void register_books() {
  set_window_kind_handlers(WINDOW_BOOK, {[](UiWindow& w) { open_book(w); }, [](UiWindow&) { release_book_art(); },
                                         [](UiWindow& w) { draw_book(w.param); }});
}
