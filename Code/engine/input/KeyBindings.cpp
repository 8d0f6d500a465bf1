/*
 * Binds virtual keys to action slots, keeps them in the registry as readable names, and collects
 * typed characters for one text line at a time. Start-up lays down the built-in table first and
 * then overrides it from the registry, so a value that cannot be read still leaves a usable key.
 * Text entry runs from begin_text_entry through on_char to end_text_entry, reporting progress
 * through the int that the owner supplied. A key capture uses the same buffer and the same ending,
 * and takes precedence over the entry mode.
 */
#include "engine/input/KeyBindings.h"

#include <cstring>

#include "engine/data/Font.h"
#include "engine/input/Keyboard.h"
#include "engine/input/KeyboardAsync.h"
#include "engine/system/Settings.h"
#include "plat/clock.h"
#include "plat/cp1251.h"
#include "plat/keys.h"

KeyBindings key_bindings;
int32_t capture_slot = -1;

namespace {

// One action's registry value name, built-in key and two press flags. set_defaults uses
// press_builtin and load uses press_loaded, and the two can differ: slot 20 (KEY_LOOKUP) has 0
// until load sets it to 1.
struct SlotInfo {
  const char* value;
  uint32_t key;
  uint32_t press_builtin;
  uint32_t press_loaded;
};

constexpr SlotInfo kSlots[kKeyActionCount] = {
    {"KEY_FORWARD", 38, 0, 0},      {"KEY_BACKWARD", 40, 0, 0},    {"KEY_LEFT", 37, 0, 0},
    {"KEY_RIGHT", 39, 0, 0},        {"KEY_YELL", 89, 1, 1},        {"KEY_JUMP", 88, 1, 1},
    {"KEY_COMBAT", 13, 1, 1},       {"KEY_CASTREADY", 83, 1, 1},   {"KEY_ATTACK", 65, 1, 1},
    {"KEY_EVENTTRIGGER", 32, 1, 1}, {"KEY_CAST", 67, 1, 1},        {"KEY_PASS", 66, 1, 1},
    {"KEY_CHARCYCLE", 9, 1, 1},     {"KEY_QUEST", 81, 1, 1},       {"KEY_QUICKREF", 90, 1, 1},
    {"KEY_REST", 82, 1, 1},         {"KEY_TIMECAL", 84, 1, 1},     {"KEY_AUTONOTES", 78, 1, 1},
    {"KEY_MAPBOOK", 77, 1, 1},      {"KEY_ALWAYSRUN", 85, 1, 1},   {"KEY_LOOKUP", 34, 0, 1},
    {"KEY_LOOKDOWN", 46, 0, 1},     {"KEY_CENTERVIEWPT", 35, 0, 1}, {"KEY_ZOOMIN", 107, 1, 1},
    {"KEY_ZOOMOUT", 109, 1, 1},     {"KEY_FLYUP", 33, 0, 0},       {"KEY_FLYDOWN", 45, 0, 0},
    {"KEY_LAND", 36, 1, 1},         {"KEY_STEPLEFT", 219, 0, 1},   {"KEY_STEPRIGHT", 221, 0, 1},
};

// The order in which slots 0..27 are read and written.
constexpr int kStoredOrder[28] = {0,  1,  2,  3,  8,  7,  4,  5,  6,  9,  10, 11, 12, 13,
                                  14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 19};

struct KeyName {
  uint32_t code;
  const char* name;
};

// The table is read in both directions, and its names are what the registry holds. Changing a name
// makes values already stored under it unknown, so those slots go back to their built-in keys.
const KeyName kNames[] = {
    {8, "BACKSPACE"},  {9, "TAB"},         {13, "RETURN"},   {17, "CONTROL"},
    {32, "SPACE"},     {33, "PAGE_UP"},    {34, "PAGE_DOWN"}, {35, "END"},
    {36, "HOME"},      {37, plat::cp1251<"ВЛЕВО">()}, {38, "UP"}, {39, plat::cp1251<"ВПРАВО">()},
    {40, "DOWN"},      {45, "INSERT"},     {46, "DELETE"},   {107, "ADD"},
    {109, "SUBTRACT"}, {110, "DECIMAL"},   {186, "SEMICOLON"}, {188, "COMMA"},
    {190, "PERIOD"},   {191, "SLASH"},     {220, "BACKSLASH"}, {222, "SQUOTE"},
};

// This text is not in kNames, so a slot saved with it reads back as unknown and gets its built-in
// key.
constexpr const char* kNoKey = "-NO KEY-";

// Reads one slot's name: its key when it names one, else -1.
int32_t read_slot(int slot) {
  char name[32];
  registry_read_string(kSlots[slot].value, name, sizeof name, "DEFAULT");
  if (std::strcmp(name, "DEFAULT") == 0) return -1;
  return KeyBindings::key_code_from_name(name);
}

}  // namespace

KeyBindings::KeyBindings() { set_defaults(); }

void KeyBindings::init() {
  last_char = 0;
  set_defaults();
  load();
  // The flush has to follow load, because it queries the keys that are bound at that moment.
  flush();
  capture_slot = -1;
}

void KeyBindings::set_defaults() {
  for (int i = 0; i < kKeyActionCount; ++i) {
    keys[i] = kSlots[i].key;
    on_press[i] = kSlots[i].press_builtin;
  }
}

void KeyBindings::set(int slot, uint32_t key_code, uint32_t press) {
  if (slot < 0 || slot >= kKeyActionCount) return;
  keys[slot] = key_code;
  on_press[slot] = press;
}

uint32_t KeyBindings::key(int slot) const {
  if (slot < 0 || slot >= kKeyActionCount) return 0;
  return keys[slot];
}

void KeyBindings::load() {
  for (int slot : kStoredOrder) {
    int32_t code = read_slot(slot);
    keys[slot] = code != -1 ? static_cast<uint32_t>(code) : kSlots[slot].key;
    on_press[slot] = kSlots[slot].press_loaded;
  }
  user_options.always_run = registry_read_dword("valAlwaysRun", 0) != 0;
  user_options.flip_on_exit = registry_read_dword("FlipOnExit", 0) != 0;
  for (int slot : {28, 29}) {
    int32_t code = read_slot(slot);
    keys[slot] = code != -1 ? static_cast<uint32_t>(code) : kSlots[slot].key;
    on_press[slot] = code != -1 ? 1 : 0;
  }
}

void KeyBindings::save() {
  for (int slot : kStoredOrder) registry_write_string(kSlots[slot].value, key_name_from_code(keys[slot]));
}

void KeyBindings::flush() {
  // The result is dropped on purpose: the query itself clears the system's "pressed since last
  // query" bit, so an old press cannot trigger an action later.
  for (uint32_t k : keys) plat::GetAsyncKeyState(static_cast<int>(k));
}

int32_t KeyBindings::key_code_from_name(const char* name) {
  if (!name) return -1;
  for (const KeyName& n : kNames)
    if (std::strcmp(name, n.name) == 0) return static_cast<int32_t>(n.code);
  // Checking the second character keeps longer words out: "A" gives 65, while "AB" gives -1.
  if (name[0] >= 'A' && name[0] <= 'Z' && name[1] == '\0') return name[0];
  return -1;
}

const char* KeyBindings::key_name_from_code(uint32_t code) {
  static char buffer[32];
  const char* name = kNoKey;
  if (code >= 'A' && code <= 'Z') {
    buffer[0] = static_cast<char>(code);
    buffer[1] = '\0';
    return buffer;
  }
  for (const KeyName& n : kNames)
    if (n.code == code) name = n.name;
  std::strncpy(buffer, name, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

void KeyBindings::begin_text_entry(bool digits_only, int32_t max, int32_t* owner) {
  std::memset(text, 0, sizeof text);
  length = 0;
  mode = digits_only ? TEXT_ENTRY_DIGITS : TEXT_ENTRY_TEXT;
  max_length = max;
  owner_state = owner;
  if (owner_state) *owner_state = ENTRY_STATE_EDITING;
  if (keyboard_poller_in_use()) keyboard_async->suspend();
}

void KeyBindings::end_text_entry(int32_t result) {
  // resume() clears the poller's arrays, so a press recorded before the entry does not fire after
  // it.
  if (keyboard_poller_in_use()) keyboard_async->resume();
  mode = TEXT_ENTRY_NONE;
  // The pointer is kept after the entry ends, so a further call writes to the same int, which must
  // still exist.
  if (owner_state) *owner_state = result;
}

void KeyBindings::draw_text_caret(Font* font, int32_t x, int32_t y, const FontWindow* owner_area) const {
  if (!font || !owner_area || plat::GetTickCount() % 1000 <= 500) return;
  font->draw_text(*owner_area, x, y, 0, "_");
}

void KeyBindings::append(int32_t ch) {
  // The smaller limit wins. At length 256 the terminator sits in text[256], the last byte of the
  // buffer; a limit of 0 or less accepts nothing.
  int32_t limit = max_length < kTextCapacity ? max_length : kTextCapacity;
  if (length >= limit) return;
  text[length++] = static_cast<char>(ch);
  text[length] = '\0';
}

int32_t KeyBindings::on_char(int32_t ch) {
  last_char = ch;
  // The capture ignores the mode and max_length. capture_slot is not reset here, so until its
  // owner sets it to -1 each further character ends up in this branch too.
  if (capture_slot != -1) {
    // The captured key is the entry's first character; the buffer bounds it.
    if (length < kTextCapacity) {
      text[length++] = static_cast<char>(ch);
      text[length] = '\0';
    }
    end_text_entry(ENTRY_STATE_ACCEPTED);
    return 1;
  }
  switch (mode) {
    case TEXT_ENTRY_TEXT:
    case TEXT_ENTRY_DIGITS:
      if (ch == 8) {
        if (length > 0) text[--length] = '\0';
      } else if (ch == 13) {
        end_text_entry(ENTRY_STATE_ACCEPTED);
      } else if (ch == 27) {
        end_text_entry(ENTRY_STATE_CANCELLED);
      } else if (mode == TEXT_ENTRY_TEXT) {
        // Tab is ignored; "^", "[" and "]" would be read as directives when the text is later
        // formatted, so a typed name may not hold them.
        if (ch != 9 && ch != '^' && ch != '[' && ch != ']') append(ch);
      } else if (ch >= '0' && ch <= '9') {
        append(ch);
      }
      // A rejected character counts as consumed as well, so 1 does not mean that the text changed.
      return 1;
    default:
      return 0;
  }
}
