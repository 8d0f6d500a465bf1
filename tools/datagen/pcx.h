// PCX pictures as the game reads them: 128-byte header, 8 bits per plane, three planes (red,
// green, blue) per row, run-length encoded; odd widths padded with a zero byte per plane.
#pragma once
#include "datagen/bytes.h"
#include "datagen/image.h"

namespace datagen {

Bytes make_pcx(const Image& picture);

}  // namespace datagen
