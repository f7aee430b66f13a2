// The second pass's decisions: what becomes of each relation line (WG, WL,
// P) of the part result once its target is looked up in the input its
// object came from. The process's record walk asks it line by line (its
// fields handed over by a functor); its quick way hands it whole chunks of
// the part result's bytes, resolved on every core. Reads the two inputs'
// object indexes only, so one resolver serves every thread at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "merge/Mgobject.h"
#include "merge/Mgobjectindex.h"
#include "merge/Mgrecord.h"
#include "merge/Mgwalk.h"
#include "platform/AnsiString.h"
#include "platform/Export.h"

namespace swde {

class OLVJOIN_API mgResolver {
 public:
  // The lines the resolver tells apart: a relation line (WG, WL, P), a
  // comment line (C), a line of another identifier, or one it cannot tell.
  enum class Line : std::int8_t { unknown = -1, other = 0, wg, wl, p, comment };
  // The warning a line with no target gives its object: a relation's
  // target missing, or a vertex's.
  enum class Missing : std::uint8_t { target, vertex };

  // indexes[k] looks the targets of input k up; both outlive the resolver.
  mgResolver(const mgObjectIndex& first, const mgObjectIndex& second) : indexes_{&first, &second} {}

  // The object of input (0 or 1) that a WG or P,P line names; null for any
  // other input or when none is found.
  const mgObject* findById(std::string_view type, std::string_view id, int input) const {
    return input == 0 || input == 1 ? indexes_[input]->findById(type, id) : nullptr;
  }
  // The object of input that a WL or P,K line names by record identifier.
  const mgObject* findByRecordId(std::string_view recordId, int input) const {
    return input == 0 || input == 1 ? indexes_[input]->findByRecordId(recordId) : nullptr;
  }

  // (relation name, new record identifier) of the relations written for
  // the object in hand; the same pair again is dropped.
  class OLVJOIN_API TargetSet {
   public:
    void clear();
    // False when the pair is there already.
    bool insert(std::string_view name, std::string_view id);

   private:
    struct Entry {
      std::string name, id;
    };
    struct Hash {
      const TargetSet* set;
      std::size_t operator()(std::size_t i) const;
    };
    struct Equal {
      const TargetSet* set;
      bool operator()(std::size_t a, std::size_t b) const;
    };
    // Beyond this many pairs an index takes the search over.
    static constexpr std::size_t kScanned = 16;
    std::vector<Entry> entries_;  // slots reused from object to object
    std::size_t used_ = 0;
    std::unordered_set<std::size_t, Hash, Equal> index_{0, Hash{this}, Equal{this}};
  };

  // The line that replaces a relation line of kind line (wg, wl or p) of
  // source, its targets looked up in input, handed to sink: emit(fields)
  // for a line written anew, fresh(first, second) for one that takes a
  // fresh record identifier after these two fields, verbatim() for the line
  // as it stands, nothing for a dropped one (insert(relation, id) false);
  // missing(object, kind, relation) for its warning. field(i) gives the
  // line's field i, trimmed. A null source is a line the merge added
  // itself: its identifiers are new already and it gives no warning.
  template <class Field, class Sink>
  void resolveRelation(Line line, Field field, const mgObject* source, int input, Sink& sink) const;

  // A written record's runs as its relation lines come: each WG, WL or P
  // line is one of the run in hand, whose count of that kind it takes, once
  // the runs with no relation line left are passed.
  class RunCursor {
   public:
    explicit RunCursor(const mgWrittenRecord& w)
        : written_(w), left_(w.count > 0 ? w.runs[0].lines : mgObject::ReferenceLines{}) {}
    // False when the run in hand has no line of that kind left.
    bool take(Line line) {
      std::uint32_t& kind = line == Line::wg ? left_.wg : line == Line::wl ? left_.wl : left_.p;
      while (linesOf(left_) == 0 && run_ + 1 < written_.count) left_ = written_.runs[++run_].lines;
      if (kind == 0) return false;
      --kind;
      return true;
    }
    const mgObject* source() const { return written_.runs[run_].source; }
    int input() const { return written_.inputOf(run_); }
    // The relation lines the runs count that were not taken.
    std::uint64_t rest() const {
      std::uint64_t n = linesOf(left_);
      for (int r = run_ + 1; r < written_.count; ++r) n += linesOf(written_.runs[r].lines);
      return n;
    }

   private:
    static std::uint64_t linesOf(const mgObject::ReferenceLines& r) { return r.wg + r.wl + r.p; }
    const mgWrittenRecord& written_;
    int run_ = 0;
    mgObject::ReferenceLines left_;
  };

  // The targets of a record's relation lines, found ahead of the record's
  // turn so that what their lookups read is loaded by then.
  struct Targets {
    static constexpr std::size_t kMost = 32;
    struct Target {
      std::size_t hash;
      std::size_t found;  // the index slot's first value (a guess), once peeked
      bool byId;          // an identifier lookup (else a record identifier one)
      int input;
    };
    Target target[kMost];
    std::size_t count = 0;
  };
  // Notes the target of a relation line of kind line (field(i) its field
  // i trimmed, fields of them) looked up in input, and starts loading its
  // index slot; nothing for a line that names no target or a full list.
  template <class Field>
  void noteTarget(Targets& targets, Line line, Field field, std::size_t fields, int input) const;
  // The targets of a record's text as the merge wrote it (the runs that
  // wrote it followed as the walk follows them), up to a line the walk
  // would read another way.
  void collectTargets(std::string_view record, const mgWrittenRecord& written,
                      Targets& targets) const;
  // The stages of loading a record's targets, by how many records ahead of
  // the one in hand it is: 3 is noteTarget's (the index slots), 2 reads
  // the slots and loads what they name, 1 loads the objects an identifier
  // lookup reaches through its list.
  static constexpr std::size_t kAheadRecords = 3;
  void prefetchTargets(Targets& targets, int stage) const;

  // What one chunk of SO records gives the merged file: its text, where in
  // it the fresh record identifiers go (numbered once the chunks before it
  // are counted), and its warnings in order.
  struct Chunk {
    struct Warning {
      Missing kind;
      const mgObject* source;
      AnsiString relation;
    };
    AnsiString text;
    std::vector<std::size_t> fresh;
    std::vector<Warning> warnings;
    bool resolved = false;
  };
  // The SO records of text, one for each of records[0, count) in order,
  // resolved into chunk as the record walk would write them; false when a
  // record is not one this reading can resolve so (the walk then reads
  // it), or the records do not add up to the text. For speed alone: the
  // process's record walk is the reference, and whole runs prove this way
  // equal to it (bzMergeQuickWays tests).
  bool resolveChunk(std::string_view text, const mgWrittenRecord* records, std::size_t count,
                    Chunk& chunk) const;

  // The kind of a line of the part result (its ";" and what follows
  // included, its line end not): wg, wl or p when its identifier is one of
  // them followed by ","; comment for a comment line (kept in the records
  // while comments are kept, but dropped by the second pass, as the walk's
  // reader skips it); other for a line of another identifier; unknown for
  // a line this reading cannot tell.
  static Line lineOf(std::string_view line);
  // How many bytes of text are c, eight at a time.
  static std::size_t countByte(std::string_view text, char c);

 private:
  const mgObjectIndex* indexes_[2];
};

template <class Field, class Sink>
void mgResolver::resolveRelation(Line line, Field field, const mgObject* source, int input,
                                 Sink& sink) const {
  if (line == Line::p) {
    // Every P line is a vertex of the geometry: none is dropped.
    const std::string_view kind = field(1);
    if (kind == "P") {
      const std::string_view type = field(2);
      const std::string_view id = field(3);
      if (const mgObject* target = findById(type, id, input)) {
        sink.emit({"P", "K", target->newRecordId});
      } else {
        sink.emit({"P", "P", type, id});
        if (source) sink.missing(*source, Missing::vertex, {});
      }
    } else if (kind == "K") {
      const std::string_view id = field(2);
      if (const mgObject* target = findByRecordId(id, input)) {
        sink.emit({"P", "K", target->newRecordId});
      } else if (!source) {
        sink.emit({"P", "K", id});
      } else {
        sink.fresh("P", "K");
        sink.missing(*source, Missing::vertex, {});
      }
    } else {
      sink.verbatim();
    }
    return;
  }
  const std::string_view relation = field(1);
  if (line == Line::wg) {
    const std::string_view type = field(2);
    const std::string_view id = field(3);
    const mgObject* target = findById(type, id, input);
    if (!target) {
      sink.emit({"WG", relation, type, id});
      if (source) sink.missing(*source, Missing::target, relation);
    } else if (sink.insert(relation, target->newRecordId)) {
      sink.emit({"WL", relation, target->newRecordId});
    }
    return;
  }
  const std::string_view id = field(2);
  const mgObject* target = findByRecordId(id, input);
  if (target) {
    if (sink.insert(relation, target->newRecordId))
      sink.emit({"WL", relation, target->newRecordId});
  } else if (!source) {
    sink.emit({"WL", relation, id});  // the merge's own line: a new identifier already
  } else {
    // A number of its own: the old one could name an unrelated new record.
    sink.fresh("WL", relation);
    sink.missing(*source, Missing::target, relation);
  }
}

template <class Field>
void mgResolver::noteTarget(Targets& targets, Line line, Field field, std::size_t fields,
                            int input) const {
  using mgwalk::hashOf;
  std::size_t& n = targets.count;
  if (n >= Targets::kMost || (input != 0 && input != 1)) return;
  const std::size_t before = n;
  if (line == Line::wl && fields > 2) {
    targets.target[n++] = {hashOf(field(2)), mgIndex::kNone, false, input};
  } else if (line == Line::wg && fields > 3) {
    targets.target[n++] = {hashOf(field(3), field(2)), mgIndex::kNone, true, input};
  } else if (line == Line::p && fields > 2) {
    const std::string_view pointKind = field(1);
    if (pointKind == "K")
      targets.target[n++] = {hashOf(field(2)), mgIndex::kNone, false, input};
    else if (pointKind == "P" && fields > 3)
      targets.target[n++] = {hashOf(field(3), field(2)), mgIndex::kNone, true, input};
  }
  if (n == before) return;
  const Targets::Target& t = targets.target[n - 1];
  indexes_[t.input]->prefetch(t.byId, t.hash);
}

}  // namespace swde
