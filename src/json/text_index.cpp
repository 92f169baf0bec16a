/*
 * Maps texts to numbers, keeping the first number each text was given. While every key spells a
 * small counter, insert_counter puts it in the slot of that number, and find reads that slot
 * directly. The first key that is not a counter, or reaches counter_limit, makes switch_to_hashing
 * move every slot into a power-of-two table probed linearly from home(). Slots keep the caller's
 * views, so the texts must stay valid while the index is used.
 */
#include "json/text_index.h"

#include <algorithm>
#include <cstring>

namespace tarvik::json {

std::optional<std::size_t> TextIndex::counter_value(std::string_view key) noexcept {
  // Nine digits at most: the value then fits any size_t, and no counter grows that far.
  if (key.empty() || key.size() > 9) return std::nullopt;
  // A leading zero is refused so that "01" and "1" never share slot 1.
  if (key[0] == '0' && key.size() > 1) return std::nullopt;
  std::size_t value = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

// Keys are mostly short ids and names. Up to 16 bytes, their first and last eight bytes (or
// four, or the bytes themselves) are all of them, mixed by two multiplications; longer keys
// take the library's hash of every byte.
std::size_t TextIndex::hash_of(std::string_view key) noexcept {
  const std::size_t n = key.size();
  if (n > 16) return std::hash<std::string_view>{}(key);
  auto load = [&]<class Word>(Word, std::size_t at) {
    Word word;
    std::memcpy(&word, key.data() + at, sizeof word);
    return static_cast<std::uint64_t>(word);
  };
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  // From 4 to 16 bytes the two loads may overlap: for n = 5, head covers bytes 0–3 and tail bytes
  // 1–4.
  if (n >= 8) {
    head = load(std::uint64_t{}, 0);
    tail = load(std::uint64_t{}, n - 8);
  } else if (n >= 4) {
    head = load(std::uint32_t{}, 0);
    tail = load(std::uint32_t{}, n - 4);
  } else if (n > 0) {
    head = static_cast<unsigned char>(key[0]) | static_cast<unsigned char>(key[n / 2]) << 8 |
           static_cast<std::uint64_t>(static_cast<unsigned char>(key[n - 1])) << 16;
  }
  // The length is mixed in as well, so keys of different lengths whose loaded bytes agree still
  // hash apart.
  const std::uint64_t hash = (head * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL) ^ n;
  // home() keeps only the low bits, so the high bits are folded down into them.
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

std::uint32_t TextIndex::insert(std::string_view key, std::uint32_t number) {
  if (counters_only_) {
    const std::optional<std::size_t> value = counter_value(key);
    // With nothing inserted or reserved the limit is 64, so key "100" already switches to hashing.
    if (value && *value < counter_limit()) return insert_counter(*value, key, number);
    switch_to_hashing();
  }
  return insert_hashed(key, number);
}

std::uint32_t TextIndex::insert_counter(std::size_t value, std::string_view key,
                                        std::uint32_t number) {
  if (value >= slots_.size()) {
    // The table at least doubles: value 20 with 16 slots resizes to max(21, 32, 16) = 32.
    slots_.resize(std::max({value + 1, slots_.size() * 2, std::size_t{16}}));
  }
  Slot& slot = slots_[value];
  // A repeated key keeps its first number and its first view.
  if (slot.number != kEmpty) return slot.number;
  slot = Slot{key, number};
  ++size_;
  return number;
}

std::uint32_t TextIndex::insert_hashed(std::string_view key, std::uint32_t number) {
  // Keeping the table at most half full ensures each probe meets an empty slot; an empty table
  // grows to 16 here, before home() masks by its size.
  if ((size_ + 1) * 2 > slots_.size()) grow();
  for (std::size_t i = home(key);; i = (i + 1) & (slots_.size() - 1)) {
    Slot& slot = slots_[i];
    if (slot.number == kEmpty) {
      slot = Slot{key, number};
      ++size_;
      return number;
    }
    if (slot.key == key) return slot.number;
  }
}

std::optional<std::uint32_t> TextIndex::find(std::string_view key) const noexcept {
  if (counters_only_) {
    // Every key is a counter, so a text that is not one is absent.
    const std::optional<std::size_t> value = counter_value(key);
    if (!value || *value >= slots_.size()) return std::nullopt;
    const std::uint32_t number = slots_[*value].number;
    if (number == kEmpty) return std::nullopt;
    return number;
  }
  for (std::size_t i = home(key);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot& slot = slots_[i];
    if (slot.number == kEmpty) return std::nullopt;
    if (slot.key == key) return slot.number;
  }
}

void TextIndex::reserve(std::size_t count) {
  expected_ = std::max(expected_, count);
  // Here only expected_ is recorded, which raises counter_limit.
  if (counters_only_) return;  // the direct table grows with the largest counter
  std::size_t slot_count = 16;
  while (slot_count < count * 2) slot_count *= 2;
  if (slot_count > slots_.size()) rehash(slot_count);
}

void TextIndex::switch_to_hashing() {
  auto counters = std::move(slots_);
  slots_.clear();
  counters_only_ = false;
  std::size_t slot_count = 16;
  while (slot_count < std::max(expected_, size_ + 1) * 2) slot_count *= 2;
  size_ = 0;
  slots_.assign(slot_count, Slot{});
  for (const Slot& slot : counters) {
    if (slot.number != kEmpty) insert_hashed(slot.key, slot.number);
  }
}

void TextIndex::grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }

void TextIndex::rehash(std::size_t slot_count) {
  auto old = std::move(slots_);
  slots_.assign(slot_count, Slot{});
  size_ = 0;
  for (const Slot& slot : old) {
    if (slot.number != kEmpty) insert_hashed(slot.key, slot.number);
  }
}

}  // namespace tarvik::json
