// The archive container over working archives built by the container itself (create, bulk append,
// replace and insert), and its refusal of damaged files. Data archives made by the data generator
// are tested in tests/tools.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/data/LODFile.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "plat/files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fills in what a caller decides and leaves the offset alone, since the container assigns offsets
// itself. At most 15 characters are copied, which keeps the last byte of the 16-byte name free for
// the terminator.
LODEntry make_entry(const std::string& name, int32_t size, uint16_t v1 = 0, uint16_t v2 = 0) {
  LODEntry e;
  std::strncpy(e.name, name.c_str(), 15);
  e.size = size;
  e.version1 = v1;
  e.version2 = v2;
  return e;
}

// Gives repeatable bytes that depend on the seed: seed 1 starts 31, 38, 45. Entries with different
// seeds differ from the first byte, so data that ends up under the wrong name is noticed.
Bytes payload(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(seed * 31 + i * 7);
  return b;
}

// Patches a number into a raw file image in the machine's byte order. memcpy allows any alignment,
// and the field must already lie within the vector.
void put32(Bytes& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
void put16(Bytes& b, size_t at, int16_t v) { std::memcpy(&b[at], &v, 2); }

// Gives each test a scratch directory in which the container's relative names and dir_ refer to
// the same files. Tests keep a map from names to data as a model, create the archive with build,
// change it through the container and the map alike, and compare the two with expect_contents.
class LodTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
  }

  // Reads the file from disk without going through the container, so tests can check bytes that
  // the container does not report.
  std::string bytes_of(const char* name) { return engine_test::read_file(dir_ / name); }
  void write_bytes(const char* name, const Bytes& b) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }

  // A working archive "new.lod" holding `entries` (name -> data), built by create and bulk append.
  void build(LODFile& lod, const std::map<std::string, Bytes>& entries) {
    LODHeader header;
    header.clear();
    std::strcpy(header.version, "ORVEN");
    std::strcpy(header.description, "newmaps for ORVEN");
    ASSERT_EQ(lod.create(header, make_entry("current", 0), "new.lod"), 0);
    // A test that wants other sizes allocates before calling build. Allocating again would raise
    // the warning boxes, and open needs an index to exist, so the step stands here.
    if (lod.index_capacity() == 0) lod.allocate_buffers(300, 1000);
    ASSERT_TRUE(lod.open("new.lod", false));
    // Bulk append writes entries in the order given without sorting. The map hands out its names
    // in ascending order, which gives the sorted index that the insert tests start from.
    ASSERT_EQ(lod.begin_append(), 0);
    for (const auto& [name, data] : entries)
      ASSERT_TRUE(lod.append_entry(make_entry(name, int32_t(data.size())), data.data()));
    ASSERT_EQ(lod.end_append(), 0);
  }

  // Fetches an entry through the container. The stream returned by find already stands at the
  // entry's data and still belongs to the container, so it is not closed here. A missing name
  // gives an empty result.
  Bytes read_entry(LODFile& lod, const std::string& name) {
    int32_t size = -1;
    FILE* f = lod.find(name.c_str(), true, &size);
    if (!f) return {};
    Bytes b(static_cast<size_t>(size));
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
    return b;
  }

  // Every entry of the open archive holds what the model says, and the layout is contiguous.
  void expect_contents(LODFile& lod, const std::map<std::string, Bytes>& model) {
    ASSERT_EQ(lod.entry_count(), int(model.size()));
    // Offsets count from the start of the directory, where the index of 32-byte records comes
    // first. With four entries the first data therefore begins at 128.
    int32_t offset = lod.entry_count() * 32;
    for (int i = 0; i < lod.entry_count(); ++i) {
      EXPECT_EQ(lod.entry(i).offset, offset) << i;
      offset += lod.entry(i).size;
    }
    // After the loop the running offset is the index plus all the data, which is what the
    // directory size has to cover.
    EXPECT_EQ(lod.directory_size(), offset);
    // The directory starts at byte 288, after the 256-byte header and a single 32-byte directory
    // record.
    EXPECT_EQ(int64_t(*plat::file_size("new.lod")), 288 + int64_t(offset));
    for (const auto& [name, data] : model) EXPECT_EQ(read_entry(lod, name), data) << name;
  }
};

TEST_F(LodTest, NameOrderFoldsOnlyAsciiLetters) {
  struct Case {
    const char *a, *b;
    int sign;
  };
  // The pairs pin down folding to lower case: '_' (0x5F) and '[' (0x5B) sort before 'a' (0x61),
  // but would come after 'A' (0x41) if letters were raised instead. The bytes 0xC0 and 0xE0 stay
  // different, and 0xE0 sorts after 'z', so characters compare as unsigned.
  for (Case c : {Case{"arrus.fnt", "ARRUS.FNT", 0}, Case{"a_b", "aab", -1}, Case{"A_B", "aab", -1},
                 Case{"Zed", "apple", 1}, Case{"[", "a", -1}, Case{"[", "A", -1}, Case{"\xC0", "\xE0", -1},
                 Case{"\xE0", "z", 1}, Case{"ab", "abc", -1}, Case{"", "", 0}}) {
    int r = lod_name_compare(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since only the sign of the comparison has a meaning.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST_F(LodTest, NewArchiveIs288BytesAndOpensEmpty) {
  LODFile lod;
  LODHeader header;
  header.clear();
  std::strcpy(header.version, "ORVEN");
  std::strcpy(header.description, "newmaps for ORVEN");
  header.number168 = 7;
  // Header and directory record are given values that create must replace: the reserved byte, the
  // offset 12345 and the size 55 must not reach the file. number168 is the counterpart that has to
  // be kept.
  header.reserved[3] = 9;
  LODEntry dir = make_entry("current", 55);
  dir.offset = 12345;
  ASSERT_EQ(lod.create(header, dir, "new.lod"), 0);
  const std::string file = bytes_of("new.lod");
  ASSERT_EQ(file.size(), 288u);
  EXPECT_EQ(std::memcmp(file.data(), "LOD\0ORVEN\0", 10), 0);
  int32_t n164, n168, dirs, offset, size;
  // The three header numbers lie at 164, 168 and 172. The directory record starts at 256 with a
  // 16-byte name, followed by its offset and size.
  std::memcpy(&n164, &file[164], 4);
  std::memcpy(&n168, &file[168], 4);
  std::memcpy(&dirs, &file[172], 4);
  std::memcpy(&offset, &file[256 + 16], 4);
  std::memcpy(&size, &file[256 + 20], 4);
  EXPECT_EQ(n164, 100);
  EXPECT_EQ(n168, 7);
  EXPECT_EQ(dirs, 1);
  EXPECT_EQ(file[176 + 3], 0);
  EXPECT_EQ(std::string(&file[256]), "current");
  EXPECT_EQ(offset, 288);
  EXPECT_EQ(size, 0);

  lod.allocate_buffers(300, 0);
  ASSERT_TRUE(lod.open("new.lod", true));
  EXPECT_EQ(lod.entry_count(), 0);
  // The file was created with the directory name "current", but an opened working archive goes by
  // "chapter".
  EXPECT_STREQ(lod.directory_name(), "chapter");
  EXPECT_EQ(lod.find("anything", true), nullptr);
  EXPECT_EQ(lod.find("anything", false), nullptr);

  EXPECT_EQ(lod.create(header, dir, "other.lod"), 1);  // open container
  lod.close();
  // The codes tell the refusals apart: 1 for a container that is already open, 2 for an empty
  // directory name, and 3 for a path that cannot be used, whether its folder is missing or it
  // climbs out of the current one.
  EXPECT_EQ(lod.create(header, make_entry("", 0), "other.lod"), 2);
  EXPECT_EQ(lod.create(header, dir, "missing\\folder\\x.lod"), 3);
  EXPECT_EQ(lod.create(header, dir, "..\\x.lod"), 3);
}

TEST_F(LodTest, AppendKeepsOrderAndRefusesThe300th) {
  LODFile lod;
  build(lod, {});
  ASSERT_EQ(lod.begin_append(), 0);
  std::vector<Bytes> data;
  // The sizes run through 0 to 4, so entries without data are mixed in with the others.
  for (int i = 0; i < 299; ++i) {
    data.push_back(payload(size_t(i % 5), uint8_t(i)));
    // Reverse name order: the bulk build does not sort.
    std::string name = "e" + std::to_string(1000 - i);
    ASSERT_TRUE(lod.append_entry(make_entry(name, int32_t(data.back().size())), data.back().data())) << i;
  }
  EXPECT_TRUE(boxes.empty());
  Bytes extra = payload(4, 1);
  // Bulk append stops at 299 entries, although a working archive with 300 can still be opened.
  EXPECT_FALSE(lod.append_entry(make_entry("e1", 4), extra.data()));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to append item!");
  EXPECT_EQ(boxes[0].caption, "LODFile");
  EXPECT_EQ(boxes[0].flags, plat::MB_OK | plat::MB_ICONWARNING);
  // The refused entry does not spoil the batch: the 299 accepted ones are still written and the
  // temporary file is gone afterwards.
  ASSERT_EQ(lod.end_append(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "lodapp.tmp"));

  ASSERT_EQ(lod.entry_count(), 299);
  for (int i = 0; i < 299; ++i) EXPECT_EQ(std::string(lod.entry(i).name), "e" + std::to_string(1000 - i));
  EXPECT_EQ(read_entry(lod, "e900"), data[100]);
  EXPECT_FALSE(lod.exists("e1"));
  const std::string file = bytes_of("new.lod");
  // The working name is now on disk as well, in place of the "current" that create wrote.
  EXPECT_EQ(std::string(&file[256]), "chapter");
}

TEST_F(LodTest, BeginAppendResults) {
  LODFile lod;
  // Result 1 means that no archive is open, for begin_append here and for write_entry further
  // down.
  EXPECT_EQ(lod.begin_append(), 1);
  build(lod, {});
  LODFile bare;
  // This container has an index but a copy buffer of size 0, and opens the archive with true,
  // unlike build. Neither way of writing is available to it, and each has its own result code.
  bare.allocate_buffers(300, 0);
  ASSERT_TRUE(bare.open("new.lod", true));
  EXPECT_EQ(bare.begin_append(), 5);
  EXPECT_EQ(bare.write_entry(make_entry("a", 0), nullptr, 0), 3);
  LODFile closed;
  EXPECT_EQ(closed.write_entry(make_entry("a", 0), nullptr, 0), 1);
}

// A working archive of exactly 300 entries opens; one of 301 is refused with the warning box.
TEST_F(LodTest, ChapterEntryLimit) {
  for (int count : {300, 301}) {
    // Built by hand because bulk append stops short of this many entries. The file is header,
    // directory record and index, with no data at all.
    Bytes file(288 + size_t(count) * 32, 0);
    std::memcpy(file.data(), "LOD", 3);
    put32(file, 172, 1);
    std::memcpy(&file[256], "chapter", 7);
    put32(file, 256 + 16, 288);
    put32(file, 256 + 20, count * 32);
    put16(file, 256 + 28, int16_t(count));
    for (int i = 0; i < count; ++i) {
      std::string name = "n" + std::to_string(1000 + i);
      std::memcpy(&file[288 + size_t(i) * 32], name.c_str(), name.size());
      // Each entry is empty and its offset is the end of the index, which is also the end of the
      // directory. An offset exactly on that border is accepted for size 0.
      put32(file, 288 + size_t(i) * 32 + 16, count * 32);
    }
    write_bytes("big.lod", file);
    boxes.clear();
    LODFile lod;
    lod.allocate_buffers(300, 0);
    EXPECT_EQ(lod.open("big.lod", true), count == 300) << count;
    EXPECT_EQ(lod.is_open(), count == 300);
    if (count == 301) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "LODchapterPages exceed 300");
      EXPECT_EQ(boxes[0].caption, "LODFile");
    } else {
      EXPECT_EQ(lod.entry_count(), 300);
      // The last of the 300 names, 1000 + 299, proves that the index was read to its end.
      EXPECT_NE(lod.find("N1299", true), nullptr);
    }
  }
}

TEST_F(LodTest, ReplaceWithOtherSizeMovesLaterEntries) {
  std::map<std::string, Bytes> model = {{"alpha", payload(10, 1)}, {"beta", payload(300, 2)},
                                        {"gamma", payload(50, 3)}, {"delta", payload(7, 4)}};
  LODFile lod;
  build(lod, model);
  expect_contents(lod, model);
  // The changes build on each other: beta grows from 300 to 1534 bytes, shrinks to 1284 and is
  // then replaced at equal size. That covers moving later data both ways and not at all.
  for (int64_t change : {+1234, -250, 0}) {
    const int64_t before = int64_t(*plat::file_size("new.lod"));
    std::vector<int32_t> offsets;
    for (int i = 0; i < lod.entry_count(); ++i) offsets.push_back(lod.entry(i).offset);
    int beta = lod.linear_search("beta");
    Bytes data = payload(size_t(int64_t(model["beta"].size()) + change), uint8_t(change));
    // The upper-case name must find the existing entry. Mode 0 replaces it whatever its version
    // words say.
    ASSERT_EQ(lod.write_entry(make_entry("BETA", int32_t(data.size())), data.data(), 0), 0);
    model["beta"] = data;
    EXPECT_EQ(int64_t(*plat::file_size("new.lod")), before + change);
    // Entries up to and including beta keep their offsets, since its data still begins at the same
    // place. Those behind it move by exactly the change in size.
    for (int i = 0; i < lod.entry_count(); ++i)
      EXPECT_EQ(lod.entry(i).offset, offsets[size_t(i)] + (i > beta ? change : 0)) << i;
    expect_contents(lod, model);
  }
  EXPECT_EQ(lod.entry_count(), 4);  // "BETA" replaced "beta"
}

TEST_F(LodTest, InsertKeepsTheIndexSorted) {
  std::map<std::string, Bytes> model = {{"bbb", payload(5, 1)}, {"ddd", payload(6, 2)}};
  LODFile lod;
  build(lod, model);
  const int32_t dir_size = lod.directory_size();
  Bytes first = payload(40, 9);
  ASSERT_EQ(lod.write_entry(make_entry("_first", 40), first.data(), 0), 0);
  EXPECT_STREQ(lod.entry(0).name, "_first");
  // Inserting costs the data plus one index record: 40 + 32 bytes.
  EXPECT_EQ(lod.directory_size(), dir_size + 40 + 32);
  model["_first"] = first;
  Bytes mid = payload(3, 8);
  // Mode 2 refuses names that exist already, but a new name goes in as with mode 0.
  ASSERT_EQ(lod.write_entry(make_entry("ccc", 3), mid.data(), 2), 0);
  model["ccc"] = mid;
  // A null data pointer is accepted when the size is 0. With a size of 4 the same pointer is
  // refused, as the mode test shows.
  ASSERT_EQ(lod.write_entry(make_entry("zzz", 0), nullptr, 0), 0);
  model["zzz"] = {};
  const char* order[] = {"_first", "bbb", "ccc", "ddd", "zzz"};
  // '_' sorts before the lower-case letters, so _first leads. Each new name takes its place in the
  // order although it was written later.
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(lod.entry(i).name, order[i]);
  expect_contents(lod, model);
}

TEST_F(LodTest, ModeRefusalsLeaveTheFileUnchanged) {
  LODFile lod;
  build(lod, {});
  Bytes data = payload(8, 1);
  ASSERT_EQ(lod.write_entry(make_entry("save", 8, 5, 5), data.data(), 0), 0);
  const std::string before = bytes_of("new.lod");
  struct Case {
    int mode;
    uint16_t v1, v2;
    int result;
  };
  // The stored version is 5, 5. Mode 2 refuses an existing name even with higher words. Mode 1
  // wants a newer version: equal words fail, 4, 9 fails on the first word, and 5, 4 fails on the
  // second after a tie.
  for (Case c : {Case{2, 9, 9, 4}, Case{1, 5, 5, 4}, Case{1, 4, 9, 4}, Case{1, 5, 4, 4}}) {
    EXPECT_EQ(lod.write_entry(make_entry("SAVE", 8, c.v1, c.v2), data.data(), c.mode), c.result);
    EXPECT_EQ(bytes_of("new.lod"), before);
  }
  // An empty name, a negative size, and a positive size without data. Each must be refused before
  // anything is written.
  for (LODEntry bad : {make_entry("", 0), make_entry("x", -1), make_entry("x", 4)}) {
    EXPECT_EQ(lod.write_entry(bad, nullptr, 0), 4);
    EXPECT_EQ(bytes_of("new.lod"), before);
  }
  LODEntry unterminated = make_entry("x", 0);
  // All 16 bytes are filled, since a zero byte anywhere in the field would end the name.
  std::memset(unterminated.name, 'x', 16);
  EXPECT_EQ(lod.write_entry(unterminated, nullptr, 0), 4);
  // Newer version words replace (word 2 breaks a tie of word 1).
  EXPECT_EQ(lod.write_entry(make_entry("save", 8, 5, 6), data.data(), 1), 0);
  // The stored version is now 5, 6. The higher first word decides, although the second word drops
  // to 0.
  EXPECT_EQ(lod.write_entry(make_entry("save", 8, 6, 0), data.data(), 1), 0);
  EXPECT_EQ(lod.entry(0).version1, 6);
}

TEST_F(LodTest, InsertBeyondTheIndexSlotsIsRefused) {
  LODFile lod;
  // Two slots are allocated first, so build keeps them and its two entries fill the index
  // completely.
  lod.allocate_buffers(2, 100);
  build(lod, {{"a", payload(3, 1)}, {"b", payload(3, 2)}});
  const std::string before = bytes_of("new.lod");
  Bytes data = payload(3, 3);
  EXPECT_EQ(lod.write_entry(make_entry("c", 3), data.data(), 0), LODFile::kIndexFull);
  EXPECT_EQ(bytes_of("new.lod"), before);
  EXPECT_EQ(lod.write_entry(make_entry("a", 3), data.data(), 0), 0);  // replacing still works
}

// A rewrite that fails at any step leaves the archive byte-identical, open and usable.
TEST_F(LodTest, FailedRewriteLeavesTheArchiveWhole) {
  std::map<std::string, Bytes> model = {{"one", payload(3000, 1)}, {"two", payload(40000, 2)}};
  LODFile lod;
  lod.allocate_buffers(300, 64);  // small copy buffer: many chunks
  build(lod, model);
  const std::string before = bytes_of("new.lod");
  Bytes data = payload(100, 7);
  // The faults strike the steps of a safe rewrite one by one: writing the data, flushing it,
  // syncing it to disk and renaming the result over the archive.
  for (plat::WriteFault fault : {plat::WriteFault::Write, plat::WriteFault::Flush, plat::WriteFault::Sync,
                                 plat::WriteFault::Rename}) {
    plat::set_write_fault(fault);
    // Each fault is tried with an insert and with a replacement, since both rewrite the archive.
    EXPECT_NE(lod.write_entry(make_entry("three", 100), data.data(), 0), 0);
    EXPECT_NE(lod.write_entry(make_entry("one", 100), data.data(), 0), 0);
    plat::set_write_fault(plat::WriteFault::None);
    EXPECT_EQ(bytes_of("new.lod"), before);
    EXPECT_TRUE(lod.is_open());
    expect_contents(lod, model);
  }
  // An append that cannot be written back keeps the old archive too.
  ASSERT_EQ(lod.begin_append(), 0);
  ASSERT_TRUE(lod.append_entry(make_entry("x", 100), data.data()));
  // Armed only after the entry has been appended, so that the failure falls in end_append, when
  // the result is put in the archive's place.
  plat::set_write_fault(plat::WriteFault::Rename);
  EXPECT_NE(lod.end_append(), 0);
  plat::set_write_fault(plat::WriteFault::None);
  EXPECT_EQ(bytes_of("new.lod"), before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "lodapp.tmp"));
  // The index in memory must match the old archive again, without the entry that was appended.
  expect_contents(lod, model);
  // Data that can no longer be read (the file was cut behind the container's back).
  std::filesystem::resize_file(dir_ / "new.lod", before.size() - 30000);
  const std::string cut = bytes_of("new.lod");
  // The archive had 288 + 64 + 43000 = 43352 bytes and keeps 13352. The data of "two" begins at
  // 3352 and needs 40000, so copying it to the new file runs out of input.
  EXPECT_EQ(lod.write_entry(make_entry("aaa", 100), data.data(), 0), LODFile::kRewriteFailed);
  EXPECT_EQ(bytes_of("new.lod"), cut);
  std::vector<std::string> left;
  for (const auto& f : std::filesystem::directory_iterator(dir_)) left.push_back(f.path().filename().string());
  // The order of a directory listing is unspecified, so the names are sorted before they are
  // compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"errorlog.txt", "new.lod"}));  // no temporary file left
}

TEST_F(LodTest, ReallocationWarns) {
  LODFile lod;
  lod.allocate_buffers(10, 100);
  EXPECT_TRUE(boxes.empty());
  lod.allocate_buffers(20, 200);
  // The second allocation warns once for each buffer and then goes through: the new sizes are in
  // force afterwards.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Attempt to reset a LOD subindex!");
  EXPECT_EQ(boxes[1].text, "Attempt to reset a LOD IObuffer!");
  EXPECT_EQ(boxes[0].caption, "TEQ");
  EXPECT_EQ(lod.index_capacity(), 20);
  EXPECT_EQ(lod.copy_buffer_size(), 200);
}

// Damaged working archives are refused, never read past.
TEST_F(LodTest, DamagedWorkingArchivesAreRefused) {
  LODFile maker;
  build(maker, {{"a", payload(10, 1)}, {"b", payload(10, 2)}});
  maker.close();
  const std::string good = bytes_of("new.lod");
  // One damage to a good archive: the byte position, the value to put there, and the width of the
  // field in bytes.
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
    int width;
  };
  // The good directory is 84 bytes: two index records and 20 bytes of data. A count of 3 needs 96
  // for the index alone, a directory size of 1000 passes the end of the file, and an entry offset
  // of 10 falls inside the 64-byte index.
  for (Case c : {Case{"magic", 0, 0x21, 1}, Case{"no directory", 172, 0, 4}, Case{"negative count", 256 + 28, -1, 2},
                 Case{"count past size", 256 + 28, 3, 2}, Case{"directory past file", 256 + 20, 1000, 4},
                 Case{"negative offset", 256 + 16, -5, 4}, Case{"entry size", 288 + 20, 1000, 4},
                 Case{"negative entry size", 288 + 20, -1, 4}, Case{"entry inside index", 288 + 16, 10, 4},
                 Case{"unterminated name", 288 + 15, 'x', 1}, Case{"unterminated dir", 256 + 15, 'x', 1}}) {
    Bytes file(good.begin(), good.end());
    if (c.width == 1) file[c.at] = uint8_t(c.value);
    if (c.width == 2) put16(file, c.at, int16_t(c.value));
    if (c.width == 4) put32(file, c.at, c.value);
    // The short names leave zero bytes before the last position, so changing that one byte would
    // not be enough. The whole field is overwritten.
    if (std::string(c.what) == "unterminated name") std::memset(&file[288], 'x', 16);
    if (std::string(c.what) == "unterminated dir") std::memset(&file[256], 'x', 16);
    write_bytes("bad.lod", file);
    LODFile lod;
    lod.allocate_buffers(300, 0);
    EXPECT_FALSE(lod.open("bad.lod", true)) << c.what;
    EXPECT_FALSE(lod.is_open());
  }
  // Cut files.
  for (size_t size : {size_t(0), size_t(100), size_t(287), size_t(300), good.size() - 1}) {
    // The lengths end in different parts of the file: nothing at all, inside the header, one byte
    // short of the index, inside the index, and one byte short of the last entry's data.
    write_bytes("cut.lod", Bytes(good.begin(), good.begin() + long(size)));
    LODFile lod;
    lod.allocate_buffers(300, 0);
    EXPECT_FALSE(lod.open("cut.lod", true)) << size;
  }
  LODFile lod;
  // This container never had allocate_buffers called, so even a good archive has nowhere to put
  // its index.
  EXPECT_FALSE(lod.open("new.lod", true));  // no entry index
  EXPECT_FALSE(lod.open("missing.lod", true));
}

// The header's version and description texts are never read: 80 bytes without a terminator
// in either do not refuse the archive, and a rewrite keeps them as they were.
TEST_F(LodTest, UnterminatedHeaderTextsAreKept) {
  LODFile maker;
  build(maker, {{"a", payload(10, 1)}, {"b", payload(20, 2)}});
  maker.close();
  Bytes file;
  {
    const std::string good = bytes_of("new.lod");
    file.assign(good.begin(), good.end());
  }
  // The version occupies bytes 4 to 83 and the description 84 to 163. Filling both leaves no zero
  // byte before the numbers that follow.
  std::memset(&file[4], 'v', 80);
  std::memset(&file[84], 'd', 80);
  write_bytes("new.lod", file);
  LODFile lod;
  lod.allocate_buffers(300, 1000);
  ASSERT_TRUE(lod.open("new.lod", false));
  EXPECT_EQ(lod.entry_count(), 2);
  // The explicit length is needed here, because a plain string read would run on into the
  // description.
  EXPECT_EQ(std::string(lod.header().version, 80), std::string(80, 'v'));
  ASSERT_EQ(lod.write_entry(make_entry("c", 5), payload(5, 3).data(), 0), LODFile::kDone);
  const std::string rewritten = bytes_of("new.lod");
  // The comparison ends at byte 256, since the directory record behind it changes its size and
  // count with the new entry.
  EXPECT_EQ(rewritten.substr(0, 256), std::string(file.begin(), file.begin() + 256));
  EXPECT_EQ(lod.entry_count(), 3);
  lod.close_and_free();
  // A data archive with the same header opens and its directory is selected.
  LODFile data;
  // Data archives open in two steps: open_archive reads the directory table, and select_directory
  // then loads the index of one directory.
  ASSERT_EQ(data.open_archive("new.lod", true), 0);
  EXPECT_EQ(data.select_directory("chapter"), 0);
  EXPECT_EQ(data.entry_count(), 3);
}

// Data archives: the directory table is checked when opened, each index when selected.
TEST_F(LodTest, DataArchiveDirectoryTable) {
  // `dirs` empty directories, named d0, d1...
  auto archive = [](int dirs) {
    Bytes file(256 + size_t(dirs) * 32, 0);
    std::memcpy(file.data(), "LOD", 3);
    put32(file, 172, dirs);
    for (int i = 0; i < dirs; ++i) {
      std::string name = "d" + std::to_string(i);
      std::memcpy(&file[256 + size_t(i) * 32], name.c_str(), name.size());
      // Each directory has size 0 and begins at the very end of the file, which is still a valid
      // place for an empty one.
      put32(file, 256 + size_t(i) * 32 + 16, int32_t(file.size()));
    }
    return file;
  };
  // The table holds at most five directories. Having none is accepted as well, and six is the
  // first count to be refused.
  for (int dirs : {0, 1, 5, 6}) {
    write_bytes("data.lod", archive(dirs));
    LODFile lod;
    EXPECT_EQ(lod.open_archive("data.lod", true), dirs <= 5 ? 0 : 1) << dirs;
    if (dirs >= 1 && dirs <= 5) {
      // Directory names ignore letter case, as entry names do. An unknown name gives 3, apart from
      // the 4 for a damaged index below.
      EXPECT_EQ(lod.select_directory("D0"), 0);
      EXPECT_EQ(lod.entry_count(), 0);
      EXPECT_EQ(lod.find("x", false), nullptr);
      EXPECT_EQ(lod.select_directory("nope"), 3);
    }
  }
  Bytes file = archive(2);
  put32(file, 172, -1);
  write_bytes("data.lod", file);
  LODFile lod;
  EXPECT_EQ(lod.open_archive("data.lod", true), 1);
  EXPECT_EQ(lod.open_archive("missing.lod", true), 1);
  // A directory claiming entries its size cannot hold is refused at open.
  file = archive(2);
  // This is the count field of the second directory record. Its size stays 0, while one entry
  // needs at least a 32-byte index record.
  put16(file, 256 + 32 + 28, 1);
  write_bytes("data.lod", file);
  EXPECT_EQ(lod.open_archive("data.lod", true), 1);
  // An index entry pointing past its directory is refused at select.
  file = archive(1);
  // Adds one index record and 4 bytes of data, giving the directory a size of 36. The entry's data
  // begins at 32, so 5 bytes would end at 37, one past the directory.
  file.resize(file.size() + 32 + 4, 0);
  put32(file, 256 + 20, 36);
  put16(file, 256 + 28, 1);
  std::memcpy(&file[288], "e", 1);
  put32(file, 288 + 16, 32);
  put32(file, 288 + 20, 5);
  write_bytes("data.lod", file);
  EXPECT_EQ(lod.open_archive("data.lod", true), 0);
  EXPECT_EQ(lod.select_directory("d0"), 4);
  // With 4 bytes the entry ends at 36, exactly on the directory's border, and is accepted.
  put32(file, 288 + 20, 4);
  write_bytes("data.lod", file);
  EXPECT_EQ(lod.open_archive("data.lod", true), 0);
  EXPECT_EQ(lod.select_directory("d0"), 0);
  int32_t size = 0;
  // The size comes back through the pointer, and the stream is not null even though the name was
  // asked for in the other letter case.
  EXPECT_NE(lod.find("E", false, &size), nullptr);
  EXPECT_EQ(size, 4);
}

}  // namespace
