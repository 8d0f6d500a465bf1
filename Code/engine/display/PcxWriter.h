// The PCX writer: 16-bit pictures as 24-bit PCX files (three 8-bit planes per row, run-length
// encoded), the subset PCXImage reads.
//
// Owned by the engine shell. Users: the display's screenshot and end-screen writers, the save-game
// thumbnail ("image.pcx", into memory) and the brightness preview ("gamma.pcx").
// Rows are `pitch` pixels apart; the pad value of odd widths is 0.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/data/PCXImage.h"

// Bytes an encoding can take at most: the header and every value written as a run of one.
size_t pcx_encoded_bound(int width, int height);

// Encodes into `buffer` of `capacity` bytes and stores the length in *size. False, with *size 0,
// when the size is not positive, the pitch is shorter than the width, or the buffer is too small
// (nothing is written past its end).
bool EncodePcxToMemory(const uint16_t* pixels, int width, int height, int pitch, uint8_t* buffer,
                       size_t capacity, size_t* size, const PixelLayout16& layout);
inline bool EncodePcxToMemory(const uint16_t* pixels, int width, int height, uint8_t* buffer,
                              size_t capacity, size_t* size, const PixelLayout16& layout) {
  return EncodePcxToMemory(pixels, width, height, width, buffer, capacity, size, layout);
}

// Writes the file (a Windows-style name inside the game folder) whole or not at all: a name that
// cannot be written leaves nothing behind. False on any failure.
bool SavePixelsAsPcx(const char* file_name, const uint16_t* pixels, int width, int height, int pitch,
                     const PixelLayout16& layout);
inline bool SavePixelsAsPcx(const char* file_name, const uint16_t* pixels, int width, int height,
                            const PixelLayout16& layout) {
  return SavePixelsAsPcx(file_name, pixels, width, height, width, layout);
}
