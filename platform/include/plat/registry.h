// The settings store, with the registry's semantics: keys opened and created by path under the
// local-machine root, typed values (DWORD, strings, raw bytes), value sizes in and out and the
// "more data" result. Owned by the platform core; the engine's settings code (registry_read_dword
// and friends) and the sound system call it.
//
// Storage: by default a text file (registry_default_path()), loaded on first use. A value set or
// deleted is written at once, with the whole store, through a temporary file in the same folder
// and an atomic rename, so a failed write leaves the previous file whole (the call then fails and
// the store keeps its old state). Two kinds of change wait for the next such write instead: keys
// created (they hold no value yet) and defaults stored with registry_set_default (values a
// program makes again when missing). What waits is written by registry_flush(), by the next
// value set or deleted, before another store is selected, and at process exit.
// Tests call registry_use_file() with a temporary file, registry_use_memory() or
// registry_use_text().
//
// File format (human-readable, one line per key and one per value, fields separated by a tab):
//   SOFTWARE\Quillmark                            a key with its path
//   SOFTWARE\Quillmark\Corvanth VII\1.0<TAB>soundflag<TAB>dword<TAB>9
//   SOFTWARE\Quillmark\Corvanth VII\1.0<TAB>KEY_FORWARD<TAB>sz<TAB>DEFAULT
//   SOFTWARE\Aureal\A3D<TAB>SplashAudio<TAB>hex:3<TAB>01ff00
// "dword" is a 4-byte value in decimal; "sz" is text stored with one terminating NUL; anything
// else is "hex:TYPE" with the bytes in hexadecimal. Paths, names and texts escape the bytes below
// 0x20, 0x7F and above, and '%' as %XX, so any byte survives. Lines starting with '#' are comments.
// Key and value names compare without regard to ASCII letter case and keep their first spelling.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "plat/types.h"

namespace plat {

struct RegKey;
using HKEY = RegKey*;
extern HKEY const HKEY_LOCAL_MACHINE;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key (every component of `subkey`, separated by '\', must exist; null or ""
// opens the parent again). The handle carries `access`: querying needs KEY_QUERY_VALUE, setting
// KEY_SET_VALUE, creating a sub key KEY_CREATE_SUB_KEY.
LONG RegOpenKeyEx(HKEY parent, const char* subkey, DWORD options, DWORD access, HKEY* out);
// Opens or creates the key and every missing key on its path; *disposition (when given) tells which.
LONG RegCreateKeyEx(HKEY parent, const char* subkey, DWORD reserved, const char* cls, DWORD options,
                    DWORD access, void* security, HKEY* out, DWORD* disposition);
// `size` is in/out: the buffer's size in, the value's size out. With `data` null only the size
// (and type) is returned. A buffer too small gives ERROR_MORE_DATA with *size set to the size
// needed (nothing copied); a missing value gives ERROR_FILE_NOT_FOUND. `name` null or "" is the
// key's default value.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Stores `size` bytes as the value (REG_SZ callers include the terminator). ERROR_WRITE_FAULT when
// the store could not be saved (the value is then unchanged).
LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, const char* name);
LONG RegCloseKey(HKEY key);

// Stores a value as RegSetValueEx does, leaving the file to the next write (see above): for the
// defaults a program writes back when it finds a value missing, so that many of them cost one
// write. The results are RegSetValueEx's, except that a failed file write is not reported here.
LONG registry_set_default(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size);
// Writes what waits; true when nothing waits or the file was written.
bool registry_flush();

// Selects the store: a file (loaded now; a missing file is an empty store), memory only, or
// memory filled from the text of a store file. The store selected before writes what waits
// first. Handles opened before remain valid objects but refer to keys by path in the new store.
void registry_use_file(const std::string& path);
void registry_use_memory();
void registry_use_text(std::string_view text);
// The text a file of the current store would hold.
std::string registry_text();
// Tests: how many times a store's file has been written.
uint64_t registry_file_writes();
// $ORV_REGISTRY, else $XDG_CONFIG_HOME/orv/registry.txt, else $HOME/.config/orv/registry.txt.
std::string registry_default_path();

}  // namespace plat
