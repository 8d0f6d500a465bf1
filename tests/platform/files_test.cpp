/*
 * Checks file access by game-style names, which may use backslashes and any letter case, and the
 * atomic writing of files given by host paths. A fixture fills a temporary folder before each
 * test, and the tests read results back through that folder object. The write fault, the stage
 * hook and the free-space override hold until they are reset, so the teardown clears them; files
 * set in memory are removed by the test that sets them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/files.h"
#include "temp_folder.h"

using namespace plat;

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("data/Icons.LOD", "icons");
    folder.write("data/sub/a.txt", "a");
    folder.write("Saves/x", "");
    // These two names differ only in case, so the tests need a case-sensitive file system.
    folder.write("both", "lower");
    folder.write("BOTH", "upper");
  }
  void TearDown() override {
    set_free_disk_space_override(std::nullopt);
    set_write_fault(WriteFault::None);
    set_write_stage_hook(nullptr);
  }
  // Keeps the permission bits and drops the file type. A missing file gives 0, which matches none
  // of the modes the tests expect.
  static unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  }
  TempFolder folder{true};
};

TEST_F(Files, ResolvesInsideTheGameFolder) {
  struct Case {
    const char* name;
    const char* expected;  // relative to the folder; nullptr: refused
  } cases[] = {
      {"data\\icons.lod", "data/Icons.LOD"},   // any case
      {"DATA/ICONS.LOD", "data/Icons.LOD"},    // '/' too
      {"data\\Sub\\A.TXT", "data/sub/a.txt"},
      {"both", "both"},                        // exact match first
      {"BOTH", "BOTH"},
      {"Both", "BOTH"},                        // else the first in byte order
      {"saves\\new.dat", "Saves/new.dat"},     // a missing last component keeps its spelling
      {"data\\New.Dat", "data/New.Dat"},
      {"nofolder\\x", nullptr},                // a missing folder before it
      {"..\\x", nullptr},
      {"data\\..\\both", nullptr},
      {".\\both", nullptr},
      {"C:\\both", nullptr},
      {"c:both", nullptr},
      {"\\both", nullptr},
      {"/both", nullptr},
      {"data\\\\icons.lod", nullptr},          // empty components
      {"data\\", nullptr},
      {"", nullptr},
  };
  // "Both" matches neither spelling exactly; 'B' (0x42) sorts before 'b' (0x62), so BOTH is
  // chosen.
  for (const Case& c : cases) {
    auto resolved = resolve_path(c.name);
    if (!c.expected) {
      EXPECT_FALSE(resolved) << c.name;
    } else {
      ASSERT_TRUE(resolved) << c.name;
      EXPECT_EQ(*resolved, folder / c.expected) << c.name;
    }
  }
  EXPECT_FALSE(resolve_path(nullptr));

  // The same rules inside another folder than the current one.
  TempFolder other;
  other.write("Data/EVENTS.lod", "e");
  EXPECT_EQ(resolve_path_in(other.path(), "data\\events.lod"), other / "Data/EVENTS.lod");
  EXPECT_EQ(resolve_path_in(other.path(), "DATA\\new.lod"), other / "Data/new.lod");
  EXPECT_FALSE(resolve_path_in(other.path(), "nodata\\events.lod"));
  EXPECT_FALSE(resolve_path_in(other.path(), "..\\events.lod"));
  // An empty folder name is refused, not taken as the current folder.
  EXPECT_FALSE(resolve_path_in("", "data\\events.lod"));
  EXPECT_TRUE(is_host_folder(other / "Data"));
  EXPECT_FALSE(is_host_folder(other / "Data/EVENTS.lod"));
  EXPECT_FALSE(is_host_folder(other / "missing"));
  EXPECT_FALSE(is_host_folder(""));
}

TEST_F(Files, FilesAndFolders) {
  FILE* f = plat::fopen("DATA\\icons.lod", "rt");
  ASSERT_NE(f, nullptr);
  char buffer[8] = {};
  // The file has five bytes and the buffer eight zeroed ones, so the text stays terminated for the
  // comparison below.
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 5u);
  std::fclose(f);
  EXPECT_STREQ(buffer, "icons");
  EXPECT_EQ(plat::fopen("..\\etc\\passwd", "rb"), nullptr);

  EXPECT_TRUE(file_exists("data\\ICONS.lod"));
  EXPECT_FALSE(file_exists("data"));
  EXPECT_EQ(file_size("data\\icons.lod"), 5u);
  EXPECT_TRUE(CreateDirectory("saves\\Slot1"));
  EXPECT_FALSE(CreateDirectory("SAVES\\slot1"));  // exists
  // Folders are listed along with files, and a created folder keeps the spelling it was given.
  EXPECT_EQ(list_folder("saves"), (std::vector<std::string>{"Slot1", "x"}));
  EXPECT_TRUE(DeleteFile("saves\\X"));
  EXPECT_FALSE(DeleteFile("saves\\X"));
  EXPECT_FALSE(DeleteFile("saves\\slot1"));  // a folder

  folder.write("new.tmp", "new");
  // The first name is the source, which is gone afterwards; the second call therefore fails for
  // want of a source.
  EXPECT_TRUE(replace_file("NEW.TMP", "both"));
  EXPECT_EQ(folder.read("both"), "new");
  EXPECT_FALSE(file_exists("new.tmp"));
  EXPECT_FALSE(replace_file("new.tmp", "both"));
  EXPECT_FALSE(program_folder().empty());
}

TEST_F(Files, DiskSpace) {
  uint64_t free_bytes = 0;
  EXPECT_TRUE(GetDiskFreeSpaceEx("", &free_bytes));
  // The file need not exist: it is enough that its name resolves.
  EXPECT_TRUE(GetDiskFreeSpaceEx("saves\\new.dat", &free_bytes));
  EXPECT_FALSE(GetDiskFreeSpaceEx("..\\x", &free_bytes));
  set_free_disk_space_override(1234);
  EXPECT_TRUE(GetDiskFreeSpaceEx("data", &free_bytes));
  EXPECT_EQ(free_bytes, 1234u);
}

TEST_F(Files, AtomicWriteFailuresKeepTheOldFile) {
  const std::string target = folder / "both";
  // Each round breaks a different step of the write, and the old contents must survive it.
  for (WriteFault fault : {WriteFault::Write, WriteFault::Flush, WriteFault::Sync, WriteFault::Rename}) {
    set_write_fault(fault);
    EXPECT_FALSE(write_file_atomic(target, "changed", 7));
    EXPECT_EQ(folder.read("both"), "lower");
  }
  set_write_fault(WriteFault::None);
  EXPECT_EQ(list_folder("").size(), 4u);  // no temporary file left: BOTH Saves both data
  EXPECT_TRUE(write_file_atomic(target, "changed", 7));
  EXPECT_EQ(folder.read("both"), "changed");
  EXPECT_FALSE(write_file_atomic(folder / "nofolder/x", "x", 1));
}

TEST_F(Files, AtomicWriteGivesTheExactModeAskedFor) {
  // This mask would cut 0755 down to 0700, so getting 0755 shows that an explicit mode is not
  // subject to it. The mask belongs to the whole process and is put back before the checks.
  const mode_t old_umask = ::umask(077);
  EXPECT_TRUE(write_file_atomic(folder / "prog", "x", 1, 0755));
  EXPECT_TRUE(write_file_atomic(folder / "lib", "x", 1, 0644));
  EXPECT_TRUE(write_file_atomic(folder / "plain", "x", 1));
  // Rewriting an existing file gives it the new mode too.
  EXPECT_TRUE(write_file_atomic(folder / "both", "x", 1, 0755));
  ::umask(old_umask);
  EXPECT_EQ(mode_of(folder / "prog"), 0755u);
  EXPECT_EQ(mode_of(folder / "lib"), 0644u);
  EXPECT_EQ(mode_of(folder / "plain"), 0600u);  // 0666 less the umask
  EXPECT_EQ(mode_of(folder / "both"), 0755u);
}

TEST_F(Files, StageHookSeesEachStageAndCanFailIt) {
  const std::string target = folder / "both";
  std::vector<std::string> seen;
  set_write_stage_hook([&](WriteStage stage, const std::string& path) {
    EXPECT_EQ(path, target);
    // At `writing` the temporary file already holds what was written so far.
    std::string sizes;
    // Finds the temporary file by its prefix. The text stays empty when there is none, as after
    // the rename.
    for (const std::string& name : list_folder(""))
      if (name.rfind("both.tmp", 0) == 0) sizes = std::to_string(folder.read(name).size());
    seen.push_back(std::to_string(static_cast<int>(stage)) + ":" + sizes);
    return true;
  });
  {
    AtomicWriter writer(target);
    EXPECT_TRUE(writer.write("abc", 3));
    EXPECT_TRUE(writer.write("defg", 4));
    EXPECT_TRUE(writer.commit());
  }
  // Stage 0 comes once per write with the running size, 3 and then 3 + 4 = 7. Stage 1 still sees
  // the full temporary file; at stage 2 it has become the target.
  EXPECT_EQ(seen, (std::vector<std::string>{"0:3", "0:7", "1:7", "2:"}));
  EXPECT_EQ(folder.read("both"), "abcdefg");

  for (WriteStage failing : {WriteStage::writing, WriteStage::written, WriteStage::renamed}) {
    folder.write("both", "old");
    // Returning false makes that one stage fail, and the whole write with it.
    set_write_stage_hook([&](WriteStage stage, const std::string&) { return stage != failing; });
    EXPECT_FALSE(write_file_atomic(target, "new", 3));
    // Before the rename the old file stays; after it the new bytes are already in place.
    EXPECT_EQ(folder.read("both"), failing == WriteStage::renamed ? "new" : "old");
    EXPECT_EQ(list_folder("").size(), 4u) << "a temporary file was left";
  }
}

TEST_F(Files, StaleTemporariesOfDeadWritersAreRemoved) {
  // A child that exits at once and is waited for leaves a process number that no longer runs. It
  // uses _exit so that it does not run the test program's exit handlers.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const std::string d = std::to_string(dead);
  // A temporary's name is the target's name, ".tmp", the writer's process number, a dot and a
  // counter. The kept names each break one part of that or belong to a live process.
  const std::vector<std::string> stale = {"both.tmp" + d + ".0", "both.tmp" + d + ".17"};
  const std::vector<std::string> kept = {
      "both.tmp" + std::to_string(::getpid()) + ".0",   // this process's own writer
      "both.tmp" + std::to_string(::getppid()) + ".0",  // a live process's
      "other.tmp" + d + ".0",                           // another target's
      "both.tmp" + d,                                   // not a temporary's name
      "both.tmpx.0", "both.tmp" + d + ".1.2", "both.tmp.0"};
  for (const std::string& name : stale) folder.write(name, "part");
  for (const std::string& name : kept) folder.write(name, "part");
  folder.write("data/both.tmp" + d + ".0", "part");  // another folder
  remove_stale_temporaries(folder / "both");
  for (const std::string& name : stale) EXPECT_FALSE(file_exists(name.c_str())) << name;
  for (const std::string& name : kept) EXPECT_TRUE(file_exists(name.c_str())) << name;
  EXPECT_TRUE(file_exists(("data/both.tmp" + d + ".0").c_str()));
  EXPECT_EQ(folder.read("both"), "lower");
}

// In-memory files: read through both openers by their exact names, never by a writing mode, gone
// once removed; a file of the same name on disk is read again then.
TEST_F(Files, MemoryFilesAreReadInsteadOfFiles) {
  const std::string bytes = "in memory";
  set_memory_file("both", bytes.data(), bytes.size());
  // The length of 2 cuts the contents to "in", and the key is the full host path that
  // open_host_file is given.
  set_memory_file(folder / "data/Icons.LOD", bytes.data(), 2);
  set_memory_file("empty", "", 0);
  // Returns the contents, a slash and the size found by seeking to the end, so one string checks
  // both reading and seeking. A null file gives "(none)".
  auto read_all = [](FILE* f) {
    std::string out;
    if (!f) return std::string("(none)");
    char buffer[64];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fseek(f, 0, SEEK_END);
    out += "/" + std::to_string(std::ftell(f));
    std::fclose(f);
    return out;
  };
  EXPECT_EQ(read_all(plat::fopen("both", "rb")), "in memory/9");
  EXPECT_EQ(read_all(plat::fopen("BOTH", "rb")), "upper/5");  // names compare exactly
  EXPECT_EQ(read_all(open_host_file(folder / "data/Icons.LOD", "rb")), "in/2");
  EXPECT_EQ(read_all(plat::fopen("empty", "r")), "/0");
  // A mode that can write goes to the file on disk. Nothing is written here, so that file keeps
  // its contents.
  FILE* w = plat::fopen("both", "rb+");
  ASSERT_NE(w, nullptr);
  std::fclose(w);
  EXPECT_EQ(folder.read("both"), "lower");
  remove_memory_file("both");
  remove_memory_file(folder / "data/Icons.LOD");
  remove_memory_file("empty");
  EXPECT_EQ(read_all(plat::fopen("both", "rb")), "lower/5");
  // This name existed only in memory, so nothing is left to open.
  EXPECT_EQ(read_all(plat::fopen("empty", "rb")), "(none)");
}

// A rewritten file keeps the permission bits of the one it replaces (a settings store kept
// private stays private); a new file gets the usual ones.
TEST_F(Files, AtomicWriteKeepsThePermissions) {
  namespace fs = std::filesystem;
  const std::string target = folder / "private";
  for (fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                         fs::perms::owner_all | fs::perms::group_read,
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read}) {
    ASSERT_TRUE(write_file_atomic(target, "first", 5));
    // Set between the two writes, so the second one must carry the mode over. Removing the file at
    // the end makes the next round start with a new one.
    fs::permissions(target, mode);
    ASSERT_TRUE(write_file_atomic(target, "second", 6));
    EXPECT_EQ(fs::status(target).permissions(), mode);
    EXPECT_EQ(folder.read("private"), "second");
    fs::remove(target);
  }
  // The mask can only be read by setting it, so it is put back at once. A mask of 022, for
  // example, would give 0644 below.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_TRUE(write_file_atomic(folder / "fresh", "x", 1));
  EXPECT_EQ(unsigned(fs::status(folder / "fresh").permissions()), 0666u & ~unsigned(mask));
}

}  // namespace
