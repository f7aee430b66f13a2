// The pairing's part of a whole merge run: its findings reported with their
// messages and counted, the SO section of the part result closed after a
// stop, and a failure of the reporting ending the run. The pairing's own
// decisions are proven on object lists in tests/merge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "merge/Mgfile.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "processing/bzMergeProcess.h"
#include "processing/bzReport.h"
#include "support/Files.h"
#include "support/ReportLine.h"
#include "support/RunObjects.h"

using namespace swde;
using plat::cp;

namespace {

using Line = testsupport::ReportLine;

struct Record {
  std::string id, key, version;
};

// An input of one paired type: its descriptive (G5O_) or geometric (G5G_)
// objects, each of one key line, numbered on from first.
std::string input(bool descriptive, const std::vector<Record>& records, int first) {
  const std::string type = descriptive ? "G5O_DZE" : "G5G_DZE";
  std::string text = std::string("SWDE.W.1.13.0;") + (descriptive ? "opis" : "geometria") +
                     "\r\nSP;\r\nB,G5IDD,ZN,;\r\nSX;\r\nST;\r\nTD," + type +
                     ",RO;\r\nTP,G5IDD;\r\nX;\r\nSX;\r\nSO;\r\n";
  for (const Record& r : records) {
    text += (descriptive ? "RD,," : "RO,,") + type + "," + r.id + "," + std::to_string(first++) +
            "," + r.version + ";\r\n";
    if (!descriptive)
      text += "GL;\r\nP,P,G5PKT,1;\r\nP,P,G5PKT,2;\r\nP,P,G5PKT,3;\r\nPZ;\r\nGX;\r\n";
    text += "D,G5IDD,D," + r.key + ";\r\nX;\r\n";
  }
  return text + "SX;\r\nSWDEX;\r\n";
}

struct WholeRun : testsupport::RunObjects {
  testsupport::TempFolder folder{"olvmergeobjects"};
  bzRun<bzMergeProcess> p{&files, &report, &settings, &state};
  bzMergeProcess::Hooks hooks;

  WholeRun(const std::string& descriptive, const std::string& geometric) {
    settings.outputDir = folder.path();
    settings.outputFileName = "wynik.swd";
    testsupport::writeFile(folder / "a.swd", descriptive);
    testsupport::writeFile(folder / "b.swd", geometric);
    files.addFile("a.swd", folder / "a.swd");
    files.addFile("b.swd", folder / "b.swd");
    EXPECT_TRUE(report.Create(&files));
  }
  void run() {
    p.setHooks(std::move(hooks));
    p.start();
    p.waitFor();
  }
};

std::string dump(const std::vector<Line>& lines) {
  std::string s;
  for (const Line& l : lines) s += plat::cp1250ToUtf8(l.text) + "\n";
  return s;
}

TEST(bzMergeObjects, FindingsAreReportedWithTheirMessagesAndCounted) {
  WholeRun r(
      input(true, {{"D1", "K", "11"}, {"D2", "K2", "20"}, {"D3", "NONE", "11"}, {"D4", "Y", "11"}},
            1),
      input(false, {{"G1", "K", "11"}, {"G2", "K", "11"}, {"G3", "Y", "20"}}, 5));
  std::string partResult;
  struct Counts {
    std::uint64_t errors, warnings, records, position, most;
    std::uint64_t errorsOf[2], warningsOf[2];
    bool operator==(const Counts&) const = default;
  } counts{};
  r.hooks.partResultDone = [&](mgFile& f) {
    partResult = f.readLinesFromFile(0, f.position());
    const bzProcessState& s = r.state;
    counts = {s.getTotalErrorsNum(),
              s.getTotalWarnsNum(),
              s.getRecordsNumber(),
              s.getProcessPosition(),
              s.getProcessMaxValue(),
              {s.getFileInfo(0).errors, s.getFileInfo(1).errors},
              {s.getFileInfo(0).warnings, s.getFileInfo(1).warnings}};
    return false;
  };
  r.run();
  EXPECT_FALSE(r.p.failedCritically()) << plat::cp1250ToUtf8(r.p.criticalMessage());
  const std::vector<Line> found = testsupport::findings(r.report);
  std::vector<std::string> texts;
  for (const Line& l : found)
    texts.push_back(std::to_string(l.fileIdx) + " " + plat::cp1250ToUtf8(l.text));
  // In the order of the walks: the first list, then the second's objects
  // that found no partner; what is lacking named by the object's part.
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "0 14 B 20003 SO - Obiekt G5O_DZE nie został scalony. Wersja obiektu nie jest "
                "aktualna",
                "0 17 B 20001 SO - Obiekt G5O_DZE nie został scalony. Brak geometrii dla tego "
                "typu obiektu",
                "0 20 B 20002 SO - Obiekt G5O_DZE nie został scalony. Brak geometrii dla tego "
                "obiektu",
                "1 20 O 20005 SO - Obiekt G5G_DZE został scalony już wcześniej",
                "1 29 B 20001 SO - Obiekt G5G_DZE nie został scalony. Brak opisu dla tego typu "
                "obiektu"}))
      << dump(found);
  // Each finding counts in its input and in the totals; every object of
  // both lists counts as written, the pair's two as well.
  EXPECT_EQ(counts, (Counts{4, 1, 7, 7, 7, {3, 1}, {0, 1}}));
  const std::string geometry =
      "GL;\r\nP,P,G5PKT,1;\r\nP,P,G5PKT,2;\r\nP,P,G5PKT,3;\r\nPZ;\r\nGX;\r\n";
  const std::size_t so = partResult.find("\r\nSO;\r\n");
  ASSERT_NE(so, std::string::npos) << partResult;
  EXPECT_EQ(partResult.substr(so + 2), "SO;\r\nRO,,G5DZE,D1,1,11;\r\n" + geometry +
                                           "D,G5IDD,D,K;\r\nX;\r\n"
                                           "RD,,G5O_DZE,D2,2,20;\r\nD,G5IDD,D,K2;\r\nX;\r\n"
                                           "RD,,G5O_DZE,D3,3,11;\r\nD,G5IDD,D,NONE;\r\nX;\r\n"
                                           "RD,,G5O_DZE,D4,4,11;\r\nD,G5IDD,D,Y;\r\nX;\r\n"
                                           "RO,,G5G_DZE,G2,6,11;\r\n" +
                                           geometry +
                                           "D,G5IDD,D,K;\r\nX;\r\nRO,,G5G_DZE,G3,7,20;\r\n" +
                                           geometry + "D,G5IDD,D,Y;\r\nX;\r\nSX;\r\nSWDEX;\r\n");
}

// A stop between the passes: the pairing ends at once, reports no finding
// (the inputs would give two) and is no failure of its own; the run ends
// as interrupted, with no part result passed on.
TEST(bzMergeObjects, AStopBeforeThePairingEndsItWithoutFindingsOrFailure) {
  WholeRun r(input(true, {{"D1", "K", "20"}}, 1), input(false, {{"G1", "NONE", "11"}}, 2));
  r.hooks.firstPassDone = [&](const bzMergeProcess::FirstPass&) {
    r.p.stop(0);
    return true;
  };
  r.hooks.partResultDone = [](mgFile&) {
    ADD_FAILURE() << "a stopped run has no part result to pass on";
    return false;
  };
  r.run();
  EXPECT_FALSE(r.p.failedCritically()) << plat::cp1250ToUtf8(r.p.criticalMessage());
  const std::vector<Line> lines = testsupport::drain(r.report);
  std::vector<Line> found;
  for (const Line& l : lines)
    if (l.fileIdx != -1) found.push_back(l);
  EXPECT_TRUE(found.empty()) << dump(found);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      testsupport::freeLine("Proces scalania został przerwany!!!")),
            lines.end())
      << dump(lines);
}

// The findings of each list are gathered on a thread of their own while the
// records are written, and reported once it is joined: what the reporting
// raises ends the run as its critical failure, whichever list the finding
// came with.
TEST(bzMergeObjects, AFindingThatRaisesEndsTheRunWithItsException) {
  for (const int input : {0, 1}) {
    SCOPED_TRACE(input);
    // Lists of many chunks, each object paired but one of the input.
    std::vector<Record> records[2];
    for (int i = 0; i < 5000; ++i)
      for (std::vector<Record>& list : records)
        list.push_back({"I" + std::to_string(i), "k" + std::to_string(i), "11"});
    records[input].push_back({"SAM", "sam", "11"});
    WholeRun r(::input(true, records[0], 1), ::input(false, records[1], 10001));
    const std::string notMerged = cp("nie został scalony");
    r.report.setWriteFunction([&](int fd, const void* data, std::size_t size, off_t at) {
      if (std::string_view(static_cast<const char*>(data), size).find(notMerged) !=
          std::string_view::npos)
        throw std::runtime_error("awaria raportu");
      return ::pwrite(fd, data, size, at);
    });
    r.run();
    EXPECT_TRUE(r.p.failedCritically());
    EXPECT_EQ(r.p.criticalMessage(), "awaria raportu");
    r.report.setWriteFunction(nullptr);
  }
}

}  // namespace
