/*
 * Splits a class number into family and promotion stage, then caps mastery by the family's
 * learning rule: class 5 is family 1, stage 1.
 */
#include "party/ClassMasteries.h"

#include "party/Party.h"

int class_mastery_limit(int player_class, int skill) {
  if (player_class < 0 || player_class >= 36 || skill < 0 || skill >= kPlayerSkillCount) return 0;
  const int learn = class_family_skill(player_class / 4, skill);
  if (learn == 0) return 0;
  const int stage = player_class % 4;  // 0 base, 1 first promotion, 2 and 3 the final promotions
  if (learn == 2) return stage == 0 ? 2 : stage == 1 ? 3 : 4;
  return stage == 0 ? 2 : stage == 1 ? 2 : 3;
}
