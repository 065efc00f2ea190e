#include "engine/qt/preference_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>
#include <cerrno>
#include <climits>
#include <limits>

#include "engine/core/debug_log.h"
#include "engine/qt/preference_file_system.h"

namespace engine {
namespace {

// The longest lock file read: five short lines.
constexpr std::size_t kMaxLockSize = 4096;
// A lock that comes back each time it is removed belongs to a busy writer: held, for now.
constexpr int kAttempts = 3;

// The file name of the program a process runs, as QLockFile writes it; empty when unknown.
QString programOf(pid_t pid) {
  char target[PATH_MAX];
  const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
  const ssize_t length = ::readlink(link.constData(), target, sizeof target);
  if (length <= 0) return {};
  QString path = QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length)));
  // A program replaced on disk while it runs.
  const QString deleted = QStringLiteral(" (deleted)");
  if (path.endsWith(deleted)) path.chop(deleted.size());
  return QFileInfo(path).fileName();
}

// Whether process `pid` still runs `program` (when named): an id may pass to another program.
bool runs(qint64 pid, const QString& program) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  if (program.isEmpty()) return true;
  const QString running = programOf(static_cast<pid_t>(pid));
  // A process of another user may not show its program: it is taken to be the owner.
  return running.isEmpty() || running == program;
}

QByteArray ownContents() {
  const pid_t pid = ::getpid();
  return QByteArray::number(pid) + '\n' + programOf(pid).toUtf8() + '\n' +
         QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
         QSysInfo::bootUniqueId() + '\n';
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

PreferenceLock::PreferenceLock(PreferenceFileSystem& files, QString path)
    : _files(files),
      _path(std::move(path)),
      _nativePath(QFile::encodeName(_path)),
      _file(files, -1) {}

PreferenceLock::~PreferenceLock() {
  release();
}

PreferenceLock::State PreferenceLock::tryTake() {
  if (_state == State::taken) return _state;
  _reason.clear();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    FileDescriptor made(_files, _files.open(_nativePath, O_RDWR | O_CREAT | O_EXCL, 0666));
    if (made.isOpen()) {
      // Without flock (some network file systems) the file alone still keeps writers apart.
      _files.lockExclusively(made.get());
      const QByteArray contents = ownContents();
      const ssize_t written =
          _files.write(made.get(), contents.constData(), std::size_t(contents.size()));
      if (written != contents.size()) {
        // An empty or partial lock would stop the next writer until it is judged stale. Removed
        // while still under flock.
        _files.remove(_nativePath);
        _state = State::failed;
        _reason = errorText(written < 0 ? static_cast<int>(written) : -ENOSPC);
        return _state;
      }
      _file = std::move(made);
      _state = State::taken;
      return _state;
    }
    if (made.get() != -EEXIST) {
      _state = State::failed;
      _reason = errorText(made.get());
      return _state;
    }
    const FileDescriptor existing(_files, _files.open(_nativePath, O_RDONLY | O_NONBLOCK));
    if (existing.get() == -ENOENT) continue;  // released meanwhile
    if (!existing.isOpen()) {
      _state = State::failed;
      _reason = QStringLiteral("its lock ") + _path + QStringLiteral(" cannot be read: ") +
                errorText(existing.get());
      return _state;
    }
    QString why;
    qint64 pid = 0;
    const Verdict verdict = judge(existing.get(), why, pid);
    const int removed = verdict == Verdict::stale ? removeStale(existing.get(), why) : 0;
    if (verdict == Verdict::live || removed == -EWOULDBLOCK) {
      _state = State::held;
      _reason = QStringLiteral("its lock ") + _path + QStringLiteral(" is held by ") +
                (pid > 0 ? QStringLiteral("process ") + QString::number(pid)
                         : QStringLiteral("another process"));
      return _state;
    }
    if (verdict == Verdict::unreadable || removed < 0) {
      _state = State::failed;
      _reason = verdict == Verdict::unreadable ? why : errorText(removed);
      return _state;
    }
  }
  _state = State::held;
  _reason = QStringLiteral("its lock ") + _path + QStringLiteral(" is taken again at once");
  return _state;
}

PreferenceLock::Verdict PreferenceLock::judge(int fd, QString& why, qint64& pid) {
  QByteArray contents(kMaxLockSize, '\0');
  const ssize_t length = _files.read(fd, contents.data(), kMaxLockSize);
  if (length < 0) {
    why = QStringLiteral("its lock ") + _path + QStringLiteral(" cannot be read: ") +
          errorText(static_cast<int>(length));
    return Verdict::unreadable;
  }
  contents.truncate(length);
  if (contents.isEmpty()) {
    // Its writer ended between creating it and writing it.
    why = QStringLiteral("it is empty");
    return Verdict::stale;
  }
  const QList<QByteArray> lines = contents.split('\n');
  bool ok = false;
  pid = lines.at(0).toLongLong(&ok);
  if (!ok || pid <= 0) {
    pid = 0;
    why = QStringLiteral("it names no process");
    return Verdict::stale;
  }
  const auto line = [&lines](qsizetype i) { return i < lines.size() ? lines.at(i) : QByteArray(); };
  const QString program = QString::fromUtf8(line(1));
  const QString host = QString::fromUtf8(line(2));
  const QByteArray machineId = line(3);
  const QByteArray bootId = line(4);
  // The machine id, when both sides know it, decides over the host name, which may change.
  bool sameHost = host.isEmpty() || host == QSysInfo::machineHostName();
  if (!machineId.isEmpty() && !QSysInfo::machineUniqueId().isEmpty()) {
    sameHost = machineId == QSysInfo::machineUniqueId();
  }
  if (!sameHost) {
    why = QStringLiteral("it was taken on host ") + host;
    return Verdict::stale;
  }
  if (!bootId.isEmpty() && bootId != QSysInfo::bootUniqueId()) {
    why = QStringLiteral("it was taken before the machine last started");
    return Verdict::stale;
  }
  if (pid == ::getpid()) {
    // This process takes the lock only while it writes, and a QLockFile of its own keeps its
    // file under flock, which the removal respects.
    why = QStringLiteral("it names this process, which does not hold it");
    return Verdict::stale;
  }
  if (!runs(pid, program)) {
    why = QStringLiteral("its process ") + QString::number(pid) + QStringLiteral(" has ended");
    return Verdict::stale;
  }
  return Verdict::live;
}

int PreferenceLock::removeStale(int fd, const QString& why) {
  // A live QLockFile keeps its file under flock: whatever the file says, it is not stale.
  if (_files.lockExclusively(fd) == -EWOULDBLOCK) return -EWOULDBLOCK;
  // Remove only the file that was judged, not one another writer has made since.
  struct stat judged {};
  struct stat now {};
  if (_files.fileStatus(fd, judged) != 0 || _files.linkStatus(_nativePath, now) != 0 ||
      !sameFile(judged, now)) {
    return 0;
  }
  const int removed = _files.remove(_nativePath);
  if (removed == -ENOENT) return 0;
  if (removed < 0) return removed;
  debugLog(("Removed the stale lock " + _path + ": " + why).toStdString());
  return 0;
}

void PreferenceLock::release() {
  if (_state != State::taken) return;
  // Removed while still under flock, so that nobody judges it stale in between.
  _files.remove(_nativePath);
  _file.close();
  _state = State::free;
}

}  // namespace engine
