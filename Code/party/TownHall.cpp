/*
 * Runs the monthly bounty of each town hall on fields kept in the party, and takes payments of the
 * fine. A visit first renews a bounty whose time has passed, then pays for a kill, and last
 * chooses the text to show. A new monster comes from random draws filtered by the hall's exclusion
 * ranges or by the clerk's single list.
 */
#include "party/TownHall.h"

#include "party/Chest.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "plat/random.h"

namespace {

// Both ends are included: {43, 45} leaves out 43, 44 and 45.
struct Range {
  int first, last;
};

// The monsters each town hall leaves out of its bounty (by house id - 102), and the clerk's list.
constexpr Range k102[] = {{43, 45}, {94, 99}, {109, 111}, {115, 186}, {190, 192}, {196, 198}, {205, 207}, {235, 255}};
constexpr Range k103[] = {{4, 6},     {43, 45},   {55, 63},   {82, 84},   {97, 99},  {115, 186},
                          {190, 192}, {196, 198}, {205, 207}, {232, 249}, {253, 255}};
constexpr Range k104[] = {{28, 30},   {43, 45},   {49, 54},   {97, 99},   {115, 186},
                          {190, 192}, {196, 198}, {232, 249}, {253, 255}};
constexpr Range k105[] = {{19, 21},   {43, 45},   {67, 69},   {79, 81},   {94, 99},
                          {106, 108}, {115, 186}, {190, 198}, {232, 249}, {253, 255}};
constexpr Range k106[] = {{16, 18},   {43, 45},   {70, 75},   {91, 93},   {97, 99},   {109, 111}, {115, 186},
                          {190, 192}, {196, 201}, {217, 219}, {223, 225}, {229, 249}, {253, 258}};
constexpr Range kTopic[] = {{115, 186}, {196, 198}, {235, 252}};

template <size_t N>
bool in(const Range (&ranges)[N], int m) {
  for (const Range& r : ranges)
    if (m >= r.first && m <= r.last) return true;
  return false;
}

bool eligible(int hall, int m, bool topic_list) {
  if (m < 1 || m > kBountyMonsterRows || m >= monster_stats.count || !monster_stats.names[m]) return false;
  return !bounty_excluded(hall, m, topic_list);
}

int draw_bounty_monster(int hall, bool topic_list) {
  for (int i = 0; i < kBountyDraws; ++i) {
    const int m = plat::crt_rand() % kBountyMonsterRows + 1;
    if (eligible(hall, m, topic_list)) return m;
  }
  // The scan wraps around and visits each row once, so 0 is returned only when no row is eligible.
  const int start = plat::crt_rand() % kBountyMonsterRows;
  for (int i = 0; i < kBountyMonsterRows; ++i) {
    const int m = (start + i) % kBountyMonsterRows + 1;
    if (eligible(hall, m, topic_list)) return m;
  }
  return 0;
}

}  // namespace

int64_t bounty_change_time_after(int year, int month) {
  const int64_t n = 12 * int64_t(year - 1168) + month + 1;
  // For 1168, month 0, n is 1 and the result 10321920. The constant lies slightly above 1/30, so
  // the surplus grows with n: n = 2 gives 20643841, not 20643840.
  return static_cast<int64_t>(double(n) * 309657600.0 * double(0.033333335f));
}

bool bounty_excluded(int hall, int m, bool topic_list) {
  if (topic_list) return in(kTopic, m);
  switch (hall) {
    case 102: return in(k102, m);
    case 103: return in(k103, m);
    case 104: return in(k104, m);
    case 105: return in(k105, m);
    case 106: return in(k106, m);
    // An unknown hall leaves out every monster, so a draw for it finds none.
    default: return true;
  }
}

int32_t bounty_reward(int m) {
  return m >= 1 && m < MonsterStats::kRows ? int32_t(monster_stats.infos[m].level) * 100 : 0;
}

int refresh_bounty(int hall, bool topic_list, int* monster) {
  if (monster) *monster = 0;
  if (hall < kFirstTownHall || hall > kLastTownHall) return 0;
  const int k = hall - kFirstTownHall;
  if (party.bounty_change_time[k] < party.game_time) {
    // The flag is cleared before the payment below, so a kill not claimed before the renewal earns
    // nothing.
    party.bounty_killed[k] = 0;
    const GameDate date = GameDate::from_ticks(party.game_time);
    party.bounty_change_time[k] = bounty_change_time_after(date.year, date.month);
    party.bounty_monster[k] = static_cast<int16_t>(draw_bounty_monster(hall, topic_list));
  }
  const int m = party.bounty_monster[k];
  // The id is handed out before the payment sets the field to 0, so the caller still learns which
  // monster was paid for.
  if (monster) *monster = m;
  if (party.bounty_killed[k]) {
    if (m != 0) {
      const int32_t reward = bounty_reward(m);
      party_gain_gold(reward, 0);
      for (Player& p : party.players) p.set_variable(12, 86);
      party.event_counters[3] += reward;
      // With the monster and the flag both cleared, another visit before the next renewal gives
      // the "none" text and cannot pay twice.
      party.bounty_monster[k] = 0;
      party.bounty_killed[k] = 0;
    }
    return kBountyPaidText;
  }
  return m != 0 ? kBountyOpenText : kBountyNoneText;
}

int32_t pay_fine(int64_t amount, bool* over_gold) {
  if (over_gold) *over_gold = false;
  if (amount <= 0) return 0;
  if (amount > party.gold) {
    if (over_gold) *over_gold = true;
    amount = party.gold;
  }
  // The gold limits the amount first, then the fine: 500 typed with 300 gold and a fine of 200
  // sets `over_gold` and pays 200.
  if (amount > party.fine) amount = party.fine;
  if (amount <= 0) return 0;
  party.take_gold(static_cast<int32_t>(amount));
  party.fine = static_cast<int32_t>(party.fine - amount < 0 ? 0 : party.fine - amount);
  return static_cast<int32_t>(amount);
}
