// The conditions a scripted run waits on (`until` and `repeat ... until` of the headless script):
// the shell answers them from the game's state, so a script follows events whose order depends on
// the game's random rolls instead of counting frames. Installed by the start-up's wiring.
//
//   turn-based WHAT...   the turn-based mode is in one of the listed states: 0 (off), 1 (the actors
//                        move), 2 (the turns), 3 (the party moves), member (a member's turn)
//   actor-dead N         actor N (its slot) is dying, dead or removed
//   actor-hurt N         actor N, alive, has fewer hit points than its kind's
//   actor-near N D       actor N, alive, stands within D units of the party
//   actor-ahead N A      actor N, alive, lies within A angle units (of 2048) of the party's facing
//   party-sector N       the party stands in sector N of the indoor level
//   party-hurt           a member has fewer hit points than its maximum
//   party-near X Y D     the party stands within D units of (X, Y), measured on the ground
//   in-house N           the party is inside house N (0: inside none)
//   house-dialog N       the house screen is in dialog state N (1 a person's menu, an option id)
//   gold-below N         the party carries less than N gold
//   gold-above N         the party carries more than N gold
//   pack-items M N       member M (1-4) carries N items in the pack
//   party-facing X Y A   the point (X, Y) lies within A angle units of the party's facing
//   ui-state N           the interface is in mode N (10 a chest, 7 the character screen, ...)
//   creating-party       the party-creation screen is up
//   in-game              the game loop runs with no screen open (mode 0)
//   member-name M NAME   member M (1-4) is called NAME (one word, as stored)
//   held-item N...       the item on the pointer is of one of the listed kinds (0: nothing held)
//   chest-trapped N B    chest N of the level carries its trap (B 1) or not (B 0)
//   not WORDS...         the condition WORDS does not hold (so `repeat 1 until not C` runs its
//                        lines only when C holds)
//   card-game B          the tavern card game runs (B 1) or not (B 0)
//   card-awaits-party    the card game stands still until the party's side clicks, or no game runs
//   card-playable P N    the card game awaits the party's click, its hand holds N cards and the
//                        one at hand position P (0 the leftmost) can be played (not while a card
//                        must be discarded)
//   card-discardable P N likewise, and that card may be discarded
#pragma once
#include <string>
#include <vector>

// 1 the condition holds, 0 not yet, -1 no such condition (or its numbers are out of range).
int script_condition_holds(const std::vector<std::string>& words);
void install_script_conditions();
