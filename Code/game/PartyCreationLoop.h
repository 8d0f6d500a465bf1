// The party-creation screen's own loop (the screen itself is interface/PartyCreation.h): it runs
// the front-end dispatcher and the window drawing between the screen's frames until the party is
// accepted (OK, loop request 6) or left (Escape, loop request 1).
//
// Owned by the shell; the entry's New Game state calls it between open_party_creation and
// release_party_creation_font. Main thread only.
#pragma once

// kPartyCreationAccepted (0, main state 1: the game starts) or kPartyCreationLeft (1, main state
// 0: back to the title). Either way the members get their starting items.
int run_party_creation();
