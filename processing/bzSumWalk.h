// The three running sums of a control-sum walk over a file's lines (the
// file's, the section's and the record's), with the section and the record
// in hand. The authorization and the verification walk a file alike: a
// section or record start line opens its sum, every line is fed to the sums
// that cover it, and an end line closes its sum once the caller has used it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Export.h"
#include "processing/bzDocCounters.h"
#include "processing/bzLineKinds.h"
#include "processing/bzLineWords.h"
#include "processing/bzSumCRC.h"
#include "syntax/Sxlineblock.h"

namespace swde {

class OLVCORE_API bzSumWalk {
 public:
  // What the line fed last ends.
  struct Ends {
    bool file = false;
    bool section = false;
    bool record = false;
  };

  // A new file: every sum restarted, no section or record in hand.
  void restart();
  // Opens the section or record that a line of code starts (its records
  // counted in records and in the section's slot of counters), then feeds
  // text to the sums that cover the line: the file's unless the line ends
  // the file, the section's and the record's unless it ends them. The end
  // line's own label and sum go to its sum through the caller.
  Ends feed(int code, std::string_view text, bzDocCounters& counters, std::uint64_t& records);
  // No section in hand any more (after its end line was used).
  void endSection();
  // No record in hand any more.
  void endRecord();

  // The block road: the lines' bytes are summed on the pool into one
  // running sum per block, and the three sums take them lazily, by points of
  // that run: each sum in hand has taken the bytes up to its mark.
  //
  // A line whose bytes lie in the run between the points before and after:
  // opens what it starts (its records counted) at before; the bytes need no
  // feeding, they are taken at the next settle. For lines that end nothing.
  void openAt(int code, const bzSumPoint& before, bzDocCounters& counters, std::uint64_t& records);
  // Every sum in hand takes the bytes of the run up to at; before a line
  // whose bytes are not in the run (an end line, fed by feed).
  void settle(const bzSumPoint& at);
  // A new block, or a run started again: it starts empty. The sums must be
  // settled at the end of the run before.
  void startBlock() { fileMark = sectionMark = recordMark = bzSumPoint{}; }

  // The first lines of a block in line order, as the pool left their words
  // (words of them a line, linewords' layout): each line's bytes joined to
  // the run of sums (openAt), its comment counted, and each end line handed
  // to atEnd(index, code, its words, where its bytes start in the block's
  // output) once the run before it is settled; the run starts again after
  // it. A kSkipped line is left out whole, and so is the empty line a
  // reader sees after the file's last line feed (fileSize: the file's). The
  // lines' bytes lie one after the other in the output; where they end.
  template <class AtEnd>
  std::size_t walkBlock(const sxLineBlock& block, std::size_t lines, std::size_t words,
                        std::uint64_t fileSize, bzDocCounters& counters, std::uint64_t& records,
                        AtEnd atEnd);

  bzSumPoint fileMark, sectionMark, recordMark;

  bzSumCRC file, section, record;
  bool inSection = false;
  bool inRecord = false;
  int sectionCode = -1;  // of the section in hand; 0 after its end, -1 before any
  int slot = -1;         // document slot of the section in hand

 private:
  struct Opened {
    bool section = false;
    bool record = false;
  };
  // Opens the section or record that a line of code starts, its records
  // counted: what feed and openAt share.
  Opened open(int code, bzDocCounters& counters, std::uint64_t& records);
};

template <class AtEnd>
std::size_t bzSumWalk::walkBlock(const sxLineBlock& block, std::size_t lines, std::size_t words,
                                 std::uint64_t fileSize, bzDocCounters& counters,
                                 std::uint64_t& records, AtEnd atEnd) {
  using namespace linewords;
  const std::vector<std::uint32_t>& all = block.output.words;
  const std::size_t n = block.codes.size();
  // Every line of a block passed through the pool but the line of the end
  // checks, which always carries a finding and is never walked.
  assert(all.size() >= lines * words);
  startBlock();
  bzSumPoint at;
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::uint32_t* w = all.data() + i * words;
    const std::uint32_t flags = w[kFlags];
    if (flags & kSkipped) continue;
    if ((flags & kEmptyRaw) && i + 1 == n && block.endPosition >= fileSize) continue;
    const int code = block.codes[i];
    if (flags & kCommentLine) ++counters.commentLines;
    counters.commentChars += w[kCommentChars];
    if (flags & kEndLine) {
      settle(at);
      // The run starts again after the line (the pool's rule, appendLine).
      at = bzSumPoint{};
      startBlock();
      atEnd(i, code, w, cursor);
      cursor += w[kBytes];
      continue;
    }
    openAt(code, at, counters, records);
    at = {w[kSum], w[kLength]};
    cursor += w[kBytes];
  }
  settle(at);
  return cursor;
}

}  // namespace swde
