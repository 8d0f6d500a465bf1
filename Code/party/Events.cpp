/*
 * Loads event files into fixed buffers, checks and indexes their records, and interprets them one
 * event at a time. run_event chooses the global or the map's file from global_event_source, starts
 * at event_start_step and walks the index in file order. Each record of the wanted event and step
 * goes to execute, whose Flow result advances, holds, redirects or ends the scan. Commands that
 * need a window leave a request in shared globals, and the event can be resumed later by running
 * it again from a stored step.
 */
#include "party/Events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/MouseAsync.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/Shell.h"
#include "engine/system/UiState.h"
#include "engine/video/VideoPlayer.h"
#include "party/Chest.h"
#include "party/EventWorld.h"
#include "party/HouseState.h"
#include "party/HouseEntry.h"
#include "party/Houses.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/StatusLine.h"
#include "party/TextTable.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/LoadingScreen.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/Snowfall.h"

namespace {

// The indexes store byte offsets into these buffers and event_record returns pointers straight
// into them, so loading another file changes what an earlier pointer shows.
uint8_t global_event_image[kGlobalEventBufferSize];
uint8_t map_event_image[kMapEventBufferSize];

}  // namespace

EventFile global_events;
EventFile map_events;
uint8_t map_event_text_image[kMapEventBufferSize];
char map_event_text_name[64] = {};
int32_t map_event_text_size = 0;
int32_t map_event_texts[kMapEventTextCapacity] = {};
int32_t map_event_text_count = 0;

EventTimer event_timers[kEventTimerCapacity];
int32_t event_timer_count = 0;

// The step at which run_event begins. A non-zero value also tells ask_question that an answer has
// been typed, so it has to go back to 0 after a resumed run.
int32_t event_start_step = 0;
// EVENT_SOURCE_MAP selects the map's file and other values the global one. From
// EVENT_SOURCE_DECORATION upward, the excess over that constant is the index of a decoration.
int32_t global_event_source = EVENT_SOURCE_MAP;
int32_t event_activator = 0;
// Cleared when a run starts. Once set, it ends the scan before the next command and also cuts
// short the member loops of the add and subtract commands.
int32_t event_stop_requested = 0;
int32_t pending_conversation_npc = 0;
int32_t talking_npc_id = 0;
// With pending_event_step, this remembers where an event continues after a move that was handed to
// the transition dialog.
int32_t pending_event_id = 0;
int32_t pending_event_step = 0;
TeleportTarget teleport_target;
// The number of commands one run may execute, which stops an event whose jumps form a loop.
int32_t event_command_budget = 65536;

char event_message_text[kEventMessageTextSize] = {};

// A single slot: commands fill it when its kind is EVENT_DIALOG_NONE, so an earlier request is not
// overwritten.
EventDialogRequest event_dialog_request;
// -1 means no change is asked for; play_movie sets 0 or 2 after particular movies.
int32_t requested_interface_skin = -1;

// ---------------------------------------------------------------------------------------------
// Record layouts.

namespace {

// Smallest record per opcode (5 header bytes and the parameters) and the offset of the text
// parameter, 0 for none.
struct OpcodeLayout {
  uint8_t minimum;
  uint8_t text;
};
// The row number is the opcode, so rows must not be reordered. A record starts with its length
// less one, then two bytes of event id, the step and the opcode; parameters begin at byte 5. Text
// commands count one byte for the terminating NUL: move_party needs 5 + 24 + 2 + 1 = 32 bytes,
// with its text at 31.
constexpr OpcodeLayout kLayouts[kEventOpcodeCount + 1] = {
    {0, 0},   // 0: unknown
    {5, 0},   // 1 stop
    {9, 0},   // 2 enter_house: u32 house
    {17, 0},  // 3 play_sound: u32 sound, u32 x, u32 y
    {6, 0},   // 4 hint: u8 text
    {5, 0},   // 5 marker
    {32, 31}, // 6 move_party: 6 x u32, u8 house, u8 icon, text map
    {6, 0},   // 7 open_chest: u8
    {7, 0},   // 8 set_expression: u8 target, u8 expression
    {11, 0},  // 9 damage_characters: u8 target, u8 kind, u32 amount
    {7, 0},   // 10 set_snowfall: u8 selector, u8 on
    {10, 9},  // 11 set_facet_texture: u32 group, text
    {8, 7},   // 12 play_movie: u8 flag, u8 keep, text
    {11, 10}, // 13 set_decoration_state: u32 group, u8 visible, text
    {12, 0},  // 14 test_variable: u16 variable, u32 value, u8 step
    {7, 0},   // 15 set_door_state: u8 door, u8 action
    {11, 0},  // 16 add_to_variable: u16, u32
    {11, 0},  // 17 subtract_from_variable
    {11, 0},  // 18 set_variable
    {28, 0},  // 19 summon_monsters: 3 x u8, 5 x u32
    {5, 0},   // 20
    {32, 0},  // 21 cast_spell: 3 x u8, 6 x u32
    {9, 0},   // 22 talk_to_npc: u32
    {14, 0},  // 23 set_facet_flags: u32, u32, u8
    {14, 0},  // 24 set_actor_flags
    {11, 0},  // 25 random_goto: 6 x u8
    {18, 0},  // 26 ask_question: 3 x u32, u8
    {5, 0},   // 27
    {5, 0},   // 28
    {9, 0},   // 29 show_text: u32
    {9, 0},   // 30 set_message_text: u32
    {13, 0},  // 31 interval_timer: 6 x u8, u16
    {10, 0},  // 32 set_light_state: u32, u8
    {5, 0},   // 33 wait_for_player
    {27, 0},  // 34 spawn_objects: 5 x u32, u8, u8
    {6, 0},   // 35 set_default_target: u8
    {6, 0},   // 36 goto_step: u8
    {5, 0},   // 37 on_map_load
    {13, 0},  // 38 calendar_timer
    {14, 0},  // 39 set_npc_topic: u32, u8, u32
    {13, 0},  // 40 set_npc_house: u32, u32
    {11, 0},  // 41 give_item: u8, u8, u32
    {9, 0},   // 42 set_decoration_event: u32
    {12, 0},  // 43 test_skill: u8, u8, u32, u8
    {12, 0},  // 44 topic_test_variable: u16, u32, u8
    {5, 0},   // 45 topic_end
    {6, 0},   // 46 topic_verdict: u8
    {11, 0},  // 47 set_group_news: u32, u16
    {13, 0},  // 48 set_actor_group: u32, u32
    {14, 0},  // 49 set_npc_item: u32, u32, u8
    {13, 0},  // 50 set_npc_greeting: u32, u32
    {12, 0},  // 51 test_defeated: u8, u32, u8, u8
    {12, 0},  // 52 topic_test_defeated
    {5, 0},   // 53 on_map_leave
    {13, 0},  // 54 regroup_actors: u32, u32
    {13, 0},  // 55 set_group_ally: u32, u32
    {7, 0},   // 56 test_season: u8, u8
    {14, 0},  // 57 set_group_flags: u32, u32, u8
    {14, 0},  // 58 set_chest_flags: u32, u32, u8
    {7, 0},   // 59 play_reaction: u8, u8
    {14, 0},  // 60 set_actor_item: u32, u32, u8
};

uint8_t u8(const uint8_t* r, int at) { return r[at]; }
// Parameters follow single-byte fields and may lie at odd addresses, so they are put together from
// bytes, low byte first.
uint16_t u16(const uint8_t* r, int at) { return uint16_t(r[at] | (r[at + 1] << 8)); }
int32_t s32(const uint8_t* r, int at) {
  uint32_t v;
  // memcpy reads an unaligned value without the undefined behaviour of a pointer cast.
  std::memcpy(&v, r + at, 4);
  return static_cast<int32_t>(v);
}
uint32_t u32(const uint8_t* r, int at) { return static_cast<uint32_t>(s32(r, at)); }
const char* text_at(const uint8_t* r, int at) { return reinterpret_cast<const char*>(r + at); }

}  // namespace

int event_record_minimum(int opcode) {
  // An unknown opcode has a minimum of 0. build_index therefore accepts it with just a header, and
  // execute passes over it.
  return opcode >= 1 && opcode <= kEventOpcodeCount ? kLayouts[opcode].minimum : 0;
}

int event_text_offset(int opcode) {
  return opcode >= 1 && opcode <= kEventOpcodeCount ? kLayouts[opcode].text : 0;
}

// ---------------------------------------------------------------------------------------------
// Loading and indexing.

namespace {

void name_file(EventFile& file, const char* name) {
  std::snprintf(file.name, sizeof file.name, "%s", name ? name : "");
}

// Copies an image into its buffer; one that is not smaller than the buffer ends the program.
int32_t take_image(const char* name, const uint8_t* data, size_t size, uint8_t* buffer, int32_t limit) {
  if (size >= size_t(limit))
    fatal_error("File %s Size %lu - Buffer size %lu", name, static_cast<unsigned long>(size),
                static_cast<unsigned long>(limit));
  // An empty file may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (size) std::memcpy(buffer, data, size);
  return static_cast<int32_t>(size);
}

[[noreturn]] void refuse_record(const EventFile& file, const uint8_t* record, const char* what) {
  fatal_error("File %s, event %u, step %u: %s", file.name, unsigned(u16(record, 1)), unsigned(record[3]), what);
}

// The index of a file: every record checked, in file order.
void build_index(EventFile& file) {
  std::memset(file.index, 0x80, sizeof file.index);
  file.count = 0;
  int32_t offset = 0;
  while (offset < file.size) {
    const uint8_t* record = file.image + offset;
    // The stored byte is one less than the length: 8 means a record of 9 bytes.
    const int32_t length = record[0] + 1;
    // These checks depend on their order. Five bytes must remain before refuse_record may read the
    // id and step, and the whole record must fit in the file before its parameters and text are
    // examined.
    if (file.size - offset < 5)
      fatal_error("File %s: the last record (at byte %d) is cut short", file.name, int(offset));
    if (length < 5) refuse_record(file, record, "the record is shorter than its header");
    if (offset + length > file.size) refuse_record(file, record, "the record runs past the end of the file");
    if (file.count == kEventIndexCapacity)
      fatal_error("File %s holds more than %d event records", file.name, kEventIndexCapacity);
    const int opcode = record[4];
    const int minimum = event_record_minimum(opcode);
    // The commands in execute read their fixed parameters with no bounds checks of their own; this
    // comparison is what lets them do so.
    if (length < minimum) refuse_record(file, record, "the command's parameters run past the end of its record");
    const int text = event_text_offset(opcode);
    // A NUL inside the record lets the commands treat the parameter as an ordinary C string
    // without running into the next record.
    if (text && !std::memchr(record + text, 0, size_t(length - text)))
      refuse_record(file, record, "the command's text has no end inside its record");
    file.index[file.count++] = {u16(record, 1), record[3], offset};
    offset += length;
  }
}

void clear_event_timers() {
  for (EventTimer& timer : event_timers) timer = EventTimer{};
  event_timer_count = 0;
}

}  // namespace

int32_t load_file_into_buffer(const char* name, uint8_t* buffer, int32_t limit) {
  int32_t size = 0;
  void* data = events_archive.load_raw(name, true, &size);
  // The archive's block is needed just for the copy and is freed right after. An oversized file
  // does not get past take_image.
  const int32_t taken = take_image(name, static_cast<const uint8_t*>(data), size_t(size), buffer, limit);
  std::free(data);
  return taken;
}

const uint8_t* event_record(const EventFile& file, int entry) {
  // Callers that take an entry number from elsewhere get a null pointer when it is out of range;
  // loops bounded by file.count need no test.
  if (entry < 0 || entry >= file.count) return nullptr;
  return file.image + file.index[entry].offset;
}

int event_record_length(const EventFile& file, int entry) {
  const uint8_t* record = event_record(file, entry);
  return record ? record[0] + 1 : 0;
}

void load_global_events() {
  global_events.image = global_event_image;
  global_events.capacity = kGlobalEventBufferSize;
  name_file(global_events, "global.evt");
  global_events.size = load_file_into_buffer("global.evt", global_event_image, kGlobalEventBufferSize);
  global_events.count = 0;
  std::memset(global_events.index, 0x80, sizeof global_events.index);
  // The global file is indexed as part of loading, so it can be run at once. The map's file needs
  // a separate call.
  if (global_events.size > 0) build_index(global_events);
}

void set_global_event_bytes(const uint8_t* data, size_t size, const char* name) {
  global_events.image = global_event_image;
  global_events.capacity = kGlobalEventBufferSize;
  name_file(global_events, name);
  global_events.size = take_image(global_events.name, data, size, global_event_image, kGlobalEventBufferSize);
  global_events.count = 0;
  std::memset(global_events.index, 0x80, sizeof global_events.index);
  if (global_events.size > 0) build_index(global_events);
}

// Loads both files but indexes the texts alone. Until index_map_events is called, the count and
// index of map_events still describe the previous image, so that call must come before an event of
// the new map is run.
void load_map_events(const char* base_name) {
  char name[64];
  map_events.image = map_event_image;
  map_events.capacity = kMapEventBufferSize;
  std::snprintf(name, sizeof name, "%s.evt", base_name ? base_name : "");
  name_file(map_events, name);
  map_events.size = load_file_into_buffer(name, map_event_image, kMapEventBufferSize);
  std::snprintf(name, sizeof name, "%s.str", base_name ? base_name : "");
  std::snprintf(map_event_text_name, sizeof map_event_text_name, "%s", name);
  map_event_text_size = load_file_into_buffer(name, map_event_text_image, kMapEventBufferSize);
  std::memset(map_event_texts, 0, sizeof map_event_texts);
  map_event_text_count = 0;
  if (map_event_text_size > 0) index_map_event_strings();
}

// Does the work of load_map_events from bytes already in memory, and likewise leaves the event
// records to index_map_events.
void set_map_event_bytes(const uint8_t* evt, size_t evt_size, const uint8_t* str, size_t str_size,
                         const char* base_name) {
  char name[64];
  map_events.image = map_event_image;
  map_events.capacity = kMapEventBufferSize;
  std::snprintf(name, sizeof name, "%s.evt", base_name ? base_name : "");
  name_file(map_events, name);
  map_events.size = take_image(name, evt, evt_size, map_event_image, kMapEventBufferSize);
  std::snprintf(name, sizeof name, "%s.str", base_name ? base_name : "");
  std::snprintf(map_event_text_name, sizeof map_event_text_name, "%s", name);
  map_event_text_size = take_image(name, str, str_size, map_event_text_image, kMapEventBufferSize);
  std::memset(map_event_texts, 0, sizeof map_event_texts);
  map_event_text_count = 0;
  if (map_event_text_size > 0) index_map_event_strings();
}

void index_map_events() {
  // Timers hold event ids and steps of the map's file, so they are dropped together with the old
  // index.
  clear_event_timers();
  map_events.count = 0;
  std::memset(map_events.index, 0x80, sizeof map_events.index);
  if (!map_events.image) return;
  if (map_events.size > 0) build_index(map_events);
}

void index_map_event_strings() {
  std::memset(map_event_texts, 0, sizeof map_event_texts);
  map_event_text_count = 0;
  int32_t longest = 0;
  int32_t last_end = -1;
  // For the bytes "ab", NUL, "cde", NUL, the first text starts at 0 with distance 2, and the
  // second starts at 3 with distance 6 - 2 = 4. Bytes after the last NUL do not form a text.
  for (int32_t n = 0; n < map_event_text_size; ++n) {
    if (map_event_text_image[n] != 0) continue;
    if (map_event_text_count == kMapEventTextCapacity)
      fatal_error("File %s holds more than %d texts", map_event_text_name, kMapEventTextCapacity);
    // The first text's distance is its position; every later one is measured from the NUL before.
    const int32_t distance = last_end < 0 ? n : n - last_end;
    if (distance > longest) longest = distance;
    map_event_texts[map_event_text_count++] = last_end + 1;
    last_end = n;
  }
  if (longest > MAX_EVENT_TEXT_LENGTH)
    fatal_error("MAX_EVENT_TEXT_LENGTH needs to be increased to %lu", static_cast<unsigned long>(longest) + 1);
  for (int k = 0; k < map_event_text_count; ++k) {
    char* text = reinterpret_cast<char*>(map_event_text_image + map_event_texts[k]);
    // strip_quotes may return a pointer past the original start, so the offset is worked out again
    // from what it returns.
    map_event_texts[k] = static_cast<int32_t>(strip_quotes(text) - reinterpret_cast<char*>(map_event_text_image));
  }
}

const char* map_event_text(int k) {
  // The null result is part of the contract: show_status ignores it, ask_question skips its
  // question and same_answer reports no match.
  if (k < 0 || k >= map_event_text_count) return nullptr;
  return reinterpret_cast<const char*>(map_event_text_image + map_event_texts[k]);
}

// ---------------------------------------------------------------------------------------------
// Run state.

void set_teleport_target(int32_t x, int32_t y, int32_t z, int32_t yaw, int32_t pitch, int32_t speed_z) {
  teleport_target.x = x;
  teleport_target.y = y;
  teleport_target.z = z;
  teleport_target.yaw = yaw;
  teleport_target.pitch = pitch;
  teleport_target.speed_z = speed_z;
  // The OR is non-zero as soon as one field is. A yaw of -1, which keeps the heading, therefore
  // counts as pending, while a target of six zeros does not.
  teleport_target.pending = x | y | z | yaw | pitch | speed_z;
}

void clear_teleport_target() { teleport_target = TeleportTarget{}; }

void clear_event_context() { pending_conversation_npc = 0; }

// ---------------------------------------------------------------------------------------------
// The interpreter.

namespace {

// What a command does to the scan.
enum class Flow { next, stay, jump, end };

// Lives for one call of run_event. A resumed event starts with a fresh copy, so a default target
// set, or a member chosen, before the interruption is not carried over. Targets 0-3 name a member,
// 4 is the selected one, 5 all and 6 a random one.
struct Run {
  int event_id = 0;
  int step = 0;
  int default_target = 6;
  int current = -1;  // member 0-3 chosen by an earlier command, -1 none
  int allow_ui = 0;
  bool sent_away = false;
  bool global = false;
  int jump_to = 0;
};

// The scan walks this copy of the index, while the record bytes still come from the file's own
// image.
EventIndexEntry work_index[kEventIndexCapacity];
const EventFile* work_file = nullptr;
bool scan_active = false;
// Keeps a leave event that itself changes the map from starting the leave events again.
bool leave_run_active = false;

int random_member() { return plat::crt_rand() % Party::kMembers; }
// active_player counts from 1 and uses 0 for nobody, while member indexes count from 0; -1 reports
// that no valid member is selected.
int selected_member() { return active_player >= 1 && active_player <= Party::kMembers ? active_player - 1 : -1; }
int selected_or_random() {
  const int selected = selected_member();
  return selected >= 0 ? selected : random_member();
}

// The members a variable command (14, 16, 17, 18) acts on; the count.
int variable_members(Run& run, int (&out)[Party::kMembers]) {
  // A single choice is kept in run.current, so a later command with a target above 6 acts on the
  // same member, or picks one if there is none yet. Target 6 draws anew for each command. Target 5
  // lists the whole party and leaves run.current as it was.
  const int target = run.default_target;
  if (target >= 0 && target <= 3) {
    run.current = target;
  } else if (target == 4) {
    run.current = selected_or_random();
  } else if (target == 5) {
    for (int m = 0; m < Party::kMembers; ++m) out[m] = m;
    return Party::kMembers;
  } else if (target == 6) {
    run.current = random_member();
  } else if (run.current < 0) {
    run.current = selected_or_random();
  }
  out[0] = run.current;
  return 1;
}

// The members a command with its own target byte acts on (8, 9, 59) or that the skill test
// (43) reads; `none_without_selection` for opcode 9.
int byte_members(int target, bool none_without_selection, int (&out)[Party::kMembers]) {
  if (target >= 0 && target <= 3) {
    out[0] = target;
    return 1;
  }
  if (target == 4) {
    const int selected = selected_member();
    // A count of 0 makes the caller's loop do nothing: damage aimed at the selected member hurts
    // nobody when none is selected.
    if (selected < 0 && none_without_selection) return 0;
    out[0] = selected >= 0 ? selected : random_member();
    return 1;
  }
  if (target == 5) {
    for (int m = 0; m < Party::kMembers; ++m) out[m] = m;
    return Party::kMembers;
  }
  // Target 6 and other values above 5 end here. Unlike variable_members, this function does not
  // record its choice in the run.
  out[0] = random_member();
  return 1;
}

Player& member(int m) { return party.players[m]; }

// cp1251 letters folded to lower case: Latin A-Z, Cyrillic А-Я and Ё.
unsigned char fold_cp1251(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);
  // This letter lies outside the main block and its small form is 16 places on, not 32, so the
  // range rule cannot cover it.
  if (c == 0xA8) return 0xB8;
  return c;
}

bool same_answer(const char* typed, const char* answer) {
  // Empty input is refused first, so pressing enter on nothing cannot match an empty answer text.
  if (!typed || !answer || !typed[0]) return false;
  const auto* a = reinterpret_cast<const unsigned char*>(typed);
  const auto* b = reinterpret_cast<const unsigned char*>(answer);
  for (; *a && *b; ++a, ++b)
    if (fold_cp1251(*a) != fold_cp1251(*b)) return false;
  // The loop stops at the end of the shorter string. Both must end there, so "key" is not accepted
  // for "keys".
  return *a == *b;
}

void copy_text(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

void show_status(const char* text, int seconds) {
  if (text) show_status_message(text, seconds);
}

const char* npc_text(int32_t n) { return npc_text_entry(n); }

void log_refused(const char* what, const Run& run, const char* name) {
  char line[160];
  // The name is cut to 40 characters because it may come from a malformed record and be far longer
  // than a log line should hold.
  std::snprintf(line, sizeof line, "Event %d step %d: %s \"%.40s\" refused", run.event_id, run.step, what,
                name ? name : "");
  write_error_log(line);
}

bool ascii_plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool ends_with(const char* text, size_t n, const char* tail) {
  const size_t t = std::strlen(tail);
  return n >= t && same_word(text + n - t, tail);
}

// A plain indoor or outdoor map file name of at most 19 characters.
bool plain_map_file_name(const char* name) {
  // The bounded length stops after 20 characters, enough to tell that a name is too long. The
  // minimum of 5 leaves at least one character before the four of the extension.
  const size_t n = strnlen(name, 20);
  if (n < 5 || n > 19 || !(ends_with(name, n, ".blv") || ends_with(name, n, ".odm"))) return false;
  // Just the part before the extension is tested: for "d01.blv" that is the first three
  // characters. Path separators and further dots are refused there, so the name cannot point
  // outside the map files.
  for (size_t i = 0; i + 4 < n; ++i)
    if (!ascii_plain(name[i])) return false;
  return true;
}

// A movie's plain name: letters, digits, blanks, '_' and '-', at most 31 characters, not empty.
bool plain_movie_name(const char* name) {
  // Reading 32 characters at most is enough to tell a name of 31 from one that is too long.
  const size_t n = strnlen(name, 32);
  if (n == 0 || n > 31) return false;
  for (size_t i = 0; i < n; ++i)
    if (!ascii_plain(name[i]) && name[i] != ' ') return false;
  return true;
}


// ---- the commands ----

Flow move_party(Run& run, const uint8_t* r) {
  const int32_t x = s32(r, 5), y = s32(r, 9), z = s32(r, 13), yaw = s32(r, 17), pitch = s32(r, 21),
                speed = s32(r, 25);
  const int house = u8(r, 29), icon = u8(r, 30);
  const char* map = text_at(r, 31);
  // Text beginning with '0' means the current map, so it is not checked as a file name.
  const bool this_map = map[0] == '0';
  if (!this_map && !plain_map_file_name(map)) {
    log_refused("map name", run, map);
    // A bad name costs the event this one command; the following steps still run.
    return Flow::next;
  }
  // A house or icon means the player is asked first. Nothing moves yet: the request carries the
  // whole destination, and the event ends with the following step noted, so a move at step 3
  // continues at step 4.
  if (house || icon) {
    if (!screen.IsSoftwareRequested()) screen.CopyFrontToBack();
    if (event_dialog_request.kind == EVENT_DIALOG_NONE) {
      EventDialogRequest& d = event_dialog_request;
      d = EventDialogRequest{};
      d.kind = EVENT_DIALOG_TRANSITION;
      d.house = house, d.icon = icon;
      d.x = x, d.y = y, d.z = z, d.yaw = yaw, d.pitch = pitch, d.speed_z = speed;
      copy_text(d.map_name, sizeof d.map_name, map);
    }
    pending_event_id = run.event_id;
    pending_event_step = run.step + 1;
    return Flow::end;
  }
  teleport_target.x = x;
  teleport_target.y = y;
  teleport_target.z = z;
  // -1 leaves the target's yaw field unchanged. Other values are wrapped into 0-2047, so -512
  // becomes 1536.
  if (yaw != -1) teleport_target.yaw = yaw & 2047;
  teleport_target.pitch = pitch;
  teleport_target.speed_z = speed;
  teleport_target.pending = teleport_target.x | teleport_target.y | teleport_target.z | teleport_target.yaw |
                            teleport_target.pitch | teleport_target.speed_z;
  if (!this_map) {
    // The loading screen's kind has to be set before the change is requested, since the request
    // does not choose one.
    loading_screen.kind = run.global ? 1 : 2;
    request_map_change(map, 0);
    // The leave events cannot run from here because run_event refuses to nest. The mark makes
    // run_event start them once this scan is over.
    run.sent_away = true;
    if (house_state.in_house) {
      // From inside a house the event stops, and the house is asked to close for the change.
      // Elsewhere the remaining steps still run, although the change is already requested.
      if (loop_request == LOOP_CHANGE_MAP) house_request = {HOUSE_REQUEST_LEAVE_FOR_MAP_CHANGE, house_state.house};
      return Flow::end;
    }
    return Flow::next;
  }
  if (teleport_target.pending) {
    // Within the same map the values are written directly, so a coordinate of 0 is a real
    // destination here, unlike in place_party_at_start.
    party.x = teleport_target.x;
    party.y = teleport_target.y;
    party.z = teleport_target.z;
    // The fall is measured from the new height; otherwise the change of level could count as a
    // drop.
    party.fall_start_z = teleport_target.z;
    if (teleport_target.yaw != -1) party.yaw = teleport_target.yaw;
    party.pitch = teleport_target.pitch;
    party.speed_z = teleport_target.speed_z;
    clear_teleport_target();
    sound_system.play_sound(232, 0, 0, -1, 0, 0, 0, 0);
  }
  return Flow::next;
}

Flow play_movie(Run& run, const uint8_t* r) {
  char name[64];
  copy_text(name, sizeof name, text_at(r, 7));
  const size_t n = std::strlen(name);
  // One trailing blank is removed, so that a padded name still equals the names compared below.
  if (n && name[n - 1] == ' ') name[n - 1] = 0;
  if (!plain_movie_name(name)) {
    log_refused("movie name", run, name);
    return Flow::next;
  }
  // Full screen, with the asynchronous mouse held; the interface state comes back unless the
  // command keeps the movie's screen.
  if (video_player.is_open()) video_player.close();
  if (mouse_async) mouse_async->suspend();
  // Taken before playback, because the movie may change the interface state and this value is
  // needed to put it back.
  const int32_t remembered = ui_state;
  video_player.play_fullscreen(name, 0, u8(r, 5), 1);
  if (same_word(name, "arbiter good")) {
    requested_interface_skin = 0;
  } else if (same_word(name, "arbiter evil")) {
    requested_interface_skin = 2;
  } else if (same_word(name, "pcout01")) {
    // 10080 minutes are seven days of game time. The day counter is then cleared so that the
    // skipped week does not leave the party tired.
    advance_game_minutes(10080);
    party.rest_and_recover();
    party.days_without_rest = 0;
  }
  // The open book is restored even if the command asks to keep the movie's screen.
  if (u8(r, 6) == 0 || remembered == UI_BOOK) {
    ui_state = remembered;
    if (remembered == UI_BOOK) loading_screen.kind = 1;
    // Inside a house the house's own movie comes back behind its window.
    if (remembered == UI_HOUSE) {
      const HouseMovie* row = house_movie_of(house_state.house);
      if (row && row->movie && row->movie[0]) video_player.open_house_movie(row->movie, 1);
    }
  }
  // Every path from the suspend call above has to reach this line; a return added in between would
  // leave the mouse held.
  if (mouse_async) mouse_async->resume();
  return Flow::next;
}

// The question window for the interface to open: the event resumes from `step`.
void request_question_window(int32_t event_id, int32_t step, int32_t kind) {
  if (event_dialog_request.kind != EVENT_DIALOG_NONE) return;
  EventDialogRequest& d = event_dialog_request;
  d = EventDialogRequest{};
  d.kind = EVENT_DIALOG_QUESTION;
  d.event_id = event_id, d.step = step, d.question_kind = kind;
  d.source = global_event_source;
  // True when the event was started from its beginning and false when it was resumed at a later
  // step.
  d.stop_sounds = event_start_step == 0;
}

Flow ask_question(Run& run, const uint8_t* r) {
  // The command is executed twice. The first pass shows the question, requests the window for this
  // same step and ends the event. The run resumed at that step meets the record again and goes on
  // to compare the typed text.
  if (event_start_step == 0) {
    const char* question = map_event_text(s32(r, 5));
    if (!question) return Flow::next;
    set_status_line_text(question);
    request_question_window(run.event_id, run.step, EVENT_ASK_QUESTION);
    return Flow::end;
  }
  const char* typed = status_text;
  // Either of the two answer texts leads to the jump; a wrong answer continues with the next step.
  if (same_answer(typed, map_event_text(s32(r, 9))) || same_answer(typed, map_event_text(s32(r, 13)))) {
    run.jump_to = u8(r, 17);
    return Flow::jump;
  }
  return Flow::next;
}

Flow show_text(const Run& run, const uint8_t* r) {
  const int32_t n = s32(r, 5);
  // A map text needs permission to use the interface. A global text started from a topic goes to
  // the house window without that permission, and from other sources it goes to the status line
  // for two seconds when allowed.
  if (!run.global) {
    if (run.allow_ui) show_status(map_event_text(n), 2);
  } else if (global_event_source == EVENT_SOURCE_TOPIC) {
    const char* text = npc_text(n);
    if (text) house_screen.topic_text = text;
  } else if (run.allow_ui) {
    show_status(npc_text(n), 2);
  }
  return Flow::next;
}

Flow set_message_text(const Run& run, const uint8_t* r) {
  const int32_t n = s32(r, 5);
  if (run.global) {
    const char* text = npc_text(n);
    if (!text) return Flow::next;
    house_screen.topic_text = text;
    // Emptied so that a map message from an earlier event does not remain beside the new topic
    // text.
    event_message_text[0] = 0;
  } else {
    const char* text = map_event_text(n);
    if (text) copy_text(event_message_text, sizeof event_message_text, text);
  }
  return Flow::next;
}

NPCRecord* npc_record(int32_t npc) {
  return npc >= 0 && npc <= MAX_DATA ? &game_npcs[npc] : nullptr;
}

Flow set_decoration_event(const uint8_t* r) {
  // The command has meaning just for an event started by a decoration, whose index is recovered
  // from the source value.
  if (global_event_source < EVENT_SOURCE_DECORATION) return Flow::next;
  const int index = global_event_source - EVENT_SOURCE_DECORATION;
  uint8_t* record = nullptr;
  if (map_kind == MAP_KIND_INDOOR && index < indoor_level.decoration_count())
    record = indoor_level.decoration_record(index);
  else if (map_kind == MAP_KIND_OUTDOOR && index < outdoor_map.decoration_count())
    record = outdoor_map.decoration_record(index);
  if (!record) return Flow::next;
  int16_t slot;
  // The level records are raw bytes, so fields are copied in and out instead of being accessed
  // through a cast pointer.
  std::memcpy(&slot, record + DECORATION_EVENT_SLOT, 2);
  if (slot < 0 || slot >= kMapVariableCount) return Flow::next;
  const uint32_t id = u32(r, 5);
  // Id 0 clears the variable and hides the decoration. Another id is stored in one byte as its
  // distance from 380, so 383 is kept as 3.
  if (id == 0) {
    map_variables[slot] = 0;
    uint16_t flags;
    std::memcpy(&flags, record + DECORATION_FLAGS, 2);
    flags |= DECORATION_FLAG_HIDDEN;
    std::memcpy(record + DECORATION_FLAGS, &flags, 2);
  } else {
    map_variables[slot] = static_cast<uint8_t>(id - 380);
  }
  return Flow::next;
}

Flow test_skill(Run& run, const uint8_t* r) {
  const int skill = u8(r, 5), mastery = u8(r, 6);
  const int32_t level = s32(r, 7);
  if (skill >= kPlayerSkillCount) return Flow::next;
  static constexpr uint16_t kMasteryBit[4] = {0, SKILL_EXPERT, SKILL_MASTER, SKILL_GRAND_MASTER};
  // Mastery 0, or one above 3, gives a bit of 0. The mastery test below then always holds and the
  // level alone decides.
  const uint16_t bit = mastery <= 3 ? kMasteryBit[mastery] : 0;
  int members[Party::kMembers];
  // The members come from the run's default target, but a member picked here is not remembered for
  // later commands.
  const int target = run.default_target;
  const int count = target == 5 ? byte_members(5, false, members)
                                : (members[0] = target >= 0 && target <= 3 ? target
                                                : target == 4           ? selected_or_random()
                                                                        : random_member(),
                                   1);
  for (int i = 0; i < count; ++i) {
    const uint16_t word = member(members[i]).skills[skill];
    // One member who meets both conditions is enough; with target 5 the party passes through its
    // first qualified member.
    if ((word & SKILL_LEVEL_MASK) >= level && (word & bit) == bit) {
      run.jump_to = u8(r, 11);
      return Flow::jump;
    }
  }
  return Flow::next;
}

// Performs one record and reports how the scan goes on. Bad parameters mostly end in Flow::next,
// so the event continues with its following step. Offsets are fixed per opcode and rely on the
// length and text checks made by build_index.
Flow execute(Run& run, const uint8_t* r) {
  int members[Party::kMembers];
  switch (r[4]) {
    case EVENT_STOP:
      return Flow::end;
    case EVENT_ENTER_HOUSE: {
      // enter_house refuses ids past the table itself; 600 and 601 ask for the win screen.
      const int32_t house = s32(r, 5);
      // A house that refuses entry does not end the event, so the steps after this command can
      // handle that case.
      if (!enter_house(house)) return Flow::next;
      if (!screen.IsSoftwareRequested()) screen.CopyFrontToBack();
      sound_system.play_sound(6, 814, 0, -1, 0, 0, 0, 0);
      house_request = {HOUSE_REQUEST_OPEN, house};  // the dispatcher's next step opens the window
      return Flow::next;
    }
    case EVENT_PLAY_SOUND:
      sound_system.play_sound(s32(r, 5), 0, 0, s32(r, 9), s32(r, 13), 0, 0, 0);
      return Flow::next;
    case EVENT_HINT:
    case EVENT_MARKER:
      // These records do not use up a step. A hint at step 0 can be followed by the event's first
      // real command, also at step 0, and both are reached.
      return Flow::stay;
    case EVENT_MOVE_PARTY:
      return move_party(run, r);
    case EVENT_OPEN_CHEST: {
      const int chest = u8(r, 5);
      if (chest >= kMaxChests) return Flow::next;
      // The event ends when open_chest returns 0 and continues for any other result.
      return open_chest(chest) == 0 ? Flow::end : Flow::next;
    }
    case EVENT_SET_EXPRESSION: {
      const int count = byte_members(u8(r, 5), false, members);
      for (int i = 0; i < count; ++i) member(members[i]).set_expression(u8(r, 6));
      return Flow::next;
    }
    case EVENT_DAMAGE_CHARACTERS: {
      const int count = byte_members(u8(r, 5), true, members);
      for (int i = 0; i < count; ++i) member(members[i]).receive_damage(s32(r, 7), u8(r, 6));
      return Flow::next;
    }
    case EVENT_SET_SNOWFALL:
      // A selector other than 0 is ignored.
      if (u8(r, 5) == 0) snowfall.kind = u8(r, 6) ? CSnowfall::kSnowing : 0;
      return Flow::next;
    case EVENT_SET_FACET_TEXTURE: {
      const char* name = text_at(r, 9);
      // Longer names are refused before they reach the texture archive.
      if (std::strlen(name) > 15) {
        log_refused("texture name", run, name);
        return Flow::next;
      }
      set_facet_texture(s32(r, 5), name);
      return Flow::next;
    }
    case EVENT_PLAY_MOVIE:
      return play_movie(run, r);
    case EVENT_SET_DECORATION_STATE:
      set_decoration_state(s32(r, 5), u8(r, 9), text_at(r, 10));
      return Flow::next;
    case EVENT_TEST_VARIABLE: {
      const int count = variable_members(run, members);
      for (int i = 0; i < count; ++i)
        if (member(members[i]).compare_variable(u16(r, 5), s32(r, 7))) {
          run.jump_to = u8(r, 11);
          return Flow::jump;
        }
      return Flow::next;
    }
    case EVENT_SET_DOOR_STATE:
      set_door_state(u8(r, 5), u8(r, 6));
      return Flow::next;
    case EVENT_ADD_TO_VARIABLE: {
      const int variable = u16(r, 5);
      const int count = variable_members(run, members);
      // The stop request is checked between members, so one raised while a member is handled
      // spares the rest.
      for (int i = 0; i < count && !event_stop_requested; ++i) member(members[i]).add_variable(variable, s32(r, 7));
      if (variable >= 21 && variable <= 24) redraw_all = true;
      return Flow::next;
    }
    case EVENT_SUBTRACT_FROM_VARIABLE: {
      const int variable = u16(r, 5);
      // For this variable the item is taken from the party as a whole, so no member is chosen and
      // the target setting does not matter.
      if (variable == 17) {
        remove_party_item(s32(r, 7));
        return Flow::next;
      }
      const int count = variable_members(run, members);
      for (int i = 0; i < count && !event_stop_requested; ++i)
        member(members[i]).subtract_variable(variable, s32(r, 7));
      return Flow::next;
    }
    case EVENT_SET_VARIABLE: {
      const int count = variable_members(run, members);
      for (int i = 0; i < count; ++i) member(members[i]).set_variable(u16(r, 5), s32(r, 7));
      return Flow::next;
    }
    case EVENT_SUMMON_MONSTERS:
      summon_monsters(u8(r, 5), u8(r, 6), u8(r, 7), s32(r, 8), s32(r, 12), s32(r, 16), s32(r, 20), s32(r, 24));
      return Flow::next;
    case EVENT_CAST_SPELL: {
      const int spell = u8(r, 5);
      // event_cast_spell uses the number as an index into its spell tables without testing it, so
      // the range is enforced here.
      if (spell < 1 || spell > 99) return Flow::next;
      event_cast_spell(spell, u8(r, 6), u8(r, 7), s32(r, 8), s32(r, 12), s32(r, 16), s32(r, 20), s32(r, 24),
                       s32(r, 28));
      return Flow::next;
    }
    case EVENT_TALK_TO_NPC: {
      const int32_t npc = s32(r, 5);
      if (npc < 0 || npc > 500) return Flow::next;
      // Without interface permission just the pending conversation is noted and talking_npc_id
      // keeps its value.
      if (!run.allow_ui) {
        pending_conversation_npc = npc;
      } else {
        // The conversation window is the interface's: it opens at the dispatcher's next step
        // (after the action that ran this event, or at the next frame's).
        talking_npc_id = npc;
        pending_conversation_npc = npc;
      }
      return Flow::next;
    }
    case EVENT_SET_FACET_FLAGS:
      set_facet_flags(s32(r, 5), u32(r, 9), u8(r, 13));
      return Flow::next;
    case EVENT_SET_ACTOR_FLAGS:
      set_actor_flags(s32(r, 5), u32(r, 9), u8(r, 13));
      return Flow::next;
    case EVENT_RANDOM_GOTO: {
      int n = 0;
      // Counts the non-zero steps and then draws among that many from the front, so the choices
      // must be packed first: 4, 7, 0, 0, 0, 0 gives 4 or 7. Step 0 cannot be a choice.
      for (int k = 0; k < 6; ++k) n += r[5 + k] != 0;
      if (n == 0) return Flow::next;
      run.jump_to = r[5 + plat::crt_rand() % n];
      return Flow::jump;
    }
    case EVENT_ASK_QUESTION:
      return ask_question(run, r);
    case EVENT_SHOW_TEXT:
      return show_text(run, r);
    case EVENT_SET_MESSAGE_TEXT:
      return set_message_text(run, r);
    case EVENT_SET_LIGHT_STATE:
      set_light_state(s32(r, 5), u8(r, 9));
      return Flow::next;
    case EVENT_WAIT_FOR_PLAYER:
      // The event resumes after this command, whereas a question resumes at its own step to read
      // the answer.
      request_question_window(run.event_id, run.step + 1, EVENT_WAIT_FOR_PLAYER);
      return Flow::end;
    case EVENT_SPAWN_OBJECTS:
      spawn_world_objects(s32(r, 5), s32(r, 9), s32(r, 13), s32(r, 17), s32(r, 21), u8(r, 25), u8(r, 26) != 0,
                          OBJECT_DROPPED_BY_EVENT, nullptr);
      return Flow::next;
    case EVENT_SET_DEFAULT_TARGET:
      // Holds until the run ends or another such command replaces it.
      run.default_target = u8(r, 5);
      return Flow::next;
    case EVENT_GOTO_STEP:
      run.jump_to = u8(r, 5);
      return Flow::jump;
    case EVENT_SET_NPC_TOPIC: {
      const int32_t npc = s32(r, 5);
      const int slot = u8(r, 9);
      // The record has six topic slots; a higher slot number would write past them.
      NPCRecord* record = slot < 6 ? npc_record(npc) : nullptr;
      if (!record) return Flow::next;
      record->topics[slot] = s32(r, 10);
      if (npc == 8 && s32(r, 10) == 78) house_request = {HOUSE_REQUEST_NPC_MOVED_IN, 170};
      return Flow::next;
    }
    case EVENT_SET_NPC_HOUSE: {
      NPCRecord* record = npc_record(s32(r, 5));
      if (!record) return Flow::next;
      record->house = s32(r, 9);
      // Whether house 165's window is open is the interface's to tell, when it reads the request.
      if (house_state.in_house && house_state.house == 165) house_request = {HOUSE_REQUEST_RESIDENT_MOVED, 165};
      return Flow::next;
    }
    case EVENT_GIVE_ITEM: {
      Item item;
      // The item is generated even when an id is given. The id then replaces the generated one and
      // the other generated properties stay. An id outside the table gives nothing at all.
      item_table.generate_item(u8(r, 5), u8(r, 6), &item);
      const int32_t id = s32(r, 7);
      if (id != 0) {
        if (id < 1 || id >= ItemTable::kItems) return Flow::next;
        item.id = id;
      }
      if (item.id != 0) set_cursor_item(item);
      return Flow::next;
    }
    case EVENT_SET_DECORATION_EVENT:
      return set_decoration_event(r);
    case EVENT_TEST_SKILL:
      return test_skill(run, r);
    case EVENT_SET_GROUP_NEWS: {
      const int32_t group = s32(r, 5);
      if (group < 0 || group >= kNpcGroups) return Flow::next;
      npc_group_news[group] = u16(r, 9);
      return Flow::next;
    }
    case EVENT_SET_ACTOR_GROUP: {
      const uint32_t actor = u32(r, 5);
      // The unsigned comparison also rejects negative indexes, which turn into very large numbers.
      if (actor < uint32_t(actor_count)) actors[actor].group = u32(r, 9);
      return Flow::next;
    }
    case EVENT_SET_NPC_ITEM:
      set_actor_item_by_npc(s32(r, 5), s32(r, 9), u8(r, 13));
      return Flow::next;
    case EVENT_SET_NPC_GREETING: {
      NPCRecord* record = npc_record(s32(r, 5));
      if (!record) return Flow::next;
      record->greeting = s32(r, 9);
      record->flags &= ~3;
      return Flow::next;
    }
    case EVENT_TEST_DEFEATED:
      if (!count_defeated_actors_check(u8(r, 5), s32(r, 6), u8(r, 10))) return Flow::next;
      run.jump_to = u8(r, 11);
      return Flow::jump;
    case EVENT_REGROUP_ACTORS:
      // Group 0 is accepted here, so actors without a group can be gathered into one.
      for (int i = 0; i < actor_count; ++i)
        if (actors[i].group == u32(r, 5)) actors[i].group = u32(r, 9);
      return Flow::next;
    case EVENT_SET_GROUP_ALLY:
      for (int i = 0; i < actor_count; ++i)
        if (actors[i].group == u32(r, 5)) actors[i].ally_class = u32(r, 9);
      return Flow::next;
    case EVENT_TEST_SEASON:
      if (!is_season(u8(r, 5))) return Flow::next;
      run.jump_to = u8(r, 6);
      return Flow::jump;
    case EVENT_SET_GROUP_FLAGS:
      set_actor_group_flags(s32(r, 5), u32(r, 9), u8(r, 13));
      return Flow::next;
    case EVENT_SET_CHEST_FLAGS: {
      const int32_t chest = s32(r, 5);
      if (chest < 0 || chest >= 20) return Flow::next;
      set_chest_flags(chest, u32(r, 9), u8(r, 13));
      return Flow::next;
    }
    case EVENT_PLAY_REACTION: {
      const int count = byte_members(u8(r, 5), false, members);
      for (int i = 0; i < count; ++i) member(members[i]).play_reaction(u8(r, 6));
      return Flow::next;
    }
    case EVENT_SET_ACTOR_ITEM:
      set_actor_item(s32(r, 5), s32(r, 9), u8(r, 13));
      return Flow::next;
    default:
      // 20, 27, 28, the markers read by other code (31, 37, 38, 44-46, 52, 53) and unknown opcodes.
      return Flow::next;
  }
}

}  // namespace

bool event_run_active() { return scan_active; }

void run_event(int event_id, int32_t activator, int allow_ui) {
  // A nested run would overwrite work_index and work_file while the outer scan is still using
  // them.
  if (scan_active) {
    char line[96];
    std::snprintf(line, sizeof line, "Event %d refused: another event is running", event_id);
    write_error_log(line);
    return;
  }
  event_stop_requested = 0;
  event_activator = activator;
  // Event 0 stands for no event: it restores the default status text and runs nothing.
  if (event_id == 0) {
    show_default_status_message();
    return;
  }
  Run run;
  run.event_id = event_id;
  run.allow_ui = allow_ui;
  // The default target is the selected member when there is one, otherwise a random one.
  run.default_target = active_player ? 4 : 6;
  // Decided once, so a change of global_event_source during the run does not switch files.
  run.global = global_event_source != EVENT_SOURCE_MAP;
  work_file = run.global ? &global_events : &map_events;
  const int32_t count = work_file->image ? work_file->count : 0;
  std::memcpy(work_index, work_file->index, sizeof work_index);
  scan_active = true;
  run.step = event_start_step;
  int budget = event_command_budget;
  int32_t i = 0;
  // Matching is by event id and step. After steps 0 and 1 the scan looks for step 2 further on in
  // the file; if it is missing, the index runs out and the event ends. Records with earlier steps
  // are reached again just through a jump.
  while (i < count && !event_stop_requested) {
    const EventIndexEntry& entry = work_index[i];
    if (entry.event_id != event_id || entry.step != run.step) {
      ++i;
      continue;
    }
    // Only commands that are about to execute are charged, not the index entries skipped on the
    // way.
    if (--budget < 0) {
      char line[96];
      std::snprintf(line, sizeof line, "Event %d stopped at step %d: too many commands in one run", event_id, run.step);
      write_error_log(line);
      break;
    }
    const Flow flow = execute(run, work_file->image + entry.offset);
    if (flow == Flow::end) break;
    if (flow == Flow::jump) {
      run.step = run.jump_to;
      // The search restarts at the top because the target step may lie before the current record.
      // A target that does not exist ends the event.
      i = 0;
      continue;
    }
    if (flow == Flow::next) ++run.step;
    ++i;
  }
  // Must be cleared first: run_leave_map_events returns at once while a scan is active.
  scan_active = false;
  // The map change has only been requested at this point, so map_events still holds the file of
  // the map being left.
  if (run.sent_away && !leave_run_active) run_leave_map_events();
}

void run_leave_map_events() {
  if (leave_run_active || scan_active) return;
  leave_run_active = true;
  // run_event takes its file and first step from these globals, so the caller's values are saved
  // and put back at the end.
  const int32_t source = global_event_source;
  const int32_t start = event_start_step;
  global_event_source = EVENT_SOURCE_MAP;
  for (int32_t i = 0; i < map_events.count; ++i) {
    const uint8_t* record = event_record(map_events, i);
    if (record[4] != EVENT_ON_MAP_LEAVE) continue;
    // The run starts at the marker's own step. The marker does nothing when executed, and the
    // steps after it follow.
    event_start_step = map_events.index[i].step;
    run_event(map_events.index[i].event_id, 0, 1);
    event_start_step = 0;
  }
  global_event_source = source;
  event_start_step = start;
  leave_run_active = false;
}
