// The character popup's texts and height, the hireling popup's text and the remaining-time text
// of the buff lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "engine/data/Font.h"
#include "interface/CharacterPopups.h"
#include "interface/ColourRules.h"
#include "interface/ui_art_fixture.h"
#include "party/Events.h"
#include "party/NPCTable.h"
#include "party/Party.h"

namespace {

// Checks the text builders of the popups by comparing whole strings or searching for fragments in
// them. The fixture puts short English words into the global text slots the builders read, loads
// the popup font from the icon archive and gives the party its starting state. Each test then sets
// only the player, hireling or tick values it needs. The font and party are globals, so they are
// reset after each test, before the base fixture is torn down.
class CharacterPopupsTest : public ui_test::UiArtTest {
 protected:
  void SetUp() override {
    UiArtTest::SetUp();
    static constexpr std::pair<int, const char*> kTexts[] = {
        {56, "day"},       {57, "days"},           {109, "hour"},  {110, "hours"},     {436, "minutes"},
        {437, "minute"},   {438, "seconds"},       {439, "second"}, {108, "HP"},       {212, "SP"},
        {47, "Condition"}, {172, "Quick spell"},   {153, "None"},  {450, "Buffs %s"}, {429, "%s the %s"}};
    for (const auto& [index, text] : kTexts) global_text[index] = text;
    font_arrus = Font::load(icons_archive, "arrus.fnt", {"FONTPAL"});
    ASSERT_NE(font_arrus, nullptr);
    party.init_static();
  }
  void TearDown() override {
    // Teardown also runs when the font assertion in SetUp failed; deleting a null pointer is then
    // harmless.
    delete font_arrus;
    font_arrus = nullptr;
    party = Party{};
    UiArtTest::TearDown();
  }
};

// Durations are in ticks, 256 to a minute, so 128 ticks are 30 seconds and one second is about
// 4.27 ticks.
constexpr int64_t kMinute = 256, kHour = 60 * kMinute, kDay = 24 * kHour;

TEST_F(CharacterPopupsTest, RemainingTimeNamesDaysHoursMinutesAndSecondsAsTheyFit) {
  // Each expected text starts with a carriage return and the digits 020, and the number follows
  // directly: "\r0203 hours" is that prefix and then 3. Zero and negative times leave the prefix
  // alone.
  const struct {
    int64_t ticks;
    const char* text;
  } cases[] = {
      {3 * kHour + 5 * kMinute, "\r0203 hours 5 minutes "},
      {3 * kHour + 5 * kMinute + 128, "\r0203 hours 5 minutes "},  // 30 seconds, not shown with hours
      {2 * kDay + 3 * kHour + 5 * kMinute, "\r0202 days 3 hours "},  // no minutes with days
      {1 * kDay, "\r0201 day "},
      {1 * kHour + 1 * kMinute, "\r0201 hour 1 minute "},
      {5 * kMinute + 128, "\r0205 minutes 30 seconds "},
      {1 * kMinute + 5, "\r0201 minute 1 second "},                  // 5 ticks: 1.17 seconds
      {2 * kDay + 40 * kMinute + 128, "\r0202 days 30 seconds "},      // seconds when the hours are 0
      {0, "\r020"},
      {-500, "\r020"},
  };
  for (const auto& c : cases) EXPECT_EQ(remaining_time_text(c.ticks), c.text) << c.ticks;
}

TEST_F(CharacterPopupsTest, WithoutBuffsThePopupSaysNoneAndTakesItsLeastHeight) {
  const int line = font_arrus->line_height();
  // With a line height of 0 the three height checks could not tell the buff counts apart.
  ASSERT_GT(line, 0);
  EXPECT_EQ(character_popup_height(0), 162);
  EXPECT_EQ(character_popup_height(1), line + 162);
  EXPECT_EQ(character_popup_height(3), 3 * line + 162);
  EXPECT_EQ(buff_list_heading(0), "Buffs None");
  EXPECT_EQ(buff_list_heading(2), "Buffs ");
}

TEST_F(CharacterPopupsTest, HitPointsAtTheirMaximumUseTheTextColourAndOneAboveIsGreen) {
  Player& p = party.players[0];
  std::snprintf(p.name, sizeof p.name, "Ann");
  const int max = p.get_max_health();
  p.hit_points = max;
  std::string text = character_popup_text(p);
  char expected[64];
  // A form feed and five digits switch the colour, and 00000 switches back to the default.
  std::snprintf(expected, sizeof expected, "HP : \f00000%d\f00000 / %d\n", max, max);
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  p.hit_points = max + 1;
  text = character_popup_text(p);
  // A colour of 0 would print as 00000, and the raised value would look the same as the one at
  // maximum.
  ASSERT_NE(value_colour(max + 1, max), 0);
  std::snprintf(expected, sizeof expected, "HP : \f%05u%d\f00000 / %d\n", unsigned(value_colour(max + 1, max)), max + 1, max);
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // No quick spell: text 153.
  EXPECT_NE(text.find("Quick spell: None"), std::string::npos) << text;
  EXPECT_NE(text.find("Ann the "), std::string::npos) << text;
}

TEST_F(CharacterPopupsTest, TheHirelingTextIsTheProfessionsDescriptionElseItsSecondText) {
  NPCRecord npc;
  npc.profession = 7;
  party.set_hired_npc(0, npc, "Ann");
  npc.profession = 8;
  // The same record is reused with another profession, so slot 0 must still answer with profession
  // 7.
  party.set_hired_npc(1, npc, "Bob");
  // The profession table is shared by the whole program. The checks below are EXPECTs, which do
  // not leave the test on failure, so the restoring lines at the end still run.
  const NPCProfession saved7 = npc_table.professions[7], saved8 = npc_table.professions[8];
  npc_table.professions[7].benefit = "Guides the party";
  npc_table.professions[7].action = "Guide";
  npc_table.professions[8].benefit = nullptr;
  npc_table.professions[8].action = "Cooks";
  EXPECT_STREQ(hireling_popup_text(0), "Guides the party");
  EXPECT_STREQ(hireling_popup_text(1), "Cooks");
  EXPECT_STREQ(hireling_popup_text(2), "");  // past the list
  npc_table.professions[7] = saved7;
  npc_table.professions[8] = saved8;
}

}  // namespace
