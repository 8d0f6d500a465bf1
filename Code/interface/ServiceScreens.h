// The panels of the service houses other than shops and transport: the magic guilds (membership,
// the spell books on sale, their magic skills), the mercenary guild, the temple (healing and
// donations), the tavern (a room, food, the card game's sub-screens and result), the bank
// (deposits and withdrawals through a typed amount) and the training ground. The rules (prices,
// tables, healing, the bank, training) are the party's (party/ServiceRules.h).
//
// A service is carried out by its panel the first time the panel is drawn after the option was
// chosen; the panel then posts UI action 113 with parameter 1, and the step back returns to the
// menu before the next frame is drawn.
//
// Owned by the interface (the house screens). Main thread only.
#pragma once

// The panels, drawn by the house window each frame for their kinds.
void draw_guild();             // kinds 5-16
void draw_mercenary_guild();   // kind 18
void draw_temple();            // kind 23
void draw_tavern();            // kind 21
void draw_bank();              // kind 22
void draw_training_ground();   // kind 30

// Refills the twelve books of the open guild house and loads their pictures.
void restock_guild();

// The option dispatch's part for these kinds. service_option_refused: in the menu, a training
// ground's option 17 while the active member may not train yet, a temple's option 10 while the
// active member needs no healing (the option then does nothing). begin_service_option: after the
// option's sub-screen opened: a bank amount entry starts, a guild's books are loaded (restocked
// when due), the panel is told to carry the service out.
bool service_option_refused(int option);
void begin_service_option(int option);

// A click on a book in a guild's spell-book screen (UI action 81 in state 18): buys it.
void buy_guild_book();

// UI action 29: the tavern's card game starts (the house movie rewound).
void start_tavern_card_game();
