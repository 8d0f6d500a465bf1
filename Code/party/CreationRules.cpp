// The rules of a new game and of the party-creation screen: the reset of the party record, the
// races' statistic budgets, random names, the points left and the skills a member shows.
#include "party/CreationRules.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/display/PixelFormat.h"
#include "engine/system/GameText.h"
#include "engine/system/Timer.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "plat/random.h"

namespace {

int rnd() { return plat::crt_rand(); }

// Per race and statistic (attribute order: strength, intellect, willpower, endurance, accuracy,
// speed, luck): the default, the maximum and the two steps.
struct StatRule {
  int16_t base, maximum, step_a, step_b;
};
constexpr StatRule kRaceRules[4][kStatCount] = {
    {{11, 25, 1, 1}, {11, 25, 1, 1}, {11, 25, 1, 1}, {9, 25, 1, 1}, {11, 25, 1, 1}, {11, 25, 1, 1}, {9, 25, 1, 1}},
    {{7, 15, 2, 1}, {14, 30, 1, 2}, {11, 25, 1, 1}, {7, 15, 2, 1}, {14, 30, 1, 2}, {11, 25, 1, 1}, {9, 20, 1, 1}},
    {{14, 30, 1, 2}, {7, 15, 2, 1}, {7, 15, 2, 1}, {11, 25, 1, 1}, {11, 25, 1, 1}, {14, 30, 1, 2}, {9, 20, 1, 1}},
    {{14, 30, 1, 2}, {11, 25, 1, 1}, {11, 25, 1, 1}, {14, 30, 1, 2}, {7, 15, 2, 1}, {7, 15, 2, 1}, {9, 20, 1, 1}},
};

const StatRule& rule_of(const Player& p, int statistic) {
  int race = p.get_race();
  if (race < 0 || race > 3) race = RACE_HUMAN;
  return kRaceRules[race][statistic];
}

int16_t& base_of(Player& p, int statistic) { return p.stats[stat_slot_of(statistic)].base; }
int base_of(const Player& p, int statistic) { return p.stats[stat_slot_of(statistic)].base; }

bool valid_statistic(int statistic) { return statistic >= 0 && statistic < kStatCount; }

constexpr int kStartClasses[Party::kMembers] = {0, 4, 24, 32};
constexpr int kStartFaces[Party::kMembers] = {17, 3, 14, 10};
constexpr int kStartNames[Party::kMembers] = {509, 506, 508, 507};

void set_quest_bit(int n) { party.quest_bits[(n - 1) / 8] |= uint8_t(0x80 >> ((n - 1) % 8)); }

}  // namespace

int creation_stat_default(int race, int statistic) {
  if (race < 0 || race > 3 || !valid_statistic(statistic)) return 0;
  return kRaceRules[race][statistic].base;
}

int creation_stat_maximum(int race, int statistic) {
  if (race < 0 || race > 3 || !valid_statistic(statistic)) return 0;
  return kRaceRules[race][statistic].maximum;
}

void Party::reset_for_new_game() {
  // 1. Everything from the game time on starts at zero; the indoor light levels are the program's
  // own (set once at start-up) and stay as they are.
  float light[3];
  std::memcpy(light, indoor_light, sizeof light);
  auto* bytes = reinterpret_cast<unsigned char*>(this);
  const size_t from = offsetof(Party, game_time);
  std::memset(bytes + from, 0, kSize - from);
  std::memcpy(indoor_light, light, sizeof light);
  for (Player& member : players) member = Player();
  cursor_item.reset();
  for (Item& item : standard_goods) item.reset();
  for (Item& item : special_goods) item.reset();
  for (Item& item : guild_books) item.reset();
  relink_hired_npc_names();
  field_0708 = 15;
  eye_level_copy = 160;
  gold = 200;
  bank_gold = 0;
  food = 7;
  mode_bits = 0;
  new_game_field = 1;
  turn_based = 0;
  game_time = kNewGameTime;
  last_regeneration_time = kNewGameTime;

  // 2.
  active_player = 1;

  // 3.
  for (int m = 0; m < kMembers; ++m) {
    Player& p = players[m];
    p.init_for_class(kStartClasses[m]);
    p.face = static_cast<int8_t>(kStartFaces[m]);
    p.voice = p.voice_before_zombie = p.face_before_zombie = kStartFaces[m];
    p.set_race_default_stats();
    p.set_sex_from_face();
    p.pick_random_name();
    std::snprintf(p.name, sizeof p.name, "%s", game_text(kStartNames[m]));
  }

  // 4.
  for (Player& p : players) {
    p.recovery = 0;
    std::memset(&p.conditions, 0, sizeof p.conditions);  // the packed record: no references into it
    p.reset_effects();
  }
  for (TimedEffect& effect : effects) effect.reset();
  flags = 0;
  for (int bit = 1; bit <= 6; ++bit) set_quest_bit(bit);

  // 5.
  for (Player& p : players) {
    p.expression = 1;
    p.expression_time = 0;
    p.expression_length = static_cast<uint16_t>(128 + rnd() % 256);
  }

  // 6. The people of the world as they were shipped; NPC 3 travels with the party from the start.
  npc_table.reset_game_records();
  game_npcs[3].flags |= NPC_IN_PARTY;

  // 7. The event timers count from the new game's time, not from whatever time the program saw
  // before (the clock jumped to 9:00: every interval timer would go off at the first update).
  update_game_time(0);
  update_event_timers(true);
  game_timer.pause();
}

void Player::set_race_default_stats() {
  for (int s = 0; s < kStatCount; ++s) base_of(*this, s) = rule_of(*this, s).base;
}

void Player::pick_random_name() {
  if (expression_time != 0) return;
  std::snprintf(name, sizeof name, "%s", ::pick_random_name(sex ? 1 : 0));
}

void Player::raise_stat(int statistic) {
  if (!valid_statistic(statistic)) return;
  const StatRule& r = rule_of(*this, statistic);
  int16_t& value = base_of(*this, statistic);
  const bool above = value >= r.base;
  const int step = above ? r.step_b : r.step_a;
  const int cost = above ? r.step_a : r.step_b;
  if (party_creation_points_left() < cost || value + step > r.maximum) return;
  value = static_cast<int16_t>(value + step);
}

void Player::lower_stat(int statistic) {
  if (!valid_statistic(statistic)) return;
  const StatRule& r = rule_of(*this, statistic);
  int16_t& value = base_of(*this, statistic);
  const int step = value > r.base ? r.step_b : r.step_a;
  if (value - step < r.base - 2) return;
  value = static_cast<int16_t>(value - step);
}

int party_creation_points_left() {
  int points = kCreationPoints;
  for (const Player& p : party.players) {
    for (int s = 0; s < kStatCount; ++s) {
      const StatRule& r = rule_of(p, s);
      const int value = base_of(p, s);
      if (value >= r.base)
        points += (r.base - value) * r.step_a / r.step_b;
      else
        points += (r.base - value) * r.step_b / r.step_a;
    }
  }
  return points;
}

uint16_t Player::get_stat_colour(int statistic) const {
  if (!valid_statistic(statistic)) return rgb_to_pixel16(255, 255, 255);
  const int value = base_of(*this, statistic);
  const int base = rule_of(*this, statistic).base;
  if (value < base) return rgb_to_pixel16(255, 35, 0);
  if (value > base) return rgb_to_pixel16(0, 255, 0);
  return rgb_to_pixel16(255, 255, 255);
}

Skill Player::get_creation_skill(int n) const {
  if (n < 0 || n > 12) return static_cast<Skill>(kNoCreationSkill);
  const int family = player_class / 4;
  const int wanted = n < 2 ? 2 : 1;
  const int index = n < 2 ? n : n < 4 ? n - 2 : n - 4;
  const bool must_have = n < 4;
  int found = 0;
  for (int s = 0; s < kPlayerSkillCount; ++s) {
    if (class_family_skill(family, s) != wanted) continue;
    if (must_have && skills[s] == 0) continue;
    if (found++ == index) return static_cast<Skill>(s);
  }
  return static_cast<Skill>(kNoCreationSkill);
}

bool party_creation_skills_done() {
  for (const Player& p : party.players) {
    int count = 0;
    for (uint16_t word : p.skills) count += word != 0;
    if (count < 4) return false;
  }
  return true;
}
