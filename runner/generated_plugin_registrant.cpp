#include "runner/generated_plugin_registrant.h"

#include "engine/platform/plugin_registry.h"

namespace tuvo {

void registerPlatformPlugins(engine::PluginRegistry& registry) {
  // The window, tray-icon, display and preference services join here as they are built.
  (void)registry;
}

}  // namespace tuvo
