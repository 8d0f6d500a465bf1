// The event variables (the Player operations compare_variable, set_variable, add_variable and
// subtract_variable), the bit arrays, the calendar conditions, the actor and NPC counts and the
// topic rules of the Events component.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "creatures/ActorAI.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "orvtext/orvtext.h"
#include "party/Chest.h"
#include "party/CharacterEnums.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/Portraits.h"
#include "party/StatusLine.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/seffects.h"

// Event commands name game state by an integer id, and this code maps each id onto storage in a
// member, the party or the current map. Tests enter through compare_variable. The three changing
// operations share change, which finds the member's index, runs change_variable and hands its
// result to feedback for the overlay and sound. Both dispatchers try whole id ranges before their
// switch and the first match returns, so a new case must not lie inside an earlier range.
// is_topic_available replays the global events over the same tests. The book notices are raised by
// changes and stay raised as far as this code goes.
uint8_t map_variables[kMapVariableCount] = {};
bool quest_book_notice = false;
bool autonote_book_notice = false;
// Written together with autonote_book_notice and meaningful only once that is raised, since its
// initial 0 is also a possible category.
int32_t autonote_notice_category = 0;
bool history_book_notice = false;
// The NPC whose leaving npc_joins has put off. 0 can mean none because npc_joins stores only
// nonzero numbers here.
int32_t pending_npc_leave = 0;

// ---------------------------------------------------------------------------------------------
// Bits, calendar, counts.

bool test_bit(const uint8_t* bits, size_t bytes, int n) {
  // Bits are numbered from 1, highest bit of each byte first: n = 1 is 0x80 of byte 0, and n = 10
  // gives byte 9 / 8 = 1 and mask 0x80 >> 1 = 0x40. Anything outside the array reads as clear.
  // Testing n < 1 first keeps the cast to size_t from wrapping.
  if (!bits || n < 1 || size_t(n - 1) / 8 >= bytes) return false;
  return (bits[(n - 1) / 8] & (0x80 >> ((n - 1) % 8))) != 0;
}

void set_bit(uint8_t* bits, size_t bytes, int n, bool on) {
  // Uses the numbering of test_bit. An out-of-range n is dropped silently, so a caller that must
  // know whether the bit was stored has to test it again.
  if (!bits || n < 1 || size_t(n - 1) / 8 >= bytes) return;
  const uint8_t mask = static_cast<uint8_t>(0x80 >> ((n - 1) % 8));
  if (on)
    bits[(n - 1) / 8] |= mask;
  else
    bits[(n - 1) / 8] &= static_cast<uint8_t>(~mask);
}

void take_map_variables(const uint8_t* variables) {
  // Copies the full array, so the source must hold at least kMapVariableCount bytes; null leaves
  // the current values in place.
  if (variables) std::memcpy(map_variables, variables, sizeof map_variables);
}

EventCalendar event_calendar() {
  // A negative clock counts as 0, which keeps the remainders below from going negative.
  const int64_t ticks = party.game_time > 0 ? party.game_time : 0;
  const int64_t hours = ticks * 15 / 64 / 3600;  // game seconds are ticks x 0.234375
  EventCalendar c;
  c.hour = static_cast<int>(hours % 24);
  // The calendar has 28-day months and 12 months a year, so a month is 24 * 28 = 672 hours and
  // each month begins on the same weekday.
  c.day_of_month = static_cast<int>(hours / 24 % 28);
  c.day_of_week = static_cast<int>(hours / 24 % 7);
  c.month = static_cast<int>(hours / 672 % 12);
  // The only field counted from 1; the others start at 0. Month 2 with day_of_month 4 gives 2 * 28
  // + 4 + 1 = 61.
  c.day_of_year = c.month * 28 + c.day_of_month + 1;
  return c;
}

bool is_season(int season) {
  const EventCalendar c = event_calendar();
  const int month = c.month + 1, day = c.day_of_month + 1;
  // Season s runs from day 21 of month 3 + 3s to day 20 of month 6 + 3s (months 1-12, wrapping).
  if (season < 0 || season > 3) return false;
  const int first = 3 + 3 * season;  // 3, 6, 9, 12
  // Taking the remainder before adding wraps the year: for season 3, first is 12, the middle
  // months are 1 and 2, and last is 3.
  const int last = first % 12 + 3;   // 6, 9, 12, 3
  const int middle1 = first % 12 + 1, middle2 = first % 12 + 2;
  return (month == first && day >= 21) || month == middle1 || month == middle2 || (month == last && day <= 20);
}

// The kind picks which actors are looked at: every one, a group, a monster type or a single actor.
// Any other kind fails.
bool count_defeated_actors_check(int kind, int32_t id, int n) {
  if (kind < 0 || kind > 3) return false;
  int counted = 0, defeated = 0;
  switch (kind) {
    case 0: defeated = count_defeated_actors(&counted); break;
    case 1: defeated = count_defeated_actors_in_group(&counted, uint32_t(id)); break;
    // The monster id arrives counted from 1, while the counting function is given one less.
    case 2: defeated = count_defeated_actors_of_monster(&counted, id - 1); break;
    default: defeated = is_actor_defeated(&counted, id) ? 1 : 0; break;
  }
  // n = 0 asks for all of them, so it also passes when no actor was counted (0 >= 0). Any other n
  // asks for at least that many.
  return n == 0 ? defeated >= counted : defeated >= n;
}

// Counts the NPCs flagged as in the party whose name equals neither a null nor a listed entry of
// hired_npc_names. The match is by name, so NPCs sharing a listed name are all left out. Besides
// returning the count it refreshes the party variable, which is why npc_joins calls it and ignores
// the result.
int count_hired_npcs() {
  int count = 0;
  for (int npc = 0; npc <= MAX_DATA; ++npc) {
    if (!(game_npcs[npc].flags & NPC_IN_PARTY)) continue;
    const char* name = npc_name(npc);
    bool hired = false;
    for (const char* hired_name : hired_npc_names)
      if (hired_name && std::strcmp(name, hired_name) == 0) hired = true;
    if (!hired) ++count;
  }
  // The party variable is one byte, so a count of 300 is stored as 255 while the caller still gets
  // 300.
  party.party_variables[kPartyNpcCount] = static_cast<uint8_t>(count > 255 ? 255 : count);
  return count;
}

// Returns 0 or 1 for the verdict, or 2 when the event holds no topic rule at all. The walk looks
// for the entry with the current step, then moves both step and index forward, so entries are
// expected in step order. Steps with other commands are passed over.
int is_topic_available(int event_id) {
  int verdict = 1;
  bool rule = false;
  int step = event_start_step;
  // Each matching command costs one unit, which ends an event whose jumps form a loop, such as a
  // passing test that jumps to itself.
  int budget = event_command_budget;
  for (int32_t i = 0; i < global_events.count && budget > 0;) {
    const EventIndexEntry& entry = global_events.index[i];
    if (entry.event_id != event_id || entry.step != step) {
      ++i;
      continue;
    }
    --budget;
    const uint8_t* r = event_record(global_events, i);
    int32_t value;
    switch (r[4]) {
      case EVENT_TOPIC_TEST_VARIABLE: {
        rule = true;
        // The value sits at an odd offset in the record, so it is copied out rather than read
        // through a pointer that might be misaligned.
        std::memcpy(&value, r + 7, 4);
        const int variable = r[5] | (r[6] << 8);
        bool passes = false;
        // One passing member is enough; after the first pass the remaining members are not asked.
        for (Player& member : party.players) passes = passes || member.compare_variable(variable, value);
        if (passes) {
          step = r[11];
          // The target step may lie earlier in the index, so the search restarts from the first
          // entry.
          i = 0;
          continue;
        }
        break;
      }
      case EVENT_TOPIC_VERDICT:
        // A verdict does not end the walk. A later one replaces it, and a test further on can
        // still jump past that later one.
        verdict = r[5];
        rule = true;
        break;
      case EVENT_TOPIC_TEST_DEFEATED:
        std::memcpy(&value, r + 6, 4);
        if (count_defeated_actors_check(r[5], value, r[10])) {
          step = r[11];
          i = 0;
          continue;
        }
        break;
      case EVENT_TOPIC_END:
      case EVENT_STOP:
        return rule ? (verdict ? 1 : 0) : 2;
      default:
        break;
    }
    ++step;
    ++i;
  }
  return rule ? (verdict ? 1 : 0) : 2;
}

// ---------------------------------------------------------------------------------------------
// The variables.

namespace {

// First ids of three adjacent blocks of seven statistics: 25-31 the bonuses, 32-38 the bases,
// 39-45 a second set of ids that changes the bonuses.
constexpr int kBonusStats = 25, kBaseStats = 32, kActualStats = 39;
constexpr int kFirstSkill = 68, kFirstCondition = 105, kFirstMapVariable = 123;
constexpr int kFirstTimeStamp = 245, kFirstTimeStamp2 = 255, kFirstHistory = 276;
// One game hour in clock ticks: 15360 * 15 / 64 = 3600 seconds, matching event_calendar.
constexpr int64_t kTicksPerHour = 15360;

// The resistance slot of a base (46-49, 56, 50-54) or bonus (57-60, 67, 61-65) resistance id;
// -1 for any other id.
int resistance_slot(int id, bool* bonus) {
  // The position in each table is the slot, so id 56 is slot 5 and id 50 slot 6. Slot 4 has no
  // variable, and its -1 keeps the later slots in place.
  static constexpr int kBase[] = {46, 47, 48, 49, -1, 56, 50, 51, 52, 53, 54};
  static constexpr int kBonus[] = {57, 58, 59, 60, -1, 67, 61, 62, 63, 64, 65};
  for (int slot = 0; slot < kResistanceSlots; ++slot) {
    if (kBase[slot] == id) {
      *bonus = false;
      return slot;
    }
    if (kBonus[slot] == id) {
      *bonus = true;
      return slot;
    }
  }
  return -1;
}

// The skill of a skill variable (68-95 skills 0-27, 97 skill 29, 104 skill 36); -1 otherwise.
int skill_of(int id) {
  if (id >= kFirstSkill && id <= 95) return id - kFirstSkill;
  if (id == 97) return SKILL_DISARM_TRAPS;
  if (id == 104) return SKILL_LEARNING;
  return -1;
}

// The byte offset in Player of the 16-bit field a variable names (armour-class bonus, level,
// level bonus, the statistics' bonuses and bases, the resistances); 0 for none.
size_t field16_offset(int id) {
  // Returning 0 for no field works only while none of these fields lies at the very start of
  // Player.
  if (id == 8) return offsetof(Player, armor_class_bonus);
  if (id == 9) return offsetof(Player, level);
  if (id == 10) return offsetof(Player, level_bonus);
  if (id >= kBonusStats && id < kBonusStats + kStatCount)
    return offsetof(Player, stats) + sizeof(StatPair) * size_t(id - kBonusStats) + offsetof(StatPair, bonus);
  if (id >= kBaseStats && id < kBaseStats + kStatCount)
    return offsetof(Player, stats) + sizeof(StatPair) * size_t(id - kBaseStats) + offsetof(StatPair, base);
  if (id >= kActualStats && id < kActualStats + kStatCount)  // changes go to the bonus
    return offsetof(Player, stats) + sizeof(StatPair) * size_t(id - kActualStats) + offsetof(StatPair, bonus);
  bool bonus = false;
  const int slot = resistance_slot(id, &bonus);
  if (slot < 0) return 0;
  // Both resistance arrays hold 16-bit values, hence two bytes a slot.
  return (bonus ? offsetof(Player, resistance_bonuses) : offsetof(Player, base_resistances)) + 2 * size_t(slot);
}

int16_t get16(const Player& p, size_t offset) {
  int16_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + offset, 2);
  return v;
}

void put16(Player& p, size_t offset, int64_t v) {
  // Keeps the low 16 bits, so a value outside the signed range wraps: 40000 is stored as -25536.
  // Limits have to be applied by the caller.
  const int16_t stored = static_cast<int16_t>(static_cast<uint16_t>(v));
  std::memcpy(reinterpret_cast<uint8_t*>(&p) + offset, &stored, 2);
}

int64_t at_most(int64_t v, int64_t limit) { return v > limit ? limit : v; }
int64_t at_least(int64_t v, int64_t limit) { return v < limit ? limit : v; }

int member_index(const Player* p) {
  // Members are recognised by address. A Player outside the party array, a copy for instance,
  // gives -1, and reactions and feedback are then skipped.
  for (int m = 0; m < Party::kMembers; ++m)
    if (p == &party.players[m]) return m;
  return -1;
}

// Operations of the change variables.
enum class Change { set, add, subtract };

void reaction(int m, int id) {
  if (m >= 0) party.players[m].play_reaction(id);
}

// The attribute code of a statistic slot (the variables' order: strength, intellect, willpower,
// endurance, speed, accuracy, luck).
constexpr int kStatAttribute[kStatCount] = {ATTRIBUTE_STRENGTH, ATTRIBUTE_INTELLECT, ATTRIBUTE_WILLPOWER,
                                            ATTRIBUTE_ENDURANCE, ATTRIBUTE_SPEED, ATTRIBUTE_ACCURACY,
                                            ATTRIBUTE_LUCK};

// Removes the first item of the id from the member's inventory cells; with `equipment` also from
// the equipment slots (the slot's reference cleared). False when the member has none.
bool remove_member_item(Player& p, int32_t id, bool equipment) {
  for (int cell = 0; cell < Player::kInventorySlots; ++cell) {
    // Grid cells hold item slots counted from 1. Other values, zero and negatives included, do not
    // name an item here and must be rejected before indexing.
    const int32_t slot = p.inventory_grid[cell];
    if (slot >= 1 && slot <= Player::kInventorySlots && p.items[slot - 1].id == id) {
      p.remove_item_at_cell(cell);
      return true;
    }
  }
  if (!equipment) return false;
  for (int32_t& slot : p.equipment) {
    if (slot >= 1 && slot <= Player::kItemSlots && p.items[slot - 1].id == id) {
      // The item and the reference to it go together; leaving the reference would keep the slot
      // pointing at a blank item.
      p.items[slot - 1].reset();
      slot = 0;
      return true;
    }
  }
  return false;
}

// An identified item of the id on the mouse cursor; artifacts are marked found; with `charge` a
// wand gets its charges.
void give_item(int32_t id, bool charge) {
  // The range check comes before the id is used to index the item table.
  if (id < 1 || id >= ItemTable::kItems) return;
  Item item;
  item.id = id;
  item.flags = ITEM_IDENTIFIED;
  if (id >= 500 && id <= 528) party.artifacts_found[id - 500] = 1;
  if (charge && id >= 135 && id <= 159) {
    // A draw of 1 to 6 plus the item's modifier: a draw of 4 with modifier 10 gives 14. The result
    // is held to 1-255 because max_charges is a single byte.
    int charges = plat::crt_rand() % 6 + 1 + item_table.kind(id).modifier;
    if (charges < 1) charges = 1;
    if (charges > 255) charges = 255;
    item.charges = charges;
    item.max_charges = static_cast<uint8_t>(charges);
  }
  set_cursor_item(item);
}

// The lich: the phylactery, the resistances and the portrait.
void make_lich(Player& p, int m) {
  // Only the first item 615 is turned into 601, and it is tied to the member by an owner number
  // counted from 1.
  for (Item& item : p.items)
    if (item.id == 615) {
      item.id = 601;
      item.owner = static_cast<uint8_t>(m + 1);
      break;
    }
  // The first four resistances are raised to 20 but never lowered, while slots 7 and 8 are
  // overwritten whatever they held.
  for (int k = 0; k < 4; ++k)
    if (p.base_resistances[k] < 20) p.base_resistances[k] = 20;
  p.base_resistances[7] = 200;
  p.base_resistances[8] = 200;
  // The old face and voice must be saved before the lich's replace them below.
  p.face_before_zombie = p.face;
  p.voice_before_zombie = p.voice;
  const int lich = p.is_female() ? 21 : 20;
  p.face = static_cast<int8_t>(lich);
  p.voice = lich;
  if (m >= 0) reload_player_portrait(m, p.face);
}

// A formatted game text on the status line for 2 seconds; the food and gold counters redrawn.
void amount_message(int text, uint32_t amount) {
  char line[200];
  _snprintfex(line, sizeof line, game_text(text), amount);
  show_status_message(line, 2);
  redraw_all = true;
}

// 1..value, or 0 when the value allows no draw.
int32_t roll_up_to(int32_t value) { return value > 0 ? plat::crt_rand() % value + 1 : 0; }

void set_quest_bit(int m, int n, bool on) {
  const bool was = test_bit(party.quest_bits, n);
  set_bit(party.quest_bits, n, on);
  // The member reacts only when the bit goes from clear to set, so repeating the event stays
  // quiet. The second test is needed because set_bit ignores an out-of-range n.
  if (on && !was && test_bit(party.quest_bits, n) && quest_has_text(n)) {
    reaction(m, 93);
    quest_book_notice = true;
  }
}

void set_autonote_bit(int m, int n, bool on) {
  const bool was = test_bit(party.autonote_bits, n);
  set_bit(party.autonote_bits, n, on);
  if (!on || was || !test_bit(party.autonote_bits, n)) return;
  const int category = autonote_category(n);
  // The bit stays set, but a note without a category raises no notice and no reaction.
  if (category < 0) return;
  reaction(m, 96);
  autonote_book_notice = true;
  autonote_notice_category = category;
}

void npc_joins(int32_t npc, bool join) {
  NPCRecord* record = npc >= 0 && npc <= MAX_DATA ? &game_npcs[npc] : nullptr;
  if (!record) return;
  if (join) {
    record->flags |= NPC_IN_PARTY;
    // Membership has changed, so the stored list position goes back to the start and the count is
    // taken again.
    party.party_variables[kPartyNpcListPosition] = 0;
    count_hired_npcs();
    return;
  }
  // The NPC held in street_npc is not removed at once: its number is noted and the party flag
  // stays set. 0 there means nobody, so NPC 0 leaves directly.
  if (house_state.street_npc != 0 && house_state.street_npc == npc) {
    pending_npc_leave = npc;
    return;
  }
  record->flags &= ~NPC_IN_PARTY;
  party.party_variables[kPartyNpcListPosition] = 0;
  count_hired_npcs();
  redraw_all = true;
}

bool npc_travels(int32_t npc) {
  return npc >= 0 && npc <= MAX_DATA && (game_npcs[npc].flags & NPC_IN_PARTY);
}

int64_t now() { return party.game_time; }

// Whether a variable names a field of the member (its changes play the member's feedback); the
// party's, the map's and the calendar's do not.
bool member_variable(int id) {
  return (id >= 1 && id <= 17) || (id >= kBonusStats && id <= 122) || (id >= 223 && id <= 231) || id == 243;
}

}  // namespace

// Nonzero means the test passes. Many yes-or-no variables let a negative value pass whatever the
// state, and so do ids unknown here.
int Player::compare_variable(int variable, int32_t value) {
  const int id = variable;
  if (const size_t offset = id == 7 ? 0 : field16_offset(id)) return get16(*this, offset) >= value;
  if (const int skill = skill_of(id); skill >= 0) {
    const uint16_t word = skills[skill];
    // Up to 63 the value is a least level. Above that it is a bit pattern and all its bits must be
    // set: value 64 passes for a word of 0x47 (0x47 & 0x40 = 64) and fails for 0x87 (0).
    return value <= 63 ? (word & SKILL_LEVEL_MASK) >= value : int32_t(word & uint32_t(value)) >= value;
  }
  if (id >= kFirstCondition && id < kFirstCondition + 17) return conditions[id - kFirstCondition] != 0;
  if (id >= kActualStats && id < kActualStats + kStatCount) return get_actual_stat(kStatAttribute[id - kActualStats]) >= value;
  if (id >= 224 && id <= 230) {
    const int attribute = kStatAttribute[id - 224];
    // Asks whether the statistic is at or above its base, that is, not currently lowered. The
    // value matters only when negative.
    return value < 0 || get_actual_stat(attribute) >= get_base_stat(attribute);
  }
  if (id >= kFirstMapVariable && id < kFirstMapVariable + 100) return map_variables[id - kFirstMapVariable] >= value;
  if (id >= kFirstTimeStamp && id < kFirstTimeStamp + 10) {
    const int64_t stamp = party.time_stamps[id - kFirstTimeStamp];
    // The value is in hours: 24 needs 24 * 15360 = 368640 ticks since the stamp. A stamp of 0 was
    // never set and fails.
    return stamp != 0 && now() - stamp >= int64_t{value} * kTicksPerHour;
  }
  if (id >= 310 && id <= 313) return party.arena_wins[id - 310] >= value;
  const EventCalendar calendar = event_calendar();
  switch (id) {
    case 1:
      return value < 0 || sex == value;
    case 2:
      return value < 0 || player_class == value;
    case 3:
      return hit_points >= value;
    case 4:
      return value < 0 || hit_points >= get_max_health();
    case 5:
      return spell_points >= value;
    case 6:
      return value < 0 || spell_points >= get_max_magic();
    case 7:
      return get_armor_class() >= value;
    case 12:
      return value < 0 || test_bit(award_bits, value);
    case 13:
      return static_cast<int32_t>(static_cast<uint32_t>(experience)) >= value;
    case 14:
      return value < 0 || get_race() == value;
    case 16:
      return value < 0 || test_bit(party.quest_bits, value);
    case 17: {
      // Id 0 marks no item, and would otherwise match an empty cursor or slot.
      if (value == 0) return 0;
      if (party.cursor_item.id == value) return 1;
      for (const Item& item : items)
        if (item.id == value) return 1;
      return 0;
    }
    case 18:
      return calendar.hour == value;
    case 19:
      return calendar.day_of_year == value;
    case 20:
      return calendar.day_of_week == value;
    case 21:
      return party.gold >= value;
    case 23:
      return party.food >= value;
    case 122: {
      const Condition worst = worst_condition();
      // A member in good condition passes for any value; otherwise the number of the worst
      // condition must reach it.
      return worst == CONDITION_GOOD || int32_t(worst) >= value;
    }
    case 223:
      return value < 0 || test_bit(party.autonote_bits, value);
    case 231:
      return value < 0 || test_bit(event_bits, value);
    case 232:
      return npc_travels(value);
    case 240:
      // The flag alone is not enough, since the spell's expiry must also lie ahead of the clock.
      return party.flying != 0 && party.effects[PARTY_BUFF_FLY].expiry > now();
    case 241:
      return party_has_npc_profession(value);
    case 242: {
      int64_t count = 0;
      // Adds up weighted items over the whole party, not just this member: two of 470 and one of
      // 471 make 2 + 3 = 5.
      for (const Player& member : party.players)
        for (const Item& item : member.items) count += item.id == 470 ? 1 : item.id == 471 ? 3 : item.id == 477 ? 5 : 0;
      return count >= value;
    }
    case 243:
      return event_counter >= value;
    case 244:
      return calendar.month == value;
    case 275: {
      const LevelStateHeader* state = current_level_state_header();
      // Without a level state the standing counts as 0, so values of 0 or less pass.
      return (state ? state->standing : 0) >= value;
    }
    case 305: {
      const LevelStateHeader* state = current_level_state_header();
      return (state ? state->actor_set : 0) == value;
    }
    case 306:
      return party.bank_gold >= value;
    case 307:
    case 308:
    case 309:
      return party.event_counters[id - 307] >= value;
    case 314:
      return party.effects[PARTY_BUFF_INVISIBILITY].expiry - now() > 0;
    case 315:
      for (int32_t slot : equipment) {
        const Item* item = item_in_slot(slot);
        // Only worn items count, and a broken one does not.
        if (item && item->id == value && !(item->flags & ITEM_BROKEN)) return 1;
      }
      return 0;
    default:
      // A compare that the variable lacks passes only for a negative value.
      return value < 0;
  }
}

namespace {

// set, add and subtract; false when the operation changed nothing that plays feedback.
bool change_variable(Player& p, int m, Change op, int id, int32_t value) {
  // Sums are formed in 64 bits so that they cannot overflow before a limit or a narrowing is
  // applied.
  const int64_t v = value;
  if (const size_t offset = field16_offset(id)) {
    const int64_t old = get16(p, offset);
    // Only adding is capped: 250 + 10 stores 255. Set and subtract go to put16 as they are.
    put16(p, offset, op == Change::set ? v : op == Change::add ? at_most(old + v, 255) : old - v);
    bool bonus = false;
    if ((id >= kBonusStats && id < kBonusStats + kStatCount) || (id >= kActualStats && id < kActualStats + kStatCount))
      reaction(m, 91);
    if (id >= kBaseStats && id < kBaseStats + kStatCount) reaction(m, 92);
    if (resistance_slot(id, &bonus) >= 0) reaction(m, bonus ? 91 : 92);
    return true;
  }
  if (const int skill = skill_of(id); skill >= 0) {
    const uint16_t word = p.skills[skill];
    uint16_t result = word;
    if (op == Change::subtract) {
      result = static_cast<uint16_t>(word - (value & 0xFF));
    } else if (value > 63) {
      if (op == Change::set)
        result = static_cast<uint16_t>((word & 0xC0) | (value & 0xFF));
      else
        result = static_cast<uint16_t>((word & ~SKILL_LEVEL_MASK) |
                                       at_most((word & SKILL_LEVEL_MASK) + (value & SKILL_LEVEL_MASK), 60));
    } else {
      result = static_cast<uint16_t>((word & SKILL_LEVEL_MASK) | value);
    }
    p.skills[skill] = result;
    return true;
  }
  if (id >= kFirstCondition && id < kFirstCondition + 17) {
    // The id alone picks the condition and the value is ignored. Subtract clears it, and set
    // differs from add only in the flag handed to set_condition.
    const int condition = id - kFirstCondition;
    if (op == Change::subtract)
      p.conditions[condition] = 0;
    else
      p.set_condition(condition, op == Change::set);
    return true;
  }
  if (id >= kFirstMapVariable && id < kFirstMapVariable + 100) {
    uint8_t& byte = map_variables[id - kFirstMapVariable];
    byte = static_cast<uint8_t>(op == Change::set ? v : op == Change::add ? at_most(byte + v, 255) : byte - v);
    // Map and party variables return false, so no member's portrait or sound answers the change.
    return false;
  }
  if (id >= kFirstTimeStamp && id < kFirstTimeStamp + 10) {
    // The value is ignored: set and add both stamp the present time, from which compare_variable
    // measures hours. Subtract leaves the stamp alone.
    if (op != Change::subtract) party.time_stamps[id - kFirstTimeStamp] = now();
    return false;
  }
  if (id >= kFirstTimeStamp2 && id < kFirstTimeStamp2 + 20) {
    if (op != Change::subtract) party.time_stamps2[id - kFirstTimeStamp2] = now();
    return false;
  }
  if (id >= kFirstHistory && id < kFirstHistory + 29) {
    const int k = id - kFirstHistory;
    // Only the first occurrence is dated, with 0 meaning not yet. Texts are numbered one higher
    // than the times, and an entry with no text raises no notice.
    if (op != Change::subtract && party.history_times[k] == 0) {
      party.history_times[k] = now();
      const char* text = history_texts[k + 1].text;
      if (text && text[0]) history_book_notice = true;
    }
    return false;
  }
  if (id >= 310 && id <= 313) {
    const int64_t wins = party.arena_wins[id - 310];
    party.arena_wins[id - 310] = static_cast<uint8_t>(op == Change::set ? v : op == Change::add ? wins + v : wins - v);
    return false;
  }
  switch (id) {
    case 1:
      if (op == Change::subtract) return false;
      p.sex = static_cast<uint8_t>(value);
      return true;
    case 2:
      if (op == Change::subtract) return false;
      p.player_class = static_cast<PlayerClass>(value);
      // Only set brings the lich changes; adding class 35 assigns the class alone.
      if (op == Change::set && value == 35) make_lich(p, m);
      return true;
    case 3: {
      // Set takes the value uncapped, add stops at maximum health, and subtract goes through
      // receive_damage instead of lowering the points directly.
      const int64_t hp = p.hit_points;
      if (op == Change::set)
        p.hit_points = value;
      else if (op == Change::add)
        p.hit_points = static_cast<int32_t>(at_most(hp + v, p.get_max_health()));
      else
        p.receive_damage(value, 4);
      return true;
    }
    case 4:
      if (op == Change::subtract) return false;
      p.hit_points = p.get_max_health();
      return true;
    case 5: {
      const int64_t sp = p.spell_points;
      // Add stops at the maximum and subtract at 0: 10 points plus 20 with a maximum of 25 gives
      // 25. Set is not limited.
      p.spell_points = static_cast<int32_t>(op == Change::set ? v
                                            : op == Change::add ? at_most(sp + v, p.get_max_magic())
                                                                : at_least(sp - v, 0));
      return true;
    }
    case 6:
      if (op == Change::subtract) return false;
      p.spell_points = p.get_max_magic();
      return true;
    case 11:
      p.age_bonus = static_cast<int16_t>(op == Change::set ? v : op == Change::add ? p.age_bonus + v : p.age_bonus - v);
      return true;
    case 12: {
      const bool was = test_bit(p.award_bits, value);
      set_bit(p.award_bits, value, op != Change::subtract);
      if (op != Change::subtract && !was && test_bit(p.award_bits, value) && award_has_text(value))
        reaction(m, 96);
      return true;
    }
    case 13: {
      // Reading the value as unsigned lets one command carry more than 2147483647. The cap when
      // adding still fits in 32 unsigned bits.
      const int64_t amount = static_cast<uint32_t>(value);
      p.experience = op == Change::set ? amount : op == Change::add ? at_most(p.experience + amount, 4000000000LL)
                                                                    : p.experience - amount;
      return true;
    }
    case 16:
      set_quest_bit(m, value, op != Change::subtract);
      return true;
    case 17:
      if (op != Change::subtract) {
        // Only add rolls wand charges; set hands over the item without them.
        give_item(value, op == Change::add);
      } else if (value != 0 && party.cursor_item.id == value) {
        party.cursor_item.reset();
      } else if (!remove_member_item(p, value, false)) {
        return false;
      }
      return true;
    case 21:
      if (op == Change::set) {
        party.set_gold(value);
      } else if (op == Change::add) {
        party_gain_gold(value, 1);
      } else if (party.gold >= value) {
        party.take_gold(value);
      } else {
        // A fixed price is all or nothing: with too little gold nothing is taken and the running
        // event is asked to stop.
        event_stop_requested = 1;
      }
      return false;
    case 22: {
      const int32_t amount = roll_up_to(value);
      if (amount == 0) return false;
      if (op == Change::set) {
        party.set_gold(amount);
        amount_message(kTextGold, uint32_t(amount));
      } else if (op == Change::add) {
        party_gain_gold(amount, 1);
      } else {
        // Unlike the fixed amount, a random loss takes what there is: with 30 gold and a draw of
        // 50, 30 is taken and reported, and the event goes on.
        const int32_t taken = party.gold < amount ? (party.gold > 0 ? party.gold : 0) : amount;
        party.take_gold(taken);
        amount_message(kTextGoldLost, uint32_t(taken));
      }
      return false;
    }
    case 23:
      if (op == Change::set) {
        party.set_food(value);
      } else if (op == Change::add) {
        party.add_food(value);
        // The limit is applied after adding, while the message reports the amount given, not what
        // remained after the cap.
        if (party.food > 65535) party.food = 65535;
        amount_message(kTextFoodFound, uint32_t(value));
      } else {
        party.take_food(value);
      }
      return false;
    case 24: {
      const int32_t amount = roll_up_to(value);
      if (amount == 0) return false;
      if (op == Change::set) {
        party.set_food(amount);
        amount_message(kTextFood, uint32_t(amount));
      } else if (op == Change::add) {
        party.add_food(amount);
        amount_message(kTextFoodFound, uint32_t(amount));
      } else {
        const int32_t taken = party.food < amount ? (party.food > 0 ? party.food : 0) : amount;
        party.take_food(taken);
        amount_message(kTextFoodLost, uint32_t(taken));
      }
      return false;
    }
    case 122:
      if (op == Change::subtract) return false;
      for (int k = 0; k < kConditionSlots; ++k) p.conditions[k] = 0;
      return true;
    case 223:
      set_autonote_bit(m, value, op != Change::subtract);
      return true;
    case 231:
      set_bit(p.event_bits, value, op != Change::subtract);
      return true;
    case 232:
      npc_joins(value, op != Change::subtract);
      return false;
    case 241:
      if (op == Change::subtract) dismiss_npc_profession(value);
      return false;
    case 243:
      p.event_counter = static_cast<int32_t>(op == Change::set ? v
                                             : op == Change::add ? p.event_counter + v
                                                                 : at_least(p.event_counter - v, 0));
      return true;
    case 275:
      // Does nothing without a level state. Set and add stop at 10000 and subtract at -10000:
      // -9990 less 20 gives -10000.
      if (LevelStateHeader* state = current_level_state_header())
        state->standing = static_cast<int32_t>(op == Change::set ? at_most(v, 10000)
                                               : op == Change::add ? at_most(state->standing + v, 10000)
                                                                   : at_least(state->standing - v, -10000));
      return false;
    case 306:
      if (op == Change::set)
        party.bank_gold = value;
      else if (op == Change::add)
        party.bank_gold = static_cast<int32_t>(party.bank_gold + v);
      else if (party.bank_gold >= value)
        party.bank_gold -= value;
      else
        event_stop_requested = 1;
      return false;
    case 307:
    case 308:
    case 309: {
      const int64_t counter = party.event_counters[id - 307];
      party.event_counters[id - 307] =
          static_cast<int32_t>(op == Change::set ? v : op == Change::add ? counter + v : counter - v);
      return false;
    }
    default:
      // Ids that can only be compared, such as the hour or the month, end here unchanged.
      return false;
  }
}

void feedback(int m, Change op, int id, bool changed) {
  // A true result means the operation was carried out, not that the value differs, so setting a
  // field to what it already holds still plays feedback.
  if (!changed || m < 0 || !member_variable(id)) return;
  if (spell_effects) spell_effects->start_portrait_overlay(op == Change::set ? 150 : op == Change::add ? 151 : 152, m);
  // The member is packed into the second argument to give each one a distinct number: member 0
  // yields 12 and member 3 yields 36.
  sound_system.play_sound(20001, ((m + 1) << 3) | 4, 0, -1, 0, 0, 0, 0);
}

void change(Player& p, Change op, int id, int32_t value) {
  const int m = member_index(&p);
  // change_variable runs while the arguments are evaluated, so any reaction inside it comes before
  // the overlay and sound.
  feedback(m, op, id, change_variable(p, m, op, id, value));
}

}  // namespace

void Player::set_variable(int variable, int32_t value) { change(*this, Change::set, variable, value); }
void Player::add_variable(int variable, int32_t value) { change(*this, Change::add, variable, value); }
void Player::subtract_variable(int variable, int32_t value) { change(*this, Change::subtract, variable, value); }

// Removes a single item and stops at the first found: the cursor, then the active member, then the
// others in party order. Worn items count here, unlike in subtract_variable.
void remove_party_item(int32_t id) {
  if (id == 0) return;
  if (party.cursor_item.id == id) {
    party.cursor_item.reset();
    return;
  }
  // active_player counts from 1; outside the party's range this preference is skipped and the
  // search goes straight to all members.
  if (active_player >= 1 && active_player <= Party::kMembers &&
      remove_member_item(party.players[active_player - 1], id, true))
    return;
  for (Player& member : party.players)
    if (remove_member_item(member, id, true)) return;
}
