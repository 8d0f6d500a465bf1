/*
 * Hands out tagged blocks, either from one pool reserved at start-up or from the runtime
 * allocator, and records them in parallel slot tables. reserve must succeed once before alloc or
 * free, and it fixes the mode. alloc takes the next slot and, in pool mode, moves the pool top up;
 * free finds the slot by address and lowers slot count and top only when the last slot goes. dump
 * writes the tables and the system's memory status to a text file, which alloc also does when the
 * pool runs out.
 */
#include "engine/system/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/system/Errors.h"
#include "engine/system/Shell.h"
#include "plat/files.h"
#include "plat/memory.h"

// Built before, and destroyed after, every other object of static storage that takes blocks from it.
__attribute__((init_priority(101))) CMemoryManager memory_manager;

namespace {

constexpr int kPageSize = 4096;
constexpr std::align_val_t kBlockAlign{CMemoryManager::kAlignment};

// Rounds up to the next multiple of 16 and leaves exact multiples alone: 20 becomes 35 & ~15 = 32,
// and 32 stays 32.
int64_t align_up(int64_t offset) {
  return (offset + CMemoryManager::kAlignment - 1) & ~int64_t{CMemoryManager::kAlignment - 1};
}

}  // namespace

// The length field is not copied from the system; it keeps its initial 32.
MemoryStatus read_memory_status() {
  plat::MEMORYSTATUS system;
  plat::GlobalMemoryStatus(&system);
  MemoryStatus status;
  status.memory_load = system.dwMemoryLoad;
  status.total_phys = system.dwTotalPhys;
  status.avail_phys = system.dwAvailPhys;
  status.total_page_file = system.dwTotalPageFile;
  status.avail_page_file = system.dwAvailPageFile;
  status.total_virtual = system.dwTotalVirtual;
  status.avail_virtual = system.dwAvailVirtual;
  return status;
}

CMemoryManager::CMemoryManager() {
  std::fill(std::begin(blocks_), std::end(blocks_), nullptr);
  std::fill(std::begin(sizes_), std::end(sizes_), 0);
  std::memset(tags_, 0, sizeof tags_);
}

// Pool blocks lie inside base_ and must not be deleted one by one; only blocks from the runtime
// allocator are. Freed slots are null and are skipped.
CMemoryManager::~CMemoryManager() {
  if (!pool_mode_) {
    for (int slot = 0; slot < count_; ++slot)
      if (blocks_[slot]) ::operator delete(blocks_[slot], kBlockAlign);
  }
  if (base_) ::operator delete(base_, kBlockAlign);
}

// A refused or failed call leaves the manager unreserved, so another size can still be tried.
// Sizes are computed in 64 bits because kb * 1024 can exceed the 32-bit offsets used for the pool.
bool CMemoryManager::reserve(int kb) {
  if (initialised_ || kb < 0) return false;
  if (kb == 0) {
    pool_mode_ = 0;
    initialised_ = 1;
    return true;
  }
  int64_t bytes = int64_t{kb} * 1024;
  if (bytes > INT32_MAX) return false;
  auto* base = static_cast<std::byte*>(::operator new(static_cast<size_t>(bytes), kBlockAlign, std::nothrow));
  if (!base) return false;
  base_ = base;
  // This moves up to a page boundary even when base already lies on one, by 1 to 4096 bytes. The
  // capacity gives up one page to match, so the reads below stay inside the allocation. Blocks
  // themselves are measured from base_, not from here.
  aligned_start_ = reinterpret_cast<std::byte*>((reinterpret_cast<uintptr_t>(base) & ~uintptr_t{kPageSize - 1}) + kPageSize);
  capacity_ = static_cast<int32_t>(std::max<int64_t>(bytes - kPageSize, 0));
  // Commit the pool before play: one read per page.
  for (int64_t offset = 0; offset < capacity_; offset += kPageSize) {
    // The volatile access keeps the compiler from dropping a read whose value is not used.
    volatile std::byte* page = aligned_start_ + offset;
    (void)*page;
  }
  top_ = 0;
  count_ = 0;
  initialised_ = 1;
  pool_mode_ = 1;
  return true;
}

void* CMemoryManager::alloc(void* current, int size, const char* tag) {
  // Once the quit prompt is up, misuse no longer starts it again; the checks below then decide
  // alone whether a block can be given.
  if (!quit_prompt_shown && (current || !initialised_ || size < 0 || count_ >= kMaxBlocks))
    quit_with_save_prompt();
  // Only reached past a misuse while the prompt is already running: hand out nothing that
  // could not be recorded or does not fit.
  if (!initialised_ || size < 0 || count_ >= kMaxBlocks) return nullptr;
  if (size == 0) return nullptr;

  int slot = count_;
  void* block;
  if (pool_mode_) {
    // The recorded size is a multiple of 4 and larger than the request: 5 gives 8, and 8 gives 12.
    // The 64-bit sum cannot overflow for sizes near INT32_MAX.
    int64_t rounded = (int64_t{size} & ~int64_t{3}) + 4;
    // With the top at 20 the block starts at 32; the 12 bytes between belong to no slot.
    int64_t start = align_up(top_);
    if (start + rounded > capacity_) {
      std::printf("Id: %s  Size: %i\n", tag ? tag : "", static_cast<int>(std::min<int64_t>(rounded, INT32_MAX)));
      dump("Memory");
      quit_with_save_prompt();
      return nullptr;
    }
    block = base_ + start;
    sizes_[slot] = static_cast<int32_t>(rounded);
    std::memset(tags_[slot], 0, kTagSize);
    // At most 11 characters are copied over a cleared field, so the twelfth byte stays zero and
    // ends the tag.
    if (tag) std::strncpy(tags_[slot], tag, kTagSize - 1);
    top_ = static_cast<int32_t>(start + rounded);
  } else {
    block = ::operator new(static_cast<size_t>(size), kBlockAlign, std::nothrow);
    if (!block) {
      quit_with_save_prompt();
      return nullptr;
    }
    sizes_[slot] = size;
    std::memset(tags_[slot], 0, kTagSize);
  }
  blocks_[slot] = block;
  count_ = slot + 1;
  return block;
}

void CMemoryManager::clear_slot(int slot) {
  blocks_[slot] = nullptr;
  sizes_[slot] = 0;
  std::memset(tags_[slot], 0, kTagSize);
}

void CMemoryManager::free(void* block) {
  if (!block) return;
  if (!initialised_) {
    quit_with_save_prompt();
    return;
  }
  // Slots are searched by address from the bottom; a pointer that is not the start of a live block
  // is not found and counts as misuse.
  int slot = 0;
  while (slot < count_ && blocks_[slot] != block) ++slot;
  if (slot == count_) {
    quit_with_save_prompt();
    return;
  }
  if (!pool_mode_) ::operator delete(block, kBlockAlign);
  clear_slot(slot);
  // A block below the last slot leaves a hole: its slot still counts towards kMaxBlocks, and its
  // space waits until the blocks above are gone.
  if (slot != count_ - 1) return;
  // Skips holes left by earlier frees. With slots 0, 1 and 2 in use, freeing 1 and then 2 steps
  // down to slot 0, so the count becomes 1 and the top falls to the end of block 0.
  int highest = slot - 1;
  while (highest >= 0 && !blocks_[highest]) --highest;
  if (highest < 0) {
    count_ = 0;
    top_ = 0;
    return;
  }
  count_ = highest + 1;
  if (pool_mode_)
    top_ = static_cast<int32_t>(static_cast<std::byte*>(blocks_[highest]) - base_ + sizes_[highest]);
}

int CMemoryManager::dump(const char* title) {
  char name[32];
  // The counter moves on even if the file cannot be opened, so each dump tries a new number.
  std::snprintf(name, sizeof name, "Mem%03i.txt", dump_counter_++);
  std::FILE* file = plat::fopen(name, "w");
  if (!file) return 1;
  if (title) std::fprintf(file, "%s\n\n", title);
  MemoryStatus status = read_memory_status();
  // Values of 0x80000000 and above print as negative numbers; 0xFFFFFFFF shows as -1.
  auto as_int = [](uint32_t value) { return static_cast<int32_t>(value); };
  std::fprintf(file, "Windows Memory Status");
  std::fprintf(file, "dwLength:         %d\n\n", as_int(status.length));
  std::fprintf(file, "dwMemoryLoad:     %d\n", as_int(status.memory_load));
  std::fprintf(file, "dwTotalPhys:      %d\n", as_int(status.total_phys));
  std::fprintf(file, "dwAvailPhys:      %d\n", as_int(status.avail_phys));
  std::fprintf(file, "dwTotalPageFile:  %d\n", as_int(status.total_page_file));
  std::fprintf(file, "dwAvailPageFile:  %d\n", as_int(status.avail_page_file));
  std::fprintf(file, "dwTotalVirtual:   %d\n", as_int(status.total_virtual));
  std::fprintf(file, "dwAvailVirtual:   %d\n\n\n", as_int(status.avail_virtual));
  int64_t live = 0, all = 0;
  for (int slot = 0; slot < kMaxBlocks; ++slot) {
    if (slot < count_) live += sizes_[slot];
    all += sizes_[slot];
  }
  std::fprintf(file, "Size: %i  %i  %i\n\n", count_, static_cast<int>(live), static_cast<int>(all));
  for (int slot = 0; slot < count_; ++slot)
    std::fprintf(file, "%10i %10i %s\n", slot, sizes_[slot], tags_[slot]);
  bool failed = std::ferror(file) != 0;
  // Closing flushes buffered text, so a write error may show only here; either failure makes the
  // result 1.
  if (std::fclose(file) != 0) failed = true;
  return failed ? 1 : 0;
}
