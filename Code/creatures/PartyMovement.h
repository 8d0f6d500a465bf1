// The world update and the party's movement: `update_world` (once a frame after the actors'
// update: world objects, the party, actors' movement, doors, trigger decorations, the attack
// queue), the party's command queue `party_move_queue` that the key actions fill, and
// `move_party_indoor` / `move_party_outdoor` (turning, walking, running, strafing, jumping,
// flying, gravity, landing and fall damage, footsteps, floor and touch events, the map edge).
//
// Owned by the world simulation. The game loop calls update_world; the key actions push commands;
// the loop's level change empties the queue. Main thread only.
#pragma once
#include <cstdint>
#include <functional>

// Party movement commands (10 and 11 are not handled).
enum PartyMove : int32_t {
  PARTY_TURN_LEFT = 1,
  PARTY_TURN_RIGHT = 2,
  PARTY_STRAFE_LEFT = 3,
  PARTY_STRAFE_RIGHT = 4,
  PARTY_WALK_FORWARD = 5,
  PARTY_WALK_BACK = 6,
  PARTY_LOOK_UP = 7,
  PARTY_LOOK_DOWN = 8,
  PARTY_CENTRE_VIEW = 9,
  PARTY_JUMP = 12,
  PARTY_FLY_UP = 13,
  PARTY_FLY_DOWN = 14,
  PARTY_LAND = 15,
  PARTY_RUN_FORWARD = 16,
  PARTY_RUN_BACK = 17,
  PARTY_FAST_TURN_LEFT = 18,
  PARTY_FAST_TURN_RIGHT = 19,
};

struct PartyMoveQueue {
  static constexpr int kCapacity = 30;
  int32_t count = 0;
  int32_t commands[kCapacity] = {};

  // Appends unless kCapacity are queued (then the command is dropped).
  void push(int32_t command);
  // The oldest command, 0 when empty.
  int32_t pop();
  void clear() { count = 0; }
};
extern PartyMoveQueue party_move_queue;

// Party flag word (`Party::flags`) bits the movement sets and reads, beside those of Party.h.
constexpr uint32_t PARTY_FLAG_LANDED = 0x1;          // landed from flight
constexpr uint32_t PARTY_FLAG_AIRBORNE = 0x8;        // more than 32 above the floor
constexpr uint32_t PARTY_FLAG_NO_FALL_DAMAGE = 0x100;  // the next landing hurts nobody

// The key actions' running bit (set while exactly one of Shift and always-run is on).
constexpr uint32_t PARTY_MOVE_RUNNING = 0x2;
extern uint32_t party_movement_flags;

// The turn step: 0 smooth turning, else 64 or 128 angle units a command (the options' turn speed).
extern int32_t party_turn_step;
// The current map's name ("out01.odm"), for the map edge; the shell points it at its map name.
extern const char* party_map_name;

// Set when the party crossed into a neighbouring map's edge (the travel's days and arrival side
// are set and the sounds stopped): the interface opens its travel dialog when it next looks
// (open_requested_event_dialog) and clears it.
extern bool travel_dialog_requested;

void update_world();
void move_party_indoor();
void move_party_outdoor();
// Forgets the party's sector, last valid position and footstep state (a level change).
void reset_party_movement();

// The fall damage one member takes for a landing from `fall_height` (0 for protected members).
int party_fall_damage(int max_health, int32_t fall_height);
