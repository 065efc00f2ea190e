#pragma once

class QWidget;

namespace engine {
class AssetBundle;
class PluginRegistry;
}  // namespace engine

namespace tuvo {

// Registers every platform plug-in of this build with the registry: the window service over
// the host's top-level `window`, the display service, the tray-icon service (its icons read
// from `assets`), the preference service and the window-pixels service (frame changes put
// straight into the window).
void registerPlatformPlugins(engine::PluginRegistry& registry, QWidget* window,
                             const engine::AssetBundle& assets);

}  // namespace tuvo
