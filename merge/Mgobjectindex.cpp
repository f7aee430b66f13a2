#include "merge/Mgobjectindex.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "merge/Mgwalk.h"

namespace swde {

using mgwalk::hashOf;
using mgwalk::kAhead;
using mgwalk::objectAt;

bool mgObjectIndex::isCurrentVersion(std::string_view version) {
  if (version.size() != 2) return true;
  return version[1] == '0' || version[1] == '1';
}

void mgObjectIndex::build() {
  build({}, {});
}

void mgObjectIndex::build(const plat::LargeTable<mgObject*>& made,
                          const plat::LargeTable<std::size_t>& from) {
  const mgObjectList& list = *list_;
  const std::size_t n = list.size();
  // The hashes first, the objects loaded ahead of their turn; then the
  // tables, their slots loaded ahead. The list is in the order of
  // (identifier, type): each key's objects are one run, indexed by its start.
  plat::LargeVector<std::size_t> recordHash(n), idHash(n, mgIndex::kNone);
  if (made.size() == n && from.size() == n) {
    // The objects read in the order they lie in memory, their hashes then
    // put in the list's order; two neighbours in the list are compared only
    // when their identifier hashes are equal.
    plat::LargeVector<std::size_t> byRecord(n), byId(n);
    for (std::size_t j = 0; j < n; ++j) {
      const mgObject* o = made[j];
      byRecord[j] = hashOf(o->recordId);
      byId[j] = hashOf(o->objectId, o->objectType);
    }
    const mgObject* previous = nullptr;
    std::size_t previousHash = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const mgObject* o = list[i].get();
      if (!o) continue;
      const std::size_t j = from[i];
      recordHash[i] = byRecord[j];
      if (!previous || previousHash != byId[j] || previous->objectId != o->objectId ||
          previous->objectType != o->objectType)
        idHash[i] = byId[j];
      previous = o;
      previousHash = byId[j];
    }
  } else {
    const mgObject* previous = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + 2 * kAhead < n) mgwalk::prefetchIdentifiers(list[i + 2 * kAhead].get());
      const mgObject* o = list[i].get();
      if (!o) continue;
      recordHash[i] = hashOf(o->recordId);
      if (!previous || previous->objectId != o->objectId || previous->objectType != o->objectType)
        idHash[i] = hashOf(o->objectId, o->objectType);
      previous = o;
    }
  }
  byRecordId_.reset(n);
  byObjectId_.reset(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      byRecordId_.prefetch(recordHash[i + kAhead]);
      if (idHash[i + kAhead] != mgIndex::kNone) byObjectId_.prefetch(idHash[i + kAhead]);
    }
    const mgObject* o = list[i].get();
    if (!o) continue;
    // The object itself is read only when another has the same hash.
    byRecordId_.insertFirst(recordHash[i], reinterpret_cast<std::size_t>(o),
                            [o](std::size_t v) { return objectAt(v)->recordId == o->recordId; });
    if (idHash[i] != mgIndex::kNone)
      byObjectId_.insertFirst(idHash[i], i, [](std::size_t) { return false; });
  }
}

void mgObjectIndex::release() {
  byRecordId_.release();
  byObjectId_.release();
}

const mgObject* mgObjectIndex::findById(std::string_view type, std::string_view id) const {
  using Key = std::pair<std::string_view, std::string_view>;
  const mgObjectList& list = *list_;
  auto it = list.end();
  if (!byObjectId_.empty()) {
    const std::size_t at = byObjectId_.find(hashOf(id, type), [&](std::size_t i) {
      return list[i]->objectId == id && list[i]->objectType == type;
    });
    if (at == mgIndex::kNone) return nullptr;
    it = list.begin() + static_cast<std::ptrdiff_t>(at);
  } else {
    // The list is in the order of (identifier, type).
    it = std::lower_bound(list.begin(), list.end(), Key(id, type),
                          [](const std::unique_ptr<mgObject>& o, const Key& k) {
                            return Key(o->objectId, o->objectType) < k;
                          });
  }
  const mgObject* kept = nullptr;
  for (; it != list.end() && (*it)->objectId == id && (*it)->objectType == type; ++it) {
    if (isCurrentVersion((*it)->version)) return it->get();
    kept = it->get();
  }
  return kept;
}

const mgObject* mgObjectIndex::findByRecordId(std::string_view recordId) const {
  const std::size_t found = byRecordId_.find(
      hashOf(recordId), [&](std::size_t v) { return objectAt(v)->recordId == recordId; });
  return found == mgIndex::kNone ? nullptr : objectAt(found);
}

void mgObjectIndex::prefetchFound(bool byId, std::size_t found) const {
  if (found == mgIndex::kNone) return;
  if (byId) {
    if (found < list_->size()) __builtin_prefetch(&(*list_)[found]);
  } else {
    // Both fields the lookup reads lie in one line of the object.
    __builtin_prefetch(&objectAt(found)->recordId);
  }
}

void mgObjectIndex::prefetchCandidate(std::size_t found) const {
  if (found >= list_->size()) return;
  const mgObject* o = (*list_)[found].get();
  if (!o) return;
  // The identifier and type share a line; the new identifier and the
  // version lie in the next two.
  __builtin_prefetch(&o->objectId);
  __builtin_prefetch(&o->newRecordId);
  __builtin_prefetch(&o->version);
}

}  // namespace swde
