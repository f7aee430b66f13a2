// Writing a whole file and putting it in place: the bytes go to a new file
// beside the target, which replaces the target only once every byte is
// written and on disk. A failure at any step leaves the target as it was
// and removes the new file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/RunFiles.h"

namespace plat {

// write(2), rename(2) and fsync(2) as the replacement calls them; tests put
// failing or counting ones in their place.
using WriteCall = std::function<ssize_t(int fd, const void* data, std::size_t size)>;
using RenameCall = int (*)(const char* from, const char* to);
using SyncCall = int (*)(int fd);

struct FileCalls {
  WriteCall write = nullptr;    // null: ::write
  RenameCall rename = nullptr;  // null: ::rename
  SyncCall fsync = nullptr;     // null: ::fsync (the new file's)
};

// A file being written in place of path, in three steps: the constructor
// creates the new file, write appends to it, commit puts it in place. The
// rules every saved file follows:
// - a link to a regular file stays a link and its file is replaced (the new
//   file is made beside that file);
// - a path that exists as something other than a regular file (a folder, a
//   FIFO, a device; links followed) is never replaced: EISDIR for a folder,
//   kNotRegularFile for the rest, checked when opening and again before the
//   rename;
// - the new file is owner-only (0600) while it is written, and gets the
//   mode of a plain creation (0666 less the umask) once complete, unless
//   keepPrivate was called;
// - every write, the fsync and the close are checked; a write that
//   returns 0 is an error (EIO), never retried for ever;
// - the new file is a run file (platform/RunFiles.h): locked until it is
//   in place, so that a killed run's is removed by the next run writing
//   into that folder.
// A failure is an errno value (or kNotRegularFile) kept in error(): later
// writes and commit do nothing and the new file is removed. Destroyed
// without a successful commit, the new file is removed and path is left as
// it was. Not for use by two threads at once.
class PLAT_API ReplacingFile {
 public:
  explicit ReplacingFile(const std::string& path, std::string_view prefix = ".olvsave",
                         FileCalls calls = {});
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False (and error() set) once anything failed.
  bool write(const void* data, std::size_t size);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

  // fsync and close: the new file is complete and on disk, not yet in
  // place (for files put in place together). 0 or the errno value.
  int finish();

  // finish (unless done), rename onto the target, fsync of its folder: 0,
  // or the errno value of the first failure (also of an earlier write).
  int commit();

  // Stops without replacing anything: the new file is removed.
  void abandon();
  // The file stays owner-only (0600) once in place: it is another
  // temporary file of the caller's, not a saved one.
  void keepPrivate() { keepPrivate_ = true; }

  int error() const { return err_; }
  // The file that is replaced: path, or the file a link at path names.
  const std::string& target() const { return target_; }
  // The new file (empty once committed or removed).
  const std::string& temporary() const { return temp_; }

 private:
  void fail(int err);

  std::string target_;
  std::string temp_;
  RunFileHold hold_;  // the new file's lock, held until it is renamed or removed
  FileCalls calls_;
  bool keepPrivate_ = false;
  int fd_ = -1;
  int err_ = 0;
};

// The steps of ReplacingFile, for a writer that keeps its own new file (one
// it also reads back, or locks): writeWhole writes all of data to fd,
// retrying after EINTR, a write that takes nothing being EIO (0 or the
// errno value); syncFileAndClose syncs and closes fd (0 or the
// errno value; fd is closed either way); moveIntoPlace renames temp onto
// target unless target now exists as something other than a regular file
// (EISDIR, kNotRegularFile), then syncs the folder. temp is left to the
// caller on failure.
PLAT_API int writeWhole(int fd, const void* data, std::size_t size, const WriteCall& write = {});
PLAT_API int syncFileAndClose(int fd, SyncCall fsync = nullptr);
PLAT_API int moveIntoPlace(const std::string& temp, const std::string& target,
                           RenameCall rename = nullptr);

// path replaced by bytes under the rules of ReplacingFile: 0, or the errno
// value of the failure (kNotRegularFile for a target that is no regular
// file); fileWriteErrorReason words it.
PLAT_API int replaceFile(const std::string& path, std::string_view bytes,
                         std::string_view prefix = ".olvsave", FileCalls calls = {});

}  // namespace plat
