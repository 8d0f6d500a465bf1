// Portraits, expressions and voices: the reaction and variant tables, which expression wins over
// which face, the voice takes' sound ids, the per-frame advance of faces and timed hires, the
// delayed reaction, the pictures a member shows, and numbers from a save that are out of range.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "datagen/frame_tables.h"
#include "datagen/portrait_art.h"
#include "engine/data/FrameTables.h"
#include "engine/data/TextureArchive.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "engine/system/Timer.h"
#include "interface/icons_fixture.h"
#include "party/Events.h"
#include "party/LevelLoad.h"
#include "party/Party.h"
#include "party/Portraits.h"
#include "party/ReactionTables.h"
#include "party/tables_fixture.h"
#include "plat/random.h"

namespace {

using namespace portraits;

class PortraitsTest : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    party.init_static();
    for (Player& p : party.players) {
      p.voice = 3;
      p.expression = EXPR_PLAIN;
    }
    const datagen::Bytes table = datagen::portrait_frame_image(datagen::portrait_frame_rows());
    ASSERT_TRUE(player_frame_table.from_file(table.data(), table.size()));
    user_options.voice_level = 9;
    sound_trace = [this](const char* operation, int32_t value) {
      if (std::string(operation) == "play") played.push_back(value);
    };
    reaction_trace = [this](Player& p, int reaction) { reactions.push_back(p.slot_number() * 1000 + reaction); };
    game_timer.frame_delta = 10;
  }
  void TearDown() override {
    sound_trace = nullptr;
    reaction_trace = nullptr;
    pending_party_reaction = {};
    user_options = UserOptions{};
    player_frame_table.release();
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    party = Party{};
    TablesTest::TearDown();
  }

  // An icons archive with the first four faces and the three whole pictures.
  void open_portrait_icons() {
    std::vector<datagen::LodItem> icons;
    for (const datagen::NamedTexture& t : datagen::make_portrait_pictures()) {
      const bool wanted = t.name.rfind("pc0", 0) == 0 && t.name[3] >= '1' && t.name[3] <= '4';
      if (wanted || t.name == "DEAD" || t.name == "ERADCATE" || t.name == "FACEMASK") icons.push_back(icons_test::texture_item(t));
    }
    ASSERT_TRUE(icons_test::open_icons(dir_, icons));
  }

  static std::string name_of(const LODTexture* t) { return t ? std::string(t->name) : "(none)"; }

  std::vector<int32_t> played;
  std::vector<int> reactions;
};

TEST_F(PortraitsTest, TheTablesKeepTheirTellingRows) {
  struct Row {
    int reaction;
    std::vector<int> lines, expressions;
  } rows[] = {{15, {25}, {25}},     {24, {15}, {34, 35, 36}}, {30, {21}, {2}},  {33, {17}, {}},
              {60, {}, {37, 38}}, {99, {}, {37, 38}},         {107, {39}, {48}}};
  for (const Row& r : rows) {
    const ReactionRow& row = kReactionTable[r.reaction];
    std::vector<int> lines, expressions;
    for (uint8_t l : row.lines)
      if (l) lines.push_back(l);
    for (uint8_t e : row.expressions)
      if (e) expressions.push_back(e);
    EXPECT_EQ(lines, r.lines) << r.reaction;
    EXPECT_EQ(expressions, r.expressions) << r.reaction;
  }
  EXPECT_EQ(voice_sound_id(3, 15, 1), 5329);
  EXPECT_EQ(voice_line_variants(3, 15), 2);  // every voice has two pain takes
  EXPECT_EQ(voice_line_variants(23, 2), 0);  // the zombies only groan
  EXPECT_EQ(voice_line_variants(25, 15), 0);
  EXPECT_EQ(voice_line_variants(3, 40), 0);
  // Every expression the rules start is in the frame table (absent ones would fall back to entry 0).
  for (const ReactionRow& row : kReactionTable)
    for (uint8_t e : row.expressions)
      if (e) {
        EXPECT_EQ(player_frame_table.frames[player_frame_table.find_expression(e)].expression, e) << int(e);
      }
  for (int c = 0; c <= 16; ++c)
    EXPECT_EQ(player_frame_table.frames[player_frame_table.find_expression(condition_face(c))].expression, condition_face(c));
  for (int d = 0; d < 100; ++d) EXPECT_NE(player_frame_table.find_expression(idle_face(d)), 0) << d;
}

TEST_F(PortraitsTest, IdleFacesFollowTheRollsBoundaries) {
  const std::pair<int, int> cases[] = {{0, 13},  {24, 13}, {25, 14}, {30, 14}, {31, 15}, {43, 17}, {45, 17},
                                       {46, 18}, {63, 20}, {64, 54}, {87, 57}, {88, 29}, {93, 29}, {94, 30}, {99, 30}};
  for (const auto& [d, face] : cases) EXPECT_EQ(idle_face(d), face) << d;
}

TEST_F(PortraitsTest, VoiceThreeSaysBothPainTakesAsSounds5328And5329) {
  Player& p = party.players[1];
  std::set<int32_t> ids;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    plat::crt_srand(seed);
    p.expression = EXPR_PLAIN;
    played.clear();
    p.play_reaction(24);
    ASSERT_EQ(played.size(), 1u);
    ids.insert(played[0]);
    EXPECT_GE(p.expression, EXPR_PAIN_1);
    EXPECT_LE(p.expression, EXPR_PAIN_3);
  }
  EXPECT_EQ(ids, (std::set<int32_t>{5328, 5329}));
  // Voices off: the face still winces, nothing is said.
  user_options.voice_level = 0;
  played.clear();
  p.expression = EXPR_PLAIN;
  p.play_reaction(24);
  EXPECT_TRUE(played.empty());
  EXPECT_GE(p.expression, EXPR_PAIN_1);
}

TEST_F(PortraitsTest, WhichExpressionReplacesWhichFace) {
  struct Case {
    int shown, wanted, result;
  } cases[] = {
      {EXPR_ASLEEP, EXPR_JOY_1, EXPR_ASLEEP},      // a condition face keeps out joy...
      {EXPR_ASLEEP, EXPR_PAIN_2, EXPR_PAIN_2},     // ...but not pain
      {EXPR_CURSED, EXPR_PAIN_1, EXPR_PAIN_1},     {EXPR_UNCONSCIOUS, EXPR_SMILE, EXPR_UNCONSCIOUS},
      {EXPR_INSANE, EXPR_JOY_2, EXPR_INSANE},      {EXPR_DISEASED, EXPR_PAIN_3, EXPR_PAIN_3},
      {EXPR_POISONED, EXPR_JOY_1, EXPR_JOY_1},     // the poisoned face is not among the guarded ones
      {EXPR_STONED, EXPR_PAIN_1, EXPR_STONED},     {EXPR_DEAD, EXPR_PAIN_1, EXPR_DEAD},
      {EXPR_ERADICATED, EXPR_PAIN_1, EXPR_ERADICATED},
      {EXPR_ASLEEP, EXPR_WAKE, EXPR_WAKE},         {EXPR_STONED, EXPR_WAKE, EXPR_WAKE},
      {EXPR_CURSED, EXPR_WAKE, EXPR_CURSED},       {EXPR_DEAD, EXPR_WAKE, EXPR_DEAD},
      {EXPR_PLAIN, EXPR_JOY_1, EXPR_JOY_1},        {EXPR_PAIN_1, EXPR_SMILE, EXPR_SMILE},
  };
  Player& p = party.players[0];
  for (const Case& c : cases) {
    p.expression = static_cast<uint16_t>(c.shown);
    p.expression_time = 5;
    p.set_expression(c.wanted);
    EXPECT_EQ(p.expression, c.result) << c.shown << " <- " << c.wanted;
    if (c.result == c.wanted) {
      EXPECT_EQ(p.expression_time, 0) << c.shown << " <- " << c.wanted;
    }
  }
  // The length: the given ticks, else the animation's total time x 8.
  p.expression = EXPR_PLAIN;
  p.set_expression(EXPR_PAIN_1, 100);
  EXPECT_EQ(p.expression_length, 100);
  p.set_expression(EXPR_TALKING);
  EXPECT_EQ(p.expression_length, 4 * 2 * 8);  // four pictures of 2 steps
}

TEST_F(PortraitsTest, AnAsleepMemberKeepsItsFaceOnJoyButWincesInPain) {
  Player& p = party.players[2];
  p.conditions[CONDITION_ASLEEP] = 1;
  ++drawn_frame_counter;
  update_portrait_expressions();
  ASSERT_EQ(p.expression, EXPR_ASLEEP);
  p.play_reaction(60);
  EXPECT_EQ(p.expression, EXPR_ASLEEP);
  p.play_reaction(24);
  EXPECT_GE(p.expression, EXPR_PAIN_1);
  EXPECT_LE(p.expression, EXPR_PAIN_3);
  // Once the pain has run its length the asleep face comes back.
  game_timer.frame_delta = 32;
  for (int frame = 0; frame < 20 && p.expression != EXPR_ASLEEP; ++frame) {
    ++drawn_frame_counter;
    update_portrait_expressions();
  }
  EXPECT_EQ(p.expression, EXPR_ASLEEP);
}

TEST_F(PortraitsTest, TheUpdateRunsOncePerFrameAndPainRunsItsLength) {
  Player& well = party.players[0];
  Player& weak = party.players[1];
  Player& dead = party.players[3];
  weak.conditions[CONDITION_WEAK] = 1;
  dead.conditions[CONDITION_DEAD] = 1;
  well.expression = EXPR_PLAIN;
  well.expression_time = 0;
  well.expression_length = 100;
  weak.expression = EXPR_PAIN_2;
  weak.expression_time = 15;
  weak.expression_length = 30;
  ++drawn_frame_counter;
  update_portrait_expressions();
  EXPECT_EQ(well.expression_time, 10);
  EXPECT_EQ(weak.expression, EXPR_PAIN_2);
  EXPECT_EQ(weak.expression_time, 25);  // 15 + 10 is still below 30
  EXPECT_EQ(dead.expression, EXPR_DEAD);
  update_portrait_expressions();  // the same frame: nothing moves
  EXPECT_EQ(well.expression_time, 10);
  ++drawn_frame_counter;
  update_portrait_expressions();
  EXPECT_EQ(weak.expression, EXPR_WEAK);  // 25 + 10 reaches 30: the condition face
  EXPECT_EQ(weak.expression_length, 0);
  // A well member whose face ran out gets the plain face for 32-287 ticks or an idle face for its
  // animation's length.
  std::set<int> faces;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    plat::crt_srand(seed);
    well.expression = EXPR_PLAIN;
    well.expression_time = 0;
    well.expression_length = 5;
    ++drawn_frame_counter;
    update_portrait_expressions();
    faces.insert(well.expression);
    if (well.expression == EXPR_PLAIN) {
      EXPECT_GE(well.expression_length, 32);
      EXPECT_LE(well.expression_length, 287);
    } else {
      const PlayerFrame& first = player_frame_table.frames[player_frame_table.find_expression(well.expression)];
      EXPECT_EQ(well.expression_length, first.total * 8) << well.expression;
    }
  }
  EXPECT_TRUE(faces.count(EXPR_PLAIN));
  EXPECT_GT(faces.size(), 1u);
  // Any face but the plain one always goes back to plain.
  well.expression = EXPR_JOY_1;
  well.expression_length = 1;
  ++drawn_frame_counter;
  update_portrait_expressions();
  EXPECT_EQ(well.expression, EXPR_PLAIN);
}

TEST_F(PortraitsTest, ATimedHireLeavesWhenItsTimeRunsOut) {
  NPCRecord npc;
  npc.portrait = 5;
  npc.spare2 = 15;  // ticks of hire left
  party.set_hired_npc(0, npc, "Ann");
  party.party_variables[kPartyNpcListPosition] = 1;
  ++drawn_frame_counter;
  update_portrait_expressions();
  EXPECT_EQ(party.hired_npcs[0].spare2, 5);
  EXPECT_NE(hired_npc_names[0], nullptr);
  ++drawn_frame_counter;
  update_portrait_expressions();
  EXPECT_EQ(hired_npc_names[0], nullptr);
  EXPECT_EQ(party.hired_npcs[0].portrait, 0);
  EXPECT_EQ(party.party_variables[kPartyNpcListPosition], 0);
  // An ordinary hire (no time) stays.
  npc.spare2 = 0;
  party.set_hired_npc(1, npc, "Bob");
  for (int i = 0; i < 5; ++i) {
    ++drawn_frame_counter;
    update_portrait_expressions();
  }
  EXPECT_NE(hired_npc_names[1], nullptr);
}

TEST_F(PortraitsTest, TheDelayedReactionPlaysWhenItsCountdownEndsAndItsMemberCanAct) {
  pending_party_reaction = {20, 24, 2};
  game_timer.frame_delta = 16;
  draw_party_portraits(false, {});
  EXPECT_TRUE(reactions.empty());
  EXPECT_EQ(pending_party_reaction.countdown, 4);
  draw_party_portraits(false, {});
  EXPECT_EQ(reactions, std::vector<int>{2024});
  EXPECT_EQ(pending_party_reaction.countdown, 0);
  draw_party_portraits(false, {});
  EXPECT_EQ(reactions.size(), 1u);
  // A member who cannot act by then says nothing; the reaction is dropped all the same.
  party.players[2].conditions[CONDITION_PARALYZED] = 1;
  pending_party_reaction = {5, 24, 3};
  draw_party_portraits(false, {});
  EXPECT_EQ(reactions.size(), 1u);
  EXPECT_EQ(pending_party_reaction.countdown, 0);
}

TEST_F(PortraitsTest, TheDeadShowDeadWhateverTheirExpression) {
  open_portrait_icons();
  party.players[0].face = 3;
  load_party_portraits();
  Player& p = party.players[0];
  p.expression = EXPR_PLAIN;
  p.expression_time = 0;
  EXPECT_EQ(name_of(portrait_picture(p)), "pc0401");
  p.expression = EXPR_PAIN_2;
  EXPECT_EQ(name_of(portrait_picture(p)), "pc0435");
  p.conditions[CONDITION_DEAD] = 1;
  EXPECT_EQ(name_of(portrait_picture(p)), "DEAD");
  p.expression = EXPR_JOY_1;
  EXPECT_EQ(name_of(portrait_picture(p)), "DEAD");
  p.conditions[CONDITION_ERADICATED] = 1;
  EXPECT_EQ(name_of(portrait_picture(p)), "ERADCATE");
  // A new face is read into the member's own frames; the others keep theirs.
  p.conditions[CONDITION_DEAD] = p.conditions[CONDITION_ERADICATED] = 0;
  party.players[1].face = 3;
  load_party_portraits();
  const int before = icons_archive.count();
  reload_player_portrait(0, 1);
  EXPECT_EQ(icons_archive.count(), before);  // in place
  p.expression = EXPR_PLAIN;
  EXPECT_EQ(name_of(portrait_picture(p)), "pc0201");
  EXPECT_EQ(name_of(portrait_picture(party.players[1])), "pc0401");
  // Loading again reuses the slots.
  load_party_portraits();
  EXPECT_EQ(icons_archive.count(), before);
}

TEST_F(PortraitsTest, NumbersFromASaveOutsideTheTablesGiveThePlainFaceAndSilence) {
  open_portrait_icons();
  Player& p = party.players[0];
  p.face = 77;
  p.voice = 99;
  load_party_portraits();
  EXPECT_EQ(name_of(portrait_picture(p)), "FACEMASK");
  p.face = -3;
  reload_player_portrait(0, p.face);
  EXPECT_EQ(name_of(portrait_picture(p)), "FACEMASK");
  // A voice outside the table says nothing, but the face reacts.
  p.play_reaction(24);
  EXPECT_TRUE(played.empty());
  EXPECT_GE(p.expression, EXPR_PAIN_1);
  p.voice = -1;
  p.play_reaction(24);
  EXPECT_TRUE(played.empty());
  // Reactions outside 0-109 do nothing.
  p.expression = EXPR_PLAIN;
  p.voice = 3;
  for (int reaction : {-1, 110, 255, 100000}) p.play_reaction(reaction);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(p.expression, EXPR_PLAIN);
  // An expression missing from the frame table shows the table's first entry: the plain face.
  party.players[1].face = 2;
  reload_player_portrait(1, 2);
  party.players[1].expression = 500;
  party.players[1].expression_time = 60000;
  EXPECT_EQ(portrait_frame_number(party.players[1]), 1);
  EXPECT_EQ(name_of(portrait_picture(party.players[1])), "pc0301");
}

}  // namespace
