/*
 * Forwards each LineSource call to a PagedWindow that reads through one LineReader, both kept in a
 * private Impl. openText attaches the reader to the file and opens the window at byte 0. clear
 * closes the window and detaches the reader. linesCounted is false whenever the window is closed,
 * whatever the window last counted.
 */
#include "viewers/LBufor.h"

#include "viewers/LineReader.h"
#include "viewers/PagedWindow.h"

namespace olv {

struct LBufor::Impl {
  Impl(int blockSize, int checkpointStep, std::size_t readBlock)
      : reader(readBlock), window(blockSize, checkpointStep) {}
  LineReader reader;
  PagedWindow window;
};

LBufor::LBufor(int blockSize, int checkpointStep, std::size_t readBlock)
    : impl_(std::make_unique<Impl>(blockSize, checkpointStep, readBlock)) {}

LBufor::~LBufor() = default;

// attach resets the reader's buffers and its failed flag, so readFailed reports only reads made
// since this open.
void LBufor::openText(plat::InputFile& in) {
  impl_->reader.attach(&in);
  impl_->window.open(impl_->reader, 0);
}

std::string LBufor::getLine(std::int64_t n, int& err, int dir) {
  return impl_->window.getLine(n, err, dir);
}

std::vector<std::string> LBufor::getLines(std::int64_t first, std::int64_t count, int& err,
                                          int dir) {
  return impl_->window.getLines(first, count, err, dir);
}

std::uint64_t LBufor::getKnownLines() const {
  return impl_->window.knownLines();
}

bool LBufor::linesCounted() const {
  // The isOpen test keeps a closed buffer from reporting its lines as counted.
  return impl_->window.isOpen() && impl_->window.counted();
}

std::uint64_t LBufor::byteSize() const {
  return impl_->window.size();
}

bool LBufor::startNear(std::int64_t n, std::uint64_t& offset) const {
  return impl_->window.startNear(n, offset);
}

std::int64_t LBufor::lineAtByte(std::uint64_t pos) {
  return impl_->window.unitAtByte(pos);
}

std::int64_t LBufor::lastLine() {
  return impl_->window.lastUnit();
}

// Unlike getLines, the lines are numbered from n given by the caller, since a byte offset alone
// does not tell which line it is.
std::vector<std::string> LBufor::getLinesAt(std::uint64_t offset, std::int64_t count, int& err,
                                            int dir, std::int64_t n) {
  (void)dir;  // a jump always reads forward from the offset
  return impl_->window.getLinesAt(offset, count, err, n);
}

bool LBufor::readFailed() const {
  return impl_->reader.failed();
}

void LBufor::clear() {
  impl_->window.close();
  impl_->reader.attach(nullptr);
}

void LBufor::setNotice(LoadNotice* notice) {
  impl_->window.setNotice(notice);
}

std::uint64_t LBufor::linesRead() const {
  return impl_->window.linesRead();
}

}  // namespace olv
