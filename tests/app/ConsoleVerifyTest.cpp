// The verification run by the console in the test's own process, for what a
// child cannot show without a race: a Ctrl+C that comes in the middle of the
// file.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/iuConsole.h"
#include "platform/CodePage.h"
#include "processing/bzProcessThread.h"
#include "support/Files.h"
#include "support/Gate.h"
#include "support/TempRegistry.h"

namespace {

namespace fs = std::filesystem;
using plat::cp;
using swde::bzProcessThread;
using swde::iuConsole;
using testsupport::readFile;
using testsupport::writeFile;

// The clock of the run's loops: the verification reads it as its file
// starts and then every 256 lines; its second reading waits at gMidFile.
testsupport::Gate* gMidFile = nullptr;
std::atomic<int> gReadings{0};
std::uint64_t clockHoldingMidFile() {
  if (++gReadings == 2) gMidFile->pass();
  return 0;
}

struct Result {
  int status;
  std::string out;  // cp1250
};

// One command as the console runs it from its command line.
Result runCommand(std::vector<std::string> words,
                  const std::function<void(iuConsole&)>& during = nullptr) {
  words.insert(words.begin(), "olven");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  iuConsole console(static_cast<int>(words.size()), argv.data());
  Result r{0, {}};
  console.setOutput([&](std::string_view text) {
    r.out += text;
    return 0;
  });
  std::thread helper;
  if (during) helper = std::thread([&] { during(console); });
  r.status = console.run();
  if (helper.joinable()) helper.join();
  return r;
}

TEST(ConsoleVerify, AStopMidFileKeepsTheOlderDocumentAndEndsWith130) {
  testsupport::TempRegistry registry;  // the templates come from szablon.reg
  testsupport::TempFolder folder{"olvconsoleverify"};
  std::string data = "SWDE.W.1.13.0;\r\nSP;\r\nB,G5IDD,ZN,;\r\nW,G5DZE;\r\nSX;\r\nSO;\r\n";
  for (int i = 1; i <= 200; ++i)
    data += "RD,G5KLU,," + std::to_string(i) + ",,;\r\nD,G5OFU,D,R;\r\nX;\r\n";
  writeFile(folder / "dane.swd", data + "SX;\r\nSWDEX;\r\n");
  ASSERT_EQ(runCommand({"ga", "-pwe", folder / "dane.swd", "-r", folder / "ga.rpt"}).status, 0);
  const std::string copy = folder / "dane_crc.swd";
  ASSERT_EQ(runCommand({"wa", "-pwe", copy, "-r", folder / "wa.rpt"}).status, 0);
  const std::string older = readFile(copy + ".wer.rtf");
  ASSERT_NE(older, "");
  const std::size_t entries = folder.entries();

  testsupport::Gate gate;
  gMidFile = &gate;
  gReadings = 0;
  bzProcessThread::setClock(&clockHoldingMidFile);
  // Ctrl+C while the run is held at the 256th line of the copy.
  const Result r = runCommand({"wa", "-pwe", copy}, [&](iuConsole& console) {
    gate.waitReached();
    console.stop();
    gate.open();
  });
  bzProcessThread::setClock(nullptr);

  EXPECT_EQ(r.status, iuConsole::stStopped);
  EXPECT_EQ(gReadings.load(), 2);
  EXPECT_NE(r.out.find(cp("Dokument weryfikacji nie został zapisany\n")), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(cp("Przetwarzanie zostało przerwane przez użytkownika\n")),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find(cp("Generowanie dokumentu do weryfikacji")), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with(cp("Zakończono przetwarzanie\n"))) << r.out;
  EXPECT_EQ(readFile(copy + ".wer.rtf"), older);
  EXPECT_EQ(folder.entries(), entries);  // no temporary file left
}

}  // namespace
