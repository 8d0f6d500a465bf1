// The event scripts: the global script "global.evt" and the current map's "%s.evt" with its texts
// "%s.str", their indexes and the map-text table; the interpreter `run_event` with its run state;
// the event variables and conditions (the Player operations compare_variable, set_variable,
// add_variable, subtract_variable are declared with Player in Party.h and built in
// EventsVariables.cpp); the bit arrays; the map's 200-byte event state `map_variables`.
//
// Owned by the Events component. The start-up loads the global script once; every level load
// loads and indexes the map's script before the level and runs its start-up events after. Clicks,
// topics, triggers, timers and dialogs start events through run_event. Main thread only.
//
// Event files are outside input: every record is checked when the file is indexed (inside the
// file, a known opcode's parameters and terminated texts inside the record, at most 4400 records,
// at most 500 texts); a file that fails ends the program with a text naming the file, event and
// step. Numbers taken from records are checked against their tables before use; names taken from
// records never form a path outside the game folder.
//
// What the scripts ask of the interface (its dialogs, the skin) waits in a request record below
// that the interface reads.
#pragma once
#include <cstddef>
#include <cstdint>

struct NPCRecord;
struct Player;

// ---- event files and indexes ----

constexpr int MAX_EVENT_TEXT_LENGTH = 800;
constexpr int kEventIndexCapacity = 4400;
constexpr int kMapEventTextCapacity = 500;
constexpr int32_t kGlobalEventBufferSize = 46080;  // a file must be smaller than its buffer
constexpr int32_t kMapEventBufferSize = 9216;

// One index entry per record, in file order.
struct EventIndexEntry {
  int32_t event_id;
  int32_t step;
  int32_t offset;  // of the record from the start of the image
};
static_assert(sizeof(EventIndexEntry) == 12);

// A loaded script: its image, the image's size and its index.
struct EventFile {
  uint8_t* image = nullptr;
  int32_t capacity = 0;
  int32_t size = 0;
  EventIndexEntry index[kEventIndexCapacity];
  int32_t count = 0;
  char name[64] = {};  // the entry it came from, for the messages
};

extern EventFile global_events;
extern EventFile map_events;
// The map's texts: the ".str" image (texts addressed by number from 0) and its offset table.
extern uint8_t map_event_text_image[kMapEventBufferSize];
extern char map_event_text_name[64];
extern int32_t map_event_text_size;
extern int32_t map_event_texts[kMapEventTextCapacity];
extern int32_t map_event_text_count;

// Reads the named entry of the events archive into the buffer and returns its size. A missing
// entry ends the program with "Unable to load %s", one that is not smaller than the limit with
// "File %s Size %lu - Buffer size %lu".
int32_t load_file_into_buffer(const char* name, uint8_t* buffer, int32_t limit);

// Start-up: "global.evt" and its index.
void load_global_events();
// Level load: "%s.evt" and "%s.str" of the map's base name ("out01" for "out01.odm"), and the
// text table when the ".str" is not empty. The caller then calls index_map_events.
void load_map_events(const char* base_name);
// Clears the event timers and builds the map script's index.
void index_map_events();
// Builds the map-text table from the ".str" image.
void index_map_event_strings();
// Map text k, or null for a number outside the table.
const char* map_event_text(int k);

// The same from bytes (tests and fuzzing): the image is checked as a loaded entry is
// (size, then every record when indexed).
void set_global_event_bytes(const uint8_t* data, size_t size, const char* name = "global.evt");
void set_map_event_bytes(const uint8_t* evt, size_t evt_size, const uint8_t* str, size_t str_size,
                         const char* base_name);

// The record of an index entry of a file, and its length in bytes.
const uint8_t* event_record(const EventFile& file, int entry);
int event_record_length(const EventFile& file, int entry);

// ---- timers (the map's timer markers; set up and advanced by the trigger code) ----

struct EventTimer {
  int64_t next_time = 0;
  uint16_t event_id = 0;
  uint16_t step = 0;
  uint16_t countdown = 0;
  uint16_t interval = 0;
  uint16_t yearly = 0, monthly = 0, weekly = 0;
  uint16_t hour = 0, minute = 0, second = 0;
  uint16_t opcode = 0;
};
constexpr int kEventTimerCapacity = 100;
extern EventTimer event_timers[kEventTimerCapacity];
extern int32_t event_timer_count;
// The game time of the last timer update (not saved).
extern int64_t event_timers_last_update;

// After a level load (its actors and objects set up): makes the map's sounds resident, runs its
// map-load events (no windows) and sets up its timers. `level_time_stamp`: the game time the
// level's state was last saved, 0 for a level never left; a calendar timer without interval on
// a level left a day or more ago (or never) is due at once. More than 100 timer markers: the
// rest are left out and logged.
void init_map_events(int64_t level_time_stamp);
// Once a frame (not while the game timer is paused): counts the half-minutes of game time since
// the last update and runs the timers that are due, at most once each. `reset` (start-up) only
// takes the current time as the last update; so does a game time earlier than the last update
// (a loaded game).
void update_event_timers(bool reset);
// The facet event is a hint followed by a stop (a mouse-over text only).
bool event_is_hint_only(int event_id);
// Decoration kinds that run global event 380 + their event byte when clicked.
bool is_interactive_decoration(int kind);

// ---- the interpreter ----

// Opcodes (the number each record carries at byte 4).
enum EventOpcode : uint8_t {
  EVENT_STOP = 1,
  EVENT_ENTER_HOUSE = 2,
  EVENT_PLAY_SOUND = 3,
  EVENT_HINT = 4,
  EVENT_MARKER = 5,
  EVENT_MOVE_PARTY = 6,
  EVENT_OPEN_CHEST = 7,
  EVENT_SET_EXPRESSION = 8,
  EVENT_DAMAGE_CHARACTERS = 9,
  EVENT_SET_SNOWFALL = 10,
  EVENT_SET_FACET_TEXTURE = 11,
  EVENT_PLAY_MOVIE = 12,
  EVENT_SET_DECORATION_STATE = 13,
  EVENT_TEST_VARIABLE = 14,
  EVENT_SET_DOOR_STATE = 15,
  EVENT_ADD_TO_VARIABLE = 16,
  EVENT_SUBTRACT_FROM_VARIABLE = 17,
  EVENT_SET_VARIABLE = 18,
  EVENT_SUMMON_MONSTERS = 19,
  EVENT_CAST_SPELL = 21,
  EVENT_TALK_TO_NPC = 22,
  EVENT_SET_FACET_FLAGS = 23,
  EVENT_SET_ACTOR_FLAGS = 24,
  EVENT_RANDOM_GOTO = 25,
  EVENT_ASK_QUESTION = 26,
  EVENT_SHOW_TEXT = 29,
  EVENT_SET_MESSAGE_TEXT = 30,
  EVENT_INTERVAL_TIMER = 31,
  EVENT_SET_LIGHT_STATE = 32,
  EVENT_WAIT_FOR_PLAYER = 33,
  EVENT_SPAWN_OBJECTS = 34,
  EVENT_SET_DEFAULT_TARGET = 35,
  EVENT_GOTO_STEP = 36,
  EVENT_ON_MAP_LOAD = 37,
  EVENT_CALENDAR_TIMER = 38,
  EVENT_SET_NPC_TOPIC = 39,
  EVENT_SET_NPC_HOUSE = 40,
  EVENT_GIVE_ITEM = 41,
  EVENT_SET_DECORATION_EVENT = 42,
  EVENT_TEST_SKILL = 43,
  EVENT_TOPIC_TEST_VARIABLE = 44,
  EVENT_TOPIC_END = 45,
  EVENT_TOPIC_VERDICT = 46,
  EVENT_SET_GROUP_NEWS = 47,
  EVENT_SET_ACTOR_GROUP = 48,
  EVENT_SET_NPC_ITEM = 49,
  EVENT_SET_NPC_GREETING = 50,
  EVENT_TEST_DEFEATED = 51,
  EVENT_TOPIC_TEST_DEFEATED = 52,
  EVENT_ON_MAP_LEAVE = 53,
  EVENT_REGROUP_ACTORS = 54,
  EVENT_SET_GROUP_ALLY = 55,
  EVENT_TEST_SEASON = 56,
  EVENT_SET_GROUP_FLAGS = 57,
  EVENT_SET_CHEST_FLAGS = 58,
  EVENT_PLAY_REACTION = 59,
  EVENT_SET_ACTOR_ITEM = 60,
};
constexpr int kEventOpcodeCount = 60;
// The smallest record (header included) that holds the opcode's parameters; the offset of its
// text parameter (0 when it has none). 0 for an unknown opcode.
int event_record_minimum(int opcode);
int event_text_offset(int opcode);

// `global_event_source` values: the map's file, an NPC topic, or an interactive decoration
// (EVENT_SOURCE_DECORATION + its index in the level's decorations).
constexpr int32_t EVENT_SOURCE_MAP = 0;
constexpr int32_t EVENT_SOURCE_TOPIC = 1;
constexpr int32_t EVENT_SOURCE_DECORATION = 2;

// Run state.
extern int32_t event_start_step;     // 0: from the beginning; callers that resume set and reset it
extern int32_t global_event_source;  // see above
extern int32_t event_activator;      // object id of the activator, 0 none
extern int32_t event_stop_requested;
extern int32_t pending_conversation_npc;
extern int32_t talking_npc_id;
extern int32_t pending_event_id, pending_event_step;
// The party's pending move; yaw -1 keeps the facing; `pending` is the OR of the six others.
struct TeleportTarget {
  int32_t x = 0, y = 0, z = 0;
  int32_t yaw = -1;
  int32_t pitch = 0;
  int32_t speed_z = 0;
  int32_t pending = 0;
};
extern TeleportTarget teleport_target;
// Sets the pending move (the party is placed there at the next level load).
void set_teleport_target(int32_t x, int32_t y, int32_t z, int32_t yaw, int32_t pitch, int32_t speed_z);
void clear_teleport_target();
// The level load clears the conversation a map-load event left for later.
void clear_event_context();

// The message text of the question and conversation windows.
constexpr int kEventMessageTextSize = 2000;
extern char event_message_text[kEventMessageTextSize];

// Runs an event of the map's file (or, with global_event_source set, of the global file) from
// event_start_step. Id 0 shows game text 521 for 2 seconds unless a timed message is showing.
// allow_ui 0 for map-load runs. A call while a run scans is refused and logged.
void run_event(int event_id, int32_t activator, int allow_ui);
// Runs every event with an on_map_leave record from that record's step (activator 0, allow_ui 1).
void run_leave_map_events();
// True while run_event scans (tests).
bool event_run_active();
// Commands executed per run at most (65536): a script that loops without end is stopped there
// (and logged). The topic rules read at most as many. Fuzzing lowers it.
extern int32_t event_command_budget;

// ---- conditions and variables ----

// Bit n (from 1) of a bit array of `bytes` bytes, the most significant bit of each byte first.
// Bits outside the array test false and set nothing.
bool test_bit(const uint8_t* bits, size_t bytes, int n);
void set_bit(uint8_t* bits, size_t bytes, int n, bool on);
template <size_t N>
bool test_bit(const uint8_t (&bits)[N], int n) { return test_bit(bits, N, n); }
template <size_t N>
void set_bit(uint8_t (&bits)[N], int n, bool on) { set_bit(bits, N, n, on); }

// The map's event state: the event variables 0-99 and the interactive decorations' event bytes.
constexpr int kMapVariableCount = 200;
extern uint8_t map_variables[kMapVariableCount];
// The level loaders hand over the state they read.
void take_map_variables(const uint8_t* variables);

// Season 0-3 from the party's calendar (0 spring from day 21 of month 3 ...); false otherwise.
bool is_season(int season);
// kind 0 every actor, 1 the actors of group id, 2 of monster id, 3 the actor with index id; with
// n = 0 every counted actor must be defeated (also when none is counted), else at least n.
bool count_defeated_actors_check(int kind, int32_t id, int n);
// Per-game NPC records travelling with the party beyond the two hired slots (stored in the
// party record and returned).
int count_hired_npcs();
// The subtraction of an item from the party (variable 17): the cursor's item when it has the id,
// else the first such item of the selected member (inventory first, then the equipment), else of
// the first member in portrait order that has one.
void remove_party_item(int32_t id);
// 1 show, 0 hide, 2 no rule: the rules of a global event (NPC topic).
int is_topic_available(int event_id);

// The party's calendar as the event variables read it.
struct EventCalendar {
  int hour, day_of_month, day_of_week, day_of_year, month;  // 0-23, 0-27, 0-6, 1-336, 0-11
};
EventCalendar event_calendar();

// Book notices raised by the variables (quest book, autonote book with the note's category,
// history); the HUD draws them and the books clear them.
extern bool quest_book_notice;
extern bool autonote_book_notice;
extern int32_t autonote_notice_category;
extern bool history_book_notice;
// An NPC that was to leave while its conversation was open; the dispatcher applies it.
extern int32_t pending_npc_leave;

// The party byte of the NPC list's first shown position and the count of travelling NPCs.
constexpr int kPartyNpcListPosition = 0;  // party.party_variables[0]
constexpr int kPartyNpcCount = 1;         // party.party_variables[1]

// Game texts the variables show (their conversions, for the format check).
constexpr int kTextGold = 500, kTextFood = 501, kTextFoodFound = 502, kTextGoldLost = 503,
              kTextFoodLost = 504, kTextNothingHere = 521;

// ---- the dialogs the scripts ask for ----

// The transition dialog of a map change (move_party with a house or icon) and the question window
// (kind 26 a typed answer, 33 press a key) live in the interface, a layer above. The command
// leaves its request here and ends the script; the interface opens the window when it next looks
// (open_requested_event_dialog, at the start of its action drain and after each action), and the
// window resumes the event afterwards. A request already waiting is kept: the first one wins, as
// an open question window refuses another.
enum EventDialogRequestKind : int32_t {
  EVENT_DIALOG_NONE = 0,
  EVENT_DIALOG_TRANSITION = 1,
  EVENT_DIALOG_QUESTION = 2,
};
struct EventDialogRequest {
  int32_t kind = EVENT_DIALOG_NONE;
  // The transition: the house and icon bytes, the move and the target map ("0..." this map).
  int32_t house = 0, icon = 0;
  int32_t x = 0, y = 0, z = 0, yaw = 0, pitch = 0, speed_z = 0;
  char map_name[20] = {};
  // The question: the event and step it resumes, its kind, the script source at the time of the
  // command and whether the sounds stop (only when the question is not itself a resumed step).
  int32_t event_id = 0, step = 0, question_kind = 0;
  int32_t source = 0;
  bool stop_sounds = false;
};
extern EventDialogRequest event_dialog_request;

// "arbiter good" and "arbiter evil" change the party's alignment (0 good, 2 evil): the interface
// reloads the skin of that number in place when it next looks. -1: none asked for.
extern int32_t requested_interface_skin;

// (Entering a house, opening its window and leaving it for another map are party/HouseEntry.h's
// enter_house and house_request; a conversation an event starts waits in
// pending_conversation_npc. The movie command plays its movie here, through the engine's video
// player.)
