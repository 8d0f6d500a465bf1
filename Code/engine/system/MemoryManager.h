// The tagged block allocator for tables and level data.
//
// Owned by the shell; the one instance `memory_manager` is reserved at start-up and serves the
// archives, pictures, frame tables, sounds, movies and level loaders. Blocks come from one pool,
// bottom up like a stack: only the block on top gives its space back when freed; holes below the
// top are reused once everything above them is gone. Every live block is recorded with its size
// and a tag of at most 11 characters, so that an exhausted pool can be diagnosed from the dump
// "Mem%03i.txt". Without a pool (reserve(0)) blocks come from the runtime allocator.
//
// Each block starts on a 16-byte boundary. Its recorded size is (size & ~3) + 4 in the pool and
// the requested size otherwise; the pool top is the end of the last block, so alignment padding
// sits before a block and is given back with the block above it.
//
// Misuse (a non-null current pointer, an unknown block, a negative size, a full slot table, no
// reserve) and an exhausted pool end the game through quit_with_save_prompt.
#pragma once
#include <cstddef>
#include <cstdint>

class CMemoryManager {
 public:
  static constexpr int kMaxBlocks = 6000;
  static constexpr int kTagSize = 12;
  static constexpr int kAlignment = 16;

  CMemoryManager();
  ~CMemoryManager();
  CMemoryManager(const CMemoryManager&) = delete;
  CMemoryManager& operator=(const CMemoryManager&) = delete;

  // One-time set-up; kb 0 selects the runtime allocator. A second call returns false.
  bool reserve(int kb);
  // A new block of `size` bytes tagged `tag`; `current` is the pointer variable about to be
  // filled and must be null. Size 0 gives null and records nothing.
  void* alloc(void* current, int size, const char* tag);
  // Gives a block back; null is ignored.
  void free(void* block);
  // Writes "Mem%03i.txt" (numbered by the dump counter) in the current folder; 0 on success,
  // 1 when the file cannot be created.
  int dump(const char* title);

  // State, for the dump and for tests.
  int block_count() const { return count_; }
  int pool_top() const { return top_; }
  int pool_capacity() const { return capacity_; }
  bool initialised() const { return initialised_ != 0; }
  bool pool_mode() const { return pool_mode_ != 0; }
  const void* block(int slot) const { return blocks_[slot]; }
  int block_size(int slot) const { return sizes_[slot]; }
  const char* block_tag(int slot) const { return tags_[slot]; }
  int dump_counter() const { return dump_counter_; }

 private:
  void clear_slot(int slot);

  void* blocks_[kMaxBlocks];
  int32_t sizes_[kMaxBlocks];
  char tags_[kMaxBlocks][kTagSize];
  int32_t dump_counter_ = 0;
  int32_t count_ = 0;
  std::byte* base_ = nullptr;
  int32_t top_ = 0;
  int32_t capacity_ = 0;
  int32_t initialised_ = 0;
  int32_t pool_mode_ = 0;
  std::byte* aligned_start_ = nullptr;
};

extern CMemoryManager memory_manager;

// The system's memory status as the dump prints it (32-bit values; byte counts above 4 GB are
// reported as 0xFFFFFFFF).
struct MemoryStatus {
  uint32_t length = 32;
  uint32_t memory_load = 0;
  uint32_t total_phys = 0;
  uint32_t avail_phys = 0;
  uint32_t total_page_file = 0;
  uint32_t avail_page_file = 0;
  uint32_t total_virtual = 0;
  uint32_t avail_virtual = 0;
};
MemoryStatus read_memory_status();
