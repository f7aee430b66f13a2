// What the merge notes of each SO record it writes into the part result:
// the runs of lines each source object gave it, so that the second pass
// knows, line by line, whose relations it resolves and in which input to
// look their targets up.
#pragma once

#include <cstdint>

#include "merge/Mgobject.h"

namespace swde {

// One run of a written SO record: the lines one part of source gave it,
// counted by the kinds that name another object. A null source is a line
// the merge adds itself (the relation of a special object to its precinct).
struct mgWrittenRun {
  const mgObject* source = nullptr;
  mgObject::ReferenceLines lines;
};
// The runs of one SO record of the part result, in the order of its lines.
struct mgWrittenRecord {
  static constexpr int kMaxRuns = 3;
  // An input not noted: the second pass asks the run's source.
  static constexpr std::int8_t kInputUnknown = -2;
  mgWrittenRun runs[kMaxRuns];
  int count = 0;
  // The input of each run's source (-1 for a run of no object), noted as
  // the record is written, so that the second pass need not load the
  // object to know where to look its targets up.
  std::int8_t inputs[kMaxRuns] = {kInputUnknown, kInputUnknown, kInputUnknown};
  // Bytes of the record in the part result (0: not noted).
  std::uint64_t textLength = 0;
  int inputOf(int run) const {
    if (inputs[run] != kInputUnknown) return inputs[run];
    return runs[run].source ? runs[run].source->fileIndex : -1;
  }
};

}  // namespace swde
