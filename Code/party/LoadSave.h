// Saved games: the working archive "data\new.lod" written by save_game, copied whole to a slot
// file ("saves\save%03d.orv", slots 0-39) or the autosave ("saves\autosave.orv"), and copied back
// by load_game. This component owns the save-file format: the entries ("image.pcx",
// "header.bin", "party.bin", "clock.bin", "overlay.bin", "npcdata.bin", "npcgroup.bin", the
// beacon pictures "pelgoIJ.pcx" and the current map's state ".dlv" or ".ddm"), the 100-byte
// `SaveHeader` and the bodies of the saved level states (read back by the level loaders of the 3D
// world, which also own `PackedEntryHeader`).
//
// Slot files are outside input: a slot is listed as valid and loaded only when its header names
// are terminated, its map is a plain ".blv" or ".odm" name the games archive or the "levels"
// folder holds, and its party entry has the record's exact size (check_saved_game). Every copy of
// a whole archive goes through a temporary file beside the target and a rename, so a failure
// leaves the old file whole.
//
// The screens (interface/SaveLoadScreens) fill save_slots and draw; they also carry out the
// closing of the screen around save_game_to_slot and load_game. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/LODFile.h"
#include "engine/data/PCXImage.h"
#include "party/Party.h"

#pragma pack(push, 4)
// "header.bin".
struct SaveHeader {
  char name[20];       // typed on the save screen, zero-terminated
  char map_name[20];   // "out01.odm", zero-terminated
  int64_t game_time;   // the party's game time when saved
  uint8_t reserved[52];
};
#pragma pack(pop)
static_assert(sizeof(SaveHeader) == 100 && offsetof(SaveHeader, game_time) == 40);

// Sizes of the entries.
constexpr size_t kSaveHeaderBytes = 100;
constexpr size_t kSavedPartyBytes = sizeof(Party);  // 90680
constexpr size_t kSavedClockBytes = 40;
constexpr size_t kSavedOverlayBytes = 1008;
constexpr int kGameNpcCount = 501;
constexpr int kNpcGroupCount = 51;
constexpr size_t kSavedNpcBytes = kGameNpcCount * sizeof(NPCRecord);  // 38076
constexpr size_t kSavedNpcGroupBytes = kNpcGroupCount * 2;             // 102

// Error numbers shown with global text 612.
enum SaveError {
  SAVE_READ_HEADER = 100,
  SAVE_READ_PARTY = 101,
  SAVE_READ_CLOCK = 102,
  SAVE_READ_OVERLAY = 103,
  SAVE_READ_NPCS = 104,
  SAVE_READ_NPC_GROUPS = 105,
  SAVE_LOAD_COPY = 106,  // the slot file could not be copied over the working archive
  SAVE_WRITE_IMAGE = 200,
  SAVE_WRITE_HEADER = 201,
  SAVE_WRITE_PARTY = 202,
  SAVE_WRITE_CLOCK = 203,
  SAVE_WRITE_OVERLAY = 204,
  SAVE_WRITE_NPCS = 205,
  SAVE_WRITE_NPC_GROUPS = 206,
  SAVE_WRITE_BEACON = 207,
  SAVE_WRITE_MAP_STATE = 208,
  SAVE_COPY_AUTOSAVE = 300,
  SAVE_COPY_SLOT = 301,
};

// The per-game NPC state the saves carry (the NPC table takes these arrays over when it exists).
extern NPCRecord game_npcs[kGameNpcCount];
extern uint16_t npc_group_news[kNpcGroupCount];

// The map current at the last save_game.
extern char last_saved_map_name[20];

// The listed saves: the autosave first (loading), then the numbered slots (packed when loading,
// in place when saving). The screens fill them.
constexpr int kSaveSlotCount = 40;
constexpr int kSaveSlotEntries = 45;
struct SaveSlot {
  char file_name[280] = {};  // relative to "saves"
  SaveHeader header = {};
  int32_t valid = 0;         // read with its picture and passed the checks
};
struct SaveSlotList {
  SaveSlot slots[kSaveSlotEntries];
  int32_t count = 0;          // listed entries
  int32_t first_visible = 0;
  int32_t selected = 0;
};
extern SaveSlotList save_slots;
extern PCXImage save_thumbnails[kSaveSlotEntries];
// Frees the pixels of every slot picture.
void free_save_slot_thumbnails();

// ---- the level states ----
// "out01.odm" -> "out01.ddm", "d05.blv" -> "d05.dlv" (the extension's first letter becomes 'd').
std::string level_state_entry_name(const char* map_name);
// The raw state of the loaded indoor level or outdoor map, as the loaders read it back (its
// LevelStateHeader's three counts taken from the loaded level). World objects are compacted first.
void build_indoor_level_state(std::vector<uint8_t>& out);
void build_outdoor_level_state(std::vector<uint8_t>& out);
// 16-byte header and body: zlib (default level) when that is shorter, else the raw bytes.
std::vector<uint8_t> pack_level_state(const std::vector<uint8_t>& raw);

// ---- files ----
// A saved game's entries keep the order they were written in (a new game appends the shipped
// states and then "header.bin"; later writes insert into that order), so they are looked up one by
// one, never by halving the index. The whole entry, or false when it is missing or unreadable.
bool read_saved_entry(LODFile& archive, const char* name, std::vector<uint8_t>& bytes);
// Copies a file whole through a temporary file beside the target, flushed and renamed over it.
bool copy_file_atomic(const char* from_winpath, const char* to_winpath);
// The checks a slot file must pass before it is listed or loaded (see above); `header` gets its
// header when it passes.
bool check_saved_game(const char* winpath, SaveHeader* header);
// A typed save name kept: at most 19 characters, none of '^', '[' or ']'.
void clean_save_name(const char* typed, char out[20]);

// ---- saving and loading ----
// Writes the running game into the working archive; with `autosave` it then copies it to the
// autosave file; with `skip_map_state` no level state is written. True only when every entry
// (and the copy) was written. Nothing is saved on the arena map ("d05.blv"): false. The party is
// saved at the last drawn view's camera (last_drawn_view; a new game sets it to its start).
bool save_game(int autosave, int skip_map_state);
// Test support: called first by every save_game with its arguments (null: nothing).
extern std::function<void(int autosave, int skip_map_state)> save_game_trace;
// Saves and copies the working archive to "saves\save%03d.orv"; the status line shows text 656
// on success. On the arena only the refusal (text 583) shows. True when the slot file was written.
bool save_game_to_slot(int slot);
// The same saves in two halves, so that the save screen can show its "please wait" notice
// between them: after the preview picture is taken and before anything is written (the preview
// is scaled from the screen, which the notice covers). The first half keeps the map name, puts
// the party at the last drawn view, stamps the level's time and takes the preview; false when
// nothing may be saved (the party is then where it was). The second half writes every entry and
// puts the party back; it must follow a first half that returned true.
struct SaveInProgress {
  int32_t kept[6] = {};          // the party's position, facing, pitch and fall start
  std::vector<uint8_t> preview;  // "image.pcx", empty when it could not be made
};
bool begin_save_game(SaveInProgress& save);
bool finish_save_game(SaveInProgress& save, int autosave, int skip_map_state);
bool begin_save_game_to_slot(int slot, SaveInProgress& save);
bool finish_save_game_to_slot(int slot, SaveInProgress& save);
// Loads entry `slot` of save_slots: checks the file again, copies it over the working archive and
// reads the party, clock, overlays and NPC state back; sets current_map_name and the loaded-game
// flags. False (sound 27) for an invalid or refused slot, leaving the running game untouched.
bool load_game(int slot);
// A 92 x 68 picture of the view as a PCX file (the location-beacon pictures).
bool save_view_thumbnail(const char* path);

// The spell's first two sounds made resident for a data slot (quick spells 1-4, wands 5-8).
constexpr int kSpellSoundSlots = 8;
void preload_spell_sounds(int spell, int slot);
extern int32_t spell_sound_slots[kSpellSoundSlots][2];  // the loaded sound ids, 0 none
