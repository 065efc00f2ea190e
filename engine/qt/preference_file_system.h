#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <utility>

namespace engine {

// The file-system calls the preference store makes, one function per call, so that tests can
// count them and make any of them fail as a full disk, a read-only file system or a folder
// without permission would. This class makes the real calls; a test overrides what it watches.
// Each returns what the system call returns on success and -errno on failure, so a caller never
// reads a global errno that something in between may have changed. Descriptors are opened
// close-on-exec.
class PreferenceFileSystem {
 public:
  virtual ~PreferenceFileSystem();

  // lstat: the entry itself, a symbolic link not followed.
  virtual int linkStatus(const QByteArray& path, struct stat& info);
  // stat: a symbolic link followed.
  virtual int status(const QByteArray& path, struct stat& info);
  virtual int makeDirectory(const QByteArray& path, mode_t mode);
  virtual int open(const QByteArray& path, int flags, mode_t mode = 0);
  virtual ssize_t read(int fd, char* buffer, std::size_t size);
  virtual ssize_t write(int fd, const char* data, std::size_t size);
  // fsync: the data and the size on the disk.
  virtual int sync(int fd);
  virtual int fileStatus(int fd, struct stat& info);
  virtual int setMode(int fd, mode_t mode);
  // flock(LOCK_EX | LOCK_NB): -EWOULDBLOCK while another descriptor holds it.
  virtual int lockExclusively(int fd);
  virtual int close(int fd);
  virtual int rename(const QByteArray& from, const QByteArray& to);
  virtual int remove(const QByteArray& path);
  // readlink: what a symbolic link says, as it says it (a relative target stays relative).
  virtual int readLink(const QByteArray& path, QByteArray& target);
  // The names in a folder, without "." and "..".
  virtual int listFolder(const QByteArray& path, QList<QByteArray>& names);
};

// An open descriptor, closed through the file system that opened it when it goes. A close whose
// result matters (after writing) is made with `close()`.
class FileDescriptor {
 public:
  FileDescriptor(PreferenceFileSystem& files, int fd) : _files(&files), _fd(fd) {}
  ~FileDescriptor() { close(); }
  FileDescriptor(FileDescriptor&& other) noexcept
      : _files(other._files), _fd(std::exchange(other._fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  // The descriptor, or the -errno of the open that failed.
  int get() const { return _fd; }
  bool isOpen() const { return _fd >= 0; }
  // Closes now: 0, or the error of the close (the descriptor is gone either way).
  int close();

 private:
  PreferenceFileSystem* _files;
  int _fd;
};

// The text of an -errno result: "No space left on device".
QString errorText(int negativeErrno);

}  // namespace engine
