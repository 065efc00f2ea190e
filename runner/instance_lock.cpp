/*
 * Keeps one companion per user and X display. The display name gives a lock file name, and a
 * folder is chosen: the runtime folder, or else a checked private fallback. InstanceLock then
 * opens the file and tries a non-blocking exclusive flock. The caller joins folder and name into
 * the path and keeps the InstanceLock alive for the whole run.
 */
#include "runner/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tuvo {

// Host is the part before the last colon, and the number is what follows up to the first dot.
// Traces: "myhost:10.0" gives "desktop-tuvo-myhost:10.lock". Both "unix:0.1" and ":0" give
// "desktop-tuvo-:0.lock". A name with no colon, such as "0", is all number.
std::string instanceLockFileName(std::string_view displayName) {
  std::string_view host;
  std::string_view number = displayName;
  if (const auto colon = displayName.rfind(':'); colon != std::string_view::npos) {
    host = displayName.substr(0, colon);
    number = displayName.substr(colon + 1);
  }
  if (const auto dot = number.find('.'); dot != std::string_view::npos) {
    number = number.substr(0, dot);
  }
  // Xlib's name for the local socket.
  if (host == "unix") host = {};
  std::string name = "desktop-tuvo-";
  name += host;
  name += ':';
  name += number;
  name += ".lock";
  // A file name, whatever the display's name holds.
  for (char& c : name) {
    // For example, a host part "a/b" becomes "a_b", so the name never reaches into a subfolder.
    if (c == '/') c = '_';
  }
  return name;
}

InstanceLockFolder instanceLockFolder(const char* runtimeDir, const std::string& fallbackRoot) {
  // An absolute runtime folder is used as it is, with no notice and no checks.
  if (runtimeDir != nullptr && runtimeDir[0] == '/') return {runtimeDir, {}};
  const std::string why = runtimeDir == nullptr || runtimeDir[0] == '\0'
                              ? "XDG_RUNTIME_DIR is not set"
                              : "XDG_RUNTIME_DIR is not an absolute path";
  const std::string folder = fallbackRoot + "/desktop-tuvo-" + std::to_string(::getuid());
  std::string problem;
  // An existing folder (EEXIST) is not an error here. The lstat checks below decide whether it can
  // be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = std::strerror(errno);
  } else {
    // Someone else's folder, or a link to one, would let them see or block the lock.
    struct stat info;
    // lstat, not stat, so a symbolic link is seen as a link and fails the folder test below.
    if (::lstat(folder.c_str(), &info) != 0) {
      problem = std::strerror(errno);
    } else if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
      problem = "not a folder of this user";
    } else if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
      problem = std::strerror(errno);
    }
  }
  if (!problem.empty()) {
    // Empty path with a notice: the caller is told to start without the single-companion check.
    return {{},
            "Desktop Tuvo: " + why + " and " + folder + " cannot be used (" + problem +
                "); starting without the check for another companion"};
  }
  return {folder, "Desktop Tuvo: " + why + "; the lock against a second companion is in " + folder};
}

// On every failure path the descriptor is closed and set to -1, so the destructor only closes a
// file that holds the lock.
InstanceLock::InstanceLock(const std::string& path) {
  // O_NOFOLLOW makes a symbolic link at the path fail the open. O_CLOEXEC keeps programs this
  // process executes from inheriting the descriptor, and with it the lock.
  _fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (_fd < 0) {
    _error = std::strerror(errno);
    return;
  }
  if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) {
    _outcome = Outcome::acquired;
    return;
  }
  // With LOCK_NB, a lock held through another open file fails with EWOULDBLOCK. Any other failure
  // leaves the outcome unavailable and records the reason.
  if (errno == EWOULDBLOCK) {
    _outcome = Outcome::heldElsewhere;
  } else {
    _error = std::strerror(errno);
  }
  ::close(_fd);
  _fd = -1;
}

InstanceLock::~InstanceLock() {
  if (_fd >= 0) ::close(_fd);
}

}  // namespace tuvo
