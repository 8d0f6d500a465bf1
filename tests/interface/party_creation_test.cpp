// The party-creation screen's actions and popups: the plus button without points, OK refused and
// accepted, a new portrait, a typed, a blank and a cancelled name, class and skill choices, and
// the right-click texts of its buttons.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/input/KeyBindings.h"
#include "interface/PartyCreation.h"
#include "interface/UiActions.h"
#include "party/CreationRules.h"
#include "party/NPCTable.h"
#include "party/tables_fixture.h"
#include "plat/clock.h"
#include "ui_art_fixture.h"

namespace {

constexpr int kStrength = 0;

class PartyCreationTest : public ui_test::UiArtTest {
 protected:
  void SetUp() override {
    UiArtTest::SetUp();
    npc_table.load_names(tables_test::text_of({"h", "Akim\tAnna", "Boris\tBela", "Vadim\tVera"}));
    party.create_default_party(false);
    main_state = MAIN_STATE_PARTY_CREATION;
    open_party_creation();
    sounds.clear();
  }
  void TearDown() override {
    if (key_bindings.mode != TEXT_ENTRY_NONE) key_bindings.end_text_entry(0);
    release_party_creation_font();
    npc_table.free();
    main_state = MAIN_STATE_TITLE;
    UiArtTest::TearDown();
  }

  static int base(int member, int statistic) { return party.players[member].stats[stat_slot_of(statistic)].base; }
  static void type(const char* text) {
    for (const char* c = text; *c; ++c) key_bindings.on_char(static_cast<unsigned char>(*c));
  }
  static int feedback_windows() {
    int n = 0;
    for (const UiWindow& w : ui_windows) n += w.in_use() && is_feedback_kind(w.kind);
    return n;
  }
};

TEST_F(PartyCreationTest, PlusWithNoPointsLeftChangesNothingButPlaysItsSound) {
  ASSERT_EQ(party_creation_points_left(), 0);
  ASSERT_EQ(ui_state, UI_PARTY_CREATION);
  const Party before = party;
  EXPECT_TRUE(party_creation_action(ACTION_RAISE_STATISTIC, 0, 0));
  EXPECT_EQ(std::memcmp(&before, &party, sizeof party), 0);
  EXPECT_EQ(sounds, std::vector<int32_t>{20});
  EXPECT_EQ(feedback_windows(), 1);  // the button pressed, silently
  // Minus gives a point back with its own sound.
  sounds.clear();
  party_creation_action(ACTION_LOWER_STATISTIC, 0, 0);
  EXPECT_EQ(sounds, std::vector<int32_t>{23});
  EXPECT_EQ(party_creation_points_left(), 1);
}

TEST_F(PartyCreationTest, OkWithPointsLeftWarnsForFourSecondsThenAcceptsASpentParty) {
  party_creation_action(ACTION_LOWER_STATISTIC, 0, 0);
  ASSERT_EQ(party_creation_points_left(), 1);
  const int64_t now = plat::GetTickCount();
  party_creation_action(ACTION_FINISH_PARTY, 0, 0);
  EXPECT_EQ(loop_request, LOOP_NONE);
  EXPECT_GE(status_text_expiry, now + 4000);
  EXPECT_LE(status_text_expiry, int64_t(plat::GetTickCount()) + 4000);
  // Spent again but one member short of its fourth skill: still refused.
  party_creation_action(ACTION_RAISE_STATISTIC, 0, 0);
  ASSERT_EQ(party_creation_points_left(), 0);
  party.players[3].skills[SKILL_AIR] = 0;
  status_text_expiry = 0;
  party_creation_action(ACTION_FINISH_PARTY, 0, 0);
  EXPECT_EQ(loop_request, LOOP_NONE);
  EXPECT_GT(status_text_expiry, 0);
  party.players[3].skills[SKILL_AIR] = 1;
  party_creation_action(ACTION_FINISH_PARTY, 0, 0);
  EXPECT_EQ(loop_request, LOOP_PARTY_ACCEPTED);
}

TEST_F(PartyCreationTest, ANewPortraitResetsTheStatisticsAndNamesBySex) {
  // The knight (goblin face 17, a man) becomes face 18, a goblin woman.
  party_creation_action(ACTION_CHOOSE_CHARACTER, 2, 0);
  sounds.clear();
  party_creation_action(ACTION_NEXT_PORTRAIT, 0, 0);
  const Player& p = party.players[0];
  EXPECT_EQ(p.face, 18);
  EXPECT_EQ(p.voice, 18);
  EXPECT_EQ(p.sex, 1);
  for (int s = 0; s < kStatCount; ++s) EXPECT_EQ(base(0, s), creation_stat_default(RACE_GOBLIN, s)) << s;
  EXPECT_TRUE((std::set<std::string>{"Anna", "Bela", "Vera"}.count(p.name))) << p.name;
  EXPECT_EQ(party_creation_column(), 0);
  // The change's sound, then the new face's voice for reaction 102 when it has the line.
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.front(), 66);
  for (size_t i = 1; i < sounds.size(); ++i) EXPECT_EQ((sounds[i] - 4998) / 100, 18) << sounds[i];
  // Back past 17 to 16, a man again; from face 0 backwards the arrows wrap to 19.
  party_creation_action(ACTION_PREVIOUS_PORTRAIT, 0, 0);
  party_creation_action(ACTION_PREVIOUS_PORTRAIT, 0, 0);
  EXPECT_EQ(p.face, 16);
  EXPECT_TRUE((std::set<std::string>{"Akim", "Boris", "Vadim"}.count(p.name))) << p.name;
  party.players[1].face = 0;
  party_creation_action(ACTION_PREVIOUS_PORTRAIT, 1, 0);
  EXPECT_EQ(party.players[1].face, 19);
  // A typed name survives a new portrait.
  std::snprintf(party.players[2].name, sizeof party.players[2].name, "%s", "Typed");
  party.players[2].expression_time = 1;
  party_creation_action(ACTION_NEXT_PORTRAIT, 2, 0);
  EXPECT_STREQ(party.players[2].name, "Typed");
}

TEST_F(PartyCreationTest, AVoiceChangeKeepsTheSex) {
  // Face 3 (the thief) is a man: the next male voice after 3 is 8, the previous before 0 is 17.
  party_creation_action(ACTION_NEXT_VOICE, 1, 0);
  EXPECT_EQ(party.players[1].voice, 8);
  EXPECT_EQ(party.players[1].face, 3);
  party.players[1].voice = 0;
  party_creation_action(ACTION_PREVIOUS_VOICE, 1, 0);
  EXPECT_EQ(party.players[1].voice, 17);
  // The cleric (face 14) is a woman: 14 -> 15, 15 -> 18.
  party_creation_action(ACTION_NEXT_VOICE, 2, 0);
  party_creation_action(ACTION_NEXT_VOICE, 2, 0);
  EXPECT_EQ(party.players[2].voice, 18);
}

TEST_F(PartyCreationTest, TypedBlankAndCancelledNames) {
  const std::string old = party.players[1].name;
  // Typed and accepted: the name and the typed-name mark.
  party_creation_action(ACTION_TYPE_NAME, 1, 0);
  EXPECT_EQ(party_creation_column(), 1);
  ASSERT_EQ(key_bindings.mode, TEXT_ENTRY_TEXT);
  type("Zoya");
  key_bindings.on_char(13);
  draw_party_creation(nullptr);
  EXPECT_STREQ(party.players[1].name, "Zoya");
  EXPECT_EQ(party.players[1].expression_time, 1);
  // Blanks only: the name stays.
  party_creation_action(ACTION_TYPE_NAME, 1, 0);
  type("   ");
  key_bindings.on_char(13);
  draw_party_creation(nullptr);
  EXPECT_STREQ(party.players[1].name, "Zoya");
  // Cancelled: the old name stays and the screen goes on.
  party_creation_action(ACTION_TYPE_NAME, 1, 0);
  type("Other");
  key_bindings.on_char(27);
  draw_party_creation(nullptr);
  EXPECT_STREQ(party.players[1].name, "Zoya");
  EXPECT_EQ(main_state, MAIN_STATE_PARTY_CREATION);
  EXPECT_EQ(current_window->entry_state, 0);
  EXPECT_NE(old, "Zoya");
}

TEST_F(PartyCreationTest, ClassAndSkillChoices) {
  // The sorcerer's column; a new class makes it anew (its chosen skills go).
  party_creation_action(ACTION_CHOOSE_CHARACTER, 3, 0);
  party_creation_action(ACTION_CHOOSE_CLASS, 8, 0);  // monk
  Player& p = party.players[3];
  EXPECT_EQ(int(p.player_class), 8);
  EXPECT_EQ(p.get_creation_skill(0), SKILL_AGILITY);
  EXPECT_EQ(p.get_creation_skill(1), SKILL_UNARMED);
  EXPECT_EQ(p.get_creation_skill(2), Skill(kNoCreationSkill));
  // Offered skills fill the third and fourth places, no more.
  party_creation_action(ACTION_CHOOSE_SKILL, 0, 0);  // the monk's first learnable: staff
  party_creation_action(ACTION_CHOOSE_SKILL, 1, 0);  // sword
  party_creation_action(ACTION_CHOOSE_SKILL, 2, 0);  // refused: both places taken
  EXPECT_EQ(p.get_creation_skill(2), SKILL_STAFF);
  EXPECT_EQ(p.get_creation_skill(3), SKILL_SWORD);
  EXPECT_EQ(p.skills[SKILL_DAGGER], 0);
  // Dropping the fourth frees its place (and selects the column).
  party_creation_action(ACTION_CHOOSE_CHARACTER, 0, 0);
  party_creation_action(ACTION_DROP_FOURTH_SKILL, 3, 0);
  EXPECT_EQ(party_creation_column(), 3);
  EXPECT_EQ(p.get_creation_skill(3), Skill(kNoCreationSkill));
  // Clear brings the premade party back.
  party_creation_action(ACTION_CLEAR_PARTY, 0, 0);
  EXPECT_EQ(int(p.player_class), 32);
  EXPECT_EQ(party_creation_points_left(), 0);
}

TEST_F(PartyCreationTest, RightClickTextsByButton) {
  // OK, Clear, minus, a statistic line (over its column's button), a class, a skill place.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{600, 450}, {540, 450}, {530, 400}, {60, 175},
                                                            {340, 420}, {60, 312}})
    EXPECT_TRUE(party_creation_popup(x, y, true)) << x << " " << y;
  // Above the columns no button lies; a free skill place has nothing to say.
  EXPECT_FALSE(party_creation_popup(320, 5, true));
  party.players[0].skills[SKILL_WEAPON_MASTERY] = 0;
  const int lh = font_create ? font_create->line_height() : 16;  // the screen measures the same way
  EXPECT_FALSE(party_creation_popup(60, 3 * lh + 303, false));
}

}  // namespace
