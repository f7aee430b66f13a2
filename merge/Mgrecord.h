// The SO records the merge writes into the part result, and what it notes
// of each: the runs of lines each source object gave it, so that the second
// pass knows, line by line, whose relations it resolves and in which input
// to look their targets up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "merge/Mgfile.h"
#include "merge/Mgobject.h"
#include "platform/Export.h"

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

// The SO records written for a run of objects: their text and, for each,
// its runs, as the part result and the written records take them.
struct mgRecordBatch {
  AnsiString text;
  std::vector<mgWrittenRecord> records;
};

// Writes the SO records of the part result from the objects' text in the
// spools, one record at a time into a batch. The merge's object walks call
// it from every core at once: it changes nothing of its own, so it is safe
// on any thread for objects that no other thread writes. Where a spool's
// byte view does not cover an object's text (no mapping to be had), that
// text is read through the spool file, which only one thread may do: the
// caller then writes on one thread.
class OLVJOIN_API mgRecordWriter {
 public:
  // An input's spool: the bytes written to it as one view (empty when none
  // could be had) and the file to read from beyond the view (null for an
  // input with no spool). Both stay valid while the writer is used.
  struct Spool {
    std::string_view bytes;
    mgFile* file = nullptr;
  };
  mgRecordWriter(Spool first, Spool second) : spools_{first, second} {}

  // A descriptive part d with its geometric part g under d's header and
  // identifiers: g's geometry, d's lines, g's relations. g takes d's new
  // record identifier, which is what the second pass finds through g.
  void writePair(mgObject& d, mgObject& g, mgRecordBatch& batch) const;
  // An object with no partner, all its parts; single: only part 0, for an
  // object outside the parts (whose text lies in part 0 alone).
  void writeAlone(const mgObject& o, bool single, mgRecordBatch& batch) const;
  // A special geometric object with the relation to its precinct, whose
  // new record identifier is precinctId; that line comes from no object.
  void writeWithPrecinct(const mgObject& o, std::string_view precinctId,
                         mgRecordBatch& batch) const;

  // Starts loading the text of o from its spool's view: for a walk that
  // writes o a few objects later. Nothing where the view does not reach.
  void prefetchText(const mgObject* o) const;

 private:
  // Appends part k of o, read from its spool, to text and notes the run.
  void appendPart(const mgObject& o, int k, mgWrittenRecord& written, AnsiString& text) const;
  // Ends the record that starts at start in the batch's text.
  static void endRecord(mgWrittenRecord& written, std::size_t start, mgRecordBatch& batch);
  Spool spools_[2];
};

}  // namespace swde
