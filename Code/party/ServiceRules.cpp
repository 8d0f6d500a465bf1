/*
 * Turns house ids, prices and clock values into the results the service panels show, and applies
 * those results to the global `party` or to one member. Price functions share one path: a floating
 * product goes through `trunc64`, then `discounted`, then `to_int`, so a bad factor saturates
 * instead of wrapping. Guild functions turn house 139-170 into an offset into the party's arrays
 * and reject other ids first. `fill_guild_books` leaves the restock time alone, so its caller sets
 * that with `set_guild_restock_time`. Nor do the price functions take gold; charging is a separate
 * step.
 */
#include "party/ServiceRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "party/Events.h"
#include "party/Houses.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"

namespace {

constexpr int kFirstGuild = 139, kLastGuild = 170;
constexpr int kFirstTraining = 89, kLastTraining = 98;
// House 139 uses entry 53 and house 170 entry 84 of `Party::restock_time`; shops index the same
// array by their own house id.
constexpr int kGuildRestockBase = 53;  // guild houses' restock times follow the shops'

// Saturates at the 32-bit limits, where a plain cast of a larger price would wrap, possibly to a
// negative one.
int32_t to_int(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A float product truncated in 64 bits (NaN and overflow kept in range).
int64_t trunc64(double v) {
  // NaN is the one value unequal to itself. It must go first, because it would pass both range
  // tests below and reach an undefined cast.
  if (!(v == v)) return 0;
  // 9.2e18 lies just under 2^63, so whatever gets past this test fits the cast.
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(v));
}

// (100 - trade) x base / 100, at least base / 3.
int64_t discounted(int64_t base, int trade) { return std::max((100 - int64_t{trade}) * base / 100, base / 3); }

}  // namespace

// ---- built-in tables ----

int guild_award_bit(int house) {
  if (house < kFirstGuild || house > kLastGuild) return 0;
  // Dark is tested before light because the light test would also match 169 and 170.
  if (house >= 169) return 60;  // dark
  if (house >= 167) return 59;  // light
  // Four houses a school in the order fire, air, water, earth, spirit, mind, body.
  constexpr int kSchoolBits[7] = {54, 52, 55, 53, 58, 57, 56};
  // House 150 gives (150 - 139) / 4 = 2, the water bit 55. The ids left here, 139-166, give
  // indexes 0-6.
  return kSchoolBits[(house - kFirstGuild) / 4];
}

int guild_book_count(int house) {
  if (house < kFirstGuild || house > kLastGuild) return 0;
  if (house >= 167) return (house - 167) % 2 == 0 ? 7 : 11;
  constexpr int kCounts[4] = {4, 7, 10, 11};
  // House 144 gives 5 % 4 = 1, so seven spells.
  return kCounts[(house - kFirstGuild) % 4];
}

int training_level_cap(int house) {
  // The 65535 of house 95 lies above 32767, where `train_level` stops, so that house sets no
  // practical limit.
  constexpr int kCaps[10] = {5, 15, 25, 25, 200, 200, 65535, 50, 50, 100};
  return house >= kFirstTraining && house <= kLastTraining ? kCaps[house - kFirstTraining] : 0;
}

// ---- experience and prices ----

int64_t experience_for_level(int level) {
  // Widened before multiplying, since 1000 x L x (L + 1) passes 32 bits from level 1465. Level 4
  // gives 1000 x 4 x 5 / 2 = 10000.
  const int64_t L = level;
  return 1000 * L * (L + 1) / 2;
}

// With factor 1 the base is 500: trade 20 gives 400, while trade 80 would give 100 and is raised
// to the floor of 166.
int32_t skill_lesson_price(float factor, int trade) {
  return to_int(discounted(trunc64(double(factor) * 500.0), trade));
}

int32_t mercenary_lesson_price(int house_type, float val, int trade) {
  const double base = house_type == 18 ? 250.0 : 100.0;
  return to_int(discounted(trunc64(base * double(val)), trade));
}

int32_t tavern_room_price(float val, int trade) {
  const float q = val * val;
  // With `val` 3 the product is about 0.9 and truncates to 0, so the price comes from the minimum
  // of 1 below.
  const int64_t base = trunc64(double(q) * double(0.1f));
  return to_int(std::max<int64_t>(discounted(base, trade), 1));
}

int32_t tavern_food_price(float val, int trade) {
  const float q = val * val;
  // 0.01f is slightly less than 0.01, so `val` 10 gives 9.9999998 and a base of 9. Changing the
  // precision of either factor can shift prices by one.
  const int64_t base = trunc64(double(q) * double(val) * double(0.01f));
  return to_int(std::max<int64_t>(discounted(base, trade), 1));
}

int32_t training_price(int level, float val, int player_class, int trade) {
  // Classes 2 and 3 of each group of four share tier 3. Level 10, `val` 10 and class 5 (tier 2)
  // give a base of 200, or 150 at trade 25.
  const int tier = std::min(player_class % 4 + 1, 3);
  return to_int(discounted(trunc64(double(level) * double(val) * tier), trade));
}

// ---- guilds ----

Item* guild_books_of(int house) {
  if (house < kFirstGuild || house > kLastGuild) return nullptr;
  return &party.guild_books[(house - kFirstGuild) * Party::kShopSlots];
}

int64_t guild_restock_time(int house) {
  if (house < kFirstGuild || house > kLastGuild) return 0;
  return party.restock_time[kGuildRestockBase + house - kFirstGuild];
}

void set_guild_restock_time(int house, int64_t time) {
  if (house >= kFirstGuild && house <= kLastGuild) party.restock_time[kGuildRestockBase + house - kFirstGuild] = time;
}

int draw_guild_book(int type, int count) {
  // Also keeps the modulo below from dividing by zero.
  if (count <= 0) return 0;
  int id = 0;
  if (type >= 5 && type <= 13) {
    id = 345 + 11 * type + plat::crt_rand() % count;
  } else if (type == 14) {
    // The school is drawn before the book; swapping the two draws would change the result for a
    // given random sequence.
    const int school = plat::crt_rand() % 4;
    id = 400 + 11 * school + plat::crt_rand() % count;
  } else if (type == 15) {
    const int school = plat::crt_rand() % 3;
    id = 444 + 11 * school + plat::crt_rand() % count;
  } else if (type == 16) {
    const int school = plat::crt_rand() % 2;
    id = 477 + 11 * school + plat::crt_rand() % count;
  } else {
    return 0;
  }
  // 487 is the eleventh id of the block starting at 477, so it can come up only with a count of
  // 11. Without the quest bit its share of the draws goes to 486.
  if (id == 487 && !test_bit(party.quest_bits, 239)) id = 486;
  return id;
}

void fill_guild_books(int house) {
  Item* books = guild_books_of(house);
  if (!books) return;
  // `houses` starts at index 0 while house ids start at 1.
  const int type = houses[house - 1].type;
  const int count = guild_book_count(house);
  // Slots are drawn independently, so the same book can appear more than once.
  for (int slot = 0; slot < Party::kShopSlots; ++slot) {
    books[slot].reset();
    books[slot].id = draw_guild_book(type, count);
    if (books[slot].id) books[slot].flags = ITEM_IDENTIFIED;
  }
}

// ---- temple ----

bool is_zombie_temple(int house) { return house == 78 || house == 81 || house == 82; }

// The figure comes from the time stamp itself, not from how long the condition has lasted. A stamp
// of 368640 is 86400 seconds, one day, and gives 2; after seven days the figures start again at 1.
int condition_day_figure(int64_t stamp) {
  const int64_t seconds = stamp * 60 / 256;
  return static_cast<int>((seconds / 3600 / 24) % 7) + 1;
}

bool Player::needs_temple_healing(int house) const {
  Condition worst = worst_condition();
  // A zombie passes as healthy here, yet missing hit or spell points still make healing available
  // below.
  if (worst == CONDITION_ZOMBIE && is_zombie_temple(house)) worst = CONDITION_GOOD;
  if (worst != CONDITION_GOOD) return true;
  return hit_points < get_max_health() || spell_points < get_max_magic();
}

// A member dead since a stamp with figure 4 pays 4 x 5 x `val`, so 40 at `val` 2. Milder cases
// have factor 1 and use the largest figure among the conditions up to unconscious.
int Player::temple_heal_price(float val) const {
  const Condition worst = worst_condition();
  int day = 1, factor = 1;
  if (worst == CONDITION_DEAD || worst == CONDITION_STONED) {
    day = condition_day_figure(conditions[worst]);
    factor = 5;
  } else if (worst == CONDITION_ERADICATED) {
    day = condition_day_figure(conditions[worst]);
    factor = 10;
  } else {
    for (int c = 0; c <= CONDITION_UNCONSCIOUS; ++c)
      day = std::max(day, conditions[c] ? condition_day_figure(conditions[c]) : 1);
  }
  return to_int(std::max<int64_t>(trunc64(double(day) * factor * double(val)), 1));
}

bool temple_heal(Player& p, int house) {
  // Saved before the loop clears it: the stamp is put back in a zombie temple and tells the other
  // temples whether to restore the face.
  const int64_t zombie = p.conditions[CONDITION_ZOMBIE];
  const bool was_zombie = zombie != 0;
  const bool was_dead = p.conditions[CONDITION_DEAD] || p.conditions[CONDITION_STONED] || p.conditions[CONDITION_ERADICATED];
  for (int c = 0; c < kConditionSlots; ++c) p.conditions[c] = 0;
  p.hit_points = p.get_max_health();
  p.spell_points = p.get_max_magic();
  if (is_zombie_temple(house)) {
    if (was_zombie) {
      p.conditions[CONDITION_ZOMBIE] = zombie;
      return false;
    }
    if (!was_dead) return false;
    // The zombie keeps its face and voice and takes the zombie's (23 male, 24 female). Given here
    // rather than by set_condition, which raises only a member who is still dead (and refuses the
    // eradicated), while the temple has just cleared the death.
    p.face_before_zombie = p.face;
    // Must be stored before the voice is overwritten, as a later cure in another temple reads it
    // back.
    p.voice_before_zombie = p.voice;
    const int zombie_face = p.is_female() ? 24 : 23;
    p.face = static_cast<int8_t>(zombie_face);
    p.voice = zombie_face;
    // A zero stamp means the condition is absent, so the stamp is kept at 1 or more even at the
    // start of the game clock.
    p.conditions[CONDITION_ZOMBIE] = party.game_time > 1 ? party.game_time : 1;
    return true;
  }
  if (!was_zombie) return false;
  p.face = static_cast<int8_t>(p.face_before_zombie);
  p.voice = p.voice_before_zombie;
  return true;
}

int temple_donation_reputation() {
  LevelStateHeader* header = current_level_state_header();
  if (!header) return 0;
  // 10 becomes 9 and -4 becomes -5; a value already at -5 or lower is left as it is.
  if (header->standing >= -4) header->standing = std::max(header->standing - 1, -5);
  return header->standing;
}

// Thresholds are tested separately, and a low value passes the milder ones too: -15 gives 12, 50,
// 75, 0, 0 and returns 3. Donations alone stop at -5, which earns just spell 12.
int temple_blessings(int reputation, int spells[5]) {
  constexpr struct {
    int below, spell;
  } kBlessings[5] = {{-4, 12}, {-9, 50}, {-14, 75}, {-19, 86}, {-24, 85}};
  int n = 0;
  for (const auto& b : kBlessings)
    if (reputation < b.below) spells[n++] = b.spell;
  for (int i = n; i < 5; ++i) spells[i] = 0;
  return n;
}

// ---- bank ----

int64_t parse_amount_entry(const char* text) {
  if (!text) return 0;
  int64_t v = 0;
  // Reading ends at the first character that isn't a digit, so "12a" gives 12 and a leading minus
  // gives 0.
  for (const char* c = text; *c >= '0' && *c <= '9'; ++c) {
    const int digit = *c - '0';
    // Tested before multiplying, because signed overflow would be undefined.
    if (v > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::numeric_limits<int64_t>::max();
    v = v * 10 + digit;
  }
  return v;
}

int32_t bank_deposit(int64_t amount, bool* cut) {
  if (cut) *cut = false;
  if (amount <= 0) return 0;
  if (amount > party.gold) {
    if (cut) *cut = true;
    amount = std::max(party.gold, 0);
  }
  // With 2147483000 in the bank, a deposit of 1000 moves 647. `cut` stays false then, since it
  // reports a shortage of gold, not a full bank.
  amount = std::min<int64_t>(amount, int64_t{std::numeric_limits<int32_t>::max()} - std::max(party.bank_gold, 0));
  // Tested again because either limit above can bring the amount down to 0.
  if (amount <= 0) return 0;
  party.take_gold(static_cast<int32_t>(amount));
  party.bank_gold += static_cast<int32_t>(amount);
  return static_cast<int32_t>(amount);
}

int32_t bank_withdraw(int64_t amount, bool* cut) {
  if (cut) *cut = false;
  if (amount <= 0) return 0;
  if (amount > party.bank_gold) {
    if (cut) *cut = true;
    amount = std::max(party.bank_gold, 0);
  }
  // The room left in the party's gold is the second limit, and it doesn't set `cut`. Asking for
  // 500 from a balance of 300 moves 300 and does set it.
  amount = std::min<int64_t>(amount, int64_t{std::numeric_limits<int32_t>::max()} - std::max(party.gold, 0));
  if (amount <= 0) return 0;
  party.set_gold(party.gold + static_cast<int32_t>(amount));
  party.bank_gold -= static_cast<int32_t>(amount);
  return static_cast<int32_t>(amount);
}

// ---- training ----

int train_level(Player& p) {
  // Experience, price and the house's level cap are not tested here; the caller settles them
  // first. Going from level 9 to 10 gives 10 / 10 + 5 = 6 points.
  p.level = static_cast<int16_t>(std::min<int>(p.level + 1, std::numeric_limits<int16_t>::max()));
  const int points = p.level / 10 + 5;
  p.skill_points += points;
  p.hit_points = p.get_max_health();
  p.spell_points = p.get_max_magic();
  return points;
}

int64_t training_rest_minutes(int house) {
  const GameDate now = GameDate::from_ticks(party.game_time);
  // `hours_until_dawn` takes just the hour, so the minutes already passed are subtracted. If it
  // gives 9 at 20:30, the sum is 540 - 30 + 240 + 10080 = 10830.
  int64_t minutes = int64_t{hours_until_dawn(now.hour)} * 60 - now.minute + 240 + 10080;
  if (house == 94 || house == 95) minutes += 720;
  return minutes;
}
