#include "merge/Mgrecord.h"

#include <cassert>

namespace swde {

namespace {

// The record's header line: kind, name, type, the identifier kept, the new
// record identifier and the version.
void appendHeader(AnsiString& text, std::string_view kind, const mgObject& o,
                  std::string_view type) {
  text.append(kind);
  text += ',';
  text += o.recordName;
  text += ',';
  text.append(type);
  text += ',';
  o.appendKeptId(text);
  text += ',';
  text += o.newRecordId;
  text += ',';
  text += o.version;
  text += ";\r\n";
}

}  // namespace

void mgRecordWriter::appendPart(const mgObject& o, int k, mgWrittenRecord& written,
                                AnsiString& text) const {
  if (o.textLength[k] > 0) {
    const Spool& spool = spools_[o.fileIndex];
    const std::uint64_t offset = o.textOffset(k);
    if (offset <= spool.bytes.size() && o.textLength[k] <= spool.bytes.size() - offset)
      text.append(spool.bytes.substr(offset, o.textLength[k]));
    else
      spool.file->appendLinesFromFile(offset, o.textLength[k], text);
  }
  // No way of writing a record gives it more than kMaxRuns runs: an
  // object's three parts, a pair's g 0, d 0 and g 2, or an object's parts 0
  // and 2 and the precinct line.
  assert(written.count < mgWrittenRecord::kMaxRuns);
  written.inputs[written.count] = static_cast<std::int8_t>(o.fileIndex);
  written.runs[written.count++] = {&o, o.references[k]};
}

void mgRecordWriter::endRecord(mgWrittenRecord& written, std::size_t start, mgRecordBatch& batch) {
  batch.text += "X;\r\n";
  written.textLength = batch.text.size() - start;
  batch.records.push_back(written);
}

void mgRecordWriter::writePair(mgObject& d, mgObject& g, mgRecordBatch& batch) const {
  // The pair is written under d's header; what the second pass finds
  // through g is d's new record identifier.
  g.newRecordId = d.newRecordId;
  const std::size_t start = batch.text.size();
  appendHeader(batch.text, "RO", d, d.mergedType);
  mgWrittenRecord written;
  appendPart(g, 0, written, batch.text);
  appendPart(d, 0, written, batch.text);
  appendPart(g, 2, written, batch.text);
  endRecord(written, start, batch);
}

void mgRecordWriter::writeAlone(const mgObject& o, bool single, mgRecordBatch& batch) const {
  const std::size_t start = batch.text.size();
  appendHeader(batch.text, o.recordKind, o,
               o.objectType == "G5G_RST" ? o.mergedType : o.objectType);
  mgWrittenRecord written;
  const int parts = o.part == 0 && !single ? mgObject::kParts : 1;
  for (int k = 0; k < parts; ++k) appendPart(o, k, written, batch.text);
  endRecord(written, start, batch);
}

void mgRecordWriter::writeWithPrecinct(const mgObject& o, std::string_view precinctId,
                                       mgRecordBatch& batch) const {
  const std::size_t start = batch.text.size();
  appendHeader(batch.text, o.recordKind, o, o.mergedType);
  mgWrittenRecord written;
  appendPart(o, 0, written, batch.text);
  appendPart(o, 2, written, batch.text);
  batch.text += "WL,G5ROBR,";
  batch.text.append(precinctId);
  batch.text += ";\r\n";
  assert(written.count < mgWrittenRecord::kMaxRuns);
  written.inputs[written.count] = -1;
  mgWrittenRun& run = written.runs[written.count++];
  run.source = nullptr;
  run.lines.wl = 1;
  endRecord(written, start, batch);
}

void mgRecordWriter::prefetchText(const mgObject* o) const {
  if (!o || o->fileIndex < 0 || o->fileIndex > 1) return;
  const std::string_view spool = spools_[o->fileIndex].bytes;
  std::uint64_t offset = o->textStart;
  for (int k = 0; k < mgObject::kParts; offset += o->textLength[k++])
    if (o->textLength[k] > 0 && offset < spool.size()) __builtin_prefetch(spool.data() + offset);
}

}  // namespace swde
