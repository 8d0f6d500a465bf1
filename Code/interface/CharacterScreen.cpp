/*
 * Runs two full-screen windows built on the same inventory grid and doll: the character window
 * with its four panels, and a reduced one where a queued spell waits for an item. Opening adds
 * buttons whose action codes stand for the click functions further down, while drawing reads
 * character_panel, doll_jewellery_view and active_player afresh, so changing those globals changes
 * the next picture. A grid click turns the pointer position into a cell, then targets, picks up,
 * drops or swaps, with party.cursor_item as the held item. open_character_window begins an icons
 * archive scope that close_character_screen_panels must end.
 */
#include "interface/CharacterScreen.h"

#include <algorithm>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/SpellQueue.h"
#include "creatures/WorldObject.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "interface/CharacterPanels.h"
#include "interface/HouseScreen.h"
#include "interface/PaperDoll.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "party/ItemTable.h"
#include "party/Party.h"
#include "plat/clock.h"
#include "world/IndoorLevel.h"

int32_t character_panel = UI_CHARACTER_STATS;
int32_t doll_jewellery_view = 0;
Item* target_item = nullptr;
int32_t item_glow_time = 0;
UiWindow* character_window = nullptr;

namespace {

// Cells are numbered row by row, so cell 30 is column 2 of row 2, both counted from 0 (30 % 14 and
// 30 / 14).
constexpr int kColumns = 14;
constexpr int kCells = 126;
// The right edge is the last pixel of the last column: 14 + 14 * 32 - 1 = 461.
constexpr int kGridLeft = 14, kGridTop = 17, kGridRight = 461;
constexpr int kPortraitX[4] = {61, 177, 292, 407};
constexpr int kDelayedCloseTicks = 256;

// The tab buttons of the open character window: stats, skills, inventory, awards, close.
UiButton* tab_buttons[5] = {};
constexpr const char* kTabPictures[5] = {"ib-cd1-d", "ib-cd2-d", "ib-cd3-d", "ib-cd4-d", "ib-cd5-d"};

// Gives null when the archive returns a negative slot, so code that reads the picture's size or
// draws it has to test the result first.
LODTexture* icon(const char* name) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// player_slots is indexed from 1 here; an active_player outside 1 to kMembers yields null instead
// of a read past the party.
Player* active_member() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}

void show_item_cursor(int item_id) { set_item_cursor(item_id); }


void add_portraits(UiWindow* w) {
  for (int i = 0; i < 4; ++i)
    add_button(w, kPortraitX[i], 424, 31, 0, BUTTON_ELLIPSE, ACTION_HINT_PORTRAIT, ACTION_SELECT_CHARACTER, i + 1,
               '1' + i, "");
}

// One button covers the whole panel area, so its action carries no cell; inventory_click works the
// cell out from the pointer.
void add_panel_and_doll_areas(UiWindow* w) {
  add_button(w, 0, 0, 476, 345, BUTTON_RECTANGLE, 122, ACTION_INVENTORY_CLICK, 0, 0, "");
}

// The toggle button sits in a different place in each view, so these buttons must be rebuilt
// whenever doll_jewellery_view changes. In the doll view it overlaps the doll's own click area,
// which is added after it.
void add_doll_buttons(UiWindow* w) {
  if (doll_jewellery_view) {
    const LODTexture* detail = icon("MAGNIF-B");
    add_button(w, 470, 445, detail ? detail->width : 30, detail ? detail->height : 30, BUTTON_RECTANGLE, 0,
               ACTION_TOGGLE_DETAIL, 0, 0, shell_game_text(64));
  } else {
    add_button(w, 600, 300, 30, 30, BUTTON_RECTANGLE, 0, ACTION_TOGGLE_DETAIL, 0, 0, shell_game_text(64));
  }
  add_button(w, 476, 0, 164, 345, BUTTON_RECTANGLE, 0, ACTION_PAPER_DOLL_CLICK, 0, 0, "");
}


// Takes the item of the cell onto the pointer (the copy first, then the cells).
void pick_up(Player& p, int cell, int slot) {
  const Item copy = p.items[slot - 1];
  p.remove_item_at_cell(cell);
  party.cursor_item = copy;
  show_item_cursor(copy.id);
}

// Tries the clicked cell first, then -1, which names no particular cell. If both give 0, the item
// simply stays on the pointer.
void drop_into_empty_cell(Player& p, int cell) {
  Item& held = party.cursor_item;
  int k = p.add_item_by_id(cell, held.id);
  if (k == 0) k = p.add_item_by_id(-1, held.id);
  if (k == 0) return;
  // The slot was filled from the item id alone, so the whole held record is copied over it to keep
  // its flags and other fields. k counts from 1, the array from 0.
  p.items[k - 1] = held;
  clear_held_item();
}

void swap_with_cell(Player& p, int cell, int slot) {
  int top_left = cell;
  // A negative cell belongs to a larger item and encodes its top-left cell: -31 gives -(-31 + 1) =
  // 30.
  if (p.inventory_grid[top_left] < 0) top_left = -(p.inventory_grid[top_left] + 1);
  const Item saved = p.items[slot - 1];
  // The old item leaves the grid before the held one is added, so that the held one can use the
  // freed cells. Its record was saved above because the slot may be refilled.
  p.remove_item_at_cell(top_left);
  int k = p.add_item(top_left, party.cursor_item);
  if (k == 0) k = p.add_item(-1, party.cursor_item);
  if (k == 0) {
    // The held item fits nowhere: the pack is put back exactly as it was.
    p.items[slot - 1] = saved;
    // place_slot_at_cell is given the slot counted from 0, unlike the slot parameter, which counts
    // from 1.
    p.place_slot_at_cell(slot - 1, top_left);
    return;
  }
  p.items[k - 1] = party.cursor_item;
  party.cursor_item = saved;
  show_item_cursor(saved.id);
}

// The spell that waits for an item takes the item of the cell as its target.
void choose_target_item(Player& p, int cell, int slot) {
  int top_left = cell;
  if (p.inventory_grid[top_left] < 0) top_left = -(p.inventory_grid[top_left] + 1);
  for (QueuedSpell& e : spell_queue.entries) {
    // Only the first entry still waiting takes the item; clearing its flag keeps a later choice
    // from matching it again.
    if (!e.spell_id || !(e.flags & SPELL_FLAG_WAIT_ITEM)) continue;
    e.flags &= static_cast<uint16_t>(~SPELL_FLAG_WAIT_ITEM);
    e.target_player = static_cast<uint16_t>(active_player - 1);
    e.target_id = slot;  // the spell effects read the slot number from 1
    e.reserved = static_cast<uint16_t>(top_left);
    break;
  }
  // This points into the member's own items and is not a copy. inventory_click moves nothing while
  // it is set, so the item stays in its slot during the glow.
  target_item = &p.items[slot - 1];
  // Ends the targeting mode, otherwise the next click on the grid would choose a target again.
  spell_targets_item = 0;
  ui_action_queue.cut();
  if (mouse) mouse->set_cursor("MICON1");
  set_delayed_ui_action(ACTION_ESCAPE, 0, kDelayedCloseTicks);
}

// Does nothing when the tab has no button, as after the window has closed and tab_buttons was
// cleared.
void draw_tab(int index) {
  if (index < 0 || index >= 5 || !tab_buttons[index]) return;
  const UiButton* b = tab_buttons[index];
  if (const LODTexture* t = icon(kTabPictures[index])) screen.DrawTexture(b->x, b->y, t);
}

void remove_panel_buttons() { remove_character_panel_buttons(); }

void draw_character_or_target_window(UiWindow& window) {
  if (window.kind == WINDOW_ITEM_TARGETING) {
    // Clears the ids of the previous frame before the items stamp their slot numbers; otherwise a
    // moved item would leave its old id behind.
    screen.ClearZBuffer();
    draw_inventory_background();
    draw_inventory(active_player);
    if (doll_jewellery_view)
      draw_jewellery_view(active_player);
    else
      draw_paper_doll(active_player);
    return;
  }
  draw_character_window(window);
}

}  // namespace

// Only the exact single-bit values 0x20, 0x40 and 0x80 have their own picture; 0x10 or a mix such
// as 0x60 falls to the default.
const char* item_glow_picture(uint32_t flags) {
  switch (flags & ITEM_GLOW_BITS) {
    case 0x20: return "sp28a";
    case 0x40: return "sp30a";
    case 0x80: return "sp91a";
    default: return "sptext01";
  }
}

// Called from draw_inventory for a glowing item, so the time runs down only while the pack is
// drawn. item_glow_time must be set before the glow bits are first drawn, or the mark is removed
// on that draw. Clearing target_item lets inventory_click move items again.
void advance_item_glow(Item& item) {
  item_glow_time -= game_timer.frame_delta;
  if (item_glow_time <= 0) {
    item_glow_time = 0;
    item.flags &= ~ITEM_GLOW_BITS;
    target_item = nullptr;
  }
}

// ---- opening ----

namespace {

// The steps both full-screen character windows begin with: the game waits and falls silent, the
// doll art is loaded and the window of `kind` opens as the character window in UI state `state`.
UiWindow* open_full_screen_character_window(int state, int kind, int param) {
  game_timer.pause();
  sound_system.stop_all();
  // Reset before the callers add their buttons, because add_doll_buttons picks its layout from
  // this flag.
  doll_jewellery_view = 0;
  load_character_screen_art();
  ui_state = state;
  character_window = open_window(0, 0, 640, 480, kind, param);
  return character_window;
}

}  // namespace

UiWindow* open_character_window(int state) {
  // Must come before the art is loaded, so that the pictures loaded from here on fall within this
  // screen's scope.
  icons_archive.begin_scope();
  UiWindow* w = open_full_screen_character_window(state, WINDOW_CHARACTER, active_player);
  if (!w) return nullptr;
  const int vx = viewport.clip_x1, vy = viewport.clip_y1;
  struct Tab {
    int dx, action;
    char key;
    int label;
  };
  // Entries are in the same order as kTabPictures, since the loop below uses one index for both;
  // dx is an offset from the viewport's left edge.
  static constexpr Tab kTabs[5] = {{12, ACTION_PANEL_STATISTICS, 'S', 216},
                                   {102, ACTION_PANEL_SKILLS, 'K', 205},
                                   {192, ACTION_PANEL_INVENTORY, 'I', 120},
                                   {282, ACTION_PANEL_AWARDS, 'A', 22},
                                   {371, ACTION_CHARACTER_SCREEN_CLOSE, 0, 79}};
  // Button order of the window: stats, skills, inventory, awards, close; tab_buttons by panel.
  static constexpr int kTabIndex[5] = {0, 1, 2, 3, 4};
  for (int i = 0; i < 5; ++i) {
    LODTexture* picture = icon(kTabPictures[i]);
    // A picture that fails to load gives a button of size 0 x 0, and the tab keeps its action and
    // key.
    tab_buttons[kTabIndex[i]] =
        add_button(w, vx + kTabs[i].dx, vy + 308, picture ? picture->width : 0, picture ? picture->height : 0,
                   BUTTON_RECTANGLE, 0, kTabs[i].action, 0, kTabs[i].key, shell_game_text(kTabs[i].label), {picture});
  }
  add_panel_and_doll_areas(w);
  add_doll_buttons(w);
  add_portraits(w);
  // A button without any area, there only to bind the Tab key to the next character.
  add_button(w, 0, 0, 0, 0, BUTTON_RECTANGLE, 0, ACTION_NEXT_CHARACTER, 0, '\t', "");
  return w;
}

UiWindow* open_item_target_window(int queued_spell) {
  UiWindow* w = open_full_screen_character_window(UI_ITEM_TARGETING, WINDOW_ITEM_TARGETING, queued_spell);
  if (!w) return nullptr;
  add_button(w, 394, 318, 75, 33, BUTTON_RECTANGLE, 0, ACTION_CHARACTER_SCREEN_CLOSE, 0, 0, shell_game_text(79),
             {icon("ib-cd5-d")});
  add_panel_and_doll_areas(w);
  add_doll_buttons(w);
  add_portraits(w);
  return w;
}

// ---- drawing ----

void draw_character_window(UiWindow& window) {
  screen.ClearZBuffer();
  // Tabs are numbered in button order, not panel order: inventory is tab 2 and awards tab 3.
  switch (character_panel) {
    case UI_CHARACTER_STATS:
      draw_stats_panel(active_player);
      draw_tab(0);
      break;
    case UI_CHARACTER_SKILLS:
      draw_skills_panel(active_player);
      draw_tab(1);
      break;
    case UI_CHARACTER_AWARDS:
      draw_awards_panel(active_player);
      draw_tab(3);
      break;
    case UI_CHARACTER_INVENTORY:
      draw_inventory(active_player);
      draw_tab(2);
      break;
    default:
      break;
  }
  // The doll shows the member stored in the window; a param outside 1 to kMembers falls back to
  // the active one.
  const int member = window.param >= 1 && window.param <= Party::kMembers ? window.param : active_player;
  if (doll_jewellery_view)
    draw_jewellery_view(member);
  else
    draw_paper_doll(member);
}

void draw_inventory_background() {
  if (const LODTexture* t = icon("LEATHER")) screen.DrawTexture(8, 8, t);
}

void draw_inventory(int player_slot, bool strip) {
  if (player_slot < 1 || player_slot > Party::kMembers) return;
  if (const LODTexture* frame = icon("fr_inven")) screen.DrawTexture(8, 8, frame);
  if (strip)
    if (const LODTexture* t = icon("fr_strip")) screen.DrawTexture(8, 305, t);
  Player& p = *player_slots[player_slot];
  for (int cell = 0; cell < kCells; ++cell) {
    const int slot = p.inventory_grid[cell];
    // Only an item's top-left cell holds its positive slot number, so skipping zero and negative
    // cells draws each item once.
    if (slot <= 0 || slot > Player::kInventorySlots || p.items[slot - 1].is_empty()) continue;
    Item& item = p.items[slot - 1];
    const char* name = item_table.picture_of(item.id);
    if (!name || !name[0]) continue;
    const LODTexture* picture = icon(name);
    if (!picture) continue;
    const int cells_w = picture_cell_span(picture->width), cells_h = picture_cell_span(picture->height);
    int x = kGridLeft + (cell % kColumns) * 32, y = kGridTop + (cell / kColumns) * 32;
    // Centres a narrow picture in its single cell: a width of 20 moves it right by (32 - 20) / 2 =
    // 6 pixels.
    if (cells_w == 1 && picture->width < 32) x += (32 - picture->width) / 2;
    // A glow takes precedence over both tints, and the green of an unidentified item in a house
    // over the red of a broken one.
    if (!(item.flags & ITEM_GLOW_BITS)) {
      if (!(item.flags & ITEM_IDENTIFIED) && (ui_state == UI_HOUSE || ui_state == UI_HOUSE_SUBSCREEN))
        screen.DrawTextureGreen(x, y, picture);
      else if (item.flags & ITEM_BROKEN)
        screen.DrawTextureRed(x, y, picture);
      else
        screen.DrawTextureTransparent(x, y, picture);
    } else {
      // The picture is chosen before the glow advances, because advance_item_glow may clear the
      // very bits that select it.
      const LODTexture* glow = icon(item_glow_picture(item.flags));
      advance_item_glow(item);
      if (glow)
        screen.DrawTextureMaskedCycle(x, y, picture, glow, static_cast<int>(plat::GetTickCount() * 0.1), 0, 255);
    }
    screen.StampIdMask(x + (cells_w * 32 - picture->width) / 2, y + (cells_h * 32 - picture->height) / 2, picture,
                       static_cast<uint32_t>(slot));
  }
}

// ---- clicks ----

void inventory_click() {
  Player* p = active_member();
  if (!p || character_panel != UI_CHARACTER_INVENTORY) return;
  int mx = 0, my = 0;
  if (!mouse_position(mx, my)) return;
  // Pointer (100, 60) gives row (60 - 17) >> 5 = 1 and column (100 - 14) >> 5 = 2, so cell 1 * 14
  // + 2 = 16.
  const int cell = ((my - kGridTop) >> 5) * kColumns + ((mx - kGridLeft) >> 5);
  // The x range needs its own test: at x = 462 the column would be 14, which wraps to the first
  // cell of the next row and still passes the cell check.
  if (mx < kGridLeft || mx > kGridRight || cell < 0 || cell >= kCells) return;
  // Targeting comes before any moving of items; a click on an empty cell leaves the spell waiting.
  if (spell_targets_item) {
    const int k = p->item_at_cell(cell);
    if (k != 0) choose_target_item(*p, cell, k);
    return;
  }
  if (target_item) return;  // a spell's item still glows
  if (party.cursor_item.is_empty()) {
    const int k = p->item_at_cell(cell);
    if (k != 0) pick_up(*p, cell, k);
    return;
  }
  const int k = p->item_at_cell(cell);
  if (k == 0)
    drop_into_empty_cell(*p, cell);
  else
    swap_with_cell(*p, cell, k);
}

void portrait_click(int member) {
  if (member < 1 || member > Party::kMembers) return;
  Player& target = *player_slots[member];
  // A successful gift ends the click. When the pack has no room, a member able to act reacts, and
  // the click then goes on as a plain portrait click with the item still held.
  if (!party.cursor_item.is_empty()) {
    const int k = target.add_item_by_id(-1, party.cursor_item.id);
    if (k != 0) {
      target.items[k - 1] = party.cursor_item;
      redraw_all = true;
      clear_held_item();
      return;
    }
    if (target.can_act())
      target.play_reaction(15);
    else if (Player* a = active_member(); a && a->can_act())
      a->play_reaction(15);
  }
  // A member still recovering is not made active, but the screen is redrawn all the same.
  auto make_active_if_ready = [&] {
    if (target.recovery == 0) active_player = member;
    redraw_all = true;
  };
  switch (ui_state) {
    case UI_GAME:
      redraw_all = true;
      if (member == active_player) {
        current_window = open_character_window(UI_CHARACTER);
        return;
      }
      make_active_if_ready();
      return;
    case UI_SPELLBOOK:
      return;
    case UI_CHEST:
    case UI_CHEST_INVENTORY:
      if (member == active_player) {
        ui_state = UI_CHEST_INVENTORY;
        character_panel = UI_CHARACTER_INVENTORY;
        redraw_all = true;
        return;
      }
      make_active_if_ready();
      return;
    // Unlike the game view and the chest, a house lets a recovering member become active. Clicking
    // the active one opens the pack only in two of the dialog states.
    case UI_HOUSE:
      if (dialogue_window && dialogue_window->param2 == 1) return;
      if (member != active_player) {
        active_player = member;
        redraw_all = true;
      } else if (house_screen.house_dialog_state == 2 || house_screen.house_dialog_state == 6) {
        character_panel = UI_CHARACTER_INVENTORY;
        current_window = open_character_window(UI_HOUSE_SUBSCREEN);
      } else {
        redraw_all = true;
      }
      return;
    case UI_HOUSE_SUBSCREEN:
      active_player = member;
      return;
    default:
      redraw_all = true;
      active_player = member;
      return;
  }
}

void set_character_panel(int panel) {
  // Translates panel order to tab order: awards is 102 - 100 = 2, which maps to tab 3, and
  // inventory is 3, which maps to tab 2.
  static constexpr int kTabOfPanel[4] = {0, 1, 3, 2};
  if (panel < UI_CHARACTER_STATS || panel > UI_CHARACTER_INVENTORY) return;
  // The old panel's buttons go before the new panel adds its own, so that two sets are never
  // active together.
  remove_panel_buttons();
  character_panel = panel;
  if (panel == UI_CHARACTER_SKILLS) add_skill_buttons();
  if (panel == UI_CHARACTER_AWARDS) build_award_list();
  if (UiButton* tab = tab_buttons[kTabOfPanel[panel - UI_CHARACTER_STATS]];
      tab && character_window && character_window->in_use())
    open_press_feedback(WINDOW_FEEDBACK_SECOND, tab);
  redraw_all = true;
}

void toggle_doll_detail() {
  UiWindow* w = character_window;
  doll_jewellery_view = !doll_jewellery_view;
  if (w && w->in_use()) {
    for (UiButton* b = w->first_button; b;) {
      // The successor is read first, since b must not be used once remove_button has taken it.
      UiButton* next = b->next;
      if (b->click_action == ACTION_TOGGLE_DETAIL || b->click_action == ACTION_PAPER_DOLL_CLICK) remove_button(b);
      b = next;
    }
    add_doll_buttons(w);
  }
  redraw_all = true;
}

void close_character_screen_panels() {
  remove_panel_buttons();
  // These point at buttons of the closing window; null makes draw_tab and set_character_panel skip
  // them.
  for (UiButton*& b : tab_buttons) b = nullptr;
  character_window = nullptr;
  icons_archive.end_scope();
}

void close_character_screen_by_button() {
  UiWindow* w = character_window;
  if (!w || !w->in_use()) return;
  for (UiButton* b = w->first_button; b; b = b->next)
    if (b->click_action == ACTION_CHARACTER_SCREEN_CLOSE) {
      open_press_feedback(WINDOW_FEEDBACK_CLOSE_SECOND, b);
      return;
    }
}

void close_item_target_screen() {
  icons_archive.end_scope();
  if (spell_item_target_member >= 1 && spell_item_target_member <= Party::kMembers)
    active_player = spell_item_target_member;
  spell_item_target_member = 0;
  // The restored member may have become unable to act in the meantime, in which case the next
  // ready one takes over.
  if (active_player < 1 || active_player > Party::kMembers || !player_slots[active_player]->can_act())
    active_player = party.next_ready_player();
  // Drops the delayed escape set by choose_target_item, which could otherwise fire after the
  // player had already closed the screen.
  delayed_ui_action = {};
  // The mark lives in the item's own flags, so closing during the glow has to remove it here.
  if (target_item) target_item->flags &= ~ITEM_GLOW_BITS;
  target_item = nullptr;
  item_glow_time = 0;
  spell_targets_item = 0;
  for (UiButton*& b : tab_buttons) b = nullptr;
  character_window = nullptr;
}

void register_character_screen() {
  set_window_kind_handlers(WINDOW_CHARACTER, {nullptr, nullptr, draw_character_or_target_window});
  set_window_kind_handlers(WINDOW_ITEM_TARGETING, {nullptr, nullptr, draw_character_or_target_window});
  register_character_panels();  // the quick reference (kind 12)
}
