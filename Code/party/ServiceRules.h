// The rules of the service houses other than shops and transport: the magic guilds (membership,
// the books on sale and their restock), the mercenary guild's lesson price, the temple (who needs
// healing, its price, healing with the zombie rule of three temples, donations), the tavern's
// room and food prices, the bank's deposits and withdrawals, and the training ground (the
// experience a level needs, its price and the training itself with the week it takes).
//
// Owned by the party rules; the service panels (interface/ServiceScreens.h) call them and add the
// words, voices and sounds. The guild books and their restock times, the food, gold and bank gold
// are `Party` fields (saved whole). Main thread only.
#pragma once
#include <cstdint>

struct Item;
struct Player;

// ---- built-in tables ----

// The award bit that makes a member of guild house 139-170 (fire 54, air 52, water 55, earth 53,
// spirit 58, mind 57, body 56, light 59, dark 60); 0 for any other house.
int guild_award_bit(int house);
// How many spells of its school the guild house sells: 4, 7, 10, 11 for the four houses of each
// school in order; light 167 7, 168 11; dark 169 7, 170 11. 0 for any other house.
int guild_book_count(int house);
// The highest level training house 89-98 teaches; 0 for any other house.
int training_level_cap(int house);

// ---- experience and prices ----

// The experience a member of level L needs to train: 1000 x (1 + 2 + ... + L).
int64_t experience_for_level(int level);
// A skill lesson: b = trunc(factor x 500), then (100 - trade) x b / 100, at least b / 3.
int32_t skill_lesson_price(float factor, int trade);
// The mercenary guild's lesson: b = trunc(base x val) with base 250 for house type 18, else 100,
// discounted as a skill lesson.
int32_t mercenary_lesson_price(int house_type, float val, int trade);
// The tavern's room and food for `val` days: q = val x val in single precision, room
// trunc(q x 0.1f), food trunc(q x val x 0.01f), both in double from the single-precision values;
// then (100 - trade) x base / 100, at least base / 3, at least 1.
int32_t tavern_room_price(float val, int trade);
int32_t tavern_food_price(float val, int trade);
// Training from level L: b = trunc(L x val x tier) with tier (class mod 4) + 1, 4 counting as 3;
// then (100 - trade) x b / 100, at least b / 3.
int32_t training_price(int level, float val, int player_class, int trade);

// ---- guilds ----

// The twelve books on sale in guild house 139-170; null for any other house.
Item* guild_books_of(int house);
// The game time at which the guild's books are next restocked (a slot of `Party::restock_time`);
// 0 for any other house, where setting it does nothing.
int64_t guild_restock_time(int house);
void set_guild_restock_time(int house, int64_t time);
// The book id a restock draws for a slot of a guild of house type `type` selling `count` spells
// of a school: types 5-13 345 + 11 x type + rand % count; 14 400 + 11 x (rand % 4) + rand % count;
// 15 444 + 11 x (rand % 3) + ...; 16 477 + 11 x (rand % 2) + ...; 487 becomes 486 unless party
// quest bit 239 is set. 0 for another type or a count of 0.
int draw_guild_book(int type, int count);
// Refills the guild's twelve slots with drawn books, identified.
void fill_guild_books(int house);

// ---- temple ----

// Temples 78, 81 and 82 raise the dead as zombies and count a zombie as healthy.
bool is_zombie_temple(int house);
// ((trunc(stamp x 60 / 256) / 3600) / 24) mod 7 + 1: a figure 1-7 of the day a condition began.
int condition_day_figure(int64_t stamp);
// Heals the member in the temple house: clears every condition and fills hit and spell points; a
// zombie temple makes a zombie of a member who was one or was dead, stoned or eradicated, another
// temple gives a former zombie its face and voice back. True when the face changed (the portrait
// must be reloaded).
bool temple_heal(Player& p, int house);
// A donation's effect on the current map's reputation value: from -4 upward it falls by 1, never
// below -5. Gives the value after the donation.
int temple_donation_reputation();
// The spells the temple casts on a donor (up to five, 0 ending the list) by the reputation value:
// below -4 spell 12, below -9 also 50, below -14 also 75, below -19 also 86, below -24 also 85.
int temple_blessings(int reputation, int spells[5]);

// ---- bank ----

// The number typed into a digit entry (at most 10 digits) in 64 bits; 0 for an empty or
// non-numeric text, saturated at the 64-bit maximum.
int64_t parse_amount_entry(const char* text);
// A deposit of `amount`: above the gold it is cut to the gold (*cut set); the bank never passes
// the 32-bit range (the rest stays with the party). Gives the gold moved.
int32_t bank_deposit(int64_t amount, bool* cut);
// A withdrawal: above the balance it is cut to the balance (*cut set); the gold never passes the
// 32-bit range (the rest stays in the bank). Gives the gold moved.
int32_t bank_withdraw(int64_t amount, bool* cut);

// ---- training ----

// Raises the member's level by one, adds level / 10 + 5 skill points (with the new level) and
// fills hit and spell points. Gives the points added.
int train_level(Player& p);
// The minutes a training week lasts from the current time: to the next 5:00, four hours more, a
// week, and 720 minutes more in houses 94 and 95 (the party wakes at 9:00, or 21:00).
int64_t training_rest_minutes(int house);
