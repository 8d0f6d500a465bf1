// 24-bit PCX pictures loaded as 16-bit pixels in the screen's format.
//
// Owned by the engine shell. Users: the interface screens (title, load and save, party creation,
// interface skin), the loading screen, the card game, the save-game thumbnails, the end screens.
// The pictures come from a file, from an open file positioned at a picture (an entry of a saved
// game) or from an entry of the icons archive (48-byte entry header, raw or zlib body).
//
// Only the subset the game writes is read: 8 bits per plane, three planes (red, green, blue) per
// row, run-length encoded. Odd widths carry one pad value per plane; it is dropped. Every input is
// checked before anything is written: width and height must be positive, the bytes per plane line
// at least the width, the run-length data complete; the decoder never writes outside the target.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

class LODFile;

// The channel layout of a 16-bit pixel: bit counts and masks of red, green and blue, blue in the
// low bits (5-6-5 and 5-5-5 screens). The display gives its own; rgb565 is the default.
struct PixelLayout16 {
  int red_bits, green_bits, blue_bits;
  uint16_t red_mask, green_mask, blue_mask;

  static constexpr PixelLayout16 rgb565() { return {5, 6, 5, 0xF800, 0x07E0, 0x001F}; }
  static constexpr PixelLayout16 rgb555() { return {5, 5, 5, 0x7C00, 0x03E0, 0x001F}; }
  // Bit counts 1-8 each, at least 8 in green and blue together.
  bool valid() const;
  // 8-bit channels to a pixel: the top bits of each channel.
  uint16_t pack(uint8_t red, uint8_t green, uint8_t blue) const;
  // A pixel to 8-bit channels (the low bits of the widened channels are 0).
  void unpack(uint16_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue) const;
};

class PCXImage {
 public:
  // Results.
  static constexpr int kDone = 0;
  static constexpr int kCannotOpen = 1;
  static constexpr int kNoBuffer = 2;    // no pixel buffer (or mode 1 with one too small)
  static constexpr int kBadFormat = 3;   // not 8 bits per plane, not three planes, bad sizes, damaged data
  static constexpr int kTooLarge = -1;   // reload_from_lod: the picture does not fit the buffer

  // Allocation modes.
  static constexpr int kModeManager = 0;   // new block from the memory manager
  static constexpr int kModeExisting = 1;  // decode into the current buffer
  static constexpr int kModeHeap = 2;      // new block from the general heap (flag bit 0)

  static constexpr uint32_t kFlagHeap = 0x1;

  PCXImage();
  ~PCXImage();
  PCXImage(const PCXImage&) = delete;
  PCXImage& operator=(const PCXImage&) = delete;

  void release();
  int load_file(const char* path, int mode);
  int load_stream(FILE* file, int mode, bool close);
  // The entry `name` of an archive (the icons archive in the game). A missing entry ends the
  // program through the fatal error "Unable to load %s".
  int load_from_lod(LODFile& archive, const char* name, int mode);
  int reload_from_lod(LODFile& archive, const char* name);
  // A PCX file image held in memory, allocated by mode (what load_from_lod does after inflating).
  int load_memory(const uint8_t* data, size_t size, int mode);
  // Decodes a PCX file image into `out` whose rows are `pitch` pixels apart and which holds
  // `capacity` pixels; sets width, height, pixel count, logarithms and masks. 0 or 3.
  int decode(const uint8_t* data, size_t size, uint16_t* out, int pitch, size_t capacity);
  // A new picture of w x h pixels (each 1..32767) from the memory manager, tagged `tag`, its
  // pixels left for the caller to fill (the credits' scroll picture): kDone, or kNoBuffer for a
  // size out of range or a failed block.
  int make_blank(int w, int h, const char* tag);

  // The screen's pixel layout that every load converts to.
  static void set_pixel_layout(const PixelLayout16& layout);
  static const PixelLayout16& pixel_layout();

  char name[16];
  int32_t pixel_count;
  int16_t width, height;
  int16_t width_log2, height_log2;
  int16_t width_mask, height_mask;
  uint32_t flags;
  uint16_t* pixels;

  // Pixels the buffer holds (width x height + 2 of the picture it was made for).
  size_t buffer_pixels() const { return buffer_pixels_; }

 private:
  template <class Source>
  int load_from(Source& src, int mode, const char* tag, int64_t known_size);
  void free_pixels();
  void set_size(int w, int h);

  size_t buffer_pixels_ = 0;
};
