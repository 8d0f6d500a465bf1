// Turn-based combat: the order in which the party members and the active actors act, counted in
// turn units, and its three phases: the actors move (64 ticks of game time), the turns by
// recovery (rounds of 100 units; a member acts when first in the order, actors act by
// themselves), the party moves (130 movement points, after 213 ticks of game time pass at once).
// The party record's mode word (`party.turn_based`) says whether the mode is on.
//
// Owned by the creatures. The turn-based key starts and ends the mode; update_actors hands its
// frame over to `update` while the mode is on; the party's attacks, the spell queue, the key
// actions and the dispatcher end a member's turn through turn_based_party_member_acted; the game
// loop ends the mode without sound on a level change. Main thread only.
#pragma once
#include <cstdint>

// One place in the order. Ids: a party member k (0-3) as k x 8 + 4, an actor as slot x 8 + 3.
struct TurnEntry {
  int32_t id = 0;
  int32_t recovery = 0;       // turn units
  int32_t action_length = 0;  // of the action the actor started this turn; 0 none
  int32_t action_kind = 0;    // 0 stand or nothing, 1 missile or spell, 2 move, 3 melee, 4 flee
};

// What an actor chose this turn (the turn icons).
enum TurnActionKind : int32_t {
  TURN_ACTION_STAND = 0,
  TURN_ACTION_SHOOT = 1,
  TURN_ACTION_MOVE = 2,
  TURN_ACTION_MELEE = 3,
  TURN_ACTION_FLEE = 4,
};

// Flags of CTurnBasedCombat.
constexpr uint32_t TURN_WAIT_ANIMATIONS = 0x1;  // actors finish their actions before the party moves
constexpr uint32_t TURN_WAIT_EFFECTS = 0x2;     // objects or delayed effects still in flight
constexpr uint32_t TURN_MEMBER_FIRST = 0x4;     // the first entry is a party member
constexpr uint32_t TURN_MOVES_ENDED = 0x8;      // the party ended its movement phase early

class CTurnBasedCombat {
 public:
  static constexpr int kMaxEntries = 4 + 500;
  static constexpr int32_t kRoundUnits = 100;
  static constexpr int32_t kActorMoveTicks = 64;
  static constexpr int32_t kMovePoints = 130;
  static constexpr int32_t kMoveStepCost = 26;
  static constexpr int32_t kMovementPhaseTicks = 213;
  static constexpr int32_t kMinMemberRecovery = 30;
  static constexpr int32_t kRecoveryCeiling = 1001;  // sorts behind everyone and is cut

  int32_t round = 0;
  int32_t phase = 0;        // 0 off, 1 actors move, 2 turns, 3 party moves
  int32_t phase_timer = 0;  // phase 1: ticks left
  int32_t entry_count = 0;
  int32_t round_time = 0;   // turn units left in this round
  int32_t move_points = 0;  // the party's in phase 3
  uint32_t flags = 0;
  int32_t pending_effects = 0;  // objects and delayed effects in flight (never below 0)
  TurnEntry entries[kMaxEntries];

  // The indicator's start animation (drawn by the game frame): its time, end and whether it runs.
  int32_t indicator_time = 0;
  int32_t indicator_end = 0;
  int32_t indicator_running = 0;

  // Enters the mode (sound 207, phase 1).
  void start();
  // Leaves it; sound 206 when asked. Recovery words and countdowns go back to game ticks.
  void end(bool play_sound);
  // One frame while the mode is on.
  void update();

  // The steps (public for the tests).
  void sort();
  void start_round();
  bool advance_time();
  void set_recovery(int n);
  void give_default_recovery();
  void continue_round();
  void actor_act(int n);
  void finish_actor_action(int n);
  void begin_actor_moves();
  void end_actor_moves();
  void update_actor_moves();
  bool actor_choose_move(int n);
  void begin_movement_phase();
  void update_movement_phase();

  // The member (0-3) whose turn it is in phase 2, else -1.
  int member_on_turn() const;
  // Phase 3: spends one step's points; false (nothing spent) when the budget is gone.
  bool spend_move_step();
  // Phase 3: the party ends its movement early.
  void end_party_moves() { flags |= TURN_MOVES_ENDED; }
  // An object or delayed effect in flight landed or went.
  void effect_landed() {
    if (pending_effects > 0) --pending_effects;
  }
  void effect_launched() { ++pending_effects; }

 private:
  void set_active_player_from_order();
  void count_down_until_first_ready();
  void start_indicator();
};
extern CTurnBasedCombat turn_based_combat;

// True while the mode is on and in the given phase.
bool turn_based_in_phase(int phase);
// The active member acted: in phase 2 its turn ends (set_recovery of the first entry).
void turn_based_party_member_acted();
