// The second pass of the merge through whole runs: the part result read
// back with the relation targets rewritten to the new record identifiers,
// its warnings, and what the pass makes of a part result changed on its way
// to the disk or of a reader that fails; then the safety of the merged file:
// an output that is there stays byte for byte after every ending but a
// clean one, and no work file outlives a run.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "merge/Mgfile.h"
#include "merge/Mgobject.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "processing/bzMergeProcess.h"
#include "processing/bzMergeRules.h"
#include "processing/bzReport.h"
#include "reader/PlikSW.h"
#include "support/BrokenReads.h"
#include "support/EditedText.h"
#include "support/Files.h"
#include "support/FullDisk.h"
#include "support/Gate.h"
#include "support/ReportLine.h"
#include "support/RunObjects.h"
#include "syntax/Sxcodes.h"
#include "syntax/Sxfilestream.h"

using namespace swde;
using plat::cp;

namespace {

using testsupport::changed;

using Line = testsupport::ReportLine;
using testsupport::freeLine;
using testsupport::readFile;
using testsupport::writeFile;

std::string dump(const std::vector<Line>& lines) {
  std::ostringstream s;
  for (const Line& l : lines) s << l << "\n";
  return s.str();
}

bool has(const std::vector<Line>& lines, const Line& l) {
  return std::find(lines.begin(), lines.end(), l) != lines.end();
}

const Line kInterrupted = freeLine("Proces scalania został przerwany!!!");
const Line kPassFailed =
    freeLine("Wystąpił błąd podczas scalania plików - operacja została przerwana");

// ---------------------------------------------------------------------------
// The pass in whole runs: what its record walk makes of a part result that
// does not fit the records the merge wrote, of a line or a read the reader
// refuses, and the merged file's layout. (The relation decisions on their
// own: tests/merge/MgResolverTest.cpp.)

const std::string kInputs = std::string(OLV_SAMPLES) + "/../tests/data/merge/";

std::string descriptiveInput() {
  return readFile(kInputs + "opis_pelny.swd");
}
std::string geometricInput() {
  return readFile(kInputs + "geometria_pelna.swd");
}

// The header line of the record that starts with header in input, as a
// finding on its object names it: its line number and byte position.
struct Header {
  int file;
  std::int64_t line, position;
};
Header headerOf(int file, const std::string& input, const std::string& header) {
  const std::size_t at = input.find(header);
  EXPECT_NE(at, std::string::npos) << header;
  return {file, 1 + static_cast<std::int64_t>(std::count(input.begin(), input.begin() + at, '\n')),
          static_cast<std::int64_t>(at)};
}

// A merge of two inputs in a folder of the test's own: the part result
// shown to the test (and changed by it, when tamper is set) once the merge
// has written it; either way of the second pass.
struct PassRun : testsupport::RunObjects {
  testsupport::TempFolder folder{"olvmergepass"};
  bool quickWays = true;
  std::function<void(std::string&)> tamper;  // the part result's bytes
  std::function<void(const std::string& path)> partResultWritten;
  std::string partResult;  // as the second pass reads it
  bool direct = false;     // the second pass's quick way wrote the merged file
  std::vector<Line> lines;
  bool written = false;

  PassRun(const std::string& first, const std::string& second) {
    settings.outputDir = folder.path();
    settings.outputFileName = "wynik.swd";
    writeFile(folder / "a.swd", first);
    writeFile(folder / "b.swd", second);
    files.addFile("a.swd", folder / "a.swd");
    files.addFile("b.swd", folder / "b.swd");
  }

  // Runs the merge to its end; the merged file, "" when there is none.
  std::string run() {
    EXPECT_TRUE(report.Create(&files));
    bzMergeProcess::Hooks hooks;
    hooks.quickWays = quickWays;
    hooks.quickSecondPass = [this](bool taken) { direct = taken; };
    hooks.partResultDone = [this](mgFile& store) {
      const std::string path = store.path();
      partResult = readFile(path);
      if (tamper) {
        tamper(partResult);
        writeFile(path, partResult);
      }
      if (partResultWritten) partResultWritten(path);
      return true;
    };
    {
      bzRun<bzMergeProcess> p(&files, &report, &settings, &state);
      p.setHooks(hooks);
      p.start();
      p.waitFor();
      written = p.resultWritten();
    }
    lines = testsupport::drain(report);
    return written ? readFile(folder / "wynik.swd") : std::string();
  }

  // The findings among the lines (those on an input).
  std::vector<Line> findings() const {
    std::vector<Line> out;
    for (const Line& l : lines)
      if (l.fileIdx != -1) out.push_back(l);
    return out;
  }
  // The names of the entries left in the folder.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The findings of lines that count (a warning or an error) on input file.
std::uint32_t counted(const std::vector<Line>& findings, int file) {
  return static_cast<std::uint32_t>(std::count_if(
      findings.begin(), findings.end(), [file](const Line& l) { return l.fileIdx == file; }));
}

// Every warning of the pass is on the object whose line it is about, and
// counts in that object's input, whichever way the pass goes.
TEST(bzMergeSecondPass, WarningsAreCountedInTheInputOfTheirObject) {
  const std::string d = descriptiveInput(), g = geometricInput();
  const std::string missingTarget = " 6023 SO - ", missingVertex = " 6030 SO - ";
  for (const bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "quick way" : "record walk");
    PassRun r(d, g);
    r.quickWays = quick;
    ASSERT_NE(r.run(), "");
    EXPECT_EQ(r.direct, quick);
    const std::vector<Line> findings = r.findings();
    // A relation of each part of a pair, and a vertex of a geometric object.
    const Header descriptive = headerOf(0, d, "RD,DZIALKA,G5O_DZE,146501_1.0001.12,");
    const Header geometric = headerOf(1, g, "RO,DZIALKA,G5G_DZE,146501_1.0001.12,");
    const Header alone = headerOf(1, g, "RO,DZIALKA,G5G_DZE,DZ-BEZ,");
    for (const auto& [header, kind] : {std::pair{descriptive, missingTarget},
                                       {geometric, missingTarget},
                                       {alone, missingVertex}}) {
      const auto on = std::find_if(findings.begin(), findings.end(), [&](const Line& l) {
        return l.fileIdx == header.file && l.lineNo == header.line &&
               l.position == header.position && l.text.find(kind) != std::string::npos;
      });
      EXPECT_NE(on, findings.end()) << header.file << ":" << header.line << kind << "\n"
                                    << dump(findings);
    }
    // Every finding counts in its own input, and only there.
    std::uint32_t warnings[2] = {0, 0};
    for (const Line& l : findings)
      if (l.text.find(" O ") != std::string::npos) ++warnings[l.fileIdx];
    EXPECT_GT(warnings[0], 0u);
    EXPECT_GT(warnings[1], 0u);
    for (int file = 0; file < 2; ++file) {
      EXPECT_EQ(r.state.getFileInfo(file).warnings, warnings[file]) << file;
      EXPECT_EQ(r.state.getFileInfo(file).warnings + r.state.getFileInfo(file).errors,
                counted(findings, file))
          << file;
    }
    EXPECT_EQ(r.state.getTotalWarnsNum(), warnings[0] + warnings[1]);
  }
}

// The merged file: the part result's header and metadata sections as the
// merge wrote them, its SO records resolved with their comment lines left
// out, the file's end; beside the inputs nothing else is left.
TEST(bzMergeSecondPass, MergedFileLayout) {
  // Comment lines in a record, among its relation lines too, kept in the
  // part result.
  const std::string d = changed(descriptiveInput(), "RD,,G5KLU,K1,",
                                "RD,,G5KLU,K2,90,;\r\nC;w rekordzie\r\nD,G5PEW,D,0.7;\r\n"
                                "C;przed relacja\r\nWL,G5RDZE,7;\r\nC;na koncu\r\nX;\r\n"
                                "RD,,G5KLU,K1,");
  for (const bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "quick way" : "record walk");
    PassRun r(d, geometricInput());
    r.quickWays = quick;
    r.settings.skipComments = false;
    const std::string merged = r.run();
    EXPECT_TRUE(r.written);
    EXPECT_EQ(r.direct, quick);
    const std::string header = "SWDE.w.2.00.(C) ZEDOR 2000;\r\n";
    const std::string end = "\r\nSX;\r\nSWDEX;\r\n";
    ASSERT_EQ(r.partResult.compare(0, header.size(), header), 0);
    const std::size_t so = r.partResult.find("\r\nSO;\r\n");
    ASSERT_NE(so, std::string::npos);
    EXPECT_EQ(merged.substr(0, so + 7), r.partResult.substr(0, so + 7));
    ASSERT_GE(merged.size(), end.size());
    EXPECT_EQ(merged.substr(merged.size() - end.size()), end);
    EXPECT_NE(r.partResult.find("\r\nC;przed relacja\r\n"), std::string::npos);
    EXPECT_EQ(merged.find("\r\nC;"), std::string::npos);
    EXPECT_NE(merged.find("\r\nRD,,G5KLU,K2,"), std::string::npos);
    EXPECT_EQ(r.entries(), (std::vector<std::string>{"a.swd", "b.swd", "wynik.swd"}));
  }
}

// The errors, warnings and findings of a run of the pair, untouched.
struct Baseline {
  std::uint32_t errors[2];
  std::vector<Line> findings;
};
Baseline baselineOf(const std::string& d, const std::string& g) {
  PassRun r(d, g);
  r.quickWays = false;
  EXPECT_NE(r.run(), "");
  return {{r.state.getFileInfo(0).errors, r.state.getFileInfo(1).errors}, r.findings()};
}

// A part result that does not fit the records the merge wrote for it: the
// record walk fails the pass with an internal error, nothing is merged and
// no work file is left.
TEST(bzMergeSecondPass, FailuresLeaveNoMergedFile) {
  const std::string d = descriptiveInput(), g = geometricInput();
  const Baseline before = baselineOf(d, g);
  const std::string misfit =
      "Wewnętrzny błąd programu. Linie relacji obiektu wyniku częściowego nie odpowiadają "
      "zapisanym (obiekt G5O_DZE 146501_1.0001.12)";
  struct Case {
    const char* what;
    void (*tamper)(std::string& partResult);
    std::string expected;  // among the free lines
  };
  const Case cases[] = {
      {"more SO records than written",
       [](std::string& t) {
         t.insert(t.rfind("SX;\r\nSWDEX;"), "RD,,G5KLU,EXTRA,999999,;\r\nX;\r\n");
       },
       "Wewnętrzny błąd programu. Plik wyniku częściowego zawiera więcej obiektów niż "
       "zapisano"},
      {"fewer SO records than written",
       [](std::string& t) {
         // The last record goes.
         const std::size_t end = t.rfind("SX;\r\nSWDEX;");
         const std::size_t start = t.rfind("\r\nX;\r\n", end - 7) + 6;
         t.erase(start, end - start);
       },
       "Wewnętrzny błąd programu. Plik wyniku częściowego zawiera mniej obiektów niż "
       "zapisano"},
      {"more relation lines than counted",
       [](std::string& t) {
         t = changed(t, "WL,G5RDOK,D77;\r\n", "WL,G5RDOK,D77;\r\nWL,G5RDOK,D77;\r\n");
       },
       misfit},
      {"a line of another kind than counted",
       [](std::string& t) { t = changed(t, "WL,G5RDOK,D77;", "WG,G5RDOK,G5DOK,D77;"); }, misfit},
      {"fewer relation lines than counted",
       [](std::string& t) { t = changed(t, "WG,G5RPKT,G5PKT,P7;\r\n", ""); }, misfit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassRun r(d, g);
    r.quickWays = false;
    r.tamper = c.tamper;
    EXPECT_EQ(r.run(), "");
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(has(r.lines, freeLine(c.expected))) << dump(r.lines);
    EXPECT_TRUE(has(r.lines, kPassFailed)) << dump(r.lines);
    // The one more error is counted in the run, not in an input.
    EXPECT_EQ(r.state.getTotalErrorsNum(), before.errors[0] + before.errors[1] + 1);
    EXPECT_EQ(r.state.getFileInfo(0).errors, before.errors[0]);
    EXPECT_EQ(r.state.getFileInfo(1).errors, before.errors[1]);
    EXPECT_EQ(r.entries(), (std::vector<std::string>{"a.swd", "b.swd"}));
  }
}

// A line of the part result that the reader refuses is an error of the
// object the line came from, at its header line; the pass fails.
TEST(bzMergeSecondPass, RefusedLineIsAFindingOfItsSourceObject) {
  const std::string d = descriptiveInput(), g = geometricInput();
  const Baseline before = baselineOf(d, g);
  struct Case {
    const char* what;
    const char* line;     // of the pair's record
    const char* refused;  // what it is made
    Header source;        // the object the finding names
  };
  const Case cases[] = {
      {"a relation line of the geometric part", "WG,G5RPKT,G5PKT,P7;", "WG,G5RPKT;",
       headerOf(1, g, "RO,DZIALKA,G5G_DZE,146501_1.0001.12,")},
      {"another line of the pair", "D,G5PEW,D,0.1234;", "D,G5PEW;",
       headerOf(0, d, "RD,DZIALKA,G5O_DZE,146501_1.0001.12,")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassRun r(d, g);
    r.quickWays = false;
    r.tamper = [&c](std::string& t) { t = changed(t, c.line, c.refused); };
    EXPECT_EQ(r.run(), "");
    // The one finding the run had not without the refused line.
    std::vector<Line> added;
    for (const Line& l : r.findings())
      if (!has(before.findings, l)) added.push_back(l);
    ASSERT_EQ(added.size(), 1u) << dump(r.lines);
    EXPECT_EQ(added[0].fileIdx, c.source.file);
    EXPECT_EQ(added[0].lineNo, c.source.line);
    EXPECT_EQ(added[0].position, c.source.position);
    EXPECT_NE(added[0].text.find(" B "), std::string::npos) << added[0];
    EXPECT_NE(added[0].text.find(" SO - "), std::string::npos) << added[0];
    EXPECT_EQ(r.state.getFileInfo(c.source.file).errors, before.errors[c.source.file] + 1);
    EXPECT_TRUE(has(r.lines, kPassFailed));
    EXPECT_FALSE(r.written);
  }
}

// The path whose descriptors breakFirstStart breaks, and how many reader
// starts it has seen since it was set.
std::mutex gBreakLock;
std::string gBreakPath;
std::atomic<int> gStarts{0};

// At the first start of a reader after gBreakPath is set, once that
// reader's first buffer is read, every read of gBreakPath through each
// descriptor this process holds on it fails.
void breakFirstStart(sxFileStream& stream) {
  std::string path;
  {
    std::lock_guard<std::mutex> g(gBreakLock);
    path = gBreakPath;
  }
  if (path.empty() || ++gStarts != 1) return;
  stream.getBuff();
  while (testsupport::descriptorOf(path) >= 0) testsupport::breakReadsOf(path);
}

void breakFromNextStart(const std::string& path) {
  std::lock_guard<std::mutex> g(gBreakLock);
  gBreakPath = path;
  gStarts = 0;
}

// How many SO records a reader of its own gives from the part result at
// path before its reads fail as breakFirstStart makes them.
int recordsBeforeTheFailure(const std::string& path) {
  breakFromNextStart(path);
  plat::ComPtr<PlikSW> reader(new PlikSW());
  EXPECT_EQ(reader->otworz(path, 1), plat::S_OK);
  std::int32_t section = 0;
  while (reader->ustawNaKolejnaSekcje(&section) == plat::S_OK && section != scSO) {
  }
  EXPECT_EQ(section, scSO);
  int given = 0;
  for (;;) {
    plat::ComPtr<RekordSW> record;
    if (plat::FAILED(reader->dajKolejnyRekord(record.out())) || !record) break;
    ++given;
  }
  return given;
}

// The first count SO records of a part result.
std::vector<std::string> firstRecords(const std::string& partResult, int count) {
  std::vector<std::string> out;
  std::size_t at = partResult.find("\r\nSO;\r\n") + 7;
  while (static_cast<int>(out.size()) < count) {
    const std::size_t end = partResult.find("\r\nX;\r\n", at);
    if (end == std::string::npos) break;
    out.push_back(partResult.substr(at, end + 5 - at));
    at = end + 5;
  }
  return out;
}

// A reader failure in the middle of the part result's objects: each record
// the reader gave before it fails is resolved and reported first, in order
// (the records read ahead of the one in hand included), then the failure,
// once; nothing is merged.
TEST(bzMergeSecondPass, ReaderFailureComesAfterEveryRecordReadBeforeIt) {
  // Many objects, each with a relation to a record no input has: one
  // warning each.
  std::string many;
  for (int i = 1; i <= 2000; ++i) {
    const std::string n = std::to_string(i);
    many +=
        "RD,,G5KLU,M" + n + ",m" + n + ",;\r\nD,G5PEW,D,0.5;\r\nWL,G5RDZE,brak" + n + ";\r\nX;\r\n";
  }
  const std::string d =
      changed(readFile(kInputs + "opis.swd"), "RD,,G5KLU,K1,", many + "RD,,G5KLU,K1,");
  const std::string g = readFile(kInputs + "geometria.swd");
  const Baseline before = baselineOf(d, g);
  std::vector<Line> passWarnings;
  for (const Line& l : before.findings)
    if (l.text.find(" 6023 SO - ") != std::string::npos) passWarnings.push_back(l);

  testsupport::TempFolder reference{"olvmergeref"};
  int given = 0;
  PassRun r(d, g);
  r.quickWays = false;
  r.partResultWritten = [&](const std::string& path) {
    // The same bytes broken alike tell how far the run's reader gets; then
    // the run's own reader, made next, is broken.
    writeFile(reference / "wynik_czesciowy.swd", readFile(path));
    given = recordsBeforeTheFailure(reference / "wynik_czesciowy.swd");
    breakFromNextStart(path);
  };
  PlikSW::setStartHook(&breakFirstStart);
  const std::string merged = r.run();
  PlikSW::setStartHook(nullptr);
  breakFromNextStart("");
  ASSERT_GT(given, 0);
  ASSERT_LT(given, 2000);
  EXPECT_EQ(merged, "");
  // The warnings of the records given, in order, then the failure once.
  std::size_t expected = 0;
  for (const std::string& record : firstRecords(r.partResult, given))
    if (record.find("\r\nWL,G5RDZE,") != std::string::npos) ++expected;
  ASSERT_GT(expected, 0u);
  ASSERT_LE(expected, passWarnings.size());
  const std::string head = cp("Wystąpił błąd programu w trakcie przetwarzania pliku. ");
  std::vector<Line> warnings;
  int failures = 0;
  for (const Line& l : r.lines) {
    if (l.fileIdx == -1 && l.text.compare(0, head.size(), head) == 0) {
      ++failures;
    } else if (l.fileIdx != -1 && l.text.find(" 6023 SO - ") != std::string::npos) {
      EXPECT_EQ(failures, 0) << "a warning after the failure: " << l;
      warnings.push_back(l);
    }
  }
  EXPECT_EQ(failures, 1) << dump(r.lines);
  EXPECT_EQ(warnings,
            std::vector<Line>(passWarnings.begin(),
                              passWarnings.begin() + static_cast<std::ptrdiff_t>(expected)));
  EXPECT_TRUE(has(r.lines, kPassFailed));
  EXPECT_FALSE(r.written);
}

// ---------------------------------------------------------------------------
// The merged file through whole runs

const std::string kData = std::string(OLV_SAMPLES) + "/../tests/data/merge/";

const std::string kOldOutput = "stary wynik\r\n";

// Every entry of folder with its bytes.
std::map<std::string, std::string> contents(const testsupport::TempFolder& folder) {
  std::map<std::string, std::string> out;
  DIR* d = ::opendir(folder.path().c_str());
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") out[n] = readFile(folder / n);
  }
  ::closedir(d);
  return out;
}

struct SafetyRun : testsupport::RunObjects {
  testsupport::TempFolder folder{"olvmergesafe"};
  testsupport::Gate gate;
  // The reader (counted from 1) whose making waits at the gate. They come in
  // this order: the two inputs', the two inputs' checks, the part result's
  // check beside the pairing, the part result's.
  int gateAtReader = 0;
  int failingReader = 0;  // the reader (counted as above) whose making fails
  bool gateInPairing = false;
  bool gateAtMergedStore = false;  // the making of the merged file's store waits
  bool throwInMerge = false;
  int failingStore = -1;  // the kind of store whose writes fail
  std::mutex m;
  int readersMade = 0;

  SafetyRun() {
    settings.outputDir = folder.path();
    settings.outputFileName = "wynik.swd";
  }
  void addPair(const std::string& first, const std::string& second) {
    writeFile(folder / "a.swd", first);
    writeFile(folder / "b.swd", second);
    files.addFile("a.swd", folder / "a.swd");
    files.addFile("b.swd", folder / "b.swd");
  }
  bool gated() const { return gateAtReader > 0 || gateInPairing || gateAtMergedStore; }
};

// The merge with its stores, readers and pairing open to the test.
bzMergeProcess::Hooks hooksOf(SafetyRun& r) {
  using Store = bzMergeProcess::Store;
  bzMergeProcess::Hooks hooks;
  hooks.storeMade = [&r](Store kind, mgFile& store) {
    if (kind == Store::merged && r.gateAtMergedStore) r.gate.pass();
    if (static_cast<int>(kind) == r.failingStore)
      store.setWriteFunction([](int, const void*, std::size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
      });
  };
  hooks.readerMade = [&r] {
    int n;
    {
      std::lock_guard<std::mutex> g(r.m);
      n = ++r.readersMade;
    }
    if (n == r.gateAtReader) r.gate.pass();
    if (n == r.failingReader) throw plat::Exception("brak czytnika");
  };
  hooks.firstPassDone = [&r](const bzMergeProcess::FirstPass&) {
    if (r.gateInPairing) r.gate.pass();
    if (r.throwInMerge) throw plat::Exception("awaria zapisu");
    return true;
  };
  return hooks;
}

struct Ending {
  std::vector<Line> lines;
  bool critical = false;
  bool written = false;
};

// Runs the merge to its end; with a gate, a stop is asked for once the
// worker waits at it.
Ending runMerge(SafetyRun& r) {
  EXPECT_TRUE(r.report.Create(&r.files));
  bzRun<bzMergeProcess> p(&r.files, &r.report, &r.settings, &r.state);
  p.setHooks(hooksOf(r));
  p.start();
  if (r.gated()) {
    r.gate.waitReached();
    p.stop(0);
    r.gate.open();
  }
  p.waitFor();
  return {testsupport::drain(r.report), p.failedCritically(), p.resultWritten()};
}

// The descriptive input with so many objects that its spool is written to
// the disk during the first pass.
std::string largeDescriptive() {
  std::string d = readFile(kData + "opis.swd");
  std::string many;
  for (int i = 0; i < 20000; ++i)
    many += "RD,,G5KLU,M" + std::to_string(i) + ",,;\r\nD,G5PEW,D,0.5;\r\nX;\r\n";
  const std::size_t at = d.find("RD,,G5KLU,K1,8,;");
  d.insert(at, many);
  return d;
}

TEST(bzMergeResult, AnOutputThereStaysAfterEveryEndingButACleanOne) {
  const std::string d = readFile(kData + "opis.swd"), g = readFile(kData + "geometria.swd");
  const std::string programError = "Wystąpił błąd programu w trakcie przetwarzania pliku. ";
  const std::string stopped = "Przetwarzanie zostało przerwane przez użytkownika";
  struct Case {
    const char* what;
    void (*setUp)(SafetyRun& r, const std::string& d, const std::string& g);
    bool critical;
    std::vector<std::string> lines;  // free lines expected, each found by its start
  };
  const Case cases[] = {
      {"refused: two descriptive inputs",
       [](SafetyRun& r, const std::string& d, const std::string&) { r.addPair(d, d); },
       false,
       {}},
      {"first pass: the spool takes no more",
       [](SafetyRun& r, const std::string&, const std::string& g) {
         r.addPair(largeDescriptive(), g);
         r.failingStore = static_cast<int>(bzMergeProcess::Store::spool);
       },
       false,
       {programError}},
      {"pairing: the part result takes no more",
       [](SafetyRun& r, const std::string& d, const std::string& g) {
         r.addPair(d, g);
         r.failingStore = static_cast<int>(bzMergeProcess::Store::partResult);
       },
       true,
       {}},
      {"second pass: the merged file takes no more",
       [](SafetyRun& r, const std::string& d, const std::string& g) {
         r.addPair(d, g);
         r.failingStore = static_cast<int>(bzMergeProcess::Store::merged);
       },
       false,
       {programError, "Wystąpił błąd podczas scalania plików - operacja została przerwana"}},
      {"stop in the first pass",
       [](SafetyRun& r, const std::string& d, const std::string& g) {
         r.addPair(d, g);
         r.gateAtReader = 3;
       },
       false,
       {stopped}},
      {"stop in the pairing",
       [](SafetyRun& r, const std::string& d, const std::string& g) {
         r.addPair(d, g);
         r.gateInPairing = true;
       },
       false,
       {stopped}},
      {"stop in the pairing, its part result being checked",
       [](SafetyRun& r, const std::string& d, const std::string& g) {
         r.addPair(d, g);
         r.gateAtReader = 5;
       },
       false,
       {stopped}},
      {"stop in the second pass",
       [](SafetyRun& r, const std::string& d, const std::string& g) {
         r.addPair(d, g);
         r.gateAtReader = 6;
       },
       false,
       {stopped}},
      {"stop while the merged file is written",
       [](SafetyRun& r, const std::string& d, const std::string& g) {
         r.addPair(d, g);
         r.gateAtMergedStore = true;
       },
       false,
       {stopped}},
      {"exception in the merge step",
       [](SafetyRun& r, const std::string& d, const std::string& g) {
         r.addPair(d, g);
         r.throwInMerge = true;
       },
       true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SafetyRun r;
    c.setUp(r, d, g);
    writeFile(r.folder / "wynik.swd", kOldOutput);
    const auto before = contents(r.folder);
    const Ending e = runMerge(r);
    EXPECT_EQ(contents(r.folder), before);  // the output as it was, no work file
    EXPECT_EQ(e.critical, c.critical);
    EXPECT_FALSE(e.written);
    EXPECT_TRUE(has(e.lines, kInterrupted)) << dump(e.lines);
    if (r.failingStore == static_cast<int>(bzMergeProcess::Store::merged)) {
      // The failure names the output, not the temporary file it was for.
      const std::string output = cp("Błąd zapisu pliku ") + (r.folder / "wynik.swd") + " (";
      EXPECT_TRUE(std::any_of(e.lines.begin(), e.lines.end(), [&](const Line& l) {
        return l.text.find(output) != std::string::npos;
      })) << dump(e.lines);
    }
    for (const std::string& start : c.lines) {
      const std::string text = cp(start);
      EXPECT_TRUE(std::any_of(e.lines.begin(), e.lines.end(),
                              [&](const Line& l) {
                                return l.fileIdx == -1 && l.text.compare(0, text.size(), text) == 0;
                              }))
          << start << "\n"
          << dump(e.lines);
    }
  }
}

// A report that cannot be written ends the run at once, in whichever step
// it fails: the output stays as it was and no work file is left. Once the
// merged file is in place, a later failure leaves it there.
TEST(bzMergeResult, AReportThatCannotBeWrittenEndsTheRunAndKeepsTheOutput) {
  const struct {
    const char* failAt;  // the first line the report cannot take
    bool written;
  } cases[] = {
      {"Scalanie plików:", false},
      {"Przetwarzanie pliku nr 2...", false},
      {"nie został scalony", false},  // a finding of the pairing
      {"nie istnieje", false},        // a finding of the second pass
      {"Podsumowanie liczby błędów i ostrzeżeń:", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failAt);
    SafetyRun r;
    r.addPair(readFile(kData + "opis.swd"), readFile(kData + "geometria.swd"));
    writeFile(r.folder / "wynik.swd", kOldOutput);
    const auto before = contents(r.folder);
    r.report.setWriteFunction(testsupport::fullDiskFrom(cp(c.failAt)));
    const Ending e = runMerge(r);
    EXPECT_TRUE(e.critical);
    EXPECT_TRUE(r.report.failed());
    EXPECT_EQ(e.written, c.written);
    const auto after = contents(r.folder);
    if (c.written) {
      EXPECT_EQ(after.size(), 3u);  // the inputs and the merged file
      EXPECT_TRUE(after.at("wynik.swd").ends_with("\r\nSX;\r\nSWDEX;\r\n"));
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST(bzMergeResult, CleanRunReplacesTheOutputWithTheModeOfANewFile) {
  const mode_t old = ::umask(027);
  SafetyRun r;
  r.addPair(readFile(kData + "opis.swd"), readFile(kData + "geometria.swd"));
  writeFile(r.folder / "wynik.swd", kOldOutput);
  ::chmod((r.folder / "wynik.swd").c_str(), 0600);
  const Ending e = runMerge(r);
  ::umask(old);
  EXPECT_FALSE(e.critical);
  EXPECT_TRUE(e.written);
  EXPECT_FALSE(has(e.lines, kInterrupted)) << dump(e.lines);
  const std::string merged = readFile(r.folder / "wynik.swd");
  EXPECT_EQ(merged.rfind("SWDE.w.2.00.(C) ZEDOR 2000;\r\nSN;\r\n", 0), 0u) << merged;
  EXPECT_TRUE(merged.ends_with("\r\nSX;\r\nSWDEX;\r\n")) << merged;
  struct stat st;
  ASSERT_EQ(::stat((r.folder / "wynik.swd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The inputs and the merged file: no work file is left.
  const auto names = contents(r.folder);
  EXPECT_EQ(names.size(), 3u);
  // The part result counts as the third file read.
  EXPECT_EQ(r.state.getFilesProceeded(), 3u);
}

// The check beside the pairing is a way to the same verdict sooner: without
// a reader for it, the second pass checks the part result itself and the
// run ends as it would.
TEST(bzMergeResult, NoReaderForTheCheckBesideThePairingChangesNothing) {
  std::string expected;
  std::vector<Line> expectedLines;
  for (const int failing : {0, 5}) {
    SCOPED_TRACE(failing);
    SafetyRun r;
    r.failingReader = failing;
    r.addPair(readFile(kData + "opis.swd"), readFile(kData + "geometria.swd"));
    const Ending e = runMerge(r);
    EXPECT_FALSE(e.critical);
    EXPECT_TRUE(e.written) << dump(e.lines);
    // The lines, time stamps aside, each run's folder named alike.
    std::vector<Line> lines;
    for (Line l : e.lines) {
      if (l.text.rfind("START", 0) == 0 || l.text.rfind("STOP", 0) == 0) continue;
      for (std::size_t at; (at = l.text.find(r.folder.path())) != std::string::npos;)
        l.text.replace(at, r.folder.path().size(), "<folder>");
      lines.push_back(l);
    }
    if (failing == 0) {
      expected = readFile(r.folder / "wynik.swd");
      expectedLines = lines;
    } else {
      EXPECT_EQ(readFile(r.folder / "wynik.swd"), expected);
      EXPECT_EQ(lines, expectedLines) << dump(lines);
      EXPECT_EQ(contents(r.folder).size(), 3u);  // no work file is left
    }
  }
}

TEST(bzMergeResult, OutputThatIsALinkStaysALinkToTheMergedFile) {
  SafetyRun r;
  r.addPair(readFile(kData + "opis.swd"), readFile(kData + "geometria.swd"));
  testsupport::TempFolder elsewhere{"olvmergelink"};
  writeFile(elsewhere / "prawdziwy.swd", kOldOutput);
  ASSERT_EQ(::symlink((elsewhere / "prawdziwy.swd").c_str(), (r.folder / "wynik.swd").c_str()), 0);
  const Ending e = runMerge(r);
  EXPECT_TRUE(e.written) << dump(e.lines);
  struct stat st;
  ASSERT_EQ(::lstat((r.folder / "wynik.swd").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(readFile(elsewhere / "prawdziwy.swd").ends_with("SWDEX;\r\n"));
  EXPECT_EQ(elsewhere.entries(), 1u);
  EXPECT_EQ(r.folder.entries(), 3u);
}

}  // namespace
