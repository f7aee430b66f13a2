// What the pool makes of each line of a block for a control-sum walk: a
// fixed number of 32-bit words a line in the block's output, handed to the
// walk in line order (bzSumWalk::walkBlock). The authorization and the
// verification share the flags and the first words; each adds words of its
// own after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace swde::linewords {

enum : std::uint32_t {
  kUsable = 1,       // cut and checked without an error: the words hold
  kEndLine = 2,      // a record, section or file end line: its sum line is
                     // made in line order, not on the pool
  kCommentLine = 4,  // counts as a comment line in the document
  kEmptyRaw = 8,     // the line has no byte at all
  kSkipped = 16,     // a line the walk leaves out whole (the copy's comment
                     // and empty lines while comments are skipped)
};
enum : std::size_t {
  kFlags,         // the flags above, and the walk's own
  kBytes,         // the line's bytes in the output
  kSum,           // the block's running sum after the line (finished CRC-32)
  kLength,        // the bytes in that running sum
  kCommentChars,  // the comment's length
  kFirstOwnWord,  // the first word of a walk's own
};

// Appends the words of one more line (words of them, all 0) to w, and
// carries the block's running sum on from the line before: it starts again
// after an end line, where the walk settles every sum, so that a range from
// there has no sum before it to take out. Where the line's words start.
inline std::size_t appendLine(std::vector<std::uint32_t>& w, std::size_t words) {
  const std::size_t at = w.size();
  w.resize(at + words);
  if (at && !(w[at - words + kFlags] & kEndLine)) {
    w[at + kSum] = w[at - words + kSum];
    w[at + kLength] = w[at - words + kLength];
  }
  return at;
}

}  // namespace swde::linewords
