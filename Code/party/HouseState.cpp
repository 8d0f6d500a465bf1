/*
 * Holds the visit and screen state, initially outside any house.
 */
#include "party/HouseState.h"

HouseState house_state;
HouseScreen house_screen;
