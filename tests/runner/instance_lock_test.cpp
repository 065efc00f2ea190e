/*
 * Tests the single-instance lock: the lock file name derived from an X display name, a lock on
 * that file that admits one holder at a time across processes and is freed when its holder dies,
 * and the choice of folder for the file when $XDG_RUNTIME_DIR is missing or unusable. InstanceLock
 * reports acquired, heldElsewhere or unavailable through outcome(), and error() gives the reason
 * for the last. Each test works inside a QTemporaryDir; the cross-process tests fork children that
 * use only raw system calls and report back through an exit status or a pipe.
 */
#include "runner/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

using namespace tuvo;

namespace {

TEST(InstanceLockTest, EachDisplayServerHasALockFileOfItsOwn) {
  struct Case {
    const char* display;
    const char* file;
  };
  for (const Case& c : {
           // The screen number after the dot is dropped and "unix" means the local server, so the
           // first three cases share one file; a host name stays in the name, with "/" turned into
           // "_".
           Case{":0", "desktop-tuvo-:0.lock"},
           // Another screen of the same server, and Xlib's explicit name of the local socket.
           Case{":0.1", "desktop-tuvo-:0.lock"},
           Case{"unix:0", "desktop-tuvo-:0.lock"},
           Case{":99", "desktop-tuvo-:99.lock"},
           Case{":9", "desktop-tuvo-:9.lock"},
           // A server on another host (ssh forwarding) is not the local one of that number.
           Case{"localhost:10.0", "desktop-tuvo-localhost:10.lock"},
           Case{"host/x:1", "desktop-tuvo-host_x:1.lock"},
       }) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(instanceLockFileName(c.display), c.file);
  }
}

// A second open of the lock file, in this process or another, is a second companion.
TEST(InstanceLockTest, WhileOneHoldsTheLockNoOtherGetsItAndOnceReleasedTheNextDoes) {
  QTemporaryDir folder;
  const std::string path = folder.path().toStdString() + "/desktop-tuvo-:5.lock";
  auto first = std::make_unique<InstanceLock>(path);
  ASSERT_EQ(first->outcome(), InstanceLock::Outcome::acquired) << first->error();
  // A second InstanceLock in the same process opens the file again and is refused all the same, so
  // the lock is not shared within one process.
  EXPECT_EQ(InstanceLock(path).outcome(), InstanceLock::Outcome::heldElsewhere);

  // Another process, with the kernel's own calls only (it is a fork of a threaded one).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit status 0 only if the file opened and flock was refused with EWOULDBLOCK, which means
    // the lock is still held; failing to open it, or getting the lock, both give 1. _exit skips
    // the child's exit handlers.
    const int fd = ::open(path.c_str(), O_RDWR);
    _exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process got the lock";

  first.reset();
  // Releasing the lock does not delete its file.
  EXPECT_TRUE(std::filesystem::exists(path)) << "the file stays for the next start";
  EXPECT_EQ(InstanceLock(path).outcome(), InstanceLock::Outcome::acquired);
}

TEST(InstanceLockTest, AHolderThatIsKilledLeavesTheLockFree) {
  QTemporaryDir folder;
  const std::string path = folder.path().toStdString() + "/desktop-tuvo-:5.lock";
  // The pipe makes the parent wait until the child has tried the lock, so the parent never tests
  // before the child's flock.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    const char locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    // A failed write shows up as the parent's read not returning 1 byte.
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &locked, 1);
    // Keeps the descriptor, and so the lock, open until the parent kills the child.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(locked, 'y');
  EXPECT_EQ(InstanceLock(path).outcome(), InstanceLock::Outcome::heldElsewhere);

  ASSERT_EQ(kill(holder, SIGKILL), 0);
  // Waiting for the killed child means the kernel has closed its descriptors, and so released its
  // lock, before the next acquire.
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
  EXPECT_EQ(InstanceLock(path).outcome(), InstanceLock::Outcome::acquired);
}

TEST(InstanceLockTest, ALockFileThatCannotBeMadeSaysWhy) {
  QTemporaryDir folder;
  const InstanceLock lock(folder.path().toStdString() + "/missing/desktop-tuvo-:0.lock");
  EXPECT_EQ(lock.outcome(), InstanceLock::Outcome::unavailable);
  // The missing folder is not created, so opening the file fails with ENOENT and error() holds its
  // system message.
  EXPECT_EQ(lock.error(), "No such file or directory");
}

// Without $XDG_RUNTIME_DIR the lock goes to a private folder of the user's under the fallback
// root; one that someone could have put there for the user is not used.
TEST(InstanceLockTest, WithoutARuntimeFolderTheLockGoesToAPrivateFolderOfTheUsers) {
  const std::string own = "desktop-tuvo-" + std::to_string(getuid());
  // What the test puts at the user's folder path before asking for the folder.
  enum class Before { nothing, looseFolder, file, link };
  struct Case {
    const char* what;
    const char* runtimeDir;
    Before before;
    bool usable;
    const char* notice;  // the start of the notice
  };
  for (const Case& c : {
           Case{"unset", nullptr, Before::nothing, true,
                "Desktop Tuvo: XDG_RUNTIME_DIR is not set;"},
           Case{"empty", "", Before::nothing, true, "Desktop Tuvo: XDG_RUNTIME_DIR is not set;"},
           Case{"relative", "run/user", Before::nothing, true,
                "Desktop Tuvo: XDG_RUNTIME_DIR is not an absolute path;"},
           Case{"a folder open to others", nullptr, Before::looseFolder, true,
                "Desktop Tuvo: XDG_RUNTIME_DIR is not set;"},
           Case{"a file in the way", nullptr, Before::file, false,
                "Desktop Tuvo: XDG_RUNTIME_DIR is not set and "},
           Case{"a link to another folder", nullptr, Before::link, false,
                "Desktop Tuvo: XDG_RUNTIME_DIR is not set and "},
       }) {
    SCOPED_TRACE(c.what);
    QTemporaryDir root;
    const std::string rootPath = root.path().toStdString();
    const std::string folder = rootPath + "/" + own;
    switch (c.before) {
      case Before::nothing:
        break;
      case Before::looseFolder:
        // The chmod follows mkdir because the umask can strip group and other bits from the mode
        // mkdir is given.
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        break;
      case Before::file:
        // Leaves a regular file where the folder would go.
        ASSERT_EQ(close(open(folder.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
        break;
      case Before::link:
        ASSERT_EQ(mkdir((rootPath + "/elsewhere").c_str(), 0700), 0);
        // The link points at a folder the test made itself; it is still refused.
        ASSERT_EQ(symlink((rootPath + "/elsewhere").c_str(), folder.c_str()), 0);
        break;
    }
    // A null runtimeDir stands for an unset variable; rootPath is the fallback root the private
    // folder goes under.
    const InstanceLockFolder found = instanceLockFolder(c.runtimeDir, rootPath);
    EXPECT_TRUE(found.notice.starts_with(c.notice)) << found.notice;
    // An unusable folder gives an empty path, and the notice says the companion starts without the
    // check.
    if (!c.usable) {
      EXPECT_EQ(found.path, "");
      EXPECT_NE(found.notice.find("starting without the check for another companion"),
                std::string::npos)
          << found.notice;
      continue;
    }
    EXPECT_EQ(found.path, folder);
    EXPECT_NE(found.notice.find(folder), std::string::npos) << found.notice;
    struct stat info;
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // lstat reads the path itself, not a link's target; the mode ends as 0700 even where the test
    // left the folder at 0777.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST(InstanceLockTest, AnAbsoluteRuntimeFolderIsUsedAsItIs) {
  // With an absolute runtime folder the fallback root is not used, so a root that does not exist
  // does not matter and no notice is given.
  const InstanceLockFolder found = instanceLockFolder("/run/user/1000", "/nonexistent");
  EXPECT_EQ(found.path, "/run/user/1000");
  EXPECT_EQ(found.notice, "");
}

}  // namespace
