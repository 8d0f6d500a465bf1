/*
 * Turns the text of "2dEvents.txt" into the `houses` array and links each house to a built-in row
 * giving its movie, owner portrait, screen kind and voice. The loader fills `houses` by line
 * position and keeps the text buffer, because the name fields point into it. Lookups go from house
 * id to its picture number to the row, and the voice functions build on that, so they find nothing
 * until the table is loaded.
 */
#include "party/Houses.h"

#include <array>
#include <cstdlib>

#include "engine/sound/Sound.h"
#include "party/HouseState.h"

House houses[kHouseCount];

namespace {

// The buffer of the last load. It has to outlive every use of the string fields in `houses`, and
// is given up only through release_houses.
char* houses_text = nullptr;

// Keeps the low 16 bits only, so a cell of -1 would be stored as 65535.
uint16_t u16(const char* cell) { return static_cast<uint16_t>(table_number(cell)); }

// A cell that does not begin with a number gives 0.
float decimal(const char* cell) { return std::strtof(cell, nullptr); }

}  // namespace

namespace {

// The rows after the demo game's eight, in runs of one screen kind: the first row, the last, the
// kind, the owner's voice set and the movie.
struct HouseMovieRun {
  // Both ends are inclusive.
  int first, last;
  uint8_t kind, sound_set;
  const char* movie;
};
// The runs cover rows 9-195 without gaps or overlaps. A new run must stay below kHouseMovieRows;
// since the table is built at compile time, a row beyond it fails the build.
constexpr HouseMovieRun kHouseMovieRuns[] = {
    {9, 13, HOUSE_WEAPON_SHOP, 3, nullptr},      {14, 18, HOUSE_ARMOUR_SHOP, 4, nullptr},
    {19, 23, HOUSE_MAGIC_SHOP, 5, nullptr},      {24, 28, HOUSE_ALCHEMIST, 6, nullptr},
    {29, 32, HOUSE_FIRE_GUILD, 7, nullptr},      {33, 36, HOUSE_AIR_GUILD, 7, nullptr},
    {37, 40, HOUSE_WATER_GUILD, 7, nullptr},     {41, 44, HOUSE_EARTH_GUILD, 7, nullptr},
    {45, 48, HOUSE_SPIRIT_GUILD, 7, nullptr},    {49, 52, HOUSE_MIND_GUILD, 7, nullptr},
    {53, 56, HOUSE_BODY_GUILD, 7, nullptr},      {57, 60, HOUSE_LIGHT_GUILD, 7, nullptr},
    {61, 64, HOUSE_DARK_GUILD, 7, nullptr},      {65, 70, HOUSE_TOWN_HALL, 8, nullptr},
    {71, 82, HOUSE_TAVERN, 1, "tavern"},         {83, 88, HOUSE_BANK, 9, nullptr},
    {89, 100, HOUSE_TEMPLE, 2, "temple"},        {101, 108, HOUSE_STABLES, 10, nullptr},
    {109, 116, HOUSE_BOATS, 10, nullptr},        {117, 124, HOUSE_TRAINING_GROUND, 11, nullptr},
    {125, 130, HOUSE_THRONE_ROOM, 12, nullptr},  {131, 132, HOUSE_JAIL, 13, nullptr},
    {133, 160, HOUSE_DUNGEON_ENTRANCE, 0, nullptr}, {161, 195, HOUSE_HOME, 0, nullptr},
};

// Row 0 is left at its defaults, and house_movie_of never hands it out, so picture 0 means no row.
constexpr std::array<HouseMovie, kHouseMovieRows> make_house_movies() {
  std::array<HouseMovie, kHouseMovieRows> rows{};
  // The demo game's houses: the four shops, the tavern (the hostess greets), the bank, the temple
  // (the priestess greets), the stables.
  rows[1] = {nullptr, 1, 1, HOUSE_WEAPON_SHOP, 0, {}};
  rows[2] = {nullptr, 2, 2, HOUSE_ARMOUR_SHOP, 0, {}};
  rows[3] = {nullptr, 3, 3, HOUSE_MAGIC_SHOP, 0, {}};
  rows[4] = {nullptr, 4, 4, HOUSE_ALCHEMIST, 0, {}};
  rows[5] = {"tavern", 5, 5, HOUSE_TAVERN, 1, {}};
  rows[6] = {nullptr, 6, 6, HOUSE_BANK, 0, {}};
  rows[7] = {"temple", 7, 7, HOUSE_TEMPLE, 2, {}};
  rows[8] = {nullptr, 8, 8, HOUSE_STABLES, 0, {}};
  for (const HouseMovieRun& run : kHouseMovieRuns)
    for (int row = run.first; row <= run.last; ++row) {
      // Homes and dungeon entrances have no proprietor; everyone else's portrait is numbered
      // after the row.
      const bool owner = run.kind != HOUSE_HOME && run.kind != HOUSE_DUNGEON_ENTRANCE;
      // Row 71 becomes the movie "tavern", portrait 71 and voice set 1, while row 140, a dungeon
      // entrance, gets portrait 0 and stays silent.
      rows[size_t(row)] = {run.movie, row, owner ? row : 0, run.kind, run.sound_set, {}};
    }
  return rows;
}

constexpr std::array<HouseMovie, kHouseMovieRows> kHouseMovies = make_house_movies();

}  // namespace

const HouseMovie* const house_movies = kHouseMovies.data();

const HouseMovie* house_movie_of(int house) {
  if (house < 1 || house > kHouseCount) return nullptr;
  // The picture comes from the data file, so it is range-checked before it is used as an index.
  // Callers must be ready for null even with a valid house id.
  const int row = houses[house - 1].picture;
  return row >= 1 && row < kHouseMovieRows ? &house_movies[row] : nullptr;
}

int32_t house_sound_id(int house, int line) {
  const HouseMovie* row = house_movie_of(house);
  return row && row->sound_set != 0 ? 30000 + 100 * int32_t{row->sound_set} + line : 0;
}

int32_t play_house_sound(int house, int line) {
  const int32_t id = house_sound_id(house, line);
  if (id != 0) sound_system.play_sound(id, 0, 0, -1, 0, 0, 0, 0);
  return id;
}

// Kinds 20, 25, 29 and 31 (throne room, dungeon entrance, home, jail) have no entry and yield 0
// here; the movie row's kind is what tells those houses apart.
int house_type_of(const char* cell) {
  static constexpr struct {
    const char* letters;
    int code;
  } kTypes[] = {{"wea", 1},  {"arm", 2},  {"mag", 3},  {"alc", 4},  {"fir", 5},  {"air", 6},  {"wat", 7},
                {"ear", 8},  {"spi", 9},  {"min", 10}, {"bod", 11}, {"lig", 12}, {"dar", 13}, {"ele", 14},
                {"sel", 15}, {"mir", 16}, {"tow", 17}, {"mer", 18}, {"tav", 21}, {"ban", 22}, {"tem", 23},
                {"sta", 27}, {"boa", 28}, {"tra", 30}};
  for (const auto& t : kTypes)
    if (starts_with_word(cell, t.letters)) return t.code;
  return 0;
}

void load_houses() { load_houses(read_table_entry("2dEvents.txt")); }

void load_houses(TableText text) {
  // Comes first so that no string field still points into the old buffer when `houses_text` is
  // replaced.
  release_houses();
  houses_text = text.data;
  TableLines lines(text);
  lines.skip(2);
  // The line's position decides the id: after the two skipped lines, the first fills houses[0],
  // house 1. The number written in the row is ignored, so a line inserted or removed shifts all
  // later houses.
  for (House& h : houses) {
    char* line = lines.next();
    if (!line) break;
    char* cells[25] = {};
    const int n = split_cells(line, cells, 25, true);
    for (int i = 0; i < n; ++i) {
      char* cell = cells[i];
      // Skipping keeps the old value. On a reload that means numbers from the previous load
      // survive an empty cell, whereas the texts were already reset to null.
      if (!cell[0]) continue;
      // Case numbers are cell positions counted from 0, so a column moved in the file needs its
      // case changed here.
      switch (i) {
        case 2: h.type = static_cast<uint16_t>(house_type_of(cell)); break;
        case 4: h.picture = u16(cell); break;
        case 5: h.name = strip_quotes(cell); break;
        case 6: h.owner_name = strip_quotes(cell); break;
        case 7: h.owner_title = strip_quotes(cell); break;
        case 8: h.owner_picture = u16(cell); break;
        case 9: h.state = u16(cell); break;
        case 10: h.rep = u16(cell); break;
        case 11: h.per = u16(cell); break;
        case 12: h.val = decimal(cell); break;
        case 13: h.a = decimal(cell); break;
        case 15: h.c = u16(cell); break;
        case 18: h.open_hour = u16(cell); break;
        case 19: h.close_hour = u16(cell); break;
        case 20: h.exit_picture = u16(cell); break;
        case 21: h.exit_map = u16(cell); break;
        case 22: h.exit_quest_bit = u16(cell); break;
        case 23: h.text = strip_quotes(cell); break;
        default: break;  // running numbers, the map, "B", notes
      }
    }
  }
}

void release_houses() {
  free_table_text(houses_text);
  // Only the texts are cleared, as they would dangle; types, hours, pictures and exits keep their
  // values.
  for (House& h : houses) h.name = h.owner_name = h.text = h.owner_title = nullptr;
}
