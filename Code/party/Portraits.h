// The party's portraits, expressions and voices: each member's 56 portrait frames (from the icons
// archive, "%s%02d" with its face's base name), the expression the portrait shows (an idle face
// while well, the face of the worst condition, or a short reaction face), reactions (a voice line
// and an expression from the reaction table, ReactionTables.h), the per-frame advance of the
// expressions and of the hired NPCs' timed hires, and the drawing of the party's and the hired
// NPCs' portraits.
//
// Owned by the party rules. The game loop loads the portraits when a game starts or is reloaded
// (load_party_portraits) and releases them when it ends (release_party_voices); the frame
// composition draws them and advances the expressions once a frame; the rules, events and screens
// call Player::play_reaction and Player::set_expression (Party.h). The popups of the interface
// read a member's current picture (portrait_picture). Main thread only.
//
// The random picks (voice line, take, expression, idle face, plain face length) use the
// portraits' own rolls, not the game's rand(): what is drawn never changes the game's outcomes.
//
// Face, voice and expression numbers come from saves: a face outside 0-24 shows the plain mask
// "FACEMASK", a voice outside 0-24 says nothing, an expression missing from the frame table shows
// the table's first entry (the plain face), a reaction outside 0-109 does nothing.
#pragma once
#include <cstdint>
#include <functional>

#include "party/ReactionTables.h"

struct LODTexture;
struct Player;

// ---- faces ----
// The face shown for a condition 0-16 (0 for conditions without one: zombie, good).
int condition_face(int condition);
// The idle face of a roll d (rand % 100).
int idle_face(int d);
// The base name of a face's pictures; null outside 0-24.
const char* portrait_base_name(int face);

// ---- loading ----
// The icons-archive slots of the members' frames (-1 before loading) and of the three extra
// pictures.
struct PartyPortraitSlots {
  int32_t frames[4][portraits::kPortraitFrames];
  int32_t eradicated = -1, dead = -1, face_mask = -1;
  int32_t voice_indices[4][2];  // the sound list's indices of the preloaded pain takes, 0 none
};
extern PartyPortraitSlots party_portrait_slots;

void load_party_portraits();
// Re-reads the 56 frames of member slot 0-3 in place from another face (a face outside 0-24:
// the mask).
void reload_player_portrait(int slot, int face);
// Releases the preloaded voice takes and every icon loaded after the archive's permanent mark.
void release_party_voices();
void release_textures_after_mark();
// Leaving the game: every icon from `count` on (the portraits and what came after them) is
// released and the archive's permanent mark goes back to `mark`.
void release_party_portraits(int count, int mark);

// ---- per frame ----
// The expressions' advance by the frame's ticks and the hired NPCs' timed hires; nothing when
// the frame counter has not moved since the last call.
void update_portrait_expressions();
// Frames drawn: the frame composition counts them, the update compares them.
extern uint32_t drawn_frame_counter;

// What the portraits' drawing needs of the layers above: the member whose turn it is in the
// turn-based mode (1-4, 0 none) and the ready markers of the interface skin (green: all quiet,
// yellow: hostiles near, red: hostiles in reach).
struct PortraitDrawContext {
  int turn_member = 0;
  const LODTexture* ready_markers[3] = {};
};
// Counts the delayed reaction down first; `force` draws every portrait even when its frame did
// not change.
void draw_party_portraits(bool force, const PortraitDrawContext& context);
// The two shown entries of the hired list at x 489 and 559 (from the list's scroll position); a
// hired NPC on a timed hire glows with "spell96". The frame composition skips it while the game
// menu (UI state 1) shows.
void draw_hired_npc_portraits();

// The picture a member shows now (the eradicated or dead picture, or its expression's frame);
// null before loading.
const LODTexture* portrait_picture(const Player& player);
// The expression frame (1-56) that a member's expression shows at its time.
int portrait_frame_number(const Player& player);

// Test support: called with each reaction played, before anything else.
extern std::function<void(Player& player, int reaction)> reaction_trace;
