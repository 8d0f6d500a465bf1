// Event scripts: the event file writer (".evt", a concatenation of command records), the map-text
// file (".str"), an assembler from a text form and a disassembler back to it, and the demo
// scripts "global" and "d01".
//
// Text form (UTF-8; `#` starts a comment outside quotes; blank lines are ignored):
//
//   str N "text"          map text N of the ".str" file (numbers from 0, in order)
//   event ID              the records that follow belong to event ID (0-65535)
//   STEP NAME ARG...      one command record: NAME from the opcode table (stop, enter_house, ...,
//                         set_actor_item), its arguments in the record's order; u8 0-255, u16
//                         0-65535, u32 -2147483648..4294967295 (written back as a signed number);
//                         texts quoted, with \" and \\ inside
//   raw STEP OPCODE BYTE...  any record, its parameter bytes as they stand (tests)
//
// Steps of one event may not descend. The assembler refuses, naming the line, an unknown command,
// a wrong argument count, a value too wide, a text the game's code page cannot hold, a record of
// more than 256 bytes, and everything the game refuses in a loaded file: a file not smaller than
// its buffer (9216 bytes for a map's, 46080 for the global one), more than 4400 records, more than
// 500 texts or a text longer than the game allows. The disassembler writes the canonical form:
// no comments, one blank between fields, an "event" line whenever the id changes, "raw" for a
// record whose opcode has no name or whose bytes do not read as its parameters exactly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/lod.h"

namespace datagen {

enum class EventFileKind { map, global };

struct EventRecord {
  uint16_t event_id = 0;
  uint8_t step = 0;
  uint8_t opcode = 0;
  Bytes parameters;
};

struct EventScript {
  Bytes evt;
  Bytes str;  // empty for the global script
};

// One record per entry: its length byte, id, step, opcode and parameters (at most 251 bytes).
Bytes make_event_file(const std::vector<EventRecord>& records);
// Each text (cp1251 bytes) followed by its terminating zero.
Bytes make_event_strings(const std::vector<std::string>& texts);

// Throws std::runtime_error("line N: ...") for anything it refuses.
EventScript assemble_events(const std::string& source, EventFileKind kind);
// Throws std::runtime_error for a file it cannot read (a record running past the end, a ".str"
// whose last text has no end).
std::string disassemble_events(const Bytes& evt, const Bytes& str);

// The opcode's name, or null for one without a name (20, 27, 28, unknown).
const char* event_opcode_name(int opcode);
// The parameter bytes of a record that holds every parameter of the opcode once (texts of one
// character); 0 for an opcode without a name.
int event_parameter_bytes(int opcode);

// The demo sources ("global", "d01", "out01") and what the events archive ships of them:
// "global.evt", "d01.evt", "d01.str", "out01.evt" and "out01.str".
const std::string& demo_event_source(const std::string& name);
void add_event_entries(std::vector<LodItem>& items);

}  // namespace datagen
