// The pairing of the merge: which object of the descriptive input goes with
// which of the geometric one, and what becomes of every object of both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "merge/Mgindex.h"
#include "merge/Mgobject.h"
#include "merge/Mgrecord.h"
#include "platform/Export.h"
#include "platform/LargeMemory.h"

namespace swde {

// Decides, for each object of the merge's two lists, how it is written into
// the part result: with its partner of the other list (same merged type and
// key, the other part, both current), alone with a finding, alone without
// one, or set aside for the end. The merge's driver calls it once per run:
// pairFirst over the first list, then pairSecond over the second list's
// objects left without a partner; each gives one step per object, which
// findingsOf turns into the findings in list order and writeChunk into the
// records. The decisions run on every core; where the order of the list
// decides (the first pair of a key wins, later objects of that key meet it
// "merged before"), the keys are shared out among parts of the table of
// pairs, each part walking the list in order on a thread of its own.
class OLVJOIN_API mgPairing {
 public:
  // What the pairing makes of an object.
  enum class Way : std::uint8_t {
    none,      // no object, or one merged into a pair already
    special,   // a special geometric object, set aside for the end
    single,    // an object outside the parts, written alone
    before,    // a pair of its key was written before: alone, with a warning
    outdated,  // not of a current version: alone, with a finding
    paired,    // with its partner
    alone      // without a partner: alone, with a finding
  };
  struct Step {
    std::size_t hash = 0;  // of the object's (merged type, key)
    mgObject* partner = nullptr;
    Way way = Way::none;
    bool sameKey = false;   // a candidate of its key was there
    bool precinct = false;  // of the merged type of precincts
  };
  // One step per object of a list, in list order.
  using Steps = plat::LargeVector<Step>;
  // Whether the work is to end where it stands (a stop of the run).
  using Stop = std::function<bool()>;

  // What the walk over a list's steps finds, in list order: the findings
  // (an mgErrorCode on an object), the special objects set aside and the
  // precincts paired, which the special objects look their precinct up in.
  struct Finding {
    int code;
    const mgObject* object;
    bool operator==(const Finding&) const = default;
  };
  struct Found {
    std::vector<Finding> findings;
    std::vector<mgObject*> special;
    std::vector<mgObject*> precincts;
  };

  // oneThread: the candidates' table is built on this thread alone (the
  // writing of the records is then bound to one thread too).
  explicit mgPairing(bool oneThread = false) : oneThread_(oneThread) {}
  mgPairing(const mgPairing&) = delete;
  mgPairing& operator=(const mgPairing&) = delete;

  // The steps of the first list's objects, each looking for its partner
  // among the second list's candidates of its key; the partners taken are
  // marked merged. False after a stop (the steps then stand half made).
  bool pairFirst(const mgObjectList& first, const mgObjectList& second, Steps& steps,
                 const Stop& stop);
  // The pairs pairFirst made.
  std::size_t pairsMade() const { return pairsMade_; }
  // The steps of the second list's objects that found no partner (the
  // others' way is none), after pairFirst. False after a stop.
  bool pairSecond(const mgObjectList& second, Steps& steps, const Stop& stop) const;
  // The findings, special objects and paired precincts of a list's steps,
  // appended to found in list order; false, found as far as it got, when
  // stop tells so (asked before each object). Reads the steps and the
  // objects only, so it may run while the records are written.
  static bool findingsOf(const mgObjectList& list, const Steps& steps, Found& found,
                         const Stop& stop);
  // The records of the steps of objects [from, end) of list, appended to
  // batch in list order; how many objects they stand for (a pair is two).
  // Safe on any thread for a chunk no other thread writes.
  static std::uint64_t writeChunk(const mgObjectList& list, const Steps& steps, std::size_t from,
                                  std::size_t end, const mgRecordWriter& writer,
                                  mgRecordBatch& batch);

  // A version that takes part in the pairing.
  static bool isCurrentVersion(std::string_view version);
  // The geometric types whose objects are written after all others.
  static bool isSpecialGeoType(std::string_view type);

 private:
  // Notes the pair written from o, whose (merged type, key) has hash hash.
  // False when a pair of that key was noted before.
  bool addToMergeMap(const mgObject& o, std::size_t hash);
  bool mergedBefore(const mgObject& o, std::size_t hash) const;

  // (merged type, key) of every pair written: the object it was taken from.
  // In parts by the top bits of the hash, each filled by a thread of its own.
  static constexpr std::size_t kMergedKeysParts = 8;
  static std::size_t mergedKeysPart(std::size_t hash) { return hash >> 61; }
  mgIndex mergedKeys_[kMergedKeysParts];
  std::size_t pairsMade_ = 0;
  bool oneThread_;
};

// The special geometric objects set aside, matched with the precincts the
// pairing paired: the merge's driver writes each after all other records,
// with the relation to its precinct where one is found.
class OLVJOIN_API mgPrecincts {
 public:
  // The precincts by their trimmed key; the first of equal keys counts.
  explicit mgPrecincts(const std::vector<mgObject*>& paired);

  struct Match {
    const mgObject* precinct = nullptr;  // the one found
    bool lacking = false;                // none found where one was sought
  };
  // The precinct of a special object set aside. Its precinct's key is its
  // key up to its second dot: the part up to and with the first dot, then
  // the next part without its dot. The object's key keeps what follows the
  // first dot (special is cut so). An object of type G5G_RST seeks none.
  Match match(mgObject& special) const;

 private:
  std::unordered_map<std::string_view, const mgObject*> byKey_;
};

}  // namespace swde
