// A field of a merge object: its bytes in place when they are few, on the
// heap when more. Two sizes: mgText, sixteen bytes, half a string's, in
// place up to 15 bytes (nearly every identifier and key); mgShortText, eight
// bytes, in place up to 7 (type names, version codes, record kinds and
// names). A run holds millions of objects of ten such fields each.
#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string_view>

#include "platform/AnsiString.h"
#include "platform/Export.h"

namespace swde {

using plat::AnsiString;

template <std::size_t N>
class mgTextOf {
  static_assert(N == 8 || N == 16);

 public:
  static constexpr std::size_t kInPlace = N - 1;

  mgTextOf() noexcept { setEmpty(); }
  explicit mgTextOf(std::string_view text) {
    setEmpty();
    assign(text);
  }
  mgTextOf(const mgTextOf& other) : mgTextOf(other.view()) {}
  mgTextOf(mgTextOf&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.setEmpty();
  }
  ~mgTextOf() {
    if (onHeap()) release();
  }

  mgTextOf& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  mgTextOf& operator=(const mgTextOf& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  mgTextOf& operator=(mgTextOf&& other) noexcept {
    if (this != &other) {
      if (onHeap()) release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.setEmpty();
    }
    return *this;
  }

  std::string_view view() const noexcept { return {data(), size()}; }
  operator std::string_view() const noexcept { return view(); }
  AnsiString str() const { return AnsiString(view()); }

  const char* data() const noexcept { return onHeap() ? heapData() : bytes_; }
  std::size_t size() const noexcept {
    return onHeap() ? static_cast<std::size_t>(heapSize())
                    : static_cast<unsigned char>(bytes_[N - 1]);
  }
  bool empty() const noexcept { return size() == 0; }
  void clear() noexcept {
    if (onHeap()) release();
    setEmpty();
  }

  friend bool operator==(const mgTextOf& a, const mgTextOf& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const mgTextOf& a, std::string_view b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const mgTextOf& a, const mgTextOf& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const mgTextOf& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }
  friend AnsiString operator+(std::string_view a, const mgTextOf& b) { return join(a, b.view()); }
  friend AnsiString operator+(const mgTextOf& a, std::string_view b) { return join(a.view(), b); }
  friend AnsiString operator+(const mgTextOf& a, const mgTextOf& b) {
    return join(a.view(), b.view());
  }
  friend std::ostream& operator<<(std::ostream& out, const mgTextOf& text) {
    return write(out, text.view());
  }

 private:
  // In place: the bytes, then their count in the last byte (at most 15).
  // On the heap, sixteen bytes: the pointer, then the count in the next
  // seven bytes and kOnHeap in the last. On the heap, eight bytes: the
  // pointer alone, whose last byte is zero (no user address reaches 2^56),
  // to a block that starts with the count; an empty text in place is all
  // zeros, so a zero last byte under a non-zero word is the heap's mark.
  static constexpr unsigned char kOnHeap = 0x80;
  static constexpr std::uint64_t kMostOnHeap = (std::uint64_t{1} << 56) - 1;
  static constexpr std::size_t kCount = sizeof(std::uint64_t);  // the short form's count

  bool onHeap() const noexcept {
    if constexpr (N == 16) {
      return static_cast<unsigned char>(bytes_[15]) == kOnHeap;
    } else {
      std::uint64_t word;
      std::memcpy(&word, bytes_, sizeof word);
      return (word >> 56) == 0 && word != 0;
    }
  }
  const char* block() const noexcept {
    const char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  const char* heapData() const noexcept {
    if constexpr (N == 16) {
      return block();
    } else {
      return block() + kCount;
    }
  }
  std::uint64_t heapSize() const noexcept {
    std::uint64_t n = 0;
    if constexpr (N == 16) {
      std::memcpy(&n, bytes_ + 8, 7);
    } else {
      std::memcpy(&n, block(), sizeof n);
    }
    return n;
  }
  void setEmpty() noexcept { std::memset(bytes_, 0, sizeof bytes_); }
  OLVJOIN_API void assign(std::string_view text);
  OLVJOIN_API void release() noexcept;
  OLVJOIN_API static AnsiString join(std::string_view a, std::string_view b);
  OLVJOIN_API static std::ostream& write(std::ostream& out, std::string_view text);

  alignas(8) char bytes_[N];
};

using mgText = mgTextOf<16>;
using mgShortText = mgTextOf<8>;

static_assert(sizeof(mgText) == 16);
static_assert(sizeof(mgShortText) == 8);
static_assert(std::endian::native == std::endian::little, "the count shares the last bytes");
// The eight-byte form tells its pointer from bytes in place by the last
// byte: it takes an eight-byte pointer whose top byte is zero in every user
// address, as on x86-64 (user addresses below 2^47, or 2^56 with five-level
// page tables). Where the top byte may carry a tag (memory tagging on other
// processors, the hardware-assisted sanitizer), a pointer would be taken for
// a text.
static_assert(sizeof(const char*) == sizeof(std::uint64_t), "the pointer fills the form");
#if defined(__x86_64__) && !defined(__SANITIZE_HWADDRESS__)
inline constexpr bool kTopAddressByteZero = true;
#else
inline constexpr bool kTopAddressByteZero = false;
#endif
static_assert(kTopAddressByteZero, "user addresses must leave the pointer's top byte zero");

}  // namespace swde
