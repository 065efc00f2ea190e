#pragma once

#include <QString>
#include <memory>

#include "engine/platform/preference_store.h"

class QSettings;

namespace engine {

// Preferences in an INI file under the XDG config folder ($XDG_CONFIG_HOME, else ~/.config):
// "DesktopTuvo/preferences.conf". Each value carries its type ("string:…", "int:…",
// "double:…"), because INI text alone cannot tell 3 from "3"; a value without a known type reads
// as absent. Every write is saved at once, atomically (a new file renamed over the old one), so
// a crash never leaves a half-written file.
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
  std::optional<QString> typed(const std::string& key, const QString& type) const;
  // Writes `text` (or removes the key when absent) and saves; on failure the store reloads the
  // file, so memory and disk agree.
  Future<void> write(const std::string& key, const std::optional<QString>& text);

  std::unique_ptr<QSettings> _settings;
};

}  // namespace engine
