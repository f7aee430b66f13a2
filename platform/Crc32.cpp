#include "platform/Crc32.h"

#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

namespace {

// p times x, reduced: a right shift in the reflected order.
constexpr std::uint32_t timesX(std::uint32_t p) {
  return (p >> 1) ^ (kCrc32Polynomial & (0u - (p & 1)));
}

// The reduction of p times x^4 for the four low bits of p alone: p times x^4
// is (p >> 4) ^ kTimesX4[p & 15].
constexpr std::array<std::uint32_t, 16> kTimesX4 = [] {
  std::array<std::uint32_t, 16> t{};
  for (std::uint32_t i = 0; i < 16; ++i) t[i] = timesX(timesX(timesX(timesX(i))));
  return t;
}();

}  // namespace

std::uint32_t crc32MultiplyPortable(std::uint32_t a, std::uint32_t b) {
  // Horner's rule four terms of a at a time, from its highest power (bit 0
  // of the reflected a is x^31) down: the product so far times x^4, plus the
  // nibble's terms times b, taken from a table of the sixteen sums of b,
  // b x, b x^2 and b x^3 (nibble bit 3 is the lowest power).
  std::array<std::uint32_t, 16> terms;
  terms[0] = 0;
  terms[8] = b;
  terms[4] = timesX(b);
  terms[2] = timesX(terms[4]);
  terms[1] = timesX(terms[2]);
  for (std::uint32_t i : {3u, 5u, 6u, 7u, 9u, 10u, 11u, 12u, 13u, 14u, 15u})
    terms[i] = terms[i & (i - 1)] ^ terms[i & (0u - i)];
  std::uint32_t product = 0;
  for (int shift = 0; shift < 32; shift += 4)
    product = (product >> 4) ^ kTimesX4[product & 15] ^ terms[(a >> shift) & 15];
  return product;
}

namespace {

#if defined(__x86_64__)
// The carry-less multiply instruction gives the product of degree 62 at
// once. In the reflected order the product lands one bit low: shifted, bit k
// of the 64 bits is x^(63 - k). Its high half is then x^31..x^0 as it
// stands; its low half, x^63..x^32, is the low half times x^32, which the
// byte table reduces as four zero bytes fed to a register.
__attribute__((target("pclmul"))) std::uint32_t multiplyCarryLess(std::uint32_t a,
                                                                  std::uint32_t b) {
  const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)),
                                               _mm_cvtsi32_si128(static_cast<int>(b)), 0);
  const std::uint64_t r = static_cast<std::uint64_t>(_mm_cvtsi128_si64(product)) << 1;
  const auto& t = crc32Table();
  std::uint32_t low = static_cast<std::uint32_t>(r);
  for (int k = 0; k < 4; ++k) low = (low >> 8) ^ t[low & 0xFFu];
  return static_cast<std::uint32_t>(r >> 32) ^ low;
}
#endif

}  // namespace

std::uint32_t crc32Multiply(std::uint32_t a, std::uint32_t b) {
#if defined(__x86_64__)
  static const bool carryLess = __builtin_cpu_supports("pclmul");
  if (carryLess) return multiplyCarryLess(a, b);
#endif
  return crc32MultiplyPortable(a, b);
}

namespace {

// The operators of the lengths below this, made once: the runs between two
// sum lines of a data file are mostly that short.
constexpr std::size_t kShortLengths = 65536;

}  // namespace

std::uint32_t crc32ZerosOperator(std::uint64_t n) {
  static const std::vector<std::uint32_t> shortOnes = [] {
    std::vector<std::uint32_t> ops(kShortLengths);
    ops[0] = 0x80000000u;                    // x^0
    const std::uint32_t byte = 0x00800000u;  // x^8
    for (std::size_t k = 1; k < ops.size(); ++k) ops[k] = crc32Multiply(ops[k - 1], byte);
    return ops;
  }();
  if (n < kShortLengths) return shortOnes[static_cast<std::size_t>(n)];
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
