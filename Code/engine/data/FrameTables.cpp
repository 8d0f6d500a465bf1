// Animation frame tables: text and binary loading, image writing, lookups by time, group loading.
#include "engine/data/FrameTables.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/data/ByteReader.h"
#include "engine/data/LODFile.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/TextSplit.h"
#include "plat/files.h"
#include "plat/random.h"

// Builds four tables of timed animation frames from text lines or binary images, answers which
// frame of an animation shows at a given time, and loads the pictures of one animation.
// Consecutive records form a run: while a table loads from text, link_runs marks frames that
// continue into the next and stores the run's total duration in its first frame. Binary images
// carry those flags and totals ready made, so their loaders do not link again. Time lookups need
// the totals, and the load_group and loadIconTextures calls fill the slots that the lookups lead
// to. Each load releases the old records first, so pointers and frame numbers from before a reload
// no longer hold.
CSpriteFrameTable sprite_frame_table;
CTextureFrameTable texture_frame_table;
PlayerFrameTable player_frame_table;
IconFrameTable icon_frame_table;
// Called by load_group_sprites with a picture name and palette id; its result becomes the sprite
// index of one direction. While it is unset, that method loads palettes but leaves the sprite
// indices alone.
std::function<int(const char* name, int palette_id)> frame_table_sprite_loader;

namespace {

// Characters of a text-table line that are kept.
constexpr size_t kMaxLineChars = 489;
// Largest record count whose block size still fits the memory manager's int sizes.
constexpr int64_t kMaxRecordBytes = std::numeric_limits<int32_t>::max();

// ---- text helpers ----

// Every line of the file, each cut to its first 489 characters, without its line end.
std::vector<std::string> read_lines(std::FILE* f) {
  std::vector<std::string> lines;
  std::string line;
  // Tells a last line without a line end from nothing at all: "a\nb" gives two lines and "a\n"
  // gives one, with no empty line added. Blank lines inside the file are kept, so an index plus
  // one is the line number in the file.
  bool any = false;
  for (int c = std::getc(f);; c = std::getc(f)) {
    if (c == EOF || c == '\n') {
      if (c == EOF && !any) break;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
      any = false;
      if (c == EOF) break;
      continue;
    }
    any = true;
    // Characters beyond the limit are still consumed up to the line end, so the tail of a long
    // line cannot turn up as a line of its own.
    if (line.size() < kMaxLineChars) line.push_back(static_cast<char>(c));
  }
  return lines;
}

// A data line: it has fields and its first field does not begin with '/'.
bool is_data_line(const TableFields& f) { return f.count > 0 && f.fields[0][0] != '/'; }

// Bounds the index, so optional columns of a short line can be read without touching entries past
// the count.
const char* field(const TableFields& f, int i) { return i < f.count ? f.fields[i] : ""; }

// Keywords go through the same case-blind comparison as names, so "new" and "New" in the tables
// are the same word.
bool same_word(const char* a, const char* b) { return lod_name_compare(a, b) == 0; }

// atoi with saturation instead of overflow.
int32_t text_int(const char* s) {
  errno = 0;
  // Text without leading digits gives 0, which makes a non-numeric column count as zero. Callers
  // narrow the result further to the width of their field.
  const long long v = std::strtoll(s, nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Decimal scale times 65536, truncated and saturated (NaN gives 0).
int32_t text_scale(const char* s) {
  // For example "1.5" becomes 98304 and "0.5" becomes 32768. The range tests below must precede
  // the cast, because converting a double outside the int range is undefined.
  const double v = std::strtod(s, nullptr) * 65536.0;
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Copies text into a 12-byte name field, cut so that the field always ends in a zero byte.
void set_name(char (&out)[12], const char* text) {
  // The whole field is cleared because all 12 bytes go into the binary image. At most 11
  // characters are kept, so a name of 12 loses its last one.
  std::memset(out, 0, sizeof out);
  std::strncpy(out, text, sizeof out - 1);
}

// The name as a terminated text.
struct NameText {
  // A field read from a binary image may use all 12 bytes without a zero, hence the 13th byte. The
  // text lives as long as this object; a temporary lasts just to the end of its full expression.
  char text[13];
  explicit NameText(const char (&field_)[12]) {
    std::memcpy(text, field_, 12);
    text[12] = 0;
  }
};

int compare_name(const char* name, const char (&field_)[12]) {
  return lod_name_compare(name, NameText(field_).text);
}

// Gives zeroed records, which the loaders rely on when they OR flags into a fresh record. No
// constructor runs. Null means failure or a count of zero, so the caller has to look at the count
// to tell them apart.
template <typename T>
T* allocate_records(int64_t count, const char* tag) {
  if (count <= 0 || count * int64_t(sizeof(T)) > kMaxRecordBytes) return nullptr;
  void* block = memory_manager.alloc(nullptr, static_cast<int>(count * int64_t(sizeof(T))), tag);
  if (block) std::memset(block, 0, static_cast<size_t>(count) * sizeof(T));
  return static_cast<T*>(block);
}

// Takes the pointer by reference and clears it, so releasing a table twice, or releasing one that
// was never filled, does nothing.
template <typename T>
void free_records(T*& records) {
  if (records) memory_manager.free(records);
  records = nullptr;
}

// ---- runs ----

// Sets the continues flag on every frame whose next frame does not start an animation, then
// puts each run's total duration into its first frame.
template <typename Frame>
void link_runs(Frame* frames, int32_t count, uint32_t continues, uint32_t first) {
  // The last frame has no successor and gets no flag here. With four frames where 0 and 2 start
  // animations, frames 0 and 2 receive the continues flag.
  for (int32_t i = 0; i + 1 < count; ++i)
    if (!(frames[i + 1].flags & first)) frames[i].flags |= static_cast<decltype(frames[i].flags)>(continues);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t start = i;
    int64_t sum = frames[i].duration;
    // The inner loop moves i to the run's end, so the outer loop resumes at the next run.
    // Durations 10, 20, 5, 5 in two runs of two give totals 30 and 10 in frames 0 and 2; frames 1
    // and 3 keep a total of 0.
    while ((frames[i].flags & continues) && i + 1 < count) {
      ++i;
      sum += frames[i].duration;
    }
    frames[start].total = static_cast<decltype(frames[start].total)>(sum);
  }
}

// Walks from `frame` while the remaining time passes the current frame's duration, never past the
// run's last frame or the table's end.
template <typename Frame>
int32_t walk_run(const Frame* frames, int32_t count, int32_t frame, int64_t e, uint32_t continues) {
  int32_t f = frame;
  // The comparison is strict, so a remaining time equal to the duration stays on the frame. With
  // durations 10 and 20, e = 10 gives the first frame and e = 11 leaves 1 for the second. The
  // count test guards against an image whose last record claims to continue.
  while (frames[f].duration < e && (frames[f].flags & continues) && f + 1 < count) {
    e -= frames[f].duration;
    ++f;
  }
  return f;
}

// The frame of the run that `frame` starts at `time`: forwards with e = (time >> 3) mod total,
// backwards with e = total - (time mod total). A frame that does not continue, or whose total is
// not positive, is its own answer.
template <typename Frame>
int32_t frame_for_time(const Frame* frames, int32_t count, int32_t frame, int32_t time, uint32_t continues,
                       bool reversed) {
  // The frame number must already be in range; the public lookups check it. A frame in the middle
  // of a run built from text has a total of 0 and so answers with itself.
  const Frame& start = frames[frame];
  const int64_t total = start.total;
  if (!(start.flags & continues) || total <= 0) return frame;
  // With two frames of duration 10, the forward lookup at time 88 gives e = 11 and the second
  // frame. The reversed one at time 0 gives e = 20 and the second frame, and at time 10 gives e =
  // 10 and the first. The forward time counts eighths of a duration unit, the reversed time whole
  // units.
  const int64_t e = reversed ? total - (int64_t{time} % total) : (int64_t{time} >> 3) % total;
  return walk_run(frames, count, frame, e, continues);
}

// ---- images ----

void save_image(const char* winpath, const char* fail_text, size_t size,
                const std::function<void(uint8_t*)>& write) {
  // The image is built completely in memory before the file is touched. The callback must write no
  // more than size bytes, so each table's binary_size and write_binary have to change together.
  std::vector<uint8_t> bytes(size);
  write(bytes.data());
  const auto host = plat::resolve_path(winpath);
  if (!host || !plat::write_file_atomic(*host, bytes.data(), bytes.size())) fatal_error("%s", fail_text);
}

// Stores the low 16 bits, low byte first whatever the host's byte order, and moves the caller's
// pointer past them. The other put helpers advance the same pointer, so a record is written simply
// by calling them in field order.
void put16(uint8_t*& p, uint32_t v) {
  *p++ = static_cast<uint8_t>(v);
  *p++ = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t*& p, uint32_t v) {
  put16(p, v);
  put16(p, v >> 16);
}
void put_name(uint8_t*& p, const char (&name)[12]) {
  std::memcpy(p, name, 12);
  p += 12;
}

// Reads a u32 count and checks that `count` records of `record_size` bytes follow.
bool read_count(ByteReader& r, int32_t* count, size_t record_size) {
  // The count is bounded before it is narrowed, so it cannot turn negative, and it is compared
  // with the bytes left before any allocation is made for it. Zero records are accepted. The
  // caller's count is written on success alone.
  const uint32_t n = r.u32();
  if (!r.ok() || n > uint64_t(kMaxRecordBytes) / record_size || uint64_t(n) * record_size > r.remaining())
    return false;
  *count = static_cast<int32_t>(n);
  return true;
}

// Logs and returns, so the caller decides how to go on; the loaders then give false with an empty
// table.
void log_damaged(const char* image) {
  const std::string text = std::string(image) + " is damaged";
  write_error_log(text.c_str());
}

// ---- table loading ----

// The lines of the text table at `path`; a missing file is fatal, named after loader `who`.
std::vector<std::string> read_table_file(const char* path, const char* who) {
  std::FILE* f = plat::fopen(path, "r");
  if (!f) fatal_error("%s - Unable to open file: %s.", who, path);
  std::vector<std::string> lines = read_lines(f);
  std::fclose(f);
  return lines;
}

using SplitLine = TableFields (*)(const char* line);

// Fills one record per data line of a text table: every data line needs `min_fields` fields (fatal
// otherwise, named after loader `who`), then `fill(record, fields)` sets each record in line order.
// Gives false, with no records, when they cannot be allocated.
template <typename Frame, typename Fill>
bool load_text_records(const std::vector<std::string>& lines, const char* path, const char* who, SplitLine split,
                       int min_fields, const char* tag, Frame*& frames, int32_t& count, Fill fill) {
  int64_t wanted = 0;
  // The first pass counts and validates, so a short line is reported before anything is allocated.
  // The record block can then be taken once at its exact size.
  for (size_t i = 0; i < lines.size(); ++i) {
    const TableFields fields = split(lines[i].c_str());
    if (!is_data_line(fields)) continue;
    if (fields.count < min_fields)
      fatal_error("%s, too few arguments, %s line %i.", who, path, static_cast<int>(i + 1));
    ++wanted;
  }
  // A table without data lines is a success with null records and a count of 0. Calling the
  // allocator for it would look like a failure.
  if (wanted > 0) {
    frames = allocate_records<Frame>(wanted, tag);
    if (!frames) return false;
  }
  count = static_cast<int32_t>(wanted);

  // The second pass applies the same split and the same test as the first, so n ends exactly at
  // the counted number. If the two passes differed, fill could write past the block.
  int32_t n = 0;
  for (const std::string& line : lines) {
    const TableFields fields = split(line.c_str());
    if (is_data_line(fields)) fill(frames[n++], fields);
  }
  return true;
}

// Reads a binary image's record count and allocates that many records. A damaged image is logged
// and gives false with no records; `*out_of_memory` tells when the records cannot be allocated.
template <typename Frame>
bool start_binary_records(ByteReader& r, const char* image, const char* tag, Frame*& frames, int32_t& count,
                          bool* out_of_memory) {
  *out_of_memory = false;
  int32_t n = 0;
  // The check uses the record size in the file, while the allocation below uses the size of the
  // structure in memory.
  if (!read_count(r, &n, Frame::kSize)) {
    log_damaged(image);
    return false;
  }
  if (n > 0) {
    frames = allocate_records<Frame>(n, tag);
    if (!frames) {
      *out_of_memory = true;
      return false;
    }
  }
  // The count is set once the records exist, so a failed start leaves the released table's count
  // of 0 and later lookups find nothing.
  count = n;
  return true;
}

}  // namespace

// ==== sprite frames ====

bool CSpriteFrameTable::allocate(int32_t frames_wanted, int32_t animations_wanted) {
  // Takes the three blocks together or not at all. Afterwards the records are zeroed and the index
  // is not yet filled; the caller has to fill it and then call link_animation_frames before find
  // can be used.
  frames = allocate_records<SpriteFrame>(frames_wanted, "S Frames");
  animation_index = allocate_records<int16_t>(animations_wanted, "E Frames");
  animation_frames = allocate_records<SpriteFrame*>(animations_wanted, "P Frames");
  // A null block is an error just when its count is above zero. The release then frees whichever
  // blocks did succeed.
  if ((frames_wanted > 0 && !frames) || (animations_wanted > 0 && (!animation_index || !animation_frames))) {
    release();
    return false;
  }
  frame_count = frames_wanted;
  animation_count = animations_wanted;
  return true;
}

// Also puts the table back into the empty state that load and load_binary start from, including
// the remembered result of the last find.
void CSpriteFrameTable::release() {
  // The index and its references go with the frames they name.
  free_records(animation_frames);
  free_records(animation_index);
  free_records(frames);
  frame_count = 0;
  animation_count = 0;
  last_search = 0;
}

// The binary search in find depends on this order. It swaps index entries alone, so
// link_animation_frames must run afterwards to make the references follow.
void CSpriteFrameTable::sort_animation_index() {
  // Exchange sort by animation name (case-blind): equal names keep the order this sort gives.
  for (int32_t i = 0; i < animation_count; ++i)
    for (int32_t j = i + 1; j < animation_count; ++j)
      if (lod_name_compare(NameText(frames[animation_index[j]].animation_name).text,
                           NameText(frames[animation_index[i]].animation_name).text) < 0)
        std::swap(animation_index[i], animation_index[j]);
}

// Makes entry i of both arrays name the same frame: find compares names through the references and
// returns the number from the index. The index entries must be valid frame numbers by now.
void CSpriteFrameTable::link_animation_frames() {
  for (int32_t i = 0; i < animation_count; ++i) animation_frames[i] = &frames[animation_index[i]];
}

bool CSpriteFrameTable::load(const char* path) {
  release();
  const std::vector<std::string> lines = read_table_file(path, "CSpriteFrameTable::load");

  // Counts records and animation starts first, because both arrays are allocated at their final
  // size before any line is stored.
  int64_t wanted = 0, animations = 0;
  for (const std::string& line : lines) {
    const TableFields fields = split_table_line_tabs(line.c_str());
    if (!is_data_line(fields)) continue;
    ++wanted;
    if (same_word(field(fields, 2), "new")) ++animations;
  }
  // Animation index entries are 16-bit frame numbers.
  if (wanted > std::numeric_limits<int16_t>::max() + int64_t{1}) {
    write_error_log("CSpriteFrameTable::load - too many frames");
    return false;
  }
  if (!allocate(static_cast<int32_t>(wanted), static_cast<int32_t>(animations))) {
    write_error_log("CSpriteFrameTable::load - Out of Memory!");
    return false;
  }

  int32_t n = 0, a = 0;
  for (const std::string& line : lines) {
    const TableFields fields = split_table_line_tabs(line.c_str());
    if (!is_data_line(fields)) continue;
    SpriteFrame& s = frames[n];
    set_name(s.animation_name, field(fields, 0));
    set_name(s.sprite_name, field(fields, 1));
    // Every line marked "new" adds one index entry, matching the count of the first pass. Frames
    // without the mark belong to the run before them and cannot be found by name.
    if (same_word(field(fields, 2), "new")) {
      s.flags |= SPRITE_FRAME_FIRST;
      animation_index[a++] = static_cast<int16_t>(n);
    }
    s.palette_id = static_cast<int16_t>(text_int(field(fields, 3)));
    s.scale = text_scale(field(fields, 4));
    s.light_radius = static_cast<int16_t>(text_int(field(fields, 5)));
    // A light radius alone makes the frame luminous; the word "Luminous" in a later column does
    // the same for a frame whose radius is 0.
    if (s.light_radius != 0) s.flags |= SPRITE_FRAME_LUMINOUS;
    s.duration = static_cast<int16_t>(text_int(field(fields, 6)));
    // Sets how many pictures the eight directions share. Any value other than 1, 3 and 5 adds no
    // flags, which leaves one picture per direction unless mirror words follow.
    switch (text_int(field(fields, 7))) {
      case 1: s.flags |= SPRITE_FRAME_ONE_PICTURE; break;
      case 3: s.flags |= 0x1E000; break;  // three pictures, directions 5 to 7 mirrored
      case 5: s.flags |= 0xE000; break;   // five pictures, directions 5 to 7 mirrored
      default: break;
    }
    if (text_int(field(fields, 10)) == 1) s.flags |= SPRITE_FRAME_COLUMN11;
    if (text_int(field(fields, 11)) == 1) s.flags |= SPRITE_FRAME_COLUMN12;
    if (text_int(field(fields, 12)) == 1) s.flags |= SPRITE_FRAME_COLUMN13;
    // The remaining columns hold optional words in any order, and unknown words are ignored.
    for (int i = 13; i < fields.count; ++i) {
      const char* word = fields.fields[i];
      if (same_word(word, "Luminous")) {
        s.flags |= SPRITE_FRAME_LUMINOUS;
        continue;
      }
      // Builds "Mirror0" to "Mirror7" and sets the matching bit, so "Mirror6" sets
      // SPRITE_FRAME_MIRROR0 shifted left by 6. load_group_sprites later takes that direction from
      // picture 2.
      for (int d = 0; d < 8; ++d) {
        const char mirror[] = {'M', 'i', 'r', 'r', 'o', 'r', static_cast<char>('0' + d), 0};
        if (same_word(word, mirror)) s.flags |= SPRITE_FRAME_MIRROR0 << d;
      }
    }
    ++n;
  }
  // Linking needs the start flags of all frames, so it waits until the loop is done. Sorting must
  // come before the references are made.
  link_runs(frames, frame_count, SPRITE_FRAME_CONTINUES, SPRITE_FRAME_FIRST);
  sort_animation_index();
  link_animation_frames();
  return true;
}

size_t CSpriteFrameTable::binary_size() const {
  // Eight bytes for the two counts, then the records, then two bytes per index entry. The
  // references are left out because they are addresses and are rebuilt on loading.
  return 8 + size_t(frame_count) * SpriteFrame::kSize + size_t(animation_count) * 2;
}

// The field order here is the file format, and load_binary reads the same sequence. A field added
// to one must be added to the other and to SpriteFrame::kSize.
void CSpriteFrameTable::write_binary(uint8_t* out) const {
  put32(out, uint32_t(frame_count));
  put32(out, uint32_t(animation_count));
  for (int32_t i = 0; i < frame_count; ++i) {
    const SpriteFrame& s = frames[i];
    put_name(out, s.animation_name);
    put_name(out, s.sprite_name);
    for (int16_t index : s.sprite_index) put16(out, uint16_t(index));
    put32(out, uint32_t(s.scale));
    put32(out, s.flags);
    put16(out, uint16_t(s.light_radius));
    put16(out, uint16_t(s.palette_id));
    put16(out, uint16_t(s.palette_slot));
    put16(out, uint16_t(s.duration));
    put16(out, uint16_t(s.total));
    put16(out, uint16_t(s.unused));
  }
  // The index is stored in its sorted order, which load_binary takes over without sorting again.
  for (int32_t i = 0; i < animation_count; ++i) put16(out, uint16_t(animation_index[i]));
}

void CSpriteFrameTable::save_binary() const {
  save_image("data\\dsft.bin", "Unable to save dsft.bin!", binary_size(),
             [this](uint8_t* out) { write_binary(out); });
}

bool CSpriteFrameTable::load_binary(const uint8_t* data, size_t size) {
  release();
  ByteReader r(data, size);
  const uint32_t frames_in = r.u32();
  const uint32_t animations_in = r.u32();
  // The references of the index take 8 bytes each in memory.
  if (!r.ok() || frames_in > uint64_t(kMaxRecordBytes) / SpriteFrame::kSize ||
      animations_in > uint64_t(kMaxRecordBytes) / sizeof(SpriteFrame*) ||
      uint64_t(frames_in) * SpriteFrame::kSize + uint64_t(animations_in) * 2 > r.remaining()) {
    log_damaged("dsft.bin");
    return false;
  }
  if (!allocate(static_cast<int32_t>(frames_in), static_cast<int32_t>(animations_in))) {
    write_error_log("CSpriteFrameTable::load - Out of Memory!");
    return false;
  }
  // Flags and totals come from the image as they stand; link_runs is not called on this path.
  for (int32_t i = 0; i < frame_count; ++i) {
    SpriteFrame& s = frames[i];
    r.bytes(s.animation_name, 12);
    r.bytes(s.sprite_name, 12);
    for (int16_t& index : s.sprite_index) index = r.s16();
    s.scale = r.s32();
    s.flags = r.u32();
    s.light_radius = r.s16();
    s.palette_id = r.s16();
    s.palette_slot = r.s16();
    s.duration = r.s16();
    s.total = r.s16();
    s.unused = r.s16();
    // What a previous process had loaded means nothing here.
    std::fill(std::begin(s.sprite_index), std::end(s.sprite_index), int16_t{0});
    s.palette_slot = 0;
    // With the mark cleared, the next load_group_sprites call fetches the pictures instead of
    // returning early.
    s.flags &= ~SPRITE_FRAME_LOADED;
  }
  bool ok = r.ok();
  for (int32_t i = 0; i < animation_count && ok; ++i) {
    animation_index[i] = r.s16();
    // Each entry is checked because link_animation_frames turns it into an address within the
    // frames.
    ok = r.ok() && animation_index[i] >= 0 && animation_index[i] < frame_count;
  }
  // The table is emptied rather than left half filled, and this happens before any reference is
  // made from a bad index.
  if (!ok) {
    release();
    log_damaged("dsft.bin");
    return false;
  }
  link_animation_frames();
  return true;
}

int CSpriteFrameTable::find(const char* name) {
  int32_t low = 0, high = animation_count;
  int result = 0;
  if (name && animation_frames) {
    // Halves the range while more than 4 entries remain, then scans the rest. An equal name moves
    // low up to mid, so the match stays in the range. With 10 entries, mid is 5; a smaller name
    // leaves 0 to 4, and the next mid is 2.
    while (high - low > 4) {
      const int32_t mid = low + (high - low) / 2;
      if (compare_name(name, animation_frames[mid]->animation_name) < 0)
        high = mid;
      else
        low = mid;
    }
    // Where several animations share a name, the first match within the remaining range wins,
    // which need not be the first in the whole index.
    for (int32_t i = low; i < high; ++i)
      if (compare_name(name, animation_frames[i]->animation_name) == 0) {
        result = animation_index[i];
        break;
      }
  }
  // A missing name, a null name and an empty table all give 0, the same answer as a match at frame
  // 0.
  last_search = result;
  return result;
}

// A frame outside the table comes back unchanged, so the caller must still check the result before
// using it as an index.
int CSpriteFrameTable::frame_at(int frame, int32_t time) const {
  if (frame < 0 || frame >= frame_count) return frame;
  return frame_for_time(frames, frame_count, frame, time, SPRITE_FRAME_CONTINUES, false);
}

// Takes the time unshifted, unlike frame_at: the same number moves this lookup eight times as far
// through the run.
int CSpriteFrameTable::frame_at_reversed(int frame, int32_t time) const {
  if (frame < 0 || frame >= frame_count) return frame;
  return frame_for_time(frames, frame_count, frame, time, SPRITE_FRAME_CONTINUES, true);
}

void CSpriteFrameTable::load_group_sprites(int frame) {
  if (frame < 0 || frame >= frame_count || (frames[frame].flags & SPRITE_FRAME_LOADED)) return;
  // The mark goes on the frame asked for and not on the rest of the run, so a later call for a
  // middle frame loads from there again.
  frames[frame].flags |= SPRITE_FRAME_LOADED;
  for (int32_t f = frame;; ++f) {
    SpriteFrame& s = frames[f];
    s.palette_slot = static_cast<int16_t>(palette_manager.load_palette(s.palette_id));
    if (frame_table_sprite_loader) {
      const NameText base(s.sprite_name);
      for (int d = 0; d < 8; ++d) {
        char name[16];
        // One picture serves all eight directions, so its name gets no direction digit.
        if (s.flags & SPRITE_FRAME_ONE_PICTURE) {
          std::snprintf(name, sizeof name, "%s", base.text);
        } else {
          int picture = d;
          if (s.flags & SPRITE_FRAME_THREE_PICTURES) {
            // Directions 7, 0 and 1 share picture 0, directions 2 and 6 picture 2, and directions
            // 3, 4 and 5 picture 4. This test comes before the mirror test because such frames
            // also carry mirror flags.
            picture = (d == 0 || d == 1 || d == 7) ? 0 : (d == 2 || d == 6) ? 2 : 4;
          } else if (d != 0 && d != 4 && (s.flags & (SPRITE_FRAME_MIRROR0 << d))) {
            picture = 8 - d;  // the opposite side's picture, drawn mirrored
          }
          // At most 12 characters, one digit and the closing zero make 14 bytes, which fits the
          // buffer of 16.
          std::snprintf(name, sizeof name, "%s%d", base.text, picture);
        }
        s.sprite_index[d] = static_cast<int16_t>(frame_table_sprite_loader(name, s.palette_id));
      }
    }
    if (!(s.flags & SPRITE_FRAME_CONTINUES) || f + 1 >= frame_count) break;
  }
}

// Clears the marks but keeps the stored slots and sprite indices. Those are replaced when
// load_group_sprites is next called for the frame.
void CSpriteFrameTable::clear_loaded_marks() {
  for (int32_t i = 0; i < frame_count; ++i) frames[i].flags &= ~SPRITE_FRAME_LOADED;
}

// ==== texture frames ====

void CTextureFrameTable::release() {
  free_records(frames);
  count = 0;
}

bool CTextureFrameTable::load(const char* path) {
  release();
  const char* who = "CTextureFrameTable::load";
  const std::vector<std::string> lines = read_table_file(path, who);
  // A line needs a name and a duration; the word "New" may stand in any column after them. Running
  // out of memory ends the program here, while the sprite table reports it and gives false.
  const bool loaded = load_text_records(lines, path, who, split_table_line, 2, "Txt Frames", frames, count,
                                        [](TextureFrame& t, const TableFields& fields) {
                                          set_name(t.name, fields.fields[0]);
                                          t.duration = static_cast<int16_t>(text_int(fields.fields[1]));
                                          for (int i = 2; i < fields.count; ++i)
                                            if (same_word(fields.fields[i], "New")) t.flags |= TEXTURE_FRAME_FIRST;
                                        });
  if (!loaded) fatal_error("CTextureFrameTable::load - Out of Memory!");
  link_runs(frames, count, TEXTURE_FRAME_CONTINUES, TEXTURE_FRAME_FIRST);
  return true;
}

// Each record is a 12-byte name and four 16-bit values, 20 bytes, so three records make an image
// of 64 bytes.
size_t CTextureFrameTable::binary_size() const { return 4 + size_t(count) * TextureFrame::kSize; }

void CTextureFrameTable::write_binary(uint8_t* out) const {
  put32(out, uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const TextureFrame& t = frames[i];
    put_name(out, t.name);
    put16(out, uint16_t(t.texture_slot));
    put16(out, uint16_t(t.duration));
    put16(out, uint16_t(t.total));
    put16(out, t.flags);
  }
}

void CTextureFrameTable::save_binary() const {
  save_image("data\\dtft.bin", "Unable to save dtft.bin!", binary_size(),
             [this](uint8_t* out) { write_binary(out); });
}

bool CTextureFrameTable::load_binary(const uint8_t* data, size_t size) {
  release();
  ByteReader r(data, size);
  bool out_of_memory = false;
  if (!start_binary_records(r, "dtft.bin", "Txt Frames", frames, count, &out_of_memory)) {
    if (out_of_memory) fatal_error("CTextureFrameTable::load - Out of Memory!");
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    TextureFrame& t = frames[i];
    r.bytes(t.name, 12);
    // The value is dropped, but it has to be read to bring the reader to the duration that
    // follows.
    r.s16();  // the slot a previous process had loaded
    t.texture_slot = 0;
    t.duration = r.s16();
    t.total = r.s16();
    t.flags = r.u16();
  }
  return true;
}

// Compares every record's name, not just those that start a run, and returns the first match. Here
// a missing name gives -1, unlike the 0 of the sprite and icon lookups.
int CTextureFrameTable::find(const char* name) const {
  if (!name) return -1;
  for (int32_t i = 0; i < count; ++i)
    if (compare_name(name, frames[i].name) == 0) return i;
  return -1;
}

// Gives the slot stored in the record, so the run must have gone through load_group_textures
// first; until then the slot is 0.
int CTextureFrameTable::texture_at(int frame, int32_t time) const {
  if (frame < 0 || frame >= count) return -1;
  return frames[frame_for_time(frames, count, frame, time, TEXTURE_FRAME_CONTINUES, false)].texture_slot;
}

void CTextureFrameTable::load_group_textures(int frame) {
  if (frame < 0 || frame >= count) return;
  for (int32_t f = frame;; ++f) {
    TextureFrame& t = frames[f];
    const int slot = bitmaps_archive.load_texture(NameText(t.name).text, LODTextureArchive::kNoPalette);
    t.texture_slot = static_cast<int16_t>(slot);
    // The slot is stored whatever its value, but the texture and its palette are touched just when
    // it lies within the archive's range.
    if (slot >= 0 && slot < LODTextureArchive::kMaxTextures) {
      LODTexture& texture = bitmaps_archive.texture(slot);
      texture.palette_slot = static_cast<int16_t>(palette_manager.load_palette(texture.palette_id));
    }
    // The second test ends the walk at the table's last record even if an image marks that record
    // as continuing.
    if (!(t.flags & TEXTURE_FRAME_CONTINUES) || f + 1 >= count) break;
  }
}

// ==== portrait frames ====

void PlayerFrameTable::release() {
  free_records(frames);
  count = 0;
}

bool PlayerFrameTable::load(const char* path) {
  release();
  const char* who = "PlayerFrameTable::load";
  const std::vector<std::string> lines = read_table_file(path, who);
  // The three numeric columns are required. texture_frame is stored as a plain number and is not
  // checked against the texture table.
  const bool loaded = load_text_records(lines, path, who, split_table_line, 3, "P Frames", frames, count,
                                        [](PlayerFrame& p, const TableFields& fields) {
                                          p.expression = static_cast<uint16_t>(text_int(fields.fields[0]));
                                          p.texture_frame = static_cast<uint16_t>(text_int(fields.fields[1]));
                                          p.duration = static_cast<uint16_t>(text_int(fields.fields[2]));
                                          for (int i = 3; i < fields.count; ++i)
                                            if (same_word(fields.fields[i], "New")) p.flags |= PLAYER_FRAME_FIRST;
                                        });
  if (!loaded) fatal_error("PlayerFrameTable::load - Out of Memory!");
  link_runs(frames, count, PLAYER_FRAME_CONTINUES, PLAYER_FRAME_FIRST);
  return true;
}

// Five 16-bit values make 10 bytes per record, after the 4-byte count.
size_t PlayerFrameTable::binary_size() const { return 4 + size_t(count) * PlayerFrame::kSize; }

void PlayerFrameTable::write_binary(uint8_t* out) const {
  put32(out, uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const PlayerFrame& p = frames[i];
    put16(out, p.expression);
    put16(out, p.texture_frame);
    put16(out, p.duration);
    put16(out, p.total);
    put16(out, p.flags);
  }
}

void PlayerFrameTable::to_file() const {
  save_image("data\\dpft.bin", "Unable to save dpft.bin!", binary_size(),
             [this](uint8_t* out) { write_binary(out); });
}

bool PlayerFrameTable::from_file(const uint8_t* data, size_t size) {
  release();
  ByteReader r(data, size);
  bool out_of_memory = false;
  if (!start_binary_records(r, "dpft.bin", "P Frames", frames, count, &out_of_memory)) {
    if (out_of_memory) fatal_error("PlayerFrameTable::load - Out of Memory!");
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    PlayerFrame& p = frames[i];
    p.expression = r.u16();
    p.texture_frame = r.u16();
    p.duration = r.u16();
    p.total = r.u16();
    p.flags = r.u16();
  }
  return true;
}

// An expression that is not in the table gives entry 0, so the caller gets the first portrait
// frame instead of an error. In an empty table that entry does not exist, and get_frame answers it
// with null.
int PlayerFrameTable::find_expression(int expression) const {
  for (int32_t i = 0; i < count; ++i)
    if (frames[i].expression == expression) return i;
  return 0;
}

const PlayerFrame* PlayerFrameTable::get_frame(int entry, int32_t time) const {
  if (entry < 0 || entry >= count) return nullptr;
  return &frames[frame_for_time(frames, count, entry, time, PLAYER_FRAME_CONTINUES, false)];
}

int PlayerFrameTable::get_idle_frame(int entry, int32_t* time, int32_t step) const {
  if (entry < 0 || entry >= count) return entry;
  // Summed in 64 bits so that a large time plus the step cannot overflow. An entry outside the
  // table returns before the time is read or changed.
  const int64_t t = int64_t{*time} + step;
  // Time counts eighths of a duration unit, so an entry of duration 10 is held while the new time
  // is below 80.
  if (t < int64_t{frames[entry].duration} * 8) {
    *time = static_cast<int32_t>(t);
    return entry;
  }
  // Picks one of the entries 21 to 24; the test below covers tables too short to hold the one
  // picked.
  const int next = 21 + plat::crt_rand() % 4;
  if (next >= count) {
    // No talking faces in this table: start the entry over.
    *time = 0;
    return entry;
  }
  // The leftover is reduced below the next frame's duration before it is scaled, so the new time
  // starts inside that frame. With t = 86 and a duration of 6, 86 mod 6 is 2 and the time becomes
  // 16, below the limit of 48. A duration of 0 is kept out of the division.
  const int64_t duration = frames[next].duration;
  *time = duration > 0 ? static_cast<int32_t>((t % duration) * 8) : 0;
  return next;
}

// ==== icon frames ====

void IconFrameTable::release() {
  free_records(frames);
  count = 0;
}

bool IconFrameTable::loadText(const char* path) {
  release();
  const std::vector<std::string> lines = read_table_file(path, "IconFrameTable::load");
  // Three columns are required and the duration in the fourth is optional, which is why it is read
  // through field. The start word is looked for in the third column alone.
  const bool loaded = load_text_records(lines, path, "IconFrameTable::loadText", split_table_line_tabs, 3, "I Frames",
                                        frames, count, [](IconFrame& icon, const TableFields& fields) {
                                          set_name(icon.animation_name, fields.fields[0]);
                                          set_name(icon.texture_name, fields.fields[1]);
                                          if (same_word(fields.fields[2], "new")) icon.flags |= ICON_FRAME_FIRST;
                                          icon.duration = static_cast<int16_t>(text_int(field(fields, 3)));
                                        });
  // A failed allocation is passed on as false, and the table stays empty.
  if (!loaded) return false;
  link_runs(frames, count, ICON_FRAME_CONTINUES, ICON_FRAME_FIRST);
  return true;
}

// Two 12-byte names and four 16-bit values make 32 bytes per record, after the 4-byte count.
size_t IconFrameTable::binary_size() const { return 4 + size_t(count) * IconFrame::kSize; }

void IconFrameTable::write_binary(uint8_t* out) const {
  put32(out, uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const IconFrame& icon = frames[i];
    put_name(out, icon.animation_name);
    put_name(out, icon.texture_name);
    put16(out, uint16_t(icon.duration));
    put16(out, uint16_t(icon.total));
    put16(out, icon.flags);
    // The slot is the last value of an icon record, while a texture record has it directly after
    // the name.
    put16(out, uint16_t(icon.texture_slot));
  }
}

void IconFrameTable::toFile() const {
  save_image("data\\dift.bin", "Unable to save dift.bin!", binary_size(),
             [this](uint8_t* out) { write_binary(out); });
}

bool IconFrameTable::fromFile(const uint8_t* data, size_t size) {
  release();
  ByteReader r(data, size);
  bool out_of_memory = false;
  // Damage and lack of memory both give false here, so the out-of-memory result is not looked at.
  if (!start_binary_records(r, "dift.bin", "I Frames", frames, count, &out_of_memory)) {
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    IconFrame& icon = frames[i];
    r.bytes(icon.animation_name, 12);
    r.bytes(icon.texture_name, 12);
    icon.duration = r.s16();
    icon.total = r.s16();
    icon.flags = r.u16();
    r.s16();  // the slot a previous process had loaded
    icon.texture_slot = 0;
  }
  return true;
}

// Null and unknown names give 0, which is also the number of the first icon, so a caller cannot
// tell a miss from a match there.
int IconFrameTable::findIcon(const char* name) const {
  if (!name) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (compare_name(name, frames[i].animation_name) == 0) return i;
  return 0;
}

// The result points into the table and is valid until the next release or load. Null is given for
// an entry outside the table.
const IconFrame* IconFrameTable::getFrame(int entry, int32_t time) const {
  if (entry < 0 || entry >= count) return nullptr;
  return &frames[frame_for_time(frames, count, entry, time, ICON_FRAME_CONTINUES, false)];
}

void IconFrameTable::loadIconTextures(int entry) {
  if (entry < 0 || entry >= count) return;
  // Loads from the given entry to the end of its run. No mark is kept, so each call asks the
  // archive again for every frame and stores the slots it returns.
  for (int32_t f = entry;; ++f) {
    IconFrame& icon = frames[f];
    icon.texture_slot = static_cast<int16_t>(
        icons_archive.load_texture(NameText(icon.texture_name).text, LODTextureArchive::kPalette16));
    if (!(icon.flags & ICON_FRAME_CONTINUES) || f + 1 >= count) break;
  }
}
