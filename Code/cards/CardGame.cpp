/*
 * Runs a two-sided card game from the deal to the prizes, with its state in globals that the
 * rules, the computer's move and the screen share. Starting a game stores the house, loads
 * pictures and sounds, then resets both sides, shuffles and deals. The main loop gives the current
 * side its production and a card, lets it act until no further play is due, trims the hand, tests
 * for the end and passes the turn. Playing or discarding only pays and sets a card in flight; a
 * card's effects are a separate step that changes the fields and starts sounds and bursts. The
 * winner is settled once, after the loop, and the prizes follow from it.
 */
#include "cards/CardGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cards/am_dq.h"
#include "engine/data/Font.h"
#include "engine/input/MouseAsync.h"
#include "engine/system/Shell.h"
#include "engine/video/VideoPlayer.h"
#include "party/Chest.h"
#include "party/Houses.h"
#include "party/Party.h"
#include "plat/cp1251.h"

uint8_t card_game_active = 0;
CardPlayer card_players[2];
CardDeck card_deck[2];
int32_t card_draw_position = 0;
CardGameSettings card_game_settings;
CardTurnState card_turn;
bool card_game_autoplay = false;
int32_t card_game_forced_mode = -1;
std::function<void(int player, int card, bool discarded)> card_game_trace;

namespace {

// Master deck positions after which the running card count does not grow: the card there comes
// twice.
constexpr int kRepeatPositions[] = {2, 4, 8, 11, 15, 20, 25, 35, 38, 40, 46, 48, 54, 59, 71, 73, 77, 81, 83, 86, 91};

// The most games the counters count.
constexpr int32_t kMaxCounter = 1000000;
// These are bit numbers counted from 1, as bit_is_set and set_bit expect. Bit 103 lies in byte 102
// / 8 = 12 under the mask 0x80 >> 6 = 0x02.
constexpr int kAwardWon = 103;
constexpr int kAwardLost = 104;
constexpr int kQuestAllTaverns = 238;
// A game the computer plays against itself ends after this many turns at the latest.
constexpr int32_t kAutoplayTurnLimit = 20000;

// Bit n (from 1) of a bit array, the most significant bit of each byte first.
bool bit_is_set(const uint8_t* bits, int n) { return (bits[(n - 1) / 8] & (0x80 >> ((n - 1) % 8))) != 0; }
// The OR leaves the other seven bits of the byte alone. n must be at least 1, since 0 would give a
// negative shift.
void set_bit(uint8_t* bits, int n) { bits[(n - 1) / 8] = static_cast<uint8_t>(bits[(n - 1) / 8] | (0x80 >> ((n - 1) % 8))); }

// The party's per-tavern won bytes: the 13 bytes after the quest bits (house - 108).
uint8_t& tavern_won(int house) { return party.reserved_07A5[house - kFirstCardTavern]; }

// Written by card_game_start and put back at the end of card_game_run, in both places only when
// the asynchronous mouse exists.
bool own_cursor_saved = false;

// Fills the 108 positions with ascending card ids. The 21 repeat positions hold the count back, so
// positions 2 and 3 both hold id 2, positions 4 and 5 both hold id 3, and the last position holds
// 107 - 21 = 86.
void build_master_deck() {
  CardDeck& master = card_deck[0];
  std::snprintf(master.name, sizeof master.name, "%s", plat::cp1251<"Мастер Дек">());
  int count = 0;
  for (int i = 0; i < kCardDeckSize; ++i) {
    master.cards[i] = count;
    master.held[i] = 0;
    if (std::find(std::begin(kRepeatPositions), std::end(kRepeatPositions), i) == std::end(kRepeatPositions)) ++count;
  }
}

// Marks, for every card in either hand, the first copy not yet held.
void mark_held_cards() {
  CardDeck& master = card_deck[0];
  std::fill(std::begin(master.held), std::end(master.held), uint8_t{0});
  for (const CardPlayer& p : card_players)
    for (int32_t card : p.hand) {
      if (card < 0) continue;
      // Skipping positions already marked lets two held copies of one card claim two different
      // positions; the break keeps one held card from claiming both.
      for (int i = 0; i < kCardDeckSize; ++i)
        if (master.cards[i] == card && !master.held[i]) {
          master.held[i] = 1;
          break;
        }
    }
}

int max_resource(const CardPlayer& p) { return std::max({p.bricks, p.gems, p.beasts}); }

// Walls decide a tie: equal walls a draw, else the higher wall wins.
void decide_by_walls() {
  // A draw set here is provisional: the last step of card_game_finish may still settle it by
  // resources.
  const CardPlayer &a = card_players[0], &b = card_players[1];
  if (a.wall == b.wall) {
    card_turn.winner = CARD_WINNER_DRAW;
    card_turn.reason = CARD_REASON_DRAW;
  } else {
    card_turn.winner = a.wall > b.wall ? CARD_WINNER_PLAYER : CARD_WINNER_COMPUTER;
    card_turn.reason = CARD_REASON_WALLS;
  }
}

// Pays out by card_turn.winner, so the winner must be final before the call. Any result other than
// CARD_WINNER_PLAYER, a draw included, takes the second branch.
void pay_prizes() {
  const int house = card_turn.house;
  const bool in_tavern = house >= kFirstCardTavern && house < kFirstCardTavern + kCardTaverns;
  if (card_turn.winner == CARD_WINNER_PLAYER) {
    // Gold is paid for the first win in each tavern only. The range test comes first because
    // tavern_won uses the house number as an array index without checking it.
    if (in_tavern && !tavern_won(house)) {
      tavern_won(house) = 1;
      // The house's factor is worth 100 gold per unit, with the fraction cut off: 1.5 gives 150.
      // Outside the house table the factor is 0.
      const float factor = house >= 1 && house <= kHouseCount ? houses[house - 1].val : 0.0f;
      // The prize is found gold (mode 0): the followers take their share of it.
      party_gain_gold(static_cast<int32_t>(std::trunc(factor * 100.0f)), 0);
      bool all = true;
      // The byte of the tavern just won was set above, so the last missing win completes the set
      // in this same call.
      for (int h = kFirstCardTavern; h < kFirstCardTavern + kCardTaverns; ++h) all = all && tavern_won(h);
      if (all) set_bit(party.quest_bits, kQuestAllTaverns);
    }
    for (Player& member : party.players)
      if (!bit_is_set(member.award_bits, kAwardWon)) set_bit(member.award_bits, kAwardWon);
    party.card_game_results[0] = std::min(party.card_game_results[0] + 1, kMaxCounter);
  } else {
    for (Player& member : party.players)
      if (!bit_is_set(member.award_bits, kAwardLost)) set_bit(member.award_bits, kAwardLost);
    party.card_game_results[1] = std::min(party.card_game_results[1] + 1, kMaxCounter);
  }
}

void clear_table() {
  for (int j = 0; j < kCardTableSlots; ++j) {
    CardTableSlot& s = card_turn.table[j];
    s.card = -1;
    s.discarded = 0;
    // The slots fill a grid four cells wide from its second cell on, as the first cell, (120, 18),
    // is the deck's place. Slot 0 lies at (220, 18), slot 3 at (120, 156) and slot 9 at (320,
    // 294).
    s.home_x = 100 * ((j + 1) % 4) + 120;
    s.home_y = 138 * ((j + 1) / 4) + 18;
    s.x = s.home_x;
    s.y = s.home_y;
    // A fifth of the way back to the deck, matching the clearing countdown of 5. The division
    // drops the remainder: from slot 3 the step is -138 / 5 = -27, which covers 135 of the 138
    // pixels.
    s.step_x = (kDeckX - s.home_x) / 5;
    s.step_y = (kDeckY - s.home_y) / 5;
  }
  card_turn.pile_card = -1;
}

}  // namespace

// Gives a pointer into this player, so a write through it changes the player directly. Damage and
// unknown quantities give null, and a caller must sort these out before using the result.
int32_t* CardPlayer::field(int quantity) {
  switch (quantity) {
    case CARD_QUARRY: return &quarry;
    case CARD_MAGIC: return &magic;
    case CARD_DUNGEON: return &dungeon;
    case CARD_BRICKS: return &bricks;
    case CARD_GEMS: return &gems;
    case CARD_BEASTS: return &beasts;
    case CARD_WALL: return &wall;
    case CARD_TOWER: return &tower;
    default: return nullptr;
  }
}

// ---- the game ----

void card_game_start(int house) {
  // Stored first because card_game_load_rules, reached through card_game_new_game, picks the rules
  // row from it.
  card_turn.house = house;
  // 1.
  if (card_mouse_async_exists()) {
    own_cursor_saved = mouse_async->always_draw();
    mouse_async->always_draw_saved = own_cursor_saved;
    mouse_async->set_always_draw(true);
  }
  am_stop_sounds();
  // 2.
  std::snprintf(card_players[0].name, sizeof card_players[0].name, "%s", plat::cp1251<"Игрок">());
  std::snprintf(card_players[1].name, sizeof card_players[1].name, "%s", plat::cp1251<"Комп.">());
  clear_table();
  // 3.
  am_load_layout();
  am_begin(CardSource::layout);
  Blit_Copy({0, 0, kCardTableWidth, kCardTableHeight}, 0, 0, CARD_BLIT_COPY);
  am_end();
  am_present();
  am_load_sprites();
  am_present();
  // 4.-5.
  am_load_sounds();
  card_bursts_create();
  // 6.
  card_turn.hovered = -1;
  card_turn.flight = CardFlight{};
  // Both flags are cleared here and not in card_game_new_game. With quit left over from the last
  // game, card_game_run would skip its loop and go straight to the result.
  card_turn.game_over = false;
  card_turn.quit = false;
  card_game_input = CardGameInput{};
  // Comes last because the deal already triggers sound events, which need the sounds loaded above.
  card_game_new_game();
}

void card_game_load_rules() {
  // A house outside the tavern range takes the nearest row, the first or the last, and so cannot
  // index past the table.
  const int row = std::clamp(card_turn.house - kFirstCardTavern, 0, kCardTaverns - 1);
  const CardRules& r = card_rules[row];
  CardGameSettings& s = card_game_settings;
  s.start_tower = r.start_tower;
  s.start_wall = r.start_wall;
  for (int i = 0; i < 3; ++i) {
    // The rules hold levels and the game holds level - 1. With the base production of 1 the yield
    // equals the level again: level 3 is stored as 2 and gives 2 + 1 = 3 a turn. A level of 0 is
    // kept from turning negative.
    s.start_producers[i] = std::max(r.start_producers[i] - 1, 0);
    s.start_resources[i] = r.start_resources[i];
    s.base_production[i] = 1;
  }
  s.hand_size = 5;
  s.victory_tower = r.victory_tower;
  s.victory_resources = r.victory_resources;
  s.opponent_mode = card_game_forced_mode >= 0 ? card_game_forced_mode : static_cast<int32_t>(r.opponent_mode);
}

void card_game_new_game() {
  // 1.
  card_turn.current = 0;
  card_game_load_rules();
  card_turn.winner = CARD_WINNER_NONE;
  card_turn.reason = CARD_REASON_NONE;
  card_turn.extra_plays = 0;
  card_turn.owed_discards = 0;
  card_turn.must_discard = false;
  card_turn.clear_requested = false;
  card_turn.clear_countdown = 0;
  card_turn.played_card = -1;
  card_turn.turns = 0;
  card_turn.newest_slot = -1;
  card_turn.fly_in = 0;
  // 2.
  const CardGameSettings& s = card_game_settings;
  for (int k = 0; k < 2; ++k) {
    CardPlayer& p = card_players[k];
    p.human = k == 0 && !card_game_autoplay ? 1 : 0;
    p.tower = s.start_tower;
    p.wall = s.start_wall;
    p.quarry = s.start_producers[0];
    p.magic = s.start_producers[1];
    p.dungeon = s.start_producers[2];
    p.bricks = s.start_resources[0];
    p.gems = s.start_resources[1];
    p.beasts = s.start_resources[2];
    // Must happen before the shuffle, which marks the cards in both hands as held. Empty is -1; a
    // slot left at 0 would count as holding card 0.
    std::fill(std::begin(p.hand), std::end(p.hand), -1);
    for (auto& o : p.offset) o[0] = o[1] = 0;
  }
  // 3.
  card_game_shuffle();
  card_turn.redraw = true;
  // 4.
  for (int i = 0; i < s.hand_size; ++i) {
    card_game_draw_card(0);
    card_game_draw_card(1);
  }
}

// Also runs in mid-game when the pile is used up. Only cards in the hands are marked as held, so
// cards lying on the table or in flight go back into the new pile.
void card_game_shuffle() {
  build_master_deck();
  mark_held_cards();
  const CardDeck& master = card_deck[0];
  CardDeck& pile = card_deck[1];
  std::snprintf(pile.name, sizeof pile.name, "%s", master.name);
  bool picked[kCardDeckSize] = {};
  for (int i = 0; i < kCardDeckSize; ++i) {
    int from;
    // Draws again until it hits a position not yet taken, so each master position lands in the
    // pile exactly once.
    do from = am_random(0, kCardDeckSize - 1);
    while (picked[from]);
    picked[from] = true;
    pile.cards[i] = master.cards[from];
    // The held mark travels with its card, which lets card_game_draw_card pass over the copies
    // that are in a hand.
    pile.held[i] = master.held[from];
  }
  card_draw_position = 0;
  card_turn.redraw = true;
}

// Takes the next pile card that is not held and puts it in the first empty hand slot. Two hands
// hold at most 20 cards against 108 in the pile, so a fresh shuffle still has cards to give. With
// all ten slots full the card is used up and the hand stays as it is.
void card_game_draw_card(int player) {
  CardDeck& pile = card_deck[1];
  int card;
  for (;;) {
    // The position runs to 108, one past the last card. The shuffle sets it back to 0 and the
    // search goes on in the new pile.
    if (card_draw_position > kCardDeckSize - 1) {
      am_sound_event(20);
      card_game_shuffle();
    }
    const int at = card_draw_position++;
    if (!pile.held[at]) {
      card = pile.cards[at];
      break;
    }
  }
  am_sound_event(21);
  CardPlayer& p = card_players[player];
  for (int slot = 0; slot < kCardHandSlots; ++slot) {
    if (p.hand[slot] >= 0) continue;
    p.hand[slot] = card;
    p.offset[slot][0] = am_random(-4, 4);
    p.offset[slot][1] = am_random(-4, 4);
    card_turn.newest_slot = slot;
    card_turn.fly_in = 10;
    break;
  }
  card_turn.redraw = true;
}

int card_game_hand_count(int player) {
  int n = 0;
  for (int32_t card : card_players[player].hand) n += card >= 0 ? 1 : 0;
  return n;
}

int card_game_slot_of(int player, int position) {
  if (position < 0) return -1;
  // The position counts down on filled slots only, because the test for a card comes first in the
  // condition. With cards in slots 0 and 2, position 1 gives slot 2.
  for (int slot = 0; slot < kCardHandSlots; ++slot)
    if (card_players[player].hand[slot] >= 0 && position-- == 0) return slot;
  return -1;
}

bool card_game_can_play(int player, int position) {
  const int slot = card_game_slot_of(player, position);
  if (slot < 0) return false;
  const CardPlayer& p = card_players[player];
  const CardDefinition& c = card_definitions[p.hand[slot]];
  // All three producers and all three resources must reach the card's numbers; an exact match is
  // enough. Nothing is paid here, so the test can be repeated freely.
  for (int i = 0; i < 3; ++i)
    if (p.producer(i) < c.required[i] || p.resource(i) < c.cost[i]) return false;
  return true;
}

namespace {

// Sends the card of a hand position off the hand towards (x, y) over `steps` frames.
void start_flight(int player, int position, int slot, bool discard, int to_x, int to_y, int steps) {
  CardPlayer& p = card_players[player];
  int x, y;
  // The place depends on the number of cards in the hand, so it is taken while the card still
  // counts, before its slot is emptied below.
  card_hand_place(position, card_game_hand_count(player), &x, &y);
  x += p.offset[slot][0];
  y += p.offset[slot][1];
  CardFlight& f = card_turn.flight;
  f.card = p.hand[slot];
  f.player = player;
  f.discard = discard ? 1 : 0;
  f.x = x;
  f.y = y;
  // Whole pixels per frame with the remainder dropped: from x 100 to 272 in 5 steps gives 34 a
  // frame, which covers 170 of the 172.
  f.step_x = (to_x - x) / steps;
  f.step_y = (to_y - y) / steps;
  // From here on the hand is one card shorter and the positions to the right of this card move
  // down by one, so a position found earlier must not be used again.
  p.hand[slot] = -1;
  if (card_turn.newest_slot == slot) card_turn.newest_slot = -1, card_turn.fly_in = 0;
}

}  // namespace

bool card_game_play(int player, int position) {
  if (!card_game_can_play(player, position)) return false;
  const int slot = card_game_slot_of(player, position);
  CardPlayer& p = card_players[player];
  const CardDefinition& c = card_definitions[p.hand[slot]];
  am_sound_event(23);
  if (card_game_trace) card_game_trace(player, p.hand[slot], false);
  p.bricks -= c.cost[0];
  p.gems -= c.cost[1];
  p.beasts -= c.cost[2];
  // Must be noted before start_flight, which empties the slot. The cost is paid at this point,
  // while the effects come from card_game_apply_effect.
  card_turn.played_card = p.hand[slot];
  start_flight(player, position, slot, false, kCardCentreX, kCardCentreY, 5);
  // Set after start_flight, which does not touch the target and would leave the one from an
  // earlier flight.
  card_turn.flight.target_slot = -1;
  card_turn.redraw = true;
  return true;
}

bool card_game_discard(int player, int position) {
  const int slot = card_game_slot_of(player, position);
  if (slot < 0) return false;
  CardPlayer& p = card_players[player];
  if (!card_definitions[p.hand[slot]].discardable) return false;
  am_sound_event(22);
  if (card_game_trace) card_game_trace(player, p.hand[slot], true);
  int target = 0;
  // While the table is being cleared, or is about to be, the discard goes to slot 0. Otherwise it
  // takes the first empty slot, and the target stays -1 when all ten are filled.
  if (!card_turn.clear_requested && card_turn.clear_countdown == 0) {
    target = -1;
    for (int j = 0; j < kCardTableSlots && target < 0; ++j)
      if (card_turn.table[j].card < 0) target = j;
  }
  // With no free slot the card still needs somewhere to fly, so it heads for the place of slot 0
  // while its target stays -1.
  const CardTableSlot& to = card_turn.table[std::max(target, 0)];
  start_flight(player, position, slot, true, to.home_x, to.home_y, 10);
  card_turn.flight.target_slot = target;
  // Cleared only once a card has really left the hand; the refusals above leave the duty standing.
  card_turn.must_discard = false;
  card_turn.redraw = true;
  return true;
}

void card_game_production(int player) {
  CardPlayer& p = card_players[player];
  const int32_t* base = card_game_settings.base_production;
  p.bricks += p.quarry + base[0];
  p.gems += p.magic + base[1];
  p.beasts += p.dungeon + base[2];
}

void card_game_next_player() {
  card_turn.current = 1 - card_turn.current;
  // Only asks for the clearing, so the cards of the last turn stay on view until the next side
  // acts.
  card_turn.clear_requested = true;
}

bool card_game_is_over() {
  for (const CardPlayer& p : card_players) {
    if (p.tower < 1 || p.tower >= card_game_settings.victory_tower) return true;
    if (max_resource(p) >= card_game_settings.victory_resources) return true;
  }
  return false;
}

void card_game_escape() {
  // card_game_run overwrites quit at the end of a turn, so game_over is the flag that carries the
  // escape through to the end of the loop.
  card_turn.game_over = true;
  card_turn.quit = true;
  card_turn.winner = CARD_WINNER_COMPUTER;
  card_turn.reason = CARD_REASON_ESCAPE;
}

int32_t card_game_result() { return card_turn.winner; }

void card_game_finish() {
  const CardPlayer &a = card_players[0], &b = card_players[1];
  const int vt = card_game_settings.victory_tower, vr = card_game_settings.victory_resources;
  // 1. Towers built.
  const bool built0 = a.tower >= vt, built1 = b.tower >= vt;
  if (built0 && built1) {
    if (a.tower == b.tower) {
      decide_by_walls();
    } else {
      card_turn.winner = a.tower > b.tower ? CARD_WINNER_PLAYER : CARD_WINNER_COMPUTER;
      card_turn.reason = CARD_REASON_TOWER_BUILT;
    }
  } else if (built0 || built1) {
    card_turn.winner = built0 ? CARD_WINNER_PLAYER : CARD_WINNER_COMPUTER;
    card_turn.reason = CARD_REASON_TOWER_BUILT;
  }
  // 2. Towers destroyed.
  if (a.tower < 1) {
    if (b.tower < 1) {
      decide_by_walls();
    } else {
      card_turn.winner = CARD_WINNER_COMPUTER;
      card_turn.reason = CARD_REASON_TOWER_DESTROYED;
    }
  } else if (b.tower < 1) {
    card_turn.winner = CARD_WINNER_PLAYER;
    card_turn.reason = CARD_REASON_TOWER_DESTROYED;
  }
  // 3. Resources.
  if (card_turn.winner == CARD_WINNER_NONE) {
    const int r0 = max_resource(a), r1 = max_resource(b);
    if (r0 >= vr && r1 >= vr) {
      if (r0 == r1) {
        card_turn.winner = CARD_WINNER_DRAW;
        card_turn.reason = CARD_REASON_DRAW;
      } else {
        card_turn.winner = r0 > r1 ? CARD_WINNER_PLAYER : CARD_WINNER_COMPUTER;
        card_turn.reason = CARD_REASON_RESOURCES;
      }
    } else if (r0 >= vr || r1 >= vr) {
      card_turn.winner = r0 >= vr ? CARD_WINNER_PLAYER : CARD_WINNER_COMPUTER;
      card_turn.reason = CARD_REASON_RESOURCES;
    }
  }
  // 4. A draw left is decided by the best resources.
  if (card_turn.winner == CARD_WINNER_DRAW && card_turn.reason == CARD_REASON_DRAW) {
    const int r0 = max_resource(a), r1 = max_resource(b);
    if (r0 != r1) {
      card_turn.winner = r0 > r1 ? CARD_WINNER_PLAYER : CARD_WINNER_COMPUTER;
      card_turn.reason = CARD_REASON_RESOURCES_AFTER_TIE;
    }
  }
  // 5.
  pay_prizes();
}

void card_game_run() {
  CardTurnState& t = card_turn;
  while (!t.quit) {
    // 1.
    card_game_production(t.current);
    t.redraw = true;
    // 2.
    bool again;
    do {
      t.played_card = -1;
      t.extra_plays = 0;
      t.owed_discards = 0;
      card_game_draw_card(t.current);
      again = card_game_player_turn();
      // One discard per pass until the hand is back to its size: 7 cards against a size of 5 take
      // two. The flag is set anew each time because a successful discard clears it. The last
      // action's answer decides whether the side goes on.
      while (card_game_hand_count(t.current) > card_game_settings.hand_size && !t.game_over) {
        t.must_discard = true;
        again = card_game_player_turn();
      }
      t.must_discard = false;
    } while (again && !t.game_over);
    // 3.
    ++t.turns;
    t.quit = card_game_is_over();
    // On a finished game the turn is not passed, so current still names the side that moved last.
    if (!t.quit) card_game_next_player();
    if (card_game_autoplay && t.turns >= kAutoplayTurnLimit) t.game_over = true;
    // Needed because the line that sets quit from card_game_is_over may just have undone an
    // escape.
    if (t.game_over) t.quit = true;
  }
  // 4.
  card_game_finish();
  card_bursts_free();
  if (card_mouse_async_exists()) {
    // Gives the mouse back as card_game_start found it and drops the events gathered during the
    // game.
    mouse_async->set_always_draw(own_cursor_saved);
    mouse_async->clear_events();
  }
  am_release_pictures();
  card_game_active = 0;
  redraw_all = true;
  // The house movie's area still holds the table: the movie starts again from its first frame.
  if (video_player.is_open()) video_player.rewind_house_movie();
  am_release_sounds();
}

// ---- effects ----

bool card_condition_holds(uint32_t condition, int player) {
  // All comparisons are made from the acting player's side and are strict, so equal values satisfy
  // neither the lower nor the higher conditions.
  const CardPlayer& own = card_players[player];
  const CardPlayer& other = card_players[1 - player];
  switch (condition) {
    case CARD_NEVER: return false;
    case CARD_OWN_QUARRY_LOWER: return own.quarry < other.quarry;
    case CARD_OWN_MAGIC_LOWER: return own.magic < other.magic;
    case CARD_OWN_DUNGEON_LOWER: return own.dungeon < other.dungeon;
    case CARD_QUARRY_EQUAL: return own.quarry == other.quarry;
    case CARD_MAGIC_EQUAL: return own.magic == other.magic;
    case CARD_DUNGEON_EQUAL: return own.dungeon == other.dungeon;
    case CARD_OWN_QUARRY_HIGHER: return own.quarry > other.quarry;
    case CARD_OWN_MAGIC_HIGHER: return own.magic > other.magic;
    case CARD_OWN_DUNGEON_HIGHER: return own.dungeon > other.dungeon;
    case CARD_OWN_WALL_NONE: return own.wall == 0;
    case CARD_OWN_WALL_STANDS: return own.wall != 0;
    case CARD_OTHER_WALL_NONE: return other.wall == 0;
    case CARD_OTHER_WALL_STANDS: return other.wall != 0;
    case CARD_OWN_WALL_LOWER: return own.wall < other.wall;
    case CARD_OWN_TOWER_LOWER: return own.tower < other.tower;
    case CARD_WALLS_EQUAL: return own.wall == other.wall;
    case CARD_TOWERS_EQUAL: return own.tower == other.tower;
    case CARD_OWN_WALL_HIGHER: return own.wall > other.wall;
    case CARD_OWN_TOWER_HIGHER: return own.tower > other.tower;
    default: return true;  // 1 and every code above 20
  }
}

// Takes the wall first and gives what is left to the tower. A wall of 5 and a tower of 20 against
// -8 become 0 and 17, with parts -5 and -3. Both parts are set even when d is not negative and
// nothing happens.
void card_game_damage(CardPlayer& target, int d, int* wall_part, int* tower_part) {
  *wall_part = 0;
  *tower_part = 0;
  if (d >= 0) return;
  if (target.wall >= 1) {
    if (target.wall >= -d) {
      target.wall += d;
      *wall_part = d;
      return;
    }
    *wall_part = -target.wall;
    // Must come before the wall is set to 0, as it takes the wall's height off the damage still to
    // be dealt.
    d += target.wall;
    target.wall = 0;
  }
  const int before = target.tower;
  // The tower stops at 0 and the part reports the real loss: a tower of 2 against -5 gives -2.
  target.tower = std::max(target.tower + d, 0);
  *tower_part = target.tower - before;
}

void card_quantity_place(int quantity, int side, int* x, int* y) {
  struct Place {
    int x[2], y;
  };
  // One row per quantity, in the order of the quantity numbers: x for the left and the right side,
  // then the shared y.
  static constexpr Place kPlaces[kCardQuantities] = {
      {{26, 573}, 92}, {{26, 573}, 164}, {{26, 573}, 236}, {{16, 563}, 114}, {{16, 563}, 186},
      {{16, 563}, 258}, {{180, 442}, 296}, {{180, 442}, 296}, {{122, 514}, 296},
  };
  const Place& p = kPlaces[std::clamp(quantity, 0, kCardQuantities - 1)];
  *x = p.x[side & 1];
  *y = p.y;
}

void card_game_apply_effect(int card, int player) {
  if (card < 0 || card >= kCardCount) return;
  const CardDefinition& c = card_definitions[card];
  // 1.
  const bool holds = card_condition_holds(c.condition, player);
  const CardEffect& block = c.effect[holds ? 0 : 1];
  // 2.
  const int draws = std::max<int>(block.v[CARD_DRAW], 0);
  // Each extra card brings a further action, which its owed discard uses up. Playing again with
  // one draw gives 2 extra plays and 1 owed discard.
  card_turn.extra_plays = (block.v[CARD_PLAY_AGAIN] == 1 ? 1 : 0) + draws;
  card_turn.owed_discards = draws;
  for (int i = 0; i < draws; ++i) card_game_draw_card(player);
  // A side holding 5 draws to 6, plays down to 5 and with one extra card is at 6 again, above the
  // hand size of 5, so its next action must be a discard.
  if (card_game_hand_count(player) > card_game_settings.hand_size) card_turn.must_discard = true;
  // 3.-5. The changes by side (0 the player, 1 the other) and quantity; damage parts apart.
  int change[2][kCardQuantities] = {};
  int damage_wall[2] = {}, damage_tower[2] = {};
  bool damage_dealt = false;
  CardPlayer* sides[2] = {&card_players[player], &card_players[1 - player]};
  auto apply = [&](int side, int quantity, int value) {
    CardPlayer& target = *sides[side];
    // Damage is handled apart because it has no field of its own: field() would give null. Its
    // parts are kept separate from direct wall and tower changes.
    if (quantity == CARD_DAMAGE) {
      int wall_part, tower_part;
      card_game_damage(target, value, &wall_part, &tower_part);
      damage_wall[side] += wall_part;
      damage_tower[side] += tower_part;
      damage_dealt = damage_dealt || value < 0;
      return;
    }
    int32_t* field = target.field(quantity);
    const int before = *field;
    if (value == CARD_EQUALISE) {
      const int32_t other_value = *sides[1 - side]->field(quantity);
      // Equalising only raises: a side that is level or ahead keeps its value.
      if (*field < other_value) *field = other_value;
    } else {
      *field = std::max(*field + value, 0);
    }
    // Records what really changed after the stop at 0. Taking 5 bricks from a side with 2 records
    // -2, and that is the number the burst shows.
    change[side][quantity] += *field - before;
  };
  // Own, other and both-sides changes run in this order, and each starts from the values the ones
  // before it left.
  for (int q = 0; q < kCardQuantities; ++q)
    if (block.v[CARD_OWN + q]) apply(0, q, block.v[CARD_OWN + q]);
  for (int q = 0; q < kCardQuantities; ++q)
    if (block.v[CARD_OTHER + q]) apply(1, q, block.v[CARD_OTHER + q]);
  for (int q = 0; q < kCardQuantities; ++q) {
    const int v = block.v[CARD_BOTH + q];
    if (!v) continue;
    if (v == CARD_EQUALISE && q != CARD_DAMAGE) {
      // The lower of the two rises to the higher.
      const int side = *sides[0]->field(q) < *sides[1]->field(q) ? 0 : 1;
      apply(side, q, v);
    } else {
      apply(0, q, v);
      apply(1, q, v);
    }
  }
  // 6. One sound per kind of change, whichever side it hit.
  static constexpr int kRose[kCardQuantities] = {30, 33, 36, 39, 42, 45, 0, 49, 52};
  static constexpr int kFell[kCardQuantities] = {31, 34, 37, 40, 43, 46, 0, 50, 53};
  for (int q = 0; q < kCardQuantities; ++q) {
    if (q == CARD_DAMAGE) continue;
    // Both sounds of a quantity can play for one card, for example when one side gains bricks and
    // the other loses them.
    if (change[0][q] > 0 || change[1][q] > 0) am_sound_event(kRose[q]);
    if (change[0][q] < 0 || change[1][q] < 0) am_sound_event(kFell[q]);
  }
  // Follows the damage asked for and not the loss, so it sounds even when wall and tower had
  // nothing left to lose.
  if (damage_dealt) am_sound_event(48);
  // 7. Bursts at the numbers' places (player 0 on the left).
  for (int side = 0; side < 2; ++side) {
    // Turns the sides, which are relative to the acting player, into screen sides. When player 1
    // acts, its own changes (side 0) appear on the right.
    const int screen_side = side == 0 ? player : 1 - player;
    int x, y;
    for (int q = 0; q < kCardQuantities; ++q) {
      if (q == CARD_DAMAGE || change[side][q] == 0) continue;
      card_quantity_place(q, screen_side, &x, &y);
      card_burst(change[side][q], x, y);
    }
    if (damage_wall[side]) {
      card_quantity_place(CARD_WALL, screen_side, &x, &y);
      card_burst(damage_wall[side], x, y);
    }
    if (damage_tower[side]) {
      card_quantity_place(CARD_TOWER, screen_side, &x, &y);
      card_burst(damage_tower[side], x, y);
    }
  }
  card_turn.redraw = true;
}
