// The UI action queue lives with the engine's input (engine/input/UiActionQueue.h), so that the
// layers below the interface may post to it and cut it too; the interface's code includes it here.
#pragma once
#include "engine/input/UiActionQueue.h"
