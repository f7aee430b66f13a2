/*
 * Keeps the run's progress record. Each getter takes the record's lock and returns a copy of one
 * field. Each setter assigns one field under the same lock through store and raises changesCount_
 * by one. The format version and record count are atomics: their setters also store under the lock
 * and raise the count, while their getters load them without it.
 */
#include "processing/bzProcessState.h"

namespace swde {

using Guard = plat::TCriticalSectionLock;

bzProcessState::~bzProcessState() = default;

// Shared step of the plain setters: the assignment and the count's increment both happen under the
// lock. Equal values are not compared, so setting the same number twice still raises the count
// twice.
template <typename T, typename V>
void bzProcessState::store(T& field, const V& value) {
  Guard guard(lock_);
  field = value;
  changesCount_.fetch_add(1);
}

AnsiString bzProcessState::getCurrentFileName() const {
  Guard guard(lock_);
  return currentFileName_;
}

AnsiString bzProcessState::getStateMessage() const {
  Guard guard(lock_);
  return stateMessage_;
}

AnsiString bzProcessState::getFileFormat() const {
  Guard guard(lock_);
  return fileFormat_;
}

std::uint32_t bzProcessState::getFilesProceeded() const {
  Guard guard(lock_);
  return filesProceeded_;
}

std::uint64_t bzProcessState::getProcessMaxValue() const {
  Guard guard(lock_);
  return processMaxValue_;
}

std::uint64_t bzProcessState::getProcessPosition() const {
  Guard guard(lock_);
  return processPosition_;
}

std::uint32_t bzProcessState::getTotalErrorsNum() const {
  Guard guard(lock_);
  return totalErrorsNum_;
}

std::uint32_t bzProcessState::getTotalWarnsNum() const {
  Guard guard(lock_);
  return totalWarnsNum_;
}

int bzProcessState::getFileInfoCount() const {
  Guard guard(lock_);
  return static_cast<int>(fileInfos_.size());
}

bzProcessState::FileInfo bzProcessState::getFileInfo(int i) const {
  Guard guard(lock_);
  if (i < 0 || static_cast<std::size_t>(i) >= fileInfos_.size()) return FileInfo{};
  return fileInfos_[static_cast<std::size_t>(i)];
}

void bzProcessState::setCurrentFileName(const AnsiString& name) {
  store(currentFileName_, name);
}

void bzProcessState::setFilesProceeded(std::uint32_t n) {
  store(filesProceeded_, n);
}

void bzProcessState::setProcessMaxValue(std::uint64_t n) {
  store(processMaxValue_, n);
}

void bzProcessState::setProcessPosition(std::uint64_t n) {
  store(processPosition_, n);
}

void bzProcessState::setStateMessage(const AnsiString& message) {
  store(stateMessage_, message);
}

void bzProcessState::setTotalErrorsNum(std::uint32_t n) {
  store(totalErrorsNum_, n);
}

void bzProcessState::setTotalWarnsNum(std::uint32_t n) {
  store(totalWarnsNum_, n);
}

void bzProcessState::setFileFormat(const AnsiString& format) {
  store(fileFormat_, format);
}

void bzProcessState::setFileFormatVersion(double version) {
  Guard guard(lock_);
  // The value is stored atomically because getFileFormatVersion loads it without the lock.
  fileFormatVersion_.store(version);
  changesCount_.fetch_add(1);
}

void bzProcessState::setRecordsNumber(std::uint64_t n) {
  Guard guard(lock_);
  recordsNumber_.store(n);
  changesCount_.fetch_add(1);
}

void bzProcessState::setFileInfo(const FileInfo& info, int i) {
  if (i < 0) return;
  Guard guard(lock_);
  const std::size_t at = static_cast<std::size_t>(i);
  // Growing keeps the earlier entries. With two entries and i = 4, resize(5) adds entries 2 and 3
  // as default FileInfo (zeros, NotOpened), then entry 4 takes info.
  if (at >= fileInfos_.size()) fileInfos_.resize(at + 1);
  fileInfos_[at] = info;
  changesCount_.fetch_add(1);
}

}  // namespace swde
