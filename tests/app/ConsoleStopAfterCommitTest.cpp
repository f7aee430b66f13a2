// The console's verdict on a stop that comes once outputs are in place: the
// console runs in the test's own process, its run held right after a commit
// (support/HeldCommit.h) while the test stops it, as a Ctrl+C at that moment
// would. The exit status, the printed report and what the program would say
// if it had to end at once must tell what is on the disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/iuConsole.h"
#include "platform/CodePage.h"
#include "processing/bzDocGenerator.h"
#include "support/Files.h"
#include "support/HeldCommit.h"
#include "support/TempRegistry.h"

namespace {

namespace fs = std::filesystem;
using swde::iuConsole;
using testsupport::readFile;
using testsupport::writeFile;

const std::string kSamples = std::string(OLV_SAMPLES) + "/";
const std::string kStopLine = "Przetwarzanie zostało przerwane przez użytkownika";
const std::string kFinished = "Zakończono przetwarzanie\n";

struct Ending {
  int status = -1;
  std::string out;   // UTF-8
  int overdue = -1;  // the status of an end at once while the run was held
};

class ConsoleStopAfterCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    swde::bzDocGenerator::setScriptPath(kSamples + "../setup/szablon.reg");
    for (const char* name : {"przyklad.swd", "przyklad.swg"})
      fs::copy_file(kSamples + name, folder_ / name);
    for (const char* name : {"opis.swd", "geometria.swd"})
      fs::copy_file(kSamples + "../tests/data/merge/" + name, folder_ / name);
    writeFile(folder_ / "c.swd", "stary wynik\r\n");
  }
  void TearDown() override { swde::bzDocGenerator::setScriptPath(""); }

  std::string path(const std::string& name) const { return folder_ / name; }

  // The merge of the two samples into c.swd.
  std::vector<std::string> merge() const {
    return {"sc", "-pwe", path("opis.swd"), path("geometria.swd"), "-pwy", path("c.swd")};
  }

  // Runs olven with words, held at its first commit while the stop is asked
  // for.
  Ending runHeld(std::vector<std::string> words) {
    words.insert(words.begin(), "olven");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    iuConsole console(static_cast<int>(words.size()), argv.data());
    std::mutex m;
    std::string out;
    console.setOutput([&](std::string_view text) {
      std::lock_guard<std::mutex> g(m);
      out += text;
      return 0;
    });
    testsupport::HeldCommit held;
    Ending e;
    std::thread run([&] { e.status = console.run(); });
    held.gate.waitReached();
    console.stop();
    e.overdue = console.overdueStatus();
    held.gate.open();
    run.join();
    e.out = plat::cp1250ToUtf8(out);
    return e;
  }

  testsupport::TempRegistry registry_;
  testsupport::TempFolder folder_{"olvconsolestop"};
};

TEST_F(ConsoleStopAfterCommit, TheStatusTellsWhetherTheStopKeptAnOutputFromTheDisk) {
  writeFile(path("jedno.txt"), "sc -pwe " + path("opis.swd") + " " + path("geometria.swd") +
                                   " -pwy " + path("c.swd") + ";\n");
  writeFile(path("dwa.txt"), readFile(path("jedno.txt")) + "sk -pwe " + path("opis.swd") + ";\n");
  struct Case {
    const char* what;
    std::vector<std::string> words;
    int status;
    int overdue;    // the program ended at once while held: only the report lost
    bool stopLine;  // the printed report tells of a stop
  };
  const Case cases[] = {
      {"sc: the merged file in place", merge(), iuConsole::stOk, iuConsole::stFailure, false},
      {"ga: the one input's pair in place",
       {"ga", "-pwe", path("przyklad.swd")},
       iuConsole::stOk,
       iuConsole::stFailure,
       false},
      {"ga: the second input not read",
       {"ga", "-pwe", path("przyklad.swd"), path("przyklad.swg")},
       iuConsole::stStopped,
       iuConsole::stStopped,
       true},
      // A command file: the stop keeps the later commands from running (and
      // so would the end of the program at once); the merge itself was done.
      {"a command file whose last command was done",
       {"-pol", path("jedno.txt")},
       iuConsole::stOk,
       iuConsole::stStopped,
       false},
      {"a command file with a command left",
       {"-pol", path("dwa.txt")},
       iuConsole::stStopped,
       iuConsole::stStopped,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending e = runHeld(c.words);
    EXPECT_EQ(e.status, c.status) << e.out;
    EXPECT_EQ(e.overdue, c.overdue);
    EXPECT_EQ(e.out.find(kStopLine) != std::string::npos, c.stopLine) << e.out;
    EXPECT_NE(e.out.find("\nSTOP: "), std::string::npos) << e.out;
    EXPECT_TRUE(e.out.ends_with(kFinished)) << e.out;
    // The syntax check after the merge never ran.
    EXPECT_EQ(e.out.find("Rozpoczeto proces analizy syntaktycznej"), std::string::npos);
  }
  EXPECT_TRUE(readFile(path("c.swd")).ends_with("\r\nSX;\r\nSWDEX;\r\n"));
}

}  // namespace
