// The event scripts: loading and indexing the files (and refusing damaged ones), the interpreter's
// scan, targets and opcodes, and the event variables and conditions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "datagen/description_lists.h"
#include "datagen/events.h"
#include "engine/engine_fixture.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/GameText.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/UiState.h"
#include "engine/video/VideoPlayer.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/EventWorld.h"
#include "party/Events.h"
#include "party/HouseEntry.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/Portraits.h"
#include "party/StatusLine.h"
#include "party/spell_effects_fixture.h"
#include "plat/cp1251.h"
#include "plat/random.h"

namespace {

using datagen::Bytes;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class EventsTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    party = Party{};
    active_player = 0;
    event_dialog_request = {};
    requested_interface_skin = -1;
    reaction_trace = nullptr;
    global_event_source = EVENT_SOURCE_MAP;
    event_start_step = 0;
    event_stop_requested = 0;
    pending_conversation_npc = 0;
    pending_event_id = pending_event_step = 0;
    clear_teleport_target();
    std::memset(map_variables, 0, sizeof map_variables);
    // Every seam records its call.
    status_message_trace = [this](const char* text, int seconds) {
      trace.push_back("status " + std::string(text) + " " + std::to_string(seconds));
    };
    // A map change saves the game before it leaves the current map.
    set_current_map_name("d01.blv");
    save_game_trace = [this](int autosave, int skip_state) {
      trace.push_back("save " + std::to_string(autosave) + " " + std::to_string(skip_state) + " from " +
                      current_map_name);
    };
    reaction_trace = [this](Player& p, int reaction) { note("reaction", {p.slot_number(), reaction}); };
  }
  void TearDown() override {
    save_game_trace = nullptr;
    status_message_trace = nullptr;
    status_text_expiry = 0;
    event_dialog_request = {};
    reaction_trace = nullptr;
    set_map_event_bytes(nullptr, 0, nullptr, 0, "none");
    index_map_events();
    set_global_event_bytes(nullptr, 0);
    global_event_source = EVENT_SOURCE_MAP;
    ShellTest::TearDown();
  }

  void note(const char* what, std::initializer_list<int> values) {
    std::string line = what;
    for (int v : values) line += " " + std::to_string(v);
    trace.push_back(line);
  }
  // The dialog the run left for the interface, as a trace line; the request is taken.
  void note_dialog_request() {
    const EventDialogRequest d = event_dialog_request;
    event_dialog_request = {};
    if (d.kind == EVENT_DIALOG_QUESTION) note("question", {d.event_id, d.step, d.question_kind});
    if (d.kind == EVENT_DIALOG_TRANSITION)
      trace.push_back("transition " + std::to_string(d.house) + " " + std::to_string(d.icon) + " " +
                      std::to_string(d.x) + " " + d.map_name);
  }

  // Loads a map script from its text form.
  void load_map(const std::string& source) {
    const datagen::EventScript s = datagen::assemble_events(source, datagen::EventFileKind::map);
    set_map_event_bytes(s.evt.data(), s.evt.size(), s.str.data(), s.str.size(), "t01");
    index_map_events();
  }

  // The fatal error's box text; empty when the call returned.
  std::string fatal_text(const std::function<void()>& body) {
    boxes.clear();
    const std::optional<int> code = engine_test::exit_code_of(body);
    if (!code) return "";
    EXPECT_EQ(*code, 1);
    return boxes.empty() ? "(no box)" : boxes.back().text;
  }

  std::vector<std::string> trace;
};

// A UTF-8 text in the game's code page.
std::string plat_text(const char* utf8) { return plat::utf8_to_cp1251(utf8); }

// ---- files and indexes ----

TEST_F(EventsTest, IndexListsEveryRecordInFileOrder) {
  // A header-only stop, a hint sharing its step with the command after it, interleaved events.
  load_map("str 0 \"A\"\nevent 7\n0 hint 0\n0 stop\nevent 3\n0 stop\nevent 7\n1 stop\n");
  ASSERT_EQ(map_events.count, 4);
  EXPECT_EQ(map_events.image[0], 5);  // hint: 6 bytes
  EXPECT_EQ(map_events.image[6], 4);  // stop: header only
  const EventIndexEntry expected[] = {{7, 0, 0}, {7, 0, 6}, {3, 0, 11}, {7, 1, 16}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(map_events.index[i].event_id, expected[i].event_id) << i;
    EXPECT_EQ(map_events.index[i].step, expected[i].step) << i;
    EXPECT_EQ(map_events.index[i].offset, expected[i].offset) << i;
  }
  // Unused entries hold 0x80 bytes: an id no record has.
  EXPECT_EQ(map_events.index[4].event_id, int32_t(0x80808080));
}

TEST_F(EventsTest, MapTexts) {
  struct Case {
    std::string str;
    std::vector<std::string> texts;
  } cases[] = {
      {"", {}},
      {std::string("one\0two\0", 8), {"one", "two"}},
      {std::string("one\0unended", 11), {"one"}},  // the last text has no end: not counted
      {std::string("\"quoted\"\0plain\0", 15), {"quoted", "plain"}},
      {std::string("\0\0", 2), {"", ""}},
  };
  for (const Case& c : cases) {
    set_map_event_bytes(nullptr, 0, reinterpret_cast<const uint8_t*>(c.str.data()), c.str.size(), "t01");
    ASSERT_EQ(map_event_text_count, int(c.texts.size())) << c.str;
    for (size_t k = 0; k < c.texts.size(); ++k) EXPECT_STREQ(map_event_text(int(k)), c.texts[k].c_str());
    EXPECT_EQ(map_event_text(int(c.texts.size())), nullptr);
    EXPECT_EQ(map_event_text(-1), nullptr);
  }
  // An empty script: no entries, so no event id is known.
  set_map_event_bytes(nullptr, 0, nullptr, 0, "t01");
  index_map_events();
  EXPECT_EQ(map_events.count, 0);
}

TEST_F(EventsTest, BufferLimitsAndDamagedFilesEndTheProgram) {
  // n records of `length` bytes each (markers padded with zero bytes), ids counting up.
  const auto records = [](int n, int length = 5) {
    Bytes b;
    for (int i = 0; i < n; ++i) {
      b.insert(b.end(), {uint8_t(length - 1), uint8_t(i), uint8_t(i >> 8), 0, 5});
      b.insert(b.end(), size_t(length - 5), 0);
    }
    return b;
  };
  const auto texts = [](int n) { return Bytes(size_t(n), 0); };
  const auto long_text = [](size_t first, size_t second) {
    Bytes b(first, 'a');
    b.push_back(0);
    b.insert(b.end(), second, 'b');
    b.push_back(0);
    return b;
  };
  Bytes global_fits = records(179, 256);
  const Bytes last = records(1, 255);
  global_fits.insert(global_fits.end(), last.begin(), last.end());
  Bytes global_over = global_fits;
  global_over.push_back(0);
  ASSERT_EQ(global_fits.size(), 46079u);

  struct Case {
    const char* what;
    Bytes evt, str;
    bool global;
    std::string message;  // empty: accepted
  };
  const Case cases[] = {
      {"map script one byte below its buffer", records(1843), {}, false, ""},
      {"map script of its buffer's size", records(1843) + Bytes{0}, {}, false, "File t01.evt Size 9216 - Buffer size 9216"},
      {"texts of the buffer's size", {}, Bytes(9216, 'a'), false, "File t01.str Size 9216 - Buffer size 9216"},
      {"global script one byte below its buffer", global_fits, {}, true, ""},
      {"global script of its buffer's size", global_over, {}, true, "File global.evt Size 46080 - Buffer size 46080"},
      {"4400 records", records(4400), {}, true, ""},
      {"4401 records", records(4401), {}, true, "File global.evt holds more than 4400 event records"},
      {"500 texts", {}, texts(500), false, ""},
      {"501 texts", {}, texts(501), false, "File t01.str holds more than 500 texts"},
      {"a first text of 800 bytes", {}, long_text(800, 799), false, ""},
      {"a first text of 801 bytes", {}, long_text(801, 0), false, "MAX_EVENT_TEXT_LENGTH needs to be increased to 802"},
      {"a later text of 800 bytes", {}, long_text(1, 800), false, "MAX_EVENT_TEXT_LENGTH needs to be increased to 802"},
      {"a truncated record", {10, 1, 0, 0, 1, 0}, {}, false,
       "File t01.evt, event 1, step 0: the record runs past the end of the file"},
      {"a cut header", {4, 1, 0, 0, 1, 4, 2}, {}, false, "File t01.evt: the last record (at byte 5) is cut short"},
      {"a length byte below the header", {3, 9, 0, 2, 1, 0}, {}, false,
       "File t01.evt, event 9, step 2: the record is shorter than its header"},
      {"short parameters", {5, 4, 0, 1, 2, 9}, {}, false,
       "File t01.evt, event 4, step 1: the command's parameters run past the end of its record"},
      {"an unterminated text", {10, 2, 0, 0, 11, 1, 0, 0, 0, 'a', 'b'}, {}, false,
       "File t01.evt, event 2, step 0: the command's text has no end inside its record"},
      {"an unknown opcode without parameters", {4, 2, 0, 0, 99}, {}, false, ""},
  };
  for (const Case& c : cases) {
    const std::string message = fatal_text([&] {
      if (c.global) {
        set_global_event_bytes(c.evt.data(), c.evt.size());
      } else {
        set_map_event_bytes(c.evt.data(), c.evt.size(), c.str.data(), c.str.size(), "t01");
        index_map_events();
      }
    });
    EXPECT_EQ(message, c.message) << c.what;
  }
}

TEST_F(EventsTest, MissingFilesEndTheProgram) {
  // No events archive is open: the first read ends the program with the entry's name.
  EXPECT_EQ(fatal_text([] { load_map_events("d01"); }), "Unable to load d01.evt");
  EXPECT_EQ(fatal_text([] { load_global_events(); }), "Unable to load global.evt");
}

// ---- the interpreter ----

TEST_F(EventsTest, TheScanFollowsStepsHintsAndJumps) {
  engine_test::ScopedGameTexts texts{{521, "nothing"}};
  load_map(R"(str 0 "hint"
str 1 "one"
str 2 "two"
event 1          # step 0 missing: nothing runs
1 show_text 1
event 2          # a goto to a step that does not exist ends the run
0 goto_step 9
1 show_text 1
event 3          # a hint shares its step with the command after it
0 hint 0
0 show_text 1
1 show_text 2
event 4          # an unknown opcode does nothing and advances
raw 0 99 1 2 3
1 show_text 2
)");
  const struct {
    int event;
    std::vector<std::string> trace;
  } cases[] = {
      {1, {}},
      {2, {}},
      {3, {"status one 2", "status two 2"}},
      {4, {"status two 2"}},
      {77, {}},
      {0, {"status nothing 2"}},
  };
  for (const auto& c : cases) {
    expire_status_message(true);
    trace.clear();
    run_event(c.event, 0, 1);
    EXPECT_EQ(trace, c.trace) << c.event;
  }
  // Id 0 while a timed message shows changes nothing.
  show_status_message("shown", 5);
  trace.clear();
  run_event(0, 0, 1);
  EXPECT_TRUE(trace.empty());
}

TEST_F(EventsTest, RandomGotoChoosesAmongItsNonZeroSteps) {
  load_map(R"(event 1
0 random_goto 6 8 0 0 0 0
1 set_variable 125 1
2 stop
6 add_to_variable 123 1
7 stop
8 add_to_variable 124 1
9 stop
event 2
0 random_goto 0 0 0 0 0 0
1 set_variable 125 1
)");
  plat::crt_srand(12345);
  for (int i = 0; i < 200; ++i) run_event(1, 0, 1);
  EXPECT_EQ(map_variables[0] + map_variables[1], 200);
  EXPECT_GT(map_variables[0], 70);
  EXPECT_GT(map_variables[1], 70);
  EXPECT_EQ(map_variables[2], 0);
  run_event(2, 0, 1);  // six zero steps: it advances
  EXPECT_EQ(map_variables[2], 1);
}

TEST_F(EventsTest, QuestionOpensThenTheTypedAnswerDecides) {
  load_map(R"(str 0 "Пароль?"
str 1 "ёЖик"
str 2 "Hedgehog"
event 5
0 set_variable 123 1
1 ask_question 0 1 2 4
2 set_variable 124 1
3 stop
4 set_variable 125 1
)");
  global_event_source = EVENT_SOURCE_MAP;
  run_event(5, 0, 1);
  EXPECT_EQ(std::string(status_text), plat_text("Пароль?"));
  // The window waits for the interface with what the command saw: the map's script, and the
  // sounds stop (the run is no resumed step).
  EXPECT_EQ(event_dialog_request.source, EVENT_SOURCE_MAP);
  EXPECT_TRUE(event_dialog_request.stop_sounds);
  note_dialog_request();
  EXPECT_EQ(trace, (std::vector<std::string>{"question 5 1 26"}));
  EXPECT_EQ(map_variables[0], 1);
  EXPECT_EQ(map_variables[2], 0);
  // Resumed at the question's step with answers typed in the other case.
  // An empty line (also what a cancelled entry leaves) matches neither answer.
  for (const char* typed : {"ЁжИК", "hEDGEHOG", "wrong", ""}) {
    std::memset(map_variables, 0, 4);
    set_status_line_text(plat_text(typed).c_str());
    event_start_step = 1;
    run_event(5, 0, 1);
    event_start_step = 0;
    EXPECT_EQ(event_dialog_request.kind, EVENT_DIALOG_NONE) << typed;  // the answer asks nothing more
    const bool right = std::string(typed) != "wrong" && typed[0] != 0;
    EXPECT_EQ(map_variables[2], right ? 1 : 0) << typed;
    EXPECT_EQ(map_variables[1], right ? 0 : 1) << typed;
    EXPECT_EQ(map_variables[0], 0) << typed;
  }
}

TEST_F(EventsTest, AnUnpaidSubtractionStopsTheRun) {
  load_map("event 1\n0 subtract_from_variable 21 600\n1 set_variable 123 1\n");
  party.gold = 500;
  run_event(1, 0, 1);
  EXPECT_EQ(party.gold, 500);
  EXPECT_EQ(map_variables[0], 0);
  party.gold = 600;
  run_event(1, 0, 1);  // the stop request is cleared by the next run
  EXPECT_EQ(party.gold, 0);
  EXPECT_EQ(map_variables[0], 1);
}

TEST_F(EventsTest, MapChangeRunsTheLeaveEventsOnce) {
  load_map(R"(event 1
0 move_party 10 20 30 -1 0 0 0 0 "d02.blv"
1 set_variable 123 1
event 2
0 on_map_leave
1 add_to_variable 124 1
2 move_party 1 2 3 4 0 0 0 0 "d03.blv"
event 3
0 move_party 1 2 3 0 0 0 0 0 "../x.blv"
1 move_party 1 2 3 0 0 0 0 0 "abcdefghijklmnop.blv"
2 move_party 1 2 3 0 0 0 0 0 "d01.lod"
3 add_to_variable 125 1
)");
  run_event(1, 0, 1);
  EXPECT_EQ(map_variables[0], 1);
  EXPECT_EQ(map_variables[1], 1);  // the leave event sent the party away again: no second leave run
  EXPECT_EQ(trace, (std::vector<std::string>{"save 1 0 from d01.blv", "save 1 0 from d02.blv"}));
  EXPECT_STREQ(current_map_name, "d03.blv");
  EXPECT_EQ(loop_request, LOOP_CHANGE_MAP);
  loop_request = LOOP_NONE;
  EXPECT_EQ(teleport_target.x, 1);
  EXPECT_EQ(teleport_target.yaw, 4);
  EXPECT_NE(teleport_target.pending, 0);
  // Names that are no plain map file change nothing and are logged.
  trace.clear();
  run_event(3, 0, 1);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(map_variables[2], 1);
  const std::string log = engine_test::read_file("errorlog.txt");
  EXPECT_NE(log.find("map name \"../x.blv\" refused"), std::string::npos) << log;
  EXPECT_NE(log.find("abcdefghijklmnop.blv"), std::string::npos) << log;
}

TEST_F(EventsTest, AMoveOnThisMapPlacesTheParty) {
  load_map("event 1\n0 move_party 100 -200 300 2100 5 -7 0 0 \"0\"\n");
  party.yaw = 9;
  run_event(1, 0, 1);
  EXPECT_EQ(party.x, 100);
  EXPECT_EQ(party.y, -200);
  EXPECT_EQ(party.z, 300);
  EXPECT_EQ(party.fall_start_z, 300);
  EXPECT_EQ(party.yaw, 2100 & 2047);
  EXPECT_EQ(party.pitch, 5);
  EXPECT_EQ(party.speed_z, -7);
  EXPECT_EQ(teleport_target.pending, 0);
  EXPECT_EQ(teleport_target.yaw, -1);
}

TEST_F(EventsTest, ARunDuringAScanIsRefused) {
  // The status line's trace starts event 2 while event 1 runs.
  load_map("str 0 \"hi\"\nevent 1\n0 show_text 0\n1 set_variable 123 1\nevent 2\n0 set_variable 124 1\n");
  status_message_trace = [](const char*, int) { run_event(2, 0, 1); };
  run_event(1, 0, 1);
  status_message_trace = nullptr;
  EXPECT_EQ(map_variables[0], 1);
  EXPECT_EQ(map_variables[1], 0);
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("Event 2 refused"), std::string::npos);
}

TEST_F(EventsTest, ALoopingScriptIsStoppedAtTheBudget) {
  load_map("event 1\n0 add_to_variable 123 1\n1 goto_step 0\n");
  const int32_t budget = event_command_budget;
  event_command_budget = 100;
  run_event(1, 0, 1);
  event_command_budget = budget;
  EXPECT_EQ(map_variables[0], 50);
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("Event 1 stopped at step"), std::string::npos);
}

TEST_F(EventsTest, TargetsChooseTheMembers) {
  load_map(R"(event 1
0 set_default_target 2
1 add_to_variable 9 1
2 set_default_target 5
3 add_to_variable 10 1
4 set_default_target 9
5 add_to_variable 8 1
event 2
0 test_variable 9 5 2
1 stop
2 set_variable 123 1
event 3
0 set_default_target 4
1 add_to_variable 243 1
)");
  for (Player& p : party.players) p.level = 1;
  party.players[1].level = 4;
  run_event(1, 0, 1);
  EXPECT_EQ(party.players[2].level, 2);
  for (const Player& p : party.players) EXPECT_EQ(p.level_bonus, 1);
  EXPECT_EQ(party.players[2].armor_class_bonus, 1);  // target 9: the member chosen before
  // Default target 6 without a selected member: one member at random.
  party.players[1].level = 5;
  run_event(2, 0, 1);
  // Test passes for at most one member; over a few runs the random member is member 2 once.
  for (int i = 0; i < 40 && map_variables[0] == 0; ++i) run_event(2, 0, 1);
  EXPECT_EQ(map_variables[0], 1);
  // Target 4 with member 3 selected.
  active_player = 3;
  run_event(3, 0, 1);
  EXPECT_EQ(party.players[2].event_counter, 1);
  EXPECT_EQ(party.players[0].event_counter + party.players[1].event_counter + party.players[3].event_counter, 0);
}

TEST_F(EventsTest, SetExpressionReachesTheMembers) {
  for (Player& p : party.players) p.expression = 1;
  load_map("event 1\n0 set_expression 2 7\n");
  run_event(1, 0, 1);
  EXPECT_EQ(party.players[2].expression, 7);
  EXPECT_EQ(party.players[0].expression, 1);
  EXPECT_EQ(party.players[1].expression, 1);
}

// The movie command plays its movie full screen: the interface state comes back after it unless
// the command keeps the movie's screen (the player leaves state 0 behind a full-screen movie); the
// arbiter's two movies ask the interface for the skin of the party's new alignment.
TEST_F(EventsTest, AMovieRestoresTheInterfaceStateUnlessItKeepsTheScreenAndTheArbiterPicksTheSkin) {
  struct StateShell : VideoShell {
    int32_t ui_state() const override { return ::ui_state; }
    void set_ui_state(int32_t state) override { ::ui_state = state; }
    void front_end_actions() override {}
  } shell;
  VideoShell* const saved_shell = video_shell;
  video_shell = &shell;
  const struct {
    const char* movie;
    int keep;
    int32_t state_after, skin;
  } cases[] = {{"arbiter good", 0, UI_HOUSE, 0}, {"Arbiter Evil", 1, 0, 2}, {"intro", 0, UI_HOUSE, -1}};
  house_state = {};  // in no house: no house movie comes back
  for (const auto& c : cases) {
    ui_state = UI_HOUSE;
    requested_interface_skin = -1;
    boxes.clear();
    load_map(std::string("event 1\n0 play_movie 0 ") + std::to_string(c.keep) + " \"" + c.movie + "\"\n");
    run_event(1, 0, 1);
    EXPECT_EQ(ui_state, c.state_after) << c.movie;
    EXPECT_EQ(requested_interface_skin, c.skin) << c.movie;
    ASSERT_EQ(boxes.size(), 1u) << c.movie;  // no movie archive here: the player reports the file
    EXPECT_EQ(boxes[0].text, std::string("Can't load file - anims\\") + c.movie + ".smk");
  }
  video_shell = saved_shell;
  ui_state = UI_GAME;
  requested_interface_skin = -1;
}

TEST_F(EventsTest, EachOpcodeReachesItsSeam) {
  engine_test::ScopedGameTexts texts;
  texts.number_all();
  active_player = 1;
  struct Case {
    const char* command;
    std::vector<std::string> trace;
  } cases[] = {
      {"set_expression 2 7", {}},  // the member's face: SetExpressionReachesTheMembers
      {"set_facet_texture 3 \"abcdefghijklmnop\"", {}},
      {"show_text 0", {"status zero 2"}},
      {"wait_for_player", {"question 1 1 33"}},
      {"play_reaction 1 40", {"reaction 2 40"}},
      {"play_movie 1 0 \"intro \"", {"box Can't load file - anims\\intro.smk"}},  // no movie archive here
      {"play_movie 1 0 \"../intro\"", {}},
      {"move_party 5 6 7 0 0 0 3 0 \"d02.blv\"", {"transition 3 0 5 d02.blv"}},
      {"on_map_load", {}},
      {"calendar_timer 0 0 0 9 0 0 0", {}},
      {"interval_timer 0 0 0 0 0 0 20", {}},
      {"topic_end", {}},
  };
  for (const Case& c : cases) {
    load_map(std::string("str 0 \"zero\"\nevent 1\n0 ") + c.command + "\n");
    trace.clear();
    boxes.clear();
    run_event(1, 0, 1);
    note_dialog_request();
    for (const auto& b : boxes) trace.push_back("box " + b.text);
    EXPECT_EQ(trace, c.trace) << c.command;
  }
  // A house the party may enter is entered at once and asks for its window, which the interface
  // opens; ids past the table ask for nothing, the end of the game for the win screen.
  for (House& h : houses) h = House{};  // open round the clock, no picture
  const struct {
    const char* command;
    int32_t kind, house;
    bool inside;
  } entries[] = {{"enter_house 12", HOUSE_REQUEST_OPEN, 12, true},
                 {"enter_house 526", HOUSE_REQUEST_NONE, 0, false},
                 {"enter_house 0", HOUSE_REQUEST_NONE, 0, false},
                 {"enter_house 601", HOUSE_REQUEST_WIN_SCREEN, 601, false}};
  for (const auto& e : entries) {
    house_request = {};
    house_state = {};
    load_map(std::string("event 1\n0 ") + e.command + "\n");
    run_event(1, 0, 1);
    EXPECT_EQ(house_request.kind, e.kind) << e.command;
    EXPECT_EQ(house_request.house, e.house) << e.command;
    EXPECT_EQ(house_state.in_house, e.inside) << e.command;
    EXPECT_EQ(house_state.house, e.inside ? e.house : 0) << e.command;
    if (e.inside) icons_archive.release_scope();
  }
  // NPC 8 given topic event 78 asks to move the party into house 170; another NPC or event
  // nothing. A new home asks to re-enter house 165 only while the party is inside it.
  struct Move {
    const char* command;
    int in_house;
    int32_t kind, house;
  } moves[] = {{"set_npc_topic 8 2 78", 0, HOUSE_REQUEST_NPC_MOVED_IN, 170},
               {"set_npc_topic 8 2 77", 0, HOUSE_REQUEST_NONE, 0},
               {"set_npc_topic 9 2 78", 0, HOUSE_REQUEST_NONE, 0},
               {"set_npc_house 9 165", 165, HOUSE_REQUEST_RESIDENT_MOVED, 165},
               {"set_npc_house 9 165", 164, HOUSE_REQUEST_NONE, 0},
               {"set_npc_house 9 165", 0, HOUSE_REQUEST_NONE, 0}};
  for (const Move& m : moves) {
    house_request = {};
    house_state = {};
    house_state.in_house = m.in_house != 0;
    house_state.house = m.in_house;
    load_map(std::string("event 1\n0 ") + m.command + "\n");
    run_event(1, 0, 1);
    EXPECT_EQ(house_request.kind, m.kind) << m.command << " in " << m.in_house;
    EXPECT_EQ(house_request.house, m.house) << m.command << " in " << m.in_house;
  }
  EXPECT_EQ(game_npcs[9].house, 165);
  EXPECT_EQ(game_npcs[8].topics[2], 77);
  game_npcs[8] = NPCRecord{};
  game_npcs[9] = NPCRecord{};
  house_request = {};
  house_state = {};
  // A conversation waits for the dispatcher's next step; an NPC past the table starts none.
  for (const auto& [command, npc] : {std::pair{"talk_to_npc 17", 17}, std::pair{"talk_to_npc 501", 0}}) {
    pending_conversation_npc = 0;
    talking_npc_id = 0;
    load_map(std::string("event 1\n0 ") + command + "\n");
    run_event(1, 0, 1);
    EXPECT_EQ(pending_conversation_npc, npc) << command;
    EXPECT_EQ(talking_npc_id, npc) << command;
  }
  pending_conversation_npc = 0;
  talking_npc_id = 0;
  // A chest opens for the active member and asks for its window; 20 is past the chests.
  chests[3] = Chest();
  chest_window_request = -1;
  load_map("event 1\n0 open_chest 20\n");
  run_event(1, 0, 1);
  EXPECT_EQ(chest_window_request, -1);
  load_map("event 1\n0 open_chest 3\n");
  run_event(1, 0, 1);
  EXPECT_EQ(chest_window_request, 3);
  EXPECT_TRUE(chests[3].flags & CHEST_ITEMS_PLACED);
  chest_window_request = -1;
  game_timer.resume();
  // Group news: groups 0-50 take the news number, group 51 is past the table.
  for (uint16_t& n : npc_group_news) n = 0;
  load_map("event 1\n0 set_group_news 50 7\n1 set_group_news 51 9\n");
  run_event(1, 0, 1);
  EXPECT_EQ(npc_group_news[50], 7);
  for (int g = 0; g < 50; ++g) EXPECT_EQ(npc_group_news[g], 0) << g;
  npc_group_news[50] = 0;
  // With allow_ui 0 a text is not shown and a talk waits for the dispatcher.
  load_map("str 0 \"zero\"\nevent 1\n0 show_text 0\n1 talk_to_npc 9\n");
  trace.clear();
  run_event(1, 0, 0);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(pending_conversation_npc, 9);
  clear_event_context();
  EXPECT_EQ(pending_conversation_npc, 0);
}

// The world commands on actors, chests and the party's buffs, decoded from the script and acted out
// on the level's records.
TEST_F(EventsTest, WorldCommandsChangeActorsChestsAndBuffs) {
  actor_count = 3;
  for (int i = 0; i < 4; ++i) actors[i] = Actor();
  actors[1].ai_state = ACTOR_DISABLED;
  actors[1].flags = ACTOR_HIDDEN | ACTOR_AWARE;
  actors[0].group = actors[2].group = 7;
  actors[2].ai_state = ACTOR_DEAD;
  actors[2].npc_id = 4;
  actors[2].carried_item = 9;
  actors[2].items[0].id = 3;
  chests[19].flags = CHEST_TRAPPED;
  chests[0].flags = 0;
  auto run = [this](const std::string& command) {
    load_map(std::string("event 1\n0 ") + command + "\n");
    run_event(1, 0, 1);
  };
  // Clearing the hidden bit brings a disabled actor back; an index past the count is ignored.
  run("set_actor_flags 1 65536 0");
  EXPECT_EQ(actors[1].flags, ACTOR_AWARE);
  EXPECT_EQ(actors[1].ai_state, ACTOR_STANDING);
  run("set_actor_flags 3 8 1");
  EXPECT_EQ(actors[3].flags, 0u);
  // The NPC's actor gets the item in its first empty item slot, then gives it back.
  run("set_npc_item 4 5 1");
  EXPECT_EQ(actors[2].carried_item, 9);
  EXPECT_EQ(actors[2].items[1].id, 5);
  run("set_npc_item 4 3 0");
  EXPECT_EQ(actors[2].items[0].id, 0);
  EXPECT_EQ(actors[2].items[1].id, 5);
  // Carried item and both slots full: a give changes nothing.
  actors[2].items[0].id = 6;
  run("set_actor_item 2 8 1");
  EXPECT_EQ(actors[2].carried_item, 9);
  EXPECT_EQ(actors[2].items[0].id, 6);
  EXPECT_EQ(actors[2].items[1].id, 5);
  run("set_actor_item 2 9 0");
  EXPECT_EQ(actors[2].carried_item, 0);
  // Hiding a group disables its actors; showing it again stands up all but the dead.
  run("set_group_flags 7 65536 1");
  EXPECT_EQ(actors[0].ai_state, ACTOR_DISABLED);
  EXPECT_EQ(actors[2].ai_state, ACTOR_DISABLED);
  EXPECT_EQ(actors[1].flags & ACTOR_HIDDEN, 0u);
  actors[2].ai_state = ACTOR_DEAD;
  run("set_group_flags 7 65536 0");
  EXPECT_EQ(actors[0].ai_state, ACTOR_STANDING);
  EXPECT_EQ(actors[2].ai_state, ACTOR_DEAD);
  EXPECT_EQ(actors[0].flags & ACTOR_HIDDEN, 0u);
  // Chest flags, the last chest and one past it.
  run("set_chest_flags 19 2 1");
  EXPECT_EQ(chests[19].flags, CHEST_TRAPPED | CHEST_ITEMS_PLACED);
  run("set_chest_flags 19 1 0");
  EXPECT_EQ(chests[19].flags, CHEST_ITEMS_PLACED);
  run("set_chest_flags 20 2 1");
  // A buff spell: mastery byte 2 is mastery 3, power 4 x 3 + 10 for 12 hours.
  party.effects[PARTY_BUFF_DAY_OF_GODS] = TimedEffect();
  const int64_t now = party.game_time;
  run("cast_spell 83 2 3 0 0 0 0 0 0");
  EXPECT_EQ(party.effects[PARTY_BUFF_DAY_OF_GODS].power, 22);
  EXPECT_EQ(party.effects[PARTY_BUFF_DAY_OF_GODS].mastery, 3);
  EXPECT_EQ(int64_t{party.effects[PARTY_BUFF_DAY_OF_GODS].expiry}, now + 12 * 3600 * 128 / 30);
  // Haste does nothing while a member is weak.
  party.effects[PARTY_BUFF_HASTE] = TimedEffect();
  party.players[2].conditions[CONDITION_WEAK] = 1;
  run("cast_spell 5 3 10 0 0 0 0 0 0");
  EXPECT_FALSE(party.effects[PARTY_BUFF_HASTE].is_active());
  party.players[2].conditions[CONDITION_WEAK] = 0;
  run("cast_spell 5 3 10 0 0 0 0 0 0");
  EXPECT_EQ(int64_t{party.effects[PARTY_BUFF_HASTE].expiry}, now + (10 + 15) * 240 * 128 / 30);
  party.effects[PARTY_BUFF_HASTE] = TimedEffect();
  party.effects[PARTY_BUFF_DAY_OF_GODS] = TimedEffect();
  chests[19].flags = 0;
  actor_count = 0;
}

// The group commands act on the level's actors: one actor's group (an index outside the level's
// actors ignored), every actor of a group moved to another, a group's ally class.
TEST_F(EventsTest, GroupCommandsChangeTheLevelsActors) {
  actor_count = 3;
  for (int i = 0; i < 3; ++i) actors[i] = Actor();
  actors[0].group = actors[1].group = 1;
  actors[3].group = 1;  // beyond the level's actors
  load_map("event 1\n0 set_actor_group 2 1\n1 set_actor_group 3 9\n2 regroup_actors 1 2\n3 set_group_ally 2 9999\n");
  run_event(1, 0, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(actors[i].group, 2u) << i;
    EXPECT_EQ(actors[i].ally_class, 9999u) << i;
  }
  EXPECT_EQ(actors[3].group, 1u);
  EXPECT_EQ(actors[3].ally_class, 0u);
  actors[3] = Actor();
  actor_count = 0;
}

// The drop command puts its copies into the world object pool, marked as dropped by an event.
TEST_F(EventsTest, SpawnObjectsFillsTheWorldObjectPool) {
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  const datagen::Bytes kinds = datagen::object_list_image(datagen::demo_object_kinds());
  ASSERT_TRUE(object_descriptions.load_bin(kinds.data(), kinds.size()));
  for (WorldObject& o : world_objects) o = WorldObject{};
  world_object_count = 0;
  load_map("str 0 \"zero\"\nevent 1\n0 spawn_objects 1021 200 300 400 0 3 0\n1 spawn_objects 7 1 1 1 0 2 0\n");
  run_event(1, 0, 1);
  EXPECT_EQ(world_object_count, 3);  // kind 7 is not listed: nothing
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(world_objects[i].kind, 1021);
    EXPECT_EQ(world_objects[i].x, 200);
    EXPECT_EQ(world_objects[i].z, 400);
    EXPECT_EQ(world_objects[i].flags, OBJECT_DROPPED_BY_EVENT);
  }
  for (WorldObject& o : world_objects) o = WorldObject{};
  world_object_count = 0;
  object_descriptions.release();
}

// ---- variables and conditions ----

TEST_F(EventsTest, BitArrays) {
  uint8_t bits[2] = {};
  set_bit(bits, 1, true);
  set_bit(bits, 9, true);
  set_bit(bits, 16, true);
  set_bit(bits, 17, true);  // outside: nothing
  set_bit(bits, 0, true);
  EXPECT_EQ(bits[0], 0x80);
  EXPECT_EQ(bits[1], 0x81);
  EXPECT_TRUE(test_bit(bits, 16));
  EXPECT_FALSE(test_bit(bits, 17));
  EXPECT_FALSE(test_bit(bits, 0));
  EXPECT_FALSE(test_bit(bits, -5));
  set_bit(bits, 9, false);
  EXPECT_EQ(bits[1], 0x01);
}

TEST_F(EventsTest, VariableOperations) {
  engine_test::ScopedGameTexts texts{{500, "gold %lu"}, {502, "found %lu"}};
  Player& p = party.players[0];
  enum Op { cmp, set, add, sub };
  struct Case {
    const char* what;
    std::function<void()> before;
    Op op;
    int variable;
    int32_t value;
    int expected_compare;  // for cmp
    std::function<bool()> check;
  } cases[] = {
      {"award missing", [] {}, cmp, 12, 5, 0, nullptr},
      {"award negative", [] {}, cmp, 12, -1, 1, nullptr},
      {"award set", [&] { set_bit(p.award_bits, 5, true); }, cmp, 12, 5, 1, nullptr},
      {"last day of the year", [] { party.game_time = int64_t(335) * 24 * 60 * 256; }, cmp, 19, 336, 1, nullptr},
      {"hour 24", [] {}, cmp, 18, 24, 0, nullptr},
      {"hour 0", [] {}, cmp, 18, 0, 1, nullptr},
      {"level capped", [&] { p.level = 50; }, add, 9, 300, 0, [&] { return p.level == 255; }},
      {"skill add low", [&] { p.skills[2] = 0x43; }, add, 70, 2, 0, [&] { return p.skills[2] == 3; }},
      {"skill add high", [&] { p.skills[2] = 0x43; }, add, 70, 66, 0, [&] { return p.skills[2] == 0x45; }},
      {"skill set high", [&] { p.skills[2] = 0x1C3; }, set, 70, 0x85, 0, [&] { return p.skills[2] == 0xC5; }},
      {"skill compare mastery", [&] { p.skills[2] = 0x85; }, cmp, 70, 0x80, 1, nullptr},
      {"skill compare level", [&] { p.skills[2] = 0x85; }, cmp, 70, 6, 0, nullptr},
      {"autonote", [] {}, set, 223, 12, 0, [] { return test_bit(party.autonote_bits, 12); }},
      {"autonote compare", [] { set_bit(party.autonote_bits, 12, true); }, cmp, 223, 12, 1, nullptr},
      {"autonote clear", [] { set_bit(party.autonote_bits, 12, true); }, sub, 223, 12, 0,
       [] { return !test_bit(party.autonote_bits, 12); }},
      {"quest", [] {}, add, 16, 3, 0, [] { return test_bit(party.quest_bits, 3); }},
      {"map variable capped", [] { map_variables[4] = 250; }, add, 127, 10, 0, [] { return map_variables[4] == 255; }},
      {"map variable compare", [] { map_variables[4] = 7; }, cmp, 127, 7, 1, nullptr},
      {"gold set", [] {}, set, 21, 77, 0, [] { return party.gold == 77; }},
      {"gold add", [] {}, add, 21, 5, 0, [] { return party.gold == 5; }},
      {"food add capped", [] { party.food = 65530; }, add, 23, 10, 0, [] { return party.food == 65535; }},
      {"food take", [] { party.food = 3; }, sub, 23, 10, 0, [] { return party.food == 0; }},
      {"random gold set", [] { plat::crt_srand(1); }, set, 22, 1, 0, [] { return party.gold == 1; }},
      {"bank unpaid", [] { party.bank_gold = 5; }, sub, 306, 6, 0,
       [] { return party.bank_gold == 5 && event_stop_requested == 1; }},
      {"standing capped", [] {}, add, 275, 20000, 0, [] { return true; }},
      {"hit points", [&] { p.hit_points = 10; }, cmp, 3, 10, 1, nullptr},
      {"event counter", [&] { p.event_counter = 2; }, sub, 243, 5, 0, [&] { return p.event_counter == 0; }},
      {"time stamp", [] { party.game_time = 1000000; }, set, 245, 0, 0, [] { return party.time_stamps[0] == 1000000; }},
      {"time stamp elapsed", [] { party.time_stamps[1] = 1; party.game_time = 1 + 2 * 15360; }, cmp, 246, 2, 1, nullptr},
      {"time stamp short", [] { party.time_stamps[1] = 1; party.game_time = 2 * 15360; }, cmp, 246, 2, 0, nullptr},
      {"unlisted compare", [] {}, cmp, 15, 1, 0, nullptr},
      {"unlisted negative", [] {}, cmp, 15, -1, 1, nullptr},
      {"item on the cursor", [] {}, set, 17, 100, 0,
       [] { return party.cursor_item.id == 100 && (party.cursor_item.flags & ITEM_IDENTIFIED); }},
      {"condition cleared", [&] { p.conditions[4] = 99; }, sub, 109, 0, 0, [&] { return p.conditions[4] == 0; }},
      {"condition compare", [&] { p.conditions[4] = 99; }, cmp, 109, 0, 1, nullptr},
      {"all conditions cleared", [&] { p.conditions[1] = p.conditions[15] = 5; }, set, 122, 0, 0,
       [&] { return p.conditions[1] == 0 && p.conditions[15] == 0; }},
      {"experience capped", [&] { p.experience = 3999999999LL; }, add, 13, 5, 0,
       [&] { return p.experience == 4000000000LL; }},
      {"bonus strength", [&] { p.stats[0].bonus = 250; }, add, 25, 10, 0, [&] { return p.stats[0].bonus == 255; }},
  };
  for (const Case& c : cases) {
    party = Party{};
    std::memset(map_variables, 0, sizeof map_variables);
    event_stop_requested = 0;
    c.before();
    switch (c.op) {
      case cmp:
        EXPECT_EQ(p.compare_variable(c.variable, c.value), c.expected_compare) << c.what;
        break;
      case set:
        p.set_variable(c.variable, c.value);
        break;
      case add:
        p.add_variable(c.variable, c.value);
        break;
      case sub:
        p.subtract_variable(c.variable, c.value);
        break;
    }
    if (c.check) {
      EXPECT_TRUE(c.check()) << c.what;
    }
  }
}

TEST_F(EventsTest, ChangesPlayTheirFeedback) {
  engine_test::ScopedGameTexts texts{{502, "found %lu days"}};
  effects_test::ScopedSpellEffects effects;
  Player& p = party.players[1];
  p.set_variable(32, 20);  // a base statistic
  EXPECT_EQ(trace, (std::vector<std::string>{"reaction 2 92"}));
  EXPECT_EQ(effects.overlay(1), 150);
  trace.clear();
  p.add_variable(57, 5);  // a bonus resistance
  EXPECT_EQ(trace, (std::vector<std::string>{"reaction 2 91"}));
  EXPECT_EQ(effects.overlay(1), 151);
  effects.clear();
  trace.clear();
  p.add_variable(23, 3);  // party food: only the message
  EXPECT_EQ(trace, (std::vector<std::string>{"status found 3 days 2"}));
  trace.clear();
  p.subtract_variable(123, 1);  // a map variable: nothing
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(effects.overlay(1), 0);
}

TEST_F(EventsTest, SeasonsDefeatsAndTopics) {
  // Day 21 of month 3 starts season 0; day 20 of month 3 is still season 3.
  const auto at = [](int month, int day) { party.game_time = int64_t((month - 1) * 28 + day - 1) * 24 * 60 * 256; };
  at(3, 21);
  EXPECT_TRUE(is_season(0));
  EXPECT_FALSE(is_season(3));
  at(3, 20);
  EXPECT_TRUE(is_season(3));
  at(12, 21);
  EXPECT_TRUE(is_season(3));
  EXPECT_FALSE(is_season(4));
  // Without actors every counted actor is defeated; a count above 0 needs that many.
  EXPECT_TRUE(count_defeated_actors_check(1, 3, 0));
  EXPECT_FALSE(count_defeated_actors_check(1, 3, 1));
  EXPECT_FALSE(count_defeated_actors_check(4, 3, 0));
  // Three actors of group 7 (monster id 2), the first two dead.
  actor_count = 3;
  for (int i = 0; i < 3; ++i) {
    actors[i] = Actor();
    actors[i].group = 7;
    actors[i].monster.id = 2;
  }
  actors[0].ai_state = actors[1].ai_state = ACTOR_DEAD;
  EXPECT_FALSE(count_defeated_actors_check(0, 0, 0));
  EXPECT_TRUE(count_defeated_actors_check(0, 0, 2));
  EXPECT_FALSE(count_defeated_actors_check(0, 0, 3));
  EXPECT_TRUE(count_defeated_actors_check(1, 7, 2));
  EXPECT_TRUE(count_defeated_actors_check(1, 8, 0));  // an empty group
  EXPECT_FALSE(count_defeated_actors_check(2, 2, 0));
  EXPECT_TRUE(count_defeated_actors_check(3, 1, 0));
  EXPECT_FALSE(count_defeated_actors_check(3, 2, 0));
  actor_count = 0;
  // Topic rules: the demo's global script shows topic 500 once quest bit 1 is set, until bit 2.
  const datagen::EventScript global =
      datagen::assemble_events(datagen::demo_event_source("global"), datagen::EventFileKind::global);
  set_global_event_bytes(global.evt.data(), global.evt.size());
  EXPECT_EQ(is_topic_available(500), 0);
  set_bit(party.quest_bits, 1, true);
  EXPECT_EQ(is_topic_available(500), 1);
  set_bit(party.quest_bits, 2, true);
  EXPECT_EQ(is_topic_available(500), 0);
  EXPECT_EQ(is_topic_available(381), 2);  // no rule
}

TEST_F(EventsTest, RemovingAnItemFromTheParty) {
  // Nobody carries it: nothing changes.
  remove_party_item(200);
  // The second member wears it: the equipment slot is emptied.
  Player& p = party.players[1];
  p.items[130].id = 200;
  p.equipment[3] = 131;
  remove_party_item(200);
  EXPECT_EQ(p.items[130].id, 0);
  EXPECT_EQ(p.equipment[3], 0);
  // The cursor comes first.
  party.cursor_item.id = 201;
  p.items[0].id = 201;
  p.inventory_grid[0] = 1;
  remove_party_item(201);
  EXPECT_EQ(party.cursor_item.id, 0);
  EXPECT_EQ(p.items[0].id, 201);
  remove_party_item(201);
  EXPECT_EQ(p.items[0].id, 0);
  EXPECT_EQ(p.inventory_grid[0], 0);
}

// The demo's doors: the house's door in "out01" (event 1) moves the party into the hall of "d01"
// at once, without the transition dialog; the hall's west wall (event 8) leads back out.
TEST_F(EventsTest, TheDemoDoorsLeadIntoTheDungeonAndBackOut) {
  struct Door {
    const char* script;
    int event;
    const char* map;
    int32_t x, y, yaw;
  } doors[] = {{"out01", 1, "d01.blv", 192, 512, 0}, {"d01", 8, "out01.odm", 11776, 3200, 1536}};
  for (const Door& d : doors) {
    SCOPED_TRACE(d.script);
    clear_teleport_target();
    loop_request = LOOP_NONE;
    load_map(datagen::demo_event_source(d.script));
    run_event(d.event, 0, 1);
    EXPECT_STREQ(current_map_name, d.map);
    EXPECT_EQ(loop_request, LOOP_CHANGE_MAP);
    loop_request = LOOP_NONE;
    EXPECT_NE(teleport_target.pending, 0);
    EXPECT_EQ(teleport_target.x, d.x);
    EXPECT_EQ(teleport_target.y, d.y);
    EXPECT_EQ(teleport_target.yaw, d.yaw);
  }
}

}  // namespace
