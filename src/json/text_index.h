#pragma once
// Texts to numbers, for the look-ups the document mapping makes for every cell that refers
// to or links records: one flat open-addressing table, with no allocation per entry, where a
// map of nodes would allocate once for each record.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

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

  std::size_t home(std::string_view key) const noexcept {
    return hash_of(key) & (slots_.size() - 1);
  }
  static std::size_t hash_of(std::string_view key) noexcept;
  void grow();
  void rehash(std::size_t slot_count);

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::size_t size_ = 0;
};

}  // namespace tarvik::json
