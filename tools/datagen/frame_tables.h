// Writers of the four animation frame tables: the text sources "sft.txt", "tft.def", "pft.def" and
// "ift.txt" (read by the game with "-usedefs") and their binary images "dsft.bin", "dtft.bin",
// "dpft.bin" and "dift.bin" (read from the events archive otherwise), both made from the same rows.
// The images are computed here independently of the game's parser (flags, runs, totals, the sorted
// animation index), so tests can check one against the other. Also the demo content of the tables.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/lod.h"

namespace datagen {

// One line of the sprite frame table.
struct SpriteFrameRow {
  std::string group;             // animation name (at most 11 characters are kept)
  std::string sprite;            // sprite base name
  bool starts = false;           // "new": first frame of an animation
  int palette = 0;
  std::string scale = "1.0";     // decimal, as written
  int light_radius = 0;
  int duration = 0;              // units of 8 game-timer ticks
  int directions = 0;            // 1 one picture, 3 three pictures, 5 five pictures
  bool column11 = false, column12 = false, column13 = false;
  std::vector<std::string> keywords;  // "Luminous", "Mirror0".."Mirror7"
};

struct TextureFrameRow {
  std::string name;
  int duration = 0;
  bool starts = false;  // "New"
};

struct PortraitFrameRow {
  int expression = 0;
  int texture_frame = 0;
  int duration = 0;
  bool starts = false;  // "New"
};

struct IconFrameRow {
  std::string group;
  std::string texture;
  bool starts = false;  // "new"
  int duration = 0;
};

// Text sources (cp1251, here plain ASCII), one comment line first.
std::string sprite_frame_text(const std::vector<SpriteFrameRow>& rows);
std::string texture_frame_text(const std::vector<TextureFrameRow>& rows);
std::string portrait_frame_text(const std::vector<PortraitFrameRow>& rows);
std::string icon_frame_text(const std::vector<IconFrameRow>& rows);

// Binary images.
Bytes sprite_frame_image(const std::vector<SpriteFrameRow>& rows);
Bytes texture_frame_image(const std::vector<TextureFrameRow>& rows);
Bytes portrait_frame_image(const std::vector<PortraitFrameRow>& rows);
Bytes icon_frame_image(const std::vector<IconFrameRow>& rows);

// The demo game's tables.
std::vector<SpriteFrameRow> demo_sprite_frames();
std::vector<TextureFrameRow> demo_texture_frames();
std::vector<PortraitFrameRow> demo_portrait_frames();
std::vector<IconFrameRow> demo_icon_frames();

// The four demo images as events-archive entries ("dsft.bin", "dtft.bin", "dpft.bin", "dift.bin").
void add_frame_table_entries(std::vector<LodItem>& items);
// The four demo text sources into the data folder ("sft.txt", "tft.def", "pft.def", "ift.txt").
void write_frame_table_texts(const std::filesystem::path& data_folder);

}  // namespace datagen
