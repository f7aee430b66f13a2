// The second pass's lookups (mgObjectIndex) and decisions (mgResolver):
// objects of two inputs and the SO records written from them in, the
// merged records, their fresh record identifiers and their warnings out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "merge/Mgobject.h"
#include "merge/Mgobjectindex.h"
#include "merge/Mgrecord.h"
#include "merge/Mgresolver.h"
#include "platform/LargeMemory.h"
#include "support/EditedText.h"

using namespace swde;

namespace {

using testsupport::crlf;

using Missing = mgResolver::Missing;

// One run of a written record: its source (null: a line of the merge's own)
// and its counts of WG, WL and P lines.
struct WrittenRun {
  const mgObject* source;
  std::uint32_t wg, wl, p;
};

// A warning as the resolver gives it: its kind, the object it is on, the
// relation.
using Warning = std::tuple<Missing, const mgObject*, std::string>;

// Objects of both inputs and the SO records written from them.
struct Pass {
  mgObjectList lists[2];
  mgObjectIndex indexes[2]{mgObjectIndex(lists[0]), mgObjectIndex(lists[1])};
  mgResolver resolver{indexes[0], indexes[1]};
  std::string records;
  std::vector<mgWrittenRecord> written;

  mgObject& object(int input, const std::string& type, const std::string& id,
                   const std::string& recordId, const std::string& newId,
                   const std::string& version = "11") {
    auto o = std::make_unique<mgObject>();
    o->fileIndex = input;
    o->objectType = type;
    o->objectId = id;
    o->recordId = recordId;
    o->newRecordId = newId;
    o->version = version;
    mgObject& ref = *o;
    lists[input].push_back(std::move(o));
    return ref;
  }

  void record(const std::vector<std::string>& lines, const std::vector<WrittenRun>& runs) {
    const std::string text = crlf(lines);
    records += text;
    mgWrittenRecord w;
    for (const WrittenRun& r : runs) {
      mgWrittenRun& run = w.runs[w.count++];
      run.source = r.source;
      run.lines.wg = r.wg;
      run.lines.wl = r.wl;
      run.lines.p = r.p;
    }
    w.textLength = text.size();
    written.push_back(w);
  }

  // Each list in the order of (identifier, type), objects of one key in the
  // reverse of the order made, as the first pass leaves it; then indexed.
  void sortAndIndex() {
    for (int k = 0; k < 2; ++k) {
      std::reverse(lists[k].begin(), lists[k].end());
      std::stable_sort(lists[k].begin(), lists[k].end(), [](const auto& a, const auto& b) {
        return std::tie(a->objectId, a->objectType) < std::tie(b->objectId, b->objectType);
      });
      indexes[k].build();
    }
  }

  // The records resolved as one chunk, their fresh identifiers numbered
  // from next on as the pass numbers them (after raising next by one).
  struct Out {
    bool resolved;
    std::string text;
    std::vector<Warning> warnings;
    std::uint64_t next;
  };
  Out resolve(std::uint64_t next) const {
    mgResolver::Chunk chunk;
    Out out;
    out.resolved = resolver.resolveChunk(records, written.data(), written.size(), chunk);
    std::size_t from = 0;
    for (const std::size_t at : chunk.fresh) {
      out.text += std::string_view(chunk.text).substr(from, at - from);
      out.text += std::to_string(++next);
      from = at;
    }
    out.text += std::string_view(chunk.text).substr(from);
    for (const mgResolver::Chunk::Warning& w : chunk.warnings)
      out.warnings.emplace_back(w.kind, w.source, std::string(w.relation));
    out.next = next;
    return out;
  }
};

TEST(MgResolver, RelationTargets) {
  struct Case {
    const char* what;
    // Fills the pass; the warnings it expects.
    std::vector<Warning> (*fill)(Pass& p);
    std::vector<std::string> merged;
    std::uint64_t next;  // after the records, from 41
  };
  const Case cases[] = {
      {"WL by record identifier in the line's own input; the same relation to the same target "
       "once, another relation to it kept",
       [](Pass& p) -> std::vector<Warning> {
         mgObject& d = p.object(0, "G5O_DZE", "D1", "5", "1");
         p.object(0, "G5KLU", "K1", "12", "7");
         p.object(1, "G5PKT", "P12", "12", "9");  // the same record id in the other input
         p.record({"RD,DZIALKA,G5O_DZE,D1,1,11;", "D,G5PEW,D,1;", "D,G5IDD,D,1;", "WL,G5RDZE,12;",
                   "WL,G5RDZE,12;", "WL,G5RKLU,12;", "X;"},
                  {{&d, 0, 3, 0}});
         return {};
       },
       {"RD,DZIALKA,G5O_DZE,D1,1,11;", "D,G5PEW,D,1;", "D,G5IDD,D,1;", "WL,G5RDZE,7;",
        "WL,G5RKLU,7;", "X;"},
       41},
      {"WG becomes WL to the current version; without one, to the version read first",
       [](Pass& p) -> std::vector<Warning> {
         mgObject& g = p.object(1, "G5G_DZE", "D1", "3", "2");
         p.object(1, "G5JDR", "ABC", "20", "20", "12");
         p.object(1, "G5JDR", "ABC", "21", "21", "11");
         p.object(1, "G5JDR", "ABC", "22", "22", "12");
         p.object(0, "G5JDR", "ABC", "23", "23", "11");  // another input
         p.object(1, "G5UDZ", "U1", "40", "40", "12");
         p.object(1, "G5UDZ", "U1", "41", "41", "22");
         p.object(1, "G5UDW", "U1", "42", "42", "11");  // another type of that id
         p.record({"RD,DZIALKA,G5G_DZE,D1,2,11;", "WG,G5RJDR,G5JDR,ABC;", "WG,G5RUDZ,G5UDZ,U1;",
                   "WG,G5RJDR,G5JDR,ABC;", "X;"},
                  {{&g, 2, 0, 0}, {&g, 1, 0, 0}});
         return {};
       },
       {"RD,DZIALKA,G5G_DZE,D1,2,11;", "WL,G5RJDR,21;", "WL,G5RUDZ,40;", "X;"},
       41},
      {"unresolved: WL and P,K take fresh numbers, WG and P,P stay, each with its warning on "
       "the line's object",
       [](Pass& p) -> std::vector<Warning> {
         mgObject& d = p.object(0, "G5O_DZE", "D1", "5", "1");
         p.object(1, "G5PKT", "305", "305", "9");  // in the other input only
         p.record({"RO,DZIALKA,G5O_DZE,D1,1,11;", "GL;", "P,K,305;", "P,P,G5PKT,305;", "PZ;", "GX;",
                   "WL,G5RDZE,99;", "WL,G5RDZE,99;", "WG,G5RJDR,G5JDR,NIE;", "X;"},
                  {{&d, 1, 2, 2}});
         return {{Missing::vertex, &d, ""},
                 {Missing::vertex, &d, ""},
                 {Missing::target, &d, "G5RDZE"},
                 {Missing::target, &d, "G5RDZE"},
                 {Missing::target, &d, "G5RJDR"}};
       },
       {"RO,DZIALKA,G5O_DZE,D1,1,11;", "GL;", "P,K,42;", "P,P,G5PKT,305;", "PZ;", "GX;",
        "WL,G5RDZE,43;", "WL,G5RDZE,44;", "WG,G5RJDR,G5JDR,NIE;", "X;"},
       44},
      {"P lines are vertices: each resolved one written, also twice the same; P,G as it stands",
       [](Pass& p) -> std::vector<Warning> {
         mgObject& g = p.object(1, "G5G_BUD", "B1", "3", "2");
         p.object(1, "G5PKT", "7", "70", "17");
         p.record({"RO,BUD,G5G_BUD,B1,2,11;", "GL;", "P,P,G5PKT,7;", "P,K,70;", "P,P,G5PKT,7;",
                   "P,G,5712345.12,6543210.34,;pomiar", "PZ;", "GX;", "WL,G5RPKT,70;", "X;"},
                  {{&g, 0, 0, 4}, {&g, 0, 1, 0}});
         return {};
       },
       {"RO,BUD,G5G_BUD,B1,2,11;", "GL;", "P,K,17;", "P,K,17;", "P,K,17;",
        "P,G,5712345.12,6543210.34,;pomiar", "PZ;", "GX;", "WL,G5RPKT,17;", "X;"},
       41},
      {"the merge's own lines stay as written, with no warning; comment lines go",
       [](Pass& p) -> std::vector<Warning> {
         mgObject& s = p.object(1, "G5G_UZG", "U1", "3", "2");
         p.object(1, "G5OBR", "O1", "15", "99");  // a record id the line does not mean
         p.record({"RD,,G5UZG,U1,2,11;", "C;komentarz", "D,G5PEW,D,1;", "WL,G5ROBR,15;",
                   "WL,G5ROBR,16;", "P,K,16;", "X;"},
                  {{&s, 0, 0, 0}, {&s, 0, 0, 0}, {nullptr, 0, 2, 1}});
         return {};
       },
       {"RD,,G5UZG,U1,2,11;", "D,G5PEW,D,1;", "WL,G5ROBR,15;", "WL,G5ROBR,16;", "P,K,16;", "X;"},
       41},
      {"a pair: every run's lines are looked up in the input of its object",
       [](Pass& p) -> std::vector<Warning> {
         mgObject& d = p.object(0, "G5O_DZE", "D1", "5", "3");
         mgObject& g = p.object(1, "G5G_DZE", "D1", "6", "3");
         p.object(0, "G5PKT", "2", "2", "10");
         p.object(1, "G5PKT", "2", "2", "11");
         p.record({"RO,DZIALKA,G5DZE,D1,3,11;", "GL;", "P,P,G5PKT,2;", "PZ;", "GX;", "D,G5PEW,D,1;",
                   "WL,G5RKLU,2;", "WG,G5RPKT,G5PKT,2;", "WG,G5RJDR,G5JDR,X;", "X;"},
                  {{&g, 0, 0, 1}, {&d, 0, 1, 0}, {&g, 2, 0, 0}});
         return {{Missing::target, &g, "G5RJDR"}};
       },
       {"RO,DZIALKA,G5DZE,D1,3,11;", "GL;", "P,K,11;", "PZ;", "GX;", "D,G5PEW,D,1;",
        "WL,G5RKLU,10;", "WL,G5RPKT,11;", "WG,G5RJDR,G5JDR,X;", "X;"},
       41},
      {"fields trimmed, the same pair dropped again in the next record no more",
       [](Pass& p) -> std::vector<Warning> {
         mgObject& a = p.object(0, "G5KLU", "K1", "1", "1");
         mgObject& b = p.object(0, "G5KLU", "K2", "2", "2");
         p.record({"RD,,G5KLU,K1,1,;", "WL, G5RKLU , 2 ;", "X;"}, {{&a, 0, 1, 0}});
         p.record({"RD,,G5KLU,K2,2,;", "WL,G5RKLU,2;", "X;"}, {{&b, 0, 1, 0}});
         return {};
       },
       {"RD,,G5KLU,K1,1,;", "WL,G5RKLU,2;", "X;", "RD,,G5KLU,K2,2,;", "WL,G5RKLU,2;", "X;"},
       41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pass p;
    const std::vector<Warning> warnings = c.fill(p);
    p.sortAndIndex();
    const Pass::Out out = p.resolve(41);  // the first pass gave 1 to 41
    EXPECT_TRUE(out.resolved);
    EXPECT_EQ(out.text, crlf(c.merged));
    EXPECT_EQ(out.warnings, warnings);
    EXPECT_EQ(out.next, c.next);
  }
}

// Many pairs for one object: past the few the set scans it indexes them,
// and still drops each pair seen before (and only those).
TEST(MgResolver, TargetSetDropsEveryPairSeenBeforeAtAnySize) {
  mgResolver::TargetSet set;
  for (int round = 0; round < 2; ++round) {
    set.clear();
    for (int i = 0; i < 100; ++i) {
      const std::string id = std::to_string(i);
      EXPECT_TRUE(set.insert("G5RKLU", id)) << i;
      EXPECT_TRUE(set.insert("G5RDZE", id)) << i;
      EXPECT_FALSE(set.insert("G5RKLU", id)) << i;
      // The key's fields are not run together.
      EXPECT_TRUE(set.insert("G5RKLU" + id, "")) << i;
    }
    for (int i = 0; i < 100; i += 7) EXPECT_FALSE(set.insert("G5RDZE", std::to_string(i))) << i;
  }
}

// Records the resolver cannot read as the record walk would: the walk then
// does the pass, so a chunk of them is refused whole.
TEST(MgResolver, RecordsTheWalkReadsAnotherWayAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    WrittenRun run;
    int textDelta;      // bytes the written record counts beyond its text
    const char* after;  // text after the records
  };
  const Case cases[] = {
      {"more relation lines than counted",
       {"RD,,G5O_DZE,D1,1,11;", "WL,G5RKLU,5;", "WL,G5RKLU,5;", "X;"},
       {nullptr, 0, 1, 0},
       0,
       ""},
      {"a line of another kind than counted",
       {"RD,,G5O_DZE,D1,1,11;", "WG,G5RKLU,G5KLU,5;", "X;"},
       {nullptr, 0, 1, 0},
       0,
       ""},
      {"fewer relation lines than counted",
       {"RD,,G5O_DZE,D1,1,11;", "WL,G5RKLU,5;", "X;"},
       {nullptr, 0, 1, 1},
       0,
       ""},
      {"a relation line short of its fields",
       {"RD,,G5O_DZE,D1,1,11;", "WG,G5RKLU,G5KLU;", "X;"},
       {nullptr, 1, 0, 0},
       0,
       ""},
      {"a line no reading tells",
       {"RD,,G5O_DZE,D1,1,11;", "wl,G5RKLU,5;", "X;"},
       {nullptr, 0, 0, 0},
       0,
       ""},
      {"a carriage return inside a line",
       {"RD,,G5O_DZE,D1,1,11;", "D,G5PEW,\rD,1;", "X;"},
       {nullptr, 0, 0, 0},
       0,
       ""},
      {"a record longer than the text", {"RD,,G5KLU,K1,1,;", "X;"}, {nullptr, 0, 0, 0}, 1, ""},
      {"text left after the records", {"RD,,G5KLU,K1,1,;", "X;"}, {nullptr, 0, 0, 0}, 0, "X;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pass p;
    p.record(c.lines, {c.run});
    p.written.back().textLength += c.textDelta;
    p.records += c.after;
    p.sortAndIndex();
    EXPECT_FALSE(p.resolve(41).resolved);
  }
}

TEST(MgResolver, LineKinds) {
  using Line = mgResolver::Line;
  struct Case {
    const char* line;
    Line kind;
  };
  const Case cases[] = {
      {"WG,G5RJDR,G5JDR,1;", Line::wg},
      {"WL,G5RKLU,2;", Line::wl},
      {"P,K,3;", Line::p},
      {"C;uwaga", Line::comment},
      {"C,x;", Line::comment},
      {"D,G5PEW,D,1;", Line::other},
      {"X;", Line::other},
      {"WX,1;", Line::other},
      {"PZ;", Line::other},
      {"WG;", Line::unknown},
      {"P;", Line::unknown},
      {"WL", Line::unknown},
      {"", Line::unknown},
      {",1;", Line::unknown},
      {"D G5PEW;", Line::unknown},
      {"d,G5PEW;", Line::unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(mgResolver::lineOf(c.line)), static_cast<int>(c.kind)) << c.line;
}

// The count eight bytes at a time against a plain count, over random texts
// of every length around a word and of bytes from the whole range.
TEST(MgResolver, CountByteEqualsAPlainCount) {
  std::mt19937 random(42);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 40, '\0');
    const bool few = round % 2 == 0;  // bytes near the one counted
    for (char& c : text)
      c = static_cast<char>(few ? '\r' + static_cast<int>(random() % 3) - 1 : random() % 256);
    const char c = few ? '\r' : static_cast<char>(random() % 256);
    const std::size_t plain = static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
    ASSERT_EQ(mgResolver::countByte(text, c), plain) << round;
  }
}

// ---------------------------------------------------------------------------
// The lookups

TEST(MgObjectIndex, VersionsThatCountAsCurrent) {
  struct Case {
    const char* version;
    bool current;
  };
  const Case cases[] = {{"", true},   {"1", true},  {"123", true}, {"10", true},  {"21", true},
                        {"20", true}, {"11", true}, {"12", false}, {"0A", false}, {"22", false}};
  for (const Case& c : cases)
    EXPECT_EQ(mgObjectIndex::isCurrentVersion(c.version), c.current) << "'" << c.version << "'";
}

// By identifier and by record identifier, in the input asked only; the
// same through the index and through the list's own order (before the
// index is built).
TEST(MgObjectIndex, TargetLookupsByIdentifierAndInput) {
  Pass p;
  p.object(0, "G5JDR", "A", "1", "1", "12");
  p.object(0, "G5JDR", "A", "2", "2", "10");
  p.object(0, "G5JDR", "B", "3", "3");
  p.object(0, "G5KLU", "K", "3", "6");  // a record identifier met twice: the first kept
  p.object(1, "G5JDR", "A", "4", "4");
  p.sortAndIndex();
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "searched");
    if (!indexed)
      for (mgObjectIndex& i : p.indexes) i.release();
    auto found = [&](const char* type, const char* id, int input) {
      const mgObject* o = p.resolver.findById(type, id, input);
      return o ? std::string(o->newRecordId) : std::string("-");
    };
    EXPECT_EQ(found("G5JDR", "A", 0), "2");
    EXPECT_EQ(found("G5JDR", "A", 1), "4");
    EXPECT_EQ(found("G5JDR", "B", 0), "3");
    EXPECT_EQ(found("G5JDR", "C", 0), "-");
    EXPECT_EQ(found("G5JDW", "A", 0), "-");
    EXPECT_EQ(found("G5JDR", "A", -1), "-");
    EXPECT_EQ(found("G5JDR", "A", 2), "-");
  }
  for (mgObjectIndex& i : p.indexes) i.build();
  auto byRecord = [&](const char* recordId, int input) {
    const mgObject* o = p.resolver.findByRecordId(recordId, input);
    return o ? std::string(o->newRecordId) : std::string("-");
  };
  EXPECT_EQ(byRecord("3", 0), "3");
  EXPECT_EQ(byRecord("4", 0), "-");
  EXPECT_EQ(byRecord("4", 1), "4");
  EXPECT_EQ(byRecord("1", 1), "-");
  EXPECT_EQ(byRecord("1", 2), "-");
}

// Built from the objects in the order they were made (their memory order)
// the index finds what the build in the list's order finds: many objects,
// keys of several versions, record identifiers met twice.
TEST(MgObjectIndex, BuildInMadeOrderFindsWhatTheListOrderFinds) {
  constexpr std::size_t kObjects = 20000;
  mgObjectList listed, ordered;
  plat::LargeTable<mgObject*> made;
  std::mt19937 random(7);
  for (std::size_t i = 0; i < kObjects; ++i) {
    for (mgObjectList* list : {&listed, &ordered}) {
      auto o = std::make_unique<mgObject>();
      o->objectType = i % 3 == 0 ? "G5JDR" : "G5KLU";
      o->objectId = std::to_string(i % 5000);
      o->recordId = std::to_string(i % 15000);
      o->newRecordId = std::to_string(i);
      o->version = i % 7 == 0 ? "12" : "11";
      list->push_back(std::move(o));
    }
  }
  // Shuffled alike, then sorted alike: ordered notes where each went.
  std::vector<std::size_t> order(kObjects);
  for (std::size_t i = 0; i < kObjects; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  for (const std::unique_ptr<mgObject>& o : ordered) made.push_back(o.get());
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(ordered[a]->objectId, ordered[a]->objectType) <
           std::tie(ordered[b]->objectId, ordered[b]->objectType);
  });
  plat::LargeTable<std::size_t> from;
  mgObjectList sortedListed, sortedOrdered;
  for (std::size_t at : order) {
    from.push_back(at);
    sortedListed.push_back(std::move(listed[at]));
    sortedOrdered.push_back(std::move(ordered[at]));
  }
  mgObjectIndex plain(sortedListed), inMadeOrder(sortedOrdered);
  plain.build();
  inMadeOrder.build(made, from);
  for (std::size_t i = 0; i < 16000; i += 3) {
    const std::string id = std::to_string(i);
    for (const char* type : {"G5JDR", "G5KLU"}) {
      const mgObject* a = plain.findById(type, id);
      const mgObject* b = inMadeOrder.findById(type, id);
      ASSERT_EQ(a == nullptr, b == nullptr) << type << " " << id;
      if (a) {
        ASSERT_EQ(a->newRecordId, b->newRecordId) << type << " " << id;
      }
    }
    const mgObject* a = plain.findByRecordId(id);
    const mgObject* b = inMadeOrder.findByRecordId(id);
    ASSERT_EQ(a == nullptr, b == nullptr) << id;
    if (a) {
      ASSERT_EQ(a->newRecordId, b->newRecordId) << id;
    }
  }
}

}  // namespace
