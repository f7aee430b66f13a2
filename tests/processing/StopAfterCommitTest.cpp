// A stop that comes once a file's outputs are in place: the merge's merged
// file and the authorization's copy and document. The run is held right
// after the rename (support/HeldCommit.h) while the test asks for the stop,
// so that the stop comes too late whatever the speed of the worker. The
// report, the final state message and the run's verdict must tell what is
// on the disk: a run whose every output is in place ended as completed; a
// run that the stop kept from a later file's outputs was stopped.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "processing/bzDocAuthProcess.h"
#include "processing/bzDocGenerator.h"
#include "processing/bzDocVerifProcess.h"
#include "processing/bzMergeProcess.h"
#include "support/Files.h"
#include "support/HeldCommit.h"
#include "support/ReportLine.h"
#include "support/RunObjects.h"
#include "support/TempRegistry.h"

using namespace swde;
namespace fs = std::filesystem;
using plat::cp;

namespace {

using testsupport::readFile;

const std::string kSamples = std::string(OLV_SAMPLES) + "/";
const std::string kMergeData = kSamples + "../tests/data/merge/";
const std::string kScript = kSamples + "../setup/szablon.reg";

const std::string kStopLine = "Przetwarzanie zostało przerwane przez użytkownika";

// What a held run ended with.
struct Ending {
  std::vector<std::string> lines;  // free lines, UTF-8
  std::string stateMessage;        // UTF-8
  bool stopApplied = false;
  bool critical = false;
  std::uint32_t filesProceeded = 0;
  std::vector<bool> written;  // per input (the merge: its one output)
  int commits = 0;
};

bool has(const Ending& e, const std::string& line) {
  return std::find(e.lines.begin(), e.lines.end(), line) != e.lines.end();
}

// Runs Process over the inputs, held at its commit number holdAt while the
// stop is asked for.
template <class Process>
Ending runHeld(testsupport::RunObjects& r, const std::vector<std::string>& inputs, int holdAt,
               const std::function<std::vector<bool>(const Process&)>& written) {
  for (const auto& path : inputs) r.files.addFile(plat::extractFileName(path), path);
  EXPECT_TRUE(r.report.Create(&r.files));
  bzRun<Process> p(&r.files, &r.report, &r.settings, &r.state);
  testsupport::HeldCommit held(holdAt);
  p.start();
  held.gate.waitReached();
  p.stop(0);
  held.gate.open();
  p.waitFor();
  Ending e;
  for (const auto& l : testsupport::drain(r.report))
    if (l.fileIdx == -1) e.lines.push_back(plat::cp1250ToUtf8(l.text));
  e.stateMessage = plat::cp1250ToUtf8(r.state.getStateMessage());
  e.stopApplied = p.stopApplied();
  e.critical = p.failedCritically();
  e.filesProceeded = r.state.getFilesProceeded();
  e.written = written(p);
  e.commits = held.commits();
  return e;
}

class StopAfterCommit : public ::testing::Test {
 protected:
  void SetUp() override { bzDocGenerator::setScriptPath(kScript); }
  void TearDown() override { bzDocGenerator::setScriptPath(""); }

  std::string copy(const std::string& from, const std::string& name) {
    fs::copy_file(from, folder_ / name, fs::copy_options::overwrite_existing);
    return folder_ / name;
  }

  Ending authorize(const std::vector<std::string>& names, int holdAt) {
    std::vector<std::string> inputs;
    for (const auto& n : names) inputs.push_back(copy(kSamples + n, n));
    testsupport::RunObjects r;
    return runHeld<bzDocAuthProcess>(r, inputs, holdAt, [&](const bzDocAuthProcess& p) {
      std::vector<bool> out;
      for (unsigned i = 0; i < names.size(); ++i) out.push_back(p.documentWritten(i));
      return out;
    });
  }

  // The verification of the authorization's copy of sample name.
  Ending verify(const std::string& name, int holdAt) {
    const std::string input = copy(kSamples + name, name);
    {
      testsupport::RunObjects r;
      r.files.addFile(name, input);
      EXPECT_TRUE(r.report.Create(&r.files));
      bzRun<bzDocAuthProcess> p(&r.files, &r.report, &r.settings, &r.state);
      p.start();
      p.waitFor();
    }
    const std::string stem = name.substr(0, name.rfind('.'));
    const std::string copied = folder_ / (stem + "_crc" + name.substr(stem.size()));
    testsupport::RunObjects r;
    return runHeld<bzDocVerifProcess>(r, {copied}, holdAt, [](const bzDocVerifProcess& p) {
      return std::vector<bool>{p.documentWritten(0)};
    });
  }

  Ending merge() {
    const std::vector<std::string> inputs = {copy(kMergeData + "opis.swd", "opis.swd"),
                                             copy(kMergeData + "geometria.swd", "geometria.swd")};
    testsupport::writeFile(folder_ / "wynik.swd", "stary wynik\r\n");
    testsupport::RunObjects r;
    r.settings.outputDir = folder_.path();
    r.settings.outputFileName = "wynik.swd";
    return runHeld<bzMergeProcess>(
        r, inputs, 1, [](const bzMergeProcess& p) { return std::vector<bool>{p.resultWritten()}; });
  }

  testsupport::TempRegistry registry_;
  testsupport::TempFolder folder_{"olvlatestop"};
};

TEST_F(StopAfterCommit, AfterTheRunsLastOutputsTheRunEndsAsCompleted) {
  struct Case {
    const char* what;
    std::function<Ending()> run;
    std::vector<bool> written;
    std::uint32_t proceeded;  // the merge counts its part result too
  };
  const Case cases[] = {
      {"the merged file", [this] { return merge(); }, {true}, 3},
      {"the pair of the one input", [this] { return authorize({"przyklad.swd"}, 1); }, {true}, 1},
      {"the pair of the last of two inputs",
       [this] {
         return authorize({"przyklad.swd", "przyklad.swg"}, 2);
       },
       {true, true},
       2},
      {"the verification's document", [this] { return verify("przyklad.swd", 1); }, {true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending e = c.run();
    EXPECT_EQ(e.written, c.written);
    EXPECT_FALSE(e.stopApplied);
    EXPECT_FALSE(e.critical);
    EXPECT_FALSE(has(e, kStopLine));
    EXPECT_FALSE(has(e, "Proces scalania został przerwany!!!"));
    EXPECT_EQ(e.stateMessage, "Przetwarzanie zakończono");
    EXPECT_EQ(e.filesProceeded, c.proceeded);
    ASSERT_GE(e.lines.size(), 2u);
    EXPECT_TRUE(e.lines.back().starts_with("STOP: ")) << e.lines.back();
  }
  // The merged file is whole and took the older one's place.
  EXPECT_TRUE(readFile(folder_ / "wynik.swd").ends_with("\r\nSX;\r\nSWDEX;\r\n"));
}

TEST_F(StopAfterCommit, BeforeALaterInputTheRunIsStopped) {
  // The stop comes with the first input's pair in place: the second input
  // is never read, and the run tells so.
  const Ending e = authorize({"przyklad.swd", "przyklad.swg"}, 1);
  EXPECT_EQ(e.written, (std::vector<bool>{true, false}));
  EXPECT_EQ(e.commits, 1);
  EXPECT_TRUE(e.stopApplied);
  EXPECT_TRUE(has(e, kStopLine));
  EXPECT_EQ(e.stateMessage, kStopLine);
  EXPECT_FALSE(has(e, "Przetwarzanie pliku nr 2..."));
  EXPECT_EQ(e.filesProceeded, 1u);
  EXPECT_TRUE(fs::exists(folder_ / "przyklad_crc.swd.aut.rtf"));
  EXPECT_FALSE(fs::exists(folder_ / "przyklad_crc.swg"));
}

}  // namespace
