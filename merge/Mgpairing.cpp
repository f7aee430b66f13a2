#include "merge/Mgpairing.h"

#include <memory>
#include <utility>

#include "merge/Mgerrors.h"
#include "merge/Mgwalk.h"
#include "platform/AnsiString.h"
#include "platform/InOrder.h"

namespace swde {

using namespace mgwalk;
using plat::runInOrder;

namespace {

using KeyView = std::pair<std::string_view, std::string_view>;

KeyView keyOf(const mgObject& o) {
  return {o.mergedType, o.mergeKey};
}

std::size_t hashOf(const KeyView& k) {
  return mgwalk::hashOf(k.first, k.second);
}

// The partner candidates of the second input by (merged type, key): for each
// key its first object and, per object, the next one of that key, in list
// order. Objects without a key are no candidates.
class Candidates {
 public:
  // Built on every core: the keys' hashes first, then one table per part
  // of the hashes, each from the back, so that each key's chain runs in
  // list order.
  Candidates(const mgObjectList& list, bool oneThread) : list_(list) {
    const std::size_t n = list.size();
    next_.assign(n, kNone);
    plat::LargeVector<std::size_t> hashes(n, 0);
    plat::LargeVector<std::uint8_t> keyed(n, 0);  // a candidate: an object with a key
    inChunks(
        n,
        [&](std::size_t from, std::size_t to) {
          for (std::size_t i = from; i < to; ++i) {
            const mgObject* o = list[i].get();
            if (!o || o->mergeKey.empty()) continue;
            hashes[i] = hashOf(keyOf(*o));
            keyed[i] = 1;
          }
        },
        neverStop, oneThread);
    runInOrder(
        kParts,
        [&](std::size_t part) {
          mgIndex& heads = heads_[part];
          heads.reset(n / kParts + 1);
          for (std::size_t i = n; i-- > 0;) {
            const std::size_t hash = hashes[i];
            if (!keyed[i] || partOf(hash) != part) continue;
            // The objects themselves are read only where the hashes meet.
            bool made = false;
            std::size_t& head = heads.emplace(
                hash, i, [&](std::size_t h) { return keyOf(*list[h]) == keyOf(*list[i]); }, made);
            if (!made) {
              next_[i] = head;
              head = i;
            }
          }
          return true;
        },
        [](std::size_t) {}, neverStop, oneThread);
  }

  // Starts loading the slot where the candidates of a key of hash hash are
  // found.
  void prefetch(std::size_t hash) const { heads_[partOf(hash)].prefetch(hash); }
  // Starts loading the first candidate of such a key, whose slot was
  // prefetched before (or the slot's guess, which each checks).
  void prefetchFirst(std::size_t hash) const {
    const std::size_t head = heads_[partOf(hash)].peek(hash);
    if (head < list_.size()) prefetchObject(list_[head].get());
  }

  // body(object) for each candidate of key (of hash hash) in list order
  // until body gives true; whether there was any.
  template <class Body>
  bool each(const KeyView& key, std::size_t hash, Body body) const {
    const std::size_t head =
        heads_[partOf(hash)].find(hash, [&](std::size_t h) { return keyOf(*list_[h]) == key; });
    if (head == kNone) return false;
    for (std::size_t i = head; i != kNone; i = next_[i])
      if (body(*list_[i])) break;
    return true;
  }

 private:
  static constexpr std::size_t kNone = mgIndex::kNone;
  // The tables by the top bits of the hashes (the low ones pick the slots).
  static constexpr std::size_t kParts = 8;
  static std::size_t partOf(std::size_t hash) { return hash >> 61; }
  const mgObjectList& list_;
  mgIndex heads_[kParts];
  plat::LargeVector<std::size_t> next_;
};

// The look-ahead of the walk that looks for the first list's partners, at
// object i of the chunk that ends at end: the object kAhead on is loaded,
// the key of the one kAhead/2 on hashed (into its step) and its candidates'
// slot loaded, and the first candidate of the one kAhead/4 on loaded, so
// that each object meets its slot and candidate in the cache.
void prefetchLook(const mgObjectList& first, mgPairing::Steps& steps, std::size_t i,
                  std::size_t end, const Candidates& candidates) {
  if (i + kAhead < end) prefetchObject(first[i + kAhead].get());
  if (i + kAhead / 2 < end) {
    const mgObject* o = first[i + kAhead / 2].get();
    if (o && !o->mergeKey.empty()) {
      mgPairing::Step& s = steps[i + kAhead / 2];
      s.hash = hashOf(keyOf(*o));
      candidates.prefetch(s.hash);
    }
  }
  if (i + kAhead / 4 < end) {
    const mgObject* o = first[i + kAhead / 4].get();
    if (o && !o->mergeKey.empty()) candidates.prefetchFirst(steps[i + kAhead / 4].hash);
  }
}

// The look-ahead of the write walk at object i of the chunk that ends at
// end. Only the objects that are written are loaded ahead (of the second
// list, most went into pairs already): the object kAhead on, and the text
// of the one kAhead/2 on, loaded by now.
void prefetchWrite(const mgObjectList& list, const mgPairing::Steps& steps, std::size_t i,
                   std::size_t end, const mgRecordWriter& writer) {
  if (i + kAhead < end && steps[i + kAhead].way != mgPairing::Way::none)
    prefetchObject(list[i + kAhead].get());
  if (i + kAhead / 2 < end && steps[i + kAhead / 2].way != mgPairing::Way::none)
    writer.prefetchText(list[i + kAhead / 2].get());
}

void writeStep(const mgRecordWriter& writer, mgObject& o, const mgPairing::Step& s,
               mgRecordBatch& batch) {
  switch (s.way) {
    case mgPairing::Way::single:
      writer.writeAlone(o, true, batch);
      break;
    case mgPairing::Way::before:
    case mgPairing::Way::outdated:
    case mgPairing::Way::alone:
      writer.writeAlone(o, false, batch);
      break;
    case mgPairing::Way::paired:
      if (o.part == 1)
        writer.writePair(o, *s.partner, batch);
      else
        writer.writePair(*s.partner, o, batch);
      break;
    default:
      break;
  }
}

}  // namespace

bool mgPairing::isCurrentVersion(std::string_view v) {
  return v == "11" || v == "10" || v == "01" || v == "00";
}

bool mgPairing::isSpecialGeoType(std::string_view type) {
  return type == "G5G_KKL" || type == "G5G_UZG" || type == "G5G_RST";
}

bool mgPairing::addToMergeMap(const mgObject& o, std::size_t hash) {
  // The objects themselves are read only where the hashes meet.
  return mergedKeys_[mergedKeysPart(hash)].insertFirst(
      hash, reinterpret_cast<std::size_t>(&o),
      [&](std::size_t v) { return keyOf(*objectAt(v)) == keyOf(o); });
}

bool mgPairing::mergedBefore(const mgObject& o, std::size_t hash) const {
  // The objects themselves are read only where the hashes meet.
  return mergedKeys_[mergedKeysPart(hash)].find(hash, [&](std::size_t v) {
    return keyOf(*objectAt(v)) == keyOf(o);
  }) != mgIndex::kNone;
}

bool mgPairing::pairFirst(const mgObjectList& first, const mgObjectList& second, Steps& steps,
                          const Stop& stop) {
  auto candidates = std::make_unique<const Candidates>(second, oneThread_);

  // What each object makes of itself and its candidates, on every core.
  steps.assign(first.size(), Step());
  const bool looked = inChunks(
      first.size(),
      [&](std::size_t from, std::size_t end) {
        for (std::size_t i = from; i < end; ++i) {
          prefetchLook(first, steps, i, end, *candidates);
          mgObject* o = first[i].get();
          Step& s = steps[i];
          if (!o) continue;
          // The key's hash, when the look-ahead did not make it.
          if (o->mergeKey.empty() || i < from + kAhead / 2) s.hash = hashOf(keyOf(*o));
          s.precinct = o->mergedType == "G5OBR";
          if (isSpecialGeoType(o->objectType)) {
            s.way = Way::special;
          } else if (o->part == 2) {
            s.way = Way::single;
          } else if (!isCurrentVersion(o->version)) {
            s.way = Way::outdated;
          } else {
            mgObject* partner = nullptr;
            if (!o->mergeKey.empty())
              s.sameKey = candidates->each(keyOf(*o), s.hash, [&](mgObject& p) {
                if (!isCurrentVersion(p.version) || p.part > 1 || p.part == o->part) return false;
                partner = &p;
                return true;
              });
            s.partner = partner;
            s.way = partner ? Way::paired : Way::alone;
          }
        }
      },
      stop);
  if (!looked) return false;
  candidates.reset();  // every partner is found

  // Which objects meet a pair of their key made before them (what the
  // pairing of the one before decides): the keys shared out among the parts
  // of the table of pairs, each part walking the list in order on a thread
  // of its own.
  std::size_t pairs[kMergedKeysParts] = {};  // made in each part
  // Each part's objects that may meet a pair, in list order.
  std::vector<std::size_t> ofPart[kMergedKeysParts];
  for (std::vector<std::size_t>& v : ofPart) v.reserve(first.size() / kMergedKeysParts + 16);
  for (std::size_t i = 0; i < first.size(); ++i) {
    const Step& s = steps[i];
    if (s.way == Way::outdated || s.way == Way::paired || s.way == Way::alone)
      ofPart[mergedKeysPart(s.hash)].push_back(i);
  }
  const bool keyed = runInOrder(
      kMergedKeysParts,
      [&](std::size_t part) {
        const std::vector<std::size_t>& mine = ofPart[part];
        // Room for the pairs this part may make, made at once.
        mergedKeys_[part].reserve(mine.size());
        for (std::size_t k = 0; k < mine.size(); ++k) {
          // The look-ahead: the slot of a later object of this part.
          if (k + kAhead < mine.size()) mergedKeys_[part].prefetch(steps[mine[k + kAhead]].hash);
          const std::size_t i = mine[k];
          Step& s = steps[i];
          const mgObject& o = *first[i];
          if (mergedBefore(o, s.hash)) {
            s.way = Way::before;
          } else if (s.way == Way::paired) {
            addToMergeMap(o, s.hash);
            s.partner->merged = true;
            ++pairs[part];
          }
        }
        return true;
      },
      [](std::size_t) {}, stop);
  if (!keyed) return false;
  for (const std::size_t made : pairs) pairsMade_ += made;
  return true;
}

bool mgPairing::pairSecond(const mgObjectList& second, Steps& steps, const Stop& stop) const {
  // The pairs are all made: each object decides alone, on every core.
  steps.assign(second.size(), Step());
  return inChunks(
      second.size(),
      [&](std::size_t from, std::size_t end) {
        for (std::size_t i = from; i < end; ++i) {
          const mgObject* o = second[i].get();
          if (!o || o->merged) continue;
          Step& s = steps[i];
          s.hash = hashOf(keyOf(*o));
          if (isSpecialGeoType(o->objectType))
            s.way = Way::special;
          else if (o->part == 2)
            s.way = Way::single;
          else if (mergedBefore(*o, s.hash))
            s.way = Way::before;
          else
            s.way = Way::alone;
        }
      },
      stop);
}

bool mgPairing::findingsOf(const mgObjectList& list, const Steps& steps, Found& found,
                           const Stop& stop) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (stop()) return false;
    const Step& s = steps[i];
    mgObject* o = list[i].get();
    switch (s.way) {
      case Way::special:
        found.special.push_back(o);
        break;
      case Way::before:
        found.findings.push_back({meObjectMergedBefore, o});
        break;
      case Way::outdated:
        found.findings.push_back({meObjectOutdated, o});
        break;
      case Way::paired:
        if (s.precinct) found.precincts.push_back(o);
        break;
      case Way::alone:
        // A candidate of the same key is always one of the same type.
        found.findings.push_back({s.sameKey ? meNoPartForObject : meNoTypeForObject, o});
        break;
      default:
        break;
    }
  }
  return true;
}

std::uint64_t mgPairing::writeChunk(const mgObjectList& list, const Steps& steps, std::size_t from,
                                    std::size_t end, const mgRecordWriter& writer,
                                    mgRecordBatch& batch) {
  std::uint64_t objects = 0;
  for (std::size_t i = from; i < end; ++i) {
    prefetchWrite(list, steps, i, end, writer);
    if (steps[i].way == Way::none) continue;
    writeStep(writer, *list[i], steps[i], batch);
    objects += steps[i].way == Way::paired ? 2 : 1;
  }
  return objects;
}

mgPrecincts::mgPrecincts(const std::vector<mgObject*>& paired) {
  byKey_.reserve(paired.size());
  for (const mgObject* r : paired) byKey_.emplace(plat::TrimView(r->mergeKey), r);
}

mgPrecincts::Match mgPrecincts::match(mgObject& special) const {
  if (special.objectType == "G5G_RST") return {};
  const std::string_view key = special.mergeKey;
  const std::size_t dot1 = key.find('.');
  const std::size_t head = dot1 == std::string_view::npos ? 0 : dot1 + 1;
  const std::size_t dot2 = key.find('.', head);
  const std::size_t tail = dot2 == std::string_view::npos ? 0 : dot2 - head;
  const auto found = byKey_.find(plat::TrimView(key.substr(0, head + tail)));
  special.mergeKey = key.substr(head);
  if (found == byKey_.end()) return {nullptr, true};
  return {found->second, false};
}

}  // namespace swde
