/*
 * Runs the spellbook as a window whose page is built from the active member's data. Opening it
 * triggers the registered set-up, which loads the shared art and then the open school's pictures
 * and buttons; draw_spellbook reads that state and the button actions change it. A page turn
 * clears pictures and buttons and builds them again for the new school, while closing also ends
 * the texture scope. Spells are numbered 11 x school + slot, and spellbook_selected_slot with
 * spellbook_selecting decides whether a click selects, casts, or sets or clears the quick spell.
 */
#include "interface/Spellbook.h"

#include <cstdio>
#include <string>
#include <strings.h>

#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/FormatCheck.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/CharacterEnums.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/keys.h"
#include "plat/random.h"

int32_t spellbook_selected_slot = 0;
int32_t spellbook_selecting = 0;


namespace {

constexpr int kSchools = 9;
constexpr int kSlots = 11;
constexpr int kTabWidth = 50, kTabHeight = 36;
constexpr int kQuickX = 476, kCloseX = 561, kButtonY = 450;
constexpr int kTransparentFlag = 0x0200;
constexpr int kOpenSound = 230, kCloseSound = 231, kBookSound = 48, kClearQuickSound = 203;
constexpr int kPageSound = 204;  // or 205
constexpr int kUnderWaterText = 652, kUnderWaterSound = 27;
constexpr int kCloseText = 79;
constexpr int kQuickReaction = 12;

const char* const kBackgrounds[kSchools] = {"SBFB00", "SBAB00", "SBWB00", "SBEB00", "SBSB00",
                                            "SBMB00", "SBBB00", "SBLB00", "SBDB00"};

// The art of an open book: the buttons' pictures, each school's background and two tabs, and
// the open page's pictures by slot (index 1-11; null where the member lacks the spell).
struct SpellbookArt {
  LODTexture* close_up = nullptr;
  LODTexture* close_down = nullptr;
  LODTexture* quick_up = nullptr;
  LODTexture* quick_down = nullptr;
  LODTexture* background[kSchools] = {};
  LODTexture* tab_other[kSchools] = {};
  LODTexture* tab_open[kSchools] = {};
  LODTexture* normal[kSlots + 1] = {};
  LODTexture* highlighted[kSlots + 1] = {};
};
// Holds pointers into icons_archive, meant for use between load_spellbook_art's begin_scope and
// release_spellbook_art's end_scope.
SpellbookArt art;
UiButton* quick_button = nullptr;

LODTexture* icon(const char* name) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// active_player counts from 1; 0 or an out-of-range value gives null, which callers must test.
// player_slots uses the same 1-based number, while the cast action and the sound preload below
// take active_player - 1.
Player* active_member() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}

// A stored page of 9 or more falls back to school 0, so the result can index the nine-entry
// tables.
int open_school(const Player& p) { return p.spell_book_page < kSchools ? p.spell_book_page : 0; }

// Slots count from 1 but the bytes from 0: school 2, slot 3 reads spells_known[24]. The range
// tests come first, so a bad school or slot is simply not known.
bool knows(const Player& p, int school, int slot) {
  return school >= 0 && school < kSchools && slot >= 1 && slot <= kSlots && p.spells_known[11 * school + slot - 1] != 0;
}

// Relies on the nine magic skills following SKILL_FIRE in school order.
bool has_school(const Player& p, int school) { return p.skills[SKILL_FIRE + school] != 0; }

bool in_party_move_phase() { return party.turn_based && turn_based_combat.phase == 3; }

void play(int id) { sound_system.play_sound(id, 0, 0, -1, 0, 0, 0, 0); }

bool is_placeholder(const LODTexture* t) { return !t || strcasecmp(t->name, "pending") == 0; }

bool has_pixels(const LODTexture* t) { return t && t->pixels && t->width > 0 && t->height > 0; }

// Where a slot's picture sits on screen.
void slot_position(int school, int slot, int* x, int* y) {
  // The slot selects a picture number and that number the place: school 2, slot 3 has picture 9,
  // drawn at (15, 226) from the view corner. The slot must be 1-11, as both tables are indexed
  // without a check.
  const SpellPicturePosition& at = spell_picture_positions[school][spell_picture_numbers[school][slot - 1] - 1];
  *x = viewport.x1 + at.x;
  *y = viewport.y1 + at.y;
}

void draw_picture(int x, int y, const LODTexture* t) {
  if (t->flags & kTransparentFlag)
    screen.DrawTextureTransparent(x, y, t);
  else
    screen.DrawTexture(x, y, t);
}

void forget(LODTexture*& t) {
  if (t) t->release();
  t = nullptr;
}

// Rebuilds the page of the open school on the current window with a page-turn sound.
void turn_page_to(Player& p, int school) {
  // The old page goes first, because the rebuild overwrites the art pointers without releasing
  // them. spell_book_page must be set before add_spellbook_buttons, which reads the school from
  // it.
  clear_spellbook_page();
  p.spell_book_page = static_cast<uint8_t>(school);
  add_spellbook_buttons(current_window);
  play(kPageSound + plat::crt_rand() % 2);
}

// A game text used as a format of one string: the text when that is all it converts, else the
// text as it stands (texts are data).
void hint_with_name(int text, const char* name) {
  const char* format = shell_game_text(text);
  std::string checked = without_long_lengths(format);
  std::string kinds;
  // A text with no conversion, a number or two strings would not match the single argument passed,
  // so it is shown literally.
  if (!format_conversions(checked.c_str(), kinds) || kinds != "s") checked = literal_format(format);
  char line[300];
  _snprintfex(line, sizeof line, checked.c_str(), name ? name : "");
  set_status_text(line);
}

const char* spell_name(int spell) {
  return spell >= 1 && spell < kSpellRows && spell_descriptions[spell].name ? spell_descriptions[spell].name : "";
}

}  // namespace

// ---- the window ----

void load_spellbook_art() {
  // Stopping the sounds has to precede the opening sound, or that would be cut off too. The scope
  // begins before the first icon is loaded, so that the book's textures belong to it.
  sound_system.stop_all();
  icons_archive.begin_scope();
  play(kOpenSound);
  art = {};
  art.close_up = icon("ib-m5-u");
  art.close_down = icon("ib-m5-d");
  art.quick_up = icon("ib-m6-u");
  art.quick_down = icon("ib-m6-d");
  for (int s = 0; s < kSchools; ++s) {
    char name[16];
    art.background[s] = icon(kBackgrounds[s]);
    std::snprintf(name, sizeof name, "tab%da", s + 1);
    art.tab_other[s] = icon(name);
    std::snprintf(name, sizeof name, "tab%db", s + 1);
    art.tab_open[s] = icon(name);
  }
}

void load_spellbook_page(int school) {
  spellbook_selecting = 0;
  spellbook_selected_slot = 0;
  for (int k = 0; k <= kSlots; ++k) art.normal[k] = art.highlighted[k] = nullptr;
  const Player* p = active_member();
  if (!p || school < 0 || school >= kSchools) return;
  const int q = p->quick_spell;
  // The quick spell starts out selected if it is on this page: 25 gives (25 - 1) / 11 = school 2
  // and slot 25 - 22 = 3. spellbook_selecting stays 0, which tells this apart from a slot the
  // player clicked.
  if (q >= 1 && q <= 99 && (q - 1) / 11 == school) spellbook_selected_slot = q - 11 * school;
  for (int k = 1; k <= kSlots; ++k) {
    if (!knows(*p, school, k)) continue;
    char name[16];
    const int number = spell_picture_numbers[school][k - 1];
    std::snprintf(name, sizeof name, "SB%cS%02d", spellbook_school_letters[school], number);
    art.normal[k] = icon(name);
    std::snprintf(name, sizeof name, "SB%cC%02d", spellbook_school_letters[school], number);
    art.highlighted[k] = icon(name);
  }
}

void add_spellbook_buttons(UiWindow* window) {
  Player* p = active_member();
  if (!window || !p) return;
  const int school = open_school(*p);
  // Loaded before the buttons are made, since each spell button takes its size from its picture;
  // without one it is 0 x 0.
  load_spellbook_page(school);
  int n = 0;
  for (int k = 1; k <= kSlots; ++k) {
    if (!knows(*p, school, k)) continue;
    const LODTexture* t = art.normal[k];
    int x = 0, y = 0;
    slot_position(school, k, &x, &y);
    // The parameter is slot - 1, which spellbook_choose_spell and spellbook_hint_spell turn back
    // into a slot.
    add_button(window, x - window->x, y - window->y, t ? t->width : 0, t ? t->height : 0, BUTTON_RECTANGLE,
               ACTION_HINT_SPELL_BUTTON, ACTION_SPELLBOOK_SPELL, k - 1, 0, "");
    ++n;
  }
  add_button(window, 0, 0, 0, 0, BUTTON_RECTANGLE, 0, ACTION_SPELLBOOK_NEXT_SCHOOL, 0, '\t', "");
  if (n > 0) window->set_navigation(n, 0, 0, 0);
  for (int s = 0; s < kSchools; ++s) {
    if (!has_school(*p, s)) continue;
    add_button(window, spellbook_tabs[s].button_x - window->x, spellbook_tabs[s].button_y - window->y, kTabWidth,
               kTabHeight, BUTTON_RECTANGLE, 0, ACTION_SPELLBOOK_SCHOOL, s, 0,
               magic_school_names[s] ? magic_school_names[s] : "");
  }
  const LODTexture* quick = art.quick_down;
  quick_button = add_button(window, kQuickX - window->x, kButtonY - window->y, quick ? quick->width : 0,
                            quick ? quick->height : 0, BUTTON_RECTANGLE, ACTION_HINT_QUICK_SPELL_BUTTON,
                            ACTION_SET_QUICK_SPELL, 0, 0, "", {art.quick_down});
  const LODTexture* close = art.close_down;
  add_button(window, kCloseX - window->x, kButtonY - window->y, close ? close->width : 0, close ? close->height : 0,
             BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0, shell_game_text(kCloseText), {art.close_down});
}

namespace {

// The page's pictures go and the window's buttons with them.
void clear_page_of(UiWindow* window) {
  for (int k = 1; k <= kSlots; ++k) {
    forget(art.normal[k]);
    forget(art.highlighted[k]);
  }
  icons_archive.trim_free_tail();
  // Cleared along with the buttons so that spellbook_set_quick_spell cannot use a removed one;
  // add_spellbook_buttons sets it again.
  quick_button = nullptr;
  if (!window) return;
  while (window->first_button) remove_button(window->first_button);
  window->first_button = window->last_button = nullptr;
  window->button_count = 0;
  window->nav_count = 0;
}

}  // namespace

void clear_spellbook_page() { clear_page_of(current_window); }

void release_spellbook_art() {
  forget(art.close_up);
  forget(art.quick_up);
  for (int s = 0; s < kSchools; ++s) {
    forget(art.background[s]);
    forget(art.tab_other[s]);
    forget(art.tab_open[s]);
  }
  play(kCloseSound);
  icons_archive.end_scope();
  art = {};
}

void draw_spellbook() {
  const Player* p = active_member();
  if (!p) return;
  const int school = open_school(*p);
  if (art.background[school]) screen.DrawTexture(8, 8, art.background[school]);
  if (art.quick_up) screen.DrawTexture(kQuickX, kButtonY, art.quick_up);
  if (art.close_up) screen.DrawTexture(kCloseX, kButtonY, art.close_up);
  // The z-buffer serves as a map of the page here: cleared, then stamped with each drawn picture's
  // slot number, so the pixel under the pointer names the spell there.
  screen.ClearZBuffer();
  for (int k = 1; k <= kSlots; ++k) {
    if (!knows(*p, school, k) || is_placeholder(art.normal[k])) continue;
    const LODTexture* t = k == spellbook_selected_slot ? art.highlighted[k] : art.normal[k];
    if (!has_pixels(t)) continue;
    int x = 0, y = 0;
    slot_position(school, k, &x, &y);
    draw_picture(x, y, t);
    screen.StampIdMask(x, y, t, static_cast<uint32_t>(k));
  }
  int mx = 0, my = 0;
  if (screen.zbuffer && mouse_position(mx, my) && mx >= 0 && my >= 0 && mx < screen.width && my < screen.height) {
    const uint32_t id = screen.zbuffer[static_cast<size_t>(my) * static_cast<size_t>(screen.width) + static_cast<size_t>(mx)] & 0xFFFF;
    // Id 0 is bare page. The highlighted picture is painted after all the page's spells, so a
    // neighbouring one does not cover it.
    if (id >= 1 && id <= kSlots && has_pixels(art.highlighted[id]) && !is_placeholder(art.normal[id])) {
      int x = 0, y = 0;
      slot_position(school, static_cast<int>(id), &x, &y);
      draw_picture(x, y, art.highlighted[id]);
    }
  }
  for (int s = 0; s < kSchools; ++s) {
    if (!has_school(*p, s)) continue;
    const SpellbookTab& tab = spellbook_tabs[s];
    if (s == school) {
      if (art.tab_open[s]) screen.DrawTextureTransparent(tab.open_x, tab.open_y, art.tab_open[s]);
    } else if (art.tab_other[s]) {
      screen.DrawTextureTransparent(tab.other_x, tab.other_y, art.tab_other[s]);
    }
  }
}

void register_spellbook() {
  // open_spellbook assigns current_window only after open_window returns, so the handlers work on
  // the window passed to them. The clean-up frees the page before release_spellbook_art ends the
  // scope its pictures were loaded in.
  set_window_kind_handlers(WINDOW_SPELLBOOK, {[](UiWindow& w) {
                                                 load_spellbook_art();
                                                 add_spellbook_buttons(&w);
                                               },
                                               [](UiWindow& w) {
                                                 clear_page_of(&w);
                                                 release_spellbook_art();
                                               },
                                               [](UiWindow&) { draw_spellbook(); }});
}

// ---- the actions ----

void open_spellbook() {
  if (in_party_move_phase()) return;
  if (map_is_out15) {
    show_status_message(shell_game_text(kUnderWaterText), 2);
    play(kUnderWaterSound);
    return;
  }
  ui_action_queue.cut();
  Player* p = active_member();
  if (!p || p->recovery != 0) return;
  switch (ui_state) {
    // These screens refuse the book; any other one but the game view is closed first to make way
    // for it.
    case UI_REST: case UI_CHARACTER: case UI_CHARACTER_STATS: case UI_CHARACTER_SKILLS: case UI_CHARACTER_AWARDS:
    case UI_CHARACTER_INVENTORY:
      return;
    case UI_GAME:
      break;
    default:
      if (current_window && current_window->in_use()) close_window(current_window);
      current_window = nullptr;
      break;
  }
  open_press_feedback(WINDOW_FEEDBACK, main_screen_buttons.cast, 0);
  ui_state = UI_SPELLBOOK;
  // Paused while the book is open; spellbook_choose_spell resumes it when a spell is cast.
  game_timer.pause();
  current_window = open_window(0, 0, 640, 480, WINDOW_SPELLBOOK, 0);
  play(kBookSound);
  render_view_once = true;
}

void spellbook_choose_school(int school) {
  if (in_party_move_phase() || ui_state != UI_SPELLBOOK || school < 0 || school >= kSchools) return;
  Player* p = active_member();
  // Choosing the open school again does nothing, which also keeps the current selection; a rebuild
  // would reset it.
  if (!p || open_school(*p) == school) return;
  turn_page_to(*p, school);
}

void spellbook_next_school() {
  if (ui_state != UI_SPELLBOOK) return;
  Player* p = active_member();
  if (!p) return;
  int ring[kSchools];
  int n = 0;
  for (int s = 0; s < kSchools; ++s)
    if (has_school(*p, s)) ring[n++] = s;
  if (n == 0) {
    play(kPageSound + plat::crt_rand() % 2);
    return;
  }
  // The open page need not be in the ring, as only the order is compared. With schools 0, 2 and 5
  // and page 2 open, Tab goes to 5 and from there wraps to 0; Shift from 0 wraps to 5.
  const int current = open_school(*p);
  const bool backwards = (plat::GetAsyncKeyState(plat::VK_SHIFT) & 0x8000) != 0;
  int next = -1;
  if (backwards) {
    for (int i = n - 1; i >= 0 && next < 0; --i)
      if (ring[i] < current) next = ring[i];
    if (next < 0) next = ring[n - 1];
  } else {
    for (int i = 0; i < n && next < 0; ++i)
      if (ring[i] > current) next = ring[i];
    if (next < 0) next = ring[0];
  }
  turn_page_to(*p, next);
}

void spellbook_choose_spell(int slot_index) {
  if (in_party_move_phase() || ui_state != UI_SPELLBOOK) return;
  Player* p = active_member();
  const int slot = slot_index + 1;
  if (!p) return;
  const int school = open_school(*p);
  if (!knows(*p, school, slot)) return;
  // Also true at the first click on the quick spell, which load_spellbook_page preselected, so
  // that click casts at once.
  if (slot == spellbook_selected_slot) {
    // The second click casts: the book closes and the spell is queued on the next pass.
    close_window(current_window);
    current_window = nullptr;
    game_timer.resume();
    redraw_all = true;
    ui_state = UI_GAME;
    // The book's texture scope ended with its clean-up (release_spellbook_art).
    ui_action_queue_next.push(ACTION_CAST_SPELL, 11 * school + slot, active_player - 1);
    return;
  }
  spellbook_selected_slot = slot;
  spellbook_selecting = 1;
}

void spellbook_set_quick_spell() {
  if (ui_state != UI_SPELLBOOK) return;
  Player* p = active_member();
  if (!p) return;
  if (quick_button) open_press_feedback(WINDOW_FEEDBACK, quick_button, 0);
  const int school = open_school(*p);
  // Needs a slot picked by a click: a merely preselected quick spell has spellbook_selecting 0 and
  // goes to the branch that clears it. Setting one resets the flag too, so pressing the button
  // twice sets and then clears.
  if (spellbook_selected_slot >= 1 && spellbook_selected_slot <= kSlots && spellbook_selecting) {
    // At most 11 x 8 + 11 = 99, so it fits the byte, and 0 stays free for none.
    p->quick_spell = static_cast<uint8_t>(11 * school + spellbook_selected_slot);
    preload_spell_sounds(p->quick_spell, active_player - 1);
    p->play_reaction(kQuickReaction);
    spellbook_selecting = 0;
  } else {
    p->quick_spell = 0;
    spellbook_selected_slot = 0;
    play(kClearQuickSound);
  }
}

void spellbook_hint_quick_spell() {
  const Player* p = active_member();
  if (!p) return;
  // The same test as in spellbook_set_quick_spell, so the hint names a spell exactly when a press
  // would set it.
  if (spellbook_selected_slot >= 1 && spellbook_selected_slot <= kSlots && spellbook_selecting) {
    hint_with_name(483, spell_name(11 * open_school(*p) + spellbook_selected_slot));
    return;
  }
  set_status_text(shell_game_text(p->quick_spell ? 584 : 484));
}

void spellbook_hint_spell(int slot_index) {
  const Player* p = active_member();
  const int slot = slot_index + 1;
  if (!p) return;
  const int school = open_school(*p);
  if (!knows(*p, school, slot)) return;
  // Text 485 goes with the slot whose next click casts, 486 with one that a click would only
  // select.
  hint_with_name(slot == spellbook_selected_slot ? 485 : 486, spell_name(11 * school + slot));
}

void cast_spell_from_book(int spell, int caster, bool from_scroll) {
  // The caster counts from 0, as spellbook_choose_spell pushes it; an out-of-range spell or caster
  // is dropped without a message.
  if (in_party_move_phase() || spell < 1 || spell > 99 || caster < 0 || caster >= Party::kMembers) return;
  queue_spell(spell, caster, 0, from_scroll ? 133 : 0, 0);
}
