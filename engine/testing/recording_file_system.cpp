/*
 * Wraps each preference file-system call. enter runs the beforeEach hook, logs the call's name and
 * checks the failure rules in the order they were added. On the first match it returns the negated
 * errno instead of calling the real operation. Descriptor calls are matched against the path
 * remembered from open, so a rule on a file's name also catches reads, writes and syncs on it.
 */
#include "engine/testing/recording_file_system.h"

namespace engine::test {

void RecordingFileSystem::failOn(std::string call, int error, std::string pathEnd) {
  // No folder constraint, so only the call name and the path ending decide a match.
  _failures.push_back({std::move(call), error, std::move(pathEnd), {}});
}

void RecordingFileSystem::failInside(const std::string& folder, int error) {
  // The trailing slash stops a sibling such as "data2" from matching folder "data"; the call name
  // and path ending stay empty, so every call under the folder fails.
  _failures.push_back({{}, error, {}, folder + "/"});
}

std::size_t RecordingFileSystem::count(const std::string& call) const {
  // Counts exact name matches, e.g. how many "sync" calls were made.
  std::size_t n = 0;
  for (const std::string& c : calls) n += c == call ? 1 : 0;
  return n;
}

int RecordingFileSystem::enter(const std::string& call, const std::string& path) {
  // The hook runs before the call is logged and before any failure is decided.
  if (beforeEach) beforeEach(call);
  calls.push_back(call);
  // The earliest added matching rule wins, unlike FakeCallLog, where the most recent one does.
  for (const Failure& f : _failures) {
    // E.g. pathEnd "prefs.json" matches "/tmp/app/prefs.json"; a path shorter than pathEnd never
    // matches.
    const bool pathMatches = f.pathEnd.empty() || (path.size() >= f.pathEnd.size() &&
                                                   path.compare(path.size() - f.pathEnd.size(),
                                                                f.pathEnd.size(), f.pathEnd) == 0);
    const bool inside = f.folder.empty() || path.rfind(f.folder, 0) == 0;
    // Negated so the result follows the -errno convention of the overridden calls; e.g. an EACCES
    // rule yields -EACCES.
    if ((f.call.empty() || f.call == call) && pathMatches && inside) return -f.error;
  }
  return 0;
}

std::string RecordingFileSystem::pathOf(int fd) const {
  auto it = _open.find(fd);
  // An unknown descriptor gives an empty path, which only rules with no path ending and no folder
  // can match.
  return it == _open.end() ? std::string() : it->second;
}

int RecordingFileSystem::linkStatus(const QByteArray& path, struct stat& info) {
  if (int e = enter("linkStatus", path.toStdString())) return e;
  return PreferenceFileSystem::linkStatus(path, info);
}

int RecordingFileSystem::status(const QByteArray& path, struct stat& info) {
  if (int e = enter("status", path.toStdString())) return e;
  return PreferenceFileSystem::status(path, info);
}

int RecordingFileSystem::makeDirectory(const QByteArray& path, mode_t mode) {
  if (int e = enter("makeDirectory", path.toStdString())) return e;
  return PreferenceFileSystem::makeDirectory(path, mode);
}

int RecordingFileSystem::open(const QByteArray& path, int flags, mode_t mode) {
  if (int e = enter("open", path.toStdString())) return e;
  const int fd = PreferenceFileSystem::open(path, flags, mode);
  // Only successful opens are remembered, so later descriptor calls can be matched by this path.
  if (fd >= 0) _open[fd] = path.toStdString();
  return fd;
}

ssize_t RecordingFileSystem::read(int fd, char* buffer, std::size_t size) {
  if (int e = enter("read", pathOf(fd))) return e;
  return PreferenceFileSystem::read(fd, buffer, size);
}

ssize_t RecordingFileSystem::write(int fd, const char* data, std::size_t size) {
  if (int e = enter("write", pathOf(fd))) return e;
  return PreferenceFileSystem::write(fd, data, size);
}

int RecordingFileSystem::sync(int fd) {
  if (int e = enter("sync", pathOf(fd))) return e;
  return PreferenceFileSystem::sync(fd);
}

int RecordingFileSystem::fileStatus(int fd, struct stat& info) {
  if (int e = enter("fileStatus", pathOf(fd))) return e;
  return PreferenceFileSystem::fileStatus(fd, info);
}

int RecordingFileSystem::setMode(int fd, mode_t mode) {
  if (int e = enter("setMode", pathOf(fd))) return e;
  return PreferenceFileSystem::setMode(fd, mode);
}

int RecordingFileSystem::lockExclusively(int fd) {
  if (int e = enter("lockExclusively", pathOf(fd))) return e;
  return PreferenceFileSystem::lockExclusively(fd);
}

int RecordingFileSystem::close(int fd) {
  const std::string path = pathOf(fd);
  // The descriptor is forgotten before closing, so a later open that reuses the number gets its
  // own path.
  _open.erase(fd);
  // A failed close still closes the descriptor, as on Linux.
  const int e = enter("close", path);
  // The real close runs even when a failure is injected, and the injected error then takes
  // precedence over its result.
  const int closed = PreferenceFileSystem::close(fd);
  return e ? e : closed;
}

int RecordingFileSystem::rename(const QByteArray& from, const QByteArray& to) {
  // Matched against the destination path, so pathEnd rules name where the file is moved to.
  if (int e = enter("rename", to.toStdString())) return e;
  return PreferenceFileSystem::rename(from, to);
}

int RecordingFileSystem::remove(const QByteArray& path) {
  if (int e = enter("remove", path.toStdString())) return e;
  return PreferenceFileSystem::remove(path);
}

int RecordingFileSystem::readLink(const QByteArray& path, QByteArray& target) {
  if (int e = enter("readLink", path.toStdString())) return e;
  return PreferenceFileSystem::readLink(path, target);
}

int RecordingFileSystem::listFolder(const QByteArray& path, QList<QByteArray>& names) {
  if (int e = enter("listFolder", path.toStdString())) return e;
  return PreferenceFileSystem::listFolder(path, names);
}

}  // namespace engine::test
