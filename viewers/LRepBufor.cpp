/*
 * Pages either text lines through a LineReader or report records through a RepRecordReader,
 * switching on the mode set by the last open. Each open first calls clear. Report mode reads the
 * header into the file list and the first record's offset, then opens the window there.
 * getLineInfo and walk make side reads of the same file with readers other than the window's, and
 * KeepPosition puts the file position back when they return.
 */
#include "viewers/LRepBufor.h"

#include "platform/FileStream.h"
#include "viewers/LRepFileList.h"
#include "viewers/LineReader.h"
#include "viewers/PagedWindow.h"
#include "viewers/RepRecordReader.h"

namespace olv {

struct LRepBufor::Impl {
  Impl(int blockSize, int checkpointStep, std::size_t readBlock)
      : readBlock(readBlock),
        lines(readBlock),
        records(readBlock),
        infoReader(4096),
        window(blockSize, checkpointStep) {}

  // Puts the file's position back once a side read is done.
  struct KeepPosition {
    plat::InputFile* in;
    std::uint64_t at;
    // A null file records position 0 and the destructor then skips the seek, so the guard does
    // nothing.
    explicit KeepPosition(plat::InputFile* f) : in(f), at(f ? f->position() : 0) {}
    ~KeepPosition() {
      if (in) in->seek(at);
    }
  };

  std::size_t readBlock;
  int mode = kClosed;
  plat::InputFile* in = nullptr;
  LineReader lines;
  RepRecordReader records;
  // It is attached to the same file in openReport and reads in blocks of 4096 bytes.
  RepRecordReader infoReader;  // getLineInfo reads with its own buffer
  PagedWindow window;
  LRepFileList files;
  // Byte offset where the header ends and record 0 begins, filled by readHeader; the window and
  // walk both start there.
  std::uint64_t firstRecord = 0;
  // It is added to the window's count in linesRead.
  std::uint64_t walked = 0;  // units read by walk()
};

LRepBufor::LRepBufor(int blockSize, int checkpointStep, std::size_t readBlock)
    : impl_(std::make_unique<Impl>(blockSize, checkpointStep, readBlock)) {}

LRepBufor::~LRepBufor() = default;

void LRepBufor::openText(plat::InputFile& in) {
  clear();
  impl_->in = &in;
  impl_->mode = kText;
  impl_->lines.attach(&in);
  impl_->window.open(impl_->lines, 0);
}

int LRepBufor::openReport(plat::InputFile& in) {
  clear();
  impl_->in = &in;
  impl_->mode = kReport;
  impl_->records.attach(&in);
  impl_->infoReader.attach(&in);
  // Any nonzero code is returned unchanged after a second clear, so a failed open leaves no file
  // attached.
  const int header = impl_->records.readHeader(impl_->files, impl_->firstRecord);
  if (header != 0) {
    clear();
    return header;
  }
  impl_->window.open(impl_->records, impl_->firstRecord);
  return 0;
}

std::string LRepBufor::getLine(std::int64_t n, int& err, int dir) {
  return impl_->window.getLine(n, err, dir);
}

std::vector<std::string> LRepBufor::getLines(std::int64_t first, std::int64_t count, int& err,
                                             int dir) {
  return impl_->window.getLines(first, count, err, dir);
}

std::uint64_t LRepBufor::getKnownLines() const {
  return impl_->window.knownLines();
}

bool LRepBufor::linesCounted() const {
  return impl_->window.isOpen() && impl_->window.counted();
}

std::uint64_t LRepBufor::byteSize() const {
  return impl_->window.size();
}

bool LRepBufor::startNear(std::int64_t n, std::uint64_t& offset) const {
  return impl_->window.startNear(n, offset);
}

std::int64_t LRepBufor::lineAtByte(std::uint64_t pos) {
  return impl_->window.unitAtByte(pos);
}

std::int64_t LRepBufor::lastLine() {
  return impl_->window.lastUnit();
}

std::optional<LRepLineInfo> LRepBufor::getLineInfo(std::int64_t n) {
  if (impl_->mode != kReport || !impl_->window.isOpen()) return std::nullopt;
  Impl::KeepPosition keep(impl_->in);
  std::uint64_t offset = 0;
  // infoReader is handed to offsetOf as the reader to use, so the window's record reader and its
  // buffer are not moved.
  if (!impl_->window.offsetOf(n, impl_->infoReader, offset)) return std::nullopt;
  LRepLineInfo info;
  if (!impl_->infoReader.read(offset, &info)) return std::nullopt;
  ++impl_->walked;
  return info;
}

std::string LRepBufor::getCheckedFilePath(std::int32_t i) const {
  if (i < 0 || i >= impl_->files.getFileCount()) return {};
  // The stored path and name are joined as they are, with no separator added.
  return impl_->files.getFilePath(i) + impl_->files.getFileName(i);
}

int LRepBufor::walk(const std::function<bool(const LRepLineInfo&)>& fn) {
  if (impl_->mode == kClosed || !impl_->in) return -1;
  Impl::KeepPosition keep(impl_->in);
  LRepLineInfo info;
  if (impl_->mode == kText) {
    // A fresh reader from offset 0 leaves the window's buffer and index untouched.
    LineReader reader(impl_->readBlock);
    reader.attach(impl_->in);
    std::uint64_t offset = 0;
    // Each unit counts, including a last line with no terminator (kEndOfFile) and each piece of a
    // split line; only kNone, no bytes at all, ends the loop.
    while (reader.read(offset, &info.text) != LineReader::End::kNone) {
      ++impl_->walked;
      offset = reader.next();
      // walked is counted before fn runs, so a unit that stops the walk still counts.
      if (!fn(info)) return 0;
    }
    // A failed read looks like the end of the file to the loop, so failed() is asked only
    // afterwards.
    return reader.failed() ? 2 : 0;
  }
  RepRecordReader reader(impl_->readBlock);
  reader.attach(impl_->in);
  std::uint64_t offset = impl_->firstRecord;
  while (reader.read(offset, &info)) {
    ++impl_->walked;
    offset = reader.next();
    if (!fn(info)) return 0;
  }
  return reader.failed() ? 2 : 0;
}

void LRepBufor::clear() {
  impl_->window.close();
  impl_->lines.attach(nullptr);
  impl_->records.attach(nullptr);
  impl_->infoReader.attach(nullptr);
  impl_->files.clear();
  impl_->firstRecord = 0;
  impl_->in = nullptr;
  impl_->mode = kClosed;
}

int LRepBufor::mode() const {
  return impl_->mode;
}

void LRepBufor::setNotice(LoadNotice* notice) {
  impl_->window.setNotice(notice);
}

std::uint64_t LRepBufor::linesRead() const {
  // walked is added to the window's count, so the total includes the side reads of getLineInfo and
  // walk.
  return impl_->window.linesRead() + impl_->walked;
}

}  // namespace olv
