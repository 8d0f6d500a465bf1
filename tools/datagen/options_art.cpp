/*
 * Draws the pictures of the options screens in code and packs them as named texture entries. Small
 * helpers put bevelled plates, sunken wells and centred labels onto an in-memory image; three
 * background builders lay these out, and the lit pictures reuse the same caption tables so that
 * they agree with the plates they cover. make_options_art is the way in: it builds each picture,
 * converts it with one shared key colour and appends it to the list it returns.
 */
#include "datagen/options_art.h"

#include <string>

#include "datagen/image.h"

namespace datagen {

namespace {

// Every texture conversion below gets this key, so visible artwork must not use this exact colour.
constexpr Rgb kKey{255, 0, 255};  // index 0: transparent
// The start-up skin's bronze (the game menu's background shows around these pictures).
constexpr Rgb kMetal{150, 110, 58}, kMetalDark{62, 40, 18}, kMetalLight{222, 186, 120};
constexpr Rgb kPanelDark{40, 28, 14}, kInk{255, 236, 190}, kAccent{240, 200, 80}, kGrey{120, 112, 100};

void plate(Image& img, int x, int y, int w, int h) { img.bevel(x, y, w, h, kMetal, kMetalLight, kMetalDark); }
// Swaps the two edge colours of plate(), so a lit control looks pressed in, and blends the face
// with the accent colour.
void lit_plate(Image& img, int x, int y, int w, int h) {
  img.bevel(x, y, w, h, mix(kMetal, kAccent, 1, 2), kMetalDark, kMetalLight);
}
void well(Image& img, int x, int y, int w, int h) { img.bevel(x, y, w, h, kPanelDark, kMetalDark, kMetalLight); }

// Centres the text by halving the space left over on each axis. Nothing here shrinks or wraps it:
// text wider than w gets a negative offset and starts left of the box.
void label(Image& img, int x, int y, int w, int h, const std::string& text, Rgb ink, int scale = 1) {
  const int tw = Image::text_width(text, scale);
  img.text_shadowed(x + (w - tw) / 2, y + (h - Image::kGlyphHeight * scale) / 2, text, scale, ink, kMetalDark);
}

// A background of grained metal with a bevelled edge.
Image background(int w, int h) {
  Image img(w, h);
  for (int r = 0; r < h; ++r)
    img.fill_rect(0, r, w, 1, r % 5 == 0 ? mix(kMetal, kMetalLight, 1, 4) : r % 5 == 3 ? mix(kMetal, kMetalDark, 1, 5) : kMetal);
  img.bevel(0, 0, w, h, kMetal, kMetalLight, kMetalDark, 3);
  img.fill_rect(3, 3, w - 6, h - 6, kMetal);
  return img;
}

Image arrow(bool left) {
  Image img(16, 16, kKey);
  img.bevel(0, 0, 16, 16, kMetal, kMetalLight, kMetalDark);
  // Column c is 2c + 1 pixels tall and centred on row 8. The left arrow grows from its tip at x =
  // 5 to 11 pixels (rows 3 to 13) at x = 10; the right one mirrors it.
  for (int c = 0; c < 6; ++c) img.fill_rect(left ? 5 + c : 10 - c, 8 - c, 1, 2 * c + 1, kInk);
  return img;
}

// The level must be 0 to 9, since it is printed as a single digit and the blend weight 9 - level
// runs from 9 down to 0.
Image knob(int level) {
  Image img(16, 17, kKey);
  img.bevel(0, 0, 16, 17, mix(kAccent, kMetal, 9 - level, 9), kInk, kMetalDark);
  img.text(5, 5, std::string(1, char('0' + level)), 1, kMetalDark);
  return img;
}

Image lit(int w, int h, const std::string& text, bool grey = false) {
  Image img(w, h);
  if (grey) {
    img.bevel(0, 0, w, h, kGrey, mix(kGrey, kInk, 1, 2), kMetalDark);
    label(img, 0, 0, w, h, text, mix(kGrey, kMetalDark, 1, 2));
  } else {
    lit_plate(img, 0, 0, w, h);
    label(img, 0, 0, w, h, text, kInk);
  }
  return img;
}

// Screen places less the picture's corner.
constexpr int kOptionW = 104, kOptionH = 20, kTurnW = 68, kTurnH = 20;
const char* const kTurnTexts[3] = {"128", "64", "SMOOTH"};
const int kTurnX[3] = {22, 93, 164};
const char* const kOptionTexts[4] = {"WALK SOUNDS", "SHOW DAMAGE", "ALWAYS RUN", "TURN ABOUT"};
// Read as pairs these give two rows of two boxes; the index also selects the caption and the
// number in "option01" to "option04".
const int kOptionX[4] = {20, 128, 20, 128}, kOptionY[4] = {303, 303, 325, 325};
const char* const kVideoTexts[3] = {"BLOOD SPLATS", "COLOURED LIGHTS", "TINTING"};

Image controls_background() {
  // Positions below are screen positions, and subtracting this corner turns them into picture
  // positions: the first plate at (19, 140) lands at (11, 8).
  constexpr int X = 8, Y = 132;
  Image img = background(460, 220);
  plate(img, 19 - X, 140 - Y, 214, 40);
  label(img, 19 - X, 140 - Y, 214, 40, "KEY BINDINGS", kInk, 2);
  plate(img, 19 - X, 194 - Y, 214, 40);
  label(img, 19 - X, 194 - Y, 214, 40, "VIDEO", kInk, 2);
  const char* const rows[3] = {"SOUND", "MUSIC", "VOICES"};
  const int row_y[3] = {162, 216, 270};
  for (int k = 0; k < 3; ++k) {
    img.text_shadowed(263 - X, row_y[k] - Y - 11, rows[k], 1, kInk, kMetalDark);
    well(img, 243 - X, row_y[k] - Y, 16, 16);
    well(img, 435 - X, row_y[k] - Y, 16, 16);
    well(img, 263 - X, row_y[k] - Y, 172, 17);
    // Ten marks, one per volume level, 17 pixels apart: screen x runs from 272 to 425, inside the
    // track that spans 263 to 434.
    for (int n = 0; n < 10; ++n) img.fill_rect(265 + 17 * n + 7 - X, row_y[k] - Y + 8, 2, 2, kMetalLight);
  }
  img.text_shadowed(22 - X, 270 - Y - 11, "TURN STEP", 1, kInk, kMetalDark);
  for (int k = 0; k < 3; ++k) {
    plate(img, kTurnX[k] - X, 270 - Y, kTurnW, kTurnH);
    label(img, kTurnX[k] - X, 270 - Y, kTurnW, kTurnH, kTurnTexts[k], kMetalDark);
  }
  for (int k = 0; k < 4; ++k) {
    plate(img, kOptionX[k] - X, kOptionY[k] - Y, kOptionW, kOptionH);
    label(img, kOptionX[k] - X, kOptionY[k] - Y, kOptionW, kOptionH, kOptionTexts[k], kMetalDark);
  }
  plate(img, 241 - X, 302 - Y, 214, 40);
  label(img, 241 - X, 302 - Y, 214, 40, "RETURN", kInk, 2);
  return img;
}

Image video_background() {
  constexpr int X = 8, Y = 8;
  Image img = background(460, 344);
  // The title is already in picture coordinates, centred over the full width, so the corner is not
  // subtracted.
  label(img, 0, 20, 460, 40, "VIDEO OPTIONS", kAccent, 3);
  img.text_shadowed(42 - X, 162 - Y - 12, "GAMMA", 1, kInk, kMetalDark);
  well(img, 21 - X, 161 - Y, 16, 16);
  well(img, 213 - X, 161 - Y, 16, 16);
  well(img, 42 - X, 162 - Y, 170, 18);
  well(img, 22 - X, 190 - Y, 210, 78);
  well(img, 272 - X, 167 - Y, 159, 121);
  for (int i = 0; i < 3; ++i) {
    plate(img, 19 - X, 280 + 22 * i - Y, 214, 18);
    label(img, 19 - X, 280 + 22 * i - Y, 214, 18, kVideoTexts[i], kMetalDark);
  }
  plate(img, 241 - X, 302 - Y, 214, 40);
  label(img, 241 - X, 302 - Y, 214, 40, "RETURN", kInk, 2);
  return img;
}

Image key_binding_background() {
  constexpr int X = 8, Y = 8;
  Image img = background(460, 344);
  label(img, 0, 20, 460, 40, "KEY BINDINGS", kAccent, 3);
  well(img, 17 - X, 138 - Y, 208, 152);
  well(img, 241 - X, 138 - Y, 208, 152);
  const char* const plates[4] = {"PAGE 1", "PAGE 2", "OPTIONS", "DEFAULTS"};
  const int px[4] = {19, 127, 19, 127}, py[4] = {302, 302, 324, 324};
  for (int k = 0; k < 4; ++k) {
    plate(img, px[k] - X, py[k] - Y, 108, 20);
    label(img, px[k] - X, py[k] - Y, 108, 20, plates[k], kMetalDark);
  }
  plate(img, 241 - X, 302 - Y, 214, 40);
  label(img, 241 - X, 302 - Y, 214, 40, "RETURN", kInk, 2);
  return img;
}

}  // namespace

std::vector<NamedEntry> make_options_art() {
  std::vector<NamedEntry> out;
  const auto add = [&out](const std::string& name, const Image& img) {
    out.push_back({name, make_texture_entry(name, texture_from_image(img, kKey))});
  };
  add("ControlBG", controls_background());
  // Paired by index with kTurnTexts, so "con_16x" carries the caption "128" and "con_32x" carries
  // "64".
  const char* const turn_names[3] = {"con_16x", "con_32x", "con_Smoo"};
  for (int k = 0; k < 3; ++k) add(turn_names[k], lit(kTurnW, kTurnH, kTurnTexts[k]));
  add("con_ArrL", arrow(true));
  add("con_ArrR", arrow(false));
  for (int k = 0; k < 4; ++k) add("option0" + std::to_string(k + 1), lit(kOptionW, kOptionH, kOptionTexts[k]));
  // The name runs one ahead of the digit drawn: n = 0 gives "convol10" showing 0, and n = 9 wraps
  // round to "convol00" showing 9.
  for (int n = 0; n < 10; ++n) add("convol" + std::to_string((n + 1) % 10) + "0", knob(n));
  add("optvid", video_background());
  const char* const video_names[3] = {"bs", "cl", "tn"};
  for (int i = 0; i < 3; ++i) {
    // Two pixels smaller each way than the 214 x 18 plates of the background.
    add(std::string("opvdH-") + video_names[i], lit(212, 16, kVideoTexts[i]));
    add(std::string("opvdG-") + video_names[i], lit(212, 16, kVideoTexts[i], true));
  }
  add("optkb", key_binding_background());
  add("optkb_1", lit(108, 20, "PAGE 1"));
  add("optkb_2", lit(108, 20, "PAGE 2"));
  // Only the one-pixel frame is drawn; the inside keeps the key colour, so the row beneath stays
  // visible.
  Image highlight(70, 19, kKey);
  highlight.frame_rect(0, 0, 70, 19, 1, kAccent);
  add("optkb_h", highlight);
  return out;
}

}  // namespace datagen
