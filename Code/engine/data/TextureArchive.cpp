/*
 * Turns archive entries into textures, palettes and raw data blocks. For a texture, read_entry
 * fetches the bytes, decode_texture checks and unpacks them into a temporary, and only then does
 * read_texture replace what the target held and let set_levels derive pointers and masks.
 * load_texture appends at count_, so the scope and level releases can drop textures by cutting the
 * table back to a saved mark. Device handles sit in parallel tables indexed by the same slot
 * number, with reload marks that carry lost or released ones over to reload_hw_textures.
 * set_pixel_format supplies the channel widths that 16-bit palettes are built from.
 */
#include "engine/data/TextureArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/ByteReader.h"
#include "engine/display/Screen16.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"

bool texture_was_resident = false;

// The archives live for the whole process: their blocks belong to the memory manager, which
// static destruction may have taken down before them.
LODTextureArchive& bitmaps_archive = *new LODTextureArchive;
LODTextureArchive& icons_archive = *new LODTextureArchive;
LODTextureArchive& events_archive = *new LODTextureArchive;

bool textures_low_resolution() { return ini_settings.resolution != 0; }

namespace {

constexpr size_t kHeaderSize = LODTextureHeader::kSize;
constexpr int32_t kMaxUnpacked = 64 << 20;  // no entry of the game comes near this
// One less than the 16-byte name field, which leaves room for the terminating zero.
constexpr size_t kMaxName = 15;

// Writes the low byte first whatever the host's byte order: 0x0102 becomes 02 01. The unsigned
// cast keeps the shift well defined for negative values.
void put16(uint8_t* p, int32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(uint32_t(v) >> 8);
}

void put32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

void note(const char* what, const char* name) {
  char text[128];
  std::snprintf(text, sizeof text, "Texture %s: %s", name ? name : "(none)", what);
  write_error_log(text);
}

bool name_fits(const char* name) { return name && name[0] && std::strlen(name) <= kMaxName; }

// Clearing all 16 bytes and copying at most 15 guarantees a terminator. Callers store the name
// they asked for over the one in the entry, since find and set_pixel_format look textures up by
// it.
void set_name(char (&out)[16], const char* name) {
  std::memset(out, 0, sizeof out);
  std::strncpy(out, name, sizeof out - 1);
}

// i when v is 2^i for i in [lo, hi], else -1.
int exact_log2(int v, int lo, int hi) {
  for (int i = lo; i <= hi; ++i)
    if (v == 1 << i) return i;
  return -1;
}

// The logarithm and mask of one side: exact for powers of two; other sizes keep the header's
// values when they address inside the side, else take the largest power of two that fits.
void side_log_mask(int size, int16_t& log2, int16_t& mask) {
  // The two exact ranges differ: a side of 2 gets its logarithm here, but its mask is left to the
  // checks below because the mask range starts at 4.
  if (int i = exact_log2(size, 1, 14); i >= 0) log2 = int16_t(i);
  if (int i = exact_log2(size, 2, 12); i >= 0) mask = int16_t((1 << i) - 1);
  const int side = size > 0 ? size : 1;
  // A kept logarithm or mask must never address past the side. A size of zero or less is treated
  // as 1, which leaves 0 as the only valid value for both.
  const bool log_ok = log2 >= 0 && log2 <= 14 && (1 << log2) <= side;
  const bool mask_ok = mask >= 0 && mask < side;
  if (!log_ok || !mask_ok) {
    // Finds the largest i with 2^i no greater than the side. For 100 the loop stops at 6, since 64
    // fits and 128 does not, giving logarithm 6 and mask 63.
    int i = 0;
    while (i < 14 && (2 << i) <= side) ++i;
    if (!log_ok) log2 = int16_t(i);
    if (!mask_ok) mask = int16_t((1 << i) - 1);
  }
}

// An entry's header and data, checked: the bytes it keeps and where its palette lies.
struct DecodedEntry {
  LODTextureHeader header{};
  std::vector<uint8_t> data;  // the pixels the texture keeps
  size_t palette_at = 0;      // offset of the 768-byte palette in the entry, 0 when none
};

// Decodes a texture entry. `want_palette`: a palette must follow the data. False when the entry
// is damaged.
bool decode_texture(const std::vector<uint8_t>& entry, bool want_palette, bool low_resolution,
                    DecodedEntry& out, const char*& why) {
  if (entry.size() < kHeaderSize) {
    why = "shorter than its header";
    return false;
  }
  LODTextureHeader& h = out.header;
  h.parse(entry.data());
  // The name field in the entry may fill all 16 bytes, and parse only reports that, so the last
  // byte is forced to zero.
  h.name[sizeof h.name - 1] = 0;
  const size_t body = entry.size() - kHeaderSize;
  // The sign is tested first because a negative size cast to size_t would become huge. Once this
  // passes, the offsets computed from stored_size stay inside the entry.
  if (h.stored_size < 0 || size_t(h.stored_size) > body) {
    why = "stored size past the entry";
    return false;
  }
  // Bounds the allocation made below before any memory is requested on the word of the header.
  if (h.unpacked_size < 0 || h.unpacked_size > kMaxUnpacked ||
      (h.unpacked_size && !inflatable(h.stored_size, h.unpacked_size))) {
    why = "bad unpacked size";
    return false;
  }
  // Ties pixel_count to the two sides and, as neither is negative, also proves it is not negative,
  // which the size sums below rely on.
  if (h.width < 0 || h.height < 0 || int64_t(h.width) * h.height != h.pixel_count) {
    why = "pixel count does not match the size";
    return false;
  }
  const uint8_t* stored = entry.data() + kHeaderSize;
  if (want_palette) {
    // The palette follows the stored bytes, packed or not, so its offset uses stored_size and
    // never the unpacked size. It is read from the raw entry, not from the inflated data.
    out.palette_at = kHeaderSize + size_t(h.stored_size);
    if (entry.size() - out.palette_at < size_t(LODTextureArchive::kPaletteBytes)) {
      why = "no palette after the data";
      return false;
    }
  }
  std::vector<uint8_t> data;
  if (h.unpacked_size == 0) {
    data.assign(stored, stored + h.stored_size);
  } else {
    data.resize(size_t(h.unpacked_size));
    // zlib takes the buffer's capacity in this variable and returns the bytes written, so a stream
    // that ends early is caught by comparing it afterwards.
    uLongf length = uLongf(h.unpacked_size);
    if (uncompress(data.data(), &length, stored, uLong(h.stored_size)) != Z_OK || length != uLongf(h.unpacked_size)) {
      why = "data do not inflate to the stated size";
      return false;
    }
  }
  const int64_t d = h.pixel_count;
  const bool levels = (h.flags & TEXTURE_HAS_LEVELS) != 0;
  // Each level has a quarter of the pixels of the one before. A 64 x 64 texture needs 4096 + 1024
  // + 256 + 64 = 5440 bytes.
  const int64_t need = levels ? d + d / 4 + d / 16 + d / 64 : d;
  if (int64_t(data.size()) < need) {
    why = "data shorter than the pixels";
    return false;
  }
  if (levels && low_resolution) {
    // Drop the top level: keep the three smaller ones at half the size.
    data.erase(data.begin(), data.begin() + d);
    // Cuts off anything after the third smaller level. A 64 x 64 texture keeps 1344 bytes and
    // becomes 32 x 32 with 1024 pixels, so its old first level is now the top one.
    data.resize(size_t(d / 4 + d / 16 + d / 64));
    h.width = int16_t(h.width / 2);
    h.height = int16_t(h.height / 2);
    h.width_log2 = int16_t(h.width_log2 - 1);
    h.height_log2 = int16_t(h.height_log2 - 1);
    h.width_mask = int16_t(h.width - 1);
    h.height_mask = int16_t(h.height - 1);
    h.pixel_count = int32_t(h.width) * h.height;
  }
  // From here on stored_size means the bytes kept in memory, no longer the packed size in the
  // entry.
  h.stored_size = int32_t(data.size());
  out.data = std::move(data);
  return true;
}

// Level pointers, logarithms and masks of a texture whose pixels and sizes are set.
void set_levels(LODTexture& t) {
  // Needs pixels, buffer_size, pixel_count and flags set beforehand. Stale pointers are cleared
  // first because a reload can bring a texture without levels.
  t.level1 = t.level2 = t.level3 = nullptr;
  if (t.flags & TEXTURE_HAS_LEVELS) {
    const int64_t d = t.pixel_count;
    int64_t offset = d;
    uint8_t** levels[3] = {&t.level1, &t.level2, &t.level3};
    for (int k = 1; k <= 3; ++k) {
      const int64_t size = d >> (2 * k);
      // A level that does not fit the buffer stays null. After the low-resolution cut of a 64 x 64
      // texture the buffer has 1344 bytes: levels of 256 and 64 bytes fit at 1024 and 1280, and
      // the third would start at 1344, so level3 is null.
      if (t.pixels && size > 0 && offset + size <= t.buffer_size) *levels[k - 1] = t.pixels + offset;
      offset += size;
    }
  }
  side_log_mask(t.width, t.width_log2, t.width_mask);
  side_log_mask(t.height, t.height_log2, t.height_mask);
}

}  // namespace

// ---- records ----

void LODTextureHeader::clear_header() {
  // The empty name is also what marks a slot as free for in_use.
  std::memset(name, 0, sizeof name);
  pixel_count = stored_size = 0;
  width = height = width_log2 = height_log2 = width_mask = height_mask = 0;
  palette_id = palette_slot = 0;
  unpacked_size = flags = 0;
}

// The fields are read in file order, so this sequence must stay in step with the offsets written
// by serialize. All fields are filled even when the result is false.
bool LODTextureHeader::parse(const uint8_t* bytes) {
  ByteReader r(bytes, kSize);
  r.bytes(name, sizeof name);
  const bool terminated = std::memchr(name, 0, sizeof name) != nullptr;
  pixel_count = r.s32();
  stored_size = r.s32();
  width = r.s16();
  height = r.s16();
  width_log2 = r.s16();
  height_log2 = r.s16();
  width_mask = r.s16();
  height_mask = r.s16();
  palette_id = r.s16();
  palette_slot = r.s16();
  unpacked_size = r.s32();
  flags = r.s32();
  return terminated;
}

// `out` must have room for 48 bytes: the name at 0, two 32-bit values at 16 and 20, eight 16-bit
// words from 24 to 39, then two 32-bit values at 40 and 44.
void LODTextureHeader::serialize(uint8_t* out) const {
  std::memcpy(out, name, sizeof name);
  put32(out + 16, pixel_count);
  put32(out + 20, stored_size);
  const int16_t words[8] = {width, height, width_log2, height_log2, width_mask, height_mask, palette_id, palette_slot};
  for (int i = 0; i < 8; ++i) put16(out + 24 + 2 * i, words[i]);
  put32(out + 40, unpacked_size);
  put32(out + 44, flags);
}

const uint8_t* LODTexture::level_pixels(int level) const {
  switch (level) {
    case 0: return pixels;
    case 1: return level1;
    case 2: return level2;
    case 3: return level3;
    default: return nullptr;
  }
}

void LODTexture::release() {
  // The flag has to be read before clear_header wipes it. The level pointers are not freed because
  // they point into the pixels block.
  if (!(flags & TEXTURE_NOT_OWNED)) {
    memory_manager.free(pixels);
    memory_manager.free(palette16);
    memory_manager.free(palette24);
  }
  pixels = level1 = level2 = level3 = nullptr;
  palette16 = nullptr;
  palette24 = nullptr;
  buffer_size = 0;
  clear_header();
}

// ---- archive ----

LODTextureArchive::LODTextureArchive() = default;

LODTextureArchive::~LODTextureArchive() {
  // Walks the whole table rather than count_ slots, because read_texture can fill a slot at or
  // above the count. This must come before hw_ is deleted, as release_slot still uses it.
  for (int i = kMaxTextures - 1; i >= 0; --i) release_slot(i);
  delete hw_;
}

bool LODTextureArchive::open_directory(const char* path, const char* directory) {
  // The old contents go first, so a failed open leaves an empty table instead of textures from the
  // previous archive.
  release_all();
  if (file_.open_archive(path, true) != 0) return false;
  return file_.select_directory(directory) == 0;
}

bool LODTextureArchive::open_bitmaps(const char* path) { return open_directory(path, "bitmaps"); }
bool LODTextureArchive::open_icons(const char* path) { return open_directory(path, "icons"); }

// Leaves the reload mark alone; callers that want the texture back set it themselves after this
// call.
void LODTextureArchive::release_hw(int slot) {
  if (!hw_) return;
  auto& surface = hw_->surfaces[size_t(slot)];
  auto& tex = hw_->textures[size_t(slot)];
  if (tex) tex->Release();
  if (surface) surface->Release();
  surface = nullptr;
  tex = nullptr;
}

void LODTextureArchive::release_slot(int slot) {
  release_hw(slot);
  slots_[size_t(slot)].release();
}

// Frees from the top down and then lowers the count. With 120 slots and a mark of 100, slots 119
// to 100 go and the count becomes 100. A mark at or above the count changes nothing.
void LODTextureArchive::release_down_to(int mark) {
  if (mark < 0) mark = 0;
  for (int i = count_ - 1; i >= mark; --i) release_slot(i);
  if (mark < count_) count_ = mark;
}

void LODTextureArchive::release_all() {
  for (int i = count_ - 1; i >= 0; --i) release_slot(i);
  count_ = permanent_mark_ = scope_mark_ = scope_depth_ = 0;
}

// Scans from slot 0, so when a forced load has made a second copy, the lower slot is the one
// returned. Slots freed inside the count are skipped.
int LODTextureArchive::find(const char* name) const {
  if (!name || !name[0]) return -1;
  for (int i = 0; i < count_; ++i)
    if (slots_[size_t(i)].in_use() && lod_name_compare(slots_[size_t(i)].name, name) == 0) return i;
  return -1;
}

bool LODTextureArchive::read_entry(const char* name, std::vector<uint8_t>& bytes) {
  if (!name_fits(name)) return false;
  return file_.read_whole(name, bytes);
}

// Keeps the top bits of each 8-bit channel and packs red highest, blue lowest. With 5, 6 and 5
// bits, the colour 255, 128, 64 gives (31 << 11) + (32 << 5) + 8 = 64520. Until set_pixel_format
// is called the widths are 0, each channel shifts out entirely and all colours come out as 0.
void LODTextureArchive::build_palette16(uint16_t* out, const uint8_t* rgb) const {
  const int r = red_bits_, g = green_bits_, b = blue_bits_;
  for (int i = 0; i < 256; ++i) {
    const uint32_t red = rgb[3 * i], green = rgb[3 * i + 1], blue = rgb[3 * i + 2];
    out[i] = uint16_t(((red >> (8 - r)) << (g + b)) + ((green >> (8 - g)) << b) + (blue >> (8 - b)));
  }
}

// The slot's header must already be filled in, since its palette_id is passed to the display. The
// handle tables are made at full size on first use, so any valid slot number can index them.
int LODTextureArchive::read_hw(int slot, const char* name) {
  if (!hw_) {
    hw_ = new HwSlots;
    hw_->surfaces.assign(kMaxTextures, nullptr);
    hw_->textures.assign(kMaxTextures, nullptr);
    hw_->reload.assign(kMaxTextures, 0);
  }
  std::string lookup = name;
  // The match is case-sensitive and changes only the name given to the display: "wtrdr1" is looked
  // up as "hwtrdr1" while the slot keeps its own name.
  if (lookup.compare(0, 5, "wtrdr") == 0) lookup = "h" + lookup;
  if (lookup.compare(0, 6, "WtrTyl") == 0) screen.water_texture = slot;
  // World textures take mip levels on the device as they have them in software.
  return screen.LoadTexture(lookup.c_str(), slots_[size_t(slot)].palette_id, hw_->surfaces[size_t(slot)],
                            hw_->textures[size_t(slot)], true);
}

int LODTextureArchive::read_texture(int slot, const char* name, int palette_mode) {
  if (slot < 0 || slot >= kMaxTextures) return -1;
  if (hardware_ && screen.D3Drend) {
    std::vector<uint8_t> entry;
    if (!read_entry(name, entry)) return -1;
    LODTextureHeader h;
    // The comma runs parse for its effect and drops its result; only the level flag decides.
    // Entries without levels fall through to the software path below.
    if (entry.size() >= kHeaderSize && (h.parse(entry.data()), (h.flags & TEXTURE_HAS_LEVELS) != 0)) {
      // The hardware texture replaces pixels and palettes.
      release_slot(slot);
      LODTexture& t = slots_[size_t(slot)];
      // Copies the header part only; the pointers stay null as release_slot left them.
      static_cast<LODTextureHeader&>(t) = h;
      set_name(t.name, name);
      return read_hw(slot, name);
    }
  }
  // The overload below knows only the LODTexture and not its slot number, so device handles from
  // an earlier hardware load must be dropped here.
  release_hw(slot);
  return read_texture(slots_[size_t(slot)], name, palette_mode);
}

// Everything is checked and unpacked into a temporary first, so a missing or damaged entry returns
// -1 with the texture unchanged.
int LODTextureArchive::read_texture(LODTexture& t, const char* name, int palette_mode) {
  std::vector<uint8_t> entry;
  if (!read_entry(name, entry)) return -1;
  DecodedEntry decoded;
  const char* why = nullptr;
  const bool want_palette = palette_mode == kPalette24 || palette_mode == kPalette16;
  if (!decode_texture(entry, want_palette, textures_low_resolution(), decoded, why)) {
    note(why, name);
    return -1;
  }
  t.release();
  static_cast<LODTextureHeader&>(t) = decoded.header;
  set_name(t.name, name);
  const int32_t kept = int32_t(decoded.data.size());
  t.pixels = static_cast<uint8_t*>(memory_manager.alloc(nullptr, kept, t.name));
  if (t.pixels) {
    std::memcpy(t.pixels, decoded.data.data(), decoded.data.size());
    t.buffer_size = kept;
  } else {
    // Without a pixel block the header must not claim stored bytes; set_levels then leaves the
    // level pointers null.
    t.stored_size = 0;
  }
  if (want_palette) {
    const uint8_t* rgb = entry.data() + decoded.palette_at;
    if (palette_mode == kPalette24) {
      t.palette24 = static_cast<uint8_t*>(memory_manager.alloc(nullptr, kPaletteBytes, t.name));
      if (t.palette24) std::memcpy(t.palette24, rgb, kPaletteBytes);
    } else {
      // 512 bytes hold 256 colours of two bytes.
      t.palette16 = static_cast<uint16_t*>(memory_manager.alloc(nullptr, 512, t.name));
      if (t.palette16) build_palette16(t.palette16, rgb);
    }
  }
  set_levels(t);
  return 1;
}

int LODTextureArchive::load_texture(const char* name, int palette_mode, bool force) {
  // Assumed true until a new slot is really filled, so it also stays true when the already loaded
  // "pending" is handed out.
  texture_was_resident = true;
  if (!force) {
    int slot = find(name);
    if (slot >= 0) return slot;
  }
  if (count_ >= kMaxTextures) {
    quit_with_save_prompt();
    // Only reached when the prompt has already run: hand out an existing slot.
    int pending = find("pending");
    return pending >= 0 ? pending : 0;
  }
  // New textures go only at the end, and the count rises only after a successful read. Reusing a
  // free slot below a scope or permanent mark would make the texture outlive the release it
  // belongs to.
  const int slot = count_;
  if (read_texture(slot, name, palette_mode) == -1) {
    int pending = find("pending");
    if (pending >= 0) return pending;
    if (read_texture(slot, "pending", palette_mode) == -1) fatal_error("Can't find %s!", name ? name : "pending");
  }
  texture_was_resident = false;
  ++count_;
  return slot;
}

int LODTextureArchive::reload_texture(int slot, const char* name, int palette_mode) {
  // Only a slot that already has pixels and a 16-bit palette, and no 24-bit one, can be refilled,
  // because nothing is allocated here.
  if (slot < 0 || slot >= count_ || palette_mode != kPalette16) return -1;
  LODTexture& t = slots_[size_t(slot)];
  if (!t.pixels || !t.palette16 || t.palette24) return -1;
  std::vector<uint8_t> entry;
  if (!read_entry(name, entry)) return -1;
  DecodedEntry decoded;
  const char* why = nullptr;
  if (!decode_texture(entry, true, textures_low_resolution(), decoded, why)) {
    note(why, name);
    return -1;
  }
  // The new picture must fit the block allocated at first load: a 5440-byte buffer accepts 4096
  // bytes, but not the reverse. Nothing in the slot has been changed yet.
  if (decoded.data.size() > size_t(t.buffer_size)) return -1;
  // The new header overwrites flags, and losing this bit would make release free buffers that
  // belong to someone else.
  const int32_t keep_flags = t.flags & TEXTURE_NOT_OWNED;
  uint8_t* pixels = t.pixels;
  uint16_t* palette = t.palette16;
  const int32_t buffer = t.buffer_size;
  static_cast<LODTextureHeader&>(t) = decoded.header;
  set_name(t.name, name);
  t.flags |= keep_flags;
  std::memcpy(pixels, decoded.data.data(), decoded.data.size());
  build_palette16(palette, entry.data() + decoded.palette_at);
  t.pixels = pixels;
  t.palette16 = palette;
  // Stays at the block's real capacity, not the new picture's size, so a larger picture can still
  // be reloaded later if it fits.
  t.buffer_size = buffer;
  // The sizes may differ from the old picture's: levels, logarithms and masks follow the new one.
  set_levels(t);
  return 1;
}

void LODTextureArchive::load_into(LODTexture& texture, const char* name, int palette_mode) {
  if (read_texture(texture, name, palette_mode) != -1) return;
  if (read_texture(texture, "pending", palette_mode) != -1) return;
  fatal_error("Can't find %s!", name ? name : "pending");
}

// Only the two sizes in the header are judged, so tables and fonts with unrelated pixel fields
// load too. The bytes are copied or inflated straight into the returned block.
void* LODTextureArchive::load_raw(const char* name, bool use_malloc, int32_t* size) {
  std::vector<uint8_t> entry;
  const char* shown = name ? name : "";
  if (!read_entry(name, entry)) fatal_error("Unable to load %s", shown);
  if (entry.size() < kHeaderSize) {
    note("shorter than its header", name);
    fatal_error("Unable to load %s", shown);
  }
  LODTextureHeader h;
  h.parse(entry.data());
  h.name[sizeof h.name - 1] = 0;
  const size_t body = entry.size() - kHeaderSize;
  if (h.stored_size < 0 || size_t(h.stored_size) > body || h.unpacked_size < 0 || h.unpacked_size > kMaxUnpacked ||
      (h.unpacked_size && !inflatable(h.stored_size, h.unpacked_size))) {
    note("sizes past the entry", name);
    fatal_error("Unable to load %s", shown);
  }
  const uint8_t* stored = entry.data() + kHeaderSize;
  const int32_t length = h.unpacked_size ? h.unpacked_size : h.stored_size;
  // The extra byte holds the terminating zero written at the end, which lets text entries be read
  // as C strings.
  uint8_t* block = use_malloc ? static_cast<uint8_t*>(std::malloc(size_t(length) + 1))
                              : static_cast<uint8_t*>(memory_manager.alloc(nullptr, length + 1, h.name[0] ? h.name : name));
  if (!block) fatal_error("Unable to load %s", shown);
  if (h.unpacked_size == 0) {
    if (length) std::memcpy(block, stored, size_t(length));
  } else {
    uLongf out = uLongf(length);
    if (uncompress(block, &out, stored, uLong(h.stored_size)) != Z_OK || out != uLongf(length)) {
      // The block must go back to the allocator it came from.
      if (use_malloc)
        std::free(block);
      else
        memory_manager.free(block);
      note("data do not inflate to the stated size", name);
      fatal_error("Unable to load %s", shown);
    }
  }
  block[length] = 0;
  if (size) *size = length;
  return block;
}

bool LODTextureArchive::read_palette(const char* name, uint8_t (&rgb)[kPaletteBytes]) {
  std::vector<uint8_t> entry;
  if (!read_entry(name, entry)) return false;
  if (entry.size() < kHeaderSize) {
    note("shorter than its header", name);
    return false;
  }
  LODTextureHeader h;
  h.parse(entry.data());
  // Clamping keeps a negative size from wrapping to a huge offset; the test below still rejects
  // it. That test also compares `at` with the entry size before subtracting, so the unsigned
  // difference cannot wrap.
  const size_t at = kHeaderSize + size_t(std::max(h.stored_size, 0));
  if (h.stored_size < 0 || at > entry.size() || entry.size() - at < size_t(kPaletteBytes)) {
    note("no palette after the data", name);
    return false;
  }
  std::memcpy(rgb, entry.data() + at, kPaletteBytes);
  return true;
}

void LODTextureArchive::set_pixel_format(int red_bits, int green_bits, int blue_bits) {
  // An unchanged format returns early and avoids reading the entry of every palette again.
  if (red_bits == red_bits_ && green_bits == green_bits_ && blue_bits == blue_bits_) return;
  auto ok = [](int bits) { return bits >= 1 && bits <= 8; };
  // Widths of 1 to 8 keep the shifts in build_palette16 in range, and a total of at most 16 makes
  // the colour fit its word. A refused format leaves the current one in force.
  if (!ok(red_bits) || !ok(green_bits) || !ok(blue_bits) || red_bits + green_bits + blue_bits > 16) return;
  red_bits_ = red_bits;
  green_bits_ = green_bits;
  blue_bits_ = blue_bits;
  std::vector<uint8_t> entry;
  for (int i = 0; i < count_; ++i) {
    LODTexture& t = slots_[size_t(i)];
    // The 16-bit colours have lost their low bits, so they are rebuilt from the entry's 24-bit
    // palette, found by the slot's name. A slot whose entry cannot be read keeps its old colours.
    if (!t.palette16 || !read_entry(t.name, entry) || entry.size() < kHeaderSize) continue;
    LODTextureHeader h;
    h.parse(entry.data());
    const size_t at = kHeaderSize + size_t(h.stored_size);
    if (h.stored_size < 0 || at > entry.size() || entry.size() - at < size_t(kPaletteBytes)) {
      note("palette not found again", t.name);
      continue;
    }
    build_palette16(t.palette16, entry.data() + at);
  }
}

// Stops at the first used slot from the top: with a count of 10 and slots 3, 8 and 9 free, the
// count becomes 8 and the gap at 3 remains.
void LODTextureArchive::trim_free_tail() {
  while (count_ > 0 && !slots_[size_t(count_ - 1)].in_use()) --count_;
}

// Only the outermost call records the mark. If two nested scopes open at count 40, the first
// end_scope just lowers the depth and the second releases slots 40 and up.
void LODTextureArchive::begin_scope() {
  if (scope_depth_ == 0) scope_mark_ = count_;
  ++scope_depth_;
}

void LODTextureArchive::end_scope() {
  // An end without a matching begin is ignored; otherwise the depth would go negative and the next
  // begin_scope would not set its mark.
  if (scope_depth_ <= 0) return;
  if (--scope_depth_ > 0) return;
  release_down_to(scope_mark_);
  scope_mark_ = 0;
}

void LODTextureArchive::release_scope() {
  // With no scope open the mark is 0, and releasing down to it would empty the whole table, hence
  // the depth test.
  if (scope_depth_ > 0) release_down_to(scope_mark_);
  scope_depth_ = 0;
  scope_mark_ = 0;
}

void LODTextureArchive::release_level_textures() {
  release_down_to(permanent_mark_);
  // The scope is forgotten as well, since its mark may now lie above the lowered count.
  scope_depth_ = 0;
  scope_mark_ = 0;
}

void LODTextureArchive::release_lost_hw_textures() {
  if (!hw_) return;
  for (int i = 0; i < kMaxTextures; ++i) {
    plat::DirectDrawSurface* surface = hw_->surfaces[size_t(i)];
    if (surface && surface->IsLost() == plat::DDERR_SURFACELOST) {
      release_hw(i);
      // With the handles cleared, this mark is the only record that the slot had a device texture
      // to bring back.
      hw_->reload[size_t(i)] = 1;
    }
  }
}

void LODTextureArchive::release_hw_textures() {
  if (!hw_) return;
  for (int i = 0; i < kMaxTextures; ++i) {
    if (hw_->surfaces[size_t(i)] || hw_->textures[size_t(i)]) {
      release_hw(i);
      hw_->reload[size_t(i)] = 1;
    }
  }
}

void LODTextureArchive::reload_hw_textures() {
  if (!hw_) return;
  for (int i = 0; i < kMaxTextures; ++i) {
    if (!hw_->reload[size_t(i)]) continue;
    // The slot may have been released since it was marked; it is then skipped.
    if (slots_[size_t(i)].in_use()) {
      const std::string name = slots_[size_t(i)].name;
      read_hw(i, name.c_str());
    }
  }
  // All marks are cleared, including those of slots that were skipped or whose load failed, so a
  // reload is tried once and not repeated.
  std::fill(hw_->reload.begin(), hw_->reload.end(), 0);
}

plat::DirectDrawSurface* LODTextureArchive::hw_surface(int slot) const {
  return hw_ && slot >= 0 && slot < kMaxTextures ? hw_->surfaces[size_t(slot)] : nullptr;
}

plat::Direct3DTexture* LODTextureArchive::hw_texture(int slot) const {
  return hw_ && slot >= 0 && slot < kMaxTextures ? hw_->textures[size_t(slot)] : nullptr;
}

bool LODTextureArchive::hw_reload_mark(int slot) const {
  return hw_ && slot >= 0 && slot < kMaxTextures && hw_->reload[size_t(slot)] != 0;
}
