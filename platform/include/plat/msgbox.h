// Message boxes. Game code calls plat::MessageBox; the box itself is shown by whatever hook
// is installed: the headless default prints caption and text (as UTF-8) to standard error, records
// them and answers from the scripted answers (IDOK, or IDNO for a Yes/No box, when none is
// queued); the SDL2 backend installs a real box; tests install their own recorder.
// Texts are cp1251, as everywhere in the game; only the hook converts them.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "plat/types.h"

namespace plat {

// Buttons and icons (the published Windows values).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_TOPMOST = 0x40000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxHook = std::function<int(HWND owner, const std::string& text,
                                         const std::string& caption, uint32_t flags)>;

// Shows a box through the installed hook and returns its answer.
int MessageBox(HWND owner, const char* text, const char* caption, uint32_t flags);

// Installs a hook; an empty function restores the default. Returns the previous hook.
MessageBoxHook set_message_box_hook(MessageBoxHook hook);
// The default box (what MessageBox shows when no hook is installed), for a hook that wraps it.
int default_message_box(HWND owner, const std::string& text, const std::string& caption, uint32_t flags);

// Answers for the default (headless) hook, taken in order; a box with none queued gets the default.
void queue_message_box_answer(int answer);

// Boxes shown through the default hook (texts as given, cp1251), oldest first; taking clears them.
struct MessageBoxRecord {
  std::string text, caption;
  uint32_t flags;
  int answer;
};
std::vector<MessageBoxRecord> take_message_box_records();

}  // namespace plat
