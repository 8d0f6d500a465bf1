// The patch installer's form `TForm1` ("ORV патч 1.1"): it reads the installed game's folder from
// the settings store and, when the user presses "Установить", writes the five files it carries
// as resources into that folder, reporting each step in its log. Owned by the installer; its
// entry (main.cpp) creates it, and the installer's tests drive it.
//
// The five steps, in order (resource, target inside the game folder, file mode):
//   "TEQTEXTCAS" -> "teqtext.cas" (0644)       "TEQTEXTNON" -> "teqtext.non" (0644)
//   "ORV"        -> "orv" (0755)               "ORVTEXT"    -> "liborvtext.so" (0644)
//   "EVENTS"     -> "Data\events.lod", the folder and the file matched without regard to case (0644)
// Each file is written whole through a temporary file beside it and an atomic rename, so a target
// holds its old bytes or its new ones; the steps stop at the first failure.
#pragma once
#include <string>

#include "plat/form.h"

// The registry key and value that the game's setup writes (under HKEY_LOCAL_MACHINE).
inline constexpr const char* kGamePathKey = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\APP PATHS\\TOLY\\ORV";
inline constexpr const char* kGamePathValue = "AppPath";

class TForm1 : public plat::Form {
 public:
  TForm1();

  void FormCreate();
  void Timer1Timer();
  void Button1Click();
  void Button2Click();

  plat::Button& Button1;   // "Установить": writes the five files
  plat::Button& Button2;   // "Отмена": closes the program
  plat::LogBox& RichEdit1; // the log
  plat::Timer& Timer1;     // reads the registry once, right after the form is shown

  // The game folder (a host path as read), empty until read or when the value is not the
  // absolute path of an existing folder.
  std::string GamePath;
};

// The value of "AppPath" when it names the absolute path of an existing folder, else "" (the key
// is opened for reading only, never created).
std::string read_game_path();
