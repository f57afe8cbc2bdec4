#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/large_pages.h"
#include "kernel/base/vertex.h"

/// Whether new items of a type may stay unset until a loop sets them: those of trivial types,
/// points, which are zero by default, and boxes, which are empty.
template <class T>
struct MayStayUnset : std::is_trivially_default_constructible<T> {};
template <class T, int N>
struct MayStayUnset<CVertex<T, N>> : std::true_type {};
template <class T, int N>
struct MayStayUnset<CBox<T, N>> : std::true_type {};

/// Makes room for items without setting them where they can stay unset (`MayStayUnset`), and maps
/// large blocks in large pages. `std::vector` zeroes what it makes room for on the calling thread:
/// for an array of tens of MB that is a page fault every 4 kB, one after the other, before the
/// loop that fills it on all cores has begun. With this allocator that loop touches the memory
/// first, on its cores, in a few faults.
template <class T>
class UnsetAllocator {
 public:
  using value_type = T;

  /// Blocks from this size on are worth large pages.
  static constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    T* block = std::allocator<T>().allocate(count);
    if (count * sizeof(T) >= kLargeBlock) adviseLargePages(block, count * sizeof(T));
    return block;
  }

  void deallocate(T* block, std::size_t count) noexcept {
    std::allocator<T>().deallocate(block, count);
  }

  template <class U>
  void construct(U* place) noexcept(noexcept(::new (static_cast<void*>(place)) U)) {
    if constexpr (MayStayUnset<U>::value) {
      // The storage holds such an object as it is, with the values that a loop then sets.
      static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
    } else {
      ::new (static_cast<void*>(place)) U;
    }
  }

  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const UnsetAllocator<U>&) const noexcept {
    return true;
  }
};

/// A vector whose `resize` leaves new items unset where they may stay so.
template <class T>
using UnsetVector = std::vector<T, UnsetAllocator<T>>;
