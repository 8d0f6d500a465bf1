// The %NN codes of NPC greetings, topic texts, profession texts, merchant lines and some book
// texts: `expand_text_placeholders` copies such a text into one shared 2000-byte buffer with every
// code replaced by the name, word, price or date of the current situation. The result may still
// hold the text library's grammar directives, which the display formats later.
//
// Owned by the NPC texts (NPCTable.h). Called by the conversation and house screens, shops,
// books and popups. The NPC of the situation is the house's selected resident while the house
// screens set `placeholder_house_npc`, else the NPC of the current conversation (`talking_npc_id`,
// Events.h). Main thread only; the returned text lives until the next expansion.
#pragma once
#include <cstddef>
#include <cstdint>

struct Item;
struct NPCRecord;

constexpr size_t kPlaceholderTextSize = 2000;  // the output is cut to 1999 bytes and a zero

// The house screens' selected resident and its name (null outside a house conversation).
extern const NPCRecord* placeholder_house_npc;
extern const char* placeholder_house_npc_name;

// Expands `text` for the party member `character` (0-3, storage order), the item (for %24, %25,
// %27; may be null), the house id (price factor and title), the price kind (3 sale, 4 identify,
// 5 repair, 6 half the sale price, other buying) and the date (%30; null inserts nothing).
// A missing text gives "Invalid String Passed".
const char* expand_text_placeholders(const char* text, int character, const Item* item = nullptr,
                                     int house = 0, int price_kind = 0, const int64_t* date = nullptr);

// Forgets the remembered award pick of %08 and the name pick of %13 (a conversation starts).
void reset_placeholder_picks();
