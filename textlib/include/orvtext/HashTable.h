// The word tables' hash table: 2^bits buckets of word nodes, each node a word or phrase in
// capitals with its forms in the seven cases. Owned by the grammar tables (GrammarTables.h).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvtext {

constexpr int CASE_COUNT = 7;  // 1 I, 2 R, 3 D, 4 V, 5 T, 6 P, 7 X

struct THashNodeCase {
  std::string text;
};

struct THashNode {
  uint32_t hash = 0;
  std::string key;                                // capitals, words separated by single blanks
  std::array<THashNodeCase, CASE_COUNT + 1> forms;  // [1..7]; [0] unused
  uint8_t euphony = 0;                            // bit n: form n was marked with "@"

  bool declined() const { return !forms[1].text.empty(); }
  bool has_euphony(int case_number) const { return (euphony >> case_number) & 1; }
};

class THashTable {
 public:
  explicit THashTable(int bits = 6) { Create(bits); }

  void Create(int bits);
  void Destroy();
  static uint32_t Hash(std::string_view key);
  THashNode* Find(std::string_view key) const { return FindByHash(Hash(key), key); }
  THashNode* FindByHash(uint32_t hash, std::string_view key) const;
  // The node of `key`, inserted (with its key and hash, no forms) when absent.
  THashNode* FindOrAdd(std::string_view key);

  // Every node, bucket by bucket, each bucket in insertion order.
  template <class F>
  void ForEach(F&& visit) const {
    for (const auto& bucket : buckets_)
      for (const auto& node : bucket) visit(static_cast<const THashNode&>(*node));
  }
  template <class F>
  void ForEach(F&& visit) {
    for (auto& bucket : buckets_)
      for (auto& node : bucket) visit(*node);
  }

 private:
  uint32_t mask_ = 0;
  std::vector<std::vector<std::unique_ptr<THashNode>>> buckets_;
};

}  // namespace orvtext
