/*
 * Lists, draws and runs the load and save screens. Opening one fills the slots' file names, then
 * reads the headers and pictures behind them into save_slots and save_thumbnails, then adds the
 * buttons; the names must come first because the reading goes by them. One draw handler paints
 * both window kinds from those shared arrays, and for the save screen it also picks up a finished
 * name entry through the window's entry_state. Clicks and scrolling change the selected and first
 * visible slot, and a completed load or save closes the window and releases the pictures and
 * textures.
 */
#include "interface/SaveLoadScreens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Font.h"
#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Itemdata.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/files.h"

// Empty unless something sets it, so the call sites test it first: calling an empty std::function
// throws.
std::function<void(const char* step)> save_load_screen_trace;

namespace {

// Seven rows of 21 pixels, the first button at y 198 and the last at 324. The list drawing stops
// by its own y limit, so the two have to change together.
constexpr int kVisibleRows = 7;
// Used both to list the file and to recognise it again in read_slot_files, which swaps its stored
// name for a game text.
constexpr const char* kAutosaveName = "autosave.orv";

// Null when the texture cannot be loaded (a negative slot); the drawing code tests for that before
// each use.
LODTexture* icon(const char* name) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// Goes by the mode, not by the window, so it also answers before a window is open. The mode must
// therefore be set before the frame and the buttons choose their save or load pictures.
bool screen_is_saving() { return ui_state == UI_SAVE; }

// Searches the stack from the top down, so the uppermost load or save window wins. Stack entries
// are ids from 1, hence the skip of values outside 1..kMaxUiWindows and the - 1 on the index. Null
// when neither kind is open.
UiWindow* save_load_window() {
  for (int position = ui_window_top; position >= 0; --position) {
    const int32_t id = ui_window_stack[position];
    if (id < 1 || id > kMaxUiWindows) continue;
    UiWindow& window = ui_windows[id - 1];
    if (window.kind == WINDOW_SAVE || window.kind == WINDOW_LOAD) return &window;
  }
  return nullptr;
}

// Returns the first match in the window's button list, which suits the actions that have one
// button here; the seven rows share one action and cannot be told apart this way. Null without a
// window.
UiButton* button_with_action(int action) {
  UiWindow* window = save_load_window();
  for (UiButton* b = window ? window->first_button : nullptr; b; b = b->next)
    if (b->click_action == action) return b;
  return nullptr;
}

// Clears the whole field first, so that no tail of a longer old name stays behind the terminator.
// Text that is too long is cut, and null gives an empty name.
void set_header_name(SaveHeader& header, const char* text) {
  std::memset(header.name, 0, sizeof header.name);
  std::snprintf(header.name, sizeof header.name, "%s", text ? text : "");
}

// Reads each listed file's header and picture. Saving reads all 40 places.
void read_slot_files(int for_saving) {
  const int count = for_saving ? kSaveSlotCount : save_slots.count;
  for (int i = 0; i < count; ++i) {
    SaveSlot& slot = save_slots.slots[i];
    // Validity and picture are dropped before the file is looked at, so a slot that fails below
    // cannot show what an earlier opening left there.
    slot.valid = 0;
    save_thumbnails[i].release();
    const std::string path = std::string("saves\\") + (slot.file_name[0] ? slot.file_name : "1.orv");
    SaveHeader header = {};
    if (!slot.file_name[0] || !check_saved_game(path.c_str(), &header)) {
      // The empty-slot text doubles as a marker: the click and save routines compare a slot's name
      // with this same text to tell that it has no name of its own.
      set_header_name(slot.header, shell_game_text(72));
      continue;
    }
    slot.header = header;
    if (lod_name_compare(slot.file_name, kAutosaveName) == 0) set_header_name(slot.header, shell_game_text(16));
    LODFile archive;
    archive.allocate_buffers(LODFile::kMaxChapterEntries, 0);
    std::vector<uint8_t> picture;
    if (archive.open(path.c_str(), true) && read_saved_entry(archive, "image.pcx", picture) && !picture.empty() &&
        save_thumbnails[i].load_memory(picture.data(), picture.size(), PCXImage::kModeHeap) == PCXImage::kDone) {
      // A slot becomes valid only after its picture has been read and decoded; the screen shows
      // picture, map name and date for valid slots alone.
      slot.valid = 1;
    } else if (!for_saving) {
      // The header passed its check but the picture did not load: in the load list the row stays,
      // with a blank name. On the save screen the name is kept.
      slot.header.name[0] = 0;
    }
    // Reached after a failed open too, because the buffers were allocated before the open was
    // tried.
    archive.close_and_free();
  }
}

// The row buttons carry the visible row, not the slot; save_list_click_row adds first_visible.
// down_param travels as the down arrow's action parameter: the listed count when loading, 34 when
// saving.
void add_screen_buttons(UiWindow* window, int down_param) {
  for (int row = 0; row < kVisibleRows; ++row)
    add_button(window, 21, 198 + 21 * row, 191, 18, BUTTON_RECTANGLE, 0, ACTION_SAVE_SLOT_ROW, row, 0, "");
  const bool saving = screen_is_saving();
  add_button(window, 241, 302, 105, 40, BUTTON_RECTANGLE, 0, ACTION_SAVE_LOAD_BUTTON, 0, 0, "",
             {icon(saving ? "LS_saveD" : "LS_loadD")});
  add_button(window, 350, 302, 105, 40, BUTTON_RECTANGLE, 0, ACTION_SAVE_LOAD_CANCEL, 0, 0, "", {icon("x_d")});
  add_button(window, 215, 199, 17, 17, BUTTON_RECTANGLE, 0, ACTION_SAVE_LIST_UP, 0, 0, "", {icon("AR_UP_DN")});
  add_button(window, 215, 323, 17, 17, BUTTON_RECTANGLE, 0, ACTION_SAVE_LIST_DOWN, down_param, 0, "",
             {icon("AR_DN_DN")});
}

void draw_screen_frame() {
  const bool saving = screen_is_saving();
  if (LODTexture* t = icon("loadsave")) screen.DrawTexture(8, 8, t);
  if (LODTexture* t = icon(saving ? "save_up" : "load_up")) screen.DrawTexture(18, 141, t);
  if (LODTexture* t = icon(saving ? "LS_saveU" : "LS_loadU")) screen.DrawTexture(241, 302, t);
  if (LODTexture* t = icon("x_u")) screen.DrawTexture(351, 302, t);
}

// Shortens the text from its end, one character at a time, until it fits max_width, then centres
// it in the 186 pixels from x 25. It works on a copy because the cutting writes into the string;
// the copy holds at most 63 characters.
void draw_centred_line(const UiWindow& window, int y, const char* text, int max_width) {
  if (!font_lucida || !text) return;
  const FontWindow area = FontWindow::of(window.x, window.y, window.width, window.height);
  char line[64];
  std::snprintf(line, sizeof line, "%s", text);
  // Cut to the column's width.
  while (line[0] && font_lucida->text_width(line) > max_width) line[std::strlen(line) - 1] = 0;
  font_lucida->draw_text(area, 25 + font_lucida->center_x(186, line), y, 0, line, false, 480);
}

// Draw handler of both kinds, run for each drawing of the window. It goes by the window's kind
// rather than the mode. The frame pictures are left out in the two load states of main_state, and
// the entry result is handled before the font test, so a typed name is taken even when there is no
// font.
void draw_load_save_screen(UiWindow& window) {
  const bool saving = window.kind == WINDOW_SAVE;
  // 1.
  if (main_state != MAIN_STATE_LOAD_SCREEN && main_state != MAIN_STATE_LOAD_SLOT) {
    if (LODTexture* t = icon("loadsave")) screen.DrawTexture(8, 8, t);
    if (LODTexture* t = icon(saving ? "LS_saveU" : "LS_loadU")) screen.DrawTexture(241, 302, t);
    if (LODTexture* t = icon(saving ? "save_up" : "load_up")) screen.DrawTexture(18, 139, t);
    if (LODTexture* t = icon("x_u")) screen.DrawTexture(351, 302, t);
  }
  const FontWindow area = FontWindow::of(window.x, window.y, window.width, window.height);
  const int selected = save_slots.selected;
  const int listed = saving ? kSaveSlotCount : save_slots.count;
  // 2.
  if (selected >= 0 && selected < listed && save_slots.slots[selected].valid && save_thumbnails[selected].pixels)
    screen.DrawImage(window.x + 276, window.y + 171, &save_thumbnails[selected]);
  if (selected >= 0 && selected < listed && save_slots.slots[selected].valid && font_lucida) {
    const SaveSlot& slot = save_slots.slots[selected];
    // Row 0 counts as not found, like a negative one; the map's file name from the header is then
    // shown instead of its title.
    const int row = map_stats.find_by_file_name(slot.header.map_name);
    const char* map_name = row > 0 && map_stats.maps[row].name ? map_stats.maps[row].name : slot.header.map_name;
    // The box is one line high and ends at y 157 of the window, so the name keeps its bottom edge
    // whatever the font's height.
    const FontWindow box = FontWindow::of(window.x + 240, window.y + 157 - font_lucida->line_height(), 220,
                                          font_lucida->line_height());
    font_lucida->draw_text(box, font_lucida->center_x(220, map_name), 0, 0, map_name, false, 480);
    char date[128];
    format_save_date(slot.header.game_time, date, sizeof date);
    const FontWindow date_box = FontWindow::of(window.x + 240, window.y + 261, 220, 80);
    font_lucida->draw_centered(date_box, 0, 0, 0, date, 3);
  }
  // 3.
  if (saving && window.entry_state == 2) {
    // Cleared before anything else, so that an accepted name queues one save; left at 2, it would
    // queue another at the next drawing.
    window.entry_state = 0;
    if (selected >= 0 && selected < kSaveSlotCount) {
      char name[20];
      clean_save_name(key_bindings.text, name);
      set_header_name(save_slots.slots[selected].header, name);
    }
    if (!ui_action_queue.full()) ui_action_queue.push(ACTION_SAVE_SLOT, 0, 0);
  } else if (saving && window.entry_state == 3) {
    // State 3 drops the typed text: the header was not touched, so the row shows its former name
    // again.
    window.entry_state = 0;
  }
  if (!font_lucida) return;
  // 4.
  if (main_state == MAIN_STATE_LOAD_SLOT) {
    draw_centred_line(window, 220, shell_game_text(135), 185);
    if (selected >= 0 && selected < listed) draw_centred_line(window, 262, save_slots.slots[selected].header.name, 185);
    draw_centred_line(window, 304, shell_game_text(165), 185);
    return;
  }
  // 5.
  const uint16_t highlight = PCXImage::pixel_layout().pack(255, 255, 100);
  // k counts rows on the screen and i counts slots. Row 6 lies at 199 + 126 = 325 and is drawn;
  // row 7 would lie at 346 and ends the loop.
  for (int k = 0, i = save_slots.first_visible; i < listed; ++k, ++i) {
    const int y = 199 + 21 * k;
    if (y > 345) break;
    // The row being typed shows the live entry text instead of the header's name, clipped at 175
    // pixels rather than 185, which leaves room in the column for the caret behind it.
    const bool typing = saving && i == selected && window.entry_state == 1;
    const char* text = typing ? key_bindings.text : save_slots.slots[i].header.name;
    const int width = font_lucida->draw_text_clipped(area, 27, y, i == selected ? highlight : 0, text,
                                                     typing ? 175 : 185, false);
    if (typing) key_bindings.draw_text_caret(font_lucida, 27 + width, y, &area);
  }
}

// Registered each time a screen opens (tests clear the kinds' handlers between them).
void register_screens() {
  UiWindowKindHandlers handlers;
  handlers.draw = [](UiWindow& window) { draw_load_save_screen(window); };
  set_window_kind_handlers(WINDOW_SAVE, handlers);
  set_window_kind_handlers(WINDOW_LOAD, handlers);
}

// The save screen's "please wait" notice, drawn and presented between the two halves of the
// save (after the preview picture is taken, before the entries are written).
void show_saving_notice() {
  if (ui_state != UI_SAVE) return;
  screen.Begin2D();
  if (LODTexture* t = icon("loadsave")) screen.DrawTexture(8, 8, t);
  if (LODTexture* t = icon("save_up")) screen.DrawTexture(18, 141, t);
  if (UiWindow* window = save_load_window()) {
    const int selected = save_slots.selected;
    draw_centred_line(*window, 219, shell_game_text(190), 185);
    if (selected >= 0 && selected < kSaveSlotEntries)
      draw_centred_line(*window, 259, save_slots.slots[selected].header.name, 185);
    draw_centred_line(*window, 299, shell_game_text(165), 185);
  }
  screen.End2D();
  // Presented here directly, because the second half of the save runs before the next ordinary
  // frame could show the notice.
  screen.Present();
}

// Saves into the slot with the notice between the save's two halves.
bool save_to_slot_with_notice(int slot) {
  // Carries the state of the first half over to the second. If the first half fails, no notice
  // appears and nothing is finished.
  SaveInProgress save;
  if (!begin_save_game_to_slot(slot, save)) return false;
  show_saving_notice();
  return finish_save_game_to_slot(slot, save);
}

}  // namespace

void build_save_slot_list(int for_saving) {
  // All names are cleared first, since an empty name is what marks a missing slot later.
  for (SaveSlot& slot : save_slots.slots) std::memset(slot.file_name, 0, sizeof slot.file_name);
  int count = 0;
  // The autosave under the name save_game writes it as, so it lists once and first.
  if (!for_saving && plat::file_exists("saves\\autosave.orv"))
    std::snprintf(save_slots.slots[count++].file_name, sizeof save_slots.slots[0].file_name, "%s", kAutosaveName);
  for (int i = 0; i < kSaveSlotCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "save%03d.orv", i);
    const std::string path = std::string("saves\\") + name;
    if (!plat::file_exists(path.c_str())) continue;
    // Saving keeps a file at its own number, loading packs the files together. With the autosave,
    // save000.orv and save003.orv present, loading fills entries 0, 1 and 2, while saving fills
    // entries 0 and 3 and leaves the gaps empty.
    SaveSlot& slot = save_slots.slots[for_saving ? i : count];
    std::snprintf(slot.file_name, sizeof slot.file_name, "%s", name);
    ++count;
  }
  save_slots.count = for_saving ? kSaveSlotCount : count;
}

void open_load_screen(int in_game) {
  register_screens();
  // 1.
  icons_archive.begin_scope();
  // The texture scope is begun before the first icon is loaded, so that the screen's textures fall
  // inside it and go when it is released.
  free_save_slot_thumbnails();
  for (SaveSlot& slot : save_slots.slots) slot.valid = 0;
  // 2.
  if (in_game) {
    screen.Begin2D();
    draw_screen_frame();
    screen.End2D();
  }
  // 3.
  UiWindow* window = in_game ? open_window(0, 0, 640, 480, WINDOW_LOAD, 0) : open_window(82, 60, 460, 344, WINDOW_LOAD, 0);
  // On the title the title menu's own window stays the current one.
  if (in_game) current_window = window;
  if (window && font_lucida) {
    screen.Begin2D();
    const FontWindow area = FontWindow::of(window->x, window->y, window->width, window->height);
    // This text is presented before the slot files are read, so it stands on the screen during the
    // reading.
    font_lucida->draw_text(area, 25, 199, 0, shell_game_text(505), false, 480);
    screen.End2D();
    screen.Present();
  }
  // 4.
  build_save_slot_list(0);
  // Fewer files than the old scroll position: with 3 files and a first visible row of 5, both
  // values return to 0.
  if (save_slots.count < save_slots.first_visible) save_slots.first_visible = save_slots.selected = 0;
  // 5.
  read_slot_files(0);
  // 6.
  add_screen_buttons(window, save_slots.count);
  if (save_load_screen_trace) save_load_screen_trace("open");
}

// The mode must already be UI_SAVE, as the frame is drawn by it before the window exists. The
// window opens only after the files are read, which is why the waiting text uses a full-screen
// area. The scroll position and selection stay as they were.
void open_save_screen() {
  register_screens();
  icons_archive.begin_scope();
  free_save_slot_thumbnails();
  for (SaveSlot& slot : save_slots.slots) slot.valid = 0;
  screen.Begin2D();
  draw_screen_frame();
  if (font_lucida) {
    const FontWindow area = FontWindow::of(0, 0, 640, 480);
    font_lucida->draw_text(area, 25, 199, 0, shell_game_text(505), false, 480);
  }
  screen.End2D();
  screen.Present();
  build_save_slot_list(1);
  read_slot_files(1);
  UiWindow* window = open_window(0, 0, 640, 480, WINDOW_SAVE, 0);
  current_window = window;
  // 40 slots less 7 rows plus 1. Taken as the scroll limit, 34 lets first_visible reach 33, where
  // slots 33 to 39 just fill the list.
  add_screen_buttons(window, 34);
}

void format_save_date(int64_t ticks, char* out, size_t size) {
  // 256 ticks make 60 game seconds. 10567680 ticks give 2476800 seconds, or 688 hours: 4:00 in the
  // afternoon on day 1 of the second month of 1168.
  const int64_t seconds = static_cast<int64_t>(static_cast<double>(ticks) * 0.234375);
  const int64_t minutes = seconds / 60;
  const int64_t hours = minutes / 60;
  const int64_t days = hours / 24;
  const int minute = int(minutes % 60);
  const int hour = int(hours % 24);
  const bool pm = hour >= 12 && hour <= 23;
  const int shown = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
  const int day = int(days % 28) + 1;
  // A month has 28 days, exactly four weeks, so the weekday follows from the day of the month
  // alone.
  const int weekday = int((days % 28) % 7);
  // 672 hours are 28 days, and 8064 hours are twelve such months.
  const int month = int((hours / 672) % 12);
  const int year = int(hours / 8064 + 1168);
  auto text = [](const char* t) { return t ? t : ""; };
  _snprintfex(out, size, "%s %d:%02d%s\n%d %s %d", text(weekday_names[weekday]), shown, minute,
              text(am_pm_suffixes[pm ? 1 : 0]), day, text(month_names[month]), year);
}

// Only the sign of delta counts: the list moves one row per call, and zero moves it down.
void save_list_scroll(int delta, int limit) {
  if (delta < 0) {
    save_slots.first_visible = std::max(0, save_slots.first_visible - 1);
    if (UiButton* b = button_with_action(ACTION_SAVE_LIST_UP)) open_press_feedback(WINDOW_FEEDBACK, b);
  } else {
    // With a limit of 3 the first row can reach 2. An empty list gives a limit of 0 and an inner
    // result of -1, which the outer max lifts back to 0.
    save_slots.first_visible = std::max(0, std::min(save_slots.first_visible + 1, limit - 1));
    if (UiButton* b = button_with_action(ACTION_SAVE_LIST_DOWN)) open_press_feedback(WINDOW_FEEDBACK, b);
  }
  redraw_all = true;
}

// The first click on a slot selects it. A second click on the selected slot starts naming it on
// the save screen; on the load screen it confirms the choice. Row 2 with first_visible at 5 means
// slot 7.
void save_list_click_row(int row) {
  UiWindow* window = save_load_window();
  const int slot = row + save_slots.first_visible;
  const bool saving = screen_is_saving();
  const int listed = saving ? kSaveSlotCount : save_slots.count;
  if (slot < 0 || slot >= std::max(listed, 1) || slot >= kSaveSlotEntries) return;
  // A running entry ends before the click is handled, since the click may move the selection to
  // another slot.
  if (window && window->entry_state == 1) key_bindings.end_text_entry(0);
  if (saving && slot == save_slots.selected && window) {
    // A second click on the selected slot starts typing its name.
    key_bindings.begin_text_entry(false, 19, &window->entry_state);
    const char* name = save_slots.slots[slot].header.name;
    // An existing name is put into the entry for editing, and the length has to be set along with
    // the text. The empty-slot text is left out, so that it does not become part of the name.
    if (std::strcmp(name, shell_game_text(72)) != 0) {
      std::snprintf(key_bindings.text, sizeof key_bindings.text, "%s", name);
      key_bindings.length = uint16_t(std::strlen(key_bindings.text));
    }
    return;
  }
  if (slot == last_confirm_click) {
    // The button's press goes in before the load. Each push tests for room by itself, because the
    // first may take the last place.
    if (!ui_action_queue.full()) ui_action_queue.push(ACTION_SAVE_LOAD_BUTTON, 0, 0);
    if (!ui_action_queue.full()) ui_action_queue.push(ACTION_LOAD_SLOT, 0, 0);
  }
  save_slots.selected = slot;
  last_confirm_click = slot;
  redraw_all = true;
}

void save_load_button_feedback() {
  if (UiButton* b = button_with_action(ACTION_SAVE_LOAD_BUTTON)) open_press_feedback(WINDOW_FEEDBACK_SAVE_LOAD, b);
}

void save_load_cancel_feedback(int feedback_kind) {
  if (UiButton* b = button_with_action(ACTION_SAVE_LOAD_CANCEL)) open_press_feedback(feedback_kind, b);
}

void close_save_load_window() {
  if (UiWindow* window = save_load_window()) {
    // Cleared before the window closes, so that current_window does not go on pointing at a closed
    // window.
    if (current_window == window) current_window = nullptr;
    close_window(window);
    if (save_load_screen_trace) save_load_screen_trace("close");
  }
}

// Touches neither the window nor the mode; close_save_load_window is the separate step for the
// window.
void close_save_load_screen_scope() {
  icons_archive.end_scope();
  free_save_slot_thumbnails();
}

namespace {

// The screen goes: the window closed, mode 0, the slot pictures and the screen's textures released.
void leave_screen() {
  // The window goes before release_scope because its buttons hold pointers to textures loaded in
  // that scope.
  close_save_load_window();
  ui_state = UI_GAME;
  redraw_all = true;
  free_save_slot_thumbnails();
  icons_archive.release_scope();
}

}  // namespace

// The save action may arrive while a name is still being typed; the text so far is then taken as
// the name. The screen closes and the timer resumes even when the save fails, and only the result
// tells the two apart.
bool save_into_selected_slot() {
  UiWindow* window = save_load_window();
  const int slot = save_slots.selected;
  if (window && window->entry_state == 1) {
    key_bindings.end_text_entry(0);
    // Set to 0 so that the draw_windows call below finds no accepted entry and queues no second
    // save.
    window->entry_state = 0;
    if (slot >= 0 && slot < kSaveSlotCount) {
      char name[20];
      clean_save_name(key_bindings.text, name);
      set_header_name(save_slots.slots[slot].header, name);
    }
  }
  // The typed name of an empty slot is the slot's own; the empty-slot text is not kept.
  if (slot >= 0 && slot < kSaveSlotCount && std::strcmp(save_slots.slots[slot].header.name, shell_game_text(72)) == 0)
    save_slots.slots[slot].header.name[0] = 0;
  // The status texts show after the screen has closed.
  const bool saved = slot >= 0 && slot < kSaveSlotCount && save_to_slot_with_notice(slot);
  // The messages of the save are copied out before the windows are drawn and closed, then put back
  // together with their expiry.
  char status[kStatusTextSize];
  std::snprintf(status, sizeof status, "%s", status_text);
  const int64_t expiry = status_text_expiry;
  draw_windows();
  leave_screen();
  game_timer.resume();
  std::snprintf(status_text, sizeof status_text, "%s", status);
  status_text_expiry = expiry;
  return saved;
}

bool load_selected_slot() {
  if (ui_state != UI_LOAD) return false;
  // The value is a position in the packed list, not the number in the file name. The load comes
  // before leave_screen, so a refusal leaves the screen as it is.
  if (!load_game(save_slots.selected)) return false;
  leave_screen();
  // The skin reloaded in place (the party record keeps no alignment yet: the skin in use stays).
  if (current_skin() >= 0) load_interface_skin(current_skin(), true);
  return true;
}
