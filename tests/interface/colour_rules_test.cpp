/*
 * Pins the 16-bit text colours chosen for a value against its maximum, for a condition, and for a
 * mastery rank against what a class and its promotions can reach. Each test builds its expected
 * colours with rgb_to_pixel16, so the comparison is exact to the pixel value.
 */
#include <gtest/gtest.h>

#include "engine/display/PixelFormat.h"
#include "interface/ColourRules.h"
#include "party/CharacterEnums.h"
#include "party/ClassMasteries.h"

namespace {

TEST(ColourRulesTest, ValueAgainstItsMaximum) {
  const uint16_t green = rgb_to_pixel16(0, 255, 0), yellow = rgb_to_pixel16(255, 255, 100),
                 red = rgb_to_pixel16(255, 0, 0);
  // A quarter is the inclusive edge of yellow: 25 of 100 is yellow, 24 is red. Equality yields 0
  // even at 0/0, so an empty maximum is not red unless the value drops below it.
  struct Case {
    int value, maximum;
    uint16_t colour;
  } cases[] = {{101, 100, green}, {100, 100, 0}, {25, 100, yellow}, {24, 100, red},
               {0, 100, red},     {-5, 100, red}, {0, 0, 0},        {-1, 0, red}};
  for (const Case& c : cases) EXPECT_EQ(value_colour(c.value, c.maximum), c.colour) << c.value << "/" << c.maximum;
}

TEST(ColourRulesTest, ConditionsByHowBad) {
  // These yellow and red shades differ from those of the value test, so the constants cannot be
  // shared.
  const uint16_t yellow = rgb_to_pixel16(225, 205, 35), red = rgb_to_pixel16(255, 35, 0),
                 green = rgb_to_pixel16(0, 255, 0);
  EXPECT_EQ(condition_colour(CONDITION_GOOD), 0xFFFF);
  EXPECT_EQ(condition_colour(CONDITION_ZOMBIE), 0xFFFF);
  EXPECT_EQ(condition_colour(CONDITION_ASLEEP), yellow);
  EXPECT_EQ(condition_colour(CONDITION_POISONED_MEDIUM), yellow);
  EXPECT_EQ(condition_colour(CONDITION_POISONED_LIGHT), green);
  EXPECT_EQ(condition_colour(CONDITION_DISEASED_SEVERE), red);
  EXPECT_EQ(condition_colour(CONDITION_ERADICATED), red);
  EXPECT_EQ(condition_colour(CONDITION_CURSED), green);
}

TEST(ColourRulesTest, MasteryAgainstTheClassFamily) {
  const uint16_t white = rgb_to_pixel16(255, 255, 255), yellow = rgb_to_pixel16(255, 255, 0),
                 red = rgb_to_pixel16(255, 0, 0);
  // Knights (classes 0-3) start with the sword: expert, master once promoted, grand master at the end.
  EXPECT_EQ(class_mastery_limit(0, SKILL_SWORD), 2);
  EXPECT_EQ(class_mastery_limit(1, SKILL_SWORD), 3);
  EXPECT_EQ(class_mastery_limit(3, SKILL_SWORD), 4);
  EXPECT_EQ(class_mastery_limit(0, SKILL_FIRE), 0);
  EXPECT_EQ(class_mastery_limit(36, SKILL_SWORD), 0);
  // White means the class's own limit already covers the rank: class 0 has limit 2 and asks for 2.
  EXPECT_EQ(mastery_colour(0, SKILL_SWORD, 2), white);
  EXPECT_EQ(mastery_colour(0, SKILL_SWORD, 4), yellow);  // a final promotion gets there
  EXPECT_EQ(mastery_colour(1, SKILL_SWORD, 4), yellow);
  EXPECT_EQ(mastery_colour(2, SKILL_SWORD, 4), white);
  // A learnable skill tops out at master, so grand master is red for the whole family.
  EXPECT_EQ(mastery_colour(0, SKILL_CHAIN, 3), yellow);
  EXPECT_EQ(mastery_colour(2, SKILL_CHAIN, 4), red);
  // Class 0 has limit 0 in fire and no promotion raises it, so even rank 1 is red.
  EXPECT_EQ(mastery_colour(0, SKILL_FIRE, 1), red);
}

}  // namespace
