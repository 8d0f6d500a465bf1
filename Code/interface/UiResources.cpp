/*
 * Loads the fonts, pictures and skins of the interface, builds the main screen's window with its
 * buttons, and draws the status line. load_ui_fonts comes first: it sets the pixel format that
 * later loads convert to and resets the windows. create_game_interface then makes sure a skin is
 * loaded before its buttons take the skin's textures. One shared SkinState holds what
 * load_interface_skin read, and the lookups and the status line draw from it. The status line
 * shows a timed message while one runs and the hover hint otherwise.
 */
#include "interface/UiResources.h"

#include <cstdio>
#include <cstring>

#include "engine/data/Font.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PCXImage.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/system/Errors.h"
#include "engine/system/Shell.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"

// Index of the first pixel of each screen row at 640 pixels a row, filled by load_ui_fonts; row 2
// starts at 1280.
int32_t pick_row_offsets[480] = {};
UiWindow* main_screen_window = nullptr;
MainScreenButtons main_screen_buttons;
int32_t book_blinkers[3] = {};

// The untimed hint, kept apart from the timed status_text so that it can reappear when that
// message ends.
char hint_text[kStatusTextSize] = {};
// Forces one drawing of the status line even when there is no text to show, as after a skin
// change.
bool status_redraw = false;

namespace {
bool timed_drawn = false;  // the last drawing of the line showed a timed message
}  // namespace

namespace {

// Skins in number order 0, 1, 2 (skin 1 is the one loaded at start-up).
constexpr const char* kSkinTextures[3][SKIN_TEXTURE_COUNT] = {
    {"ib-mb-B", "ib-autmask-b", "IB-COMP-B", "IB-InitG-b", "IB-InitY-b", "IB-InitR-b", "IB-NPCLD-B", "IB-NPCRD-B",
     "ib-autout-B", "ib-autin-B", "IB-selec-B", "ib-m1d-b", "ib-m2d-b", "ib-m3d-b", "ib-m4d-b", "isg-01-b", "isg-02-b",
     "isg-03-b", "isg-04-b", "ib-bcu-b", "evtnpc-b", "fr_inven-b", "parchment", "cornr_ll-b", "cornr_lr-b",
     "cornr_ul-b", "cornr_ur-b", "edge_btm-b", "edge_lf-b", "edge_rt-b", "edge_top-b", "endcap-b"},
    {"ib-mb-A", "ib-autmask-a", "IB-COMP-A", "IB-InitG-a", "IB-InitY-a", "IB-InitR-a", "IB-NPCLD-A", "IB-NPCRD-A",
     "ib-autout-a", "ib-autin-a", "IB-selec-A", "ib-m1d-a", "ib-m2d-a", "ib-m3d-a", "ib-m4d-a", "isg-01-a", "isg-02-a",
     "isg-03-a", "isg-04-a", "ib-bcu-a", "evtnpc", "fr_inven", "parchment", "cornr_ll", "cornr_lr", "cornr_ul",
     "cornr_ur", "edge_btm", "edge_lf", "edge_rt", "edge_top", "endcap"},
    {"ib-mb-C", "ib-autmask-c", "IB-COMP-C", "IB-InitG-c", "IB-InitY-c", "IB-InitR-c", "IB-NPCLD-C", "IB-NPCRD-C",
     "ib-autout-C", "ib-autin-C", "IB-selec-C", "ib-m1d-c", "ib-m2d-c", "ib-m3d-c", "ib-m4d-c", "isg-01-c", "isg-02-c",
     "isg-03-c", "isg-04-c", "ib-bcu-c", "evtnpc-c", "fr_inven-c", "parchment", "cornr_ll-c", "cornr_lr-c",
     "cornr_ul-c", "cornr_ur-c", "edge_btm-c", "edge_lf-c", "edge_rt-c", "edge_top-c", "endcap-c"},
};
// Columns follow the SkinPicture values up to SKIN_STATUS_BACKGROUND, which bounds both the name
// lookup and the loading loop; the order must match the enum.
constexpr const char* kSkinPictures[3][5] = {
    {"ib-r-B.pcx", "ib-b-B.pcx", "ib-t-B.pcx", "ib-l-B.pcx", "IB-Foot-b.pcx"},
    {"ib-r-A.pcx", "ib-b-A.pcx", "ib-t-A.pcx", "ib-l-A.pcx", "IB-Foot-a.pcx"},
    {"ib-r-C.pcx", "ib-b-C.pcx", "ib-t-C.pcx", "ib-l-C.pcx", "IB-Foot-c.pcx"},
};
constexpr const char* kSkinAnimations[3][2] = {{"wizeyeB", "torchB"}, {"wizeyeA", "torchA"}, {"wizeyeC", "torchC"}};
struct Rgb {
  uint8_t r, g, b;
};
// Per skin, the text colour and then its shadow colour, in 8-bit channels; load_interface_skin
// converts them to the screen's format.
constexpr Rgb kStatusColours[3][2] = {{{0, 0, 200}, {255, 225, 255}},
                                      {{10, 0, 0}, {230, 214, 193}},
                                      {{200, 0, 0}, {10, 0, 0}}};

// Pictures that do not change with the skin. They are loaded up front, so drawing code can fetch
// them with a plain find, as the item targeting window does with "x_x_u".
constexpr const char* kInterfacePictures[] = {
    "MAPDIR1",   "MAPDIR2",   "MAPDIR3",   "MAPDIR4",  "MAPDIR5",  "MAPDIR6",  "MAPDIR7",  "MAPDIR8",
    "ib-statB",  "ib-statG",  "ib-statY",  "ib-statR", "mhp_bg",   "mhp_capl", "mhp_capr", "mhp_grn",
    "mhp_red",   "mhp_yel",   "LEATHER",   "ibground", "x_x_u",    "BUTTESC2", "x_ok_u",   "BUTTYES2",
    "BUTTMAKE",  "BUTTMAKE2", "ib-td1-A",  "ib-td2-A", "ib-td3-A", "ib-td4-A", "ib-td5-A",
};

// Key actions whose bound keys are the hot keys of main-screen buttons.
constexpr int kKeyQuest = 13;
constexpr int kKeyTimeCalendar = 16;
constexpr int kKeyAutonotes = 17;
constexpr int kKeyMapBook = 18;
constexpr int kKeyZoomIn = 23;
constexpr int kKeyZoomOut = 24;

// What the current skin has loaded. The PCX pictures are owned here, while slots are only indices
// into icons_archive; -1 stands for no skin and for an unloaded slot.
struct SkinState {
  int skin = -1;
  int slots[SKIN_TEXTURE_COUNT];
  PCXImage pictures[SKIN_PICTURE_COUNT];
  uint16_t colours[2] = {};
  SkinState() {
    for (int& slot : slots) slot = -1;
  }
};
// A local static is built on first use, so the lookups work whatever the order in which global
// objects are constructed.
SkinState& skin_state() {
  static SkinState state;
  return state;
}

int bound_key(int action) { return static_cast<int>(key_bindings.key(action)); }

LODTexture* icon(const char* name) {
  return &icons_archive.texture(icons_archive.load_texture(name, LODTextureArchive::kPalette16));
}

// A text cut from its end, one character at a time, to `width` pixels in "lucida".
void cut_to_width(char* text, int width) {
  // Without the font nothing can be measured and the text stays whole. Otherwise the caller's
  // buffer is shortened in place.
  if (!font_lucida) return;
  size_t length = std::strlen(text);
  while (length > 0 && font_lucida->text_width(text) > width) text[--length] = 0;
}

// Room for kStatusTextSize bytes is required in `out`. Null gives an empty text, and a longer one
// is cut to leave space for the terminator.
void copy_bounded(char* out, const char* text) {
  size_t i = 0;
  for (; text && text[i] && i < kStatusTextSize - 1; ++i) out[i] = text[i];
  out[i] = 0;
}

void note_reload_failure(const char* name) {
  char note[80];
  std::snprintf(note, sizeof note, "Skin picture %s kept: the new one does not fit", name);
  write_error_log(note);
}

// The background goes first and wipes the previous text, so an empty line still clears the bar.
// Cutting works on a copy and leaves the stored message untouched.
void draw_status_line(const char* shown) {
  screen.DrawImage(0, 352, skin_picture(SKIN_STATUS_BACKGROUND));
  char line[kStatusTextSize];
  copy_bounded(line, shown);
  cut_to_width(line, kStatusTextWidth);
  if (!line[0] || !font_lucida) return;
  const FontWindow window = main_screen_window
                                ? FontWindow::of(main_screen_window->x, main_screen_window->y,
                                                 main_screen_window->width, main_screen_window->height)
                                : FontWindow::of(0, 0, HiScreen16::kWidth, HiScreen16::kHeight);
  // center_x gives the offset inside the text width, and 11 is the left end of that strip.
  const int x = 11 + font_lucida->center_x(kStatusTextWidth, line);
  font_lucida->draw_text(window, x, 357, status_colour(), line, false, 0, status_shadow_colour());
}

// Frees the font held before, so a repeated call replaces it; the pointer must therefore be null
// or own its font.
void load_font(Font*& font, const char* name, bool clear_byte_3) {
  delete font;
  font = Font::load(name, {"FONTPAL"});
  // Header byte 3 is cleared in three of the fonts; the buffer belongs to the font object.
  if (font && clear_byte_3 && font->data_size() > 3) const_cast<uint8_t*>(font->data())[3] = 0;
}

}  // namespace

const char* skin_texture_name(int skin, SkinTexture which) {
  if (skin < 0 || skin > 2 || which < 0 || which >= SKIN_TEXTURE_COUNT) return nullptr;
  return kSkinTextures[skin][which];
}

const char* skin_picture_name(int skin, SkinPicture which) {
  if (skin < 0 || skin > 2 || which < 0 || which > SKIN_STATUS_BACKGROUND) return nullptr;
  return kSkinPictures[skin][which];
}

const char* skin_animation_name(int skin, int which) {
  if (skin < 0 || skin > 2 || which < 0 || which > 1) return nullptr;
  return kSkinAnimations[skin][which];
}

int interface_picture_count() { return int(std::size(kInterfacePictures)); }

const char* interface_picture_name(int index) {
  return index >= 0 && index < interface_picture_count() ? kInterfacePictures[index] : nullptr;
}

int current_skin() { return skin_state().skin; }

LODTexture* skin_texture(SkinTexture which) {
  if (which < 0 || which >= SKIN_TEXTURE_COUNT) return nullptr;
  const int slot = skin_state().slots[which];
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// Gives null until a skin is loaded, and also for a picture whose loading left no pixels, so
// callers have to expect it.
PCXImage* skin_picture(SkinPicture which) {
  if (which < 0 || which >= SKIN_PICTURE_COUNT || skin_state().skin < 0) return nullptr;
  PCXImage& picture = skin_state().pictures[which];
  return picture.pixels ? &picture : nullptr;
}

// Both colours are 0 before the first skin. They are converted only when a skin loads, so a
// changed pixel format needs the skin loaded again.
uint16_t status_colour() { return skin_state().colours[0]; }
uint16_t status_shadow_colour() { return skin_state().colours[1]; }

void load_ui_fonts() {
  const ScreenPixelFormat& format = screen_pixel_format();
  // Archive and palette manager must agree on the channel widths before anything is loaded as a
  // 16-bit palette; rebuild_all then converts the palettes that already exist.
  icons_archive.set_pixel_format(format.red_bits, format.green_bits, format.blue_bits);
  palette_manager.set_pixel_format(format.red_bits, format.green_bits, format.blue_bits);
  palette_manager.rebuild_all();
  for (int y = 0; y < 480; ++y) pick_row_offsets[y] = y * 640;
  screen.ResetClipRect();
  // Loaded ahead of the fonts because each of them names it as its palette.
  icons_archive.load_texture("FONTPAL", LODTextureArchive::kPalette16);
  load_font(font_arrus, "arrus.fnt", true);
  load_font(font_lucida, "lucida.fnt", true);
  load_font(font_create, "create.fnt", true);
  load_font(font_smallnum, "smallnum.fnt", false);
  load_font(font_comic, "comic.fnt", false);
  reset_ui_windows();
}

void create_game_interface() {
  // The animations of all three skins are loaded here, so load_interface_skin has only pictures,
  // textures and colours to change.
  for (int skin = 0; skin < 3; ++skin)
    for (int which = 0; which < 2; ++which)
      icon_frame_table.loadIconTextures(icon_frame_table.findIcon(kSkinAnimations[skin][which]));
  for (const char* name : kInterfacePictures) icon(name);
  // The buttons take the skin's pictures: the start-up skin comes first when none is loaded yet.
  if (current_skin() < 0) load_interface_skin(1, false);

  // Expected to be the first window opened: draw_windows starts at position 1 and leaves position
  // 0 to the frame composition.
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  main_screen_window = w;
  // Without a window no buttons are made, and the status line falls back to the whole screen as
  // its text area.
  if (!w) return;
  MainScreenButtons& b = main_screen_buttons;
  b = {};
  // Buttons with a picture take the picture's size.
  auto pictured = [w](int x, int y, LODTexture* picture, int shape, int click, int param, int hot_key,
                      const char* label) {
    // A missing picture yields a button of size 0 by 0 instead of a null access. The 0 after the
    // shape means that pictured buttons carry no hint action, just a label.
    return add_button(w, x, y, picture ? picture->width : 0, picture ? picture->height : 0, shape, 0, click, param,
                      hot_key, label, {picture});
  };
  add_button(w, 7, 8, 460, 343, BUTTON_RECTANGLE, 0, ACTION_VIEW_CLICK, 0, 0, "");
  const int portrait_x[4] = {61, 177, 292, 407};
  // Characters count from 1 in the param, and the hot key is the matching digit: the third
  // portrait, at x 292, gets param 3 and key '3'.
  for (int i = 0; i < 4; ++i)
    add_button(w, portrait_x[i], 424, 31, 40, BUTTON_ELLIPSE, ACTION_HINT_PORTRAIT, ACTION_SELECT_CHARACTER, i + 1,
               '1' + i, "");
  const int health_x[4] = {24, 139, 255, 370};
  // The bars are hover areas: they have a hint action and no click action. Their param again
  // counts characters from 1.
  for (int i = 0; i < 4; ++i)
    add_button(w, health_x[i], 404, 5, 49, BUTTON_RECTANGLE, ACTION_HINT_BARS, 0, i + 1, 0, "");
  const int mana_x[4] = {97, 212, 328, 443};
  for (int i = 0; i < 4; ++i) add_button(w, mana_x[i], 404, 5, 49, BUTTON_RECTANGLE, ACTION_HINT_BARS, 0, i + 1, 0, "");
  // Hot keys taken through bound_key are read once, while the window is built; the history book
  // and the lower row use fixed letters or none.
  b.books[0] = pictured(491, 353, icon("ib-td1-A"), BUTTON_RECTANGLE, ACTION_OPEN_QUEST_BOOK, 0, bound_key(kKeyQuest),
                        shell_game_text(174));
  b.books[1] = pictured(527, 353, icon("ib-td2-A"), BUTTON_RECTANGLE, ACTION_OPEN_AUTONOTES, 0,
                        bound_key(kKeyAutonotes), shell_game_text(154));
  b.books[2] = pictured(546, 353, icon("ib-td3-A"), BUTTON_RECTANGLE, ACTION_OPEN_MAP_BOOK, 0, bound_key(kKeyMapBook),
                        shell_game_text(139));
  b.books[3] = pictured(570, 353, icon("ib-td4-A"), BUTTON_RECTANGLE, ACTION_OPEN_CALENDAR, 0,
                        bound_key(kKeyTimeCalendar), shell_game_text(78));
  b.books[4] = pictured(600, 361, icon("ib-td5-A"), BUTTON_RECTANGLE, ACTION_OPEN_HISTORY, 0, 'H',
                        shell_game_text(602));
  // Each zoom button carries the key of the other zoom action.
  b.zoom_out = pictured(574, 136, skin_texture(SKIN_ZOOM_OUT), BUTTON_ELLIPSE, ACTION_MINIMAP_ZOOM_OUT, 0,
                        bound_key(kKeyZoomIn), shell_game_text(252));
  b.zoom_in = pictured(519, 136, skin_texture(SKIN_ZOOM_IN), BUTTON_ELLIPSE, ACTION_MINIMAP_ZOOM_IN, 0,
                       bound_key(kKeyZoomOut), shell_game_text(251));
  add_button(w, 481, 0, 153, 67, BUTTON_RECTANGLE, ACTION_HINT_CLOCK, 0, 0, 0, "");
  add_button(w, 491, 149, 64, 74, BUTTON_RECTANGLE, 0, ACTION_TALK_HIRELING_1, 0, '5', "");
  add_button(w, 561, 149, 64, 74, BUTTON_RECTANGLE, 0, ACTION_TALK_HIRELING_2, 0, '6', "");
  add_button(w, 476, 322, 77, 17, BUTTON_RECTANGLE, ACTION_HINT_FOOD, 0, 0, 0, "");
  add_button(w, 555, 322, 77, 17, BUTTON_RECTANGLE, ACTION_HINT_GOLD, 0, 0, 0, "");
  b.cast = pictured(476, 450, skin_texture(SKIN_BUTTON_CAST), BUTTON_RECTANGLE, ACTION_OPEN_SPELLBOOK, 0, 'C',
                    shell_game_text(38));
  b.rest = pictured(518, 450, skin_texture(SKIN_BUTTON_REST), BUTTON_RECTANGLE, ACTION_OPEN_REST, 0, 'R',
                    shell_game_text(182));
  b.quick_reference = pictured(560, 450, skin_texture(SKIN_BUTTON_QUICK_REFERENCE), BUTTON_RECTANGLE,
                               ACTION_OPEN_QUICK_REFERENCE, 0, 'Z', shell_game_text(173));
  b.game_menu = pictured(602, 450, skin_texture(SKIN_BUTTON_GAME_MENU), BUTTON_RECTANGLE, ACTION_GAME_MENU_BUTTON, 0,
                         0, shell_game_text(93));
  // Both arrows post the same action, and the param gives the direction: 0 for left, 1 for right.
  b.hireling_left = pictured(469, 178, skin_texture(SKIN_HIRELING_LEFT), BUTTON_RECTANGLE, ACTION_SCROLL_HIRELINGS, 0,
                             0, "");
  b.hireling_right = pictured(626, 178, skin_texture(SKIN_HIRELING_RIGHT), BUTTON_RECTANGLE,
                              ACTION_SCROLL_HIRELINGS, 1, 0, "");

  for (int32_t& blinker : book_blinkers) blinker = 0;
}

// Switches to skin 0, 1 or 2; another number leaves the current one in place. With `reload` the
// new files are read into the images and slots already in use, which matters because the main
// screen's buttons keep pointers to their textures.
void load_interface_skin(int skin, bool reload) {
  if (skin < 0 || skin > 2) return;
  SkinState& state = skin_state();
  for (int i = 0; i < SKIN_PICTURE_COUNT; ++i) {
    if (i > SKIN_STATUS_BACKGROUND) break;
    const char* name = kSkinPictures[skin][i];
    PCXImage& picture = state.pictures[i];
    // A picture that cannot be re-read in place falls through to a release and a fresh load, so
    // old pixels are not left behind.
    if (reload && picture.pixels && picture.reload_from_lod(icons_archive.file(), name) == PCXImage::kDone) continue;
    picture.release();
    picture.load_from_lod(icons_archive.file(), name, PCXImage::kModeHeap);
  }
  for (int i = 0; i < SKIN_TEXTURE_COUNT; ++i) {
    const char* name = kSkinTextures[skin][i];
    int& slot = state.slots[i];
    // A slot showing the placeholder is shared with every missing picture: it is never re-read.
    if (reload && slot >= 0 && lod_name_compare(icons_archive.texture(slot).name, "pending") != 0) {
      // The slot number stays the same whether this works or not. On failure the former texture
      // remains in use and the log gets a note.
      if (icons_archive.reload_texture(slot, name, LODTextureArchive::kPalette16) != 1) note_reload_failure(name);
      continue;
    }
    // Taken on a first load, and for a placeholder: reading into that shared slot would change the
    // look of unrelated missing pictures.
    slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  }
  for (int i = 0; i < 2; ++i) {
    const Rgb c = kStatusColours[skin][i];
    state.colours[i] = rgb_to_pixel16(c.r, c.g, c.b);
  }
  state.skin = skin;
  // The bar's background and colours have changed, so the line must be drawn once even if it is
  // empty.
  status_redraw = true;
}

void release_interface_resources() {
  for (Font** font : {&font_arrus, &font_lucida, &font_create, &font_smallnum, &font_comic}) {
    delete *font;
    *font = nullptr;
  }
  SkinState& state = skin_state();
  for (PCXImage& picture : state.pictures) picture.release();
  // Textures belong to icons_archive, so the indices are only forgotten here, whereas the fonts
  // and PCX pictures are really freed.
  for (int& slot : state.slots) slot = -1;
  // Makes a later create_game_interface load the start-up skin again.
  state.skin = -1;
  timed_drawn = false;
  // These pointers are dropped, not freed; the window itself is not closed here.
  main_screen_window = nullptr;
  main_screen_buttons = {};
}

// Offers a new hover hint. While a timed message runs the hint is discarded, not stored for later,
// and only the message is cut to the line's width.
void set_status_text(const char* text) {
  if (!text || std::strcmp(text, "test") == 0) return;
  // An empty text does not erase the hint: after "Gold", a call with "" leaves "Gold" on the line.
  if (!text[0] && status_text_expiry == 0) return;
  if (status_text_expiry != 0) {
    cut_to_width(status_text, kStatusTextWidth);
    return;
  }
  copy_bounded(hint_text, text);
  cut_to_width(hint_text, kStatusTextWidth);
}

// The per-frame drawing of the line, skipped when nothing needs it. A non-empty hint or a running
// message is drawn again on each call.
void draw_status_text() {
  // A timed message that has ended is drawn over once more (with the hint, or empty), or it
  // would stay on the line.
  const bool ended = timed_drawn && status_text_expiry == 0;
  // Updated only after `ended` has read the previous value, otherwise the end of a message would
  // go unnoticed.
  timed_drawn = status_text_expiry != 0;
  if (!hint_text[0] && status_text_expiry == 0 && !status_redraw && !ended) return;
  status_redraw = false;
  draw_status_line(status_text_expiry != 0 ? status_text : hint_text);
}

// Draws unconditionally and leaves status_redraw and timed_drawn alone, so a redraw that
// draw_status_text still owes is not lost.
void draw_status_bar() { draw_status_line(status_text_expiry != 0 ? status_text : hint_text); }
