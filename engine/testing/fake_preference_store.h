/*
 * Declares the in-memory preference store fake: a map from key to string, integer or double that
 * tests can seed or inspect directly. Getters answer synchronously, and setters return futures
 * through the shared call log.
 */
#pragma once

#include <map>
#include <variant>

#include "engine/platform/preference_store.h"
#include "engine/testing/fake_call_log.h"

namespace engine::test {

// An in-memory store. Records every read and write, e.g. "getInt(companion_variant_index)" or
// "setDouble(companion_window_x, 120.5)"; `failOn("setDouble(companion_window_y")` fails one key.
class FakePreferenceStore : public PreferenceStore, public FakeCallLog {
 public:
  using Value = std::variant<std::string, std::int64_t, double>;
  // Tests may fill or check this directly; doing so records nothing in `calls`.
  std::map<std::string, Value> values;

  std::optional<std::string> getString(const std::string& key) const override;
  std::optional<std::int64_t> getInt(const std::string& key) const override;
  std::optional<double> getDouble(const std::string& key) const override;
  bool containsKey(const std::string& key) const override;

  Future<void> setString(const std::string& key, const std::string& value) override;
  Future<void> setInt(const std::string& key, std::int64_t value) override;
  Future<void> setDouble(const std::string& key, double value) override;
  Future<void> remove(const std::string& key) override;
  // Recorded as "keepCopyBeforeNextSave(<why>)".
  void keepCopyBeforeNextSave(const std::string& why) override;

 private:
  // Shared body of the three typed getters; T picks the variant alternative that counts as a hit.
  template <typename T>
  std::optional<T> read(const char* method, const std::string& key) const;
};

}  // namespace engine::test
