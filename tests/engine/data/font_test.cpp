// Bitmap fonts on a small font made in the test: loading and its refusals, measuring, wrapping
// (the window's edge, indents, right alignment, two fonts, the buffer's end), heights, the control
// codes when drawing on the screen and into buffers, clipped and centred lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/Font.h"
#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "interface/UiWindow.h"

namespace {

using Bytes = std::vector<uint8_t>;
using engine_test::exit_code_of;

void put32(Bytes& b, size_t at, int64_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint64_t(v) >> (8 * i));
}

// A font of line height `lh`: every glyph 33-255 has left 1, width 4, right 1; its pixels are body
// (value 5) in columns 0-2 of rows 2-9 and shadow (1) in column 3 of rows 3-10. A blank is 3 wide.
Bytes font_data(int lh, int first = 32, int last = 255) {
  Bytes d(4128, 0);
  d[0] = uint8_t(first);
  d[1] = uint8_t(last);
  d[5] = uint8_t(lh);
  Bytes pixels;
  for (int c = first; c <= last; ++c) {
    const bool blank = c == ' ';
    const int w = blank ? 3 : 4;
    put32(d, 32 + 12 * size_t(c), blank ? 0 : 1);
    put32(d, 32 + 12 * size_t(c) + 4, w);
    put32(d, 32 + 12 * size_t(c) + 8, blank ? 0 : 1);
    put32(d, 3104 + 4 * size_t(c), int64_t(pixels.size()));
    for (int y = 0; y < lh; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t v = 0;
        if (!blank && x < 3 && y >= 2 && y <= 9) v = 5;
        if (!blank && x == 3 && y >= 3 && y <= 10) v = 1;
        pixels.push_back(v);
      }
  }
  d.insert(d.end(), pixels.begin(), pixels.end());
  return d;
}

Bytes plain_entry(const std::string& name, const Bytes& data) {
  Bytes e(48 + data.size(), 0);
  std::memcpy(e.data(), name.data(), name.size());
  put32(e, 20, int64_t(data.size()));
  std::copy(data.begin(), data.end(), e.begin() + 48);
  return e;
}

// "FONTPAL": a 1 x 1 picture whose palette has colour 1 = (8, 4, 8) and colour 5 = (255, 0, 0).
Bytes fontpal_entry(const std::string& name = "FONTPAL") {
  Bytes e(48, 0);
  std::memcpy(e.data(), name.data(), name.size());
  put32(e, 16, 1);
  put32(e, 20, 1);
  e[24] = 1, e[26] = 1;
  e.push_back(0);
  Bytes p(768, 0);
  p[3] = 8, p[4] = 4, p[5] = 8;
  p[15] = 255;
  e.insert(e.end(), p.begin(), p.end());
  return e;
}

void write_archive(const char* path, std::vector<std::pair<std::string, Bytes>> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return lod_name_compare(a.first.c_str(), b.first.c_str()) < 0; });
  Bytes f(288, 0);
  std::memcpy(f.data(), "LOD", 4);
  put32(f, 172, 1);
  std::memcpy(f.data() + 256, "icons", 5);
  put32(f, 256 + 16, 288);
  size_t total = entries.size() * 32, offset = entries.size() * 32;
  for (auto& e : entries) total += e.second.size();
  put32(f, 256 + 20, int64_t(total));
  f[256 + 28] = uint8_t(entries.size());
  for (auto& e : entries) {
    Bytes rec(32, 0);
    std::memcpy(rec.data(), e.first.data(), e.first.size());
    put32(rec, 16, int64_t(offset));
    put32(rec, 20, int64_t(e.second.size()));
    f.insert(f.end(), rec.begin(), rec.end());
    offset += e.second.size();
  }
  for (auto& e : entries) f.insert(f.end(), e.second.begin(), e.second.end());
  FILE* out = std::fopen(path, "wb");
  std::fwrite(f.data(), 1, f.size(), out);
  std::fclose(out);
}

constexpr uint16_t kBack = 0x1234;

class FontTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    memory_manager.reserve(0);
    Bytes bad = font_data(20);
    put32(bad, 3104 + 4 * 'A', 1 << 24);  // glyph past the data
    write_archive("icons.lod", {{"test.fnt", plain_entry("test.fnt", font_data(20))},
                                {"small.fnt", plain_entry("small.fnt", font_data(12))},
                                {"bad.fnt", plain_entry("bad.fnt", bad)},
                                {"short.fnt", plain_entry("short.fnt", Bytes(100, 0))},
                                {"FONTPAL", fontpal_entry()},
                                {"pending", fontpal_entry("pending")}});
    archive = std::make_unique<LODTextureArchive>();
    ASSERT_TRUE(archive->open_icons("icons.lod"));
    archive->set_pixel_format(5, 6, 5);
    font.reset(Font::load(*archive, "test.fnt", {"FONTPAL"}));
    // The screen's drawing buffer, inside a 2D phase.
    frame.assign(640 * 480, kBack);
    screen.pixels = frame.data();
    screen.pixels_pitch = 640;
    screen.nest_2d = 1;
    screen.ResetClipRect();
  }
  void TearDown() override {
    screen.pixels = nullptr;
    screen.pixels_pitch = 0;
    screen.nest_2d = 0;
    font.reset();
    archive.reset();
    ShellTest::TearDown();
  }
  uint16_t at(int x, int y) const { return frame[size_t(y) * 640 + size_t(x)]; }
  // Leftmost and rightmost columns changed in the frame; -1 when none.
  std::pair<int, int> drawn_columns() const {
    int lo = -1, hi = -1;
    for (int x = 0; x < 640; ++x)
      for (int y = 0; y < 480; ++y)
        if (at(x, y) != kBack) {
          if (lo < 0) lo = x;
          hi = x;
          break;
        }
    return {lo, hi};
  }

  std::vector<uint16_t> frame;
  std::unique_ptr<LODTextureArchive> archive;
  std::unique_ptr<Font> font;
};

TEST_F(FontTest, LoadsWithItsPalette) {
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->line_height(), 20);
  EXPECT_EQ(font->first_char(), 32);
  EXPECT_TRUE(font->has_char('A'));
  EXPECT_TRUE(font->has_char('\n'));
  EXPECT_FALSE(font->has_char(31));
  EXPECT_EQ(font->palette_count(), 1);
  ASSERT_NE(font->palette(0), nullptr);
  EXPECT_EQ(font->palette(0)[1], 0x0821);
  EXPECT_EQ(font->data()[8], 1);  // the file's count field
  EXPECT_EQ(font->data()[12], 0);  // its reference slots stay 0
}

TEST_F(FontTest, RefusedFonts) {
  struct Case {
    const char* name;
    const char* palette;
    const char* message;
  };
  const Case cases[] = {{"absent.fnt", "FONTPAL", "Unable to load absent.fnt"},
                        {"bad.fnt", "FONTPAL", "Unable to load bad.fnt"},
                        {"short.fnt", "FONTPAL", "Unable to load short.fnt"},
                        {"small.fnt", "NOPAL", "Unable to open NOPAL"}};
  for (const Case& c : cases) {
    boxes.clear();
    quit_prompt_shown = false;
    auto code = exit_code_of([&] { delete Font::load(*archive, c.name, {c.palette}); });
    ASSERT_TRUE(code.has_value()) << c.name;
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, c.message);
  }
}

TEST_F(FontTest, Widths) {
  EXPECT_EQ(font->text_width(nullptr), 0);
  EXPECT_EQ(font->text_width(""), 0);
  EXPECT_EQ(font->text_width("A"), 5);  // the very first character has no left spacing
  EXPECT_EQ(font->text_width("AAA"), 17);
  EXPECT_EQ(font->text_width("A A"), 5 + 3 + 6);
  EXPECT_EQ(font->text_width("\f63488AA"), 12);  // FF skips its digits; A is not the first character
  EXPECT_EQ(font->text_width("AA\nAAAA"), 11);
  EXPECT_EQ(font->text_width("AA\t010AAAA"), 11);
  EXPECT_EQ(font->text_width("\"\"A"), 11);  // a doubled quote is one
  EXPECT_EQ(font->text_width("\f12"), 0);   // digits stop at the end
  EXPECT_EQ(font->center_x(100, "AAA"), 41);
  EXPECT_EQ(font->center_x(10, "AAA"), 0);
}

TEST_F(FontTest, WrapAtTheWindowsEdge) {
  // "AAA AAA" measures 6 + 6 + 6 + 3 + 6 + 6 + 6 = 39 in the wrap (left spacing always counts).
  EXPECT_STREQ(font->wrap_text("AAA AAA", FontWindow::of(0, 0, 40, 100), 0, false), "AAA AAA");
  EXPECT_STREQ(font->wrap_text("AAA AAA", FontWindow::of(0, 0, 39, 100), 0, false), "AAA\nAAA");
  EXPECT_STREQ(font->wrap_text("AA AA AA AA", FontWindow::of(0, 0, 30, 100), 0, false), "AA AA\nAA AA");
  // A margin narrows the line.
  EXPECT_STREQ(font->wrap_text("AAA AAA", FontWindow::of(0, 0, 40, 100), 2, false), "AAA\nAAA");
  // A word wider than the window runs over; nothing is lost.
  EXPECT_STREQ(font->wrap_text("AAAAAAAAAA AA", FontWindow::of(0, 0, 20, 100), 0, false), "AAAAAAAAAA\nAA");
  // A text with CR is left alone unless right alignment is kept.
  EXPECT_STREQ(font->wrap_text("AAA AAA\r005A", FontWindow::of(0, 0, 39, 100), 0, false), "AAA AAA\r005A");
  EXPECT_STREQ(font->wrap_text("AAA AAA\r005A", FontWindow::of(0, 0, 39, 100), 0, true), "AAA\nAAA\r005A");
  EXPECT_EQ(font->wrap_text(nullptr, FontWindow::of(0, 0, 39, 100), 0, false), nullptr);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, "Fatal Exception");
  EXPECT_NE(boxes.back().text.find("Invalid string passed !"), std::string::npos);
}

TEST_F(FontTest, IndentCarriesToContinuationLines) {
  const char* wrapped = font->wrap_text("\t050AAAA AAAA", FontWindow::of(0, 0, 80, 100), 0, false);
  EXPECT_STREQ(wrapped, "\t050AAAA\nAAAA");
  font->draw_text(FontWindow::of(100, 10, 80, 100), 5, 0, 0, "\t050AAAA AAAA");
  // First line from 100 + 5 + 50 (no left spacing for the text's first glyph... the TAB is first,
  // so A gets its left spacing: 156); the continuation starts at the same indent.
  EXPECT_NE(at(156, 12), kBack);
  EXPECT_EQ(at(155, 12), kBack);
  EXPECT_NE(at(156, 12 + 17), kBack);
  EXPECT_EQ(at(155, 12 + 17), kBack);
}

TEST_F(FontTest, HeightsAndSkippedLines) {
  EXPECT_EQ(font->text_height("AAA AAA", FontWindow::of(0, 0, 39, 100), 0), 34);
  EXPECT_EQ(font->text_height("AAA", FontWindow::of(0, 0, 39, 100), 0), 17);
  std::unique_ptr<Font> small(Font::load(*archive, "small.fnt", {"FONTPAL"}));
  EXPECT_EQ(font->text_height_two_fonts("AAA\n_AAA", small.get(), FontWindow::of(0, 0, 39, 100), 0), 17 + 9);
  const char* text = "A\nB\nC\nD\nE";
  const char* rest = font->skip_lines(text, FontWindow::of(0, 0, 100, 34), 0, 1);
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, "C\nD\nE");
  EXPECT_STREQ(font->skip_lines(text, FontWindow::of(0, 0, 100, 34), 0, 9), "");
}

TEST_F(FontTest, TwoFontWrapKeepsTheSecondFontOnBrokenLines) {
  std::unique_ptr<Font> small(Font::load(*archive, "small.fnt", {"FONTPAL"}));
  EXPECT_STREQ(font->wrap_text_two_fonts("_AAA AAA\nAA", small.get(), FontWindow::of(0, 0, 39, 100), 0, false),
               "_AAA\n_AAA\nAA");
}

TEST_F(FontTest, WrapBufferNeverOverflows) {
  std::string text;
  while (text.size() < 7000) text += "_AAAA ";
  std::unique_ptr<Font> small(Font::load(*archive, "small.fnt", {"FONTPAL"}));
  const char* wrapped = font->wrap_text_two_fonts(text.c_str(), small.get(), FontWindow::of(0, 0, 30, 100), 0, false);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(std::strlen(wrapped), size_t(Font::kWrapBufferSize - 1));
}

// A full buffer whose last kept character is the one that breaks a second-font line: the "_" of
// the continuation takes its place, and the wrap stops at the buffer's end (it stepped one past
// it before, reading and then writing outside the buffer).
TEST_F(FontTest, TwoFontWrapBreakingOnTheLastKeptCharacter) {
  std::unique_ptr<Font> small(Font::load(*archive, "small.fnt", {"FONTPAL"}));
  const size_t last = size_t(Font::kWrapBufferSize) - 2;  // index of the last character kept
  struct Case {
    std::string tail;      // after "_" and the long word, up to the buffer's end
    std::string wrapped;   // the end of the wrapped text
  };
  const Case cases[] = {{" A", "\n_"}, {" \"\"", "\n_\""}, {" AB", "\n_A"}};
  for (const Case& c : cases) {
    std::string text = "_" + std::string(last - c.tail.size(), 'A') + c.tail;
    ASSERT_EQ(text.size(), last + 1);
    text += "AAAA AAAA";  // cut off by the buffer
    const char* wrapped = font->wrap_text_two_fonts(text.c_str(), small.get(), FontWindow::of(0, 0, 30, 100), 0, false);
    ASSERT_NE(wrapped, nullptr);
    const std::string got = wrapped;
    ASSERT_EQ(got.size(), last + 1) << c.tail;
    EXPECT_EQ(got.substr(got.size() - c.wrapped.size()), c.wrapped) << c.tail;
    EXPECT_EQ(got.find('\n'), got.size() - c.wrapped.size()) << c.tail;
  }
}

TEST_F(FontTest, DrawThroughThePaletteOrInAColour) {
  const FontWindow w = FontWindow::of(10, 20, 200, 100);
  font->draw_text(w, 1, 0, 0, "A");
  EXPECT_EQ(at(11, 22), 0xF800);  // body through FONTPAL: colour 5 is red
  EXPECT_EQ(at(14, 23), 0x0821);  // shadow: colour 1
  EXPECT_EQ(at(11, 21), kBack);   // transparent
  std::fill(frame.begin(), frame.end(), kBack);
  font->draw_text(w, 1, 0, 0, "A", true);
  EXPECT_EQ(at(11, 21), screen.key_colour());  // opaque: the 0 pixels as the key colour
  std::fill(frame.begin(), frame.end(), kBack);
  font->draw_text(w, 1, 0, 0x07E0, "A", false, 0, 0x001F);
  EXPECT_EQ(at(11, 22), 0x07E0);
  EXPECT_EQ(at(14, 23), 0x001F);
  // FF 63488 is pure red on a 5-6-5 screen; FF 0 goes back to the palette.
  std::fill(frame.begin(), frame.end(), kBack);
  font->draw_text(w, 1, 0, 0x07E0, "\f63488A\f00000A");
  EXPECT_EQ(at(12, 22), 0xF800);
  EXPECT_EQ(at(18, 22), 0xF800);  // palette colour 5 is red too
  EXPECT_EQ(at(21, 23), 0x0821);  // and its shadow comes from the palette
  // x 0 means the margin 12.
  std::fill(frame.begin(), frame.end(), kBack);
  font->draw_text(w, 0, 0, 0, "A");
  EXPECT_EQ(drawn_columns().first, 22);
}

TEST_F(FontTest, NullAndMissingTexts) {
  font->draw_text(FontWindow::of(0, 0, 100, 100), 1, 0, 0, "null");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(drawn_columns().first, -1);
  EXPECT_EQ(font->draw_text(FontWindow::of(0, 0, 100, 100), 1, 0, 0, nullptr), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Fatal Exception");
  EXPECT_NE(boxes[0].text.find("Invalid string passed!"), std::string::npos);
  EXPECT_NE(boxes[0].text.find("Font"), std::string::npos);
}

TEST_F(FontTest, RightAlignmentEndsBeforeTheRightEdge) {
  const FontWindow w = FontWindow::of(100, 0, 200, 100);  // right edge 299
  font->draw_text(w, 1, 0, 0x07E0, "\r010AAA");
  // "AAA" with every left spacing measures 18: it starts at 299 - 18 - 10 = 271; its last body
  // column is 271 + 12 + 1 + 2 = 286, the shadow column 287.
  EXPECT_EQ(drawn_columns(), std::make_pair(272, 287));
}

TEST_F(FontTest, BottomLimitStopsBeforeTheLineThatPassesIt) {
  const FontWindow w = FontWindow::of(0, 0, 600, 400);
  EXPECT_EQ(font->draw_text(w, 1, 0, 0x07E0, "A\nA\nA", false, 40), 34 + 20);
  // The first two lines are drawn, the third is not (only the text's very first glyph goes
  // without its left spacing).
  EXPECT_NE(at(1, 2), kBack);
  EXPECT_NE(at(2, 17 + 2), kBack);
  EXPECT_EQ(at(2, 34 + 2), kBack);
  EXPECT_EQ(font->draw_text(w, 1, 0, 0x07E0, "A\nA", false, 100), 0);
}

TEST_F(FontTest, WidthMatchesWhatIsDrawn) {
  const char* texts[] = {"AAA", "A A", "\f63488AA A", "Z\"\"B"};
  for (const char* t : texts) {
    std::fill(frame.begin(), frame.end(), kBack);
    font->draw_text(FontWindow::of(0, 0, 600, 100), 100, 0, 0x07E0, t);
    // The last glyph's shadow column ends its width minus its right spacing.
    EXPECT_EQ(drawn_columns().second - 100 + 1, font->text_width(t) - 1) << t;
  }
}

TEST_F(FontTest, ClippedLines) {
  const FontWindow w = FontWindow::of(0, 0, 600, 100);
  EXPECT_EQ(font->draw_text_clipped(w, 10, 0, 0x07E0, "AAAA", 100, false), 23);
  std::fill(frame.begin(), frame.end(), kBack);
  EXPECT_EQ(font->draw_text_clipped(w, 10, 0, 0x07E0, "AAAA", 12, false), 11);
  EXPECT_EQ(drawn_columns(), std::make_pair(10, 19));
  std::fill(frame.begin(), frame.end(), kBack);
  // Keeping the end: the last two glyphs, the first of them without its left spacing.
  EXPECT_EQ(font->draw_text_clipped(w, 10, 0, 0, "\f02016ABCD", 12, true), 11);
  EXPECT_EQ(at(10, 2), 0x07E0);  // the cut FF code still sets the colour
  EXPECT_EQ(drawn_columns(), std::make_pair(10, 19));
  std::fill(frame.begin(), frame.end(), kBack);
  // An FF code right before the kept part stays with it: the glyph after it keeps its spacing.
  EXPECT_EQ(font->draw_text_clipped(w, 10, 0, 0, "\f63488AB\f02016CD", 12, true), 12);
  EXPECT_EQ(at(11, 2), 0x07E0);
}

TEST_F(FontTest, BufferDrawingKeepsColourAndClips) {
  std::vector<uint16_t> buffer(40 * 30, kBack);
  font->draw_to_buffer(0, buffer.data(), "A", 40, 30);
  EXPECT_EQ(buffer[2 * 40 + 0], 0xFFFF);  // colour 0 at first: white
  EXPECT_EQ(buffer[3 * 40 + 3], 0x0821);  // shadow: palette entry 1
  font->draw_to_buffer(0, buffer.data() + 10, "\f63488A", 40, 30);
  EXPECT_EQ(buffer[2 * 40 + 11], 0xF800);
  font->draw_to_buffer(0, buffer.data() + 20, "A", 40, 30);  // the colour set by FF is kept
  EXPECT_EQ(buffer[2 * 40 + 20], 0xF800);
  // A line running past the buffer's width and rows is cut there.
  std::vector<uint16_t> small(10 * 5 + 4, kBack);
  font->draw_to_buffer(0x07E0, small.data(), "AAAAAAAA", 10, 5);
  EXPECT_EQ(small[50], kBack);
  EXPECT_EQ(small[2 * 10 + 9], kBack);  // column 9 is the gap between glyphs 2 and 3... cut at 10
  EXPECT_EQ(small[2 * 10 + 6], 0x07E0);
}

TEST_F(FontTest, CentredDrawing) {
  font->draw_centered(FontWindow::of(0, 0, 100, 100), 0, 0, 0x07E0, "AAA", 3);
  // 17 wide in 100: from 41.
  EXPECT_EQ(drawn_columns().first, 41);
  std::unique_ptr<Font> small(Font::load(*archive, "small.fnt", {"FONTPAL"}));
  std::vector<uint16_t> picture(100 * 60, kBack);
  Font::draw_centered_to_buffer(font.get(), small.get(), 0, 0, 100, 60, 0x07E0, 0x001F, "AAA\n_AA", picture.data(),
                                100, 60);
  EXPECT_EQ(picture[2 * 100 + 41], 0x07E0);
  EXPECT_EQ(picture[(17 + 2) * 100 + 44], 0x001F);  // the second font's line: "AA" is 11 wide
  // Lines past the picture's last row are not drawn.
  std::vector<uint16_t> tiny(100 * 10, kBack);
  Font::draw_centered_to_buffer(font.get(), small.get(), 0, 0, 100, 60, 0x07E0, 0x001F, "A\nA\nA", tiny.data(), 100,
                                10);
  EXPECT_EQ(tiny[2 * 100 + 47], 0x07E0);
}

TEST(GlyphBlit, ValuesOneShadowOthersColour) {
  const uint8_t glyph[6] = {0, 1, 2, 3, 0, 9};
  uint16_t dest[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  const uint16_t palette[2] = {0x1111, 0x2222};
  blit_glyph16(dest, glyph, 3, 2, palette, 0xABCD, 4);
  const uint16_t want[8] = {7, 0x2222, 0xABCD, 7, 0xABCD, 7, 0xABCD, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dest[i], want[i]) << i;
}

}  // namespace
