/*
 * Samples the keyboard on a separate thread and keeps two views of it: which keys are down now,
 * and which produced a press not yet cleared. Each poll takes the keyboard section, reads the
 * device, copies its bytes and derives the presses, while the query methods take the same section
 * to read the result. Virtual keys are translated to DIK_ codes through a table built at compile
 * time. The thread starts parked and touches the device only once keyboard_async points to this
 * object, so the order is construct, publish, resume.
 */
#include "engine/input/KeyboardAsync.h"

#include <array>
#include <cstring>
#include <system_error>

#include "engine/input/DirectInputKeyboard.h"
#include "engine/system/Errors.h"
#include "engine/system/LockSet.h"
#include "plat/clock.h"
#include "plat/input.h"

CKeyboardAsync* keyboard_async = nullptr;

namespace {

constexpr const char* kFile = "KeyboardAsync";
// Both markers end up as 255 in vk_to_scan_code, but only kUnknown raises the debug warning.
constexpr int16_t kUnknown = -1;
constexpr int16_t kNone = 255;

// DIK_ code by virtual-key code: kNone for keys without one, kUnknown outside the table. Where a
// virtual key stands for a pair of keys the right-hand one is used.
constexpr std::array<int16_t, 256> make_scan_table() {
  std::array<int16_t, 256> t{};
  for (auto& v : t) v = kUnknown;
  for (int vk : {1, 2, 3, 4, 12, 19, 23, 24, 30, 31, 41, 43, 44, 47, 108}) t[vk] = kNone;
  for (int vk = 127; vk <= 135; ++vk) t[vk] = kNone;  // F16 to F24
  t[8] = plat::DIK_BACK;
  t[9] = plat::DIK_TAB;
  t[13] = plat::DIK_RETURN;
  // The plain shift code covers the right key only, which is why the facade's is_shift_down asks
  // for both scan codes itself.
  t[16] = plat::DIK_RSHIFT;
  t[17] = plat::DIK_RCONTROL;
  t[18] = plat::DIK_RMENU;
  t[20] = plat::DIK_CAPITAL;
  t[21] = plat::DIK_KANA;
  t[25] = plat::DIK_KANJI;
  t[27] = plat::DIK_ESCAPE;
  t[28] = plat::DIK_CONVERT;
  t[29] = plat::DIK_NOCONVERT;
  t[32] = plat::DIK_SPACE;
  t[33] = plat::DIK_PRIOR;
  t[34] = plat::DIK_NEXT;
  t[35] = plat::DIK_END;
  t[36] = plat::DIK_HOME;
  t[37] = plat::DIK_LEFT;
  t[38] = plat::DIK_UP;
  t[39] = plat::DIK_RIGHT;
  t[40] = plat::DIK_DOWN;
  t[45] = plat::DIK_INSERT;
  t[46] = plat::DIK_DELETE;
  t['0'] = plat::DIK_0;
  // DIK_1 to DIK_9 are consecutive, but DIK_0 comes after DIK_9, so the zero is set apart from
  // this loop.
  for (int d = 1; d <= 9; ++d) t['0' + d] = static_cast<int16_t>(plat::DIK_1 + d - 1);
  // Scan codes follow the rows of the keyboard, not the alphabet, so the letters need a list
  // instead of an offset from DIK_A.
  constexpr uint8_t letters[26] = {plat::DIK_A, plat::DIK_B, plat::DIK_C, plat::DIK_D, plat::DIK_E, plat::DIK_F,
                                   plat::DIK_G, plat::DIK_H, plat::DIK_I, plat::DIK_J, plat::DIK_K, plat::DIK_L,
                                   plat::DIK_M, plat::DIK_N, plat::DIK_O, plat::DIK_P, plat::DIK_Q, plat::DIK_R,
                                   plat::DIK_S, plat::DIK_T, plat::DIK_U, plat::DIK_V, plat::DIK_W, plat::DIK_X,
                                   plat::DIK_Y, plat::DIK_Z};
  for (int i = 0; i < 26; ++i) t['A' + i] = letters[i];
  t[91] = plat::DIK_LWIN;
  t[92] = plat::DIK_RWIN;
  t[93] = plat::DIK_APPS;
  constexpr uint8_t pad[10] = {plat::DIK_NUMPAD0, plat::DIK_NUMPAD1, plat::DIK_NUMPAD2, plat::DIK_NUMPAD3,
                               plat::DIK_NUMPAD4, plat::DIK_NUMPAD5, plat::DIK_NUMPAD6, plat::DIK_NUMPAD7,
                               plat::DIK_NUMPAD8, plat::DIK_NUMPAD9};
  for (int i = 0; i < 10; ++i) t[96 + i] = pad[i];
  t[106] = plat::DIK_MULTIPLY;
  t[107] = plat::DIK_ADD;
  t[109] = plat::DIK_SUBTRACT;
  t[110] = plat::DIK_DECIMAL;
  t[111] = plat::DIK_DIVIDE;
  // F1 to F10 have consecutive scan codes; F11 and later do not continue the run and are set one
  // by one.
  for (int i = 0; i < 10; ++i) t[112 + i] = static_cast<int16_t>(plat::DIK_F1 + i);
  t[122] = plat::DIK_F11;
  t[123] = plat::DIK_F12;
  t[124] = plat::DIK_F13;
  t[125] = plat::DIK_F14;
  t[126] = plat::DIK_F15;
  t[144] = plat::DIK_NUMLOCK;
  t[145] = plat::DIK_SCROLL;
  t[160] = plat::DIK_LSHIFT;
  t[161] = plat::DIK_RSHIFT;
  t[162] = plat::DIK_LCONTROL;
  t[163] = plat::DIK_RCONTROL;
  t[164] = plat::DIK_LMENU;
  t[165] = plat::DIK_RMENU;
  return t;
}

constexpr std::array<int16_t, 256> kScanTable = make_scan_table();

}  // namespace

CKeyboardAsync::CKeyboardAsync(CLockSet& locks, Polling polling) : locks_(locks) {
  if (polling == Polling::thread) {
    try {
      thread_ = std::make_unique<plat::Thread>();
      // Suspending before start makes the thread park at its first checkpoint, before it can reach
      // the device that is created further down.
      thread_->suspend();  // starts parked until resume
      bool started = thread_->start([this](plat::Thread& self) {
        plat::SetThreadPriority(plat::GetCurrentThread(), plat::THREAD_PRIORITY_TIME_CRITICAL);
        for (;;) {
          self.checkpoint();
          if (self.stop_requested()) return;
          if (keyboard_async != this) {  // not published yet
            plat::Sleep(kPollPeriodMs);
            continue;
          }
          if (stop_flag.load()) return;
          update_from(&self);
          plat::Sleep(kPollPeriodMs);
        }
      });
      // The catch below takes only std::system_error, so this text leaves the constructor
      // unchanged.
      if (!started) throw "Could not initialize asynchronos keyboard object";
    } catch (const std::system_error&) {
      throw "Could not initialize asynchronos keyboard object";
    }
  }
  keyboard_ = new DI_Keyboard();  // its own text passes through
  if (!keyboard_->device) {
    delete keyboard_;
    keyboard_ = nullptr;
    throw "Could not initialize asynchronos keyboard object";
  }
}

CKeyboardAsync::~CKeyboardAsync() {
  if (thread_) {
    // The thread must have ended before the device is deleted, since a poll uses it. Even a thread
    // waiting for the section ends, because enter_lock gives up on either stop signal.
    stop_flag.store(1);
    thread_->request_stop();
    thread_->join();
    thread_.reset();
  }
  delete keyboard_;
  keyboard_ = nullptr;
}

void CKeyboardAsync::resume() {
  if (!keyboard_) {
    CDebugWarning::report("Invalid DI_Keyboard, bailing out of resume()", kFile, __LINE__);
    return;
  }
  plat::ScopedLock lock(locks_.keyboard);
  // Keys held before the suspension must not appear down or pressed after it. last_edge is kept,
  // so the repeat spacing still counts from the last event.
  std::memset(state, 0, sizeof state);
  std::memset(pressed, 0, sizeof pressed);
  keyboard_->set_acquire(true);
  if (thread_) thread_->resume();
}

void CKeyboardAsync::suspend() {
  if (!keyboard_) {
    CDebugWarning::report("Invalid DI_Keyboard, bailing out of suspend()", kFile, __LINE__);
    return;
  }
  // Parked first, outside the section: the thread may be waiting for it.
  if (thread_) thread_->suspend();
  plat::ScopedLock lock(locks_.keyboard);
  keyboard_->set_acquire(false);
}

void CKeyboardAsync::stop() {
  stop_flag.store(1);
  // The wait is just over four poll periods (4 * 33 = 132 ms).
  plat::Sleep(133);
}

bool CKeyboardAsync::poll() {
  if (keyboard_async != this) return true;
  if (stop_flag.load()) return false;
  update_keyboard_data();
  return true;
}

void CKeyboardAsync::update_keyboard_data() { update_from(nullptr); }

bool CKeyboardAsync::enter_lock(plat::Thread* from) {
  // Without a thread the caller can simply block; the poll thread has to stay able to park or end.
  if (!from) {
    locks_.keyboard.Enter();
    return true;
  }
  // A blocking Enter would keep the thread from answering a suspend or stop request while the main
  // thread holds the section, so it tries, checks and sleeps instead. On false the section is not
  // held and must not be left.
  while (!locks_.keyboard.TryEnter()) {
    if (from->stop_requested() || stop_flag.load()) return false;
    from->checkpoint();
    plat::Sleep(1);
  }
  return true;
}

void CKeyboardAsync::update_from(plat::Thread* from) {
  if (!keyboard_) {
    CDebugWarning::report("Invalid DI_Keyboard, bailing out of update_keyboard_data()", kFile, __LINE__);
    return;
  }
  if (!enter_lock(from)) return;
  uint32_t now = plat::timeGetTime();
  keyboard_->update_data();
  std::memcpy(state, keyboard_->key_state, sizeof state);
  for (int code = 0; code < 256; ++code) {
    if (!(state[code] & 0x80)) continue;
    // A key held from 1000 fires at once, not at 1198 (198 ms later), and again at 1231 if polled
    // every 33 ms. The unsigned difference stays right when the millisecond counter wraps.
    // Releasing and striking the key again within 200 ms gives no second event.
    if (now - last_edge[code] > kRepeatMs) {
      // Release does not clear this bit, so a short tap stays visible until clear_pressed.
      pressed[code] |= 0x80;
      last_edge[code] = now;
    }
  }
  locks_.keyboard.Leave();
}

bool CKeyboardAsync::is_key_down(uint32_t vk) {
  uint8_t code = vk_to_scan_code(vk);
  // Between begin_frame and end_frame the calling thread already holds this section, so it must
  // allow nested entry.
  plat::ScopedLock lock(locks_.keyboard);
  return (state[code] & 0x80) != 0;
}

bool CKeyboardAsync::was_key_pressed(uint32_t vk) {
  uint8_t code = vk_to_scan_code(vk);
  plat::ScopedLock lock(locks_.keyboard);
  return (pressed[code] & 0x80) != 0;
}

bool CKeyboardAsync::is_scan_code_down(uint32_t code) {
  if (code > 255) return false;
  plat::ScopedLock lock(locks_.keyboard);
  return (state[code] & 0x80) != 0;
}

void CKeyboardAsync::clear_pressed() {
  plat::ScopedLock lock(locks_.keyboard);
  std::memset(pressed, 0, sizeof pressed);
}

uint8_t CKeyboardAsync::vk_to_scan_code(uint32_t vk) {
  int16_t code = vk < 256 ? kScanTable[vk] : kUnknown;
  if (code == kUnknown) {
    CDebugWarning::report("Uknown key detected!", kFile, __LINE__);
    // 255 is still a valid index into the 256-entry arrays, so callers use the result without a
    // test.
    return 255;
  }
  return static_cast<uint8_t>(code);
}
