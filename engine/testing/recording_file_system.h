#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/qt/preference_file_system.h"

namespace engine::test {

// The real file system, recording the calls the preference store makes by name ("open",
// "write", "sync", "rename", …) and failing those a test asks to fail, as a full disk or a
// read-only file system would.
class RecordingFileSystem : public PreferenceFileSystem {
 public:
  std::vector<std::string> calls;
  // Runs before every call with its name, while the file system is as the call finds it.
  std::function<void(const std::string& call)> beforeEach;

  // Every later call named `call` on a path that ends with `pathEnd` (any path when empty; for
  // calls on a descriptor, the path it was opened with) fails with `error` (an errno value) and
  // has no effect.
  void failOn(std::string call, int error, std::string pathEnd = {});
  // Every later call on a path inside `folder` fails with `error`, as when the folder cannot be
  // searched.
  void failInside(const std::string& folder, int error);
  void clearFailures() { _failures.clear(); }
  std::size_t count(const std::string& call) const;

  int linkStatus(const QByteArray& path, struct stat& info) override;
  int status(const QByteArray& path, struct stat& info) override;
  int makeDirectory(const QByteArray& path, mode_t mode) override;
  int open(const QByteArray& path, int flags, mode_t mode) override;
  ssize_t read(int fd, char* buffer, std::size_t size) override;
  ssize_t write(int fd, const char* data, std::size_t size) override;
  int sync(int fd) override;
  int fileStatus(int fd, struct stat& info) override;
  int setMode(int fd, mode_t mode) override;
  int lockExclusively(int fd) override;
  int close(int fd) override;
  int rename(const QByteArray& from, const QByteArray& to) override;
  int remove(const QByteArray& path) override;
  int readLink(const QByteArray& path, QByteArray& target) override;
  int listFolder(const QByteArray& path, QList<QByteArray>& names) override;

 private:
  struct Failure {
    // Empty for any call.
    std::string call;
    int error;
    std::string pathEnd;
    std::string folder;
  };
  // Records the call; the -errno it must fail with, or 0.
  int enter(const std::string& call, const std::string& path);
  std::string pathOf(int fd) const;

  std::vector<Failure> _failures;
  std::map<int, std::string> _open;
};

}  // namespace engine::test
