// The front end before the game runs: the dispatcher of the actions that the title menu, the
// party-creation screen and the load screen shown from the title post (the title buttons, leaving, the targeting cursor, Escape), and
// the front end's full-screen background picture ("title.pcx", "lsave640.pcx").
//
// Owned by the interface. The title menu (engine/TitleMenu.h) drains the queue through
// process_front_end_actions once per frame and draws the background; the full-screen toggle
// reloads the background after a change of pixel format. The party-creation screen's actions go
// to the screen (interface/PartyCreation.h). Main thread only.
#pragma once

class PCXImage;

// Pops every queued action and carries it out.
void process_front_end_actions();

// The front-end loops' message pump (the title, party creation, the credits): takes every waiting
// message (a quit ends the program); false when the program is inactive, after waiting for one.
bool drain_front_end_messages();

// The background of the title, of the load screen shown from it and of the party-creation screen
// (empty when released).
PCXImage& front_end_background();
// Loads the picture of that name from the icons archive into the background, in place when it
// fits the buffer it has.
void reload_front_end_background(const char* name);
void release_front_end_background();
