/*
 * Stores a whole buffer under a ".part" name beside the target and renames it into place only once
 * the stream reports no error, so a failed write leaves the old file as it was.
 */
#include "datagen/files.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace datagen {

namespace {

void write_bytes(const std::filesystem::path& path, const char* data, size_t size) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::filesystem::path temp = path;
  temp += ".part";
  {
    // The block closes the stream before the rename, which Windows refuses for an open file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    // Brings a buffered write error to light before the check.
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + temp.string());
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw std::runtime_error("cannot replace " + path.string());
  }
}

}  // namespace

void write_file(const std::filesystem::path& path, const Bytes& data) {
  write_bytes(path, reinterpret_cast<const char*>(data.data()), data.size());
}

void write_text_file(const std::filesystem::path& path, std::string_view text) {
  write_bytes(path, text.data(), text.size());
}

}  // namespace datagen
