// Writers of the five description lists: the text forms "declist.txt", "chest.def",
// "overlay.def", "objlist.txt" and "monlist.txt" (read by the game with "-usedefs") and their
// binary images "ddeclist.bin", "dchest.bin", "doverlay.bin", "dobjlist.bin" and "dmonlist.bin"
// ({u32 count, records}; read from the events archive otherwise), both made from the same rows.
// The images are computed here independently of the game's parser (sprite groups found in the
// demo sprite frame rows, flag words, the tint and slot orders), so tests can check one against
// the other. Also the demo content.
//
// The demo decoration kinds are named like their sprite groups: the start markers at 1-3, 7 and
// 8, "Event Trigger" at 9, "torch" (the indoor level's) at 10, "tree01" at 12, interactive kinds
// at 4, 5, 6 and 11 (the kinds whose clicks run a global event).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/lod.h"

namespace datagen {

struct DecorationKindRow {
  std::string name;   // ASCII
  std::string hint;   // UTF-8
  int radius = 0, height = 0, light_radius = 0;
  int rgb[3] = {};
  int sound = 0;
  std::vector<std::string> flags;  // "Marker", "Invisible", ...
};

struct ChestKindRow {
  std::string name;
  int width = 14, height = 10, picture = 0;
};

struct OverlayKindRow {
  int id = 0;
  std::string type;    // "center", "transparent" or another word
  std::string sprite;  // sprite group
};

struct ObjectKindRow {
  std::string name;
  std::string sprite;  // sprite group
  int object_id = 0, radius = 0, height = 0, lifetime = 0, speed = 0;
  std::vector<std::string> flags;  // "NoGravity", "FTLifetime", ...
  bool trail = false;              // "bits" and the colour
  int trail_rgb[3] = {};
};

struct MonsterRaceRow {
  std::string name;
  std::string sprites[7];  // text columns 1-7
  int height = 0, value9 = 0, radius = 0, value11 = 0;
  int tint_columns[4] = {};  // text columns 12-15
  int sounds[4] = {};
};

std::vector<DecorationKindRow> demo_decoration_kinds();
std::vector<ChestKindRow> demo_chest_kinds();
std::vector<OverlayKindRow> demo_overlay_kinds();
std::vector<ObjectKindRow> demo_object_kinds();
std::vector<MonsterRaceRow> demo_monster_races();

// Text forms (cp1251, a comment line first).
std::string decoration_list_text(const std::vector<DecorationKindRow>& rows);
std::string chest_list_text(const std::vector<ChestKindRow>& rows);
std::string overlay_list_text(const std::vector<OverlayKindRow>& rows);
std::string object_list_text(const std::vector<ObjectKindRow>& rows);
std::string monster_race_list_text(const std::vector<MonsterRaceRow>& rows);

// Binary images; sprite groups are the first frames of the demo sprite frame table's groups.
Bytes decoration_list_image(const std::vector<DecorationKindRow>& rows);
Bytes chest_list_image(const std::vector<ChestKindRow>& rows);
Bytes overlay_list_image(const std::vector<OverlayKindRow>& rows);
Bytes object_list_image(const std::vector<ObjectKindRow>& rows);
Bytes monster_race_list_image(const std::vector<MonsterRaceRow>& rows);

// The first frame of a group of the demo sprite frame table (letter case aside), 0 when none.
int demo_sprite_group(const std::string& name);

// The five demo images as events-archive entries, and the five text forms into the data folder.
void add_description_list_entries(std::vector<LodItem>& items);
void write_description_list_texts(const std::filesystem::path& data_folder);

}  // namespace datagen
