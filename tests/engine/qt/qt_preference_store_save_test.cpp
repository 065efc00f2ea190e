// How the preference store saves: one file replacement per turn of the event loop, locks that
// never block the loop, failures that say why, and what a crash leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRect>
#include <QSettings>
#include <QSysInfo>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>

#include "engine/core/debug_log.h"
#include "engine/qt/qt_preference_store.h"
#include "engine/testing/recording_file_system.h"
#include "tests/engine/qt/preference_store_support.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

using test::HangGuard;
using test::QtPreferenceStoreTest;
using test::readFile;
using test::RecordingFileSystem;
using test::writeFile;
using Lines = std::vector<std::string>;

// Fixture for save tests at the default path; SetUp creates the folder so that files and locks can
// be planted beside the preference file before a store exists.
class PreferenceSaveTest : public QtPreferenceStoreTest {
 protected:
  void SetUp() override {
    QtPreferenceStoreTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(folder()));
  }
  QString path() const { return QtPreferenceStore::defaultFilePath(); }
  // The lock file a store and a QLockFile of another writer both use, as the tests that hold a
  // QLockFile on this path show.
  QString lockPath() const { return path() + ".lock"; }
  QString folder() const { return QFileInfo(path()).path(); }
  // Files only, so a test can check by name that no lock or temporary file is left behind.
  QStringList filesInFolder() const { return QDir(folder()).entryList(QDir::Files); }

  // Given only to stores built with an explicit path; default stores use the real file system.
  std::shared_ptr<RecordingFileSystem> files = std::make_shared<RecordingFileSystem>();
};

// Folds a write's state into one string: still waiting, saved, or the error's description, so one
// expectation covers both completion and reason.
std::string failureOf(const Future<void>& write) {
  if (!write.isCompleted()) return "(still waiting)";
  return write.isFailed() ? describeException(write.errorOrNull()) : "(saved)";
}

// The program a process runs, as a QLockFile of that process names it.
QByteArray programOf(qint64 pid) {
  // Reads the /proc/<pid>/exe link and keeps only the file name, which is how the lock text names
  // the program.
  return QFileInfo(QFile::symLinkTarget("/proc/" + QString::number(pid) + "/exe"))
      .fileName()
      .toUtf8();
}

// A lock as a QLockFile of process `pid` writes it, by default on this machine in this boot.
QByteArray lockText(qint64 pid, const QByteArray& host = QSysInfo::machineHostName().toUtf8(),
                    const QByteArray& machine = QSysInfo::machineUniqueId(),
                    const QByteArray& boot = QSysInfo::bootUniqueId()) {
  // Five newline-terminated lines: pid, program, host, machine id and boot id. The cases below
  // change host, machine or boot to make a lock from another place or an earlier boot.
  return QByteArray::number(pid) + '\n' + programOf(pid) + '\n' + host + '\n' + machine + '\n' +
         boot + '\n';
}

// The id of a process that has ended (and been reaped) just now.
qint64 endedProcess() {
  // The child exits at once and waitpid reaps it, so the returned pid no longer names the process
  // that was created.
  const pid_t pid = ::fork();
  // _exit skips the child's exit handlers and the copy of the test framework's state, so the child
  // leaves without side effects.
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// ---------------------------------------------------------------------------------------------
// Locks

struct LockCase {
  // Parameter name, printed by PrintTo and used as the test's suffix.
  const char* name;
  // What the lock file holds; none for a lock that a live QLockFile of this process holds, as a
  // QSettings of another program would.
  std::function<QByteArray()> contents;
  // Why a stale lock is removed, with "{pid}" for the process it names; empty for a live lock.
  std::string why;
};

void PrintTo(const LockCase& c, std::ostream* os) {
  *os << c.name;
}

class LockOnTheFile : public PreferenceSaveTest, public ::testing::WithParamInterface<LockCase> {};

// A stale lock is removed at once and the save completes within the first flush; a live lock keeps
// the save waiting on fake timers until it is released.
TEST_P(LockOnTheFile, NeverBlocksTheLoopAStaleOneGoesAtOnceALiveOneIsWaitedForOnTimers) {
  const LockCase& c = GetParam();
  // A store that blocks in a call would hang the test; the guard's alarm ends the run after 60
  // seconds instead.
  HangGuard guard;
  std::optional<QLockFile> holder;
  QByteArray contents;
  // Either a planted lock file with the case's text, or a real QLockFile taken by this process.
  if (c.contents) {
    contents = c.contents();
    writeFile(lockPath(), contents);
  } else {
    holder.emplace(lockPath());
    // tryLock(0) returns at once, and the lock must be held for the live case to mean anything.
    ASSERT_TRUE(holder->tryLock(0));
  }
  QtPreferenceStore store;
  DebugLogCapture log;

  const auto started = std::chrono::steady_clock::now();
  const Future<void> write = store.setString("name", "Ada");
  write.ignore();
  rt.loop().flushMicrotasks();
  // The first attempt runs inside flushMicrotasks; one second of wall time bounds it, so a store
  // that sleeps or spins on the lock fails here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "the save blocked the loop";
  // The new value is answered from memory at once, before the save is known to have finished.
  EXPECT_EQ(store.getString("name"), "Ada");

  if (!c.why.empty()) {
    EXPECT_EQ(failureOf(write), "(saved)");
    // A new store reads the file, so the value reached disk.
    EXPECT_EQ(QtPreferenceStore().getString("name"), "Ada");
    // Both the stale lock and the store's own lock are gone.
    EXPECT_FALSE(QFile::exists(lockPath()));
    std::string why = c.why;
    if (const auto at = why.find("{pid}"); at != std::string::npos) {
      // Replaces "{pid}" with the lock's first line; for endedProcess that is the reaped child's
      // pid.
      why.replace(at, 5, contents.left(contents.indexOf('\n')).toStdString());
    }
    EXPECT_EQ(log.lines(),
              Lines{"Removed the stale lock " + lockPath().toStdString() + ": " + why});
    return;
  }
  // A live holder keeps its lock, and the save waits on the loop's timers, not in a call.
  rt.elapse(QtPreferenceStore::kLockRetryInterval * 10);
  EXPECT_EQ(failureOf(write), "(still waiting)");
  EXPECT_TRUE(QFile::exists(lockPath()));
  // Nothing reached the file while the lock was held.
  EXPECT_EQ(QtPreferenceStore().getString("name"), std::nullopt);
  // A live QLockFile is released by unlocking it; a planted live-process file is removed by hand.
  if (holder) {
    holder->unlock();
  } else {
    ASSERT_TRUE(QFile::remove(lockPath()));
  }
  // One more interval lets the next retry take the lock and save.
  rt.elapse(QtPreferenceStore::kLockRetryInterval);
  EXPECT_EQ(failureOf(write), "(saved)");
  EXPECT_EQ(QtPreferenceStore().getString("name"), "Ada");
  // Waiting on a live lock logs nothing.
  EXPECT_EQ(log.lines(), Lines{});
}

// Seventeen bytes that start with no number, so the lock names no process; the length is explicit
// because the bytes contain zeros.
const QByteArray kGarbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff", 17);

INSTANTIATE_TEST_SUITE_P(
    EveryKind, LockOnTheFile,
    ::testing::Values(
        // Its writer ended between creating it and writing it.
        LockCase{"empty", [] { return QByteArray(); }, "it is empty"},
        LockCase{"garbage", [] { return kGarbage; }, "it names no process"},
        // The process id is alive here, but on that host it names another process.
        LockCase{"otherHost",
                 [] { return lockText(::getpid(), "elsewhere.example", "another-machine"); },
                 "it was taken on host elsewhere.example"},
        LockCase{"earlierBoot",
                 [] {
                   // Same host and machine but another boot id, so even a live pid here cannot be
                   // the lock's writer.
                   return lockText(::getpid(), QSysInfo::machineHostName().toUtf8(),
                                   QSysInfo::machineUniqueId(), "an-earlier-boot");
                 },
                 "it was taken before the machine last started"},
        LockCase{"endedProcess", [] { return lockText(endedProcess()); },
                 "its process {pid} has ended"},
        // An id now used by another program: its writer has ended.
        LockCase{"reusedProcessId",
                 [] {
                   // The parent's pid is alive, but the second line names a program other than the
                   // one the parent runs, so the lock's writer is taken to have ended.
                   return QByteArray::number(::getppid()) + "\nDesktop_Tuvo_before\n" +
                          QSysInfo::machineHostName().toUtf8() + '\n';
                 },
                 "its process {pid} has ended"},
        LockCase{"thisProcessNotHoldingIt", [] { return lockText(::getpid()); },
                 "it names this process, which does not hold it"},
        // The test's parent (its runner or shell) stands for another live writer.
        LockCase{"liveProcess", [] { return lockText(::getppid()); }, ""},
        LockCase{"heldByQLockFile", nullptr, ""}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// A live lock makes the save fail only after kLockPatience, and every write queued behind it fails
// with the same reason.
TEST_F(PreferenceSaveTest, ALockALiveProcessKeepsFailsTheSaveAfterAWhileNamingItsHolder) {
  QtPreferenceStore store;
  // The file holds Old before the lock is taken, so the failure can be seen to keep it.
  ASSERT_TRUE(saved(store.setString("name", "Old")));
  QLockFile holder(lockPath());
  ASSERT_TRUE(holder.tryLock(0));

  const Future<void> write = store.setString("name", "New");
  write.ignore();
  rt.loop().flushMicrotasks();
  // One retry short of kLockPatience, the save is still waiting.
  rt.elapse(QtPreferenceStore::kLockPatience - QtPreferenceStore::kLockRetryInterval);
  ASSERT_EQ(failureOf(write), "(still waiting)");
  // Writes made while it waits go with it.
  const Future<void> later = store.setInt("count", 2);
  later.ignore();
  // Two more intervals pass kLockPatience. The QLockFile is held by this process, so the reason
  // names this test's own pid.
  rt.elapse(QtPreferenceStore::kLockRetryInterval * 2);
  const std::string reason =
      "its lock " + lockPath().toStdString() + " is held by process " + std::to_string(::getpid());
  EXPECT_EQ(failureOf(write), "Bad state: Could not save preference \"name\" to " +
                                  path().toStdString() + ": " + reason);
  EXPECT_EQ(failureOf(later), "Bad state: Could not save preference \"count\" to " +
                                  path().toStdString() + ": " + reason);
  // After the failure the store answers what the file holds: New and count are dropped from
  // memory.
  EXPECT_EQ(store.getString("name"), "Old");
  EXPECT_EQ(store.getInt("count"), std::nullopt);

  holder.unlock();
  // With the lock released, a new write saves normally.
  EXPECT_TRUE(saved(store.setString("name", "Newer")));
  EXPECT_EQ(QtPreferenceStore().getString("name"), "Newer");
}

// ---------------------------------------------------------------------------------------------
// Failures say why

struct Fault {
  // Parameter name, printed by PrintTo and used as the test's suffix.
  const char* name;
  // The file-system call that is made to fail, as counted by RecordingFileSystem.
  const char* call;
  // The errno the call fails with; its system message is reason.
  int error;
  // The path the failing call is on: "" for any.
  const char* pathEnd;
  // The text expected after the path in the error, the system's message for the errno.
  std::string reason;
};

void PrintTo(const Fault& f, std::ostream* os) {
  *os << f.name;
}

class FailingSave : public PreferenceSaveTest, public ::testing::WithParamInterface<Fault> {};

// Whatever step fails, the save's writes all fail with one reason, and the file, the folder and
// the store's answers are as before the save.
TEST_P(FailingSave, FailsEveryWriteOfTheSaveWithTheReasonAndLeavesTheFileAsItWas) {
  const Fault& f = GetParam();
  QtPreferenceStore store(path(), files);
  // Saved before any failure is set, so there is a known file to compare against.
  ASSERT_TRUE(saved(store.setString("name", "Old")));
  const QByteArray before = readFile(path());

  // From here the named call fails with the errno on paths ending in pathEnd; an empty pathEnd
  // matches every path.
  files->failOn(f.call, f.error, f.pathEnd);
  DebugLogCapture log;
  const Future<void> name = store.setString("name", "New");
  const Future<void> count = store.setInt("count", 2);
  // Only name drives the flush; count belongs to the same save and must fail with it.
  count.ignore();
  EXPECT_FALSE(saved(name));
  const std::string where = " to " + path().toStdString() + ": " + f.reason;
  EXPECT_EQ(failureOf(name), "Bad state: Could not save preference \"name\"" + where);
  EXPECT_EQ(failureOf(count), "Bad state: Could not save preference \"count\"" + where);
  // The store answers what the file holds; no lock and no temporary file is left.
  EXPECT_EQ(store.getString("name"), "Old");
  EXPECT_EQ(store.getInt("count"), std::nullopt);
  EXPECT_EQ(readFile(path()), before);
  // Only the preference file remains: no lock and no temporary file.
  EXPECT_EQ(filesInFolder(), QStringList{"preferences.conf"});
  // The failure is the caller's to report, once per save.
  EXPECT_EQ(log.lines(), Lines{});

  files->clearFailures();
  // After the failures are cleared, the same write saves, so a failure leaves no state that blocks
  // later saves.
  EXPECT_TRUE(saved(store.setString("name", "New")));
  EXPECT_EQ(QtPreferenceStore().getString("name"), "New");
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, FailingSave,
    ::testing::Values(Fault{"readOnlyFileSystem", "open", EROFS, ".lock", "Read-only file system"},
                      Fault{"folderWithoutPermission", "open", EACCES, ".lock",
                            "Permission denied"},
                      Fault{"diskFull", "write", ENOSPC, "", "No space left on device"},
                      // Space is often found missing only when the data goes to the disk.
                      Fault{"diskFullWhenSynced", "sync", ENOSPC, "", "No space left on device"},
                      Fault{"brokenDisk", "sync", EIO, "", "Input/output error"},
                      Fault{"renameRefused", "rename", EPERM, "", "Operation not permitted"},
                      // A file only its owner may read is never replaced by one anybody may.
                      Fault{"permissionsNotKept", "setMode", EPERM, "", "Operation not permitted"},
                      Fault{"closeFailed", "close", EIO, "", "Input/output error"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

struct Unreadable {
  // Parameter name, printed by PrintTo and used as the test's suffix.
  const char* name;
  // Makes the file at `path` (which holds a saved name) unreadable.
  std::function<void(RecordingFileSystem& files, const QString& path)> plant;
  // The reason in the single startup log line.
  std::string reason;
  // Why a save then fails.
  std::string saveReason;
};

void PrintTo(const Unreadable& u, std::ostream* os) {
  *os << u.name;
}

class UnreadableAtStartUp : public PreferenceSaveTest,
                            public ::testing::WithParamInterface<Unreadable> {};

// A file that cannot be read at startup is reported once, and no save writes over it until it has
// been read.
TEST_P(UnreadableAtStartUp, SaysWhyInOneLineAndNeverWritesOverTheUnreadFile) {
  const Unreadable& u = GetParam();
  writeFile(path(), "[General]\nname=string:Ada\n");
  // Plants the failure after the file exists, so the file holds Ada, which the store cannot see.
  u.plant(*files, path());
  DebugLogCapture log;
  QtPreferenceStore store(path(), files);
  EXPECT_EQ(log.lines(), Lines{"Preference file " + path().toStdString() + " could not be read: " +
                               u.reason + "; started with empty preferences"});
  // Nothing was read, so the store starts empty rather than taking the file's absence as fact.
  EXPECT_EQ(store.getString("name"), std::nullopt);

  const Future<void> write = store.setString("other", "x");
  // The save fails, because writing now would lose the unread Ada.
  EXPECT_FALSE(saved(write));
  EXPECT_EQ(failureOf(write), "Bad state: Could not save preference \"other\" to " +
                                  path().toStdString() + ": " + u.saveReason);
  // The unread file is left exactly as it was.
  EXPECT_EQ(readFile(path()), "[General]\nname=string:Ada\n");

  // Once it can be read, a save keeps what the file held.
  files->clearFailures();
  // Once the file can be read, the save reads it first, so its keys are kept alongside the new
  // one.
  EXPECT_TRUE(saved(store.setString("other", "x")));
  QtPreferenceStore reopened;
  EXPECT_EQ(reopened.getString("name"), "Ada");
  EXPECT_EQ(reopened.getString("other"), "x");
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, UnreadableAtStartUp,
    ::testing::Values(Unreadable{"fileWithoutPermission",
                                 [](RecordingFileSystem& files, const QString&) {
                                   // Only opening the preference file fails, so the save's error
                                   // says it could not be read first.
                                   files.failOn("open", EACCES, "/preferences.conf");
                                 },
                                 "Permission denied",
                                 "it could not be read first: Permission denied"},
                      Unreadable{"folderWithoutPermission",
                                 [](RecordingFileSystem& files, const QString& path) {
                                   // Every call inside the folder fails, so even the save's first
                                   // step fails and its error carries only the system's message.
                                   files.failInside(QFileInfo(path).path().toStdString(), EACCES);
                                 },
                                 "Permission denied", "Permission denied"}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// One replacement per save

TEST_F(PreferenceSaveTest, TheWritesOfOneTurnAreSavedAsOneReplacementWithOneSync) {
  // An explicit path, so every file-system call of the save is counted.
  QtPreferenceStore store(path(), files);
  const std::vector<Future<void>> writes = {store.setString("companion_character_type", "fennu"),
                                            store.remove("companion_character_index"),
                                            store.setInt("companion_variant_index", 4),
                                            store.setString("companion_player_name", "Ada"),
                                            store.setDouble("companion_window_x", -80),
                                            store.setDouble("companion_window_y", 312.5)};
  // Six writes in one turn: the first saved() runs one save for all six, and the rest are already
  // complete by then.
  for (const Future<void>& write : writes) EXPECT_TRUE(saved(write));
  // One rename and one sync for six writes shows they were saved as a single replacement.
  EXPECT_EQ(files->count("rename"), 1u);
  EXPECT_EQ(files->count("sync"), 1u);
  QtPreferenceStore reopened;
  EXPECT_EQ(reopened.getString("companion_character_type"), "fennu");
  EXPECT_EQ(reopened.getDouble("companion_window_y"), 312.5);

  // Writes of two turns are two saves.
  EXPECT_TRUE(saved(store.setDouble("companion_window_x", 1)));
  // Each saved() ends a turn, so these two writes are two saves, making three renames in all.
  EXPECT_TRUE(saved(store.setDouble("companion_window_y", 2)));
  EXPECT_EQ(files->count("rename"), 3u);
}

TEST_F(PreferenceSaveTest, AtEveryStepOfASaveTheFileHoldsEitherEveryOldKeyOrEveryNewOne) {
  QtPreferenceStore store(path(), files);
  // Makes three writes in one turn and returns the first; saved() on it flushes the one save that
  // carries all three.
  const auto saveAll = [&store](const std::string& character, double x, double y) {
    const Future<void> writes[] = {store.setString("companion_character_type", character),
                                   store.setDouble("companion_window_x", x),
                                   store.setDouble("companion_window_y", y)};
    return writes[0];
  };
  ASSERT_TRUE(saved(saveAll("mirul", 10, 20)));
  const QByteArray before = readFile(path());

  // A crash before any file-system call leaves what that call finds.
  std::vector<QByteArray> atEachCall;
  // Before each file-system call of the second save, records what the file holds, which is what a
  // crash at that moment would leave.
  files->beforeEach = [&](const std::string&) { atEachCall.push_back(readFile(path())); };
  ASSERT_TRUE(saved(saveAll("dravit", 30, 40)));
  files->beforeEach = nullptr;
  const QByteArray after = readFile(path());
  // The second save did change the file, so a snapshot matching before proves nothing on its own.
  ASSERT_NE(after, before);
  ASSERT_FALSE(atEachCall.empty());
  for (std::size_t i = 0; i < atEachCall.size(); ++i) {
    // Each snapshot is all old or all new. The call named is counted from the end of the call log,
    // because the log also holds the first save's calls.
    EXPECT_TRUE(atEachCall[i] == before || atEachCall[i] == after)
        << "before call " << i << " (" << files->calls[files->calls.size() - atEachCall.size() + i]
        << ") the file held:\n"
        << atEachCall[i].toStdString();
  }
  QtPreferenceStore reopened;
  EXPECT_EQ(reopened.getString("companion_character_type"), "dravit");
  EXPECT_EQ(reopened.getDouble("companion_window_y"), 40);
}

TEST_F(PreferenceSaveTest, ATemporaryFileACrashLeftBeforeItsRenameIsRemovedAtStartUp) {
  writeFile(path(), "[General]\nname=string:Ada\n");
  // A name that matches the store's temporary files: the path, a dot and six letters or digits.
  const QString left = path() + ".Xy12Ab";
  writeFile(left, "[General]\nname=str");
  // Names that are not the store's temporary files.
  const QStringList others = {"preferences.conf.corrupt-20260615-120000",
                              "preferences.conf.bak",
                              "preferences.conf.Xy12A",
                              "preferences.conf.Xy12Abc",
                              "preferences.conf.Xy_2Ab",
                              "other.conf.Xy12Ab"};
  // Near misses: one character too few or too many, an underscore, another file's prefix, or
  // another suffix. Startup must leave all of them.
  for (const QString& name : others) writeFile(folder() + "/" + name, "keep");

  DebugLogCapture log;
  QtPreferenceStore store;
  EXPECT_EQ(store.getString("name"), "Ada");
  EXPECT_FALSE(QFile::exists(left));
  for (const QString& name : others)
    EXPECT_TRUE(QFile::exists(folder() + "/" + name)) << name.toStdString();
  // Startup leaves no lock file behind.
  EXPECT_FALSE(QFile::exists(lockPath()));
  EXPECT_EQ(log.lines(),
            Lines{"Removed " + left.toStdString() + ", left by a save that did not finish"});
}

// While another writer holds the lock, a temporary file may be that writer's unfinished save, so
// startup leaves it and logs nothing.
TEST_F(PreferenceSaveTest, ATemporaryFileOfAWriterThatHoldsTheLockStays) {
  const QString pending = path() + ".Xy12Ab";
  writeFile(pending, "[General]\nname=str");
  QLockFile writer(lockPath());
  ASSERT_TRUE(writer.tryLock(0));
  DebugLogCapture log;
  QtPreferenceStore store;
  EXPECT_TRUE(QFile::exists(pending));
  EXPECT_EQ(log.lines(), Lines{});
}

// ---------------------------------------------------------------------------------------------
// What QSettings's own saving kept, kept

TEST_F(PreferenceSaveTest, AFileAnotherWriterChangedIsReadAgainAndTheSaveGoesOverIt) {
  QtPreferenceStore store;
  ASSERT_TRUE(saved(store.setString("name", "Ada")));
  {
    // QSettings changes the file under the store: one new key, and name set to another value.
    QSettings other(path(), QSettings::IniFormat);
    other.setValue("theirs", "string:kept");
    other.setValue("name", "string:Bea");
  }
  // The save notices that the file changed, reads it again, and writes count over what it found.
  ASSERT_TRUE(saved(store.setInt("count", 2)));
  // The other writer's key is now in the store's memory too.
  EXPECT_EQ(store.getString("theirs"), "kept");
  QtPreferenceStore reopened;
  EXPECT_EQ(reopened.getString("theirs"), "kept");
  // The other writer's name stays, because this save did not write name.
  EXPECT_EQ(reopened.getString("name"), "Bea");
  EXPECT_EQ(reopened.getInt("count"), 2);
}

TEST_F(PreferenceSaveTest, AFileAnotherWriterBrokeIsKeptAsideAndTheSaveWritesWhatWasKnown) {
  QtPreferenceStore store;
  ASSERT_TRUE(saved(store.setString("name", "Ada")));
  const QByteArray broken = "[General\nname=string:Bea\n";
  // Another writer leaves a file whose section header lacks its bracket.
  writeFile(path(), broken);
  DebugLogCapture log;
  // The save keeps the broken file aside and writes the values known before it, with count added.
  ASSERT_TRUE(saved(store.setInt("count", 2)));
  const QString aside = path() + ".corrupt-20260615-120000";  // the fake clock's local time
  EXPECT_EQ(readFile(aside), broken);
  EXPECT_EQ(log.lines(), Lines{("Preference file " + path() + " could not be parsed; kept it as " +
                                aside + " and saved the preferences known before in its place")
                                   .toStdString()});
  QtPreferenceStore reopened;
  // Ada and not Bea, so the broken file's values were not used.
  EXPECT_EQ(reopened.getString("name"), "Ada");
  EXPECT_EQ(reopened.getInt("count"), 2);
}

TEST_F(PreferenceSaveTest, ValuesOfEveryKindThatQSettingsWroteSurviveASave) {
  // Values of kinds this store never writes: a list, raw bytes, a rect, a grouped key, and text
  // with no type prefix.
  const QVariantMap theirs = {{"list", QStringList{"a", "b c"}},
                              {"bytes", QByteArray("\x01\xff", 2)},
                              {"rect", QRect(1, 2, 3, 4)},
                              {"group/key", QString("in a section")},
                              {"text", QString("plain")}};
  {
    QSettings other(path(), QSettings::IniFormat);
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) other.setValue(it.key(), it.value());
  }
  {
    QtPreferenceStore store;
    // A save through the store, which must keep every entry it does not itself use.
    ASSERT_TRUE(saved(store.setString("name", "Ada")));
  }
  QSettings reread(path(), QSettings::IniFormat);
  for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) {
    // Each value QSettings wrote reads back equal through QSettings after the store's save.
    EXPECT_EQ(reread.value(it.key()), it.value()) << it.key().toStdString();
  }
  // The store's own values carry a type prefix, so QSettings reads name as that raw text.
  EXPECT_EQ(reread.value("name"), "string:Ada");
}

TEST_F(PreferenceSaveTest, ASaveKeepsTheFilesPermissionsAndALinkToItStaysALink) {
  const QString real = configDir() + "/dotfiles/tuvo.conf";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(real).path()));
  writeFile(real, "[General]\nname=string:Ada\n");
  // A mode other than the default one, so keeping it can be checked.
  ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
  // The preference path is a link to a file in another folder.
  ASSERT_TRUE(QFile::link(real, path()));

  QtPreferenceStore store;
  ASSERT_TRUE(saved(store.setString("name", "Bea")));
  // Still a link to the same target, so the save wrote through to the target instead of replacing
  // the link.
  EXPECT_EQ(QFileInfo(path()).symLinkTarget(), real);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
  // Includes the special bits, so the target's full mode must be unchanged.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(readFile(real), "[General]\nname=string:Bea\n");
  EXPECT_EQ(QtPreferenceStore().getString("name"), "Bea");
  // Only the target remains in its folder, with no temporary file left beside it.
  EXPECT_EQ(QDir(QFileInfo(real).path()).entryList(QDir::Files), QStringList{"tuvo.conf"});
}

}  // namespace
