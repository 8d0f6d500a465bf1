/*
 * Builds archive entries: the data is deflated by zlib, kept in that form only when strictly
 * smaller, and laid after a fixed header whose sizes tell which form was stored.
 */
#include "datagen/entry.h"

#include <zlib.h>

#include <stdexcept>

namespace datagen {

Bytes zlib_compress(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("zlib compress failed");
  // compress2 leaves in size the bytes it wrote, so the worst-case tail goes.
  out.resize(size);
  return out;
}

Bytes make_plain_entry(const std::string& name, const Bytes& data, Packing packing) {
  Bytes stored = data;
  int32_t unpacked = 0;
  if (packing == Packing::zlib) {
    Bytes packed = zlib_compress(data);
    if (packed.size() < data.size()) {
      stored = std::move(packed);
      unpacked = static_cast<int32_t>(data.size());
    }
  }
  // The header adds up to 16 + 4 + 4 + 16 + 4 + 4 = 48 bytes.
  ByteWriter w;
  w.text(name, 16);
  w.s32(0);                                   // pixel count
  w.s32(static_cast<int32_t>(stored.size()));  // stored size
  w.zeros(16);                                // width .. palette slot
  w.s32(unpacked);
  w.s32(0);                                   // flags
  w.bytes(stored);
  return w.take();
}

}  // namespace datagen
