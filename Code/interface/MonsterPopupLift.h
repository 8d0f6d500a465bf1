// How far the monster popup lifts each monster family's picture in its 128 x 128 box: one byte per
// three monster ids (the family's three ranks share their picture's proportions), indexed by
// (monster id - 1) / 3; the popup places the sprite's base at the box's top + the sprite's own
// offset + (byte - 40), so 40 leaves the picture where its frame puts it, smaller values raise it.
//
// Authored once here: the game reads it, and the data generator builds the demo monsters'
// pictures so that each one fits the box with its family's lift (make_demo_sprites checks it).
#pragma once
#include <cstdint>

constexpr int kMonsterPopupLiftFamilies = 88;  // monster ids 1-264
constexpr int kMonsterPopupLiftNeutral = 40;

// Every family starts at the box's bottom with its picture standing on it (128 + 40 = 168 below
// the top is where the base of a 128-high picture meets the box's bottom); tall families are
// raised less so that their heads stay in the box, flying ones hover a little higher.
constexpr uint8_t kMonsterPopupLift[kMonsterPopupLiftFamilies] = {
    168, 168, 160, 168, 168, 164, 168, 168, 156, 168,  // 1-30
    168, 168, 168, 164, 168, 160, 168, 168, 168, 168,  // 31-60
    164, 168, 168, 168, 160, 168, 168, 168, 168, 164,  // 61-90
    168, 168, 168, 168, 168, 160, 168, 168, 164, 168,  // 91-120
    168, 168, 168, 168, 168, 168, 160, 168, 168, 168,  // 121-150
    164, 168, 168, 168, 168, 168, 168, 160, 168, 168,  // 151-180
    168, 168, 164, 168, 168, 168, 168, 168, 160, 168,  // 181-210
    168, 168, 168, 164, 168, 168, 168, 168, 168, 168,  // 211-240
    160, 168, 168, 168, 168, 164, 168, 168,            // 241-264
};

// The lift of a monster id (1-264); the neutral value outside the table.
constexpr int monster_popup_lift(int monster_id) {
  const int family = (monster_id - 1) / 3;
  return monster_id >= 1 && family < kMonsterPopupLiftFamilies ? kMonsterPopupLift[family] - kMonsterPopupLiftNeutral
                                                               : 0;
}
