/*
 * Lets the player rebind the actions on two pages of 14 rows, working on a copy of the keys in
 * key_binding_screen. Opening fills the copy from key_bindings; a row click starts a one-key text
 * entry, and the draw handler picks up the accepted key and marks duplicates again. Closing is
 * refused while a duplicate remains, otherwise it writes the copy back and saves it. Restoring the
 * defaults changes key_bindings at once.
 */
#include "interface/KeyBindingScreen.h"

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/sound/Sound.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiWindow.h"
#include "plat/clock.h"
#include "plat/cp1251.h"

KeyBindingScreenState key_binding_screen;

namespace {

constexpr int kRefusedSound = 27;
constexpr int kDefaultsSound = 219;
// Opening loads all of these; closing releases them by index, so the position of "resume1" matters
// there.
constexpr const char* kPictures[] = {"optkb", "optkb_h", "resume1", "optkb_1", "optkb_2"};

// The index is the action number, the same one key_bindings and edited_keys use, so the order must
// follow the KeyAction slots.
const char* const kLabels[kBoundActionsShown] = {
    plat::cp1251<"ВПЕРЕД">(),      plat::cp1251<"НАЗАД">(),      plat::cp1251<"ВЛЕВО">(),
    plat::cp1251<"ВПРАВО">(),      plat::cp1251<"КРИК">(),       plat::cp1251<"ПРЫЖОК">(),
    plat::cp1251<"П.РЕЖИМ">(),     plat::cp1251<"ПРИМ. ЗАКЛ.">(), plat::cp1251<"АТАКА">(),
    plat::cp1251<"ДЕЙСТВ.">(),     plat::cp1251<"ЗАКЛИН.">(),    plat::cp1251<"ИГРОК">(),
    plat::cp1251<"СЛЕД. ИГРОК">(), plat::cp1251<"ЗАДАНИЯ">(),    plat::cp1251<"Б. СПРАВКА">(),
    plat::cp1251<"ОТДЫХ">(),       plat::cp1251<"ТЕК. ВРЕМЯ">(), plat::cp1251<"АВТОЗАМЕТКИ">(),
    plat::cp1251<"КАРТА">(),       plat::cp1251<"ВСЕГ.БЕЖАТЬ">(), plat::cp1251<"С.ВВЕРХ">(),
    plat::cp1251<"СМ.ВНИЗ">(),     plat::cp1251<"СМ. ВПЕРЕД">(), plat::cp1251<"ПРИБЛИЗ">(),
    plat::cp1251<"ОТДАЛИТЬ">(),    plat::cp1251<"П.ВВЕРХ">(),    plat::cp1251<"П.ВНИЗ">(),
    plat::cp1251<"ЗЕМЛЯ">(),
};

void play(int id) { sound_system.play_sound(id, -1, 0, -1, 0, 0, 0, 0); }

// A picture that is not in the archive gives null, and draw_at then draws nothing.
LODTexture* loaded(const char* name) {
  const int slot = icons_archive.find(name);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

void draw_at(int x, int y, const char* name) {
  if (const LODTexture* t = loaded(name)) screen.DrawTexture(x, y, t);
}

// Held: forward, back, turning and flying up and down; every other action fires once a press.
bool held_action(int action) { return action <= 3 || action == 25 || action == 26; }

// The buttons on screen whose hot key is an action's old key take its new one; the first change
// of a pass clears the replacement marks.
void move_hot_keys(uint32_t from, uint32_t to, bool& first) {
  replace_button_hotkeys(static_cast<int>(from), static_cast<int>(to), first);
  first = false;
}

}  // namespace

const char* key_action_label(int action) {
  return action >= 0 && action < kBoundActionsShown ? kLabels[action] : "";
}

// Compares the edited copy, and marks both sides of a clash: if actions 3 and 9 share a key, both
// rows pulse and both block closing.
void mark_duplicate_keys() {
  KeyBindingScreenState& s = key_binding_screen;
  for (int i = 0; i < kBoundActionsShown; ++i) {
    s.duplicate[i] = false;
    for (int j = 0; j < kBoundActionsShown; ++j)
      if (j != i && s.edited_keys[j] == s.edited_keys[i]) s.duplicate[i] = true;
  }
}

void open_key_binding_screen() {
  ui_action_queue.cut();
  if (current_window && current_window->in_use()) close_window(current_window);
  current_window = nullptr;
  render_view_once = true;
  ui_state = UI_KEY_BINDINGS;
  for (const char* name : kPictures) icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_KEY_BINDINGS, 0);
  current_window = w;
  if (w) {
    add_button(w, 241, 302, 214, 40, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0, "");
    add_button(w, 19, 302, 108, 20, BUTTON_RECTANGLE, 0, ACTION_KEY_BINDINGS_PAGE_1, 0, 0, "");
    add_button(w, 127, 302, 108, 20, BUTTON_RECTANGLE, 0, ACTION_KEY_BINDINGS_PAGE_2, 0, 0, "");
    add_button(w, 127, 324, 108, 20, BUTTON_RECTANGLE, 0, ACTION_KEY_BINDINGS_DEFAULTS, 0, 0, "");
    add_button(w, 19, 324, 108, 20, BUTTON_RECTANGLE, 0, ACTION_MENU_OPTIONS, 0, 0, "");
    // Each button carries its row on the page, 0-6 on the left and 7-13 on the right;
    // edit_key_binding_row adds the page's offset.
    for (int i = 0; i < 7; ++i)
      add_button(w, 129, 148 + 19 * i, 70, 19, BUTTON_RECTANGLE, 0, ACTION_KEY_BINDINGS_ROW, i, 0, "");
    for (int i = 0; i < 7; ++i)
      add_button(w, 350, 148 + 19 * i, 70, 19, BUTTON_RECTANGLE, 0, ACTION_KEY_BINDINGS_ROW, i + 7, 0, "");
  }
  KeyBindingScreenState& s = key_binding_screen;
  // -1 means no row is waiting for a key; the other rows can be clicked only in that state.
  s.edited_row = -1;
  s.page = 1;
  s.pulse = 0;
  s.rising = true;
  for (int i = 0; i < kBoundActionsShown; ++i) {
    s.duplicate[i] = false;
    s.edited_keys[i] = key_bindings.key(i);
  }
}

void show_key_binding_page(int page) { key_binding_screen.page = page == 2 ? 2 : 1; }

void edit_key_binding_row(int row) {
  KeyBindingScreenState& s = key_binding_screen;
  // A second row is refused until the awaited key arrives, since there is only one text entry to
  // receive it.
  if (s.edited_row != -1) {
    play(kRefusedSound);
    return;
  }
  if (row < 0 || row >= 14 || !current_window) return;
  // From here on the row is an action number: row 3 on page 2 becomes 17.
  s.edited_row = s.page == 1 ? row : row + 14;
  // One key: the window procedure hands the next key down to the entry as its one character.
  key_bindings.begin_text_entry(false, 1, &current_window->entry_state);
  capture_slot = s.edited_row;
}

void reset_key_bindings_to_defaults() {
  KeyBindingScreenState& s = key_binding_screen;
  // The defaults are set first so that key(i) below returns the new key while edited_keys still
  // holds the one it replaces.
  key_bindings.set_defaults();
  bool first = true;
  for (int i = 0; i < kBoundActionsShown; ++i) {
    const uint32_t key = key_bindings.key(i);
    if (key != s.edited_keys[i]) move_hot_keys(s.edited_keys[i], key, first);
    // Keeping the copy equal to key_bindings leaves closing with no difference to apply for this
    // action.
    s.edited_keys[i] = key;
    s.duplicate[i] = false;
  }
  play(kDefaultsSound);
}

bool close_key_binding_screen() {
  KeyBindingScreenState& s = key_binding_screen;
  // Checked before anything is released or written, so a refused close leaves the screen fully
  // usable.
  for (bool d : s.duplicate)
    if (d) {
      play(kRefusedSound);
      return false;
    }
  for (int k = 0; k < 5; ++k) {
    // "resume1" (k 2) is the game menu's too: the menu's scope releases it.
    const int slot = k == 2 ? -1 : icons_archive.find(kPictures[k]);
    if (slot >= 0 && icons_archive.texture(slot).in_use()) icons_archive.texture(slot).release();
  }
  icons_archive.trim_free_tail();
  bool first = true;
  for (int i = 0; i < kBoundActionsShown; ++i) {
    // The old key must be read before set() replaces it, because the buttons' hot keys are found
    // by it.
    const uint32_t old_key = key_bindings.key(i);
    if (old_key != s.edited_keys[i]) move_hot_keys(old_key, s.edited_keys[i], first);
    // The last argument tells process_key_actions how to ask for the key: 0 while it is down, 1
    // once per press.
    key_bindings.set(i, s.edited_keys[i], held_action(i) ? 0 : 1);
  }
  key_bindings.save();
  gamma_preview.release();
  // A key still awaited is given up.
  if (capture_slot != -1 || key_bindings.mode != TEXT_ENTRY_NONE) {
    capture_slot = -1;
    key_bindings.end_text_entry(TEXT_ENTRY_NONE);
  }
  s.edited_row = -1;
  return true;
}

// `row` is an action number, not a position on the page. The edited row alternates between two
// colours every half second, and this takes precedence over the duplicate colour.
uint16_t key_row_colour(int row, uint32_t ticks) {
  const KeyBindingScreenState& s = key_binding_screen;
  if (row == s.edited_row) return ticks % 1000 > 500 ? rgb_to_pixel16(225, 205, 35) : rgb_to_pixel16(15, 0, 0);
  if (row >= 0 && row < kBoundActionsShown && s.duplicate[row]) return rgb_to_pixel16(uint32_t(s.pulse), 0, 0);
  return rgb_to_pixel16(255, 255, 255);
}

void draw_key_binding_screen(UiWindow& window) {
  KeyBindingScreenState& s = key_binding_screen;
  // 1. The duplicate colour's pulse.
  if (s.rising) {
    // Steps once per drawn frame: 0 climbs to 255 in 17 steps, then the value swings between 15
    // and 255, within a colour byte.
    s.pulse += 15;
    if (s.pulse >= 255) s.rising = false;
  } else {
    s.pulse -= 15;
    if (s.pulse <= 15) s.rising = true;
  }
  // 2. A key typed for the edited row.
  if (window.entry_state == ENTRY_STATE_ACCEPTED) {
    if (s.edited_row >= 0 && s.edited_row < kBoundActionsShown && key_bindings.length > 0)
      s.edited_keys[s.edited_row] = static_cast<uint8_t>(key_bindings.text[0]);
    mark_duplicate_keys();
    s.edited_row = -1;
    capture_slot = -1;
    // Clearing the state stops the same key from being taken again in the next frame.
    window.entry_state = 0;
  }
  // 3. The page.
  draw_at(8, 8, "optkb");
  if (s.page == 1)
    draw_at(19, 302, "optkb_1");
  else
    draw_at(127, 302, "optkb_2");
  if (!font_lucida) return;
  const FontWindow area = FontWindow::of(0, 0, 640, 480);
  const uint16_t white = rgb_to_pixel16(255, 255, 255);
  const uint32_t ticks = plat::GetTickCount();
  const int first = s.page == 1 ? 0 : 14;
  for (int i = 0; i < 14; ++i) {
    const int action = first + i;
    const int column = i < 7 ? 0 : 1;
    // Entries 7-13 start again at the top of the right column: i = 9 lands at y = 142 + 21 * 2 =
    // 184.
    const int y = 142 + 21 * (i % 7);
    font_lucida->draw_text(area, column ? 247 : 23, y, white, kLabels[action]);
    font_lucida->draw_text(area, column ? 350 : 127, y, key_row_colour(action, ticks),
                           KeyBindings::key_name_from_code(s.edited_keys[action]));
  }
}

void register_key_binding_screen() {
  set_window_kind_handlers(WINDOW_KEY_BINDINGS, {nullptr, nullptr, draw_key_binding_screen});
}
