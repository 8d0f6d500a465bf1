// The tavern card game: two players (the party's side, player 0, against the computer, player 1),
// each with a tower, a wall, three producers and three resources; the rules of the tavern being
// played (CardTable.h), the shuffled deck, the turns, the cards' effects, the computer opponent,
// the screen and its input, and the prizes paid into the party's record.
//
// Owned by the card game. A tavern's action (the buildings) sets `card_game_active` and calls
// card_game_start with the tavern's house id (108-120); while the flag is set the game loop calls
// card_game_run, which keeps the frames to itself (pumping window messages, drawing, presenting)
// until the game is over, pays the prizes, clears the flag and returns. The window procedure feeds
// the input (am_dq.h) and calls card_game_escape for Escape. The tavern then shows
// card_game_result(). Main thread only.
//
// The game's state is built empty by static construction and rebuilt by every start; it stays in
// memory after a game. The drawing layer is am_dq.h.
#pragma once
#include <cstdint>
#include <functional>

#include "cards/CardTable.h"

extern uint8_t card_game_active;

constexpr int kCardHandSlots = 10;
constexpr int kCardTableSlots = 10;
constexpr int kCardDeckSize = 108;

// One side of the game.
struct CardPlayer {
  char name[32] = {};
  uint8_t human = 0;
  int32_t tower = 0, wall = 0;
  int32_t quarry = 0, magic = 0, dungeon = 0;  // values; the level shown is value + 1
  int32_t bricks = 0, gems = 0, beasts = 0;
  int32_t hand[kCardHandSlots] = {};           // card id 0-86, -1 empty
  int32_t offset[kCardHandSlots][2] = {};      // x, y displacement of each slot, -4..4

  // The nine quantities of CardTable.h in their order (damage has no field: null).
  int32_t* field(int quantity);
  int32_t producer(int i) const { return i == 0 ? quarry : i == 1 ? magic : dungeon; }
  int32_t resource(int i) const { return i == 0 ? bricks : i == 1 ? gems : beasts; }
};
extern CardPlayer card_players[2];

struct CardDeck {
  char name[32] = {};
  uint8_t held[kCardDeckSize] = {};
  int32_t cards[kCardDeckSize] = {};
};
// [0] the master deck "Мастер Дек", [1] the draw pile.
extern CardDeck card_deck[2];
extern int32_t card_draw_position;  // 0-108

// The game settings, from the tavern's rules row.
struct CardGameSettings {
  int32_t start_tower = 0, start_wall = 0;
  int32_t start_producers[3] = {};  // values (level - 1)
  int32_t hand_size = 5;
  int32_t base_production[3] = {1, 1, 1};
  int32_t victory_tower = 0, victory_resources = 0;
  int32_t start_resources[3] = {};
  int32_t opponent_mode = 0;
};
extern CardGameSettings card_game_settings;

// A table slot.
struct CardTableSlot {
  int32_t card = -1;
  int32_t discarded = 0;
  int32_t home_x = 0, home_y = 0;
  int32_t x = 0, y = 0;
  int32_t step_x = 0, step_y = 0;
};

// A card moving across the table (the played or the discarded card).
struct CardFlight {
  int32_t card = -1;
  int32_t player = 0;
  int32_t discard = 0;
  int32_t x = 0, y = 0;
  int32_t step_x = 0, step_y = 0;
  int32_t target_slot = -1;
};

// Winners and reasons.
constexpr int32_t CARD_WINNER_NONE = -1;
constexpr int32_t CARD_WINNER_DRAW = 0;
constexpr int32_t CARD_WINNER_PLAYER = 1;    // player 0, the party
constexpr int32_t CARD_WINNER_COMPUTER = 2;  // player 1
constexpr int32_t CARD_REASON_NONE = -1;
constexpr int32_t CARD_REASON_ESCAPE = -2;
constexpr int32_t CARD_REASON_TOWER_BUILT = 0;
constexpr int32_t CARD_REASON_WALLS = 1;
constexpr int32_t CARD_REASON_TOWER_DESTROYED = 2;
constexpr int32_t CARD_REASON_RESOURCES = 3;
constexpr int32_t CARD_REASON_DRAW = 4;
constexpr int32_t CARD_REASON_RESOURCES_AFTER_TIE = 5;

// The turn state.
struct CardTurnState {
  int32_t house = kFirstCardTavern;
  int32_t current = 0;           // the player to move
  int32_t extra_plays = 0;       // plays still owed to the current player
  int32_t owed_discards = 0;     // cards to discard after drawing extra cards
  bool must_discard = false;
  bool game_over = false;
  bool quit = false;
  int32_t winner = CARD_WINNER_NONE;
  int32_t reason = CARD_REASON_NONE;
  // The screen's animation state.
  int32_t hovered = -1;          // hand position under the mouse at the last redraw
  int32_t newest_slot = -1;      // hand slot of the newest drawn card
  int32_t fly_in = 0;            // its fly-in counter, 10 down to 0
  int32_t flight_counter = 20;   // the action's frame counter, 20 down
  bool acted = false;
  CardFlight flight;             // the card in flight
  int32_t played_card = -1;      // the card played this turn (-1 none)
  CardTableSlot table[kCardTableSlots];
  bool clear_requested = false;  // set when the turn passes; acted on at the next action
  int32_t clear_countdown = 0;   // 5 frames while clearing
  int32_t pile_card = -1;        // the last card taken off the table, shown on the pile
  bool redraw = false;
  int32_t turns = 0;             // turns played (both players)
};
extern CardTurnState card_turn;

// Tests and the simulation: with it set both sides are played by the computer and nothing is
// waited for, read or drawn; -1 plays the tavern's opponent mode, 0-2 force one for both.
extern bool card_game_autoplay;
extern int32_t card_game_forced_mode;
// Tests: called for every card played or discarded.
extern std::function<void(int player, int card, bool discarded)> card_game_trace;

// ---- the game ----

// Sets up a game in a tavern (house 108-120): pictures, sounds, emitters, a new game and the deal.
void card_game_start(int house);
// Plays the game to its end (the game loop calls it while card_game_active is set).
void card_game_run();
// Copies the tavern's rules row (card_turn.house) into the settings.
void card_game_load_rules();
// Both players, the decks, the shuffle and the deal.
void card_game_new_game();
void card_game_next_player();
bool card_game_is_over();
// Decides the winner and pays the prizes.
void card_game_finish();
// Escape: the game ends at once as lost (winner 2, reason -2).
void card_game_escape();
// The result the tavern shows: 0 a draw, 1 won, anything else lost.
int32_t card_game_result();

// ---- rules ----

// Builds the master deck (held bytes from both hands) and shuffles it into the draw pile.
void card_game_shuffle();
void card_game_draw_card(int player);
int card_game_hand_count(int player);
// The hand slot of a hand position (non-empty slots counted from slot 0); -1 when none.
int card_game_slot_of(int player, int position);
bool card_game_can_play(int player, int position);
// Play: pays and sends the card to the centre; false when it cannot be played.
bool card_game_play(int player, int position);
// Discard: only a card with the discard flag; false otherwise.
bool card_game_discard(int player, int position);
void card_game_production(int player);

// ---- effects ----

// Applies card c for player k (the costs were paid when it was played).
void card_game_apply_effect(int card, int player);
// Whether a condition holds for player k.
bool card_condition_holds(uint32_t condition, int player);
// A negative amount d on a player: the wall first, the rest on the tower. Gives the parts taken.
void card_game_damage(CardPlayer& target, int d, int* wall_part, int* tower_part);
// Where a quantity's number stands on the screen for a side (0 left, 1 right).
void card_quantity_place(int quantity, int side, int* x, int* y);

// ---- the computer ----

void card_game_ai_turn();
// The score of a card for the computer in mode 1 or 2 (the weights, play-again, kind bonus and
// the three 9999 bonuses).
int card_ai_score(int card, int mode);

// ---- the screen ----

// Runs frames until the current player's action is finished; true when it plays again.
bool card_game_player_turn();
// The parts of card_game_player_turn: its reset, and one frame after the wait and the input
// (true when the action is finished; *again then says whether the player plays again).
void card_game_turn_begin();
bool card_game_turn_frame(bool* again);
// Whether the turn stands still until the party's side clicks: its move, nothing flying, clearing
// or bursting, and no redraw pending (the loop then waits for a window message).
bool card_game_awaits_human();
// Draws the whole table (the three passes), presents it and restores the background.
void card_game_draw_frame();
// The place of a hand position with n cards (without the slot's offset).
void card_hand_place(int position, int count, int* x, int* y);
