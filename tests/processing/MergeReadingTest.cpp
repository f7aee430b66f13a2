// The reading of an input's objects in the merge's first pass: the bytes of
// whole SO records read as one chunk (as the quick way reads them), and the
// lines of one record taken one at a time (as the record walk takes them).
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "merge/Mgerrors.h"
#include "merge/Mgobject.h"
#include "processing/bzMergeReading.h"
#include "processing/bzMergeRules.h"
#include "support/EditedText.h"
#include "syntax/Sxline.h"
#include "syntax/Sxlineparser.h"

using namespace swde;

namespace {

using testsupport::crlf;

// Where the test's chunks start in their input, and the SO section's code.
constexpr std::uint64_t kFrom = 1000;
constexpr std::int32_t kSection = scSO;

// One chunk read with the given settings.
struct ChunkRead {
  bzMergeRules rules;
  bzMergeReading::Input input;
  mgObjectBatch made;
  bzMergeReading::Chunk chunk;
  bool ok = false;

  explicit ChunkRead(const std::string& bytes, bool skipComments = false,
                     bool skipWhiteChars = false, std::uint8_t kind = bzMergeRules::kindUndecided)
      : rules(skipComments, skipWhiteChars) {
    input.index = 1;
    input.kind = kind;
    input.skipComments = skipComments;
    input.skipWhiteChars = skipWhiteChars;
    bzMergeReading reading(rules, input);
    ok = reading.readChunk(bytes, kFrom, kSection, rules, made, chunk);
  }

  // Text part k of object i.
  std::string part(std::size_t i, int k) const {
    const mgObject& o = *chunk.objects.at(i);
    return chunk.text.substr(o.textOffset(k), o.textLength[k]);
  }
};

// ---------------------------------------------------------------------------
// A chunk of records

TEST(bzMergeReading, ChunkMakesAnObjectOfEachRecord) {
  struct Case {
    const char* what;
    std::string record;
    // What the object takes.
    std::uint8_t part;
    const char* type;
    const char* key;
    std::string text[mgObject::kParts];
    mgObject::ReferenceLines refs[mgObject::kParts];
    bool uncatalogued;
    // The input's kind, and the letter the numbering puts before the kept
    // identifier.
    std::uint8_t kind;
    char keptPrefix;
  };
  const Case cases[] = {
      {"a geometric part: its geometry, its descriptive lines and its relations apart",
       crlf({"RO,DZIALKA,G5G_DZE,146501_1.0001.12,3,;", "GL;", "P,P,G5PKT,2;", "P,P,G5PKT,3;",
             "PZ;", "GX;", "D,G5IDD,D,146501_1.0001.12;", "WG,G5RPKT,G5PKT,2;", "X;"}),
       0,
       "G5G_DZE",
       "146501_1.0001.12",
       {crlf({"GL;", "P,P,G5PKT,2;", "P,P,G5PKT,3;", "PZ;", "GX;"}),
        crlf({"D,G5IDD,D,146501_1.0001.12;"}), crlf({"WG,G5RPKT,G5PKT,2;"})},
       {{0, 0, 2}, {0, 0, 0}, {1, 0, 0}},
       false,
       bzMergeRules::kindGeometric,
       0},
      {"a descriptive part: one text, its relations renamed, the first key line's value",
       crlf({"RD,DZIALKA,G5O_DZE,146501_1.0001.12,7,;", "D,G5IDD,D,146501_1.0001.12 ;k",
             "D,G5IDD,D,drugi;", "D,G5PEW,D,0.1234;pole", "WL,G5O_RDZE,K1;do klu", "X;"}),
       1,
       "G5O_DZE",
       "146501_1.0001.12",
       {crlf({"D,G5IDD,D,146501_1.0001.12 ;k", "D,G5IDD,D,drugi;", "D,G5PEW,D,0.1234;pole",
              "WL,G5RRDZE,K1;do klu"}),
        "", ""},
       {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
       false,
       bzMergeRules::kindDescriptive,
       0},
      {"another type: no key searched",
       crlf({"RD,,G5KLU,K1,8,;", "D,G5IDD,D,K;", "X;"}),
       2,
       "G5KLU",
       "",
       {crlf({"D,G5IDD,D,K;"}), "", ""},
       {},
       false,
       bzMergeRules::kindDescriptive,
       0},
      {"another type whose key is searched",
       crlf({"RO,,G5G_UZG,U1,9,;", "D,G5IDT,D,T1;", "X;"}),
       2,
       "G5G_UZG",
       "T1",
       {crlf({"D,G5IDT,D,T1;"}), "", ""},
       {},
       false,
       bzMergeRules::kindGeometric,
       0},
      {"a type outside the catalogue: marked, read as another",
       crlf({"RD,,G5O_XYZ,Z1,10,;", "D,G5PEW,D,1;", "X;"}),
       2,
       "G5O_XYZ",
       "",
       {crlf({"D,G5PEW,D,1;"}), "", ""},
       {},
       true,
       bzMergeRules::kindDescriptive,
       'O'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each record after a free line between records, then a second record:
    // the object's place and line number count from the chunk's start.
    const std::string lead = "\r\n";
    const std::string next = crlf({"RP,,G5PKT,2,,;", "P,G,5712345.12,6543210.34,;", "X;"});
    ChunkRead r(lead + c.record + next, false, false, c.kind);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.chunk.objects.size(), 2u);
    EXPECT_EQ(r.chunk.uncatalogued,
              (std::vector<std::uint8_t>{std::uint8_t(c.uncatalogued ? 1 : 0), 0}));
    EXPECT_EQ(r.chunk.refusedAt, SIZE_MAX);
    const mgObject& o = *r.chunk.objects[0];
    EXPECT_EQ(o.part, c.part);
    EXPECT_EQ(std::string_view(o.objectType), c.type);
    EXPECT_EQ(std::string_view(o.mergeKey), c.key);
    EXPECT_EQ(o.keptPrefix, c.keptPrefix);
    EXPECT_EQ(o.fileIndex, 1);
    EXPECT_EQ(o.lineNumber, 2u);
    EXPECT_EQ(o.filePosition, kFrom + lead.size());
    for (int k = 0; k < mgObject::kParts; ++k) {
      EXPECT_EQ(r.part(0, k), c.text[k]) << "part " << k;
      EXPECT_EQ(o.references[k].wg, c.refs[k].wg) << "part " << k;
      EXPECT_EQ(o.references[k].wl, c.refs[k].wl) << "part " << k;
      EXPECT_EQ(o.references[k].p, c.refs[k].p) << "part " << k;
    }
    // The next record's object follows in the chunk's text and lines.
    const mgObject& second = *r.chunk.objects[1];
    EXPECT_EQ(second.textStart, o.textOffset(mgObject::kParts));
    EXPECT_EQ(r.part(1, 0), crlf({"P,G,5712345.12,6543210.34,;"}));
    EXPECT_EQ(second.references[0].p, 1u);
    const std::uint64_t recordLines = std::count(c.record.begin(), c.record.end(), '\n');
    EXPECT_EQ(second.lineNumber, 2 + recordLines);
    EXPECT_EQ(second.filePosition, kFrom + lead.size() + c.record.size());
    EXPECT_EQ(r.chunk.lines, 1 + recordLines + 3);
    EXPECT_EQ(r.chunk.text.size(), second.textOffset(mgObject::kParts));
  }
}

// The header's fields, its comment and the lines' text as the settings have
// them.
TEST(bzMergeReading, ChunkFollowsTheSettings) {
  const std::string bytes = crlf({"RD,DZ ,G5O_DZE ,146501_1.0001.12 ,7 ,11 ;naglowek",
                                  "D,G5IDD,D,K1 ;klucz", "WL,G5O_RDZE ,K1 ;do klu", "X;"});
  struct Case {
    bool skipComments, skipWhiteChars;
    const char *kind, *name, *comment;
    std::string text;
  };
  const Case cases[] = {
      {false, false, "RD", "DZ ", "naglowek",
       crlf({"D,G5IDD,D,K1 ;klucz", "WL,G5RRDZE ,K1 ;do klu"})},
      {true, false, "RD", "DZ ", "", crlf({"D,G5IDD,D,K1 ;", "WL,G5RRDZE ,K1 ;"})},
      {false, true, "RD", "DZ", "naglowek", crlf({"D,G5IDD,D,K1;klucz", "WL,G5RRDZE,K1;do klu"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "comments skipped " << c.skipComments << ", blanks skipped "
                                    << c.skipWhiteChars);
    ChunkRead r(bytes, c.skipComments, c.skipWhiteChars);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.chunk.objects.size(), 1u);
    const mgObject& o = *r.chunk.objects[0];
    EXPECT_EQ(std::string_view(o.recordKind), c.kind);
    EXPECT_EQ(std::string_view(o.recordName), c.name);
    // Fields 2 to 5 and the key are trimmed whatever the settings.
    EXPECT_EQ(std::string_view(o.objectType), "G5O_DZE");
    EXPECT_EQ(std::string_view(o.objectId), "146501_1.0001.12");
    EXPECT_EQ(std::string_view(o.recordId), "7");
    EXPECT_EQ(std::string_view(o.version), "11");
    EXPECT_EQ(std::string_view(o.mergeKey), "K1");
    EXPECT_EQ(std::string_view(o.comment), c.comment);
    EXPECT_EQ(r.part(0, 0), c.text);
  }
}

// The numbering's verdicts: the first object it refuses is noted with its
// verdict, the objects after it are made all the same, and the rules handed
// in keep their count (the numbers are given as the chunk is taken over).
TEST(bzMergeReading, ChunkNotesTheFirstObjectTheNumberingRefuses) {
  const std::string bytes = crlf({"RD,,G5O_DZE,D1,1,;", "X;", "RO,,G5G_DZE,G1,2,;", "X;",
                                  "RO,,G5G_BUD,G2,3,;", "X;", "RD,,G5O_DZE,D2,4,;", "X;"});
  ChunkRead r(bytes, false, false, bzMergeRules::kindDescriptive);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.chunk.objects.size(), 4u);
  EXPECT_EQ(r.chunk.refusedAt, 1u);
  EXPECT_EQ(r.chunk.refusal.code, meGeometricInDescriptive);
  EXPECT_FALSE(r.chunk.refusal.message.empty());
  EXPECT_EQ(std::string_view(r.chunk.objects[3]->objectId), "D2");
  EXPECT_EQ(r.rules.nextRecordId(), 1u);
}

// What the chunk declines, for the record walk to read: lines the walk
// would read otherwise or report, and bytes that are not whole records.
TEST(bzMergeReading, ChunkDeclinesWhatItCannotReadAsTheWalk) {
  const std::string record = crlf({"RD,,G5KLU,K1,8,;", "D,G5PEW,D,0.5;", "X;"});
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a record cut short", crlf({"RD,,G5KLU,K1,8,;", "D,G5PEW,D,0.5;"})},
      {"a section's end line", record + crlf({"SX;"})},
      {"the file's end line", record + crlf({"SWDEX;"})},
      {"a section's start line inside a record", crlf({"RD,,G5KLU,K1,8,;", "SO;", "X;"})},
      {"a line no reader knows", record + crlf({"QQQ,1;"})},
      {"a line that is no line of a record", crlf({"RD,,G5KLU,K1,8,;", "NS,DN,2024;", "X;"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChunkRead r(c.bytes);
    EXPECT_FALSE(r.ok);
  }
  // The same records whole are read.
  EXPECT_TRUE(ChunkRead(record + record).ok);
}

// ---------------------------------------------------------------------------
// A record a line at a time

// The record walk hands the lines over one by one: the record's end line is
// not taken, and nothing after it.
TEST(bzMergeReading, RecordEndsAtItsEndLine) {
  bzMergeRules rules(false, false);
  bzMergeReading::Input input;
  input.index = 0;
  bzMergeReading reading(rules, input);
  sxLineParser parser(lcSWDE);
  mgObject object;
  reading.start(object, bzMergeRules::Reader::description);
  const char* lines[] = {"RD,DZIALKA,G5O_DZE,146501_1.0001.12,7,;", "D,G5IDD,D,146501_1.0001.12;",
                         "X;"};
  std::vector<bool> taken;
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    sxLine line(lcNone, i + 1);
    counted_ptr<sxError> error;
    parser.parse(lines[i], line, static_cast<std::uint8_t>(kSection), error);
    ASSERT_FALSE(error) << lines[i];
    line.position = 100 * i;
    taken.push_back(reading.line(line, i == 0));
  }
  reading.finish();
  EXPECT_EQ(taken, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(reading.parked(), 1);
  EXPECT_EQ(reading.part(0), crlf({lines[1]}));
  EXPECT_EQ(object.part, 1);
  EXPECT_EQ(object.fileIndex, 0);
  EXPECT_EQ(object.lineNumber, 1u);
  EXPECT_EQ(std::string_view(object.mergeKey), "146501_1.0001.12");
  // The next object starts with empty text parts.
  mgObject next;
  reading.start(next, bzMergeRules::Reader::geometry);
  EXPECT_EQ(reading.parked(), mgObject::kParts);
  for (int k = 0; k < mgObject::kParts; ++k) EXPECT_EQ(reading.part(k), "") << k;
}

}  // namespace
