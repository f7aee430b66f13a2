// The pairing of the objects of two lists: the steps it decides, the
// findings in the order of the walks, the records written from the steps,
// and the special objects matched with their precincts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "merge/MgLists.h"
#include "merge/Mgerrors.h"
#include "merge/Mgpairing.h"
#include "merge/Mgwalk.h"

using namespace swde;
using mgtest::crlf;
using mgtest::Lists;

namespace {

const mgPairing::Stop kNoStop = [] { return false; };

// A finding as the test tells it: the object's input, its number and the
// code.
struct Seen {
  int input;
  std::string object;  // its new record identifier, its number as made
  int code;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.input << ", " << s.object << ", " << s.code << "}";
}

struct Walked {
  std::string so;  // the records of both walks and the special objects
  std::vector<Seen> findings;
  std::size_t pairs = 0;
};

void take(const mgPairing::Found& found, Walked& w, std::vector<mgObject*>& special,
          std::vector<mgObject*>& precincts) {
  for (const mgPairing::Finding& f : found.findings)
    w.findings.push_back({f.object->fileIndex, f.object->newRecordId.str(), f.code});
  special.insert(special.end(), found.special.begin(), found.special.end());
  precincts.insert(precincts.end(), found.precincts.begin(), found.precincts.end());
}

// Both walks as the merge makes them: each list's steps, their findings and
// their records chunk by chunk in order; then the special objects set aside,
// with their precinct where one is found (20006 where none is).
Walked walk(Lists& l, bool oneThread = false) {
  Walked w;
  const mgRecordWriter writer = l.writer();
  mgPairing pairing(oneThread);
  std::vector<mgObject*> special, precincts;
  mgRecordBatch batch;
  for (int input = 0; input < 2; ++input) {
    const mgObjectList& list = l.objects[input];
    mgPairing::Steps steps;
    EXPECT_TRUE(input == 0 ? pairing.pairFirst(l.objects[0], l.objects[1], steps, kNoStop)
                           : pairing.pairSecond(l.objects[1], steps, kNoStop));
    EXPECT_EQ(steps.size(), list.size());
    mgPairing::Found found;
    EXPECT_TRUE(mgPairing::findingsOf(list, steps, found, kNoStop));
    take(found, w, special, precincts);
    for (std::size_t from = 0; from < list.size(); from += mgwalk::kObjectsPerChunk)
      mgPairing::writeChunk(list, steps, from,
                            std::min(list.size(), from + mgwalk::kObjectsPerChunk), writer, batch);
  }
  w.pairs = pairing.pairsMade();
  const mgPrecincts byKey(precincts);
  for (mgObject* s : special) {
    const mgPrecincts::Match m = byKey.match(*s);
    if (m.precinct) {
      writer.writeWithPrecinct(*s, m.precinct->newRecordId, batch);
    } else {
      if (m.lacking)
        w.findings.push_back({s->fileIndex, s->newRecordId.str(), meNoPrecinctForObject});
      writer.writeAlone(*s, false, batch);
    }
  }
  w.so = batch.text;
  return w;
}

TEST(mgPairing, PairingRules) {
  struct Case {
    const char* what;
    void (*fill)(Lists& l);
    std::string so;
    std::vector<Seen> findings;
  };
  const Case cases[] = {
      {"descriptive part first: one record under its header, geometry first",
       [](Lists& l) {
         l.add(0, "G5O_DZE", "146501_1.0001.12");
         l.add(1, "G5G_DZE", "146501_1.0001.12");
       },
       crlf({"RO,R1,G5DZE,I1,1,11;", "P,P,G5PKT,2;", "D,G5PEW,D,1;", "WL,G5RDZE,1;",
             "WG,G5RPKT,G5PKT,2;", "X;"}),
       {}},
      {"geometric part first: the same record",
       [](Lists& l) {
         l.add(0, "G5G_DZE", "146501_1.0001.12");
         l.add(1, "G5O_DZE", "146501_1.0001.12");
       },
       crlf({"RO,R2,G5DZE,I2,2,11;", "P,P,G5PKT,1;", "D,G5PEW,D,2;", "WL,G5RDZE,2;",
             "WG,G5RPKT,G5PKT,1;", "X;"}),
       {}},
      {"outdated object alone, and its partner alone without it",
       [](Lists& l) {
         l.add(0, "G5O_DZE", "K", "20");
         l.add(1, "G5G_DZE", "K");
       },
       crlf({"RD,R1,G5O_DZE,I1,1,20;", "D,G5PEW,D,1;", "WL,G5RDZE,1;", "X;",
             "RO,R2,G5G_DZE,I2,2,11;", "P,P,G5PKT,2;", "D,G5IDD,D,K;", "WG,G5RPKT,G5PKT,2;", "X;"}),
       {{0, "1", meObjectOutdated}, {1, "2", meNoTypeForObject}}},
      {"no partner of that type: 20001 on both",
       [](Lists& l) {
         l.add(0, "G5O_DZE", "K");
         l.add(1, "G5G_BUD", "K");
       },
       crlf({"RD,R1,G5O_DZE,I1,1,11;", "D,G5PEW,D,1;", "WL,G5RDZE,1;", "X;",
             "RO,R2,G5G_BUD,I2,2,11;", "P,P,G5PKT,2;", "D,G5IDD,D,K;", "WG,G5RPKT,G5PKT,2;", "X;"}),
       {{0, "1", meNoTypeForObject}, {1, "2", meNoTypeForObject}}},
      {"the only partner of the key is outdated: 20002",
       [](Lists& l) {
         l.add(0, "G5G_DZE", "K");
         l.add(1, "G5O_DZE", "K", "20");
       },
       crlf({"RO,R1,G5G_DZE,I1,1,11;", "P,P,G5PKT,1;", "D,G5IDD,D,K;", "WG,G5RPKT,G5PKT,1;", "X;",
             "RD,R2,G5O_DZE,I2,2,20;", "D,G5PEW,D,2;", "WL,G5RDZE,2;", "X;"}),
       {{0, "1", meNoPartForObject}, {1, "2", meNoTypeForObject}}},
      {"a partner of the same part is none; the next of the key is taken",
       [](Lists& l) {
         l.add(0, "G5O_DZE", "K");
         l.add(1, "G5O_DZE", "K");
         l.add(1, "G5G_DZE", "K");
       },
       crlf({"RO,R1,G5DZE,I1,1,11;", "P,P,G5PKT,3;", "D,G5PEW,D,1;", "WL,G5RDZE,1;",
             "WG,G5RPKT,G5PKT,3;", "X;", "RD,R2,G5O_DZE,I2,2,11;", "D,G5PEW,D,2;", "WL,G5RDZE,2;",
             "X;"}),
       {{1, "2", meObjectMergedBefore}}},
      {"a key merged before, in the first input",
       [](Lists& l) {
         l.add(0, "G5O_DZE", "K");
         l.add(0, "G5G_DZE", "K");
         l.add(1, "G5G_DZE", "K");
       },
       crlf({"RO,R1,G5DZE,I1,1,11;", "P,P,G5PKT,3;", "D,G5PEW,D,1;", "WL,G5RDZE,1;",
             "WG,G5RPKT,G5PKT,3;", "X;", "RO,R2,G5G_DZE,I2,2,11;", "P,P,G5PKT,2;", "D,G5IDD,D,K;",
             "WG,G5RPKT,G5PKT,2;", "X;"}),
       {{0, "2", meObjectMergedBefore}}},
      {"objects without a key never pair",
       [](Lists& l) {
         l.add(0, "G5O_DZE", "");
         l.add(1, "G5G_DZE", "");
       },
       crlf({"RD,R1,G5O_DZE,I1,1,11;", "D,G5PEW,D,1;", "WL,G5RDZE,1;", "X;",
             "RO,R2,G5G_DZE,I2,2,11;", "P,P,G5PKT,2;", "D,G5IDD,D,;", "WG,G5RPKT,G5PKT,2;", "X;"}),
       {{0, "1", meNoTypeForObject}, {1, "2", meNoTypeForObject}}},
      {"objects outside the parts alone in place, without a finding, whatever their version",
       [](Lists& l) {
         l.add(0, "G5KLU", "K", "");
         l.add(0, "G5O_DZE", "K");
         l.add(1, "G5PKT", "");
         l.add(1, "G5G_DZE", "K");
         l.add(1, "G5PKT", "", "20");
       },
       crlf({"RP,R1,G5KLU,I1,1,;", "D,G5PEW,D,1;", "X;", "RO,R2,G5DZE,I2,2,11;", "P,P,G5PKT,4;",
             "D,G5PEW,D,2;", "WL,G5RDZE,2;", "WG,G5RPKT,G5PKT,4;", "X;", "RP,R3,G5PKT,I3,3,11;",
             "D,G5PEW,D,3;", "X;", "RP,R5,G5PKT,I5,5,20;", "D,G5PEW,D,5;", "X;"}),
       {}},
      {"special objects last: with their precinct's relation, or 20006; RST as its merged type",
       [](Lists& l) {
         l.add(0, "G5G_UZG", "146501_1.0001.K7");
         l.add(0, "G5O_OBR", "146501_1.0001");
         l.add(0, "G5G_RST", "R");
         l.add(1, "G5G_KKL", "146501_1.0002.K1");  // no such precinct
         l.add(1, "G5G_OBR", "146501_1.0001");
         l.add(1, "G5G_UZG", "146501_1.0001");  // one dot: no precinct's key
       },
       crlf({"RO,R2,G5OBR,I2,2,11;", "P,P,G5PKT,5;", "D,G5PEW,D,2;", "WL,G5RDZE,2;",
             "WG,G5RPKT,G5PKT,5;", "X;", "RP,R1,G5UZG,I1,1,11;", "D,G5PEW,D,1;", "WL,G5ROBR,2;",
             "X;", "RP,R3,G5RST,I3,3,11;", "D,G5PEW,D,3;", "X;", "RP,R4,G5G_KKL,I4,4,11;",
             "D,G5PEW,D,4;", "X;", "RP,R6,G5G_UZG,I6,6,11;", "D,G5PEW,D,6;", "X;"}),
       {{1, "4", meNoPrecinctForObject}, {1, "6", meNoPrecinctForObject}}},
      {"order: the first input's list with its pairs, then the second's not merged",
       [](Lists& l) {
         l.add(0, "G5O_BUD", "B1");
         l.add(0, "G5KLU", "");
         l.add(0, "G5O_DZE", "D1");
         l.add(1, "G5G_DZE", "D1");
         l.add(1, "G5PKT", "");
         l.add(1, "G5G_BUD", "B1");
       },
       crlf({"RO,R1,G5BUD,I1,1,11;", "P,P,G5PKT,6;", "D,G5PEW,D,1;", "WL,G5RDZE,1;",
             "WG,G5RPKT,G5PKT,6;", "X;", "RP,R2,G5KLU,I2,2,11;", "D,G5PEW,D,2;", "X;",
             "RO,R3,G5DZE,I3,3,11;", "P,P,G5PKT,4;", "D,G5PEW,D,3;", "WL,G5RDZE,3;",
             "WG,G5RPKT,G5PKT,4;", "X;", "RP,R5,G5PKT,I5,5,11;", "D,G5PEW,D,5;", "X;"}),
       {}},
      {"empty lists", [](Lists&) {}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lists l;
    c.fill(l);
    const Walked w = walk(l);
    EXPECT_EQ(w.so, c.so);
    EXPECT_EQ(w.findings, c.findings);
  }
}

// The steps: a pair's names its partner, which is marked merged and has no
// way of its own in the second list; a precinct's pair is noted as such;
// each pair counts once.
TEST(mgPairing, StepsOfAPairAndOfWhatItLeaves) {
  Lists l;
  mgObject& g = l.add(0, "G5G_DZE", "K");
  mgObject& p = l.add(0, "G5O_OBR", "P");
  mgObject& d = l.add(1, "G5O_DZE", "K");
  mgObject& again = l.add(1, "G5O_DZE", "K");  // a pair of its key came before
  mgObject& other = l.add(1, "G5G_BUD", "K");  // no partner of its type
  mgObject& q = l.add(1, "G5G_OBR", "P");
  mgPairing pairing;
  mgPairing::Steps first, second;
  ASSERT_TRUE(pairing.pairFirst(l.objects[0], l.objects[1], first, kNoStop));
  ASSERT_TRUE(pairing.pairSecond(l.objects[1], second, kNoStop));
  EXPECT_EQ(pairing.pairsMade(), 2u);
  EXPECT_EQ(first[0].way, mgPairing::Way::paired);
  EXPECT_EQ(first[0].partner, &d);
  EXPECT_FALSE(first[0].precinct);
  EXPECT_EQ(first[1].way, mgPairing::Way::paired);
  EXPECT_EQ(first[1].partner, &q);
  EXPECT_TRUE(first[1].precinct);
  EXPECT_TRUE(d.merged);
  EXPECT_TRUE(q.merged);
  EXPECT_FALSE(again.merged || other.merged || g.merged || p.merged);
  EXPECT_EQ(second[0].way, mgPairing::Way::none);
  EXPECT_EQ(second[1].way, mgPairing::Way::before);
  EXPECT_EQ(second[2].way, mgPairing::Way::alone);
  EXPECT_EQ(second[3].way, mgPairing::Way::none);
}

// Lists long enough to be paired and written in many chunks on several
// threads: the records come in the order of the walks, each finding in that
// order too, and a key's first pair decides for objects of that key in
// later chunks; the same when the candidates are gathered on one thread.
TEST(mgPairing, ManyObjectsKeepTheOrderOfTheWalks) {
  for (const bool oneThread : {false, true}) {
    SCOPED_TRACE(oneThread ? "one thread" : "every core");
    Lists l;
    constexpr int kParcels = 10000;
    std::vector<mgObject*> first;
    for (int i = 0; i < kParcels; ++i) {
      // k10 is outdated here, and current again in a later chunk.
      first.push_back(&l.add(0, "G5O_DZE", "k" + std::to_string(i), i == 10 ? "20" : "11"));
      if (i == 5000) first.push_back(&l.add(0, "G5O_DZE", "k3"));   // k3 was paired before
      if (i == 9000) first.push_back(&l.add(0, "G5O_DZE", "k10"));  // k10 pairs here
    }
    std::vector<mgObject*> partners(kParcels, nullptr);
    for (int i = 0; i < kParcels; ++i)
      if (i % 7 != 0) partners[i] = &l.add(1, "G5G_DZE", "k" + std::to_string(i));
    const Walked w = walk(l, oneThread);

    // The descriptive objects' numbers in the order of the records, and the
    // geometry each record holds.
    std::vector<std::string> numbers, geometry;
    for (std::size_t at = w.so.find("\r\nD,G5PEW,D,"); at != std::string::npos;
         at = w.so.find("\r\nD,G5PEW,D,", at + 1)) {
      numbers.push_back(w.so.substr(at + 12, w.so.find(';', at) - at - 12));
      const std::size_t head = w.so.rfind("X;\r\n", at);
      const std::size_t p = w.so.find("P,P,G5PKT,", head == std::string::npos ? 0 : head);
      geometry.push_back(p < at ? w.so.substr(p + 10, w.so.find(';', p) - p - 10) : "");
    }
    ASSERT_EQ(numbers.size(), first.size());
    std::vector<Seen> want;
    for (std::size_t j = 0; j < first.size(); ++j) {
      const mgObject& o = *first[j];
      SCOPED_TRACE(o.recordName.str());
      EXPECT_EQ(numbers[j], o.newRecordId.str());
      const int key = std::stoi(o.mergeKey.str().substr(1));
      const std::string n = o.newRecordId.str();
      const bool repeated = key == 3 && &o != first[3];
      std::string partner;
      if (o.version == "20") {
        want.push_back({0, n, meObjectOutdated});
      } else if (repeated) {
        want.push_back({0, n, meObjectMergedBefore});
      } else if (!partners[key]) {
        want.push_back({0, n, meNoTypeForObject});
      } else {
        partner = std::to_string(10002 + key - key / 7);
        EXPECT_TRUE(partners[key]->merged);
      }
      EXPECT_EQ(geometry[j], partner);
    }
    EXPECT_EQ(w.findings, want);
  }
}

// A stop ends each walk where it comes: the decisions and the findings
// report it, the findings as far as they got.
TEST(mgPairing, AStopEndsTheWalks) {
  Lists l;
  for (int i = 0; i < 3; ++i) l.add(0, "G5O_DZE", "k" + std::to_string(i), "20");
  l.add(1, "G5G_DZE", "x");
  const mgPairing::Stop stopped = [] { return true; };
  mgPairing pairing;
  mgPairing::Steps steps;
  EXPECT_FALSE(pairing.pairFirst(l.objects[0], l.objects[1], steps, stopped));
  EXPECT_FALSE(pairing.pairSecond(l.objects[1], steps, stopped));

  ASSERT_TRUE(pairing.pairFirst(l.objects[0], l.objects[1], steps, kNoStop));
  int asked = 0;
  mgPairing::Found found;
  EXPECT_FALSE(mgPairing::findingsOf(l.objects[0], steps, found, [&] { return ++asked > 2; }));
  ASSERT_EQ(found.findings.size(), 2u);
  EXPECT_EQ(found.findings[1].object, l.objects[0][1].get());
}

TEST(mgPrecincts, TheKeyOfASpecialObjectNamesItsPrecinct) {
  Lists l;
  mgObject& first = l.add(0, "G5O_OBR", " 146501_1.0001 ");  // trimmed
  l.add(1, "G5G_OBR", "146501_1.0001");                      // the first counts
  mgObject& noDot = l.add(0, "G5O_OBR", "146501_1");
  const mgPrecincts precincts({&first, l.objects[1][0].get(), &noDot});
  struct Case {
    const char* type;
    const char* key;
    const mgObject* precinct;
    bool lacking;
    const char* keyLeft;
  };
  const Case cases[] = {
      {"G5G_UZG", "146501_1.0001.K7", &first, false, "0001.K7"},
      {"G5G_KKL", "146501_1.0001.K1.2", &first, false, "0001.K1.2"},
      {"G5G_KKL", "146501_1.0002.K1", nullptr, true, "0002.K1"},
      // One dot: the precinct's key ends at it; none: the key is empty.
      {"G5G_UZG", "146501_1.0001", nullptr, true, "0001"},
      {"G5G_UZG", "146501_1", nullptr, true, "146501_1"},
      // RST seeks no precinct and keeps its key.
      {"G5G_RST", "146501_1.0001.R", nullptr, false, "146501_1.0001.R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.key);
    mgObject& s = l.add(1, c.type, c.key);
    const mgPrecincts::Match m = precincts.match(s);
    EXPECT_EQ(m.precinct, c.precinct);
    EXPECT_EQ(m.lacking, c.lacking);
    EXPECT_EQ(s.mergeKey, c.keyLeft);
  }
}

}  // namespace
