// What the party layer asked of the house screens (party/HouseEntry.h `house_request`): the house
// window of a house just entered, the end-of-game screen, or stepping out of the open house and
// into another (an NPC's new topic or home). Owned by the interface; the dispatcher calls it
// before its drain and after every action, as it opens a chest's window. Main thread only.
#pragma once

// Carries out and clears the pending request; nothing when none is pending.
void open_requested_house_window();
