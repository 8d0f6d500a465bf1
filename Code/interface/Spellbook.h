// The spellbook: the full-screen window of kind 18 over the 3D view, one page per magic school
// with the active member's known spells, a tab for each school whose magic skill the member has,
// the quick-spell button and the close button; and the dispatcher's actions that open it, turn
// its pages, choose and cast spells and set the quick spell.
//
// The open school is the member's `spell_book_page`, the known spells its `spells_known` bytes
// (slot k of school s at 11 s + k - 1), the quick spell its `quick_spell` byte (11 x school +
// slot, 0 none), which key S and action 25 cast.
//
// Owned by the interface. `register_spellbook` (start-up) gives kind 18 its set-up
// (load_spellbook_art, add_spellbook_buttons), clean-up (clear_spellbook_page,
// release_spellbook_art) and drawing (draw_spellbook); the dispatcher calls the actions. Main
// thread only.
#pragma once
#include <cstdint>

#include "interface/SpellbookLayout.h"

struct UiWindow;

// The selected spell slot of the open page (0 none, else 1-11) and the flag set when a spell was
// chosen with a first click (the quick-spell button then makes it the quick spell).
extern int32_t spellbook_selected_slot;
extern int32_t spellbook_selecting;

// ---- the window (kind 18) ----
void load_spellbook_art();
void load_spellbook_page(int school);
void add_spellbook_buttons(UiWindow* window);
void clear_spellbook_page();
void release_spellbook_art();
void draw_spellbook();
// Registers kind 18's set-up, clean-up and drawing.
void register_spellbook();

// ---- the dispatcher's actions ----
void open_spellbook();                                  // 105: the cast button, key C
void spellbook_choose_school(int school);               // 87: a school tab
void spellbook_next_school();                           // 51: Tab (Shift: the previous school)
void spellbook_choose_spell(int slot_index);            // 86: spell slot 0-10
void spellbook_set_quick_spell();                       // 88: the quick-spell button
void spellbook_hint_quick_spell();                      // 78: its hover hint
void spellbook_hint_spell(int slot_index);              // 79: a spell's hover hint
void cast_spell_from_book(int spell, int caster, bool from_scroll);  // 142 and 146
