// What every walk over the merge's object lists shares: the hash of a key,
// the chunks the lists are cut into for the cores, and the loading of
// objects ahead of their turn. The lists hold millions of objects that lie
// in the slabs in reading order while the walks go in the order of
// identifiers, so nearly every object a walk meets is a cache miss and,
// without a look-ahead, a page-table walk too.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "merge/Mgobject.h"
#include "platform/AnsiString.h"
#include "platform/InOrder.h"
#include "platform/Pool.h"

namespace swde::mgwalk {

inline std::size_t hashOf(std::string_view a) {
  return std::hash<std::string_view>()(a);
}

// Two fields as one key (the usual hash combination).
inline std::size_t hashOf(std::string_view a, std::string_view b) {
  const std::size_t h = hashOf(a);
  return h ^ (hashOf(b) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// The object whose address an index holds as its value.
inline const mgObject* objectAt(std::size_t value) {
  return reinterpret_cast<const mgObject*>(value);
}

// How far ahead of a walk over an object list its objects are loaded.
constexpr std::size_t kAhead = 8;

// Starts loading the byte at p and its page's address: a prefetch alone is
// dropped where the page's address is not cached, which is most of the time
// for objects met at random (the lists run in the order of identifiers, not
// of memory); a load is not. Its value goes nowhere.
inline void touch(const void* p) {
  static_cast<void>(*static_cast<const volatile char*>(p));
}

// Starts loading the object's fields, which lie all over it.
inline void prefetchObject(const mgObject* o) {
  if (!o) return;
  touch(o);
  const char* p = reinterpret_cast<const char*>(o);
  for (std::size_t at = 0; at < sizeof(mgObject); at += 64) __builtin_prefetch(p + at);
}

// Starts loading the identifiers of an object: what the indexes of the
// second pass are built from. Short identifiers lie in the object itself.
inline void prefetchIdentifiers(const mgObject* o) {
  if (!o) return;
  touch(&o->objectType);
  __builtin_prefetch(&o->objectType);
  __builtin_prefetch(&o->objectId);
  __builtin_prefetch(&o->recordId);
}

// Objects of a list in one chunk of work on a core: big enough that handing
// chunks out costs nothing, small enough that the cores finish together.
constexpr std::size_t kObjectsPerChunk = 4096;

inline std::size_t chunksOf(std::size_t objects) {
  return (objects + kObjectsPerChunk - 1) / kObjectsPerChunk;
}

// The stop of work that is never given up.
inline bool neverStop() {
  return false;
}

// body(from, to) over a list of count objects, a chunk at a time on every
// core (on this thread alone when oneThread is set); false after a stop.
template <class Body, class Stop>
bool inChunks(std::size_t count, Body body, Stop stop, bool oneThread = false) {
  return plat::inChunks(count, kObjectsPerChunk, body, stop, oneThread);
}

// The texts of chunks, whose room serves chunk after chunk.
using TextPool = plat::Pool<plat::AnsiString>;

}  // namespace swde::mgwalk
