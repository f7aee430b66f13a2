#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/FileReplace.h"
#include "platform/RunFiles.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

std::set<std::string> entries(const TempFolder& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.path())) names.insert(e.path().filename());
  return names;
}

std::set<std::string> runFiles(const TempFolder& folder) {
  std::set<std::string> names;
  for (const std::string& n : entries(folder))
    if (plat::isRunFileName(n)) names.insert(n);
  return names;
}

// A child that starts saving path, tells the parent (through the pipe)
// that its new file is written, and waits at a gate: a run at work. The
// parent kills it or opens the gate, after which it completes the save.
struct SavingChild {
  pid_t pid = -1;
  int gate = -1;  // written by the parent: the child goes on

  explicit SavingChild(const std::string& path) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) std::abort();
    pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      plat::ReplacingFile file(path);
      file.write(std::string(10000, 'x'));
      char c = 1;
      if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
      ::_exit(file.commit() == 0 ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    gate = go[1];
    char c;
    if (::read(ready[0], &c, 1) != 1) ADD_FAILURE() << "the child did not start its save";
    ::close(ready[0]);
  }
  int finish() {
    char c = 1;
    if (::write(gate, &c, 1) != 1) return -1;
    return wait();
  }
  int kill() {
    ::kill(pid, SIGKILL);
    return wait();
  }
  int wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(gate);
    pid = -1;
    return status;
  }
  ~SavingChild() {
    if (pid > 0) kill();
  }
};

// The temporary file of a killed run is removed by the next run that
// writes into its folder; that of a run still at work is kept, and that
// run still puts its file in place.
TEST(RunFiles, AKilledRunsFileIsRemovedByTheNextAndALiveRunsIsKept) {
  TempFolder folder;
  SavingChild dead(folder / "zabity.swd");
  const std::set<std::string> deadFiles = runFiles(folder);
  ASSERT_EQ(deadFiles.size(), 1u);
  const int killed = dead.kill();
  ASSERT_TRUE(WIFSIGNALED(killed));
  EXPECT_EQ(runFiles(folder), deadFiles) << "a killed run leaves its temporary file";

  SavingChild live(folder / "zywy.swd");
  std::set<std::string> liveFiles = runFiles(folder);
  for (const std::string& n : deadFiles) liveFiles.erase(n);
  ASSERT_EQ(liveFiles.size(), 1u);

  ASSERT_EQ(plat::replaceFile(folder / "nastepny.swd", "next"), 0);
  EXPECT_EQ(runFiles(folder), liveFiles);
  EXPECT_EQ(readFile(folder / "nastepny.swd"), "next");

  EXPECT_EQ(live.finish(), 0);
  EXPECT_EQ(readFile(folder / "zywy.swd"), std::string(10000, 'x'));
  EXPECT_EQ(entries(folder), (std::set<std::string>{"nastepny.swd", "zywy.swd"}));
}

// Only what is certainly a dead run's file goes: named as a run file, a
// regular file of this user, still of its owner-only mode, lock free.
TEST(RunFiles, OnlyLeftoverRunFilesAreRemoved) {
  TempFolder folder, elsewhere;
  const std::set<std::string> removed = {"~olvAb12Cd.tmp", ".dane.swd.~olvZ9y8X7.tmp",
                                         "TMPq1W2e3.$$$"};
  for (const std::string& n : removed) writeFile(folder / n, "x");
  std::set<std::string> kept = {
      "TMP12.$$$",           // the window's copy of a report, kept for the user
      ".a~olvAb12C.tmp",     // five random characters
      ".b~olvAb12C-.tmp",    // not one of mkstemp's characters
      "dane~olvAb12Cd.swd",  // not a temporary file's suffix
      "TMPq1W2e3.tmp",      ".session.tmp", "notes.txt", "TMPq1W2e3x.$$$",
  };
  for (const std::string& n : kept) writeFile(folder / n, "x");
  for (const std::string& n : removed) ::chmod((folder / n).c_str(), 0600);
  for (const std::string& n : kept) ::chmod((folder / n).c_str(), 0600);

  // A report handed over to the user (its save failed), whatever the
  // umask: no longer a run file. Other run files are never handed over:
  // complete but not yet renamed, of the plain mode, they still go.
  writeFile(folder / "TMPh4N6d8.$$$", "report");
  ::chmod((folder / "TMPh4N6d8.$$$").c_str(), 0600);
  plat::handOverRunFile(folder / "TMPh4N6d8.$$$");
  for (const mode_t mask : {mode_t(022), mode_t(077)}) {
    const mode_t old = ::umask(mask);
    const std::string name = "TMPumask" + std::to_string(mask % 10) + ".$$$";
    writeFile(folder / name, "report");
    ::chmod((folder / name).c_str(), 0600);
    plat::handOverRunFile(folder / name);
    ::umask(old);
    kept.insert(name);
  }
  writeFile(folder / ".c.swd.~olvPlain1.tmp", "x");
  ::chmod((folder / ".c.swd.~olvPlain1.tmp").c_str(), 0644);
  kept.insert("TMPh4N6d8.$$$");

  // Locked by a run at work (this process holds it).
  writeFile(folder / "~olvLive12.tmp", "x");
  ::chmod((folder / "~olvLive12.tmp").c_str(), 0600);
  const int liveFd = ::open((folder / "~olvLive12.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(liveFd, 0);
  ASSERT_EQ(::flock(liveFd, LOCK_SH), 0);
  kept.insert("~olvLive12.tmp");

  // Not regular files: a link to a file elsewhere (neither goes), a
  // folder, a FIFO (no writer: a sweep that waited on it would hang).
  writeFile(elsewhere / "cel", "target");
  ::chmod((elsewhere / "cel").c_str(), 0600);
  fs::create_symlink(elsewhere / "cel", folder / "~olvLink12.tmp");
  fs::create_directory(folder / "~olvDir123.tmp");
  ASSERT_EQ(::mkfifo((folder / "~olvFifo12.tmp").c_str(), 0600), 0);
  kept.insert({"~olvLink12.tmp", "~olvDir123.tmp", "~olvFifo12.tmp"});

  // Another user's (in a shared folder such as /tmp): not ours to judge.
  if (::geteuid() == 0) {
    writeFile(folder / "TMPn0b0dy.$$$", "x");
    ::chmod((folder / "TMPn0b0dy.$$$").c_str(), 0600);
    ASSERT_EQ(::chown((folder / "TMPn0b0dy.$$$").c_str(), 65534, 65534), 0);
    kept.insert("TMPn0b0dy.$$$");
  }

  plat::removeDeadRunFiles(folder.path());
  EXPECT_EQ(entries(folder), kept);
  EXPECT_EQ(readFile(elsewhere / "cel"), "target");
  EXPECT_EQ(readFile(folder / "TMPh4N6d8.$$$"), "report");

  ::close(liveFd);
  plat::removeDeadRunFiles(folder.path());
  kept.erase("~olvLive12.tmp");
  EXPECT_EQ(entries(folder), kept) << "its lock free, a live run's file is a dead run's";
}

// The names the suite gives its temporary files are the names the sweep
// looks for, also when a long target's name is cut to make room.
TEST(RunFiles, EveryTemporaryFileIsNamedAsARunFile) {
  TempFolder folder;
  const std::string longName = std::string(250, 'd') + ".swd";
  for (const std::string& target : {std::string("krotki.swd"), longName}) {
    SCOPED_TRACE(target.size());
    plat::ReplacingFile file(folder / target, "." + target + ".");
    ASSERT_EQ(file.error(), 0);
    EXPECT_TRUE(plat::isRunFileName(plat::extractFileName(file.temporary()))) << file.temporary();
  }
  struct Made {
    const char* prefix;
    const char* mark;
    const char* suffix;
  };
  for (const Made& m : {Made{"TMP", "", ".$$$"}, Made{"", "~olv", ".tmp"}}) {
    std::string path;
    const int fd = plat::createRunFile(folder.path(), m.prefix, m.mark, m.suffix, path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(plat::isRunFileName(plat::extractFileName(path))) << path;
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Made locked: a sweep cannot take it.
    const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    ::close(fd);
  }
}

}  // namespace
