// Fuzz target: the credits screen's scroll layout. The input is a credits text (a zero in it ends
// it, as the loaded entry's terminating zero does); it is laid out with the demo's body and heading
// fonts as given, and again with a tall tail of heading lines after it that passes the scroll's
// height cap. Each layout must keep its shape: as many rows as the capped text and two empty
// views, at most the cap, the first and the last view's rows all key colour; then frames are
// drawn at the first, a middle and the last row, and one row past the end (nothing drawn).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "datagen/font_entries.h"
#include "datagen/lod.h"
#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Shell.h"
#include "fuzz_support.h"
#include "interface/Credits.h"
#include "plat/process.h"

namespace {

struct Fonts {
  std::unique_ptr<Font> body, heading;
};

// The demo's fonts from an icons archive in memory, loaded once.
Fonts& fonts() {
  static Fonts f = [] {
    Fonts out;
    datagen::LodDirectory icons{"icons", {}};
    for (datagen::NamedEntry& e : datagen::make_font_entries()) icons.items.push_back({e.name, std::move(e.entry), 0, 0});
    static const std::vector<uint8_t> file = datagen::make_data_archive({icons});
    static const fuzz_support::MemoryFile lod("fuzz_credits.lod", file);
    static LODTextureArchive* archive = new LODTextureArchive;
    if (!archive->open_icons("fuzz_credits.lod")) std::abort();
    archive->set_pixel_format(5, 6, 5);
    out.body.reset(Font::load(*archive, "quick.fnt", {"FONTPAL"}));
    out.heading.reset(Font::load(*archive, "cchar.fnt", {"FONTPAL"}));
    return out;
  }();
  return f;
}

void check(bool holds) {
  if (!holds) std::abort();
}

void lay_out_and_draw(const std::string& text) {
  Fonts& f = fonts();
  CreditsScroll scroll;
  check(scroll.build(f.body.get(), f.heading.get(), text.c_str()));
  const int measured = f.body->text_height_two_fonts(text.c_str(), f.heading.get(),
                                                      FontWindow::of(0, 0, kCreditsViewWidth, kCreditsViewHeight), 0);
  bool cut = false;
  check(scroll.rows() == credits_scroll_rows(measured, &cut));
  check(cut == scroll.was_cut());
  check(scroll.rows() <= kCreditsMaxScrollRows);
  check(scroll.text_rows() >= 0 && scroll.text_rows() <= kCreditsMaxTextRows);
  const PCXImage& p = scroll.picture();
  const uint16_t key = screen.key_colour();
  const size_t view = size_t(kCreditsViewWidth) * kCreditsViewHeight;
  const size_t all = size_t(kCreditsViewWidth) * size_t(scroll.rows());
  for (size_t i = 0; i < view; ++i) check(p.pixels[i] == key && p.pixels[all - 1 - i] == key);
  for (int row : {0, scroll.rows() / 2, scroll.rows() - 1, scroll.rows()}) scroll.draw(row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::throw_on_exit();
  quit_prompt_shown = false;
  static std::vector<uint16_t> frame(640 * 480);
  screen.pixels = frame.data();
  screen.pixels_pitch = 640;
  screen.green_mask = 0x07E0;
  screen.blue_mask = 0x001F;
  screen.nest_2d = 1;
  screen.ResetClipRect();
  const std::string text(reinterpret_cast<const char*>(data), size);
  lay_out_and_draw(text.c_str());
  // Past the height cap: the input, then many short heading lines.
  std::string tall(text.c_str());
  for (int i = 0; i < 600; ++i) tall += "\n_x\ny";
  lay_out_and_draw(tall);
  screen.pixels = nullptr;
  screen.pixels_pitch = 0;
  screen.nest_2d = 0;
  return 0;
}
