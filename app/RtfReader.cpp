/*
 * Parses RTF bytes into an RtfDocument of paragraph and table blocks in one pass. run walks the
 * input, saving the GroupState on '{', restoring it on '}', and handing each backslash to control,
 * which reads a control word with an optional 32-bit parameter or a control symbol. Plain bytes
 * are decoded from code page 1250 into the current paragraph's runs, a new run starting whenever
 * the character format changes. Paragraph, cell and row marks move finished paragraphs into cells,
 * rows and tables. finish flushes what is pending at the end, and fail does the same on a refusal.
 */
#include "app/RtfReader.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/CodePage.h"

namespace swde {

namespace {

// Soft line break inside a paragraph (\line): Qt's line separator, so that
// a document builder needs no translation.
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kNoBreakSpace = 0x00A0;
constexpr char16_t kNoBreakHyphen = 0x2011;
constexpr char16_t kReplacement = 0xFFFD;
// 24 half-points is 12 points, the size used until \fs says otherwise and again after \plain.
constexpr int kDefaultHalfPoints = 24;

struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = kDefaultHalfPoints;
};

// What a group saves and its closing brace restores.
struct GroupState {
  CharFormat format;
  RtfAlignment alignment = RtfAlignment::Left;
  int leftIndent = 0;         // \li, twips
  std::vector<int> tabStops;  // \tx, twips, in the order given
  bool inTable = false;       // \intbl: paragraphs go into the current cell
  int uc = 1;                 // stand-ins that follow each \uN
  bool skip = false;          // a destination whose text is not shown
};

// Only ASCII letters, so a control word ends at the first digit, sign or other byte.
bool isLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// After the outermost group closes, only these bytes may follow without marking strayClose.
bool isTrailingSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

// Destinations skipped with the rest of their group.
bool isSkippedDestination(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      "fonttbl", "colortbl", "stylesheet", "info",   "pict",    "object",  "header",
      "headerl", "headerr",  "headerf",    "footer", "footerl", "footerr", "footerf",
  };
  // The whole word must match, so "headerl" is found by its own entry, not as "header".
  return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

class Parser {
 public:
  Parser(std::string_view in, RtfParseResult& result) : in_(in), result_(result) {}

  void run() {
    stack_.reserve(32);
    while (pos_ < in_.size()) {
      const auto c = static_cast<unsigned char>(in_[pos_]);
      if (c == '{') {
        ++pos_;
        // Checked before pushing, so at most kRtfMaxDepth saved states are ever held.
        if (stack_.size() >= static_cast<std::size_t>(kRtfMaxDepth)) {
          fail("grupy zagnieżdżone głębiej niż " + std::to_string(kRtfMaxDepth) + " poziomów");
          return;
        }
        // The inner group starts from the outer state, and its changes vanish at its '}'.
        stack_.push_back(state_);
        skipChars_ = 0;
      } else if (c == '}') {
        ++pos_;
        // A '}' with no open group is noted and otherwise ignored.
        if (stack_.empty()) {
          result_.strayClose = true;
          continue;
        }
        state_ = stack_.back();
        stack_.pop_back();
        skipChars_ = 0;
        if (stack_.empty()) {
          // The document's own group is closed: what follows is not read.
          for (; pos_ < in_.size(); ++pos_)
            if (!isTrailingSpace(static_cast<unsigned char>(in_[pos_]))) result_.strayClose = true;
          break;
        }
      } else if (c == '\\') {
        if (!control()) return;
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else {
        ++pos_;
        text(static_cast<char16_t>(plat::cp1250ToUnicode(c)));
      }
    }
    // Input ending inside open groups keeps what was read but is marked truncated.
    result_.truncated = !stack_.empty();
    finish();
  }

 private:
  void fail(std::string reason) {
    result_.status = RtfStatus::Error;
    result_.reason = std::move(reason);
    finish();
  }

  // A control word or symbol at pos_; false after a refusal.
  bool control() {
    ++pos_;  // the backslash
    // A backslash as the last byte is ignored.
    if (pos_ >= in_.size()) return true;
    const auto c = static_cast<unsigned char>(in_[pos_]);
    if (!isLetter(c)) {
      ++pos_;
      symbol(c);
      return true;
    }
    const std::size_t start = pos_;
    while (pos_ < in_.size() && isLetter(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    const std::string_view word = in_.substr(start, pos_ - start);
    bool hasParam = false;
    std::int64_t param = 0;
    if (pos_ < in_.size()) {
      // '-' is a sign only before a digit; in "\li-x" the word has no parameter and '-' becomes
      // text.
      const bool negative = in_[pos_] == '-' && pos_ + 1 < in_.size() &&
                            isDigit(static_cast<unsigned char>(in_[pos_ + 1]));
      if (negative || isDigit(static_cast<unsigned char>(in_[pos_]))) {
        hasParam = true;
        if (negative) ++pos_;
        // Allows -2147483648 to 2147483647. Checking after every digit keeps param far from int64
        // overflow, so "\fs2147483648" is refused.
        const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
        while (pos_ < in_.size() && isDigit(static_cast<unsigned char>(in_[pos_]))) {
          param = param * 10 + (in_[pos_] - '0');
          ++pos_;
          if (param > limit) {
            fail("parametr słowa sterującego \\" + std::string(word.substr(0, 32)) +
                 " poza zakresem 32 bitów");
            return false;
          }
        }
        if (negative) param = -param;
      }
    }
    // Only a space is swallowed as the delimiter; any other byte is read next as usual.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
    word_(word, hasParam, static_cast<std::int32_t>(param));
    return true;
  }

  void symbol(unsigned char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        text(c);
        break;
      case '~':
        text(kNoBreakSpace);
        break;
      case '_':
        text(kNoBreakHyphen);
        break;
      case '\'': {
        // Takes up to two hex digits. With fewer, as in "\'4z", the digit read is consumed and no
        // character is added.
        int value = 0;
        int digits = 0;
        while (digits < 2 && pos_ < in_.size()) {
          const int h = hexValue(static_cast<unsigned char>(in_[pos_]));
          if (h < 0) break;
          value = value * 16 + h;
          ++digits;
          ++pos_;
        }
        if (digits == 2) text(static_cast<char16_t>(plat::cp1250ToUnicode(value)));
        break;
      }
      case '*':
        // The destination stays skipped until its group's '}' restores the saved state.
        state_.skip = true;
        break;
      case '\r':
      case '\n':  // an escaped line end is a paragraph mark
        if (!state_.skip && !standIn()) endParagraph();
        break;
      default:  // \- (an optional hyphen) and the symbols outside the subset
        standIn();
        break;
    }
  }

  void word_(std::string_view w, bool hasParam, std::int32_t param) {
    // Tested before the skip check, so raw bytes are stepped over even inside skipped
    // destinations. The count is clamped to the remaining input, and zero, negative or no
    // parameter skips nothing.
    if (w == "bin") {
      // Raw bytes follow; they may hold braces and backslashes.
      const std::size_t n = hasParam && param > 0 ? static_cast<std::size_t>(param) : 0;
      pos_ += std::min(n, in_.size() - pos_);
      return;
    }
    if (state_.skip) return;
    if (w == "u") {
      if (standIn()) return;
      std::int64_t unit = hasParam ? param : 0;
      if (unit < 0) unit += 65536;
      if (unit != 0) text(unit > 0 && unit <= 0xFFFF ? static_cast<char16_t>(unit) : kReplacement);
      skipChars_ = state_.uc;
      return;
    }
    if (standIn()) return;
    if (isSkippedDestination(w)) {
      state_.skip = true;
    } else if (w == "par") {
      endParagraph();
    } else if (w == "line") {
      text(kLineSeparator);
    } else if (w == "tab") {
      text(u'\t');
    } else if (w == "uc") {
      // Without a parameter the count is 1; a negative one becomes 0.
      state_.uc = std::max(0, hasParam ? param : 1);
    } else if (w == "pard") {
      // Resets paragraph properties only; the character format is left to \plain.
      state_.alignment = RtfAlignment::Left;
      state_.leftIndent = 0;
      state_.tabStops.clear();
      state_.inTable = false;
    } else if (w == "li") {
      state_.leftIndent = hasParam ? param : 0;
    } else if (w == "tx") {
      // Extra \tx beyond kRtfMaxTabStops are ignored.
      if (hasParam && state_.tabStops.size() < kRtfMaxTabStops) state_.tabStops.push_back(param);
    } else if (w == "plain") {
      state_.format = CharFormat{};
    } else if (w == "b") {
      state_.format.bold = !hasParam || param != 0;
    } else if (w == "i") {
      state_.format.italic = !hasParam || param != 0;
    } else if (w == "ul") {
      state_.format.underline = !hasParam || param != 0;
    } else if (w == "ulnone") {
      state_.format.underline = false;
    } else if (w == "fs") {
      // "\fs0" or a bare "\fs" falls back to 24.
      state_.format.halfPoints = hasParam && param > 0 ? param : kDefaultHalfPoints;
    } else if (w == "ql") {
      state_.alignment = RtfAlignment::Left;
    } else if (w == "qc") {
      state_.alignment = RtfAlignment::Centre;
    } else if (w == "qr") {
      state_.alignment = RtfAlignment::Right;
    } else if (w == "qj") {
      state_.alignment = RtfAlignment::Justify;
    } else if (w == "intbl" || w == "trowd") {
      // \trowd also counts, so paragraphs after a row definition go into cells without \intbl.
      state_.inTable = true;
    } else if (w == "cell") {
      endCell();
    } else if (w == "row") {
      endRow();
    }
  }

  // Swallows one stand-in of a \uN: true when this character or control
  // was one.
  bool standIn() {
    if (skipChars_ <= 0) return false;
    --skipChars_;
    return true;
  }

  void text(char16_t ch) {
    if (state_.skip || standIn()) return;
    auto& runs = para_.runs;
    // Characters in the same format extend the last run; any change opens a new one.
    if (runs.empty() || !sameFormat(runs.back(), state_.format)) {
      RtfRun run;
      run.bold = state_.format.bold;
      run.italic = state_.format.italic;
      run.underline = state_.format.underline;
      run.halfPoints = state_.format.halfPoints;
      runs.push_back(std::move(run));
    }
    runs.back().text += ch;
  }

  static bool sameFormat(const RtfRun& r, const CharFormat& f) {
    return r.bold == f.bold && r.italic == f.italic && r.underline == f.underline &&
           r.halfPoints == f.halfPoints;
  }

  // Alignment, indent and tabs are taken from the state at the paragraph mark, not where its text
  // began.
  RtfParagraph takeParagraph() {
    RtfParagraph p = std::move(para_);
    p.alignment = state_.alignment;
    p.leftIndent = state_.leftIndent;
    p.tabStops = state_.tabStops;
    para_ = RtfParagraph{};
    return p;
  }

  void endParagraph() {
    // Inside a table the paragraph joins the current cell, which stays open until \cell.
    if (state_.inTable) {
      cell_.paragraphs.push_back(takeParagraph());
      return;
    }
    // A body paragraph first flushes a pending row, then clears tableOpen_, so a later row starts
    // a new table block.
    flushRow();
    auto& blocks = result_.document.blocks;
    blocks.emplace_back();
    blocks.back().paragraph = takeParagraph();
    tableOpen_ = false;
  }

  void endCell() {
    cell_.paragraphs.push_back(takeParagraph());
    row_.cells.push_back(std::move(cell_));
    cell_ = RtfCell{};
    // Marks the table state so the next paragraph joins the next cell even without \intbl.
    state_.inTable = true;
  }

  void endRow() {
    // An empty trailing cell is not added: in "\cell\row" the row ends with the cell already
    // closed.
    if (!cell_.paragraphs.empty() || !para_.runs.empty()) endCell();
    flushRow();
  }

  // The row read so far into the table being built (a new one after a
  // paragraph of the body).
  void flushRow() {
    if (!cell_.paragraphs.empty()) {
      row_.cells.push_back(std::move(cell_));
      cell_ = RtfCell{};
    }
    if (row_.cells.empty()) return;
    auto& blocks = result_.document.blocks;
    // While tableOpen_ holds, the last block is that table, so consecutive rows go into it.
    if (!tableOpen_) {
      blocks.emplace_back();
      blocks.back().kind = RtfBlock::Kind::Table;
      tableOpen_ = true;
    }
    blocks.back().table.rows.push_back(std::move(row_));
    row_ = RtfRow{};
  }

  // What was read after the last paragraph mark: a paragraph of its own (or
  // the last cell of a row cut short).
  void finish() {
    // Trailing text becomes the last cell when a table is in progress, otherwise a last paragraph.
    if (!para_.runs.empty()) {
      if (state_.inTable || !row_.cells.empty() || !cell_.paragraphs.empty())
        endCell();
      else
        endParagraph();
    }
    flushRow();
  }

  std::string_view in_;
  RtfParseResult& result_;
  std::size_t pos_ = 0;
  std::vector<GroupState> stack_;
  GroupState state_;
  int skipChars_ = 0;
  RtfParagraph para_;
  RtfCell cell_;
  RtfRow row_;
  bool tableOpen_ = false;
};

}  // namespace

std::u16string RtfParagraph::text() const {
  std::u16string t;
  for (const auto& r : runs) t += r.text;
  return t;
}

int RtfTable::columns() const {
  std::size_t n = 0;
  // The widest row sets the count, since rows may have different numbers of cells.
  for (const auto& r : rows) n = std::max(n, r.cells.size());
  return static_cast<int>(n);
}

RtfParseResult parseRtf(std::string_view bytes) {
  RtfParseResult result;
  // Input shorter than five bytes also fails this test and is NotRtf.
  if (bytes.substr(0, 5) != "{\\rtf") {
    result.status = RtfStatus::NotRtf;
    result.reason = "plik nie zaczyna się od {\\rtf";
    return result;
  }
  Parser(bytes, result).run();
  return result;
}

namespace {

void appendParagraph(std::u16string& out, const RtfParagraph& p) {
  for (const auto& r : p.runs)
    for (char16_t ch : r.text) out += ch == kLineSeparator ? u'\n' : ch;
}

}  // namespace

std::string rtfPlainTextUtf8(std::string_view bytes) {
  const RtfParseResult r = parseRtf(bytes);
  std::u16string out;
  for (const auto& block : r.document.blocks) {
    if (block.kind == RtfBlock::Kind::Paragraph) {
      appendParagraph(out, block.paragraph);
      out += u'\n';
      continue;
    }
    // Each cell ends with a tab and each row with '\n', and a cell's paragraphs are joined by
    // '\n'. A row "a","b" gives "a\tb\t\n".
    for (const auto& row : block.table.rows) {
      for (const auto& cell : row.cells) {
        for (std::size_t i = 0; i < cell.paragraphs.size(); ++i) {
          if (i > 0) out += u'\n';
          appendParagraph(out, cell.paragraphs[i]);
        }
        out += u'\t';
      }
      out += u'\n';
    }
  }
  return plat::utf16ToUtf8(out);
}

bool rtfBalanced(std::string_view bytes) {
  const RtfParseResult r = parseRtf(bytes);
  // Balanced means parsed without refusal, every group closed, and no '}' without a group or bytes
  // other than spacing after the last one.
  return r.status == RtfStatus::Ok && !r.truncated && !r.strayClose;
}

}  // namespace swde
