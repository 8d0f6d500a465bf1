// Key bindings: the key names, loading and saving through the registry, flushing, and the
// text-entry line with its key capture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/engine_fixture.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/Keyboard.h"
#include "engine/input/KeyboardAsync.h"
#include "engine/system/Settings.h"
#include "engine/system/Timer.h"
#include "game/Game.h"
#include "plat/backend.h"
#include "plat/cp1251.h"
#include "plat/input.h"
#include "plat/keys.h"
#include "plat/registry.h"
#include "plat/window.h"

namespace {

// Checks a key-binding table in isolation: names against codes, defaults against registry values,
// and typed characters against the entry line. Each test starts from an empty in-memory registry,
// cleared key state and built-in keys in `kb`, which is separate from the program's global
// `key_bindings`. Registry tests write values, call load or save, and read back slots or names.
// Text tests open an entry with an owner variable, feed characters through on_char and watch the
// owner for the result. The last test joins an entry to a manually stepped keyboard poller.
class KeyBindingsTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    plat::registry_use_memory();
    plat::reset_key_state();
    kb.set_defaults();
    // -1 means no slot is waiting for a key. With a slot number left here, the first character of
    // a text entry would be taken as a captured key and end it.
    capture_slot = -1;
    user_options.always_run = user_options.flip_on_exit = 0;
  }
  void TearDown() override {
    capture_slot = -1;
    plat::registry_use_memory();
    plat::reset_key_state();
    ShellTest::TearDown();
  }

  // The fallback text separates a value that was never written from one saved as "-NO KEY-".
  std::string read(const char* name) {
    char buffer[64];
    registry_read_string(name, buffer, sizeof buffer, "<missing>");
    return buffer;
  }

  KeyBindings kb;
};

// Indexed by action slot, holding virtual key codes: slot 0 is 38 (up arrow), slot 8 is 65 ('A'),
// slots 28 and 29 are the brackets 219 and 221.
const uint32_t kBuiltIn[kKeyActionCount] = {38, 40, 37, 39, 89, 88, 13, 83, 65, 32, 67, 66, 9,  81,  90,
                                            82, 84, 78, 77, 85, 34, 46, 35, 107, 109, 33, 45, 36, 219, 221};

}  // namespace

TEST_F(KeyBindingsTest, KeyNamesBothWays) {
  struct {
    uint32_t code;
    const char* name;
  } rows[] = {{8, "BACKSPACE"},   {9, "TAB"},         {13, "RETURN"},    {17, "CONTROL"},
              {32, "SPACE"},      {33, "PAGE_UP"},    {34, "PAGE_DOWN"}, {35, "END"},
              {36, "HOME"},       {37, plat::cp1251<"ВЛЕВО">()}, {38, "UP"},
              {39, plat::cp1251<"ВПРАВО">()},       {40, "DOWN"},      {45, "INSERT"},
              {46, "DELETE"},     {65, "A"},          {90, "Z"},         {107, "ADD"},
              {109, "SUBTRACT"},  {110, "DECIMAL"},   {186, "SEMICOLON"}, {188, "COMMA"},
              {190, "PERIOD"},    {191, "SLASH"},     {220, "BACKSLASH"}, {222, "SQUOTE"}};
  for (const auto& row : rows) {
    EXPECT_STREQ(KeyBindings::key_name_from_code(row.code), row.name) << row.code;
    EXPECT_EQ(KeyBindings::key_code_from_name(row.name), static_cast<int32_t>(row.code)) << row.code;
  }
  // Digits, function keys and brackets work as codes but have no name, so all of them share one
  // placeholder text.
  for (uint32_t code : {0u, 16u, 18u, 48u, 55u, 112u, 187u, 219u, 221u, 255u, 1000u})
    EXPECT_STREQ(KeyBindings::key_name_from_code(code), "-NO KEY-") << code;
  EXPECT_EQ(std::strlen(KeyBindings::key_name_from_code(37)), 5u);  // one byte per letter
  // The match is exact and case-sensitive, and the placeholder does not map back to a key. The
  // last name is a plain literal, so its bytes differ from the cp1251 name accepted above.
  for (const char* name : {"-NO KEY-", "F1", "7", "up", "a", "AB", "", "DEFAULT", "ВЛЕВО"})
    EXPECT_EQ(KeyBindings::key_code_from_name(name), -1) << name;
  EXPECT_EQ(KeyBindings::key_code_from_name(nullptr), -1);

  // One static buffer: the next call overwrites it.
  const char* first = KeyBindings::key_name_from_code(38);
  KeyBindings::key_name_from_code(40);
  EXPECT_STREQ(first, "DOWN");
}

TEST_F(KeyBindingsTest, DefaultsAndLoadedTriggers) {
  for (int i = 0; i < kKeyActionCount; ++i) EXPECT_EQ(kb.key(i), kBuiltIn[i]) << i;
  // Look up, look down and centre view repeat while held after set_defaults...
  for (int slot : {20, 21, 22}) EXPECT_EQ(kb.on_press[slot], 0u);
  kb.load();
  // ...and fire once per press after loading.
  for (int slot : {20, 21, 22}) EXPECT_EQ(kb.on_press[slot], 1u);
  // 1 fires once per press, 0 repeats while held. Slots 28 and 29 stay 0 here because the registry
  // holds no name for them.
  const uint32_t loaded[kKeyActionCount] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                            1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0};
  for (int i = 0; i < kKeyActionCount; ++i) {
    EXPECT_EQ(kb.on_press[i], loaded[i]) << i;
    EXPECT_EQ(kb.key(i), kBuiltIn[i]) << i;
  }
  // A slot outside 0 to 29 reads as key 0 instead of indexing the table.
  EXPECT_EQ(kb.key(-1), 0u);
  EXPECT_EQ(kb.key(30), 0u);
}

TEST_F(KeyBindingsTest, LoadTakesNamedKeysAndKeepsTheBuiltInOtherwise) {
  registry_write_string("KEY_FORWARD", "W");
  registry_write_string("KEY_BACKWARD", "DEFAULT");
  // "F1" and "7" are real keys without a name in the table, so the lookup gives -1 and the slot
  // keeps its built-in key.
  registry_write_string("KEY_LEFT", "F1");
  registry_write_string("KEY_RIGHT", "7");
  registry_write_string("KEY_ATTACK", "SPACE");
  registry_write_string("KEY_ALWAYSRUN", plat::cp1251<"ВПРАВО">());
  registry_write_string("KEY_LAND", "-NO KEY-");
  registry_write_string("KEY_STEPLEFT", "Q");
  registry_write_dword("valAlwaysRun", 1);
  kb.load();
  EXPECT_EQ(kb.key(0), static_cast<uint32_t>('W'));
  EXPECT_EQ(kb.key(1), 40u);
  EXPECT_EQ(kb.key(2), 37u);
  EXPECT_EQ(kb.key(3), 39u);
  EXPECT_EQ(kb.key(8), 32u);
  // Slot 3 already holds 39. Loading does not resolve duplicates, so two actions can share a key.
  EXPECT_EQ(kb.key(19), 39u);
  EXPECT_EQ(kb.key(27), 36u);
  EXPECT_EQ(kb.key(28), static_cast<uint32_t>('Q'));
  EXPECT_EQ(kb.on_press[28], 1u);  // a name was read
  EXPECT_EQ(kb.key(29), 221u);
  // No name was stored for slot 29, so its trigger stays at repeat, unlike slot 28.
  EXPECT_EQ(kb.on_press[29], 0u);
  EXPECT_TRUE(user_options.always_run);
  EXPECT_FALSE(user_options.flip_on_exit);
}

TEST_F(KeyBindingsTest, SaveWritesNamesAndABracketComesBackAsTheBuiltInKey) {
  kb.set(8, 219, 1);  // "[" has no name
  kb.set(0, 'W', 0);
  kb.set(28, 'E', 1);
  kb.save();
  EXPECT_EQ(read("KEY_ATTACK"), "-NO KEY-");
  EXPECT_EQ(read("KEY_FORWARD"), "W");
  EXPECT_EQ(read("KEY_LEFT"), plat::cp1251<"ВЛЕВО">());
  EXPECT_EQ(read("KEY_ZOOMIN"), "ADD");
  EXPECT_EQ(read("KEY_STEPLEFT"), "<missing>");  // slots 28 and 29 are never written
  EXPECT_EQ(read("KEY_STEPRIGHT"), "<missing>");
  // A fresh object, so its keys can only come from the registry or the built-in table. Slot 8 went
  // 219, "-NO KEY-", -1 and so back to 65; the 'E' in slot 28 was never saved and is lost.
  KeyBindings other;
  other.load();
  EXPECT_EQ(other.key(8), 65u);
  EXPECT_EQ(other.key(0), static_cast<uint32_t>('W'));
  EXPECT_EQ(other.key(28), 219u);
}

TEST_F(KeyBindingsTest, FlushForgetsEarlierPressesOfBoundKeys) {
  plat::input_key('Y', true);
  plat::input_key('Y', false);
  plat::input_key('P', true);  // not bound
  plat::input_key('P', false);
  kb.flush();
  EXPECT_EQ(plat::GetAsyncKeyState('Y'), 0);
  // The low bit reports a press since the last query. It survives for 'P' because flush touches
  // bound keys only.
  EXPECT_EQ(plat::GetAsyncKeyState('P'), 1);

  // The game timer's resume flushes the program's key bindings.
  key_bindings.init();
  plat::input_key(plat::VK_RETURN, true);
  CTimer timer;
  timer.pause();
  timer.resume();
  // Return is still held, so the high bit remains; the low bit is gone because resume flushed it.
  // Without the flush this would read 0x8001.
  EXPECT_EQ(static_cast<uint16_t>(plat::GetAsyncKeyState(plat::VK_RETURN)), 0x8000u);
  EXPECT_EQ(capture_slot, -1);
  EXPECT_EQ(key_bindings.last_char, 0);
}

TEST_F(KeyBindingsTest, TextEntry) {
  int32_t owner = 0;
  EXPECT_EQ(kb.on_char('a'), 0);  // no entry
  EXPECT_EQ(kb.last_char, 'a');

  kb.begin_text_entry(false, 5, &owner);
  EXPECT_EQ(owner, ENTRY_STATE_EDITING);
  EXPECT_EQ(kb.mode, TEXT_ENTRY_TEXT);
  // A refused character still returns 1: during an entry every one of these is consumed, stored or
  // not. "!" and "x" arrive after the line already holds five.
  for (char c : std::string("Ab^[]\tc d!x")) EXPECT_EQ(kb.on_char(static_cast<unsigned char>(c)), 1);
  EXPECT_STREQ(kb.text, "Abc d");  // "^", "[", "]" and Tab refused; the rest cut at 5
  EXPECT_EQ(kb.length, 5);
  kb.on_char(8);
  kb.on_char(8);
  EXPECT_STREQ(kb.text, "Abc");
  // The cast keeps a cp1251 letter above 127 from arriving as a negative number.
  kb.on_char(static_cast<unsigned char>(plat::cp1251<"ж">()[0]));
  EXPECT_STREQ(kb.text, (std::string("Abc") + plat::cp1251<"ж">()).c_str());
  kb.on_char(13);
  EXPECT_EQ(owner, ENTRY_STATE_ACCEPTED);
  EXPECT_EQ(kb.mode, TEXT_ENTRY_NONE);
  EXPECT_EQ(kb.on_char('z'), 0);

  kb.begin_text_entry(true, 3, &owner);
  EXPECT_EQ(kb.text[0], '\0');
  EXPECT_EQ(kb.mode, TEXT_ENTRY_DIGITS);
  kb.on_char('1');
  kb.on_char('x');
  EXPECT_EQ(kb.last_char, 'x');  // ignored, but remembered
  kb.on_char('2');
  kb.on_char('3');
  kb.on_char('4');
  EXPECT_STREQ(kb.text, "123");
  kb.on_char(8);
  EXPECT_STREQ(kb.text, "12");
  kb.on_char(27);
  EXPECT_EQ(owner, ENTRY_STATE_CANCELLED);

  // Backspace on an empty line, and a maximum beyond the buffer.
  kb.begin_text_entry(false, 1000, &owner);
  kb.on_char(8);
  EXPECT_EQ(kb.length, 0);
  for (int i = 0; i < 300; ++i) kb.on_char('m');
  // The requested 1000 is clamped to the buffer's capacity, with the terminator kept beyond it.
  EXPECT_EQ(kb.length, KeyBindings::kTextCapacity);
  EXPECT_EQ(std::strlen(kb.text), static_cast<size_t>(KeyBindings::kTextCapacity));
  // The argument becomes the owner's state, here 0 rather than accepted or cancelled.
  kb.end_text_entry(0);
  EXPECT_EQ(owner, 0);
}

TEST_F(KeyBindingsTest, KeyCaptureEndsTheEntryWhateverTheMode) {
  int32_t owner = 0;
  for (bool digits : {false, true}) {
    kb.begin_text_entry(digits, 1, &owner);
    capture_slot = 4;
    // "[" is refused by ordinary text and digit entry, but a capture stores it and accepts at
    // once.
    EXPECT_EQ(kb.on_char('['), 1);
    EXPECT_EQ(owner, ENTRY_STATE_ACCEPTED);
    EXPECT_EQ(kb.text[0], '[');
    EXPECT_EQ(kb.mode, TEXT_ENTRY_NONE);
  }
  // Still capturing with a full line: the character is not stored past the buffer.
  kb.begin_text_entry(false, 1000, &owner);
  // Capture is switched off so that the line can fill; otherwise the first 'q' would end the
  // entry.
  capture_slot = -1;
  for (int i = 0; i < 300; ++i) kb.on_char('q');
  capture_slot = 2;
  kb.on_char('r');
  EXPECT_EQ(kb.length, KeyBindings::kTextCapacity);
  EXPECT_EQ(kb.text[KeyBindings::kTextCapacity], '\0');
  // An entry without an owner.
  kb.begin_text_entry(false, 4, nullptr);
  // `capture_slot` is still 2, so one character ends the entry although four are allowed. With a
  // null owner no state is reported.
  kb.on_char('s');
  EXPECT_EQ(kb.mode, TEXT_ENTRY_NONE);
}

namespace {

plat::LRESULT plain_proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  return plat::DefWindowProc(h, m, w, l);
}

}  // namespace

TEST_F(KeyBindingsTest, TextEntrySuspendsTheKeyboardPollerInUse) {
  // The input device follows the foreground window, so the poller needs a visible main window
  // before it can read keys.
  plat::set_backend(plat::make_headless_backend());
  plat::reset_window_system();
  plat::WNDCLASS wc{};
  wc.lpfnWndProc = plain_proc;
  wc.lpszClassName = "KeyBindTest";
  plat::RegisterClass(&wc);
  main_window = plat::CreateWindow("KeyBindTest", "t", plat::WS_POPUP | plat::WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                   nullptr, nullptr, nullptr);
  auto owner = std::make_unique<CGame>();
  game = owner.get();
  {
    // The poller uses the game's lock set, so this inner scope destroys it before the game goes.
    CKeyboardAsync poller(*game->lock_set, CKeyboardAsync::Polling::manual);
    // Polling does nothing until the poller is published through this pointer, which must be
    // cleared again before the poller is destroyed.
    keyboard_async = &poller;
    game->keyboard->use_async = true;
    poller.resume();
    int32_t owner = 0;
    kb.begin_text_entry(false, 8, &owner);
    plat::input_key('V', true);
    poller.poll();
    EXPECT_FALSE(game->keyboard->is_key_down('V'));  // the device was let go
    kb.on_char(13);
    // Enter ended the entry and resumed the poller. 'V' is still held, so the next poll picks it
    // up without a new press.
    poller.poll();
    EXPECT_TRUE(game->keyboard->is_key_down('V'));
    keyboard_async = nullptr;
  }
  game = nullptr;
  owner.reset();
  plat::reset_window_system();
  plat::reset_input_devices();
}
