// Monster spells: what an actor's spell does once its casting animation has run its length. The
// missiles become world objects aimed along the direction to the target (a single bolt, a fan of
// bolts, or a rain from the sky outdoors); the self-spells fill the actor's timed-effect slots or
// heal it; the dispel strips the party's buffs.
//
// Owned by the creatures. Called by the real-time and turn-based actor AI only. Main thread only.
#pragma once
#include <cstdint>

struct DirectionInfo;

// Spells monsters know (numbered as the spell table); any other id does nothing.
// `attack_slot` is 2 for the first spell, 3 for the second; `skill` the monster row's skill word
// of that spell (level in bits 0-5, mastery bits 0x40, 0x80, 0x100).
void actor_cast_spell(int actor, const DirectionInfo& dir, int spell, int attack_slot, int skill);

// The object kind of a spell's missile (spell 2 -> 1010, 97 -> 9080) and the spell's sound.
constexpr int spell_object_kind(int spell) { return 1000 * ((spell - 1) / 11 + 1) + 10 * ((spell - 1) % 11); }
constexpr int spell_sound_id(int spell) { return 10000 + 1000 * ((spell - 1) / 11) + 10 * ((spell - 1) % 11); }

// A monster buff's duration in game seconds for the spell, level and mastery 0-4 (0 for mastery
// 0 and for spells without a timed buff); spell 47 lasts a fixed 1280 ticks and gives 0 here.
int32_t monster_buff_seconds(int spell, int level, int mastery);
