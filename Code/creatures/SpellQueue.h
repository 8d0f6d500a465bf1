// The spell queue: every spell the party casts and every shot from a bow, wand or blaster goes
// through `spell_queue`. The caster's command queues an entry (`queue_spell`); a spell that needs a
// target waits until the interface's targeting window fills it in; once a frame, at the end of the
// UI dispatcher, `SpellQueue::execute` carries out every complete entry: the target, skill and
// mastery, the spell-point cost, the curse's failure, the effect (SpellEffects.cpp), recovery and
// sound. Also the constant spell table `spell_info`, the spells' object kinds and sounds, and the
// classification of spells by target.
//
// Owned by the spells (world simulation). Callers: the key actions, the party attacks (shots), the
// dispatcher (execute, the pick completions), scrolls, wands and house services. The targeting
// windows belong to the interface, which carries out `spell_targeting_request`. Main thread only.
#pragma once
#include <cstdint>

struct Player;

// ---- the entry ----

// QueuedSpell::flags.
constexpr uint16_t SPELL_FLAG_FROM_SCROLL = 0x01;   // cast from a scroll or by a house service
constexpr uint16_t SPELL_FLAG_WAIT_MEMBER = 0x02;   // waits for a character pick
constexpr uint16_t SPELL_FLAG_WAIT_MONSTER = 0x08;  // waits for a monster pick
constexpr uint16_t SPELL_FLAG_ON_CASTER = 0x10;     // the target is the caster
constexpr uint16_t SPELL_FLAG_NO_RECOVERY = 0x20;   // no recovery and no reaction
constexpr uint16_t SPELL_FLAG_WAIT_OBJECT = 0x40;   // waits for an object pick
constexpr uint16_t SPELL_FLAG_WAIT_ITEM = 0x80;     // waits for an item pick
constexpr uint16_t SPELL_FLAG_WAIT_ANY = 0x100;     // waits for a character-or-monster pick
constexpr uint16_t SPELL_FLAG_WAIT_HIRED = 0x200;   // waits for the choice of a hired NPC
constexpr uint16_t SPELL_FLAGS_WAITING = 0x3CA;

// One queued cast (20 bytes).
struct QueuedSpell {
  uint16_t spell_id = 0;       // 1-99 spells, 100 and 101 bow shots, 102 blaster shot; 0 free
  uint16_t caster = 0;         // party member index 0-3
  uint16_t target_player = 0;  // member index 0-3 chosen as the target (item targets: its holder)
  uint16_t reserved = 0;
  uint16_t flags = 0;          // SPELL_FLAG_*
  uint16_t skill = 0;          // skill word to cast with; 0 the caster's own in the school
  int32_t target_id = 0;       // object id of the target (item targets: inventory slot); 0 automatic
  int32_t sound_slot = 0;      // sound data slot of the cast; member + 8 for wand and blaster shots

  bool is_waiting() const { return (flags & SPELL_FLAGS_WAITING) != 0; }
};
static_assert(sizeof(QueuedSpell) == 20);

struct SpellQueue {
  static constexpr int kCapacity = 10;
  QueuedSpell entries[kCapacity];
  int32_t reserved = 0;

  // The first free entry gets the cast: its index, or -1 when all are used.
  int add(int spell, int caster, uint16_t skill, uint16_t flags, int32_t sound_slot);
  // Drops every entry that still waits for a target and closes the targeting state.
  void cancel_targeting();
  // Runs every complete entry (once a frame).
  void execute();
  // True while an entry waits for a target.
  bool awaiting_target() const;
};
extern SpellQueue spell_queue;

// ---- the spell table ----

struct SpellInfo {
  uint16_t cost[4];      // spell points by mastery 1-4
  uint16_t recovery[4];  // by mastery, in the units of Player::get_recovery
  uint8_t damage_base;
  uint8_t damage_dice;
  uint16_t flags;        // SPELL_INFO_*
};
static_assert(sizeof(SpellInfo) == 20);
constexpr uint16_t SPELL_INFO_M = 0x1;
constexpr uint16_t SPELL_INFO_E = 0x2;
constexpr uint16_t SPELL_INFO_C = 0x4;
constexpr uint16_t SPELL_INFO_X = 0x8;
// By spell id 0-99 (row 0 all zero). The flags come from the spell text table's letters when it is
// loaded (set_spell_info_flags); until then the spells aimed at a monster carry SPELL_INFO_X.
extern SpellInfo spell_info[100];
// Sets a spell's flags from the letters "m", "e", "c", "x" of its row in the spell text table.
void set_spell_info_flags(int spell, const char* letters);

// The object kind of each spell id 0-102 (1000 + 1000 x school + 10 x position; the bow shots 545,
// the blaster shot 555) and the cast sound of spells 0-99.
extern const int32_t spell_object_kinds[103];
extern const uint16_t spell_sound_ids[100];
// The magic school 0-8 of a spell 1-99 and its skill (SKILL_FIRE ... SKILL_DARK).
constexpr int spell_school(int spell) { return (spell - 1) / 11; }

bool spell_needs_target(int spell);
// The target flag a cast adds (0 none) for the caster index 0-3, the given skill word (0: the
// caster's own) and sound slot.
uint16_t spell_target_flag(int spell, int caster, uint16_t skill, int32_t sound_slot);

// ---- casting ----

// Classifies the cast, empties the queue (closing an old target window), queues it and opens the
// targeting window it waits for. Nothing in turn-based combat while actors or the party move.
void queue_spell(int spell, int caster, uint16_t skill, uint16_t flags, int32_t sound_slot);

// The member index 0-3 of the town portal's caster, read by the portal book.
extern uint8_t town_portal_caster;

// A cast that continues in a book (the location beacon): the book spends the points, sets the
// recovery and plays the sound when a slot is chosen.
struct SpellBookRequest {
  int spell = 0;
  int32_t sound_slot = 0;
  int recovery = 0;
  int cost = 0;
  int caster = 0;                 // member index 0-3
  int64_t duration_seconds = 0;  // how long a beacon set now lasts
};
extern SpellBookRequest spell_book_request;

// The quick spell of member index 0-3 (0 none) and whether its points reach the spell's cost at
// the member's mastery in the school; queue_quick_spell queues it (nothing without one).
int quick_spell_of(int caster);
bool quick_spell_affordable(int caster);
void queue_quick_spell(int caster);

// 1 while an item-target window is open for a queued spell, and the active member when it opened.
extern int32_t spell_targets_item;
extern int32_t spell_item_target_member;

// The targeting windows live in the interface, a layer above. The queue leaves its request here
// and the interface carries it out when it next looks (open_requested_spell_targeting, before its
// action drain and after each action, so the window is up in the frame of the cast): first the
// close of the window whose entry stopped waiting (the cursor comes back, the status line's expiry
// is cleared), then the window of the entry that now waits. The UI actions the spells start (the
// beacon's and the town portal's books, a failed item pick) go straight onto the engine's
// `ui_action_queue`.
struct SpellTargetingRequest {
  bool close = false;     // the open targeting window closes
  int entry = -1;         // a window opens for this entry (-1 none) ...
  uint16_t flag = 0;      // ... by its first waiting flag
};
extern SpellTargetingRequest spell_targeting_request;
// True while a targeting window is shown; the interface sets and clears it.
extern bool spell_targeting_shown;

// The damage dice of a spell from spell_info (base and sides; 0 for an id outside 1-99), for the
// damage rules' spell damage.
void spell_damage_dice(int spell, int* base, int* sides);

// What an effect reports to the execution (SpellEffects.cpp).
enum class SpellOutcome {
  kTookEffect,    // recovery, the caster's reaction and the cast sound
  kQuiet,         // recovery only (a failure with recovery, a cast that did nothing visible)
  kDropped,       // no recovery: refused points, a failure
};

// The values an effect receives from the execution.
struct SpellCast {
  QueuedSpell* entry = nullptr;
  int spell = 0;
  int caster = 0;       // member index 0-3
  int level = 0;        // skill level
  int mastery = 1;      // 1-4
  int cost = 0;
  int recovery = 0;     // the effect may lower it
  int32_t target_id = 0;
  int32_t yaw = 0, pitch = 0, distance = 0;
};
// The effect of the entry's spell (SpellEffects*.cpp).
SpellOutcome cast_spell_effect(SpellCast& cast);
// The failure every effect reports the same way: text 428 for 2 seconds and sound 209.
void spell_failed_message();
