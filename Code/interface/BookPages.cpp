/*
 * Draws the quest, autonote, map, calendar and history books and turns clicks on their buttons
 * into page changes. open_journal_book opens the window, open_book_page loads the pictures, adds
 * the buttons and builds the entry list, and a draw function paints the whole page. A click is not
 * carried out at once: book_button sets a flag in book_requests, and the next draw acts on it and
 * clears it. The books share one list and one paging state, so open_book_page resets both. Tabs
 * are drawn before the requests are used up, because they show the click and need the last frame's
 * entry count.
 */
#include "interface/BookPages.h"

#include <algorithm>
#include <cstdio>

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/FormatCheck.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "interface/Books.h"
#include "interface/Minimap.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/TextPlaceholders.h"
#include "world/Automap.h"

// Numbers of the open book's entries in reading order. A quest or autonote takes one row; a
// history entry takes one row for each page its text fills, so there a row is a page.
int32_t book_list[kBookListCapacity] = {};
int32_t book_list_count = 0;
// Row of book_list at the top of the current page.
int32_t book_first = 0;
// Rows the last frame drew. It is counted while drawing, since the height of the texts decides how
// many fit; 0 sends page_book_list back to the first page.
int32_t book_shown = 0;
// Depth of the stack in book_page_sizes: 0 on the first page, one more for each page turned
// forward.
int32_t book_page = 0;
// How many rows each page left behind had shown. Pages hold differing numbers of entries, so
// turning back needs the stored count.
uint8_t book_page_sizes[kBookListCapacity] = {};
// Runs parallel to book_list in the history book: which page of its entry a row stands for, from
// 0.
uint8_t history_page_parts[kBookListCapacity] = {};
// Not reset when a book opens, so the autonote book comes back at the category last viewed.
int32_t book_autonote_category = 0;

namespace {

constexpr int kPageTurnSound = 230;
constexpr int kTabSound = 75;
// Button size of the map page's tabs, and the fallback of width_of and height_of when a slot has
// no texture.
constexpr int kListButtonWidth = 50, kListButtonHeight = 34;

// The entries' text box of the quest and autonote pages, and the row past which a page ends.
constexpr int kBoxX = 48, kBoxY = 70, kBoxWidth = 360, kBoxHeight = 264;
// The category tabs of the autonote page: the chosen ("b") and the others ("a"), from the view
// corner, with their button labels.
constexpr int kCategoryChosenX[kAutonoteCategories] = {398, 399, 397, 397, 397, 397};
constexpr int kCategoryChosenY[kAutonoteCategories] = {113, 150, 188, 226, 264, 302};
constexpr int kCategoryOtherY[kAutonoteCategories] = {113, 150, 188, 226, 263, 302};
constexpr int kCategoryOtherX = 408;
constexpr int kCategoryLabels[kAutonoteCategories] = {85, 137, 8, 141, 123, 662};
// The numbers in the names do not follow the category index: category 3 uses picture 5, category 4
// picture 4, category 5 picture 8. Take names from this table instead of building them from the
// index.
constexpr const char* kCategoryPictures[kAutonoteCategories][2] = {
    {"tab-an-1a", "tab-an-1b"}, {"tab-an-2a", "tab-an-2b"}, {"tab-an-3a", "tab-an-3b"},
    {"tab-an-5a", "tab-an-5b"}, {"tab-an-4a", "tab-an-4b"}, {"tab-an-8a", "tab-an-8b"},
};

// moon_phase_by_day: the phase of each day of the 28-day month.
constexpr uint8_t kMoonPhaseByDay[28] = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3,
                                         4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 1, 1, 1, 1};

// The pictures of the open page, as slots of the icons archive (-1 none). They lie in the book's
// loading scope, which the window's clean-up ends.
struct PagePictures {
  int background = -1;
  int divider = -1;                            // "divbar"
  int previous_on = -1, previous_off = -1;     // "tab-an-6b", "tab-an-6a"
  int next_on = -1, next_off = -1;             // "tab-an-7b", "tab-an-7a"
  int category[kAutonoteCategories][2] = {};   // "a", "b"
  int map_frame = -1;                          // "mapbordr"
  // The map page's tabs: on and off by request.
  int zoom_in[2] = {-1, -1}, zoom_out[2] = {-1, -1};
  // Same order as the map page's requests 2 to 5, so pan[d] goes with book_requests[d + 2].
  int pan[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};  // north, south, east, west
};
PagePictures pictures;

void play(int id) { sound_system.play_sound(id, 0, 0, -1, 0, 0, 0, 0); }

int load(const char* name) { return icons_archive.load_texture(name, LODTextureArchive::kPalette16); }

// A slot of -1 or past the archive's count gives null, and the draw helpers then draw nothing, so
// a picture without a slot leaves a gap on the page.
const LODTexture* texture(int slot) {
  return slot >= 0 && slot < icons_archive.count() ? &icons_archive.texture(slot) : nullptr;
}

int width_of(int slot) {
  const LODTexture* t = texture(slot);
  return t ? t->width : kListButtonWidth;
}
int height_of(int slot) {
  const LODTexture* t = texture(slot);
  return t ? t->height : kListButtonHeight;
}

void draw_opaque(int x, int y, int slot) {
  if (const LODTexture* t = texture(slot)) screen.DrawTexture(x, y, t);
}

void draw_transparent(int x, int y, int slot) {
  if (const LODTexture* t = texture(slot)) screen.DrawTextureTransparent(x, y, t);
}

// Backgrounds and tabs are placed from the view corner, but the entry texts, dividers and automap
// use fixed screen coordinates. Moving the viewport would shift the first group and not the
// second.
int corner_x() { return viewport.x1; }
int corner_y() { return viewport.y1; }

LODTexture* button_picture(int slot) { return slot >= 0 ? const_cast<LODTexture*>(texture(slot)) : nullptr; }

// Page titles: centred at row 22 of the box from (8, 8), 460 x 344, lines 3 pixels closer.
constexpr int kTitleBoxX = 8, kTitleBoxY = 8, kTitleBoxWidth = 460, kTitleBoxHeight = 344;
FontWindow title_box() { return FontWindow::of(kTitleBoxX, kTitleBoxY, kTitleBoxWidth, kTitleBoxHeight); }

void draw_title(const char* text) {
  if (book2_font && text) book2_font->draw_centered(title_box(), 0, 22, 0, text, 3);
}

// A game text used as a format: the text when its conversions are exactly `kinds`, else the text
// printed as it stands (texts are data).
std::string text_format(int index, const char* kinds) { return format_or_literal(shell_game_text(index), kinds); }

const char* text_or_empty(const char* text) { return text ? text : ""; }

// Also drops the stored page sizes, since book_page is their count. Needed whenever book_list is
// rebuilt for other contents, because old sizes do not fit the new entries.
void reset_paging() {
  book_first = book_page = book_shown = 0;
}

void load_scroll_tabs() {
  pictures.previous_on = load("tab-an-6b");
  pictures.next_on = load("tab-an-7b");
  pictures.previous_off = load("tab-an-6a");
  pictures.next_off = load("tab-an-7a");
}

// Call load_scroll_tabs first: the sizes and pictures of the buttons come from its slots. The
// parameters 11 and 10 become requests 1 (previous) and 0 (next) in book_button.
void add_scroll_buttons(UiWindow& window) {
  add_button(&window, corner_x() + 398, corner_y() + 1, width_of(pictures.previous_on), height_of(pictures.previous_on),
             BUTTON_RECTANGLE, 0, ACTION_BOOK_BUTTON, 11, 0, shell_game_text(192),
             {button_picture(pictures.previous_on)});
  add_button(&window, corner_x() + 398, corner_y() + 38, width_of(pictures.next_on), height_of(pictures.next_on),
             BUTTON_RECTANGLE, 0, ACTION_BOOK_BUTTON, 10, 0, shell_game_text(193), {button_picture(pictures.next_on)});
}

// The scroll tabs of the list pages; book_shown is still the last frame's.
void draw_scroll_tabs() {
  // A waiting click shows the "off" picture for this one frame, as page_book_list clears the
  // request afterwards. Without a click, the tab is lit when there is a page to go back to.
  if (!book_requests[1] && book_first != 0)
    draw_transparent(corner_x() + 398, corner_y() + 1, pictures.previous_on);
  else
    draw_transparent(corner_x() + 407, corner_y() + 2, pictures.previous_off);
  // With 7 entries, first row 4 and 3 shown, 4 + 3 < 7 is false and the tab stays off.
  if (!book_requests[0] && book_first + book_shown < book_list_count)
    draw_transparent(corner_x() + 398, corner_y() + 38, pictures.next_on);
  else
    draw_transparent(corner_x() + 407, corner_y() + 38, pictures.next_off);
}

// Must give the same box that build_history_list measured with; otherwise the page numbers in
// history_page_parts point at the wrong lines.
FontWindow history_box() {
  const int line = autonote_font ? autonote_font->line_height() : 0;
  return FontWindow::of(kBoxX, kBoxY, kBoxWidth, history_box_height(line));
}

// Entry n keeps its time at index n - 1, so n starts at 1. The result is null for a number out of
// range or a row without text.
const char* history_entry_text(int n) {
  if (n < 1 || n >= kHistoryRows || !history_texts[n].text) return nullptr;
  const int64_t stamp = party.history_times[n - 1];
  return expand_text_placeholders(history_texts[n].text, 0, nullptr, 0, 0, &stamp);
}

// The entries of the quest and autonote pages from book_first on: each one whole, a divider under
// it; the entry whose end passes row 264 is the page's last.
template <typename TextOf>
void draw_entries(TextOf text_of) {
  // An entry 30 pixels high at top 70 ends at 100; its divider goes to row 112 and the next entry
  // starts at 124.
  int top = kBoxY;
  for (int i = book_first; i < book_list_count && i < kBookListCapacity; ++i) {
    // Counted before the checks below, so an entry without text, or the one that ends the page,
    // still belongs to this page and the next page starts after it.
    ++book_shown;
    const char* text = text_of(book_list[i]);
    if (!text || !autonote_font) continue;
    const FontWindow box = FontWindow::of(kBoxX, top, kBoxWidth, kBoxHeight);
    autonote_font->draw_text(box, 1, 0, 0, text);
    const int end = top + autonote_font->text_height(text, box, 1);
    // The limit is a screen row, not a height below the box's top. The entry that passes it has
    // already been drawn whole; it just gets no divider and no successor.
    if (end > kBoxHeight) break;
    draw_transparent(100, end + 12, pictures.divider);
    top = end + 24;
  }
}

const char* quest_text(int n) { return n >= 1 && n < kQuestTexts ? quest_texts[n] : nullptr; }
const char* autonote_text(int n) { return n >= 1 && n < kAutonoteTexts ? autonote_texts[n].text : nullptr; }

// Finds the button that a request number belongs to, so book_button can show it pressed. Null when
// no book is open or no button has that parameter.
UiButton* book_window_button(int param) {
  if (!current_window || !current_window->in_use() || current_window->kind != WINDOW_BOOK) return nullptr;
  for (UiButton* b = current_window->first_button; b; b = b->next)
    if (b->click_action == ACTION_BOOK_BUTTON && b->action_param == param) return b;
  return nullptr;
}

}  // namespace

// ---- lists and paging ----

void build_quest_list() {
  book_list_count = 0;
  // The bit number is also the text number, so quests are listed by number and not by when they
  // were received. A set bit without a text is left out.
  for (int n = 1; n <= 511 && book_list_count < kBookListCapacity; ++n)
    if (test_bit(party.quest_bits, n) && quest_text(n)) book_list[book_list_count++] = n;
}

// Leaves the paging alone; a caller that switches category must call reset_paging as well.
void build_autonote_list(int category) {
  book_list_count = 0;
  for (int n = 1; n <= 195 && book_list_count < kBookListCapacity; ++n)
    if (autonote_texts[n].category == category && test_bit(party.autonote_bits, n) && autonote_text(n))
      book_list[book_list_count++] = n;
}

// Rounds the box down to whole line steps, so that a page of a long entry does not end in the
// middle of a line. A line height of 16 gives a step of 13 and 264 / 13 * 13 = 260. A step of zero
// or less, as without a font, gives the full 264 and avoids the division.
int history_box_height(int line_height) {
  const int step = line_height - 3;
  return step > 0 ? kBoxHeight / step * step : kBoxHeight;
}

// Splits entries into pages ahead of drawing. The font and box height must be those
// draw_history_book uses.
void build_history_list(Font* font, int box_height) {
  book_list_count = 0;
  std::fill(std::begin(history_page_parts), std::end(history_page_parts), uint8_t{0});
  const FontWindow box = FontWindow::of(kBoxX, kBoxY, kBoxWidth, box_height);
  for (int n = 1; n < kHistoryRows; ++n) {
    // A zero time marks an entry that has not been recorded.
    if (party.history_times[n - 1] == 0) continue;
    const char* text = history_entry_text(n);
    if (!text) continue;
    const int h = font ? font->text_height(text, box, 1) : 0;
    // For a box of 260, a text 500 high gives 497 / 260 + 1 = 2 pages, and one 200 high gives 1.
    // Without a font the height counts as 0 and the entry still gets one page.
    const int pages = box_height > 0 ? std::max(h - 3, 0) / box_height + 1 : 1;
    for (int part = 0; part < pages && book_list_count < kBookListCapacity; ++part) {
      history_page_parts[book_list_count] = static_cast<uint8_t>(std::min(part, 255));
      book_list[book_list_count++] = n;
    }
  }
}

// Carries out a waiting page turn, then clears both requests and the count, so the caller must
// draw the entries afterwards to fill book_shown again. If page one showed 4 entries, turning
// forward stores 4 and moves book_first to 4; turning back takes the 4 off and returns to 0.
void page_book_list() {
  if (book_requests[0] && book_first + book_shown < book_list_count) {
    play(kPageTurnSound);
    if (book_page < kBookListCapacity) {
      book_page_sizes[book_page] = static_cast<uint8_t>(std::clamp(book_shown, 0, 255));
      ++book_page;
      book_first += book_shown;
    }
  }
  if (book_requests[1] && book_page != 0) {
    play(kPageTurnSound);
    --book_page;
    book_first -= book_page_sizes[book_page];
  }
  // Nothing shown last frame, as on a book's first frame, or a first row of 0 means the start of
  // the list. Emptying the stack here keeps book_page in step with book_first.
  if (book_shown == 0 || book_first < 1) {
    book_first = 0;
    book_page = 0;
  }
  book_requests[0] = book_requests[1] = 0;
  book_shown = 0;
}

// ---- the calendar ----

const char* time_of_day_word(int hour) {
  if (hour == 5) return shell_game_text(55);
  if (hour == 20) return shell_game_text(566);
  if (hour >= 6 && hour <= 19) return shell_game_text(56);
  return shell_game_text(567);
}

// The double remainder also folds negative days into the table: -1 becomes 27.
int moon_phase_of_day(int day_of_month) { return kMoonPhaseByDay[((day_of_month % 28) + 28) % 28]; }

// Builds one of the six calendar lines; any other line number gives an empty string. Text that
// does not fit the buffer is cut.
std::string calendar_line(int line, const GameDate& date, const char* map_name) {
  char text[300];
  text[0] = 0;
  switch (line) {
    case 0: {
      // Twelve-hour clock: 0 shows as 12, 12 stays 12 and 13 becomes 1. The suffix below is chosen
      // from the 24-hour value.
      const int hour = date.hour > 12 ? date.hour - 12 : date.hour == 0 ? 12 : date.hour;
      const char* suffix = am_pm_suffixes[date.hour >= 12 && date.hour <= 23 ? 1 : 0];
      std::snprintf(text, sizeof text, "%s\t100:\t110%d:%02d %s - %s", text_or_empty(shell_game_text(526)), hour,
                    date.minute, text_or_empty(suffix), text_or_empty(time_of_day_word(date.hour)));
      break;
    }
    case 1:
      // Days and months count from 0 in GameDate, hence the + 1 for display, while the name tables
      // take the raw value. Day 8 shows as 9 with weekday name 1.
      std::snprintf(text, sizeof text, "%s\t100:\t110%d - %s", text_or_empty(shell_game_text(56)), date.day + 1,
                    text_or_empty(weekday_names[((date.day % 7) + 7) % 7]));
      break;
    case 2:
      std::snprintf(text, sizeof text, "%s\t100:\t110%d - %s", text_or_empty(shell_game_text(146)), date.month + 1,
                    text_or_empty(month_names[std::clamp(date.month, 0, 11)]));
      break;
    case 3:
      std::snprintf(text, sizeof text, "%s\t100:\t110%d", text_or_empty(shell_game_text(245)), date.year);
      break;
    case 4:
      std::snprintf(text, sizeof text, "%s\t100:\t110%s", text_or_empty(shell_game_text(530)),
                    text_or_empty(moon_phase_names[moon_phase_of_day(date.day)]));
      break;
    case 5:
      std::snprintf(text, sizeof text, "%s\t100:\t110%s", text_or_empty(shell_game_text(531)),
                    map_name ? map_name : "Unknown");
      break;
    default:
      break;
  }
  return text;
}

// ---- the automap's place in the map page ----

namespace {

// 0 zoom in, 1 zoom out, 2 north, 3 south, 4 east, 5 west.
void map_page_automap_request(int request) {
  switch (request) {
    case 0: automap_view.zoom_in(); break;
    case 1: automap_view.zoom_out(); break;
    case 2: automap_view.pan_north(); break;
    case 3: automap_view.pan_south(); break;
    case 4: automap_view.pan_east(); break;
    case 5: automap_view.pan_west(); break;
    default: break;
  }
}

// Run when the map book is opened, not on each draw; otherwise it would undo the player's panning.
// The clamp follows because the party's position becomes the centre unchecked.
void map_page_automap_centre() {
  automap_view.automap_centre_x = party.x;
  automap_view.automap_centre_y = party.y;
  automap_view.clamp();
}

}  // namespace

// ---- set-up ----

void open_book_page(UiWindow& window) {
  // Slots, requests and paging left by another book must go before the page is chosen; an old
  // request would otherwise act on the new page's first frame.
  pictures = PagePictures{};
  for (int32_t& request : book_requests) request = 0;
  reset_paging();
  book_list_count = 0;
  switch (window.param) {
    case kBookQuests:
      pictures.background = load("sbquiknot");
      pictures.divider = load("divbar");
      load_scroll_tabs();
      add_scroll_buttons(window);
      build_quest_list();
      break;
    case kBookAutonotes:
      pictures.background = load("sbautnot");
      pictures.divider = load("divbar");
      load_scroll_tabs();
      for (int c = 0; c < kAutonoteCategories; ++c)
        for (int k = 0; k < 2; ++k) pictures.category[c][k] = load(kCategoryPictures[c][k]);
      add_scroll_buttons(window);
      for (int c = 0; c < kAutonoteCategories; ++c) {
        const int slot = pictures.category[c][1];
        // The button takes the size of the chosen picture. Its parameter is c + 2 because requests
        // 0 and 1 are the page turns.
        add_button(&window, corner_x() + kCategoryChosenX[c], corner_y() + kCategoryChosenY[c], width_of(slot),
                   height_of(slot), BUTTON_RECTANGLE, 0, ACTION_BOOK_BUTTON, c + 2, 0,
                   shell_game_text(kCategoryLabels[c]), {button_picture(slot)});
      }
      // Checked before use, as the value selects both the list and the tab drawn as chosen.
      if (book_autonote_category < 0 || book_autonote_category >= kAutonoteCategories) book_autonote_category = 0;
      build_autonote_list(book_autonote_category);
      break;
    case kBookMap: {
      // Tells book_button that parameters 2 to 5 now mean panning and not autonote categories.
      map_book_open = 1;
      pictures.background = load("sbmap");
      pictures.map_frame = load("mapbordr");
      pictures.zoom_in[0] = load("zoom-on");
      pictures.zoom_out[0] = load("zoot-on");
      pictures.zoom_in[1] = load("zoom-off");
      pictures.zoom_out[1] = load("zoot-off");
      static constexpr const char* kPan[4][2] = {
          {"tabNon", "tabNoff"}, {"tabSon", "tabSoff"}, {"tabEon", "tabEoff"}, {"tabWon", "tabWoff"}};
      for (int d = 0; d < 4; ++d)
        for (int k = 0; k < 2; ++k) pictures.pan[d][k] = load(kPan[d][k]);
      add_button(&window, corner_x() + 398, corner_y() + 1, kListButtonWidth, kListButtonHeight, BUTTON_RECTANGLE, 0,
                 ACTION_BOOK_BUTTON, 0, 0, shell_game_text(251), {button_picture(pictures.zoom_in[0])});
      add_button(&window, corner_x() + 398, corner_y() + 38, kListButtonWidth, kListButtonHeight, BUTTON_RECTANGLE, 0,
                 ACTION_BOOK_BUTTON, 1, 0, shell_game_text(252), {button_picture(pictures.zoom_out[0])});
      static constexpr int kPanY[4] = {113, 150, 188, 226};
      static constexpr int kPanLabel[4] = {192, 193, 573, 572};
      // These buttons get no picture. A click on one shows through draw_map_book, which draws the
      // "off" tab for that frame.
      for (int d = 0; d < 4; ++d)
        add_button(&window, corner_x() + 397, corner_y() + kPanY[d], kListButtonWidth, kListButtonHeight,
                   BUTTON_RECTANGLE, 0, ACTION_BOOK_BUTTON, d + 2, 0, shell_game_text(kPanLabel[d]));
      break;
    }
    case kBookCalendar:
      pictures.background = load("sbdate-time");
      break;
    case kBookHistory: {
      pictures.background = load("sbplayrnot");
      load_scroll_tabs();
      add_scroll_buttons(window);
      const int line = autonote_font ? autonote_font->line_height() : 0;
      build_history_list(autonote_font, history_box_height(line));
      break;
    }
    default:
      break;
  }
  book_shown = 0;
}

// ---- the pages ----

void draw_quest_book() {
  draw_opaque(corner_x(), corner_y(), pictures.background);
  draw_scroll_tabs();
  draw_title(shell_game_text(174));
  page_book_list();
  draw_entries(quest_text);
}

void draw_autonote_book() {
  draw_opaque(corner_x(), corner_y(), pictures.background);
  draw_scroll_tabs();
  bool changed = false;
  for (int c = 0; c < kAutonoteCategories; ++c) {
    const bool requested = book_requests[c + 2] != 0;
    // Clicking the category already open makes no sound and does not send the reader back to its
    // first page.
    if (requested && c != book_autonote_category) {
      play(kTabSound);
      changed = true;
    }
    if (requested || c == book_autonote_category) {
      book_autonote_category = c;
      draw_transparent(corner_x() + kCategoryChosenX[c], corner_y() + kCategoryChosenY[c], pictures.category[c][1]);
    } else {
      draw_transparent(corner_x() + kCategoryOtherX, corner_y() + kCategoryOtherY[c], pictures.category[c][0]);
    }
  }
  draw_title(shell_game_text(154));
  // A new category starts at its first page. The page turn is skipped then, as the old position
  // and sizes belong to the former list.
  if (changed) {
    build_autonote_list(book_autonote_category);
    reset_paging();
  } else {
    page_book_list();
  }
  // Clears the category requests too, which page_book_list does not touch, and drops a page turn
  // that came together with a category change.
  for (int32_t& request : book_requests) request = 0;
  book_shown = 0;
  draw_entries(autonote_text);
}

void draw_history_book() {
  draw_opaque(corner_x(), corner_y(), pictures.background);
  draw_scroll_tabs();
  const FontWindow box = history_box();
  page_book_list();
  // The title goes with the page drawn now: the first page of its entry only.
  if (book_first < book_list_count && history_page_parts[book_first] == 0) {
    const int n = book_list[book_first];
    if (n >= 1 && n < kHistoryRows && history_texts[n].title) draw_title(history_texts[n].title);
  }
  // Covers an empty history; these early returns leave book_shown at 0.
  if (book_first >= book_list_count || !autonote_font) return;
  const char* text = history_entry_text(book_list[book_first]);
  if (!text) return;
  // Skips the pages before this one. Part 0 starts at the top of the text; part 1 starts one box
  // height of lines further down.
  const char* rest = autonote_font->skip_lines(text, box, 1, history_page_parts[book_first]);
  // The lines below the page's last whole line step belong to the next page (skip_lines passes
  // a whole box height a page), so the limit lets the last of them end 3 pixels past the box.
  if (rest) autonote_font->draw_text(box, 1, 0, 0, rest, false, box.top + box.height + 3);
  // One list row is one page here, so a page turn moves by exactly one row.
  book_shown = 1;
}

void draw_map_book() {
  draw_opaque(corner_x(), corner_y(), pictures.background);
  // The zoom-in tab is lit below 12 * 128 = 1536, the zoom-out tab from 4 * 128 = 512 upwards.
  const int zoom = automap_view.automap_zoom / 128;
  const int cx = corner_x(), cy = corner_y();
  if (!book_requests[0] && zoom < 12)
    draw_transparent(cx + 398, cy + 1, pictures.zoom_in[0]);
  else
    draw_transparent(cx + 408, cy + 2, pictures.zoom_in[1]);
  if (!book_requests[1] && zoom > 3)
    draw_transparent(cx + 398, cy + 38, pictures.zoom_out[0]);
  else
    draw_transparent(cx + 408, cy + 38, pictures.zoom_out[1]);
  static constexpr int kOnX[4] = {398, 399, 397, 397}, kY[4] = {113, 150, 188, 226};
  for (int d = 0; d < 4; ++d) {
    if (!book_requests[d + 2])
      draw_transparent(cx + kOnX[d], cy + kY[d], pictures.pan[d][0]);
    else
      draw_transparent(cx + 408, cy + kY[d], pictures.pan[d][1]);
  }
  // Requests are carried out after the tabs have shown them and before the automap is drawn, so
  // the new view appears in the same frame. Several requests together make one sound.
  bool any = false;
  for (int r = 0; r < 6; ++r) {
    if (!book_requests[r]) continue;
    any = true;
    map_page_automap_request(r);
  }
  if (any) play(kTabSound);
  for (int r = 0; r < 6; ++r) book_requests[r] = 0;
  draw_automap(97, 49, 361, 313);
  // Drawn after the automap so that the border lies over the map's edges.
  draw_transparent(75, 22, pictures.map_frame);
  const int row = map_stats.find_by_file_name(current_map_name);
  if (row > 0 && row < MapStats::kRows && map_stats.maps[row].name && book2_font)
    book2_font->draw_centered(title_box(), -14, 12, 0, map_stats.maps[row].name, 3);
  if (font_comic) {
    char line[120];
    _snprintfex(line, sizeof line, text_format(659, "ii").c_str(), party.x, party.y);
    font_comic->draw_centered(title_box(), 0, 320, 0, line, 0);
  }
}

void draw_calendar_book() {
  const uint16_t colour = rgb_to_pixel16(75, 75, 75);
  draw_opaque(corner_x(), corner_y(), pictures.background);
  draw_title(shell_game_text(186));
  if (!book_font) return;
  const GameDate date = GameDate::from_ticks(party.game_time);
  const int row = map_stats.find_by_file_name(current_map_name);
  const char* map_name = row > 0 && row < MapStats::kRows ? map_stats.maps[row].name : nullptr;
  // Lines stand two steps apart: with a line height of 14 the step is 11 and they start at rows
  // 55, 77, 99 and so on to 165.
  const int step = book_font->line_height() - 3;
  for (int k = 0; k < 6; ++k) {
    const std::string line = calendar_line(k, date, map_name);
    book_font->draw_text(title_box(), 70, 55 + 2 * k * step, colour, line.c_str());
  }
}

// ---- the dispatcher's handlers ----

void book_button(int param) {
  if (!current_window || !current_window->in_use() || current_window->kind != WINDOW_BOOK) return;
  // Page turns return here without press feedback; draw_scroll_tabs shows the click itself.
  if (param == 10 || param == 11) {
    book_requests[param - 10] = 1;
    return;
  }
  if (param < 0 || param > 7) return;
  book_requests[param] = 1;
  // The pan buttons carry no picture to show pressed. Zoom clicks (0 and 1) and autonote tabs (2
  // to 7) go on to the feedback window.
  if (map_book_open && param >= 2 && param <= 5) return;
  if (UiButton* button = book_window_button(param)) open_press_feedback(WINDOW_FEEDBACK_TRANSPARENT, button, 1);
}

// Opens a book from the game or in place of another window. An action that names none of the five
// books returns before anything is changed.
void open_journal_book(int action) {
  int index = -1;
  switch (action) {
    case kBookQuests: index = 0; break;
    case kBookAutonotes: index = 1; break;
    case kBookMap: index = 2; break;
    case kBookCalendar: index = 3; break;
    case kBookHistory: index = 4; break;
    default: return;
  }
  // Happens before the screen is checked, so queued actions are dropped even when the screen
  // refuses the book.
  ui_action_queue.cut();
  switch (ui_state) {
    case UI_GAME:
      break;
    case UI_BOOK:
      // Another book: the open one closes with its own clean-up first.
      close_book_window_state();
      if (current_window && current_window->in_use()) close_window(current_window);
      current_window = nullptr;
      break;
    case UI_REST: case UI_CHARACTER: case UI_CHARACTER_STATS: case UI_CHARACTER_SKILLS: case UI_CHARACTER_AWARDS:
    case UI_CHARACTER_INVENTORY:
      // These screens keep loading scopes of their own that only their Escape closes.
      return;
    default:
      if (current_window && current_window->in_use()) close_window(current_window);
      current_window = nullptr;
      break;
  }
  game_timer.pause();
  sound_system.stop_all();
  // Done before the window opens, so the map's first frame already shows the party's surroundings.
  if (action == kBookMap) map_page_automap_centre();
  UiWindow* window = open_window(0, 0, 640, 480, WINDOW_BOOK, action, 0);
  // Without a window nothing would later end the pause, so the timer is resumed here.
  if (!window) {
    game_timer.resume();
    return;
  }
  current_window = window;
  redraw_all = true;
  // Holds the main screen's book button down while the book is open; close_book_window_state
  // closes this feedback window.
  if (UiButton* button = main_screen_buttons.books[index])
    book_feedback_window = open_press_feedback(WINDOW_FEEDBACK_HOLD, button, 0);
  // Opening a book settles its notice. The blinkers have their own numbering: history is button 4
  // but blinker 2, and the map and calendar have none here.
  switch (action) {
    case kBookQuests:
      book_blinkers[0] = 0;
      quest_book_notice = false;
      break;
    case kBookAutonotes:
      book_blinkers[1] = 0;
      autonote_book_notice = false;
      break;
    case kBookHistory:
      book_blinkers[2] = 0;
      history_book_notice = false;
      break;
    default:
      break;
  }
}
