/*
 * Parses INI text into sections of key and value pairs and answers lookups in the manner of the
 * Windows profile calls. Profile::read loads the whole file once, and the lookups then search that
 * copy in file order, ignoring ASCII case, with the first match winning. Text and lists of names
 * go out through two copy helpers that truncate to the caller's buffer. The free functions parse
 * the file anew for a lookup, while a Profile that is kept answers from memory and does not see
 * later changes to the file.
 */
#include "plat/ini.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/files.h"

namespace plat {

namespace {

// Counts files opened, including one whose reading then fails; atomic so that threads can read
// profiles at the same time.
std::atomic<uint64_t> files_read{0};

// Folds A to Z only; other letters, such as those of a national code page, must match exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// The carriage return is here so that trimming also removes the rest of a CR LF line end.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The file's bytes; nullopt when it cannot be read.
std::optional<std::string> read_text(const char* file) {
  if (!file) return std::nullopt;
  std::string name = file;
  // Names formed as "<current folder>\teq.ini" are taken relative to the current folder.
  std::string cwd = GetCurrentDirectory();
  // The separator test keeps a sibling folder from matching: with the current folder C:\game,
  // C:\game\a.ini becomes a.ini but C:\games\a.ini stays whole.
  if (!cwd.empty() && name.size() > cwd.size() && name.compare(0, cwd.size(), cwd) == 0 &&
      (name[cwd.size()] == '\\' || name[cwd.size()] == '/'))
    name.erase(0, cwd.size() + 1);
  FILE* f = plat::fopen(name.c_str(), "rb");
  if (!f) return std::nullopt;
  ++files_read;
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return text;
}

// Returns the length without the terminator: "abcdef" into 4 bytes stores "abc" and returns 3.
DWORD copy_text(std::string_view text, char* buf, DWORD size) {
  if (!buf || size == 0) return 0;
  DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return n;
}

// A list of names, each terminated, then a final terminator; Windows' truncation rule.
DWORD copy_list(const std::vector<std::string>& names, char* buf, DWORD size) {
  if (!buf || size == 0) return 0;
  std::string list;
  for (const std::string& name : names) {
    list += name;
    list += '\0';
  }
  if (list.size() + 1 <= size) {
    std::memcpy(buf, list.data(), list.size());
    buf[list.size()] = '\0';
    // An empty list still ends in two terminators where there is room.
    if (list.empty() && size >= 2) buf[1] = '\0';
    return static_cast<DWORD>(list.empty() ? 0 : list.size());
  }
  // Without this, size - 2 would wrap around for a one-byte buffer.
  if (size < 2) {
    buf[0] = '\0';
    return 0;
  }
  // The names "a" and "bc" need 6 bytes. With 5, the first three are kept, two terminators follow
  // and 3 is returned.
  std::memcpy(buf, list.data(), size - 2);
  buf[size - 2] = '\0';
  buf[size - 1] = '\0';
  return size - 2;
}

}  // namespace

// An unreadable file gives an empty profile with found_ unset, so lookups fall back to their
// defaults.
Profile Profile::read(const char* file) {
  Profile profile;
  const std::optional<std::string> text = read_text(file);
  if (!text) return profile;
  profile.found_ = true;
  std::string_view rest = *text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      line.remove_prefix(1);
      // The last bracket closes the name, so "[a]b]" is section "a]b"; with none, the rest of the
      // line is the name.
      size_t close = line.rfind(']');
      profile.sections_.push_back({std::string(trim(line.substr(0, close))), {}});
      continue;
    }
    if (profile.sections_.empty()) continue;  // keys before the first section belong to none
    // A line without an equals sign becomes a key with an empty value.
    size_t eq = line.find('=');
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = eq == std::string_view::npos ? std::string_view() : trim(line.substr(eq + 1));
    // One matching outer pair of quotes is dropped, and blanks inside it survive. The length test
    // leaves a lone quote alone.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    profile.sections_.back().entries.push_back({std::string(key), std::string(value)});
  }
  return profile;
}

// A repeated section is stored separately, so its later copies appear in the list of names but
// their keys are not found.
const Profile::Section* Profile::find_section(const char* name) const {
  for (const Section& s : sections_)
    if (same_name(s.name, name)) return &s;
  return nullptr;
}

// The pointer refers into this profile and is valid no longer than it. The null test must come
// first, as the comparison builds string views from both names.
const std::string* Profile::find_value(const char* section, const char* key) const {
  if (!section || !key) return nullptr;
  const Section* s = find_section(section);
  if (!s) return nullptr;
  for (const Entry& e : s->entries)
    if (same_name(e.key, key)) return &e.value;
  return nullptr;
}

int Profile::get_int(const char* section, const char* key, int def) const {
  const std::string* value = find_value(section, key);
  if (!value || value->empty()) return def;
  // Trimmed again because quotes may have kept blanks around the number.
  std::string_view s = trim(*value);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Unsigned, so that overflow wraps instead of being undefined. Reading stops at the first
  // non-digit: "12abc" gives 12, "0x1F" gives 31 and "abc" gives 0, not the default.
  uint32_t result = 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    for (char c : s.substr(2)) {
      int digit = (c >= '0' && c <= '9') ? c - '0' : (fold(c) >= 'a' && fold(c) <= 'f') ? fold(c) - 'a' + 10 : -1;
      if (digit < 0) break;
      result = result * 16u + static_cast<uint32_t>(digit);
    }
  } else {
    for (char c : s) {
      if (c < '0' || c > '9') break;
      result = result * 10u + static_cast<uint32_t>(c - '0');
    }
  }
  if (negative) result = 0u - result;
  return static_cast<int>(result);
}

// A null section lists the section names and a null key lists that section's keys; an unknown
// section gives an empty list.
DWORD Profile::get_string(const char* section, const char* key, const char* def, char* buf, DWORD size) const {
  if (!section) {
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return copy_list(names, buf, size);
  }
  if (!key) {
    std::vector<std::string> names;
    if (const Section* s = find_section(section))
      for (const Entry& e : s->entries) names.push_back(e.key);
    return copy_list(names, buf, size);
  }
  // A key that is present but empty yields empty text here, whereas get_int returns the default
  // for it.
  if (const std::string* value = find_value(section, key)) return copy_text(*value, buf, size);
  std::string_view fallback = def ? def : "";
  while (!fallback.empty() && blank(fallback.back())) fallback.remove_suffix(1);
  return copy_text(fallback, buf, size);
}

int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  // Tested before reading, so a null name costs no file access.
  if (!section || !key) return def;
  return Profile::read(file).get_int(section, key, def);
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                              DWORD size, const char* file) {
  return Profile::read(file).get_string(section, key, def, buf, size);
}

uint64_t profile_files_read() { return files_read.load(); }

}  // namespace plat
