#include "party/Houses.h"

#include <cstdlib>

#include "engine/sound/Sound.h"

House houses[kHouseCount];

namespace {

char* houses_text = nullptr;

uint16_t u16(const char* cell) { return static_cast<uint16_t>(table_number(cell)); }

float decimal(const char* cell) { return std::strtof(cell, nullptr); }

}  // namespace

const HouseMovie house_movies[kHouseMovieRows] = {
    {},
    {nullptr, 1, 1, 1, 0, {}},     // weapon shop
    {nullptr, 2, 2, 2, 0, {}},     // armour shop
    {nullptr, 3, 3, 3, 0, {}},     // magic shop
    {nullptr, 4, 4, 4, 0, {}},     // alchemist
    {"tavern", 5, 5, 21, 1, {}},   // tavern: the hostess greets
    {nullptr, 6, 6, 22, 0, {}},    // bank
    {"temple", 7, 7, 23, 2, {}},   // temple: the priestess greets
    {nullptr, 8, 8, 27, 0, {}},    // stables
};

const HouseMovie* house_movie_of(int house) {
  if (house < 1 || house > kHouseCount) return nullptr;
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
  release_houses();
  houses_text = text.data;
  TableLines lines(text);
  lines.skip(2);
  for (House& h : houses) {
    char* line = lines.next();
    if (!line) break;
    char* cells[25] = {};
    const int n = split_cells(line, cells, 25, true);
    for (int i = 0; i < n; ++i) {
      char* cell = cells[i];
      if (!cell[0]) continue;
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
  for (House& h : houses) h.name = h.owner_name = h.text = h.owner_title = nullptr;
}
