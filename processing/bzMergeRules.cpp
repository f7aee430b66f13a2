/*
 * Classifies object types by searching fixed lists of type names, chooses the reader that fits
 * each type, and renames types and relations to their merged names. It also writes a record line
 * as the spool keeps it, numbers objects and gives verdicts on them, and sorts objects by
 * identifier and type across threads. The only state shared between calls is in makeNewRecordIds:
 * the number for the next record, and the list lookups cached for the last type seen. Because each
 * call takes the next number, the calls must come in object order.
 */
#include "processing/bzMergeRules.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/Format.h"
#include "platform/Parts.h"
#include "syntax/Sxcodes.h"
#include "syntax/Sxerrors.h"

namespace swde {
namespace {

// The lists as texts: membership is a search in them, so the separators play
// no part (the comma missing behind "G5O_BUD" changes nothing) and a fragment
// of a listed name counts too.
constexpr std::string_view kDescriptiveTypes =
    "G5O_JEW, G5O_OBR, G5O_DZE, G5O_BUD G5KLU, G5ADR, G5OSF, G5INS, G5MLZ, G5OSZ, G5JDR, G5UDZ, "
    "G5UDW, G5JRZ, G5LKL, G5DZW, G5UDD, G5PDZ";
constexpr std::string_view kGeometricTypes =
    "G5G_JEW, G5G_OBR, G5G_DZE, G5G_BUD, G5G_RST, G5G_UZG, G5G_KKL, G5PZG, G5GRN";
constexpr std::string_view kMergedTypes = "G5JEW, G5OBR, G5DZE, G5BUD, G5RST, G5UZG, G5KKL";

// An empty type never matches, although find on an empty needle would return 0.
bool inList(std::string_view list, std::string_view type) {
  return !type.empty() && list.find(type) != std::string_view::npos;
}

// type is one of the names of list, whole.
bool namedInList(std::string_view list, std::string_view type) {
  // Cuts the list at each ", " and compares whole pieces, so "G5OBR" matches in "G5JEW, G5OBR" but
  // "G5OB" does not. The last piece has no separator after it, so end is npos and the piece is the
  // rest of the list.
  while (!list.empty()) {
    const std::size_t end = list.find(", ");
    if (list.substr(0, end) == type) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 2);
  }
  return false;
}

bool oneOf(std::string_view type, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (type == n) return true;
  return false;
}

// Everything behind the first "_" with a new head; name unchanged without one.
AnsiString replaceHead(std::string_view name, std::string_view head) {
  // Only the first underscore counts: "G5G_JEW" with head "G5" gives "G5JEW", and "A_B_C" with
  // head "X" gives "XB_C".
  const std::size_t u = name.find('_');
  if (u == std::string_view::npos) return AnsiString(name);
  AnsiString out;
  out.reserve(head.size() + name.size() - u - 1);
  out.append(head).append(name.substr(u + 1));
  return out;
}

// Only the message of the mgError built from the code and the arguments is kept.
AnsiString mapMessage(mgErrorCode code, const TVarRec* args, int last) {
  return mgError(code, args, last).message;
}

}  // namespace

bzMergeRules::bzMergeRules(bool skipComments, bool skipWhiteChars)
    : skipComments_(skipComments), skipWhiteChars_(skipWhiteChars) {}

bool bzMergeRules::isDescriptiveType(std::string_view type) {
  return inList(kDescriptiveTypes, type);
}

bool bzMergeRules::isGeometricType(std::string_view type) {
  return inList(kGeometricTypes, type);
}

bool bzMergeRules::isMergedType(std::string_view type) {
  return inList(kMergedTypes, type);
}

bool bzMergeRules::isMergedTypeName(std::string_view type) {
  return namedInList(kMergedTypes, type);
}

bzMergeRules::Kind bzMergeRules::kindOfType(std::string_view type) {
  // Descriptive is tested first, so a type that matches both lists counts as descriptive; a type
  // in neither list is undecided.
  if (isDescriptiveType(type)) return kindDescriptive;
  if (isGeometricType(type)) return kindGeometric;
  return kindUndecided;
}

// Order matters here. The four exact names of each kind come first. After them, a type with
// neither "G5O_" nor "G5G_" in it (including an empty type) gets the plain reader, as do the three
// named ones. So "G5PZG" gives another, while "G5O_KLU" gives uncatalogued.
bzMergeRules::Reader bzMergeRules::readerOf(std::string_view type) {
  if (oneOf(type, {"G5G_JEW", "G5G_OBR", "G5G_DZE", "G5G_BUD"})) return Reader::geometry;
  if (oneOf(type, {"G5O_JEW", "G5O_OBR", "G5O_DZE", "G5O_BUD"})) return Reader::description;
  if (type.find("G5O_") == std::string_view::npos && type.find("G5G_") == std::string_view::npos)
    return Reader::another;
  if (oneOf(type, {"G5G_UZG", "G5G_KKL", "G5G_RST"})) return Reader::another;
  return Reader::uncatalogued;
}

// The reading turns the key search on for the plain reader only when this holds.
bool bzMergeRules::anotherHasKey(std::string_view type) {
  return type == "G5G_UZG" || type == "G5G_KKL";
}

// Drops the four-character prefix and puts "G5" in its place, so "G5O_DZE" becomes "G5DZE". Names
// not listed come back unchanged.
AnsiString bzMergeRules::typeRename(std::string_view name) {
  if (oneOf(name, {"G5G_JEW", "G5G_OBR", "G5G_DZE", "G5G_BUD", "G5O_JEW", "G5O_OBR", "G5O_DZE",
                   "G5O_BUD"}))
    return "G5" + AnsiString(name.substr(4));
  return AnsiString(name);
}

// "G5G_ABC" becomes "G5RABC".
AnsiString bzMergeRules::relationRename(std::string_view name) {
  return replaceHead(name, "G5R");
}

// Fills the object's mergedType in setHeaderFields, and isKeyLine matches against it, e.g.
// "G5G_UZG" becomes "G5UZG".
AnsiString bzMergeRules::mergedType(std::string_view objectType) {
  return replaceHead(objectType, "G5");
}

// Splits at the first ';' only: "12;a;b" gives value "12" and comment "a;b". Without a ';' the
// whole field is the value and separated stays false.
bzMergeRules::FreeText bzMergeRules::splitFreeText(std::string_view field) {
  FreeText t;
  const std::size_t s = field.find(';');
  if (s == std::string_view::npos) {
    t.value = field;
    return t;
  }
  t.value = field.substr(0, s);
  t.comment = field.substr(s + 1);
  t.separated = true;
  return t;
}

// The NUL between the trimmed parts keeps ("A","BC") and ("AB","C") apart.
AnsiString bzMergeRules::contextKey(std::string_view field1, std::string_view value) {
  const std::string_view a = plat::TrimView(field1), b = plat::TrimView(value);
  AnsiString key;
  key.reserve(a.size() + 1 + b.size());
  key.append(a).push_back('\0');
  key.append(b);
  return key;
}

bool bzMergeRules::isKeyLine(std::string_view attribute, std::string_view mergedType) {
  struct Pair {
    std::string_view attribute, mergedType;
  };
  static constexpr Pair kKeys[] = {
      {"G5IDJ", "G5JEW"}, {"G5NRO", "G5OBR"}, {"G5IDR", "G5RST"}, {"G5IDD", "G5DZE"},
      {"G5IDB", "G5BUD"}, {"G5IDT", "G5UZG"}, {"G5IDK", "G5KKL"},
  };
  // Only the attribute is trimmed; the merged type must match exactly.
  const std::string_view name = plat::TrimView(attribute);
  for (const Pair& p : kKeys)
    if (p.attribute == name && p.mergedType == mergedType) return true;
  return false;
}

void bzMergeRules::offerKeyLine(mgObject& object, bool& found, std::size_t fieldCount,
                                std::string_view attribute, std::string_view lastField) {
  // Only the first key line of an object counts. A key line whose field count is not 4 clears the
  // key rather than leaving an earlier one in place.
  if (found || !isKeyLine(attribute, object.mergedType)) return;
  found = true;
  if (fieldCount == 4)
    object.mergeKey = plat::TrimView(splitFreeText(lastField).value);
  else
    object.mergeKey.clear();
}

void bzMergeRules::setHeaderFields(mgObject& object, const std::string_view* fields,
                                   std::size_t count) {
  // Fields past count read as empty. The record kind and name are kept untrimmed, the rest
  // trimmed.
  auto field = [&](std::size_t i) { return i < count ? fields[i] : std::string_view(); };
  object.recordKind = field(0);
  object.recordName = field(1);
  object.objectType = plat::TrimView(field(2));
  object.mergedType = mergedType(object.objectType);
  object.objectId = plat::TrimView(field(3));
  object.recordId = plat::TrimView(field(4));
  object.version = plat::TrimView(field(5));
}

void bzMergeRules::appendLine(int lineCode, const std::string_view* fields, std::size_t count,
                              bool hasSeparator, std::string_view comment, AnsiString& text,
                              mgObject::ReferenceLines& refs) const {
  const bool relation = lineCode == lcWG || lineCode == lcWL;
  // The reader folds the ";" and the comment of a D line into its last field.
  const bool freeText = lineCode == lcD && count == 4;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text.push_back(',');
    // The relation's name in field 1 gets the same head as relationRename gives.
    if (relation && i == 1) {
      const std::string_view name = fields[i];
      const std::size_t u = name.find('_');
      if (u == std::string_view::npos) {
        text.append(name);
      } else {
        text.append("G5R").append(name.substr(u + 1));
      }
    } else if (freeText && i == 3) {
      const FreeText t = splitFreeText(fields[i]);
      text.append(skipWhiteChars_ ? plat::TrimView(t.value) : t.value);
      text.push_back(';');
      if (!skipComments_) text.append(t.comment);
    } else {
      text.append(fields[i]);
    }
  }
  // For the free-text D line the separator and comment were already written from its last field,
  // so they are not written twice.
  if (hasSeparator && !freeText) text.push_back(';');
  if (!skipComments_ && !freeText) text.append(comment);
  text.append("\r\n");
  // Counts the reference lines of each kind in the object's reference record.
  if (lineCode == lcWG) mgObject::addLine(refs.wg);
  if (lineCode == lcWL) mgObject::addLine(refs.wl);
  if (lineCode == lcP) mgObject::addLine(refs.p);
}

bzMergeRules::Verdict bzMergeRules::makeNewRecordIds(mgObject& object, std::uint8_t currentKind) {
  const std::string_view type = object.objectType;
  // An object without an identifier sets none of the three flags below, so it falls to the last
  // branch and gets the part's prefix letter.
  const bool any = !object.objectId.empty();
  // Types repeat from object to object: the lists are searched once a type.
  if (!listsKnown_ || type != listsType_) {
    listsType_ = type;
    listsKnown_ = true;
    inDescriptive_ = isDescriptiveType(type);
    inGeometric_ = isGeometricType(type);
    inMerged_ = isMergedType(type);
  }
  const bool pD = any && inDescriptive_;
  const bool pG = any && inGeometric_;
  const bool pM = any && inMerged_;
  // Every call takes a number, refused objects included.
  object.newRecordId = plat::UIntToStr(nextRecordId_++);

  Verdict v;
  // The letter before the kept identifier: 0 for none, -1 while none is kept.
  int prefix = -1;
  // In a descriptive part, a type "G5G_BUD" with an identifier sets pG and gives
  // meGeometricInDescriptive. A type in no list gives the prefix 'O'.
  if (currentKind == kindDescriptive) {
    if (pD) {
      prefix = 0;
    } else if (pG) {
      v.code = meGeometricInDescriptive;
    } else if (pM) {
      v.code = meMergedTypeInPart;
    } else {
      prefix = 'O';
    }
  } else if (currentKind == kindGeometric) {
    if (pG) {
      prefix = 0;
    } else if (pD) {
      v.code = meDescriptiveInGeometric;
    } else if (pM) {
      v.code = meMergedTypeInPart;
    } else {
      prefix = 'G';
    }
  } else {
    v.code = meFileKindUndecided;
  }

  if (v.code == meMergedTypeInPart) {
    const TVarRec args[] = {TVarRec(type),
                            TVarRec(currentKind == kindDescriptive ? "opisowej" : "geometrycznej")};
    v.message = mapMessage(meMergedTypeInPart, args, 1);
  } else if (v.code == meFileKindUndecided) {
    v.message = mapMessage(meFileKindUndecided, nullptr, -1);
  } else if (v.code != 0) {
    const TVarRec typeArg[] = {TVarRec(type), TVarRec("")};
    v.message = mapMessage(static_cast<mgErrorCode>(v.code), typeArg, 0);
  }
  // A refused object keeps its earlier keptPrefix and its length is not checked.
  if (prefix < 0) return v;

  object.keptPrefix = static_cast<char>(prefix);
  // The length checked is that of the kept identifier with its prefix letter.
  if (object.keptIdSize() > kMaxIdLength) {
    v.code = ecIdTooLong;
    const AnsiString kept = object.keptId();
    const TVarRec args[] = {TVarRec(kept)};
    v.message = plat::Format(sxErrorText(ecIdTooLong), args, 0);
  }
  return v;
}

// Orders by identifier bytes, then by object type.
bool bzMergeRules::objectLess(const mgObject& a, const mgObject& b) {
  const int c = a.objectId.view().compare(b.objectId.view());
  if (c != 0) return c < 0;
  return a.objectType.view().compare(b.objectType.view()) < 0;
}

plat::LargeTable<std::size_t> bzMergeRules::sortedOrder(
    const plat::LargeTable<const mgObject*>& objects) {
  // The first 16 bytes of each identifier, zero-padded and big-endian, settle
  // most comparisons without touching the object: bytes compare unsigned,
  // and a padded prefix orders the same way as the identifier it starts.
  struct Entry {
    std::uint64_t head[2];
    std::size_t index;
  };
  // "AB" loads as 0x4142000000000000: at most 8 bytes are read, and the missing ones are zeros.
  auto load = [](const char* p, std::size_t n) {
    unsigned char b[8] = {};
    std::memcpy(b, p, std::min<std::size_t>(n, 8));
    std::uint64_t v = 0;
    for (const unsigned char c : b) v = v << 8 | c;
    return v;
  };
  const auto less = [&](const Entry& a, const Entry& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    if (objectLess(*objects[a.index], *objects[b.index])) return true;
    if (objectLess(*objects[b.index], *objects[a.index])) return false;
    // Of entries with equal keys, the one at the later position sorts first.
    return a.index > b.index;
  };
  // The order is total (equal keys go by position), so the parts sorted on
  // threads of their own and merged give the one sorted sequence there is.
  const std::size_t n = objects.size();
  constexpr std::size_t kPerPart = 16 * 1024;
  std::size_t parts = 1;
  while (parts < plat::coreCount() && n / (2 * parts) >= kPerPart) parts *= 2;
  std::vector<std::size_t> bounds(parts + 1);
  // Part k covers [n*k/parts, n*(k+1)/parts), so the parts together cover all n entries without
  // overlap.
  for (std::size_t k = 0; k <= parts; ++k) bounds[k] = n * k / parts;
  plat::LargeTable<Entry> entries(n);
  plat::eachPart(parts, [&](std::size_t k) {
    for (std::size_t i = bounds[k]; i < bounds[k + 1]; ++i) {
      const std::string_view id = objects[i]->objectId;
      const std::size_t size = id.size();
      entries[i] = {{load(id.data(), size), size > 8 ? load(id.data() + 8, size - 8) : 0}, i};
    }
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(bounds[k]),
              entries.begin() + static_cast<std::ptrdiff_t>(bounds[k + 1]), less);
  });
  assert(plat::allFilled(entries));
  plat::LargeTable<std::size_t> order(n);
  if (parts == 1) {
    for (std::size_t i = 0; i < n; ++i) order[i] = entries[i].index;
    assert(plat::allFilled(order));
    return order;
  }
  // The sorted parts are merged two by two, a level at a time, every merge
  // of a level shared out among as many threads as there are parts: each
  // writes an equal slice of the merge's output, whose start in each of the
  // two runs a binary search finds (no two entries are equal). The last
  // level writes the positions themselves.
  plat::LargeTable<Entry> merged(parts > 2 ? n : 0);
  // At each level, runs of width parts are merged in pairs: 1 with 1, then 2 with 2, and so on,
  // until one run is left.
  for (std::size_t width = 1; width < parts; width *= 2) {
    const bool last = 2 * width >= parts;
    const std::size_t slices = 2 * width;  // of each merge; parts in all
    plat::eachPart(parts, [&](std::size_t t) {
      // Thread t works on merge t / slices and writes slice t % slices of its output.
      const std::size_t pair = t / slices;
      const std::size_t slice = t % slices;
      const std::size_t a = bounds[2 * pair * width];
      const std::size_t m = bounds[(2 * pair + 1) * width];
      const std::size_t b = bounds[(2 * pair + 2) * width];
      const Entry* const left = entries.data() + a;
      const Entry* const right = entries.data() + m;
      const std::size_t leftSize = m - a;
      const std::size_t rightSize = b - m;
      // How many of the first k merged entries come from the left run.
      auto fromLeft = [&](std::size_t k) {
        // Of the first k outputs, at least k - rightSize must come from the left run and at most
        // min(k, leftSize) can.
        std::size_t lo = k > rightSize ? k - rightSize : 0;
        std::size_t hi = std::min(k, leftSize);
        while (lo < hi) {
          const std::size_t i = lo + (hi - lo) / 2;
          // The search looks for the smallest i for which left[i] does not come before the (k-i)th
          // right entry.
          if (less(left[i], right[k - i - 1]))
            lo = i + 1;
          else
            hi = i;
        }
        return lo;
      };
      // Each slice writes an equal share of the merged pair's b - a entries, starting at offset
      // from within the pair.
      const std::size_t from = (b - a) * slice / slices;
      const std::size_t to = (b - a) * (slice + 1) / slices;
      const std::size_t l0 = fromLeft(from);
      const std::size_t l1 = fromLeft(to);
      const Entry* l = left + l0;
      const Entry* const lEnd = left + l1;
      // The right run gives the outputs before from that the left run does not.
      const Entry* r = right + (from - l0);
      const Entry* const rEnd = right + (to - l1);
      auto mergeInto = [&](auto out) {
        while (l != lEnd && r != rEnd) out(less(*r, *l) ? *r++ : *l++);
        while (l != lEnd) out(*l++);
        while (r != rEnd) out(*r++);
      };
      if (last) {
        std::size_t* at = order.data() + a + from;
        mergeInto([&at](const Entry& e) { *at++ = e.index; });
      } else {
        Entry* at = merged.data() + a + from;
        mergeInto([&at](const Entry& e) { *at++ = e; });
      }
    });
    // The merged level becomes the input of the next one; the last level writes into order
    // instead.
    if (!last) entries.swap(merged);
  }
  assert(plat::allFilled(order));
  return order;
}

}  // namespace swde
