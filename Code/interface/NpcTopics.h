// What the people the party talks to offer: a resident's topic list and conversation in a house,
// the choice of a topic there (UI action 175) and in the conversation window outside (136), a
// teacher's mastery lesson and a guild's membership, hiring and dismissing followers in the two
// slots, the lost-items desk, the bounty clerk and the followers' daily services.
//
// Owned by the interface. The house screens call build_resident_topics (a resident chosen) and
// draw_house_conversation (each frame); the dispatcher calls the two topic handlers. The visit's
// and the offer's state is `house_state` and `house_screen` (party/HouseState.h); the followers are
// the party's two slots (Party::hired_npcs, saved with it). Main thread only.
#pragma once
#include <cstdint>

struct NPCRecord;

constexpr int kGuildCount = 11;
// The membership fee of guild index 0-10 (elemental, self, air, earth, fire, water, body, mind,
// spirit, light, dark); its membership is award bit 50 + index.
extern const int32_t guild_membership_fees[kGuildCount];

// A lost item the desk returns: while the quest bit is set and nobody carries the item.
struct LostItemEntry {
  int16_t quest_bit;
  int16_t item;
};
constexpr int kLostItems = 27;
extern const LostItemEntry lost_item_table[kLostItems];

// Topic ids (parameters of actions 175 and 136) with a meaning of their own.
enum NpcTopic : int32_t {
  TOPIC_SERVICE = 9,
  TOPIC_JOIN = 13,
  TOPIC_EVENT_FIRST = 19,  // 19-24: the NPC's event topics
  TOPIC_EVENT_LAST = 24,
  TOPIC_HIRE = 76,
  TOPIC_DETAILS = 77,
  TOPIC_LEARN = 79,
  TOPIC_JOIN_GUILD = 82,
  TOPIC_BOUNTY_TEXT = 83,
  TOPIC_LOST_ITEMS_OPEN = 84,
};
// Event ids with a built-in meaning.
constexpr int kLostItemsEvent = 139, kTeachFirstEvent = 200, kTeachLastEvent = 310, kBountyEvent = 311,
              kArenaEvent = 399, kGuildFirstEvent = 400, kGuildLastEvent = 410;

// The chosen resident of the open house (null for the proprietor, the exit or none).
NPCRecord* chosen_resident();
// The resident's topic buttons on house_window: the join offer first when the NPC offers it, then
// each event topic whose availability rule shows it (or has none), at most four buttons.
void build_resident_topics();
// Each frame while a resident is chosen: the title, the greeting or the topic's text, the labels.
void draw_house_conversation();

// The offers: the text shown, and the pending offer (valid, skill or award bit, mastery, fee).
const char* npc_teach_offer_text(int event);
const char* npc_join_guild_offer_text(int index);
// The topic sub-windows (each replaces house_window and sets the dialog state to -1).
void open_teach_skill_topic(int event);
void open_join_guild_topic(int index);
void open_hire_topic();
void open_street_npc_hire_options();

// Hires the NPC into the first free follower slot: 0 hired (fee taken, flag set, slot filled),
// 1 both slots taken (game text 533), 2 too little gold ("У вас не хватает золота"). Profession
// 51 joins free.
int hire_npc(NPCRecord& npc, const char* name);
// The follower named `name` leaves: the first per-game record travelling under that name loses the
// flag, and the slot holding the name is emptied.
void dismiss_follower(const char* name);

// The lost-items desk: the first item of the table whose quest bit is set and that nobody carries
// goes to the first member (NPC text 667), else NPC text 668.
void npc_topic_lost_items();
// The bounty clerk: the bounty window and the refreshed bounty of this town hall.
void npc_topic_bounty();
// A follower's daily service by profession; 1 when the party is already fed (cook, chef).
int perform_npc_service(int profession);

// UI action 175: a resident's topic. UI action 136: a topic of the conversation window outside.
void handle_npc_topic(int topic);
void handle_street_npc_topic(int topic);
