// Memory for the large tables of a run (millions of entries that live for a
// step or two): from kLargeMemory bytes on, a mapping of its own, whose
// pages go back to the system the moment it goes and which is offered huge
// pages, so that one page fault brings 2 MiB instead of 4 KiB (the faults,
// not the work, are most of what filling a fresh table of gigabytes costs).
// Smaller blocks come from operator new.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Export.h"

namespace plat {

inline constexpr std::size_t kLargeMemory = std::size_t{4} << 20;

// bytes of zeroed memory in whole pages of a mapping of its own, offered
// huge pages where the system lends them. Raises std::bad_alloc.
PLAT_API void* mapMemory(std::size_t bytes);
// Gives back what mapMemory(bytes) gave; nothing for null.
PLAT_API void unmapMemory(void* p, std::size_t bytes) noexcept;

// mapMemory from kLargeMemory bytes on, operator new below.
PLAT_API void* allocateLarge(std::size_t bytes);
PLAT_API void freeLarge(void* p, std::size_t bytes) noexcept;

template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

// In a debug build, an element of a plain type made without a value holds
// this byte in every byte until it is given one; allFilled finds one that
// never was.
inline constexpr unsigned char kUnfilled = 0xA5;

// The same memory, but an element made without a value is left as it is
// (a plain number holds whatever the memory held): for tables filled whole
// right after they are sized, by several threads each its share, so that no
// one thread makes every page of them first. A slot the filling missed would
// hand on whatever the memory held: a debug build marks every such slot, so
// that assert(allFilled(table)) after the filling catches it.
template <class T>
struct LargeTableAllocator : LargeAllocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = LargeTableAllocator<U>;
  };
  LargeTableAllocator() = default;
  template <class U>
  LargeTableAllocator(const LargeTableAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
#ifndef NDEBUG
    if constexpr (std::is_trivially_default_constructible_v<U>)
      std::memset(static_cast<void*>(p), kUnfilled, sizeof(U));
#endif
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const LargeTableAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using LargeTable = std::vector<T, LargeTableAllocator<T>>;

// Whether every element of a table of a plain type was given a value since
// it was sized (debug builds; true in others, which mark nothing). Meant for
// assert: it reads the whole table.
template <class T>
bool allFilled(const LargeTable<T>& table) noexcept {
#ifndef NDEBUG
  if constexpr (std::is_trivially_default_constructible_v<T>) {
    unsigned char unfilled[sizeof(T)];
    std::memset(unfilled, kUnfilled, sizeof unfilled);
    for (const T& e : table)
      if (std::memcmp(&e, unfilled, sizeof(T)) == 0) return false;
  }
#endif
  static_cast<void>(table);
  return true;
}

}  // namespace plat
