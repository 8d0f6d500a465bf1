/*
 * Loads 8-bit sprites from an archive into a fixed table of slots, draws them in software into
 * 16-bit targets and keeps a second table of hardware records under the same slot numbers. A load
 * first looks the name up, then reads the entry, checks it in temporary buffers and copies it into
 * memory-manager blocks that the slot owns. Slots fill upwards from count_, and the marks cut the
 * table back like a stack, so a slot number holds only until a release goes below it. The archive
 * must be opened before anything is loaded. The draws only read a slot, and its rows were checked
 * at load time.
 */
#include "engine/data/SpriteArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data/ByteReader.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"


// The archive lives for the whole process: its blocks belong to the memory manager, which static
// destruction may have taken down before it.
LODSpriteArchive& sprite_archive = *new LODSpriteArchive;

namespace {

constexpr size_t kHeaderSize = LODSpriteHeader::kSize;
constexpr uint32_t kMaxUnpacked = 16u << 20;  // no sprite comes near this
constexpr int kHwNameSize = 20;

void note(const char* what, const char* name) {
  char text[128];
  std::snprintf(text, sizeof text, "Sprite %s: %s", name ? name : "(none)", what);
  write_error_log(text);
}

// The limit of 15 characters leaves room for the terminator in the 16-byte name of a slot, so a
// name that passes here is never cut by set_name.
bool name_fits(const char* name) {
  return name && name[0] && std::strlen(name) <= size_t(LODSpriteArchive::kMaxNameLength);
}

void set_name(char (&out)[16], const char* name) {
  std::memset(out, 0, sizeof out);
  std::strncpy(out, name, sizeof out - 1);
}

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Writes the low byte first whatever the machine's byte order: 0x12345678 becomes 78 56 34 12.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A sprite entry, checked: its header, row records and pixel data.
struct DecodedSprite {
  LODSpriteHeader header{};
  std::vector<SpriteRowRecord> rows;
  std::vector<uint8_t> data;
};

// Fills out step by step, so after a false return its contents are partial and must not be used;
// why then points to a fixed text for the log. Each size is checked before it is used to read or
// allocate.
bool decode_sprite(const std::vector<uint8_t>& entry, DecodedSprite& out, const char*& why) {
  if (entry.size() < kHeaderSize) {
    why = "shorter than its header";
    return false;
  }
  LODSpriteHeader& h = out.header;
  h.parse(entry.data());
  // This has to come before the casts to size_t below, where a negative height would turn into a
  // huge row count.
  if (h.width < 0 || h.height < 0) {
    why = "negative size";
    return false;
  }
  ByteReader r(entry.data(), entry.size());
  r.skip(kHeaderSize);
  // With a height of 10 the table takes 80 bytes, so a 100-byte entry, which has 68 left after the
  // header, is refused here.
  if (size_t(h.height) * SpriteRowRecord::kSize > r.remaining()) {
    why = "row table past the entry";
    return false;
  }
  out.rows.resize(size_t(h.height));
  for (SpriteRowRecord& row : out.rows) {
    row.first_x = r.s16();
    row.last_x = r.s16();
    row.offset = r.u32();
  }
  if (h.stored_size > r.remaining()) {
    why = "stored size past the entry";
    return false;
  }
  const uint8_t* stored = entry.data() + r.position();
  if (h.unpacked_size == 0) {
    out.data.assign(stored, stored + h.stored_size);
  } else {
    // The size comes from the entry itself, so it is limited before the buffer is allocated.
    if (h.unpacked_size > kMaxUnpacked || !inflatable(h.stored_size, h.unpacked_size)) {
      why = "bad unpacked size";
      return false;
    }
    out.data.resize(h.unpacked_size);
    uLongf length = h.unpacked_size;
    // uncompress takes the buffer size in length and returns the bytes written there. A body that
    // inflates to less still gives Z_OK, so the length has to be compared as well.
    if (uncompress(out.data.data(), &length, stored, uLong(h.stored_size)) != Z_OK || length != h.unpacked_size) {
      why = "data do not inflate to the stated size";
      return false;
    }
  }
  // Every span inside the width, every row's pixels inside the data.
  for (const SpriteRowRecord& row : out.rows) {
    // The last_x and offset of an empty row stay unchecked; later code must test first_x for -1
    // before it uses either.
    if (row.first_x == -1) continue;
    if (row.first_x < 0 || row.first_x > row.last_x || row.last_x >= h.width) {
      why = "row span outside the width";
      return false;
    }
    // The span is inclusive, so 3 to 7 needs 5 bytes. The sum is made in 64 bits because offset
    // 0xFFFFFFFF plus 2 pixels would wrap to 1 in 32 bits and pass.
    if (uint64_t(row.offset) + uint64_t(row.last_x - row.first_x + 1) > out.data.size()) {
      why = "row pixels past the data";
      return false;
    }
  }
  return true;
}

}  // namespace

// ---- records ----

void LODSpriteHeader::parse(const uint8_t* bytes) {
  ByteReader r(bytes, kSize);
  r.bytes(name, sizeof name);
  stored_size = r.u32();
  width = r.s16();
  height = r.s16();
  palette_id = r.s16();
  unused22 = r.s16();
  unused24 = r.s16();
  flags = r.u16();
  unpacked_size = r.u32();
}

// Writes exactly 32 bytes at the offsets parse reads, so out must have room for kSize bytes.
void LODSpriteHeader::serialize(uint8_t* out) const {
  std::memcpy(out, name, sizeof name);
  put32(out + 12, stored_size);
  const int16_t words[5] = {width, height, palette_id, unused22, unused24};
  for (int i = 0; i < 5; ++i) put16(out + 16 + 2 * i, uint16_t(words[i]));
  put16(out + 26, flags);
  put32(out + 28, unpacked_size);
}

void LODSprite::release() {
  if (!(flags & SPRITE_NOT_OWNED)) {
    memory_manager.free(pixels);
    memory_manager.free(rows);  // the live pointers share the row table's block
  }
  rows = nullptr;
  row_pixels = nullptr;
  pixels = nullptr;
  pixel_bytes = 0;
  // An empty name is what marks a slot as free: in_use turns false and find passes over it.
  std::memset(name, 0, sizeof name);
  stored_size = unpacked_size = 0;
  width = height = palette_id = unused22 = unused24 = 0;
  flags = 0;
}

// Ends with an empty record, so the freed name and the released interfaces can't be reached
// through the slot again.
void HardwareSprite::release() {
  memory_manager.free(name);
  if (texture) texture->Release();
  if (surface) surface->Release();
  *this = HardwareSprite{};
}

// ---- drawing ----

void LODSprite::draw_scaled(const SpriteDrawRequest& q) const {
  const int64_t hs = q.horizontal_scale, vs = q.vertical_scale;
  // A scale of 0 would make a step of infinity: nothing to draw.
  if (hs <= 0 || vs <= 0) return;
  if (!q.target || q.pitch <= 0 || !q.palette || !rows || !row_pixels || width <= 0 || height <= 0) return;
  // Source distance per target pixel in 16.16, the inverse of the scale: 0x20000 (double size)
  // gives 0x8000, half a source pixel.
  const int64_t hstep = (int64_t(1) << 32) / hs, vstep = (int64_t(1) << 32) / vs;
  const int64_t w = width, h = height;
  // The drawn size is rounded to nearest: a width of 33 at scale 0x8000 gives 17 columns. With x
  // at 100 and 10 columns drawn, the picture covers columns 96 to 105.
  const int64_t dest_w = (w * hs + 0x8000) >> 16, dest_h = (h * vs + 0x8000) >> 16;
  const int64_t left = int64_t(q.x) - dest_w / 2 + 1;
  const int64_t right = left + dest_w - 1;
  int64_t top = int64_t(q.y) - dest_h + 1, bottom = q.y;
  if (q.flags & SPRITE_DRAW_LOWERED) top += h / 2, bottom += h / 2;

  int64_t cl = left, cr = right, ct = top, cb = bottom;
  if (!(q.flags & SPRITE_DRAW_NO_CLIP)) {
    cl = std::max<int64_t>(cl, q.clip_left);
    cr = std::min<int64_t>(cr, q.clip_right);
    ct = std::max<int64_t>(ct, q.clip_top);
    cb = std::min<int64_t>(cb, q.clip_bottom);
  }
  // Never outside the target, nor outside the object-id buffer when it is tested.
  uint32_t* const depth_buffer = q.depth ? q.depth_buffer : nullptr;
  // The smaller of width and pitch is used so that a row never runs on into the next one. The
  // object-id buffer has its own fixed size, which may be smaller than the target.
  int64_t tw = std::min(q.target_width, q.pitch), th = q.target_height;
  if (depth_buffer) tw = std::min<int64_t>(tw, kDepthBufferWidth), th = std::min<int64_t>(th, kDepthBufferHeight);
  cl = std::max<int64_t>(cl, 0);
  ct = std::max<int64_t>(ct, 0);
  cr = std::min(cr, tw - 1);
  cb = std::min(cb, th - 1);
  if (cl > cr || ct > cb) return;

  const bool upside_down = (q.flags & SPRITE_DRAW_UPSIDE_DOWN) != 0;
  const bool mirrored = (q.flags & SPRITE_DRAW_MIRRORED) != 0;
  // Source row position (16.16) of the rectangle's bottom row, and its step per row upwards.
  const int64_t dv = upside_down ? vstep : -vstep;
  // Samples at the middle of each target row and steps over rows clipped at the bottom, so
  // clipping does not shift the picture. With 4 rows at double size v starts at 0x3C000, then
  // 0x34000 (both row 3), then 0x2C000 (row 2).
  int64_t v = (upside_down ? vstep / 2 : (h << 16) - vstep / 2) + (bottom - cb) * dv;
  for (int64_t r = cb; r >= ct; --r, v += dv) {
    const int64_t sy = v >> 16;
    if (sy < 0 || sy >= h) continue;
    const SpriteRowRecord& row = rows[sy];
    const uint8_t* src = row_pixels[sy];
    if (row.first_x == -1 || !src) continue;
    const int64_t fx = row.first_x, lx = row.last_x;
    // The span in the drawn picture's columns (mirrored: the picture turned about its middle).
    const int64_t sfx = mirrored ? w - 1 - lx : fx, slx = mirrored ? w - 1 - fx : lx;
    const int64_t d0 = left + ((sfx * hs + 0x8000) >> 16), d1 = left + ((slx * hs + 0x8000) >> 16);
    const int64_t a = std::max(d0, cl), b = std::min(d1, cr);
    if (a > b) continue;
    // Starts at the middle of the first target pixel; the last term skips the columns cut off at
    // the left.
    int64_t u = (sfx << 16) + hstep / 2 + (a - d0) * hstep;
    uint16_t* out = q.target + r * q.pitch;
    uint32_t* z = depth_buffer ? depth_buffer + r * kDepthBufferWidth : nullptr;
    for (int64_t d = a; d <= b; ++d, u += hstep) {
      // Stepping can run past the span's end through rounding; the limit keeps the read inside
      // this row's pixels.
      const int64_t sx = std::min(u >> 16, slx);
      const int64_t column = mirrored ? w - 1 - sx : sx;
      // src points at the pixel of first_x, not of column 0, hence the subtraction.
      const uint8_t value = src[column - fx];
      // Tested before the object-id buffer is touched, so transparent pixels leave its values as
      // they were.
      if (!value) continue;
      if (z) {
        // An equal value passes, so a sprite can draw again over pixels that already hold its own
        // value.
        if (z[d] < q.depth) continue;
        z[d] = q.depth;
      }
      out[d] = q.palette[value];
    }
  }
}

void LODSprite::draw(const SpriteDrawRequest& q) const {
  if (!q.target || q.pitch <= 0 || !q.palette || !rows || !row_pixels || width <= 0 || height <= 0) return;
  const int64_t tw = std::min(q.target_width, q.pitch), th = q.target_height;
  // The same centring as draw_scaled at scale 0x10000: a width of 10 at x 100 starts at column 96.
  const int64_t base_x = int64_t(q.x) - width / 2 + 1;
  for (int64_t i = height - 1; i >= 0; --i) {
    const int64_t r = int64_t(q.y) - (height - 1 - i);
    // Rows go upwards from the bottom, so once one lies above the target the rest do too. A row
    // below the target is only skipped, since later ones may still be visible.
    if (r < 0) break;
    if (r >= th) continue;
    const SpriteRowRecord& row = rows[i];
    const uint8_t* src = row_pixels[i];
    if (row.first_x == -1 || !src) continue;
    const int64_t a = std::max<int64_t>(base_x + row.first_x, 0), b = std::min<int64_t>(base_x + row.last_x, tw - 1);
    uint16_t* out = q.target + r * q.pitch;
    for (int64_t d = a; d <= b; ++d)
      if (const uint8_t value = src[d - base_x - row.first_x]) out[d] = q.palette[value];
  }
}

// ---- archive ----

LODSpriteArchive::LODSpriteArchive() = default;

// The slots go first because release_slot reaches names, surfaces and textures through hw_, which
// must still exist. The slots' own destructors then find them already empty.
LODSpriteArchive::~LODSpriteArchive() {
  for (int i = kMaxSprites - 1; i >= 0; --i) release_slot(i);
  memory_manager.free(hw_);
  hw_ = nullptr;
}

// Both calls return 0 on success. The frame table's loader is set only after both have succeeded,
// and only by the shared archive, so opening another instance leaves it alone.
bool LODSpriteArchive::open(const char* path) {
  if (file_.open_archive(path, true) != 0) return false;
  if (file_.select_directory("sprites08") != 0) return false;
  // The sprite frame table loads its animations' pictures from the game's archive.
  if (this == &sprite_archive)
    frame_table_sprite_loader = [](const char* name, int palette_id) {
      return sprite_archive.load_sprite(name, palette_id);
    };
  return true;
}

// This is separate from the hardware_ flag. With the renderer running but the flag off,
// load_sprite still reads the pixels and makes a texture as well.
bool LODSpriteArchive::hardware_running() { return screen.D3Drend != nullptr; }

HardwareSprite* LODSpriteArchive::hardware_sprite(int slot) const {
  if (!hw_ || slot < 0 || slot >= kMaxSprites) return nullptr;
  return &hw_[slot];
}

// The block is raw memory, so it is zeroed: release and find rely on null pointers in unused
// records. If the allocation fails hw_ stays null, which its users test for.
void LODSpriteArchive::ensure_hw_table() {
  if (hw_) return;
  const int bytes = int(sizeof(HardwareSprite)) * kMaxSprites;
  hw_ = static_cast<HardwareSprite*>(memory_manager.alloc(nullptr, bytes, "hardSprites"));
  if (hw_) std::memset(static_cast<void*>(hw_), 0, size_t(bytes));
}

void LODSpriteArchive::release_hw(int slot) {
  if (hw_) hw_[slot].release();
}

// Does not check the slot; callers must pass 0 to kMaxSprites - 1.
void LODSpriteArchive::release_slot(int slot) {
  release_hw(slot);
  slots_[size_t(slot)].release();
}

// Searches one table only. While the hardware records are in use, a slot without a hardware name
// is not found, even if its software sprite is loaded.
int LODSpriteArchive::find(const char* name) const {
  if (!name || !name[0]) return -1;
  if (hw_ && hardware_running()) {
    for (int i = 0; i < count_; ++i)
      if (hw_[i].name && lod_name_compare(hw_[i].name, name) == 0) return i;
    return -1;
  }
  for (int i = 0; i < count_; ++i)
    if (slots_[size_t(i)].in_use() && lod_name_compare(slots_[size_t(i)].name, name) == 0) return i;
  return -1;
}

bool LODSpriteArchive::read_entry(const char* name, std::vector<uint8_t>& bytes) {
  if (!name_fits(name)) return false;
  return file_.read_whole(name, bytes);
}

// The slot's old contents survive a missing or damaged entry, because release comes only after
// decoding; a failed allocation leaves the slot empty. count_ is not changed, and palette_id holds
// the header's id until load_sprite replaces it.
int LODSpriteArchive::load_sprite_file(int slot, const char* name) {
  if (slot < 0 || slot >= kMaxSprites) return -1;
  std::vector<uint8_t> entry;
  if (!read_entry(name, entry)) return -1;
  DecodedSprite decoded;
  const char* why = nullptr;
  if (!decode_sprite(entry, decoded, why)) {
    note(why, name);
    return -1;
  }
  LODSprite& s = slots_[size_t(slot)];
  s.release();
  const LODSpriteHeader& h = decoded.header;
  set_name(s.name, name);
  s.width = h.width;
  s.height = h.height;
  s.palette_id = h.palette_id;
  s.unused22 = h.unused22;
  s.unused24 = h.unused24;
  s.flags = 0;  // the stored flags are not kept: the buffers are ours
  s.unpacked_size = h.unpacked_size;
  // From here on stored_size is the byte count in memory after unpacking, not the packed size from
  // the header.
  s.stored_size = uint32_t(decoded.data.size());
  // Pixels, then one block holding the row records followed by the live row pointers.
  const size_t data_bytes = decoded.data.size();
  // With 8-byte pointers a height of 100 takes 1600 bytes: records in the first 800, pointers from
  // byte 800 on.
  const size_t table_bytes = size_t(h.height) * (SpriteRowRecord::kSize + sizeof(const uint8_t*));
  if (data_bytes > 0) {
    s.pixels = static_cast<uint8_t*>(memory_manager.alloc(nullptr, int(data_bytes), s.name));
    if (!s.pixels) {
      s.release();
      return -1;
    }
    std::memcpy(s.pixels, decoded.data.data(), data_bytes);
    s.pixel_bytes = int32_t(data_bytes);
  }
  if (table_bytes > 0) {
    void* block = memory_manager.alloc(nullptr, int(table_bytes), s.name);
    if (!block) {
      s.release();
      return -1;
    }
    s.rows = static_cast<SpriteRowRecord*>(block);
    std::memcpy(s.rows, decoded.rows.data(), size_t(h.height) * SpriteRowRecord::kSize);
    s.row_pixels = reinterpret_cast<const uint8_t**>(static_cast<uint8_t*>(block) + size_t(h.height) * SpriteRowRecord::kSize);
    for (int i = 0; i < h.height; ++i) {
      const SpriteRowRecord& row = s.rows[i];
      // decode_sprite has checked the offset of each row that is not empty, so the pointer lies
      // inside pixels.
      s.row_pixels[i] = row.first_x == -1 || !s.pixels ? nullptr : s.pixels + row.offset;
    }
  }
  return 1;
}

// The slot's name and size must be set before this call, as they are copied from it. palette_id is
// the id the caller asked for, not the palette manager's slot.
void LODSpriteArchive::make_hw_texture(int slot, int palette_id) {
  ensure_hw_table();
  if (!hw_) return;
  HardwareSprite& hs = hw_[slot];
  const LODSprite& s = slots_[size_t(slot)];
  memory_manager.free(hs.name);
  hs.name = static_cast<char*>(memory_manager.alloc(nullptr, kHwNameSize, s.name));
  if (hs.name) {
    std::memset(hs.name, 0, kHwNameSize);
    std::strncpy(hs.name, s.name, kHwNameSize - 1);
  }
  hs.palette_id = int16_t(palette_id);
  // The sprite's size until the display supplies the placement from the hardware archive.
  hs.frame_width = s.width;
  hs.frame_height = s.height;
  if (hs.name) screen.LoadTexture(hs);
}

int LODSpriteArchive::load_sprite(const char* name, int palette_id) {
  // A sprite already loaded is returned whatever palette_id says, so the palette of the first load
  // stays.
  if (int slot = find(name); slot >= 0) return slot;
  if (count_ >= kMaxSprites) return -1;
  const int slot = count_;
  const bool hardware = hardware_running();
  if (hardware && hardware_) {
    // Only the header is read: the display makes the picture from the hardware sprite archive.
    std::vector<uint8_t> entry;
    // No "pending" sprite is tried on this path, and the rows and pixel data are not checked
    // because they are never used.
    if (!read_entry(name, entry) || entry.size() < kHeaderSize) return -1;
    LODSpriteHeader h;
    h.parse(entry.data());
    ensure_hw_table();
    release_slot(slot);
    LODSprite& s = slots_[size_t(slot)];
    set_name(s.name, name);
    s.width = h.width;
    s.height = h.height;
  } else {
    if (load_sprite_file(slot, name) == -1) {
      // The first missing sprite loads "pending" into the new slot under that name; later ones
      // find it and return its slot without using up another.
      int pending = find("pending");
      if (pending >= 0) return pending;
      if (load_sprite_file(slot, "pending") == -1) return -1;
    }
    LODSprite& s = slots_[size_t(slot)];
    s.flags = 0;
    s.palette_id = int16_t(palette_manager.load_palette(palette_id));
  }
  if (hardware) make_hw_texture(slot, palette_id);
  // Raised only once the slot is filled, so a failed load leaves the count alone and the next load
  // reuses the slot.
  ++count_;
  return slot;
}

// Leaves count_ as it is; the callers that cut the table back lower it themselves afterwards.
void LODSpriteArchive::release_range(int first, int end) {
  first = std::max(first, 0);
  end = std::min(end, kMaxSprites);
  for (int i = first; i < end; ++i) release_slot(i);
}

// With the mark at 200 and a count of 350, slots 200 to 349 are released and the next load takes
// slot 200.
void LODSpriteArchive::release_level_sprites() {
  if (permanent_mark_ >= count_) return;
  release_range(permanent_mark_, count_);
  count_ = permanent_mark_;
}

void LODSpriteArchive::release_temporary_sprites() {
  if (temporary_mark_ >= count_) return;
  release_range(temporary_mark_, count_);
  count_ = temporary_mark_;
}

void LODSpriteArchive::mark_permanent() {
  permanent_mark_ = std::max(permanent_mark_, count_);
  startup_mark_ = permanent_mark_;
}

// After start-up marked 200 and a level brought the count to 350, the temporary mark becomes 350
// and the permanent one stays at 200. Sprites loaded later can then be dropped without losing the
// level's own.
void LODSpriteArchive::set_temporary_mark() {
  temporary_mark_ = std::max(count_, permanent_mark_);
  permanent_mark_ = std::max(permanent_mark_, startup_mark_);
}

void LODSpriteArchive::restore_lost_hw_sprites() {
  if (!hw_) return;
  for (int i = 0; i < count_; ++i) {
    HardwareSprite& hs = hw_[i];
    // Both interfaces are released and cleared before the name is used to make the picture again.
    if (!hs.surface || hs.surface->IsLost() != plat::DDERR_SURFACELOST) continue;
    if (hs.texture) hs.texture->Release();
    hs.surface->Release();
    hs.surface = nullptr;
    hs.texture = nullptr;
    if (hs.name) screen.LoadTexture(hs);
  }
}

// Keeps names, palette ids and sizes, which reload_hw_sprites needs to make the textures again.
// The pointers are cleared so that a later release does not release them twice.
void LODSpriteArchive::release_hw_sprites() {
  if (!hw_) return;
  for (int i = 0; i < kMaxSprites; ++i) {
    HardwareSprite& hs = hw_[i];
    if (hs.texture) hs.texture->Release();
    if (hs.surface) hs.surface->Release();
    hs.surface = nullptr;
    hs.texture = nullptr;
  }
}

void LODSpriteArchive::reload_hw_sprites() {
  if (!hw_) return;
  for (int i = 0; i < count_; ++i) {
    HardwareSprite& hs = hw_[i];
    // Records that still have a surface or texture are left alone, so calling this again does not
    // replace live pictures.
    if (hs.name && !hs.surface && !hs.texture) screen.LoadTexture(hs);
  }
}
