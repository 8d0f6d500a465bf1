/*
 * Casting goes through a queue of entries, each holding a spell, its caster, a skill word, flags
 * and a target. queue_spell empties the queue, adds the new entry and, if the spell must be aimed,
 * fills in spell_targeting_request so that the interface opens a picking window. execute passes
 * over entries that still wait for a target and hands the others to run_entry, which settles
 * target, direction, skill, cost and recovery before cast_spell_effect does the work. The costs,
 * recoveries and damage numbers come from spell_info, whose flags are first set at start-up and
 * can be replaced later by set_spell_info_flags.
 */
#include "creatures/SpellQueue.h"

#include <algorithm>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/CombatRules.h"
#include "creatures/PartyAttacks.h"
#include "creatures/TurnBased.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "party/CharacterEnums.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/random.h"

SpellQueue spell_queue;
// Set to 1 when a window for picking an item is requested, and back to 0 by
// close_targeting_window.
int32_t spell_targets_item = 0;
// While this is non-zero, set_cast_recovery does not end the member's turn in turn-based combat.
int32_t spell_item_target_member = 0;
// An entry of -1 means that no window is asked for. The close mark and an entry can be set
// together: queue_spell may first drop a waiting spell and then ask for a window for the new one.
SpellTargetingRequest spell_targeting_request;
bool spell_targeting_shown = false;

namespace {

// The spells that wait for a monster pick unless a wand or blaster fires them at the automatic
// target, and those that always wait for one.
constexpr int kMonsterSpells[] = {2,  6,  11, 18, 20, 24, 26, 29, 32, 34, 35, 37, 39, 44,
                                  52, 57, 60, 65, 70, 76, 78, 79, 87, 90, 92, 93, 97};
constexpr int kAlwaysMonster[] = {59, 62, 66, 81, 94};
// spell_target_flag goes through these lists in turn and the first match decides, so a spell
// number belongs in just one of them.
constexpr int kItemSpells[] = {4, 28, 30, 91};
constexpr int kMemberSpells[] = {40, 49, 53, 55, 56, 61, 64, 67, 71, 72, 74};
constexpr int kMemberOrMonster[] = {47, 68, 89};

// N is deduced from the array, so a list can grow or shrink without a separate count to keep in
// step.
template <size_t N>
bool listed(const int (&list)[N], int spell) {
  return std::find(list, list + N, spell) != list + N;
}

}  // namespace

// Row n belongs to spell n, and the blank row 0 lets spell numbers index the table directly. The
// two groups of four are read at mastery - 1, so spell 2 at mastery 3 takes 100 from its second
// group. The table is not const because the flags are written at run time.
SpellInfo spell_info[100] = {
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0},
    {{1, 1, 1, 1}, {60, 60, 60, 40}, 0, 0, 0},  // 1
    {{2, 2, 2, 2}, {110, 110, 100, 90}, 0, 3, 0},  // 2
    {{3, 3, 3, 3}, {120, 120, 120, 120}, 0, 0, 0},  // 3
    {{4, 4, 4, 4}, {120, 120, 120, 120}, 0, 0, 0},  // 4
    {{5, 5, 5, 5}, {120, 120, 120, 120}, 0, 0, 0},  // 5
    {{8, 8, 8, 8}, {100, 100, 90, 80}, 0, 6, 0},  // 6
    {{10, 10, 10, 10}, {150, 150, 150, 150}, 0, 6, 0},  // 7
    {{15, 15, 15, 15}, {120, 120, 120, 120}, 0, 6, 0},  // 8
    {{20, 20, 20, 20}, {100, 100, 100, 90}, 8, 1, 0},  // 9
    {{25, 25, 25, 25}, {100, 100, 100, 90}, 12, 1, 0},  // 10
    {{30, 30, 30, 30}, {90, 90, 90, 90}, 15, 15, 0},  // 11
    {{1, 1, 1, 0}, {60, 60, 60, 60}, 0, 0, 0},  // 12
    {{2, 2, 2, 2}, {120, 120, 120, 100}, 0, 0, 0},  // 13
    {{3, 3, 3, 3}, {120, 120, 120, 120}, 0, 0, 0},  // 14
    {{4, 4, 4, 4}, {110, 100, 90, 80}, 2, 1, 0},  // 15
    {{5, 5, 5, 5}, {90, 90, 70, 50}, 0, 0, 0},  // 16
    {{8, 8, 8, 8}, {120, 120, 120, 120}, 0, 0, 0},  // 17
    {{10, 10, 10, 10}, {100, 100, 90, 70}, 0, 8, 0},  // 18
    {{15, 15, 15, 15}, {200, 200, 200, 200}, 0, 0, 0},  // 19
    {{20, 20, 20, 20}, {100, 100, 100, 90}, 10, 10, 0},  // 20
    {{25, 25, 25, 25}, {250, 250, 250, 250}, 0, 0, 0},  // 21
    {{30, 30, 30, 30}, {90, 90, 90, 90}, 20, 1, 0},  // 22
    {{1, 1, 1, 1}, {60, 60, 60, 20}, 0, 0, 0},  // 23
    {{2, 2, 2, 2}, {110, 100, 90, 70}, 2, 2, 0},  // 24
    {{3, 3, 3, 3}, {120, 120, 120, 120}, 0, 0, 0},  // 25
    {{4, 4, 4, 4}, {110, 100, 90, 80}, 0, 4, 0},  // 26
    {{5, 5, 5, 5}, {150, 150, 150, 150}, 0, 0, 0},  // 27
    {{8, 8, 8, 8}, {200, 200, 200, 200}, 0, 0, 0},  // 28
    {{10, 10, 10, 10}, {100, 100, 90, 80}, 9, 9, 0},  // 29
    {{15, 15, 15, 15}, {140, 140, 140, 140}, 0, 0, 0},  // 30
    {{20, 20, 20, 20}, {200, 200, 200, 200}, 0, 0, 0},  // 31
    {{25, 25, 25, 25}, {80, 80, 80, 80}, 12, 3, 0},  // 32
    {{30, 30, 30, 30}, {250, 250, 250, 250}, 0, 0, 0},  // 33
    {{1, 1, 1, 1}, {80, 80, 80, 80}, 0, 0, 0},  // 34
    {{2, 2, 2, 2}, {100, 100, 100, 100}, 0, 0, 0},  // 35
    {{3, 3, 3, 3}, {120, 120, 120, 120}, 0, 0, 0},  // 36
    {{4, 4, 4, 4}, {110, 100, 90, 80}, 5, 3, 0},  // 37
    {{5, 5, 5, 5}, {120, 120, 120, 120}, 0, 0, 0},  // 38
    {{8, 8, 8, 8}, {100, 100, 90, 80}, 0, 9, 0},  // 39
    {{10, 10, 10, 10}, {140, 140, 140, 140}, 0, 0, 0},  // 40
    {{15, 15, 15, 15}, {90, 90, 90, 80}, 0, 8, 0},  // 41
    {{20, 20, 20, 20}, {150, 150, 150, 150}, 0, 0, 0},  // 42
    {{25, 25, 25, 25}, {100, 100, 100, 90}, 20, 1, 0},  // 43
    {{30, 30, 30, 30}, {90, 90, 90, 90}, 25, 0, 0},  // 44
    {{1, 1, 1, 1}, {100, 100, 100, 100}, 0, 0, 0},  // 45
    {{2, 2, 2, 2}, {100, 100, 100, 100}, 0, 0, 0},  // 46
    {{3, 3, 3, 3}, {90, 90, 90, 90}, 0, 0, 0},  // 47
    {{4, 4, 4, 4}, {120, 120, 120, 120}, 0, 0, 0},  // 48
    {{5, 5, 5, 5}, {120, 120, 120, 120}, 0, 0, 0},  // 49
    {{8, 8, 8, 8}, {120, 120, 120, 120}, 0, 0, 0},  // 50
    {{10, 10, 10, 10}, {120, 120, 120, 120}, 0, 0, 0},  // 51
    {{15, 15, 15, 15}, {100, 100, 100, 100}, 10, 8, 0},  // 52
    {{20, 20, 20, 20}, {240, 240, 240, 240}, 0, 0, 0},  // 53
    {{25, 25, 25, 25}, {150, 150, 150, 150}, 0, 0, 0},  // 54
    {{30, 30, 30, 30}, {1000, 1000, 1000, 1000}, 0, 0, 0},  // 55
    {{1, 1, 1, 1}, {120, 120, 120, 120}, 0, 0, 0},  // 56
    {{2, 2, 2, 2}, {110, 110, 110, 110}, 3, 3, 0},  // 57
    {{3, 3, 3, 3}, {120, 120, 120, 120}, 0, 0, 0},  // 58
    {{4, 4, 4, 4}, {110, 100, 90, 80}, 0, 0, 0},  // 59
    {{5, 5, 5, 5}, {100, 100, 100, 100}, 0, 0, 0},  // 60
    {{8, 8, 8, 8}, {120, 120, 120, 120}, 0, 0, 0},  // 61
    {{10, 10, 10, 10}, {120, 120, 120, 120}, 0, 0, 0},  // 62
    {{15, 15, 15, 15}, {80, 80, 80, 80}, 0, 0, 0},  // 63
    {{20, 20, 20, 20}, {120, 120, 120, 120}, 0, 0, 0},  // 64
    {{25, 25, 25, 25}, {110, 110, 110, 100}, 12, 1, 0},  // 65
    {{30, 30, 30, 30}, {120, 120, 120, 120}, 0, 0, 0},  // 66
    {{1, 1, 1, 1}, {120, 120, 120, 120}, 0, 0, 0},  // 67
    {{2, 2, 2, 2}, {100, 100, 100, 100}, 0, 0, 0},  // 68
    {{3, 3, 3, 3}, {120, 120, 120, 120}, 0, 0, 0},  // 69
    {{4, 4, 4, 4}, {110, 100, 90, 80}, 8, 2, 0},  // 70
    {{5, 5, 5, 5}, {110, 110, 110, 110}, 0, 0, 0},  // 71
    {{8, 8, 8, 8}, {120, 120, 120, 120}, 0, 0, 0},  // 72
    {{10, 10, 10, 10}, {120, 120, 120, 120}, 0, 0, 0},  // 73
    {{15, 15, 15, 15}, {120, 120, 120, 120}, 0, 0, 0},  // 74
    {{20, 20, 20, 20}, {120, 120, 120, 120}, 0, 0, 0},  // 75
    {{25, 25, 25, 25}, {110, 110, 110, 100}, 30, 5, 0},  // 76
    {{30, 30, 30, 30}, {100, 100, 100, 100}, 0, 0, 0},  // 77
    {{5, 5, 5, 5}, {110, 100, 90, 80}, 0, 4, 0},  // 78
    {{10, 10, 10, 10}, {120, 110, 100, 90}, 16, 16, 0},  // 79
    {{15, 15, 15, 15}, {120, 110, 100, 90}, 0, 0, 0},  // 80
    {{20, 20, 20, 20}, {160, 140, 120, 100}, 0, 0, 0},  // 81
    {{25, 25, 25, 25}, {140, 140, 140, 140}, 0, 0, 0},  // 82
    {{30, 30, 30, 30}, {500, 500, 500, 500}, 0, 0, 0},  // 83
    {{35, 35, 35, 35}, {135, 135, 120, 100}, 25, 1, 0},  // 84
    {{40, 40, 40, 40}, {500, 500, 500, 500}, 0, 0, 0},  // 85
    {{45, 45, 45, 45}, {250, 250, 250, 250}, 0, 0, 0},  // 86
    {{50, 50, 50, 50}, {150, 150, 150, 135}, 20, 20, 0},  // 87
    {{55, 55, 55, 55}, {300, 300, 300, 300}, 0, 0, 0},  // 88
    {{10, 10, 10, 10}, {140, 140, 140, 140}, 0, 0, 0},  // 89
    {{15, 15, 15, 15}, {120, 110, 100, 90}, 25, 10, 0},  // 90
    {{20, 20, 20, 20}, {120, 100, 90, 120}, 0, 0, 0},  // 91
    {{25, 25, 25, 25}, {120, 120, 120, 120}, 0, 0, 0},  // 92
    {{30, 30, 30, 30}, {90, 90, 80, 70}, 6, 6, 0},  // 93
    {{35, 35, 35, 35}, {120, 120, 100, 80}, 0, 0, 0},  // 94
    {{40, 40, 40, 40}, {110, 110, 110, 110}, 0, 0, 0},  // 95
    {{45, 45, 45, 45}, {200, 200, 200, 150}, 0, 0, 0},  // 96
    {{50, 50, 50, 50}, {120, 120, 120, 100}, 0, 25, 0},  // 97
    {{55, 55, 55, 55}, {250, 250, 250, 250}, 50, 1, 0},  // 98
    {{60, 60, 60, 60}, {300, 300, 300, 300}, 25, 8, 0},  // 99

};

// Spells 1 to 99 form nine groups of eleven: each group starts 1000 higher and each spell within
// it adds 10. Spell 1 gives 1000, spell 12 gives 2000, spell 13 gives 2010 and spell 99 gives 1000
// + 8000 + 100 = 9100. The last three values belong to the ids 100 to 102, which have no row in
// spell_info.
const int32_t spell_object_kinds[103] = {
#define K(s) 1000 + 1000 * (((s) - 1) / 11) + 10 * (((s) - 1) % 11)
#define K11(b) K(b), K(b + 1), K(b + 2), K(b + 3), K(b + 4), K(b + 5), K(b + 6), K(b + 7), K(b + 8), K(b + 9), K(b + 10)
    0, K11(1), K11(12), K11(23), K11(34), K11(45), K11(56), K11(67), K11(78), K11(89), 545, 545, 555,
#undef K11
#undef K
};

// The same grouping as above with a base of 10000, so spell 99 gets 18100, well within 16 bits.
// There is no element for ids 100 to 102, which is why run_entry checks for spell <= 99 before it
// reads this table.
const uint16_t spell_sound_ids[100] = {
#define S(s) 10000 + 1000 * (((s) - 1) / 11) + 10 * (((s) - 1) % 11)
#define S11(b) S(b), S(b + 1), S(b + 2), S(b + 3), S(b + 4), S(b + 5), S(b + 6), S(b + 7), S(b + 8), S(b + 9), S(b + 10)
    0, S11(1), S11(12), S11(23), S11(34), S11(45), S11(56), S11(67), S11(78), S11(89),
#undef S11
#undef S
};

namespace {

// Until the spell text table's letters are set, the spells aimed at a monster carry "x".
struct DefaultFlags {
  // Runs during static initialisation. spell_info is defined earlier in the same file, so its rows
  // are already in place when the flags are added.
  DefaultFlags() {
    for (int s : kMonsterSpells) spell_info[s].flags |= SPELL_INFO_X;
    for (int s : kAlwaysMonster) spell_info[s].flags |= SPELL_INFO_X;
  }
} default_flags;

}  // namespace

// Replaces the whole flag set of one spell, including the "x" given at start-up: letters without
// an x remove it, and an empty string clears every flag. A null pointer or a number outside 1 to
// 99 leaves the table as it was.
void set_spell_info_flags(int spell, const char* letters) {
  if (spell < 1 || spell > 99 || !letters) return;
  uint16_t flags = 0;
  for (const char* p = letters; *p; ++p) {
    // Setting bit 0x20 folds upper case to lower case, so 'M' (0x4D) becomes 'm' (0x6D) and both
    // spellings match.
    switch (*p | 0x20) {
      case 'm': flags |= SPELL_INFO_M; break;
      case 'e': flags |= SPELL_INFO_E; break;
      case 'c': flags |= SPELL_INFO_C; break;
      case 'x': flags |= SPELL_INFO_X; break;
      default: break;
    }
  }
  spell_info[spell].flags = flags;
}

// Both outputs are written in every case, with 0 for a number outside the table, so the caller
// need not initialise them. Neither pointer may be null.
void spell_damage_dice(int spell, int* base, int* sides) {
  const bool listed = spell >= 1 && spell <= 99;
  *base = listed ? spell_info[spell].damage_base : 0;
  *sides = listed ? spell_info[spell].damage_dice : 0;
}

bool spell_needs_target(int spell) {
  return spell >= 1 && spell <= 99 && (spell_info[spell].flags & (SPELL_INFO_C | SPELL_INFO_X)) != 0;
}

namespace {

// The mastery of the cast's skill word, or of the caster's own skill in the spell's school.
int cast_mastery(int spell, int caster, uint16_t skill) {
  // A skill word of 0 means that the cast brings no skill of its own. The caster's school skill
  // then decides, and mastery 1 stands in when the spell has no school or the caster is out of
  // range.
  if (skill) return skill_mastery(skill);
  if (spell < 1 || spell > 99 || caster < 0 || caster > 3) return 1;
  return skill_mastery(party.players[caster].skills[SKILL_FIRE + spell_school(spell)]);
}

}  // namespace

// Returns the one wait flag a spell needs, or 0 if it can run at once. A non-zero sound_slot makes
// the kMonsterSpells skip the pick, leaving run_entry to find a target.
uint16_t spell_target_flag(int spell, int caster, uint16_t skill, int32_t sound_slot) {
  if (listed(kMonsterSpells, spell)) return sound_slot == 0 ? SPELL_FLAG_WAIT_MONSTER : 0;
  if (listed(kAlwaysMonster, spell)) return SPELL_FLAG_WAIT_MONSTER;
  if (listed(kItemSpells, spell)) return SPELL_FLAG_WAIT_ITEM;
  if (listed(kMemberSpells, spell)) return SPELL_FLAG_WAIT_MEMBER;
  // From here on mastery can lift the need to pick a member. Spell 50, for example, waits at
  // mastery 1 or 2 and runs without a pick from mastery 3.
  if (spell == 46) return cast_mastery(spell, caster, skill) == 1 ? SPELL_FLAG_WAIT_MEMBER : 0;
  if (spell == 50 || spell == 95) return cast_mastery(spell, caster, skill) < 3 ? SPELL_FLAG_WAIT_MEMBER : 0;
  if (spell == 73) return cast_mastery(spell, caster, skill) < 4 ? SPELL_FLAG_WAIT_MEMBER : 0;
  if (spell == 42) return SPELL_FLAG_WAIT_OBJECT;
  if (listed(kMemberOrMonster, spell)) return SPELL_FLAG_WAIT_ANY;
  if (spell == 96) return SPELL_FLAG_WAIT_HIRED;
  return 0;
}

namespace {

// The close replaces a window asked for and not yet opened. The status line's expiry is cleared
// now, not when the interface closes the window: an attack that cancels the targeting writes its
// own message right after.
void close_targeting_window() {
  // Asks for a close and withdraws any pending entry in one assignment. A caller that wants a new
  // window must therefore fill in the entry and flag after this call, as queue_spell does.
  spell_targeting_request = {true, -1, 0};
  spell_targets_item = 0;
  status_text_expiry = 0;
}

// A window is up, or asked for, and no close waits for it.
bool targeting_open() {
  // A shown window with a close pending counts as gone, so a new spell can request its own window
  // before the interface has acted on the close.
  return spell_targeting_request.entry >= 0 || (spell_targeting_shown && !spell_targeting_request.close);
}

}  // namespace

// A call refused for its arguments or for the combat phase returns before the queue is touched, so
// a spell already waiting survives it. Ids 100 to 102 are accepted although they have no row in
// spell_info.
void queue_spell(int spell, int caster, uint16_t skill, uint16_t flags, int32_t sound_slot) {
  if (caster < 0 || caster > 3 || spell < 1 || spell > 102) return;
  // 1. Nothing while the actors or the party move in turn-based combat.
  if (turn_based_in_phase(1) || turn_based_in_phase(3)) return;
  // 2. The target it waits for.
  if (!(flags & SPELL_FLAG_ON_CASTER)) flags |= spell_target_flag(spell, caster, skill, sound_slot);
  // 3. The queue empties; an entry that waited closes its window.
  for (QueuedSpell& e : spell_queue.entries) {
    if (!e.spell_id) continue;
    // The waiting state has to be read before the entry is reset, because the reset wipes the
    // flags it depends on.
    const bool waited = e.is_waiting();
    e = QueuedSpell{};
    if (waited) close_targeting_window();
  }
  // 4.
  const int index = spell_queue.add(spell, caster, skill, flags, sound_slot);
  if (index < 0) return;
  // 5. The window of the first waiting flag.
  static constexpr uint16_t kOrder[] = {SPELL_FLAG_WAIT_MEMBER, SPELL_FLAG_WAIT_MONSTER, SPELL_FLAG_WAIT_OBJECT,
                                        SPELL_FLAG_WAIT_ITEM, SPELL_FLAG_WAIT_ANY, SPELL_FLAG_WAIT_HIRED};
  // Only the first flag that matches opens a window, so the order of kOrder is the priority when a
  // caller passes several wait flags.
  for (uint16_t f : kOrder) {
    if (!(flags & f)) continue;
    if (targeting_open()) break;
    if (f == SPELL_FLAG_WAIT_ITEM) {
      // This must come after the loop that empties the queue, since closing an old window there
      // sets spell_targets_item back to 0.
      spell_targets_item = 1;
      spell_item_target_member = active_player;
    }
    spell_targeting_request.entry = index;
    spell_targeting_request.flag = f;
    break;
  }
}

// Takes the first free slot, marked by a spell_id of 0, and returns its index, or -1 when all are
// in use.
int SpellQueue::add(int spell, int caster, uint16_t skill, uint16_t flags, int32_t sound_slot) {
  for (int i = 0; i < kCapacity; ++i) {
    QueuedSpell& e = entries[i];
    if (e.spell_id) continue;
    e.spell_id = static_cast<uint16_t>(spell);
    e.caster = static_cast<uint16_t>(caster);
    e.target_player = (flags & SPELL_FLAG_ON_CASTER) ? static_cast<uint16_t>(caster) : 0;
    e.reserved = 0;
    e.flags = flags;
    e.skill = skill;
    // A target of 0 means none chosen yet, which makes run_entry look for one itself.
    e.target_id = 0;
    e.sound_slot = sound_slot;
    return i;
  }
  return -1;
}

// Drops the entries that still wait for a target and leaves complete ones to run. The close is
// requested even if nothing was waiting. Entries are reset in place, so execute can call this in
// the middle of its own loop.
void SpellQueue::cancel_targeting() {
  for (QueuedSpell& e : entries)
    if (e.spell_id && e.is_waiting()) e = QueuedSpell{};
  close_targeting_window();
}

bool SpellQueue::awaiting_target() const {
  for (const QueuedSpell& e : entries)
    if (e.spell_id && e.is_waiting()) return true;
  return false;
}

int quick_spell_of(int caster) {
  if (caster < 0 || caster > 3) return 0;
  const int spell = party.players[caster].quick_spell;
  return spell >= 1 && spell <= 99 ? spell : 0;
}

// Only the caster's own mastery counts here. Spell points equal to the cost are enough, and a
// member without a quick spell gets false.
bool quick_spell_affordable(int caster) {
  const int spell = quick_spell_of(caster);
  if (!spell) return false;
  const Player& p = party.players[caster];
  return p.spell_points >= spell_info[spell].cost[skill_mastery(p.skills[SKILL_FIRE + spell_school(spell)]) - 1];
}

void queue_quick_spell(int caster) {
  // The zero skill word makes the cast use the member's own skill and pay its cost, and the zero
  // sound slot keeps the monster pick for spells that need one.
  if (const int spell = quick_spell_of(caster)) queue_spell(spell, caster, 0, 0, 0);
}

void spell_failed_message() {
  show_status_message(shell_game_text(428), 2);
  sound_system.play_sound(209, 0, 0, -1, 0, 0, 0, 0);
}

namespace {

// 256 units of game_time make one game minute. A time of 184320 gives 720 minutes, which is hour
// 12 and minute 0.
int clock_hour() { return static_cast<int>((party.game_time / 256 / 60) % 24); }
int clock_minute() { return static_cast<int>((party.game_time / 256) % 60); }

// In turn-based combat the recovery is also the member's one-shot recovery for its next turn,
// and the turn ends (unless a spell on an item still waits for its member).
void set_cast_recovery(Player& p, int caster, int r) {
  r = std::max(r, 0);
  if (party.turn_based) {
    // The recovery is stored unscaled in turn-based combat. In real time it is multiplied by
    // 2.1333 and the configured factor, so 100 becomes 213 at a factor of 1.
    if (caster >= 0 && caster < Party::kMembers) party.turn_recovery[caster] = r;
    p.set_recovery(r);
    if (!spell_item_target_member) turn_based_party_member_acted();
    return;
  }
  p.set_recovery(static_cast<int32_t>(ini_settings.party_recovery_factor * r * 2.1333f));
}

// Runs one complete entry; false when the execution ends for this frame.
bool run_entry(QueuedSpell& e) {
  const int spell = e.spell_id;
  const int caster = e.caster;
  // A caster above 3 would index past the four members, so the entry is dropped and the loop goes
  // on with the next one.
  if (caster > 3) {
    e = QueuedSpell{};
    return true;
  }
  Player& p = party.players[caster];
  SpellCast cast;
  cast.entry = &e;
  cast.spell = spell;
  cast.caster = caster;
  // 3. The target: the chosen one, else the monster under the pointer when it can act, else the
  // nearest hostile monster in sight.
  cast.target_id = e.target_id;
  if (!cast.target_id) {
    const int pointed = actor_under_cursor();
    if (pointed >= 0) cast.target_id = actor_object_id(pointed);
  }
  if (!cast.target_id) {
    const bool undead = spell == 48 || spell == 79 || spell == 94;
    cast.target_id = combat_state.find_visible_actors(5120, true, undead);
  }
  // 4. The direction.
  cast.yaw = party.yaw;
  // The party's own facing is the default direction and stays in force when no actor was found to
  // aim at.
  cast.pitch = party.pitch;
  if (object_id_kind(cast.target_id) == OBJECT_ID_ACTOR) {
    // member_aim_id is given the member number counted from 1, while caster counts from 0.
    const DirectionInfo dir = get_direction_between(member_aim_id(caster + 1), cast.target_id, 0);
    cast.yaw = dir.yaw;
    cast.pitch = dir.pitch;
    cast.distance = dir.distance;
  }
  // 5. Skill and mastery.
  uint16_t word = e.skill;
  if (!word) {
    if (spell <= 99) {
      const int skill = SKILL_FIRE + spell_school(spell);
      cast.level = skill_level(p.get_skill(skill));
      word = p.skills[skill];
    } else if (spell == 100) {
      cast.level = skill_level(p.get_skill(SKILL_BOW));
      word = p.skills[SKILL_BOW];
    } else {
      cast.level = skill_level(p.get_skill(SKILL_BOW));
      word = p.skills[SKILL_STAFF];
    }
    cast.mastery = skill_mastery(word);
  } else {
    cast.level = skill_level(word);
    cast.mastery = skill_mastery(word);
  }
  // 6. Cost and recovery.
  if (spell <= 99) {
    // Mastery runs from 1 to 4 and the arrays from 0 to 3, hence the - 1.
    cast.cost = spell_info[spell].cost[cast.mastery - 1];
    cast.recovery = spell_info[spell].recovery[cast.mastery - 1];
    const int school = spell_school(spell);
    // A cast that brings its own skill word costs nothing. Neither does a school 8 spell during
    // the minute from 0:00 or a school 7 spell during the minute from 12:00. Recovery is still
    // charged in each case.
    if (e.skill || (school == 8 && clock_hour() == 0 && clock_minute() == 0) ||
        (school == 7 && clock_hour() == 12 && clock_minute() == 0))
      cast.cost = 0;
    // 7. Too few spell points.
    if (cast.cost > p.spell_points) {
      show_status_message(shell_game_text(586), 2);
      e = QueuedSpell{};
      return true;
    }
    // 8. A curse spoils half the casts.
    if (p.has_condition(CONDITION_CURSED) && plat::crt_rand() % 100 < 50) {
      if (party.turn_based) {
        if (e.caster < Party::kMembers) party.turn_recovery[e.caster] = 100;
        p.set_recovery(cast.recovery);
        turn_based_party_member_acted();
      } else {
        p.set_recovery(static_cast<int32_t>(ini_settings.party_recovery_factor * 213.33f));
      }
      spell_failed_message();
      p.spell_points -= cast.cost;
      e = QueuedSpell{};
      return false;
    }
  } else {
    cast.recovery = p.get_recovery(true);
  }
  // 9. The effect (it may mark the entry to leave the recovery to a book).
  const int32_t sound_slot = e.sound_slot;
  const SpellOutcome outcome = cast_spell_effect(cast);
  const uint16_t flags = e.flags;
  // 10. Recovery, reaction and sound.
  if (outcome != SpellOutcome::kDropped) {
    const bool took_effect = outcome == SpellOutcome::kTookEffect;
    if (!(flags & SPELL_FLAG_NO_RECOVERY)) {
      set_cast_recovery(p, e.caster, cast.recovery);
      if (took_effect) p.play_reaction(49);
    }
    if (took_effect && spell <= 99)
      sound_system.play_sound(spell_sound_ids[spell], 0, 0, -1, 0, sound_slot, 0, 0);
  }
  // 11.
  if (spell_queue.entries[&e - spell_queue.entries].spell_id == spell) e = QueuedSpell{};
  return true;
}

}  // namespace

void SpellQueue::execute() {
  for (QueuedSpell& e : entries) {
    if (!e.spell_id) continue;
    // Any occupied entry ends the party's invisibility, even one that is still waiting for its
    // target.
    if (party.effects[PARTY_BUFF_INVISIBILITY].is_active()) party.effects[PARTY_BUFF_INVISIBILITY].reset();
    if (e.is_waiting()) {
      // The range test comes first so that the member array is never indexed past its end. A
      // caster who can no longer act loses the pending pick together with its window.
      if (e.caster > 3 || !party.players[e.caster].can_act()) cancel_targeting();
      continue;
    }
    // A false result, which a spoiled cast gives, leaves the remaining entries for the next call.
    if (!run_entry(e)) return;
  }
}
