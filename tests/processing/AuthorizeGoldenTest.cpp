// The authorization's copy, document and report and the verification's
// document and report, recorded: generated files, clean and damaged at one
// place each (a record without its end, a wrong or missing stored sum at
// every level, a line over 64 KiB, a file without its end line, blanks and
// comments kept or skipped), are run through bzRun<bzDocAuthProcess> and
// bzRun<bzDocVerifProcess>, and the length and CRC-32 of each case's
// canonical text must be what tests/data/authorize/golden.txt holds. Every
// case runs on 1, 2 and 8 threads with small blocks: the outputs do not
// depend on how the file is cut or how many threads read it.
//
// The canonical text of a case: the input's size and CRC-32, the copy's and
// the document's (or "none" when they were not put in place), then every
// report line as "lineNo fileIdx position text", the folder shown as <DIR>
// and the times of START and STOP as <czas>; bytes outside printable ASCII
// as \xHH.
//
// Recording again, for a change of the outputs that is meant (look at the
// failing cases' texts first):
//
//   OLV_WRITE_GOLDEN=$PWD/tests/data/authorize/golden.txt
//       build/bin/test_processing --gtest_filter='AuthorizeGolden*'
//
// (one command line). OLV_GOLDEN_TEXTS set to a folder as well writes each
// case's canonical text there, to compare two versions with diff -r.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Crc32.h"
#include "platform/FileSystem.h"
#include "processing/bzDocAuthProcess.h"
#include "processing/bzDocGenerator.h"
#include "processing/bzDocVerifProcess.h"
#include "support/BlockParameters.h"
#include "support/Files.h"
#include "support/GoldenText.h"
#include "support/ReportLine.h"
#include "support/RunObjects.h"
#include "support/SwdeDocs.h"
#include "support/TempRegistry.h"

using namespace swde;
using testsupport::Lines;

namespace {

using testsupport::crcOf;
using testsupport::Digest;
using testsupport::digestOf;
using testsupport::digestText;
using testsupport::escaped;
using testsupport::hex8;
using testsupport::replaceAll;

const std::string kScript = std::string(OLV_SAMPLES) + "/../setup/szablon.reg";

// "START: dd-mm-yyyy hh:nn:ss" (or STOP) with the time replaced.
std::string withoutTime(const std::string& text) {
  for (const std::string word : {"START: ", "STOP: "})
    if (text.size() == word.size() + 19 && text.compare(0, word.size(), word) == 0)
      return word + "<czas>";
  return text;
}

// ---------------------------------------------------------------------------
// The files

// A generated SWDE or SWING file with blank lines, leading blanks and
// comments, some 200 KiB: many blocks of the sizes the runs use.
Lines baseLines(bool swing) {
  testsupport::DocShape shape;
  shape.swing = swing;
  shape.size = 200 * 1024;
  shape.loose = true;
  shape.letters = testsupport::Letters::Ascii;
  return testsupport::validDocument(swing ? 4141 : 4142, shape);
}

// The index of the first line at or after from that starts with one of the
// prefixes after its leading blanks.
std::size_t lineStarting(const Lines& lines, double from,
                         std::initializer_list<std::string_view> prefixes) {
  for (std::size_t i = static_cast<std::size_t>(from * static_cast<double>(lines.size()));
       i < lines.size(); ++i) {
    const std::string_view l = std::string_view(lines[i]).substr(
        std::min(lines[i].find_first_not_of(" \t"), lines[i].size()));
    for (const std::string_view prefix : prefixes)
      if (l.starts_with(prefix)) return i;
  }
  ADD_FAILURE() << "no line starting " << *prefixes.begin();
  return lines.size() - 1;
}

std::vector<std::string> cutLines(const std::string& text) {
  Lines out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      out.push_back(text.substr(at));
      break;
    }
    out.push_back(text.substr(at, end - at - (end > at && text[end - 1] == '\r' ? 1 : 0)));
    at = end + 1;
  }
  return out;
}

// The damages, each done to the lines of a clean file at one place.
enum class Damage {
  None,
  RecordWithoutEnd,     // the X; (or XC) of a record in the middle gone
  LongLine,             // a line of 70000 bytes inside a record near the end
  FileWithoutEnd,       // the end line gone
  NoLastLineFeed,       // the last line without its line end
  LineFeedsOnly,        // LF line ends
  WrongRecordSum,       // the last digit of a stored record sum changed
  WrongSectionSum,      // ... of a section sum
  WrongFileSum,         // ... of the file sum
  NoRecordSum,          // XC,n; written as X;
  NoSectionSum,         // SXC,n; written as SX;
  NoFileSum,            // the file's sum line without its sum
  SumWrittenOtherwise,  // a record sum with a leading zero
};

struct DamageName {
  Damage damage;
  const char* name;
};

const DamageName kDamages[] = {
    {Damage::None, "clean"},
    {Damage::RecordWithoutEnd, "record-without-end"},
    {Damage::LongLine, "long-line"},
    {Damage::FileWithoutEnd, "file-without-end"},
    {Damage::NoLastLineFeed, "no-last-line-feed"},
    {Damage::LineFeedsOnly, "line-feeds-only"},
    {Damage::WrongRecordSum, "wrong-record-sum"},
    {Damage::WrongSectionSum, "wrong-section-sum"},
    {Damage::WrongFileSum, "wrong-file-sum"},
    {Damage::NoRecordSum, "no-record-sum"},
    {Damage::NoSectionSum, "no-section-sum"},
    {Damage::NoFileSum, "no-file-sum"},
    {Damage::SumWrittenOtherwise, "sum-written-otherwise"},
};

void flipLastDigit(std::string& line) {
  const std::size_t semi = line.find(';');
  ASSERT_NE(semi, std::string::npos) << line;
  char& d = line[semi - 1];
  d = static_cast<char>(((d - '0') ^ 1) + '0');
}

// The file's bytes with the damage done; the sum damages apply to a copy
// that carries sums.
std::string damaged(Lines lines, Damage damage) {
  std::string eol = "\r\n";
  bool finalEol = true;
  switch (damage) {
    case Damage::None:
      break;
    case Damage::RecordWithoutEnd: {
      const std::size_t at = lineStarting(lines, 0.5, {"X;", "XC,"});
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
      break;
    }
    case Damage::LongLine: {
      const std::size_t at = lineStarting(lines, 0.8, {"X;", "XC,"});
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                   testsupport::lineOfLength(70000));
      break;
    }
    case Damage::FileWithoutEnd:
      lines.pop_back();
      break;
    case Damage::NoLastLineFeed:
      finalEol = false;
      break;
    case Damage::LineFeedsOnly:
      eol = "\n";
      break;
    case Damage::WrongRecordSum:
      flipLastDigit(lines[lineStarting(lines, 0.6, {"XC,"})]);
      break;
    case Damage::WrongSectionSum:
      flipLastDigit(lines[lineStarting(lines, 0.0, {"SXC,"})]);
      break;
    case Damage::WrongFileSum:
      flipLastDigit(lines.back());
      break;
    case Damage::NoRecordSum:
      lines[lineStarting(lines, 0.3, {"XC,"})] = "X;";
      break;
    case Damage::NoSectionSum:
      lines[lineStarting(lines, 0.0, {"SXC,"})] = "SX;";
      break;
    case Damage::NoFileSum: {
      std::string& end = lines.back();
      end = end.substr(0, end.find(',')) + ";";
      break;
    }
    case Damage::SumWrittenOtherwise: {
      std::string& l = lines[lineStarting(lines, 0.4, {"XC,"})];
      l.insert(3, "0");
      break;
    }
  }
  return testsupport::joinLines(lines, eol, finalEol);
}

bool sumDamage(Damage d) {
  return d >= Damage::WrongRecordSum;
}

// ---------------------------------------------------------------------------
// The runs

struct Case {
  std::string name;
  bool verification = false;
  bool skips = true;  // skip blanks and comments (authorization)
  std::string input;
};

std::string fileText(const std::string& path) {
  if (!std::filesystem::exists(path)) return "none";
  const std::string bytes = testsupport::readFile(path);
  return std::to_string(bytes.size()) + " " + hex8(crcOf(bytes));
}

template <class Process>
std::string runProcess(const Case& c, const testsupport::TempFolder& dir) {
  const std::string name = c.verification ? "dane_crc.swd" : "dane.swd";
  const std::string input = dir / name;
  testsupport::writeFile(input, c.input);
  testsupport::RunObjects r;
  r.settings.skipComments = r.settings.skipWhiteChars = c.skips;
  r.files.addFile(name, input);
  std::ostringstream out;
  out << "input " << c.input.size() << " " << hex8(crcOf(c.input)) << "\n";
  if (!r.report.Create(&r.files)) {
    ADD_FAILURE() << c.name << ": the report cannot be made";
    return out.str();
  }
  {
    bzRun<Process> p(&r.files, &r.report, &r.settings, &r.state);
    p.start();
    p.waitFor();
  }
  if (c.verification) {
    out << "document " << fileText(input + ".wer.rtf") << "\n";
  } else {
    out << "copy " << fileText(dir / "dane_crc.swd") << "\n";
    out << "document " << fileText(dir / "dane_crc.swd.aut.rtf") << "\n";
  }
  const std::string shownDir = plat::fileNameToCp1250(dir.path());
  for (const testsupport::ReportLine& l : testsupport::drain(r.report)) {
    std::string text = l.lineNo < 0 && l.fileIdx < 0 ? withoutTime(l.text) : l.text;
    text = replaceAll(replaceAll(text, dir.path(), "<DIR>"), shownDir, "<DIR>");
    out << l.lineNo << " " << l.fileIdx << " " << l.position << " " << escaped(text) << "\n";
  }
  return out.str();
}

std::string runCase(const Case& c) {
  testsupport::TempFolder dir("olvauthgolden");
  return c.verification ? runProcess<bzDocVerifProcess>(c, dir)
                        : runProcess<bzDocAuthProcess>(c, dir);
}

// A clean file's copy, as the authorization writes it.
std::string copyOf(const std::string& input, bool skips) {
  testsupport::TempFolder dir("olvauthcopy");
  const std::string path = dir / "dane.swd";
  testsupport::writeFile(path, input);
  testsupport::RunObjects r;
  r.settings.skipComments = r.settings.skipWhiteChars = skips;
  r.files.addFile("dane.swd", path);
  EXPECT_TRUE(r.report.Create(&r.files));
  bzRun<bzDocAuthProcess> p(&r.files, &r.report, &r.settings, &r.state);
  p.start();
  p.waitFor();
  const std::string copy = testsupport::readFile(dir / "dane_crc.swd");
  EXPECT_FALSE(copy.empty());
  return copy;
}

std::vector<Case> corpus() {
  std::vector<Case> cases;
  for (const bool swing : {false, true}) {
    const Lines lines = baseLines(swing);
    const std::string kind = swing ? "swing" : "swde";
    for (const bool skips : {true, false}) {
      const std::string skip = skips ? "skips" : "keeps";
      for (const DamageName& d : kDamages) {
        if (sumDamage(d.damage)) continue;
        cases.push_back(
            {"ga/" + kind + "/" + skip + "/" + d.name, false, skips, damaged(lines, d.damage)});
      }
      const Lines copy = cutLines(copyOf(testsupport::joinLines(lines, "\r\n"), skips));
      for (const DamageName& d : kDamages)
        cases.push_back(
            {"wa/" + kind + "/" + skip + "/" + d.name, true, true, damaged(copy, d.damage)});
    }
  }
  return cases;
}

std::string goldenPath() {
  return std::string(OLV_SAMPLES) + "/../tests/data/authorize/golden.txt";
}

std::map<std::string, Digest> recorded() {
  std::map<std::string, Digest> out;
  std::istringstream in(testsupport::readFile(goldenPath()));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, hex;
    std::size_t length = 0;
    if (!(fields >> name >> length >> hex) || hex.size() != 8) {
      ADD_FAILURE() << goldenPath() << ": malformed line: " << line;
      continue;
    }
    if (!out.emplace(name, Digest{length, static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16))})
             .second)
      ADD_FAILURE() << goldenPath() << ": case named twice: " << name;
  }
  return out;
}

class AuthorizeGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    bzDocGenerator::setClock([] { return std::time_t{1772712000}; });
    bzDocGenerator::setScriptPath(kScript);
  }
  void TearDown() override {
    bzDocGenerator::setClock(nullptr);
    bzDocGenerator::setScriptPath("");
  }
  testsupport::TempRegistry registry_;
};

TEST_F(AuthorizeGolden, EveryCaseGivesItsRecordedOutputsOnAnyThreadCount) {
  const std::vector<Case> cases = corpus();
  if (const char* target = std::getenv("OLV_WRITE_GOLDEN"); target && *target) {
    std::string text;
    for (const Case& c : cases) text += c.name + " " + digestText(digestOf(runCase(c))) + "\n";
    testsupport::writeFile(target, text);
    if (const char* texts = std::getenv("OLV_GOLDEN_TEXTS"); texts && *texts)
      for (const Case& c : cases) {
        const std::string path = std::string(texts) + "/" + c.name + ".txt";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::writeFile(path, runCase(c));
      }
    std::cout << "recorded " << cases.size() << " digests in " << target << "\n";
    return;
  }
  const std::map<std::string, Digest> golden = recorded();
  for (const Case& c : cases)
    EXPECT_TRUE(golden.count(c.name)) << "no recorded digest for " << c.name;
  for (const auto& [name, digest] : golden) {
    bool made = false;
    for (const Case& c : cases) made = made || c.name == name;
    EXPECT_TRUE(made) << "recorded, but not made: " << name;
  }
  struct Cut {
    unsigned threads;
    std::size_t blockSize;
  };
  for (const Cut cut : {Cut{1, 4096}, Cut{2, 4096}, Cut{8, 1000}, Cut{8, 0}}) {
    const testsupport::BlockParameters parameters(cut.threads, cut.blockSize);
    for (const Case& c : cases) {
      const auto it = golden.find(c.name);
      if (it == golden.end()) continue;
      const std::string canonical = runCase(c);
      const Digest d = digestOf(canonical);
      if (it->second != d)
        ADD_FAILURE() << c.name << " on " << cut.threads << " threads, blocks of " << cut.blockSize
                      << ": recorded " << digestText(it->second) << ", now " << digestText(d)
                      << "; the outputs now read:\n"
                      << canonical;
    }
  }
}

}  // namespace
