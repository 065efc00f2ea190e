/*
 * A single registry for the whole process, created on first call.
 */
#include "engine/platform/plugin_registry.h"

namespace engine {

PluginRegistry& PluginRegistry::instance() {
  static PluginRegistry registry;
  return registry;
}

}  // namespace engine
