// A left click on the first-person view (UI action 14, or 10 without Direct3D): whatever lies under
// the pointer takes it. An item on the ground near the party is picked up (gold into the party's
// gold), a dead creature near by is looted, a hostile one attacked (Shift casts the quick spell
// at it), a friendly one near by turns to the party and talks (an NPC) or tells its group's news;
// a decoration or a wall with a click event runs it. When nothing takes the click, the item held
// on the pointer is thrown into the world towards the pointer's direction.
//
// Owned by the interface. The dispatcher calls view_click after cutting the action queue. Every
// id read from the object-id buffer or the pick is checked against its table (a stale id counts as
// nothing). Main thread only.
#pragma once

void view_click();
