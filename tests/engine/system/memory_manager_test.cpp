/*
 * Exercises a memory pool that hands out blocks from a rising top and records each one in a slot
 * with its size and tag. Freeing the last block lowers the top past any empty slots beneath it;
 * freeing a lower one leaves a hole. Reserving 0 KB switches to the runtime allocator instead.
 * Misuse and exhaustion go through the quit prompt, whose quit_prompt_shown flag decides whether a
 * call ends the program or returns, so the tests set that flag with care.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"

namespace {

using engine_test::exit_code_of;
using engine_test::read_file;

class MemoryManagerTest : public engine_test::ShellTest {
 protected:
  std::unique_ptr<CMemoryManager> pool(int kb = 64) {
    auto manager = std::make_unique<CMemoryManager>();
    EXPECT_TRUE(manager->reserve(kb));
    return manager;
  }
  // Measures from the first block, which lies at the start of the pool, so slot 0 must still be in
  // use when this is called.
  static int offset(const CMemoryManager& manager, const void* block) {
    return static_cast<int>(static_cast<const std::byte*>(block) -
                            static_cast<const std::byte*>(manager.block(0)));
  }
};

TEST_F(MemoryManagerTest, BlockSizesAndPoolTop) {
  struct Case {
    int size, taken;
  };
  // The size taken is the next multiple of 4 above the request, never the request itself: 3 takes
  // 4, but 4 takes 8 and 100 takes 104.
  for (Case c : {Case{1, 4}, Case{3, 4}, Case{4, 8}, Case{5, 8}, Case{8, 12}, Case{100, 104}}) {
    auto manager = pool();
    void* block = manager->alloc(nullptr, c.size, "T");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(manager->pool_top(), c.taken) << c.size;
    EXPECT_EQ(manager->block_size(0), c.taken) << c.size;
    EXPECT_EQ(manager->block_count(), 1);
  }
}

TEST_F(MemoryManagerTest, BlocksStartOn16ByteBoundaries) {
  auto manager = pool();
  void* a = manager->alloc(nullptr, 1, "A");
  void* b = manager->alloc(nullptr, 20, "B");
  void* c = manager->alloc(nullptr, 7, "C");
  for (void* block : {a, b, c}) EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  // A ends at 4 and the gap up to 16 is skipped when B is placed. The top itself is not rounded,
  // so it ends at 48 + 8 = 56.
  EXPECT_EQ(offset(*manager, b), 16);
  EXPECT_EQ(offset(*manager, c), 48);  // B ends at 16 + 24 = 40
  EXPECT_EQ(manager->pool_top(), 56);
}

TEST_F(MemoryManagerTest, FreeInOrderEmptiesThePool) {
  auto manager = pool();
  void* a = manager->alloc(nullptr, 10, "A");
  void* b = manager->alloc(nullptr, 10, "B");
  manager->free(a);
  // A's slot stays, empty, because B lies above it; block_count counts slots, not live blocks.
  EXPECT_EQ(manager->block_count(), 2);
  EXPECT_EQ(manager->pool_top(), 16 + 12);
  // Freeing B also drops the empty slot of A, which brings both count and top to 0 in one call.
  manager->free(b);
  EXPECT_EQ(manager->block_count(), 0);
  EXPECT_EQ(manager->pool_top(), 0);
}

TEST_F(MemoryManagerTest, FreeBelowTheTopLeavesAHole) {
  auto manager = pool();
  void* a = manager->alloc(nullptr, 10, "A");
  void* b = manager->alloc(nullptr, 10, "B");
  void* c = manager->alloc(nullptr, 10, "C");
  // Each request of 10 takes 12 bytes: A covers 0 to 12, B 16 to 28, C 32 to 44.
  int end_of_c = offset(*manager, c) + 12;
  manager->free(b);
  EXPECT_EQ(manager->pool_top(), end_of_c);
  EXPECT_EQ(manager->block_count(), 3);
  void* d = manager->alloc(nullptr, 1, "D");  // holes are not reused
  EXPECT_GT(d, c);
  manager->free(d);
  // With D gone C is the last block, so its slot goes and the hole left by B goes with it, leaving
  // A alone.
  manager->free(c);
  EXPECT_EQ(manager->pool_top(), 12);  // the end of A
  EXPECT_EQ(manager->block_count(), 1);
  manager->free(a);
  EXPECT_EQ(manager->pool_top(), 0);
}

TEST_F(MemoryManagerTest, TagsKeepElevenCharacters) {
  auto manager = pool();
  manager->alloc(nullptr, 4, "Dec Descrip and more");
  EXPECT_STREQ(manager->block_tag(0), "Dec Descrip");
  manager->alloc(nullptr, 4, nullptr);
  EXPECT_STREQ(manager->block_tag(1), "");
}

TEST_F(MemoryManagerTest, ZeroSizeRecordsNothing) {
  auto manager = pool();
  // A size of 0 is not misuse: it gives null without the prompt, unlike a negative size.
  EXPECT_EQ(manager->alloc(nullptr, 0, "Z"), nullptr);
  EXPECT_EQ(manager->block_count(), 0);
}

TEST_F(MemoryManagerTest, ReserveOnlyOnce) {
  auto manager = pool(16);
  // 4096 bytes of the reservation are not available to blocks: 16 KB leaves 12288.
  EXPECT_EQ(manager->pool_capacity(), 16 * 1024 - 4096);
  EXPECT_FALSE(manager->reserve(16));
  EXPECT_FALSE(CMemoryManager().reserve(-1));
}

TEST_F(MemoryManagerTest, RuntimeAllocatorMode) {
  auto manager = pool(0);
  EXPECT_FALSE(manager->pool_mode());
  void* a = manager->alloc(nullptr, 5, "A");
  void* b = manager->alloc(nullptr, 33, "B");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  // Sizes are recorded as requested in this mode, without the pool's rounding, and tags are not
  // kept.
  EXPECT_EQ(manager->block_size(0), 5);
  EXPECT_EQ(manager->block_size(1), 33);
  EXPECT_STREQ(manager->block_tag(0), "");
  EXPECT_EQ(manager->pool_top(), 0);
  manager->free(b);
  EXPECT_EQ(manager->block_count(), 1);
  // `a` is released by the destructor.
}

TEST_F(MemoryManagerTest, EmptyDump) {
  auto manager = pool();
  ASSERT_EQ(manager->dump(nullptr), 0);
  std::string text = read_file("Mem000.txt");
  // The memory figures differ from machine to machine, so only the fixed text at the start and end
  // is compared.
  EXPECT_EQ(text.rfind("Windows Memory StatusdwLength:         32\n\ndwMemoryLoad:     ", 0), 0u) << text;
  EXPECT_NE(text.find("\ndwAvailVirtual:   "), std::string::npos);
  const std::string tail = "\n\n\nSize: 0  0  0\n\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(manager->dump_counter(), 1);
}

// The dump file is opened as every file of the game folder is: a name that differs in letter
// case is the same file, replaced.
TEST_F(MemoryManagerTest, DumpOpensThroughTheGameFolder) {
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the dump replaces it.
  std::ofstream("MEM000.TXT") << "an old dump\n";
  auto manager = pool();
  ASSERT_EQ(manager->dump("Now"), 0);
  EXPECT_EQ(read_file("MEM000.TXT").rfind("Now\n\nWindows Memory Status", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists("Mem000.txt"));
}

TEST_F(MemoryManagerTest, DumpListsTheSlots) {
  auto manager = pool();
  void* a = manager->alloc(nullptr, 10, "L.F");
  manager->alloc(nullptr, 20, "S Frames");
  manager->free(a);
  manager->dump("Title");
  // The second dump takes the next number, which is why Mem001.txt is read.
  manager->dump("Title");
  std::string text = read_file("Mem001.txt");
  EXPECT_EQ(text.rfind("Title\n\nWindows Memory Status", 0), 0u);
  // The freed slot is still listed, with size 0 and no tag. The total of 24 is what the live block
  // takes, not the pool top, which is 40.
  EXPECT_NE(text.find("Size: 2  24  24\n\n"
                      "         0          0 \n"
                      "         1         24 S Frames\n"),
            std::string::npos)
      << text;
}

TEST_F(MemoryManagerTest, MisuseEndsTheGameThroughThePrompt) {
  struct Case {
    const char* what;
    std::function<void(CMemoryManager&)> act;
  };
  int dummy = 0;
  const Case cases[] = {
      {"current not null", [&](CMemoryManager& m) { m.alloc(&dummy, 4, "X"); }},
      {"negative size", [](CMemoryManager& m) { m.alloc(nullptr, -1, "X"); }},
      {"unknown block", [&](CMemoryManager& m) { m.free(&dummy); }},
      {"full slot table",
       [](CMemoryManager& m) {
         // One-byte blocks start 16 bytes apart, and the 1024 KB pool has to hold them all, so
         // that the slots run out before the space does.
         for (int i = 0; i < CMemoryManager::kMaxBlocks; ++i) m.alloc(nullptr, 1, "X");
         m.alloc(nullptr, 1, "X");
       }},
  };
  for (const Case& c : cases) {
    // Once the prompt has been shown, further errors return instead of exiting, so each case must
    // start with the flag cleared.
    quit_prompt_shown = false;
    boxes.clear();
    auto manager = pool(1024);
    EXPECT_EQ(exit_code_of([&] { c.act(*manager); }), 1) << c.what;
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    // The low four bits hold the button choice; the mask leaves out the icon.
    EXPECT_EQ(boxes[0].flags & 0xF, plat::MB_YESNO);
  }
  quit_prompt_shown = false;
  CMemoryManager unreserved;
  EXPECT_EQ(exit_code_of([&] { unreserved.alloc(nullptr, 4, "X"); }), 1);
  quit_prompt_shown = false;
  EXPECT_EQ(exit_code_of([&] { unreserved.free(&dummy); }), 1);
}

TEST_F(MemoryManagerTest, MisuseWhileThePromptRunsHandsOutNothingUnsafe) {
  // Acts as if the prompt were already up: errors now return to the caller, so the manager itself
  // must refuse with null and leave its slots as they were.
  quit_prompt_shown = true;
  auto manager = pool(1024);
  int dummy = 0;
  EXPECT_EQ(manager->alloc(nullptr, -1, "X"), nullptr);
  manager->free(&dummy);
  for (int i = 0; i < CMemoryManager::kMaxBlocks; ++i) ASSERT_NE(manager->alloc(nullptr, 1, "X"), nullptr);
  EXPECT_EQ(manager->alloc(nullptr, 1, "X"), nullptr);
  EXPECT_EQ(manager->block_count(), CMemoryManager::kMaxBlocks);
  CMemoryManager unreserved;
  EXPECT_EQ(unreserved.alloc(nullptr, 4, "X"), nullptr);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MemoryManagerTest, ExhaustedPoolDumpsAndPrompts) {
  auto manager = pool(8);  // capacity 4096
  ASSERT_NE(manager->alloc(nullptr, 4000, "Big"), nullptr);
  testing::internal::CaptureStdout();
  // The first block ends at 4004, so the next would start at 4016 and need 104 bytes, reaching
  // 4120 of 4096.
  auto code = exit_code_of([&] { manager->alloc(nullptr, 100, "Dec Descrip"); });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1);
  // The size reported is the rounded one, not the 100 requested.
  EXPECT_EQ(out, "Id: Dec Descrip  Size: 104\n");
  std::string dump = read_file("Mem000.txt");
  EXPECT_EQ(dump.rfind("Memory\n\n", 0), 0u);
  EXPECT_NE(dump.find("Size: 1  4004  4004\n"), std::string::npos) << dump;
  // While the prompt runs, an overflow returns null and asks nothing more.
  boxes.clear();
  // Captured only to keep the message out of the test output; the capture has to be ended before
  // another can start.
  testing::internal::CaptureStdout();
  EXPECT_EQ(manager->alloc(nullptr, 100, "Again"), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(boxes.empty());
  // The refused request left no slot behind.
  EXPECT_EQ(manager->block_count(), 1);
  // A block that fits exactly is still handed out.
  EXPECT_NE(manager->alloc(nullptr, 76, "Fits"), nullptr);  // 4016 + 80 = 4096
  EXPECT_EQ(manager->pool_top(), 4096);
}

}  // namespace
