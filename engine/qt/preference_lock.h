#pragma once

#include <QByteArray>
#include <QString>

#include "engine/qt/preference_file_system.h"

namespace engine {

// The lock "<file>.lock" that keeps two writers of one preference file apart. It is taken the way
// QSettings takes it (QLockFile's file: process id, program name, host name, machine id and boot
// id, one a line, under an exclusive flock while held), so that both respect each other, but it
// is never waited for:
// - a lock whose owner is not a live process on this machine (an empty file, one that names no
//   process, a lock of another host or of an earlier boot, one whose process has ended) is
//   removed at once, with one log line;
// - a lock held by a live process is reported as held, and the caller tries again later.
class PreferenceLock {
 public:
  enum class State { free, taken, held, failed };

  // `path` is the lock file's own path.
  PreferenceLock(PreferenceFileSystem& files, QString path);
  // Releases the lock when taken.
  ~PreferenceLock();
  PreferenceLock(const PreferenceLock&) = delete;
  PreferenceLock& operator=(const PreferenceLock&) = delete;

  // One attempt: taken, held by a live process, or failed (the folder cannot take the file).
  State tryTake();
  void release();

  State state() const { return _state; }
  // Why a lock is held: "its lock <path> is held by process <pid>"; why one failed: the error.
  QString reason() const { return _reason; }

 private:
  enum class Verdict { stale, live, unreadable };
  Verdict judge(int fd, QString& why, qint64& pid);
  // Removes the stale lock open at `fd`, unless it was replaced meanwhile: 0, -EWOULDBLOCK
  // while a live holder keeps it under flock, or the error of the removal.
  int removeStale(int fd, const QString& why);

  PreferenceFileSystem& _files;
  QString _path;
  QByteArray _nativePath;
  // Open while the lock is taken.
  FileDescriptor _file;
  State _state = State::free;
  QString _reason;
};

}  // namespace engine
