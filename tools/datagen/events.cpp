/*
 * Translates event scripts between their text form and the game's bytes, and packs the demo
 * scripts as archive entries. One opcode table drives both directions: its parameter letters tell
 * the assembler how wide to write each argument and the disassembler how to read it back. Assembly
 * splits a line into tokens, checks them, collects records and texts, and serialises both at the
 * end, where the buffer limits are tested. Disassembly walks the records by their length bytes and
 * drops to a raw line when the table does not fit the bytes.
 */
#include "datagen/events.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string_view>

#include "datagen/entry.h"
#include "datagen/outdoor_demo.h"
#include "datagen/event_sources.inc"
#include "plat/cp1251.h"

namespace datagen {

namespace {

// The game's limits on a loaded script.
constexpr size_t kMapBuffer = 9216, kGlobalBuffer = 46080;
constexpr size_t kMaxRecords = 4400, kMaxTexts = 500, kMaxTextDistance = 800;
// Counts the whole record with its length byte: 1 + 4 + 251 = 256, which keeps the length byte
// itself at 255 or less.
constexpr size_t kMaxRecord = 256;

// Each opcode's name and its parameters in record order: '1' u8, '2' u16, '4' u32, 't' a text.
struct OpcodeInfo {
  const char* name;
  const char* parameters;
};
// The position in the table is the opcode, so a row may not be moved or dropped; unnamed opcodes
// keep a null row. As an example, row 14, test_variable with "241", takes 2 + 4 + 1 = 7 parameter
// bytes.
constexpr OpcodeInfo kOpcodes[61] = {
    {nullptr, ""},
    {"stop", ""},
    {"enter_house", "4"},
    {"play_sound", "444"},
    {"hint", "1"},
    {"marker", ""},
    {"move_party", "44444411t"},
    {"open_chest", "1"},
    {"set_expression", "11"},
    {"damage_characters", "114"},
    {"set_snowfall", "11"},
    {"set_facet_texture", "4t"},
    {"play_movie", "11t"},
    {"set_decoration_state", "41t"},
    {"test_variable", "241"},
    {"set_door_state", "11"},
    {"add_to_variable", "24"},
    {"subtract_from_variable", "24"},
    {"set_variable", "24"},
    {"summon_monsters", "11144444"},
    {nullptr, ""},
    {"cast_spell", "111444444"},
    {"talk_to_npc", "4"},
    {"set_facet_flags", "441"},
    {"set_actor_flags", "441"},
    {"random_goto", "111111"},
    {"ask_question", "4441"},
    {nullptr, ""},
    {nullptr, ""},
    {"show_text", "4"},
    {"set_message_text", "4"},
    {"interval_timer", "1111112"},
    {"set_light_state", "41"},
    {"wait_for_player", ""},
    {"spawn_objects", "4444411"},
    {"set_default_target", "1"},
    {"goto_step", "1"},
    {"on_map_load", ""},
    {"calendar_timer", "1111112"},
    {"set_npc_topic", "414"},
    {"set_npc_house", "44"},
    {"give_item", "114"},
    {"set_decoration_event", "4"},
    {"test_skill", "1141"},
    {"topic_test_variable", "241"},
    {"topic_end", ""},
    {"topic_verdict", "1"},
    {"set_group_news", "42"},
    {"set_actor_group", "44"},
    {"set_npc_item", "441"},
    {"set_npc_greeting", "44"},
    {"test_defeated", "1411"},
    {"topic_test_defeated", "1411"},
    {"on_map_leave", ""},
    {"regroup_actors", "44"},
    {"set_group_ally", "44"},
    {"test_season", "11"},
    {"set_group_flags", "441"},
    {"set_chest_flags", "441"},
    {"play_reaction", "11"},
    {"set_actor_item", "441"},
};

// Unnamed rows are skipped first, since a std::string may not be compared with a null pointer.
int opcode_of(const std::string& name) {
  for (int op = 1; op <= 60; ++op)
    if (kOpcodes[op].name && name == kOpcodes[op].name) return op;
  return -1;
}

struct Token {
  std::string text;  // a quoted text unescaped (UTF-8)
  // Keeps "5" apart from 5 once the quotes are gone: the first serves only as a text, the second
  // only as a number or word.
  bool quoted = false;
};

[[noreturn]] void fail(int line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Splits one line at blanks. A # outside quotes ends the line even inside a word, so stop#x gives
// the single token stop. A closing quote ends its token without a blank after it, while a quote
// that opens inside a word is refused.
std::vector<Token> tokens_of(const std::string& line, int number) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (i >= line.size()) fail(number, "a text ends in a lone backslash");
          const char e = line[i++];
          d = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
          if (e != 'n' && e != 'r' && e != 't' && e != '"' && e != '\\')
            fail(number, std::string("unknown escape \\") + e);
        }
        t.text += d;
      }
      if (!closed) fail(number, "a text has no closing quote");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
        if (line[i] == '"') fail(number, "a quote inside a word");
        t.text += line[i++];
      }
    }
    out.push_back(t);
  }
  return out;
}

// The base comes from the prefix alone, so 010 reads as ten and not as octal. A bare 0x is too
// short to count as hex, is read as decimal and fails on the leftover x.
int64_t number_of(const Token& t, int line, int64_t low, int64_t high, const char* what) {
  if (t.quoted) fail(line, std::string(what) + " must be a number, not a text");
  const char* s = t.text.c_str();
  char* end = nullptr;
  errno = 0;
  const bool hex = t.text.size() > 2 && (t.text.rfind("0x", 0) == 0 || t.text.rfind("-0x", 0) == 0);
  const long long v = std::strtoll(s, &end, hex ? 16 : 10);
  // strtoll stops at the first character it cannot use, so a leftover means the word was not
  // wholly a number; ERANGE marks values beyond 64 bits, which it would otherwise clamp unseen.
  if (t.text.empty() || *end || errno == ERANGE) fail(line, std::string(what) + " \"" + t.text + "\" is no number");
  if (v < low || v > high)
    fail(line, std::string(what) + " " + t.text + " is too wide (" + std::to_string(low) + ".." + std::to_string(high) + ")");
  return v;
}

// Converts to the code page and back; a difference shows a character that was lost on the way. A
// zero byte is refused because it ends a text both in the .str file and inside a record.
std::string game_text_of(const Token& t, int line) {
  const std::string bytes = plat::utf8_to_cp1251(t.text);
  if (plat::cp1251_to_utf8(bytes) != t.text) fail(line, "the text \"" + t.text + "\" has a character without a cp1251 code");
  if (bytes.find('\0') != std::string::npos) fail(line, "a text may not hold a zero byte");
  return bytes;
}

std::string escaped(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out + "\"";
}

// The text of cp1251 bytes for the text form; false when it would not come back the same.
bool text_form(const std::string& bytes, std::string* out) {
  *out = plat::cp1251_to_utf8(bytes);
  return plat::utf8_to_cp1251(*out) == bytes;
}

// Writes the low bytes first, whatever the host's byte order. The unsigned cast gives a negative
// value its two's complement pattern: -2 in width 4 becomes FE FF FF FF.
void put(Bytes& b, int64_t v, int width) {
  for (int k = 0; k < width; ++k) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * k)));
}

}  // namespace

const char* event_opcode_name(int opcode) { return opcode >= 0 && opcode <= 60 ? kOpcodes[opcode].name : nullptr; }

int event_parameter_bytes(int opcode) {
  if (!event_opcode_name(opcode)) return 0;
  int n = 0;
  // A digit is its own width and a text counts as one character and its zero: move_party,
  // "44444411t", gives 6 x 4 + 2 x 1 + 2 = 28.
  for (const char* p = kOpcodes[opcode].parameters; *p; ++p) n += *p == 't' ? 2 : *p - '0';
  return n;
}

Bytes make_event_file(const std::vector<EventRecord>& records) {
  Bytes out;
  for (const EventRecord& r : records) {
    if (r.parameters.size() > kMaxRecord - 5) throw std::runtime_error("an event record longer than 256 bytes");
    // Counts the bytes after itself: id, step and opcode are 4. A stop at step 0 of event 258
    // comes out as 04 02 01 00 01.
    out.push_back(static_cast<uint8_t>(r.parameters.size() + 4));
    put(out, r.event_id, 2);
    out.push_back(r.step);
    out.push_back(r.opcode);
    out.insert(out.end(), r.parameters.begin(), r.parameters.end());
  }
  return out;
}

Bytes make_event_strings(const std::vector<std::string>& texts) {
  Bytes out;
  for (const std::string& t : texts) {
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
  }
  return out;
}

EventScript assemble_events(const std::string& source, EventFileKind kind) {
  std::vector<std::string> texts;
  std::vector<EventRecord> records;
  // Remembers the last step by event id, not by block, so an event taken up again further down may
  // not fall below the step it stopped at.
  std::map<int, int> last_step;
  int event = -1;
  int number = 0;
  size_t start = 0;
  // <= lets an empty source and a last line without a line break through the loop; a source that
  // ends in a line break gives one more blank line, which is skipped.
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    const std::string line = source.substr(start, end - start);
    start = end + 1;
    ++number;
    const std::vector<Token> t = tokens_of(line, number);
    if (t.empty()) continue;
    if (t[0].quoted) fail(number, "a line may not begin with a text");
    const std::string& head = t[0].text;
    if (head == "str") {
      if (kind == EventFileKind::global) fail(number, "the global script has no texts");
      if (t.size() != 3 || !t[2].quoted) fail(number, "str takes a number and a quoted text");
      // Demanding the next free number refuses gaps and duplicates and keeps the number equal to
      // the text's place in the file.
      if (number_of(t[1], number, 0, 1000000, "the text number") != int64_t(texts.size()))
        fail(number, "texts are numbered from 0 in order; expected " + std::to_string(texts.size()));
      if (texts.size() == kMaxTexts) fail(number, "more than 500 texts");
      const std::string text = game_text_of(t[2], number);
      // From the second text on, one byte more is counted: the first may have 800 bytes, later
      // ones 799.
      const size_t distance = texts.empty() ? text.size() : text.size() + 1;
      if (distance > kMaxTextDistance) fail(number, "a text longer than the game allows");
      texts.push_back(text);
      continue;
    }
    if (head == "event") {
      if (t.size() != 2) fail(number, "event takes one id");
      event = int(number_of(t[1], number, 0, 65535, "the event id"));
      continue;
    }
    if (event < 0) fail(number, "a record before any event line");
    EventRecord r;
    r.event_id = uint16_t(event);
    const bool raw = head == "raw";
    // A raw record bypasses the opcode table, so it can carry unnamed opcodes and odd lengths;
    // only the byte ranges and the common record checks below apply.
    if (raw) {
      if (t.size() < 3) fail(number, "raw takes a step, an opcode and its bytes");
      r.step = uint8_t(number_of(t[1], number, 0, 255, "the step"));
      r.opcode = uint8_t(number_of(t[2], number, 0, 255, "the opcode"));
      for (size_t k = 3; k < t.size(); ++k) r.parameters.push_back(uint8_t(number_of(t[k], number, 0, 255, "a byte")));
    } else {
      r.step = uint8_t(number_of(t[0], number, 0, 255, "the step"));
      if (t.size() < 2 || t[1].quoted) fail(number, "a step is followed by a command name");
      const int op = opcode_of(t[1].text);
      if (op < 0) fail(number, "unknown command \"" + t[1].text + "\"");
      r.opcode = uint8_t(op);
      const std::string layout = kOpcodes[op].parameters;
      if (t.size() - 2 != layout.size())
        fail(number, t[1].text + " takes " + std::to_string(layout.size()) + " arguments, not " +
                         std::to_string(t.size() - 2));
      for (size_t k = 0; k < layout.size(); ++k) {
        const Token& a = t[k + 2];
        switch (layout[k]) {
          case '1':
            put(r.parameters, number_of(a, number, 0, 255, "a byte argument"), 1);
            break;
          case '2':
            put(r.parameters, number_of(a, number, 0, 65535, "a 16-bit argument"), 2);
            break;
          case '4':
            // The range joins signed and unsigned 32-bit values: -1 and 4294967295 both store FF
            // FF FF FF.
            put(r.parameters, number_of(a, number, INT32_MIN, UINT32_MAX, "a 32-bit argument"), 4);
            break;
          default: {
            if (!a.quoted) fail(number, "a text argument must be quoted");
            const std::string text = game_text_of(a, number);
            r.parameters.insert(r.parameters.end(), text.begin(), text.end());
            r.parameters.push_back(0);
          }
        }
      }
    }
    if (r.parameters.size() + 5 > kMaxRecord) fail(number, "the record is longer than 256 bytes");
    // For an id not seen before, try_emplace stores the step at once; otherwise the old step is
    // compared. Equal steps pass, only a smaller one is refused.
    auto [previous, first] = last_step.try_emplace(event, r.step);
    if (!first) {
      if (r.step < previous->second) fail(number, "the steps of event " + std::to_string(event) + " descend");
      previous->second = r.step;
    }
    if (records.size() == kMaxRecords) fail(number, "more than 4400 records");
    records.push_back(std::move(r));
  }
  EventScript out;
  out.evt = make_event_file(records);
  out.str = make_event_strings(texts);
  const size_t limit = kind == EventFileKind::global ? kGlobalBuffer : kMapBuffer;
  if (out.evt.size() >= limit)
    fail(number, "the script has " + std::to_string(out.evt.size()) + " bytes; the game's buffer holds less than " +
                     std::to_string(limit));
  if (out.str.size() >= kMapBuffer)
    fail(number, "the texts have " + std::to_string(out.str.size()) + " bytes; the game's buffer holds less than " +
                     std::to_string(kMapBuffer));
  return out;
}

std::string disassemble_events(const Bytes& evt, const Bytes& str) {
  std::string out;
  size_t begin = 0;
  int k = 0;
  for (size_t i = 0; i < str.size(); ++i) {
    if (str[i] != 0) continue;
    std::string text;
    if (!text_form(std::string(str.begin() + long(begin), str.begin() + long(i)), &text))
      throw std::runtime_error("text " + std::to_string(k) + " of the .str has a byte the text form cannot hold");
    out += "str " + std::to_string(k++) + " " + escaped(text) + "\n";
    begin = i + 1;
  }
  if (begin != str.size()) throw std::runtime_error("the last text of the .str has no end");
  int event = -1;
  for (size_t at = 0; at < evt.size();) {
    // Checked before the record's fields are read: the five fixed bytes must be there, the length
    // byte must cover id, step and opcode, and the whole record must fit in the file.
    if (evt.size() - at < 5 || evt[at] < 4 || at + evt[at] + 1 > evt.size())
      throw std::runtime_error("a record at byte " + std::to_string(at) + " runs past the end of the file");
    const size_t length = size_t(evt[at]) + 1;
    const uint8_t* r = evt.data() + at;
    const int id = r[1] | (r[2] << 8), step = r[3], op = r[4];
    at += length;
    // event starts at -1, which no 16-bit id equals, so the first record always gets its event
    // line.
    if (id != event) out += "event " + std::to_string(id) + "\n";
    event = id;
    std::string line = std::to_string(step);
    bool named = event_opcode_name(op) != nullptr;
    if (named) {
      line += std::string(" ") + kOpcodes[op].name;
      size_t p = 5;
      for (const char* f = kOpcodes[op].parameters; *f && named; ++f) {
        const int width = *f == 't' ? 0 : *f - '0';
        if (width) {
          if (p + size_t(width) > length) {
            named = false;
            break;
          }
          uint32_t v = 0;
          for (int b = 0; b < width; ++b) v |= uint32_t(r[p + size_t(b)]) << (8 * b);
          line += ' ';
          // A 4-byte value is printed signed, so FF FF FF FF reads -1 and assembles to the same
          // bytes.
          line += width == 4 ? std::to_string(int32_t(v)) : std::to_string(v);
          p += size_t(width);
        } else {
          size_t e = p;
          while (e < length && r[e] != 0) ++e;
          std::string text;
          // The text must end inside this record and survive the trip through UTF-8, else the
          // named form could not restore the bytes.
          if (e >= length || !text_form(std::string(r + p, r + e), &text)) {
            named = false;
            break;
          }
          line += ' ';
          line += escaped(text);
          p = e + 1;
        }
      }
      // Leftover bytes would be lost in the named form.
      if (p != length) named = false;
    }
    if (!named) {
      // Starts the line afresh, discarding the name and arguments written so far.
      line = "raw " + std::to_string(step) + " " + std::to_string(op);
      for (size_t b = 5; b < length; ++b) {
        line += ' ';
        line += std::to_string(r[b]);
      }
    }
    out += line + "\n";
  }
  return out;
}

const std::string& demo_event_source(const std::string& name) {
  // Built on the first call and kept, so the returned references stay valid. The key is the file
  // name up to its first dot.
  static const std::map<std::string, std::string> sources = [] {
    std::map<std::string, std::string> m;
    for (const EventSourceFile& f : event_source_files) {
      std::string base = f.name;
      base = base.substr(0, base.find('.'));
      m[base] = std::string(f.text, f.size);
    }
    return m;
  }();
  const auto found = sources.find(name);
  if (found == sources.end()) throw std::runtime_error("no demo event source \"" + name + "\"");
  return found->second;
}

void add_event_entries(std::vector<LodItem>& items) {
  const EventScript global = assemble_events(demo_event_source("global"), EventFileKind::global);
  items.push_back({"global.evt", make_plain_entry("global.evt", global.evt), 0, 0});
  const EventScript d01 = assemble_events(demo_event_source("d01"), EventFileKind::map);
  items.push_back({"d01.evt", make_plain_entry("d01.evt", d01.evt), 0, 0});
  items.push_back({"d01.str", make_plain_entry("d01.str", d01.str), 0, 0});
  const EventScript d05 = assemble_events(demo_event_source("d05"), EventFileKind::map);
  items.push_back({"d05.evt", make_plain_entry("d05.evt", d05.evt), 0, 0});
  items.push_back({"d05.str", make_plain_entry("d05.str", d05.str), 0, 0});
  // The text of town_house_events is appended before assembly, so both parts share one set of text
  // numbers, step orders and size limits; a line break must separate them.
  const EventScript out01 = assemble_events(demo_event_source("out01") + town_house_events(), EventFileKind::map);
  items.push_back({"out01.evt", make_plain_entry("out01.evt", out01.evt), 0, 0});
  items.push_back({"out01.str", make_plain_entry("out01.str", out01.str), 0, 0});
  const EventScript out07 = assemble_events(demo_event_source("out07"), EventFileKind::map);
  items.push_back({"out07.evt", make_plain_entry("out07.evt", out07.evt), 0, 0});
  items.push_back({"out07.str", make_plain_entry("out07.str", out07.str), 0, 0});
}

}  // namespace datagen
