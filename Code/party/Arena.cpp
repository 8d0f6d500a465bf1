/*
 * Carries an arena fight from its start to its payment. start_arena_fight_rules derives a level
 * band from the party's best member, draws monster kinds from it, fixes the prize and fills the
 * arena through summon_arena_monster. arena_topic_rules later reads the state left behind,
 * compares the fallen with the actors present, and either sends the party back or pays. The two
 * halves share only party.arena_state, house_screen.pending_fee and the actor list, so these must
 * survive between the calls.
 */
#include "party/Arena.h"

#include <algorithm>
#include <cstdio>

#include "creatures/Actor.h"
#include "creatures/Damage.h"
#include "creatures/SpellQueue.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundList.h"
#include "engine/system/MemoryManager.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/HouseState.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

// Filled from the front, so a fight with six monsters uses only the first six places. From the
// seventh entry on, the two sides x 1291 and x 6399 alternate.
const ArenaPlace arena_places[kArenaPlaces] = {
    {1524, 8332}, {2186, 8844}, {3219, 9339}, {4500, 9339}, {5323, 9004}, {6013, 8344}, {1291, 7701},
    {6399, 7701}, {1291, 3433}, {6399, 6933}, {1291, 4129}, {6399, 6216}, {1291, 4823}, {6399, 5539},
    {1291, 5339}, {6399, 4823}, {1291, 6216}, {6399, 4129}, {1291, 6933}, {6399, 3433},
};

namespace {

constexpr int kLastMonsterId = 258;
constexpr int kMaxKinds = 6;
constexpr int kPoolReserveKb = 2000;
constexpr int kWimpAi = 1;
constexpr int kNeverInArenaKind = 8;
constexpr int kAwardBase = 3;  // award 88-91 for level 85-88
constexpr int kAwardVariable = 12;

void play(int id) { sound_system.play_sound(id, 0, 0, -1, 0, 0, 0, 0); }

// Outside pool mode there is no limit to test. The 64-bit arithmetic keeps the difference and the
// product from overflowing.
bool pool_nearly_full() {
  if (!memory_manager.pool_mode()) return false;
  return int64_t{memory_manager.pool_capacity()} - memory_manager.pool_top() < int64_t{kPoolReserveKb} * 1024;
}

// Row 0 is never valid, and the bounds are tested before the name is read.
bool known_row(int m) { return m >= 1 && m < MonsterStats::kRows && m < monster_stats.count && monster_stats.names[m]; }

}  // namespace

ArenaBand arena_band(int level, int best) {
  ArenaBand band;
  switch (level) {
    case 85: band = {best / 2, best}; break;
    case 86: band = {best / 2, int(1.5 * best)}; break;
    case 87: band = {best / 2, 2 * best}; break;
    default: band = {best, 2 * best}; break;
  }
  // Both bounds are clamped alike, so from never exceeds to. Best level 1 at level 85 gives 0..1
  // and becomes 2..2; best 15 at level 86 gives 7..22, the half being cut off.
  band.from = std::clamp(band.from, 2, 100);
  band.to = std::clamp(band.to, 2, 100);
  return band;
}

int32_t arena_prize(int level, int best) {
  static constexpr int32_t kPer[4] = {50, 100, 200, 500};
  // The clamp keeps the table index in 0..3. Level 87 with best level 20 pays 200 * 20 = 4000.
  return kPer[std::clamp(level, kArenaFirstLevel, kArenaLastLevel) - kArenaFirstLevel] * best;
}

// The ranges are 6 to 8, 6 to 12 and 10 to 20 monsters, then a fixed 20, which never exceeds the
// number of places.
int arena_monster_count(int level) {
  switch (level) {
    case 85: return 6 + plat::crt_rand() % 3;
    case 86: return 6 + plat::crt_rand() % 7;
    case 87: return 10 + plat::crt_rand() % 11;
    default: return 20;
  }
}

int arena_best_level() {
  int best = 0;
  for (const Player& p : party.players) best = std::max(best, p.get_actual_level());
  return best;
}

std::vector<int> arena_candidates(ArenaBand band) {
  std::vector<int> out;
  for (int m = 1; m <= kLastMonsterId; ++m) {
    if (!known_row(m)) continue;
    const MonsterInfo& info = monster_stats.infos[m];
    if (info.level < band.from || info.level > band.to) continue;
    if (info.ai_type == kWimpAi || monster_is_of_kind(m, kNeverInArenaKind)) continue;
    out.push_back(m);
  }
  return out;
}

bool summon_arena_monster(int monster_id, int32_t x, int32_t y, int32_t z) {
  // Every refusal comes before the actor slot is touched, so a failed call leaves the level as it
  // was.
  if (actor_count >= kMaxActors || pool_nearly_full()) return false;
  // The race table counts from 0 while monster ids count from 1.
  const MonsterRace* race = monster_races.at(monster_id - 1);
  if (!known_row(monster_id) || !race) return false;
  // The slot just past the live actors; it joins them only when actor_count grows at the end.
  Actor& a = actors[actor_count];
  a.reset();
  std::snprintf(a.name, sizeof a.name, "%s", monster_stats.name(monster_id));
  const MonsterInfo& info = monster_stats.infos[monster_id];
  // Clamped to the 16-bit field, so 40000 becomes 32767 instead of wrapping to a negative value.
  a.hit_points = static_cast<int16_t>(std::clamp<int32_t>(info.hit_points, -32768, 32767));
  a.monster = info;
  // The arena's monsters carry nothing.
  a.monster.treasure_chance = 0;
  a.monster.gold_dice_count = 0;
  a.monster.gold_dice_sides = 0;
  a.monster.treasure_item_level = 0;
  a.monster.treasure_item_class = 0;
  for (Item& item : a.items) item.reset();
  a.race_id = static_cast<int16_t>(monster_id);
  a.radius = static_cast<int16_t>(race->radius);
  a.height = static_cast<int16_t>(race->height);
  a.move_speed = static_cast<int16_t>(race->value_9);
  a.x = a.start_x = static_cast<int16_t>(std::clamp(x, -32768, 32767));
  a.y = a.start_y = static_cast<int16_t>(std::clamp(y, -32768, 32767));
  a.z = a.start_z = static_cast<int16_t>(std::clamp(z, -32768, 32767));
  a.flags |= ACTOR_HOSTILE;
  a.tether = 256;
  // Only indoor maps have sectors to search; outdoors the actor gets 0.
  a.sector = static_cast<int16_t>(map_kind == MAP_KIND_INDOOR ? indoor_level.find_sector(x, y, z) : 0);
  a.group = 1;
  a.monster.hostility = 4;
  a.load_sprites(0);
  for (int16_t sound : a.sound_ids)
    if (sound > 0) sound_list.load_sound(sound, false);
  // The sounds of its first spell: one id after another from the spell's first until one is
  // missing.
  const int spell = a.monster.spell1;
  // If the first id is 1000 and 1003 cannot be loaded, sounds 1000 to 1002 are loaded and the loop
  // stops.
  if (spell >= 1 && spell < 100 && spell_sound_ids[spell] != 0)
    for (int32_t id = spell_sound_ids[spell]; sound_list.load_sound(id, false) != 0; ++id) {
    }
  ++actor_count;
  return true;
}

int arena_fallen_count() {
  int fallen = 0;
  for (int i = 0; i < actor_count && i < kMaxActors; ++i) {
    const Actor& a = actors[i];
    const bool down = a.ai_state == ACTOR_DEAD || a.ai_state == ACTOR_REMOVED || a.ai_state == ACTOR_DISABLED;
    // The low three bits of the summoner id give its kind. Creatures the party summoned count as
    // down, so they cannot keep the fight from being won.
    const bool partys = a.summoner_id != 0 && (a.summoner_id & 7) == OBJECT_ID_PARTY;
    if (down || partys) ++fallen;
  }
  return fallen;
}

void put_party_in_arena() {
  party.x = kArenaPartyX;
  party.y = kArenaPartyY;
  party.z = kArenaPartyZ;
  // Set along with z, and the vertical speed cleared, so that no fall from before the move carries
  // over.
  party.fall_start_z = kArenaPartyZ;
  party.yaw = kArenaPartyYaw;
  party.pitch = 0;
  party.speed_z = 0;
}

bool start_arena_fight_rules(int level) {
  if (level < kArenaFirstLevel || level > kArenaLastLevel) return false;
  const int best = arena_best_level();
  const std::vector<int> candidates = arena_candidates(arena_band(level, best));
  // The band may hold no monster of the loaded table: then there is nothing to fight.
  if (candidates.empty()) return false;
  party.arena_state = static_cast<uint8_t>(level);
  put_party_in_arena();
  int kinds[kMaxKinds];
  const int picked = std::min<int>(kMaxKinds, int(candidates.size()));
  // Drawn with repetition, so the same kind can fill several entries and a fight may show fewer
  // than six kinds.
  for (int i = 0; i < picked; ++i) kinds[i] = candidates[size_t(plat::crt_rand()) % candidates.size()];
  const int count = std::min(arena_monster_count(level), kArenaPlaces);
  // Fixed at the start: levels gained during the fight do not change the prize.
  house_screen.pending_fee = arena_prize(level, best);
  for (int j = 0; j < count; ++j)
    summon_arena_monster(kinds[plat::crt_rand() % picked], arena_places[j].x, arena_places[j].y, 1);
  play(kArenaSound);
  return true;
}

int arena_topic_rules() {
  const int s = party.arena_state;
  if (s == 0) return kArenaChooseState;
  if (s == kArenaPrizePaid) return kArenaDoneState;
  // Compared with all actors of the level, so anything else still standing there also keeps the
  // fight open.
  if (arena_fallen_count() < actor_count) {
    put_party_in_arena();
    play(kArenaSound);
    return kArenaBackState;
  }
  if (s >= kArenaFirstLevel && s <= kArenaLastLevel) {
    uint8_t& wins = party.arena_wins[s - kArenaFirstLevel];
    // Stops at 255 so that the byte does not wrap back to 0.
    if (wins < 255) ++wins;
    for (Player& p : party.players) p.set_variable(kAwardVariable, s + kAwardBase);
  }
  party_gain_gold(house_screen.pending_fee, 0);
  play(kArenaSound);
  // Marks the prize as paid; the next visit returns at the check above and pays nothing.
  party.arena_state = kArenaPrizePaid;
  return kArenaWonState;
}
