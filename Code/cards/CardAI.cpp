// The computer opponent: one action (play or discard) each time the turn gives it a move.
#include <algorithm>
#include <vector>

#include "cards/CardGame.h"
#include "cards/am_dq.h"

namespace {

// A quantity's sums over both effect blocks: own (own and both-sides bytes) and other.
struct Sums {
  int own = 0, other = 0;
  bool own_equalises = false, other_equalises = false;
};

// Adds up both effect blocks, the one for a condition that holds and the one for a condition that
// fails, so a card is scored without testing its condition. The both-sides bytes go into the own
// sum alone: own bytes 2 and 0 with both-sides bytes 1 and 0 give own = 3.
Sums sums_of(const CardDefinition& c, int quantity) {
  Sums s;
  for (const CardEffect& e : c.effect) {
    const int own = e.v[CARD_OWN + quantity], both = e.v[CARD_BOTH + quantity], other = e.v[CARD_OTHER + quantity];
    s.own += own + both;
    s.other += other;
    s.own_equalises = s.own_equalises || own == CARD_EQUALISE || both == CARD_EQUALISE;
    s.other_equalises = s.other_equalises || other == CARD_EQUALISE;
  }
  return s;
}

void start_clearing_when_waiting() {
  // The request is made when the turn passes, but the countdown begins here, at the next action.
  // This has to run before a card is chosen, because card_game_discard reads the same two fields
  // to pick its table slot.
  if (!card_turn.clear_requested) return;
  card_turn.clear_requested = false;
  card_turn.clear_countdown = 5;
}

}  // namespace

int card_ai_score(int card, int mode) {
  const int k = card_turn.current;
  const CardPlayer& own = card_players[k];
  const CardPlayer& other = card_players[1 - k];
  const CardDefinition& c = card_definitions[card];
  const bool second = mode == 2;
  int score = 0;
  // An equalising byte is a marker and not an amount, so the gap to the opponent replaces the sum.
  // An own quarry of 1 against 3 gives 2, which the weight of 40 turns into 80.
  auto own_term = [&](int quantity, int own_value, int other_value) {
    const Sums s = sums_of(c, quantity);
    return s.own_equalises ? other_value - own_value : s.own;
  };
  // The sign is turned round, so what the opponent loses speaks for the card: a sum of -3 counts
  // as +3.
  auto other_term = [&](int quantity, int own_value, int other_value) {
    const Sums s = sums_of(c, quantity);
    return s.other_equalises ? own_value - other_value : -s.other;
  };
  // The weights, in the order of their table.
  score += own_term(CARD_TOWER, own.tower, other.tower) * (own.tower < 10 ? 20 : second ? 5 : 10);
  score += own_term(CARD_WALL, own.wall, other.wall) * (own.wall < 10 ? 5 : second ? 1 : 2);
  score += sums_of(c, CARD_DAMAGE).own * 7;
  for (int q = CARD_QUARRY; q <= CARD_DUNGEON; ++q)
    score += own_term(q, own.producer(q), other.producer(q)) * 40;
  for (int r = 0; r < 3; ++r)
    score += own_term(CARD_BRICKS + r, own.resource(r), other.resource(r)) * 2;
  score += other_term(CARD_TOWER, own.tower, other.tower) * (second ? 10 : 1);
  score += other_term(CARD_WALL, own.wall, other.wall) * (second ? 3 : 1);
  score += -sums_of(c, CARD_DAMAGE).other * (second ? 7 : 1);
  for (int q = CARD_QUARRY; q <= CARD_DUNGEON; ++q)
    score += other_term(q, own.producer(q), other.producer(q)) * (second ? 5 : 1);
  for (int r = 0; r < 3; ++r)
    score += other_term(CARD_BRICKS + r, own.resource(r), other.resource(r)) * (second ? 2 : 1);
  // Play again.
  if (c.effect[0].v[CARD_PLAY_AGAIN] || c.effect[1].v[CARD_PLAY_AGAIN]) score *= 10;
  // What is left of the card's resource after paying, at most 3.
  if (c.kind >= CARD_KIND_BRICK && c.kind <= CARD_KIND_BEAST) {
    const int r = c.kind - 1;
    // Added after the play-again factor and therefore not multiplied by it. A card that costs too
    // much gets a negative amount: 4 bricks against a cost of 6 give -10.
    score += 5 * std::min(own.resource(r) - c.cost[r], 3);
  }
  // A destroyed tower, or the own tower built.
  const Sums tower = sums_of(c, CARD_TOWER), wall = sums_of(c, CARD_WALL), damage = sums_of(c, CARD_DAMAGE);
  if (other.tower + tower.other <= 0) score += 9999;
  // Wall and tower count as one store here: a tower of 5 and a wall of 3 against damage -8 come to
  // 0. This can add to the bonus above.
  if (other.tower + other.wall + damage.other + wall.other + tower.other <= 0) score += 9999;
  if (own.tower + tower.own >= card_game_settings.victory_tower) score += 9999;
  return score;
}

void card_game_ai_turn() {
  const int k = card_turn.current;
  // 1.
  card_turn.acted = true;
  start_clearing_when_waiting();
  const int n = card_game_hand_count(k);
  if (n == 0) return;
  // 2.
  if (card_game_settings.opponent_mode == 0) {
    if (!card_turn.must_discard)
      for (int attempt = 0; attempt < 10; ++attempt) {
        const int position = am_random(0, n - 1);
        if (card_game_can_play(k, position)) {
          card_game_play(k, position);
          return;
        }
      }
    card_game_discard(k, am_random(0, n - 1));
    return;
  }
  // 3.-4.
  struct Entry {
    int position, score;
  };
  std::vector<Entry> list;
  for (int position = 0; position < n; ++position)
    list.push_back({position, card_ai_score(card_players[k].hand[card_game_slot_of(k, position)],
                                            card_game_settings.opponent_mode)});
  // The sort is stable, so equal scores stay in hand order: the leftmost is tried first for
  // playing and the rightmost is met first by the backward search for a discard.
  std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
  // The lowest-scored card that may be discarded; position 0 when none may.
  int discard_choice = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (card_definitions[card_players[k].hand[card_game_slot_of(k, it->position)]].discardable) {
      discard_choice = it->position;
      break;
    }
  // 5.-6.
  if (!card_turn.must_discard)
    for (const Entry& e : list)
      if (e.score >= 0 && card_game_can_play(k, e.position)) {
        // A card with a negative score never gets here, even if it can be paid for; with no other
        // choice the turn falls through to the discard.
        card_game_play(k, e.position);
        return;
      }
  card_game_discard(k, discard_choice);
}
