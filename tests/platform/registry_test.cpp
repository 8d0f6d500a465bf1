/*
 * Exercises a registry kept in a text file: keys and values go in through the Reg calls, and the
 * tests check both what the calls give back and what the file says. The fixture gives each test a
 * file in its own temporary folder and returns to the memory store afterwards. A value set is
 * written at once, while new keys and defaults wait for the next write, a flush or a change of
 * store, so the order of calls decides what the file holds. Further tests cover failed writes,
 * lines that cannot be read and the choice of the default path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "plat/files.h"
#include "plat/registry.h"
#include "temp_folder.h"

using namespace plat;

namespace {

constexpr const char* kProgramKey = "SOFTWARE\\Quillmark\\Corvanth VII\\1.0";

// The folder is a member, so it outlives TearDown. That matters because leaving the file store
// writes what still waits, and the folder must exist then.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { registry_use_file(folder / "registry.txt"); }
  void TearDown() override {
    // The fault goes first: a test that stopped early could otherwise leave it on for the write
    // made by the switch below, and for later tests.
    set_write_fault(WriteFault::None);
    registry_use_memory();
  }
  // Opens the key or creates it with every missing level above it. The caller closes the handle.
  // It uses EXPECT because ASSERT cannot be used in a function that returns a value; on failure
  // the test goes on with whatever handle it got.
  HKEY create(const char* path = kProgramKey) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, &disposition),
              ERROR_SUCCESS);
    return key;
  }
  // The ASSERT ends only this helper, not the calling test, which carries on with the failure
  // recorded.
  void set_dword(HKEY key, const char* name, DWORD value) {
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  }
  // The size includes the terminating zero, so "DEFAULT" is stored as 8 bytes. The size checks in
  // the query test rely on this.
  void set_string(HKEY key, const char* name, const std::string& text) {
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
  }
  TempFolder folder;
};

TEST_F(Registry, OpenMissingKeyAndCreateDisposition) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quillmark", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // "SOFTWARE" itself exists in a fresh store, as on every machine.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  DWORD disposition = 0;
  // Creating the full path also creates the levels between. That is why the next call, which names
  // only the second level and in another case, reports an existing key.
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kProgramKey, 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "software\\QUILLMARK", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key,
                           &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // Opened one level after the other, as the settings code does.
  HKEY child = nullptr;
  EXPECT_EQ(RegOpenKeyEx(key, "Corvanth VII", 0, KEY_READ, &child), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);  // closed twice
}

TEST_F(Registry, QuerySizesAndResults) {
  HKEY key = create();
  set_dword(key, "soundflag", 7);
  set_string(key, "KEY_FORWARD", "DEFAULT");

  DWORD type = 99, size = 0, value = 0;
  // Missing value.
  size = 4;
  EXPECT_EQ(RegQueryValueEx(key, "musicflag", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_FILE_NOT_FOUND);
  // DWORD with a names in another case.
  size = 4;
  EXPECT_EQ(RegQueryValueEx(key, "SOUNDFLAG", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(size, 4u);
  // Size query with no buffer.
  size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "key_forward", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 8u);
  // Buffer too small: MORE_DATA, the size needed, nothing copied.
  char buffer[32];
  // The filler shows whether a failed query touched the buffer: the first byte must still be x.
  std::memset(buffer, 'x', sizeof buffer);
  size = 4;
  EXPECT_EQ(RegQueryValueEx(key, "KEY_FORWARD", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(buffer[0], 'x');
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueEx(key, "KEY_FORWARD", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "DEFAULT");
  EXPECT_EQ(size, 8u);
  // A longer value read into a DWORD buffer (the settings reader's "query failed" case).
  size = 4;
  EXPECT_EQ(RegQueryValueEx(key, "KEY_FORWARD", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_MORE_DATA);
  // Overwriting keeps one value, under its first spelling.
  set_dword(key, "SoundFlag", 3);
  size = 4;
  EXPECT_EQ(RegQueryValueEx(key, "soundflag", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 3u);
  RegCloseKey(key);
}

TEST_F(Registry, AccessRightsAndBadHandles) {
  create();
  HKEY key = nullptr;
  // The rights asked for at opening stay with the handle. This one may only read values, so
  // setting a value and creating a subkey are both refused, although the key itself was created
  // with full access.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProgramKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  DWORD value = 1;
  EXPECT_EQ(RegSetValueEx(key, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyEx(key, "new", 0, "", 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  DWORD size = 4;
  // A closed handle gives the same error as a null one; the access check is not reached.
  EXPECT_EQ(RegQueryValueEx(key, "x", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(nullptr, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ValuesSurviveReload) {
  HKEY key = create();
  // The highest DWORD shows that numbers are written unsigned: the text below has 4294967295, not
  // -1.
  set_dword(key, "window X", 0xFFFFFFFFu);
  set_string(key, "3DSoundProvider", "a\tb%c\\d\n\xC0\xFF");  // escapes, cp1251 bytes
  const BYTE raw[] = {0, 1, 0xFF, '\n'};
  ASSERT_EQ(RegSetValueEx(key, "raw", 0, REG_BINARY, raw, sizeof raw), ERROR_SUCCESS);
  // The empty name is the key's default value, read back below with a null name. Its three bytes
  // must come back as three, with the DWORD type kept, not padded to four.
  ASSERT_EQ(RegSetValueEx(key, "", 0, REG_DWORD, raw, 3), ERROR_SUCCESS);  // odd-sized DWORD
  RegCloseKey(key);
  // A key without values has to survive too, so the file must record keys and not only values.
  HKEY empty = create("SOFTWARE\\Aureal\\A3D");
  RegCloseKey(empty);

  // Leaving the store and coming back makes it read the file again; without this the checks below
  // would only see what was in memory.
  registry_use_memory();
  registry_use_file(folder / "registry.txt");
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\aureal\\a3d", 0, KEY_READ, &empty), ERROR_SUCCESS);
  RegCloseKey(empty);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProgramKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  // The expected bytes are given with their length, because a string built from a plain literal
  // would stop at the first zero byte.
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"window x", REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4)},
      {"3dsoundprovider", REG_SZ, std::string("a\tb%c\\d\n\xC0\xFF\0", 11)},
      {"RAW", REG_BINARY, std::string("\0\1\xFF\n", 4)},
      {nullptr, REG_DWORD, std::string("\0\1\xFF", 3)},
  };
  for (const Case& c : cases) {
    BYTE buffer[64];
    DWORD type = 0, size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), c.bytes);
  }
  RegCloseKey(key);
  // The file is readable text.
  std::string text = folder.read("registry.txt");
  EXPECT_NE(text.find("SOFTWARE\\Quillmark\\Corvanth VII\\1.0\twindow X\tdword\t4294967295\n"), std::string::npos);
  // Tab, percent, newline and the bytes above ASCII are written as % and two hex digits, since a
  // raw tab or newline would break the line format. The backslash stays as it is, and the string's
  // closing zero is left out of the text and put back on reading.
  EXPECT_NE(text.find("\t3DSoundProvider\tsz\ta%09b%25c\\d%0A%C0%FF\n"), std::string::npos);
}

TEST_F(Registry, FailedWriteLeavesPreviousFileWhole) {
  HKEY key = create();
  set_dword(key, "soundflag", 5);
  const std::string before = folder.read("registry.txt");
  // Whichever step of saving fails, the call must report it, the old file must stay byte for byte,
  // and the value in memory must go back to 5.
  for (WriteFault fault : {WriteFault::Write, WriteFault::Flush, WriteFault::Sync, WriteFault::Rename}) {
    set_write_fault(fault);
    DWORD value = 1;
    EXPECT_EQ(RegSetValueEx(key, "soundflag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_WRITE_FAULT);
    set_write_fault(WriteFault::None);
    EXPECT_EQ(folder.read("registry.txt"), before);
    // The store keeps the old value too, and no temporary file is left.
    DWORD size = 4;
    // The variable still holds the refused 1, so a 5 here can only come from the store.
    ASSERT_EQ(RegQueryValueEx(key, "soundflag", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
    // One entry in the folder means registry.txt alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  }
  RegCloseKey(key);
}

// Created keys and defaults wait for the next write: many of them cost one write of the file.
TEST_F(Registry, DefaultsAndNewKeysWaitForOneWrite) {
  // Later counts are compared with this one, so the test does not depend on the counter starting
  // at zero.
  const uint64_t before = registry_file_writes();
  HKEY key = create();
  for (DWORD i = 0; i < 20; ++i) {
    const std::string name = "value" + std::to_string(i);
    ASSERT_EQ(registry_set_default(key, name.c_str(), REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4), ERROR_SUCCESS);
  }
  EXPECT_EQ(registry_file_writes(), before);
  EXPECT_FALSE(std::filesystem::exists(folder / "registry.txt"));
  DWORD value = 0, size = 4;
  // Waiting values can be read at once; only the file lags behind.
  ASSERT_EQ(RegQueryValueEx(key, "value7", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  EXPECT_TRUE(registry_flush());
  // The new key and its twenty defaults cost a single write.
  EXPECT_EQ(registry_file_writes(), before + 1);
  EXPECT_TRUE(registry_flush());  // nothing waits
  EXPECT_EQ(registry_file_writes(), before + 1);
  EXPECT_NE(folder.read("registry.txt").find("\tvalue19\tdword\t19\n"), std::string::npos);
  // A value set is written at once, with what waits.
  DWORD one = 1;
  ASSERT_EQ(registry_set_default(key, "late", REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  set_dword(key, "soundflag", 3);
  // One write for both values: the default called late went out together with soundflag.
  EXPECT_EQ(registry_file_writes(), before + 2);
  EXPECT_NE(folder.read("registry.txt").find("\tlate\tdword\t1\n"), std::string::npos);
  // Switching stores writes what waits first.
  ASSERT_EQ(registry_set_default(key, "last", REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  registry_use_memory();
  EXPECT_NE(folder.read("registry.txt").find("\tlast\tdword\t1\n"), std::string::npos);
}

// A store filled from text and written back as text gives the same text.
TEST_F(Registry, StoreTextRoundTrip) {
  HKEY key = create();
  set_dword(key, "soundflag", 7);
  set_string(key, "KEY_FORWARD", "\xC2\xCB\xC5\xC2\xCE%\t");
  const BYTE raw[] = {0, 1, 0xFF};
  ASSERT_EQ(RegSetValueEx(key, "raw", 0, REG_BINARY, raw, sizeof raw), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string text = registry_text();
  EXPECT_EQ(text, folder.read("registry.txt"));
  // The last field is no number, so the line cannot become a value. It is kept as text and comes
  // back unchanged at the end.
  const std::string unreadable = "A\tv\tdword\tnot-a-number\n";
  registry_use_text(text + unreadable);
  EXPECT_EQ(registry_text(), text + unreadable);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProgramKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, size = 4;
  ASSERT_EQ(RegQueryValueEx(key, "SOUNDFLAG", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  RegCloseKey(key);
}

TEST_F(Registry, UnreadableLinesAreKept) {
  // One good line, one without any fields, and one whose number cannot be read.
  folder.write("registry.txt", "A\tv\tdword\t7\nthis line is not a value\nA\tw\tdword\tnot-a-number\n");
  registry_use_file(folder / "registry.txt");
  HKEY key = create("A");
  DWORD value = 0, size = 4;
  ASSERT_EQ(RegQueryValueEx(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  // Setting a value writes the whole file anew, which is the moment when lines that were not
  // understood could get lost.
  set_dword(key, "v", 8);
  RegCloseKey(key);
  std::string text = folder.read("registry.txt");
  EXPECT_NE(text.find("this line is not a value\n"), std::string::npos);
  EXPECT_NE(text.find("A\tw\tdword\tnot-a-number\n"), std::string::npos);
}

// Sets an environment variable for a scope.
class EnvVar {
 public:
  // A null value unsets the variable. The old value is copied, because the pointer from getenv may
  // not stay valid after setenv. The name is kept only as a pointer and must outlive the object,
  // as a literal does.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // A variable that was not set before is unset again, not left as an empty string.
  ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(RegistryPath, DefaultPathFromEnvironment) {
  {
    EnvVar a("ORV_REGISTRY", "/x/y.txt");
    EXPECT_EQ(registry_default_path(), "/x/y.txt");
  }
  // The order of choice is ORV_REGISTRY, then XDG_CONFIG_HOME, then .config under HOME. Each later
  // case therefore first unsets the variables that would win over it.
  EnvVar a("ORV_REGISTRY", nullptr);
  {
    EnvVar b("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(registry_default_path(), "/cfg/orv/registry.txt");
  }
  EnvVar b("XDG_CONFIG_HOME", nullptr);
  EnvVar c("HOME", "/home/u");
  EXPECT_EQ(registry_default_path(), "/home/u/.config/orv/registry.txt");
}

TEST(RegistryMemory, MemoryStoreWritesNoFile) {
  TempFolder folder(true);
  registry_use_memory();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "A\\B", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD value = 4;
  // In a file store this call would write at once, so the empty folder below shows that no file is
  // behind the memory store.
  EXPECT_EQ(RegSetValueEx(key, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(list_folder("").empty());
}

}  // namespace
