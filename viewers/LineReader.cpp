/*
 * Reads lines of a file by byte offset through a forward buffer refilled by readBlockAt, and
 * searches backward through a second buffer. A line ends at a line feed or a zero byte, and
 * neither is kept in the text. A line longer than kMaxLine is cut into pieces, each counted as a
 * unit. read leaves the offset after the unit in next_, which readUnit and skipUnits hand on;
 * startOfUnitAt and startBefore find where units begin behind a position. attach resets both
 * buffers and the failed flag.
 */
#include "viewers/LineReader.h"

#include <algorithm>
#include <cstring>

#include "platform/Exception.h"
#include "platform/FileStream.h"
#include "viewers/ReadBlock.h"

namespace olv {

// A block size of 0 becomes 1, so every fill asks for at least one byte.
LineReader::LineReader(std::size_t readBlock) : readBlock_(std::max<std::size_t>(readBlock, 1)) {}

void LineReader::attach(plat::InputFile* in) {
  in_ = in;
  bufStart_ = backStart_ = 0;
  bufLen_ = backLen_ = 0;
  next_ = 0;
  failed_ = false;
}

// It returns false both on a read error, which readBlockAt records in failed_, and at the end of
// the file, where bufLen_ is 0.
bool LineReader::fill(std::uint64_t offset) {
  if (!readBlockAt(in_, offset, readBlock_, buf_, bufStart_, bufLen_, failed_)) return false;
  ++fileReads_;
  return bufLen_ > 0;
}

LineReader::End LineReader::read(std::uint64_t offset, std::string* text) {
  if (text) text->clear();
  next_ = offset;
  std::uint64_t pos = offset;
  std::size_t taken = 0;
  for (;;) {
    if (pos < bufStart_ || pos >= bufStart_ + bufLen_) {
      if (!fill(pos)) {
        next_ = pos;
        // kNone means not one byte was found at offset; bytes with no terminator before the end
        // give kEndOfFile.
        return taken > 0 ? End::kEndOfFile : End::kNone;
      }
    }
    const char* p = buf_.data() + (pos - bufStart_);
    const std::size_t avail = static_cast<std::size_t>(bufStart_ + bufLen_ - pos);
    const std::size_t room = kMaxLine - taken;
    // One byte beyond a full line: a terminator right there still ends it.
    const std::size_t span = std::min(avail, room + 1);
    const void* lf = std::memchr(p, '\n', span);
    const std::size_t upTo = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : span;
    // The zero byte is searched only up to the line feed, so whichever terminator comes first ends
    // the line.
    const void* nul = std::memchr(p, '\0', upTo);
    const char* term = static_cast<const char*>(nul ? nul : lf);
    if (term) {
      const std::size_t k = static_cast<std::size_t>(term - p);
      if (text) text->append(p, k);
      next_ = pos + k + 1;
      return *term == '\n' ? End::kLineFeed : End::kNul;
    }
    // If kMaxLine were 4, "abcdefg\n" gives span 5 with no line feed in "abcde", so "abcd" is
    // returned as kSplit with next 4; "abcd\n" instead finds the feed at index 4 and ends as
    // kLineFeed.
    if (span == room + 1) {
      if (text) text->append(p, room);
      next_ = pos + room;
      return End::kSplit;
    }
    // The buffer ran out before a terminator or the limit; room stays above avail here, so taken
    // never passes kMaxLine.
    if (text) text->append(p, avail);
    taken += avail;
    pos += avail;
  }
}

bool LineReader::readUnit(std::uint64_t offset, std::string* text, std::uint64_t& next) {
  const End end = read(offset, text);
  next = next_;
  return end != End::kNone;
}

// Counts up to count units from offset without copying text and returns how many it passed; fewer
// means the file ended.
std::int64_t LineReader::skipUnits(std::uint64_t offset, std::int64_t count, std::uint64_t& next) {
  std::int64_t done = 0;
  std::uint64_t pos = offset;
  while (done < count) {
    if (pos < bufStart_ || pos >= bufStart_ + bufLen_) {
      if (!fill(pos)) break;
    }
    const char* base = buf_.data();
    const char* stop = base + bufLen_;
    const char* p = base + (pos - bufStart_);
    // Lines that end at a line feed inside the buffer, before the next zero
    // byte and within kMaxLine bytes, are counted here; any other line is
    // left to read().
    const void* z = std::memchr(p, '\0', static_cast<std::size_t>(stop - p));
    const char* nul = z ? static_cast<const char*>(z) : stop;
    while (done < count) {
      const void* f = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
      const char* lf = static_cast<const char*>(f);
      if (!lf || lf > nul || static_cast<std::size_t>(lf - p) > kMaxLine) break;
      p = lf + 1;
      ++done;
    }
    pos = bufStart_ + static_cast<std::uint64_t>(p - base);
    // A used-up buffer is refilled at the top of the loop; otherwise the line at pos was refused
    // by the fast scan, and read steps over it as exactly one unit.
    if (done == count || p == stop) continue;
    if (read(pos, nullptr) == End::kNone) break;
    ++done;
    pos = next_;
  }
  next = pos;
  next_ = pos;
  return done;
}

// It keeps the loaded bytes when they already cover [lo, hi); otherwise it loads the bytes ending
// at hi. Its size, at least 2 * (kMaxLine + 2), lets one load cover any search of kMaxLine + 1
// bytes. A short read or an exception gives false.
bool LineReader::fillBack(std::uint64_t lo, std::uint64_t hi) {
  if (lo >= backStart_ && hi <= backStart_ + backLen_) return true;
  const std::size_t size = std::max<std::size_t>(readBlock_, 2 * (kMaxLine + 2));
  if (back_.size() != size) back_.resize(size);
  const std::uint64_t start = hi > size ? hi - size : 0;
  backStart_ = start;
  backLen_ = 0;
  try {
    in_->seek(start);
    std::size_t done = 0;
    const std::size_t want = static_cast<std::size_t>(hi - start);
    while (done < want) {
      const std::size_t n = in_->read(back_.data() + done, want - done);
      if (n == 0) break;
      done += n;
    }
    backLen_ = done;
  } catch (const plat::Exception&) {
    failed_ = true;
    backLen_ = 0;
  }
  // A failed attempt is counted as a read too.
  ++fileReads_;
  return lo >= backStart_ && hi <= backStart_ + backLen_;
}

std::uint64_t LineReader::size() const {
  return in_ ? in_->size() : 0;
}

bool LineReader::startOfUnitAt(std::uint64_t pos, std::uint64_t& found) {
  if (!in_ || pos >= in_->size()) return false;
  // The line starts behind the last terminator before pos; a line's first
  // piece holds at most kMaxLine bytes, so that terminator is no further
  // back than kMaxLine bytes or the line is split above pos.
  const std::uint64_t lo = pos > kMaxLine ? pos - kMaxLine : 0;
  // pos equals lo only when pos is 0; n is then 0, no terminator is found, and the answer is
  // offset 0.
  if (pos > lo && !fillBack(lo, pos)) return false;
  const char* base = back_.data() + (lo - backStart_);
  const std::size_t n = static_cast<std::size_t>(pos - lo);
  const void* lf = n ? ::memrchr(base, '\n', n) : nullptr;
  const void* nul = n ? ::memrchr(base, '\0', n) : nullptr;
  const char* term = static_cast<const char*>(lf);
  if (nul && (!term || static_cast<const char*>(nul) > term)) term = static_cast<const char*>(nul);
  if (term) {
    found = lo + static_cast<std::uint64_t>(term - base) + 1;
    return true;
  }
  // No terminator within kMaxLine bytes and not at the file's start gives false.
  if (lo != 0) return false;
  found = 0;
  return true;
}

// Steps up count units from start, one at a time; count 0 returns start itself.
bool LineReader::startBefore(std::uint64_t start, std::int64_t count, std::uint64_t& found) {
  if (!in_ || start > in_->size()) return false;
  std::uint64_t pos = start;
  for (std::int64_t i = 0; i < count; ++i) {
    if (pos == 0) return false;
    // The line above ends at the byte before pos; its start is behind the
    // terminator before that, at most kMaxLine bytes earlier.
    const std::uint64_t end = pos - 1;
    // The search covers the kMaxLine + 1 bytes before the terminator at end, enough to reach the
    // terminator in front of a full-length line.
    const std::uint64_t lo = end > kMaxLine ? end - kMaxLine - 1 : 0;
    if (!fillBack(lo, end + 1)) return false;
    const char* base = back_.data() + (lo - backStart_);
    const char* last = base + (end - lo);
    // The unit above must end in a terminator, so a split piece there, which has none, gives
    // false.
    if (*last != '\n' && *last != '\0') return false;
    const std::size_t n = static_cast<std::size_t>(end - lo);
    const void* lf = ::memrchr(base, '\n', n);
    const void* nul = ::memrchr(base, '\0', n);
    const char* term = static_cast<const char*>(lf);
    if (nul && (!term || static_cast<const char*>(nul) > term))
      term = static_cast<const char*>(nul);
    if (term) {
      pos = lo + static_cast<std::uint64_t>(term - base) + 1;
    } else if (end <= kMaxLine) {
      pos = 0;
    } else {
      return false;
    }
  }
  found = pos;
  return true;
}

}  // namespace olv
