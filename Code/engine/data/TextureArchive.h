// Texture archives: named 8-bit pictures, interface pictures, palettes, fonts and tables read from
// the data archives, kept in a fixed table of 1000 texture slots.
//
// Owned by the engine shell. Three instances serve the game: `bitmaps_archive` ("data\bitmaps.lod",
// directory "bitmaps": world textures and the palettes "pal%03i"), `icons_archive`
// ("data\icons.lod", directory "icons": interface pictures, cursors, fonts, binary tables) and
// `events_archive` ("data\events.lod", its "icons" directory: event scripts and text tables).
// Users: start-up, the palette manager, the fonts, the frame tables, the 2D drawing, the mouse
// cursor, the level loaders and renderers, and every table loader (load_raw).
//
// Every entry starts with the 48-byte LODTextureHeader. Its fields are checked against the
// entry before anything is kept: the stored data must lie inside the entry, a packed body must
// inflate to exactly its stated size, and a palette asked for must follow the data inside the
// entry. Textures (read_texture and its callers) are pictures: their pixel count must be width x
// height and the pixels (and, with flag 2, the three smaller levels) must fit the data. Palette,
// font and table entries use the header only for the name and the two sizes (read_palette,
// load_raw), so their pixel fields are not judged. An entry that fails
// a check is treated as absent and noted in the error log. Names longer than 15 characters are
// refused (absent).
//
// Slots hold what they load until released: by a scope (interface screens), by a level change
// (everything above the permanent mark) or by release_all. Slot numbers stay valid until then;
// free slots inside the count are not reused.
//
// Hardware textures: when the display's Direct3D renderer runs and the archive's hardware switch
// is on, world textures with levels are made by the display from its hardware texture archive
// (HiScreen16::LoadTexture) instead of being read here.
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

// Header flags.
constexpr int32_t TEXTURE_HAS_LEVELS = 0x2;  // three smaller levels follow the top level
constexpr int32_t TEXTURE_NOT_OWNED = 0x4;   // the buffers belong to someone else

// The 48-byte entry header (little-endian in the file).
struct LODTextureHeader {
  static constexpr size_t kSize = 48;

  char name[16];
  int32_t pixel_count;    // width x height of the top level
  int32_t stored_size;    // bytes of data after the header (in memory: bytes of pixels kept)
  int16_t width, height;
  int16_t width_log2, height_log2;
  int16_t width_mask, height_mask;
  int16_t palette_id;     // the palette "pal%03i" the texture is drawn with
  int16_t palette_slot;   // the palette manager's slot, filled by the users
  int32_t unpacked_size;  // 0: stored as is; else the size zlib inflates the data to
  int32_t flags;

  void clear_header();
  // Reads 48 bytes; false when the name has no terminating zero.
  bool parse(const uint8_t* bytes);
  void serialize(uint8_t* out) const;
};
static_assert(sizeof(LODTextureHeader) == 48);
static_assert(offsetof(LODTextureHeader, stored_size) == 20 && offsetof(LODTextureHeader, palette_id) == 36 &&
              offsetof(LODTextureHeader, unpacked_size) == 40 && offsetof(LODTextureHeader, flags) == 44);

// One loaded texture: the header fields, the 8-bit pixels (top level, then with TEXTURE_HAS_LEVELS
// the levels of 1/4, 1/16 and 1/64 the size in the same buffer) and its palettes. Blocks come from
// the memory manager, tagged with the texture's name. A slot is free when its name is empty.
struct LODTexture : LODTextureHeader {
  uint8_t* pixels = nullptr;
  uint8_t* level1 = nullptr;  // null when the texture has no such level
  uint8_t* level2 = nullptr;
  uint8_t* level3 = nullptr;
  uint16_t* palette16 = nullptr;  // 256 colours in the screen's format
  uint8_t* palette24 = nullptr;   // the 768 bytes of the file (red, green, blue)
  int32_t buffer_size = 0;        // bytes the pixel buffer holds

  LODTexture() { clear_header(); }
  ~LODTexture() { release(); }
  LODTexture(const LODTexture&) = delete;
  LODTexture& operator=(const LODTexture&) = delete;

  bool in_use() const { return name[0] != 0; }
  // Level 0 (the top level) to 3, or null.
  const uint8_t* level_pixels(int level) const;
  // Frees the pixels and palettes (unless TEXTURE_NOT_OWNED), clears the name, the level
  // pointers, the palettes and every header number.
  void release();
};

// Set when the texture load_texture returned was already loaded; clear when that call loaded it.
extern bool texture_was_resident;

class LODTextureArchive {
 public:
  static constexpr int kMaxTextures = 1000;
  static constexpr int kPaletteBytes = 768;

  // Palette modes.
  static constexpr int kNoPalette = 0;
  static constexpr int kPalette24 = 1;
  static constexpr int kPalette16 = 2;

  LODTextureArchive();
  ~LODTextureArchive();
  LODTextureArchive(const LODTextureArchive&) = delete;
  LODTextureArchive& operator=(const LODTextureArchive&) = delete;

  // release_all, then open the archive read-only and select "bitmaps" / "icons".
  bool open_bitmaps(const char* path);
  bool open_icons(const char* path);

  void release_all();
  // Slot of a loaded texture (case-blind), or -1.
  int find(const char* name) const;
  // Slot of the texture, loading it when needed (force: always a new copy). A missing name gives
  // the slot of "pending". Sets texture_was_resident.
  int load_texture(const char* name, int palette_mode, bool force = false);
  // Reads one entry into `slot` (of this archive or a caller's texture): -1 when absent or
  // damaged, 1 when read, or the display's result on the hardware path.
  int read_texture(int slot, const char* name, int palette_mode);
  int read_texture(LODTexture& texture, const char* name, int palette_mode);
  // Re-reads an entry into a loaded slot's own buffers (palette mode 2 only): 1, or -1 when absent,
  // damaged or larger than the slot's buffer (the slot is then left as it was).
  int reload_texture(int slot, const char* name, int palette_mode);
  // Reads an entry into a caller's texture with new buffers the caller owns; falls back to
  // "pending", ends the program with "Can't find %s!" when that is missing too.
  void load_into(LODTexture& texture, const char* name, int palette_mode);
  // The data of any entry after its header, inflated when packed: a block of the general heap
  // (use_malloc; free it with std::free) or of the memory manager tagged with the entry's stored
  // name. One zero byte follows the data (not counted in `size`). A missing or damaged entry ends
  // the program with "Unable to load %s".
  void* load_raw(const char* name, bool use_malloc, int32_t* size = nullptr);
  // The 768-byte palette that follows the stored data of a palette entry ("pal%03i"). Such
  // entries use the header only for the name and the two sizes: their width, height and pixel
  // count are not judged, nor is the data inflated. False (and a line in the error log) when the
  // entry is missing, shorter than its header, or holds no palette after its data.
  bool read_palette(const char* name, uint8_t (&rgb)[kPaletteBytes]);

  // The screen's channel bit counts; a change rebuilds every slot's 16-bit palette.
  void set_pixel_format(int red_bits, int green_bits, int blue_bits);
  // Lowers the count to one past the last slot in use.
  void trim_free_tail();

  // Scopes: begin_scope raises the depth (the outermost one marks the count); end_scope lowers it
  // and, at 0, releases every slot loaded since the outermost begin_scope. release_scope does that
  // at once whatever the depth.
  void begin_scope();
  void end_scope();
  void release_scope();
  // Releases every slot at or above the permanent mark and clears the scope.
  void release_level_textures();

  void release_lost_hw_textures();
  void release_hw_textures();
  void reload_hw_textures();

  // State.
  LODFile& file() { return file_; }
  LODTexture& texture(int slot) { return slots_[static_cast<size_t>(slot)]; }
  const LODTexture& texture(int slot) const { return slots_[static_cast<size_t>(slot)]; }
  int count() const { return count_; }
  int permanent_mark() const { return permanent_mark_; }
  void set_permanent_mark(int mark) { permanent_mark_ = mark; }
  void set_permanent_mark_to_count() { permanent_mark_ = count_; }
  int scope_mark() const { return scope_mark_; }
  int scope_depth() const { return scope_depth_; }
  int red_bits() const { return red_bits_; }
  int green_bits() const { return green_bits_; }
  int blue_bits() const { return blue_bits_; }
  bool hardware_enabled() const { return hardware_; }
  void set_hardware_enabled(bool on) { hardware_ = on; }
  // Hardware handles of a slot (null before the first hardware texture).
  plat::DirectDrawSurface* hw_surface(int slot) const;
  plat::Direct3DTexture* hw_texture(int slot) const;
  bool hw_reload_mark(int slot) const;

 private:
  struct HwSlots {
    std::vector<plat::DirectDrawSurface*> surfaces;
    std::vector<plat::Direct3DTexture*> textures;
    std::vector<uint8_t> reload;
  };

  bool open_directory(const char* path, const char* directory);
  void release_slot(int slot);
  void release_hw(int slot);
  // Reads a raw entry (header and the whole entry); false when absent or too short.
  bool read_entry(const char* name, std::vector<uint8_t>& bytes);
  int read_hw(int slot, const char* name);
  void build_palette16(uint16_t* out, const uint8_t* rgb) const;
  void release_down_to(int mark);

  LODFile file_;
  std::array<LODTexture, kMaxTextures> slots_;
  int count_ = 0;
  int permanent_mark_ = 0;
  int scope_mark_ = 0;
  int scope_depth_ = 0;
  int red_bits_ = 0, green_bits_ = 0, blue_bits_ = 0;
  bool hardware_ = false;
  HwSlots* hw_ = nullptr;  // made on first use
};

// The game's three archives (they live for the whole process).
extern LODTextureArchive& bitmaps_archive;
extern LODTextureArchive& icons_archive;
extern LODTextureArchive& events_archive;

// True in the low-resolution mode (the setting "resolution"): textures with levels load at half
// size. Read when each texture loads.
bool textures_low_resolution();
