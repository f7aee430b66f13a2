#include "platform/RunFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <vector>

#include "platform/FileSystem.h"

namespace plat {

namespace {

constexpr std::size_t kRandom = 6;  // the XXXXXX of mkstemp

bool isRandomPart(std::string_view s) {
  if (s.size() != kRandom) return false;
  for (const char c : s) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Folders this process already cleared: one pass a folder is enough, since
// what a run leaves appears only when the run dies, and a long run writing
// many files into one big folder must not read the folder each time.
std::mutex g_sweptMutex;
std::set<std::string> g_swept;

void sweepOnce(const std::string& folder) {
  {
    std::lock_guard<std::mutex> g(g_sweptMutex);
    if (!g_swept.insert(folder).second) return;
  }
  removeDeadRunFiles(folder);
}

// A report being written: "TMP??????.$$$".
bool isReportName(std::string_view name) {
  return name.size() == 3 + kRandom + 4 && name.starts_with("TMP") && name.ends_with(".$$$") &&
         isRandomPart(name.substr(3, kRandom));
}

}  // namespace

bool isRunFileName(std::string_view name) {
  if (isReportName(name)) return true;
  constexpr std::string_view kSuffix = ".tmp";
  const std::size_t tail = kRunFileMark.size() + kRandom + kSuffix.size();
  if (name.size() < tail || !name.ends_with(kSuffix)) return false;
  const std::string_view end = name.substr(name.size() - tail);
  return end.starts_with(kRunFileMark) && isRandomPart(end.substr(kRunFileMark.size(), kRandom));
}

int createRunFile(const std::string& folder, std::string_view prefix, std::string_view mark,
                  std::string_view suffix, std::string& path) {
  std::string where = folder.empty() ? std::string(".") : folder;
  while (where.size() > 1 && where.back() == '/') where.pop_back();
  sweepOnce(where);
  for (int tries = 0; tries < 100; ++tries) {
    std::string made;
    const int fd = createTempFile(where, prefix, mark, suffix, made);
    if (fd < 0) return -1;
    int rc;
    while ((rc = ::flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
    }
    // A file system without flock: the file goes unlocked, and no sweeper
    // can lock it either, so none removes it.
    if (rc != 0) {
      path = made;
      return fd;
    }
    // Between the creation and the lock another run's sweep may have found
    // the file unlocked and removed it (the lock waited for that sweep):
    // then the descriptor names a file without a name, and a new one is
    // made.
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(made.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      path = made;
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

void removeUnlockedFiles(
    const std::string& folder, const std::function<bool(std::string_view name)>& matches,
    const std::function<bool(std::string_view, const struct ::stat&)>& accept) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (matches(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  for (const std::string& name : names) {
    const std::string path = folder + '/' + name;
    // O_NONBLOCK: a FIFO of that name opens without waiting for a writer
    // (and is then no regular file); O_NOFOLLOW: a link is never followed
    // to a file elsewhere.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    // Still the same file under the name once locked: not one that took its
    // place meanwhile (renamed into place by its writer, or made anew).
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && (!accept || accept(name, held)) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      ::unlink(path.c_str());
    ::close(fd);  // releases the lock
  }
}

void removeDeadRunFiles(const std::string& folder) {
  const uid_t self = ::geteuid();
  removeUnlockedFiles(
      folder, isRunFileName, [self](std::string_view name, const struct ::stat& st) {
        // A report is the one run file that may be handed over (its mode then
        // is no longer owner-only); the others are never kept by their run.
        return st.st_uid == self && (!isReportName(name) || (st.st_mode & 07777) == 0600);
      });
}

void handOverRunFile(const std::string& path) {
  mode_t mode = static_cast<mode_t>(newFileMode());
  if ((mode & 07777) == 0600) mode = 0400;
  if (::chmod(path.c_str(), mode) != 0) {
    // The file keeps its data either way; at worst a later run takes it
    // for a dead run's.
  }
}

RunFileHold::RunFileHold(int fd) : fd_(fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1) {}

RunFileHold& RunFileHold::operator=(RunFileHold&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void RunFileHold::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace plat
