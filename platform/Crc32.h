// CRC-32 with the reflected polynomial 0xEDB88320: one table for every
// accumulator of the system, built on first use. The register is handed back
// raw: no final complement.
//
// The sums of two pieces of data also give the sum of the two pieces joined,
// without the bytes: the first piece's sum is carried past the second's
// length by the operator "times x^(8n) modulo the polynomial" (the effect of
// n zero bytes), then the second piece's sum is added (XOR).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/Export.h"

namespace plat {

constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320u;
constexpr std::uint32_t kCrc32Start = 0xFFFFFFFFu;

// The table, built on the first call; one for the whole process.
PLAT_API const std::array<std::uint32_t, 256>& crc32Table();

// Feeds n bytes to the register reg and returns the new register.
inline std::uint32_t crc32Update(std::uint32_t reg, const void* data, std::size_t n) {
  const auto& t = crc32Table();
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) reg = (reg >> 8) ^ t[(reg ^ p[i]) & 0xFFu];
  return reg;
}

// The product a * b of two polynomials modulo the CRC polynomial, in the
// reflected bit order of the register (bit 31 is x^0).
// With the processor's carry-less multiply where it has one.
PLAT_API std::uint32_t crc32Multiply(std::uint32_t a, std::uint32_t b);
// The same product by shifts and tables alone: what a processor without the
// instruction runs, kept callable so that both are tested on every machine.
PLAT_API std::uint32_t crc32MultiplyPortable(std::uint32_t a, std::uint32_t b);

// x^(8n) modulo the polynomial: the operator that carries a sum past n more
// bytes. Applied with crc32Multiply; worth keeping when many sums are carried
// past pieces of one length.
PLAT_API std::uint32_t crc32ZerosOperator(std::uint64_t n);

// The finished sum (register XOR 0xFFFFFFFF, register started at
// 0xFFFFFFFF) of a piece A followed by a piece B, from the finished sums of
// A and of B and the length of B in bytes.
inline std::uint32_t crc32Combine(std::uint32_t sumA, std::uint32_t sumB, std::uint64_t lengthB) {
  return crc32Multiply(crc32ZerosOperator(lengthB), sumA) ^ sumB;
}

}  // namespace plat
