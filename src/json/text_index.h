#pragma once
// Texts to numbers, for the look-ups the document mapping makes for every cell that refers
// to or links records: one flat table, with no allocation per entry, where a map of nodes
// would allocate once for each record.
//
// Record ids are mostly counters ("1", "2", ... "10000"). While every key is such a number,
// written the one way a number is written (no sign, no leading zero) and not far beyond the
// count of keys, a key's slot is its number: no hashing and no comparing of texts, and the
// slots of neighbouring ids sit side by side in memory. The first other key moves every key
// into an open-addressing hash table.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "writer/large_pages.h"

namespace tarvik::json {

class TextIndex {
 public:
  // The number of `key`: the one it was first given, or `number` when it is new.
  std::uint32_t insert(std::string_view key, std::uint32_t number);
  // Room for `count` keys without growing on the way.
  void reserve(std::size_t count);
  std::optional<std::uint32_t> find(std::string_view key) const noexcept;
  std::size_t size() const noexcept { return size_; }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    std::string_view key;
    std::uint32_t number = kEmpty;
  };

  // The number a key spells when it is written as a counter is, else none.
  static std::optional<std::size_t> counter_value(std::string_view key) noexcept;
  // How far the counters may reach before the direct table would waste too much room.
  std::size_t counter_limit() const noexcept { return 4 * (size_ + expected_) + 64; }
  std::uint32_t insert_counter(std::size_t value, std::string_view key, std::uint32_t number);
  void switch_to_hashing();

  std::size_t home(std::string_view key) const noexcept {
    return hash_of(key) & (slots_.size() - 1);
  }
  static std::size_t hash_of(std::string_view key) noexcept;
  std::uint32_t insert_hashed(std::string_view key, std::uint32_t number);
  void grow();
  void rehash(std::size_t slot_count);

  bool counters_only_ = true;
  std::size_t expected_ = 0;  // as reserved
  // While counters_only_: slot i holds the key that spells i. Afterwards: a power of two in
  // size, at most half full, keys placed by hash.
  std::vector<Slot, LargePageAllocator<Slot>> slots_;
  std::size_t size_ = 0;
};

}  // namespace tarvik::json
