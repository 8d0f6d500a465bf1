// The arena: the arena master's topic (event topic 399) lets the party fight a generated band of
// monsters on the arena map at one of four levels (the topic ids 85-88 of the level buttons), and
// pays a prize once every one of them is down. This file holds the rules: the level band, the
// count and the prize by level, the choice of monster kinds, summoning a monster into the current
// level, counting the fallen and paying the prize. The conversation window's buttons, texts and
// the frame drawn while the monsters are called are the interface's (interface/ArenaTopic.cpp).
//
// Owned by the party layer. State: `Party::arena_state` (0 no fight, 85-88 the fight under way,
// 255 the prize paid) and `Party::arena_wins`, saved with the party; the prize waits in
// `house_screen.pending_fee` between the start and the payment. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

constexpr int kArenaFirstLevel = 85, kArenaLastLevel = 88;
constexpr uint8_t kArenaPrizePaid = 255;
// The topic states of the arena topic: the level choice, the party put back, the prize paid now,
// the prize paid before.
constexpr int kArenaChooseState = 89, kArenaBackState = 90, kArenaWonState = 91, kArenaDoneState = 92;
constexpr int kArenaSound = 14060;
constexpr int kArenaWaitText = 575;  // "please wait while I call the monsters"

// The 20 places the monsters are called to, in order (z 1), and the party's spot.
constexpr int kArenaPlaces = 20;
struct ArenaPlace {
  int16_t x, y;
};
extern const ArenaPlace arena_places[kArenaPlaces];
constexpr int32_t kArenaPartyX = 3849, kArenaPartyY = 5770, kArenaPartyZ = 1, kArenaPartyYaw = 512;

// The monster levels of arena level 85-88 for the best actual level `best`, both bounds kept in
// 2..100 (85: best/2..best, 86: best/2..1.5 best, 87: best/2..2 best, 88: best..2 best).
struct ArenaBand {
  int from = 0, to = 0;
};
ArenaBand arena_band(int level, int best);
// The prize of level 85-88: 50, 100, 200 or 500 times `best`.
int32_t arena_prize(int level, int best);
// The number of monsters of level 85-88: 6 + rand % 3, 6 + rand % 7, 10 + rand % 11, 20.
int arena_monster_count(int level);
// The highest actual level among the four members.
int arena_best_level();
// The monster ids 1-258 of the loaded table whose level lies in the band, whose AI type is not 1
// (wimp) and that are not of kind 8.
std::vector<int> arena_candidates(ArenaBand band);

// Calls monster `monster_id` into the current level at (x, y, z): hostile, carrying nothing,
// group 1, its sprites and sounds loaded. Nothing when the level already has 500 actors, when
// the memory pool has less than 2000 KB left or when the monster or its race is unknown; true
// when an actor was added.
bool summon_arena_monster(int monster_id, int32_t x, int32_t y, int32_t z);

// The actors of the level that are down: dead, removed or disabled, or summoned by a party
// member.
int arena_fallen_count();

// Puts the party on its spot in the arena, facing the monsters' side.
void put_party_in_arena();

// Starting a fight at level k (85-88): picks up to six kinds among the candidates, sets the state
// to k and the prize, puts the party on its spot and calls the monsters to the arena's places.
// A band without candidates starts no fight: nothing changes and the result is false.
bool start_arena_fight_rules(int level);

// The arena topic by the arena state: 0 gives the level choice (89); 255 the text of a prize paid
// before (92); a fight under way with monsters standing puts the party back (90); with all of
// them down the fight is won (91): its win counter grows, every member gets award level + 3
// (88-91), the prize is paid with the followers' shares and the state becomes 255. Returns the
// topic state.
int arena_topic_rules();
