// Animation frame tables: the sprite frame table `sprite_frame_table` (world sprites, eight view
// directions per frame), the texture frame table `texture_frame_table` (animated world textures),
// the portrait frame table `player_frame_table` (party portrait expressions) and the icon frame
// table `icon_frame_table` (animated interface icons).
//
// Owned by the engine shell. Start-up fills each table either from its text source (with
// "-usedefs": load / loadText, then the image writer) or from its binary image read out of the
// events archive (load_binary / from_file / fromFile). The renderers, the billboard collectors, the
// portraits, the interface and the spell effects look frames up by time.
//
// A table is a list of frames grouped into animations: an animation is a run of consecutive
// frames; a frame continues into the next one (flag 0x1) unless the next one starts an animation.
// The first frame of a run holds the run's total duration. Durations count in units of 8
// game-timer ticks; lookups take times in ticks. Every walk over a run stops at the run's last
// frame and at the table's end, whatever the stored totals say.
//
// Records keep the byte layout of the binary images. Names are 12-byte fields that need not end in
// a zero byte: read them with frame_name. Records live in memory-manager blocks (tags "S Frames",
// "E Frames", "P Frames", "Txt Frames", "I Frames"); release() gives them back. The tables have no
// destructor of their own: the memory manager owns the blocks for the life of the process.
//
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// The text of a 12-byte name field, up to its first zero byte or its end.
inline std::string_view frame_name(const char (&field)[12]) {
  size_t n = 0;
  while (n < sizeof field && field[n] != 0) ++n;
  return {field, n};
}

// ---- sprite frames ----

constexpr uint32_t SPRITE_FRAME_CONTINUES = 0x1;
constexpr uint32_t SPRITE_FRAME_LUMINOUS = 0x2;
constexpr uint32_t SPRITE_FRAME_FIRST = 0x4;
constexpr uint32_t SPRITE_FRAME_ONE_PICTURE = 0x10;
constexpr uint32_t SPRITE_FRAME_COLUMN13 = 0x20;
constexpr uint32_t SPRITE_FRAME_LOADED = 0x80;
constexpr uint32_t SPRITE_FRAME_MIRROR0 = 0x100;  // << d: direction d drawn mirrored
constexpr uint32_t SPRITE_FRAME_THREE_PICTURES = 0x10000;
constexpr uint32_t SPRITE_FRAME_COLUMN12 = 0x20000;
constexpr uint32_t SPRITE_FRAME_COLUMN11 = 0x40000;

struct SpriteFrame {
  static constexpr size_t kSize = 60;

  char animation_name[12];
  char sprite_name[12];
  int16_t sprite_index[8];  // per view direction, filled when the group's sprites are loaded
  int32_t scale;            // 16.16
  uint32_t flags;
  int16_t light_radius;
  int16_t palette_id;
  int16_t palette_slot;     // filled when loaded
  int16_t duration;
  int16_t total;            // total duration of the run (first frame)
  int16_t unused;
};
static_assert(sizeof(SpriteFrame) == SpriteFrame::kSize);
static_assert(offsetof(SpriteFrame, sprite_index) == 24 && offsetof(SpriteFrame, scale) == 40 &&
              offsetof(SpriteFrame, flags) == 44 && offsetof(SpriteFrame, light_radius) == 48 &&
              offsetof(SpriteFrame, duration) == 54 && offsetof(SpriteFrame, total) == 56);

// The sprite archive's side of the sprite frame table: load_sprite(name, palette id) of the sprite
// archive, giving the sprite's slot. The sprite archive fills it when it is created; while it is
// unset, loading a group loads its palettes only and leaves the sprite indices as they are.
extern std::function<int(const char* name, int palette_id)> frame_table_sprite_loader;

class CSpriteFrameTable {
 public:
  CSpriteFrameTable() = default;
  CSpriteFrameTable(const CSpriteFrameTable&) = delete;
  CSpriteFrameTable& operator=(const CSpriteFrameTable&) = delete;

  // Parses the text table (fields at TAB and comma). Ends the program with "CSpriteFrameTable::load
  // - Unable to open file: %s." when it cannot be opened; false (after "CSpriteFrameTable::load -
  // Out of Memory!" in the error log) when the records cannot be allocated.
  bool load(const char* path);
  // Writes "data\dsft.bin"; ends the program with "Unable to save dsft.bin!" on failure.
  void save_binary() const;
  // The image as bytes, for save_binary and the tests.
  size_t binary_size() const;
  void write_binary(uint8_t* out) const;
  // Takes frames and animation index from an image in memory (the references are rebuilt). A
  // damaged image (counts past the data, an index outside the frames) is refused whole: false,
  // a line in the error log and an empty table.
  bool load_binary(const uint8_t* data, size_t size);
  void release();

  // Frame number of the named animation's first frame, 0 when absent (kept in last_search).
  int find(const char* name);
  // The frame shown at `time` (ticks) of the animation that `frame` starts; a frame outside the
  // table comes back as it is.
  int frame_at(int frame, int32_t time) const;
  // The same, running backwards (time not divided by 8).
  int frame_at_reversed(int frame, int32_t time) const;
  // Loads the palettes and sprites of every frame of the animation once.
  void load_group_sprites(int frame);
  void clear_loaded_marks();

  int32_t frame_count = 0;
  int32_t animation_count = 0;
  int32_t last_search = 0;
  SpriteFrame* frames = nullptr;               // "S Frames"
  int16_t* animation_index = nullptr;          // first frames, by animation name ("E Frames")
  SpriteFrame** animation_frames = nullptr;    // the frames the index names ("P Frames")

 private:
  bool allocate(int32_t frames_wanted, int32_t animations_wanted);
  void sort_animation_index();
  void link_animation_frames();
};

// ---- texture frames ----

constexpr uint16_t TEXTURE_FRAME_CONTINUES = 0x1;
constexpr uint16_t TEXTURE_FRAME_FIRST = 0x2;

struct TextureFrame {
  static constexpr size_t kSize = 20;

  char name[12];          // a texture of the bitmaps archive
  int16_t texture_slot;   // filled when loaded
  int16_t duration;
  int16_t total;
  uint16_t flags;
};
static_assert(sizeof(TextureFrame) == TextureFrame::kSize);
static_assert(offsetof(TextureFrame, texture_slot) == 12 && offsetof(TextureFrame, flags) == 18);

class CTextureFrameTable {
 public:
  CTextureFrameTable() = default;
  CTextureFrameTable(const CTextureFrameTable&) = delete;
  CTextureFrameTable& operator=(const CTextureFrameTable&) = delete;

  // Parses the text table (fields at TAB, blank and comma). Ends the program when the file cannot
  // be opened, when a data line has fewer than 2 fields and when memory runs out.
  bool load(const char* path);
  void save_binary() const;  // "data\dtft.bin"
  size_t binary_size() const;
  void write_binary(uint8_t* out) const;
  bool load_binary(const uint8_t* data, size_t size);
  void release();

  // Index of the frame with that name (case-blind), -1 when absent.
  int find(const char* name) const;
  // Texture slot of the frame shown at `time`; -1 for a frame outside the table.
  int texture_at(int frame, int32_t time) const;
  // Loads each frame's texture from the bitmaps archive and its palette.
  void load_group_textures(int frame);

  int32_t count = 0;
  TextureFrame* frames = nullptr;  // "Txt Frames"
};

// ---- portrait frames ----

constexpr uint16_t PLAYER_FRAME_CONTINUES = 0x1;
constexpr uint16_t PLAYER_FRAME_FIRST = 0x4;

struct PlayerFrame {
  static constexpr size_t kSize = 10;

  uint16_t expression;
  uint16_t texture_frame;  // which portrait picture
  uint16_t duration;
  uint16_t total;
  uint16_t flags;
};
static_assert(sizeof(PlayerFrame) == PlayerFrame::kSize);

class PlayerFrameTable {
 public:
  PlayerFrameTable() = default;
  PlayerFrameTable(const PlayerFrameTable&) = delete;
  PlayerFrameTable& operator=(const PlayerFrameTable&) = delete;

  // Parses the text table (fields at TAB, blank and comma); at least 3 fields per data line.
  bool load(const char* path);
  void to_file() const;  // "data\dpft.bin"
  size_t binary_size() const;
  void write_binary(uint8_t* out) const;
  bool from_file(const uint8_t* data, size_t size);
  void release();

  // Index of the first entry with that expression id, 0 when absent.
  int find_expression(int expression) const;
  // The entry shown at `time` of the animation that `entry` starts; null outside the table.
  const PlayerFrame* get_frame(int entry, int32_t time) const;
  // Talking face: advances *time by `step`; once the entry's duration x 8 is reached, moves to one
  // of entries 21 to 24 (the runtime's random number mod 4) and restarts the time within it.
  // Returns the entry.
  int get_idle_frame(int entry, int32_t* time, int32_t step) const;

  int32_t count = 0;
  PlayerFrame* frames = nullptr;  // "P Frames"
};

// ---- icon frames ----

constexpr uint16_t ICON_FRAME_CONTINUES = 0x1;
constexpr uint16_t ICON_FRAME_FIRST = 0x4;

struct IconFrame {
  static constexpr size_t kSize = 32;

  char animation_name[12];
  char texture_name[12];  // a texture of the icons archive
  int16_t duration;
  int16_t total;
  uint16_t flags;
  int16_t texture_slot;   // filled when loaded
};
static_assert(sizeof(IconFrame) == IconFrame::kSize);
static_assert(offsetof(IconFrame, duration) == 24 && offsetof(IconFrame, texture_slot) == 30);

class IconFrameTable {
 public:
  IconFrameTable() = default;
  IconFrameTable(const IconFrameTable&) = delete;
  IconFrameTable& operator=(const IconFrameTable&) = delete;

  // Parses the text table (fields at TAB and comma); at least 3 fields per data line. Out of
  // memory gives false.
  bool loadText(const char* path);
  void toFile() const;  // "data\dift.bin"
  size_t binary_size() const;
  void write_binary(uint8_t* out) const;
  bool fromFile(const uint8_t* data, size_t size);
  void release();

  // Index of the frame with that animation name (case-blind), 0 when absent.
  int findIcon(const char* name) const;
  // The frame shown at `time` of the animation that `entry` starts; null outside the table.
  const IconFrame* getFrame(int entry, int32_t time) const;
  // Loads each frame's texture from the icons archive with its 16-bit palette.
  void loadIconTextures(int entry);

  int32_t count = 0;
  IconFrame* frames = nullptr;  // "I Frames"
};

extern CSpriteFrameTable sprite_frame_table;
extern CTextureFrameTable texture_frame_table;
extern PlayerFrameTable player_frame_table;
extern IconFrameTable icon_frame_table;
