/*
 * Turns one set of demo rows into two forms: text lists that keep sprite names and flag words, and
 * binary images that hold frame numbers and flag bits instead. The demo functions build the rows,
 * the text and image writers take them as arguments, and the two functions at the end join both
 * halves. A new column or flag therefore has to be handled in the row type, the text writer and
 * the image writer alike. Row order matters, because kinds and monster ids are counted by
 * position.
 */
#include "datagen/description_lists.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "plat/cp1251.h"

namespace datagen {

namespace {

// Converts back and compares, so a character that does not survive the trip stops the build with
// an exception instead of reaching the output altered.
std::string cp1251_of(const std::string& utf8) {
  const std::string out = plat::utf8_to_cp1251(utf8);
  if (plat::cp1251_to_utf8(out) != utf8) throw std::runtime_error("a character without a cp1251 code: " + utf8);
  return out;
}

std::string n(int v) { return std::to_string(v); }

// Cells joined by tabs, ended by a line feed.
std::string line_of(const std::vector<std::string>& cells) {
  std::string out;
  // The tab goes before each cell but the first, so an empty cell still holds its place between
  // two tabs and later columns do not shift.
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out += '\t';
    out += cells[i];
  }
  out += '\n';
  return out;
}

// Folds the ASCII letters A to Z only, whatever the locale; other bytes must match exactly.
bool same_letters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// A flag column: the words joined by commas, in quotes (the tab splitter then keeps it whole and
// splits it again at the commas).
std::string flag_column(const std::vector<std::string>& words) {
  // Two words give "Marker,Invisible" with the quotes included; an empty list gives a bare pair of
  // quotes, so the column is still present.
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ',';
    out += w;
  }
  return std::string(1, '"').append(out).append(1, '"');
}

// An unknown word gives 0, which changes nothing when the caller ORs the results together: Marker
// and Invisible make 0x22.
uint16_t decoration_flag(const std::string& word) {
  static const std::pair<const char*, uint16_t> kFlags[] = {{"NBM", 0x1},       {"Invisible", 0x2}, {"FS", 0x4},
                                                            {"FM", 0x8},        {"FF", 0x10},       {"Marker", 0x20},
                                                            {"LoopSlow", 0x40}, {"EmitFire", 0x80}, {"Dawn", 0x100},
                                                            {"Dusk", 0x200}};
  for (const auto& [w, bit] : kFlags)
    if (same_letters(word, w)) return bit;
  return 0;
}

// FTLifetime carries two bits, 0x4 and 0x8, so it includes Lifetime; the image writer tests 0x8
// alone to tell them apart. Bit 0x100 has no word here because it comes from the row's trail
// field.
uint16_t object_flag(const std::string& word) {
  static const std::pair<const char*, uint16_t> kFlags[] = {
      {"NoDraw", 0x1},          {"Lifetime", 0x4}, {"FTLifetime", 0xC}, {"NoPickup", 0x10}, {"NoGravity", 0x20},
      {"FlagOnIntercept", 0x40}, {"Bounce", 0x80}, {"Fire", 0x200},     {"Lines", 0x400}};
  for (const auto& [w, bit] : kFlags)
    if (same_letters(word, w)) return bit;
  return 0;
}

// The total duration of the demo sprite group that starts at `frame`.
int group_total(int frame) {
  const std::vector<SpriteFrameRow> rows = demo_sprite_frames();
  int total = 0;
  for (size_t i = size_t(frame); i < rows.size(); ++i) {
    // The first row is itself marked as a start, so the test begins with the row after it. The
    // last group in the table runs to the table's end.
    if (i > size_t(frame) && rows[i].starts) break;
    total += rows[i].duration;
  }
  return total;
}

}  // namespace

// The result is an index into the whole frame table, not a count of groups. Only rows that start a
// group are compared, and of two groups with one name the first wins.
int demo_sprite_group(const std::string& name) {
  const std::vector<SpriteFrameRow> rows = demo_sprite_frames();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].starts && same_letters(rows[i].group, name)) return int(i);
  return 0;
}

// ---- the demo rows ----

std::vector<DecorationKindRow> demo_decoration_kinds() {
  // A row's position is its kind number, so a row inserted in the middle renumbers all that
  // follow. The numbers after the hint are radius, height and light radius, then colour and sound:
  // the barrel has radius 40 and height 64, the torch lights a radius of 512 and has sound 1200.
  const std::vector<std::string> marker = {"Marker", "Invisible"};
  return {
      {"null", "Ничто", 0, 0, 0, {0, 0, 0}, 0, {"Invisible"}},
      {"Party Start", "Начало", 0, 0, 0, {0, 0, 0}, 0, marker},
      {"North Start", "Северный вход", 0, 0, 0, {0, 0, 0}, 0, marker},
      {"South Start", "Южный вход", 0, 0, 0, {0, 0, 0}, 0, marker},
      {"barrel", "Бочка", 40, 64, 0, {0, 0, 0}, 0, {}},
      {"keg", "Бочонок", 30, 40, 0, {0, 0, 0}, 0, {}},
      {"cask", "Кадка", 40, 50, 0, {0, 0, 0}, 0, {}},
      {"East Start", "Восточный вход", 0, 0, 0, {0, 0, 0}, 0, marker},
      {"West Start", "Западный вход", 0, 0, 0, {0, 0, 0}, 0, marker},
      {"Event Trigger", "Ловушка", 64, 64, 0, {0, 0, 0}, 0, {"Invisible", "Marker"}},
      {"torch", "Факел", 16, 96, 512, {255, 170, 80}, 1200, {"LoopSlow"}},  // it crackles
      {"crate", "Ящик", 40, 50, 0, {0, 0, 0}, 0, {}},
      {"tree01", "Дерево", 64, 190, 0, {0, 0, 0}, 0, {"NBM"}},
      // The flame over a torch: no picture of its own, it gives off sparks.
      {"fire", "Огонь", 0, 0, 0, {0, 0, 0}, 0, {"EmitFire"}},
  };
}

std::vector<ChestKindRow> demo_chest_kinds() {
  std::vector<ChestKindRow> rows;
  // Gives chest01 to chest08 with pictures 0 to 7. The fixed "0" in the prefix keeps names at two
  // digits only while there are fewer than ten rows.
  for (int i = 0; i < 8; ++i) rows.push_back({std::string("chest0").append(n(i + 1)), 14, 10, i});
  return rows;
}

std::vector<OverlayKindRow> demo_overlay_kinds() {
  // The hit flash, then the buff overlays of haste, shield, stone skin, bless and heroism.
  return {{904, "center", "spell01"},     {5, "transparent", "spell01"}, {17, "transparent", "spell01"},
          {38, "transparent", "spell01"}, {46, "transparent", "spell01"}, {51, "transparent", "spell01"}};
}

std::vector<ObjectKindRow> demo_object_kinds() {
  std::vector<ObjectKindRow> rows;
  // Row 0 is no kind: a world object whose row is 0 is a free slot.
  rows.push_back({"null", "", 0, 0, 0, 0, 0, {"NoDraw"}, false, {}});
  // Items lying in the world, by the item kinds' sprite indices 1-5.
  const char* items[5] = {"weapon", "armor", "small item", "bottle", "gold"};
  for (int i = 0; i < 5; ++i) rows.push_back({items[i], "itemgrnd", i + 1, 16, 16, 0, 0, {"Bounce"}, false, {}});
  // A spell's bolt with a trail and its burst, whose life is its animation's.
  rows.push_back({"fire bolt", "spell01", 1020, 8, 8, 256, 1200, {"NoGravity", "Lifetime", "NoPickup"}, true, {255, 120, 40}});
  // The life of 0 is a placeholder: FTLifetime makes the image writer put the length of the sprite
  // group's animation there.
  rows.push_back({"fire burst", "spell01", 1021, 32, 32, 0, 0, {"NoGravity", "FTLifetime", "NoPickup"}, false, {}});
  // The monsters' missiles, one per element, each followed by its burst on impact (kind + 1); the
  // two arrows have none, the energy bolt's burst is 556.
  const struct {
    const char* name;
    int kind;
    int rgb[3];
  } missiles[] = {{"air bolt", 500, {10, 170, 255}},    {"earth clod", 505, {92, 49, 14}},
                  {"fire spit", 510, {255, 60, 30}},    {"water ball", 515, {0, 98, 208}},
                  {"body bolt", 520, {10, 180, 80}},    {"mind bolt", 525, {200, 200, 5}},
                  {"spirit bolt", 530, {10, 170, 255}}, {"light bolt", 535, {255, 255, 255}},
                  {"dark bolt", 540, {126, 126, 126}},  {"energy bolt", 555, {255, 0, 0}}};
  for (const auto& m : missiles) {
    // The missile has FlagOnIntercept and a coloured trail; its burst has neither and stands still
    // with speed 0. Air bolt 500 is thus followed by air bolt burst 501.
    rows.push_back({m.name, "missile", m.kind, 8, 8, 512, 800, {"NoGravity", "Lifetime", "NoPickup", "FlagOnIntercept"}, true,
                    {m.rgb[0], m.rgb[1], m.rgb[2]}});
    rows.push_back({std::string(m.name) + " burst", "spell01", m.kind + 1, 32, 32, 0, 0,
                    {"NoGravity", "FTLifetime", "NoPickup"}, false, {}});
  }
  // Arrows fall: at 3000 a shot across a room (1300) drops about 60 before it arrives, at 1000 it
  // lay on the floor after 450.
  rows.push_back({"arrow", "missile", 545, 8, 8, 1024, 3000, {"Lifetime", "NoPickup", "FlagOnIntercept"}, false, {}});
  rows.push_back(
      {"fire arrow", "missile", 550, 8, 8, 1024, 3000, {"Lifetime", "NoPickup", "FlagOnIntercept"}, true, {255, 60, 30}});
  // Every spell's object (1000 + 1000 x school + 10 x position) that flies and impacts, each
  // followed by its burst (kind + 1); the pieces of the two bursting spells (3091, 3092 and 4091,
  // 4092). Trails take the school's colour.
  static const int kSchoolRgb[9][3] = {{255, 60, 30},  {10, 170, 255},  {0, 98, 208},    {92, 49, 14},  {200, 200, 255},
                                       {200, 200, 5},  {10, 180, 80},   {255, 255, 255}, {126, 126, 126}};
  for (int spell = 1; spell <= 99; ++spell) {
    // Spells are numbered from 1, eleven to a school, so 1 is taken off before dividing. Spell 14
    // has school 1 and position 2, which gives kind 2020 and burst 2021.
    const int school = (spell - 1) / 11, kind = 1000 + 1000 * school + 10 * ((spell - 1) % 11);
    // Spell 3 works out to 1020, the fire bolt; without the skip, ids 1020 and 1021 would each be
    // listed twice.
    if (kind == 1020) continue;  // listed above
    const int* rgb = kSchoolRgb[school];
    rows.push_back({"spell " + std::to_string(spell), "spell01", kind, 8, 8, 512, 1200,
                    {"NoGravity", "Lifetime", "NoPickup", "FlagOnIntercept"}, true, {rgb[0], rgb[1], rgb[2]}});
    rows.push_back({"spell " + std::to_string(spell) + " burst", "spell01", kind + 1, 32, 32, 0, 0,
                    {"NoGravity", "FTLifetime", "NoPickup"}, false, {}});
  }
  // The loop has already made 3090 and 3091 from spell 32, so only the id after them is added
  // here; the rock does the same after spell 43.
  rows.push_back({"ice shard", "spell01", 3092, 8, 8, 512, 1000, {"NoGravity", "Lifetime", "NoPickup", "FlagOnIntercept"},
                  true, {0, 98, 208}});
  // Unlike the ice shard, the rock lacks NoGravity, so it falls as the arrows do.
  rows.push_back({"rock", "spell01", 4092, 8, 8, 512, 500, {"Lifetime", "NoPickup", "FlagOnIntercept"}, true,
                  {92, 49, 14}});
  // An explosive weapon's blast and its burst.
  rows.push_back({"blast", "spell01", 600, 16, 16, 0, 0, {"NoGravity", "FTLifetime", "NoPickup"}, false, {}});
  rows.push_back({"blast burst", "spell01", 601, 64, 64, 0, 0, {"NoGravity", "FTLifetime", "NoPickup"}, false, {}});
  // A splash where something fell into water.
  rows.push_back({"splash", "splash", 800, 16, 16, 0, 0, {"NoGravity", "FTLifetime", "NoPickup"}, false, {}});
  // The four blasts of a trapped chest.
  const char* traps[4] = {"fire trap", "cold trap", "poison trap", "shock trap"};
  for (int i = 0; i < 4; ++i)
    rows.push_back({traps[i], "spell01", 811 + i, 32, 32, 0, 0, {"NoGravity", "FTLifetime", "NoPickup"}, false, {}});
  // Hit flashes.
  for (int i = 0; i < 10; ++i)
    rows.push_back({"hit flash " + std::to_string(i), "spell01", 900 + i, 16, 16, 0, 0,
                    {"NoGravity", "FTLifetime", "NoPickup"}, false, {}});
  return rows;
}

std::vector<MonsterRaceRow> demo_monster_races() {
  // Columns 1-7: standing, walking, slot 7's, slots 2 and 3's, 4's, 5's and 6's groups. Row n is
  // the race of monster id n + 1: the goblin fighter, shaman and archer (class 1), a sentry that
  // never leaves its post (id 4), skeletons (ids 70-72) and townsfolk (ids 115-117, class 39);
  // the rows between are spare.
  const std::array<std::string, 7> goblin{"gobAst", "gobAwk", "gobAst", "gobAat", "gobAht", "gobAdy", "gobAdd"};
  const std::array<std::string, 7> town{"pplAst", "pplAwk", "pplAst", "pplAat", "pplAht", "pplAdy", "pplAdd"};
  // Fills what all races share; the tints, the sounds and value11 stay 0 unless the caller sets
  // them on the row afterwards.
  auto row = [](const std::string& name, const std::array<std::string, 7>& s, int height, int radius) {
    MonsterRaceRow r;
    r.name = name;
    for (int i = 0; i < 7; ++i) r.sprites[i] = s[size_t(i)];
    r.height = height;
    r.value9 = 300;
    r.radius = radius;
    return r;
  };
  std::vector<MonsterRaceRow> rows;
  rows.push_back(row("Goblin A", goblin, 100, 40));
  rows.push_back(row("Goblin B", goblin, 110, 44));
  // These lines change the row added last, so they must stay ahead of the next push_back or the
  // tints and sounds would land on the archer.
  rows.back().tint_columns[0] = 10, rows.back().tint_columns[1] = 20;
  rows.back().tint_columns[2] = 30, rows.back().tint_columns[3] = 40;
  rows.back().sounds[0] = 1, rows.back().sounds[1] = 2, rows.back().sounds[2] = 3, rows.back().sounds[3] = 4;
  rows.push_back(row("Goblin Archer", goblin, 100, 40));
  rows.push_back(row("Sentry", goblin, 120, 48));
  // The arena's fighters (ids 10-18), goblins in three tints.
  while (rows.size() < 9) rows.push_back(row("Spare " + std::to_string(rows.size() + 1), goblin, 100, 40));
  // Nine rows are present by now, so the fighters take indexes 9 to 17. k / 3 picks the name and
  // the tint group, k % 3 the letter: k = 4 is "Mercenary B", height 130, tints 80, 90, 100 and
  // 110.
  for (int k = 0; k < 9; ++k) {
    static const char* const kRaces[3] = {"Brigand", "Mercenary", "Gladiator"};
    rows.push_back(row(std::string(kRaces[k / 3]) + " " + char('A' + k % 3), goblin, 110 + 5 * k, 42));
    for (int t = 0; t < 4; ++t) rows.back().tint_columns[size_t(t)] = 40 * (k / 3 + 1) + 10 * t;
  }
  while (rows.size() < 69) rows.push_back(row("Spare " + std::to_string(rows.size() + 1), goblin, 100, 40));
  // Filling up to 69 rows first puts Skeleton A at index 69, which is id 70. Each such fill
  // absorbs rows added before it, as long as they do not outnumber the spares; past that, the
  // later ids shift.
  for (const char* v : {"A", "B", "C"}) rows.push_back(row(std::string("Skeleton ") + v, goblin, 110, 40));
  while (rows.size() < 114) rows.push_back(row("Spare " + std::to_string(rows.size() + 1), goblin, 100, 40));
  for (const char* v : {"A", "B", "C"}) rows.push_back(row(std::string("Peasant ") + v, town, 100, 36));
  // The light elementals a spell summons (ids 121-123, a class the rest encounters pass over).
  while (rows.size() < 120) rows.push_back(row("Spare " + std::to_string(rows.size() + 1), goblin, 100, 40));
  for (const char* v : {"A", "B", "C"}) rows.push_back(row(std::string("Elemental Light ") + v, town, 120, 40));
  return rows;
}

// ---- text forms ----

std::string decoration_list_text(const std::vector<DecorationKindRow>& rows) {
  // The whole text is put together in UTF-8 and converted once at the end, because the hints are
  // Cyrillic. The other four lists are returned unconverted, so their names have to be plain
  // ASCII.
  std::string utf8 = "/Name\tHint\tRadius\tHeight\tLight\tRed\tGreen\tBlue\tSound\tFlags\tNotes\n";
  for (const DecorationKindRow& r : rows)
    utf8 += line_of({r.name, r.hint, n(r.radius), n(r.height), n(r.light_radius), n(r.rgb[0]), n(r.rgb[1]), n(r.rgb[2]),
                     n(r.sound), flag_column(r.flags), "-"});
  // A line of two fields is no kind.
  utf8 += "unused\tline\n";
  return cp1251_of(utf8);
}

std::string chest_list_text(const std::vector<ChestKindRow>& rows) {
  std::string out = "/Name Width Height Picture\n";
  for (const ChestKindRow& r : rows) {
    std::string line = line_of({r.name, n(r.width), n(r.height), n(r.picture)});
    // This list is split at spaces, so the tabs are exchanged after joining. A name with a space
    // in it would become two fields and push the numbers along.
    std::replace(line.begin(), line.end(), '\t', ' ');
    out += line;
  }
  return out;
}

std::string overlay_list_text(const std::vector<OverlayKindRow>& rows) {
  std::string out = "/Id Type Sprite\n";
  for (const OverlayKindRow& r : rows) {
    std::string line = line_of({n(r.id), r.type, r.sprite});
    // Spaces again, giving lines such as "904 center spell01"; neither the type nor the sprite may
    // contain one.
    std::replace(line.begin(), line.end(), '\t', ' ');
    out += line;
  }
  return out;
}

std::string object_list_text(const std::vector<ObjectKindRow>& rows) {
  std::string out = "/Name\tSprite\tId\tRadius\tHeight\tLife\tSpeed\tFlags\n";
  for (const ObjectKindRow& r : rows) {
    // Works on a copy, since the trail is written as extra words in the flag column: the fire
    // bolt's becomes "NoGravity,Lifetime,NoPickup,bits,255,120,40".
    std::vector<std::string> words = r.flags;
    if (r.trail) {
      words.push_back("bits");
      for (int c : r.trail_rgb) words.push_back(n(c));
    }
    out += line_of({r.name, r.sprite, n(r.object_id), n(r.radius), n(r.height), n(r.lifetime), n(r.speed),
                    flag_column(words)});
  }
  return out;
}

std::string monster_race_list_text(const std::vector<MonsterRaceRow>& rows) {
  std::string out = "/Name\tStand\tWalk\tSlot7\tSlot23\tSlot4\tSlot5\tSlot6\tHeight\tV9\tRadius\tV11\tT12\tT13\tT14\tT15\t-\tS1\tS2\tS3\tS4\n";
  for (const MonsterRaceRow& r : rows) {
    // Cells are pushed in column order: the name is 0, sprites 1 to 7, the four sizes 8 to 11,
    // tints 12 to 15.
    std::vector<std::string> cells = {r.name};
    for (const std::string& sprite : r.sprites) cells.push_back(sprite);
    for (int v : {r.height, r.value9, r.radius, r.value11}) cells.push_back(n(v));
    for (int t : r.tint_columns) cells.push_back(n(t));
    // Fills column 16, so the sounds land in columns 17 to 20.
    cells.push_back("-");
    for (int sound : r.sounds) cells.push_back(n(sound));
    out += line_of(cells);
  }
  return out;
}

// ---- images ----

Bytes decoration_list_image(const std::vector<DecorationKindRow>& rows) {
  ByteWriter w;
  w.u32(uint32_t(rows.size()));
  for (const DecorationKindRow& r : rows) {
    uint16_t flags = 0;
    for (const std::string& f : r.flags) flags |= decoration_flag(f);
    w.text(r.name, 32);
    // Converted before it goes into the 32-byte field, so a Cyrillic letter takes one byte rather
    // than two: "Восточный вход" needs 14 bytes instead of 27.
    w.text(cp1251_of(r.hint), 32);
    w.u16(0);
    // Height comes before radius here, the reverse of the row type and the text columns; swapping
    // them would still build but exchange the two sizes.
    w.u16(uint32_t(r.height));
    w.u16(uint32_t(r.radius));
    w.u16(uint32_t(r.light_radius));
    // The kind's own name serves as the sprite group's name, so renaming a kind also changes its
    // picture; a name without a group gets frame 0.
    w.u16(uint32_t(demo_sprite_group(r.name)));
    w.u16(flags);
    w.u16(uint32_t(r.sound));
    w.u16(0);
    for (int c : r.rgb) w.u8(uint32_t(c));
    w.u8(0);
  }
  return w.take();
}

Bytes chest_list_image(const std::vector<ChestKindRow>& rows) {
  ByteWriter w;
  w.u32(uint32_t(rows.size()));
  for (const ChestKindRow& r : rows) {
    w.text(r.name, 32);
    // Width and height have one byte each, so neither may exceed 255.
    w.u8(uint32_t(r.width));
    w.u8(uint32_t(r.height));
    w.u16(uint32_t(r.picture));
  }
  return w.take();
}

Bytes overlay_list_image(const std::vector<OverlayKindRow>& rows) {
  ByteWriter w;
  w.u32(uint32_t(rows.size()));
  for (const OverlayKindRow& r : rows) {
    w.u16(uint32_t(r.id));
    // Any word other than these two gives 1, so a misspelt type is accepted without an error.
    w.u16(same_letters(r.type, "center") ? 0 : same_letters(r.type, "transparent") ? 2 : 1);
    w.u16(uint32_t(demo_sprite_group(r.sprite)));
    w.u16(0);
  }
  return w.take();
}

Bytes object_list_image(const std::vector<ObjectKindRow>& rows) {
  ByteWriter w;
  w.u32(uint32_t(rows.size()));
  for (const ObjectKindRow& r : rows) {
    // The trail flag comes from the row's trail field, where the text form has the word "bits".
    uint16_t flags = r.trail ? 0x100 : 0;
    for (const std::string& f : r.flags) flags |= object_flag(f);
    const int group = demo_sprite_group(r.sprite);
    // Must follow the flag loop, as it depends on bit 0x8. A group lasting 16 in all would give a
    // life of 128, whatever the row says; with plain Lifetime the fire bolt keeps its 1200.
    const int lifetime = (flags & 0x8) ? group_total(group) * 8 : r.lifetime;
    w.text(r.name, 32);
    w.u16(uint32_t(r.object_id));
    w.u16(uint32_t(r.radius));
    w.u16(uint32_t(r.height));
    w.u16(flags);
    w.u16(uint32_t(group));
    w.u16(uint32_t(lifetime));
    w.zeros(4);
    w.u16(uint32_t(r.speed));
    for (int c : r.trail_rgb) w.u8(uint32_t(c));
    w.zeros(3);
  }
  return w.take();
}

Bytes monster_race_list_image(const std::vector<MonsterRaceRow>& rows) {
  ByteWriter w;
  w.u32(uint32_t(rows.size()));
  for (const MonsterRaceRow& r : rows) {
    w.u16(uint32_t(r.height));
    w.u16(uint32_t(r.radius));
    w.u16(uint32_t(r.value9));
    w.u16(uint32_t(r.value11));
    // The tints go out backwards: Goblin B's 10, 20, 30, 40 are stored as 40, 30, 20, 10.
    for (int i = 3; i >= 0; --i) w.u8(uint32_t(r.tint_columns[i]));  // columns 15, 14, 13, 12
    for (int s : r.sounds) w.u16(uint32_t(s));
    w.text(r.name, 32);
    // Slots 0-7 from the columns 1, 2, 4, 4, 5, 6, 7, 3.
    static constexpr int kSlotColumns[8] = {1, 2, 4, 4, 5, 6, 7, 3};
    // The table counts text columns from 1, hence the subtraction. For a goblin, slots 2 and 3
    // both get gobAat and slot 7 gets gobAst from column 3.
    for (int column : kSlotColumns) w.text(r.sprites[column - 1], 10);
    w.zeros(20);
  }
  return w.take();
}

void add_description_list_entries(std::vector<LodItem>& items) {
  // All five images are built before the first is appended, so if a hint cannot be converted the
  // exception leaves items as it was.
  const std::pair<const char*, Bytes> images[] = {
      {"ddeclist.bin", decoration_list_image(demo_decoration_kinds())},
      {"dobjlist.bin", object_list_image(demo_object_kinds())},
      {"dmonlist.bin", monster_race_list_image(demo_monster_races())},
      {"dchest.bin", chest_list_image(demo_chest_kinds())},
      {"doverlay.bin", overlay_list_image(demo_overlay_kinds())},
  };
  for (const auto& [name, bytes] : images) items.push_back({name, make_plain_entry(name, bytes), 0, 0});
}

// Calls the same demo functions as the archive entries do, which is what keeps the two forms in
// agreement; rows changed for one alone would make them differ.
void write_description_list_texts(const std::filesystem::path& data_folder) {
  write_text_file(data_folder / "declist.txt", decoration_list_text(demo_decoration_kinds()));
  write_text_file(data_folder / "objlist.txt", object_list_text(demo_object_kinds()));
  write_text_file(data_folder / "monlist.txt", monster_race_list_text(demo_monster_races()));
  write_text_file(data_folder / "chest.def", chest_list_text(demo_chest_kinds()));
  write_text_file(data_folder / "overlay.def", overlay_list_text(demo_overlay_kinds()));
}

}  // namespace datagen
