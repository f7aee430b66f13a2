#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Crc32.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "processing/bzDocCounters.h"
#include "processing/bzException.h"
#include "processing/bzOutFileStream.h"
#include "processing/bzSumCRC.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/NonRegularTargets.h"

using namespace swde;
namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

using Folder = testsupport::TempFolder;

}  // namespace

TEST(ControlSumCRC, StandardCheckValueAndCounts) {
  bzSumCRC sum;
  sum.put("123456789");
  EXPECT_EQ(sum.value(), 3421780262u);
  EXPECT_EQ(sum.byteCount, 9u);

  // Byte by byte, and across the eight-byte steps, the same register.
  bzSumCRC bytes;
  for (char c : std::string("123456789")) bytes.put(c);
  EXPECT_EQ(bytes.reg, sum.reg);
  EXPECT_EQ(bytes.byteCount, 9u);

  sum.restart();
  EXPECT_EQ(sum.reg, bzSumCRC::SWDE_CRC_MASK);
  EXPECT_EQ(sum.byteCount, 0u);
  sum.put("");
  EXPECT_EQ(sum.value(), 0u);
}

TEST(ControlSumCRC, EachOfSeveralSumsGetsTheWholeText) {
  // Lengths around the eight-byte step, bytes above 0x7F included.
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 37 + 11);
  for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 16u, 23u, 300u}) {
    const std::string_view part(text.data(), len);
    bzSumCRC a, b(0x12345678u), c, alone, aloneB(0x12345678u);
    a.put("ab");
    alone.put("ab");
    bzSumCRC* sums[] = {&a, nullptr, &b, &c};
    bzSumCRC::putEach(part, sums, 4);
    alone.put(part);
    aloneB.put(part);
    EXPECT_EQ(a.reg, alone.reg) << len;
    EXPECT_EQ(b.reg, aloneB.reg) << len;
    EXPECT_EQ(a.byteCount, 2 + len);
    EXPECT_EQ(c.byteCount, len);
    // The byte-wise table of the platform gives the same register.
    EXPECT_EQ(c.reg, plat::crc32Update(0xFFFFFFFFu, part.data(), part.size())) << len;
  }
  EXPECT_EQ(Crc2Str(4294967295u), "4294967295");
  EXPECT_EQ(Crc2Str(0), "0");
}

// A range of a running sum, taken by its two points alone, leaves a sum as
// the range's bytes fed one by one would: whatever the sum held before (just
// restarted included), and for empty ranges, ranges from the run's start and
// ranges past 64 KiB.
TEST(ControlSumCRC, ARangeByItsPointsIsItsBytes) {
  std::mt19937_64 random(41);
  std::string run;
  std::vector<bzSumPoint> points(1);
  bzSumCRC running;
  while (run.size() < 200000) {
    std::string line(random() % (run.size() > 100000 ? 20000 : 40), '\0');
    for (char& c : line) c = static_cast<char>(random());
    running.put(line);
    run += line;
    points.push_back({running.value(), run.size()});
  }
  for (int round = 0; round < 500; ++round) {
    std::size_t a = random() % points.size(), b = random() % points.size();
    if (a > b) std::swap(a, b);
    if (round % 10 == 0) a = 0;
    if (round % 10 == 1) b = a;
    const std::string before = round % 3 == 0 ? "" : "XC,123;";
    bzSumCRC byRange, byBytes;
    byRange.put(before);
    byBytes.put(before);
    byRange.putRange(bzSumRange(points[a], points[b]));
    byBytes.put(
        std::string_view(run).substr(points[a].length, points[b].length - points[a].length));
    ASSERT_EQ(byRange.reg, byBytes.reg) << "round " << round;
    ASSERT_EQ(byRange.byteCount, byBytes.byteCount) << "round " << round;
  }
}

TEST(OutFileStream, LinesReachTheTargetOnlyAtCommit) {
  Folder dir;
  const std::string target = dir / "out.swd";
  { std::ofstream(target) << "older"; }
  const mode_t mask = ::umask(027);
  ::umask(mask | 027);
  {
    // A buffer of one byte is taken as two: a line end always goes in whole.
    bzOutFileStream out(target, 1);
    out.putLine("AB");
    out.putLine("");
    out.putBytes("{x}");
    EXPECT_EQ(readFile(target), "older");
    out.putBuff();
    EXPECT_EQ(readFile(out.tempPath()), "AB\r\n\r\n{x}");
    EXPECT_EQ(out.getPosition(), 9u);
    // Owner-only while it is written; the copy in place is a plain creation.
    struct stat st;
    ASSERT_EQ(::stat(out.tempPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    out.commit();
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~(mask | 027u));
  }
  ::umask(mask);
  EXPECT_EQ(readFile(target), "AB\r\n\r\n{x}");
  EXPECT_EQ(dir.entries(), 1u);

  // Not committed: the temporary file goes, the target stays.
  {
    bzOutFileStream out(target, 32768);
    out.putLine(std::string(70000, 'z'));
    EXPECT_EQ(out.getPosition(), 65536u);
    out.close();
    EXPECT_EQ(out.getPosition(), 70002u);
  }
  EXPECT_EQ(readFile(target), "AB\r\n\r\n{x}");
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(OutFileStream, FailuresNameTheTargetAndTheReason) {
  Folder dir;
  try {
    bzOutFileStream out(dir / "missing/out.swd", 16);
    FAIL() << "no folder, no file";
  } catch (const bzException& e) {
    EXPECT_EQ(e.Message(), plat::cp("Błąd zapisu pliku ") + (dir / "missing/out.swd") + ": " +
                               plat::fileWriteErrorReason(ENOENT));
  }

  const std::string target = dir / "big.swd";
  { std::ofstream(target) << "older"; }
  testsupport::FileSizeLimit limit(100);
  ASSERT_TRUE(limit);
  bool raised = false;
  {
    bzOutFileStream out(target, 64);
    try {
      for (int i = 0; i < 10; ++i) out.putLine(std::string(30, 'a'));
      out.close();
    } catch (const bzException& e) {
      raised = true;
      EXPECT_EQ(e.Message(),
                plat::cp("Błąd zapisu pliku ") + target + ": " + plat::fileWriteErrorReason(EFBIG));
    }
    // The file took what the limit let through, and no more was counted.
    EXPECT_LE(out.getPosition(), 100u);
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(readFile(target), "older");
  EXPECT_EQ(dir.entries(), 1u);
}

// Written by the stream's own thread, the file gets the same bytes as written
// by the caller's, across many buffers; a write that fails there is raised
// by close at the latest, and the target stays as it was.
TEST(OutFileStream, WritesInTheBackgroundAsInTheCallersThread) {
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += std::to_string(i * 7919) + ",x;";
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "background" : "caller's thread");
    Folder dir;
    const std::string target = dir / "out.swd";
    {
      bzOutFileStream out(target, 100, background);
      std::string expected;
      for (std::size_t at = 0; at < lines.size(); at += 37) {
        const std::string_view line = std::string_view(lines).substr(at, 37);
        out.putLine(line);
        expected.append(line).append("\r\n");
      }
      out.commit();
      EXPECT_EQ(out.getPosition(), expected.size());
      EXPECT_EQ(readFile(target), expected);
    }

    { std::ofstream(target) << "older"; }
    testsupport::FileSizeLimit limit(1000);
    ASSERT_TRUE(limit);
    bool raised = false;
    {
      bzOutFileStream out(target, 64, background);
      try {
        for (int i = 0; i < 100; ++i) out.putLine(std::string(30, 'a'));
        out.close();
      } catch (const bzException& e) {
        raised = true;
        EXPECT_EQ(e.Message(), plat::cp("Błąd zapisu pliku ") + target + ": " +
                                   plat::fileWriteErrorReason(EFBIG));
      }
      EXPECT_LE(out.getPosition(), 1000u);
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(readFile(target), "older");
    EXPECT_EQ(dir.entries(), 1u);
  }
}

// A target that exists as something other than a regular file is refused
// before anything is written, and again at commit when it turned into one
// since: the rename would put a file in its place.
TEST(OutFileStream, TargetThatIsNotARegularFileIsNeverReplaced) {
  for (const testsupport::NonRegularTarget& c : testsupport::kNonRegularTargets) {
    SCOPED_TRACE(c.what);
    for (const bool late : {false, true}) {
      SCOPED_TRACE(late ? "at commit" : "when made");
      Folder dir;
      const std::string target = dir / "out.swd";
      if (!late) c.make(target);
      try {
        bzOutFileStream out(target, 16);
        ASSERT_TRUE(late) << "made on a target that is no regular file";
        out.putLine("AB");
        c.make(target);
        out.commit();
        FAIL() << "committed over a target that is no regular file";
      } catch (const bzException& e) {
        EXPECT_EQ(e.Message(), plat::cp("Błąd zapisu pliku ") + target + ": " +
                                   plat::fileWriteErrorReason(c.err));
      }
      struct stat st;
      ASSERT_EQ(::lstat(target.c_str(), &st), 0);
      EXPECT_FALSE(S_ISREG(st.st_mode));
      EXPECT_EQ(dir.entries(), 1u);  // no temporary file left
    }
  }
}

// A link to a regular file stays a link: the file it names takes the output.
TEST(OutFileStream, LinkToARegularFileWritesItsFile) {
  Folder dir;
  const std::string real = dir / "prawdziwy.swd";
  const std::string link = dir / "link.swd";
  testsupport::writeFile(real, "older");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  bzOutFileStream out(link, 16);
  out.putLine("AB");
  out.commit();
  EXPECT_EQ(readFile(real), "AB\r\n");
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.entries(), 2u);
}

TEST(DocCounters, SlotsNamesAndCodes) {
  bzDocCounters c;
  const int codes[] = {48, 46, 50, 51, 47, 49};  // SN SD SP ST SG SO
  const char* names[] = {"SN", "SD", "SP", "ST", "SG", "SO"};
  for (int slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(c.getSectionIndex(codes[slot]), slot);
    EXPECT_EQ(c.getSectionName(static_cast<unsigned>(slot)), names[slot]);
  }
  EXPECT_EQ(c.getSectionName(6), "??");
  for (int bad : {0, 45, 52, -1}) {
    try {
      c.getSectionIndex(bad);
      FAIL() << bad;
    } catch (const bzException& e) {
      EXPECT_EQ(e.Message(), "Nierozpoznany kod sekcji!");
    }
  }
  c.commentLines = 5;
  c.sections[3] = {true, 1ull << 33, 7, 9};
  c.clear();
  EXPECT_EQ(c.commentLines, 0u);
  EXPECT_FALSE(c.sections[3].present);
  EXPECT_EQ(c.sections[3].chars, 0u);
}
