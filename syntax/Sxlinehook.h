// Work of a reader's caller that runs on the pool of the bulk syntax check:
// for every line of a block, once its field rules are checked, in the line
// order of the block. What the work makes of a line depends on nothing but
// the line; it is written to the block's output, which goes out with the
// block in file order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/Sxline.h"

namespace swde {

// What the work made of the lines of one block: bytes, and a fixed number of
// words per line, as the work lays them out.
struct sxLineOutput {
  std::string bytes;
  std::vector<std::uint32_t> words;

  void clear() {
    bytes.clear();
    words.clear();
  }
};

class sxLineHook {
 public:
  virtual ~sxLineHook() = default;
  // Called for every line of a block, on any thread of the pool, so it must
  // keep no state of its own. line is the line as cut and checked, its
  // fields viewing the block's bytes; null when cutting it failed. clean
  // when neither the cutting nor the field rules found an error (the context
  // pass may still find one). raw is the line's bytes without its line feed;
  // it may hold carriage returns, which the line's text does not. offset is
  // the byte offset of the line's start from the block's start.
  virtual void line(const sxLine* line, bool clean, std::string_view raw, std::size_t offset,
                    sxLineOutput& out) const = 0;
};

}  // namespace swde
