#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/errors.h"
#include "engine/core/future.h"

namespace engine {

// Name under which the host registers its preference store in the PluginRegistry.
inline constexpr const char* kPreferenceStoreName = "preferences";

// A write whose save failed: "Could not save preference "<key>" to <file>: <reason>", with the
// file and the reason on their own (the reason is the same for every write of one save).
class PreferenceSaveError : public StateError {
 public:
  PreferenceSaveError(const std::string& key, std::string file, std::string reason)
      : StateError("Could not save preference \"" + key + "\" to " + file + ": " + reason),
        _file(std::move(file)),
        _reason(std::move(reason)) {}
  const std::string& file() const { return _file; }
  const std::string& reason() const { return _reason; }

 private:
  std::string _file;
  std::string _reason;
};

// Per-user typed values by key. The store keeps its contents in memory, so reads answer at once;
// writes reach the disk before their future completes. A value stored with another type than
// the one asked for reads as absent.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  virtual std::optional<std::string> getString(const std::string& key) const = 0;
  virtual std::optional<std::int64_t> getInt(const std::string& key) const = 0;
  virtual std::optional<double> getDouble(const std::string& key) const = 0;
  virtual bool containsKey(const std::string& key) const = 0;

  virtual Future<void> setString(const std::string& key, const std::string& value) = 0;
  virtual Future<void> setInt(const std::string& key, std::int64_t value) = 0;
  virtual Future<void> setDouble(const std::string& key, double value) = 0;
  // Removing a key that is not stored succeeds.
  virtual Future<void> remove(const std::string& key) = 0;
  // Values as stored could not be used (`why` says which): before the next save writes over
  // them, what is stored now is kept as it is, beside it.
  virtual void keepCopyBeforeNextSave(const std::string& why) = 0;
};

}  // namespace engine
