#include "processing/bzMergeProcess.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "merge/Mgwalk.h"
#include "platform/CodePage.h"
#include "platform/FileStream.h"
#include "platform/FileSystem.h"
#include "platform/InOrder.h"
#include "platform/Parts.h"
#include "platform/Pool.h"
#include "platform/SideCheck.h"
#include "processing/bzException.h"
#include "processing/bzMergeMetadata.h"
#include "processing/bzMergeReading.h"
#include "semantics/Smerrors.h"
#include "syntax/Sxcodes.h"
#include "syntax/Sxlineblock.h"
#include "syntax/Sxlineparser.h"
#include "syntax/Sxlinevalidator.h"

namespace swde {

using plat::cp;
using plat::HRESULT;

namespace {

constexpr const char* kSource = ".\\bzMergeProcess.cpp";

// The line record behind a reader line; a line without one is a fault of the
// reader.
const sxLine& lineOf(LiniaSW* line, int at) {
  if (!line->line()) checkReaderStatus(plat::E_UNEXPECTED, kSource, at);
  return *line->line();
}

std::string_view rawField(const sxLine& line, std::size_t i) {
  const sxLineField* f = line.getField(i);
  return f ? std::string_view(f->text) : std::string_view();
}

// Line index of record when it is sound (both verdicts good), read in place
// without a line object; null otherwise, when the line goes the way of the
// reader's calls (its error reported, a missing line raised).
const sxLine* soundLine(RekordSW* record, std::uint32_t index) {
  const LineInfo* info = record->lineInfo(index);
  if (!info || !info->line || !info->line->syntaxOk || !info->line->contextOk) return nullptr;
  return info->line.get();
}

// Identifiers (names of types, attributes, relations, keys) are always
// compared trimmed.
std::string_view name(const sxLine& line, std::size_t i) {
  return plat::TrimView(rawField(line, i));
}

// Block threads of a reader whose check runs beside the merge's own work on
// every core: a few, so that the checks and the work do not crowd the cores
// out between them.
unsigned besideThreads() {
  return static_cast<unsigned>(std::max<std::size_t>(1, plat::coreCount() * 3 / 8));
}

const AnsiString& interruptedText() {
  static const AnsiString text = cp("Proces scalania został przerwany!!!");
  return text;
}

}  // namespace

namespace {

using plat::Pool;
using plat::runInOrder;
using plat::SideCheck;

using namespace mgwalk;

}  // namespace

// The part result's check beside the pairing: its own reader, whose reads
// wait for the bytes the pairing has yet to write. Given up, the file it
// follows is abandoned too, so that a read waiting for more ends.
class bzMergeProcess::PartResultCheck {
 public:
  PartResultCheck(bzMergeProcess& p, plat::ComPtr<PlikSW> reader,
                  std::shared_ptr<plat::GrowingFile> growing)
      : reader_(std::move(reader)),
        growing_(std::move(growing)),
        check_([this, &p](const std::atomic<bool>& giveUp) {
          try {
            const AnsiString path = p.partResultPath;
            std::uint32_t code = 0, line = 0;
            plat::BSTR text = nullptr;
            const bool opened = reader_->otworz(path, 1) == plat::S_OK &&
                                reader_->dajOpisBledu(&code, &line, &text) == plat::S_FALSE;
            plat::BStr held(text);
            plat::ClearErrorInfo();
            return opened && p.partResultChecked(*reader_, giveUp);
          } catch (...) {
            // No verdict but a refusal: the part result is read record by
            // record.
            return false;
          }
        }) {}
  ~PartResultCheck() { giveUp(); }

  void giveUp() noexcept {
    check_.giveUp();
    growing_->abandon();
  }
  bool verdict() { return check_.verdict(); }

 private:
  plat::ComPtr<PlikSW> reader_;
  std::shared_ptr<plat::GrowingFile> growing_;
  SideCheck check_;  // last: its thread ends before the reader goes
};

bzMergeProcess::bzMergeProcess(RunKey key, bzFileList* fileList, bzReport* report,
                               bzSettings* settings, bzProcessState* state)
    : bzProcessThread(key, fileList, report, settings, state) {}

bzMergeProcess::~bzMergeProcess() {
  clear();
}

AnsiString bzMergeProcess::getTitle() const {
  return cp("Scalanie plików z opisem i geometrią");
}

void bzMergeProcess::clear() {
  joinPrepared();
  for (std::future<void>& f : prepared_) f = {};
  for (std::future<void>& f : sorted_) f = {};
  specialGeoObjects.clear();
  mergedPrecincts.clear();
  // The objects go on every core, in the order they were made in where it
  // is at hand: runs of neighbours in memory.
  for (int i = 0; i < 2; ++i) {
    auto& list = fileObjects[i];
    plat::LargeTable<mgObject*>& made = madeOrder_[i];
    if (made.size() != list.size()) {
      try {
        made.clear();
        made.reserve(list.size());
        for (const auto& o : list) made.push_back(o.get());
      } catch (const std::bad_alloc&) {
        // No room for the order: one by one.
        made.clear();
        list.clear();
      }
    }
    for (auto& o : list) static_cast<void>(o.release());
    list.clear();
  }
  // Both lists at once: when the last objects go, their slabs go whole.
  mgObject::destroy(
      {{madeOrder_[0].data(), madeOrder_[0].size()}, {madeOrder_[1].data(), madeOrder_[1].size()}});
  for (plat::LargeTable<mgObject*>& made : madeOrder_) {
    made.clear();
    made.shrink_to_fit();
  }
  writtenRecords.clear();
  for (int i = 0; i < 2; ++i) {
    objectIndex_[i].release();
    indexed_[i] = false;
    plat::LargeTable<std::size_t>().swap(sortedFrom_[i]);
  }
}

void bzMergeProcess::prepareInBackground(int input, bool sort) {
  indexed_[input] = false;
  // The pairing needs the sorted list only; the indexes come after.
  auto sorted = std::make_shared<std::promise<void>>();
  sorted_[input] = sorted->get_future();
  auto work = [this, input, sort, sorted] {
    if (sort) {
      try {
        noteMadeOrder(input);
        bzMergeRules::sortObjects(fileObjects[input], &sortedFrom_[input]);
      } catch (...) {
        sorted->set_exception(std::current_exception());
        throw;
      }
    }
    sorted->set_value();
    indexObjects(input);
  };
  try {
    prepared_[input] = std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    // No thread to be had: the work is done here and now.
    prepared_[input] = std::async(std::launch::deferred, work);
  }
}

void bzMergeProcess::noteMadeOrder(int input) {
  const auto& list = fileObjects[input];
  plat::LargeTable<mgObject*>& made = madeOrder_[input];
  // Filled on every core: no one thread makes all its pages.
  made.resize(list.size());
  inChunks(
      list.size(),
      [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) made[i] = list[i].get();
      },
      neverStop);
  assert(plat::allFilled(made));
}

void bzMergeProcess::awaitSorted(int input) {
  if (!sorted_[input].valid()) return;
  // Work that no thread took runs here, whole.
  if (prepared_[input].valid() &&
      prepared_[input].wait_for(std::chrono::seconds(0)) == std::future_status::deferred) {
    awaitPrepared(input);
    sorted_[input] = {};
    return;
  }
  sorted_[input].get();
}

void bzMergeProcess::awaitPrepared(int input) {
  if (!prepared_[input].valid()) return;
  // get() leaves the future empty: a second wait finds nothing to wait for.
  prepared_[input].get();
  indexed_[input] = true;
}

void bzMergeProcess::joinPrepared() noexcept {
  // Work left to be done here (no thread was had) is not started for that.
  for (std::future<void>& f : prepared_)
    if (f.valid() && f.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) f.wait();
}

// ---------------------------------------------------------------------------
// The run

int bzMergeProcess::process() {
  rules = bzMergeRules(settings->skipComments, settings->skipWhiteChars);
  // Whatever way the run leaves, no work file and no reader outlives it.
  struct WorkFiles {
    bzMergeProcess& p;
    ~WorkFiles() {
      p.dropSecondInput();
      p.releaseWorkFiles();
    }
  } workFiles{*this};

  reportFileList();
  if (!checkOutputPath() || !checkFilesType()) {
    failed = true;
    addToReport(interruptedText());
    closeFilePartResult();
    releaseWorkFiles();
    updateState();
    return 0;
  }

  fileMetadata[0] = std::make_unique<Metadata>();
  fileMetadata[1] = std::make_unique<Metadata>();
  // A folder that takes no file ends the run as a critical failure naming it.
  partResultFile = createStore(Store::partResult);
  partResultFile->openTempFile(outputFolder);
  partResultPath = partResultFile->path();

  addToReport(" ");
  addToReport(cp("Scalanie plików:"));
  for (unsigned i = 0; i < 2 && !isTerminated(); ++i) {
    if (i == 1 && second_) {
      // Input 1 was read while input 0 was: taken over as if read here.
      if (!takeSecondInput()) break;
    } else {
      if (!openFile(i)) {
        closeFile();
        failed = true;
        continue;
      }
      currentKind = fileKind[i];
      if (!fileObject) continue;
      if (fileType == lcSWING) {
        closeFile();
        addToReport("Niepoprawny format pliku. Oczekiwany plik w formacie SWDE");
        failed = true;
        break;
      }
      currentFile = static_cast<int>(i);
      bool ok = openSpool();
      // Once input 0 is open with its spool, input 1 is read beside it.
      if (ok && i == 0 && !isTerminated()) startSecondInput();
      ok = ok && readSections();
      updateState();
      closeFile();
      if (!ok) failed = true;
      if (failed) break;
    }
    // The first list is sorted and indexed while the second input is read;
    // the second is sorted here, for the pairing, and indexed during it.
    if (i == 0 && !isTerminated()) {
      prepareInBackground(0, true);
    } else if (i == 1 && !isTerminated()) {
      noteMadeOrder(1);
      bzMergeRules::sortObjects(fileObjects[1], &sortedFrom_[1]);
      prepareInBackground(1, false);
    }
  }
  // Input 0 failed or the run was stopped: what input 1 gave goes unseen,
  // as it is when input 1 is never opened.
  dropSecondInput();
  if (isTerminated()) failed = true;
  // A list no thread took is sorted here; the pairing walks the first one
  // sorted (a failure of its thread, out of memory, ends the run here as the
  // sort itself would).
  for (int i = 0; i < 2; ++i)
    if (!prepared_[i].valid()) bzMergeRules::sortObjects(fileObjects[i]);
  awaitSorted(0);

  nextRecordId = rules.nextRecordId();

  if (!failed) {
    try {
      const FirstPass made{{fileMetadata[0].get(), fileMetadata[1].get()},
                           {&fileObjects[0], &fileObjects[1]},
                           {spoolFiles[0].get(), spoolFiles[1].get()}};
      if (hooks_.firstPassDone && !hooks_.firstPassDone(made)) {
        // The caller ends the run here.
      } else if (mergeFiles() && !isTerminated()) {
        // A stop during the pairing leaves a part result cut short.
        partResultFile->finishWriting();
        // The objects' text is in the part result now: the spools go, and
        // with them the memory their reading took.
        spoolFiles[0].reset();
        spoolFiles[1].reset();
        if (!hooks_.partResultDone || hooks_.partResultDone(*partResultFile)) updateRelationsIds();
      } else {
        failed = true;
      }
    } catch (...) {
      // The run ends as a critical failure; the report still tells that
      // nothing was merged.
      failed = true;
      try {
        addToReport(interruptedText());
      } catch (...) {
      }
      throw;
    }
  }
  if (failed) addToReport(interruptedText());
  // The part result's entry in the progress record takes its final counts
  // whichever way the second pass went, not only when a walk's clock said so.
  if (currentFile == 2) updateState();
  closeFilePartResult();
  releaseWorkFiles();
  updateState();
  return 0;
}

bool bzMergeProcess::checkOutputPath() {
  const AnsiString& dir = settings->outputDir;
  outputFolder = dir;
  if (!dir.empty() && dir.back() != '/') outputFolder.push_back('/');
  mergedPath = outputFolder + settings->outputFileName;
  if (settings->outputFileName.empty()) {
    addToReport("Brak nazwy pliku wynikowego");
    return false;
  }
  for (unsigned i = 0; i < fileList->getFileCount(); ++i) {
    if (plat::sameFile(mergedPath, fileList->getFilePath(i) + fileList->getFileName(i))) {
      addToReport(cp("Plik wynikowy jest plikiem wejściowym: ") +
                  plat::fileNameToCp1250(mergedPath));
      return false;
    }
  }
  // A folder, a device or a FIFO of that name is never written over.
  struct stat st;
  if (::stat(mergedPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    addToReport(cp("Błąd zapisu pliku ") + plat::fileNameToCp1250(mergedPath) + ": " +
                plat::fileWriteErrorReason(S_ISDIR(st.st_mode) ? EISDIR : plat::kNotRegularFile));
    return false;
  }
  return true;
}

void bzMergeProcess::closeFilePartResult() {
  fileObject.reset();
  current.status = 2;
  state->setFilesProceeded(static_cast<std::uint32_t>(currentFile + 1));
  currentFile = -1;
}

void bzMergeProcess::releaseWorkFiles() noexcept {
  partResultCheck_.reset();
  fileObject.reset();
  partResultFile.reset();
  partResultPath.clear();
  spoolFiles[0].reset();
  spoolFiles[1].reset();
  mergedFile.reset();
}

void bzMergeProcess::tick(std::uint64_t& last) {
  // The loops tick once a record: the clock is read once every few ticks.
  if (++ticks_ % kTicksPerClockRead != 0) return;
  const std::uint64_t now = tickCount();
  if (now - last > updateInterval) {
    last = now;
    updateState();
  }
}

void bzMergeProcess::reportProgramError(const plat::Exception& e) {
  AnsiString text = cp("Wystąpił błąd programu w trakcie przetwarzania pliku. ") + e.Message();
  // A read that failed in the middle of the file: the reader's own words name
  // the file and the reason.
  if (const auto* com = dynamic_cast<const bzCOMException*>(&e); com && !com->description.empty())
    text += ": " + com->description;
  addToReport(text);
  ++current.errors;
  ++totalErrors;
  state->setProcessPosition(fileSize);
}

// A finding of the kind check: it is about the pair, not one file, so it is
// counted in no file's errors and in no total (the summary's total is the
// sum of the files' lines it lists).
void bzMergeProcess::reportMergeError(int code, int fileIdx) {
  const mgError error(static_cast<mgErrorCode>(code));
  addToReport(code, rmError, fileIdx, mgError::rsSO, 1, 0, error.message);
}

plat::ComPtr<LiniaSW> bzMergeProcess::takeLine(RekordSW* record, std::uint32_t index,
                                               bool& reported) {
  plat::ComPtr<LiniaSW> line;
  checkReaderStatus(record->dajLinie(index, line.out()), kSource, __LINE__);
  reported = checkError(line.get());
  if (reported) line.reset();
  if (line) lineOf(line.get(), __LINE__);
  return line;
}

bool bzMergeProcess::skipRecords(PlikSW* reader, bool check) {
  plat::ComPtr<RekordSW> record;
  for (;;) {
    checkReaderStatus(reader->dajKolejnyRekord(record.out()), kSource, __LINE__);
    if (!record) return true;
    // What the merge does not read still has to be sound: a faulty line
    // left unread would vanish from the merged file without a word.
    if (check && checkRecord(record.get())) return false;
  }
}

// ---------------------------------------------------------------------------
// Kinds of the inputs

bool bzMergeProcess::checkFilesType() {
  const AnsiString title = cp("Analiza rodzajów obiektów zawartych w scalanych plikach");
  setMessage(title);
  addToReport(title + ":");
  if (fileList->getFileCount() != 2) {
    addToReport(cp("Niepoprawna liczba plików do scalenia"));
    return false;
  }
  for (unsigned i = 0; i < 2 && !isTerminated(); ++i) {
    if (!openFile(i)) {
      closeFile();
      return false;
    }
    if (fileType == lcSWING) {
      addToReport("Niepoprawny format pliku. Oczekiwany plik w formacie SWDE");
    } else if (!processCheckFileType()) {
      fileObject.reset();
      return false;
    }
    fileObject.reset();
  }
  // A stop leaves the kinds undecided; it is no finding.
  if (isTerminated()) return false;
  for (int i = 0; i < 2; ++i) {
    if (fileKind[i] == bzMergeRules::kindUndecided) {
      reportMergeError(meFileKindUndecided, i);
      return false;
    }
  }
  if (fileKind[0] == fileKind[1]) {
    reportMergeError(meSameKindTwice, currentFile);
    return false;
  }
  return true;
}

bool bzMergeProcess::processCheckFileType() {
  bool ok = true;
  try {
    if (!eachSection([&](std::int32_t section) {
          if (section != scSO) return true;
          ok = parseSectionSO(fileObject.get());
          return false;
        }))
      ok = false;
    if (ok && !isTerminated() && checkError(fileObject.get())) ok = false;
  } catch (const plat::Exception& e) {
    reportProgramError(e);
    updateState();
    return false;
  }
  const bool through = passEnded(ok);
  if (!isTerminated()) updateState();
  return through;
}

bool bzMergeProcess::parseSectionSO(PlikSW* reader) {
  plat::ComPtr<RekordSW> record;
  checkReaderStatus(reader->dajKolejnyRekord(record.out()), kSource, __LINE__);
  std::uint64_t last = tickCount();
  bool decided = false;
  while (record && !isTerminated()) {
    if (checkError(record.get())) return false;
    ++recordsCount;
    if (!parseRecordObject(record.get(), decided)) return false;
    // No record is read past the deciding one: a record read and left
    // unchecked would leave only the error of the line after it pending.
    if (decided) break;
    checkReaderStatus(reader->dajKolejnyRekord(record.out()), kSource, __LINE__);
    tick(last);
  }
  return true;
}

bool bzMergeProcess::parseRecordObject(RekordSW* record, bool& decided) {
  bool reported = false;
  const plat::ComPtr<LiniaSW> line = takeLine(record, 0, reported);
  if (reported) return false;
  const sxLine& header = lineOf(line.get(), __LINE__);
  const std::string_view type = header.getFieldCount() > 2 ? name(header, 2) : std::string_view();
  const auto kind = bzMergeRules::kindOfType(type);
  if (kind != bzMergeRules::kindUndecided) {
    fileKind[currentFile] = kind;
    decided = true;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The first pass

bool bzMergeProcess::processFile() {
  return openSpool() && readSections();
}

bool bzMergeProcess::openSpool() {
  if (!fileObject) {
    addToReport(cp("Nie udało się otworzyć pliku"));
    return false;
  }
  try {
    auto spool = createStore(Store::spool);
    spool->openTempFile(outputFolder);
    // Nobody opens a spool by name: the descriptor keeps it, and no ending of
    // the run can leave it behind.
    spool->unlinkName();
    setMessage(currentFile == 0 ? "Przetwarzanie pliku pierwszego"
                                : "Przetwarzanie pliku drugiego");
    spoolFiles[currentFile] = std::move(spool);
  } catch (const plat::Exception& e) {
    reportProgramError(e);
    return false;
  }
  return true;
}

bool bzMergeProcess::readSections() {
  bool ok = true;
  try {
    mgFile* out = spoolFiles[currentFile].get();
    const bool skippedSound = eachSection([&](std::int32_t section) {
      switch (section) {
        case scSN:
          ok = parseSectionSN(fileObject.get());
          break;
        case scSP:
          ok = parseSectionSP(fileObject.get());
          break;
        case scST:
          ok = parseSectionST(fileObject.get());
          break;
        case scSO: {
          const Quick quick = quickSectionSO(out, section);
          if (hooks_.quickSection) hooks_.quickSection(currentFile, quick);
          switch (quick) {
            case Quick::done:
              // The rest of the input was checked with the section.
              if (!isTerminated() && checkError(fileObject.get())) ok = false;
              return false;
            case Quick::refused:
              ok = false;
              return false;
            case Quick::declined:
              ok = parseSectionSO(fileObject.get(), out);
              break;
          }
          break;
        }
        default:
          return true;
      }
      // A section read to its end leaves the error of its end line pending
      // on the file; the next read would drop it.
      if (ok && !isTerminated() && checkError(fileObject.get())) ok = false;
      return ok;
    });
    if (!skippedSound) ok = false;
    if (ok && !isTerminated() && checkError(fileObject.get())) ok = false;
  } catch (const plat::Exception& e) {
    reportProgramError(e);
    return false;
  }
  return passEnded(ok);
}

struct bzMergeProcess::SecondInput {
  // How far input 1 got on the opening side.
  enum class Stage { notOpened, noReader, wrongFormat, opened };
  bzProcessState state;  // the progress of the pass, taken over at its end
  std::vector<HeldLine> held;
  std::unique_ptr<bzRun<bzMergeProcess>> process;
  std::thread thread;
  Stage stage = Stage::notOpened;
  bool walk = false;     // the walk over the sections is to be done
  bool through = false;  // the walk went through
  std::exception_ptr error;

  void run() noexcept {
    try {
      through = process->readSections();
    } catch (...) {
      error = std::current_exception();
    }
    walk = false;
  }
};

plat::ComPtr<PlikSW> bzMergeProcess::createFileInterface() {
  if (owner_) return owner_->createFileInterface();
  if (hooks_.readerMade) hooks_.readerMade();
  return bzProcessThread::createFileInterface();
}

void bzMergeProcess::startSecondInput() {
  second_ = std::make_unique<SecondInput>();
  SecondInput& s = *second_;
  try {
    s.process = std::make_unique<bzRun<bzMergeProcess>>(fileList, report, settings, &s.state);
    bzMergeProcess& p = *s.process;
    p.owner_ = this;
    p.followStopOf(this);
    p.holdReportLines(&s.held);
    p.updateInterval = updateInterval;
    p.rules = bzMergeRules(settings->skipComments, settings->skipWhiteChars);
    p.hooks_ = hooks_;
    p.outputFolder = outputFolder;
    p.fileKind[0] = fileKind[0];
    p.fileKind[1] = fileKind[1];
    p.fileMetadata[1] = std::make_unique<Metadata>();
    // The steps of the loop in process, for input 1.
    // Not opened: closed where the pass is taken over, whose state then
    // tells so.
    if (!p.openFile(1)) return;
    p.currentKind = p.fileKind[1];
    if (!p.fileObject) {
      s.stage = SecondInput::Stage::noReader;
      return;
    }
    if (p.fileType == lcSWING) {
      s.stage = SecondInput::Stage::wrongFormat;
      p.closeFile();
      p.addToReport("Niepoprawny format pliku. Oczekiwany plik w formacie SWDE");
      return;
    }
    s.stage = SecondInput::Stage::opened;
    p.currentFile = 1;
    s.walk = p.openSpool();
  } catch (...) {
    // Raised where reading input 1 would raise it: after input 0.
    s.error = std::current_exception();
    s.walk = false;
    return;
  }
  if (!s.walk) return;
  try {
    s.thread = std::thread([&s] { s.run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the walk is done when input 1's turn comes.
  }
}

bool bzMergeProcess::takeSecondInput() {
  std::unique_ptr<SecondInput> taken = std::move(second_);
  SecondInput& s = *taken;
  if (s.thread.joinable())
    s.thread.join();
  else if (s.walk)
    s.run();
  if (!s.process) std::rethrow_exception(s.error);
  bzMergeProcess& p = *s.process;
  writeHeldLines(s.held);
  totalErrors += p.totalErrors;
  totalWarns += p.totalWarns;
  currentFile = 1;
  current = p.current;
  recordsCount = p.recordsCount;
  if (!s.state.getCurrentFileName().empty())
    state->setCurrentFileName(s.state.getCurrentFileName());
  if (s.stage == SecondInput::Stage::notOpened) {
    if (s.error) std::rethrow_exception(s.error);
    updateState();
    closeFile();
    failed = true;
    return false;
  }
  fileSize = p.fileSize;
  fileType = p.fileType;
  fileVersion = p.fileVersion;
  currentKind = p.currentKind;
  state->setProcessMaxValue(fileSize);
  state->setFileFormat(fileType == lcSWDE ? "SWDE" : "SWING");
  state->setFileFormatVersion(fileVersion);
  if (s.stage == SecondInput::Stage::noReader) return true;
  if (s.stage == SecondInput::Stage::wrongFormat) {
    closeFile();
    failed = true;
    return false;
  }
  fileObject = std::move(p.fileObject);
  if (s.error) std::rethrow_exception(s.error);
  // The objects were numbered from 1: they take the identifiers that follow
  // input 0's, in the order they were read, as do the rejected ones.
  const std::uint64_t first = rules.nextRecordId();
  const auto& read = p.fileObjects[1];
  inChunks(
      read.size(),
      [&](std::size_t from, std::size_t to) {
        char digits[24];
        for (std::size_t i = from; i < to; ++i) {
          const auto end = std::to_chars(digits, digits + sizeof digits, first + i).ptr;
          read[i]->newRecordId = std::string_view(digits, end - digits);
        }
      },
      neverStop);
  rules.takeRecordIds(p.rules.nextRecordId() - 1);
  fileObjects[1] = std::move(p.fileObjects[1]);
  fileMetadata[1] = std::move(p.fileMetadata[1]);
  spoolFiles[1] = std::move(p.spoolFiles[1]);
  updateState();
  closeFile();
  if (!s.through) failed = true;
  return !failed;
}

void bzMergeProcess::dropSecondInput() noexcept {
  if (!second_) return;
  if (second_->process) second_->process->askToStop();
  if (second_->thread.joinable()) second_->thread.join();
  second_.reset();
}

bool bzMergeProcess::passEnded(bool ok) {
  if (isTerminated()) {
    state->setProcessPosition(fileSize);
    return false;
  }
  if (!ok) {
    current.status = 2;
    state->setFilesProceeded(static_cast<std::uint32_t>(currentFile + 1));
    state->setProcessPosition(fileSize);
    return false;
  }
  return true;
}

template <class Body>
bool bzMergeProcess::eachSection(Body body, bool checkSkipped) {
  std::uint64_t last = tickCount();
  for (;;) {
    std::int32_t section = 0;
    const HRESULT hr = fileObject->ustawNaKolejnaSekcje(&section);
    checkReaderStatus(hr, kSource, __LINE__);
    if (hr != plat::S_OK || section == 0) return true;
    // A faulty line on the way to the section, or its start line, comes
    // before anything of the section.
    if (checkSkipped && checkError(fileObject.get())) return false;
    if (!body(section)) return true;
    tick(last);
    if (isTerminated()) return true;
    if (!skipRecords(fileObject.get(), checkSkipped)) return false;
  }
}

template <class Body>
bool bzMergeProcess::walkRecords(PlikSW* reader, Body body) {
  plat::ComPtr<RekordSW> record;
  checkReaderStatus(reader->dajKolejnyRekord(record.out()), kSource, __LINE__);
  std::uint64_t last = tickCount();
  while (record && !isTerminated()) {
    // The error of a line that ended the record without belonging to it (a
    // section end where the record's end line is missing) travels on the
    // record.
    if (checkError(record.get())) return false;
    if (!body(record.get())) return false;
    // A faulty line the body had no use for (a comment, a line past what it
    // reads) ends the walk all the same.
    if (!isTerminated() && checkLines(record.get())) return false;
    checkReaderStatus(reader->dajKolejnyRekord(record.out()), kSource, __LINE__);
    tick(last);
  }
  return true;
}

template <class Body>
bool bzMergeProcess::eachLine(RekordSW* record, Body body) {
  std::uint32_t count = 0;
  checkReaderStatus(record->dajIloscLinii(&count), kSource, __LINE__);
  for (std::uint32_t i = 0; i < count && !isTerminated(); ++i) {
    bool reported = false;
    const plat::ComPtr<LiniaSW> line = takeLine(record, i, reported);
    if (reported) return false;
    body(*line->line());
  }
  return true;
}

// ---------------------------------------------------------------------------
// Metadata sections

bzMergeMetadata::Filler bzMergeProcess::metadataFiller() {
  return bzMergeMetadata::Filler(*fileMetadata[currentFile], settings->skipComments,
                                 settings->skipWhiteChars);
}

bool bzMergeProcess::parseSectionSN(PlikSW* reader) {
  bzMergeMetadata::Filler model = metadataFiller();
  return walkRecords(reader, [&](RekordSW* record) {
    return eachLine(record, [&](const sxLine& l) { model.contextLine(l); });
  });
}

bool bzMergeProcess::parseSectionSP(PlikSW* reader) {
  bzMergeMetadata::Filler model = metadataFiller();
  return walkRecords(reader, [&](RekordSW* record) {
    return eachLine(record, [&](const sxLine& l) { model.attributeLine(l); });
  });
}

bool bzMergeProcess::parseSectionST(PlikSW* reader) {
  return walkRecords(reader, [&](RekordSW* record) {
    std::uint32_t count = 0;
    checkReaderStatus(record->dajIloscLinii(&count), kSource, __LINE__);
    for (std::uint32_t i = 0; i < count; ++i) {
      bool reported = false;
      plat::ComPtr<LiniaSW> line = takeLine(record, i, reported);
      if (reported) return false;
      if (line->line()->code != lcTD) continue;
      RecordType* type = metadataFiller().typeLine(*line->line());
      line.reset();
      if (!type) break;  // a type of that name is in the model: the record is passed over
      bool closed = false;
      for (++i; i < count && !closed; ++i) {
        line = takeLine(record, i, reported);
        if (reported) return false;
        const int code = line->line()->code;
        line.reset();
        bool groupOk = true;
        switch (code) {
          case lcTP:
            groupOk = parseLineTP(record, count, type, i);
            break;
          case lcWE:
            groupOk = parseLineWE(record, count, type, i);
            break;
          case lcWR:
            groupOk = parseLineWR(record, count, type, i);
            break;
          case lcX:
          case lcXC:
            closed = true;
            break;
          default:
            break;
        }
        if (!groupOk) return false;
      }
      break;
    }
    return true;
  });
}

namespace {

constexpr int kNoKeyLine = -1;

// Reads the group of a TD record opened by the line at index into g: the
// line that opens it, then the lines that may follow it, each taken only
// when its code is the one the group expects: a line that flags the group
// (TPW, WW, WP), then a line that names its key (TPN, WN). index ends on the
// group's last line. take(i, reported) gives line i of the record; false
// when a line could not be taken (already reported).
template <class Take>
bool readGroup(Take take, std::uint32_t count, std::uint32_t& index, int flagCode, int keyCode,
               bzMergeMetadata::Group& g) {
  bool reported = false;
  {
    const plat::ComPtr<LiniaSW> first = take(index, reported);
    if (reported) return false;
    g.code = name(*first->line(), 1);
    g.comments[0] = first->line()->comment;
  }
  plat::ComPtr<LiniaSW> next;
  if (index + 1 < count) next = take(index + 1, reported);
  if (reported) return false;
  if (next && next->line()->code == flagCode) {
    g.flagged = true;
    g.comments[1] = next->line()->comment;
    ++index;
    next.reset();
    if (keyCode == kNoKeyLine) return true;
    if (index + 1 < count) next = take(index + 1, reported);
    if (reported) return false;
  }
  if (keyCode != kNoKeyLine && next && next->line()->code == keyCode) {
    g.key = name(*next->line(), 1);
    g.comments[2] = next->line()->comment;
    ++index;
  }
  return true;
}

}  // namespace

bool bzMergeProcess::parseLineTP(RekordSW* record, std::uint32_t count, RecordType* type,
                                 std::uint32_t& index) {
  bzMergeMetadata::Group g;
  const auto take = [&](std::uint32_t i, bool& reported) { return takeLine(record, i, reported); };
  if (!readGroup(take, count, index, lcTPW, lcTPN, g)) return false;
  metadataFiller().attributeGroup(*type, g);
  return true;
}

bool bzMergeProcess::parseLineWE(RekordSW* record, std::uint32_t count, RecordType* type,
                                 std::uint32_t& index) {
  bzMergeMetadata::Group g;
  const auto take = [&](std::uint32_t i, bool& reported) { return takeLine(record, i, reported); };
  if (!readGroup(take, count, index, lcWP, kNoKeyLine, g)) return false;
  metadataFiller().elementGroup(*type, g);
  return true;
}

bool bzMergeProcess::parseLineWR(RekordSW* record, std::uint32_t count, RecordType* type,
                                 std::uint32_t& index) {
  bzMergeMetadata::Group g;
  const auto take = [&](std::uint32_t i, bool& reported) { return takeLine(record, i, reported); };
  if (!readGroup(take, count, index, lcWW, lcWN, g)) return false;
  metadataFiller().relationGroup(*type, g);
  return true;
}

// ---------------------------------------------------------------------------
// Objects

// The first pass's record walk: every object of SO read record by record
// through the reader objects, line by line. It is the road for what the quick
// way (quickSectionSO) declines: an input in the SWING format, one that
// changed since it was opened, lines a sound file's walk would not read so.
// It is also the reference: every rule of reading an object is written here
// first, and the quick way is proven to give the same objects, findings and
// numbers over random inputs and every setting (bzMergeQuickWays tests).
bool bzMergeProcess::parseSectionSO(PlikSW* reader, mgFile* spool) {
  return walkRecords(reader, [&](RekordSW* record) {
    ++recordsCount;
    return parseRecordObject(record, spool);
  });
}

bool bzMergeProcess::parseRecordObject(RekordSW* record, mgFile* spool) {
  bzMergeRules::Reader reader;
  {
    const sxLine* sound = soundLine(record, 0);
    plat::ComPtr<LiniaSW> line;
    if (!sound) {
      bool reported = false;
      line = takeLine(record, 0, reported);
      if (reported) return false;
      sound = line->line().get();
    }
    const sxLine& header = *sound;
    const std::string_view type = header.getFieldCount() > 2 ? name(header, 2) : std::string_view();
    reader = bzMergeRules::readerOf(type);
    if (reader == bzMergeRules::Reader::uncatalogued) {
      const TVarRec args[] = {TVarRec(type)};
      const mgError error(meObjectNotInCatalogue, args, 0);
      addToReport(meObjectNotInCatalogue, rmError, currentFile, mgError::rsSO,
                  static_cast<std::int64_t>(header.lineNumber),
                  static_cast<std::int64_t>(header.position), error.message);
      ++current.errors;
      ++totalErrors;
      reader = bzMergeRules::Reader::another;
    }
  }
  return readObject(record, spool, reader);
}

bool bzMergeProcess::readObject(RekordSW* record, mgFile* spool, bzMergeRules::Reader reader) {
  auto object = std::make_unique<mgObject>();
  checkReaderStatus(record->pomijajKomentarze(settings->skipComments ? 1 : 0, nullptr), kSource,
                    __LINE__);
  std::uint32_t count = 0;
  checkReaderStatus(record->dajIloscLinii(&count), kSource, __LINE__);
  if (!reading_ || reading_->input().index != currentFile)
    reading_ = std::make_unique<bzMergeReading>(rules, readingInput());
  bzMergeReading& b = *reading_;
  b.start(*object, reader);
  for (std::uint32_t i = 0; i < count; ++i) {
    const sxLine* sound = soundLine(record, i);
    plat::ComPtr<LiniaSW> line;
    if (!sound) {
      bool reported = false;
      line = takeLine(record, i, reported);
      if (reported) return false;
      sound = line->line().get();
    }
    if (!b.line(*sound, i == 0)) break;
    if (isTerminated()) return true;  // the object is not kept
  }
  b.finish();
  object->textStart = spool->position();
  for (int k = 0; k < b.parked(); ++k) {
    object->setTextLength(k, b.part(k).size());
    spool->saveLinesToFile(b.part(k));
  }
  if (!makeNewRecordIds(*object)) return false;
  fileObjects[currentFile].push_back(std::move(object));
  return true;
}

bzMergeReading::Input bzMergeProcess::readingInput() const {
  bzMergeReading::Input in;
  in.index = currentFile;
  in.format = static_cast<std::uint8_t>(fileType);
  in.kind = currentKind;
  in.skipComments = settings->skipComments;
  in.skipWhiteChars = settings->skipWhiteChars;
  return in;
}

bool bzMergeProcess::makeNewRecordIds(mgObject& object) {
  const bzMergeRules::Verdict v = rules.makeNewRecordIds(object, currentKind);
  if (v.kept()) return true;
  addToReport(v.code, rmError, object.fileIndex, mgError::rsSO,
              static_cast<std::int64_t>(object.lineNumber),
              static_cast<std::int64_t>(object.filePosition), v.message);
  ++current.errors;
  ++totalErrors;
  return false;
}

// ---------------------------------------------------------------------------
// The part result

namespace {

const char* const kCrLf = "\r\n";

// What an object of part part lacks when it is not merged.
const char* missingPart(std::uint8_t part) {
  return part == 1 ? "geometrii" : "opisu";
}

}  // namespace

bool bzMergeProcess::mergeFiles() {
  directReady_ = false;
  if (!mergeMetadata()) return false;
  startPartResultCheck();
  if (!mergeObjects()) return false;
  partResultFile->saveLinesToFile("SWDEX;\r\n");
  partResultSize_ = partResultFile->position();
  directReady_ = true;
  return true;
}

bool bzMergeProcess::mergeMetadata() {
  bzMergeMetadata merged(*fileMetadata[0], *fileMetadata[1]);
  partResultFile->saveLinesToFile(merged.contexts());
  partResultFile->saveLinesToFile(merged.userContexts());
  partResultFile->saveLinesToFile(merged.attributes());
  partResultFile->saveLinesToFile(merged.types());
  return true;
}

// ---------------------------------------------------------------------------
// Pairing and writing the objects

void bzMergeProcess::reportObjectFinding(int code, const mgObject& o, std::string_view missing) {
  const TVarRec args[] = {TVarRec(std::string_view(o.objectType)), TVarRec(missing)};
  const mgError error(static_cast<mgErrorCode>(code), args, missing.empty() ? 0 : 1);
  reportSourceFinding(code, code == meObjectMergedBefore ? rmWarning : rmError, o, error.message);
}

void bzMergeProcess::saveBatch(mgRecordBatch& batch) {
  partResultFile->saveLinesToFile(batch.text);
  writtenRecords.insert(writtenRecords.end(), batch.records.begin(), batch.records.end());
  batch.text.clear();
  batch.records.clear();
}

void bzMergeProcess::objectsProgress() {
  state->setTotalErrorsNum(totalErrors);
  state->setTotalWarnsNum(totalWarns);
  state->setProcessPosition(recordsCount);
  state->setRecordsNumber(recordsCount);
}

void bzMergeProcess::takeOverFindings(const mgPairing::Found& found) {
  for (const mgPairing::Finding& f : found.findings) {
    const bool lacking = f.code == meNoPartForObject || f.code == meNoTypeForObject;
    reportObjectFinding(f.code, *f.object, lacking ? missingPart(f.object->part) : "");
  }
  specialGeoObjects.insert(specialGeoObjects.end(), found.special.begin(), found.special.end());
  mergedPrecincts.insert(mergedPrecincts.end(), found.precincts.begin(), found.precincts.end());
}

bool bzMergeProcess::writeSteps(const mgObjectList& list, const mgPairing::Steps& steps,
                                const mgRecordWriter& writer, bool oneThread,
                                std::uint64_t& lastProgress) {
  const std::size_t chunks = chunksOf(list.size());
  std::vector<mgRecordBatch> batches(chunks);
  // The objects each chunk's steps stand for (a pair is two), added to the
  // count in order on this thread.
  std::vector<std::uint64_t> objects(chunks, 0);
  TextPool texts;
  return runInOrder(
      chunks,
      [&](std::size_t k) {
        batches[k].text = texts.take();
        const std::size_t end = std::min(list.size(), (k + 1) * kObjectsPerChunk);
        objects[k] =
            mgPairing::writeChunk(list, steps, k * kObjectsPerChunk, end, writer, batches[k]);
        return true;
      },
      [&](std::size_t k) {
        saveBatch(batches[k]);
        texts.give(batches[k].text);
        std::vector<mgWrittenRecord>().swap(batches[k].records);
        recordsCount += objects[k];
        // The progress record (four locked stores) is brought up to date
        // when updateInterval has passed, the clock read once a chunk.
        const std::uint64_t now = tickCount();
        if (now - lastProgress <= updateInterval) return;
        lastProgress = now;
        objectsProgress();
      },
      [this] { return isTerminated(); }, oneThread);
}

bool bzMergeProcess::writeList(const mgObjectList& list, const mgPairing::Steps& steps,
                               const mgRecordWriter& writer, bool oneThread,
                               std::uint64_t& lastProgress) {
  // The findings and the objects set aside, in order, on a thread of their
  // own while the records are written: that walk reads the steps only,
  // which nothing changes meanwhile, and writes its own output only, which
  // this thread takes over once it has been joined, so that the report, the
  // counts and the lists set aside are written on this thread alone.
  mgPairing::Found found;
  SideCheck findings([&](const std::atomic<bool>& giveUp) {
    return mgPairing::findingsOf(list, steps, found,
                                 [&] { return giveUp.load() || isTerminated(); });
  });
  const bool written = writeSteps(list, steps, writer, oneThread, lastProgress);
  // What the walk found up to a stop is reported all the same.
  const bool walked = findings.verdict();
  takeOverFindings(found);
  return written && walked;
}

bool bzMergeProcess::mergeObjects() {
  recordsCount = 0;
  setMessage(cp("Scalanie plików - tworzenie pliku wynikowego"));
  state->setProcessPosition(0);
  state->setProcessMaxValue(fileObjects[0].size() + fileObjects[1].size());
  partResultFile->saveLinesToFile("SO;\r\n");
  recordsFrom_ = partResultFile->position();
  // The objects' text is read from the spools in place, from any thread.
  // Without a view of one (no mapping to be had), the records are written
  // on this thread alone, as the file is read through its store.
  bool oneThread = false;
  std::string_view bytes[2];
  for (int i = 0; i < 2; ++i) {
    bytes[i] = spoolFiles[i] ? spoolFiles[i]->writtenBytes() : std::string_view();
    if (spoolFiles[i] && bytes[i].size() != spoolFiles[i]->position()) oneThread = true;
  }
  const mgRecordWriter writer({bytes[0], spoolFiles[0].get()}, {bytes[1], spoolFiles[1].get()});
  // A stop ends the walks where it comes, the section closed all the same.
  pairAndWrite(writer, oneThread, bytes);
  if (!isTerminated()) addSpecialGeoObject(writer);
  recordsTo_ = partResultFile->position();
  partResultFile->saveLinesToFile("SX;\r\n");
  return true;
}

void bzMergeProcess::pairAndWrite(const mgRecordWriter& writer, bool oneThread,
                                  const std::string_view (&bytes)[2]) {
  const auto& first = fileObjects[0];
  const auto& second = fileObjects[1];
  std::uint64_t lastProgress = tickCount();
  const mgPairing::Stop stopped = [this] { return isTerminated(); };
  // Its table of pairs goes when the walks are done.
  mgPairing pairing(oneThread);

  // The first list: the steps, then their records with the findings.
  mgPairing::Steps steps;
  if (!pairing.pairFirst(first, second, steps, stopped)) return;
  // Room for every record: one for each object of the first list, one for
  // each of the second that is no part of a pair (each pair merges one).
  {
    std::size_t records = writtenRecords.size();
    for (const auto& o : first) records += o ? 1 : 0;
    for (const auto& o : second) records += o ? 1 : 0;
    writtenRecords.reserve(records - pairing.pairsMade());
  }
  if (!writeList(first, steps, writer, oneThread, lastProgress)) return;
  objectsProgress();
  plat::LargeVector<mgPairing::Step>().swap(steps);
  // What is left to write is read from the spools here and there: their
  // pages go back to the system and come again from the file as needed.
  for (int i = 0; i < 2; ++i)
    if (spoolFiles[i]) spoolFiles[i]->dropWrittenBytes(0, bytes[i].size());

  // The second list's objects that found no partner.
  if (!pairing.pairSecond(second, steps, stopped)) return;
  if (!writeList(second, steps, writer, oneThread, lastProgress)) return;
  objectsProgress();
}

void bzMergeProcess::addSpecialGeoObject(const mgRecordWriter& writer) {
  const mgPrecincts precincts(mergedPrecincts);
  mgRecordBatch batch;
  for (mgObject* s : specialGeoObjects) {
    if (isTerminated()) break;
    const mgPrecincts::Match m = precincts.match(*s);
    if (m.precinct) {
      writer.writeWithPrecinct(*s, m.precinct->newRecordId, batch);
    } else {
      if (m.lacking) reportObjectFinding(meNoPrecinctForObject, *s);
      writer.writeAlone(*s, false, batch);
    }
    // The part result takes the records a few at a time.
    if (batch.text.size() >= kObjectsPerChunk * 64) saveBatch(batch);
  }
  saveBatch(batch);
}

// ---------------------------------------------------------------------------
// The quick way through the SO section

namespace {

// The identifier a raw line starts with (after blanks), up to the first
// byte that cannot be in one.
std::string_view identOfRaw(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::size_t j = i;
  while (j < line.size() &&
         ((line[j] >= 'A' && line[j] <= 'Z') || (line[j] >= '0' && line[j] <= '9')))
    ++j;
  return line.substr(i, j - i);
}

// The line of bytes that starts at from (without its line feed) and where
// the next one starts.
std::string_view rawLineAt(std::string_view bytes, std::size_t from, std::size_t& next) {
  const std::size_t end = bytes.find('\n', from);
  next = end == std::string_view::npos ? bytes.size() : end + 1;
  return bytes.substr(from, (end == std::string_view::npos ? bytes.size() : end) - from);
}

// Bytes of the SO section read as one chunk, about.
constexpr std::uint64_t kQuickChunkBytes = 1024 * 1024;

// Bytes [from, from + length) of input into text, read when asked for: a
// failure of the medium is false, which the record walk then meets and
// reports.
bool readRange(plat::InputFile& input, std::uint64_t from, std::size_t length, std::string& text) {
  text.resize(length);
  input.seek(from);
  try {
    return input.read(text.data(), length) == length;
  } catch (const plat::EFileError&) {
    return false;
  }
}

}  // namespace

bool bzMergeProcess::quickChunk(const AnsiString& path, std::uint64_t from, std::uint64_t to,
                                std::int32_t section, const bzMergeRules& verdicts,
                                mgObjectBatch& made, bzMergeReading::Chunk& chunk) const {
  plat::InputFile input(path);
  // The thread's buffer serves chunk after chunk: its pages are made once.
  thread_local std::string buffer;
  if (!readRange(input, from, static_cast<std::size_t>(to - from), buffer)) return false;
  bzMergeReading reading(verdicts, readingInput());
  return reading.readChunk(buffer, from, section, verdicts, made, chunk);
}

namespace {

// Where the records of an input's SO section lie: from soStart (the line
// after the section's start line, numbered firstLine) to sxStart (the
// section's end line).
struct RecordsSpan {
  std::uint64_t soStart = 0;
  std::uint64_t firstLine = 0;
  std::uint64_t sxStart = 0;
};

// The section's first record follows its first "SO" line: looked for in the
// input's head, the longer the further it is. False when it is not found
// where the sections before the objects could end.
bool findRecordsStart(plat::InputFile& input, std::uint64_t size, RecordsSpan& span) {
  std::string window;
  for (std::uint64_t length = std::uint64_t{1} << 20;; length *= 4) {
    if (!readRange(input, 0, static_cast<std::size_t>(std::min(length, size)), window))
      return false;
    std::uint64_t n = 1;
    for (std::size_t at = 0, next = 0; at < window.size(); at = next, ++n) {
      const std::string_view ident = identOfRaw(rawLineAt(window, at, next));
      if (next > window.size() || (next == window.size() && window.back() != '\n')) break;
      if (ident == "SO") {
        span.soStart = next;
        span.firstLine = n + 1;
        break;
      }
    }
    if (span.soStart != 0) return true;
    // The sections before the objects are short.
    if (length >= size || length >= (std::uint64_t{64} << 20)) return false;
  }
}

// The records end at the input's last "SX" line, after which only the end
// line and blank lines may come. False when the tail is not so.
bool findRecordsEnd(plat::InputFile& input, std::uint64_t size, RecordsSpan& span) {
  std::string window;
  const std::uint64_t tailFrom = size - std::min<std::uint64_t>(size - span.soStart, 64 * 1024);
  if (!readRange(input, tailFrom, static_cast<std::size_t>(size - tailFrom), window)) return false;
  std::size_t end = window.size();
  for (int seen = 0; seen < 8 && end > 0; ++seen) {
    std::size_t lineEnd = end;
    if (window[lineEnd - 1] == '\n') --lineEnd;
    std::size_t start = lineEnd == 0 ? std::string::npos : window.rfind('\n', lineEnd - 1);
    if (start == std::string::npos) {
      if (tailFrom != span.soStart) break;  // the line may start before the window
      start = 0;
    } else {
      ++start;
    }
    const std::string_view ident =
        identOfRaw(std::string_view(window).substr(start, lineEnd - start));
    if (ident == "SX" || ident == "SXC") {
      span.sxStart = tailFrom + start;
      break;
    }
    if (!ident.empty() && ident != "SWDEX" && ident != "SWDEXC") return false;
    end = start;
  }
  return span.sxStart != 0 && span.sxStart >= span.soStart;
}

// The records cut into chunks of whole records, each ending after a
// record's end line about kQuickChunkBytes after its start: their starts,
// then the records' end. False when no record end is found near where a
// chunk is to end.
bool cutIntoChunks(plat::InputFile& input, const RecordsSpan& span,
                   std::vector<std::uint64_t>& starts) {
  std::string window;
  starts.assign(1, span.soStart);
  for (;;) {
    const std::uint64_t from = starts.back() + kQuickChunkBytes;
    if (from >= span.sxStart) break;
    std::uint64_t boundary = 0;
    for (std::uint64_t length = 256 * 1024; boundary == 0; length *= 2) {
      if (length > (std::uint64_t{16} << 20)) return false;
      const std::uint64_t take = std::min(length, span.sxStart - from);
      if (!readRange(input, from, static_cast<std::size_t>(take), window)) return false;
      std::size_t at = window.find('\n');
      if (at != std::string::npos) {
        std::size_t next = 0;
        for (++at; at < window.size(); at = next) {
          const std::string_view ident = identOfRaw(rawLineAt(window, at, next));
          if (next > window.size() || (next == window.size() && window.back() != '\n')) break;
          if (ident == "X" || ident == "XC") {
            boundary = from + next;
            break;
          }
        }
      }
      if (boundary == 0 && take < length) boundary = span.sxStart;  // no record end before the end
    }
    if (boundary >= span.sxStart) break;
    starts.push_back(boundary);
  }
  starts.push_back(span.sxStart);
  return true;
}

}  // namespace

// What the quick way has taken over of an input's SO section, with what it
// was before, to go back to, and the findings held back until the reader's
// check says whether what was taken stands.
struct bzMergeProcess::QuickTaking {
  QuickTaking(std::size_t objects, const bzMergeRules& rules, std::uint64_t records,
              std::uint64_t firstLine)
      : objectsBefore(objects), rulesBefore(rules), recordsBefore(records), lineBase(firstLine) {}

  const std::size_t objectsBefore;
  const bzMergeRules rulesBefore;
  const std::uint64_t recordsBefore;
  struct Finding {
    std::uint64_t lineNumber, position;
    int code;
    AnsiString text;
  };
  std::vector<Finding> held;
  bool refused = false;    // an object the numbering refused ends the pass
  std::uint64_t lineBase;  // the number of the next chunk's first line
  // Where each chunk's objects went in the list, and what they take from
  // the chunks before them.
  struct Placed {
    std::size_t first;
    std::uint64_t lineBase, spoolBase;
  };
  std::vector<Placed> placed;
};

// The first pass's quick way: the input's SO section read straight from the
// file in large chunks on every core, its objects made and numbered in order
// as the record walk (parseSectionSO) makes them, which it must equal. It is
// for speed alone: whatever it is not sure to read as the walk would, it
// declines before it has changed anything, and the walk reads the section.
bzMergeProcess::Quick bzMergeProcess::quickSectionSO(mgFile* spool, std::int32_t section) {
  if (!hooks_.quickWays || fileType != lcSWDE || currentFile < 0 || currentFile > 1)
    return Quick::declined;
  const unsigned i = static_cast<unsigned>(currentFile);
  const AnsiString path = fileList->getFilePath(i) + fileList->getFileName(i);
  std::unique_ptr<plat::InputFile> opened;
  try {
    opened = std::make_unique<plat::InputFile>(path);
  } catch (const plat::EFileError&) {
    return Quick::declined;
  }
  plat::InputFile& input = *opened;
  if (input.size() == 0 || input.size() != fileSize) return Quick::declined;
  RecordsSpan span;
  std::vector<std::uint64_t> starts;
  if (!findRecordsStart(input, input.size(), span) || !findRecordsEnd(input, input.size(), span) ||
      !cutIntoChunks(input, span, starts))
    return Quick::declined;

  // The reader checks the whole input in blocks meanwhile; what the chunks
  // give is kept only when it finds nothing.
  SideCheck checker(
      [&](const std::atomic<bool>& giveUp) { return blockCheckFindsNothing(path, giveUp); });
  QuickTaking taking(fileObjects[currentFile].size(), rules, recordsCount, span.firstLine);
  const bool read = readQuickChunks(path, section, starts, taking, spool);
  numberQuickObjects(taking);
  if (!read && !taking.refused) checker.giveUp();
  const bool clean = checker.verdict();
  if (isTerminated()) return Quick::done;  // the pass ends as stopped
  if ((!read && !taking.refused) || !clean) {
    // Back to where the reader stands: its walk reads the section.
    fileObjects[currentFile].resize(taking.objectsBefore);
    rules = taking.rulesBefore;
    recordsCount = taking.recordsBefore;
    return Quick::declined;
  }
  for (const QuickTaking::Finding& f : taking.held) {
    addToReport(f.code, rmError, currentFile, mgError::rsSO,
                static_cast<std::int64_t>(f.lineNumber), static_cast<std::int64_t>(f.position),
                f.text);
    ++current.errors;
    ++totalErrors;
  }
  if (taking.refused) return Quick::refused;
  state->setProcessPosition(fileSize);
  return Quick::done;
}

bool bzMergeProcess::blockCheckFindsNothing(const AnsiString& path,
                                            const std::atomic<bool>& giveUp) const {
  try {
    plat::ComPtr<PlikSW> reader(new PlikSW());
    reader->limitBlockThreads(besideThreads());
    if (reader->otworz(path, 1) != plat::S_OK) return false;
    sxLineBlock block;
    for (;;) {
      if (giveUp.load() || isTerminated()) return false;
      const HRESULT hr = reader->dajBlokLinii(&block);
      if (hr != plat::S_OK || !block.findings.empty())
        return hr == plat::S_FALSE && block.findings.empty();
    }
  } catch (...) {
    return false;
  }
}

bool bzMergeProcess::readQuickChunks(const AnsiString& path, std::int32_t section,
                                     const std::vector<std::uint64_t>& starts, QuickTaking& taking,
                                     mgFile* spool) {
  const std::size_t chunks = starts.size() - 1;
  std::vector<bzMergeReading::Chunk> out(chunks);
  taking.placed.reserve(chunks);
  // The two inputs are read at once, each checked beside its reading: each
  // input's objects are made on half the cores, so that neither check,
  // whose pass in order cannot be shared out, waits for a core.
  const unsigned builders = std::max(1u, std::thread::hardware_concurrency() / 2);
  TextPool texts;
  // The objects' memory comes a run at a time into batches that serve chunk
  // after chunk: what a chunk leaves of a run is the next one's, not given
  // back (each object of it touched, under the slabs' lock) at its end.
  Pool<std::unique_ptr<mgObjectBatch>> batches;
  return runInOrder(
      chunks,
      [&](std::size_t k) {
        try {
          out[k].text = texts.take();
          std::unique_ptr<mgObjectBatch> batch = batches.take();
          if (!batch) batch = std::make_unique<mgObjectBatch>();
          const struct Back {
            Pool<std::unique_ptr<mgObjectBatch>>& pool;
            std::unique_ptr<mgObjectBatch>& batch;
            ~Back() { pool.give(batch); }
          } back{batches, batch};
          return quickChunk(path, starts[k], starts[k + 1], section, taking.rulesBefore, *batch,
                            out[k]);
        } catch (...) {
          return false;
        }
      },
      [&](std::size_t k) {
        takeQuickChunk(out[k], starts[k + 1], taking, spool);
        texts.give(out[k].text);
        out[k] = bzMergeReading::Chunk();
      },
      [&] { return taking.refused || isTerminated(); }, false, builders);
}

void bzMergeProcess::takeQuickChunk(bzMergeReading::Chunk& c, std::uint64_t end,
                                    QuickTaking& taking, mgFile* spool) {
  // The findings of the chunk's objects, up to one the numbering refuses;
  // the objects themselves are placed after it below. After an object the
  // numbering refused, nothing more is taken.
  std::size_t taken = taking.refused ? 0 : c.objects.size();
  bool refusedHere = false;
  for (std::size_t j = 0; j < taken; ++j) {
    if (!c.uncatalogued[j] && j != c.refusedAt) continue;
    const mgObject& o = *c.objects[j];
    const std::uint64_t lineNumber = o.lineNumber + taking.lineBase - 1;
    if (c.uncatalogued[j]) {
      const TVarRec args[] = {TVarRec(std::string_view(o.objectType))};
      taking.held.push_back({lineNumber, o.filePosition, meObjectNotInCatalogue,
                             mgError(meObjectNotInCatalogue, args, 0).message});
    }
    if (j == c.refusedAt) {
      taking.held.push_back({lineNumber, o.filePosition, c.refusal.code, c.refusal.message});
      taking.refused = refusedHere = true;
      taken = j;
      break;
    }
  }
  recordsCount += refusedHere ? taken + 1 : taken;
  auto& list = fileObjects[currentFile];
  taking.placed.push_back({list.size(), taking.lineBase, spool->position()});
  list.insert(list.end(), std::make_move_iterator(c.objects.begin()),
              std::make_move_iterator(c.objects.begin() + static_cast<std::ptrdiff_t>(taken)));
  spool->saveLinesToFile(c.text);
  taking.lineBase += c.lines;
  state->setProcessPosition(end);
  state->setRecordsNumber(recordsCount);
}

void bzMergeProcess::numberQuickObjects(const QuickTaking& taking) {
  // What each chunk's objects take from the chunks before them, given on
  // every core: the numbers of their lines, the place of their text in the
  // spool and their new record identifiers, in the order of the list.
  auto& list = fileObjects[currentFile];
  const std::vector<QuickTaking::Placed>& placed = taking.placed;
  const std::uint64_t firstId = rules.nextRecordId();
  runInOrder(
      placed.size(),
      [&](std::size_t k) {
        const QuickTaking::Placed& at = placed[k];
        const std::size_t end = k + 1 < placed.size() ? placed[k + 1].first : list.size();
        char digits[24];
        for (std::size_t i = at.first; i < end; ++i) {
          mgObject& o = *list[i];
          o.lineNumber += at.lineBase - 1;
          o.textStart += at.spoolBase;
          const auto last =
              std::to_chars(digits, digits + sizeof digits, firstId + (i - taking.objectsBefore))
                  .ptr;
          o.newRecordId = std::string_view(digits, static_cast<std::size_t>(last - digits));
        }
        return true;
      },
      [](std::size_t) {}, neverStop);
  rules.takeRecordIds(list.size() - taking.objectsBefore);
}

// ---------------------------------------------------------------------------
// The second pass

namespace {

const AnsiString& mergeFailedText() {
  static const AnsiString text =
      cp("Wystąpił błąd podczas scalania plików - operacja została przerwana");
  return text;
}

// Field i of a relation line, trimmed; a line without it is a fault that the
// reader raises on the field.
std::string_view requiredField(const sxLine& line, std::size_t i, int at) {
  if (i >= line.getFieldCount()) checkReaderStatus(plat::E_INVALIDARG, kSource, at);
  return name(line, i);
}

// A reader's line code as the resolver tells lines apart.
mgResolver::Line lineKindOf(std::int32_t code) {
  switch (code) {
    case lcWG:
      return mgResolver::Line::wg;
    case lcWL:
      return mgResolver::Line::wl;
    case lcP:
      return mgResolver::Line::p;
    default:
      return mgResolver::Line::other;
  }
}

}  // namespace

std::unique_ptr<mgFile> bzMergeProcess::createStore(Store kind) {
  auto store = std::make_unique<mgFile>();
  if (hooks_.storeMade) hooks_.storeMade(kind, *store);
  return store;
}

void bzMergeProcess::indexObjects(int input) {
  objectIndex_[input].build(madeOrder_[input], sortedFrom_[input]);
}

void bzMergeProcess::collectTargets(RekordSW* record, const mgWrittenRecord& written,
                                    mgResolver::Targets& targets) const {
  targets.count = 0;
  std::uint32_t count = 0;
  if (!record || plat::FAILED(record->dajIloscLinii(&count))) return;
  // The runs are followed as the record's walk follows them: each relation
  // line's targets are looked up in its source's input only.
  mgResolver::RunCursor runs(written);
  for (std::uint32_t i = 0; i < count && targets.count < mgResolver::Targets::kMost; ++i) {
    const sxLine* l = soundLine(record, i);
    if (!l) break;  // the walk reads it another way; no guess past it
    const mgResolver::Line kind = lineKindOf(l->code);
    if (kind == mgResolver::Line::other) continue;  // a line that names no other object
    if (!runs.take(kind)) break;
    resolver_.noteTarget(
        targets, kind, [l](std::size_t f) { return name(*l, f); }, l->getFieldCount(),
        runs.input());
  }
}

const mgObject* bzMergeProcess::ownerOf(const mgWrittenRecord& written) {
  const mgObject* first = nullptr;
  for (int i = 0; i < written.count; ++i) {
    const mgObject* o = written.runs[i].source;
    if (o && o->part == 1) return o;
    if (!first) first = o;
  }
  return first;
}

void bzMergeProcess::reportSourceFinding(int code, ReportMsgType type, const mgObject& o,
                                         const AnsiString& text) {
  addToReport(code, type, o.fileIndex, mgError::rsSO, static_cast<std::int64_t>(o.lineNumber),
              static_cast<std::int64_t>(o.filePosition), text);
  FileInfo info = state->getFileInfo(o.fileIndex);
  if (type == rmWarning) {
    ++totalWarns;
    ++info.warnings;
    if (o.fileIndex == currentFile) ++current.warnings;
  } else {
    ++totalErrors;
    ++info.errors;
    if (o.fileIndex == currentFile) ++current.errors;
  }
  state->setFileInfo(info, o.fileIndex);
}

void bzMergeProcess::reportMissingTarget(const mgObject& o, mgResolver::Missing kind,
                                         std::string_view relation) {
  const std::string_view type = o.objectType;
  if (kind == mgResolver::Missing::target) {
    const TVarRec args[] = {TVarRec(relation), TVarRec(type)};
    reportSourceFinding(seTargetMissing, rmWarning, o, smError(seTargetMissing, args, 1).message);
  } else {
    const TVarRec args[] = {TVarRec(type)};
    reportSourceFinding(seTopoTargetMissing, rmWarning, o,
                        smError(seTopoTargetMissing, args, 0).message);
  }
}

void bzMergeProcess::reportInternalError(const AnsiString& text) {
  addToReport(cp("Wewnętrzny błąd programu. ") + text);
  ++current.errors;
  ++totalErrors;
}

template <class Reader>
bool bzMergeProcess::partResultError(Reader* object, const mgObject* source) {
  return partResultErrorOf(object, [source] { return source; });
}

template <class Reader, class Source>
bool bzMergeProcess::partResultErrorOf(Reader* object, Source sourceOf) {
  if (!object) return false;
  if constexpr (std::is_same_v<Reader, LiniaSW>) {
    bool syntax = false, context = false;
    checkCOMStatus(object->jestPoprawnaSyntaktycznie(&syntax));
    checkCOMStatus(object->jestPoprawnaWKontekscie(&context));
    if (syntax && context) return false;
  }
  std::uint32_t code = 0, line = 0;
  plat::BSTR text = nullptr;
  const HRESULT hr = object->dajOpisBledu(&code, &line, &text);
  plat::BStr held(text);
  checkReaderStatus(hr, kSource, __LINE__);
  if (hr != plat::S_OK) return false;
  const mgObject* source = sourceOf();
  if (source)
    reportSourceFinding(static_cast<int>(code), rmError, *source, plat::cp1250FromBstr(text));
  else
    reportInternalError(plat::cp1250FromBstr(text));
  return true;
}

void bzMergeProcess::writeLine(std::initializer_list<std::string_view> fields) {
  mergedFile->saveLinesToFile(kCrLf);
  bool first = true;
  for (const std::string_view f : fields) {
    if (!first) mergedFile->saveLinesToFile(",");
    mergedFile->saveLinesToFile(f);
    first = false;
  }
  mergedFile->saveLinesToFile(";");
}

void bzMergeProcess::updateRelationsIds() {
  recordsCount = 0;
  resultWritten_ = false;
  setMessage(cp("Aktualizacja odwołań w relacjach"));
  if (!openFilePartResult()) {
    failed = true;
    return;
  }
  bool ok = false;
  try {
    for (int i = 0; i < 2; ++i) {
      awaitPrepared(i);
      if (!indexed_[i]) indexObjects(i);
    }
    nextWritten_ = 0;
    // A link to a regular file stays: the file it names is replaced.
    const AnsiString target = plat::resolveWriteTarget(mergedPath);
    const bool direct = hooks_.quickWays && writeMergedDirectly(target);
    if (hooks_.quickSecondPass) hooks_.quickSecondPass(direct);
    if (direct) {
      ok = passEnded(true);
    } else if (isTerminated()) {
      ok = passEnded(false);
    } else {
      if (partResultBlockRead_) {
        // The block check read the part result: the walk starts it again.
        partResultBlockRead_ = false;
        checkReaderStatus(fileObject->resetuj(), kSource, __LINE__);
      }
      mergedFile = createStore(Store::merged);
      mergedFile->openTempFile(plat::extractFilePath(target));
      mergedFile->writeBackEarly();
      mergedFile->saveLinesToFile("SWDE.w.2.00.(C) ZEDOR 2000;\r\n");
      ok = processFilePartResult();
      if (ok) mergedFile->saveLinesToFile("\r\nSWDEX;\r\n");
    }
    // A report that lost lines ends the pass as a stop does; the merged file
    // it would not tell of never takes the output's place.
    if (reportFailed()) ok = false;
    if (ok) {
      // The objects and their tables have done their work: they go while
      // the merged file goes to the disk, here after it when no thread can
      // be had.
      std::thread teardown;
      try {
        teardown = std::thread([this] {
          try {
            bzMergeProcess::clear();
          } catch (...) {
            // What is left goes with the run's own clearing.
          }
        });
      } catch (const std::system_error&) {
      }
      struct Join {
        std::thread& thread;
        ~Join() {
          if (thread.joinable()) thread.join();
        }
      } join{teardown};
      mergedFile->commitTo(target);
      mergedFile.reset();
      resultWritten_ = true;
      // The run's one output is in place: a stop from now on keeps nothing
      // from the disk.
      outputsCommitted(true);
    }
  } catch (const plat::Exception& e) {
    reportProgramError(e);
    ok = false;
  }
  if (!ok && !isTerminated()) addToReport(mergeFailedText());
  if (!resultWritten_) {
    // The temporary store goes with its file; the output stays as it was.
    mergedFile.reset();
    failed = true;
  }
}

bool bzMergeProcess::openFilePartResult() {
  fileObject.reset();
  currentFile = 2;
  struct stat st;
  if (partResultPath.empty() || ::stat(partResultPath.c_str(), &st) != 0) {
    addToReport("Nie znaleziono pliku!");
    return false;
  }
  AnsiString m;
  try {
    fileObject = createFileInterface();
    current = FileInfo{0, 0, 1};
    plat::ClearErrorInfo();
    // Its check, when made here, runs beside the direct way's resolution.
    fileObject->limitBlockThreads(besideThreads());
    checkCOMStatus(fileObject->otworz(partResultPath, 1));
    if (partResultError(fileObject.get(), nullptr)) {
      addToReport(cp("Błąd odczytu z pliku: ") + plat::fileNameToCp1250(partResultPath) +
                  cp(" lub nierozpoznanie formatu"));
      fileObject.reset();
      return false;
    }
    std::uint64_t size = 0;
    checkCOMStatus(fileObject->dajRozmiarPliku(&size));
    fileSize = size;
    state->setTotalErrorsNum(totalErrors);
    state->setTotalWarnsNum(totalWarns);
    state->setProcessPosition(0);
    state->setProcessMaxValue(fileSize);
    state->setFileFormat(fileType == lcSWDE ? "SWDE" : "SWING");
    state->setFileFormatVersion(fileVersion);
    return true;
  } catch (const std::bad_alloc&) {
    m = cp("Brak pamięci");
  } catch (const plat::Exception& e) {
    m = e.Message();
  } catch (const std::exception& e) {
    m = e.what();
  }
  fileObject.reset();
  reportInternalError(m);
  return false;
}

// The second pass's record walk: the part result read record by record
// through a reader of its own, relations resolved and the merged file
// written line by line. The road whenever the quick way
// (writeMergedDirectly) gives the pass up, and the reference that way is
// proven equal to (bzMergeQuickWays tests).
bool bzMergeProcess::processFilePartResult() {
  bool ok = true;
  try {
    eachSection(
        [&](std::int32_t section) {
          switch (section) {
            case scSN:
            case scSP:
            case scST:
              ok = parseNonObjectSectionPR(fileObject.get(), section);
              break;
            case scSO:
              ok = parseObjectSectionPR(fileObject.get());
              break;
            default:
              return true;
          }
          if (ok && !isTerminated() && partResultError(fileObject.get(), nullptr)) ok = false;
          return ok;
        },
        // The part result holds only what the merge wrote; its faults go
        // to the objects they came from, not to a record skipped here.
        false);
    if (ok && !isTerminated() && partResultError(fileObject.get(), nullptr)) ok = false;
    if (ok && !isTerminated() && nextWritten_ != writtenRecords.size()) {
      reportInternalError(cp("Plik wyniku częściowego zawiera mniej obiektów niż zapisano"));
      ok = false;
    }
  } catch (const plat::Exception& e) {
    reportProgramError(e);
    return false;
  }
  return passEnded(ok);
}

bool bzMergeProcess::parseNonObjectSectionPR(PlikSW* reader, std::int32_t section) {
  mergedFile->saveLinesToFile(section == scSN ? "SN;" : section == scSP ? "SP;" : "ST;");
  plat::ComPtr<RekordSW> record;
  checkReaderStatus(reader->dajKolejnyRekord(record.out()), kSource, __LINE__);
  std::uint64_t last = tickCount();
  while (record && !isTerminated()) {
    std::uint32_t count = 0;
    checkReaderStatus(record->dajIloscLinii(&count), kSource, __LINE__);
    for (std::uint32_t i = 0; i < count && !isTerminated(); ++i) {
      const LineInfo* info = record->lineInfo(i);
      plat::ComPtr<LiniaSW> line;
      if (!info || !info->line)
        checkReaderStatus(record->dajLinie(i, line.out()), kSource, __LINE__);
      mergedFile->saveLinesToFile(kCrLf);
      mergedFile->saveLinesToFile(line ? lineOf(line.get(), __LINE__).text : info->line->text);
    }
    checkReaderStatus(reader->dajKolejnyRekord(record.out()), kSource, __LINE__);
    tick(last);
  }
  mergedFile->saveLinesToFile("\r\nSX;\r\n");
  return true;
}

// The look-ahead of the record walk over the part result's SO records: the
// records read a few ahead of the one in hand and their targets loaded in
// mgResolver's stages, so that what their lookups read is loaded by their
// turn. A record read ahead is only read: its result (a failure raised) and
// its findings come at its turn, as if it were read then; after the end of
// the section or a failure nothing more is read.
class bzMergeProcess::RecordsAhead {
 public:
  RecordsAhead(const bzMergeProcess& p, PlikSW* reader) : p_(p), reader_(reader) { readAhead(); }
  // The record in hand, null at the end of the section; a failure of the
  // reader in reading it is raised now.
  RekordSW* current() {
    Slot& c = ring_[head_];
    if (plat::FAILED(c.hr)) {
      if (c.described)
        plat::SetErrorInfo(c.error.description, c.error.iid, c.error.source);
      else
        plat::ClearErrorInfo();
      checkReaderStatus(c.hr, kSource, __LINE__);
    }
    return c.record.get();
  }
  // The record in hand is done (its written record taken): the records
  // still ahead move one stage on; the new ones enter.
  void next() {
    ring_[head_].record.reset();
    head_ = (head_ + 1) % kSlots;
    --held_;
    for (std::size_t d = 1; d < held_; ++d) stage(ring_[(head_ + d) % kSlots], d);
    readAhead();
  }

 private:
  static constexpr std::size_t kAhead = mgResolver::kAheadRecords;
  static constexpr std::size_t kSlots = kAhead + 1;
  // A record read ahead: its reader's result (with the error information
  // of a failure) and its targets.
  struct Slot {
    plat::ComPtr<RekordSW> record;
    plat::HRESULT hr = plat::S_OK;
    bool described = false;
    plat::ErrorInfo error;
    mgResolver::Targets targets;
  };
  // The written record of the record distance ahead of the one in hand.
  const mgWrittenRecord* writtenAt(std::size_t distance) const {
    const std::size_t at = p_.nextWritten_ + distance;
    return at < p_.writtenRecords.size() ? &p_.writtenRecords[at] : nullptr;
  }
  void stage(Slot& a, std::size_t distance) {
    if (!a.record) return;
    if (distance == kAhead) {
      if (const mgWrittenRecord* w = writtenAt(distance))
        p_.collectTargets(a.record.get(), *w, a.targets);
    } else if (distance == 2 || distance == 1) {
      p_.resolver_.prefetchTargets(a.targets, static_cast<int>(distance));
    }
  }
  void readAhead() {
    while (!readEnded_ && held_ < kSlots) {
      const std::size_t distance = held_;
      Slot& a = ring_[(head_ + held_++) % kSlots];
      a.targets.count = 0;
      a.described = false;
      a.hr = reader_->dajKolejnyRekord(a.record.out());
      if (plat::FAILED(a.hr)) {
        a.described = plat::GetErrorInfo(a.error);
        readEnded_ = true;
      } else if (!a.record) {
        readEnded_ = true;
      }
      // A record read nearer than the farthest stage goes through the
      // stages it skipped at once.
      if (distance < kAhead && a.record) {
        if (const mgWrittenRecord* w = writtenAt(distance))
          p_.collectTargets(a.record.get(), *w, a.targets);
        for (std::size_t d = 2; d >= std::max<std::size_t>(distance, 1); --d)
          p_.resolver_.prefetchTargets(a.targets, static_cast<int>(d));
      } else {
        stage(a, distance);
      }
    }
  }

  const bzMergeProcess& p_;
  PlikSW* reader_;
  Slot ring_[kSlots];
  std::size_t head_ = 0, held_ = 0;  // ring_[head_] is the record in hand
  bool readEnded_ = false;
};

bool bzMergeProcess::parseObjectSectionPR(PlikSW* reader) {
  mergedFile->saveLinesToFile("SO;");
  RecordsAhead ahead(*this, reader);
  std::uint64_t last = tickCount();
  for (;;) {
    RekordSW* record = ahead.current();
    if (!record || isTerminated()) break;
    if (nextWritten_ >= writtenRecords.size()) {
      reportInternalError(cp("Plik wyniku częściowego zawiera więcej obiektów niż zapisano"));
      return false;
    }
    const mgWrittenRecord& written = writtenRecords[nextWritten_++];
    if (partResultErrorOf(record, [&] { return ownerOf(written); })) return false;
    ++recordsCount;
    if (!parseRecordObjectPR(record, written)) return false;
    ahead.next();
    tick(last);
  }
  mergedFile->saveLinesToFile("\r\nSX;");
  return true;
}

bool bzMergeProcess::parseRecordObjectPR(RekordSW* record, const mgWrittenRecord& written) {
  writtenTargets.clear();
  // The owner is needed only for a finding: found then, not loaded for
  // every record.
  const mgObject* owner = nullptr;
  bool ownerKnown = false;
  auto ownerNow = [&] {
    if (!ownerKnown) {
      owner = ownerOf(written);
      ownerKnown = true;
    }
    return owner;
  };
  // The relation lines of the record come run after run, each run's in the
  // counts it was written with.
  mgResolver::RunCursor runs(written);
  auto misfit = [&] {
    AnsiString text = cp("Linie relacji obiektu wyniku częściowego nie odpowiadają zapisanym");
    if (ownerNow()) text += cp(" (obiekt ") + owner->objectType + " " + owner->objectId + ")";
    reportInternalError(text);
    return false;
  };
  std::uint32_t count = 0;
  checkReaderStatus(record->dajIloscLinii(&count), kSource, __LINE__);
  for (std::uint32_t i = 0; i < count && !isTerminated(); ++i) {
    const sxLine* sound = soundLine(record, i);
    plat::ComPtr<LiniaSW> line;
    if (!sound) {
      checkReaderStatus(record->dajLinie(i, line.out()), kSource, __LINE__);
      sound = &lineOf(line.get(), __LINE__);
    }
    const sxLine& l = *sound;
    // A relation line's source is its run's; any other line's the owner.
    const mgObject* source = nullptr;
    bool fits = true;
    if (l.code == lcWG || l.code == lcWL || l.code == lcP) {
      fits = runs.take(lineKindOf(l.code));
      if (fits) source = runs.source();
    }
    if (line && partResultErrorOf(line.get(), [&] { return source ? source : ownerNow(); }))
      return false;
    if (!fits) return misfit();
    switch (l.code) {
      case lcWG:
      case lcWL:
        parseRelationLinePR(l, l.code, source, runs.input());
        break;
      case lcP:
        parseTopologicalRelatLinePR(l, source, runs.input());
        break;
      default:
        mergedFile->saveLinesToFile(kCrLf);
        mergedFile->saveLinesToFile(l.text);
        break;
    }
  }
  if (isTerminated()) return true;
  return runs.rest() == 0 ? true : misfit();
}

// The record walk's way: lines to the merged file as resolved, warnings
// written at once.
struct bzMergeProcess::PassSink {
  bzMergeProcess& p;
  const sxLine& line;
  bool insert(std::string_view relation, std::string_view id) {
    return p.writtenTargets.insert(relation, id);
  }
  void emit(std::initializer_list<std::string_view> fields) { p.writeLine(fields); }
  void fresh(std::string_view first, std::string_view second) {
    const auto end = std::to_chars(p.number_, p.number_ + sizeof p.number_, ++p.nextRecordId).ptr;
    p.writeLine({first, second, std::string_view(p.number_, end - p.number_)});
  }
  void verbatim() {
    p.mergedFile->saveLinesToFile(kCrLf);
    p.mergedFile->saveLinesToFile(line.text);
  }
  void missing(const mgObject& o, mgResolver::Missing kind, std::string_view relation) {
    p.reportMissingTarget(o, kind, relation);
  }
};

void bzMergeProcess::parseRelationLinePR(const sxLine& line, std::int32_t lineCode,
                                         const mgObject* source, int input) {
  PassSink sink{*this, line};
  resolver_.resolveRelation(
      lineKindOf(lineCode), [&](std::size_t i) { return requiredField(line, i, __LINE__); }, source,
      input, sink);
}

void bzMergeProcess::parseTopologicalRelatLinePR(const sxLine& line, const mgObject* source,
                                                 int input) {
  parseRelationLinePR(line, lcP, source, input);
}

// ---------------------------------------------------------------------------
// The second pass over the part result's bytes

void bzMergeProcess::startPartResultCheck() {
  partResultCheck_.reset();
  if (!partResultFile || partResultPath.empty()) return;
  try {
    std::shared_ptr<plat::GrowingFile> growing = partResultFile->letReadersFollow();
    // The reader starts with the header and the metadata sections there.
    partResultFile->flushFile();
    plat::ComPtr<PlikSW> reader = createFileInterface();
    if (reader) {
      reader->limitBlockThreads(besideThreads());
      partResultCheck_ = std::make_unique<PartResultCheck>(*this, std::move(reader), growing);
    }
  } catch (...) {
    // No check beside the pairing: the second pass makes one. (A write that
    // failed here fails the pairing's next write again.)
  }
}

bool bzMergeProcess::partResultChecked(PlikSW& reader, const std::atomic<bool>& abandon) {
  sxLineBlock block;
  for (;;) {
    if (abandon.load() || isTerminated()) return false;
    const HRESULT hr = reader.dajBlokLinii(&block);
    if (hr != plat::S_OK || !block.findings.empty()) {
      plat::ClearErrorInfo();
      return hr == plat::S_FALSE && block.findings.empty();
    }
  }
}

// The quick way's work on the part result's SO records: the chunks of
// records they are cut into and what each gives the merged file.
struct bzMergeProcess::DirectPass {
  // Big enough that handing chunks out costs nothing, small enough that the
  // cores finish together and a chunk's text stays in the cache.
  static constexpr std::size_t kRecordsPerChunk = 4096;
  std::string_view records;  // the SO records' bytes
  // Chunk k holds the records' bytes [starts[k], starts[k + 1]).
  std::vector<std::uint64_t> starts;
  std::vector<mgResolver::Chunk> out;
  TextPool texts;           // the chunks' texts, their room reused
  std::uint64_t fresh = 0;  // the last fresh record identifier numbered
};

bool bzMergeProcess::cutDirectChunks(DirectPass& pass) const {
  constexpr std::size_t kPer = DirectPass::kRecordsPerChunk;
  const std::size_t total = writtenRecords.size();
  const std::size_t chunks = (total + kPer - 1) / kPer;
  // Each chunk starts where the ones before it end.
  pass.starts.assign(chunks + 1, 0);
  std::uint64_t at = 0;
  for (std::size_t r = 0; r < total; ++r) {
    if (r % kPer == 0) pass.starts[r / kPer] = at;
    if (writtenRecords[r].textLength == 0) return false;
    at += writtenRecords[r].textLength;
  }
  if (at != pass.records.size()) return false;
  pass.starts[chunks] = at;
  pass.out.resize(chunks);
  return true;
}

bool bzMergeProcess::resolveDirectChunk(DirectPass& pass, std::size_t k) const {
  constexpr std::size_t kPer = DirectPass::kRecordsPerChunk;
  mgResolver::Chunk& c = pass.out[k];
  try {
    const std::string_view text =
        pass.records.substr(pass.starts[k], pass.starts[k + 1] - pass.starts[k]);
    c.text = pass.texts.take();
    c.text.reserve(text.size() + text.size() / 8);
    const std::size_t first = k * kPer;
    c.resolved = resolver_.resolveChunk(text, &writtenRecords[first],
                                        std::min(kPer, writtenRecords.size() - first), c);
  } catch (...) {
    // Left to the record walk, which meets the same failure again.
    c.resolved = false;
  }
  return c.resolved;
}

void bzMergeProcess::writeDirectChunk(DirectPass& pass, std::size_t k) {
  mgResolver::Chunk& c = pass.out[k];
  std::size_t from = 0;
  for (const std::size_t at : c.fresh) {
    mergedFile->saveLinesToFile(std::string_view(c.text).substr(from, at - from));
    const auto end = std::to_chars(number_, number_ + sizeof number_, ++pass.fresh).ptr;
    mergedFile->saveLinesToFile(std::string_view(number_, end - number_));
    from = at;
  }
  mergedFile->saveLinesToFile(std::string_view(c.text).substr(from));
  pass.texts.give(c.text);
  // The records' bytes are read no more (the check reads the file).
  partResultFile->dropWrittenBytes(recordsFrom_ + pass.starts[k],
                                   recordsFrom_ + pass.starts[k + 1]);
  state->setProcessPosition(recordsFrom_ + pass.starts[k + 1]);
  recordsCount = std::min(writtenRecords.size(), (k + 1) * DirectPass::kRecordsPerChunk);
  state->setRecordsNumber(recordsCount);
}

void bzMergeProcess::reportDirectWarnings(const DirectPass& pass) {
  // The warnings the walk would have given, in its order.
  for (const mgResolver::Chunk& c : pass.out)
    for (const mgResolver::Chunk::Warning& w : c.warnings)
      reportMissingTarget(*w.source, w.kind, w.relation);
}

// The second pass's quick way: the records the pairing wrote, resolved in
// chunks on every core straight from the part result's bytes in memory and
// written in order, while the reader checks the same bytes in blocks. For
// speed alone: kept only when the reader finds the part result sound and
// every record is one it resolves as the record walk (processFilePartResult)
// would; otherwise nothing of it stays and the walk does the pass.
bool bzMergeProcess::writeMergedDirectly(const AnsiString& target) {
  partResultBlockRead_ = false;
  // The check made beside the pairing, if there was one; whatever way this
  // pass leaves, it ends with it.
  std::unique_ptr<PartResultCheck> early = std::move(partResultCheck_);
  if (!directReady_ || fileSize != partResultSize_ || recordsFrom_ > recordsTo_ ||
      recordsTo_ > partResultSize_)
    return false;
  const std::string_view bytes = partResultFile->writtenBytes();
  if (bytes.size() != partResultSize_) return false;
  DirectPass pass;
  pass.records = bytes.substr(recordsFrom_, recordsTo_ - recordsFrom_);
  if (!cutDirectChunks(pass)) return false;

  // Without it, the check is made now.
  std::optional<SideCheck> late;
  if (!early) {
    partResultBlockRead_ = true;
    late.emplace(
        [this](const std::atomic<bool>& giveUp) { return partResultChecked(*fileObject, giveUp); });
  }

  mergedFile = createStore(Store::merged);
  mergedFile->openTempFile(plat::extractFilePath(target));
  mergedFile->writeBackEarly();
  mergedFile->saveLinesToFile(bytes.substr(0, recordsFrom_));
  pass.fresh = nextRecordId;
  const bool resolved = runInOrder(
      pass.out.size(), [&](std::size_t k) { return resolveDirectChunk(pass, k); },
      [&](std::size_t k) { writeDirectChunk(pass, k); }, [&] { return isTerminated(); });
  if (resolved) {
    mergedFile->saveLinesToFile(bytes.substr(recordsTo_));
  } else if (early) {
    early->giveUp();
  } else {
    late->giveUp();
  }
  const bool checked = early ? early->verdict() : late->verdict();
  if (!resolved || !checked || isTerminated()) {
    mergedFile.reset();
    return false;
  }
  nextRecordId = pass.fresh;
  reportDirectWarnings(pass);
  nextWritten_ = writtenRecords.size();
  recordsCount = writtenRecords.size();
  return true;
}

}  // namespace swde
