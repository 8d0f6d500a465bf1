// KeyBindings: which virtual key triggers each of the game's 30 key actions and whether it fires
// once per press or every frame while held, their storage in the registry as key names, the one
// text-entry line that windows read typed text from, and the one-key capture of the
// key-configuration screen.
//
// Owned by the engine shell: one global `key_bindings`. Its constructor only sets the built-in
// bindings; the entry calls init() once the settings store may be read (the steps the game runs
// at start-up: set_defaults, load, flush). The interface reads the bindings every frame and edits
// them on its key-configuration screen; the window procedure hands every character message to
// on_char; the timers and the end screens call flush. Main thread only.
//
// Texts are cp1251; the two Cyrillic key names are "ВЛЕВО" (37) and "ВПРАВО" (39).
#pragma once
#include <cstdint>

class Font;
struct FontWindow;

constexpr int kKeyActionCount = 30;

// Text entry modes and the owner's entry states.
constexpr int32_t TEXT_ENTRY_NONE = 0;
constexpr int32_t TEXT_ENTRY_TEXT = 1;
constexpr int32_t TEXT_ENTRY_DIGITS = 2;
constexpr int32_t ENTRY_STATE_EDITING = 1;
constexpr int32_t ENTRY_STATE_ACCEPTED = 2;
constexpr int32_t ENTRY_STATE_CANCELLED = 3;

class KeyBindings {
 public:
  static constexpr int kTextCapacity = 256;  // characters; the buffer has one more for the end

  KeyBindings();

  // Start-up: last_char 0, set_defaults, load, flush, capture_slot -1. The game timer's resume
  // calls flush.
  void init();
  void set_defaults();
  void set(int slot, uint32_t key_code, uint32_t press);
  // The bound virtual key; 0 for a slot outside 0..29.
  uint32_t key(int slot) const;
  // Slots 0..27 from the registry (a missing value, "DEFAULT" or an unknown name keeps the
  // built-in key), the always-run and flip-on-exit switches, then slots 28 and 29.
  void load();
  // Slots 0..27 to the registry as key names.
  void save();
  // Asks the system key state once for every bound key, which forgets their earlier presses.
  void flush();

  // Exact, case-sensitive; a one-character name A to Z gives its code; else -1.
  static int32_t key_code_from_name(const char* name);
  // The key's name, copied into one static buffer that the next call overwrites.
  static const char* key_name_from_code(uint32_t code);

  // Starts an entry of at most `max_length` characters (digits only when `digits_only`), owned
  // by the window whose entry state `owner_state` points to (it becomes 1). The asynchronous
  // keyboard, when in use, is suspended for the time of the entry.
  void begin_text_entry(bool digits_only, int32_t max_length, int32_t* owner_state);
  // Ends the entry with `result` (0 none, 2 accepted, 3 cancelled) in the owner's entry state.
  void end_text_entry(int32_t result);
  // A character message: 1 when the entry consumed it, 0 when no entry runs.
  int32_t on_char(int32_t ch);
  // The caret "_" in the font at (x, y) of the owner window's area, drawn only while the
  // millisecond tick modulo 1000 is above 500 (it blinks once a second).
  void draw_text_caret(Font* font, int32_t x, int32_t y, const FontWindow* owner_area) const;

  int32_t last_char = 0;
  uint32_t keys[kKeyActionCount] = {};
  uint32_t on_press[kKeyActionCount] = {};
  int32_t max_length = 0;
  char text[kTextCapacity + 1] = {};
  uint16_t length = 0;  // wide enough for a full line of 256
  int32_t mode = TEXT_ENTRY_NONE;
  int32_t* owner_state = nullptr;  // the entry state of the window that owns the entry

 private:
  void append(int32_t ch);
};

extern KeyBindings key_bindings;
// -1 when no key is being captured, else the action slot the key-configuration screen waits for.
extern int32_t capture_slot;
// "valAlwaysRun" and "FlipOnExit", read by load, are user options (user_options, Settings.h).
