// The lines a page of a viewer is filled from: a paged buffer over a text
// file or over the records of a report. Line numbers count from 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"

namespace olv {

// Direction of a request: forward or a jump, or backwards (a buffer then
// loads its window so that it ends near the asked line).
enum : int { kForward = 0, kBackward = 1 };

class OLVPAGING_API LineSource {
 public:
  virtual ~LineSource() = default;

  // The text of line n. err: 0 found, 1 past the last line, -1 nothing open.
  virtual std::string getLine(std::int64_t n, int& err, int dir) = 0;

  // getLine for first, first + 1, ... until count lines or the first error,
  // which stays in err (0 when all were found).
  virtual std::vector<std::string> getLines(std::int64_t first, std::int64_t count, int& err,
                                            int dir) = 0;

  // One past the highest line number ever loaded since the open; only grows.
  virtual std::uint64_t getKnownLines() const = 0;

  // The end of the file has been met counting from its start: the known
  // lines are all its lines. A source that cannot tell says false.
  virtual bool linesCounted() const { return false; }
  // Bytes of the file the lines come from; 0 when the source does not tell
  // (its scroll bar then stands for the lines known).
  virtual std::uint64_t byteSize() const { return 0; }
  // Where line n starts, or the start of the nearest line the source holds
  // without a read; false when it holds none.
  virtual bool startNear(std::int64_t n, std::uint64_t& offset) const {
    (void)n;
    (void)offset;
    return false;
  }
  // The number of the line that holds byte pos (the last line for a pos at
  // or past the end), found with as little reading as the source can; -1
  // for none or when the source cannot tell.
  virtual std::int64_t lineAtByte(std::uint64_t pos) {
    (void)pos;
    return -1;
  }
  // The number of the file's last line; -1 for none or when not known.
  virtual std::int64_t lastLine() {
    return linesCounted() ? static_cast<std::int64_t>(getKnownLines()) - 1 : -1;
  }
};

}  // namespace olv
