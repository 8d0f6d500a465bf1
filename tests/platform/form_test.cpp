// The form service on its headless backend: the log box's wrapping and scrolling, buttons and the
// focus, timers on the message loop, scripted runs with shots, what is drawn where, the record,
// and resources saved to files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plat/clock.h"
#include "plat/cp1251.h"
#include "plat/files.h"
#include "plat/form.h"
#include "plat/keys.h"
#include "temp_folder.h"

using namespace plat;

namespace {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_form_backend(make_headless_form_backend());
    stop_form_script();
    application().reset();
    clock_.set_us(0);
    set_clock(&clock_);
  }
  void TearDown() override {
    stop_form_script();
    application().reset();
    set_clock(nullptr);
    set_form_backend(nullptr);
    set_resources({});
  }
  // Turns of the message loop, with `ms` of time passing before each.
  void turns(int count, uint64_t ms = 1) {
    for (int i = 0; i < count; ++i) {
      clock_.advance_ms(ms);
      application().process_messages();
    }
  }
  static std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  VirtualClock clock_{0};
};

// A log box whose text area is exactly `text_width` pixels wide.
LogBox& box_with_text_width(Form& form, int text_width) {
  return form.add_log_box({0, 0, text_width + 6 + LogBox::kScrollBarWidth, 100});
}

TEST_F(FormTest, LogLinesWrapAtBlanksIntoTheTextArea) {
  const std::string word = "abc", two = "abc def";
  const int two_width = form_text_width(two);
  struct Case {
    std::string line;
    int width;
    std::vector<std::string> rows;
  } cases[] = {
      {two, two_width, {two}},                           // exactly as wide: one row
      {two, two_width - 1, {"abc", "def"}},              // a pixel less: breaks at the blank
      {"abc   def", form_text_width("abc "), {"abc", "def"}},  // the blanks at a break are dropped
      {"a   b", form_text_width("a   b"), {"a   b"}},    // blanks inside a row stay
      {"abcdef", form_text_width("abc"), {"abc", "def"}},  // a word wider than a row breaks
      {"", 50, {""}},                                    // an empty line is a row
      {"x", 1, {"x"}},                                   // at least one character a row
  };
  for (const Case& c : cases) {
    Form form("t", 300, 200);
    LogBox& box = box_with_text_width(form, c.width);
    ASSERT_EQ(box.text_area().width, c.width);
    box.add(c.line);
    EXPECT_EQ(box.rows(), c.rows) << "\"" << c.line << "\" in " << c.width;
    EXPECT_EQ(box.lines(), std::vector<std::string>{c.line});
  }
  // A line break inside an added text makes two lines.
  Form form("t", 300, 200);
  LogBox& box = box_with_text_width(form, 200);
  box.add("one\r\ntwo");
  EXPECT_EQ(box.lines(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(FormTest, AddingScrollsToTheLastRowAndTheScrollBarScrolls) {
  Form form("t", 281, 122);
  LogBox& box = form.add_log_box({5, 5, 270, 84});
  // 84 - 6 = 78 pixels of text area hold five rows of 14.
  ASSERT_EQ(form_line_height(), 14);
  EXPECT_EQ(box.visible_rows(), 5);
  for (int i = 0; i < 5; ++i) box.add("line " + std::to_string(i));
  EXPECT_EQ(box.top_row(), 0);
  box.add("line 5");
  EXPECT_EQ(box.top_row(), 1);  // the last row shows
  for (int i = 6; i < 12; ++i) box.add("line " + std::to_string(i));
  EXPECT_EQ(box.top_row(), 7);
  box.scroll_to(100);
  EXPECT_EQ(box.top_row(), 7);
  box.scroll_to(-3);
  EXPECT_EQ(box.top_row(), 0);

  // The bar: arrows at x 252..267, the up arrow at y 7..22, the down arrow at 71..86.
  const int bar_x = 5 + 270 - 2 - 16 + 8;
  form.mouse_button(true, bar_x, 80);
  form.mouse_button(false, bar_x, 80);
  EXPECT_EQ(box.top_row(), 1);
  form.mouse_button(true, bar_x, 10);
  form.mouse_button(false, bar_x, 10);
  EXPECT_EQ(box.top_row(), 0);
  form.mouse_button(true, bar_x, 68);  // the track below the thumb: a page
  form.mouse_button(false, bar_x, 68);
  EXPECT_EQ(box.top_row(), 5);
  form.mouse_wheel(1, 100, 40);  // three rows up
  EXPECT_EQ(box.top_row(), 2);
  form.mouse_wheel(-5, 100, 40);
  EXPECT_EQ(box.top_row(), 7);
  form.mouse_wheel(1, 100, 110);  // not over the box
  EXPECT_EQ(box.top_row(), 7);
  // The thumb dragged to the top of the track.
  form.mouse_button(true, bar_x, 68);
  form.mouse_move(bar_x, 0);
  form.mouse_button(false, bar_x, 0);
  EXPECT_EQ(box.top_row(), 0);

  box.clear();
  EXPECT_TRUE(box.rows().empty());
  EXPECT_EQ(box.top_row(), 0);
}

TEST_F(FormTest, ButtonsClickFocusAndKeys) {
  Form form("t", 200, 50);
  int clicks1 = 0, clicks2 = 0;
  Button& b1 = form.add_button({10, 10, 50, 20}, "one", false);
  Button& b2 = form.add_button({100, 10, 50, 20}, "two");
  b1.on_click = [&] { ++clicks1; };
  b2.on_click = [&] { ++clicks2; };
  form.show();
  EXPECT_TRUE(b2.focused());  // the first enabled button in creation order

  form.mouse_button(true, 20, 20);  // disabled: nothing
  form.mouse_button(false, 20, 20);
  EXPECT_EQ(clicks1, 0);
  EXPECT_TRUE(b2.focused());

  b1.set_enabled(true);
  form.mouse_button(true, 10, 10);  // the top-left pixel is inside
  EXPECT_TRUE(b1.pressed());
  EXPECT_TRUE(b1.focused());
  form.mouse_move(60, 10);  // one past the right edge: shown released
  EXPECT_FALSE(b1.pressed());
  form.mouse_button(false, 60, 10);  // released outside: no click
  EXPECT_EQ(clicks1, 0);
  form.mouse_button(true, 59, 29);
  form.mouse_button(false, 59, 29);
  EXPECT_EQ(clicks1, 1);

  form.key(VK_RETURN);
  form.key(VK_SPACE);
  EXPECT_EQ(clicks1, 3);
  form.key(VK_ESCAPE);
  EXPECT_EQ(clicks1 + clicks2, 3);
  form.key(VK_TAB);
  EXPECT_TRUE(b2.focused());
  form.key(VK_TAB);
  EXPECT_TRUE(b1.focused());
  // A disabled button gives the focus away, and Tab skips it.
  b1.set_enabled(false);
  EXPECT_TRUE(b2.focused());
  form.key(VK_TAB);
  EXPECT_TRUE(b2.focused());
  form.key(VK_RETURN);
  EXPECT_EQ(clicks2, 1);
}

TEST_F(FormTest, TimersFireOnTheMessageLoopAfterTheirInterval) {
  Form form("t", 100, 50);
  int fired = 0;
  Timer& t = form.add_timer(5);
  t.on_timer = [&] { ++fired; };
  form.on_create = [&] { t.set_enabled(true); };
  application().create_form(form);
  EXPECT_EQ(application().main_form(), &form);
  turns(1, 4);  // 4 ms: not yet (the turn also shows the form)
  EXPECT_TRUE(form.visible());
  EXPECT_EQ(fired, 0);
  turns(1, 1);  // 5 ms
  EXPECT_EQ(fired, 1);
  turns(1, 50);  // once a turn, however late
  EXPECT_EQ(fired, 2);
  t.set_enabled(false);
  turns(3, 10);
  EXPECT_EQ(fired, 2);
  // A second form made later is not the main one.
  Form other("u", 10, 10);
  application().create_form(other);
  EXPECT_EQ(application().main_form(), &form);
}

TEST_F(FormTest, HeadlessRunWithoutScriptEndsOnceNothingIsPending) {
  Form form("t", 100, 50);
  LogBox& box = form.add_log_box({0, 0, 100, 50});
  Timer& t = form.add_timer(5);
  t.on_timer = [&] {
    t.set_enabled(false);
    box.add("fired");
  };
  form.on_create = [&] { t.set_enabled(true); };
  application().create_form(form);
  EXPECT_EQ(application().run(), 0);
  EXPECT_TRUE(form.closed());
  EXPECT_EQ(box.lines(), std::vector<std::string>{"fired"});
  EXPECT_EQ(form_record().logs.at(0).lines_utf8, std::vector<std::string>{"fired"});  // drawn before closing
}

TEST_F(FormTest, ScriptedRunClicksTakesShotsAndClosesAtTheEnd) {
  TempFolder folder;
  Form form(cp1251<"Окно">(), 120, 60);
  LogBox& box = form.add_log_box({0, 0, 120, 30});
  Button& b = form.add_button({10, 35, 50, 20}, "go", false);
  Timer& t = form.add_timer(5);
  t.on_timer = [&] {
    t.set_enabled(false);
    b.set_enabled(true);
  };
  b.on_click = [&] {
    box.add("clicked");
    box.refresh();
  };
  form.on_create = [&] { t.set_enabled(true); };
  const std::string before = folder / "before.ppm", after = folder / "after.ppm";
  ScriptParseResult parsed = parse_script("wait 3\nshot " + before + "\nclick 20 40\nshot " + after + "\nwait 2\n");
  ASSERT_TRUE(parsed.ok);
  start_form_script(std::move(parsed.commands), true);
  application().create_form(form);
  EXPECT_EQ(application().run(), 0);
  EXPECT_TRUE(form.closed());
  EXPECT_TRUE(form_script_failed_shots().empty());
  EXPECT_EQ(box.lines(), std::vector<std::string>{"clicked"});

  // The shots are the client area at its own size; the one after the click shows the text.
  const std::vector<uint8_t> a = read_bytes(before), c = read_bytes(after);
  const std::string header = "P6\n120 60\n255\n";
  ASSERT_EQ(a.size(), header.size() + 120 * 60 * 3);
  ASSERT_EQ(c.size(), a.size());
  EXPECT_EQ(std::string(a.begin(), a.begin() + static_cast<long>(header.size())), header);
  auto dark_in_box = [&](const std::vector<uint8_t>& ppm) {
    int dark = 0;
    for (int y = 3; y < 27; ++y)
      for (int x = 3; x < 120 - 3 - 16; ++x)
        if (ppm[header.size() + (static_cast<size_t>(y) * 120 + x) * 3] < 128) ++dark;
    return dark;
  };
  EXPECT_EQ(dark_in_box(a), 0);
  EXPECT_GT(dark_in_box(c), 20);

  // What the headless backend recorded.
  const FormRecord r = form_record();
  EXPECT_FALSE(r.shown);
  EXPECT_EQ(r.title_utf8, "Окно");
  // Centred on the 1024 x 768 desktop with its caption and border.
  EXPECT_EQ(r.left, (1024 - 120) / 2);
  EXPECT_GT(r.top, (768 - 60) / 2);
  ASSERT_EQ(r.buttons.size(), 1u);
  EXPECT_TRUE(r.buttons[0].enabled);
  EXPECT_EQ(form_record_text(r).substr(form_record_text(r).find("button")),
            "button 10 35 50 20 enabled focused go\nlog 0 0 120 30 rows 1 top 0\nline clicked\n");
}

TEST_F(FormTest, DrawsEdgesCaptionsAndClipsTheLog) {
  Form form("t", 200, 120);
  Button& enabled = form.add_button({10, 90, 60, 21}, "OK");
  Button& disabled = form.add_button({100, 90, 60, 21}, "OK", false);
  LogBox& box = form.add_log_box({5, 5, 150, 60});
  box.add(std::string(200, 'W'));  // one long word, broken into rows
  box.add("next");
  form.show();
  const FormPicture& p = form.picture();
  ASSERT_EQ(p.width, 200);
  ASSERT_EQ(p.height, 120);
  const uint32_t face = 0xD4D0C8;
  EXPECT_EQ(p.at(0, 0), face);
  EXPECT_EQ(p.at(199, 119), face);
  // The focused button: a black frame outside a raised edge.
  EXPECT_EQ(p.at(10, 90), 0x000000u);
  EXPECT_EQ(p.at(69, 110), 0x000000u);
  EXPECT_EQ(p.at(11, 91), 0xFFFFFFu);
  EXPECT_EQ(p.at(68, 109), 0x404040u);
  // The disabled one: raised edge, no frame; its caption grey, never black.
  EXPECT_EQ(p.at(100, 90), 0xFFFFFFu);
  EXPECT_EQ(p.at(159, 110), 0x404040u);
  int grey = 0, dark = 0;
  for (int y = 92; y < 109; ++y)
    for (int x = 102; x < 158; ++x) {
      const uint32_t c = p.at(x, y);
      grey += c != face && c != 0xFFFFFF;
      dark += (c & 0xFF) < 0x80;
    }
  EXPECT_GT(grey, 10);
  EXPECT_EQ(dark, 0);
  EXPECT_TRUE(enabled.focused());
  EXPECT_FALSE(disabled.focused());
  // The log: a sunken edge, white inside; text only inside the text area, never over the bar.
  EXPECT_EQ(p.at(5, 5), 0x808080u);
  EXPECT_EQ(p.at(6, 6), 0x404040u);
  const FormRect area = box.text_area();
  int text_pixels = 0;
  for (int y = 7; y < 63; ++y)
    for (int x = 7; x < 5 + 150 - 2; ++x) {
      const bool inside = area.contains(x, y);
      const bool in_bar = x >= 5 + 150 - 2 - 16;
      if (inside) text_pixels += p.at(x, y) != 0xFFFFFF;
      if (!inside && !in_bar) {
        EXPECT_EQ(p.at(x, y), 0xFFFFFFu) << x << "," << y;
      }
    }
  EXPECT_GT(text_pixels, 100);
  // The box scrolled to its end, so the bar's track (y 23..46, a checkerboard) ends in a thumb
  // (raised, its inside all face).
  ASSERT_GT(box.rows().size(), static_cast<size_t>(box.visible_rows()));
  const int bar = 5 + 150 - 2 - 16;
  EXPECT_EQ(p.at(bar + 5, 43), face);
  EXPECT_EQ(p.at(bar + 5, 44), face);
  EXPECT_NE(p.at(bar + 5, 24), p.at(bar + 5, 25));
}

TEST_F(FormTest, ResourcesAreFoundByNameAndSavedWhole) {
  TempFolder folder;
  const uint8_t one[] = {1, 2, 3}, two[] = {9};
  const ResourceEntry table[] = {{"FIRST", one, sizeof one}, {"Second", two, sizeof two}};
  set_resources(table);
  ASSERT_TRUE(find_resource("first"));
  EXPECT_EQ(find_resource("first")->size(), 3u);
  EXPECT_EQ(find_resource("SECOND")->data(), two);
  EXPECT_FALSE(find_resource("third"));
  EXPECT_FALSE(find_resource("firs"));

  // Written whole with its mode, over an old file; a stale temporary of a dead writer goes.
  folder.write("prog", "old");
  folder.write("prog.tmp999999999.0", "half");  // no such process
  std::vector<uint8_t> big(10000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(save_to_file(big, folder / "prog", 0755));
  EXPECT_EQ(read_bytes(folder / "prog"), big);
  struct stat st {};
  ASSERT_EQ(::stat((folder / "prog").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_FALSE(std::filesystem::exists(folder / "prog.tmp999999999.0"));
  // The first write holds at most half the file, so that a stop after it leaves a part.
  std::vector<uintmax_t> sizes;
  set_write_stage_hook([&](WriteStage stage, const std::string&) {
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
      if (stage == WriteStage::writing && e.path().filename().string().rfind("prog.tmp", 0) == 0)
        sizes.push_back(e.file_size());
    return true;
  });
  EXPECT_TRUE(save_to_file(big, folder / "prog", 0755));
  set_write_stage_hook(nullptr);
  EXPECT_EQ(sizes, (std::vector<uintmax_t>{5000, 10000}));
  // A folder in the way fails and leaves nothing behind.
  std::filesystem::create_directory(folder / "dir");
  EXPECT_FALSE(save_to_file(big, folder / "dir", 0644));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
  EXPECT_TRUE(save_to_file({}, folder / "empty", 0644));
  EXPECT_EQ(std::filesystem::file_size(folder / "empty"), 0u);
}

}  // namespace
