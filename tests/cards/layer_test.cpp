// The drawing layer: the half blend in both pixel formats, the colour key, blits outside a
// begin/end, clipping, bad pictures, and the particle emitters and bursts.
#include <gtest/gtest.h>

#include "cards/cards_fixture.h"
#include "cards/screen_fixture.h"
#include "engine/data/PCXImage.h"

namespace {

using cards_test::CardScreenTest;
using cards_test::CardsTest;

TEST(CardLayer, HalfBlendOfWhiteAndBlackIsMidGreyInBothFormats) {
  EXPECT_EQ(am_half_blend(0xFFFF, 0x0000, 6), 0x7BEF);
  EXPECT_EQ(am_half_blend(0x0000, 0xFFFF, 6), 0x7BEF);
  EXPECT_EQ(am_half_blend(0x7FFF, 0x0000, 5), 0x3DEF);
  EXPECT_EQ(am_half_blend(0xFFFF, 0xFFFF, 6), 0xF7DE);
  // No channel carries into the next: pure red with pure green.
  EXPECT_EQ(am_half_blend(0xF800, 0x07E0, 6), 0x7800 + 0x03E0);
}

TEST(CardLayer, PointInRectangleIsInclusive) {
  EXPECT_TRUE(am_point_in_rect(10, 20, 10, 20, 30, 40));
  EXPECT_TRUE(am_point_in_rect(30, 40, 10, 20, 30, 40));
  EXPECT_FALSE(am_point_in_rect(31, 40, 10, 20, 30, 40));
  EXPECT_FALSE(am_point_in_rect(10, 19, 10, 20, 30, 40));
}

TEST_F(CardScreenTest, BlitsKeyBlendClipAndNeedABeginAndALockedBuffer) {
  start();
  const PCXImage& sprites = am_sprites();
  auto sprite = [&](int x, int y) { return sprites.pixels[size_t(y) * size_t(sprites.width) + size_t(x)]; };
  auto shown = [&](int x, int y) { return screen.pixels[size_t(y) * size_t(screen.pixels_pitch) + size_t(x)]; };
  // The roof is keyed: its top corners are pure blue in the picture and never reach the screen.
  ASSERT_EQ(sprite(kTowerRoofRect.left, kTowerRoofRect.top), am_colour_key());
  am_begin(CardSource::sprites);
  const uint16_t before = shown(300, 100);
  Blit_Chroma(kTowerRoofRect, 300, 100, 0, CARD_BLIT_COPY);
  EXPECT_EQ(shown(300, 100), before);
  EXPECT_EQ(shown(300 + 33, 100 + 50), sprite(kTowerRoofRect.left + 33, kTowerRoofRect.top + 50));
  // Blend mode on a copy: half of each.
  const uint16_t under = shown(10, 400);
  Blit_Copy(kCardBackRect, 10, 400, CARD_BLIT_BLEND);
  EXPECT_EQ(shown(10, 400), am_half_blend(sprite(kCardBackRect.left, 0), under, 6));
  // Over the screen's edge and past the picture's: cut, no fault (the sanitizer watches).
  Blit_Copy({900, 1300, 1100, 1500}, 600, 440, CARD_BLIT_COPY);
  Blit_Copy({-50, -50, 96, 128}, -30, -30, CARD_BLIT_COPY);
  am_end();
  // Outside a begin/end nothing is drawn.
  am_present();
  const plat::Frame kept = last_frame();
  Blit_Copy({0, 0, 640, 480}, 0, 0, CARD_BLIT_COPY);
  am_present();
  EXPECT_TRUE(last_frame().pixels == kept.pixels);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CardScreenTest, PicturesOfTheWrongSizeEndWithUnableToLoad) {
  std::vector<datagen::LodItem> items;
  items.push_back({"layout.pcx", datagen::make_plain_entry("layout.pcx", datagen::make_pcx(datagen::Image(320, 240))), 0, 0});
  items.push_back({"sprites.pcx", datagen::make_plain_entry("sprites.pcx", datagen::make_pcx(datagen::Image(200, 200))), 0, 0});
  icons_archive.release_all();
  icons_archive.file().close_and_free();
  write_icons(items);
  auto code = engine_test::exit_code_of([] { am_load_layout(); });
  ASSERT_TRUE(code.has_value());
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().text.find("layout.pcx"), std::string::npos) << boxes.back().text;
  code = engine_test::exit_code_of([] { am_load_sprites(); });
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(boxes.back().text.find("sprites.pcx"), std::string::npos) << boxes.back().text;
  EXPECT_EQ(am_layout().pixels, nullptr);
  EXPECT_EQ(am_sprites().pixels, nullptr);
}

// Runs an emitter to its end; gives the number of particles spawned.
int spawned_until_finished(CardEmitter& e) {
  int spawned = 0;
  for (int frame = 0; frame < 200 && emitter_status(e) != CARD_EMITTER_FINISHED; ++frame) {
    const int before = e.to_spawn;
    emitter_update(e);
    spawned += before - e.to_spawn;
  }
  return spawned;
}

TEST_F(CardsTest, BurstsOfLossesAndGains) {
  card_bursts_create();
  ASSERT_TRUE(card_burst(-3, 122, 296));
  ASSERT_TRUE(card_burst(20, 573, 92));
  EXPECT_EQ(card_bursts.gain[0], 0);
  EXPECT_EQ(card_bursts.gain[1], 1);
  EXPECT_EQ(card_bursts.emitters[0].to_spawn, 30);
  EXPECT_EQ(card_bursts.emitters[1].to_spawn, 150);
  EXPECT_EQ(card_bursts.emitters[0].gravity, 32768);
  EXPECT_EQ(card_bursts.emitters[0].life_min, 5);
  EXPECT_EQ(card_bursts.emitters[0].life_max, 15);
  // Fifty per frame: the loss spawns all 30 at once, the gain over three frames.
  card_bursts_update();
  EXPECT_EQ(card_bursts.emitters[0].to_spawn, 0);
  EXPECT_EQ(emitter_status(card_bursts.emitters[0]), CARD_EMITTER_ALIVE);
  EXPECT_EQ(card_bursts.emitters[1].to_spawn, 100);
  EXPECT_EQ(emitter_status(card_bursts.emitters[1]), CARD_EMITTER_SPAWNING);
  int alive = 0;
  for (const CardParticle& p : card_bursts.emitters[0].particles) {
    if (p.life < 1) continue;
    ++alive;
    EXPECT_GE(p.x, 102);
    EXPECT_LE(p.x, 142);
    EXPECT_GE(p.life, 5);
    EXPECT_LE(p.life, 15);
  }
  EXPECT_EQ(alive, 30);
  EXPECT_EQ(spawned_until_finished(card_bursts.emitters[1]), 100);
  EXPECT_EQ(emitter_status(card_bursts.emitters[1]), CARD_EMITTER_FINISHED);
  // A gain of 14 starts 140, of 15 the most, 150.
  CardEmitter e;
  emitter_create(e);
  emitter_configure(e, 0, 0, 10, 10, 150, 0, 50.0f, 5, 15);
  emitter_start(e, std::min(10 * 14, 150));
  EXPECT_EQ(spawned_until_finished(e), 140);
  emitter_free(e);
}

TEST_F(CardsTest, AnEleventhBurstIsDroppedAndAFinishedEmitterIsReused) {
  card_bursts_create();
  for (int i = 0; i < kCardEmitters; ++i) EXPECT_TRUE(card_burst(-1, 100, 100)) << i;
  EXPECT_FALSE(card_burst(5, 200, 200));
  // Let the third finish: the next burst takes it.
  CardEmitter& third = card_bursts.emitters[2];
  spawned_until_finished(third);
  ASSERT_EQ(emitter_status(third), CARD_EMITTER_FINISHED);
  EXPECT_TRUE(card_burst(5, 200, 200));
  EXPECT_EQ(card_bursts.gain[2], 1);
  EXPECT_EQ(third.to_spawn, 50);
  // Before the game creates its emitters, and after it frees them, no burst starts.
  card_bursts_free();
  EXPECT_FALSE(card_burst(5, 200, 200));
}

TEST(CardLayer, EmitterWithoutItsMarkAnswersTwoOrThree) {
  CardEmitter e;
  EXPECT_EQ(emitter_status(e), CARD_EMITTER_NO_MARK);
  EXPECT_EQ(emitter_configure(e, 0, 0, 10, 10, 150, 0, 50.0f, 5, 15), CARD_EMITTER_INVALID);
  EXPECT_EQ(emitter_start(e, 10), CARD_EMITTER_INVALID);
  EXPECT_EQ(emitter_update(e), CARD_EMITTER_INVALID);
  EXPECT_EQ(emitter_stop(e), CARD_EMITTER_INVALID);
  EXPECT_EQ(emitter_free(e), CARD_EMITTER_INVALID);
  EXPECT_EQ(e.to_spawn, 0);
  EXPECT_TRUE(e.particles.empty());
  // Freed, it loses the mark.
  emitter_create(e);
  EXPECT_EQ(emitter_configure(e, 0, 0, 10, 10, 150, 0, 50.0f, 5, 15), CARD_EMITTER_OK);
  EXPECT_EQ(emitter_start(e, 10), CARD_EMITTER_OK);
  EXPECT_EQ(emitter_status(e), CARD_EMITTER_SPAWNING);
  EXPECT_EQ(emitter_free(e), CARD_EMITTER_OK);
  EXPECT_EQ(emitter_status(e), CARD_EMITTER_NO_MARK);
  EXPECT_TRUE(e.particles.empty());
  EXPECT_EQ(emitter_start(e, 10), CARD_EMITTER_INVALID);
}

}  // namespace
