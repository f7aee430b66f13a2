// The second pass's lookups in one input's object list: the object a
// relation names by record identifier, or by (identifier, type) with its
// current version first. The process builds one per input once the list is
// sorted (on a thread of its own while the run goes on) and the resolver
// (mgResolver) reads them from every core; nothing changes them after the
// build.
#pragma once

#include <cstddef>
#include <string_view>

#include "merge/Mgindex.h"
#include "merge/Mgobject.h"
#include "platform/Export.h"
#include "platform/LargeMemory.h"

namespace swde {

class OLVJOIN_API mgObjectIndex {
 public:
  // The list stays the caller's and must outlive the index; it is sorted
  // by (identifier, type) before build or findById.
  explicit mgObjectIndex(const mgObjectList& list) : list_(&list) {}

  // Builds both indexes of the sorted list. made (the list's objects in the
  // order they were made) and from (where each object of the sorted list
  // stands in made) let the hashes be taken in memory order; when either is
  // not the list's size the list is read in its own order.
  void build(const plat::LargeTable<mgObject*>& made, const plat::LargeTable<std::size_t>& from);
  void build();
  // Empty again: lookups search the list itself.
  void release();

  // The object of type type and identifier id: the first current version
  // (isCurrentVersion) in list order, else the first of them; null when
  // none. Without a build, a binary search of the list.
  const mgObject* findById(std::string_view type, std::string_view id) const;
  // The first object of the list with record identifier recordId; null
  // when none or before a build.
  const mgObject* findByRecordId(std::string_view recordId) const;
  // A version of length other than 2 counts as current; one of two
  // characters when its second one is "0" or "1".
  static bool isCurrentVersion(std::string_view version);

  // The look-ahead of a lookup, by the hash mgwalk::hashOf gives its key
  // (hashOf(id, type) for byId, else hashOf(recordId)): prefetch loads the
  // slot where the search starts; peek reads it, a guess at what the
  // lookup finds; prefetchFound loads what that guess names, and
  // prefetchCandidate the fields a byId lookup then reads of its object.
  void prefetch(bool byId, std::size_t hash) const { table(byId).prefetch(hash); }
  std::size_t peek(bool byId, std::size_t hash) const { return table(byId).peek(hash); }
  void prefetchFound(bool byId, std::size_t found) const;
  void prefetchCandidate(std::size_t found) const;

 private:
  const mgIndex& table(bool byId) const { return byId ? byObjectId_ : byRecordId_; }

  const mgObjectList* list_;
  // The object of each record identifier (its address), the first in list
  // order.
  mgIndex byRecordId_;
  // The position in the sorted list of the first object of each
  // (identifier, type).
  mgIndex byObjectId_;
};

}  // namespace swde
