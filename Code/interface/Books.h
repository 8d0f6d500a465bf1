// The book window (kind 9, mode 3): one full-screen window over the 3D view whose `param` chooses
// the page: 177 the location beacon, 195 the town portal, and the journal pages 200-203 and 224
// (quests, autonotes, map, calendar, history: BookPages.h). The window's set-up loads the
// common art (four fonts, the map frame) and the page's pictures into one loading scope of the
// icons archive, adds the close button and the page's buttons; its clean-up releases them all; its
// drawing runs each frame.
//
// Also the two spells that end in a book: the beacon's slots (the caster's five 28-byte
// `LocationBeacon` records, party/Party.h) with their pictures "data\pelgo%d%d.pcx", and the
// town-portal destinations. The dispatcher's handlers 177-183 and 195 (BeaconPortal.cpp) open the
// books, turn their button clicks into the book state and carry the two spells out.
//
// Owned by the interface. The start-up registers kind 9 (register_books). Main thread only.
#pragma once
#include <cstdint>

class Font;
class PCXImage;
struct LocationBeacon;
struct UiWindow;

constexpr int kBookBeacon = 177;
constexpr int kBookTownPortal = 195;
constexpr int kBeaconSlots = 5;
constexpr int kTownPortalDestinations = 6;

// ---- book state (one set for every kind-9 page) ----
extern int32_t book_requests[8];
extern int32_t map_book_open;
extern Font* book_font;      // "book.fnt"
extern Font* book2_font;     // "book2.fnt", page titles
extern Font* autonote_font;  // "autonote.fnt"
extern Font* spell_font;     // "spell.fnt", beacon slot texts
// The press-feedback window a book button left open (kind 99), closed with the book; null none.
extern UiWindow* book_feedback_window;

// ---- the location beacon ----
extern int32_t beacon_mode;         // 0 set, 1 recall
extern int32_t beacon_caster;       // the casting member's index 0-3
extern int32_t beacon_slot_chosen;  // set by a slot's click; the next draw closes the book
extern PCXImage beacon_pictures[kBeaconSlots];

// The slots the book offers by the caster's water-magic skill word: 5 with master or grand
// master, 3 with expert, otherwise 1.
int beacon_slots_offered(uint16_t water_skill_word);
// A beacon set at `now` for `duration_seconds` game seconds runs out at
// now + trunc(duration x 128 / 30) ticks (64-bit throughout).
int64_t beacon_expiry(int64_t now, int64_t duration_seconds);
// A beacon is kept while its expiry is at least `now` (one that expires exactly now is kept).
bool beacon_still_valid(const LocationBeacon& beacon, int64_t now);
// The time a beacon has left as the book shows it: the number and the game text after it
// (109 "Час", 110 "Часов", 56 "День", 57 "дней").
struct BeaconTimeLeft {
  uint64_t value;
  int text;
};
BeaconTimeLeft beacon_time_left(int64_t expiry, int64_t now);
// The name of entry `index` of the games archive's directory; null when the archive is closed or
// the index lies outside its directory (a beacon slot's map index is outside input).
const char* games_archive_entry_name(int index);
// The position of the map `name` in the games archive's directory (case-insensitive); -1 none.
int games_archive_index_of(const char* name);
// The `MapStats` row of entry `index` of the games archive's directory: the first row from 1 whose
// file name equals the entry's name (case-insensitive), else the first row without a file name.
// 0 for an index outside the directory.
int map_row_of_archive_entry(int index);
// (Re)loads entry `slot` (0-4) of beacon_pictures for character 1-4: the loose file
// "data\pelgo%d%d.pcx" first, else the entry "pelgo%d%d.pcx" of the working archive; when neither
// exists (or either is damaged) the entry holds no picture. Numbers outside the ranges: nothing.
void load_beacon_picture(int slot, int character);

// ---- the town portal ----
struct TownPortalDestination {
  const char* picture;
  int x, y, width, height;  // the picture's place on the map page
  int visit_bit;            // the party's quest bit that opens the destination
  int32_t tx, ty, tz;       // where the party lands
  int yaw, pitch;
  int map_row;              // the destination's MapStats row
};
extern const TownPortalDestination town_portal_destinations[kTownPortalDestinations];

// ---- the window ----
// Set-up of a kind-9 window by its `param`.
void open_book(UiWindow& window);
// Clean-up of a kind-9 window.
void release_book_art();
// Draws the page of that `param` (each frame).
void draw_book(int param);
void draw_beacon_book();
void draw_town_portal_book();

// Registers window kind 9's set-up, clean-up and drawing; the start-up calls it.
void register_books();

// ---- the dispatcher's handlers (BeaconPortal.cpp) ----
// 177: the beacon book for spell_book_request's caster (kind 9, param 177, current_window, mode 3).
void open_beacon_book();
// 195: the town-portal book; `npc` is the gate master's NPC id (0: the spell's caster).
void open_town_portal_book(int32_t npc);
// 178: the beacon mode (0 set, 1 recall) and its sound.
void set_beacon_mode(int mode);
// 179: a slot chosen: nothing when recalling from an empty slot (or one whose map is unknown), nor
// after a slot was chosen already, nor without the beacon book open; otherwise the cast completes
// and the beacon is recalled or set.
void choose_beacon_slot(int slot);
// 180 and 182: the status-line hints of a beacon slot and of a destination.
void hint_beacon_slot(int slot);
void hint_town_portal(int destination);
// 181: the close button is drawn; 113 follows.
void close_book_drawn();
// 183: the party goes to the destination; false (and nothing done) when the destination was not
// visited yet: the dispatcher then ends its drain for this frame. Nothing without the portal book.
bool town_portal_to(int destination);
// 113's clean-up in mode 3 (before the common close): the book's feedback window, the save
// thumbnails, the game timer.
void close_book_window_state();
