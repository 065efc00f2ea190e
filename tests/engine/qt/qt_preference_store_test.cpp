/*
 * Checks that QtPreferenceStore keeps typed values on disk across restarts, and that a value of
 * another type or one written by hand reads as absent. It also checks that removals persist and
 * that a failed save comes back as a failed future with a readable message. A parameterised suite
 * plants hostile things at the preference path: pipes, sockets, symlinks to devices, a directory,
 * unparseable bytes and odd numbers. Each case expects exactly one log line at start-up, no lost
 * writes, and either a normal save, a corrupt file renamed aside, or an untouched path with values
 * kept in memory.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/core/debug_log.h"
#include "engine/qt/qt_preference_store.h"
#include "engine/testing/fake_runtime.h"
#include "tests/engine/qt/preference_store_support.h"

using namespace engine;

namespace {

using test::HangGuard;
using test::QtPreferenceStoreTest;
using test::readFile;
using test::typeAt;
using test::writeFile;

// The expected path is the fixture's config folder joined with the application folder and the file
// name, so tests that plant files at this path hit the same file the store opens.
TEST_F(QtPreferenceStoreTest, LivesUnderTheXdgConfigFolder) {
  EXPECT_EQ(QtPreferenceStore::defaultFilePath(), configDir() + "/DesktopTuvo/preferences.conf");
}

TEST_F(QtPreferenceStoreTest, ValuesOfEveryTypeSurviveARestartExactly) {
  {
    QtPreferenceStore store;
    // Leading and trailing spaces, quotes, '=', ';' and brackets all carry meaning in INI syntax,
    // so reading back the exact string shows they were escaped.
    EXPECT_TRUE(saved(store.setString("name", "  Ada & \"Bob\" = ; [x] ")));
    // This is close to the 64-bit minimum and far beyond 2^53, so any path through double would
    // change the value read back.
    EXPECT_TRUE(saved(store.setInt("index", -9'000'000'000'000'000'000LL)));
    // 0.1 + 0.2 is 0.30000000000000004, not 0.3; exact equality after reopening needs
    // full-precision text.
    EXPECT_TRUE(saved(store.setDouble("x", 0.1 + 0.2)));
    EXPECT_TRUE(saved(store.setDouble("y", -120.0)));
    EXPECT_TRUE(saved(store.setString("digits", "3")));
  }
  ASSERT_TRUE(QFile::exists(QtPreferenceStore::defaultFilePath()));
  QtPreferenceStore reopened;
  EXPECT_EQ(reopened.getString("name"), "  Ada & \"Bob\" = ; [x] ");
  EXPECT_EQ(reopened.getInt("index"), -9'000'000'000'000'000'000LL);
  EXPECT_EQ(reopened.getDouble("x"), 0.1 + 0.2);
  EXPECT_EQ(reopened.getDouble("y"), -120.0);
  EXPECT_EQ(reopened.getString("digits"), "3");
  // A string that looks like a number still reads as absent through getInt, because values keep
  // their type.
  EXPECT_EQ(reopened.getInt("digits"), std::nullopt);
}

TEST_F(QtPreferenceStoreTest, AValueOfAnotherTypeOrWrittenByHandReadsAsAbsent) {
  {
    // Written straight through QSettings: 5 has no type tag, and "int:five" has the int tag with a
    // payload that is not a number.
    QSettings raw(QtPreferenceStore::defaultFilePath(), QSettings::IniFormat);
    raw.setValue("plain", 5);
    raw.setValue("garbled", "int:five");
  }
  QtPreferenceStore store;
  ASSERT_TRUE(saved(store.setString("text", "7")));
  ASSERT_TRUE(saved(store.setInt("count", 7)));
  EXPECT_EQ(store.getInt("text"), std::nullopt);
  EXPECT_EQ(store.getDouble("count"), std::nullopt);
  EXPECT_EQ(store.getString("count"), std::nullopt);
  EXPECT_EQ(store.getInt("plain"), std::nullopt);
  EXPECT_EQ(store.getString("plain"), std::nullopt);
  EXPECT_EQ(store.getInt("garbled"), std::nullopt);
  // containsKey reports the key as present even though every typed read of it gives nullopt.
  EXPECT_TRUE(store.containsKey("plain"));
}

TEST_F(QtPreferenceStoreTest, RemovingDeletesTheKeyOnDiskAndAMissingKeyIsFine) {
  {
    QtPreferenceStore store;
    ASSERT_TRUE(saved(store.setDouble("x", 1.5)));
    EXPECT_TRUE(saved(store.remove("x")));
    // Removing a key that was never written is expected to succeed, not fail.
    EXPECT_TRUE(saved(store.remove("never_written")));
    EXPECT_FALSE(store.containsKey("x"));
  }
  QtPreferenceStore reopened;
  EXPECT_EQ(reopened.getDouble("x"), std::nullopt);
}

TEST_F(QtPreferenceStoreTest, AFailedWriteIsReportedAndLeavesTheStoredValuesAsTheyWere) {
  // A file where the store's folder should be makes every save fail.
  const QString blocker = configDir() + "/blocked";
  // A regular file where the folder should be makes creating the folder fail with "Not a
  // directory".
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QtPreferenceStore store(blocker + "/preferences.conf");

  ASSERT_TRUE(QFile::exists(blocker));
  auto write = store.setString("name", "Ada");
  write.ignore();
  // Microtasks are flushed so the write's future has settled before its state is checked.
  rt.loop().flushMicrotasks();
  ASSERT_TRUE(write.isFailed());
  EXPECT_EQ(describeException(write.errorOrNull()),
            "Bad state: Could not save preference \"name\" to " +
                (blocker + "/preferences.conf").toStdString() + ": Not a directory");
  // A failed save leaves nothing in memory either.
  EXPECT_EQ(store.getString("name"), std::nullopt);
  // The store goes on working once the folder can be made.
  ASSERT_TRUE(QFile::remove(blocker));
  EXPECT_TRUE(saved(store.setString("name", "Bea")));
  // A second store on the same path reads "Bea", which shows the value reached disk and did not
  // just stay in memory.
  EXPECT_EQ(QtPreferenceStore(blocker + "/preferences.conf").getString("name"), "Bea");
}

// What a hostile preference path holds, and how the store must take it.
struct HostileFile {
  const char* name;
  // Puts the hostile thing at `path` (the folder exists); `dir` is a scratch folder.
  std::function<void(const QString& path, const QString& dir)> plant;
  // The one log line, with "{path}" for the store's path; empty for none.
  std::string logLine;
  // savedAsUsual means the path is written as normal; keptAside means the unreadable file is
  // renamed and a fresh one is written; inMemory means the path is never opened or replaced and
  // values live only in the store.
  enum class Outcome { savedAsUsual, keptAside, inMemory } outcome;
  // The store's first reads: "none", a text, or a number as %g prints it.
  std::string characterType;
  std::string windowX;
  std::string windowY;
};

// gtest prints the case name in failure messages and test names instead of dumping the struct's
// bytes.
void PrintTo(const HostileFile& c, std::ostream* os) {
  *os << c.name;
}

void makeFifo(const QString& path) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << std::strerror(errno);
}

// Binding a UNIX socket leaves a socket file at the path after the descriptor is closed. The path
// must be strictly shorter than sun_path so the zeroed address keeps a terminating NUL.
void makeSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray native = QFile::encodeName(path);
  ASSERT_LT(std::size_t(native.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);  // the socket file stays
}

void makeSymlink(const QString& target, const QString& path) {
  ASSERT_TRUE(QFile::link(target, path));
}

std::string describe(const std::optional<std::string>& v) {
  return v ? *v : "none";
}

// %g gives the forms the cases expect, for example 1e308 as "1e+308", NaN as "nan" and negative
// infinity as "-inf".
std::string describe(const std::optional<double>& v) {
  if (!v) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%g", *v);
  return text;
}

const QByteArray kValidFile = "[General]\ncompanion_character_type=string:dravit\n";
// The section header lacks its closing bracket.
const QByteArray kSyntaxError = "[General\ncompanion_character_type=string:dravit\n";
// The explicit length of 24 keeps the embedded NUL bytes, which a plain string literal would cut
// short.
const QByteArray kGarbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\xff[\xfe\xfd=\x80", 24);

class HostilePreferenceFile : public QtPreferenceStoreTest,
                              public ::testing::WithParamInterface<HostileFile> {};

TEST_P(HostilePreferenceFile, StartUpReturnsLogsOnceLosesNothingAndLaterWritesReadBack) {
  const HostileFile& c = GetParam();
  const QString path = QtPreferenceStore::defaultFilePath();
  const QString scratch = configDir() + "/scratch";
  // The parent folder is made first so each plant lambda can put its object straight at the path.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  ASSERT_TRUE(QDir().mkpath(scratch));
  c.plant(path, scratch);
  const mode_t plantedType = typeAt(path);
  // Bytes are read only from a regular file, because reading a FIFO, socket or directory would
  // block or fail.
  const QByteArray plantedBytes = plantedType == S_IFREG ? readFile(path) : QByteArray();
  // This is the name the store is expected to give a corrupt file, stamped from the fake clock.
  const QString aside = path + ".corrupt-20260615-120000";  // the fake clock's local time

  HangGuard guard;
  DebugLogCapture log;
  // An optional lets the test destroy the store with reset() before reopening the same path.
  std::optional<QtPreferenceStore> store;
  store.emplace();
  EXPECT_EQ(describe(store->getString("companion_character_type")), c.characterType);
  EXPECT_EQ(describe(store->getDouble("companion_window_x")), c.windowX);
  EXPECT_EQ(describe(store->getDouble("companion_window_y")), c.windowY);

  // These writes must succeed in every case, including inMemory, where nothing reaches the path.
  ASSERT_TRUE(saved(store->setString("companion_character_type", "fennu")));
  ASSERT_TRUE(saved(store->setDouble("companion_window_x", 42.5)));
  ASSERT_TRUE(saved(store->remove("companion_window_y")));
  EXPECT_EQ(store->getString("companion_character_type"), "fennu");
  EXPECT_EQ(store->getDouble("companion_window_x"), 42.5);
  EXPECT_FALSE(store->containsKey("companion_window_y"));

  std::vector<std::string> expectedLog;
  if (!c.logLine.empty()) {
    std::string line = c.logLine;
    // Every placeholder is replaced, because the corrupt-file message names the path twice.
    for (auto at = line.find("{path}"); at != std::string::npos; at = line.find("{path}")) {
      line.replace(at, 6, path.toStdString());
    }
    expectedLog.push_back(line);
  }
  EXPECT_EQ(log.lines(), expectedLog);  // one line at start-up, none per write

  // The renamed copy exists only in the keptAside case.
  EXPECT_EQ(QFile::exists(aside), c.outcome == HostileFile::Outcome::keptAside);
  switch (c.outcome) {
    case HostileFile::Outcome::keptAside:
      EXPECT_EQ(readFile(aside), plantedBytes);
      // After checking the renamed copy, keptAside falls through to the same reopen check as a
      // normal save.
      [[fallthrough]];
    case HostileFile::Outcome::savedAsUsual: {
      // The first store is destroyed and the log cleared, so the reopened store must read the new
      // file without logging anything.
      store.reset();
      log.clear();
      QtPreferenceStore reopened;
      EXPECT_EQ(reopened.getString("companion_character_type"), "fennu");
      EXPECT_EQ(reopened.getDouble("companion_window_x"), 42.5);
      EXPECT_FALSE(reopened.containsKey("companion_window_y"));
      EXPECT_EQ(log.lines(), std::vector<std::string>{});
      break;
    }
    case HostileFile::Outcome::inMemory:
      // The path was never opened or replaced.
      EXPECT_EQ(typeAt(path), plantedType);
      if (plantedType == S_IFREG) {
        EXPECT_EQ(readFile(path), plantedBytes);
      }
      break;
  }
}

using Outcome = HostileFile::Outcome;
// The trailing space lets each case append its own reason after the path.
const char* const kNotSaved = "Preferences are kept in memory only and not saved: {path} ";
const char* const kCorrupt =
    "Preference file {path} could not be parsed; kept it as {path}.corrupt-20260615-120000 and "
    "started with empty preferences";

INSTANTIATE_TEST_SUITE_P(
    EveryKind, HostilePreferenceFile,
    ::testing::Values(
        HostileFile{"fifo", [](const QString& p, const QString&) { makeFifo(p); },
                    std::string(kNotSaved) + "is a FIFO, not a regular file", Outcome::inMemory,
                    "none", "none", "none"},
        HostileFile{"symlinkToFifo",
                    [](const QString& p, const QString& dir) {
                      makeFifo(dir + "/pipe");
                      makeSymlink(dir + "/pipe", p);
                    },
                    std::string(kNotSaved) + "is a symbolic link to a FIFO, not a regular file",
                    Outcome::inMemory, "none", "none", "none"},
        HostileFile{
            "symlinkToDevice",
            [](const QString& p, const QString&) { makeSymlink("/dev/zero", p); },
            std::string(kNotSaved) + "is a symbolic link to a character device, not a regular file",
            Outcome::inMemory, "none", "none", "none"},
        HostileFile{"socket", [](const QString& p, const QString&) { makeSocket(p); },
                    std::string(kNotSaved) + "is a socket, not a regular file", Outcome::inMemory,
                    "none", "none", "none"},
        HostileFile{"directory", [](const QString& p, const QString&) { QDir().mkpath(p); },
                    std::string(kNotSaved) + "is a directory, not a regular file",
                    Outcome::inMemory, "none", "none", "none"},
        HostileFile{"fifoAtTheLockPath",
                    [](const QString& p, const QString&) {
                      // The preference file itself is valid, so the first read gives "dravit".
                      // Only the ".lock" path beside it is a FIFO, and the message names that
                      // path.
                      writeFile(p, kValidFile);
                      makeFifo(p + ".lock");
                    },
                    std::string(kNotSaved).replace(std::string(kNotSaved).find("{path}"), 6,
                                                   "{path}.lock") +
                        "is a FIFO, not a regular file",
                    Outcome::inMemory, "dravit", "none", "none"},
        HostileFile{"syntaxError",
                    [](const QString& p, const QString&) { writeFile(p, kSyntaxError); }, kCorrupt,
                    Outcome::keptAside, "none", "none", "none"},
        HostileFile{"garbageBytes",
                    [](const QString& p, const QString&) { writeFile(p, kGarbage); }, kCorrupt,
                    Outcome::keptAside, "none", "none", "none"},
        HostileFile{"wrongTypeTags",
                    [](const QString& p, const QString&) {
                      // Each value has the wrong tag or no tag, so all reads are absent. Since the
                      // file parses, nothing is logged and it is rewritten as usual.
                      writeFile(p,
                                "[General]\ncompanion_character_type=int:5\n"
                                "companion_window_x=string:10\ncompanion_window_y=12\n");
                    },
                    "", Outcome::savedAsUsual, "none", "none", "none"},
        // The store answers what the file says; the companion state decides what is sensible.
        HostileFile{"nanAndInfinity",
                    [](const QString& p, const QString&) {
                      // NaN and negative infinity parse as doubles and are handed back unchanged.
                      writeFile(p,
                                "[General]\ncompanion_window_x=double:nan\n"
                                "companion_window_y=double:-inf\n");
                    },
                    "", Outcome::savedAsUsual, "none", "nan", "-inf"},
        HostileFile{"hugeAndOverflowingNumbers",
                    [](const QString& p, const QString&) {
                      // 1e308 is within double range and reads back. -1e999 overflows and reads as
                      // absent.
                      writeFile(p,
                                "[General]\ncompanion_window_x=double:1e308\n"
                                "companion_window_y=double:-1e999\n");
                    },
                    "", Outcome::savedAsUsual, "none", "1e+308", "none"}),
    [](const ::testing::TestParamInfo<HostileFile>& info) { return std::string(info.param.name); });

// The name with the clock stamp is already taken by "earlier", so the store adds "-2" rather than
// overwrite it.
TEST_F(QtPreferenceStoreTest, ACorruptFileIsKeptAsideUnderANameNotYetTaken) {
  const QString path = QtPreferenceStore::defaultFilePath();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  const QString taken = path + ".corrupt-20260615-120000";
  writeFile(taken, "earlier");
  writeFile(path, kSyntaxError);
  DebugLogCapture log;
  QtPreferenceStore store;
  EXPECT_EQ(readFile(taken), "earlier");
  EXPECT_EQ(readFile(taken + "-2"), kSyntaxError);
  EXPECT_EQ(log.lines(), std::vector<std::string>{("Preference file " + path +
                                                   " could not be parsed; kept it as " + taken +
                                                   "-2 and started with empty preferences")
                                                      .toStdString()});
}

// The file is replaced by a FIFO after the first save. The next write still succeeds in memory,
// logs once and leaves the FIFO in place.
TEST_F(QtPreferenceStoreTest, APathThatTurnsIntoAFifoWhileRunningKeepsTheValuesInMemory) {
  const QString path = QtPreferenceStore::defaultFilePath();
  QtPreferenceStore store;
  ASSERT_TRUE(saved(store.setString("name", "Ada")));
  ASSERT_TRUE(QFile::remove(path));
  makeFifo(path);
  DebugLogCapture log;
  {
    HangGuard guard;
    ASSERT_TRUE(saved(store.setInt("count", 3)));
  }
  EXPECT_EQ(store.getString("name"), "Ada");
  EXPECT_EQ(store.getInt("count"), 3);
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"Preferences are kept in memory only and not "
                                     "saved: " +
                                     path.toStdString() + " is a FIFO, not a regular file"});
  EXPECT_EQ(typeAt(path), mode_t(S_IFIFO));
}

// The empty key fails without any microtask flush, so the future is already failed when setInt
// returns.
TEST_F(QtPreferenceStoreTest, AnEmptyKeyIsRefused) {
  QtPreferenceStore store;
  auto write = store.setInt("", 1);
  write.ignore();
  ASSERT_TRUE(write.isFailed());
  EXPECT_EQ(describeException(write.errorOrNull()), "Invalid argument(s): Preference key is empty");
}

}  // namespace
