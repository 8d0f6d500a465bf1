// The card game's screen: the turn's frames, the moves of the human and the computer, the cards'
// flights, the table, and the three drawing passes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cards/CardGame.h"
#include "cards/am_dq.h"
#include "engine/data/Font.h"
#include "engine/display/PixelFormat.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "plat/clock.h"
#include "plat/messages.h"

namespace {

// The frame wait: 6 ticks of 1/128 s on the millisecond clock (the game timer stands still inside
// a house).
constexpr uint32_t kFrameTicks = 6;
uint32_t last_frame_ms = 0;

// Holds each frame to at least 6/128 s, which is 46.875 ms. The test first passes at 47 ms, as 47
// * 128 = 6016 reaches 6000 while 46 * 128 = 5888 does not.
void wait_for_frame() {
  for (;;) {
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps round to 0.
    const uint32_t elapsed = plat::GetTickCount() - last_frame_ms;
    if (uint64_t(elapsed) * 128 >= uint64_t(kFrameTicks) * 1000) break;
    const uint32_t left = static_cast<uint32_t>((uint64_t(kFrameTicks) * 1000 + 127) / 128) - elapsed;
    plat::Sleep(std::max<uint32_t>(left, 1));
  }
  // The clock is read afresh, so a late frame is not made up for by shorter ones after it.
  last_frame_ms = plat::GetTickCount();
}

bool is_human(int player) { return card_players[player].human != 0; }

// Covers both the played or discarded card and the newly drawn one; while either moves,
// card_game_turn_frame accepts no move.
bool card_flying() { return card_turn.flight.card >= 0 || card_turn.fly_in > 0; }

// Turns a pending request into the five frames that step_clearing counts down. The flag is
// consumed here, so one request clears the table once.
void start_clearing_when_waiting() {
  if (!card_turn.clear_requested) return;
  card_turn.clear_requested = false;
  card_turn.clear_countdown = 5;
}

// Where a hand position's card is drawn now: its place, its offset, and the fly-in of the newest.
void card_position(int player, int position, int count, int* x, int* y) {
  // A position counts the cards from left to right, while a slot indexes the stored hand and its
  // offsets, so the two must not be mixed.
  const int slot = card_game_slot_of(player, position);
  card_hand_place(position, count, x, y);
  *x += card_players[player].offset[slot][0];
  *y += card_players[player].offset[slot][1];
  if (slot == card_turn.newest_slot && card_turn.fly_in > 0) {
    // The fly-in runs down from 10 to 0: at 4, done is 6 and the card stands six tenths of the way
    // from the deck to its place.
    const int done = 10 - card_turn.fly_in;
    *x = kDeckX + (*x - kDeckX) * done / 10;
    *y = kDeckY + (*y - kDeckY) * done / 10;
  }
}

// The human's hand card under the mouse (the last drawn of those under it), -1 none.
int hand_card_under_mouse() {
  const int k = card_turn.current;
  if (!is_human(k)) return -1;
  const int n = card_game_hand_count(k);
  int found = -1;
  // There is no early exit, because in an overlapping hand the later position is drawn on top and
  // must win.
  for (int position = 0; position < n; ++position) {
    int x, y;
    card_position(k, position, n, &x, &y);
    if (am_point_in_rect(card_game_input.mouse_x, card_game_input.mouse_y, x, y, x + kCardWidth - 1,
                         y + kCardHeight - 1))
      found = position;
  }
  return found;
}

int first_free_table_slot() {
  for (int j = 0; j < kCardTableSlots; ++j)
    if (card_turn.table[j].card < 0) return j;
  return -1;
}

// One frame of the card in flight at the turn's counter value f.
void step_flight(int f) {
  // The counter falls by one a frame from 19. A played card moves to the centre until 15, rests
  // there, heads for the table from 5 and lands at 0. A discarded one moves straight to its slot
  // and lands at 10; the frames left after that find no card and do nothing.
  CardFlight& fl = card_turn.flight;
  if (fl.card < 0) return;
  card_turn.redraw = true;
  if (fl.discard) {
    if (f > 10) {
      fl.x += fl.step_x;
      fl.y += fl.step_y;
    } else if (f == 10) {
      // The slot is checked again on landing, so a card already lying there is not overwritten.
      if (fl.target_slot >= 0 && card_turn.table[fl.target_slot].card < 0) {
        CardTableSlot& s = card_turn.table[fl.target_slot];
        s.card = fl.card;
        s.discarded = 1;
        s.x = s.home_x;
        s.y = s.home_y;
      }
      fl.card = -1;
    }
    return;
  }
  if (f > 15) {
    fl.x += fl.step_x;
    fl.y += fl.step_y;
  } else if (f == 15) {
    fl.x = kCardCentreX;
    fl.y = kCardCentreY;
    // The effect is applied on reaching the centre, not at the click. The counter passes 15 once
    // per flight, so it is applied once.
    card_game_apply_effect(fl.card, fl.player);
  } else if (f == 5) {
    // The slot is picked this late so that a clearing begun with the move, which ends in the frame
    // where the counter is 15, has already freed the table. With no free slot, the card disappears
    // at 0 without being laid down.
    fl.target_slot = first_free_table_slot();
    if (fl.target_slot >= 0) {
      const CardTableSlot& s = card_turn.table[fl.target_slot];
      // Four steps follow and the landing at 0 covers the rest, including what the division drops:
      // for a distance of 52 the step is 10, four steps make 40 and the landing adds 12.
      fl.step_x = (s.home_x - fl.x) / 5;
      fl.step_y = (s.home_y - fl.y) / 5;
    }
  } else if (f > 0 && f < 5) {
    fl.x += fl.step_x;
    fl.y += fl.step_y;
  } else if (f == 0) {
    if (fl.target_slot >= 0 && card_turn.table[fl.target_slot].card < 0) {
      CardTableSlot& s = card_turn.table[fl.target_slot];
      s.card = fl.card;
      s.discarded = 0;
      s.x = s.home_x;
      s.y = s.home_y;
    }
    fl.card = -1;
  }
}

// Slides the cards on the table for five frames, then empties all slots in the last one.
void step_clearing() {
  if (card_turn.clear_countdown <= 0) return;
  card_turn.redraw = true;
  for (CardTableSlot& s : card_turn.table)
    if (s.card >= 0) {
      s.x += s.step_x;
      s.y += s.step_y;
    }
  if (--card_turn.clear_countdown > 0) return;
  // Every card leaves the table; the last one stays shown on the pile.
  for (int j = kCardTableSlots - 1; j >= 0; --j)
    if (card_turn.table[j].card >= 0) {
      // The search runs from the highest slot down. If the table is empty, the pile keeps the card
      // it showed before.
      card_turn.pile_card = card_turn.table[j].card;
      break;
    }
  for (CardTableSlot& s : card_turn.table) {
    s.card = -1;
    s.discarded = 0;
    // The slide has changed the positions, so they go back to home for the next cards.
    s.x = s.home_x;
    s.y = s.home_y;
  }
}

// The human's move from the frame's event.
void human_move() {
  const int k = card_turn.current;
  const int event = card_game_input.event;
  if (event != CARD_EVENT_LEFT_CLICK && event != CARD_EVENT_RIGHT_CLICK) return;
  // This was set at the end of an earlier frame, so the click acts on the card last found under
  // the mouse.
  const int position = card_turn.hovered;
  if (position < 0) return;
  bool done;
  // While a discard is due, a left click discards too, so no card can be played before it is done.
  if (card_turn.must_discard || event == CARD_EVENT_RIGHT_CLICK) {
    done = card_game_discard(k, position);
    if (done && card_turn.owed_discards > 0) {
      --card_turn.owed_discards;
      // The duty to discard lasts while the hand is still above the allowed size; this is worked
      // out again after each owed discard.
      card_turn.must_discard = card_game_hand_count(k) > card_game_settings.hand_size;
    }
  } else {
    done = card_game_play(k, position);
  }
  // A refused card leaves the turn as it was, and the human may click again.
  if (!done) return;
  card_turn.acted = true;
  start_clearing_when_waiting();
}

bool any_burst_running() {
  for (int i = 0; i < kCardEmitters; ++i)
    if (card_bursts.in_use[i] && emitter_status(card_bursts.emitters[i]) != CARD_EMITTER_FINISHED) return true;
  return false;
}

// Nothing moves and the human's move is awaited: the loop may wait for the next message.
bool waiting_for_human() {
  // Each condition stands for work that needs another frame. If one were left out, the loop could
  // sleep in the middle of an animation or with a redraw pending until a message happened to
  // arrive.
  return is_human(card_turn.current) && !card_turn.acted && !card_flying() && card_turn.clear_countdown == 0 &&
         !card_turn.redraw && !card_game_input.redraw && !card_turn.game_over && !any_burst_running();
}

// ---- drawing ----

uint16_t white() { return rgb_to_pixel16(255, 255, 255); }

void draw_number_centred(int value, int x, int y) {
  if (!font_comic) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  am_draw_text(font_comic, x - font_comic->text_width(text) / 2, y, white(), text);
}

void draw_digits(int value, int x, int y, bool big, int resource) {
  char text[16];
  // Raising negatives to 0 also keeps a minus sign out of the text, which would give a digit index
  // below 0.
  const int n = std::snprintf(text, sizeof text, "%d", std::max(value, 0));
  const int advance = big ? kBigDigitWidth : kSmallDigitWidth;
  // Big numbers shift left by 6 pixels for each digit after the first, so 12 starts at x - 6;
  // small numbers always start at x.
  if (big) x -= 6 * (n - 1);
  for (int i = 0; i < n; ++i) {
    const int d = text[i] - '0';
    const CardArtRect r = big ? big_digit_rect(d) : small_digit_rect(resource, d);
    Blit_Chroma(r, x + i * advance, y - r.height() / 2, am_colour_key(), CARD_BLIT_COPY);
  }
}

void draw_static_pass() {
  am_begin(CardSource::sprites);
  for (int side = 0; side < 2; ++side) Blit_Copy(kNamePlateRect[side], kNamePlateX[side], kNamePlateY, CARD_BLIT_COPY);
  const uint16_t key = am_colour_key();
  for (int side = 0; side < 2; ++side) {
    Blit_Chroma(kTowerBaseRect, kTowerBaseX[side], kCardGroundY, key, CARD_BLIT_COPY);
    Blit_Chroma(kWallBaseRect, kWallBaseX[side], kCardGroundY, key, CARD_BLIT_COPY);
    Blit_Chroma(kBannerRect, kBannerX[side], kBannerY, key, CARD_BLIT_COPY);
  }
  am_end();
}

void draw_table_pass() {
  const int k = card_turn.current;
  const CardPlayer& p = card_players[k];
  const uint16_t key = am_colour_key();
  am_begin(CardSource::sprites);
  // The pile: the back of the deck, the last card taken off the table on it.
  Blit_Copy(card_turn.pile_card >= 0 ? card_face_rect(card_definitions[card_turn.pile_card].picture) : kCardBackRect,
            kDeckX, kDeckY, CARD_BLIT_COPY);
  // The current player's hand.
  const int n = card_game_hand_count(k);
  for (int position = 0; position < n; ++position) {
    int x, y;
    card_position(k, position, n, &x, &y);
    const int card = p.hand[card_game_slot_of(k, position)];
    // The computer's hand is shown face down. In the human's hand, cards that cannot be played now
    // are blended instead of copied.
    if (!is_human(k))
      Blit_Copy(kCardBackRect, x, y, CARD_BLIT_COPY);
    else
      Blit_Copy(card_face_rect(card_definitions[card].picture), x, y,
                card_game_can_play(k, position) ? CARD_BLIT_COPY : CARD_BLIT_BLEND);
  }
  // The table.
  for (const CardTableSlot& s : card_turn.table) {
    if (s.card < 0) continue;
    Blit_Copy(card_face_rect(card_definitions[s.card].picture), s.x, s.y, CARD_BLIT_COPY);
    if (s.discarded) Blit_Chroma(kDiscardMarkRect, s.x, s.y, key, CARD_BLIT_COPY);
  }
  // Towers and walls.
  const int vt = std::max(card_game_settings.victory_tower, 1);
  for (int side = 0; side < 2; ++side) {
    const CardPlayer& q = card_players[side];
    // The height is the share of the victory tower, capped at full: 25 of 50 gives half of
    // kTowerMaxHeight. Multiplying first keeps the integer division from dropping the fraction.
    const int h = std::min(q.tower, vt) * kTowerMaxHeight / vt;
    if (h > 0)
      Blit_Copy({kTowerBodyRect.left, kTowerBodyRect.top, kTowerBodyRect.right, kTowerBodyRect.top + h}, kTowerX[side],
                kCardGroundY - h, CARD_BLIT_COPY);
    // The roof moves up with the height and is drawn even for a tower of 0.
    Blit_Chroma(kTowerRoofRect, kRoofX[side], 203 - h, key, CARD_BLIT_COPY);
    // Two pixels per wall point, up to 100 points: a wall of 15 is 30 pixels high, and anything
    // above 100 stays at 200.
    const int w = std::min(q.wall, 100) * 2;
    if (w > 0)
      Blit_Chroma({kWallRect.left, kWallRect.top, kWallRect.right, kWallRect.top + w}, kWallX[side], kCardGroundY - w,
                  key, CARD_BLIT_COPY);
  }
  // Texts and numbers.
  static constexpr int kNameX[2] = {47, 595};
  static constexpr int kTowerTextX[2] = {123, 515};
  static constexpr int kWallTextX[2] = {188, 451};
  static constexpr int kProducerY[3] = {92, 164, 236};
  static constexpr int kResourceY[3] = {114, 186, 258};
  static constexpr int kProducerX[2] = {14, 561};
  static constexpr int kResourceX[2] = {10, 557};
  for (int side = 0; side < 2; ++side) {
    const CardPlayer& q = card_players[side];
    if (font_comic) {
      // The four extra bytes hold the three stars that mark the current player and leave room for
      // the terminator.
      char name[sizeof q.name + 4];
      std::snprintf(name, sizeof name, "%.*s%s", int(sizeof q.name - 1), q.name, side == k ? "***" : "");
      am_draw_text(font_comic, kNameX[side] - font_comic->text_width(name) / 2, 21, white(), name);
    }
    draw_number_centred(q.tower, kTowerTextX[side], 305);
    draw_number_centred(q.wall, kWallTextX[side], 305);
    for (int i = 0; i < 3; ++i) {
      // Producers are shown one higher than stored, so a stored 1 appears as 2; resources are
      // shown as stored.
      draw_digits(q.producer(i) + 1, kProducerX[side], kProducerY[i], true, 0);
      draw_digits(q.resource(i), kResourceX[side], kResourceY[i], false, i);
    }
  }
  if (card_turn.must_discard && is_human(k) && font_comic && font_arrus) {
    const char* prompt = shell_game_text(266);
    am_draw_text(font_comic, 320 - font_arrus->text_width(prompt) / 2, 306, rgb_to_pixel16(255, 255, 155), prompt);
  }
  am_end();
}

void draw_moving_pass() {
  const int k = card_turn.current;
  am_begin(CardSource::sprites);
  const CardFlight& f = card_turn.flight;
  if (f.card >= 0) Blit_Copy(card_face_rect(card_definitions[f.card].picture), f.x, f.y, CARD_BLIT_COPY);
  // Bursts advance in this pass, which is why card_game_turn_frame keeps drawing while one is
  // running.
  card_bursts_update();
  if (is_human(k)) {
    const int n = card_game_hand_count(k);
    const uint16_t black = rgb_to_pixel16(0, 0, 0);
    for (int position = 0; position < n; ++position) {
      // The hovered card's outline is left for last, so that a neighbour's black outline cannot
      // cross it when the hand overlaps.
      if (position == card_turn.hovered) continue;
      int x, y;
      card_position(k, position, n, &x, &y);
      am_rectangle(x, y, x + kCardWidth - 1, y + kCardHeight - 1, black, false);
    }
    if (card_turn.hovered >= 0 && card_turn.hovered < n) {
      int x, y;
      card_position(k, card_turn.hovered, n, &x, &y);
      const uint16_t colour = card_game_can_play(k, card_turn.hovered) ? white() : rgb_to_pixel16(255, 0, 0);
      am_rectangle(x, y, x + kCardWidth - 1, y + kCardHeight - 1, colour, false);
    }
  }
  card_bursts_draw();
  am_end();
}

}  // namespace

void card_hand_place(int position, int count, int* x, int* y) {
  const int n = std::max(count, 1);
  // The free width is split into equal gaps between the cards and at both ends: 60 free pixels
  // with five cards make six gaps of 10. When the cards are wider than the table, the gap turns
  // negative and they overlap.
  const int gap = (kCardTableWidth - kCardWidth * n) / (n + 1);
  *x = gap + position * (kCardWidth + gap);
  *y = kHandY;
}

// The order matters, since later passes paint over earlier ones: the flying card, the outlines and
// the bursts must come after the table.
void card_game_draw_frame() {
  draw_static_pass();
  draw_table_pass();
  draw_moving_pass();
  am_present_and_restore();
}

void card_game_turn_begin() {
  // The counter is lowered before use, so the first frame of a flight sees 19.
  card_turn.flight_counter = 20;
  card_turn.flight = CardFlight{};
  card_turn.acted = false;
  if (card_turn.newest_slot >= 0) card_turn.fly_in = 10;
}

// Runs one frame and returns true when the turn is over. Moves come first, then animation, then
// hovering and drawing, so the picture shows the state this frame produced.
bool card_game_turn_frame(bool* again) {
  *again = false;
  if (card_turn.game_over) return true;
  const int k = card_turn.current;
  // 3.-4.
  if (!card_turn.acted && !card_flying()) {
    if (!is_human(k)) {
      start_clearing_when_waiting();
      card_game_ai_turn();
      card_turn.acted = true;
    } else {
      human_move();
    }
  }
  // 5.
  if (card_turn.fly_in > 0) {
    card_turn.redraw = true;
    // In place: a later action of the same turn does not fly it in again.
    if (--card_turn.fly_in == 0) card_turn.newest_slot = -1;
  }
  step_clearing();
  if (card_turn.acted) {
    // The counter runs only after a move, so a human may think for as long as they like.
    const int f = --card_turn.flight_counter;
    step_flight(f);
    if (f < 0) {
      // With no extra play the turn ends; with one it ends and again is set. With two or more it
      // goes on here: 2 drops to 1, another move follows, and its end then reports again.
      if (card_turn.extra_plays < 2) {
        *again = card_turn.extra_plays >= 1;
        return true;
      }
      --card_turn.extra_plays;
      card_turn.acted = false;
      card_turn.flight_counter = 20;
    }
  }
  // 6.
  const int hovered = hand_card_under_mouse();
  if (hovered != card_turn.hovered) {
    card_turn.hovered = hovered;
    card_turn.redraw = true;
  }
  if (card_game_input.redraw) {
    card_game_input.redraw = false;
    card_turn.redraw = true;
  }
  if (card_turn.redraw || any_burst_running()) {
    card_turn.redraw = false;
    // Autoplay skips the drawing, though the redraw flag has still been cleared.
    if (!card_game_autoplay) card_game_draw_frame();
  }
  // 7.
  return card_turn.game_over;
}

bool card_game_awaits_human() { return waiting_for_human(); }

bool card_game_player_turn() {
  card_game_turn_begin();
  for (;;) {
    // Autoplay neither waits nor reads messages, so its turns run as fast as the frames can be
    // computed.
    if (!card_game_autoplay) {
      wait_for_frame();
      const bool dispatched = am_pump_messages();
      // Sleeping is allowed only if no message was just handled; otherwise a fresh click would sit
      // unprocessed until the next message came.
      if (!dispatched && waiting_for_human()) plat::WaitMessage();
    }
    bool again;
    if (card_game_turn_frame(&again)) return again;
  }
}
