/*
 * Holds the interface mode, which starts at the title screen.
 */
#include "engine/system/UiState.h"

int32_t ui_state = UI_TITLE;
