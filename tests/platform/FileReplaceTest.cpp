/*
 * Tests the saving of a whole file through a temporary beside it. Each case of the first test
 * prepares a fresh folder and may swap in its own write or rename calls through plat::FileCalls.
 * It runs replaceFile in one of three ways: plainly, in a forked child under an unprivileged user,
 * or under a file size limit. It then checks the error, the bytes and mode at the checked path,
 * that a link stays a link, and that no ".olvsave" file is left. The second test drives
 * ReplacingFile's steps: construct, write, commit, and destruction without a commit.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/FileReplace.h"
#include "platform/FileSystem.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"

namespace {

using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

// Reset for each case and checked to stay below 1000, so a replacement that keeps retrying
// zero-length writes shows up as a failure.
int g_writeCalls = 0;

// Reports 0 bytes written for the first 1000 calls, then fails with ENOSYS; the case expects EIO,
// so the replacement must give up well before that.
ssize_t writeNothing(int, const void*, std::size_t) {
  // A writer that retried this for ever would never end the test.
  if (++g_writeCalls <= 1000) return 0;
  errno = ENOSYS;
  return -1;
}

// Passes on at most one byte per call, so the whole content arrives only if the caller loops over
// partial writes.
ssize_t writeOneByte(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size > 0 ? 1 : 0);
}

// Fails every rename with EXDEV; the case expects that errno returned and the old content kept.
int renameAcrossDevices(const char*, const char*) {
  errno = EXDEV;
  return -1;
}

// The umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// If stat fails, st stays zeroed and 0 is returned.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// lstat examines the link itself rather than its target.
bool isLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Temporary files of the replacement left anywhere in folder.
int temporaries(const TempFolder& folder) {
  int n = 0;
  // rfind at position 0 is a prefix test, so any name beginning with ".olvsave" counts, at any
  // depth.
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder.path()))
    if (e.path().filename().string().rfind(".olvsave", 0) == 0) ++n;
  return n;
}

// Runs replaceFile with the rights of nobody (root writes into any folder):
// its errno value, or -1 when no unprivileged user can be taken.
int replaceAsNobody(const std::string& path, const std::string& bytes) {
  // Forked so that dropping to the unprivileged user leaves the test process's rights unchanged.
  // Exit 255 means the switch failed. kNotRegularFile travels as 254 and is mapped back by the
  // caller. Any other errno is the exit status, and 0 means success.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0) {
      const gid_t nobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        ::_exit(255);
    }
    const int err = plat::replaceFile(path, bytes);
    ::_exit(err == plat::kNotRegularFile ? 254 : err);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that did not exit normally counts as having no user to run as.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

// Every way a saved file can end: the target afterwards, what stands at the
// given path (a link stays a link), and no temporary file left behind.
TEST(ReplaceFile, WritesTheWholeFileOrLeavesTheTargetAsItWas) {
  // Expected mode of every successful save, e.g. umask 022 gives 0644, even where the old file was
  // 0600.
  const mode_t plainMode = 0666 & ~currentUmask();
  struct Case {
    const char* name;
    // Prepares the folder; returns the path to save to.
    std::function<std::string(TempFolder&)> setup;
    plat::FileCalls calls;
    int expected;
    // Where the bytes must be (or the old content stays) and what it holds.
    const char* checked;
    const char* content;
    bool asNobody = false;
    bool limitSize = false;
  };
  // Non-ASCII bytes and a CRLF ending; a case content of "new" stands for these bytes.
  const std::string bytes = "nowa zawartość\r\n";
  const Case cases[] = {
      {"new file", [](TempFolder& f) { return f / "out.txt"; }, {}, 0, "out.txt", "new"},
      {"replaced file",
       [](TempFolder& f) {
         writeFile(f / "out.txt", "old content, longer than the new one.....");
         ::chmod((f / "out.txt").c_str(), 0600);
         return f / "out.txt";
       },
       {},
       0,
       "out.txt",
       "new"},
      {"link to a regular file",
       [](TempFolder& f) {
         writeFile(f / "real.txt", "old");
         ::symlink((f / "real.txt").c_str(), (f / "link.txt").c_str());
         return f / "link.txt";
       },
       {},
       0,
       "real.txt",
       "new"},
      {"short writes",
       [](TempFolder& f) { return f / "out.txt"; },
       {&writeOneByte, nullptr},
       0,
       "out.txt",
       "new"},
      {"folder",
       [](TempFolder& f) {
         ::mkdir((f / "dir").c_str(), 0755);
         return f / "dir";
       },
       {},
       EISDIR,
       nullptr,
       nullptr},
      {"FIFO",
       [](TempFolder& f) {
         ::mkfifo((f / "fifo").c_str(), 0600);
         return f / "fifo";
       },
       {},
       plat::kNotRegularFile,
       nullptr,
       nullptr},
      {"link to a device",
       [](TempFolder& f) {
         ::symlink("/dev/null", (f / "dev").c_str());
         return f / "dev";
       },
       {},
       plat::kNotRegularFile,
       nullptr,
       nullptr},
      {"full disk",
       [](TempFolder& f) {
         writeFile(f / "out.txt", "old");
         return f / "out.txt";
       },
       {},
       EFBIG,
       "out.txt",
       "old",
       false,
       true},
      {"read-only folder",
       [](TempFolder& f) {
         ::chmod(f.path().c_str(), 0755);
         ::mkdir((f / "ro").c_str(), 0755);
         // The outer folder is made traversable for the unprivileged user; ro is then made 0555,
         // so no temporary can be created beside the target and EACCES is expected.
         writeFile(f / "ro/out.txt", "old");
         ::chmod((f / "ro").c_str(), 0555);
         return f / "ro/out.txt";
       },
       {},
       EACCES,
       "ro/out.txt",
       "old",
       true},
      {"failed rename",
       [](TempFolder& f) {
         writeFile(f / "out.txt", "old");
         return f / "out.txt";
       },
       {nullptr, &renameAcrossDevices},
       EXDEV,
       "out.txt",
       "old"},
      {"write returning 0",
       [](TempFolder& f) {
         writeFile(f / "out.txt", "old");
         return f / "out.txt";
       },
       {&writeNothing, nullptr},
       EIO,
       "out.txt",
       "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = c.setup(folder);
    const bool wasLink = isLink(path);
    g_writeCalls = 0;
    int err = 0;
    if (c.asNobody) {
      err = replaceAsNobody(path, bytes);
      if (err < 0) {
        ADD_FAILURE() << "no unprivileged user to run as";
        continue;
      }
      if (err == 254) err = plat::kNotRegularFile;
    } else if (c.limitSize) {
      // Writes past 4 bytes fail, so the new bytes cannot be saved and the 3-byte old content must
      // survive with EFBIG.
      testsupport::FileSizeLimit limit(4);
      ASSERT_TRUE(limit);
      err = plat::replaceFile(path, bytes, ".olvsave", c.calls);
    } else {
      err = plat::replaceFile(path, bytes, ".olvsave", c.calls);
    }
    EXPECT_EQ(err, c.expected);
    EXPECT_LT(g_writeCalls, 1000);
    EXPECT_EQ(isLink(path), wasLink);
    if (c.checked) {
      const std::string checked = folder / c.checked;
      EXPECT_EQ(readFile(checked), std::string(c.content) == "new" ? bytes : c.content);
      if (err == 0) {
        EXPECT_EQ(modeOf(checked), plainMode);
      }
    }
    EXPECT_EQ(temporaries(folder), 0) << "a temporary file was left";
    ::chmod((folder / "ro").c_str(), 0755);
  }
}

// The streaming steps: a target that turns into a folder while the file is
// written is not replaced, and a file never committed leaves nothing behind.
TEST(ReplacingFile, ChecksTheTargetAgainBeforeTheRenameAndCleansUpWhenAbandoned) {
  TempFolder folder;
  {
    plat::ReplacingFile file(folder / "out");
    ASSERT_EQ(file.error(), 0);
    EXPECT_TRUE(file.write("part one "));
    // The target becomes a folder only after writing began, so commit has to check it again and
    // refuse with EISDIR.
    ASSERT_EQ(::mkdir((folder / "out").c_str(), 0755), 0);
    EXPECT_TRUE(file.write("part two"));
    EXPECT_EQ(file.commit(), EISDIR);
    EXPECT_TRUE(file.temporary().empty());
  }
  // Only the folder made above remains; the temporary was removed when the commit failed.
  EXPECT_EQ(folder.entries(), 1u);
  {
    plat::ReplacingFile file(folder / "other");
    EXPECT_TRUE(file.write("never committed"));
  }
  // Destroying an uncommitted file removes its temporary, so the count is still 1.
  EXPECT_EQ(folder.entries(), 1u);
  plat::ReplacingFile file(folder / "third");
  EXPECT_TRUE(file.write("a"));
  EXPECT_TRUE(file.write("b"));
  EXPECT_EQ(file.commit(), 0);
  EXPECT_EQ(readFile(folder / "third"), "ab");
  // A second commit on an already committed file reports EBADF.
  EXPECT_EQ(file.commit(), EBADF);
}

}  // namespace
