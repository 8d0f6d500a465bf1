// The rules of a new game and of the party-creation screen (the member functions are declared
// with `Player` and `Party` in Party.h): the races' statistic budgets, the creation points, the
// skills a member shows on the screen and the steps that finish a made party.
//
// Owned by the party rules. The shell resets the party for a new game; the creation screen and
// the front-end actions call the rest. Main thread only.
#pragma once
#include <cstdint>

// The points a new party may spend on statistics.
constexpr int kCreationPoints = 50;
// `Player::get_creation_skill`'s answer for "no skill there".
constexpr int kNoCreationSkill = 37;

// Race 0-3 (human, elf, goblin, dwarf) and statistic 0-6 in attribute order (strength, intellect,
// willpower, endurance, accuracy, speed, luck); 0 outside the table.
int creation_stat_default(int race, int statistic);
int creation_stat_maximum(int race, int statistic);

// 50 plus what the four members' statistics gave back or took from their race defaults; below 0
// when too much was spent.
int party_creation_points_left();
// Every member has at least four skills.
bool party_creation_skills_done();

// Leaving the creation screen (accepted or not): the party's random permutation of 0-31, then
// for each member the knight's resistance, the typed-name mark cleared, the first magic school as
// the spell-book page, a ring and the items of its skills in skill order (a weapon or armour worn
// while its place is free, else carried; books with their school's first spell), all identified,
// and full hit and spell points.
void finish_party_creation();
