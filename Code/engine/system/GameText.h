// The game text table `global_text`: the 677 interface texts of "global.txt" (game text n is entry
// n), read by every layer. The game rules fill it at start-up (party/Itemdata.h,
// load_global_text) from the events archive; until then, and where the file leaves an entry
// empty, the entry is null. The texts the program shows go through shell_game_text (Shell.h),
// which never gives an empty text.
//
// Owned by the engine so that every layer may read it; written only by load_global_text. Main
// thread only.
#pragma once

constexpr int kGlobalTextCount = 677;
extern const char* global_text[kGlobalTextCount];

// The short English text shown with an entry's number while the entry is missing, for the
// entries the engine and the shell show in boxes and on the status line; null for the others.
const char* game_text_stand_in(int index);
