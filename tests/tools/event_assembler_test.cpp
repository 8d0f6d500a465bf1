// The event assembler and disassembler of datagen: the demo scripts round-trip, every record form
// comes back, and what the game would refuse is refused with its line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "datagen/events.h"

namespace {

using datagen::assemble_events;
using datagen::disassemble_events;
using datagen::EventFileKind;

// Assembles each demo script, prints it as text and assembles that text again, so a record form
// that the two directions treat differently shows up as a byte difference.
TEST(EventAssembler, DemoScriptsRoundTrip) {
  for (const auto& [name, kind] : {std::pair{"d01", EventFileKind::map}, std::pair{"out01", EventFileKind::map},
                                   std::pair{"global", EventFileKind::global}}) {
    const datagen::EventScript binary = assemble_events(datagen::demo_event_source(name), kind);
    // Empty results would compare equal below and prove nothing, so the test stops here.
    ASSERT_FALSE(binary.evt.empty()) << name;
    // text -> binary -> text -> binary gives the same bytes, and the canonical text is stable.
    const std::string text = disassemble_events(binary.evt, binary.str);
    const datagen::EventScript again = assemble_events(text, kind);
    EXPECT_EQ(again.evt, binary.evt) << name;
    EXPECT_EQ(again.str, binary.str) << name;
    EXPECT_EQ(disassemble_events(again.evt, again.str), text) << name;
  }
}

// Feeds in loose spellings and expects the one form the disassembler prints: 0x10 returns as 16,
// and 4294967295 as -1 because both are the same 32 bits. Records that cannot be printed as a
// named command have to survive as raw lines.
TEST(EventAssembler, RecordsComeBackInTheirCanonicalForm) {
  const std::string source =
      "str 0 \"Дверь \\\"старая\\\"\"\n"
      "event 65535\n"
      "0 move_party -1 2 3 -1 0 4294967295 1 2 \"d02.blv\"\n"
      "0 hint 0\n"
      "1 test_variable 65535 0x10 255\n"
      "event 2\n"
      "raw 0 20\n"
      "raw 1 200 1 2 3\n"
      "raw 2 4\n";  // a hint without its parameter: not readable as a hint
  const datagen::EventScript s = assemble_events(source, EventFileKind::map);
  EXPECT_EQ(disassemble_events(s.evt, s.str),
            "str 0 \"Дверь \\\"старая\\\"\"\n"
            "event 65535\n"
            "0 move_party -1 2 3 -1 0 -1 1 2 \"d02.blv\"\n"
            "0 hint 0\n"
            "1 test_variable 65535 16 255\n"
            "event 2\n"
            "raw 0 20\n"
            "raw 1 200 1 2 3\n"
            "raw 2 4\n");
  // A record's first byte is its length without that byte itself: 39 bytes in all, so 38 is
  // stored.
  EXPECT_EQ(s.evt[0], 5 + 26 + 8 - 1);  // header, six u32, two u8, "d02.blv" and its end
}

TEST(EventAssembler, RefusalsNameTheLine) {
  const std::string many_texts = [] {
    std::string s;
    for (int i = 0; i <= 500; ++i) s += "str " + std::to_string(i) + " \"\"\n";
    return s;
  }();
  const std::string many_records = [] {
    std::string s = "event 1\n";
    for (int i = 0; i <= 4400; ++i) s += "0 stop\n";
    return s;
  }();
  // 5 bytes of header, 4 of number, 247 letters and the end byte make 257, one too many. With 246
  // letters the record has 256 bytes and its length byte holds 255, the most a byte can.
  const std::string long_record = "event 1\n0 set_facet_texture 1 \"" + std::string(247, 'a') + "\"\n";
  const std::string longest_record = "event 1\n0 set_facet_texture 1 \"" + std::string(246, 'a') + "\"\n";
  const std::string too_big = [] {  // 1843 stops fill 9215 bytes; one more reaches the buffer
    std::string s = "event 1\n";
    for (int i = 0; i < 1844; ++i) s += "0 stop\n";
    return s;
  }();
  const struct {
    std::string source;
    EventFileKind kind;
    std::string error;  // empty: accepted
  } cases[] = {
      {"event 1\n0 no_such_command\n", EventFileKind::map, "line 2: unknown command \"no_such_command\""},
      {"event 1\n0 set_door_state 1\n", EventFileKind::map, "line 2: set_door_state takes 2 arguments, not 1"},
      {"event 1\n0 set_door_state 1 256\n", EventFileKind::map, "line 2: a byte argument 256 is too wide (0..255)"},
      {"event 1\n0 test_variable 65536 1 2\n", EventFileKind::map, "line 2: a 16-bit argument 65536 is too wide (0..65535)"},
      {"event 1\n0 show_text 4294967296\n", EventFileKind::map,
       "line 2: a 32-bit argument 4294967296 is too wide (-2147483648..4294967295)"},
      {"event 1\n3 stop\n2 stop\n", EventFileKind::map, "line 3: the steps of event 1 descend"},
      {"event 1\n3 stop\nevent 2\n0 stop\nevent 1\n3 stop\n", EventFileKind::map, ""},
      {"0 stop\n", EventFileKind::map, "line 1: a record before any event line"},
      {"event 1\n0 set_facet_texture 1 wood\n", EventFileKind::map, "line 2: a text argument must be quoted"},
      {"str 1 \"a\"\n", EventFileKind::map, "line 1: texts are numbered from 0 in order; expected 0"},
      {"str 0 \"a\"\n", EventFileKind::global, "line 1: the global script has no texts"},
      {"str 0 \"日本\"\n", EventFileKind::map, "line 1: the text \"日本\" has a character without a cp1251 code"},
      {"str 0 \"" + std::string(801, 'a') + "\"\n", EventFileKind::map, "line 1: a text longer than the game allows"},
      {many_texts, EventFileKind::map, "line 501: more than 500 texts"},
      {many_records, EventFileKind::global, "line 4402: more than 4400 records"},
      {long_record, EventFileKind::map, "line 2: the record is longer than 256 bytes"},
      {longest_record, EventFileKind::map, ""},
      {too_big, EventFileKind::map, "line 1846: the script has 9220 bytes; the game's buffer holds less than 9216"},
      {too_big, EventFileKind::global, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    try {
      assemble_events(c.source, c.kind);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    // An accepted case leaves the error empty. The source is cut to 80 characters because some run
    // to thousands of lines.
    EXPECT_EQ(error, c.error) << c.source.substr(0, 80);
  }
}

}  // namespace
