// The 48-byte entry header that starts every picture, table and font entry of the data archives.
// Entries that are not textures use only its name and its two sizes: the stored size (the bytes
// after the header) and the unpacked size (0 when the data is stored as is, else the size zlib
// inflates it to).
#pragma once
#include <string>

#include "datagen/bytes.h"

namespace datagen {

enum class Packing { raw, zlib };

// Header and data of an entry that is not a texture. With Packing::zlib the data is compressed
// unless compression does not make it smaller, in which case it is stored raw.
Bytes make_plain_entry(const std::string& name, const Bytes& data, Packing packing = Packing::zlib);

// zlib compress (best compression); throws std::runtime_error on failure.
Bytes zlib_compress(const Bytes& data);

}  // namespace datagen
