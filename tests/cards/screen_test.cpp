// The card table's screen: the human's clicks (while a card flies, unaffordable, "Lodestone",
// must-discard), the hover outline, the computer's turn with the game timer paused, and the drawn
// table checked by its geometry, by hash and by eye (ORV_CARD_SHOTS).
#include <gtest/gtest.h>

#include "cards/screen_fixture.h"

namespace {

using cards_test::CardScreenTest;

TEST_F(CardScreenTest, ClicksWhileACardFliesInAreIgnored) {
  start();
  give_hand({30, 8, 64, 15, 37});
  set_side(0, 20, 5, 50, 50, 50);
  card_turn.newest_slot = 4;
  card_turn.fly_in = 10;
  hover(0);
  EXPECT_EQ(card_turn.hovered, 0);
  // The drawn card is still flying in: nine more frames.
  for (int i = 0; i < 8; ++i) {
    frame(CARD_EVENT_LEFT_CLICK);
    EXPECT_FALSE(card_turn.acted) << i;
  }
  EXPECT_EQ(card_game_hand_count(0), 5);
  frame();
  EXPECT_EQ(card_turn.fly_in, 0);
  // In place, it does not fly in again when the turn goes on (a must-discard or an extra play).
  card_game_turn_begin();
  EXPECT_EQ(card_turn.fly_in, 0);
  frame(CARD_EVENT_LEFT_CLICK);
  EXPECT_TRUE(card_turn.acted);
  EXPECT_EQ(card_turn.flight.card, 30);
  // And once a card is in flight, clicks do nothing either.
  hover(0);
  frame(CARD_EVENT_LEFT_CLICK);
  EXPECT_EQ(card_game_hand_count(0), 4);
}

TEST_F(CardScreenTest, UnaffordableCardsAndRightClicksOnLodestoneDoNothing) {
  start();
  give_hand({46, 33, 8});
  set_side(0, 20, 5, 0, 9, 0);  // Sapphire costs 10 gems
  hover(0);
  frame(CARD_EVENT_LEFT_CLICK);
  EXPECT_FALSE(card_turn.acted);
  EXPECT_EQ(card_game_hand_count(0), 3);
  EXPECT_EQ(card_players[0].gems, 9);
  hover(1);
  frame(CARD_EVENT_RIGHT_CLICK);
  EXPECT_FALSE(card_turn.acted);
  EXPECT_EQ(card_game_hand_count(0), 3);
  EXPECT_FALSE(played_sound(123));
  // A right click on another card discards it.
  hover(2);
  frame(CARD_EVENT_RIGHT_CLICK);
  EXPECT_TRUE(card_turn.acted);
  EXPECT_EQ(card_turn.flight.card, 8);
  EXPECT_EQ(card_turn.flight.discard, 1);
}

TEST_F(CardScreenTest, MustDiscardMakesALeftClickDiscard) {
  start();
  give_hand({30, 8, 64, 15, 37, 28});
  set_side(0, 20, 5, 50, 50, 50);
  card_turn.must_discard = true;
  card_turn.owed_discards = 1;
  hover(1);
  frame(CARD_EVENT_LEFT_CLICK);
  EXPECT_TRUE(card_turn.acted);
  EXPECT_EQ(card_turn.flight.card, 8);
  EXPECT_EQ(card_turn.flight.discard, 1);
  EXPECT_EQ(card_players[0].bricks, 50) << "nothing paid";
  EXPECT_FALSE(card_turn.must_discard);
  EXPECT_EQ(card_turn.owed_discards, 0);
}

TEST_F(CardScreenTest, HoverOutlineTurnsRedWhenThePlayedCardSpentTheResources) {
  start();
  // Ruby (3 gems) and Emerald (6 gems) with 8 gems: both playable until Ruby is played.
  give_hand({37, 42, 8});
  set_side(0, 20, 5, 10, 8, 10);
  card_players[1].tower = 20;
  hover(1);
  card_game_draw_frame();
  int x, y;
  card_hand_place(1, 3, &x, &y);
  x += card_players[0].offset[card_game_slot_of(0, 1)][0];
  y += card_players[0].offset[card_game_slot_of(0, 1)][1];
  EXPECT_EQ(at(last_frame(), x, y), rgb_to_pixel16(255, 255, 255));
  // Another card's black outline.
  int x2, y2;
  card_hand_place(2, 3, &x2, &y2);
  x2 += card_players[0].offset[card_game_slot_of(0, 2)][0];
  y2 += card_players[0].offset[card_game_slot_of(0, 2)][1];
  EXPECT_EQ(at(last_frame(), x2 + 10, y2), 0);
  // Play Ruby: 5 gems left, Emerald is out of reach. The mouse stays where it was; the hand
  // closes up, so point at Emerald again (now position 0).
  card_hand_place(0, 3, &x, &y);
  card_game_set_mouse_position(x + 48, y + 64);
  frame();
  frame(CARD_EVENT_LEFT_CLICK);
  ASSERT_EQ(card_turn.flight.card, 37);
  EXPECT_EQ(card_players[0].gems, 5);
  hover(0);
  ASSERT_EQ(card_players[0].hand[card_game_slot_of(0, card_turn.hovered)], 42);
  card_game_draw_frame();
  card_hand_place(0, 2, &x, &y);
  x += card_players[0].offset[card_game_slot_of(0, 0)][0];
  y += card_players[0].offset[card_game_slot_of(0, 0)][1];
  EXPECT_EQ(at(last_frame(), x, y), rgb_to_pixel16(255, 0, 0));
}

TEST_F(CardScreenTest, ComputerTurnRunsWithTheGameTimerPaused) {
  start();
  game_timer.paused = 1;
  card_turn.current = 1;
  cards_test::give(1, {30, 8, 64, 15, 37});
  set_side(1, 20, 5, 50, 50, 50);
  const uint32_t before = plat::GetTickCount();
  const bool again = card_game_player_turn();
  EXPECT_TRUE(card_turn.acted);
  EXPECT_FALSE(again);
  EXPECT_EQ(card_game_hand_count(1), 4);
  // 21 frames, each but the first at least 6/128 s after the one before.
  EXPECT_GE(plat::GetTickCount() - before, 20u * 6u * 1000u / 128u);
  // The card landed on the table.
  int on_table = 0;
  for (const CardTableSlot& s : card_turn.table) on_table += s.card >= 0 ? 1 : 0;
  EXPECT_EQ(on_table, 1);
}

TEST_F(CardScreenTest, PlayedCardFliesToTheCentreAppliesAndLandsOnTheTable) {
  start();
  give_hand({30, 8});
  set_side(0, 20, 5, 10, 10, 10);
  hover(0);
  frame(CARD_EVENT_LEFT_CLICK);
  ASSERT_TRUE(card_turn.acted);
  // The counter ran 19 at the click frame; five frames to the centre (f 19..15).
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(card_players[0].tower, 20) << "not yet at the centre";
  frame();
  EXPECT_EQ(card_turn.flight.x, kCardCentreX);
  EXPECT_EQ(card_turn.flight.y, kCardCentreY);
  EXPECT_EQ(card_players[0].tower, 23);
  bool done = false;
  int frames = 0;
  while (!done && frames < 40) done = frame(), ++frames;
  EXPECT_TRUE(done);
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(card_turn.table[0].card, 30);
  EXPECT_EQ(card_turn.table[0].discarded, 0);
  EXPECT_EQ(card_turn.flight.card, -1);
}

TEST_F(CardScreenTest, TableFrameGeometryHashAndShot) {
  start(108);
  // A fixed scene: towers 24 and 9 of 30, walls 30 and 0, a discarded and a played card on the
  // table, two bursts running, the human's hand with one card out of reach, the mouse on it.
  give_hand({30, 46, 8, 64, 32});
  cards_test::set_side(0, 24, 30, 2, 1, 0, 12, 7, 3);
  cards_test::set_side(1, 9, 0, 3, 3, 3, 40, 5, 21);
  card_turn.table[0].card = 61, card_turn.table[0].discarded = 1;
  card_turn.table[1].card = 73;
  card_bursts_create();
  card_burst(-3, 122, 296);
  card_burst(20, 573, 92);
  for (int i = 0; i < 3; ++i) card_bursts_update();
  hover(1);
  // The frame at this seed, drawn without the fonts rasterised at build time.
  Font* const fonts[2] = {font_comic, font_arrus};
  font_comic = font_arrus = nullptr;
  card_game_draw_frame();
  EXPECT_EQ(engine_test::hash_pixels16(last_frame().pixels), 1797952398636182657ull);
  font_comic = fonts[0], font_arrus = fonts[1];
  card_game_draw_frame();
  const plat::Frame f = last_frame();
  cards_test::save_shot(f, "card-table");

  // The towers: 24 of 30 is 160 pixels of body above the ground line; 9 of 30 is 60.
  const PCXImage& sprites = am_sprites();
  auto sprite = [&](int x, int y) { return sprites.pixels[size_t(y) * size_t(sprites.width) + size_t(x)]; };
  EXPECT_EQ(at(f, kTowerX[0] + 10, 297 - 160), sprite(kTowerBodyRect.left + 10, 0));
  EXPECT_EQ(at(f, kTowerX[0] + 10, 296), sprite(kTowerBodyRect.left + 10, 159));
  EXPECT_EQ(at(f, kTowerX[1] + 10, 297 - 60), sprite(kTowerBodyRect.left + 10, 0));
  // The roofs' tips sit at 203 - h.
  const int tip_x = kTowerRoofRect.width() / 2;
  EXPECT_EQ(at(f, kRoofX[0] + tip_x, 203 - 160 + 20), sprite(kTowerRoofRect.left + tip_x, 20));
  // The wall: 60 pixels on the left, none on the right.
  EXPECT_EQ(at(f, kWallX[0] + 2, 297 - 50), sprite(kWallRect.left + 2, 10));
  EXPECT_EQ(at(f, kWallX[1] + 2, 297 - 50), am_layout().pixels[size_t(297 - 50) * 640 + size_t(kWallX[1] + 2)]);
  // The hand: five cards; the card out of reach (Sapphire, 10 gems) is drawn half blended.
  for (int position = 0; position < 5; ++position) {
    int x, y;
    card_hand_place(position, 5, &x, &y);
    x += card_players[0].offset[position][0];
    y += card_players[0].offset[position][1];
    const int card = card_players[0].hand[position];
    const CardArtRect r = card_face_rect(card_definitions[card].picture);
    const uint16_t face = sprite(r.left + 40, r.top + 30);
    const uint16_t shown = at(f, x + 40, y + 30);
    if (card == 46) {
      const uint16_t under = am_layout().pixels[size_t(y + 30) * 640 + size_t(x + 40)];
      EXPECT_EQ(shown, am_half_blend(face, under, 6)) << card;
    } else {
      EXPECT_EQ(shown, face) << card;
    }
  }
  // The discard mark lies over the first table card, keyed: the face shows where the mark is blue.
  const CardTableSlot& s0 = card_turn.table[0];
  const CardArtRect face61 = card_face_rect(card_definitions[61].picture);
  EXPECT_EQ(at(f, s0.x + 90, s0.y + 5), sprite(face61.left + 90, face61.top + 5));
  EXPECT_EQ(at(f, s0.x + 48, s0.y + 64), sprite(kDiscardMarkRect.left + 48, kDiscardMarkRect.top + 64));
  // Red and green particles are on the screen.
  int red = 0, green = 0;
  for (uint16_t p : f.pixels) {
    red += p == rgb_to_pixel16(255, 0, 0) ? 1 : 0;
    green += p == rgb_to_pixel16(0, 255, 0) ? 1 : 0;
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0);
  // Pure blue is never drawn.
  for (uint16_t p : f.pixels) ASSERT_NE(p, am_colour_key());
  // The drawing buffer holds the layout again for the next frame.
  am_begin(CardSource::layout);
  ASSERT_NE(screen.pixels, nullptr);
  EXPECT_EQ(screen.pixels[size_t(5) * size_t(screen.pixels_pitch) + 300], am_layout().pixels[5 * 640 + 300]);
  EXPECT_EQ(screen.pixels[size_t(300) * size_t(screen.pixels_pitch) + 124], am_layout().pixels[300 * 640 + 124]);
  am_end();

}

}  // namespace
