// Things a chunk of work is made into (texts, the objects' memory), kept
// for the next chunk once one is done with them.
#pragma once

#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/AnsiString.h"

namespace plat {

// What chunks of work are made into (texts, the objects' memory), given back
// once a chunk is done with it: its memory serves chunk after chunk, its
// pages made once, not once a chunk.
template <class T>
class Pool {
 public:
  // One given back before, or a new one (an empty text, a null pointer).
  T take() {
    std::lock_guard<std::mutex> hold(lock_);
    if (free_.empty()) return T();
    T item = std::move(free_.back());
    free_.pop_back();
    return item;
  }
  // item is kept for the next take, and left empty.
  void give(T& item) noexcept {
    if constexpr (std::is_same_v<T, AnsiString>) item.clear();  // the room stays
    std::lock_guard<std::mutex> hold(lock_);
    try {
      free_.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
      // It goes with its chunk.
    }
    item = T();
  }

 private:
  std::mutex lock_;
  std::vector<T> free_;
};

}  // namespace plat
