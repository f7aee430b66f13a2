/*
 * Implements the walk's three running sums, which take a line's bytes in one of two ways: feed
 * sums them directly, while openAt and settle take them later from the points of the block's
 * running sum. Both ways go through open, which opens the section or record the line starts and
 * counts its records.
 */
#include "processing/bzSumWalk.h"

namespace swde {

using namespace doclines;

void bzSumWalk::restart() {
  file.restart();
  section.restart();
  record.restart();
  inSection = inRecord = false;
  sectionCode = -1;
  slot = -1;
  startBlock();
}

bzSumWalk::Opened bzSumWalk::open(int code, bzDocCounters& counters, std::uint64_t& records) {
  Opened opened;
  if (isSectionStart(code)) {
    inSection = true;
    sectionCode = code;
    slot = counters.getSectionIndex(code);
    counters.sections[static_cast<std::size_t>(slot)].present = true;
    section.restart();
    opened.section = true;
  }
  opened.record = isRecordStart(code);
  // A one-line record is counted but opens no record sum, so inRecord stays unchanged.
  if (opened.record || isOneLineRecord(code)) {
    ++records;
    if (slot >= 0) ++counters.sections[static_cast<std::size_t>(slot)].records;
  }
  if (opened.record) {
    inRecord = true;
    record.restart();
  }
  return opened;
}

bzSumWalk::Ends bzSumWalk::feed(int code, std::string_view text, bzDocCounters& counters,
                                std::uint64_t& records) {
  open(code, counters, records);
  const Ends ends{isFileEnd(code), isSectionEnd(code), isRecordEnd(code)};
  // An end line is left out of the sum it closes, and a sum not in hand is skipped as a null
  // entry.
  bzSumCRC* sums[3] = {ends.file ? nullptr : &file, inSection && !ends.section ? &section : nullptr,
                       inRecord && !ends.record ? &record : nullptr};
  bzSumCRC::putEach(text, sums, 3);
  return ends;
}

void bzSumWalk::openAt(int code, const bzSumPoint& before, bzDocCounters& counters,
                       std::uint64_t& records) {
  const Opened opened = open(code, counters, records);
  if (opened.section) sectionMark = before;
  if (opened.record) recordMark = before;
}

void bzSumWalk::settle(const bzSumPoint& at) {
  // The marks mostly stand at one point, the last sum line: the range from
  // there is made once.
  const bzSumRange fromFile(fileMark, at);
  file.putRange(fromFile);
  if (inSection) section.putRange(sectionMark == fileMark ? fromFile : bzSumRange(sectionMark, at));
  if (inRecord) record.putRange(recordMark == fileMark ? fromFile : bzSumRange(recordMark, at));
  // Every mark moves to at, so the next settle takes only the bytes after it.
  fileMark = sectionMark = recordMark = at;
}

void bzSumWalk::endSection() {
  section.restart();
  inSection = false;
  // Zero marks that a section has ended, unlike -1, which means no section has been seen yet.
  sectionCode = 0;
}

void bzSumWalk::endRecord() {
  record.restart();
  inRecord = false;
}

}  // namespace swde
