/*
 * Builds the demo game text tables and the item pictures in memory. A table's source text,
 * embedded through the included array, is split by table_source into rows of UTF-8 cells; a writer
 * checks, reorders or pads those rows and hands them with its header lines to table_bytes, which
 * joins them and converts the whole to cp1251. The potion and hostility matrices come from
 * arithmetic rules instead of a source. The item source feeds two tables and also demo_items,
 * whose records pick the size, colour and shape that make_item_pictures draws. Content that breaks
 * a checked rule throws std::runtime_error. The game texts are parsed once, on first use, and
 * shared by demo_game_text and global_text_table.
 */
#include "datagen/game_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string_view>

#include "datagen/monsters.h"
#include "datagen/table_sources.inc"
#include "plat/cp1251.h"

namespace datagen {

namespace {

// Searches the embedded sources by exact name. The result is a view into that array, not a copy.
std::string_view source_text(const std::string& name) {
  for (const TableSourceFile& f : table_source_files)
    if (name == f.name) return {f.text, f.size};
  throw std::runtime_error("no table source " + name);
}


std::string number(long long v) { return std::to_string(v); }

// A cell of a source row, "" past its end.
const std::string& cell(const TableCells& row, size_t i) {
  // Being static, this string lets the function return a reference even for a missing column. For
  // a present column the reference points into the row, so it lasts no longer than the row does.
  static const std::string empty;
  return i < row.size() ? row[i] : empty;
}

// A missing or empty cell counts as 0. Text that doesn't start with a number makes std::stoi
// throw.
int cell_number(const TableCells& row, size_t i) { return cell(row, i).empty() ? 0 : std::stoi(cell(row, i)); }

// The demo game texts by entry number (UTF-8).
const std::map<int, std::string>& global_texts() {
  // The lambda runs on the first call only; later calls return the same map.
  static const std::map<int, std::string> texts = [] {
    std::map<int, std::string> m;
    // When two rows carry the same number, the later one replaces the earlier. A row without a
    // second cell gets an empty text.
    for (const TableCells& row : table_source("global.txt")) m[std::stoi(row.at(0))] = cell(row, 1);
    return m;
  }();
  return texts;
}

// The school words of spells.txt and the school headers, in school order.
constexpr const char* kSchoolWords[9] = {"fire", "air", "water", "earth", "spirit", "mind", "body", "light", "dark"};
// Must stay in the same order as kSchoolWords, since spells_table indexes both with the same
// school number.
constexpr const char* kSchoolHeaders[9] = {"Огонь", "Воздух", "Вода", "Земля", "Дух", "Разум", "Тело", "Свет", "Тьма"};

// The cells of a line written with tabs.
TableCells cells_of(std::string_view line) {
  TableCells out;
  for (;;) {
    const size_t tab = line.find('\t');
    // Without a further tab, substr(0, npos) takes the rest of the line as the last cell. Empty
    // cells are kept, and a lone "-" gives a row of one cell.
    out.emplace_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return out;
    line.remove_prefix(tab + 1);
  }
}

// Cells of a row whose empty cells read "0" (an empty cell would end the row for the game).
TableCells filled(TableCells row) {
  // The row was passed by value, so the caller's source row keeps its empty cells.
  for (std::string& c : row)
    if (c.empty()) c = "0";
  return row;
}

std::string cp1251_of(const std::string& utf8) { return cp1251_text(utf8); }

}  // namespace

std::string cp1251_text(const std::string& utf8) {
  const std::string out = plat::utf8_to_cp1251(utf8);
  // Converting back and comparing catches a character that the conversion replaced or dropped. The
  // message carries the whole text, which for table_bytes is the entire table.
  if (plat::cp1251_to_utf8(out) != utf8) throw std::runtime_error("a character without a cp1251 code: " + utf8);
  return out;
}

std::string table_bytes(const std::vector<std::string>& header_lines, const std::vector<TableCells>& rows) {
  std::string utf8;
  // Header lines may hold tabs of their own and are not checked, unlike the cells below.
  for (const std::string& h : header_lines) utf8 += h + "\r\n";
  for (const TableCells& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) utf8 += '\t';
      const std::string& c = row[i];
      // A tab or line end inside a cell would shift the columns or split the row when the table is
      // read back, so it is refused.
      if (c.find_first_of("\t\r\n") != std::string::npos) throw std::runtime_error("a cell with a line or tab: " + c);
      // Only a leading quote triggers the wrapping, and inner quotes are not doubled: "Hi" with
      // its quotes becomes ""Hi"", while a quote later in a cell passes unchanged.
      utf8 += !c.empty() && c[0] == '"' ? "\"" + c + "\"" : c;
    }
    utf8 += "\r\n";
  }
  return cp1251_of(utf8);
}

std::vector<TableCells> table_source(const std::string& name) {
  std::vector<TableCells> rows;
  std::string_view text = source_text(name);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a line feed. That case needs its own branch because npos + 1 wraps to
    // 0, which would remove nothing and loop for ever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The CR goes before the empty test, so that a blank line ending in CR LF is skipped too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only a "#" in the first column marks a comment; one at the start of a later cell is data.
    if (line.empty() || line.front() == '#') continue;
    TableCells row;
    size_t start = 0;
    // A line with n tabs gives n + 1 cells, a trailing tab adding an empty last one. Each row
    // therefore has at least one cell, and callers may use at(0) on it.
    for (;;) {
      const size_t tab = line.find('\t', start);
      row.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string demo_game_text(int index) {
  const auto& texts = global_texts();
  const auto it = texts.find(index);
  // An unknown index gives an empty string here, whereas global_text_table treats a gap as an
  // error.
  return it == texts.end() ? std::string() : it->second;
}

std::string global_text_table() {
  const auto& texts = global_texts();
  std::vector<TableCells> rows;
  // Walks the numbers 0 to 676, so rows come out in numeric order whatever the order of the
  // source, and entries outside that range are left out.
  for (int i = 0; i < 677; ++i) {
    const auto it = texts.find(i);
    if (it == texts.end()) throw std::runtime_error(std::string("global.txt lacks entry ") + number(i));
    rows.push_back({number(i), it->second});
  }
  return table_bytes({"Текстовые строки игры", "Номер\tТекст"}, rows);
}

std::string spells_table() {
  const std::vector<TableCells> source = table_source("spells.txt");
  // Nine schools of eleven spells: the loop below derives both the school and the circle from a
  // row's position, so the count and order of the source matter.
  if (source.size() != 99) throw std::runtime_error("spells.txt needs 99 spells");
  std::vector<std::string> header = {"Номер\tКруг\tНазвание\tШкола\tКратко\tОписание\tОбычный\tЭксперт\tМастер\tМагистр\tБуквы",
                                     kSchoolHeaders[0]};
  std::vector<TableCells> rows;
  for (size_t i = 0; i < source.size(); ++i) {
    const TableCells& s = source[i];
    // Row i = 12 gives school 1 and circle 2, and is written as spell 13. The source's own first
    // cell is not read.
    const size_t school = i / 11;
    TableCells row = {number(long(i) + 1), number(long(i % 11) + 1), cell(s, 1), kSchoolWords[school], cell(s, 2),
                      cell(s, 3),           cell(s, 4),               cell(s, 5), cell(s, 6),           cell(s, 7)};
    // The letters column is added only when filled, so a spell without it has a shorter row
    // instead of an empty last cell.
    if (!cell(s, 8).empty()) row.push_back(cell(s, 8));
    rows.push_back(row);
    // After the eleventh spell of a school comes the header line of the next. The first school's
    // header is already in the header lines, and the last school has none after it.
    if (i % 11 == 10 && school + 1 < 9) rows.push_back({kSchoolHeaders[school + 1]});
  }
  return table_bytes(header, rows);
}

// Potion rows 222-271: mixing two potions gives a third, a potion with itself nothing ("no"),
// some pairs explode ("E1"-"E4"); the autonote table numbers the notes the mixes give.
std::string potion_table(bool autonotes) {
  std::vector<std::string> header;
  std::string heading = "Зелья\tОписание\tДействие\tЦена\tСила\tВремя";
  for (int id = 222; id < 272; ++id) heading += std::string("\t") + number(id);
  header.push_back(heading);
  std::vector<TableCells> rows;
  for (int r = 0; r < 50; ++r) {
    // The strength column cycles from 1 to 5 with the row; the price and the time are the same for
    // every potion.
    TableCells row = {number(222 + r), std::string("Зелье ") + number(r + 1), "Смесь трав", autonotes ? "Заметка" : "Лечит", "10",
                      number(r % 5 + 1), "30"};
    for (int c = 0; c < 50; ++c) {
      // The tests run in order: the diagonal first, then exploding pairs, then the mixes of the
      // first ten potions. For r = 3, c = 4 the sum 7 gives "E4"; for r = 1, c = 2 the result is
      // potion 225 and note 13. Both tables share the conditions, so a note stands exactly where a
      // mix yields a potion. The potion depends on the sum alone, but the note differs when the
      // pair is swapped: r = 2, c = 1 gives note 22.
      std::string v;
      if (r == c)
        v = autonotes ? "0" : "no";
      else if ((r + c) % 7 == 0)
        v = autonotes ? "0" : std::string("E") + number((r + c) % 4 + 1);
      else if (r < 10 && c < 10)
        v = autonotes ? number(r * 10 + c + 1) : number(222 + (r + c) % 50);
      else
        v = "0";
      row.push_back(v);
    }
    rows.push_back(row);
  }
  return table_bytes(header, rows);
}

std::string history_table() {
  std::vector<TableCells> rows;
  int i = 1;
  // The source has no number column; events are numbered from 1 by their position.
  for (const TableCells& s : table_source("history.txt")) rows.push_back(filled({number(i++), cell(s, 0), cell(s, 1), cell(s, 2)}));
  return table_bytes({"Номер\tТекст\tВремя\tЗаголовок"}, rows);
}

std::string map_stats_table() {
  const std::vector<TableCells> source = table_source("MapStats.txt");
  std::vector<TableCells> rows;
  for (int i = 1; i <= 76; ++i) {
    // A map's number is its position in the source, so a row holding just "-" keeps the place of
    // an unused map and the numbers of those after it. Such maps, and those past the end of the
    // source, get a row with the number alone.
    if (size_t(i) > source.size() || source[size_t(i) - 1] == TableCells{"-"}) {
      rows.push_back({number(i)});
      continue;
    }
    const TableCells& s = source[size_t(i) - 1];
    TableCells row = {number(i)};
    for (size_t c = 0; c < 15; ++c) row.push_back(cell(s, c));  // name ... third monster chance
    // Each of the three monsters takes one source cell, 15 to 17, and expands to four columns.
    // With the number, the 15 cells before and the two after, a row has 30 columns, as in the
    // heading.
    for (size_t m = 0; m < 3; ++m) {
      row.push_back(cell(s, 15 + m));  // picture
      row.push_back("-");              // not read
      row.push_back("1");              // difficulty
      row.push_back("1-3");            // group
    }
    row.push_back(cell(s, 18));  // music
    row.push_back(cell(s, 19));  // sound environment
    rows.push_back(filled(row));
  }
  return table_bytes({"Карты", "Номер\tНазвание\tФайл\tСброс\tПервый день\tВосприятие\tОбновление\tТревога\tКража\tЗамки\tЛовушки\tСокровища\tВстречи\tМ1\tМ2\tМ3\tМонстр 1\t-\tСложность\tГруппа\tМонстр 2\t-\tСложность\tГруппа\tМонстр 3\t-\tСложность\tГруппа\tМузыка\tЭхо",
                      "-"},
                     rows);
}

// Hostility of the party (row and column 0) and 88 monster classes: the party is every class's
// enemy; some classes fight each other.
std::string hostility_table() {
  std::string heading = "Враждебность";
  for (int c = 0; c < 89; ++c) heading += std::string("\t") + number(c);
  std::vector<TableCells> rows;
  for (int r = 0; r < 89; ++r) {
    TableCells row = {r == 0 ? "Отряд" : std::string("Класс ") + number(r)};
    for (int c = 0; c < 89; ++c) {
      // Townsfolk (classes 39-62 and 78-83) and the party leave each other in peace.
      const int other = r == 0 ? c : r;
      const bool townsfolk = (other >= 39 && other <= 62) || (other >= 78 && other <= 83);
      // The matrix is symmetric. A class is at 0 with itself; the party has 0 with townsfolk and 4
      // with the rest; two different classes have 1 when their sum divides by 5, such as 2 and 3,
      // and otherwise 0.
      row.push_back(number(r == c ? 0 : (r == 0 || c == 0) ? (townsfolk ? 0 : 4) : (r + c) % 5 == 0 ? 1 : 0));
    }
    rows.push_back(row);
  }
  return table_bytes({heading}, rows);
}

std::string monsters_table() { return monsters_table_text(); }

std::string placed_monsters_table() { return table_bytes({"Номер\tМонстр"}, {}); }

std::string skill_descriptions_table() {
  std::vector<TableCells> rows;
  // The source columns already follow the output order, so rows are copied with just their empty
  // cells filled.
  for (const TableCells& s : table_source("skilldes.txt")) rows.push_back(filled(s));
  return table_bytes({"Навык\tОписание\tОбычный\tЭксперт\tМастер\tМагистр"}, rows);
}

std::string stat_descriptions_table() {
  std::vector<TableCells> rows;
  for (const TableCells& s : table_source("stats.txt")) rows.push_back(filled(s));
  return table_bytes({"Строка\tОписание"}, rows);
}

std::string class_descriptions_table() {
  std::vector<TableCells> rows;
  for (const TableCells& s : table_source("class.txt")) rows.push_back(filled(s));
  return table_bytes({"Класс\tОписание"}, rows);
}

std::string standard_enchantments_table() {
  const std::vector<TableCells> source = table_source("stditems.txt");
  if (source.size() != 30) throw std::runtime_error("stditems.txt needs 24 enchantments and 6 strengths");
  // The source is split by position alone: the first 24 rows are enchantments and the last six
  // strengths. The size check above keeps these iterators in range.
  std::vector<TableCells> rows(source.begin(), source.begin() + 24);
  for (TableCells& r : rows) r = filled(r);
  // These five lines stand between the two parts of the table; the one with tabs becomes a row of
  // four cells.
  for (const char* line : {"-", "Сила свойств по уровням сокровищ", "-", "Уровень\t-\tМинимум\tМаксимум", "-"})
    rows.push_back(cells_of(line));
  for (size_t i = 24; i < 30; ++i) rows.push_back(filled(source[i]));
  return table_bytes({"Обычные свойства", "-", "Бонус\tСуффикс\tДоспех\tЩит\tШлем\tПояс\tПлащ\tПерчатки\tСапоги\tКольцо\tАмулет",
                      "-"},
                     rows);
}

std::string special_enchantments_table() {
  std::vector<TableCells> rows;
  for (const TableCells& s : table_source("spcitems.txt")) rows.push_back(filled(s));
  // The count is checked on the finished rows, so a comment or blank line in the source doesn't
  // affect it.
  if (rows.size() != 72) throw std::runtime_error("spcitems.txt needs 72 enchantments");
  return table_bytes({"Особые свойства", "-", "Бонус\tНазвание\tОружие\tДвуручное\tСтрелковое\tДоспех\tЩит\tШлем\tПояс\tПлащ\tПерчатки\tСапоги\tКольцо\tАмулет\tЦена\tУровень",
                      "-"},
                     rows);
}

std::string items_table() {
  // Item 0 is written here as an empty placeholder with 11 cells, ahead of the rows from the
  // source.
  std::vector<TableCells> rows = {{"0", "0", "Пусто", "0", "0", "0", "0", "0", "0", "0", "Пусто"}};
  // Copies cells 0 to 16, so a source row must have at least 17. The cells after them are the
  // treasure chances, which random_items_table writes.
  for (const TableCells& s : table_source("items.txt")) rows.push_back(filled(TableCells(s.begin(), s.begin() + 17)));
  return table_bytes({"Номер\tКартинка\tНазвание\tЦена\tТип\tНавык\tКости\tМод\tМатериал\tОпознание\tБез опознания\tСпрайт\tСвойство\tСила\tX\tY\tОписание"},
                     rows);
}

std::string random_items_table() {
  std::map<int, TableCells> by_id;
  // Keyed by item number, so the source may be in any order; a repeated number keeps its last row.
  for (const TableCells& s : table_source("items.txt")) by_id[std::stoi(s.at(0))] = s;
  std::vector<TableCells> rows;
  // Every number from 1 to 617 gets a row. One without a source item is named "-" with chances of
  // 0, and items above 617 are left out.
  for (int id = 1; id <= 617; ++id) {
    const auto it = by_id.find(id);
    TableCells row = {number(id), it == by_id.end() ? "-" : cell(it->second, 2)};
    // The chances for treasure levels 1 to 6 are source cells 17 to 22, the same ones demo_items
    // reads.
    for (size_t level = 0; level < 6; ++level) row.push_back(it == by_id.end() ? "0" : cell(it->second, 17 + level));
    rows.push_back(filled(row));
  }
  for (const char* line : {"-", "Свойства предметов по уровням сокровищ", "-", "Свойство\t-\t1\t2\t3\t4\t5\t6", "-"})
    rows.push_back(cells_of(line));
  // Percentages for treasure levels 1 to 6. In this and the two rows below, level 1 is 0, so no
  // item gets a property there.
  rows.push_back({"Обычное", "%", "0", "40", "40", "40", "40", "75"});
  rows.push_back({"Особое", "%", "0", "0", "10", "15", "20", "25"});
  rows.push_back({"Особое оружия", "%", "0", "0", "10", "20", "30", "50"});
  return table_bytes({"Случайные предметы", "-", "Номер\tНазвание\t1\t2\t3\t4\t5\t6", "-"}, rows);
}

std::string houses_table() {
  std::map<int, TableCells> by_id;
  for (const TableCells& s : table_source("2dEvents.txt")) by_id[std::stoi(s.at(0))] = s;
  std::vector<TableCells> rows;
  for (int id = 1; id <= 525; ++id) {
    const auto it = by_id.find(id);
    if (it == by_id.end()) {
      // A number without a house still gets a row, holding only its two number cells.
      rows.push_back({number(id), number(id)});
      continue;
    }
    // The source has its own compact column order, mapped to the 24 output columns below. Source
    // cell 5 fills both the picture and the owner picture. The row doesn't go through filled, so
    // cells given as empty stay empty.
    const TableCells& s = it->second;
    // 0, 1 numbers; 2 type; 3 map; 4 picture; 5 name; 6 owner; 7 title; 8 owner picture; 9 state;
    // 10 rep; 11 per; 12 val; 13 a; 14 B; 15 C; 16, 17 notes; 18 open; 19 closed; 20 pic; 21 map;
    // 22 restrictions; 23 text.
    rows.push_back({number(id), number(id), cell(s, 1), "-", cell(s, 5), cell(s, 2), cell(s, 3), cell(s, 4), cell(s, 5),
                    "0", "0", "0", cell(s, 7), cell(s, 8), "", cell(s, 11).empty() ? "0" : cell(s, 11), "", "", cell(s, 9), cell(s, 10), "0", "0", "0",
                    cell(s, 6)});
  }
  return table_bytes({"Дома", "Номер\tНомер\tТип\tКарта\tКартинка\tНазвание\tВладелец\tЗвание\tПортрет\tState\tRep\tPer\tVal\tA\tB\tC\t-\t-\tOpen\tClosed\tPic\tMap\tRestrictions\tText"},
                     rows);
}

// All the tables are built at once, so an exception from one writer means no list at all.
std::vector<TextTable> make_game_text_tables() {
  return {{"global.txt", global_text_table()},
          {"spells.txt", spells_table()},
          {"potion.txt", potion_table(false)},
          {"potnotes.txt", potion_table(true)},
          {"history.txt", history_table()},
          {"MapStats.txt", map_stats_table()},
          {"hostile.txt", hostility_table()},
          {"monsters.txt", monsters_table()},
          {"placemon.txt", placed_monsters_table()},
          {"skilldes.txt", skill_descriptions_table()},
          {"stats.txt", stat_descriptions_table()},
          {"class.txt", class_descriptions_table()},
          {"stditems.txt", standard_enchantments_table()},
          {"spcitems.txt", special_enchantments_table()},
          {"items.txt", items_table()},
          {"rnditems.txt", random_items_table()},
          {"2dEvents.txt", houses_table()}};
}

std::vector<DemoItem> demo_items() {
  std::vector<DemoItem> out;
  // Uses the same column positions as items_table and random_items_table, so a change to the
  // source's layout has to be made in all three. Short rows give empty words and zeros.
  for (const TableCells& s : table_source("items.txt")) {
    DemoItem d;
    d.id = std::stoi(s.at(0));
    d.picture = cell(s, 1);
    d.equip = cell(s, 4);
    d.material = cell(s, 8);
    d.identify_difficulty = cell_number(s, 9);
    for (size_t l = 0; l < 6; ++l) d.chances[l] = cell_number(s, 17 + l);
    out.push_back(d);
  }
  return out;
}

// ---- item pictures ----

namespace {

// A picture from a colour function; pixels it leaves out get index 0 (transparent).
Texture8 picture(int w, int h, const std::function<bool(int x, int y, Rgb* c)>& pixel) {
  Texture8 t;
  t.width = w;
  t.height = h;
  t.pixels.assign(size_t(w) * size_t(h), 0);
  // Maps a packed colour to its palette index. Indices are handed out from 1 in the order in which
  // colours first appear, row by row from the top.
  std::map<uint32_t, uint8_t> index;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb c{};
      if (!pixel(x, y, &c)) continue;
      // Packs the colour as 0xRRGGBB: 180, 185, 200 gives 0xB4B9C8.
      const uint32_t key = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
      auto it = index.find(key);
      if (it == index.end()) {
        // With index 0 reserved, 255 colours fit. A pixel of a further new colour stays
        // transparent, while colours already known are still drawn.
        if (index.size() >= 255) continue;
        it = index.emplace(key, uint8_t(index.size() + 1)).first;
        t.palette[it->second] = c;
      }
      t.pixels[size_t(y) * size_t(w) + size_t(x)] = it->second;
    }
  return t;
}

// How one item kind is drawn: its size in pixels, its main colour, and the outline that
// make_item_pictures switches on.
struct Look {
  int w, h;
  Rgb body;
  enum Shape { blade, block, disc, bottle, deck } shape;
};

Look look_of(const std::string& equip, int id) {
  const Rgb steel{180, 185, 200}, wood{140, 95, 50}, leather{150, 100, 60}, gold{230, 190, 60}, green{80, 170, 70};
  // Tested before the equip words, so this id gets the deck whatever its kind says.
  if (id == 651) return {36, 50, {170, 30, 40}, Look::deck};  // the card game's deck
  if (equip == "weapon" || equip == "weapon2" || equip == "weapon1or2" || equip == "bow" || equip == "missile") {
    // Within the weapon words certain ids override the default steel blade of 40 by 130 pixels.
    if (id == 2) return {30, 70, steel, Look::blade};
    if (id == 3) return {70, 100, steel, Look::block};
    if (id == 7 || id == 4) return {30, 140, wood, Look::blade};
    if (id == 5) return {50, 120, wood, Look::blade};
    if (id == 64 || id == 65) return {id == 64 ? 60 : 90, 40, {90, 90, 110}, Look::block};
    return {40, 130, steel, Look::blade};
  }
  if (equip == "armor") return {90, 120, id == 20 ? leather : steel, Look::block};
  if (equip == "shield") return {70, 70, wood, Look::disc};
  if (equip == "helm") return {50, 44, steel, Look::disc};
  if (equip == "belt") return {80, 24, leather, Look::block};
  if (equip == "cloak") return {70, 100, {60, 60, 140}, Look::block};
  if (equip == "gauntlets" || equip == "boots") return {50, 60, leather, Look::block};
  if (equip == "ring" || equip == "gem") return {24, 24, equip == "gem" ? Rgb{220, 30, 40} : gold, Look::disc};
  if (equip == "amulet") return {40, 50, gold, Look::disc};
  if (equip == "weaponw") return {20, 90, {120, 60, 160}, Look::blade};
  // The width grows with the id: 30 pixels for 197, 40 for 198, 50 for 199. The rule needs ids
  // from 197 upward, as much lower ones would give a width of zero or less.
  if (equip == "gold") return {30 + (id - 197) * 10, 30, gold, Look::disc};
  if (equip == "herb" || equip == "reagent") return {30, 30, green, Look::disc};
  if (equip == "bottle") return {20, 40, {200, 60, 60}, Look::bottle};
  if (equip == "book") return {40, 46, {110, 40, 30}, Look::block};
  // An equip word not named above, or an empty one, gets a small pale block.
  return {30, 30, {200, 200, 180}, Look::block};
}

}  // namespace

std::vector<NamedTexture> make_item_pictures() {
  std::vector<NamedTexture> out;
  for (const DemoItem& item : demo_items()) {
    const Look l = look_of(item.equip, item.id);
    const Rgb edge{20, 20, 24};
    Rgb body = l.body;
    // An item with a material word gets a warmer tint: steel 180, 185, 200 becomes 220, 205, 200.
    // The clamp is needed because gold's red, 230 + 40 = 270, would otherwise wrap to 14.
    if (!item.material.empty()) body = {uint8_t(std::min(255, body.r + 40)), uint8_t(std::min(255, body.g + 20)), body.b};
    out.push_back({item.picture, picture(l.w, l.h, [&](int x, int y, Rgb* c) {
                     // The pixel's centre relative to the picture's, each axis between -0.5 and
                     // 0.5, so the shapes scale with the size. At width 40, x = 0 gives -0.4875.
                     // The lambda's reference captures are valid because picture calls it before
                     // returning.
                     const double fx = (x + 0.5) / l.w - 0.5, fy = (y + 0.5) / l.h - 0.5;
                     bool inside = false, border = false;
                     switch (l.shape) {
                       case Look::blade: {
                         // Half the width of a narrow top quarter, a wide crosspiece down to a
                         // third of the height, and a medium lower part. At height 130 the
                         // crosspiece covers rows 32 to 42.
                         const double half = y < l.h / 4 ? 0.12 : y < l.h / 3 ? 0.45 : 0.22;
                         inside = std::fabs(fx) <= half;
                         // 2.0 / l.w is two pixels in relative units, so the dark edge has about
                         // the same thickness at every width.
                         border = std::fabs(fx) > half - 2.0 / l.w;
                         break;
                       }
                       case Look::block:
                         inside = true;
                         border = x < 2 || y < 2 || x >= l.w - 2 || y >= l.h - 2;
                         break;
                       case Look::disc: {
                         const double d = fx * fx + fy * fy;
                         // 0.25 is the square of radius 0.5, so the disc touches all four sides
                         // and becomes an ellipse when width and height differ.
                         inside = d <= 0.25;
                         border = d > 0.19;
                         break;
                       }
                       case Look::deck: {
                         // A stack of cards seen from above: the top card's red back with a white
                         // rim and a white diamond, the lower cards' edges showing right and below.
                         if (x >= l.w - 3 || y >= l.h - 3) {
                           // At 36 by 50 this strip is x from 33 or y from 47. Leaving out x or y
                           // below 3 shifts the lower cards down and right. Every other pixel is
                           // drawn, and the outermost column and row are solid.
                           inside = (x >= 3 && y >= 3) && ((x + y) % 2 == 0 || x == l.w - 1 || y == l.h - 1);
                           border = true;
                           break;
                         }
                         inside = true;
                         const bool rim = x < 3 || y < 3 || x >= l.w - 6 || y >= l.h - 6;
                         // Measured from the centre of the top card, which is 3 pixels smaller
                         // each way than the picture.
                         const double dx = std::fabs((x + 0.5) / (l.w - 3) - 0.5), dy = std::fabs((y + 0.5) / (l.h - 3) - 0.5);
                         // The weight 0.7 stretches the diamond upright: on a 33 by 47 card it
                         // reaches about 6.6 pixels sideways and 13.4 up and down.
                         if (rim || dx + dy * 0.7 < 0.2) {
                           *c = (x == 0 || y == 0 || x == l.w - 4 || y == l.h - 4) ? edge : Rgb{240, 236, 220};
                           // Returns at once because the white is neither the body nor the edge
                           // colour that the end of the lambda chooses between.
                           return true;
                         }
                         break;
                       }
                       case Look::bottle:
                         // The top third is the neck and the rest the wider body. At 20 by 40 the
                         // neck is 8 pixels wide over 13 rows, with a two-pixel dark edge on each
                         // side.
                         inside = y < l.h / 3 ? std::fabs(fx) < 0.2 : std::fabs(fx) < 0.48;
                         border = y < 2 || y >= l.h - 2 || std::fabs(fx) > (y < l.h / 3 ? 0.1 : 0.38);
                         break;
                     }
                     // Must come before the colour choice: several shapes set border for pixels
                     // outside their outline too.
                     if (!inside) return false;
                     *c = border ? edge : body;
                     return true;
                   })});
  }
  return out;
}

}  // namespace datagen
