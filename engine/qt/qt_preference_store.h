#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/lifetime.h"
#include "engine/core/timer.h"
#include "engine/platform/preference_store.h"

namespace engine {

class PreferenceFileSystem;

// Preferences in an INI file under the XDG config folder ($XDG_CONFIG_HOME, else ~/.config):
// "DesktopTuvo/preferences.conf", in QSettings's INI format, read and written here byte for byte
// as QSettings reads and writes it. Each value carries its type ("string:…", "int:…",
// "double:…"), because INI text alone cannot tell 3 from "3"; a value without a known type reads
// as absent.
//
// Reads answer from memory. The writes of one turn of the event loop are saved together, as one
// replacement of the file (a new file, synced, renamed over the old one) in a microtask after
// them, so a crash leaves either every key of a save or none; each write's future completes
// with the outcome of the save that carried it. A save that fails (the reason is the system's
// error text: "Read-only file system", "No space left on device", "Permission denied") fails
// the futures of its writes with a PreferenceSaveError, and what the store answers goes back to
// what the file holds. Every save reads the file again under the lock first, and the writes go
// over what it holds, so what another writer saved meanwhile stays.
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
// - when a key or a value in it is not UTF-8, it is read with U+FFFD in place of those bytes
//   (one log line per key says so), and the file is copied to such a "<path>.corrupt-…" name
//   before the first save writes over it; the same copy is made when the program asks for it
//   (`keepCopyBeforeNextSave`), because values in it could not be used;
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
  void keepCopyBeforeNextSave(const std::string& why) override;

 private:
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
  // Reads the file into `values`; `notUtf8` names the keys read with U+FFFD.
  ReadResult readFile(QVariantMap& values, QStringList& notUtf8, QString& reason) const;
  // A name beside the file, "<path>.corrupt-<time>", that nothing has yet.
  QString asideName() const;
  // Renames a file that cannot be parsed out of the way and says so, and what the store did
  // `then`; false when that fails.
  bool keepAside(const char* then);
  // Copies the file as it is to an aside name before a save replaces it; 0 or -errno.
  int copyAside(QString& aside);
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
  Attempt replaceFile(const QByteArray& bytes, bool exists);
  void finish(const Attempt& attempt);

  QString _filePath;
  std::shared_ptr<PreferenceFileSystem> _files;
  // Once set, nothing is saved for the rest of the run.
  bool _inMemory = false;
  // What reads answer.
  QVariantMap _values;
  // What the file held when the store last read or wrote it.
  QVariantMap _saved;
  // Why the file must be copied aside before the next save writes over it, when it must.
  std::optional<QString> _copyBeforeSave;
  // A copy of the file as it is was kept, and the file has not been replaced since: a save that
  // failed after the copy makes no second one.
  bool _copyKept = false;
  // The keys written since the last save: a value, or none for a removal.
  std::map<QString, std::optional<QString>> _changes;
  std::vector<Waiting> _waiting;
  bool _saveScheduled = false;
  Timer _retry;
  // When a live process was first found holding the lock, on the event loop's clock.
  std::optional<std::int64_t> _heldSince;
  // Ends with the store: a save scheduled as a microtask does nothing after.
  Lifetime _lifetime;
};

}  // namespace engine
