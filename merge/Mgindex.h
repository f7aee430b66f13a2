// An open-addressing hash table of positions or addresses, the merge's
// index of millions of objects: a slot holds a value and its key's full
// hash, so that a probe compares objects only where the hashes meet (a
// hash collision) and most misses never load an object. Linear probing,
// at most half full; the caller tells from a value whether it is the key
// sought, so the table keeps no copy of any key.
#pragma once

#include <algorithm>
#include <cstddef>

#include "platform/LargeMemory.h"

namespace swde {

// Values are positions or addresses; kNone is none.
class mgIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Empty, with room for count entries.
  void reset(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots_.assign(size, Slot{0, kNone});
    mask_ = size - 1;
    used_ = 0;
  }
  // Room for count entries in all, those there kept.
  void reserve(std::size_t count) {
    if (2 * count > slots_.size()) rehash(count);
  }
  void release() {
    slots_.clear();
    slots_.shrink_to_fit();
    mask_ = 0;
    used_ = 0;
  }
  bool empty() const { return slots_.empty(); }
  // Starts loading the slot where a search for hash begins.
  void prefetch(std::size_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask_]);
  }
  // The first value under hash, unchecked: a guess to load ahead of a find.
  std::size_t peek(std::size_t hash) const {
    if (slots_.empty()) return kNone;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.value == kNone || s.hash == hash) return s.value;
    }
  }
  // The value under hash for which is(value) holds; kNone when none.
  template <class Is>
  std::size_t find(std::size_t hash, Is is) const {
    if (slots_.empty()) return kNone;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.value == kNone) return kNone;
      if (s.hash == hash && is(s.value)) return s.value;
    }
  }
  // Adds value under hash unless a value for which is(value) holds is
  // there already; false then.
  template <class Is>
  bool insertFirst(std::size_t hash, std::size_t value, Is is) {
    bool made = false;
    emplace(hash, value, is, made);
    return made;
  }
  // The value under hash for which is(value) holds, or value added under
  // hash (made then true); the reference holds until the next addition.
  template <class Is>
  std::size_t& emplace(std::size_t hash, std::size_t value, Is is, bool& made) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.value == kNone) {
        s = Slot{hash, value};
        ++used_;
        made = true;
        return s.value;
      }
      if (s.hash == hash && is(s.value)) {
        made = false;
        return s.value;
      }
    }
  }

 private:
  struct Slot {
    std::size_t hash;
    std::size_t value;
  };
  void grow() { rehash(slots_.size()); }
  // The entries moved into a table with room for count.
  void rehash(std::size_t count) {
    plat::LargeVector<Slot> old = std::move(slots_);
    const std::size_t used = used_;
    reset(std::max(count, used));
    for (const Slot& s : old) {
      if (s.value == kNone) continue;
      std::size_t i = s.hash & mask_;
      while (slots_[i].value != kNone) i = (i + 1) & mask_;
      slots_[i] = s;
      ++used_;
    }
  }
  plat::LargeVector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

}  // namespace swde
