/*
 * Turns text tables or binary images into arrays of fixed-size records and answers lookups on
 * them. One template does the loading and saving, while ListTraits gives each record type its
 * names, line splitter, line filter and column mapping. From a file, the text goes through load to
 * load_text, which counts the data lines, allocates one block and fills it in a second pass;
 * load_bin copies a saved image instead. The text path looks up sprite groups in
 * sprite_frame_table, so that table must be filled first, whereas an image already holds the
 * numbers. Loading leaves packed_colours alone, so pack_colours has to follow each load.
 */
#include "party/DescriptionLists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/FrameTables.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/TextSplit.h"
#include "party/TextTable.h"
#include "plat/files.h"

DecorationDescriptionList decoration_descriptions;
ChestDescriptionList chest_descriptions;
OverlayDescriptionList overlay_descriptions;
ObjectDescriptionList object_descriptions;
MonsterRaceListStruct monster_races;

namespace {

// Lines of a text form are cut here.
constexpr size_t kMaxLineChars = 490;

using Split = TableFields (*)(const char* line);

// What sets one list apart: its names, its line splitter, its data-line rule and how a line fills
// a record.
template <typename Record>
struct ListTraits;

// Copies text into a fixed name field, cut so that it ends within the field.
template <size_t N>
void copy_name(char (&field)[N], const char* text) {
  // Clearing the whole field gives the name its terminator and zeroes the bytes after it, which
  // write_image copies out too. A null text leaves the name empty; a 10-byte field keeps at most 9
  // characters.
  std::memset(field, 0, N);
  if (!text) return;
  size_t n = 0;
  while (n < N - 1 && text[n]) ++n;
  std::memcpy(field, text, n);
}

template <size_t N>
void terminate(char (&field)[N]) {
  // Names from a binary image arrive as raw bytes, so one that fills its field would have no end.
  // Only such a name loses its last character.
  field[N - 1] = 0;
}

// A column missing from a short line reads as 0. Larger numbers keep their low 16 bits, so 65537
// becomes 1.
uint16_t u16(const TableFields& f, int column) {
  return column < f.count ? static_cast<uint16_t>(table_number(f.fields[column])) : 0;
}
// The same rule for byte columns: 300 is stored as 44.
uint8_t u8(const TableFields& f, int column) {
  return column < f.count ? static_cast<uint8_t>(table_number(f.fields[column])) : 0;
}
// Gives a string even for a missing column, so callers can copy or compare it without a null test.
const char* field(const TableFields& f, int column) { return column < f.count ? f.fields[column] : ""; }

// No name means group 0 without a search; otherwise the index found is narrowed to the 16 bits the
// records hold.
uint16_t sprite_group_of(const char* name) {
  if (!name || !name[0]) return 0;
  return static_cast<uint16_t>(sprite_frame_table.find(name));
}

// The words of a flag column (split again with the list's splitter, from a copy: the splitter
// reuses its buffer).
std::vector<std::string> flag_words(const char* column, Split split) {
  const std::string copy = column ? column : "";
  const TableFields words = split(copy.c_str());
  // Each word gets its own string, so the result stays valid when the splitter is called again.
  std::vector<std::string> out;
  for (int i = 0; i < words.count; ++i) out.emplace_back(words.fields[i]);
  return out;
}

template <>
struct ListTraits<DecorationDescription> {
  static constexpr const char* who = "DecorationDescriptionList";
  static constexpr const char* tag = "Dec Descrip";
  static constexpr const char* image = "ddeclist.bin";
  static constexpr Split split = split_table_line_tabs;
  // Lines with one or two fields are skipped. load_text applies this test in both of its passes.
  static bool data_line(const TableFields& f) { return f.count > 2; }
  static void fill(DecorationDescription& d, const TableFields& f) {
    copy_name(d.name, field(f, 0));
    copy_name(d.hint, field(f, 1));
    d.radius = u16(f, 2);
    d.height = u16(f, 3);
    d.light_radius = u16(f, 4);
    for (int c = 0; c < 3; ++c) d.light_rgb[c] = u8(f, 5 + c);
    d.sound_id = u16(f, 8);
    // The group has no column of its own: it is searched by the kind's name as stored, so a name
    // cut to 31 characters is also searched in its cut form.
    d.sprite_group = sprite_group_of(d.name);
    if (f.count <= 10) return;
    static constexpr struct {
      const char* word;
      uint16_t bit;
    } kFlags[] = {{"NBM", DECORATION_KIND_NBM},       {"Invisible", DECORATION_KIND_INVISIBLE},
                  {"FS", DECORATION_KIND_FS},         {"FM", DECORATION_KIND_FM},
                  {"FF", DECORATION_KIND_FF},         {"Marker", DECORATION_KIND_MARKER},
                  {"LoopSlow", DECORATION_KIND_LOOP_SLOW}, {"EmitFire", DECORATION_KIND_EMIT_FIRE},
                  {"Dawn", DECORATION_KIND_DAWN},     {"Dusk", DECORATION_KIND_DUSK}};
    // Keep this after the other reads of f, because splitting the flag column reuses the buffer
    // behind its fields. Words that match no flag are ignored.
    for (const std::string& w : flag_words(f.fields[9], split))
      for (const auto& flag : kFlags)
        if (same_word(w.c_str(), flag.word)) d.flags |= flag.bit;
  }
  static void terminate_names(DecorationDescription& d) {
    terminate(d.name);
    terminate(d.hint);
  }
};

template <>
struct ListTraits<ChestDescription> {
  static constexpr const char* who = "ChestDescriptionList";
  static constexpr const char* tag = "Chest Descrip";
  static constexpr const char* image = "dchest.bin";
  static constexpr Split split = split_table_line;
  // No filter here: each line that is not a comment becomes a record, even if it holds only a
  // name.
  static bool data_line(const TableFields&) { return true; }
  static void fill(ChestDescription& d, const TableFields& f) {
    copy_name(d.name, field(f, 0));
    d.width = u8(f, 1);
    d.height = u8(f, 2);
    d.picture = u16(f, 3);
  }
  static void terminate_names(ChestDescription& d) { terminate(d.name); }
};

template <>
struct ListTraits<OverlayDescription> {
  static constexpr const char* who = "OverlayDescriptionList";
  static constexpr const char* tag = "Ovl Des.";
  static constexpr const char* image = "doverlay.bin";
  static constexpr Split split = split_table_line;
  static bool data_line(const TableFields&) { return true; }
  static void fill(OverlayDescription& d, const TableFields& f) {
    d.id = u16(f, 0);
    const char* type = field(f, 1);
    // An unknown or misspelt word is not an error; it gets type 1.
    d.type = same_word(type, "center") ? 0 : same_word(type, "transparent") ? 2 : 1;
    d.sprite_group = sprite_group_of(field(f, 2));
  }
  // The record has no name field, but load_bin calls this for each list, so the empty body is
  // needed.
  static void terminate_names(OverlayDescription&) {}
};

template <>
struct ListTraits<ObjectDescription> {
  static constexpr const char* who = "ObjectDescriptionList";
  static constexpr const char* tag = "Obj Descrip";
  static constexpr const char* image = "dobjlist.bin";
  static constexpr Split split = split_table_line_tabs;
  static bool data_line(const TableFields&) { return true; }
  static void fill(ObjectDescription& d, const TableFields& f) {
    copy_name(d.name, field(f, 0));
    d.sprite_group = sprite_group_of(field(f, 1));
    d.object_id = u16(f, 2);
    d.radius = u16(f, 3);
    d.height = u16(f, 4);
    d.lifetime = u16(f, 5);
    d.speed = u16(f, 6);
    if (f.count <= 7) return;
    static constexpr struct {
      const char* word;
      uint16_t bits;
    } kFlags[] = {{"NoDraw", OBJECT_KIND_NO_DRAW},
                  {"Lifetime", OBJECT_KIND_LIFETIME},
                  {"FTLifetime", OBJECT_KIND_FT_LIFETIME | OBJECT_KIND_LIFETIME},
                  {"NoPickup", OBJECT_KIND_NO_PICKUP},
                  {"NoGravity", OBJECT_KIND_NO_GRAVITY},
                  {"FlagOnIntercept", OBJECT_KIND_FLAG_ON_INTERCEPT},
                  {"Bounce", OBJECT_KIND_BOUNCE},
                  {"Fire", OBJECT_KIND_FIRE},
                  {"Lines", OBJECT_KIND_LINES}};
    // The last use of f, since this split overwrites the buffer its fields point into.
    const std::vector<std::string> words = flag_words(f.fields[7], split);
    for (size_t i = 0; i < words.size(); ++i) {
      // Takes up to three following words as the colour and moves i past them, so they are not
      // tested as flags. "bits 255 128 0 Fire" stores 255, 128, 0 and then sets the fire flag;
      // with fewer words the remaining components stay 0.
      if (same_word(words[i].c_str(), "bits")) {
        d.flags |= OBJECT_KIND_TRAIL;
        for (size_t c = 0; c < 3 && i + 1 < words.size(); ++c) d.trail_rgb[c] = static_cast<uint8_t>(table_number(words[++i].c_str()));
        continue;
      }
      for (const auto& flag : kFlags)
        if (same_word(words[i].c_str(), flag.word)) d.flags |= flag.bits;
    }
    // FTLifetime replaces the lifetime from column 5 with the sprite frame's total times 8, so a
    // total of 16 gives 128. If the group is outside the table or no frames are loaded, the
    // column's value stays.
    if ((d.flags & OBJECT_KIND_FT_LIFETIME) && d.sprite_group < sprite_frame_table.frame_count && sprite_frame_table.frames)
      d.lifetime = static_cast<uint16_t>(sprite_frame_table.frames[d.sprite_group].total * 8);
  }
  static void terminate_names(ObjectDescription& d) { terminate(d.name); }
};

template <>
struct ListTraits<MonsterRace> {
  static constexpr const char* who = "MonsterRaceListStruct";
  static constexpr const char* tag = "Mon Race";
  static constexpr const char* image = "dmonlist.bin";
  static constexpr Split split = split_table_line_tabs;
  static bool data_line(const TableFields&) { return true; }
  static void fill(MonsterRace& d, const TableFields& f) {
    copy_name(d.name, field(f, 0));
    // Column for each slot, in slot order: slots 2 and 3 share column 4, and column 3 goes to the
    // last slot. Saved images depend on this order.
    static constexpr int kSlotColumns[8] = {1, 2, 4, 4, 5, 6, 7, 3};
    for (int slot = 0; slot < 8; ++slot) copy_name(d.sprite_names[slot], field(f, kSlotColumns[slot]));
    d.height = u16(f, 8);
    d.value_9 = u16(f, 9);
    d.radius = u16(f, 10);
    d.value_11 = u16(f, 11);
    for (int i = 0; i < 4; ++i) d.tint[i] = u8(f, 15 - i);
    // Sounds come from columns 17 to 20; column 16 is not read.
    for (int i = 0; i < 4; ++i) d.sounds[i] = u16(f, 17 + i);
  }
  static void terminate_names(MonsterRace& d) {
    terminate(d.name);
    for (auto& name : d.sprite_names) terminate(name);
  }
};

// The lines of a text form: cut at line feeds (a carriage return before one goes too), each cut
// to kMaxLineChars characters.
std::vector<std::string> text_lines(const char* text, size_t size) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final line feed adds no extra line: "a\nb" and "a\nb\n" both give two. Blank lines are kept
  // as empty strings here.
  while (start < size) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + start, std::min(end - start, kMaxLineChars));
    // Only an uncut line still ends with its own last character. After a cut, the last character
    // kept comes from the middle of the line and must stay.
    if (end - start <= kMaxLineChars && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The count is tested first, because a line without fields has no first field to look at.
bool comment_line(const TableFields& f) { return f.count == 0 || f.fields[0][0] == '/'; }

}  // namespace

template <typename Record>
void DescriptionList<Record>::release() {
  // Resetting the pointer and count makes a second release harmless and lets the loaders start
  // from an empty list.
  if (records) memory_manager.free(records);
  records = nullptr;
  count = 0;
}

template <typename Record>
bool DescriptionList<Record>::load(const char* path) {
  using T = ListTraits<Record>;
  // Binary mode keeps carriage returns in the text; text_lines removes them.
  std::FILE* f = plat::fopen(path, "rb");
  if (!f) fatal_error("%s::load - Unable to open file: %s.", T::who, path ? path : "");
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  std::fclose(f);
  return load_text(text.data(), text.size());
}

template <typename Record>
bool DescriptionList<Record>::load_text(const char* text, size_t size) {
  using T = ListTraits<Record>;
  release();
  const std::vector<std::string> lines = text_lines(text, size);
  int64_t wanted = 0;
  // This pass must accept exactly the lines the filling pass accepts, or records[i++] would run
  // past the block or leave blank records at its end.
  for (const std::string& line : lines) {
    const TableFields f = T::split(line.c_str());
    if (!comment_line(f) && T::data_line(f)) ++wanted;
  }
  // A text without data lines counts as success and leaves the list empty, with no block
  // allocated.
  if (wanted == 0) return true;
  // The allocator takes an int size, so the product must fit one; for 84-byte records the limit is
  // 25565281 lines.
  if (wanted > INT32_MAX / int64_t(sizeof(Record))) fatal_error("%s::load - Out of Memory!", T::who);
  records = static_cast<Record*>(memory_manager.alloc(nullptr, static_cast<int>(wanted * int64_t(sizeof(Record))), T::tag));
  if (!records) fatal_error("%s::load - Out of Memory!", T::who);
  // The fill functions rely on zeroed records: flags are only OR-ed in, and reserved or unfilled
  // fields are not written at all.
  std::memset(static_cast<void*>(records), 0, size_t(wanted) * sizeof(Record));
  count = static_cast<int32_t>(wanted);
  int32_t i = 0;
  for (const std::string& line : lines) {
    // Split again rather than kept from the first pass, since the fields last only until the
    // splitter's next call.
    const TableFields f = T::split(line.c_str());
    if (comment_line(f) || !T::data_line(f)) continue;
    T::fill(records[i++], f);
  }
  return true;
}

template <typename Record>
void DescriptionList<Record>::write_image(uint8_t* out) const {
  // The caller's buffer must hold image_size() bytes. The count is written low byte first whatever
  // the host's order, so 300 becomes 44, 1, 0, 0; the records follow as they lie in memory.
  const uint32_t n = static_cast<uint32_t>(count);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
  if (count > 0) std::memcpy(out + 4, records, size_t(count) * sizeof(Record));
}

template <typename Record>
void DescriptionList<Record>::save_bin() const {
  using T = ListTraits<Record>;
  std::vector<uint8_t> bytes(image_size());
  write_image(bytes.data());
  const std::string path = std::string("data\\") + T::image;
  const auto host = plat::resolve_path(path.c_str());
  // The path is tested before it is dereferenced; failing to resolve it and failing to write end
  // the same way.
  if (!host || !plat::write_file_atomic(*host, bytes.data(), bytes.size())) fatal_error("Unable to save %s!", T::image);
}

template <typename Record>
bool DescriptionList<Record>::load_bin(const uint8_t* image, size_t size) {
  using T = ListTraits<Record>;
  release();
  if (!image || size < 4) return false;
  const uint32_t n = uint32_t(image[0]) | uint32_t(image[1]) << 8 | uint32_t(image[2]) << 16 | uint32_t(image[3]) << 24;
  // Worked out in 64 bits so that a huge count cannot wrap round and match. Three 8-byte overlay
  // records need exactly 28 bytes; the second test keeps the size within the allocator's int.
  if (uint64_t(size) != 4 + uint64_t(n) * sizeof(Record) || uint64_t(n) * sizeof(Record) > uint64_t(INT32_MAX)) return false;
  if (n == 0) return true;
  records = static_cast<Record*>(memory_manager.alloc(nullptr, static_cast<int>(n * sizeof(Record)), T::tag));
  if (!records) fatal_error("%s::load - Out of Memory!", T::who);
  std::memcpy(static_cast<void*>(records), image + 4, size_t(n) * sizeof(Record));
  count = static_cast<int32_t>(n);
  // Done straight after the copy, before a search can read a name that has no terminator.
  for (int32_t i = 0; i < count; ++i) T::terminate_names(records[i]);
  return true;
}

// The template bodies live in this source file, so other files can link only to the types
// instantiated here. A new record type needs its ListTraits and a line here.
template class DescriptionList<DecorationDescription>;
template class DescriptionList<ChestDescription>;
template class DescriptionList<OverlayDescription>;
template class DescriptionList<ObjectDescription>;
template class DescriptionList<MonsterRace>;

int DecorationDescriptionList::find_by_name(const char* name) const {
  if (!name) return 0;
  // Starts at 1 because 0 is the answer for "not found"; a caller cannot tell a miss from kind 0.
  for (int i = 1; i < count; ++i)
    if (same_word(records[i].name, name)) return i;
  return 0;
}

void DecorationDescriptionList::load_sprites(int kind) const {
  if (const DecorationDescription* d = at(kind)) sprite_frame_table.load_group_sprites(d->sprite_group);
}

void DecorationDescriptionList::list_ambient_sound(int32_t decoration, int kind) const {
  const DecorationDescription* description = at(kind);
  // The order matters: add changes the list, so it runs only for a kind with a sound, and the
  // sound is loaded only if add accepts the decoration.
  if (description && description->sound_id != 0 && sound_decorations.add(decoration))
    sound_list.load_sound(description->sound_id, false);
}

void ObjectDescriptionList::load_sprites() const {
  for (int i = 0; i < count; ++i) sprite_frame_table.load_group_sprites(records[i].sprite_group);
}

int ObjectDescriptionList::index_of(int object_id) const {
  // If two kinds share an object id, the first one wins.
  for (int i = 0; i < count; ++i)
    if (records[i].object_id == object_id) return i;
  return -1;
}

void ObjectDescriptionList::pack_colours() {
  // Sized anew to match the current records, so indexes agree with the list after a reload. A
  // trail of 255, 128, 0 packs to 0xFF8000.
  packed_colours.assign(size_t(std::max(count, 0)), 0);
  for (int i = 0; i < count; ++i) {
    const uint8_t* c = records[i].trail_rgb;
    packed_colours[size_t(i)] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
  }
}

void OverlayDescriptionList::load_sprites() const {
  for (int i = 0; i < count; ++i) sprite_frame_table.load_group_sprites(records[i].sprite_group);
}

// Gives a position in records, not the id itself, so the result must be checked for -1 before it
// is used as an index.
int OverlayDescriptionList::find_row(int id) const {
  for (int i = 0; i < count; ++i)
    if (records[i].id == id) return i;
  return -1;
}

int16_t MonsterRaceListStruct::find_by_name(const char* name) const {
  if (!name) return -1;
  // Stops at row 32767, the last one the 16-bit result can hold.
  for (int i = 0; i < count && i <= INT16_MAX; ++i)
    if (same_word(records[i].name, name)) return static_cast<int16_t>(i);
  return -1;
}
