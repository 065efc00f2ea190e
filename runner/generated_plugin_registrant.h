#pragma once

namespace engine {
class PluginRegistry;
}

namespace tuvo {

// Registers every platform plug-in of this build with the registry.
void registerPlatformPlugins(engine::PluginRegistry& registry);

}  // namespace tuvo
