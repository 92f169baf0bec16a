#include "lib/str_cache.h"

#include <bit>
#include <cstring>

namespace tarvik::py {
namespace {

// Between 64 slots and 4096 (192 KiB), about one per 128 bytes of input: a table that
// outgrows what the text can fill costs fresh memory on every call.
std::size_t slot_count(std::size_t input_size) noexcept {
  constexpr std::size_t kFewest = 64;
  constexpr std::size_t kMost = 4096;
  const std::size_t wanted = std::bit_ceil(input_size / 128 + 1);
  return wanted < kFewest ? kFewest : (wanted > kMost ? kMost : wanted);
}

template <class Word>
Word load(const char* p) noexcept {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// A hash of the first and last bytes, which for texts this short tell them apart well
// enough; the bytes are compared in full before a str is reused.
std::uint64_t hash_of(std::string_view text) noexcept {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  if (n >= 8) {
    head = load<std::uint64_t>(p);
    tail = load<std::uint64_t>(p + n - 8);
  } else if (n >= 4) {
    head = load<std::uint32_t>(p);
    tail = load<std::uint32_t>(p + n - 4);
  } else {
    head = static_cast<unsigned char>(p[0]);
    tail = static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
           static_cast<unsigned char>(p[n - 1]);
  }
  const std::uint64_t hash = (head * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL) ^ n;
  return hash ^ (hash >> 31);
}

}  // namespace

StrCache::StrCache(std::size_t input_size) : slots_(slot_count(input_size)) {}

StrCache::~StrCache() {
  for (Slot& slot : slots_) Py_XDECREF(slot.str);
}

PyRef StrCache::get(std::string_view text) {
  if (text.empty() || text.size() > kMaxLength) return str_from(text);
  const std::uint64_t hash = hash_of(text);
  Slot& slot = slots_[hash & (slots_.size() - 1)];
  if (slot.hash == hash && slot.size == text.size() && slot.str != nullptr &&
      std::memcmp(slot.bytes, text.data(), text.size()) == 0) {
    return PyRef::borrow(slot.str);
  }
  PyRef made = str_from(text);
  if (!made) return made;
  Py_XDECREF(slot.str);
  slot.str = Py_NewRef(made.get());
  slot.hash = hash;
  slot.size = static_cast<std::uint8_t>(text.size());
  std::memcpy(slot.bytes, text.data(), text.size());
  return made;
}

}  // namespace tarvik::py
