// The NPC and journal tables of the events archive ("npcdata.txt", "npcgreet.txt", "npcgroup.txt",
// "npcnews.txt", "npcnames.txt", "npcprof.txt", "npcdist.txt", "npctext.txt", "npctopic.txt",
// "quests.txt", "autonote.txt", "awards.txt", "trans.txt", "scroll.txt", "merchant.txt") in the
// game's form (cp1251, CR LF, tabs, each table's header lines), and the NPC portraits "npc%03u"
// for the icons archive.
//
// The demo set: a dozen named NPCs living in the demo houses (records 1-12) and the familiar
// (record 57), their greetings and topics; 540 name rows sorted by first letter with 300 female
// names; the 58 professions with fees and texts; profession weights for every map row; the NPC
// texts and topic titles the game names; quest, autonote, award, transition, scroll and merchant
// texts. Portraits exist for the named NPCs and for every number of the street people's ranges.
#pragma once
#include <vector>

#include "datagen/game_tables.h"
#include "datagen/texture.h"

namespace datagen {

// The named demo NPCs the scripts and tests use.
constexpr int kDemoTavernNpc = 1;    // lives in the tavern (house 21), greetings 1 and 2, topic 500
constexpr int kDemoWanderingNpc = 10;  // lives nowhere, joins the party

std::vector<TextTable> make_npc_text_tables();

// The portrait numbers that have a picture, ascending.
std::vector<int> demo_npc_portrait_numbers();
// "npc%03u" of each, 63 x 73.
std::vector<NamedTexture> make_npc_portraits();

}  // namespace datagen
