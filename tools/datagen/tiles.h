// The tile table: its text source "tile.def" (read by the game with "-usedefs") and its binary
// image "dtile.bin" (u32 count, then 26-byte records: name[16], tile id, bitmap, type, section,
// attribute bits), both made from the same rows. The image is computed here from datagen's own
// keyword tables, independently of the game's parser, so tests can check one against the other.
// Also the demo table and the ground textures it names.
//
// The demo table's layout (the outdoor map writer picks tile bytes by it):
//   0-11   dirt: 4 bases, 8 specials
//   12-47  grass: 4 bases, 8 specials, 12 pieces into dirt, 12 shore pieces into water
//   48-59  water: 4 bases, 8 specials
//   60-82  road on grass (cobbles): the 23 road pieces
// Transition pieces, in the order kTransitionPieces: the other terrain lies towards the named
// edge (N1 ...), fills only the named corner (NE1 ...), or covers both edges of the named corner
// (XNE1 ...: the tile's own terrain is left in the opposite corner only). Road pieces, in the
// order kRoadPieces: the road runs from the tile's centre to each named edge (NS_E: north, south
// and east; the caps end in the middle); the diagonal pieces D* fill the named half or corner.
// Texture rows run from north (row 0) to south, columns from west to east.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "datagen/bytes.h"
#include "datagen/texture.h"

namespace datagen {

struct TileRow {
  std::string name;                     // texture name (at most 15 characters are kept)
  int tile_id = 0;
  int bitmap = 0;
  std::string type;                     // "TTtype_..."
  std::string section;                  // "TTsect_..."
  std::vector<std::string> attributes;  // "TTattr_..."
};

// Text source (comment line first) and binary image.
std::string tile_table_text(const std::vector<TileRow>& rows);
Bytes tile_table_image(const std::vector<TileRow>& rows);

// Demo table layout.
constexpr int kTileDirtFirst = 0;
constexpr int kTileGrassFirst = 12;
constexpr int kTileWaterFirst = 48;
constexpr int kTileRoadFirst = 60;
constexpr int kTileCount = 83;
// Within a terrain family: bases 0-3, specials 4-11, then two runs of 12 transition pieces.
constexpr int kTileSpecials = 4;
constexpr int kTileToFirstOther = 12;
constexpr int kTileToSecondOther = 24;

constexpr std::array<const char*, 12> kTransitionPieces = {"N1",  "S1",  "E1",  "W1",  "NE1",  "NW1",
                                                           "SE1", "SW1", "XNE1", "XNW1", "XSE1", "XSW1"};
enum TransitionPiece { kN1, kS1, kE1, kW1, kNE1, kNW1, kSE1, kSW1, kXNE1, kXNW1, kXSE1, kXSW1 };
constexpr std::array<const char*, 23> kRoadPieces = {"CROS", "NS",   "EW",   "N_E",  "N_W",  "S_E",
                                                     "S_W",  "NS_E", "NS_W", "EW_N", "EW_S", "NCAP",
                                                     "ECAP", "SCAP", "WCAP", "DN",   "DS",   "DW",
                                                     "DE",   "DSW",  "DNE",  "DSE",  "DNW"};

std::vector<TileRow> demo_tile_rows();

// The ground textures of the demo table (128 x 128 with their smaller levels, drawn with the
// terrain palette "pal110", also an entry here; the water tiles use "WtrTyl" of the demo bitmaps).
std::vector<NamedEntry> make_tile_textures();
// The same ground textures as pictures (no palette entry), for the hardware archive.
std::vector<NamedTexture> make_tile_texture_images();
constexpr int kTerrainPalette = 110;
// The terrain palette: ramps of 48 shades for grass (1-48), dirt (49-96), water (97-144), sand
// (145-192) and cobbles (193-240), then a few flower colours.
Palette make_terrain_palette();
constexpr int kRampGrass = 1, kRampDirt = 49, kRampWater = 97, kRampSand = 145, kRampCobble = 193;
constexpr int kRampLength = 48;

}  // namespace datagen
