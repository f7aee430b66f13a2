// The CRC-32 accumulator of the control sums: the register and the number of
// bytes summed since the last restart. The register is kept raw; value()
// gives the finished sum (register XOR 0xFFFFFFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/AnsiString.h"
#include "platform/Export.h"

namespace swde {

using plat::AnsiString;

// A point of a running sum over a run of bytes: the finished sum of the
// bytes up to it and their count. Two points of one run give the sum of the
// bytes between them without the bytes (bzSumCRC::putRange).
struct bzSumPoint {
  std::uint32_t sum = 0;  // finished: the CRC-32 of no bytes is 0
  std::uint64_t length = 0;
  bool operator==(const bzSumPoint&) const = default;
};

// The bytes of a running sum between two points (from first): their count,
// their own sum, and the operator that carries a sum past them; made once
// for every sum that takes them.
struct OLVCORE_API bzSumRange {
  bzSumRange(const bzSumPoint& from, const bzSumPoint& to);
  std::uint64_t length;
  std::uint32_t zeros;  // x^(8 length) modulo the polynomial
  std::uint32_t sum;
};

class OLVCORE_API bzSumCRC {
 public:
  static constexpr std::uint32_t SWDE_CRC_MASK = 0xFFFFFFFFu;
  static constexpr std::uint32_t SWDE_CRC32_POLYNOMIAL = 0xEDB88320u;

  bzSumCRC() = default;
  explicit bzSumCRC(std::uint32_t start) : reg(start) {}
  virtual ~bzSumCRC();

  // Register back to 0xFFFFFFFF, count to 0.
  void restart() {
    reg = SWDE_CRC_MASK;
    byteCount = 0;
  }
  // The low 8 bits of byte.
  void put(int byte);
  void put(std::string_view text);
  // Feeds text to every sum of sums[0..n) in one pass over its bytes; null
  // entries are skipped.
  static void putEach(std::string_view text, bzSumCRC* const* sums, std::size_t n);
  // Feeds the bytes of a range of a running sum, known only by its points:
  // the CRC-32 combination carries the register past them.
  void putRange(const bzSumRange& range);

  std::uint32_t value() const { return reg ^ SWDE_CRC_MASK; }

  std::uint32_t reg = SWDE_CRC_MASK;
  std::uint64_t byteCount = 0;
};

// The decimal text of a sum ("%u").
OLVCORE_API AnsiString Crc2Str(std::uint32_t sum);

}  // namespace swde
