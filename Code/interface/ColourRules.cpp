/*
 * Chooses 16-bit text colours by three independent rules that keep no state, so the results depend
 * only on the arguments and the class mastery limits.
 */
#include "interface/ColourRules.h"

#include "engine/display/PixelFormat.h"
#include "party/CharacterEnums.h"
#include "party/ClassMasteries.h"

// Below the maximum, yellow starts at 25 percent: 10 of 40 gives 25, while 9 of 40 gives 22 and is
// red. The product is taken in 64 bits so that large values cannot overflow.
uint16_t value_colour(int value, int maximum) {
  if (value > maximum) return rgb_to_pixel16(0, 255, 0);
  if (value == maximum) return 0;
  // A maximum of 0 (or less) with the value at or below it counts as nothing left.
  if (maximum > 0 && int64_t(value) * 100 / maximum > 24) return rgb_to_pixel16(255, 255, 100);
  return rgb_to_pixel16(255, 0, 0);
}

uint16_t condition_colour(int condition) {
  switch (condition) {
    case CONDITION_ASLEEP:
    case CONDITION_POISONED_MEDIUM:
    case CONDITION_DISEASED_MEDIUM:
    case CONDITION_PARALYZED:
    case CONDITION_UNCONSCIOUS:
      return rgb_to_pixel16(225, 205, 35);
    case CONDITION_POISONED_SEVERE:
    case CONDITION_DISEASED_SEVERE:
    case CONDITION_DEAD:
    case CONDITION_STONED:
    case CONDITION_ERADICATED:
      return rgb_to_pixel16(255, 35, 0);
    default:
      return condition > CONDITION_ERADICATED ? 0xFFFF : rgb_to_pixel16(0, 255, 0);
  }
}

uint16_t mastery_colour(int player_class, int skill, int mastery) {
  const uint16_t white = rgb_to_pixel16(255, 255, 255), yellow = rgb_to_pixel16(255, 255, 0),
                 red = rgb_to_pixel16(255, 0, 0);
  if (class_mastery_limit(player_class, skill) >= mastery) return white;
  // Classes come in families of four. Class 5 has stage 1 and base 4, so classes 6 and 7 are
  // ahead; stages 2 and 3 have none ahead.
  const int stage = player_class % 4, base = player_class - stage;
  // The classes still ahead of this one in its family.
  const int first_ahead = stage == 0 ? 1 : stage == 1 ? 2 : 4;
  for (int s = first_ahead; s < 4; ++s)
    if (class_mastery_limit(base + s, skill) >= mastery) return yellow;
  return red;
}
