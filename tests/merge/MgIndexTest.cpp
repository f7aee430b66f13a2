// The open-addressing table the merge indexes its objects with.
#include <gtest/gtest.h>

#include <cstddef>

#include "merge/Mgindex.h"

namespace swde {
namespace {

// The index the lookups use, grown from empty far past the size from which
// its table is mapped on its own: every key keeps its first value, a second
// value of a key is refused, keys never added are not found, and hashes
// that collide are told apart by the caller's test.
TEST(mgIndex, KeepsTheFirstValueOfEachKeyWhileItGrows) {
  constexpr std::size_t kKeys = 300000;  // two values each: a table of 16 MiB
  // Value v belongs to key v / 2; every eighth key shares its hash with the
  // key before it.
  auto keyOf = [](std::size_t v) { return v / 2; };
  auto hashOf = [](std::size_t key) {
    const std::size_t k = key % 8 == 7 ? key - 1 : key;
    return k * 0x9e3779b97f4a7c15ULL;
  };
  mgIndex index;
  index.reset(0);
  for (std::size_t v = 0; v < 2 * kKeys; ++v) {
    const std::size_t key = keyOf(v);
    const bool added =
        index.insertFirst(hashOf(key), v, [&](std::size_t w) { return keyOf(w) == key; });
    ASSERT_EQ(added, v % 2 == 0) << v;
  }
  for (std::size_t key = 0; key < kKeys + 10; ++key) {
    const std::size_t found =
        index.find(hashOf(key), [&](std::size_t w) { return keyOf(w) == key; });
    ASSERT_EQ(found, key < kKeys ? 2 * key : mgIndex::kNone) << key;
  }
  index.release();
  EXPECT_TRUE(index.empty());
}

}  // namespace
}  // namespace swde
