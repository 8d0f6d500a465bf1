/*
 * Builds the tile records from keyword text or from a packed image, and answers lookups on them.
 * The text path reads all lines, counts the data lines to size one block, then parses each into a
 * record through the keyword tables; the image path copies the records in whole. Both release the
 * previous block first, so references to earlier records end there. Searches by type and section
 * scan from the front and fall back to index 0. Loading textures replaces the bitmap number in
 * matching records, so an image made afterwards carries slots instead of the text's numbers.
 */
#include "world/TileTable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/ByteReader.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/TextSplit.h"
#include "plat/files.h"
#include "plat/random.h"

TileTable tile_table;

namespace {

struct Keyword {
  const char* word;
  int16_t value;
};

// The values go into the records and the image unchanged, so altering one alters what existing
// images mean. No keyword gives 18 to 21.
constexpr Keyword kTypes[] = {
    {"TTtype_NULL", 255},
    {"TTtype_Start", 254},
    {"TTtype_Grass", 0},
    {"TTtype_Snow", 1},
    {"TTtype_Sand", 2},
    {"TTtype_Volcano", 3},
    {"TTtype_Dirt", 4},
    {"TTtype_Water", 5},
    {"TTtype_Cracked", 6},
    {"TTtype_Swamp", 7},
    {"TTtype_Tropical", 8},
    {"TTtype_City", 9},
    {"TTtype_RoadGrassCobble", 10},
    {"TTtype_RoadGrassDirt", 11},
    {"TTtype_RoadSnowCobble", 12},
    {"TTtype_RoadSnowDirt", 13},
    {"TTtype_RoadSandCobble", 14},
    {"TTtype_RoadSandDirt", 15},
    {"TTtype_RoadVolcanoCobble", 16},
    {"TTtype_RoadVolcanoDirt", 17},
    {"TTtype_RoadCrackedCobble", 22},
    {"TTtype_RoadCrackedDirt", 23},
    {"TTtype_RoadSwampCobble", 24},
    {"TTtype_RoadSwampDirt", 25},
    {"TTtype_RoadTropicalCobble", 26},
    {"TTtype_RoadTropicalDirt", 27},
    {"TTtype_RoadCityStone", 28},
};

// The number alone does not identify the keyword: 0 is TTsect_Base1 here and TTsect_CROS in the
// next table, where 12 stands for TTsect_NE1, TTsect_SE1 and TTsect_ECAP.
constexpr Keyword kPlainSections[] = {
    {"TTsect_NULL", 255},     {"TTsect_Start", 254},    {"TTsect_Base1", 0},      {"TTsect_Base2", 1},
    {"TTsect_Base3", 2},      {"TTsect_Base4", 3},      {"TTsect_Special1", 4},   {"TTsect_Special2", 5},
    {"TTsect_Special3", 6},   {"TTsect_Special4", 7},   {"TTsect_Special5", 8},   {"TTsect_Special6", 9},
    {"TTsect_Special7", 10},  {"TTsect_Special8", 11},
};

// The transition pieces; each also sets TILE_TRANSITION.
constexpr Keyword kTransitionSections[] = {
    {"TTsect_NE1", 12},  {"TTsect_NW1", 14},  {"TTsect_SE1", 12},  {"TTsect_SW1", 14},  {"TTsect_E1", 16},
    {"TTsect_W1", 17},   {"TTsect_N1", 18},   {"TTsect_S1", 19},   {"TTsect_XNE1", 20}, {"TTsect_XNW1", 22},
    {"TTsect_XSE1", 20}, {"TTsect_XSW1", 22}, {"TTsect_CROS", 0},  {"TTsect_NS", 1},    {"TTsect_EW", 2},
    {"TTsect_N_E", 3},   {"TTsect_N_W", 4},   {"TTsect_S_E", 5},   {"TTsect_S_W", 6},   {"TTsect_NS_E", 7},
    {"TTsect_NS_W", 8},  {"TTsect_EW_N", 9},  {"TTsect_EW_S", 10}, {"TTsect_NCAP", 11}, {"TTsect_ECAP", 12},
    {"TTsect_SCAP", 13}, {"TTsect_WCAP", 14}, {"TTsect_DN", 15},   {"TTsect_DS", 16},   {"TTsect_DW", 17},
    {"TTsect_DE", 18},   {"TTsect_DSW", 19},  {"TTsect_DNE", 20},  {"TTsect_DSE", 21},  {"TTsect_DNW", 22},
};

// These must stay equal to the TILE_ bits, because the records store them unconverted.
constexpr Keyword kAttributes[] = {
    {"TTattr_Burn", 0x0001},   {"TTattr_Water", 0x0002},  {"TTattr_Block", 0x0004},
    {"TTattr_Repulse", 0x0008}, {"TTattr_Flat", 0x0010},  {"TTattr_Wave", 0x0020},
    {"TTattr_NoDraw", 0x0040}, {"TTattr_Water2", 0x0100}, {"TTattr_Transition", 0x0200},
};

// Folds just A to Z, so the locale has no effect. A word that is a prefix of the other fails at
// its zero byte.
bool same_word(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

template <size_t N>
const Keyword* lookup(const Keyword (&table)[N], const char* word) {
  if (!word) return nullptr;
  for (const Keyword& k : table)
    if (same_word(k.word, word)) return &k;
  return nullptr;
}

// A decimal number; 0 when the text is not one (or does not fit 16 bits).
int16_t decimal(const char* text) {
  if (!text || !*text) return 0;
  // strtol sets errno on overflow but does not clear it, so an earlier error would turn a good
  // number into 0. Trailing text also gives 0 ("12a"), as does 40000, which is above 32767.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != 0 || v < INT16_MIN || v > INT16_MAX) return 0;
  return static_cast<int16_t>(v);
}

bool is_data_line(const TableFields& f) { return f.count > 0 && f.fields[0][0] != '/'; }

// The lines of a text file, each without its line end and cut to `limit` characters.
std::vector<std::string> read_lines(std::FILE* f, size_t limit) {
  std::vector<std::string> lines;
  std::string line;
  int c;
  // Set by any character of the current line, even a dropped one, so a last line without a line
  // feed is kept and a final line feed adds no empty line.
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      any = false;
      continue;
    }
    if (c == '\r') continue;
    // The excess of a long line is read and dropped here, so it does not turn into a line of its
    // own.
    if (line.size() < limit) line.push_back(static_cast<char>(c));
  }
  if (any) lines.push_back(line);
  return lines;
}

const TileDescriptor kEmptyRecord{};

}  // namespace

bool tile_type_keyword(const char* word, int16_t* type) {
  const Keyword* k = lookup(kTypes, word);
  if (k) *type = k->value;
  return k != nullptr;
}

// The transition bit is or-ed in, so the caller must initialise the attributes; an unknown word
// leaves both outputs untouched.
bool tile_section_keyword(const char* word, int16_t* section, uint16_t* attributes) {
  if (const Keyword* k = lookup(kPlainSections, word)) {
    *section = k->value;
    return true;
  }
  if (const Keyword* k = lookup(kTransitionSections, word)) {
    *section = k->value;
    *attributes |= TILE_TRANSITION;
    return true;
  }
  return false;
}

bool tile_attribute_keyword(const char* word, uint16_t* attribute) {
  const Keyword* k = lookup(kAttributes, word);
  if (k) *attribute = static_cast<uint16_t>(k->value);
  return k != nullptr;
}

void TileTable::release() {
  memory_manager.free(descriptors);
  descriptors = nullptr;
  count = 0;
}

// A count of zero or less succeeds without a block. The count member is still 0 on return; the
// loaders raise it once records are filled.
bool TileTable::allocate(int32_t n) {
  release();
  if (n <= 0) return true;
  const int64_t bytes = int64_t{n} * int64_t{kRecordSize};
  if (bytes > INT32_MAX) return false;
  descriptors = static_cast<TileDescriptor*>(memory_manager.alloc(nullptr, static_cast<int>(bytes), "Tile Descrip"));
  if (!descriptors) return false;
  std::memset(descriptors, 0, static_cast<size_t>(bytes));
  return true;
}

bool TileTable::load(const char* path) {
  release();
  std::FILE* f = plat::fopen(path, "r");
  if (!f) fatal_error("TileTable::load - Unable to open file: %s.", path);
  const std::vector<std::string> lines = read_lines(f, kMaxLineLength);
  std::fclose(f);

  // This pass must use the same test as the parsing pass below, or that one could write past the
  // block.
  int32_t wanted = 0;
  for (const std::string& line : lines)
    if (is_data_line(split_table_line(line.c_str()))) ++wanted;
  if (!allocate(wanted)) fatal_error("TileTable::Load - Out of Memory!");

  for (const std::string& line : lines) {
    const TableFields f = split_table_line(line.c_str());
    if (!is_data_line(f)) continue;
    TileDescriptor& d = descriptors[count];
    // strncpy pads a short name with zero bytes but leaves a long one unterminated, hence the next
    // line.
    std::strncpy(d.name, f.fields[0], kMaxNameLength);
    d.name[kMaxNameLength] = 0;
    d.tile_id = f.count > 1 ? decimal(f.fields[1]) : 0;
    d.bitmap = f.count > 2 ? decimal(f.fields[2]) : 0;
    // The keyword lookups leave their outputs alone on a miss, so an unknown or absent type ends
    // as 0, the value of TTtype_Grass.
    d.type = 0;
    if (f.count > 3) tile_type_keyword(f.fields[3], &d.type);
    d.section = 0;
    d.attributes = 0;
    if (f.count > 4) tile_section_keyword(f.fields[4], &d.section, &d.attributes);
    // Unknown words are skipped, and a transition bit set by the section stays.
    for (int i = 5; i < f.count; ++i) {
      uint16_t bit = 0;
      if (tile_attribute_keyword(f.fields[i], &bit)) d.attributes |= bit;
    }
    ++count;
  }
  return true;
}

std::vector<uint8_t> TileTable::binary_image() const {
  std::vector<uint8_t> out(4 + size_t(count) * kRecordSize);
  const uint32_t n = static_cast<uint32_t>(count);
  std::memcpy(out.data(), &n, 4);
  if (count > 0) std::memcpy(out.data() + 4, descriptors, size_t(count) * kRecordSize);
  return out;
}

void TileTable::write_bin() const {
  const std::vector<uint8_t> image = binary_image();
  const auto host = plat::resolve_path("data\\dtile.bin");
  if (!host || !plat::write_file_atomic(*host, image.data(), image.size())) fatal_error("Unable to save dtile.bin!");
}

bool TileTable::read_bin(const uint8_t* data, size_t size) {
  release();
  ByteReader r(data, size);
  const uint32_t n = r.u32();
  // The order matters: a failed count read is caught before size - 4 is evaluated. Three records
  // need 4 + 3 x 26 = 82 bytes.
  if (!r.ok() || n > INT32_MAX / kRecordSize || size - 4 != size_t(n) * kRecordSize)
    fatal_error("dtile.bin is damaged");
  if (!allocate(static_cast<int32_t>(n))) fatal_error("TileTable::Load - Out of Memory!");
  if (n > 0) std::memcpy(descriptors, data + 4, size_t(n) * kRecordSize);
  count = static_cast<int32_t>(n);
  // The image may fill all 16 name bytes, which would let string reads run into the next field.
  for (int32_t i = 0; i < count; ++i) descriptors[i].name[kMaxNameLength] = 0;
  return true;
}

const TileDescriptor& TileTable::record(int index) const {
  if (count <= 0 || !descriptors) return kEmptyRecord;
  if (index < 0 || index >= count) return descriptors[0];
  return descriptors[index];
}

int TileTable::find(int type, int section) const {
  for (int32_t i = 0; i < count; ++i)
    if (descriptors[i].type == type && descriptors[i].section == section) return i;
  return 0;
}

// Of the 50 outcomes, 20, 10, 10 and 8 pick sections 0 to 3 and the last 2 make a second draw over
// 4 to 11: 40, 20, 20, 16 and 4 percent. Forced calls and higher types draw nothing, so changing
// these conditions shifts the random sequence for later callers. A section the type lacks yields
// index 0, whatever type that record has.
int TileTable::random_variant(int type, bool forced) const {
  int section = 0;
  if (type <= 8 && !forced) {
    const int c = plat::crt_rand() % 50;
    if (c < 20)
      section = 0;
    else if (c < 30)
      section = 1;
    else if (c < 40)
      section = 2;
    else if (c < 48)
      section = 3;
    else
      section = 4 + plat::crt_rand() % 8;
  }
  return find(type, section);
}

void TileTable::load_textures_of_type(int type) {
  for (int32_t i = 0; i < count; ++i) {
    TileDescriptor& d = descriptors[i];
    if (d.type != type || d.name[0] == 0) continue;
    // The texture loads without a palette first, because the palette to load is named by the
    // loaded texture's palette_id.
    const int slot = bitmaps_archive.load_texture(d.name, LODTextureArchive::kNoPalette);
    d.bitmap = static_cast<int16_t>(slot);
    if (slot >= 0 && slot < LODTextureArchive::kMaxTextures) {
      LODTexture& t = bitmaps_archive.texture(slot);
      t.palette_slot = static_cast<int16_t>(palette_manager.load_palette(t.palette_id));
    }
  }
}
