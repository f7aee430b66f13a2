/*
 * Covers the file-system chores around saving: opening a regular file for reading, deciding
 * whether a path may be replaced, finding where a save should land, the mode and name of new
 * temporary files, the program's own path, splitting and comparing paths, and wording write
 * errors. existsAsNonRegular is replacementRefusal read as a flag, executableFolder is built on
 * executableFile, and sameTarget falls back from sameFile to comparing name and folder. The
 * file-name encoding is the one piece of shared state, an atomic read by fileNameToCp1250.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"

namespace plat {

int openRegularForReading(const std::string& path, int& err, struct ::stat* st) {
  // O_NONBLOCK lets the open of a FIFO with no writer return at once; the flag is cleared below
  // before the descriptor is handed back, so later reads block as usual.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  struct ::stat own;
  // Status goes into the caller's st when given, even when the file is then refused as not
  // regular.
  struct ::stat& s = st ? *st : own;
  int flags = 0;
  if (::fstat(fd, &s) != 0) {
    err = errno;
  } else if (!S_ISREG(s.st_mode)) {
    err = S_ISDIR(s.st_mode) ? EISDIR : kNotRegularFile;
  } else if ((flags = ::fcntl(fd, F_GETFL)) < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    err = errno;
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

bool existsAsNonRegular(const std::string& path) {
  return replacementRefusal(path) != 0;
}

int replacementRefusal(const std::string& path) {
  struct ::stat st;
  // A failed stat (absent path, or any other error) counts as no refusal; links are followed, so a
  // link to a regular file passes.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

std::string resolveWriteTarget(const std::string& path) {
  struct ::stat link, target;
  // A dangling link, or a link to a folder or device, is returned as it stands, so the refusal
  // checks see it unchanged.
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) ||
      ::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
    return path;
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

unsigned newFileMode() {
  // The line "Umask: 0022" gives 0666 & ~022 = 0644; 0644 is also used when /proc cannot be read
  // or has no such line.
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return 0666u & ~mask;
  }
  return 0644u;
}

namespace {

// Atomic so that one thread may set it while others read it.
std::atomic<ConsoleEncoding> g_fileNameEncoding{ConsoleEncoding::Utf8};

}  // namespace

void setFileNameEncoding(ConsoleEncoding encoding) {
  g_fileNameEncoding = encoding;
}

ConsoleEncoding fileNameEncoding() {
  return g_fileNameEncoding;
}

std::string fileNameToCp1250(std::string_view name) {
  return fromConsoleEncoding(name, g_fileNameEncoding);
}

std::string tempFolder() {
  const char* dir = std::getenv("TMPDIR");
  // Trailing slashes go but a lone "/" stays: "/tmp//" becomes "/tmp".
  std::string folder = dir && *dir ? dir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

int createTempFile(const std::string& folder, std::string_view prefix, std::string_view suffix,
                   std::string& path) {
  return createTempFile(folder, prefix, {}, suffix, path);
}

int createTempFile(const std::string& folder, std::string_view prefix, std::string_view mark,
                   std::string_view suffix, std::string& path) {
  std::string name = folder;
  if (name.empty() || name.back() != '/') name += '/';
  long limit = ::pathconf(name.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const std::size_t room = static_cast<std::size_t>(limit);
  // The 6 is the six X's mkostemps replaces.
  const std::size_t fixed = mark.size() + 6 + suffix.size();
  // Only the prefix is cut, and only when the rest fits alone: with room 255, mark 4 and suffix 4,
  // fixed is 14 and keep starts at 241; if byte 241 is a UTF-8 continuation byte, keep steps back
  // to its character's first byte, so no character is split.
  if (prefix.size() + fixed > room && fixed < room) {
    std::size_t keep = room - fixed;
    while (keep > 0 && (static_cast<unsigned char>(prefix[keep]) & 0xC0) == 0x80) --keep;
    prefix = prefix.substr(0, keep);
  }
  name.append(prefix);
  name.append(mark);
  name += "XXXXXX";
  name.append(suffix);
  const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd >= 0) path = name;
  return fd;
}

std::string executableFile(int* err) {
  std::string target(256, '\0');
  for (;;) {
    // readlink adds no terminator and cuts silently at the buffer size, hence the length check and
    // doubling.
    const ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
    if (n < 0) {
      if (err) *err = errno;
      return {};
    }
    // A result that fills the buffer may have been cut: try a larger one.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

std::string executableFolder() {
  int err = 0;
  const std::string target = executableFile(&err);
  if (target.empty())
    throw EFileError(cp("Nie można ustalić folderu programu (") + fileErrorReason(err) + ")");
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/prog" gives "/"; a bare name with no slash gives ".".
  return slash == 0 ? std::string("/") : target.substr(0, slash);
}

std::string extractFilePath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // The slash is kept: "a/b/c" gives "a/b/", "/x" gives "/".
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string extractFileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameTarget(const std::string& a, const std::string& b) {
  if (sameFile(a, b)) return true;
  const std::string name = extractFileName(a);
  // Both name parts must match and be non-empty; an empty folder part stands for ".".
  if (name.empty() || name != extractFileName(b)) return false;
  const std::string fa = extractFilePath(a), fb = extractFilePath(b);
  return sameFile(fa.empty() ? "." : fa, fb.empty() ? "." : fb);
}

std::string fileWriteErrorReason(int err) {
  switch (err) {
    case ENOSPC:
      return cp("brak miejsca na dysku");
    case EDQUOT:
      return cp("przekroczony przydział miejsca na dysku");
    case EFBIG:
      return cp("przekroczony dopuszczalny rozmiar pliku");
    case EACCES:
    case EPERM:
      return cp("brak uprawnień do zapisu");
    case EROFS:
      return cp("system plików tylko do odczytu");
    case ENOENT:
      return cp("folder nie istnieje");
    default:
      // Any other value, kNotRegularFile included, takes the general wording.
      return fileErrorReason(err);
  }
}

}  // namespace plat
