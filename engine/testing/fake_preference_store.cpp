/*
 * Keeps typed values in an in-memory map. Reads are logged directly and answered at once, while
 * writes and removals go through the call log so they can be failed or held. A read of a key
 * stored under another type answers none, just as a missing key does.
 */
#include "engine/testing/fake_preference_store.h"

#include <sstream>

namespace engine::test {

// Logs "<method>(<key>)", then returns the value only when the stored alternative is exactly T;
// e.g. after setInt(k, 3), getDouble(k) answers none. Reads skip record, so failOn rules never
// affect them.
template <typename T>
std::optional<T> FakePreferenceStore::read(const char* method, const std::string& key) const {
  // Reads are part of the record too; the log is the only thing a read changes.
  const_cast<FakePreferenceStore*>(this)->calls.push_back(std::string(method) + "(" + key + ")");
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return std::nullopt;
}

std::optional<std::string> FakePreferenceStore::getString(const std::string& key) const {
  return read<std::string>("getString", key);
}

std::optional<std::int64_t> FakePreferenceStore::getInt(const std::string& key) const {
  return read<std::int64_t>("getInt", key);
}

std::optional<double> FakePreferenceStore::getDouble(const std::string& key) const {
  return read<double>("getDouble", key);
}

// Ignores the stored type: a key holding a string still counts here even though getInt on it
// answers none.
bool FakePreferenceStore::containsKey(const std::string& key) const {
  const_cast<FakePreferenceStore*>(this)->calls.push_back("containsKey(" + key + ")");
  return values.count(key) > 0;
}

Future<void> FakePreferenceStore::setString(const std::string& key, const std::string& value) {
  // A write replaces whatever type the key held before; when a failOn rule matches, the effect is
  // skipped and the map is unchanged.
  return record<void>("setString(" + key + ", " + value + ")",
                      [this, key, value] { values[key] = value; });
}

Future<void> FakePreferenceStore::setInt(const std::string& key, std::int64_t value) {
  return record<void>("setInt(" + key + ", " + std::to_string(value) + ")",
                      [this, key, value] { values[key] = value; });
}

// The double is formatted with default stream precision, so 120.5 logs as "120.5", and a failOn
// prefix must match that text.
Future<void> FakePreferenceStore::setDouble(const std::string& key, double value) {
  std::ostringstream text;
  text << value;
  return record<void>("setDouble(" + key + ", " + text.str() + ")",
                      [this, key, value] { values[key] = value; });
}

Future<void> FakePreferenceStore::remove(const std::string& key) {
  return record<void>("remove(" + key + ")", [this, key] { values.erase(key); });
}

// Only logged: it changes no values and bypasses failure rules and held replies.
void FakePreferenceStore::keepCopyBeforeNextSave(const std::string& why) {
  calls.push_back("keepCopyBeforeNextSave(" + why + ")");
}

}  // namespace engine::test
