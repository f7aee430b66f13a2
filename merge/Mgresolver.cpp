#include "merge/Mgresolver.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/AnsiString.h"

namespace swde {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The fields of a relation line of the part result: what comes before its
// ";", cut at each ",", untrimmed, the first most of them into out; how many
// there are.
template <std::size_t most>
std::size_t cutFields(std::string_view line, std::string_view (&out)[most]) {
  const std::string_view body = line.substr(0, line.find(';'));
  std::size_t n = 0;
  for (std::size_t at = 0;;) {
    const std::size_t comma = body.find(',', at);
    if (n < most) out[n] = body.substr(at, comma == std::string_view::npos ? comma : comma - at);
    ++n;
    if (comma == std::string_view::npos) return n;
    at = comma + 1;
  }
}

// A chunk's way: lines into the chunk's text, each ended as in the part
// result; warnings kept for their turn.
struct ChunkSink {
  mgResolver::Chunk& chunk;
  mgResolver::TargetSet& targets;
  std::string_view line;
  bool insert(std::string_view relation, std::string_view id) {
    return targets.insert(relation, id);
  }
  void emit(std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (const std::string_view f : fields) {
      if (!first) chunk.text += ',';
      chunk.text.append(f);
      first = false;
    }
    chunk.text += ";\r\n";
  }
  void fresh(std::string_view first, std::string_view second) {
    chunk.text.append(first);
    chunk.text += ',';
    chunk.text.append(second);
    chunk.text += ',';
    chunk.fresh.push_back(chunk.text.size());
    chunk.text += ";\r\n";
  }
  void verbatim() {
    chunk.text.append(line);
    chunk.text += kCrLf;
  }
  void missing(const mgObject& o, mgResolver::Missing kind, std::string_view relation) {
    chunk.warnings.push_back({kind, &o, AnsiString(relation)});
  }
};

// The look-ahead of a chunk's walk: the targets of the records a few ahead
// of the one in hand looked up in stages (mgResolver::prefetchTargets), so
// that what their lookups read is loaded by its turn.
class ChunkAhead {
 public:
  ChunkAhead(const mgResolver& resolver, std::string_view text, const mgWrittenRecord* records,
             std::size_t count)
      : resolver_(resolver), text_(text), records_(records), count_(count) {
    // The records before the farthest stage go through the stages they skip.
    for (std::size_t r = 0; r < std::min(count, kAhead); ++r) {
      stage(r, kAhead);
      stage(r, 2);
      stage(r, 1);
    }
  }
  // Record r is about to be taken: the records after it move one stage on.
  void before(std::size_t r) {
    stage(r + kAhead, kAhead);
    stage(r + 2, 2);
    stage(r + 1, 1);
  }

 private:
  static constexpr std::size_t kAhead = mgResolver::kAheadRecords;
  void stage(std::size_t r, std::size_t distance) {
    if (r >= count_) return;
    mgResolver::Targets& t = ahead_[r % (kAhead + 1)];
    if (distance == kAhead) {
      const mgWrittenRecord& w = records_[r];
      if (w.textLength <= text_.size() - at_)
        resolver_.collectTargets(text_.substr(at_, w.textLength), w, t);
      else
        t.count = 0;
      at_ += w.textLength;
    } else {
      resolver_.prefetchTargets(t, static_cast<int>(distance));
    }
  }
  const mgResolver& resolver_;
  std::string_view text_;
  const mgWrittenRecord* records_;
  std::size_t count_;
  mgResolver::Targets ahead_[kAhead + 1];
  std::size_t at_ = 0;  // text offset of the record kAhead ahead
};

}  // namespace

void mgResolver::TargetSet::clear() {
  used_ = 0;
  index_.clear();
}

std::size_t mgResolver::TargetSet::Hash::operator()(std::size_t i) const {
  const Entry& e = set->entries_[i];
  return mgwalk::hashOf(e.name, e.id);
}

bool mgResolver::TargetSet::Equal::operator()(std::size_t a, std::size_t b) const {
  const Entry& x = set->entries_[a];
  const Entry& y = set->entries_[b];
  return x.name == y.name && x.id == y.id;
}

bool mgResolver::TargetSet::insert(std::string_view name, std::string_view id) {
  // The pair goes into the next slot, which counts only when it is new.
  if (used_ == entries_.size()) entries_.emplace_back();
  Entry& e = entries_[used_];
  e.name.assign(name);
  e.id.assign(id);
  if (used_ < kScanned) {
    for (std::size_t i = 0; i < used_; ++i)
      if (entries_[i].name == name && entries_[i].id == id) return false;
  } else {
    if (index_.empty())
      for (std::size_t i = 0; i < used_; ++i) index_.insert(i);
    if (!index_.insert(used_).second) return false;
  }
  ++used_;
  return true;
}

std::size_t mgResolver::countByte(std::string_view text, char c) {
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(c);
  std::size_t n = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    const std::uint64_t x = word ^ pattern;  // a zero byte where c was
    // The top bit of each byte that is zero, and of no other; those bits,
    // moved to the bottom of their bytes, summed into the top byte by one
    // multiply (a count of bits is a library call on the processors the
    // build is made for, and this runs for every record).
    const std::uint64_t zero = ~(((x & kLow) + kLow) | x | kLow);
    n += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; i < text.size(); ++i) n += text[i] == c ? 1 : 0;
  return n;
}

mgResolver::Line mgResolver::lineOf(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] >= 'A' && line[n] <= 'Z') ++n;
  if (n == 0 || n == line.size()) return Line::unknown;
  // Read byte by byte: the merged file has millions of lines to ask.
  Line kind = Line::other;
  if (n == 1 && line[0] == 'P')
    kind = Line::p;
  else if (n == 2 && line[0] == 'W')
    kind = line[1] == 'G' ? Line::wg : line[1] == 'L' ? Line::wl : Line::other;
  const char next = line[n];
  if (kind != Line::other) return next == ',' ? kind : Line::unknown;
  if (next != ',' && next != ';') return Line::unknown;
  return n == 1 && line[0] == 'C' ? Line::comment : Line::other;
}

void mgResolver::collectTargets(std::string_view record, const mgWrittenRecord& written,
                                Targets& targets) const {
  targets.count = 0;
  RunCursor runs(written);
  for (std::size_t from = 0; from < record.size() && targets.count < Targets::kMost;) {
    const std::size_t end = record.find('\n', from);
    if (end == std::string_view::npos || end == from) break;
    const std::string_view line = record.substr(from, end - 1 - from);
    from = end + 1;
    const Line kind = lineOf(line);
    if (kind == Line::unknown) break;  // the walk reads it another way; no guess past it
    if (kind == Line::other || kind == Line::comment) continue;
    if (!runs.take(kind)) break;
    std::string_view f[4];
    const std::size_t fields = cutFields(line, f);
    for (std::string_view& field : f) field = plat::TrimView(field);
    noteTarget(
        targets, kind, [&f](std::size_t i) { return f[i]; }, fields, runs.input());
  }
}

void mgResolver::prefetchTargets(Targets& targets, int stage) const {
  for (std::size_t j = 0; j < targets.count; ++j) {
    Targets::Target& t = targets.target[j];
    const mgObjectIndex& index = *indexes_[t.input];
    if (stage == 2) {
      t.found = index.peek(t.byId, t.hash);
      index.prefetchFound(t.byId, t.found);
    } else if (stage == 1 && t.byId) {
      index.prefetchCandidate(t.found);
    }
  }
}

bool mgResolver::resolveChunk(std::string_view text, const mgWrittenRecord* records,
                              std::size_t count, Chunk& chunk) const {
  TargetSet targets;
  constexpr std::size_t kFields = 8;
  std::string_view fields[kFields];
  std::size_t fieldCount = 0;
  bool complete = true;
  auto field = [&](std::size_t i) {
    if (i >= fieldCount) {
      complete = false;
      return std::string_view();
    }
    return plat::TrimView(fields[i]);
  };
  ChunkAhead ahead(*this, text, records, count);
  std::size_t at = 0;
  for (std::size_t r = 0; r < count; ++r) {
    ahead.before(r);
    const mgWrittenRecord& written = records[r];
    if (written.textLength > text.size() - at) return false;
    const std::string_view record = text.substr(at, written.textLength);
    at += written.textLength;
    targets.clear();
    // The relation lines come run after run, each run's in the counts it
    // was written with, as the record walk takes them.
    RunCursor runs(written);
    // The lines kept as they stand are copied a run at a time.
    std::size_t kept = 0;
    std::size_t lines = 0;
    for (std::size_t from = 0; from < record.size();) {
      const std::size_t end = record.find('\n', from);
      if (end == std::string_view::npos || end == from || record[end - 1] != '\r') return false;
      const std::string_view line = record.substr(from, end - 1 - from);
      const std::size_t start = from;
      from = end + 1;
      ++lines;
      const Line kind = lineOf(line);
      if (kind == Line::unknown) return false;
      if (kind == Line::other) continue;
      chunk.text.append(record.substr(kept, start - kept));
      kept = from;
      if (kind == Line::comment) continue;  // not copied
      if (!runs.take(kind)) return false;
      fieldCount = cutFields(line, fields);
      if (fieldCount > kFields) return false;
      ChunkSink sink{chunk, targets, line};
      resolveRelation(kind, field, runs.source(), runs.input(), sink);
      if (!complete) return false;
    }
    chunk.text.append(record.substr(kept));
    if (runs.rest() != 0) return false;
    // A carriage return inside a line, where the reader may end the line:
    // every line ends with one, so the record holds one a line, no more.
    if (countByte(record, '\r') != lines) return false;
  }
  return at == text.size();
}

}  // namespace swde
