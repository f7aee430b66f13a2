#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileSystem.h"
#include "platform/RunFiles.h"

namespace plat {

namespace {

// The folder's entry of a renamed file reaches the disk with the folder.
void syncFolder(const std::string& file) {
  std::string folder = extractFilePath(file);
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int writeWhole(int fd, const void* data, std::size_t size, const WriteCall& write) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write ? write(fd, bytes, size) : ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Nothing written and no error: the file takes no more (a full device
    // that says so this way); trying again would never end.
    if (n == 0) return EIO;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int syncFileAndClose(int fd, SyncCall fsync) {
  int err = 0;
  if ((fsync ? fsync(fd) : ::fsync(fd)) != 0) err = errno;
  // Closed once, whatever close gives: EINTR leaves it closed on Linux.
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  return err;
}

int moveIntoPlace(const std::string& temp, const std::string& target, RenameCall rename) {
  // What stands at the target may have changed since the file was opened.
  if (const int refused = replacementRefusal(target)) return refused;
  if ((rename ? rename(temp.c_str(), target.c_str()) : ::rename(temp.c_str(), target.c_str())) != 0)
    return errno;
  syncFolder(target);
  return 0;
}

ReplacingFile::ReplacingFile(const std::string& path, std::string_view prefix, FileCalls calls)
    : target_(resolveWriteTarget(path)), calls_(calls) {
  if (path.empty()) {
    err_ = ENOENT;
    return;
  }
  if (const int refused = replacementRefusal(target_)) {
    err_ = refused;
    return;
  }
  std::string folder = extractFilePath(target_);
  if (folder.empty()) folder = ".";
  fd_ = createRunFile(folder, prefix, kRunFileMark, ".tmp", temp_);
  if (fd_ < 0) {
    err_ = errno;
    return;
  }
  // finish closes fd_ before the rename; the lock that marks the new file
  // as this run's must last until the file has its final name.
  hold_ = RunFileHold(fd_);
}

ReplacingFile::~ReplacingFile() {
  abandon();
}

void ReplacingFile::fail(int err) {
  if (err_ == 0) err_ = err;
  abandon();
}

void ReplacingFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  hold_.release();
}

bool ReplacingFile::write(const void* data, std::size_t size) {
  if (err_ != 0) return false;
  if (fd_ < 0) {
    err_ = EBADF;  // committed or abandoned already
    return false;
  }
  if (const int err = writeWhole(fd_, data, size, calls_.write)) {
    fail(err);
    return false;
  }
  return true;
}

int ReplacingFile::finish() {
  if (err_ != 0 || fd_ < 0) return err_;
  // The new file was made 0600 and stays so while it is written: no one
  // else reads a half-written copy of someone's data. Complete, it takes
  // the mode of a plain creation, unless it is the caller's own temporary.
  if (!keepPrivate_ && ::fchmod(fd_, static_cast<mode_t>(newFileMode())) != 0) {
    fail(errno);
    return err_;
  }
  const int fd = fd_;
  fd_ = -1;
  if (const int err = syncFileAndClose(fd, calls_.fsync)) fail(err);
  return err_;
}

int ReplacingFile::commit() {
  if (finish() != 0) return err_;
  if (temp_.empty()) return err_ = EBADF;  // committed or abandoned already
  if (const int err = moveIntoPlace(temp_, target_, calls_.rename)) {
    fail(err);
    return err_;
  }
  temp_.clear();
  hold_.release();
  return 0;
}

int replaceFile(const std::string& path, std::string_view bytes, std::string_view prefix,
                FileCalls calls) {
  ReplacingFile file(path, prefix, calls);
  file.write(bytes);
  return file.commit();
}

}  // namespace plat
