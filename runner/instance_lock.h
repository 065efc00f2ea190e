#pragma once

#include <string>
#include <string_view>

namespace tuvo {

// One companion per user and display: the host holds an exclusive lock on a file in the user's
// runtime folder, named after the display, for as long as it runs.

// The lock file's name for the X display `displayName` ("host:number.screen"). One per display
// server: the screen number is dropped, and "unix:0" is the local ":0".
std::string instanceLockFileName(std::string_view displayName);

// Where the lock file lives.
struct InstanceLockFolder {
  // The folder, or empty when there is none to use.
  std::string path;
  // A line for the user when the folder is not $XDG_RUNTIME_DIR, or why there is none; else empty.
  std::string notice;
};

// $XDG_RUNTIME_DIR (`runtimeDir`) when it is set to an absolute path. Otherwise a folder of the
// user's own, "desktop-tuvo-<uid>" under `fallbackRoot`, made with mode 0700; one that is not a
// real folder of this user is not used.
InstanceLockFolder instanceLockFolder(const char* runtimeDir, const std::string& fallbackRoot);

// An exclusive lock on an open file (flock). It belongs to the open file, not the path: the kernel
// frees it when the file is closed, so also when the holder dies in any way, and a crashed
// companion never blocks the next start. Never waits.
class InstanceLock {
 public:
  enum class Outcome {
    acquired,
    // Another open of the file holds it: another companion runs.
    heldElsewhere,
    // The file cannot be opened or locked; see `error`.
    unavailable,
  };

  // Opens `path` (creating it, mode 0600) and tries to lock it.
  explicit InstanceLock(const std::string& path);
  // Releases the lock (closes the file); the file stays for the next start.
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Outcome outcome() const { return _outcome; }
  // Why the lock is unavailable (the system's words), else empty.
  const std::string& error() const { return _error; }

 private:
  int _fd = -1;
  Outcome _outcome = Outcome::unavailable;
  std::string _error;
};

}  // namespace tuvo
