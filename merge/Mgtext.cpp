/*
 * Out-of-line parts of the two text fields: assign stores text in place or in a fresh heap block
 * and frees any old block only after the copy is made, release frees the block, join and write
 * serve the operators, and both sizes are instantiated here.
 */
#include "merge/Mgtext.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <stdexcept>

namespace swde {

template <std::size_t N>
void mgTextOf<N>::assign(std::string_view text) {
  if (text.size() <= kInPlace) {
    // The text may lie in this very field: moved, not copied.
    char in[kInPlace];
    // Copy out first, since release or the zero fill below could overwrite the source.
    if (!text.empty()) std::memcpy(in, text.data(), text.size());
    if (onHeap()) release();
    if (!text.empty()) std::memcpy(bytes_, in, text.size());
    std::memset(bytes_ + text.size(), 0, kInPlace - text.size());
    // Fifteen bytes at most, so the count never equals kOnHeap.
    bytes_[N - 1] = static_cast<char>(text.size());
    return;
  }
  if (text.size() > kMostOnHeap) throw std::length_error("mgText");
  const std::uint64_t size = text.size();
  // The sixteen-byte form keeps the count beside the pointer; the eight-byte block starts with an
  // eight-byte count.
  const std::size_t head = N == 16 ? 0 : kCount;
  char* copy = static_cast<char*>(std::malloc(head + text.size()));
  if (!copy) throw std::bad_alloc();
  if constexpr (N == 8) {
    // The pointer's last byte tells the heap from the place.
    if ((reinterpret_cast<std::uintptr_t>(copy) >> 56) != 0) {
      std::free(copy);
      throw std::bad_alloc();
    }
    std::memcpy(copy, &size, sizeof size);
  }
  std::memcpy(copy + head, text.data(), text.size());
  // Released only now, because text may lie in the old block.
  if (onHeap()) release();
  std::memcpy(bytes_, &copy, sizeof copy);
  if constexpr (N == 16) {
    // The count's low seven bytes, as the count is below 2^56 and the machine is little-endian.
    std::memcpy(bytes_ + 8, &size, 7);
    bytes_[15] = static_cast<char>(kOnHeap);
  }
}

template <std::size_t N>
void mgTextOf<N>::release() noexcept {
  std::free(const_cast<char*>(block()));
  setEmpty();
}

template <std::size_t N>
AnsiString mgTextOf<N>::join(std::string_view a, std::string_view b) {
  AnsiString s;
  s.reserve(a.size() + b.size());
  s.append(a);
  s.append(b);
  return s;
}

template <std::size_t N>
std::ostream& mgTextOf<N>::write(std::ostream& out, std::string_view text) {
  return out << text;
}

template class mgTextOf<8>;
template class mgTextOf<16>;

}  // namespace swde
