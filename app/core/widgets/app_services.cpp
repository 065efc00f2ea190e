/*
 * Builds the service set App runs on from the engine's context, and finds that set again for any
 * view below an AppServicesProvider. Each call to fromContext makes a new atlas loader and a new
 * set of fonts. Views that share one AppServices therefore share one sheet cache and one font
 * family.
 */
#include "app/core/widgets/app_services.h"

#include "app/core/animations/sprite_atlas.h"
#include "app/core/widgets/app_fonts.h"
#include "engine/core/errors.h"
#include "engine/platform/display_service.h"
#include "engine/platform/engine_context.h"
#include "engine/platform/plugin_registry.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/tray_service.h"
#include "engine/platform/window_pixels.h"
#include "engine/platform/window_service.h"
#include "engine/widgets/component.h"

namespace tuvo {

AppServices AppServices::fromContext(const engine::EngineContext& context) {
  // Every pointer the code below dereferences is checked first, so an incomplete context fails
  // here with one StateError.
  if (!context.plugins || !context.messenger || !context.lifecycle || !context.exit ||
      !context.assets) {
    throw engine::StateError("The engine handed App an incomplete context");
  }
  const engine::PluginRegistry& registry = *context.plugins;
  AppServices services;
  // The store first: it is what App's start-up reads first.
  services.preferences = registry.require<engine::PreferenceStore>(engine::kPreferenceStoreName);
  services.window = registry.require<engine::WindowService>(engine::kWindowServiceName);
  services.displays = registry.require<engine::DisplayService>(engine::kDisplayServiceName);
  services.tray = registry.require<engine::TrayService>(engine::kTrayServiceName);
  // The window pixel service is fetched with lookup, while the four services above are fetched
  // with require.
  services.pixels = registry.lookup<engine::WindowPixels>(engine::kWindowPixelsName);
  services.messenger = context.messenger;
  services.lifecycle = context.lifecycle;
  services.exit = context.exit;
  services.assets = *context.assets;
  services.atlases = std::make_shared<SpriteAtlasLoader>();
  // This must follow the assignment of `assets`, because the fonts read from that bundle. Fonts
  // are built here, during start-up.
  services.fonts = std::make_shared<const AppFonts>(services.assets);
  return services;
}

const AppServices& AppServices::of(const QWidget* widget) {
  // The nearest provider above the widget wins. A view with no such ancestor, such as one not yet
  // parented, gets a StateError.
  const auto* provider = engine::findAncestor<AppServicesProvider>(widget);
  if (!provider) throw engine::StateError("No AppServices above this view");
  return provider->appServices();
}

}  // namespace tuvo
