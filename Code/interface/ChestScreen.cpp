/*
 * Opens, draws and handles clicks for the window of one chest. A pending chest_window_request
 * becomes a window whose param keeps the chest number, and open_chest_index reads it back for
 * hover and clicks. draw_chest stamps a number for each drawn item into the z-buffer, and the
 * pointer is resolved through that buffer, so picking depends on the last drawing. Items then pass
 * between the chest and party.cursor_item.
 */
#include "interface/ChestScreen.h"

#include <cstdio>

#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/display/screen16blt.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/UiActions.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/ItemTable.h"
#include "party/Party.h"

UiWindow* chest_window = nullptr;

namespace {

constexpr int kCell = 32;
constexpr int kCloseText = 79;
constexpr int kScreenWidth = 640, kScreenHeight = 480;

// The picture of an item kind, loaded into the icons archive (the chest's scope releases it).
const LODTexture* item_picture(int item_id) {
  const char* name = item_table.picture_of(item_id);
  if (!name[0]) return nullptr;
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// The buffer is read row by row, so (10, 2) is element 2 * 640 + 10 = 1290. Only the low 16 bits
// are the id; 0 means nothing there, no buffer or a pointer off the screen.
uint32_t id_under_cursor() {
  int x = 0, y = 0;
  if (!mouse_position(x, y) || !screen.zbuffer || x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  return screen.zbuffer[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)] & 0xFFFF;
}

}  // namespace

int open_chest_index() {
  if (!chest_window || !chest_window->in_use() || chest_window->kind != WINDOW_CHEST) return -1;
  const int chest = chest_window->param;
  return chest >= 0 && chest < kMaxChests ? chest : -1;
}

void open_requested_chest_window() {
  const int chest = chest_window_request;
  // Cleared before the checks, so that a request is used up even when it is out of range or the
  // window fails to open.
  chest_window_request = -1;
  if (chest < 0 || chest >= kMaxChests) return;
  UiWindow* w = open_window(0, 0, kScreenWidth, kScreenHeight, WINDOW_CHEST, chest);
  if (!w) {
    // With no window there will be no later close, so the loading scope and the timer are released
    // here.
    icons_archive.end_scope();
    game_timer.resume();
    return;
  }
  current_window = chest_window = w;
  cancel_button = add_button(w, 471, 445, 169, 35, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0,
                             shell_game_text(kCloseText), {skin_texture(SKIN_CLOSE_BUTTON)});
  add_button(w, 7, 8, 460, 343, BUTTON_RECTANGLE, 0, ACTION_CHEST_CLICK, 0, 0, "");
  ui_state = UI_CHEST;
  game_timer.pause();
}

void draw_chest(int chest) {
  screen.ClearZBuffer();
  const ChestLayout* layout = chest_layout_of(chest);
  if (!layout) return;
  const Chest& c = chests[chest];
  const ChestDescription* kind = chest_descriptions.at(c.kind);
  char name[32];
  // The number is padded to two digits, so 3 gives "chest03"; without a description the chest's
  // kind serves as the picture number.
  std::snprintf(name, sizeof name, "chest%02d", kind ? int(kind->picture) : int(c.kind));
  const int background = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  if (background >= 0) screen.DrawTexture(8, 8, &icons_archive.texture(background));
  const int cells = layout->columns * layout->rows;
  for (int cell = 0; cell < cells && cell < Chest::kSlots; ++cell) {
    const int slot = chest_slot_at_cell(chest, cell);
    // Keeps only the cell that itself holds slot + 1, so an item covering several cells is drawn
    // and stamped once.
    if (slot < 0 || c.cells[cell] != slot + 1) continue;
    const LODTexture* picture = item_picture(c.items[slot].id);
    if (!picture) continue;
    int bw, bh;
    item_cell_size(c.items[slot].id, &bw, &bh);
    // Centres the picture on its block: a width of 50 on two cells is moved right by (64 - 50) >>
    // 1 = 7 pixels.
    const int x = layout->x + (cell % layout->columns) * kCell + ((bw * kCell - picture->width) >> 1);
    const int y = layout->y + (cell / layout->columns) * kCell + ((bh * kCell - picture->height) >> 1);
    screen.DrawTextureTransparent(x, y, picture);
    if (screen.zbuffer && x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight)
      stamp_texture_box(screen.zbuffer + static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x), picture,
                        static_cast<uint32_t>(cell + 1));
  }
  // cancel_button is shared with other windows, so it is drawn only while it belongs to this one.
  if (cancel_button && cancel_button->window == chest_window)
    screen.DrawTexture(cancel_button->x, cancel_button->y, skin_texture(SKIN_CLOSE_BUTTON));
}

const Item* chest_item_under_cursor(int* slot_out, int* cell_out) {
  const int chest = open_chest_index();
  if (chest < 0) return nullptr;
  const uint32_t v = id_under_cursor();
  if (v == 0) return nullptr;
  const int cell = static_cast<int>(v) - 1;
  const int slot = chest_slot_at_cell(chest, cell);
  if (slot < 0) return nullptr;
  if (slot_out) *slot_out = slot;
  if (cell_out) *cell_out = cell;
  return &chests[chest].items[slot];
}

void show_chest_item_name() {
  int x = 0, y = 0;
  if (!mouse_position(x, y) || y >= 350) return;
  if (const Item* item = chest_item_under_cursor()) set_status_text(item->get_display_name());
}

void chest_click() {
  const int chest = open_chest_index();
  if (chest < 0) return;
  if (party.cursor_item.id == 0) {
    int slot = -1, cell = -1;
    const Item* item = chest_item_under_cursor(&slot, &cell);
    if (!item) return;
    if (item_table.kind(item->id).equip_kind == EQUIP_KIND_GOLD) {
      // A gold heap carries its amount in special_enchantment and never reaches the pointer.
      party_gain_gold(item->special_enchantment, 0);
      redraw_all = 1;
    } else {
      set_cursor_item(*item);
    }
    // Must come last: item points into the chest's own slot and is still read above.
    chest_remove_item(slot, cell, chest);
    return;
  }
  // When the chest has no room the result is 0 and the item stays on the pointer.
  if (chest_add_item(party.cursor_item, chest) != 0) clear_held_item();
}

void register_chest_screen() {
  set_window_kind_handlers(WINDOW_CHEST, {nullptr, nullptr, [](UiWindow& w) { draw_chest(w.param); }});
}
