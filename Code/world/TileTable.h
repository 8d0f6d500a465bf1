// The tile table `tile_table`: every ground tile of the outdoor maps with its texture name, its
// terrain type, its section within a tile set (base variants, specials, transition pieces) and its
// attribute bits.
//
// Owned by the 3D world. Start-up fills it once: from the text source "data\tile.def" with
// "-usedefs" (load, then write_bin writes the image "data\dtile.bin"), else from the image
// "dtile.bin" read out of the events archive (read_bin). The outdoor map resolves its four tile
// sets through find and random_variant and loads the textures of its tile types
// (load_textures_of_type); the terrain queries, the renderers and the ground probes read records.
//
// The records keep the byte layout of the image: 26 bytes each, after a u32 count. An image of any
// other size ends start-up ("dtile.bin is damaged"). Names are cut to 15 characters, so each
// record's name ends in a zero byte. Records live in one memory-manager block ("Tile Descrip").
//
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Tile types (the keyword of the text source gives the value).
constexpr int16_t TILE_TYPE_GRASS = 0;
constexpr int16_t TILE_TYPE_SNOW = 1;
constexpr int16_t TILE_TYPE_SAND = 2;
constexpr int16_t TILE_TYPE_VOLCANO = 3;
constexpr int16_t TILE_TYPE_DIRT = 4;
constexpr int16_t TILE_TYPE_WATER = 5;
constexpr int16_t TILE_TYPE_CRACKED = 6;
constexpr int16_t TILE_TYPE_SWAMP = 7;
constexpr int16_t TILE_TYPE_TROPICAL = 8;
constexpr int16_t TILE_TYPE_CITY = 9;
constexpr int16_t TILE_TYPE_ROAD_GRASS_COBBLE = 10;
constexpr int16_t TILE_TYPE_START = 254;
constexpr int16_t TILE_TYPE_NULL = 255;

// Tile attribute bits.
constexpr uint16_t TILE_BURN = 0x0001;
constexpr uint16_t TILE_WATER = 0x0002;
constexpr uint16_t TILE_BLOCK = 0x0004;
constexpr uint16_t TILE_REPULSE = 0x0008;
constexpr uint16_t TILE_FLAT = 0x0010;
constexpr uint16_t TILE_WAVE = 0x0020;
constexpr uint16_t TILE_NO_DRAW = 0x0040;
constexpr uint16_t TILE_WATER2 = 0x0100;
constexpr uint16_t TILE_TRANSITION = 0x0200;

struct TileDescriptor {
  char name[16];        // texture in the bitmaps archive; empty: none
  int16_t tile_id;
  int16_t bitmap;       // the number of the text; the texture slot once the type's textures load
  int16_t type;
  int16_t section;
  uint16_t attributes;
};
static_assert(sizeof(TileDescriptor) == 26);
static_assert(offsetof(TileDescriptor, tile_id) == 16 && offsetof(TileDescriptor, type) == 20 &&
              offsetof(TileDescriptor, attributes) == 24);

// The value of a type, section or attribute keyword of the text source (compared without regard
// to case); false when the keyword is not one of them. A transition section also gives
// TILE_TRANSITION in `attributes`.
bool tile_type_keyword(const char* word, int16_t* type);
bool tile_section_keyword(const char* word, int16_t* section, uint16_t* attributes);
bool tile_attribute_keyword(const char* word, uint16_t* attribute);

class TileTable {
 public:
  static constexpr size_t kRecordSize = sizeof(TileDescriptor);
  static constexpr int kMaxNameLength = 15;
  static constexpr int kMaxLineLength = 490;

  TileTable() = default;
  TileTable(const TileTable&) = delete;
  TileTable& operator=(const TileTable&) = delete;

  // Parses the text source; the previous records go first. A file that cannot be opened ends the
  // program ("TileTable::load - Unable to open file: %s."), as does a failed allocation
  // ("TileTable::Load - Out of Memory!"). True otherwise.
  bool load(const char* path);
  // Writes "data\dtile.bin" through a temporary file and a rename; a failure ends the program
  // ("Unable to save dtile.bin!").
  void write_bin() const;
  // The image write_bin writes: the count, then the records.
  std::vector<uint8_t> binary_image() const;
  // Takes an image; one whose size is not 4 + 26 x count ends the program ("dtile.bin is
  // damaged").
  bool read_bin(const uint8_t* data, size_t size);
  void release();

  // The record at `index`, or the first record when the index is negative or not below the count
  // (an empty table answers with an all-zero record).
  const TileDescriptor& record(int index) const;
  // Index of the first record of that type and section; 0 when there is none.
  int find(int type, int section) const;
  // Section 0 when forced or for a type above 8, else a random base variant or special (the
  // runtime's random numbers); then find.
  int random_variant(int type, bool forced) const;
  // Loads the texture of every named record of the type from the bitmaps archive, with its
  // palette, and keeps the texture slot in the record's bitmap.
  void load_textures_of_type(int type);

  int32_t count = 0;
  TileDescriptor* descriptors = nullptr;  // "Tile Descrip"

 private:
  bool allocate(int32_t n);
};

extern TileTable tile_table;
