// Profile (ini file) reading with the Windows private-profile semantics. Owned by the platform
// core; the engine's load_ini_settings and start-up call it.
//
// - Sections and keys compare without regard to ASCII letter case; the first match wins.
// - Names and values are trimmed of blanks; a value wholly enclosed in matching ' or " loses them.
// - Lines starting with ';' are comments. A key line without '=' has an empty value.
// - `file` is a Windows-style name resolved inside the current folder (see files.h); a name that
//   starts with the current folder's own path followed by '\' or '/' (as the game forms
//   "%s\teq.ini") is taken relative to it. A missing or refused file gives the defaults.
// Each call reads the file afresh; a Profile reads it once for many lookups. It is never written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat {

// The value's leading number: optional blanks, '+' or '-', decimal digits (or 0x and hex digits),
// wrapping in 32 bits; "-3" gives -3, "12abc" gives 12, "abc" gives 0. A missing key or an empty
// value gives `def`. (The Windows call returns UINT; this one returns the same bits as int.)
int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);

// Copies the value (or `def`, its trailing blanks removed; null counts as "") into `buf` of `size`
// bytes, truncated to size - 1 characters and always terminated (when size > 0); returns the number
// of characters copied without the terminator. With `key` null: every key name of the section,
// each terminated, then a final NUL; with `section` null: every section name the same way; when
// such a list is truncated the result is size - 2 and the buffer ends with two NULs.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                              DWORD size, const char* file);

// A profile file read once, answering the two calls' lookups without reading it again (the game
// reads every key of "teq.ini" through one).
class Profile {
 public:
  Profile() = default;  // no file: every lookup gives its default
  // Reads and parses the file; a missing or refused file gives an empty profile.
  static Profile read(const char* file);

  bool found() const { return found_; }  // the file was read
  int get_int(const char* section, const char* key, int def) const;
  DWORD get_string(const char* section, const char* key, const char* def, char* buf, DWORD size) const;

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Section* find_section(const char* name) const;
  const std::string* find_value(const char* section, const char* key) const;

  bool found_ = false;
  std::vector<Section> sections_;
};

// Tests: the number of profile files read so far (by Profile::read and the two calls).
uint64_t profile_files_read();

}  // namespace plat
