// Storing generated files: parent folders are created, and a file is written beside its final
// name first and then renamed over it, so a re-run replaces the old file whole.
#pragma once
#include <filesystem>
#include <string_view>

#include "datagen/bytes.h"

namespace datagen {

// Throws std::runtime_error when the file cannot be written.
void write_file(const std::filesystem::path& path, const Bytes& data);
void write_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace datagen
