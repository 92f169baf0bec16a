#pragma once
// Large blocks written once from start to end: a text being written, the arrays a conversion
// fills as it reads. Each is written into fresh memory, and on virtual machines the fault
// taken on each first touch of a 4 KiB page costs more than writing the page. The kernel is
// asked to back such a block with 2 MiB pages where it can: one fault for 512 pages. Only a
// hint; nothing changes when it is refused, and pages never written are never taken.
#include <cstddef>
#include <cstdint>
#include <memory>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarvik {

inline void ask_for_large_pages([[maybe_unused]] void* block,
                                [[maybe_unused]] std::size_t capacity) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  if (capacity < 2 * kLargePage) return;
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (at + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (at + capacity) & ~(kLargePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// The standard allocator, asking for large pages for every block it hands out: for vectors
// that may grow to many megabytes.
template <class T>
struct LargePageAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = LargePageAllocator<U>;
  };

  LargePageAllocator() noexcept = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    T* block = std::allocator<T>::allocate(n);
    ask_for_large_pages(block, n * sizeof(T));
    return block;
  }
};

template <class T, class U>
bool operator==(const LargePageAllocator<T>&, const LargePageAllocator<U>&) noexcept {
  return true;
}

}  // namespace tarvik
