/*
 * Keeps a tree of keys with typed values in memory and mirrors it to a text file. Calls lock the
 * single store, pick the default file if none is selected yet, check the handle, and look the key
 * up by its lower-case path. A handle holds that path, not a node pointer, so it stays usable when
 * the map is reloaded. Setting or deleting a value saves at once and is undone if the save fails.
 * New keys and defaults wait for the next save, a flush, a store switch or process exit.
 */
#include "plat/registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plat/files.h"
#include "plat/process.h"

namespace plat {

// What an HKEY points to. An empty path stands for the root, which has no node and can hold no
// values.
struct RegKey {
  std::string folded;  // key path, components folded to lower case, joined by '\'
  DWORD access;
};

namespace {

RegKey root_key{"", KEY_ALL_ACCESS};

struct Value {
  std::string name;  // first spelling
  DWORD type;
  std::string data;
};
struct KeyNode {
  std::string path;  // first spelling of every component
  std::vector<Value> values;
};
using KeyMap = std::map<std::string, KeyNode>;

// The state behind all calls, guarded by its mutex. Helpers that take a Store& expect the caller
// to hold the lock already, since the mutex cannot be locked twice by one thread.
struct Store {
  std::mutex mutex;
  bool selected = false;
  bool in_memory = false;
  bool broken = false;  // the file exists but cannot be read: keys cannot be opened
  std::string path;
  KeyMap keys;
  std::vector<std::string> unreadable_lines;  // kept verbatim when the file is rewritten
  // Owns the open handles. Membership is also the validity test, so a pointer that is not in the
  // set is refused without being dereferenced.
  std::set<RegKey*> handles;
  bool unsaved = false;    // created keys or defaults not yet in the file
  bool exit_flush = false; // the flush at process exit is registered
  uint64_t writes = 0;     // files written

  ~Store() {
    for (RegKey* h : handles) delete h;
  }
};

Store& store() {
  static Store s;
  return s;
}

// Folds ASCII letters only. Names that differ in the case of a Cyrillic letter stay two different
// names.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold(c);
  return out;
}

// ---- the text file ----

std::string escape(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    // Control bytes, bytes from 0x7F up and the percent sign are escaped, so a tab or line end
    // inside a name cannot break the line format. A tab becomes %09.
    if (c < 0x20 || c >= 0x7F || c == '%') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = fold(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool unescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must be there: "%4" fails because 0 + 2 reaches its size of 2, while "%41"
    // passes.
    if (i + 2 >= s.size()) return false;
    int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Checking the limit after each digit stops the number before it can wrap with the 32-bit limits
// used here: 4294967296 is refused at its last digit.
bool parse_decimal(std::string_view s, uint64_t limit, uint64_t& out) {
  if (s.empty() || s.size() > 20) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<uint64_t>(c - '0');
    if (out > limit) return false;
  }
  return true;
}

// Empty parts are kept, so an empty string gives one empty part and the result is never empty. The
// parts are views into the caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// Makes sure the key `path` and its ancestors exist (spelling of new components as given).
KeyNode& ensure_key(KeyMap& keys, const std::vector<std::string_view>& components) {
  std::string fold_path, display;
  KeyNode* node = nullptr;
  for (std::string_view c : components) {
    if (!fold_path.empty()) fold_path += '\\';
    fold_path += folded(c);
    auto it = keys.find(fold_path);
    if (it == keys.end()) {
      // A new key extends the first spelling of its parent: "software\Foo" under an existing
      // "SOFTWARE" is shown as "SOFTWARE\Foo".
      std::string path = node ? node->path + "\\" + std::string(c) : std::string(c);
      it = keys.emplace(fold_path, KeyNode{path, {}}).first;
    }
    node = &it->second;
  }
  // The component list must not be empty, or node would still be null here.
  return *node;
}

// Refuses the empty parts left by a leading, trailing or doubled backslash. An empty list passes,
// which lets RegCreateKeyEx open the parent itself again.
bool valid_components(const std::vector<std::string_view>& components) {
  for (std::string_view c : components)
    if (c.empty()) return false;
  return true;
}

// Reads one line of the store: a path alone makes a key, four fields also set a value. The line is
// split at tabs before unescaping, so escaped tabs stay inside their field. Nothing is added to
// keys until the whole line has proved readable.
bool parse_line(std::string_view line, KeyMap& keys) {
  auto fields = split(line, '\t');
  if (fields.size() != 1 && fields.size() != 4) return false;
  std::string path, name, text;
  if (!unescape(fields[0], path)) return false;
  auto components = split(path, '\\');
  if (!valid_components(components)) return false;
  if (fields.size() == 1) {
    ensure_key(keys, components);
    return true;
  }
  if (!unescape(fields[1], name)) return false;
  Value value{name, REG_NONE, {}};
  std::string_view kind = fields[2];
  if (kind == "dword") {
    uint64_t number;
    if (!parse_decimal(fields[3], 0xFFFFFFFFu, number)) return false;
    value.type = REG_DWORD;
    // The number is stored as four bytes, lowest first: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
  } else if (kind == "sz") {
    if (!unescape(fields[3], text)) return false;
    value.type = REG_SZ;
    // The text form leaves out the closing null, but the stored data includes it, as callers of
    // RegQueryValueEx get it.
    value.data = text + '\0';
  } else if (kind.substr(0, 4) == "hex:") {
    uint64_t type;
    if (!parse_decimal(kind.substr(4), 0xFFFFFFFFu, type) || fields[3].size() % 2 != 0) return false;
    value.type = static_cast<DWORD>(type);
    for (size_t i = 0; i < fields[3].size(); i += 2) {
      int hi = hex_digit(fields[3][i]), lo = hex_digit(fields[3][i + 1]);
      if (hi < 0 || lo < 0) return false;
      value.data += static_cast<char>(hi * 16 + lo);
    }
  } else {
    return false;
  }
  KeyNode& node = ensure_key(keys, components);
  for (Value& v : node.values)
    if (folded(v.name) == folded(value.name)) {
      v = std::move(value);  // a repeated value: the later line wins
      return true;
    }
  node.values.push_back(std::move(value));
  return true;
}

// The readable forms are used only when parse_line would rebuild the same bytes: a dword of
// exactly four bytes, or a string whose only null is its last byte. Other data goes out as hex
// with its type number, so "ab" without a null becomes hex:1 and 6162.
std::string format_value(const Value& v) {
  std::string out = escape(v.name) + '\t';
  if (v.type == REG_DWORD && v.data.size() == 4) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(v.data[i])) << (8 * i);
    return out + "dword\t" + std::to_string(n);
  }
  if (v.type == REG_SZ && !v.data.empty() && v.data.find('\0') == v.data.size() - 1)
    return out + "sz\t" + escape(std::string_view(v.data).substr(0, v.data.size() - 1));
  static const char hex[] = "0123456789abcdef";
  out += "hex:" + std::to_string(v.type) + '\t';
  for (char ch : v.data) {
    auto c = static_cast<unsigned char>(ch);
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// Creates each parent folder in turn: for "/a/b/c.txt" first "/a", then "/a/b". Results are
// ignored because a folder often exists already; a real failure shows up when the file is written.
void make_folders_for(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0777);
}

// Loads the selected file into the store (caller holds the lock).
// Every machine has "SOFTWARE" under the local-machine root; a fresh store has it too.
void add_standard_keys(Store& s) {
  // This runs before any text is parsed, so the key keeps this spelling even if a line spells it
  // differently.
  if (!s.keys.count("software")) s.keys["software"] = KeyNode{"SOFTWARE", {}};
}

// Fills the store from the text of a store file.
void parse_text(Store& s, std::string_view text) {
  for (std::string_view line : split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (!parse_line(line, s.keys)) {
      s.unreadable_lines.emplace_back(line);
      OutputDebugString(("settings store " + (s.path.empty() ? std::string("(text)") : s.path) +
                         ": unreadable line kept as it is: " + std::string(line) + "\n").c_str());
    }
  }
}

// Empties the contents but leaves the path, the mode and the open handles. A handle whose key is
// not in the new contents then gets ERROR_KEY_DELETED from the value calls.
void clear(Store& s) {
  s.keys.clear();
  s.unreadable_lines.clear();
  s.broken = false;
  s.unsaved = false;
  add_standard_keys(s);
}

void load(Store& s) {
  clear(s);
  if (s.in_memory) return;
  FILE* f = std::fopen(s.path.c_str(), "rb");
  if (!f) {
    // A file that does not exist yet is just an empty store. Any other failure marks the store
    // broken, and check_handle then denies the root handle.
    if (errno != ENOENT) {
      s.broken = true;
      OutputDebugString(("settings store " + s.path + " cannot be read: " + std::strerror(errno) + "\n").c_str());
    }
    return;
  }
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  // Opening can succeed where reading fails, as with a folder on Linux, so the stream is checked
  // as well. Text read before the error is not parsed.
  if (std::ferror(f)) {
    s.broken = true;
    OutputDebugString(("settings store " + s.path + " cannot be read\n").c_str());
  }
  std::fclose(f);
  if (s.broken) return;
  parse_text(s, text);
}

// Each key gets a line of its own, so a key without values survives a reload. The map's order puts
// a parent before its children. Comment lines of a loaded file are not carried over, and
// unreadable lines move to the end.
std::string store_text(const Store& s) {
  std::string text = "# Settings store: a key path, or a key path<TAB>value name<TAB>type<TAB>value\n";
  for (const auto& [fold_path, node] : s.keys) {
    std::string path = escape(node.path);
    text += path + '\n';
    for (const Value& v : node.values) text += path + '\t' + format_value(v) + '\n';
  }
  for (const std::string& line : s.unreadable_lines) text += line + '\n';
  return text;
}

// Writes the whole store to its file (caller holds the lock). True when saved or in memory.
bool save(Store& s, bool quiet = false) {
  if (s.in_memory) {
    s.unsaved = false;
    return true;
  }
  if (s.path.empty()) return false;
  const std::string text = store_text(s);
  make_folders_for(s.path);
  // The unsaved mark is cleared only on success, so changes that were waiting are tried again by
  // the next save or flush.
  if (write_file_atomic(s.path, text.data(), text.size())) {
    s.unsaved = false;
    ++s.writes;
    return true;
  }
  if (!quiet) OutputDebugString(("settings store " + s.path + " could not be written\n").c_str());
  return false;
}

void flush_at_exit() {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  if (s.unsaved) save(s, true);
}

// A change left for the next save (caller holds the lock).
void defer_save(Store& s) {
  if (s.in_memory) return;
  s.unsaved = true;
  // One handler serves the whole process, however many stores are selected later. It is registered
  // after the static store was built, so it runs before the store is destroyed.
  if (!s.exit_flush) {
    s.exit_flush = true;
    std::atexit(flush_at_exit);
  }
}

// Before another store is selected, the current one writes what is waiting.
void flush_before_switch(Store& s) {
  if (s.selected && s.unsaved) save(s);
}

// Runs on first use, which leaves time to choose another store before the default file is touched.
// Without a default path the store lives in memory.
void select_default(Store& s) {
  if (s.selected) return;
  s.selected = true;
  s.path = registry_default_path();
  s.in_memory = s.path.empty();
  load(s);
}

// Checks a handle (caller holds the lock); returns the key node or null.
LONG check_handle(Store& s, HKEY key) {
  // The root is not in the handle set and needs its own test. It is also the only handle for which
  // a broken store is reported.
  if (key == HKEY_LOCAL_MACHINE) return s.broken ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  if (!key || !s.handles.count(key)) return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}

constexpr LONG ERROR_KEY_DELETED = 1018;

// Null for the root and for a key that is no longer in the map; callers tell the two apart by the
// empty path. It dereferences the handle, so check_handle must come first.
KeyNode* node_of(Store& s, HKEY key) {
  if (key->folded.empty()) return nullptr;
  auto it = s.keys.find(key->folded);
  return it == s.keys.end() ? nullptr : &it->second;
}

// The store owns the new handle until RegCloseKey or the store's destructor deletes it.
HKEY new_handle(Store& s, std::string fold_path, DWORD access) {
  HKEY h = new RegKey{std::move(fold_path), access};
  s.handles.insert(h);
  return h;
}

// Builds the lower-case lookup path: parent "software" with "Foo\Bar" gives "software\foo\bar".
std::string child_path(const std::string& parent, const std::vector<std::string_view>& components) {
  std::string path = parent;
  for (std::string_view c : components) {
    if (!path.empty()) path += '\\';
    path += folded(c);
  }
  return path;
}

// A null name means the same as an empty one. The returned pointer is good only until the node's
// values or the key map change.
Value* find_value(KeyNode& node, const char* name) {
  std::string wanted = folded(name ? name : "");
  for (Value& v : node.values)
    if (folded(v.name) == wanted) return &v;
  return nullptr;
}

}  // namespace

HKEY const HKEY_LOCAL_MACHINE = &root_key;

// The access asked for is stored in the handle as given; later calls test it.
LONG RegOpenKeyEx(HKEY parent, const char* subkey, DWORD, DWORD access, HKEY* out) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  select_default(s);
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  if (LONG rc = check_handle(s, parent)) return rc;
  std::string path = parent->folded;
  if (subkey && *subkey) {
    auto components = split(subkey, '\\');
    if (!valid_components(components)) return ERROR_FILE_NOT_FOUND;
    path = child_path(path, components);
  }
  // The root has no entry in the map, so an empty path is accepted without a lookup.
  if (!path.empty() && !s.keys.count(path)) return ERROR_FILE_NOT_FOUND;
  *out = new_handle(s, path, access);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY parent, const char* subkey, DWORD, const char*, DWORD, DWORD access, void*,
                    HKEY* out, DWORD* disposition) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  select_default(s);
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  if (LONG rc = check_handle(s, parent)) return rc;
  std::vector<std::string_view> components;
  if (subkey && *subkey) components = split(subkey, '\\');
  if (!valid_components(components)) return ERROR_INVALID_PARAMETER;
  std::string path = child_path(parent->folded, components);
  // Opening a key that exists, or the root, asks no right of the parent; only creating one does.
  if (path.empty() || s.keys.count(path)) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    *out = new_handle(s, path, access);
    return ERROR_SUCCESS;
  }
  if (!(parent->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  std::vector<std::string_view> full;
  KeyNode* base = node_of(s, parent);
  // A handle can outlive its key when the store is switched. Without this check the new key would
  // be created directly under the root.
  if (!parent->folded.empty() && !base) return ERROR_KEY_DELETED;
  std::string base_path = base ? base->path : "";
  // The views point into base_path and subkey, which both stay alive until ensure_key has copied
  // them.
  if (!base_path.empty()) full = split(base_path, '\\');
  full.insert(full.end(), components.begin(), components.end());
  ensure_key(s.keys, full);
  defer_save(s);  // a key without values goes to the file with the next save
  if (disposition) *disposition = REG_CREATED_NEW_KEY;
  *out = new_handle(s, path, access);
  return ERROR_SUCCESS;
}

// Gives the type, size and bytes of a value. Without a buffer only type and size are reported. A
// buffer that is too small gets nothing copied, and the size needed is returned: for "ab" with its
// null, a size of 2 is answered with ERROR_MORE_DATA and 3.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  select_default(s);
  if (LONG rc = check_handle(s, key)) return rc;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  KeyNode* node = node_of(s, key);
  if (!node) return key->folded.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  Value* v = find_value(*node, name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  auto needed = static_cast<DWORD>(v->data.size());
  if (!data) {
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed) std::memcpy(data, v->data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

namespace {

// The common body of RegSetValueEx and registry_set_default. An immediate change writes the whole
// store, and so also any changes that were waiting; a deferred one only marks the store as
// unsaved.
LONG set_value(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size, bool deferred) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  select_default(s);
  if (LONG rc = check_handle(s, key)) return rc;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  KeyNode* node = node_of(s, key);
  if (!node) return key->folded.empty() ? ERROR_ACCESS_DENIED : ERROR_KEY_DELETED;
  std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  KeyMap before;
  // The copy is needed only where a failed save must be undone, and it has to be taken before the
  // value changes.
  if (!deferred) before = s.keys;
  if (Value* v = find_value(*node, name)) {
    // An existing value keeps the first spelling of its name.
    v->type = type;
    v->data = std::move(bytes);
  } else {
    node->values.push_back(Value{name ? name : "", type, std::move(bytes)});
  }
  if (deferred) {
    defer_save(s);
  } else if (!save(s)) {
    // This replaces the map's nodes, so node must not be used after it.
    s.keys = std::move(before);
    return ERROR_WRITE_FAULT;
  }
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegSetValueEx(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return set_value(key, name, type, data, size, false);
}

LONG registry_set_default(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) {
  return set_value(key, name, type, data, size, true);
}

bool registry_flush() {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  return !s.unsaved || save(s);
}

uint64_t registry_file_writes() {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  return s.writes;
}

// The same text that a save writes, in the form registry_use_text reads.
std::string registry_text() {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  select_default(s);
  return store_text(s);
}

void registry_use_text(std::string_view text) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  // Waiting changes must be written while path still names the old file.
  flush_before_switch(s);
  s.selected = true;
  s.in_memory = true;
  s.path.clear();
  clear(s);
  parse_text(s, text);
}

LONG RegDeleteValue(HKEY key, const char* name) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  select_default(s);
  if (LONG rc = check_handle(s, key)) return rc;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  KeyNode* node = node_of(s, key);
  if (!node) return key->folded.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  Value* v = find_value(*node, name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  // This must be a copy, not a move: node and v still point into the current map.
  KeyMap before = s.keys;
  node->values.erase(node->values.begin() + (v - node->values.data()));
  if (!save(s)) {
    s.keys = std::move(before);
    return ERROR_WRITE_FAULT;
  }
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // The root is a static object that was never allocated, so it must not reach the delete below.
  // Closing it changes nothing.
  if (key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  if (!key || !s.handles.erase(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

// Naming the current file again writes what is waiting and then reads the file afresh.
void registry_use_file(const std::string& path) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  flush_before_switch(s);
  s.selected = true;
  s.in_memory = false;
  s.path = path;
  load(s);
}

void registry_use_memory() {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  flush_before_switch(s);
  s.selected = true;
  s.in_memory = true;
  s.path.clear();
  load(s);
}

// Tries ORV_REGISTRY, then XDG_CONFIG_HOME if it is an absolute path, then the home folder. It is
// called with the store locked, so it must not take that lock.
std::string registry_default_path() {
  if (const char* env = std::getenv("ORV_REGISTRY"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/orv/registry.txt";
  std::string home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty()) return {};
  return home + "/.config/orv/registry.txt";
}

}  // namespace plat
