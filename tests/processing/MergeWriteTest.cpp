// The writing of the part result: the whole part result once through the
// first pass on the sample pair. The merged metadata sections:
// MergeMetadataTest.cpp; the pairing and the SO section: tests/merge and
// MergeObjectsTest.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/Mgfile.h"
#include "platform/CodePage.h"
#include "processing/bzMergeProcess.h"
#include "support/EditedText.h"
#include "support/Files.h"
#include "support/ReportLine.h"
#include "support/RunObjects.h"

using namespace swde;

namespace {

using testsupport::changed;
using testsupport::crlf;

using Line = testsupport::ReportLine;

}  // namespace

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
    testsupport::writeFile(folder / "a.swd",
                           changed(testsupport::readFile(data + "opis.swd"), "146501_1.0001.12,7,;",
                                   "146501_1.0001.12,7,11;"));
    testsupport::writeFile(folder / "b.swd",
                           changed(testsupport::readFile(data + "geometria.swd"),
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
