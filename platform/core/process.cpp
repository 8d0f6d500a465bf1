/*
 * Ends the process, prints debug text and answers message boxes, each through a replaceable hook
 * with a built-in fallback. The hooks, the queued answers and the box records share one mutex. A
 * hook is copied under the lock and called after its release, so it may call back into these
 * functions without a deadlock.
 */
#include "plat/process.h"
#include "plat/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "plat/cp1251.h"

namespace plat {

namespace {

std::mutex hook_mutex;
ExitHook exit_hook;
DebugOutputHook debug_hook;
MessageBoxHook box_hook;
std::deque<int> queued_answers;
std::vector<MessageBoxRecord> box_records;

}  // namespace

int default_message_box(HWND, const std::string& text, const std::string& caption, uint32_t flags) {
  std::fprintf(stderr, "[%s] %s\n", cp1251_to_utf8(caption).c_str(), cp1251_to_utf8(text).c_str());
  std::lock_guard lock(hook_mutex);
  // With no answer queued, the low four bits of the flags decide: a yes/no box gets IDNO, any
  // other kind IDOK.
  int answer = (flags & 0xF) == MB_YESNO ? IDNO : IDOK;
  if (!queued_answers.empty()) {
    answer = queued_answers.front();
    queued_answers.pop_front();
  }
  box_records.push_back({text, caption, flags, answer});
  return answer;
}

void exit_process(int code) {
  ExitHook hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = exit_hook;
  }
  // The hook may throw, as the one from throw_on_exit does, and the flush and exit below are then
  // skipped. If it returns, the process ends.
  if (hook) hook(code);
  std::fflush(nullptr);
  std::exit(code);
}

// Returns the hook that was set before, so a caller can put it back later.
ExitHook set_exit_hook(ExitHook hook) {
  std::lock_guard lock(hook_mutex);
  std::swap(exit_hook, hook);
  return hook;
}

void throw_on_exit() {
  set_exit_hook([](int code) { throw ExitRequested{code}; });
}

void OutputDebugString(const char* text) {
  DebugOutputHook hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = debug_hook;
  }
  if (hook) {
    hook(text ? text : "");
    return;
  }
  std::fprintf(stderr, "[debug] %s", text ? text : "");
}

DebugOutputHook set_debug_output_hook(DebugOutputHook hook) {
  std::lock_guard lock(hook_mutex);
  std::swap(debug_hook, hook);
  return hook;
}

int MessageBox(HWND owner, const char* text, const char* caption, uint32_t flags) {
  MessageBoxHook hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = box_hook;
  }
  std::string t = text ? text : "", c = caption ? caption : "";
  return hook ? hook(owner, t, c, flags) : default_message_box(owner, t, c, flags);
}

MessageBoxHook set_message_box_hook(MessageBoxHook hook) {
  std::lock_guard lock(hook_mutex);
  std::swap(box_hook, hook);
  return hook;
}

void queue_message_box_answer(int answer) {
  std::lock_guard lock(hook_mutex);
  queued_answers.push_back(answer);
}

std::vector<MessageBoxRecord> take_message_box_records() {
  std::lock_guard lock(hook_mutex);
  std::vector<MessageBoxRecord> records;
  records.swap(box_records);
  return records;
}

}  // namespace plat
