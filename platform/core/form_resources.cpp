// The program's embedded resources and saving bytes to a file whole.
#include <algorithm>
#include <vector>

#include "plat/files.h"
#include "plat/form.h"

namespace plat {

namespace {

std::vector<ResourceEntry>& table() {
  static std::vector<ResourceEntry> t;
  return t;
}

bool same_name(std::string_view a, std::string_view b) {
  auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// Writes of at most this many bytes; the first is at most half of the file, so that a writer
// stopped after it always leaves a part of the file behind (what the atomicity tests kill).
constexpr size_t kChunk = 1 << 20;

}  // namespace

void set_resources(std::span<const ResourceEntry> t) { table().assign(t.begin(), t.end()); }

std::optional<std::span<const uint8_t>> find_resource(std::string_view name) {
  for (const ResourceEntry& e : table())
    if (e.name && same_name(e.name, name)) return std::span<const uint8_t>(e.data, e.size);
  return std::nullopt;
}

bool save_to_file(std::span<const uint8_t> bytes, const std::string& host_path, unsigned mode) {
  remove_stale_temporaries(host_path);
  AtomicWriter writer(host_path, mode);
  size_t done = 0;
  while (done < bytes.size()) {
    size_t n = std::min(kChunk, bytes.size() - done);
    if (done == 0 && bytes.size() > 1) n = std::min(n, bytes.size() / 2);
    if (!writer.write(bytes.data() + done, n)) return false;
    done += n;
  }
  return writer.commit();
}

}  // namespace plat
