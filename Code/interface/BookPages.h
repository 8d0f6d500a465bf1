// The journal pages of the book window (kind 9): 200 the current quests, 201 the autonotes by
// category, 202 the map, 203 the calendar, 224 the history. Books.cpp owns the window (fonts,
// close button, the beacon and town-portal pages) and calls into this file for these five pages:
// their set-up (pictures, buttons, the list of entries) and their drawing each frame, which acts on
// the request flags that the book buttons set (action 71) and pages through the list.
//
// The list pages keep one global list and one paging state: `book_first` is the list index of the
// shown page's first element, `book_shown` the elements the last draw put on the page, and every
// page turned forward pushes its `book_shown` on `book_page_sizes`, so that turning back returns
// exactly to the earlier first element. A history entry longer than the text box takes several
// list elements, one a page; `history_page_parts` says which page of its entry each one is.
//
// Also the dispatcher's handlers of the five journal buttons (200-203, 224) and of the book
// buttons (71). Owned by the interface. Main thread only.
#pragma once
#include <cstdint>
#include <string>

class Font;
struct FontWindow;
struct GameDate;
struct UiWindow;

constexpr int kBookQuests = 200;
constexpr int kBookAutonotes = 201;
constexpr int kBookMap = 202;
constexpr int kBookCalendar = 203;
constexpr int kBookHistory = 224;

constexpr int kBookListCapacity = 1000;
constexpr int kAutonoteCategories = 6;

// ---- the list pages' state ----
extern int32_t book_list[kBookListCapacity];
extern int32_t book_list_count;
extern int32_t book_first;
extern int32_t book_shown;
extern int32_t book_page;
extern uint8_t book_page_sizes[kBookListCapacity];
extern uint8_t history_page_parts[kBookListCapacity];
// The autonote page's category 0-5, kept between openings (autonote_category, NPCTable.h, is the
// category of a note).
extern int32_t book_autonote_category;

// The set-up of pages 200-203 and 224 (the close button and the fonts are Books.cpp's).
void open_book_page(UiWindow& window);
// The draws of the pages.
void draw_quest_book();
void draw_autonote_book();
void draw_map_book();
void draw_calendar_book();
void draw_history_book();

// The lists (into book_list, book_list_count; the paging is reset by the caller): quest numbers
// 1-511 whose bit is set and that have a text; autonote numbers 1-195 of the category whose bit is
// set and that have a text; the history's pages (the box height `box_height`, measured with
// `font`; no font: one page an entry).
void build_quest_list();
void build_autonote_list(int category);
void build_history_list(Font* font, int box_height);
// The height of the history's text box for a font's line height: whole lines of (L - 3) within 264.
int history_box_height(int line_height);
// One step of the list pages' paging by requests 0 (forward) and 1 (back).
void page_book_list();

// The calendar: the hour's word (global texts 567 night, 55 dawn, 20 the day's 566 dusk, 56 day),
// the moon phase (0-4) of a day of the month, and the six lines of the page.
const char* time_of_day_word(int hour);
int moon_phase_of_day(int day_of_month);
std::string calendar_line(int line, const GameDate& date, const char* map_name);

// The map page draws the automap (`draw_automap`) from (97, 49) to (361, 313); the page's tabs
// zoom and pan `automap_view`, and opening the page centres it on the party.

// ---- the dispatcher's handlers ----
// 71: a book button (0-7, 10, 11).
void book_button(int param);
// 200-203, 224: opens that book from the main screen's button (or its hot key).
void open_journal_book(int action);
