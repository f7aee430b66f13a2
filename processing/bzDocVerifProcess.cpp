#include "processing/bzDocVerifProcess.h"

#include <cassert>
#include <charconv>
#include <cstring>
#include <memory>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "processing/bzDocAuthProcess.h"
#include "processing/bzDocGenerator.h"
#include "processing/bzException.h"
#include "processing/bzLineWords.h"
#include "syntax/Sxcodes.h"

namespace swde {

using plat::cp;
using namespace doclines;

namespace {

AnsiString failureText(const plat::Exception& e) {
  AnsiString text = e.Message();
  if (const auto* com = dynamic_cast<const bzCOMException*>(&e); com && !com->description.empty())
    text += ": " + com->description;
  return text;
}

// The sum stored on a sum line that reads exactly as the authorization
// writes it: the label, ",", the decimal digits of the sum (no sign, no
// leading zero unless the sum is 0, no fraction, no blank) and ";"; after
// the ";" only the line's comment, which the authorization keeps there when
// comments are not skipped. The line's text as read is checked, not the
// reader's value of the field: its number parse is lenient (a sign, leading
// zeros, blanks pass, a fraction is cut off), a blank before the label is
// not in the label field, and none of those bytes enters the line's own sum.
bool writtenSum(std::string_view text, std::string_view label, std::uint32_t& sum) {
  if (!text.starts_with(label)) return false;
  text.remove_prefix(label.size());
  if (text.empty() || text.front() != ',') return false;
  text.remove_prefix(1);
  const std::string_view digits = text.substr(0, text.find(';'));
  if (digits.size() == text.size() || digits.empty() ||
      (digits.size() > 1 && digits.front() == '0'))
    return false;
  for (const char c : digits)
    if (c < '0' || c > '9') return false;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), sum);
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

// What the pool makes of each line for the verification (bzVerifLineHook),
// as kWords words a line in the block's output.
// Besides the shared words and flags (an end line's bytes are its first
// field, then its text):
using namespace linewords;
enum : std::size_t {
  kOffset = kFirstOwnWord,  // the line's offset from the block's start
  kLabel,                   // an end line's first field: its length
  kFields,                  // an end line's field count
  kWords
};

// Sums the text of every line of a block as read (carriage returns left
// out) into the block's running sum on the pool; an end line, whose sum the
// walk in line order checks, is handed on instead.
class bzVerifLineHook : public sxLineHook {
 public:
  void line(const sxLine* l, bool clean, std::string_view raw, std::size_t offset,
            sxLineOutput& out) const override {
    std::vector<std::uint32_t>& w = out.words;
    const std::size_t at = appendLine(w, kWords);
    if (!l || !clean) return;
    const int code = l->code;
    std::uint32_t flags = kUsable | (raw.empty() ? std::uint32_t{kEmptyRaw} : 0u);
    if (isCommentLine(code) || !l->comment.empty()) flags |= kCommentLine;
    w[at + kCommentChars] = static_cast<std::uint32_t>(l->comment.size());
    w[at + kOffset] = static_cast<std::uint32_t>(offset);
    if (isFileEnd(code) || isSectionEnd(code) || isRecordEnd(code)) {
      std::string& bytes = out.bytes;
      const std::size_t start = bytes.size();
      const sxLineField* label = l->getField(0);
      if (label) bytes.append(label->text);
      w[at + kLabel] = static_cast<std::uint32_t>(bytes.size() - start);
      w[at + kFields] = l->getFieldCount();
      appendText(bytes, raw);
      w[at + kFlags] = flags | kEndLine;
      w[at + kBytes] = static_cast<std::uint32_t>(bytes.size() - start);
      return;
    }
    bzSumCRC run(w[at + kSum] ^ bzSumCRC::SWDE_CRC_MASK);
    std::uint64_t length = raw.size();
    if (std::memchr(raw.data(), '\r', raw.size()) == nullptr) {
      run.put(raw);
    } else {
      // The line's text has no carriage return: the rare line with one
      // inside is summed in pieces.
      length = 0;
      for (std::size_t from = 0; from < raw.size();) {
        std::size_t to = raw.find('\r', from);
        if (to == std::string_view::npos) to = raw.size();
        run.put(raw.substr(from, to - from));
        length += to - from;
        from = to + 1;
      }
    }
    w[at + kSum] = run.value();
    w[at + kLength] += static_cast<std::uint32_t>(length);
    w[at + kFlags] = flags;
  }

 private:
  static void appendText(std::string& out, std::string_view raw) {
    for (const char c : raw)
      if (c != '\r') out.push_back(c);
  }
};

}  // namespace

bzDocVerifProcess::bzDocVerifProcess(RunKey key, bzFileList* fileList, bzReport* report,
                                     bzSettings* settings, bzProcessState* state)
    : bzProcessThread(key, fileList, report, settings, state) {}

bzDocVerifProcess::~bzDocVerifProcess() = default;

AnsiString bzDocVerifProcess::getTitle() const {
  return "Weryfikacja pliku danych";
}

bool bzDocVerifProcess::documentWritten(unsigned i) const {
  return i < written_.size() && written_[i] != 0;
}

void bzDocVerifProcess::addToReport(int code, ReportMsgType type, const AnsiString& text) {
  if (type == rmError) {
    ++current.errors;
    ++totalErrors;
  } else if (type == rmWarning) {
    ++current.warnings;
    ++totalWarns;
  }
  const ReportSectionType section = sums_.sectionCode > 0
                                        ? static_cast<ReportSectionType>(sums_.sectionCode)
                                        : ReportSectionType{0};
  addToReport(code, type, currentFile, section, lineNo_, position_, text);
}

int bzDocVerifProcess::process() {
  reportFileList();
  written_.assign(fileList->getFileCount(), 0);
  for (unsigned i = 0; i < fileList->getFileCount() && !isTerminated() && !runEndedByData(); ++i) {
    if (openFile(i) && fileObject && !refuseTarget(i)) processFile();
    updateState();
    closeFile();
  }
  updateState();
  return 0;
}

bool bzDocVerifProcess::refuseTarget(unsigned i) {
  const AnsiString target =
      bzVerifDocumentPath(*settings, fileList->getFilePath(i), fileList->getFileName(i));
  for (unsigned j = 0; j < fileList->getFileCount(); ++j) {
    if (!plat::sameFile(target, fileList->getFilePath(j) + fileList->getFileName(j))) continue;
    bzProcessThread::addToReport(cp("Plik wynikowy jest plikiem wejściowym: ") +
                                 plat::fileNameToCp1250(target));
    ++current.errors;
    ++totalErrors;
    return true;
  }
  return false;
}

bool bzDocVerifProcess::calcCRCLine(std::string_view label, std::uint32_t fields,
                                    std::string_view text, bzSumCRC& sum, std::uint32_t& stored) {
  if (fields <= 1) {
    sum.put(label);
    sum.put(';');
    return false;
  }
  sum.put(label);
  sum.put(',');
  // A line written otherwise than the authorization writes it: no sum can
  // match it.
  if (!writtenSum(text, label, stored)) stored = ~(sum.value());
  return true;
}

void bzDocVerifProcess::verifyLine(int code, std::string_view text, std::string_view label,
                                   std::uint32_t fields) {
  const bzSumWalk::Ends ends = sums_.feed(code, text, counters_, recordsCount);
  std::uint32_t stored = 0;
  if (ends.file) {
    const bool has = calcCRCLine(label, fields, text, sums_.file, stored);
    const std::uint32_t computed = sums_.file.value();
    if (!has)
      addToReport(10001, rmWarning, "Brak sumy CRC dla pliku");
    else if (stored != computed)
      addToReport(10004, rmError, cp("Suma CRC dla pliku jest nieprawidłowa"));
    counters_.fileSum = computed;
  }
  if (ends.section) {
    const bool has = calcCRCLine(label, fields, text, sums_.section, stored);
    const std::uint32_t computed = sums_.section.value();
    if (!has)
      addToReport(10002, rmWarning, "Brak sumy CRC dla sekcji");
    else if (stored != computed)
      addToReport(10005, rmError, cp("Suma CRC dla sekcji jest nieprawidłowa"));
    if (sums_.inSection && sums_.slot >= 0) {
      counters_.sections[static_cast<std::size_t>(sums_.slot)].chars = sums_.section.byteCount;
      counters_.sections[static_cast<std::size_t>(sums_.slot)].sum = computed;
    }
    sums_.endSection();
  }
  if (ends.record) {
    const bool has = calcCRCLine(label, fields, text, sums_.record, stored);
    if (!has)
      addToReport(10003, rmWarning, "Brak sumy CRC dla rekordu");
    else if (stored != sums_.record.value())
      addToReport(10006, rmError, cp("Suma CRC dla rekordu jest nieprawidłowa"));
    sums_.endRecord();
  }
}

void bzDocVerifProcess::verifyBlock(const sxLineBlock& block, std::size_t lines) {
  const std::string_view bytes = block.output.bytes;
  sums_.walkBlock(block, lines, kWords, fileSize, counters_, recordsCount,
                  [&](std::size_t i, int code, const std::uint32_t* w, std::size_t cursor) {
                    lineNo_ = static_cast<std::int64_t>(block.firstLine + i);
                    position_ = static_cast<std::int64_t>(block.startPosition + w[kOffset]);
                    const std::string_view label = bytes.substr(cursor, w[kLabel]);
                    const std::string_view text =
                        bytes.substr(cursor + w[kLabel], w[kBytes] - w[kLabel]);
                    verifyLine(code, text, label, w[kFields]);
                    lineNo_ = position_ = -1;
                  });
}

void bzDocVerifProcess::processFile() {
  if (!fileObject) return;
  recordsCount = 0;
  sums_.restart();
  counters_.clear();
  lineNo_ = position_ = -1;
  setMessage(cp("Weryfikacja sum kontrolnych"));

  auto faultyEnd = [this] {
    bzProcessThread::addToReport(cp("Niepoprawne zakończenie pliku!"));
    endRunWith(cp("Przetwarzanie przerwano z powodu niepoprawnego zakończenia pliku"));
  };
  // Only a file read to its clean end gets a document: one of a part of the
  // file would show the counts reached and a file sum never compared.
  bool toTheEnd = false;
  try {
    // The header, which the reader holds after the open, line by line; the
    // rest of the file in blocks.
    bool header = true;
    {
      plat::ComPtr<LiniaSW> line;
      checkReaderStatus(fileObject->dajLinie(line.out()), ".\\bzDocVerifProcess", 1);
      const sxLine* l = line ? line->line().get() : nullptr;
      if (!line) {
        if (checkError(fileObject.get()))
          faultyEnd();
        else
          toTheEnd = true;
        header = false;
      } else if (!l || isEndMarker(*l, fileSize)) {
        if (checkError(line.get())) {
          faultyEnd();
          header = false;
        }
      } else if (checkError(line.get())) {
        bzProcessThread::addToReport(cp("Proces przerwano z powodu niepoprawności pliku"));
        header = false;
      } else {
        if (isCommentLine(l->code) || !l->comment.empty()) ++counters_.commentLines;
        counters_.commentChars += l->comment.size();
        lineNo_ = static_cast<std::int64_t>(l->lineNumber);
        position_ = static_cast<std::int64_t>(l->position);
        const sxLineField* label = l->getField(0);
        verifyLine(l->code, l->text, label ? std::string_view(label->text) : std::string_view(),
                   l->getFieldCount());
        lineNo_ = position_ = -1;
      }
      if (isTerminated()) header = false;
    }
    if (header) {
      // The reader's pool holds the hook while it reads ahead, also past
      // the end of this walk.
      fileObject->setLineHook(std::make_shared<const bzVerifLineHook>());
      std::uint64_t t = tickCount();
      sxLineBlock block;
      for (;;) {
        const plat::HRESULT hr = fileObject->dajBlokLinii(&block);
        checkReaderStatus(hr, ".\\bzDocVerifProcess", 1);
        // The lines before the first faulty one are verified; that one ends
        // the walk.
        const sxLineFinding* faulty = block.findings.empty() ? nullptr : &block.findings.front();
        verifyBlock(block, faulty ? faulty->index : block.codes.size());
        if (faulty) {
          writeFinding(faulty->error->code, static_cast<ReportSectionType>(faulty->error->section),
                       static_cast<std::int64_t>(faulty->error->line),
                       static_cast<std::int64_t>(faulty->position), faulty->error->message);
          // The end checks' finding comes past the last line of the file.
          if (faulty->position >= fileSize)
            faultyEnd();
          else
            bzProcessThread::addToReport(cp("Proces przerwano z powodu niepoprawności pliku"));
          break;
        }
        if (hr != plat::S_OK) {
          if (checkError(fileObject.get()))
            faultyEnd();
          else
            toTheEnd = true;
          break;
        }
        const std::uint64_t now = tickCount();
        if (now - t > updateInterval) {
          t = now;
          updateState();
        }
        if (isTerminated()) break;
      }
    }
  } catch (const plat::Exception& e) {
    lineNo_ = position_ = -1;
    bzProcessThread::addToReport(cp("Wystąpił błąd w trakcie przetwarzania pliku. ") +
                                 failureText(e));
    ++current.errors;
    ++totalErrors;
  }
  lineNo_ = position_ = -1;
  bool published = false;
  if (toTheEnd) {
    setMessage(cp("Generacja dokumentu weryfikacji"));
    try {
      published = createDocument();
    } catch (const plat::Exception& e) {
      bzProcessThread::addToReport(
          cp("Wystąpił błąd w trakcie generacji dokumentu do weryfikacji: ") + failureText(e));
      ++current.errors;
      ++totalErrors;
    }
  }
  // As in the authorization: an older document stays as it was.
  if (!published) bzProcessThread::addToReport(cp("Dokument weryfikacji nie został zapisany"));
  written_[static_cast<std::size_t>(currentFile)] = published ? 1 : 0;
  // After the last input's document a stop has nothing left to keep from
  // the disk.
  if (published)
    outputsCommitted(static_cast<unsigned>(currentFile) + 1 == fileList->getFileCount());
}

bool bzDocVerifProcess::createDocument() {
  const unsigned i = static_cast<unsigned>(currentFile);
  const AnsiString name = fileList->getFileName(i);
  const AnsiString path = bzVerifDocumentPath(*settings, fileList->getFilePath(i), name);
  bzProcessThread::addToReport(cp("Generowanie dokumentu do weryfikacji: ") +
                               plat::fileNameToCp1250(path));
  std::uint64_t size = 0;
  checkReaderStatus(fileObject->dajRozmiarPliku(&size), ".\\bzDocVerifProcess", 2);
  bzDocGenerator gen(bzDocGenerator::today(), "...", name, size, counters_.commentLines,
                     counters_.commentChars, counters_.fileSum);
  for (unsigned slot = 0; slot < bzDocCounters::kSections; ++slot) {
    const bzDocCounters::Section& s = counters_.sections[slot];
    gen.addSection(s.present, counters_.getSectionName(slot), s.chars, s.records, s.sum);
  }
  gen.closeDocument();
  // A report that lost lines (this file's findings among them) ended the
  // walk early: the sums are not the file's, and no document is made.
  if (reportFailed()) return false;
  gen.save(path);
  return true;
}

}  // namespace swde
