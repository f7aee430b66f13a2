#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/Crc32.h"

namespace {

std::uint32_t finished(std::string_view s) {
  return plat::crc32Update(plat::kCrc32Start, s.data(), s.size()) ^ 0xFFFFFFFFu;
}

TEST(Crc32, KnownSums) {
  struct Case {
    std::string text;
    std::uint32_t sum;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
  };
  for (const Case& c : cases) EXPECT_EQ(finished(c.text), c.sum) << c.text;
}

// The sum of the whole data from the sums of its pieces, cut at random
// places, empty pieces (at the start, in a row, at the end) included, is the
// sum taken over the bytes.
TEST(Crc32, CombinedPiecesGiveTheDirectSum) {
  std::mt19937_64 random(20261213);
  for (int round = 0; round < 300; ++round) {
    const std::size_t size = random() % (round < 100 ? 64 : 70000);
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(random());
    std::vector<std::size_t> cuts(random() % 6);
    for (std::size_t& cut : cuts) cut = size ? random() % (size + 1) : 0;
    // Empty pieces on purpose: a cut repeated, and cuts at both ends.
    if (round % 3 == 0) cuts.push_back(cuts.empty() ? 0 : cuts.front());
    if (round % 4 == 0) cuts.push_back(0);
    if (round % 5 == 0) cuts.push_back(size);
    std::sort(cuts.begin(), cuts.end());
    std::uint32_t sum = finished("");
    std::size_t from = 0;
    cuts.push_back(size);
    for (const std::size_t cut : cuts) {
      const std::string_view piece = std::string_view(data).substr(from, cut - from);
      sum = plat::crc32Combine(sum, finished(piece), piece.size());
      from = cut;
    }
    ASSERT_EQ(sum, finished(data)) << "round " << round << ", " << size << " bytes";
  }
}

// The product with the processor's instruction and by shifts alone agree,
// and agree with multiplying by x one term at a time.
TEST(Crc32, BothProductsAreTheProductOfThePolynomials) {
  const auto byTerms = [](std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (int k = 0; k < 32; ++k, a <<= 1) {
      if (a & 0x80000000u) product ^= b;
      b = (b & 1) ? (b >> 1) ^ plat::kCrc32Polynomial : b >> 1;
    }
    return product;
  };
  std::mt19937 random(41);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = {
      {0, 0}, {0x80000000u, 0x12345678u}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {1, 1}, {0x40000000u, 1}};
  for (int i = 0; i < 2000; ++i) pairs.emplace_back(random(), random());
  for (const auto& [a, b] : pairs) {
    const std::uint32_t expected = byTerms(a, b);
    ASSERT_EQ(plat::crc32Multiply(a, b), expected) << a << " * " << b;
    ASSERT_EQ(plat::crc32MultiplyPortable(a, b), expected) << a << " * " << b;
  }
}

// Lengths past 4 GiB: carrying a sum past n zero bytes at once is carrying
// it past two runs that make n.
TEST(Crc32, ZerosOperatorOfLongLengthsComposes) {
  const std::uint64_t lengths[] = {
      0, 1, 7, 8, 65536, (1ULL << 32) - 1, 1ULL << 32, (1ULL << 32) + 12345, 1ULL << 40};
  for (const std::uint64_t a : lengths)
    for (const std::uint64_t b : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{1} << 33})
      EXPECT_EQ(plat::crc32ZerosOperator(a + b),
                plat::crc32Multiply(plat::crc32ZerosOperator(a), plat::crc32ZerosOperator(b)))
          << a << " + " << b;
  const std::string zeros(1000, '\0');
  EXPECT_EQ(plat::crc32Multiply(plat::crc32ZerosOperator(zeros.size()), 0x12345678u),
            plat::crc32Update(0x12345678u, zeros.data(), zeros.size()));
}

}  // namespace
