// A report that cannot be written, through the console in the test's own
// process: the report's writes fail from a chosen line on, as on a full
// temporary folder, while the outputs are written to the disk as usual.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/iuConsole.h"
#include "platform/CodePage.h"
#include "processing/bzDocGenerator.h"
#include "support/Files.h"
#include "support/FullDisk.h"
#include "support/TempRegistry.h"

namespace {

namespace fs = std::filesystem;
using plat::AnsiString;
using plat::cp;
using swde::iuConsole;
using testsupport::readFile;
using testsupport::writeFile;

const std::string kSamples = std::string(OLV_SAMPLES) + "/";
const std::string kMergeData = kSamples + "../tests/data/merge/";

// $TMPDIR for a scope; the earlier value comes back.
class TmpDir {
 public:
  explicit TmpDir(const std::string& value) {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~TmpDir() {
    if (saved_)
      ::setenv("TMPDIR", saved_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TmpDir(const TmpDir&) = delete;
  TmpDir& operator=(const TmpDir&) = delete;

 private:
  std::optional<std::string> saved_;
};

struct Outcome {
  int status = -1;
  std::string out;  // cp1250
  std::vector<std::string> notices;
};

class ConsoleReport : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(tmp());
    swde::bzDocGenerator::setScriptPath(kSamples + "../setup/szablon.reg");
  }
  void TearDown() override { swde::bzDocGenerator::setScriptPath(""); }

  std::string path(const std::string& name) const { return folder_ / name; }
  std::string tmp() const { return folder_ / "tmp"; }

  // The command of words after the program name, the report failing from
  // the first line that holds failAt (UTF-8) on.
  Outcome run(std::vector<std::string> words, const std::string& failAt) {
    TmpDir tmpDir(tmp());
    words.insert(words.begin(), "olven");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    iuConsole console(static_cast<int>(words.size()), argv.data());
    Outcome o;
    std::mutex m;
    console.setOutput([&](std::string_view text) {
      o.out += text;
      return 0;
    });
    console.setNotifier([&](const AnsiString& text, const AnsiString&) {
      std::lock_guard<std::mutex> g(m);
      o.notices.push_back(text);
    });
    console.setReportWriteFunction(testsupport::fullDiskFrom(cp(failAt)));
    o.status = console.run();
    return o;
  }

  std::string failure() const {
    return cp("Błąd zapisu pliku tymczasowego raportu w folderze ") + tmp() +
           cp(" (brak miejsca na dysku)");
  }

  testsupport::TempFolder folder_{"olvconsolereport"};
  testsupport::TempRegistry registry_;
};

const std::string kBroken = cp("Przetwarzanie przerwano z powodu błędu krytycznego.\n");
const std::string kFinished = cp("Zakończono przetwarzanie\n");

// Without -r the printed report ends where the report did, and the console
// gives the ending the report could not take.
TEST_F(ConsoleReport, PrintedReportEndsWithTheFailure) {
  fs::copy_file(kSamples + "przyklad.swd", path("a.swd"));
  fs::copy_file(kSamples + "bledy.swd", path("b.swd"));
  const Outcome o =
      run({"sk", "-pwe", path("a.swd"), path("b.swd")}, "Przetwarzanie pliku nr 2...");
  EXPECT_EQ(o.status, iuConsole::stFailure);
  const std::string ending =
      cp("Przetwarzanie pliku nr 1...\n \nBłąd: ") + failure() + "\n" + kBroken;
  EXPECT_TRUE(o.out.ends_with(ending)) << plat::cp1250ToUtf8(o.out);
  EXPECT_EQ(o.out.find("Przetwarzanie pliku nr 2"), std::string::npos);
  EXPECT_EQ(o.out.find(kFinished), std::string::npos);
  EXPECT_EQ(o.notices, std::vector<std::string>{failure()});
  EXPECT_TRUE(fs::is_empty(tmp()));
}

// With -r the report file keeps what it held (or is not made), and the
// message says so; the report's temporary file is gone.
TEST_F(ConsoleReport, ReportFileKeepsItsOlderContentOrIsNotMade) {
  fs::copy_file(kSamples + "bledy.swd", path("b.swd"));
  for (const bool older : {true, false}) {
    SCOPED_TRACE(older ? "older report" : "no report");
    const std::string report = path("r.rpt");
    fs::remove(report);
    if (older) writeFile(report, "starszy raport");
    const Outcome o =
        run({"sk", "-pwe", path("b.swd"), "-r", report}, "Przetwarzanie pliku nr 1...");
    EXPECT_EQ(o.status, iuConsole::stFailure);
    const std::string said =
        older ? cp(". Wcześniejszy plik raportu ") + report + cp(" pozostał bez zmian")
              : cp(". Plik raportu ") + report + cp(" nie został utworzony");
    EXPECT_EQ(o.out, cp("Rozpoczeto proces analizy syntaktycznej\nRaport nie został zapisany: ") +
                         failure() + said + "\n" + kBroken);
    if (older)
      EXPECT_EQ(readFile(report), "starszy raport");
    else
      EXPECT_FALSE(fs::exists(report));
    EXPECT_TRUE(fs::is_empty(tmp()));
  }
}

// No output is put in place after the failed write; those put in place
// before it stay and are named, since no report tells of them.
TEST_F(ConsoleReport, OutputsPutInPlaceBeforeTheFailureAreNamed) {
  for (const char* name : {"a.swd", "b.swd", "c.swd"})
    fs::copy_file(kSamples + "przyklad.swd", path(name));
  fs::copy_file(kMergeData + "opis.swd", path("opis.swd"));
  fs::copy_file(kMergeData + "geometria.swd", path("geometria.swd"));
  const std::string written = cp("Zapisano plik wynikowy: ");
  const struct {
    const char* what;
    std::vector<std::string> words;
    const char* failAt;
    std::string said;  // what the console says after the report's message
    std::vector<std::string> present, absent;
  } cases[] = {
      {"ga: the first file's pair in place",
       {"ga", "-pwe", path("a.swd"), path("b.swd"), path("c.swd"), "-r", path("ga.rpt")},
       "Przetwarzanie pliku nr 2...",
       written + path("a_crc.swd") + "\n" + written + path("a_crc.swd.aut.rtf") + "\n",
       {path("a_crc.swd"), path("a_crc.swd.aut.rtf")},
       {path("b_crc.swd"), path("b_crc.swd.aut.rtf"), path("c_crc.swd"), path("c_crc.swd.aut.rtf"),
        path("ga.rpt")}},
      // Its input is the copy the case before put in place.
      {"wa: the document in place before the summary",
       {"wa", "-pwe", path("a_crc.swd"), "-r", path("wa.rpt")},
       "Podsumowanie liczby błędów i ostrzeżeń:",
       written + path("a_crc.swd.wer.rtf") + "\n",
       {path("a_crc.swd.wer.rtf")},
       {path("wa.rpt")}},
      {"sc: failed in the pairing",
       {"sc", "-pwe", path("opis.swd"), path("geometria.swd"), "-pwy", path("wynik.swd"), "-r",
        path("sc.rpt")},
       "nie został scalony",
       "",
       {},
       {path("wynik.swd"), path("sc.rpt")}},
      {"sc: the merged file in place before the summary",
       {"sc", "-pwe", path("opis.swd"), path("geometria.swd"), "-pwy", path("wynik.swd"), "-r",
        path("sc.rpt")},
       "Podsumowanie liczby błędów i ostrzeżeń:",
       written + path("wynik.swd") + "\n",
       {path("wynik.swd")},
       {path("sc.rpt")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = run(c.words, c.failAt);
    EXPECT_EQ(o.status, iuConsole::stFailure);
    const std::string report = c.words.back();
    EXPECT_TRUE(o.out.ends_with(cp("Raport nie został zapisany: ") + failure() +
                                cp(". Plik raportu ") + report + cp(" nie został utworzony\n") +
                                c.said + kBroken))
        << plat::cp1250ToUtf8(o.out);
    for (const std::string& p : c.present) EXPECT_TRUE(fs::exists(p)) << p;
    for (const std::string& p : c.absent) EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::is_empty(tmp()));
  }
}

}  // namespace
