// The conversation window (kind 10) with a person met outside a house: a townsperson in the
// street, a named NPC met in the world or called by an event, a hired follower. It shows the
// NPC's portrait, name and profession, a text (the greeting, a topic's text, an offer) and a
// column of topic buttons; what the topics do is the topic handling's (action 136).
//
// Owned by the interface. The dispatcher starts conversations (a talk to a peaceful actor, 161;
// the two hireling portraits, 134 and 135; a conversation an event left for later) and closes
// them (Escape in modes 4 and 17-19); the event command that talks to an NPC leaves
// `pending_conversation_npc` (party/Events.h), which the dispatcher's next step opens. The conversation's state (the NPC, the actor, the sub-state,
// the pictures) is kept in `house_state` and its text in `house_screen.topic_text`
// (party/HouseState.h), which the house screens share. Main thread only.
#pragma once
#include <cstdint>

struct Actor;
struct NPCRecord;
struct UiWindow;

// After a topic of this window has run its event, the topic handling draws one game frame unless
// this is set, and then clears it; 1 at program start.
extern bool skip_topic_redraw;

// The open conversation window, null when none.
UiWindow* npc_dialogue_window();

// Opens the window for the actor's NPC (its npc_id): pauses the game and action timers, stops the
// sounds, counts a meeting, loads the background and the portrait and opens a kind-10 window whose
// parameter is the reception (npc_reception); with `greet`, the selected member reacts (22, or 23
// from 22:00 to 4:59) unless the NPC travels with the party. Nothing for an NPC id that names no
// NPC.
void start_npc_dialogue(const Actor& actor, bool greet);
// The same for an NPC id (a temporary actor carrying it).
void start_npc_dialogue_with(int32_t npc_id, bool greet);
// Forgets the NPC in conversation, closes the window and resumes the game and action timers.
void close_npc_dialogue();
// Draws the open window (the panel, the title, the text box, the topic labels).
void draw_npc_dialogue(UiWindow& window);
// The text the open window shows for its sub-state (the greeting, a topic's text, an offer,
// expanded); null when it shows no text box or no conversation is open.
const char* npc_dialogue_text();

// The reception of NPC `npc_id` (its record `npc`): 4 for a hired one (negative id); 0 when it
// travels with the party or lives nowhere; 1 when the party's experience in thousands is not above
// the NPC's experience_needed (the window then has no topic buttons); else by the NPC's flags
// without the travelling bit: 0 or 1 gives 2 with a non-zero reputation and 0 without, 2 gives 3,
// 3 gives 2, 4 gives 0, any other 1.
int npc_reception(int32_t npc_id, const NPCRecord& npc);
// The profession's action label for professions 10-12, 33, 34, 39-43 and 52; topic title 408
// otherwise.
const char* profession_action_text(int profession);

// Registers kind 10's set-up, clean-up and drawing.
void register_npc_dialogue();
