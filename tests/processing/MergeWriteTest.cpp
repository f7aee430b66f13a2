// The writing of the part result: the whole part result once through the
// first pass on the sample pair. The merged metadata sections:
// MergeMetadataTest.cpp; the pairing and the SO section: tests/merge and
// MergeObjectsTest.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "merge/Mgfile.h"
#include "merge/Mgobject.h"
#include "metadata/Attribssection.h"
#include "metadata/Attribtype.h"
#include "metadata/Attributedef.h"
#include "metadata/Contextrecord.h"
#include "metadata/Contextsection.h"
#include "metadata/Referencedef.h"
#include "metadata/Relationtype.h"
#include "metadata/Typessection.h"
#include "metadata/Usrcontextrecord.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "processing/bzMergeProcess.h"
#include "processing/bzMergeRules.h"
#include "processing/bzReport.h"
#include "support/Files.h"
#include "support/ReportLine.h"
#include "support/RunObjects.h"

using namespace swde;
using plat::cp;

namespace {

using Line = testsupport::ReportLine;

// Lines joined, each ended with CR LF.
std::string crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

// The merge with its write steps open to the test, run on the test's thread.
class WriteProbe : public bzMergeProcess {
 public:
  WriteProbe(RunKey key, testsupport::RunObjects& r)
      : bzMergeProcess(key, &r.files, &r.report, &r.settings, &r.state) {}

  using bzMergeProcess::fileMetadata;
  using bzMergeProcess::fileObjects;
  using bzMergeProcess::mergedPrecincts;
  using bzMergeProcess::mergeFiles;
  using bzMergeProcess::mergeMetadata;
  using bzMergeProcess::mergeObjects;
  using bzMergeProcess::partResultFile;
  using bzMergeProcess::spoolFiles;
  using bzMergeProcess::writtenRecords;

  std::uint32_t errors() const { return totalErrors; }
  std::uint32_t warnings() const { return totalWarns; }
};

// Two models, two object lists with their spools and a part result in a
// folder of the test's own.
struct WriteRun : testsupport::RunObjects {
  testsupport::TempFolder folder{"olvmergewrite"};
  std::unique_ptr<bzRun<WriteProbe>> p;
  int objectsMade = 0;

  WriteRun() {
    files.addFile("a.swd", folder / "a.swd");
    files.addFile("b.swd", folder / "b.swd");
    EXPECT_TRUE(report.Create(&files));
    p = std::make_unique<bzRun<WriteProbe>>(*this);
    for (int i = 0; i < 2; ++i) {
      p->fileMetadata[i] = std::make_unique<Metadata>();
      p->spoolFiles[i] = std::make_unique<mgFile>();
      p->spoolFiles[i]->openTempFile(folder.path());
    }
    p->partResultFile = std::make_unique<mgFile>();
    p->partResultFile->openTempFile(folder.path());
  }

  Metadata& a() { return *p->fileMetadata[0]; }
  Metadata& b() { return *p->fileMetadata[1]; }

  std::string result() {
    return p->partResultFile->readLinesFromFile(0, p->partResultFile->position());
  }

  // An object of type in input with key and version, numbered n (counted
  // over both inputs from 1): new record identifier n, kept identifier "I<n>",
  // record name "R<n>", line 10n at byte 100n. Its text tells its number: a
  // geometric part object holds "P,P,G5PKT,<n>;" in its geometry,
  // "D,G5IDD,D,<key>;" and "WG,G5RPKT,G5PKT,<n>;"; a descriptive one
  // "D,G5PEW,D,<n>;" and "WL,G5RDZE,<n>;"; any other "D,G5PEW,D,<n>;".
  mgObject& add(int input, const std::string& type, const std::string& key,
                const std::string& version = "11") {
    const int n = ++objectsMade;
    const std::string id = std::to_string(n);
    auto o = std::make_unique<mgObject>();
    o->fileIndex = input;
    o->objectType = type;
    o->mergedType = bzMergeRules::mergedType(type);
    o->mergeKey = key;
    o->version = version;
    o->recordName = "R" + id;
    o->objectId = id;
    o->keptPrefix = 'I';
    o->newRecordId = id;
    o->lineNumber = 10 * n;
    o->filePosition = 100 * n;
    std::string text[mgObject::kParts];
    switch (bzMergeRules::readerOf(type)) {
      case bzMergeRules::Reader::geometry:
        o->part = 0;
        o->recordKind = "RO";
        text[0] = "P,P,G5PKT," + id + ";\r\n";
        text[1] = "D,G5IDD,D," + key + ";\r\n";
        text[2] = "WG,G5RPKT,G5PKT," + id + ";\r\n";
        o->references[0].p = 1;
        o->references[2].wg = 1;
        break;
      case bzMergeRules::Reader::description:
        o->part = 1;
        o->recordKind = "RD";
        text[0] = "D,G5PEW,D," + id + ";\r\nWL,G5RDZE," + id + ";\r\n";
        o->references[0].wl = 1;
        break;
      default:
        o->part = 2;
        o->recordKind = "RP";
        text[0] = "D,G5PEW,D," + id + ";\r\n";
        break;
    }
    mgFile& spool = *p->spoolFiles[input];
    o->textStart = spool.position();
    for (int k = 0; k < mgObject::kParts; ++k) {
      o->setTextLength(k, text[k].size());
      spool.saveLinesToFile(text[k]);
    }
    mgObject& ref = *o;
    p->fileObjects[input].push_back(std::move(o));
    return ref;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Through the first pass

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(bzMergeWrite, SamplePairThroughTheFirstPass) {
  const std::string data = std::string(OLV_SAMPLES) + "/../tests/data/merge/";
  for (const bool skipComments : {false, true}) {
    SCOPED_TRACE(skipComments ? "comments skipped" : "comments kept");
    testsupport::RunObjects r;
    testsupport::TempFolder folder{"olvmergewrite"};
    r.settings.outputDir = folder.path();
    r.settings.outputFileName = "wynik.swd";
    r.settings.skipComments = skipComments;
    // Both parts of the parcel in their current version.
    testsupport::writeFile(
        folder / "a.swd", replaced(testsupport::readFile(data + "opis.swd"), "146501_1.0001.12,7,;",
                                   "146501_1.0001.12,7,11;"));
    testsupport::writeFile(folder / "b.swd",
                           replaced(testsupport::readFile(data + "geometria.swd"),
                                    "146501_1.0001.12,3,;", "146501_1.0001.12,3,11;"));
    r.files.addFile("a.swd", folder / "a.swd");
    r.files.addFile("b.swd", folder / "b.swd");
    ASSERT_TRUE(r.report.Create(&r.files));
    std::string kept;
    bzRun<bzMergeProcess> p(&r.files, &r.report, &r.settings, &r.state);
    bzMergeProcess::Hooks hooks;
    // The part result is kept and the second pass skipped.
    hooks.partResultDone = [&kept](mgFile& partResult) {
      kept = partResult.readLinesFromFile(0, partResult.position());
      return false;
    };
    p.setHooks(std::move(hooks));
    p.start();
    p.waitFor();
    EXPECT_FALSE(p.failedCritically()) << plat::cp1250ToUtf8(p.criticalMessage());
    EXPECT_EQ(testsupport::findings(r.report), std::vector<Line>{});
    auto c = [&](const std::string& text) { return skipComments ? std::string() : text; };
    // The descriptive input's metadata first, the geometric one's W line
    // added; the parcel's parts in one record under the descriptive part's
    // header, its geometric attribute lines left out; the rest alone.
    EXPECT_EQ(kept,
              "SWDE.w.2.00.(C) ZEDOR 2000;\r\nSN;\r\nNS,DN,2024-01-15;" + c("data wymiany") +
                  "\r\n" +
                  crlf({"NU,OPERATOR,Jan Nowak;", "SX;", "SP;", "B,G5IDD,ZN,;", "B,G5PEW,ZN,;",
                        "W,G5RDZE;", "W,G5RKLU;", "W,G5PKT;", "SX;", "ST;"}) +
                  "TD,G5DZE,RO;" + c("wlasnosc") + "\r\nTP,G5IDD;" + c("klucz") + "\r\n" +
                  crlf({"TP,G5PEW;",
                        "TPW;",
                        "TPN,G5KLUCZ;",
                        "WR,G5RDZE;",
                        "WW;",
                        "WN,G5IDD;",
                        "X;",
                        "TD,G5KLU,RO;",
                        "TP,G5PEW;",
                        "X;",
                        "SX;",
                        "SO;",
                        "RO,DZIALKA,G5DZE,146501_1.0001.12,1,11;",
                        "GL;",
                        "P,P,G5PKT,2;",
                        "P,P,G5PKT,3;",
                        "P,P,G5PKT,4;",
                        "PZ;",
                        "GX;",
                        "D,G5IDD,D,146501_1.0001.12;"}) +
                  "D,G5PEW,D,0.1234;" + c("pole") + "\r\nWL,G5RDZE,K1;" + c("do klu") + "\r\n" +
                  crlf({"WG,G5RPKT,G5PKT,2;", "X;", "RD,,G5KLU,K1,2,;", "D,G5PEW,D,0.5;", "X;",
                        "RP,,G5PKT,G2,4,;", "P,G,5712345.12,6543210.34,;", "X;", "RP,,G5PKT,G3,5,;",
                        "P,G,5712350.02,6543215.71,;", "X;", "RP,,G5PKT,G4,6,;",
                        "P,G,5712355.00,6543212.00,;", "X;", "SX;", "SWDEX;"}));
  }
}
