// The colour rules the character screens share: a value against its maximum, a condition's
// name, and a skill's mastery against what the class family may reach. Colours are 16-bit screen
// pixels; 0 means the text's own colour.
#pragma once
#include <cstdint>

uint16_t value_colour(int value, int maximum);
uint16_t condition_colour(int condition);
uint16_t mastery_colour(int player_class, int skill, int mastery);
