// Fuzz target: bitmap fonts. The input is the data of a ".fnt" entry, stored in an icons archive
// with the palette picture "FONTPAL"; a font that loads is measured, wrapped (one and two fonts)
// and drawn on the screen and into buffers with texts that use every control code. A refused font
// ends in the exit hook, which throws.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::throw_on_exit();
  quit_prompt_shown = false;
  const std::vector<uint8_t> file = archive_with(data, size);
  if (!fuzz_support::write_input("fuzz_fonts.lod", file.data(), file.size())) return 0;
  auto archive = std::make_unique<LODTextureArchive>();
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
  std::vector<uint16_t> frame(640 * 480);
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
  screen.pixels = nullptr;
  screen.pixels_pitch = 0;
  screen.nest_2d = 0;
  return 0;
}
