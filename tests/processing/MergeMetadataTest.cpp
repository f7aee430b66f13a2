// The merged metadata sections of the part result, made from two metadata
// models filled as the first pass fills them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "metadata/Attribssection.h"
#include "metadata/Attribtype.h"
#include "metadata/Attributedef.h"
#include "metadata/Contextrecord.h"
#include "metadata/Contextsection.h"
#include "metadata/Metadata.h"
#include "metadata/Recordtype.h"
#include "metadata/Referencedef.h"
#include "metadata/Relationtype.h"
#include "metadata/Typessection.h"
#include "metadata/Usrcontextrecord.h"
#include "processing/bzMergeMetadata.h"
#include "processing/bzMergeRules.h"
#include "support/EditedText.h"
#include "syntax/Sxline.h"
#include "syntax/Sxlineparser.h"
#include "syntax/Sxlinevalidator.h"

using namespace swde;

namespace {

using testsupport::crlf;

// ---------------------------------------------------------------------------
// Metadata model fillers, as the first pass fills a model.

void ns(Metadata& m, const char* name, const char* value, const char* comment = "") {
  ContextRecord* r = m.getContextSection()->addRecord(bzMergeRules::contextKey(name, value));
  ASSERT_NE(r, nullptr);
  r->firstValue = name;
  r->lastValue = value;
  r->comment = comment;
}

void nu(Metadata& m, const char* name, const char* value, const char* comment = "") {
  UsrContextRecord* r = m.getContextSection()->addUsrRecord(bzMergeRules::contextKey(name, value));
  ASSERT_NE(r, nullptr);
  r->firstValue = name;
  r->lastValue = value;
  r->comment = comment;
}

// An attribute type of a B line of fields fields (identifier included).
void attrType(Metadata& m, const char* name, int fields, const char* type, const char* f3 = "",
              const char* f4 = "", const char* comment = "") {
  AttribType* a = m.getAttribsSection()->addAttribute(name);
  ASSERT_NE(a, nullptr);
  a->type = type;
  a->field3 = f3;
  a->field4 = f4;
  a->fieldCount = fields;
  a->comment = comment;
}

void relType(Metadata& m, const char* name, const char* comment = "") {
  RelationType* r = m.getAttribsSection()->addRelation(name);
  ASSERT_NE(r, nullptr);
  r->comment = comment;
}

RecordType* recType(Metadata& m, const char* name, const char* kind, const char* comment = "") {
  RecordType* t = m.getTypesSection()->addType(name, kind, name);
  EXPECT_NE(t, nullptr);
  if (t) t->comment = comment;
  return t;
}

// A TP group: TPW when multiple, TPN when key is given; comments c0..c2.
void tp(RecordType* t, const char* code, bool multiple = false, const char* key = "",
        std::initializer_list<const char*> comments = {}) {
  AttributeDef* a = t->addAttribute(code, key);
  ASSERT_NE(a, nullptr);
  a->multiple = multiple;
  for (const char* c : comments) a->addComment(c);
}

// A WR group: WW when multiple, WN when key is given.
void wr(RecordType* t, const char* code, bool multiple = false, const char* key = "",
        std::initializer_list<const char*> comments = {}) {
  ReferenceDef* r = t->addReference(code, key);
  ASSERT_NE(r, nullptr);
  r->multiple = multiple;
  for (const char* c : comments) r->addComment(c);
}

// A WE group: WP when single.
void we(RecordType* t, const char* code, bool single,
        std::initializer_list<const char*> comments = {}) {
  ReferenceDef* r = t->addReference(code, "");
  ASSERT_NE(r, nullptr);
  r->element = true;
  r->multiple = !single;
  for (const char* c : comments) r->addComment(c);
}

// The whole metadata part of a part result from the lines of its sections.
std::string metadataText(const std::string& snLines, const std::string& spLines,
                         const std::string& stLines) {
  return "SWDE.w.2.00.(C) ZEDOR 2000;\r\nSN;\r\n" + snLines + "SX;\r\nSP;\r\n" + spLines +
         "SX;\r\nST;\r\n" + stLines + "SX;\r\n";
}

// ---------------------------------------------------------------------------
// The metadata sections

TEST(bzMergeMetadata, SectionsUniteBothModels) {
  struct Case {
    const char* what;
    void (*fill)(Metadata& a, Metadata& b);
    std::string sn, sp, st;
  };
  const Case cases[] = {
      {"two empty models", [](Metadata&, Metadata&) {}, "", "", ""},
      {"context records: one of equal pairs, both of one name with two values, A's first",
       [](Metadata& a, Metadata& b) {
         ns(a, "DN", "2024-01-15", "data A");
         ns(a, "OS", "Kowalski");
         ns(b, "DN", "2024-01-15", "data B");  // the same pair: A's stays
         ns(b, "DN", "2023-12-31");            // another value: a line of its own
         ns(b, "AA", "x", "tylko B");          // B's come after all of A's
         nu(a, "OPERATOR", "Jan");
         nu(b, "OPERATOR", "Jan", "B");
         nu(b, "OPERATOR", "Ewa");
       },
       crlf({"NS,DN,2024-01-15;data A", "NS,OS,Kowalski;", "NS,AA,x;tylko B", "NS,DN,2023-12-31;",
             "NU,OPERATOR,Jan;", "NU,OPERATOR,Ewa;"}),
       "", ""},
      {"attribute and relation types: fields by count, A wins, B's after A's",
       [](Metadata& a, Metadata& b) {
         attrType(a, "G5IDD", 4, "ZN", "", "", "ident");
         attrType(a, "G5PEW", 5, "FL", "10", "2");
         attrType(a, "X", 3, "A");
         attrType(b, "G5IDD", 5, "NO", "1", "2", "B");
         attrType(b, "G5AAA", 4, "DN", "8");
         relType(a, "G5RDZE", "do dz");
         relType(b, "G5RDZE", "B");
         relType(b, "G5RAAA");
       },
       "",
       crlf({"B,G5IDD,ZN,;ident", "B,G5PEW,FL,10,2;", "B,X,A,;", "B,G5AAA,DN,8;", "W,G5RDZE;do dz",
             "W,G5RAAA;"}),
       ""},
      {"record types in byte order of their names, merged types of A as RO",
       [](Metadata& a, Metadata& b) {
         recType(a, "G5ZZZ", "RD");
         recType(a, "G5DZE", "RD", "dzialka");
         recType(a, "G5AAA", "RC");
         recType(b, "G5DZE", "RP", "B");  // A's kind and comment win
         recType(b, "G5BUD", "RD");       // only in B: its own kind
         recType(b, "G5ABC", "RP");
       },
       "", "",
       crlf({"TD,G5AAA,RC;", "X;", "TD,G5DZE,RO;dzialka", "X;", "TD,G5ZZZ,RD;", "X;",
             "TD,G5ABC,RP;", "X;", "TD,G5BUD,RD;", "X;"})},
      {"groups of a type in both: A's, then B's of codes A lacks, by kind",
       [](Metadata& a, Metadata& b) {
         RecordType* ta = recType(a, "G5KLU", "RD");
         tp(ta, "a", false, "", {"a0"});
         tp(ta, "b", true, "", {"b0", "b1"});
         wr(ta, "G5RX", false, "", {"x0"});
         we(ta, "G5RPKT", true, {"e0", "e1"});
         RecordType* tb = recType(b, "G5KLU", "RD");
         tp(tb, "b", false, "", {"B"});  // A has the code: A's group stays
         tp(tb, "c");
         we(tb, "G5RE", false, {"m0", "m1"});  // many components: no WP
         wr(tb, "G5RA", true, "G5KEY", {"r0", "r1", "r2"});
         wr(tb, "G5RX", true);  // A has the code
       },
       "", "",
       crlf({"TD,G5KLU,RD;", "TP,a;a0", "TP,b;b0", "TPW;b1", "TP,c;", "WR,G5RX;x0", "WR,G5RA;r0",
             "WW;r1", "WN,G5KEY;r2", "WE,G5RPKT;e0", "WP;e1", "WE,G5RE;m0", "X;"})},
      {"a key line without the flag line takes the third comment",
       [](Metadata& a, Metadata&) {
         RecordType* t = recType(a, "G5KLU", "RD");
         tp(t, "G5PEW", false, "G5KLUCZ", {"c0", "c1", "c2"});
         wr(t, "G5RDZE", false, "G5IDD", {"w0", "w1", "w2"});
       },
       "", "",
       crlf(
           {"TD,G5KLU,RD;", "TP,G5PEW;c0", "TPN,G5KLUCZ;c2", "WR,G5RDZE;w0", "WN,G5IDD;w2", "X;"})},
      {"a type only in B keeps its own kind, also a merged one, with its groups",
       [](Metadata& a, Metadata& b) {
         recType(a, "G5ZZZ", "RD");
         RecordType* t = recType(b, "G5OBR", "RD", "obreb");
         tp(t, "G5NRO", false, "", {"n"});
         we(t, "G5RPKT", false);
       },
       "", "", crlf({"TD,G5ZZZ,RD;", "X;", "TD,G5OBR,RD;obreb", "TP,G5NRO;n", "WE,G5RPKT;", "X;"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Metadata a, b;
    c.fill(a, b);
    EXPECT_EQ(bzMergeMetadata(a, b).text(), metadataText(c.sn, c.sp, c.st));
  }
}

TEST(bzMergeMetadata, TwoEmptyModelsGiveTheBareSections) {
  Metadata a, b;
  EXPECT_EQ(bzMergeMetadata(a, b).text(),
            "SWDE.w.2.00.(C) ZEDOR 2000;\r\nSN;\r\nSX;\r\nSP;\r\nSX;\r\nST;\r\nSX;\r\n");
}

// ---------------------------------------------------------------------------
// Filling a model

// A line of section as the reader hands it over: parsed, its fields checked
// (which joins the free text of NS and NU lines into their last field).
std::shared_ptr<sxLine> readLine(const char* text, std::int32_t section) {
  sxLineParser parser(lcSWDE);
  auto line = std::make_shared<sxLine>(lcNone, 1);
  counted_ptr<sxError> error;
  parser.parse(text, *line, static_cast<std::uint8_t>(section), error);
  EXPECT_FALSE(error) << text;
  sxLineValidator validator;
  validator.format = lcSWDE;
  validator.section = static_cast<std::uint8_t>(section);
  validator.validate(line, error);
  EXPECT_FALSE(error) << text;
  return line;
}

// The sections' lines and a TD record's groups into a model, then the model
// merged with an empty one: what the first pass keeps of each line, under
// each setting.
TEST(bzMergeMetadata, FillerTakesWhatTheFirstPassKeepsOfEachLine) {
  struct Case {
    bool skipComments, skipWhiteChars;
    std::string sn, sp, st;
  };
  const Case cases[] = {
      {false, false,
       crlf({"NS,DN,2024-01-15;data", "NS,OS,Kowalski ;osoba", "NU,OPERATOR,Jan Nowak ;op"}),
       crlf({"B,G5IDD,ZN,;ident", "B,G5PEW,FL,10,2;pole", "W,G5RRDZE;rel"}),
       crlf({"TD,G5DZE,RO;dzialka", "TP,G5IDD;a0", "TPW;a1", "TPN,G5KLU;a2", "WR,G5RRDZE;r0",
             "WW;r1", "WN,G5IDD;r2", "WE,G5RRPKT;e0", "X;", "TD,G5KLU,RD;", "WE,G5RX;x0", "WP;x1",
             "X;"})},
      {true, false, crlf({"NS,DN,2024-01-15;", "NS,OS,Kowalski ;", "NU,OPERATOR,Jan Nowak ;"}),
       crlf({"B,G5IDD,ZN,;", "B,G5PEW,FL,10,2;", "W,G5RRDZE;"}),
       crlf({"TD,G5DZE,RO;", "TP,G5IDD;", "TPW;", "TPN,G5KLU;", "WR,G5RRDZE;", "WW;", "WN,G5IDD;",
             "WE,G5RRPKT;", "X;", "TD,G5KLU,RD;", "WE,G5RX;", "WP;", "X;"})},
      {false, true,
       crlf({"NS,DN,2024-01-15;data", "NS,OS,Kowalski;osoba", "NU,OPERATOR,Jan Nowak;op"}),
       crlf({"B,G5IDD,ZN,;ident", "B,G5PEW,FL,10,2;pole", "W,G5RRDZE;rel"}),
       crlf({"TD,G5DZE,RO;dzialka", "TP,G5IDD;a0", "TPW;a1", "TPN,G5KLU;a2", "WR,G5RRDZE;r0",
             "WW;r1", "WN,G5IDD;r2", "WE,G5RRPKT;e0", "X;", "TD,G5KLU,RD;", "WE,G5RX;x0", "WP;x1",
             "X;"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "comments skipped " << c.skipComments << ", blanks skipped "
                                    << c.skipWhiteChars);
    Metadata model, none;
    bzMergeMetadata::Filler fill(model, c.skipComments, c.skipWhiteChars);
    // The first line of a key stays; lines of other codes are passed over.
    for (const char* l :
         {"NS,DN,2024-01-15;data", "NS,DN,2024-01-15;znowu", "NS,OS,Kowalski ;osoba",
          "NU,OPERATOR,Jan Nowak ;op", "NU,OPERATOR,Jan Nowak ;znowu", "SX;"})
      fill.contextLine(*readLine(l, scSN));
    for (const char* l : {"B,G5IDD,ZN,;ident", "B,G5PEW,FL,10,2;pole", "B,G5IDD,NO,1,2;znowu",
                          "W,G5O_RDZE;rel", "W,G5G_RDZE;znowu", "SX;"})
      fill.attributeLine(*readLine(l, scSP));
    // A part type takes its merged name; a second TD line of a name is
    // passed over. The groups come as the reader's walk found them.
    RecordType* parcel = fill.typeLine(*readLine("TD,G5O_DZE,RD;dzialka", scST));
    ASSERT_NE(parcel, nullptr);
    EXPECT_EQ(parcel->nameAsRead, "G5O_DZE");
    EXPECT_EQ(fill.typeLine(*readLine("TD,G5G_DZE,RO;znowu", scST)), nullptr);
    fill.attributeGroup(*parcel, {"G5IDD", "G5KLU", {"a0", "a1", "a2"}, true});
    fill.relationGroup(*parcel, {"G5O_RDZE", "G5IDD", {"r0", "r1", "r2"}, true});
    fill.elementGroup(*parcel, {"G5O_RPKT", "", {"e0", "e1"}, false});  // no WP: many
    RecordType* other = fill.typeLine(*readLine("TD,G5KLU,RD;", scST));
    ASSERT_NE(other, nullptr);
    fill.elementGroup(*other, {"G5RX", "", {"x0", "x1"}, true});  // WP: a single one
    EXPECT_EQ(bzMergeMetadata(model, none).text(), metadataText(c.sn, c.sp, c.st));
  }
}

}  // namespace
