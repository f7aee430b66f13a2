// Temporary files of a running program: a report being written, a merge's
// result, the new copy of a file being saved. A run that is killed leaves
// them behind, and nothing else would ever remove them (a few kills left
// hundreds of megabytes in one folder). So each is marked in use for as
// long as its run lives: a shared flock taken as the file is made. The lock
// belongs to the open file, not to the process: it lasts while its
// descriptor or any duplicate of it is open, and goes when the last one is
// closed, also when the process dies. A run that makes such a file in a
// folder first removes the ones there whose lock is free.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/Export.h"

namespace plat {

// The run files' names: a report being written "TMP??????.$$$", and every
// other one ending in kRunFileMark + "??????.tmp" (a merge's result is
// "~olv??????.tmp", a saved file's new copy "." + its name + "." before the
// mark); each ? one of mkstemp's letters and digits.
inline constexpr std::string_view kRunFileMark = "~olv";
PLAT_API bool isRunFileName(std::string_view name);

// Makes a run file in folder as createTempFile does (exclusive creation,
// mode 0600, close-on-exec, open for reading and writing): the name is
// prefix (cut to fit the folder's name limit) + mark + six random
// characters + suffix. The descriptor comes back holding the shared lock.
// Before the first run file of this process in that folder, the run files
// of runs that are gone are removed there (removeDeadRunFiles). Returns the
// descriptor and sets path; -1 with errno set on failure.
PLAT_API int createRunFile(const std::string& folder, std::string_view prefix,
                           std::string_view mark, std::string_view suffix, std::string& path);

// Removes from folder the run files that are left over: regular files (not
// links) of this user, named as run files, locked by no one, and for a
// report still of the owner-only mode it was made with (a report handed
// over keeps its data: see handOverRunFile).
PLAT_API void removeDeadRunFiles(const std::string& folder);

// Removes each regular file of folder whose name matches and whose lock is
// free (flock LOCK_EX | LOCK_NB succeeds), provided it is still the same
// file under its name once locked, and accept (when given) takes its name
// and status. What cannot be removed stays; it costs only its space.
PLAT_API void removeUnlockedFiles(
    const std::string& folder, const std::function<bool(std::string_view name)>& matches,
    const std::function<bool(std::string_view name, const struct ::stat&)>& accept = {});

// A run file that the program hands over instead of removing it (a report
// whose save failed, named to the user as where it stayed) takes the mode
// of a plain creation, or owner read-only when that is 0600 itself: it is
// no longer removed as left over.
PLAT_API void handOverRunFile(const std::string& path);

// Keeps a run file's lock while the descriptor it was written through is
// closed before the file is renamed or removed (closing first is how its
// close errors are seen): holds a duplicate of that descriptor until
// release or destruction.
class PLAT_API RunFileHold {
 public:
  RunFileHold() = default;
  explicit RunFileHold(int fd);
  ~RunFileHold() { release(); }
  RunFileHold(RunFileHold&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RunFileHold& operator=(RunFileHold&& other) noexcept;
  RunFileHold(const RunFileHold&) = delete;
  RunFileHold& operator=(const RunFileHold&) = delete;

  void release();

 private:
  int fd_ = -1;
};

}  // namespace plat
