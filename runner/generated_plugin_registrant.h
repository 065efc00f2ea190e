#pragma once

class QWidget;

namespace engine {
class PluginRegistry;
}

namespace tuvo {

// Registers every platform plug-in of this build with the registry: the window service over
// the host's top-level `window`, the display, tray-icon and preference services.
void registerPlatformPlugins(engine::PluginRegistry& registry, QWidget* window);

}  // namespace tuvo
