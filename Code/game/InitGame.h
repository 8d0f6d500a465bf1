// Start-up: init_game (everything before the first movie: disk space, window class and window,
// memory pool, timers, the game object, archives, game texts, ini file, the eleven definition
// tables, display mode, user options, sound) and init_resources (everything after the intro,
// before the title menu).
//
// Owned by the shell; the entry (WinMain.h) calls both once. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plat/types.h"
#include "plat/window.h"

// The free space start-up asks for: 30 MB.
constexpr uint64_t kRequiredFreeDiskBytes = 31457280;

// False after a reported failure (a box with a warning icon and no owner).
bool init_game(plat::HINSTANCE instance, const char* command_tail);
void init_resources();

// Start-up steps that tests reach one by one.
// The free space of the current drive against 30 MB; below it the "More Hard Drive Space
// Required" box. True when there is enough.
bool check_free_disk_space();
// Register the class "ORV" and create the main window at the registry's position (or centred).
bool create_main_window(plat::HINSTANCE instance);
// The eleven definition tables from their binary images in the events archive or, with
// use_definition_texts, from their text sources (then their images are written).
void load_definition_tables();

// The eleven definition tables: text source and binary image.
struct DefinitionTableFiles {
  const char* text;   // "data\sft.txt"
  const char* image;  // "dsft.bin"
};
// In the order their text sources are parsed.
extern const DefinitionTableFiles kDefinitionTables[11];
// The order in which the binary images are read: indices into kDefinitionTables.
extern const int kDefinitionImageOrder[11];

// The ini file's party figures into the party record: "eyelevel" and "height" into both their
// copies, "walkspeed" into the walking speed (init_game, right after the ini file is read).
void copy_ini_settings_to_party();

// The turn speed made from the stored "TurnDelta" (init_game's last step).
extern int32_t turn_speed;

// The four interface animations (interface/GameFrame.h) are loaded by init_resources.
