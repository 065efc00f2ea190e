#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

#include "engine/platform/preference_store.h"

class QSettings;

namespace engine {

// Preferences in an INI file under the XDG config folder ($XDG_CONFIG_HOME, else ~/.config):
// "DesktopTuvo/preferences.conf". Each value carries its type ("string:…", "int:…",
// "double:…"), because INI text alone cannot tell 3 from "3"; a value without a known type reads
// as absent. Every write is saved at once, atomically (a new file renamed over the old one), so
// a crash never leaves a half-written file.
//
// A file the store cannot use never stops the program and is never lost:
// - when the path is anything but a regular file (a directory, a FIFO, a socket, a device, or a
//   symbolic link to one), the store says so in one debug-log line, starts empty and keeps its
//   values in memory for the rest of the run, never opening that path. The same holds for the
//   lock file QSettings takes while saving ("<path>.lock"), except that the values in the file
//   are read first. A path that turns into such a thing while running is caught at the next
//   write, and the values read so far stay;
// - when the file cannot be parsed, it is renamed to "<path>.corrupt-<yyyyMMdd-hhmmss>" (with
//   "-2", "-3", … if that name is taken), the store says so in one line and starts empty, and
//   saves as usual.
class QtPreferenceStore : public PreferenceStore {
 public:
  // The default file; tests pass their own.
  static QString defaultFilePath();

  explicit QtPreferenceStore(const QString& filePath = defaultFilePath());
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
  // Reads the file, or falls back to memory as described above.
  void open();
  QString lockFilePath() const;
  // From now on the values live in memory only; `reason` goes to the log.
  void keepInMemory(const QString& reason);
  QVariant stored(const QString& name) const;
  std::optional<QString> typed(const std::string& key, const QString& type) const;
  // Writes `text` (or removes the key when absent) and saves; on failure the store reloads the
  // file, so memory and disk agree.
  Future<void> write(const std::string& key, const std::optional<QString>& text);

  QString _filePath;
  // Null while the values live in memory only (in `_memory`).
  std::unique_ptr<QSettings> _settings;
  QVariantMap _memory;
};

}  // namespace engine
