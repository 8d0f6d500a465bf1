// The journal books: the quest page's end at row 264, paging forward and back through the stack of
// page sizes, the autonote categories, a history entry over several pages with its title once,
// the calendar's lines and moon, the map page's tabs, and the buttons that open the books.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datagen/book_art.h"
#include "datagen/font_entries.h"
#include "datagen/interface_art.h"
#include "datagen/files.h"
#include "datagen/texture.h"
#include "engine/data/Font.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "interface/BookPages.h"
#include "interface/Books.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "world/Automap.h"
#include "ui_art_fixture.h"

namespace {

// "line 1\nline 2\n..." : a text of exactly `lines` lines (short ones, never wrapped further).
std::string lines_text(int lines, const char* word = "line") {
  std::string s;
  for (int i = 1; i <= lines; ++i) s += std::string(i > 1 ? "\n" : "") + word + " " + std::to_string(i);
  return s;
}

class BookPagesTest : public ui_test::UiArtTest {
 protected:
  void SetUp() override {
    UiArtTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_interface_icons(entries_of(datagen::make_book_pictures())));
    register_books();
    viewport.x1 = 8;
    viewport.y1 = 8;
    for (const char*& q : quest_texts) q = nullptr;
    for (AutonoteText& a : autonote_texts) a = AutonoteText();
    for (HistoryText& h : history_texts) h = HistoryText();
    book_autonote_category = 0;
  }
  void TearDown() override {
    if (ui_state == UI_BOOK) press(ACTION_ESCAPE);  // the book's clean-up ends its loading scope
    reset_ui_windows();
    for (const char*& q : quest_texts) q = nullptr;
    for (AutonoteText& a : autonote_texts) a = AutonoteText();
    for (HistoryText& h : history_texts) h = HistoryText();
    viewport.x1 = viewport.y1 = 0;
    UiArtTest::TearDown();
  }

  void open(int book) {
    press(book);
    ASSERT_NE(current_window, nullptr);
    ASSERT_EQ(current_window->param, book);
  }
  void draw() { draw_book(current_window->param); }
  void turn(int param) {
    press(ACTION_BOOK_BUTTON, param);
    draw();
  }
  int count_sound(int id) const {
    int n = 0;
    for (int s : sounds) n += s == id;
    return n;
  }
  // The page as it looks with nothing listed (its background, tabs and title), to compare with.
  void take_empty_page(int book) {
    open(book);
    draw();
    reference_ = frame;
    press(ACTION_ESCAPE);
  }
  // Pixels of the frame in the rectangle that differ from the empty page.
  int ink(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += frame[size_t(y) * 640 + size_t(x)] != reference_[size_t(y) * 640 + size_t(x)];
    return n;
  }

  std::vector<std::string> texts_;
  std::vector<uint16_t> reference_;
};

TEST_F(BookPagesTest, TheQuestPageEndsWithTheEntryCrossingRow264DrawnWholeAndTheNextBeginsAfterIt) {
  // Eight quests of four lines each (and two bits without text, and a text without its bit).
  take_empty_page(ACTION_OPEN_QUEST_BOOK);
  sounds.clear();
  texts_.resize(10);
  for (int q = 1; q <= 8; ++q) {
    texts_[q] = lines_text(4, ("quest" + std::to_string(q)).c_str());
    quest_texts[q * 3] = texts_[q].c_str();
    set_bit(party.quest_bits, q * 3, true);
  }
  set_bit(party.quest_bits, 100, true);  // no text: not listed
  quest_texts[200] = "not set";          // no bit: not listed
  open(ACTION_OPEN_QUEST_BOOK);
  EXPECT_EQ(book_list_count, 8);
  EXPECT_EQ(book_list[0], 3);
  EXPECT_EQ(book_list[7], 24);
  draw();
  // Where the page must end: entry tops 70, e + 24, ...; the first end past 264 is the last.
  ASSERT_NE(autonote_font, nullptr);
  const int height = 4 * (autonote_font->line_height() - 3);
  int top = 70, expected = 0, last_end = 0;
  while (true) {
    ++expected;
    last_end = top + height;
    if (last_end > 264) break;
    top = last_end + 24;
  }
  ASSERT_GE(expected, 2);
  EXPECT_EQ(book_first, 0);
  const int shown = expected;
  // book_shown is cleared by the next frame's paging; the forward tab uses the count just drawn.
  EXPECT_EQ(book_shown, shown);
  // The crossing entry is drawn whole: ink below row 264 inside the text box, down to its end.
  EXPECT_GT(ink(60, 266, 400, last_end - 1), 0);
  EXPECT_EQ(ink(60, last_end + 4, 400, 340), 0);  // and nothing of the next entry under it
  turn(10);
  EXPECT_EQ(book_first, shown);
  EXPECT_EQ(count_sound(230), 2);  // the opening and the page turn
}

TEST_F(BookPagesTest, ForwardThenBackReturnsTheSameFirstEntryThroughTheStackOfPageSizes) {
  texts_.resize(30);
  for (int q = 1; q <= 20; ++q) {
    // Entries of different heights, so that the pages hold different counts.
    texts_[q] = lines_text(1 + q % 4);
    quest_texts[q] = texts_[q].c_str();
    set_bit(party.quest_bits, q, true);
  }
  open(ACTION_OPEN_QUEST_BOOK);
  draw();
  std::vector<int> firsts = {book_first};
  while (book_first + book_shown < book_list_count) {
    turn(0);
    firsts.push_back(book_first);
  }
  ASSERT_GE(firsts.size(), 3u);
  EXPECT_EQ(book_page, int(firsts.size()) - 1);
  // A forward request on the last page does nothing.
  turn(0);
  EXPECT_EQ(book_first, firsts.back());
  for (int i = int(firsts.size()) - 2; i >= 0; --i) {
    turn(11);
    EXPECT_EQ(book_first, firsts[size_t(i)]) << i;
  }
  const int sounds_before = count_sound(230);
  turn(1);  // back on the first page: nothing
  EXPECT_EQ(book_first, 0);
  EXPECT_EQ(count_sound(230), sounds_before);
  // Forward then back once more lands on the same first entry again.
  turn(10);
  turn(11);
  EXPECT_EQ(book_first, 0);
  turn(10);
  EXPECT_EQ(book_first, firsts[1]);
}

TEST_F(BookPagesTest, AnotherAutonoteCategoryStartsOnItsFirstPageAndTheSameOneIsSilent) {
  texts_.resize(40);
  for (int n = 1; n <= 30; ++n) {
    texts_[n] = lines_text(3);
    autonote_texts[n] = {texts_[n].c_str(), n <= 20 ? 0 : 5};  // 20 potion notes, 10 teachers
    set_bit(party.autonote_bits, n, true);
  }
  autonote_texts[31] = {"a seer's note", 3};  // its bit clear: not listed
  open(ACTION_OPEN_AUTONOTES);
  EXPECT_EQ(book_list_count, 20);
  draw();
  turn(0);
  ASSERT_GT(book_first, 0);
  // The teachers' tab (category 5, request 7): its list from the start, sound 75.
  sounds.clear();
  turn(7);
  EXPECT_EQ(book_autonote_category, 5);
  EXPECT_EQ(book_list_count, 10);
  EXPECT_EQ(book_list[0], 21);
  EXPECT_EQ(book_first, 0);
  EXPECT_EQ(book_page, 0);
  EXPECT_EQ(count_sound(75), 1);
  turn(0);
  const int second_page = book_first;
  ASSERT_GT(second_page, 0);
  // The same tab again: no sound, the page stays.
  sounds.clear();
  turn(7);
  EXPECT_EQ(count_sound(75), 0);
  EXPECT_EQ(book_first, second_page);
  EXPECT_EQ(book_list_count, 10);
  // Every request was cleared by the draw.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(book_requests[r], 0) << r;
  // The category is kept for the next opening.
  press(ACTION_ESCAPE);
  open(ACTION_OPEN_AUTONOTES);
  EXPECT_EQ(book_autonote_category, 5);
  EXPECT_EQ(book_list_count, 10);
}

TEST_F(BookPagesTest, ALongHistoryEntrySpreadsOverPagesWithItsTitleOnTheFirstOnly) {
  Font* font = Font::load("autonote.fnt", {"FONTPAL"});
  ASSERT_NE(font, nullptr);
  const int step = font->line_height() - 3;
  delete font;
  const int box_height = history_box_height(step + 3);
  const int per_page = box_height / step;
  // Entry 2: two pages and five lines; entry 3 short; entry 4 has no stamp, entry 5 no text.
  const std::string long_text = lines_text(2 * per_page + 5, "row");
  history_texts[2] = {long_text.c_str(), "The Long Title", 0};
  history_texts[3] = {"short", "Short Title", 0};
  history_texts[4] = {"not yet", "Unstamped", 0};
  history_texts[5] = {nullptr, "No Text", 0};
  take_empty_page(ACTION_OPEN_HISTORY);
  party.history_times[1] = 1000;
  party.history_times[2] = 2000;
  party.history_times[4] = 3000;
  open(ACTION_OPEN_HISTORY);
  ASSERT_EQ(book_list_count, 4);
  EXPECT_EQ(std::vector<int>(book_list, book_list + 4), (std::vector<int>{2, 2, 2, 3}));
  EXPECT_EQ(std::vector<int>(history_page_parts, history_page_parts + 4), (std::vector<int>{0, 1, 2, 0}));
  // Page by page: the title band (rows 24-44) has ink on the entries' first pages only, and each
  // full page shows its last line (the line just above the box's end).
  const int title_rows[2] = {24, 46};
  const int last_line_top = 70 + (per_page - 1) * step;
  std::vector<bool> titled;
  for (int page = 0; page < 4; ++page) {
    if (page > 0)
      turn(10);
    else
      draw();
    EXPECT_EQ(book_first, page);
    titled.push_back(ink(150, title_rows[0], 330, title_rows[1]) > 0);
    if (page < 2) {
      EXPECT_GT(ink(56, last_line_top + 2, 300, last_line_top + step), 0) << page;
    }
  }
  EXPECT_EQ(titled, (std::vector<bool>{true, false, false, true}));
  // The third page of the long entry holds its five last lines and nothing below them.
  turn(11);
  EXPECT_EQ(book_first, 2);
  EXPECT_EQ(ink(56, 70 + 5 * step + 4, 300, 70 + box_height), 0);
}

TEST_F(BookPagesTest, TheCalendarShowsTwelveForMidnightAndNoonAndTheMoonByTheDay) {
  const char* saved_suffixes[2] = {am_pm_suffixes[0], am_pm_suffixes[1]};
  const char* saved_moons[5];
  for (int i = 0; i < 5; ++i) saved_moons[i] = moon_phase_names[i];
  const char* saved_weekday = weekday_names[3];
  am_pm_suffixes[0] = "am";
  am_pm_suffixes[1] = "pm";
  const char* moons[5] = {"new", "quarter", "half", "three", "full"};
  for (int i = 0; i < 5; ++i) moon_phase_names[i] = moons[i];
  weekday_names[3] = "thursday";
  GameDate d;
  d.hour = 0;
  d.minute = 5;
  EXPECT_EQ(calendar_line(0, d, "x"), "text 526\t100:\t11012:05 am - text 567");
  d.hour = 12;
  EXPECT_EQ(calendar_line(0, d, "x"), "text 526\t100:\t11012:05 pm - text 56");
  d.hour = 13;
  EXPECT_EQ(calendar_line(0, d, "x"), "text 526\t100:\t1101:05 pm - text 56");
  d.hour = 11;
  EXPECT_EQ(calendar_line(0, d, "x"), "text 526\t100:\t11011:05 am - text 56");
  d.day = 10;  // day 11, a Thursday (10 mod 7 = 3)
  EXPECT_EQ(calendar_line(1, d, "x"), "text 56\t100:\t11011 - thursday");
  d.year = 1170;
  EXPECT_EQ(calendar_line(3, d, "x"), "text 245\t100:\t1101170");
  EXPECT_EQ(calendar_line(5, d, nullptr), "text 531\t100:\t110Unknown");
  EXPECT_EQ(calendar_line(5, d, "Dungeon"), "text 531\t100:\t110Dungeon");
  // The moon through the month.
  const struct {
    int day, phase;
  } moon[] = {{0, 0}, {2, 0}, {3, 1}, {6, 1}, {7, 2}, {9, 2}, {10, 3}, {13, 3}, {14, 4},
              {16, 4}, {17, 3}, {20, 3}, {21, 2}, {23, 2}, {24, 1}, {27, 1}};
  for (const auto& m : moon) {
    EXPECT_EQ(moon_phase_of_day(m.day), m.phase) << m.day;
    d.day = m.day;
    EXPECT_EQ(calendar_line(4, d, "x"), std::string("text 530\t100:\t110") + moons[m.phase]) << m.day;
  }
  // The words of the hours.
  const struct {
    int hour;
    const char* word;
  } words[] = {{0, "text 567"}, {4, "text 567"}, {5, "text 55"},  {6, "text 56"},
               {19, "text 56"}, {20, "text 566"}, {21, "text 567"}, {23, "text 567"}};
  for (const auto& w : words) EXPECT_STREQ(time_of_day_word(w.hour), w.word) << w.hour;
  // The page itself draws its six lines in the dark grey (75, 75, 75).
  party.game_time = 12 * kTicksPerHour;
  open(ACTION_OPEN_CALENDAR);
  Font* font = book_font;
  book_font = nullptr;
  draw();
  reference_ = frame;
  book_font = font;
  draw();
  EXPECT_GT(ink(80, 60, 300, 200), 0);
  am_pm_suffixes[0] = saved_suffixes[0];
  am_pm_suffixes[1] = saved_suffixes[1];
  for (int i = 0; i < 5; ++i) moon_phase_names[i] = saved_moons[i];
  weekday_names[3] = saved_weekday;
}

TEST_F(BookPagesTest, TheMapPagesTabsSetRequestsThatItsDrawCarriesOutWithOneSound) {
  open(ACTION_OPEN_MAP_BOOK);
  EXPECT_EQ(map_book_open, 1);
  auto feedback_windows = [] {
    int n = 0;
    for (const UiWindow& w : ui_windows) n += w.in_use() && w.kind == WINDOW_FEEDBACK_TRANSPARENT;
    return n;
  };
  // The pan tabs give no press picture on the map page; their requests still count.
  press(ACTION_BOOK_BUTTON, 2);
  press(ACTION_BOOK_BUTTON, 5);
  EXPECT_EQ(feedback_windows(), 0);
  EXPECT_EQ(book_requests[2], 1);
  EXPECT_EQ(book_requests[5], 1);
  // The zoom tab does.
  const int32_t zoom = automap_view.automap_zoom;
  press(ACTION_BOOK_BUTTON, 0);
  EXPECT_EQ(feedback_windows(), 1);
  sounds.clear();
  draw();
  EXPECT_EQ(count_sound(75), 1);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(book_requests[r], 0) << r;
  EXPECT_EQ(automap_view.automap_zoom, zoom * 2);
  press(ACTION_BOOK_BUTTON, 1);
  draw();
  EXPECT_EQ(automap_view.automap_zoom, zoom);
  press(ACTION_ESCAPE);
  EXPECT_EQ(map_book_open, 0);
}

TEST_F(BookPagesTest, TheJournalButtonsOpenTheirBookClearItsMarkerAndSwitchBooks) {
  // The main screen's book buttons, as the game builds them.
  UiWindow* main_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  ASSERT_NE(main_window, nullptr);
  for (int i = 0; i < 5; ++i)
    main_screen_buttons.books[i] = add_button(main_window, 491 + 20 * i, 353, 20, 20, BUTTON_RECTANGLE, 0,
                                              kBookQuests, 0, 0, "");
  quest_book_notice = history_book_notice = true;
  book_blinkers[0] = book_blinkers[2] = 1;
  open(ACTION_OPEN_QUEST_BOOK);
  EXPECT_EQ(ui_state, UI_BOOK);
  EXPECT_NE(game_timer.paused, 0);
  EXPECT_FALSE(quest_book_notice);
  EXPECT_EQ(book_blinkers[0], 0);
  EXPECT_TRUE(history_book_notice);
  ASSERT_NE(book_feedback_window, nullptr);
  EXPECT_EQ(book_feedback_window->kind, WINDOW_FEEDBACK_HOLD);
  EXPECT_EQ(book_feedback_window->feedback_button, main_screen_buttons.books[0]);
  // The history's key while the quest book shows: one book window, the history's.
  open(ACTION_OPEN_HISTORY);
  int books = 0, holds = 0;
  for (const UiWindow& w : ui_windows) {
    books += w.in_use() && w.kind == WINDOW_BOOK;
    holds += w.in_use() && w.kind == WINDOW_FEEDBACK_HOLD;
  }
  EXPECT_EQ(books, 1);
  EXPECT_EQ(holds, 1);
  EXPECT_FALSE(history_book_notice);
  EXPECT_EQ(book_blinkers[2], 0);
  press(ACTION_ESCAPE);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(game_timer.paused, 0);
  EXPECT_EQ(icons_archive.scope_depth(), 0);
  for (UiButton*& b : main_screen_buttons.books) b = nullptr;
}

}  // namespace
