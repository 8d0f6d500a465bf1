/*
 * Chained hash table that owns its nodes and finds them by exact key bytes, so callers must
 * normalise keys first, as WordKey does.
 */
#include "orvtext/HashTable.h"

namespace orvtext {

void THashTable::Create(int bits) {
  // With 6 bits the mask is 63 and there are 64 buckets.
  mask_ = (uint32_t{1} << bits) - 1;
  buckets_.clear();
  buckets_.resize(size_t{mask_} + 1);  // a bucket's list is made on its first node
}

void THashTable::Destroy() {
  buckets_.clear();
  mask_ = 0;
}

uint32_t THashTable::Hash(std::string_view key) {
  uint32_t h = 0x98374982u;
  for (char c : key) {
    // Through unsigned char, Cyrillic bytes hash alike whether char is signed or not.
    uint32_t b = static_cast<unsigned char>(c);
    h = ((b * 1987923u) ^ (h << 2)) + (h >> 16);
  }
  return h;
}

THashNode* THashTable::FindByHash(uint32_t hash, std::string_view key) const {
  if (buckets_.empty()) return nullptr;
  for (const auto& node : buckets_[hash & mask_])
    if (node->hash == hash && node->key == key) return node.get();
  return nullptr;
}

THashNode* THashTable::FindOrAdd(std::string_view key) {
  if (buckets_.empty()) Create(6);
  uint32_t hash = Hash(key);
  if (THashNode* node = FindByHash(hash, key)) return node;
  auto node = std::make_unique<THashNode>();
  node->hash = hash;
  node->key = key;
  auto& bucket = buckets_[hash & mask_];
  bucket.push_back(std::move(node));
  // Each node is allocated separately, so this pointer survives later additions.
  return bucket.back().get();
}

}  // namespace orvtext
