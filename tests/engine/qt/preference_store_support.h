#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/errors.h"
#include "engine/core/future.h"
#include "engine/testing/fake_runtime.h"

namespace engine::test {

// Points XDG_CONFIG_HOME at a fresh folder for the test and restores it after.
class QtPreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) _previous = old;
    setenv("XDG_CONFIG_HOME", _dir.path().toUtf8().constData(), 1);
  }
  void TearDown() override {
    if (_previous) {
      setenv("XDG_CONFIG_HOME", _previous->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  QString configDir() const { return _dir.path(); }

  // Runs the save that the writes of this turn wait for; succeeds when `write` did.
  ::testing::AssertionResult saved(const Future<void>& write) {
    write.ignore();
    rt.loop().flushMicrotasks();
    if (!write.isCompleted()) return ::testing::AssertionFailure() << "the write still waits";
    if (write.isFailed()) {
      return ::testing::AssertionFailure() << describeException(write.errorOrNull());
    }
    return ::testing::AssertionSuccess();
  }

  FakeRuntime rt;

 private:
  QTemporaryDir _dir;
  std::optional<std::string> _previous;
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(unreadable)";
  return file.readAll();
}

// The file type at `path`, without following a link; 0 when nothing is there.
inline mode_t typeAt(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & S_IFMT;
}

// A store that blocks (in `open` on a FIFO, or on a lock) ends the test run instead of hanging
// it.
class HangGuard {
 public:
  HangGuard() { ::alarm(60); }
  ~HangGuard() { ::alarm(0); }
};

}  // namespace engine::test
