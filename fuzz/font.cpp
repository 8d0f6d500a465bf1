// Fuzz target: bitmap fonts. The input is the data of a ".fnt" entry, stored in an icons archive
// (in memory) with the palette picture "FONTPAL"; a font that loads is measured, wrapped (one and
// two fonts) and drawn on the screen and into buffers with texts that use every control code, and
// with long texts made of its own characters: up to 7000 characters, and around the end of the
// 6144-byte wrap buffer. A refused font ends in the exit hook, which throws.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Shell.h"
#include "fuzz_support.h"
#include "plat/process.h"

namespace {

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> archive_with(const uint8_t* data, size_t size) {
  std::vector<uint8_t> pal(48 + 1 + 768, 0);
  std::memcpy(pal.data(), "FONTPAL", 7);
  put32(pal, 16, 1);
  put32(pal, 20, 1);
  pal[24] = 1, pal[26] = 1;
  for (size_t i = 49; i < pal.size(); ++i) pal[i] = uint8_t(i * 13);
  std::vector<uint8_t> font(48, 0);
  std::memcpy(font.data(), "f.fnt", 5);
  put32(font, 20, uint32_t(size));
  font.insert(font.end(), data, data + size);
  const size_t count = 2;
  std::vector<uint8_t> f(288 + count * 32, 0);
  std::memcpy(f.data(), "LOD", 4);
  put32(f, 172, 1);
  std::memcpy(f.data() + 256, "icons", 5);
  put32(f, 256 + 16, 288);
  put32(f, 256 + 20, uint32_t(count * 32 + font.size() + pal.size()));
  f[256 + 28] = uint8_t(count);
  std::memcpy(f.data() + 288, "f.fnt", 5);  // "f.fnt" sorts before "FONTPAL"
  put32(f, 288 + 16, uint32_t(count * 32));
  put32(f, 288 + 20, uint32_t(font.size()));
  std::memcpy(f.data() + 320, "FONTPAL", 7);
  put32(f, 320 + 16, uint32_t(count * 32 + font.size()));
  put32(f, 320 + 20, uint32_t(pal.size()));
  f.insert(f.end(), font.begin(), font.end());
  f.insert(f.end(), pal.begin(), pal.end());
  return f;
}

// A text of `length` characters made of the font's own characters, blanks, doubled quotes and
// line breaks (with "_" after them for the second font), chosen by the input's bytes.
std::string long_text(const Font& font, const uint8_t* data, size_t size, size_t length, bool second_font) {
  std::string t = second_font ? "_" : "";
  const int first = font.first_char(), span = font.last_char() - first + 1;
  for (size_t k = 0; t.size() < length; ++k) {
    const uint8_t b = data[(k * 131 + 4128) % size];
    switch (b % 16) {
      case 0: case 1: t += ' '; break;
      case 2: t += second_font ? "\n_" : "\n"; break;
      case 3: t += "\"\""; break;
      default: t += char(first + (b * 7 + int(k)) % (span > 0 ? span : 1)); break;
    }
  }
  t.resize(length);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::throw_on_exit();
  quit_prompt_shown = false;
  const std::vector<uint8_t> file = archive_with(data, size);
  const fuzz_support::MemoryFile lod("fuzz_fonts.lod", file);
  // One archive and one frame for every input (opening the archive releases what it held).
  static LODTextureArchive* archive = new LODTextureArchive;
  if (!archive->open_icons("fuzz_fonts.lod")) return 0;
  archive->set_pixel_format(5, 6, 5);
  std::unique_ptr<Font> font;
  try {
    font.reset(Font::load(*archive, "f.fnt", {"FONTPAL"}));
  } catch (const plat::ExitRequested&) {
    return 0;  // refused
  }
  static const char* texts[] = {"Hello world, a few words to wrap\nand a second line",
                                "\t050indented text that runs on and on\f63488red\f00000 back",
                                "right \r010aligned", "_second font line that is long enough to wrap\nfirst",
                                "\"\"quoted\"\" \xC0\xC1\xC2 \xE0\xFF", "\f12", "\t9", "\r", ""};
  static std::vector<uint16_t> frame(640 * 480);
  screen.pixels = frame.data();
  screen.pixels_pitch = 640;
  screen.nest_2d = 1;
  screen.ResetClipRect();
  std::vector<uint16_t> buffer(100 * 40);
  for (const char* t : texts) {
    const FontWindow window = FontWindow::of(20, 30, 150, 100);
    font->text_width(t);
    font->wrap_text(t, window, 5, true);
    font->wrap_text_two_fonts(t, font.get(), window, 5, true);
    font->text_height(t, window, 5);
    font->skip_lines(t, window, 5, 1);
    font->draw_text(window, 5, 0, 0, t, true);
    font->draw_text(window, 5, 0, 0xF800, t, false, 200, 0x1F);
    font->draw_text(FontWindow::of(-30, -20, 700, 520), 0, 0, 0, t);
    font->draw_line(600, 470, 0, t);
    font->draw_text_clipped(window, 5, 90, 0, t, 40, true);
    font->draw_text_clipped(window, -50, 90, 0x7E0, t, 40, false);
    font->draw_to_buffer(0, buffer.data(), t, 100, 40);
    font->draw_centered(window, 5, 0, 0, t, 3);
    Font::draw_centered_to_buffer(font.get(), font.get(), 0, 0, 100, 40, 0x1F, 0xF800, t, buffer.data(), 100, 40);
  }
  const int size_near_the_end = Font::kWrapBufferSize - 33 + data[2] % 64;
  for (int length : {7000, size_near_the_end}) {
    for (bool second_font : {false, true}) {
      const std::string t = long_text(*font, data, size, size_t(length), second_font);
      const FontWindow window = FontWindow::of(10, 10, 40 + data[3] % 200, 400);
      font->wrap_text(t.c_str(), window, 0, true);
      font->wrap_text_two_fonts(t.c_str(), font.get(), window, 5, false);
      font->text_height_two_fonts(t.c_str(), font.get(), window, 0);
      font->skip_lines(t.c_str(), window, 0, 2);
      font->draw_text(window, 0, 0, 0, t.c_str());
      Font::draw_centered_to_buffer(font.get(), font.get(), 0, 0, 100, 40, 0x1F, 0xF800, t.c_str(), buffer.data(), 100,
                                    40);
    }
  }
  screen.pixels = nullptr;
  screen.pixels_pitch = 0;
  screen.nest_2d = 0;
  return 0;
}
