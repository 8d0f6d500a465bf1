// The drawing target of the interface tests that look at pixels: a 640 x 480 5-6-5 frame the
// screen draws into (every pixel first set to `fill`, so untouched pixels show) and the three
// interface fonts from the open icons archive.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"

namespace ui_test {

// Sizes `frame` to 640 x 480 of `fill` and makes it the screen's 2D target, with the pictures of
// the icons archive converted to 5-6-5.
inline void attach_frame_565(std::vector<uint16_t>& frame, uint16_t fill) {
  reset_screen_pixel_format();
  PCXImage::set_pixel_layout(PixelLayout16::rgb565());
  icons_archive.set_pixel_format(5, 6, 5);
  frame.assign(640 * 480, fill);
  screen.pixels = frame.data();
  screen.pixels_pitch = 640;
  screen.nest_2d = 1;
  screen.ResetClipRect();
}

inline void detach_frame() {
  screen.pixels = nullptr;
  screen.pixels_pitch = 0;
  screen.nest_2d = 0;
  screen.ResetClipRect();
}

inline void load_interface_fonts() {
  font_arrus = Font::load(icons_archive, "arrus.fnt", {"FONTPAL"});
  font_create = Font::load(icons_archive, "create.fnt", {"FONTPAL"});
  font_lucida = Font::load(icons_archive, "lucida.fnt", {"FONTPAL"});
}

inline void release_interface_fonts() {
  delete font_arrus;
  delete font_create;
  delete font_lucida;
  font_arrus = font_create = font_lucida = nullptr;
}

// The screen of the popup and panel tests: the frame of `fill` with a cleared depth buffer, the
// three interface fonts and "smallnum", skin 1 and no windows open.
inline void attach_popup_screen(std::vector<uint16_t>& frame, uint16_t fill) {
  attach_frame_565(frame, fill);
  screen.AllocZBuffer();
  screen.ClearZBuffer();
  load_interface_fonts();
  font_smallnum = Font::load(icons_archive, "smallnum.fnt", {"FONTPAL"});
  load_interface_skin(1, false);
  reset_ui_windows();
}

inline void detach_popup_screen() {
  reset_ui_windows();
  delete font_smallnum;
  font_smallnum = nullptr;
  release_interface_fonts();
  detach_frame();
}

}  // namespace ui_test
