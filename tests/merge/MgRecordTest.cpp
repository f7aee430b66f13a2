// The SO records of the part result as the writer makes them from the
// objects' text in the spools: each way of writing a record, its runs and
// its length, whether the text comes from the spools' views or their files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "merge/MgLists.h"
#include "merge/Mgrecord.h"

using namespace swde;
using mgtest::crlf;
using mgtest::Lists;

namespace {

struct RunSeen {
  const mgObject* source;
  std::uint32_t wg, wl, p;
  int input;
  bool operator==(const RunSeen&) const = default;
};

std::vector<RunSeen> runsOf(const mgWrittenRecord& w) {
  std::vector<RunSeen> out;
  for (int i = 0; i < w.count; ++i)
    out.push_back({w.runs[i].source, w.runs[i].lines.wg, w.runs[i].lines.wl, w.runs[i].lines.p,
                   w.inputOf(i)});
  return out;
}

// Each record is written into a batch that holds one record already: its
// length counts its own bytes only.
TEST(mgRecordWriter, EachWayOfWritingGivesItsRecordWithTheRunsOfItsLines) {
  struct Case {
    const char* what;
    // Writes the record of objects made in l.
    std::function<void(Lists& l, const mgRecordWriter& w, mgRecordBatch& b)> write;
    std::string text;
    std::function<std::vector<RunSeen>(Lists& l)> runs;
  };
  auto at = [](Lists& l, int input, int i) { return l.objects[input][i].get(); };
  const Case cases[] = {
      {"a pair under the descriptive part's header: geometry, description, relations",
       [](Lists& l, const mgRecordWriter& w, mgRecordBatch& b) {
         mgObject& d = l.add(0, "G5O_OBR", "146501_1.0001");
         mgObject& g = l.add(1, "G5G_OBR", "146501_1.0001");
         w.writePair(d, g, b);
         // What the second pass finds through g is the pair's identifier.
         EXPECT_EQ(g.newRecordId, "1");
       },
       crlf({"RO,R1,G5OBR,I1,1,11;", "P,P,G5PKT,2;", "D,G5PEW,D,1;", "WL,G5RDZE,1;",
             "WG,G5RPKT,G5PKT,2;", "X;"}),
       [&](Lists& l) {
         return std::vector<RunSeen>{
             {at(l, 1, 0), 0, 0, 1, 1}, {at(l, 0, 0), 0, 1, 0, 0}, {at(l, 1, 0), 1, 0, 0, 1}};
       }},
      {"a geometric object alone: its three parts under its own header",
       [](Lists& l, const mgRecordWriter& w, mgRecordBatch& b) {
         w.writeAlone(l.add(1, "G5G_DZE", "K"), false, b);
       },
       crlf({"RO,R1,G5G_DZE,I1,1,11;", "P,P,G5PKT,1;", "D,G5IDD,D,K;", "WG,G5RPKT,G5PKT,1;", "X;"}),
       [&](Lists& l) {
         const mgObject* o = at(l, 1, 0);
         return std::vector<RunSeen>{{o, 0, 0, 1, 1}, {o, 0, 0, 0, 1}, {o, 1, 0, 0, 1}};
       }},
      {"single: part 0 alone",
       [](Lists& l, const mgRecordWriter& w, mgRecordBatch& b) {
         w.writeAlone(l.add(1, "G5G_DZE", "K"), true, b);
       },
       crlf({"RO,R1,G5G_DZE,I1,1,11;", "P,P,G5PKT,1;", "X;"}),
       [&](Lists& l) {
         return std::vector<RunSeen>{{at(l, 1, 0), 0, 0, 1, 1}};
       }},
      {"an object outside the parts: part 0, whatever single says",
       [](Lists& l, const mgRecordWriter& w, mgRecordBatch& b) {
         w.writeAlone(l.add(0, "G5KLU", ""), false, b);
       },
       crlf({"RP,R1,G5KLU,I1,1,11;", "D,G5PEW,D,1;", "X;"}),
       [&](Lists& l) {
         return std::vector<RunSeen>{{at(l, 0, 0), 0, 0, 0, 0}};
       }},
      {"G5G_RST alone under its merged type",
       [](Lists& l, const mgRecordWriter& w, mgRecordBatch& b) {
         w.writeAlone(l.add(0, "G5G_RST", "R"), false, b);
       },
       crlf({"RP,R1,G5RST,I1,1,11;", "D,G5PEW,D,1;", "X;"}),
       [&](Lists& l) {
         return std::vector<RunSeen>{{at(l, 0, 0), 0, 0, 0, 0}};
       }},
      {"with its precinct: parts 0 and 2, then the precinct's relation from no object",
       [](Lists& l, const mgRecordWriter& w, mgRecordBatch& b) {
         w.writeWithPrecinct(l.add(1, "G5G_UZG", "0001.K7"), "77", b);
       },
       crlf({"RP,R1,G5UZG,I1,1,11;", "D,G5PEW,D,1;", "WL,G5ROBR,77;", "X;"}),
       [&](Lists& l) {
         const mgObject* o = at(l, 1, 0);
         return std::vector<RunSeen>{{o, 0, 0, 0, 1}, {o, 0, 0, 0, 1}, {nullptr, 0, 1, 0, -1}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lists l;
    mgRecordBatch batch;
    const std::string before = "RP,,G5PKT,G9,9,;\r\nX;\r\n";
    batch.text = before;
    batch.records.emplace_back();
    c.write(l, l.writer(), batch);
    EXPECT_EQ(batch.text, before + c.text);
    ASSERT_EQ(batch.records.size(), 2u);
    EXPECT_EQ(batch.records[1].textLength, c.text.size());
    EXPECT_EQ(runsOf(batch.records[1]), c.runs(l));
  }
}

// Where a spool's view does not cover an object's text (no mapping to be
// had, or one cut short), the text is read through the spool file: the
// records are the same bytes.
TEST(mgRecordWriter, TextBeyondTheViewsIsReadThroughTheSpools) {
  Lists l;
  mgObject& d = l.add(0, "G5O_DZE", "K");
  mgObject& g = l.add(1, "G5G_DZE", "K");
  mgObject& u = l.add(1, "G5G_UZG", "0001.K7");
  mgObject& a = l.add(0, "G5G_BUD", "B");
  auto write = [&](const mgRecordWriter& w) {
    mgRecordBatch b;
    w.writePair(d, g, b);
    w.writeWithPrecinct(u, "1", b);
    w.writeAlone(a, false, b);
    return std::string(b.text);
  };
  const std::string whole = write(l.writer());
  EXPECT_EQ(whole, crlf({"RO,R1,G5DZE,I1,1,11;", "P,P,G5PKT,2;", "D,G5PEW,D,1;", "WL,G5RDZE,1;",
                         "WG,G5RPKT,G5PKT,2;", "X;", "RP,R3,G5UZG,I3,3,11;", "D,G5PEW,D,3;",
                         "WL,G5ROBR,1;", "X;", "RO,R4,G5G_BUD,I4,4,11;", "P,P,G5PKT,4;",
                         "D,G5IDD,D,B;", "WG,G5RPKT,G5PKT,4;", "X;"}));
  // No view, and views that end inside a part.
  for (const std::size_t viewed : {std::size_t{0}, std::size_t{5}, std::size_t{40}}) {
    SCOPED_TRACE(viewed);
    EXPECT_EQ(write(l.writer(viewed)), whole);
  }
}

}  // namespace
