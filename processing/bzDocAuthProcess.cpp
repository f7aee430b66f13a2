#include "processing/bzDocAuthProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <charconv>
#include <cstdio>
#include <memory>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "processing/bzDocGenerator.h"
#include "processing/bzException.h"
#include "processing/bzLineWords.h"

namespace swde {

using plat::cp;
using namespace doclines;

namespace {

void appendSum(AnsiString& out, std::uint32_t sum) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, sum);
  out.append(buf, r.ptr);
}

// What the pool makes of each line for the copy (bzAuthLineHook), laid out
// as kWords words a line in the block's output: the shared words and flags
// alone. An end line's bytes are its comment, and kCommentLine is set, only
// while comments are kept.
using namespace linewords;
enum : std::size_t { kWords = kFirstOwnWord };

// Rebuilds every line of a block as the copy holds it (its fields joined,
// blanks trimmed when they are skipped, the ";" and the comment when it is
// kept, CR LF) into the block's output, and sums the rebuilt bytes into the
// block's running sum, all on the pool: the walk in line order then writes
// the bytes as they stand and takes the sums from the points.
class bzAuthLineHook : public sxLineHook {
 public:
  bzAuthLineHook(bool skipWhite, bool skipComments)
      : skipWhite_(skipWhite), skipComments_(skipComments) {}

  void line(const sxLine* l, bool clean, std::string_view raw, std::size_t,
            sxLineOutput& out) const override {
    std::vector<std::uint32_t>& w = out.words;
    const std::size_t at = appendLine(w, kWords);
    if (!l || !clean) return;
    const int code = l->code;
    std::uint32_t flags = kUsable | (raw.empty() ? std::uint32_t{kEmptyRaw} : 0u);
    if (skipComments_ && isCommentLine(code)) {
      w[at + kFlags] = flags | kSkipped;
      return;
    }
    if (!skipComments_) {
      if (isCommentLine(code) || !l->comment.empty()) flags |= kCommentLine;
      w[at + kCommentChars] = static_cast<std::uint32_t>(l->comment.size());
    }
    std::string& bytes = out.bytes;
    const std::size_t start = bytes.size();
    const std::uint32_t count = l->getFieldCount();
    if (count > 0 && (isFileEnd(code) || isSectionEnd(code) || isRecordEnd(code))) {
      if (!skipComments_) bytes.append(l->comment);
      w[at + kFlags] = flags | kEndLine;
      w[at + kBytes] = static_cast<std::uint32_t>(bytes.size() - start);
      return;
    }
    bool semicolon = count > 0 && l->hasSemicolon;
    if (std::string_view whole = asTheyStand(*l, count, raw); whole.data() != nullptr) {
      // The ";" right after the fields goes with them.
      if (semicolon && whole.data() + whole.size() < raw.data() + raw.size() &&
          whole.data()[whole.size()] == ';') {
        whole = std::string_view(whole.data(), whole.size() + 1);
        semicolon = false;
      }
      bytes.append(whole);
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view field = l->getField(i)->text;
        if (i > 0) bytes += ',';
        bytes.append(skipWhite_ ? plat::TrimView(field) : field);
      }
    }
    if (semicolon) bytes += ';';
    if (!skipComments_) bytes.append(l->comment);
    const std::string_view summed(bytes.data() + start, bytes.size() - start);
    bzSumCRC run(w[at + kSum] ^ bzSumCRC::SWDE_CRC_MASK);
    run.put(summed);
    w[at + kSum] = run.value();
    w[at + kLength] += static_cast<std::uint32_t>(summed.size());
    bytes.append("\r\n", 2);
    w[at + kFlags] = flags;
    w[at + kBytes] = static_cast<std::uint32_t>(bytes.size() - start);
  }

 private:
  // The fields joined as the copy holds them, when that is a run of the
  // line's own bytes (each field right after the comma that ends the one
  // before, no blank to trim at the ends of one): most lines go in with one
  // append. Null otherwise.
  std::string_view asTheyStand(const sxLine& l, std::uint32_t count, std::string_view raw) const {
    if (count == 0 || raw.empty()) return {};
    const char* const from = l.getField(0)->text.data();
    const char* end = from;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::string_view field = l.getField(i)->text;
      if (field.data() != end + (i > 0 ? 1 : 0) || field.data() == nullptr) return {};
      if (i > 0 && (end < raw.data() || end >= raw.data() + raw.size() || end[0] != ',')) return {};
      if (skipWhite_ && !field.empty() &&
          (static_cast<unsigned char>(field.front()) <= 0x20 ||
           static_cast<unsigned char>(field.back()) <= 0x20))
        return {};
      end = field.data() + field.size();
    }
    // A field made of several (the rest of a line of free text) lies
    // elsewhere.
    if (from < raw.data() || end > raw.data() + raw.size()) return {};
    return std::string_view(from, static_cast<std::size_t>(end - from));
  }

  const bool skipWhite_;
  const bool skipComments_;
};

AnsiString failureText(const plat::Exception& e) {
  AnsiString text = e.Message();
  if (const auto* com = dynamic_cast<const bzCOMException*>(&e); com && !com->description.empty())
    text += ": " + com->description;
  return text;
}

// Both files are whole: they take their places together. An older copy is
// kept under a second name until the document is in place too; when the
// document cannot take its place, the older copy comes back (or the new one
// goes, when there was none), so that the pair on disk is always one run's.
void publishTogether(bzOutFileStream& copy, bzOutFileStream& doc) {
  copy.close();
  doc.close();
  const std::string& target = copy.target();
  struct stat st;
  const bool hadOld = ::lstat(target.c_str(), &st) == 0;
  std::string backup;
  if (hadOld) {
    AnsiString folder = plat::extractFilePath(target);
    if (folder.empty()) folder = ".";
    const int fd =
        plat::createTempFile(folder, "." + plat::extractFileName(target) + ".", ".old", backup);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(backup.c_str());
      if (::link(target.c_str(), backup.c_str()) != 0) backup.clear();
    } else {
      backup.clear();
    }
  }
  copy.commit();
  try {
    doc.commit();
  } catch (...) {
    if (!backup.empty())
      std::rename(backup.c_str(), target.c_str());
    else if (!hadOld)
      ::unlink(target.c_str());
    throw;
  }
  if (!backup.empty()) ::unlink(backup.c_str());
}

}  // namespace

AnsiString bzOutputFolder(const bzSettings& settings, const AnsiString& inputFolder) {
  AnsiString folder = settings.outputDir.empty() ? inputFolder : settings.outputDir;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

AnsiString bzCrcCopyName(const AnsiString& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == AnsiString::npos || dot == 0) return name + "_crc";
  return name.substr(0, dot) + "_crc" + name.substr(dot);
}

bzDocTargets bzAuthTargets(const bzSettings& settings, const AnsiString& inputFolder,
                           const AnsiString& inputName) {
  bzDocTargets t;
  t.folder = bzOutputFolder(settings, inputFolder);
  t.copyName = settings.outputFileName.empty() ? bzCrcCopyName(inputName) : settings.outputFileName;
  t.copyPath = t.folder + t.copyName;
  t.documentPath = t.copyPath + ".aut.rtf";
  return t;
}

AnsiString bzVerifDocumentPath(const bzSettings& settings, const AnsiString& inputFolder,
                               const AnsiString& inputName) {
  return bzOutputFolder(settings, inputFolder) + inputName + ".wer.rtf";
}

AnsiString bzOneOutputNameText() {
  return cp("Nazwa pliku wynikowego dotyczy tylko jednego pliku wejściowego");
}

bzDocAuthProcess::bzDocAuthProcess(RunKey key, bzFileList* fileList, bzReport* report,
                                   bzSettings* settings, bzProcessState* state)
    : bzProcessThread(key, fileList, report, settings, state) {}

bzDocAuthProcess::~bzDocAuthProcess() = default;

AnsiString bzDocAuthProcess::getTitle() const {
  return "Autoryzacja pliku danych";
}

bool bzDocAuthProcess::documentWritten(unsigned i) const {
  return i < written_.size() && written_[i] != 0;
}

void bzDocAuthProcess::countError() {
  ++current.errors;
  ++totalErrors;
}

int bzDocAuthProcess::process() {
  reportSettings();
  reportFileList();
  const unsigned count = fileList->getFileCount();
  written_.assign(count, 0);
  if (count > 1 && !settings->outputFileName.empty()) {
    // Every input would overwrite the one copy.
    addToReport(bzOneOutputNameText());
    ++totalErrors;
    updateState();
    return 0;
  }
  for (unsigned i = 0; i < count && !isTerminated() && !runEndedByData(); ++i) {
    if (openFile(i) && fileObject && !refuseTarget(i)) processFile();
    updateState();
    closeFile();
  }
  updateState();
  return 0;
}

bool bzDocAuthProcess::refuseTarget(unsigned i) {
  const bzDocTargets t =
      bzAuthTargets(*settings, fileList->getFilePath(i), fileList->getFileName(i));
  for (unsigned j = 0; j < fileList->getFileCount(); ++j) {
    const AnsiString input = fileList->getFilePath(j) + fileList->getFileName(j);
    for (const AnsiString* target : {&t.copyPath, &t.documentPath}) {
      if (!plat::sameFile(*target, input)) continue;
      addToReport(cp("Plik wynikowy jest plikiem wejściowym: ") + plat::fileNameToCp1250(*target));
      countError();
      return true;
    }
  }
  return false;
}

void bzDocAuthProcess::processFile() {
  counters_.clear();
  sums_.restart();
  skipWhite_ = settings->skipWhiteChars;
  skipComments_ = settings->skipComments;
  swing_ = fileType == lcSWING;
  copySize_ = 0;

  const unsigned i = static_cast<unsigned>(currentFile);
  const bzDocTargets targets =
      bzAuthTargets(*settings, fileList->getFilePath(i), fileList->getFileName(i));
  addToReport(cp("Przetwarzanie pliku: ") + shownFileName(i));
  addToReport(cp("Plik wynikowy z sumami kontrolnymi: ") +
              plat::fileNameToCp1250(targets.copyPath));
  setMessage(cp("Generacja pliku z sumami kontrolnymi"));

  // The temporaries go on every way out.
  struct Drop {
    std::unique_ptr<bzOutFileStream>& out;
    ~Drop() { out.reset(); }
  } drop{out_};

  bool published = false;
  try {
    // The copy goes out in large writes: the blocks' bytes pass through the
    // stream's buffer, not a line at a time.
    out_ = std::make_unique<bzOutFileStream>(targets.copyPath, std::size_t{1} << 20, true);
    if (copyLines() == End::Clean) {
      out_->close();
      copySize_ = out_->getPosition();
      setMessage(cp("Generacja dokumentu autoryzacji"));
      try {
        published = createDocument(targets);
      } catch (const plat::Exception& e) {
        addToReport(cp("Wystąpił błąd w trakcie generacji dokumentu do autoryzacji: ") +
                    failureText(e));
        countError();
      }
    }
  } catch (const plat::Exception& e) {
    addToReport(cp("Wystąpił błąd w trakcie przetwarzania pliku. ") + failureText(e));
    countError();
  }
  out_.reset();
  if (!published) addToReport(cp("Plik wynikowy i dokument autoryzacji nie zostały zapisane"));
  written_[i] = published ? 1 : 0;
  // After the last input's pair a stop has nothing left to keep from the
  // disk.
  if (published) outputsCommitted(i + 1 == fileList->getFileCount());
}

bzDocAuthProcess::End bzDocAuthProcess::copyLines() {
  auto faultyEnd = [this] {
    addToReport(cp("Niepoprawne zakończenie pliku!"));
    endRunWith(cp("Przetwarzanie przerwano z powodu niepoprawnego zakończenia pliku"));
    return End::FaultyEnd;
  };
  // The header, which the reader holds after the open, line by line; the
  // rest of the file in blocks.
  {
    plat::ComPtr<LiniaSW> line;
    checkReaderStatus(fileObject->dajLinie(line.out()), ".\\bzDocAuthProcess", 1);
    if (!line) return checkError(fileObject.get()) ? faultyEnd() : End::Clean;
    const sxLine* l = line->line().get();
    if (!l || isEndMarker(*l, fileSize)) {
      if (checkError(line.get())) return faultyEnd();
    } else {
      if (checkError(line.get())) {
        addToReport(cp("Proces przerwano z powodu niepoprawności pliku"));
        return End::FaultyLine;
      }
      if (!(skipComments_ && isCommentLine(l->code)) && !processLine(*l)) {
        addToReport(cp("Proces przerwano z powodu niepoprawności pliku"));
        return End::FaultyLine;
      }
    }
    if (isTerminated()) return End::Stopped;
  }

  // The reader's pool holds the hook while it reads ahead, also past the
  // end of this walk.
  fileObject->setLineHook(std::make_shared<const bzAuthLineHook>(skipWhite_, skipComments_));
  std::uint64_t t = tickCount();
  sxLineBlock block;
  for (;;) {
    const plat::HRESULT hr = fileObject->dajBlokLinii(&block);
    checkReaderStatus(hr, ".\\bzDocAuthProcess", 1);
    const std::size_t n = block.codes.size();
    // The lines before the first faulty one are copied; that one ends the
    // copy.
    const sxLineFinding* faulty = block.findings.empty() ? nullptr : &block.findings.front();
    copyBlock(block, faulty ? faulty->index : n);
    if (faulty) {
      // A write that failed before the faulty line is told first, as when
      // the copy was written line by line.
      out_->check();
      writeFinding(faulty->error->code, static_cast<ReportSectionType>(faulty->error->section),
                   static_cast<std::int64_t>(faulty->error->line),
                   static_cast<std::int64_t>(faulty->position), faulty->error->message);
      // The end checks' finding comes past the last line of the file.
      if (faulty->position >= fileSize) return faultyEnd();
      addToReport(cp("Proces przerwano z powodu niepoprawności pliku"));
      return End::FaultyLine;
    }
    if (hr != plat::S_OK) return checkError(fileObject.get()) ? faultyEnd() : End::Clean;
    const std::uint64_t now = tickCount();
    if (now - t > updateInterval) {
      t = now;
      updateState();
    }
    if (isTerminated()) return End::Stopped;
  }
}

void bzDocAuthProcess::copyBlock(const sxLineBlock& block, std::size_t lines) {
  const std::string_view bytes = block.output.bytes;
  // The copy goes out in runs of rebuilt lines, each cut short by the sum
  // line that replaces an end line.
  std::size_t unwritten = 0;
  const std::size_t end =
      sums_.walkBlock(block, lines, kWords, fileSize, counters_, recordsCount,
                      [&](std::size_t, int code, const std::uint32_t* w, std::size_t cursor) {
                        out_->putBytes(bytes.substr(unwritten, cursor - unwritten));
                        endLine(code, bytes.substr(cursor, w[kBytes]));
                        out_->putLine(line_);
                        unwritten = cursor + w[kBytes];
                      });
  out_->putBytes(bytes.substr(unwritten, end - unwritten));
}

void bzDocAuthProcess::endLine(int code, std::string_view comment) {
  if (isFileEnd(code)) {
    line_ = swing_ ? "SWINGXC," : "SWDEXC,";
    sums_.file.put(line_);
    counters_.fileSum = sums_.file.value();
    appendSum(line_, counters_.fileSum);
    line_ += ';';
    sums_.file.restart();
  } else if (isSectionEnd(code)) {
    line_ = "SXC,";
    sums_.section.put(line_);
    const std::uint32_t sum = sums_.section.value();
    if (sums_.inSection && sums_.slot >= 0) {
      counters_.sections[static_cast<std::size_t>(sums_.slot)].chars = sums_.section.byteCount;
      counters_.sections[static_cast<std::size_t>(sums_.slot)].sum = sum;
    }
    appendSum(line_, sum);
    line_ += ';';
  } else {
    line_ = "XC,";
    sums_.record.put(line_);
    appendSum(line_, sums_.record.value());
    line_ += ';';
  }
  if (!skipComments_) line_.append(comment);
  feedLine(code);
}

void bzDocAuthProcess::feedLine(int code) {
  // The three sums in one pass over the line.
  const bzSumWalk::Ends ends = sums_.feed(code, line_, counters_, recordsCount);
  if (ends.section) sums_.endSection();
  if (ends.record) sums_.endRecord();
}

bool bzDocAuthProcess::processLine(const sxLine& l) {
  const int code = l.code;
  const std::uint32_t count = l.getFieldCount();
  line_.clear();
  if (!skipComments_) {
    if (isCommentLine(code) || !l.comment.empty()) ++counters_.commentLines;
    counters_.commentChars += l.comment.size();
  }
  if (count > 0 && (isFileEnd(code) || isSectionEnd(code) || isRecordEnd(code))) {
    endLine(code, l.comment);
    out_->putLine(line_);
    return true;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const sxLineField* field = l.getField(i);
    if (!field) {
      addToReport(cp("!!! Błąd odczytu pola nr ") + plat::UIntToStr(i) +
                  ", linia:" + AnsiString(count > 0 && l.getField(0) ? l.getField(0)->text : ""));
      countError();
      return false;
    }
    if (i > 0) line_ += ',';
    if (skipWhite_)
      line_.append(plat::TrimView(field->text));
    else
      line_.append(field->text);
  }
  if (count > 0 && l.hasSemicolon) line_ += ';';
  if (!skipComments_) line_.append(l.comment);
  feedLine(code);
  out_->putLine(line_);
  return true;
}

bool bzDocAuthProcess::createDocument(const bzDocTargets& targets) {
  addToReport(cp("Generowanie dokumentu autoryzacji: ") +
              plat::fileNameToCp1250(targets.documentPath));
  bzDocGenerator gen(bzDocGenerator::today(), "...", targets.copyName, copySize_,
                     counters_.commentLines, counters_.commentChars, counters_.fileSum);
  for (unsigned slot = 0; slot < bzDocCounters::kSections; ++slot) {
    const bzDocCounters::Section& s = counters_.sections[slot];
    gen.addSection(s.present, counters_.getSectionName(slot), s.chars, s.records, s.sum);
  }
  gen.closeDocument();
  bzOutFileStream doc(targets.documentPath, 32768);
  doc.putBytes(gen.getDocument());
  // A report that lost lines (this file's among them) tells nothing of the
  // pair: it does not take its place.
  if (reportFailed()) return false;
  publishTogether(*out_, doc);
  return true;
}

}  // namespace swde
