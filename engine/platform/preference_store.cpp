#include "engine/platform/preference_store.h"

#include "engine/platform/plugin_registry.h"

namespace engine {

// Wraps the registered store in a future, or wraps the StateError that require throws when none is
// registered.
Future<std::shared_ptr<PreferenceStore>> obtainPreferenceStore() {
  try {
    return Future<std::shared_ptr<PreferenceStore>>::value(
        PluginRegistry::instance().require<PreferenceStore>(kPreferenceStoreName));
  } catch (...) {
    return Future<std::shared_ptr<PreferenceStore>>::error(std::current_exception());
  }
}

}  // namespace engine
