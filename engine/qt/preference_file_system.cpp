/*
 * Wraps the POSIX file and folder calls the preference store needs so that each returns its result
 * or a negative errno, never -1 with errno set. Calls that can be interrupted (open, read, write,
 * fsync, flock) are repeated on EINTR. FileDescriptor owns one descriptor and closes it through
 * the PreferenceFileSystem it holds, and errorText turns those negative codes into the system's
 * message.
 */
#include "engine/qt/preference_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>

#include <QString>
#include <cerrno>
#include <cstring>

namespace engine {
namespace {
// A failed call's -1 becomes minus its errno, so ENOENT (2) comes back as -2 and callers need not
// read errno themselves.
int result(int value) {
  return value < 0 ? -errno : value;
}

ssize_t sizeResult(ssize_t value) {
  return value < 0 ? -errno : value;
}

// Interrupted calls are repeated; nothing else is.
template <typename Call>
auto retried(Call call) {
  // errno is checked right after each call, and result() reads it again right after this returns,
  // before anything else can change it.
  decltype(call()) value;
  do {
    value = call();
  } while (value < 0 && errno == EINTR);
  return value;
}
}  // namespace

PreferenceFileSystem::~PreferenceFileSystem() = default;

int PreferenceFileSystem::linkStatus(const QByteArray& path, struct stat& info) {
  return result(::lstat(path.constData(), &info));
}

int PreferenceFileSystem::status(const QByteArray& path, struct stat& info) {
  return result(::stat(path.constData(), &info));
}

int PreferenceFileSystem::makeDirectory(const QByteArray& path, mode_t mode) {
  return result(::mkdir(path.constData(), mode));
}

int PreferenceFileSystem::open(const QByteArray& path, int flags, mode_t mode) {
  // O_CLOEXEC is added to every open so the descriptor is not inherited by programs started with
  // exec.
  return result(retried([&] { return ::open(path.constData(), flags | O_CLOEXEC, mode); }));
}

ssize_t PreferenceFileSystem::read(int fd, char* buffer, std::size_t size) {
  return sizeResult(retried([&] { return ::read(fd, buffer, size); }));
}

ssize_t PreferenceFileSystem::write(int fd, const char* data, std::size_t size) {
  return sizeResult(retried([&] { return ::write(fd, data, size); }));
}

int PreferenceFileSystem::sync(int fd) {
  return result(retried([&] { return ::fsync(fd); }));
}

int PreferenceFileSystem::fileStatus(int fd, struct stat& info) {
  return result(::fstat(fd, &info));
}

int PreferenceFileSystem::setMode(int fd, mode_t mode) {
  return result(::fchmod(fd, mode));
}

int PreferenceFileSystem::lockExclusively(int fd) {
  // LOCK_NB makes a lock held elsewhere fail at once with -EWOULDBLOCK instead of waiting.
  return result(retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }));
}

int PreferenceFileSystem::close(int fd) {
  // Not repeated on EINTR: on Linux the descriptor is gone whatever close answers.
  return result(::close(fd));
}

int PreferenceFileSystem::rename(const QByteArray& from, const QByteArray& to) {
  return result(::rename(from.constData(), to.constData()));
}

int PreferenceFileSystem::remove(const QByteArray& path) {
  return result(::unlink(path.constData()));
}

int PreferenceFileSystem::readLink(const QByteArray& path, QByteArray& target) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
  if (length < 0) return -errno;
  // readlink neither terminates nor reports truncation, so a target filling the whole buffer may
  // be cut and is refused.
  if (std::size_t(length) == sizeof buffer) return -ENAMETOOLONG;
  target = QByteArray(buffer, static_cast<qsizetype>(length));
  return 0;
}

int PreferenceFileSystem::listFolder(const QByteArray& path, QList<QByteArray>& names) {
  names.clear();
  DIR* folder = ::opendir(path.constData());
  if (folder == nullptr) return -errno;
  int error = 0;
  for (;;) {
    // readdir returns null both at the end and on error; only errno, cleared here, tells them
    // apart, and the end leaves error at 0.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      error = -errno;
      break;
    }
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  return error;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // The self-check keeps a descriptor from closing itself when assigned to itself.
    close();
    _files = other._files;
    _fd = std::exchange(other._fd, -1);
  }
  return *this;
}

int FileDescriptor::close() {
  if (_fd < 0) return 0;
  // The field is set to -1 before closing, so a second close returns 0 without touching the
  // system.
  return _files->close(std::exchange(_fd, -1));
}

QString errorText(int negativeErrno) {
  return QString::fromLocal8Bit(std::strerror(-negativeErrno));
}

}  // namespace engine
