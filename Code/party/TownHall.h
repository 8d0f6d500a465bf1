// The town halls' rules: the monthly bounty on one monster (its draw, its change at the month's
// end, the reward once it is killed) and the payment of the party's fine.
//
// Owned by the game rules. The town hall's panel (option 99) and the bounty clerk's topic call
// refresh_bounty; the damage code sets the killed flag (Party::bounty_killed). The fields are the
// party's (bounty_change_time, bounty_monster, bounty_killed, event_counters[3], fine) and saved
// with it. Main thread only.
#pragma once
#include <cstdint>

constexpr int kFirstTownHall = 102;
constexpr int kLastTownHall = 106;
constexpr int kBountyMonsterRows = 258;
constexpr int kBountyDraws = 1000;
// NPC texts of the bounty: paid out now, the bounty on show, none this month.
constexpr int kBountyPaidText = 353, kBountyOpenText = 352, kBountyNoneText = 354;

// The game time of the start of the month after (year, month 0-11):
// trunc(n x 309657600 x 0.033333335) with n = 12 x (year - 1168) + month + 1, in double from the
// single-precision constant.
int64_t bounty_change_time_after(int year, int month);
// Whether monster id m is left out of town hall `hall` (102-106)'s bounty; with `topic_list` the
// one list the bounty clerk's topic uses for every hall.
bool bounty_excluded(int hall, int m, bool topic_list);
// The bounty of town hall `hall` (102-106) at this visit: past the change time the killed flag is
// cleared, the next change time set and a monster drawn (rand % 258 + 1, only rows the monster
// table has and the hall's list leaves in; at most 1000 draws, then a scan from a random row; none
// left: no bounty). A killed bounty is paid: the monster's level x 100 gold (followers' shares),
// award 86 for every member, the total grows; the monster and the flag become 0. Gives the NPC
// text to show: 353 paid, 352 a bounty open, 354 none. `monster` gets the bounty's monster id
// (the paid one when paid). 0 for a house outside 102-106.
int refresh_bounty(int hall, bool topic_list, int* monster);
// The reward of the bounty on monster m: its level x 100.
int32_t bounty_reward(int m);

// Pays `amount` of the fine (a typed amount, up to 64 bits): above the gold it is cut to the gold
// (and `over_gold` set), then to the fine; the gold and the fine fall by it. Gives what was paid
// (0 for 0 or less).
int32_t pay_fine(int64_t amount, bool* over_gold);
