#include "platform/LargeMemory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstring>
#include <new>

namespace plat {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mappedSize(std::size_t bytes) {
  return (bytes + kPage - 1) / kPage * kPage;
}

}  // namespace

void* mapMemory(std::size_t bytes) {
  const std::size_t size = mappedSize(bytes == 0 ? 1 : bytes);
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // Under AddressSanitizer the rest of the last page, past what was asked
  // for, is poisoned: a read or write past the end is reported as one past
  // a heap block is (nothing in other builds).
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + bytes, size - bytes);
  // Only a hint: where the system has no huge pages to lend, the pages are
  // the usual ones.
  if (size >= kHugePage) static_cast<void>(::madvise(p, size, MADV_HUGEPAGE));
  return p;
}

void unmapMemory(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  const std::size_t size = mappedSize(bytes == 0 ? 1 : bytes);
  // The next mapping at this address starts clean.
  ASAN_UNPOISON_MEMORY_REGION(p, size);
  ::munmap(p, size);
}

void* allocateLarge(std::size_t bytes) {
  return bytes < kLargeMemory ? ::operator new(bytes) : mapMemory(bytes);
}

void freeLarge(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes < kLargeMemory)
    ::operator delete(p);
  else
    unmapMemory(p, bytes);
}

}  // namespace plat
