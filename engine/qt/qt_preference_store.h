#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QString>
#include <QVariantMap>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/timer.h"
#include "engine/platform/preference_store.h"

namespace engine {

class PreferenceFileSystem;

// Preferences in an INI file under the XDG config folder ($XDG_CONFIG_HOME, else ~/.config):
// "DesktopTuvo/preferences.conf", in QSettings's INI format. Each value carries its type
// ("string:…", "int:…", "double:…"), because INI text alone cannot tell 3 from "3"; a value
// without a known type reads as absent.
//
// Reads answer from memory. The writes of one turn of the event loop are saved together, as one
// replacement of the file (a new file, synced, renamed over the old one) in a microtask after
// them, so a crash leaves either every key of a save or none; each write's future completes
// with the outcome of the save that carried it. A save that fails (the reason is the system's
// error text: "Read-only file system", "No space left on device", "Permission denied") fails
// the futures of its writes, and what the store answers goes back to what the file holds. The
// file is read again first when someone else changed it since, and the writes go over that.
//
// A save never blocks the event loop: the lock QSettings takes while saving ("<path>.lock") is
// taken in the same way, but a lock whose owner is not a live process on this machine is
// removed at once, and while a live process holds it the save is tried again every
// kLockRetryInterval, and fails after kLockPatience.
//
// A file the store cannot use never stops the program and is never lost:
// - when the path is anything but a regular file (a directory, a FIFO, a socket, a device, or a
//   symbolic link to one), the store says so in one debug-log line, starts empty and keeps its
//   values in memory for the rest of the run, never opening that path. The same holds for the
//   lock path, except that the values in the file are read first. A path that turns into such
//   a thing while running is caught at the next save, and the values read so far stay;
// - when the file cannot be parsed, it is renamed to "<path>.corrupt-<yyyyMMdd-hhmmss>" (with
//   "-2", "-3", … if that name is taken), the store says so in one line and starts empty, and
//   saves as usual;
// - when the file or its folder cannot be read, the store says why in one line and starts
//   empty; a save reads the file first and fails while it still cannot, so it is never
//   written over unread.
// A temporary file "<path>.XXXXXX" that a crash left behind before its rename is removed at
// start-up.
class QtPreferenceStore : public PreferenceStore {
 public:
  // A lock held by a live process is tried again this often, and for this long at most.
  static constexpr Duration kLockRetryInterval = std::chrono::milliseconds(20);
  static constexpr Duration kLockPatience = std::chrono::seconds(2);

  // The default file; tests pass their own.
  static QString defaultFilePath();

  // `files` makes the file-system calls; tests pass one that counts them or fails them.
  explicit QtPreferenceStore(const QString& filePath = defaultFilePath(),
                             std::shared_ptr<PreferenceFileSystem> files = nullptr);
  // Saves what is still waiting, once, without waiting for a lock.
  ~QtPreferenceStore() override;

  QString filePath() const;

  std::optional<std::string> getString(const std::string& key) const override;
  std::optional<std::int64_t> getInt(const std::string& key) const override;
  std::optional<double> getDouble(const std::string& key) const override;
  bool containsKey(const std::string& key) const override;

  Future<void> setString(const std::string& key, const std::string& value) override;
  Future<void> setInt(const std::string& key, std::int64_t value) override;
  Future<void> setDouble(const std::string& key, double value) override;
  Future<void> remove(const std::string& key) override;

 private:
  // Which file the store last read or wrote: a save reads the file again when it is not this one
  // any more. Absent when there was no file.
  struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileIdentity& other) const;
  };
  static FileIdentity identityOf(const struct stat& info);
  enum class ReadResult { read, absent, unreadable, corrupt };
  struct Attempt {
    enum class Outcome { saved, held, failed } outcome;
    QString reason;
  };
  struct Waiting {
    std::string key;
    Completer<void> done;
  };

  // Reads the file, or falls back to memory as described above.
  void open();
  // The regular file the store writes: the path, or the file a symbolic link there points to.
  QString targetPath() const;
  QString lockFilePath() const;
  std::optional<QString> refusal(const QString& path) const;
  std::optional<QString> refusalOfEitherPath() const;
  // The file's identity, or the error of looking at it.
  int identify(FileIdentity& identity) const;
  // Reads the file into `values`, and which file that was into `identity`.
  ReadResult readFile(QVariantMap& values, FileIdentity& identity, QString& reason) const;
  // Renames a file that cannot be parsed out of the way and says so, and what the store did
  // `then`; false when that fails.
  bool keepAside(const char* then);
  void removeLeftTemporaries();
  // From now on the values live in memory only; `reason` goes to the log.
  void keepInMemory(const QString& reason);

  QVariant stored(const QString& name) const;
  std::optional<QString> typed(const std::string& key, const QString& type) const;
  // Writes `text` (or removes the key when absent) and saves with the other writes of this turn.
  Future<void> write(const std::string& key, const std::optional<QString>& text);
  void scheduleSave();
  void save();
  Attempt attemptSave();
  // Writes `bytes` to a temporary file beside the target and renames it over the target.
  Attempt replaceFile(const QByteArray& bytes, const FileIdentity& current);
  void finish(const Attempt& attempt);

  QString _filePath;
  std::shared_ptr<PreferenceFileSystem> _files;
  // Once set, nothing is saved for the rest of the run.
  bool _inMemory = false;
  // What reads answer.
  QVariantMap _values;
  // What the file holds as far as the store knows, and which file that was; no identity when the
  // file could not be read.
  QVariantMap _saved;
  std::optional<FileIdentity> _savedAs;
  // The keys written since the last save: a value, or none for a removal.
  std::map<QString, std::optional<QString>> _changes;
  std::vector<Waiting> _waiting;
  bool _saveScheduled = false;
  Timer _retry;
  // When a live process was first found holding the lock, on the event loop's clock.
  std::optional<std::int64_t> _heldSince;
  // Expires with the store: a save scheduled as a microtask does nothing after.
  std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};

}  // namespace engine
