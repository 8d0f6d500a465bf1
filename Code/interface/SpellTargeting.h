// The targeting windows of the spell queue: a spell that waits for a character, a monster, an
// object or a hired NPC opens a window of kind 27 whose buttons post the pick actions (69 the
// portraits, 70 the view, 140 and 141 either, 143 the hired NPCs, 190 an object in the view); the
// dispatcher hands the picks to the completions below, which fill the waiting entry.
//
// Owned by the interface. The spell queue (a layer below) asks for a window to open or close in
// `spell_targeting_request` (SpellQueue.h); the dispatcher carries it out through
// open_requested_spell_targeting and calls the completions. Main thread only.
#pragma once
#include <cstdint>

struct UiWindow;

// The open targeting window, null when none.
extern UiWindow* spell_targeting_window;

// Carries out the spell queue's request: closes the open targeting window (the cursor back to
// "MICON1", the status line's expiry cleared), then opens the window of the waiting entry by its
// flag (the item pick: the character screen's reduced window). The request is taken.
void open_requested_spell_targeting();

// Actions 69, 141 and 143: the member (0-3, or 4 and 5 for the hired NPCs shown first and second)
// becomes the waiting entry's target; the caster waits (recovery 300) until the cast runs.
void complete_spell_member_pick(int action, int member);
// Actions 70, 140 and 190: the object id under the cursor at its depth; an actor within 5119 (for
// 190 also a dead actor, a world object, a decoration or a facet) becomes the waiting entry's
// target. False when the pick is refused (the entry keeps waiting).
bool complete_spell_object_pick(int action, int32_t object_id, int32_t depth);

// The dispatcher's pick actions 69, 70, 140, 141, 143 and 190: the member pick takes param1 and
// resumes the game timer; the view picks take the object under the cursor (the object-id buffer at
// the pointer, or the hover pick on the hardware path) and, when it is accepted, close the dialog
// state as the dispatcher does.
void spell_pick_action(int action, int param1);
// The object id and depth under the pointer in the 3D view; false when nothing is there.
bool object_under_cursor(int32_t* object_id, int32_t* depth);
