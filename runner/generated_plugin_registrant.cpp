/*
 * Fills the engine's plug-in registry with the Qt-backed platform services. Each service is
 * created here as a shared_ptr and registered under its interface type and its name constant.
 * After this call the registry, not this code, holds them.
 */
#include "runner/generated_plugin_registrant.h"

#include <memory>

#include "engine/platform/plugin_registry.h"
#include "engine/qt/qt_display_service.h"
#include "engine/qt/qt_preference_store.h"
#include "engine/qt/qt_tray_service.h"
#include "engine/qt/qt_window_pixels.h"
#include "engine/qt/qt_window_service.h"

namespace tuvo {

void registerPlatformPlugins(engine::PluginRegistry& registry, QWidget* window,
                             const engine::AssetBundle& assets) {
  // Only the window service is given the host's top-level widget. The others are built without it.
  registry.registerService<engine::WindowService>(
      engine::kWindowServiceName, std::make_shared<engine::QtWindowService>(window));
  registry.registerService<engine::DisplayService>(engine::kDisplayServiceName,
                                                   std::make_shared<engine::QtDisplayService>());
  // The tray service gets the asset bundle by reference, so the bundle must be usable for as long
  // as the service reads icons from it.
  registry.registerService<engine::TrayService>(engine::kTrayServiceName,
                                                std::make_shared<engine::QtTrayService>(assets));
  // Preferences and window pixels take no arguments. Their order after the tray service is the
  // order of registration.
  registry.registerService<engine::PreferenceStore>(engine::kPreferenceStoreName,
                                                    std::make_shared<engine::QtPreferenceStore>());
  registry.registerService<engine::WindowPixels>(engine::kWindowPixelsName,
                                                 std::make_shared<engine::QtWindowPixels>());
}

}  // namespace tuvo
