// The arena master's topic (event 399) and the level buttons (topics 85-88) of the conversation
// window outside. The topic handling of the conversation window calls them; the rules live in
// party/Arena.h. Main thread only.
#pragma once

// Event topic 399: by the arena state, the level choice (the window's buttons replaced by
// "Закрыть" and the four levels), the party put back into the arena, the prize, or the text of a
// prize paid before.
void npc_topic_arena();
// A level button (85-88): one frame of the view with the wait text, the fight started, the
// conversation closed. A band without monsters leaves the choice open.
void start_arena_fight(int level);
