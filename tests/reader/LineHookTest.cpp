// The caller's work on the lines of the block reading (sxLineHook): it sees
// every line the line-by-line walk hands out, with the same code, bytes and
// place, whatever the threads and the block size; and the pool holds the
// hook while it may still run it, past the caller's own use of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ComPtr.h"
#include "reader/PlikSW.h"
#include "support/BlockParameters.h"
#include "support/SwdeDocs.h"
#include "support/TempFile.h"
#include "syntax/Sxlineblock.h"
#include "syntax/Sxlinehook.h"

using namespace swde;

namespace {

// A line as a walk sees it: code, place, its text without carriage returns.
struct Seen {
  int code;
  std::uint64_t position;
  std::string text;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.code << ", " << s.position << ", \"" << s.text << "\"}";
}

// Takes down the bytes and the offset of every clean line, and the place of
// every line in the words (clean, offset, length).
class Recorder : public sxLineHook {
 public:
  void line(const sxLine* l, bool clean, std::string_view raw, std::size_t offset,
            sxLineOutput& out) const override {
    const std::size_t start = out.bytes.size();
    if (l && clean)
      for (const char c : raw)
        if (c != '\r') out.bytes.push_back(c);
    out.words.push_back(l && clean ? 1 : 0);
    out.words.push_back(static_cast<std::uint32_t>(offset));
    out.words.push_back(static_cast<std::uint32_t>(out.bytes.size() - start));
  }
};

// The clean lines after the header as the line-by-line walk gives them; the
// empty line after the last line feed is no line of the file.
std::vector<Seen> lineByLine(const std::string& path, std::uint64_t size) {
  std::vector<Seen> out;
  plat::ComPtr<PlikSW> reader(new PlikSW());
  EXPECT_EQ(reader->otworz(path, 0), plat::S_OK);
  for (bool header = true;; header = false) {
    plat::ComPtr<LiniaSW> line;
    EXPECT_EQ(reader->dajLinie(line.out()), plat::S_OK);
    if (!line) break;
    const sxLine& l = *line->line();
    if (!header && l.syntaxOk && l.contextOk && l.position < size)
      out.push_back({l.code, l.position, l.text});
  }
  return out;
}

// The same from the hook's output, the header read line by line first.
std::vector<Seen> byHook(const std::string& path, std::uint64_t size) {
  std::vector<Seen> out;
  plat::ComPtr<PlikSW> reader(new PlikSW());
  EXPECT_EQ(reader->otworz(path, 0), plat::S_OK);
  plat::ComPtr<LiniaSW> header;
  EXPECT_EQ(reader->dajLinie(header.out()), plat::S_OK);
  reader->setLineHook(std::make_shared<const Recorder>());
  sxLineBlock block;
  while (reader->dajBlokLinii(&block) == plat::S_OK) {
    std::size_t cursor = 0;
    const std::vector<std::uint32_t>& w = block.output.words;
    for (std::size_t i = 0; i * 3 < w.size() && i < block.codes.size(); ++i) {
      const std::uint32_t length = w[i * 3 + 2];
      const std::uint64_t position = block.startPosition + w[i * 3 + 1];
      bool faulty = false;
      for (const sxLineFinding& f : block.findings) faulty = faulty || f.index == i;
      if (w[i * 3] && !faulty && position < size)
        out.push_back({block.codes[i], position, block.output.bytes.substr(cursor, length)});
      cursor += length;
    }
  }
  return out;
}

// Where two walks part first; empty when they agree.
std::string firstDifference(const std::vector<Seen>& got, const std::vector<Seen>& want) {
  std::ostringstream out;
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    if (i < got.size() && i < want.size() && got[i] == want[i]) continue;
    out << "line " << i << ": ";
    if (i < got.size()) out << got[i];
    out << " where the line by line walk has ";
    if (i < want.size()) out << want[i];
    out << " (" << got.size() << " and " << want.size() << " lines)";
    break;
  }
  return out.str();
}

TEST(LineHook, SeesEveryLineAsTheLineByLineWalk) {
  struct Case {
    const char* what;
    std::uint64_t seed;
    bool damaged;
    const char* eol;
  };
  const Case cases[] = {
      {"clean, CR LF", 11, false, "\r\n"},
      {"clean, LF", 12, false, "\n"},
      {"damaged, CR LF", 13, true, "\r\n"},
      {"damaged, LF", 14, true, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::DocShape shape;
    shape.size = 60 * 1024;
    shape.loose = true;
    testsupport::Lines lines = testsupport::validDocument(c.seed, shape);
    std::string bytes = testsupport::joinLines(lines, c.eol);
    if (c.damaged) {
      testsupport::Rng rng(c.seed);
      testsupport::mutateBytes(rng, bytes, 60);
      // A line too long to keep whole, and carriage returns inside a line.
      const std::size_t mid = bytes.find('\n', bytes.size() / 2) + 1;
      bytes.insert(mid, testsupport::lineOfLength(70000) + "\n" +
                            testsupport::lineOfLength(40, 'y', 2) + "\n");
    }
    testsupport::TempFile file(bytes);
    const std::vector<Seen> reference = lineByLine(file.path(), bytes.size());
    ASSERT_GT(reference.size(), 1000u);
    for (const unsigned threads : {1u, 2u, 8u})
      for (const std::size_t blockSize : {std::size_t{0}, std::size_t{1000}}) {
        const testsupport::BlockParameters parameters(threads, blockSize);
        EXPECT_EQ(firstDifference(byHook(file.path(), bytes.size()), reference), "")
            << threads << " threads, block size " << blockSize;
      }
  }
}

// The caller lets go of its hook after the first block; the pool reading
// ahead still holds it until the reader goes.
TEST(LineHook, ThePoolHoldsTheHookWhileItReads) {
  testsupport::DocShape shape;
  shape.size = 200 * 1024;
  testsupport::TempFile file(testsupport::joinLines(testsupport::validDocument(15, shape), "\r\n"));
  const testsupport::BlockParameters parameters(4, 1000);
  std::weak_ptr<const sxLineHook> held;
  {
    plat::ComPtr<PlikSW> reader(new PlikSW());
    ASSERT_EQ(reader->otworz(file.path(), 0), plat::S_OK);
    {
      auto hook = std::make_shared<const Recorder>();
      held = hook;
      reader->setLineHook(hook);
    }
    sxLineBlock block;
    ASSERT_EQ(reader->dajBlokLinii(&block), plat::S_OK);  // the header
    ASSERT_EQ(reader->dajBlokLinii(&block), plat::S_OK);
    EXPECT_FALSE(block.output.words.empty());
    reader->setLineHook(nullptr);
    EXPECT_FALSE(held.expired());
  }
  EXPECT_TRUE(held.expired());
}

}  // namespace
