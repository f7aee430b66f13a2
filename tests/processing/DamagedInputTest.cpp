// Damaged inputs of the merge and the semantic check. Whatever the syntax
// check refuses in an input is reported as the syntax check reports it (its
// code, line and text) and ends the run: the merge writes no merged file and
// leaves an older one as it was, the semantic check reads no further and
// makes no cross-record pass. No line of an input vanishes without a finding,
// wherever it lies: in a record, between records, at a section's start or
// end, in a section neither run reads, after the file's end line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "processing/bzMergeProcess.h"
#include "processing/bzSemanticProcess.h"
#include "processing/bzSyntaxProcess.h"
#include "support/EditedText.h"
#include "support/Files.h"
#include "support/ReportLine.h"
#include "support/RunObjects.h"

using namespace swde;

namespace {

using testsupport::changed;

using testsupport::readFile;
using testsupport::writeFile;

const std::string kData = std::string(OLV_SAMPLES) + "/../tests/data/merge/";
const std::string kOlder = "starszy wynik\r\n";

// A syntax finding as a user compares it: where, which and what (the
// section tag of an end-of-file finding may differ by the road taken).
struct Finding {
  std::int64_t line = 0;
  int code = 0;
  std::string message;
  bool operator==(const Finding&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Finding& f) {
  return os << f.line << " " << f.code << " " << plat::cp1250ToUtf8(f.message);
}

// The syntax finding of a report line of input file, if it is one: an
// error with a code of the syntax layer.
std::optional<Finding> syntaxFinding(const testsupport::ReportLine& l, int file) {
  if (l.fileIdx != file) return std::nullopt;
  const std::string head = std::to_string(l.lineNo) + " B ";
  if (l.text.rfind(head, 0) != 0) return std::nullopt;
  const int code = std::atoi(l.text.c_str() + head.size());
  const std::size_t dash = l.text.find(" - ");
  if (code < 100 || code >= 300 || dash == std::string::npos) return std::nullopt;
  return Finding{l.lineNo, code, l.text.substr(dash + 3)};
}

std::vector<Finding> syntaxFindings(const std::vector<testsupport::ReportLine>& lines, int file) {
  std::vector<Finding> out;
  for (const auto& l : lines)
    if (auto f = syntaxFinding(l, file)) out.push_back(*f);
  return out;
}

// The report of Process run on the one file at path.
template <class Process>
std::vector<testsupport::ReportLine> runOn(const std::string& path) {
  testsupport::RunObjects r;
  r.files.addFile(plat::extractFileName(path), path);
  EXPECT_TRUE(r.report.Create(&r.files));
  {
    bzRun<Process> p(&r.files, &r.report, &r.settings, &r.state);
    p.start();
    p.waitFor();
    EXPECT_FALSE(p.failedCritically());
  }
  return testsupport::drain(r.report);
}

// The first finding the syntax check makes in the file, if any.
std::optional<Finding> firstSyntaxFinding(const std::string& path) {
  const std::vector<Finding> found = syntaxFindings(runOn<bzSyntaxProcess>(path), 0);
  if (found.empty()) return std::nullopt;
  return found.front();
}

// The merge with its quick ways allowed or not.
struct MergeOutcome {
  std::vector<testsupport::ReportLine> lines;
  bool written = false;
  std::string output;  // the output file's bytes afterwards
};

// Merges inputs a.swd and b.swd of folder, in that order, into razem.swd,
// which holds an older output beforehand.
MergeOutcome merge(const testsupport::TempFolder& folder, bool walkOnly) {
  testsupport::RunObjects r;
  r.settings.outputDir = folder.path();
  r.settings.outputFileName = "razem.swd";
  writeFile(folder / "razem.swd", kOlder);
  r.files.addFile("a.swd", folder / "a.swd");
  r.files.addFile("b.swd", folder / "b.swd");
  EXPECT_TRUE(r.report.Create(&r.files));
  MergeOutcome o;
  {
    bzRun<bzMergeProcess> p(&r.files, &r.report, &r.settings, &r.state);
    bzMergeProcess::Hooks hooks;
    hooks.quickWays = !walkOnly;
    p.setHooks(std::move(hooks));
    p.start();
    p.waitFor();
    o.written = p.resultWritten();
    EXPECT_FALSE(p.failedCritically());
  }
  o.lines = testsupport::drain(r.report);
  o.output = readFile(folder / "razem.swd");
  return o;
}
// The geometric input cut in the middle of its last object.
std::string cutInLastRecord(const std::string& text) {
  return text.substr(0, text.rfind("D,G5IDB") + 4);
}

TEST(DamagedInput, TheSyntaxFindingEndsTheMergeAndTheSemanticCheck) {
  const std::string d = readFile(kData + "opis_pelny.swd");
  const std::string g = readFile(kData + "geometria_pelna.swd");
  struct Case {
    const char* what;
    bool geometric;  // which input is damaged
    std::string damaged;
  };
  const Case cases[] = {
      {"an unknown line type inside a record", false,
       changed(d, "D,G5PEW,D,0.1234;pole", "QQ,G5PEW,D,0.1234;pole")},
      {"an unknown line type at a record start", false,
       changed(d, "RD,DZIALKA,G5O_DZE,146501_1.0001.12,D2,11;",
               "QQ,DZIALKA,G5O_DZE,146501_1.0001.12,D2,11;")},
      {"an unknown line type at a section start", false, changed(d, "SN;\r\n", "XN;\r\n")},
      {"a record's end line unknown", false,
       changed(d, "WL,G5RDOK,D77;\r\nX;", "WL,G5RDOK,D77;\r\nQQ")},
      {"a section's end line", true,
       changed(g, "NU,UZ,1abc;drugi\r\nSX;", "NU,UZ,1abc;drugi\r\nSQ;")},
      {"a truncated last record", true, cutInLastRecord(g)},
      {"a NUL byte", false,
       changed(d, "D,G5NRO,D,146501_1.0001;", std::string("D\0G5NRO,D,146501_1.0001;", 25))},
      {"a line over 64 KiB", true,
       changed(g, "D,G5PEW,D,0.1300;", "D,G5PEW,D,0.1300;" + std::string(70000, 'k'))},
      {"a comment line with a fault inside a record", false,
       changed(d, "D,G5PEW,D,0.1234;pole", "D,G5PEW,D,0.1234;pole\r\nC\x01;")},
      {"a line after the file's end line", true, g + "QQ;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder folder("olvdamaged");
    const std::string& first = c.geometric ? d : c.damaged;
    const std::string& second = c.geometric ? c.damaged : g;
    writeFile(folder / "plik.swd", c.damaged);
    const std::optional<Finding> expected = firstSyntaxFinding(folder / "plik.swd");
    ASSERT_TRUE(expected) << "the damage must be one the syntax check finds";

    for (const bool swapped : {false, true}) {
      writeFile(folder / "a.swd", swapped ? second : first);
      writeFile(folder / "b.swd", swapped ? first : second);
      const int damagedFile = (c.geometric != swapped) ? 1 : 0;
      for (const bool walkOnly : {false, true}) {
        SCOPED_TRACE(std::string(swapped ? "(G, D)" : "(D, G)") +
                     (walkOnly ? ", record walks" : ", quick ways"));
        const MergeOutcome m = merge(folder, walkOnly);
        const std::vector<Finding> found = syntaxFindings(m.lines, damagedFile);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front(), *expected);
        EXPECT_TRUE(syntaxFindings(m.lines, 1 - damagedFile).empty());
        EXPECT_FALSE(m.written);
        EXPECT_EQ(m.output, kOlder);
        EXPECT_EQ(m.lines.back().text.find("STOP:"), 0u);
        bool interrupted = false;
        for (const auto& l : m.lines)
          interrupted |= l.text == plat::cp("Proces scalania został przerwany!!!");
        EXPECT_TRUE(interrupted);
      }
    }

    // The semantic check stops at the finding: nothing is reported of the
    // file after it, and no cross-record pass runs.
    const std::vector<testsupport::ReportLine> sp = runOn<bzSemanticProcess>(folder / "plik.swd");
    const std::vector<Finding> found = syntaxFindings(sp, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front(), *expected);
    std::size_t last = 0;
    for (std::size_t i = 0; i < sp.size(); ++i)
      if (sp[i].fileIdx == 0) last = i;
    EXPECT_EQ(syntaxFinding(sp[last], 0), *expected);
  }
}

// Random damage of the pair, either input: the merge writes its output
// exactly when the syntax check finds nothing in either input; otherwise
// the older output stays as it was.
TEST(DamagedInput, AMergeOfInputsTheSyntaxCheckRefusesNeverWritesItsOutput) {
  const std::string pair[] = {readFile(kData + "opis_pelny.swd"),
                              readFile(kData + "geometria_pelna.swd")};
  std::mt19937 random(20261212);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::size_t which = below(2);
    std::string damaged = pair[which];
    // A line of the input, by its start and end.
    std::size_t from = 0;
    for (std::size_t n = below(80); n > 0; --n) from = damaged.find('\n', from) + 1;
    const std::size_t to = damaged.find('\r', from);
    switch (below(5)) {
      case 0:  // its identifier unknown
        damaged.replace(from, std::min<std::size_t>(2, to - from), "QQ");
        break;
      case 1:  // a byte inserted
        damaged.insert(from + below(to - from + 1), 1, static_cast<char>(below(128)));
        break;
      case 2:  // the file cut
        damaged.resize(below(damaged.size()));
        break;
      case 3:  // the line gone
        damaged.erase(from, damaged.find('\n', from) + 1 - from);
        break;
      default:  // a byte of it dropped
        if (to > from) damaged.erase(from + below(to - from), 1);
        break;
    }
    testsupport::TempFolder folder("olvdamaged");
    const bool swapped = below(2) == 1;
    const std::string& first = which == 0 ? damaged : pair[0];
    const std::string& second = which == 1 ? damaged : pair[1];
    writeFile(folder / "a.swd", swapped ? second : first);
    writeFile(folder / "b.swd", swapped ? first : second);
    const bool sound =
        !firstSyntaxFinding(folder / "a.swd") && !firstSyntaxFinding(folder / "b.swd");
    const MergeOutcome m = merge(folder, below(2) == 1);
    EXPECT_EQ(m.written, sound);
    if (!m.written) {
      EXPECT_EQ(m.output, kOlder);
    }
    if (!sound) {
      EXPECT_FALSE(syntaxFindings(m.lines, 0).empty() && syntaxFindings(m.lines, 1).empty());
    }
  }
}

}  // namespace
