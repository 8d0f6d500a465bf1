/*
 * Looks up interface texts by number and makes sure a caller gets something to show. A loaded text
 * wins; otherwise a label with the entry's number is built on first use and kept.
 */
#include "engine/system/GameText.h"

#include <cstdio>

#include "engine/system/Shell.h"

const char* global_text[kGlobalTextCount] = {};

namespace {

struct StandIn {
  int index;
  const char* text;
};
constexpr StandIn kStandIns[] = {
    {59, "Quit"},
    {62, "This desktop allows full screen only"},
    {63, "Data files are missing or damaged. Please reinstall."},
    {176, "Save the game before quitting?"},
    {184, "Files missing"},
    {524, "The party has been defeated"},
};

// The shown form of each missing entry, made once: "[n] stand-in" or "[n]".
char missing_texts[kGlobalTextCount][64];

}  // namespace

const char* game_text_stand_in(int index) {
  for (const StandIn& s : kStandIns)
    if (s.index == index) return s.text;
  return nullptr;
}

const char* shell_game_text(int index) {
  if (index < 0 || index >= kGlobalTextCount) return "[?]";
  const char* text = global_text[index];
  // The table is tested on each call, so a text loaded later replaces a label already built for
  // the same entry.
  if (text && text[0]) return text;
  char* shown = missing_texts[index];
  // Static storage starts zeroed, so an empty first character means the label has not been built
  // yet.
  if (!shown[0]) {
    const char* stand_in = game_text_stand_in(index);
    if (stand_in)
      std::snprintf(shown, sizeof missing_texts[0], "[%d] %s", index, stand_in);
    else
      std::snprintf(shown, sizeof missing_texts[0], "[%d]", index);
  }
  return shown;
}
