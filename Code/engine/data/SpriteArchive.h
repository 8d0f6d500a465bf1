// The sprite archive and the software sprite drawers.
//
// Owned by the engine shell; one instance, `sprite_archive`. Start-up opens "data\sprites.lod"
// (or "data\spriteLO.lod" in the low-resolution mode), switches the hardware path on and, once the
// resident sprites are loaded, marks the count as permanent. The sprite frame table loads the
// sprites of its animations through load_sprite (the archive fills frame_table_sprite_loader when
// `sprite_archive` is opened); levels load theirs above the permanent mark and release them when
// unloaded. The software renderers (billboards, spell effects) draw a slot with
// LODSprite::draw_scaled or LODSprite::draw.
//
// A sprite entry of the directory "sprites08": a 32-byte header, one 8-byte row record per row
// (first x, last x, offset of the row's pixels; first x -1 for an empty row) and the pixel data
// (zlib-packed when the unpacked size is not 0), one byte per pixel, 0 transparent. Everything is
// checked before a slot keeps it: the row table and the stored data must lie inside the entry, a
// packed body must inflate to exactly its stated size, and every row's span must lie inside the
// sprite's width and its pixels inside the data. An entry that fails a check is treated as absent
// (the "pending" sprite answers) and noted in the error log.
//
// In memory the row records keep the file's layout (their offsets); the live pointer to each
// row's first pixel sits in an array beside them (row_pixels).
//
// Hardware sprites: when the display's Direct3D renderer runs, each slot also gets a
// HardwareSprite whose texture the display makes from its hardware sprite archive
// (HiScreen16::LoadTexture).
//
// Main thread only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/data/LODFile.h"

namespace plat {
class DirectDrawSurface;
class Direct3DTexture;
}

// In-memory sprite flag: the buffers belong to someone else and are not freed on release.
constexpr uint16_t SPRITE_NOT_OWNED = 0x400;

// Flags of SpriteDrawRequest.
constexpr uint32_t SPRITE_DRAW_UPSIDE_DOWN = 0x1;
constexpr uint32_t SPRITE_DRAW_MIRRORED = 0x4;
constexpr uint32_t SPRITE_DRAW_NO_CLIP = 0x8;
constexpr uint32_t SPRITE_DRAW_LOWERED = 0x800;  // placed half the unscaled height lower

// The 32-byte header of a sprite entry (little-endian in the file).
struct LODSpriteHeader {
  static constexpr size_t kSize = 32;

  char name[12];
  uint32_t stored_size;    // bytes of pixel data after the row table
  int16_t width, height;
  int16_t palette_id;
  int16_t unused22, unused24;
  uint16_t flags;
  uint32_t unpacked_size;  // 0: stored as is; else the size zlib inflates the data to

  // Reads 32 bytes (the name need not be terminated).
  void parse(const uint8_t* bytes);
  void serialize(uint8_t* out) const;
};
static_assert(sizeof(LODSpriteHeader) == LODSpriteHeader::kSize);
static_assert(offsetof(LODSpriteHeader, stored_size) == 12 && offsetof(LODSpriteHeader, width) == 16 &&
              offsetof(LODSpriteHeader, palette_id) == 20 && offsetof(LODSpriteHeader, flags) == 26 &&
              offsetof(LODSpriteHeader, unpacked_size) == 28);

// One row record of the row table, as stored.
struct SpriteRowRecord {
  static constexpr size_t kSize = 8;

  int16_t first_x;  // -1: the row is empty
  int16_t last_x;
  uint32_t offset;  // of the row's first pixel within the pixel data
};
static_assert(sizeof(SpriteRowRecord) == SpriteRowRecord::kSize);

// The parameter block of the software draws.
struct SpriteDrawRequest {
  uint16_t* target = nullptr;  // 16-bit pixels
  int32_t pitch = 0;           // pixels per row of the target
  // The target's size: nothing is drawn outside it, whatever the flags say.
  int32_t target_width = 640, target_height = 480;
  uint32_t* depth_buffer = nullptr;  // the object-id buffer, 640 values per row (480 rows)
  int32_t x = 0;  // screen column of the sprite's horizontal centre
  int32_t y = 0;  // screen row of its bottom
  int32_t horizontal_scale = 0x10000, vertical_scale = 0x10000;  // 16.16
  const uint16_t* palette = nullptr;  // 256 colours (a shade row)
  // Written into the object-id buffer where the sprite draws (depth high, object id low); drawn
  // only where the buffer holds at least this value. 0: no depth test.
  uint32_t depth = 0;
  uint32_t flags = 0;  // SPRITE_DRAW_*
  int32_t clip_left = 0, clip_top = 0, clip_right = 639, clip_bottom = 479;  // inclusive
};

// A loaded sprite: the header numbers (with the name asked for, and the palette id replaced by
// the palette manager's slot once load_sprite has loaded it), the row records and the pixels,
// in memory-manager blocks tagged with the sprite's name.
class LODSprite {
 public:
  static constexpr int kDepthBufferWidth = 640;
  static constexpr int kDepthBufferHeight = 480;

  LODSprite() = default;
  ~LODSprite() { release(); }
  LODSprite(const LODSprite&) = delete;
  LODSprite& operator=(const LODSprite&) = delete;

  bool in_use() const { return name[0] != 0; }
  // Frees the buffers (unless SPRITE_NOT_OWNED), clears the flags, the buffers, the name and the
  // header numbers.
  void release();

  // Scaled, mirrored or upside down, clipped and depth-tested. Nothing for a scale of 0 or less.
  void draw_scaled(const SpriteDrawRequest& request) const;
  // Unscaled, without the clip rectangle or depth test: the bottom row at y, centred on x (cut
  // to the target only).
  void draw(const SpriteDrawRequest& request) const;

  char name[16] = {};  // archive names run to 15 characters
  uint32_t stored_size = 0;
  int16_t width = 0, height = 0;
  int16_t palette_id = 0;
  int16_t unused22 = 0, unused24 = 0;
  uint16_t flags = 0;
  uint32_t unpacked_size = 0;
  SpriteRowRecord* rows = nullptr;       // height records
  const uint8_t** row_pixels = nullptr;  // height live pointers, null for an empty row
  uint8_t* pixels = nullptr;
  int32_t pixel_bytes = 0;               // bytes the pixel buffer holds
};

// A slot's hardware texture: a copy of the name (a 20-byte memory-manager block tagged with the
// name), the palette id, the surface and texture, and the placement the hardware sprite archive
// supplies. Plain data: the table of 1500 records is one memory-manager block.
struct HardwareSprite {
  char* name;
  int16_t palette_id;
  plat::DirectDrawSurface* surface;
  plat::Direct3DTexture* texture;
  int32_t content_left, content_top;
  int32_t frame_width, frame_height;  // the whole sprite frame (from the sprite's header first)
  int32_t content_width, content_height;

  // Frees the name copy, releases surface and texture.
  void release();
};


class LODSpriteArchive {
 public:
  static constexpr int kMaxSprites = 1500;
  static constexpr int kMaxNameLength = 15;

  LODSpriteArchive();
  ~LODSpriteArchive();
  LODSpriteArchive(const LODSpriteArchive&) = delete;
  LODSpriteArchive& operator=(const LODSpriteArchive&) = delete;

  // Opens the archive read-only and selects "sprites08"; true when both succeed.
  bool open(const char* path);

  // Slot of the sprite, loading it when needed, its palette loaded through the palette manager;
  // a missing name gives the slot of "pending" (software path). -1 when the table is full, or
  // when neither the name nor "pending" can be found (the hardware path: when the name is absent).
  int load_sprite(const char* name, int palette_id);
  // Reads one entry into a slot: -1 when absent or damaged, 1 when read.
  int load_sprite_file(int slot, const char* name);

  // Releases slots first to end - 1 with their hardware records.
  void release_range(int first, int end);
  // Releases the slots from the permanent mark up and lowers the count to it.
  void release_level_sprites();
  // The same down to the temporary mark.
  void release_temporary_sprites();
  // Start-up, once the resident sprites are loaded: the permanent mark becomes the count (it is
  // never lowered).
  void mark_permanent();
  // When a level's actors are prepared: the temporary mark becomes the larger of the count and
  // the permanent mark; the permanent mark is raised to the count start-up marked when lower.
  void set_temporary_mark();

  void restore_lost_hw_sprites();
  void release_hw_sprites();
  void reload_hw_sprites();

  // Slot of a loaded sprite by name (case-blind; among the hardware records while the Direct3D
  // renderer runs), or -1.
  int find(const char* name) const;

  // State.
  LODFile& file() { return file_; }
  LODSprite& sprite(int slot) { return slots_[static_cast<size_t>(slot)]; }
  const LODSprite& sprite(int slot) const { return slots_[static_cast<size_t>(slot)]; }
  int count() const { return count_; }
  int permanent_mark() const { return permanent_mark_; }
  int temporary_mark() const { return temporary_mark_; }
  bool hardware_enabled() const { return hardware_; }
  void set_hardware_enabled(bool on) { hardware_ = on; }
  // The hardware record of a slot; null before the first hardware sprite.
  HardwareSprite* hardware_sprite(int slot) const;

 private:
  static bool hardware_running();
  void ensure_hw_table();
  void release_slot(int slot);
  void release_hw(int slot);
  void make_hw_texture(int slot, int palette_id);
  bool read_entry(const char* name, std::vector<uint8_t>& bytes);

  LODFile file_;
  std::array<LODSprite, kMaxSprites> slots_;
  int count_ = 0;
  int permanent_mark_ = 0;
  int startup_mark_ = 0;
  int temporary_mark_ = 0;
  bool hardware_ = false;
  HardwareSprite* hw_ = nullptr;  // "hardSprites", made on first use
};

// The game's sprite archive (it lives for the whole process).
extern LODSpriteArchive& sprite_archive;

