#include "platform/Crc32.h"

namespace plat {

const std::array<std::uint32_t, 256>& crc32Table() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i;
      for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ kCrc32Polynomial : r >> 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

std::uint32_t crc32Multiply(std::uint32_t a, std::uint32_t b) {
  // Shift-and-add: for every term x^k of a (bit 31 - k), b times x^k is
  // added; b is multiplied by x (a right shift, reduced) between the terms.
  std::uint32_t product = 0;
  for (std::uint32_t m = 0x80000000u; m != 0 && a != 0; m >>= 1) {
    if (a & m) {
      product ^= b;
      a ^= m;
    }
    b = (b & 1) ? (b >> 1) ^ kCrc32Polynomial : b >> 1;
  }
  return product;
}

std::uint32_t crc32ZerosOperator(std::uint64_t n) {
  // powers[k] = x^(2^k) modulo the polynomial; x^(8n) is the product of
  // the powers of the bits set in 8n (square-and-multiply).
  static const std::array<std::uint32_t, 64> powers = [] {
    std::array<std::uint32_t, 64> p{};
    p[0] = 0x40000000u;  // x^1
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = crc32Multiply(p[k - 1], p[k - 1]);
    return p;
  }();
  std::uint32_t op = 0x80000000u;  // x^0
  // 8n as bits: the three low bits of the product are zero, so the walk
  // starts at the power x^8 = x^(2^3); a length never overflows 2^61.
  for (std::size_t k = 3; n != 0 && k < powers.size(); ++k, n >>= 1)
    if (n & 1) op = crc32Multiply(powers[k], op);
  return op;
}

}  // namespace plat
